/*
 * Serves map files from any folder on disk, using their absolute paths as map ids. New and
 * duplicated maps go through a file panel, are written to disk and then recorded in the recent
 * list of DocumentServices. Storages of open maps share one file system watcher through counted
 * paths, and its signals make the affected storages look for outside changes. The search cache is
 * rebuilt from the recent list and keeps what it knows of files whose dates are unchanged. The
 * services pointer may be null, in which case ids are turned into URLs directly.
 */
#include "store/documents_provider.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include "base/data_helpers.h"
#include "base/file_helpers.h"
#include "formats/container/qvrx_archive_reader.h"
#include "model/feedback_center.h"
#include "platform/atomic_file.h"
#include "platform/link_opener.h"
#include "platform/resource_images.h"
#include "platform/string_table.h"
#include "store/document_panels.h"
#include "store/document_services.h"
#include "store/document_url_cache.h"
#include "store/documents_storage.h"
#include "store/editor_interface.h"
#include "store/editor_interfaces.h"
#include "store/external_document.h"
#include "store/external_provider.h"
#include "store/mind_map_search_cache.h"
#include "store/mind_map_search_info.h"

namespace quorvix {

namespace {

// The file name proposed for a new map: characters a path may not hold
// removed, the first 70 characters, trimmed, with the extension "qvrx".
QString proposedFileName(const QString &title) {
    // "Trip: a/b?" loses the colon, slash and question mark and becomes "Trip ab.qvrx".
    QString name = title;
    static const QRegularExpression invalid(QStringLiteral("[/\\\\:*?\"<>|\\x00-\\x1f\\x7f]"));
    name.remove(invalid);
    // Trimming comes after the cut, so a name cut right behind a space does not end in that space.
    name = name.left(70).trimmed();
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        name = localizedString(QStringLiteral("action_new_mindmap"));
    return name + QStringLiteral(".qvrx");
}

QImage namedImage(const QString &name, const QImage &fallback) {
    const QImage image = ResourceImages::imageNamed(name);
    return image.isNull() ? fallback : image;
}

} // namespace

DocumentsProvider::DocumentsProvider(DocumentServices *services)
    : MindMapProvider(ProviderType::Files), m_services(services) {
    // These connections have no context object; they end with m_watcher, which is a member, so the
    // captured pointer stays valid for as long as they exist.
    QObject::connect(&m_watcher, &QFileSystemWatcher::fileChanged,
                     [this](const QString &path) { watchedPathChanged(path); });
    QObject::connect(&m_watcher, &QFileSystemWatcher::directoryChanged,
                     [this](const QString &path) { watchedPathChanged(path); });
}

DocumentsProvider::~DocumentsProvider() {
    // Runs in the destructor body because the watcher and its counts, being members, still exist
    // at this point.
    disposeAllStorages();
}

QString DocumentsProvider::title() const {
    return localizedString(QStringLiteral("files_provider_title"));
}

QImage DocumentsProvider::iconImage() const {
    return namedImage(QStringLiteral("folder_blue_16"), MindMapProvider::iconImage());
}

QImage DocumentsProvider::largeIcon() const {
    // The fallbacks form a chain: the large picture, then the small one, then the base class's
    // icon.
    return namedImage(QStringLiteral("folder_blue_128"), iconImage());
}

ProviderCapabilities DocumentsProvider::capabilities() const {
    return ProviderCapability::MapLinks | ProviderCapability::DocumentLinks;
}

QList<std::shared_ptr<DocumentsStorage>> DocumentsProvider::documentStorages() const {
    return storagesOf<DocumentsStorage>();
}

void DocumentsProvider::validateOpenStorages() {
    // This list is a copy that shares ownership, so a storage stays alive and the loop stays valid
    // while dispose() runs.
    const QList<std::shared_ptr<DocumentsStorage>> open = documentStorages();
    for (qsizetype i = open.size() - 1; i >= 0; --i) {
        const std::shared_ptr<DocumentsStorage> &storage = open.at(i);
        const QString path = storage->securityScopedURL().toLocalFile();
        if (path.isEmpty() || !QFileInfo::exists(path))
            storage->dispose();
        else
            storage->detectExternalChanges();
    }
}

// Counts watches per file, and through watchPath per watched path. Each call with true needs one
// matching call with false, or the counts no longer fit the open maps.
void DocumentsProvider::watchFile(const QString &path, bool watch) {
    if (path.isEmpty())
        return;
    int &count = m_watchedFiles[path];
    count += watch ? 1 : -1;
    if (count <= 0)
        m_watchedFiles.remove(path);
    // With a.qvrx and b.qvrx watched in one folder, each file counts 1 and the folder 2. Releasing
    // a.qvrx leaves the folder at 1, so it stays watched for b.qvrx.
    watchPath(path, watch);
    // Files replaced by renaming (as sync clients and atomic saves do) show in their folder.
    watchPath(QFileInfo(path).absolutePath(), watch);
}

void DocumentsProvider::watchPath(const QString &path, bool watch) {
    int &count = m_watchCounts[path];
    count += watch ? 1 : -1;
    if (count > 0) {
        // A count falling from 2 to 1 also gets here; QFileSystemWatcher ignores a path it already
        // monitors.
        if (count == 1)
            m_watcher.addPath(path);
        return;
    }
    m_watchCounts.remove(path);
    m_watcher.removePath(path);
}

void DocumentsProvider::watchedPathChanged(const QString &path) {
    // A file replaced by renaming is no longer the one being watched.
    for (auto it = m_watchedFiles.cbegin(); it != m_watchedFiles.cend(); ++it) {
        // QFileSystemWatcher drops a path once its file is renamed or removed, so the new file
        // under the same name must be added again. If it is not there yet, the folder's signal
        // brings control back here when it appears.
        if (!m_watcher.files().contains(it.key()) && QFileInfo::exists(it.key()))
            m_watcher.addPath(it.key());
    }
    for (const std::shared_ptr<DocumentsStorage> &storage : documentStorages()) {
        const QString file = storage->securityScopedURL().toLocalFile();
        // A file signal matches that file's storage, while a folder signal matches every open map
        // directly in that folder, since it does not tell which file changed.
        if (file == path || QFileInfo(file).absolutePath() == path)
            storage->detectExternalChanges();
    }
}

QStringList DocumentsProvider::getOpenStorageFileIds() const {
    QStringList ids;
    for (const MindMapStoragePtr &storage : storages())
        ids << storage->id();
    return ids;
}

void DocumentsProvider::documentSaved(const QString &mindMapId) {
    for (const auto &storage : documentStorages())
        storage->documentSaved(mindMapId);
}

MindMapStoragePtr DocumentsProvider::createStorage(const QString &mindMapId) {
    if (mindMapId.isNull())
        return nullptr;
    const QString folder = ExternalProvider::createCacheDirectory();
    // Without a cache folder no storage is made, and the caller gets null as for a null id.
    if (folder.isEmpty())
        return nullptr;
    return MindMapStorage::make<DocumentsStorage>(this, mindMapId, folder);
}

// The reference only supplies the starting folder: the one holding its file. A null reference or a
// storage of another type leaves the folder empty.
QString DocumentsProvider::createNewMindMapWithReference(MindMapStorage *reference,
                                                         const QString &templateFile, const QString &title) {
    QString directory;
    if (auto *documents = dynamic_cast<DocumentsStorage *>(reference))
        directory = QFileInfo(documents->securityScopedURL().toLocalFile()).absolutePath();
    // The passed title counts only with a template; otherwise the standard name is used, both in
    // the map data and for the proposed file.
    const QString name = templateFile.isEmpty() ? localizedString(QStringLiteral("action_new_mindmap")) : title;
    const std::optional<QByteArray> data = newMindMapData(templateFile, name);
    if (!data)
        return QString();
    return createNewMindMapWithData(*data, directory, name);
}

QString DocumentsProvider::createNewMindMapWithData(const QByteArray &data, const QString &directory,
                                                    const QString &title) {
    // No panels, empty data, a cancelled panel and a failed write all answer null; only the failed
    // write shows a notification.
    DocumentPanels *panels = m_services ? m_services->panels() : nullptr;
    if (!panels || data.isEmpty())
        return QString();
    const QString path = panels->chooseNewMapFile(localizedString(QStringLiteral("action_new_mindmap")),
                                                  directory, proposedFileName(title));
    if (path.isEmpty())
        return QString();
    // The path becomes the map's id, so it must be absolute for later lookups in the list to
    // match.
    const QString absolute = QFileInfo(path).absoluteFilePath();
    QuorvixError error;
    if (!ExternalDocument(data).saveToURL(QUrl::fromLocalFile(absolute), &error)) {
        FeedbackCenter::feedbackCenter().showEditorNotification(error.description, error.failureReason,
                                                                FeedbackStateError);
        return QString();
    }
    // Recording comes after the successful write, so a failed one leaves no entry in the list.
    if (m_services)
        m_services->urlCache()->update(absolute, QUrl::fromLocalFile(absolute));
    return absolute;
}

QString DocumentsProvider::duplicateMindMap(const QString &mindMapId) {
    const QByteArray data = ExternalDocument::readSourceData(DocumentURLCache::restoreURLForId(mindMapId));
    const QFileInfo info(mindMapId);
    if (data.isEmpty()) {
        // A file gone or unreadable since it was listed: the copy the user asked for is not made, and said so.
        FeedbackCenter::feedbackCenter().showEditorNotification(
            localizedString(QStringLiteral("filer_read_error")), info.fileName(), FeedbackStateError);
        return QString();
    }
    // "/maps/Plan.v2.qvrx" proposes "Plan.v2" plus the suffix in "/maps"; completeBaseName drops
    // only the last extension, and proposedFileName adds it again.
    return createNewMindMapWithData(data, info.absolutePath(),
                                    info.completeBaseName() +
                                        localizedString(QStringLiteral("files_duplicate_suffix")));
}

void DocumentsProvider::duplicateMindMap(MindMapStorage *storage, const QString &editorId) {
    // The id is read as a file path below, which holds only for storages of this provider.
    if (!storage || storage->provider() != this)
        return;
    const QString id = duplicateMindMap(storage->id());
    if (id.isEmpty())
        return;
    // The copy already exists at this point; an unknown editor id merely means that it is not
    // opened.
    if (EditorInterface *editor = EditorInterfaces::getEditorInterfaceOnId(editorId))
        editor->openStorage(this, id, QVariant());
}

void DocumentsProvider::fileMovedFromURL(const QUrl &from, const QUrl &to) {
    for (const auto &storage : documentStorages())
        storage->fileMovedFromURL(from, to);
}

std::shared_ptr<MindMapListInfo> DocumentsProvider::getMindMapListInfo(const QString &mindMapId) {
    const QUrl url = DocumentURLCache::restoreURLForId(mindMapId);
    if (!url.isLocalFile())
        return nullptr;
    // The title and folder come from the path text alone, so a listed file that has since gone
    // still gets its row.
    const QFileInfo info(url.toLocalFile());
    return MindMapListInfo::infoWithTitle(info.fileName(), info.absolutePath());
}

bool DocumentsProvider::isValidMapId(const QString &mindMapId) const {
    // Tests the form of the id, not whether the file exists; asyncOpenStorage makes that check.
    return !mindMapId.isEmpty() && DocumentURLCache::restoreURLForId(mindMapId).isLocalFile();
}

QUrl DocumentsProvider::getSourceFileURL(const QString &mindMapId) const {
    return m_services ? m_services->securityScopedURLForFileId(mindMapId)
                      : DocumentURLCache::restoreURLForId(mindMapId);
}

void DocumentsProvider::asyncOpenStorage(const QString &mindMapId, const OpenInfo &info,
                                         const QString &editorId) {
    const QUrl url = getSourceFileURL(mindMapId);
    // isFile() also turns away a folder, which then gets the same message as a missing file.
    if (url.isLocalFile() && QFileInfo(url.toLocalFile()).isFile()) {
        if (EditorInterface *editor = EditorInterfaces::getEditorInterfaceOnId(editorId))
            editor->openStorage(this, mindMapId, info);
        // Returns even when no editor has that id, so the message below is kept for files that
        // cannot be found.
        return;
    }
    FeedbackCenter::feedbackCenter().showEditorNotification(
        localizedString(QStringLiteral("cannot_open_linked_document")),
        QStringLiteral("%1\n%2").arg(localizedString(QStringLiteral("editor_linked_map_not_found")),
                                     url.isLocalFile() ? url.toLocalFile() : mindMapId),
        FeedbackStateError);
}

void DocumentsProvider::openCloudLink(const QString &path) {
    const QUrl url = DocumentURLCache::restoreURLForId(path);
    // An empty path gives no local URL; nothing is passed to LinkOpener and an empty result is
    // judged instead.
    const LinkOpener::Result result =
        url.isLocalFile() ? LinkOpener::instance().openLocalFile(url.toLocalFile()) : LinkOpener::Result();
    // A declined opening ends as quietly as a successful one; other outcomes are reported.
    if (result.opened() || result.outcome == LinkOpener::Outcome::Declined)
        return;
    FeedbackCenter::feedbackCenter().showEditorNotification(
        localizedString(QStringLiteral("editor_linked_invalid_doc_link")),
        result.error.isNull() ? localizedString(QStringLiteral("cannot_open_linked_document"))
                              : result.error.description,
        FeedbackStateError);
}

QString DocumentsProvider::uploadMediaFromPath(const QString &localPath, const QString &targetName,
                                               MindMapStorage *reference) {
    auto *documents = dynamic_cast<DocumentsStorage *>(reference);
    // The name may hold no separator, so the copy lands directly in the folder of the map file. A
    // null reference fails the cast and ends here too.
    if (!documents || !DocumentServices::isValidFileName(targetName))
        return QString();
    const QString folder = QFileInfo(documents->securityScopedURL().toLocalFile()).absolutePath();
    const QString target = uniqueFilePath(QDir(folder).filePath(targetName));
    QFile source(localPath);
    const QByteArray bytes = source.open(QIODevice::ReadOnly) ? source.readAll() : QByteArray();
    int failure = 0;
    // The name was free when uniqueFilePath looked, but another program may take it before this
    // write. That case comes back as Exists and is reported.
    const NewFileResult result =
        bytes.isNull() ? NewFileResult::Failed : createFileExclusively(target, bytes, QDateTime(), &failure);
    if (result != NewFileResult::Created) {
        // The reason follows the step that failed: reading the source, a name already taken, or
        // the system error number left by the write.
        const QString reason = bytes.isNull() ? source.errorString()
                               : result == NewFileResult::Exists
                                   ? localizedString(QStringLiteral("files_rename_exists_reason"))
                                   : systemErrorString(failure);
        FeedbackCenter::feedbackCenter().showEditorNotification(
            localizedString(QStringLiteral("error_caption")), reason, FeedbackStateError);
        return QString();
    }
    return target;
}

QString DocumentsProvider::uniqueFilePath(const QString &path) {
    const QFileInfo info(path);
    if (!somethingExistsAt(path))
        return path;
    const QDir folder = info.absoluteDir();
    NumberedNames numbered = NumberedNames::beforeSuffix(info.fileName());
    // Bounds the search in a crowded folder; when no free name is found within it, the answer is
    // null.
    numbered.limit = 100000;
    // Candidates are bare names with the number before the suffix, so each is joined to the folder
    // before the disk is asked.
    const QString name = firstFreeNumberedName(
        numbered, [&](const QString &candidate) { return somethingExistsAt(folder.filePath(candidate)); });
    return name.isNull() ? QString() : folder.filePath(name);
}

void DocumentsProvider::prepareCopyToCloud(int count, const CopyDecision &completion) {
    (void)count;
    // Answers false within the call itself, whatever the count.
    if (completion)
        completion(false);
}

void DocumentsProvider::getImageFromLink(const QString &link, const ImageAvailable &onAvailable) {
    (void)link;
    // Answers two null strings within the call, so a caller waiting for an image is not left
    // hanging.
    if (onAvailable)
        onAvailable(QString(), QString());
}

QByteArray DocumentsProvider::getMindMapXmlScanData(const QString &mindMapId) {
    const QByteArray data = ExternalDocument::readSourceData(getSourceFileURL(mindMapId));
    // A map file may be a ZIP archive or a plain document. Bytes without the ZIP signature are
    // returned as read; from an archive the document inside is extracted.
    if (!hasPKZIPSignature(data))
        return data;
    QvrxArchiveReader reader(data);
    return reader.extractMindMapDocument();
}

std::shared_ptr<MindMapSearchCache> DocumentsProvider::buildSearchCache() {
    if (!m_searchCache)
        m_searchCache = std::make_shared<MindMapSearchCache>(this);
    // Gathers only the files listed now, so that swapping the contents at the end drops those that
    // have left the list.
    MindMapSearchCache fresh(this);
    if (m_services) {
        for (const DocumentURLCacheItemPtr &item : m_services->urlCache()->items()) {
            const QString id = item->url().toLocalFile();
            const Timestamp date = DocumentURLCache::modificationDate(id);
            const QDateTime modified = date.toDateTime();
            MindMapSearchInfoPtr info = m_searchCache->get(id);
            if (info) {
                fresh.mergeSearchInfo(info);
                // msecsTo counts whole milliseconds, so under 1 means equal: 10:00:00.000 against
                // 10:00:00.001 differs. An invalid date on either side, as for a vanished file,
                // also counts as different.
                const bool same = modified.isValid() && info->timestamp().isValid() &&
                                  qAbs(info->timestamp().msecsTo(modified)) < 1;
                // The text belongs to the older content, while the entry itself is kept.
                if (!same)
                    info->clearFullText();
            } else {
                info = fresh.addSearchInfo(id);
                info->setTitle(QFileInfo(id).fileName());
            }
            // Set after the comparison, which needs the earlier date; the next build compares
            // against this one.
            info->setTimestamp(modified);
        }
    }
    // The contents are replaced inside the same object, so pointers handed out by earlier calls
    // show the new state.
    m_searchCache->replaceItems(&fresh);
    return m_searchCache;
}

void DocumentsProvider::dropSearchCache() {
    // Releases the provider's share only; a caller still holding the cache keeps it, and the next
    // build starts from an empty one.
    m_searchCache.reset();
}

} // namespace quorvix
