/*
 * Turns a link to a PDF page into a preview window. A link is split into path and page, the path
 * is checked on disk and by content, and the shared manager then brings up the file's window or
 * makes a new one. Windows are found through a hash keyed by normalized path, which holds guarded
 * pointers and does not own them. A closing window takes itself out of that hash through
 * removeFromSharedManager().
 */
#include "formats/ui/pdf_preview_manager.h"

#include <QDir>
#include <QFileInfo>
#include <QUrl>

#include "formats/ui/pdf_outlined_view_controller.h"
#include "formats/ui/pdf_preview_window_controller.h"
#include "platform/quorvix_error_codes.h"
#include "platform/string_table.h"

namespace quorvix {

namespace {

// Made by the first instance() call. removeFromSharedManager() reads it directly, so a window that
// closes when no manager exists does not create one.
PdfPreviewManager *shared = nullptr;

} // namespace

PdfPreviewManager *PdfPreviewManager::instance() {
    if (!shared)
        shared = new PdfPreviewManager;
    return shared;
}

// Both outputs are written just before the successful return, so a refused link leaves them as
// they were. "Docs/My%20Plan.PDF#page=12" gives "Docs/My Plan.PDF" and 12.
bool PdfPreviewManager::parsePdfLink(const QString &link, QString *path, int *pageNumber) {
    QString file, rest;
    if (link.contains(QStringLiteral("://"))) {
        const QUrl url(link, QUrl::StrictMode);
        if (!url.isValid() || !url.isLocalFile())
            return false;
        file = url.toLocalFile();
        rest = url.fragment(QUrl::FullyDecoded);
    } else {
        const QString text = QUrl::fromPercentEncoding(link.toUtf8());
        qsizetype at = text.indexOf(QStringLiteral(".pdf#"), 0, Qt::CaseInsensitive);
        if (at < 0)
            at = text.indexOf(QStringLiteral(".pdf?"), 0, Qt::CaseInsensitive);
        if (at < 0)
            return false;
        // The four characters of ".pdf" stay with the path and the separator after them is
        // dropped: in "a.pdf#page=3" the match is at 1, so the path is the first 5 characters and
        // the rest starts at 6.
        file = text.left(at + 4);
        rest = text.mid(at + 5);
    }
    if (rest.isEmpty())
        return false;
    const qsizetype page = rest.indexOf(QStringLiteral("page="), 0, Qt::CaseInsensitive);
    if (page < 0)
        return false;
    // The number's leading digits, as an integer value of the text reads them.
    const QString after = rest.mid(page + 5);
    // Reading stops at the first non-digit, so "page=12&zoom=50" gives 12. With no digits, as in
    // "page=x", the conversion gives 0 and the text still counts as a page link.
    qsizetype digits = 0;
    if (digits < after.size() && (after.at(0) == u'-' || after.at(0) == u'+'))
        ++digits;
    while (digits < after.size() && after.at(digits).isDigit())
        ++digits;
    *path = file;
    *pageNumber = after.left(digits).toInt();
    return true;
}

bool PdfPreviewManager::openPdfLink(const QString &link, QuorvixError *error) {
    return openPdfLink(link, QString(), error);
}

// The error is filled in just for an existing file that is not a PDF. The other refusals return
// false and leave it untouched, so a caller must not rely on the error alone.
bool PdfPreviewManager::openPdfLink(const QString &link, const QString &folder, QuorvixError *error) {
    QString path;
    int page = 0;
    if (!parsePdfLink(link, &path, &page))
        return false;
    // A relative path names a file in the given folder, never one in the program's working folder.
    if (QFileInfo(path).isRelative()) {
        if (folder.isEmpty())
            return false;
        path = QDir(folder).filePath(path);
    }
    if (!QFileInfo(path).isFile())
        return false;
    if (!PdfOutlinedViewController::isPdfFile(path)) {
        // Named like a PDF but something else: not opened here, and the caller is told why.
        if (error)
            *error = QuorvixErrorWithDetails(PdfLinkErrorNotPdf,
                                             localizedString(QStringLiteral("unable_to_open_document")),
                                             localizedString(QStringLiteral("pdf_link_not_a_pdf")).arg(path));
        return false;
    }
    openPdfFile(path, page);
    return true;
}

void PdfPreviewManager::openPdfFile(const QString &path, int pageNumber) {
    instance()->openControllerForFile(path, pageNumber);
}

// The canonical path resolves symbolic links, so two routes to one file share a window. It is
// empty for a file that does not exist, and the absolute path then serves as key.
QString PdfPreviewManager::normalizeKey(const QString &path) {
    const QString canonical = QFileInfo(path).canonicalFilePath();
    return canonical.isEmpty() ? QFileInfo(path).absoluteFilePath() : canonical;
}

PdfPreviewWindowController *PdfPreviewManager::controllerForFile(const QString &path) const {
    return m_controllers.value(normalizeKey(path));
}

PdfPreviewWindowController *PdfPreviewManager::openControllerForFile(const QString &path, int pageNumber) {
    const QString key = normalizeKey(path);
    // A guarded pointer whose window was destroyed reads as null, so such an entry counts as no
    // window and the insert below replaces it.
    if (PdfPreviewWindowController *controller = m_controllers.value(key)) {
        controller->gotoPageNumber(pageNumber);
        controller->show();
        controller->raise();
        controller->activateWindow();
        return controller;
    }
    auto *controller = new PdfPreviewWindowController(path, pageNumber);
    m_controllers.insert(key, controller);
    controller->show();
    controller->raise();
    return controller;
}

// Searches by value, so it needs no path, and also drops entries whose windows are gone. erase()
// already returns the next position, hence the advance in the other branch alone.
void PdfPreviewManager::removeController(PdfPreviewWindowController *controller) {
    for (auto it = m_controllers.begin(); it != m_controllers.end();) {
        if (it.value() == controller || it.value().isNull())
            it = m_controllers.erase(it);
        else
            ++it;
    }
}

void PdfPreviewManager::removeFromSharedManager(PdfPreviewWindowController *controller) {
    if (shared)
        shared->removeController(controller);
}

} // namespace quorvix
