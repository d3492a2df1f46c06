#pragma once

#include <QDialog>
#include <QList>

#include <optional>

#include "model/image_link_data.h"

class QButtonGroup;
class QComboBox;
class QLabel;
class QPushButton;
class QRadioButton;

namespace quorvix {

inline const QString ImageLinkPanelLinkModeKey = QStringLiteral("ImageLinkPanel.2.linkMode");
inline const QString ImageLinkPanelImageSizeKey = QStringLiteral("ImageLinkPanel.2.imageSize");
inline const QString ImageLinkPanelFrameName = QStringLiteral("QV2ImageLinkPanelFrame");

// The size pop-ups of the image link dialog and the image preferences: items
// whose data are pixel sizes.
class ImageSizePopupButtons {
public:
    // 160, 240, 320, 480 and 640 pixels.
    static void applyThumbnailImageSizes(QComboBox *popup);
    // 640, 960, 1280, 1600 pixels and unrestricted.
    static void applyUploadImageSizes(QComboBox *popup);
    // Selects the first item of at least that size; index 0 when none is.
    static void setImageSize(qint64 size, QComboBox *popup);
    // The selected item's size, the first item's when none is selected; 0 for an empty pop-up.
    static qint64 getImageSizeFromPopup(const QComboBox *popup);
};

// The modal dialog that asks what becomes of the full-size picture beside a
// thumbnail: nothing, an embedded copy, a link to the source file, or a copy
// uploaded beside the map; for the copies also the size limit. The radios'
// ids in their group are the link modes.
class QV2ImageLinkPanelController : public QDialog {
    Q_OBJECT
public:
    explicit QV2ImageLinkPanelController(QWidget *parent = nullptr);
    ~QV2ImageLinkPanelController() override;

    // Runs the dialog for the record; on OK the record holds the choice, the
    // choice is remembered and the answer is true.
    static bool executeWithImageLinkData(ImageLinkData &data, QWidget *parent = nullptr);

    void setLinkData(const ImageLinkData &data);
    void commitToLinkData(ImageLinkData &data) const;
    ImageLinkMode selectedLinkMode() const;
    void setSelectedLinkMode(ImageLinkMode mode);
    void linkModeRadiosClicked();

    QRadioButton *radio(ImageLinkMode mode) const;
    QComboBox *uploadSizePopup() const { return m_uploadSizePopup; }
    QLabel *uploadSizeLabel() const { return m_uploadSizeLabel; }
    QPushButton *okButton() const { return m_okButton; }
    QPushButton *cancelButton() const { return m_cancelButton; }

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    QButtonGroup *m_linkModeRadios = nullptr;
    QLabel *m_modeLabel = nullptr;
    QLabel *m_uploadSizeLabel = nullptr;
    QComboBox *m_uploadSizePopup = nullptr;
    QPushButton *m_okButton = nullptr;
    QPushButton *m_cancelButton = nullptr;
    quint64 m_options = 0;
    std::optional<qint64> m_defaultLinkMode;
    qint64 m_defaultImageSize = 0;
};

} // namespace quorvix
