/*
 * Lets the user pick the formats, range, bitmap options and service for sharing a map, and keeps
 * the OK button in step with them. Format boxes, range radios and the density popup all lead to
 * imageFormatChanged(), which collects the ticked formats into a bit set, refreshes the shared
 * image options and then decides what is enabled. Calling restoreState() after construction
 * replaces the initial choices with the stored ones, and commitState() writes the current ones
 * back.
 */
#include "formats/ui/mail_options_view_controller.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QLabel>
#include <QRadioButton>
#include <QVBoxLayout>

#include "formats/document/export_formats.h"
#include "formats/ui/image_export_options.h"
#include "formats/ui/image_export_quality.h"
#include "platform/string_table.h"
#include "platform/user_defaults.h"

namespace quorvix {

MailOptionsViewController::MailOptionsViewController(const QSizeF &imageSize, const QSizeF &selectionSize,
                                                     QWidget *parent, const QList<SharingService> &services)
    : ImageOptionsView(imageSize, selectionSize, parent),
      m_viewerCheckbox(new QCheckBox(localizedString(QStringLiteral("option_include_link_to_viewer")))),
      m_serviceLabel(new QLabel(localizedString(QStringLiteral("editor_menu_share_condensed")))),
      m_serviceSelector(new QComboBox) {
    // Two columns of boxes, pictures and outlines, the native map last with the viewer box below it.
    auto *boxes = new QWidget;
    auto *grid = new QGridLayout(boxes);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setVerticalSpacing(4);
    int row = 0;
    for (const OfferedExportFormat &f : cOfferedExportFormats) {
        auto *box = new QCheckBox(localizedString(QString::fromLatin1(f.titleKey)));
        m_formatChecks.append({f.format, box});
        // Fills column by column: the sixth entry, index 5, lands in row 1 of column 1.
        grid->addWidget(box, row % 4, row / 4);
        ++row;
        connect(box, &QCheckBox::toggled, this, &MailOptionsViewController::imageFormatChanged);
    }
    auto *viewerRow = new QWidget;
    auto *viewerLayout = new QVBoxLayout(viewerRow);
    viewerLayout->setContentsMargins(20, 0, 0, 0);
    viewerLayout->addWidget(m_viewerCheckbox);
    // The last of the eight entries, index 7, sits at row 3 of column 1, so row 4 is directly
    // below it.
    grid->addWidget(viewerRow, 4, 1);

    for (const SharingService &service : services)
        m_serviceSelector->addItem(service.icon, service.title, service.identifier);
    // E-mail when it is there (the last match), else the first service.
    int selected = m_serviceSelector->count() > 0 ? 0 : -1;
    // Items were added in the order of `services`, so an index into the list is also the popup's
    // index.
    for (int i = 0; i < services.size(); ++i)
        if (ShareService::sharingServiceIdentifier(services.at(i))
                .compare(QLatin1String(ShareService::EmailService), Qt::CaseInsensitive) == 0)
            selected = i;
    m_serviceSelector->setCurrentIndex(selected);

    QFormLayout *form = makeForm();
    form->addRow(localizedString(QStringLiteral("share_dialog_export_format")), boxes);
    addImageOptionRows(form);
    form->addRow(m_serviceLabel, m_serviceSelector);

    connect(m_imageOptions, &ImageExportOptions::changed, this,
            &MailOptionsViewController::imageFormatChanged);
    // The boxes are created unticked; this makes PDF the initial choice.
    setExportFormats(quint32(1) << ExportFormatPdf);
    imageFormatChanged();
}

QCheckBox *MailOptionsViewController::formatCheckBox(int format) const {
    return pairedCheckBox(m_formatChecks, format);
}

quint32 MailOptionsViewController::exportFormats() const {
    ExportFormatSet set = 0;
    for (const auto &entry : m_formatChecks)
        if (entry.second->isChecked())
            set = includeExportFormat(set, entry.first);
    return set;
}

// The boxes' signals are blocked so that the options are refreshed once at the end and not after
// each box. Bits for formats without a box are dropped.
void MailOptionsViewController::setExportFormats(quint32 formats) {
    for (const auto &entry : m_formatChecks) {
        const QSignalBlocker blocker(entry.second);
        entry.second->setChecked(isExportFormatIncluded(formats, entry.first));
    }
    imageFormatChanged();
}

void MailOptionsViewController::restoreState() {
    UserDefaults &defaults = UserDefaults::standardUserDefaults();
    const qint64 formats = defaults.integerForKey(QLatin1String(FormatsKey));
    // An empty set, stored as 0, is treated like no stored value and gives PDF.
    setExportFormats(formats != 0 ? quint32(formats) : quint32(1) << ExportFormatPdf);
    // Without a stored value the box keeps its present state.
    if (defaults.hasStoredValue(QLatin1String(ViewerLinkKey)))
        m_viewerCheckbox->setChecked(defaults.boolForKey(QLatin1String(ViewerLinkKey)));
    m_imageOptions->restoreImageChoices(QualityKey, TransparentKey);
    // Needed even after restoreImageChoices(), which causes a refresh only when the density really
    // changes.
    imageFormatChanged();
}

void MailOptionsViewController::commitState() {
    UserDefaults &defaults = UserDefaults::standardUserDefaults();
    defaults.setInteger(QLatin1String(FormatsKey), exportFormats());
    defaults.setBool(QLatin1String(ViewerLinkKey), m_viewerCheckbox->isChecked());
    m_imageOptions->storeImageChoices(QualityKey, TransparentKey);
}

bool MailOptionsViewController::includeLinkToViewer() const {
    return m_viewerCheckbox->isChecked();
}

QString MailOptionsViewController::selectedService() const {
    // With no service selected the item data is invalid and becomes an empty string, which leads
    // to the e-mail fallback.
    const QString id = m_serviceSelector->currentData().toString();
    return id.isEmpty() ? QString::fromLatin1(ShareService::EmailService) : id;
}

void MailOptionsViewController::setOkButton(QAbstractButton *button) {
    // The pointer clears itself when the button is destroyed, so the view may outlive the dialog
    // that has the button.
    m_okButton = button;
    imageFormatChanged();
}

void MailOptionsViewController::imageFormatChanged() {
    const quint32 formats = exportFormats();
    // One ticked format that supports a selection is enough to offer that range, even if others
    // ticked beside it do not.
    bool offersSelection = false;
    for (int format = ExportFormatPdf; format <= ExportFormatTxt; ++format)
        offersSelection |= isExportFormatIncluded(formats, format) && formatSupportsSelectionRange(format);
    const bool png = isExportFormatIncluded(formats, ExportFormatPng);
    const bool valid = m_imageOptions->refresh(offersSelection, png);
    // OK needs at least one format. The size limit counts only when PNG is among them; a PDF alone
    // can go out however large the map is.
    if (m_okButton)
        m_okButton->setEnabled(formats != 0 && (!png || valid));
    // Disabling leaves the tick as it is, so it comes back into use when the native map is ticked
    // again.
    m_viewerCheckbox->setEnabled(isExportFormatIncluded(formats, ExportFormatQvrx));
}

} // namespace quorvix
