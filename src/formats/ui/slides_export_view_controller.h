#pragma once

#include <QWidget>

class QComboBox;
class QLabel;

namespace quorvix {

// The accessory of the export of all slides as PNG pictures: the density only.
// It stores nothing.
class SlidesExportViewController : public QWidget {
    Q_OBJECT
public:
    explicit SlidesExportViewController(QWidget *parent = nullptr);

    int selectedImageQuality() const;
    double imageScaleFactor() const;

    QComboBox *qualityPopup() const { return m_qualityPopup; }

private:
    QLabel *m_qualityLabel;
    QComboBox *m_qualityPopup;
};

} // namespace quorvix
