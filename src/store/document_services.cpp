/*
 * Ties the maps kept as local files to the rest of the program: opening, renaming, deleting,
 * copying, importing and linking them, and drawing their thumbnails. A map's id is its file path;
 * the URL cache turns it into a URL, and its hash names the thumbnail file. A single-shot timer
 * and the program becoming active both lead to the same check for outside changes, which refreshes
 * open storages and drops outdated thumbnails. Operations that change a file keep provider, cache,
 * thumbnails and editors in step, so their order matters.
 */
#include "store/document_services.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QtDebug>

#include "base/data_helpers.h"
#include "formats/conversions/mind_map_importer.h"
#include "formats/conversions/pdf_converter.h"
#include "model/custom_image_store.h"
#include "model/feedback_center.h"
#include "model/mind_map.h"
#include "model/mind_map_format.h"
#include "platform/atomic_file.h"
#include "platform/string_table.h"
#include "platform/trash_folders.h"
#include "store/app_paths.h"
#include "store/document_panels.h"
#include "store/document_url_cache.h"
#include "store/documents_provider.h"
#include "store/documents_storage.h"
#include "store/editor_interface.h"
#include "store/editor_interfaces.h"
#include "store/external_document.h"
#include "store/mind_map_providers.h"
#include "store/open_map_thumbnails.h"

