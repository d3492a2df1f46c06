#pragma once

#include "app/preferences/preferences_pane.h"

class QComboBox;
class QLabel;
class QRadioButton;

namespace quorvix {

// The Image settings pane: the size pictures are kept at in maps, and the
// density that gives a picture its size on the map.
class QV2ImageSettingsViewController : public PreferencesPane {
    Q_OBJECT
public:
    explicit QV2ImageSettingsViewController(QWidget *parent = nullptr);

    // The dots per inch of the radio that is on (160 when none of 300, 240 and 96 is).
    int defaultDensity() const;
    // Turns on the radio of the density range that holds `dpi`.
    void setDefaultDensity(qint64 dpi);
    void imageOptionsChanged();

    // The thumbnail sizes in pixels (the popup's item data), and the popup's
    // selection for a size: the first item at least that size, else the first.
    static void applyThumbnailImageSizes(QComboBox *popup);
    static void setImageSize(qint64 size, QComboBox *popup);
    static qint64 getImageSizeFromPopup(const QComboBox *popup);

    QComboBox *thumbnailSizePopup = nullptr;
    QRadioButton *densityRadio300dpi = nullptr;
    QRadioButton *densityRadio240dpi = nullptr;
    QRadioButton *densityRadio160dpi = nullptr;
    QRadioButton *densityRadio96dpi = nullptr;
    QLabel *imageSizeLabel = nullptr;
    QLabel *densityLabel = nullptr;

protected:
    void loadView() override;
};

} // namespace quorvix
