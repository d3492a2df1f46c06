/*
 * Offers the file types of an export in a popup and keeps a save panel's filter, suffix, file name
 * and Save button in line with the choice. The extension is the key throughout: it is the popup's
 * item data, the stored default and the way to the export format. A change of type runs
 * fileTypeFilterChanged(), which updates the panel and goes on to imageFormatChanged(); a change
 * of image options needs only the latter. The panel arrives later through setSavePanel(), so the
 * code also has to work without one.
 */
#include "formats/ui/file_type_selector_controller.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QLabel>
#include <QRadioButton>

#include "formats/document/export_formats.h"
#include "formats/ui/export_save_panel.h"
#include "formats/ui/image_export_options.h"
#include "formats/ui/image_export_quality.h"
#include "platform/string_table.h"
#include "platform/user_defaults.h"

namespace quorvix {

namespace {

struct FileType {
    const char *extension;
    const char *key;
};

// The order here is the order of the popup and of fileExtensions().
const FileType fileTypes[] = {
    {"qvrx", "share_dialog_qvrx"}, {"pdf", "share_dialog_pdf"},   {"png", "share_dialog_png"},
    {"eps", "share_dialog_eps"},   {"tiff", "share_dialog_tiff"}, {"html", "share_dialog_html"},
    {"txt", "share_dialog_txt"},   {"opml", "share_dialog_opml"}, {"mm", "share_dialog_freemind"},
};

} // namespace

QStringList FileTypeSelectorController::fileExtensions() {
    QStringList list;
    for (const FileType &type : fileTypes)
        list << QString::fromLatin1(type.extension);
    return list;
}

FileTypeSelectorController::FileTypeSelectorController(const QSizeF &imageSize, const QSizeF &selectionSize,
                                                       QWidget *parent)
    : ImageOptionsView(imageSize, selectionSize, parent),
      m_typeLabel(new QLabel(localizedString(QStringLiteral("save_to_file_dialog_file_format")))),
      m_typePopup(new QComboBox) {
    for (const FileType &type : fileTypes)
        m_typePopup->addItem(localizedString(QString::fromLatin1(type.key)),
                             QString::fromLatin1(type.extension));

    QFormLayout *form = makeForm();
    form->addRow(m_typeLabel, m_typePopup);
    addImageOptionRows(form);

    UserDefaults &defaults = UserDefaults::standardUserDefaults();
    // Read as a raw value so that its type can be checked before it is taken for an extension.
    const QVariant stored = defaults.objectForKey(QLatin1String(ExtensionKey));
    // Only a text names a type; anything else, or an unknown extension, selects PDF.
    if (stored.typeId() != QMetaType::QString || !selectExtension(stored.toString()))
        selectExtension(QStringLiteral("pdf"));
    m_imageOptions->restoreImageChoices(QualityKey, TransparentKey);
    m_imageOptions->rangeMindMapRadio()->setChecked(true);

    // Connected only after the stored type is selected, so restoring it doesn't run the slots; the
    // direct call below does the first refresh.
    connect(m_typePopup, &QComboBox::currentIndexChanged, this,
            &FileTypeSelectorController::fileTypeFilterChanged);
    connect(m_imageOptions, &ImageExportOptions::changed, this,
            &FileTypeSelectorController::imageFormatChanged);
    imageFormatChanged();
}

bool FileTypeSelectorController::selectExtension(const QString &extension) {
    // The stored extension is the saved file's, as typed: "PNG" selects the PNG type.
    const int index = m_typePopup->findData(extension, Qt::UserRole, Qt::MatchFixedString);
    // An unknown extension leaves the selection as it was, and the false answer lets the
    // constructor fall back to PDF.
    if (index < 0)
        return false;
    m_typePopup->setCurrentIndex(index);
    return true;
}

void FileTypeSelectorController::setSavePanel(QFileDialog *panel) {
    m_savePanel = panel;
    // Brings the new panel in line with the type already selected, which no signal would report.
    fileTypeFilterChanged();
}

QString FileTypeSelectorController::selectedExtension() const {
    // The empty answer also guards fileTypeFilterChanged(), which uses the panel without a further
    // check once it has an extension.
    if (!m_savePanel)
        return QString();
    const int index = m_typePopup->currentIndex();
    if (index < 0 || index >= m_typePopup->count())
        return QString();
    return m_typePopup->itemData(index).toString();
}

void FileTypeSelectorController::fileTypeFilterChanged() {
    const QString extension = selectedExtension();
    if (!extension.isEmpty()) {
        const QString filter = localizedString(QStringLiteral("export_file_type_filter"))
                                   .arg(m_typePopup->currentText(), extension);
        m_savePanel->setNameFilters({filter});
        m_savePanel->setDefaultSuffix(extension);
        // The name the user typed keeps its base and takes the new extension.
        if (auto *panel = qobject_cast<ExportSavePanel *>(m_savePanel.data())) {
            const QString name = panel->fileNameText();
            if (!name.isEmpty()) {
                // "map.pdf" becomes "map.png" when PNG is chosen. A dot at position 0 starts a
                // hidden file's name, not an extension, so ".plan" becomes ".plan.png".
                const int dot = name.lastIndexOf(QLatin1Char('.'));
                panel->setFileNameText((dot > 0 ? name.left(dot) : name) + QLatin1Char('.') + extension);
            }
        }
    }
    // Runs without a panel too, since the image options depend on the type alone.
    imageFormatChanged();
}

void FileTypeSelectorController::imageFormatChanged() {
    ExportFormat format = ExportFormatPdf;
    // Reads the popup directly, because selectedExtension() is empty until a panel is set. An
    // extension without an export format is treated as PDF.
    if (!extensionToExportFormat(m_typePopup->currentData().toString(), &format))
        format = ExportFormatPdf;
    const bool bitmap = isBitmapImageExportFormat(format);
    const bool valid = m_imageOptions->refresh(formatSupportsSelectionRange(format), bitmap);
    // The validity of the image options matters only for bitmaps; other formats can be exported
    // regardless.
    m_canExport = !bitmap || valid;
    // A picture that would be refused cannot be started from the panel either.
    if (auto *panel = qobject_cast<ExportSavePanel *>(m_savePanel.data()))
        panel->setAcceptAllowed(m_canExport);
}

// The caller passes the extension to store, so it may differ from the popup's selection. The next
// selector matches it regardless of case and shows PDF when it knows no such type.
void FileTypeSelectorController::commitSelectedExportFormat(const QString &extension) {
    UserDefaults &defaults = UserDefaults::standardUserDefaults();
    defaults.setString(QLatin1String(ExtensionKey), extension);
    m_imageOptions->storeImageChoices(QualityKey, TransparentKey);
}

} // namespace quorvix
