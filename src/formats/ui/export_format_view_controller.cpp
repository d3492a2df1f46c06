/*
 * Lets the user pick an export format by radio button and keeps the image options and an outside
 * OK button in step with it. Each format is its radio's id in the button group, which serves for
 * lookup, for reading the selection and for the stored default. Changes of format or image options
 * all end in imageFormatChanged(), the one place where the button's state is decided.
 */
#include "formats/ui/export_format_view_controller.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QRadioButton>
#include <QVBoxLayout>

#include <span>

#include "formats/document/export_formats.h"
#include "formats/ui/image_export_options.h"
#include "formats/ui/image_export_quality.h"
#include "platform/string_table.h"
#include "platform/user_defaults.h"

namespace quorvix {

ExportFormatViewController::ExportFormatViewController(const QSizeF &imageSize, const QSizeF &selectionSize,
                                                       QWidget *parent)
    : ImageOptionsView(imageSize, selectionSize, parent), m_formatGroup(new QButtonGroup(this)) {
    QFormLayout *form = makeForm();
    auto *radios = new QWidget;
    auto *radiosLayout = new QVBoxLayout(radios);
    radiosLayout->setContentsMargins(0, 0, 0, 0);
    radiosLayout->setSpacing(4);
    // All but the native map, which only the share view offers.
    const auto formats = std::span(cOfferedExportFormats).first(std::size(cOfferedExportFormats) - 1);
    // Leaving out the last entry relies on the table's order: the native map has to stay at its
    // end.
    for (const OfferedExportFormat &f : formats) {
        auto *radio = new QRadioButton(localizedString(QString::fromLatin1(f.titleKey)));
        defineFormatRadio(radio, f.format);
        radiosLayout->addWidget(radio);
    }
    form->addRow(localizedString(QStringLiteral("share_dialog_export_format")), radios);
    addImageOptionRows(form);

    UserDefaults &defaults = UserDefaults::standardUserDefaults();
    // A stored format without a radio here gives null and checks nothing; selectedExportFormat()
    // then answers PDF.
    if (QRadioButton *radio = formatRadio(int(defaults.integerForKey(QLatin1String(ExportFormatKey)))))
        radio->setChecked(true);
    m_imageOptions->restoreImageChoices(ExportQualityKey, TransparentKey);
    m_imageOptions->rangeMindMapRadio()->setChecked(true);

    // A switch of format toggles two radios, one off and one on; reacting only to the one turned
    // on refreshes once. The signals are connected after the stored choices are restored, so the
    // direct call below does the first refresh.
    connect(m_formatGroup, &QButtonGroup::buttonToggled, this, [this](QAbstractButton *, bool on) {
        if (on)
            imageFormatChanged();
    });
    connect(m_imageOptions, &ImageExportOptions::changed, this,
            &ExportFormatViewController::imageFormatChanged);
    imageFormatChanged();
}

void ExportFormatViewController::defineFormatRadio(QRadioButton *radio, int format) {
    m_formatRadios.append(radio);
    m_formatGroup->addButton(radio, format);
}

QRadioButton *ExportFormatViewController::formatRadio(int format) const {
    for (QRadioButton *radio : m_formatRadios)
        if (m_formatGroup->id(radio) == format)
            return radio;
    return nullptr;
}

int ExportFormatViewController::selectedExportFormat() const {
    for (QRadioButton *radio : m_formatRadios)
        if (radio->isChecked())
            return m_formatGroup->id(radio);
    return ExportFormatPdf;
}

bool ExportFormatViewController::allowSelectionRange() const {
    return m_imageOptions->allowSelectionRange();
}

// The constructor's refresh ran without a button, so the new one gets its state at once. Null
// detaches the present button, and a deleted button clears the pointer by itself.
void ExportFormatViewController::setOkButton(QAbstractButton *button) {
    m_okButton = button;
    if (button)
        imageFormatChanged();
}

void ExportFormatViewController::imageFormatChanged() {
    const int format = selectedExportFormat();
    const bool bitmap = isBitmapImageExportFormat(format);
    // Called for every format, as it also brings the option controls up to date. Its answer counts
    // only for bitmaps: an invalid picture size doesn't block HTML, for instance.
    const bool valid = m_imageOptions->refresh(formatSupportsSelectionRange(format), bitmap);
    if (m_okButton)
        m_okButton->setEnabled(!bitmap || valid);
}

void ExportFormatViewController::commitSelectedFormat() {
    UserDefaults &defaults = UserDefaults::standardUserDefaults();
    // Stores the radio's id, the value the constructor passes to formatRadio().
    defaults.setInteger(QLatin1String(ExportFormatKey), selectedExportFormat());
    m_imageOptions->storeImageChoices(ExportQualityKey, TransparentKey);
}

} // namespace quorvix
