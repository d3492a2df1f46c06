// Sharing the open map (by e-mail or into a folder) and exporting it into the
// map's own cloud, beside the map.
#include <QDir>
#include <QFileInfo>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryFile>

#include <memory>

#include "base/mind_map_export_options.h"
#include "formats/document/export_formats.h"
#include "formats/ui/export_format_view_controller.h"
#include "formats/ui/mail_options_view_controller.h"
#include "formats/ui/modal_panel_controller.h"
#include "formats/ui/share_service.h"
#include "layout/mind_map_paint_selection.h"
#include "layout/mind_map_painter.h"
#include "model/mind_map.h"
#include "platform/quorvix_error_codes.h"
#include "platform/string_table.h"
#include "store/app_paths.h"
#include "store/editor_interface.h"
#include "store/mind_map_provider.h"
#include "store/mind_map_storage.h"
#include "store/object_format.h"
#include "window/shell/editor_window_controller.h"
#include "window/shell/editor_window_document.h"
#include "window/shell/editor_window_host.h"

namespace quorvix {

namespace {

// A storage's title without the extension of its file name ("Plan.qvrx" gives "Plan").
QString titleWithoutExtension(const QString &title) {
    // QFileInfo takes the suffix after the last dot, so "Plan.tar.gz" loses only "gz". A suffix
    // counts as an extension only with one to five ASCII letters or digits: in "Budget. Final" the
    // suffix starts with a space and the title stays whole. The size test keeps a title that is
    // nothing but an extension: for ".qvrx", 4 + 1 >= 5 holds and the name does not become empty.
    const QString suffix = QFileInfo(title).suffix();
    static const QRegularExpression extension(QStringLiteral("^[A-Za-z0-9]{1,5}$"));
    if (suffix.isEmpty() || !extension.match(suffix).hasMatch() || suffix.size() + 1 >= title.size())
        return title;
    // The extra 1 is the dot: "Plan.qvrx" has 9 characters, and 9 - 4 - 1 leaves the 4 of "Plan".
    return title.left(title.size() - suffix.size() - 1);
}

// Told in the window of the map shared or exported (see notifyFailureInWindow()).
void notifyExportFailed(EditorWindowHost *window) {
    notifyFailureInWindow(window, QuorvixErrorWithDetails(ExportFailedError, text("export_failed_error")));
}

} // namespace

void EditorWindowController::setViewerAddressLookup(ViewerAddressLookup lookup) {
    ShareService::setViewerAddressLookup(std::move(lookup));
}

QUrl EditorWindowController::viewerAddress() {
    return ShareService::viewerAddress();
}

int EditorWindowController::runModalPanel(QDialog *panel) {
    // A runner that was set takes the place of exec(). It has to return the dialog's result code,
    // since the callers compare it with ResponseOK and treat every other value as a cancel.
    return m_panelRunner ? m_panelRunner(panel) : panel->exec();
}

// Gives a raw pointer, or null once the document is terminated or has no editor. It must be asked
// for again after a modal panel, because the map may have been switched while the panel ran its
// event loop.
MindMapStorage *EditorWindowController::currentStorage() const {
    if (!m_document || m_document->isDocumentTerminated())
        return nullptr;
    EditorInterface *editor = m_document->editorInterface();
    return editor ? editor->currentStorage() : nullptr;
}

QSizeF EditorWindowController::exportSelectionSize() const {
    MindMap *map = getActiveMindMap();
    // Two different empty answers: without a map the size is invalid (-1 by -1), while a map with
    // nothing selected gives a valid size of 0 by 0.
    if (!map)
        return QSizeF();
    const auto selection = MindMapPaintSelection::mindMapPaintSelection(map, true);
    if (!selection || selection->roots().isEmpty())
        return QSizeF(0, 0);
    return MindMapPainter::visualAreaToImageBounds(selection->visualArea()).size();
}

bool EditorWindowController::commitEditor() {
    EditorInterface *editor = m_document ? m_document->editorInterface() : nullptr;
    // Having no editor counts as success, as there is nothing to commit. False therefore means
    // that the editor itself reported a failed commit.
    return !editor || editor->commitEditor();
}

bool EditorWindowController::sendEmailMessage() {
    MindMap *map = getActiveMindMap();
    MindMapStorage *storage = currentStorage();
    if (!map || !storage)
        return false;
    // Held weakly across the panel, so that a storage closed meanwhile is noticed afterwards
    // instead of being reached through the old pointer.
    const std::weak_ptr<MindMapStorage> remembered = storage->weak_from_this();
    auto *options = new MailOptionsViewController(map->imageExportSize(), exportSelectionSize());
    ModalPanelController panel(options, QString(), window());
    panel.setObjectName(QStringLiteral("sharePanel"));
    panel.setWindowTitle(text("editor_menu_share"));
    options->setOkButton(panel.okButton());
    options->restoreState();
    const bool ok = runModalPanel(&panel) == ModalPanelController::ResponseOK;
    // The choices are read from the options view after the panel has closed but while it still
    // exists: it lives on this stack frame until the method returns.
    const quint32 formats = options->exportFormats();
    const bool viewerLink = options->includeLinkToViewer();
    MindMapExportOptions exportOptions = MindMapExportOptions::exportOptionsSelectionOnly(options->selectionOnly());
    exportOptions.setScaleFactor(options->imageScaleFactor());
    exportOptions.setTransparentBackground(options->transparentBackground());
    const QString service = options->selectedService();
    // Cancelling commits nothing, so the state restored at the next opening is not changed by a
    // dismissed panel.
    if (ok)
        options->commitState();
    // The map may have been switched while the panel was open.
    if (!ok || service.isEmpty() || remembered.lock().get() != currentStorage())
        return false;
    // The map's own file goes as saved: edits that could not be saved (their failure shown) share
    // nothing rather than an older version of it.
    const bool saved = commitEditor();
    // A failed commit stops the sharing only when the map's own file is among the formats. The
    // others go on, since they are made from the live map handed to the share service and not from
    // the stored file.
    if (!saved && isExportFormatIncluded(formats, ExportFormatQvrx))
        return false;
    return shareExports(map, remembered.lock().get(), formats, viewerLink, exportOptions, service);
}

bool EditorWindowController::shareExports(MindMap *map, MindMapStorage *storage, quint32 formats, bool viewerLink,
                                          const MindMapExportOptions &options, const QString &service) {
    // The stored file is read only when its format was asked for; otherwise the service gets an
    // empty array in its place.
    const QByteArray containerData =
        isExportFormatIncluded(formats, ExportFormatQvrx) ? storage->getMindMapExportData() : QByteArray();
    QuorvixError error;
    if (ShareService::instance().shareMindMap(map, containerData, formats, viewerLink, options, service, &error))
        return true;
    // A failure without details, or one that only says there was no data, is told with the general
    // export message. Any other error is presented as the service reported it.
    if (error.isNull() || error.code == ExportNoDataError)
        notifyExportFailed(this);
    else
        presentError(error);
    return false;
}

bool EditorWindowController::exportToCloud() {
    MindMap *map = getActiveMindMap();
    MindMapStorage *storage = currentStorage();
    MindMapProvider *provider = storage ? storage->provider() : nullptr;
    if (!map || !provider || !(provider->capabilities() & ProviderCapability::ExportIntoProvider))
        return false;
    const std::weak_ptr<MindMapStorage> remembered = storage->weak_from_this();
    auto *formatView = new ExportFormatViewController(map->imageExportSize(), exportSelectionSize());
    ModalPanelController panel(formatView, text("share_dialog_export_format"), window());
    panel.setObjectName(QStringLiteral("exportToCloudPanel"));
    panel.setWindowTitle(stringWithObjectFormat(text("action_export_to"), {provider->title()}));
    formatView->setOkButton(panel.okButton());
    if (runModalPanel(&panel) != ModalPanelController::ResponseOK)
        return false;
    const int format = formatView->selectedExportFormat();
    MindMapExportOptions options = MindMapExportOptions::exportOptionsSelectionOnly(formatView->selectionOnly());
    options.setScaleFactor(formatView->imageScaleFactor());
    options.setTransparentBackground(formatView->transparentBackground());
    formatView->commitSelectedFormat();
    // Both pointers are fetched anew after the panel: the storage must still be alive and still be
    // the current one, and its provider is read again.
    storage = remembered.lock().get();
    if (!storage || storage != currentStorage() || !(provider = storage->provider()))
        return false;
    // The result is not needed here: the exported bytes come from the map in memory, not from its
    // saved file.
    commitEditor();
    const QByteArray data = map->exportDataOfFormat(format, options);
    // A private file (0600) in the scratch folder, removed after the upload.
    const QString scratch = AppPaths::instance().scratchDirectory();
    QTemporaryFile file(QDir(scratch.isEmpty() ? QDir::tempPath() : scratch).filePath(QStringLiteral("export-XXXXXX")));
    // With no data the file is never opened, and the export ends in the common failure branch
    // below.
    bool written = !data.isEmpty() && file.open();
    if (written) {
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        // The size comparison catches a short write, and flush() catches an error that shows only
        // when buffered bytes reach the disk. Closing keeps the file under its name, so the
        // provider can read it by path.
        written = file.write(data) == data.size() && file.flush();
        file.close();
    }
    QString uploaded;
    if (written) {
        // The map's own extension is replaced, not added to: "Plan.qvrx" exported with the
        // extension "pdf" is uploaded as "Plan.pdf".
        const QString target = titleWithoutExtension(storage->title()) + QLatin1Char('.') + exportFormatExtension(format);
        uploaded = provider->uploadMediaFromPath(file.fileName(), target, storage);
    }
    file.remove();
    // An empty result covers every failure alike: no data, a file that could not be written, or a
    // refused upload.
    if (uploaded.isEmpty()) {
        notifyExportFailed(this);
        return false;
    }
    return true;
}

} // namespace quorvix