namespace quorvix {

namespace {

DocumentServices *sharedServices = nullptr;

const QString AfterChangingMindMap = QStringLiteral("AfterChangingMindMapNotification");

// The format supplies the suffix: "%1-thumbnails" becomes "documentservices-thumbnails" below the
// store folder.
QString folderNamed(const AppPaths &paths, const char *format) {
    return paths.quorvixStoreSubDirPath(QString::fromLatin1(format).arg(QStringLiteral("documentservices")));
}

} // namespace

DocumentServices::DocumentServices(const AppPaths &paths) {
    m_provider = std::make_shared<DocumentsProvider>(this);
    MindMapProviders::instance().registerProvider(m_provider);

    const QString thumbnails = folderNamed(paths, "%1-thumbnails");
    if (!thumbnails.isEmpty())
        QDir().mkpath(thumbnails);
    // An empty path is kept as it is and switches the thumbnail files off: thumbnailPath() then
    // answers null, and pictures are drawn without being saved.
    m_thumbnailDirectory = thumbnails;
    m_thumbnailImages = std::make_shared<CustomImageStore>(thumbnails);
    const QString bookmarks = folderNamed(paths, "%1-bookmarks");
    if (!bookmarks.isEmpty())
        QDir().mkpath(bookmarks);
    m_urlCache = std::make_unique<DocumentURLCache>(bookmarks);
    // Needs both the picture store and the URL cache, since it compares the hashes of one with
    // those of the other.
    cleanupCache();

    // The cast fails under a plain QCoreApplication, or with no application at all; the timer is
    // then what triggers the checks.
    if (auto *application = qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        QObject::connect(application, &QGuiApplication::applicationStateChanged, &m_context,
                         [this](Qt::ApplicationState state) {
                             if (state == Qt::ApplicationActive)
                                 applicationDidBecomeActive();
                         });
    }
    // Registered with this object as owner, which lets the destructor remove the observer before
    // the captured pointer goes stale.
    NotificationCenter::defaultCenter().addObserver(
        AfterChangingMindMap, nullptr, [this](const Notification &note) { currentMindMapChanged(note); },
        this);
    // Each tick restarts the timer when it finishes, so the interval runs from the end of one
    // check to the next and a slow check cannot pile up ticks.
    m_changeTimer.setSingleShot(true);
    m_changeTimer.setInterval(ChangeCheckIntervalMs);
    QObject::connect(&m_changeTimer, &QTimer::timeout, &m_context, [this] { changeDetectionTimerTick(); });
    m_changeTimer.start();
}

// Notifications and the timer are silenced first, so neither calls into an object that is being
// taken apart. The storages are disposed of while the provider is still registered.
DocumentServices::~DocumentServices() {
    NotificationCenter::defaultCenter().removeObserversOwnedBy(this);
    m_changeTimer.stop();
    // An instance made directly, outside instance(), must not clear the pointer to the shared one.
    if (sharedServices == this)
        sharedServices = nullptr;
    m_provider->disposeAllStorages();
    MindMapProviders::instance().unregisterProvider(m_provider.get());
}

DocumentServices &DocumentServices::instance() {
    if (!sharedServices)
        sharedServices = new DocumentServices(AppPaths::instance());
    return *sharedServices;
}

DocumentServices *DocumentServices::existingInstance() {
    return sharedServices;
}

QString DocumentServices::openURL(const QUrl &url, QuorvixError *error) {
    // A URL that is not local gives an empty path and so ends in the same error as a missing or
    // unreadable file.
    const QString path = url.isLocalFile() ? QFileInfo(url.toLocalFile()).absoluteFilePath() : QString();
    if (path.isEmpty() || !QFileInfo(path).isFile() || !QFileInfo(path).isReadable()) {
        setLocalizedError(error, FilesErrorNotReadable, "files_read_failed",
                          url.toDisplayString(QUrl::PreferLocalFile));
        return QString();
    }
    // Cleaning gives one file one id, however its path was spelled: "/maps/./a.qvrx" and
    // "/maps/x/../a.qvrx" both become "/maps/a.qvrx". Symbolic links are not resolved.
    const QString id = QDir::cleanPath(path);
    return m_urlCache->update(id, QUrl::fromLocalFile(id));
}

QUrl DocumentServices::securityScopedURLForFileId(const QString &mindMapId) {
    return m_urlCache->securityScopedURL(mindMapId);
}

void DocumentServices::applicationDidBecomeActive() {
    changeDetectionTimerTick();
}

void DocumentServices::changeDetectionTimerTick() {
    // The program can become active while a check is still running, for instance if the check runs
    // an event loop; the flag makes the nested call return instead of starting a second pass.
    if (m_changeDetectionBusy)
        return;
    m_changeDetectionBusy = true;
    m_changeTimer.stop();
    // Open storages are checked before the cache looks for changed files.
    m_provider->validateOpenStorages();
    // The list is told once the changed files' thumbnails are gone, so that
    // its rows do not show the old pictures beside the new dates.
    m_urlCache->beginUpdate();
    for (const DocumentURLCacheItemPtr &item : m_urlCache->detectExternalChanges())
        deleteThumbnail(item->hashValue());
    m_urlCache->endUpdate();
    m_changeTimer.start();
    m_changeDetectionBusy = false;
}

QString DocumentServices::thumbnailPath(const QString &hash) const {
    if (!m_thumbnailImages || m_thumbnailDirectory.isEmpty())
        return QString();
    return m_thumbnailImages->customImageFilePath(hash);
}

QImage DocumentServices::getThumbnailForFileId(const QString &mindMapId) {
    return getThumbnailForFileId(mindMapId, nullptr, nullptr);
}

// Tries three sources, cheapest first: the saved PNG, the map as shown in an editor, and finally
// the map file itself. The callback is passed on just in the second case; the other two deliver
// their picture through the return value.
QImage DocumentServices::getThumbnailForFileId(const QString &mindMapId, QObject *receiver,
                                               std::function<void(const QImage &)> done) {
    const QString hash = DocumentURLCacheItem::hashForId(mindMapId);
    const QString path = thumbnailPath(hash);
    if (!path.isEmpty() && QFileInfo(path).isFile()) {
        const QImage image(path);
        // A picture file that does not decode is treated as missing, and the thumbnail is drawn
        // again.
        if (!image.isNull())
            return image;
    }
    if (MindMap *shown = OpenMapThumbnails::shownMindMap(m_provider.get(), mindMapId)) {
        // Without anyone to hand a later picture to, it is painted now.
        if (!receiver)
            return OpenMapThumbnails::drawAtOnce(shown);
        return OpenMapThumbnails::draw(shown, path, receiver, std::move(done));
    }
    return createThumbnail(mindMapId, hash);
}

// Opens a temporary storage, reads the map from it and paints it at once. A null image comes back
// if any of these steps fails, and nothing is then saved, so the next request tries again.
QImage DocumentServices::createThumbnail(const QString &mindMapId, const QString &thumbnailHash) {
    const MindMapStoragePtr storage = m_provider->createStorage(mindMapId);
    if (!storage)
        return QImage();
    QImage image;
    storage->open();
    if (storage->isOpen()) {
        QFile file(storage->mindMapFileUrl().toLocalFile());
        if (file.open(QIODevice::ReadOnly)) {
            OpenMapThumbnails::noteMapFileReadForThumbnail();
            // The map borrows the storage's picture store, so it lives in this inner block and is
            // gone before the storage is disposed of.
            MindMap map(nullptr, storage->imageStore());
            if (map.readFromData(file.readAll(), QString(), MindMapFormatXml))
                image = OpenMapThumbnails::drawAtOnce(&map);
        }
    }
    // Reached whether or not the storage opened, so a failed open is released too.
    storage->dispose();
    const QString path = thumbnailPath(thumbnailHash);
    if (!image.isNull() && !path.isEmpty()) {
        AtomicFile out(path);
        // The commit waits until the whole PNG has been encoded, so a failed save does not replace
        // an existing thumbnail.
        if (out.open(QIODevice::WriteOnly) && image.save(&out, "PNG"))
            out.commit();
    }
    return image;
}

void DocumentServices::deleteThumbnail(const QString &thumbnailHash) {
    const QString path = thumbnailPath(thumbnailHash);
    if (!path.isEmpty())
        QFile::remove(path);
}

void DocumentServices::currentMindMapChanged(const Notification &notification) {
    for (EditorInterface *editor : EditorInterfaces::getEditorInterfaces()) {
        // The cast to void yields the address of the complete object. With several base classes an
        // EditorInterface pointer can differ from it, and a plain comparison could miss the editor
        // that sent the notification.
        if (dynamic_cast<const void *>(editor) != notification.object)
            continue;
        MindMapStorage *storage = editor->currentStorage();
        // Maps of other providers are left out, as their ids do not belong in this cache.
        if (storage && storage->provider() == m_provider.get())
            m_urlCache->markAccessed(storage->id());
    }
}

void DocumentServices::cleanupCache() {
    if (!m_thumbnailImages || m_thumbnailDirectory.isEmpty())
        return;
    // Thumbnails whose hash no list entry uses are deleted; those still in use stay and need no
    // redrawing.
    const QStringList used = m_urlCache->getUsedHashes();
    for (const QString &hash : m_thumbnailImages->imageHashes()) {
        if (!used.contains(hash))
            deleteThumbnail(hash);
    }
}

void DocumentServices::clearHistory() {
    // The ids of open maps are passed along with the request. The thumbnail cleanup has to come
    // second, because it goes by the entries that remain.
    m_urlCache->clearHistory(m_provider->getOpenStorageFileIds());
    cleanupCache();
}

QString DocumentServices::duplicateMindMap(const QString &mindMapId) {
    return m_provider->duplicateMindMap(mindMapId);
}

bool DocumentServices::isValidFileName(const QString &name) {
    // As the file-name formatter takes names: "." and ".." are refused only
    // as whole names ("notes..old" is a name), and so is any path separator.
    if (name.trimmed().isEmpty() || name == QLatin1String(".") || name == QLatin1String("..") ||
        name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')))
        return false;
    for (const QChar c : name) {
        // Refuses tabs, line breaks and other control characters, so "a\tb" is not a valid name.
        if (c.category() == QChar::Other_Control)
            return false;
    }
    return true;
}

void DocumentServices::showRenameFailure(const QuorvixError &failure) {
    // What went wrong and why: "could not be renamed" alone leaves the user guessing.
    QString message = failure.description;
    if (!failure.failureReason.isEmpty())
        message += QLatin1Char('\n') + failure.failureReason;
    FeedbackCenter::feedbackCenter().showEditorNotification(localizedString(QStringLiteral("error_caption")),
                                                            message, FeedbackStateError);
}

// Moves the file within its folder and then carries the new path, which is also the new id, into
// the cache and the open storages. An invalid name or a failed move is both stored in the error
// and shown to the user; an id without a URL just returns false.
bool DocumentServices::renameMindMap(const QString &mindMapId, const QString &newName, QuorvixError *error) {
    const QUrl url = securityScopedURLForFileId(mindMapId);
    if (url.isEmpty())
        return false;
    const QString oldPath = url.toLocalFile();
    if (!isValidFileName(newName)) {
        const QuorvixError refusal =
            localizedError(FilesErrorInvalidName, "files_invalid_name", newName,
                           localizedString(QStringLiteral("files_invalid_name_reason")));
        setError(error, refusal);
        showRenameFailure(refusal);
        return false;
    }
    // The new name is taken whole, extension included: "/maps/a.qvrx" renamed to "b.qvrx" becomes
    // "/maps/b.qvrx", and "b" would lose the extension.
    const QString newPath = QFileInfo(oldPath).absoluteDir().filePath(newName);
    QString reason;
    bool moved = false;
    // exists() follows links and answers false for one whose target is gone, so the link test is
    // needed to keep such a name from counting as free.
    if (QFileInfo::exists(newPath) || QFileInfo(newPath).isSymLink()) {
        reason = localizedString(QStringLiteral("files_rename_exists_reason"));
    } else {
        QFile file(oldPath);
        moved = file.rename(newPath);
        reason = file.errorString();
    }
    if (!moved) {
        const QuorvixError failure = localizedError(FilesErrorRenameFailed, "files_rename_failed",
                                                    QFileInfo(oldPath).fileName(), reason);
        setError(error, failure);
        showRenameFailure(failure);
        // Observers of the list are notified even though no entry changed.
        NotificationCenter::defaultCenter().postNotification(DocumentsURLCacheChangeNotification,
                                                             m_urlCache.get());
        return false;
    }
    const QUrl newUrl = QUrl::fromLocalFile(newPath);
    // The new entry is in place before the open storages move to it, and the old one goes last, so
    // the file is in the list throughout. The update bracket joins both changes into one.
    m_urlCache->beginUpdate();
    m_urlCache->update(newPath, newUrl);
    m_provider->fileMovedFromURL(url, newUrl);
    m_urlCache->remove(mindMapId);
    m_urlCache->endUpdate();
    return true;
}

bool DocumentServices::deleteMindMap(const QString &mindMapId, QuorvixError *error) {
    const QUrl url = securityScopedURLForFileId(mindMapId);
    if (url.isEmpty())
        return false;
    // The file goes first: if it cannot be moved to the trash, the entry, the thumbnail and the
    // editors are left as they were.
    if (!TrashFolders::moveToTrash(url.toLocalFile(), FilesErrorTrashFailed, "files_trash_failed", error)) {
        qWarning().noquote() << QStringLiteral("Error deleting: %1\n%2")
                                    .arg(url.toLocalFile(), error ? error->failureReason : QString());
        return false;
    }
    // Runs once the file is gone, so open storages are checked against its absence before the
    // entry disappears.
    m_provider->validateOpenStorages();
    m_urlCache->remove(mindMapId);
    // The hash is computed from the id alone, so it is still available after the entry has been
    // removed.
    deleteThumbnail(DocumentURLCacheItem::hashForId(mindMapId));
    EditorInterfaces::mindMapDeleted(m_provider.get(), mindMapId);
    return true;
}

QString DocumentServices::copyToCloud(const QString &mindMapId, MindMapProvider *targetProvider,
                                      const QString &targetFolder) {
    if (!targetProvider)
        return QString();
    const QByteArray data = ExternalDocument::readSourceData(securityScopedURLForFileId(mindMapId));
    // An unreadable source and an empty file look the same here, and neither is copied.
    if (data.isEmpty())
        return QString();
    // The title is the file name without its last extension: "/maps/plan.v2.qvrx" is copied as
    // "plan.v2".
    return targetProvider->performCopyToCloud(targetFolder, QFileInfo(mindMapId).completeBaseName(), data);
}

void DocumentServices::conversionCompletedWithError(const QString &message) {
    FeedbackCenter::feedbackCenter().showEditorNotification(
        localizedString(QStringLiteral("error_unable_to_convert_to_native_mind_map")), message,
        FeedbackStateError);
}

// Converts a chosen file into a native container and creates a new map from it. Null means that
// the user cancelled, that there are no panels, or that the conversion failed; failures to read or
// convert are shown to the user here.
QString DocumentServices::importNonNativeMindMap() {
    if (!m_panels)
        return QString();
    const QString path = m_panels->chooseFile(
        localizedString(QStringLiteral("import_resolution_dialog_title")),
        {QStringLiteral("mm"), QStringLiteral("opml"), QStringLiteral("txt"), QStringLiteral("pdf")});
    if (path.isEmpty())
        return QString();
    const QString absolute = QFileInfo(path).absoluteFilePath();
    const QByteArray data = ExternalDocument::readSourceData(QUrl::fromLocalFile(absolute));
    if (data.isEmpty()) {
        conversionCompletedWithError(localizedString(QStringLiteral("filer_read_error")));
        return QString();
    }
    // A PDF is known by its signature, whatever its name; the outline formats likewise decide by
    // content where they can.
    QuorvixError error;
    QByteArray container;
    if (data.startsWith("%PDF-")) {
        // Linked to the PDF by its absolute path, not as a cloud document.
        container =
            MindMapImporter::containerOfMapDocument(PdfConverter::qvrxDataFromPdf(data, absolute, false, &error));
    } else {
        container = MindMapImporter::outlineFileContainer(data, absolute, &error);
    }
    if (container.isEmpty()) {
        // A file in none of the formats is said to be one; any other that does not convert, not to.
        const bool unsupported =
            error.description == localizedString(QStringLiteral("conversion_error_not_a_map"));
        conversionCompletedWithError(unsupported
                                         ? QStringLiteral("Unsupported mind map format")
                                         : localizedString(QStringLiteral("error_unable_to_convert_to_native_mind_map")));
        return QString();
    }
    QString title = QFileInfo(absolute).completeBaseName();
    // The base name is empty for a file called just ".opml", and a general title takes its place.
    if (title.isEmpty())
        title = localizedString(QStringLiteral("files_imported_mind_map"));
    return m_provider->createNewMindMapWithData(container, QString(), title);
}

QString DocumentServices::selectMindMapHyperLink() {
    if (!m_panels)
        return QString();
    const QString path = m_panels->chooseFile(localizedString(QStringLiteral("hyperlink_link_mindmap")),
                                              {QStringLiteral("qvrx")});
    if (path.isEmpty())
        return QString();
    const QString id = QFileInfo(path).absoluteFilePath();
    // The chosen map also enters the URL cache, and the answer is whatever the cache returns for
    // it.
    return m_urlCache->update(id, QUrl::fromLocalFile(id));
}

QString DocumentServices::selectDocumentHyperLink() {
    if (!m_panels)
        return QString();
    const QString path = m_panels->chooseFile(localizedString(QStringLiteral("action_link_to_document")), {});
    if (path.isEmpty())
        return QString();
    const QString id = QFileInfo(path).absoluteFilePath();
    // Maps are recorded in the cache, other documents are merely linked by path. The comparison is
    // case-sensitive, so "a.QVRX" counts as an ordinary document.
    if (QFileInfo(id).suffix() == QLatin1String("qvrx"))
        m_urlCache->update(id, QUrl::fromLocalFile(id));
    return id;
}

} // namespace quorvix
