#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>

#include "platform/quorvix_error.h"

namespace quorvix {

class PdfPreviewWindowController;

// Opens links to pages of PDF files in preview windows, one window per file.
// A link is "path#page=n" (also ".pdf?" for ".pdf#", percent-encoded, or a
// file URL whose fragment holds "page=n"); only an existing file whose content
// is a PDF document is opened.
class PdfPreviewManager : public QObject {
    Q_OBJECT
public:
    static PdfPreviewManager *instance();

    // Whether the link was a page link of a PDF file and its window is shown.
    // A page link of a file that is not a PDF is refused with an error.
    // A link with a relative path opens nothing.
    static bool openPdfLink(const QString &link, QuorvixError *error = nullptr);
    // A relative path names a file in `folder` (a map's folder), and nothing without one.
    static bool openPdfLink(const QString &link, const QString &folder, QuorvixError *error = nullptr);
    static void openPdfFile(const QString &path, int pageNumber);
    // Splits a page link into the file's path and the page; false when it is no page link.
    static bool parsePdfLink(const QString &link, QString *path, int *pageNumber);

    // The key of a file's window: its canonical path (file systems here tell case apart).
    static QString normalizeKey(const QString &path);
    PdfPreviewWindowController *openControllerForFile(const QString &path, int pageNumber);
    PdfPreviewWindowController *controllerForFile(const QString &path) const;
    void removeController(PdfPreviewWindowController *controller);
    static void removeFromSharedManager(PdfPreviewWindowController *controller);
    int windowCount() const { return int(m_controllers.size()); }

private:
    PdfPreviewManager() = default;
    QHash<QString, QPointer<PdfPreviewWindowController>> m_controllers;
};

} // namespace quorvix
