#include "clouds/dropbox/dropbox_lister.h"

#include <QDir>
#include <QFileInfo>
#include <QTimer>

#include "clouds/dropbox/dropbox.h"
#include "clouds/dropbox/dropbox_browsing_cache.h"
#include "clouds/dropbox/dropbox_file_info_cache.h"
#include "clouds/dropbox/dropbox_paths.h"
#include "clouds/dropbox/dropbox_provider.h"
#include "clouds/dropbox/dropbox_task.h"
#include "clouds/kit/cloud_lister_base.h"
#include "model/feedback_center.h"
#include "platform/string_table.h"
#include "store/mind_map_search_cache.h"

namespace quorvix {

template <class F> auto DropboxLister::guarded(F f) {
    return [this, alive = std::weak_ptr<bool>(m_alive), f](auto &&...args) {
        if (alive.lock() && !isCancelled())
            f(std::forward<decltype(args)>(args)...);
    };
}

DropboxLister::DropboxLister(Dropbox *service, CloudListerDelegate *delegate) : m_service(service) {
    setListerDelegate(delegate);
}

DropboxLister::~DropboxLister() {
    cancel();
}

void DropboxLister::setState(State state) {
    if (state == m_state)
        return;
    m_state = state;
    switch (state) {
    case State::Listing:
        setProgress(localizedString(QStringLiteral("db_directory_listing_progress")));
        break;
    case State::Searching:
        setProgress(localizedString(QStringLiteral("explorer_search_progress")));
        break;
    case State::Idle:
        setProgress(QString());
        break;
    }
}

void DropboxLister::cancel() {
    setListerDelegate(nullptr);
    m_call.cancel();
    clearState();
    setState(State::Idle);
    CloudListerTask::cancel();
}

void DropboxLister::clearState() {
    m_dbPath.clear();
    m_requestPath.clear();
    m_filter = 0;
    m_sortOnDate = false;
    m_searchText.clear();
    m_fullTextSearch = false;
    m_folderContents.clear();
    m_client = nullptr;
}

void DropboxLister::deliver(const std::optional<FileListItems> &items, const QString &folder,
                            ListerResult result, bool finishesRequest) {
    QTimer::singleShot(0, &m_context,
                       [this, alive = std::weak_ptr<bool>(m_alive), items, folder, result, finishesRequest] {
                           if (!alive.lock() || isCancelled())
                               return;
                           // The lister turns idle as its answer arrives, so that the
                           // explorer never sees it idle with an answer still on its way.
                           if (finishesRequest)
                               setState(State::Idle);
                           listerDelegate()->listerCompleted(items, folder, result);
                       });
}

void DropboxLister::listerCompleted(const std::optional<FileListItems> &items, ListerResult result) {
    if (isCancelled())
        return;
    const QString folder = m_dbPath;
    // Busy until the answer is delivered (a request meanwhile gets Busy).
    if (m_state == State::Idle)
        m_state = State::Listing;
    clearState();
    m_call = CloudHttpCall();
    deliver(items, folder, result, true);
}

void DropboxLister::listerCompleted(const std::optional<FileListItems> &items, ListerResult result,
                                    const QString &error) {
    if (isCancelled())
        return;
    if (!error.isNull())
        showCloudListingError(error);
    listerCompleted(items, result);
}

void DropboxLister::searchError(const QString &text) {
    if (isCancelled())
        return;
    FeedbackCenter::feedbackCenter().showEditorNotification(
        localizedString(QStringLiteral("explorer_search_error")), text, FeedbackStateError);
    listerCompleted(std::nullopt, ListerResult::SearchError);
}

// ---- folder listing ----

void DropboxLister::loadContentsOfFolderId(const QString &folderId, quint32 typeMask, bool sortOnDate) {
    if (isCancelled())
        return;
    if (busy()) {
        deliver(std::nullopt, folderId, ListerResult::Busy, false);
        return;
    }
    if (folderId.isEmpty()) {
        deliver(std::nullopt, QString(), ListerResult::Error, false);
        return;
    }
    clearState();
    m_dbPath = folderId;
    m_requestPath = cloudPathWithoutTrailingSlash(folderId);
    m_filter = typeMask;
    m_sortOnDate = sortOnDate;
    Dropbox *service = m_service;
    if (!service || !service->isInitialized()) {
        listerCompleted(std::nullopt, ListerResult::Error,
                        service ? service->dropboxProvider()->cloudDisconnectedStateString() : QString());
        return;
    }
    if (!service->networkAvailable()) {
        listerCompleted(loadOfflineContentsInDbPath(m_requestPath, m_filter), ListerResult::Offline);
        return;
    }
    setState(State::Listing);
    if (const QList<DropboxMetadata> *cached = service->browsingCache()->get(m_requestPath)) {
        FileListItems items = convertMetaData(*cached);
        if (m_filter & fileListTypeBit(FileListItemType::MindMap))
            appendNewFiles(items, m_requestPath);
        sortItems(items);
        deliver(items, m_dbPath, ListerResult::Interim, false);
    }
    m_client = service->dropboxClient();
    if (!m_client) {
        listerCompleted(std::nullopt, ListerResult::Error,
                        service->dropboxProvider()->cloudDisconnectedStateString());
        return;
    }
    m_folderContents.clear();
    m_bounds = CloudListingBounds(service->settings().listing);
    m_call = m_client->listFolder(m_requestPath,
                                  guarded([this](const DropboxListResult &page, const DropboxError &error) {
                                      listReply(page, error, true);
                                  }));
}

void DropboxLister::listReply(const DropboxListResult &page, const DropboxError &error, bool first) {
    Dropbox *service = m_service;
    if (!service)
        return;
    if (first && (error.routeErrorIs(QStringLiteral("path/not_found")) ||
                  error.routeErrorIs(QStringLiteral("path/not_folder")))) {
        const QString folder = m_requestPath;
        service->directoryDeleted(folder);
        listerCompleted(std::nullopt, ListerResult::NotFound,
                        service->dropboxProvider()->folderNotFoundOnCloudError());
        return;
    }
    if (!first && error.isRouteError()) {
        listerCompleted(std::nullopt, ListerResult::Error, DropboxTask::getDBErrorDescription(error));
        return;
    }
    processListResult(page, error);
}

void DropboxLister::processListResult(const DropboxListResult &page, const DropboxError &error) {
    Dropbox *service = m_service;
    if (!service)
        return;
    if (service->checkAuthorizationError(error)) {
        listerCompleted(std::nullopt, ListerResult::Error,
                        service->dropboxProvider()->cloudDisconnectedStateString());
        return;
    }
    if (!error.isNull()) {
        // A page that failed (throttled after every try too): the listing is not complete.
        listerCompleted(std::nullopt, ListerResult::Error, DropboxTask::getDBErrorDescription(error));
        return;
    }
    for (const DropboxMetadata &entry : page.entries) {
        if (entry.tag == DropboxMetadata::Tag::Deleted)
            continue;
        if (isUsableEntry(entry, m_requestPath))
            m_folderContents.append(entry);
        else
            qWarning("ERROR: DropboxLister: an entry that cannot be stored here was left out: %s",
                     qPrintable(entry.pathDisplay));
    }
    if (page.hasMore) {
        if (!m_client || page.cursor.isEmpty()) {
            listerCompleted(std::nullopt, ListerResult::Error, DropboxTask::getDBErrorDescription(error));
            return;
        }
        if (!m_bounds.follow(page.entries.size(), page.cursor)) {
            // What was read is shown; the caches keep the last complete listing.
            FileListItems items = convertMetaData(m_folderContents);
            sortItems(items);
            listerCompleted(items, ListerResult::Online, CloudListingBounds::didNotEndText());
            return;
        }
        m_call = m_client->listFolderContinue(
            page.cursor, guarded([this](const DropboxListResult &next, const DropboxError &e) {
                listReply(next, e, false);
            }));
        return;
    }
    if (m_requestPath.isEmpty()) {
        listerCompleted(std::nullopt, ListerResult::Error, QStringLiteral("Invalid state"));
        return;
    }
    const QList<DropboxMetadata> entries = m_folderContents;
    const QString folder = m_requestPath;
    service->folderContentsLoaded(entries, folder);
    FileListItems items = convertMetaData(entries);
    if (m_filter & fileListTypeBit(FileListItemType::MindMap))
        appendNewFiles(items, folder);
    sortItems(items);
    listerCompleted(items, ListerResult::Online);
}

bool DropboxLister::isUsableEntry(const DropboxMetadata &entry, const QString &folder) {
    const QString &name = entry.name;
    if (name.isEmpty() || name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) ||
        name.contains(QChar(0)) || name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    if (!DropboxProvider::isSafeServicePath(entry.pathDisplay) || entry.pathDisplay == QLatin1String("/"))
        return false;
    if (entry.pathDisplay.section(QLatin1Char('/'), -1).compare(name, Qt::CaseInsensitive) != 0)
        return false;
    if (folder.isNull())
        return true;
    const QString parent = dropboxParentFolder(entry.pathDisplay);
    return cloudPathWithoutTrailingSlash(folder.isEmpty() ? QStringLiteral("/") : folder)
               .compare(parent, Qt::CaseInsensitive) == 0;
}

FileListItemPtr DropboxLister::dropboxEntryToFileListItem(const DropboxMetadata &entry,
                                                          FileListItemType type) {
    auto item = std::make_shared<FileListItem>(type);
    item->setPath(entry.pathDisplay);
    item->setFileName(entry.name);
    if (entry.isFile()) {
        item->setModified(entry.serverModified);
        item->setSize(quint64(std::max<qint64>(0, entry.size)));
    }
    return item;
}

FileListItems DropboxLister::convertMetaData(const QList<DropboxMetadata> &entries) const {
    FileListItems items;
    items.reserve(entries.size());
    DropboxFileInfoCache *index = m_service ? m_service->fileInfo() : nullptr;
    for (const DropboxMetadata &entry : entries) {
        const FileListItemType type =
            entry.isFolder() ? FileListItemType::Folder : extensionToItemType(QFileInfo(entry.name).suffix());
        if (!(m_filter & fileListTypeBit(type)))
            continue;
        FileListItemPtr item = dropboxEntryToFileListItem(entry, type);
        if (entry.isFile() && index)
            item->setOfflineAvailable(index->isOfflineAvailable(entry.pathDisplay));
        items.append(std::move(item));
    }
    return items;
}

void DropboxLister::appendNewFiles(FileListItems &items, const QString &folder) const {
    Dropbox *service = m_service;
    if (!service)
        return;
    for (const DropboxFileInfoItemPtr &record : service->fileInfo()->getNewFilesInDirectory(folder)) {
        const QString name = record->path().section(QLatin1Char('/'), -1);
        if (cloudRowsHold(items, CloudRowKey::FileName, name, Qt::CaseInsensitive))
            continue;
        auto item = std::make_shared<FileListItem>(extensionToItemType(QFileInfo(name).suffix()));
        item->setFileName(name);
        item->setPath(record->path());
        item->setModified(record->localModified().toDateTime());
        item->setSize(
            quint64(QFileInfo(service->dropboxProvider()->cacheFilePathForFileId(record->path())).size()));
        item->setOfflineAvailable(record->offlineAvailable());
        items.append(std::move(item));
    }
}

void DropboxLister::sortItems(FileListItems &items) const {
    sortFileListItems(items, m_sortOnDate);
}

std::optional<FileListItems> DropboxLister::loadOfflineContentsInDbPath(const QString &folder,
                                                                        quint32 filter) const {
    Dropbox *service = m_service;
    if (!service)
        return std::nullopt;
    const QString cacheFolder = service->dropboxProvider()->cacheFilePathForFileId(folder);
    const QDir dir(cacheFolder);
    if (cacheFolder.isEmpty() || !dir.exists())
        return std::nullopt;
    FileListItems items;
    for (const QFileInfo &entry : dir.entryInfoList(QDir::Dirs | QDir::Files | QDir::NoDotAndDotDot)) {
        const FileListItemType type = detectItemType(entry.absoluteFilePath());
        if (!(filter & fileListTypeBit(type)))
            continue;
        const QString dbPath = dropboxJoinPath(folder, entry.fileName());
        if (type == FileListItemType::Folder) {
            items.append(cloudFolderRow(dbPath, entry.fileName()));
            continue;
        }
        const DropboxFileInfoItemPtr record = service->fileInfo()->get(dbPath);
        if (record)
            items.append(cloudCachedFileRow(type, record->path(),
                                            record->path().section(QLatin1Char('/'), -1),
                                            record->offlineAvailable(), entry.absoluteFilePath()));
    }
    sortFileListItems(items, m_sortOnDate);
    return items;
}

// ---- search ----

void DropboxLister::loadSearchResults(const QString &text, bool fullText) {
    if (isCancelled())
        return;
    if (busy()) {
        deliver(std::nullopt, QString(), ListerResult::Busy, false);
        return;
    }
    clearState();
    m_searchText = text;
    m_fullTextSearch = fullText;
    Dropbox *service = m_service;
    if (!service || !service->isInitialized()) {
        searchError(service ? service->dropboxProvider()->cloudDisconnectedStateString() : QString());
        return;
    }
    if (!service->networkAvailable()) {
        returnOfflineSearchMatches();
        return;
    }
    m_client = service->dropboxClient();
    if (!m_client) {
        searchError(service->dropboxProvider()->cloudDisconnectedStateString());
        return;
    }
    setState(State::Searching);
    m_call =
        m_client->searchV2(text, guarded([this](const DropboxListResult &result, const DropboxError &error) {
                               searchReply(result, error);
                           }));
}

void DropboxLister::searchReply(const DropboxListResult &result, const DropboxError &error) {
    Dropbox *service = m_service;
    if (!service)
        return;
    if (service->checkAuthorizationError(error)) {
        searchError(service->dropboxProvider()->cloudDisconnectedStateString());
        return;
    }
    if (m_state != State::Searching) {
        searchError(QStringLiteral("Illegal search state"));
        return;
    }
    if (!error.isNull()) {
        searchError(DropboxTask::getDBErrorDescription(error));
        return;
    }
    const std::shared_ptr<MindMapSearchCache> cache = service->dropboxProvider()->buildSearchCache();
    cache->resetNativeMatches();
    for (const DropboxMetadata &match : result.entries) {
        if (!match.isFile() || QFileInfo(match.name).suffix() != QLatin1String("qvrx") ||
            !isUsableEntry(match, QString()))
            continue;
        addCloudSearchHit(*cache, match.pathDisplay, match.name, true);
    }
    listerCompleted(cloudSearchMatchRows(*cache, m_searchText, m_fullTextSearch),
                    ListerResult::SearchResults);
}

void DropboxLister::returnOfflineSearchMatches() {
    Dropbox *service = m_service;
    if (!service)
        return;
    const std::shared_ptr<MindMapSearchCache> cache = service->dropboxProvider()->buildSearchCache();
    listerCompleted(cloudSearchMatchRows(*cache, m_searchText, m_fullTextSearch),
                    ListerResult::SearchResults);
}

} // namespace quorvix
