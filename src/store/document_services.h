#pragma once

#include <functional>

#include <QImage>
#include <QObject>
#include <QTimer>
#include <QUrl>

#include <memory>

#include "platform/notification_center.h"
#include "platform/quorvix_error.h"

namespace quorvix {

class AppPaths;
class CustomImageStore;
class DocumentPanels;
class DocumentURLCache;
class DocumentsProvider;
class MindMapProvider;

// The service behind maps anywhere on disk: it makes and registers the Files
// provider, owns the recent list ("documentservices-bookmarks/fileInfo.xml"
// in the data root) and the thumbnails ("documentservices-thumbnails"), looks
// for outside changes of open and listed files every 300 seconds and whenever
// the application becomes active, and carries the file commands of the Files
// explorer. Main thread only.
class DocumentServices {
public:
    static constexpr int ChangeCheckIntervalMs = 300 * 1000;

    // Services over the folders of that data root; the provider is registered.
    explicit DocumentServices(const AppPaths &paths);
    // Unregisters the provider.
    ~DocumentServices();
    DocumentServices(const DocumentServices &) = delete;
    DocumentServices &operator=(const DocumentServices &) = delete;

    // The shared services over the user's data root, made on first use.
    static DocumentServices &instance();
    // The shared services when they were made, else null.
    static DocumentServices *existingInstance();

    // Records a map file handed over or opened by the user; answers its id
    // (the absolute path), or null with the error when it is no readable file.
    QString openURL(const QUrl &url, QuorvixError *error = nullptr);
    QUrl securityScopedURLForFileId(const QString &mindMapId);
    void applicationDidBecomeActive();
    void changeDetectionTimerTick();
    // The thumbnail of a listed file, drawn from the file when missing.
    QImage getThumbnailForFileId(const QString &mindMapId);
    // The same, but a map an editor shows is drawn from memory, never read again:
    // a large one answers the empty map's picture now and reaches `done` later
    // (see OpenMapThumbnails).
    QImage getThumbnailForFileId(const QString &mindMapId, QObject *receiver,
                                 std::function<void(const QImage &)> done);
    QImage createThumbnail(const QString &mindMapId, const QString &thumbnailHash);
    void deleteThumbnail(const QString &thumbnailHash);
    void currentMindMapChanged(const Notification &notification);
    // Deletes the thumbnails of files that are no longer listed.
    void cleanupCache();
    // Forgets every listed file but those open in editors.
    void clearHistory();
    QString duplicateMindMap(const QString &mindMapId);
    // Renames the file in its folder; false (with the error, and the list
    // shown again) for a name that is no plain file name, an existing target
    // or a failed move.
    bool renameMindMap(const QString &mindMapId, const QString &newName, QuorvixError *error = nullptr);
    // Moves the file to the trash and forgets it; false with the error when it
    // cannot be moved.
    bool deleteMindMap(const QString &mindMapId, QuorvixError *error = nullptr);
    QString copyToCloud(const QString &mindMapId, MindMapProvider *targetProvider,
                        const QString &targetFolder);
    void conversionCompletedWithError(const QString &message);
    // A file of another format ("mm", "opml", "txt", "pdf") chosen in an open
    // panel becomes a new map file; answers its id or null.
    QString importNonNativeMindMap();
    // A map file chosen in an open panel, recorded in the list; null when cancelled.
    QString selectMindMapHyperLink();
    // Any file chosen in an open panel; recorded in the list when its extension is exactly "qvrx".
    QString selectDocumentHyperLink();

    // Whether a name typed for a file may be used: not empty, not "." or ".."
    // as a whole, no path separator ("/" or "\\"), no control characters.
    static bool isValidFileName(const QString &name);

    std::shared_ptr<DocumentsProvider> provider() const { return m_provider; }
    DocumentURLCache *urlCache() const { return m_urlCache.get(); }
    std::shared_ptr<CustomImageStore> thumbnailImages() const { return m_thumbnailImages; }
    bool changeDetectionBusy() const { return m_changeDetectionBusy; }
    bool hasScheduledChangeCheck() const { return m_changeTimer.isActive(); }

    // The panels the commands show (not owned; null shows none).
    DocumentPanels *panels() const { return m_panels; }
    void setPanels(DocumentPanels *panels) { m_panels = panels; }

private:
    QString thumbnailPath(const QString &hash) const;
    // The error notification of a refused or failed rename, with its reason.
    static void showRenameFailure(const QuorvixError &failure);

    bool m_changeDetectionBusy = false;
    std::shared_ptr<DocumentsProvider> m_provider;
    std::unique_ptr<DocumentURLCache> m_urlCache;
    std::shared_ptr<CustomImageStore> m_thumbnailImages;
    QString m_thumbnailDirectory; // empty without a data root: no thumbnails are kept
    QTimer m_changeTimer;
    QObject m_context; // owns the connections to the application
    DocumentPanels *m_panels = nullptr;
};

} // namespace quorvix
