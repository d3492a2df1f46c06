#pragma once

#include <QAbstractButton>
#include <QList>
#include <QPointer>
#include <QSizeF>
#include <QWidget>

#include "formats/ui/image_export_options.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QRadioButton;

namespace quorvix {

// The content of the export-to-cloud panel: the format as radio buttons (PDF,
// PNG, EPS, HTML, text, OPML, FreeMind; their ExportFormat as tag), the range
// and the bitmap options. The panel's OK button, handed over with
// setOkButton(), is enabled only while the chosen picture can be made. The
// choices are read from the user defaults when the view is made and written by
// commitSelectedFormat().
class ExportFormatViewController : public ImageOptionsView {
    Q_OBJECT
public:
    static constexpr const char *ExportFormatKey = "ExportFormatViewController.ExportFormat";
    static constexpr const char *ExportQualityKey = "ExportFormatViewController.ExportQuality";
    static constexpr const char *TransparentKey = "ExportFormatViewController.TransparentBkGnd";

    ExportFormatViewController(const QSizeF &imageSize, const QSizeF &selectionSize,
                               QWidget *parent = nullptr);

    // The tag of the first radio that is on; PDF when none is.
    int selectedExportFormat() const;
    bool allowSelectionRange() const;

    // Keeps the button without owning it and sets its enabled state.
    void setOkButton(QAbstractButton *button);
    QAbstractButton *okButton() const { return m_okButton; }
    void commitSelectedFormat();

    // Refreshes the image options and the OK button (the action of every control).
    void imageFormatChanged();

    const QList<QRadioButton *> &formatRadios() const { return m_formatRadios; }
    QRadioButton *formatRadio(int format) const;

private:
    void defineFormatRadio(QRadioButton *radio, int format);

    QList<QRadioButton *> m_formatRadios;
    QButtonGroup *m_formatGroup;
    QPointer<QAbstractButton> m_okButton;
};

} // namespace quorvix
