/*
 * Answers folder listings and map searches for one explorer, choosing between the service, the
 * browsing cache and the local copies. A folder request checks sign-in and network, may give an
 * interim answer from the browsing cache, then gathers pages in m_folderContents until the last
 * one, when the result goes both to the service's bookkeeping and to the explorer. The steps share
 * m_requestPath, m_client and m_bounds, which listFolder must set before the first reply arrives.
 * A search is a single call whose hits go into a search cache that yields the rows. Both deliver
 * their final answer through listerCompleted.
 */
#include "clouds/dropbox/dropbox_lister.h"

#include <QDir>
#include <QFileInfo>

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

DropboxLister::DropboxLister(Dropbox *service, CloudListerDelegate *delegate)
    : CloudListerBase(delegate, {.idleOnDelivery = true, .quietWithoutDelegate = true}), m_service(service) {}

DropboxLister::~DropboxLister() {
    // Called here and not left to the base destructor, where virtual calls would no longer reach
    // this class's overrides.
    cancel();
}

void DropboxLister::clearState() {
    CloudListerBase::clearState();
    m_requestPath.clear();
    m_folderContents.clear();
    m_client = nullptr;
}

void DropboxLister::listerCompleted(const std::optional<FileListItems> &items, ListerResult result,
                                    const QString &error) {
    if (isCancelled())
        return;
    m_call = CloudHttpCall();
    completeListing(items, result, error);
}

void DropboxLister::failSignedOut() {
    const QString text = m_service ? m_service->dropboxProvider()->cloudDisconnectedStateString() : QString();
    // A folder request always names its folder.
    if (m_folderId.isEmpty())
        searchError(text);
    else
        listerCompleted(std::nullopt, ListerResult::Error, text);
}

// Null tells the caller to return without answering: on an authorization error failSignedOut has
// already ended the request, and a second answer must not follow.
Dropbox *DropboxLister::answeringService(const DropboxError &error) {
    Dropbox *service = m_service;
    if (service && service->checkAuthorizationError(error)) {
        failSignedOut();
        return nullptr;
    }
    return service;
}

void DropboxLister::searchError(const QString &text) {
    // Checked here as well as in listerCompleted, because the notification below comes first and
    // must not appear for a cancelled search.
    if (isCancelled())
        return;
    FeedbackCenter::feedbackCenter().showEditorNotification(
        localizedString(QStringLiteral("explorer_search_error")), text, FeedbackStateError);
    listerCompleted(std::nullopt, ListerResult::SearchError);
}

// ---- folder listing ----

void DropboxLister::listFolder() {
    // Set before the checks, since the offline branch, the cache lookup and the later replies work
    // from this path.
    m_requestPath = cloudPathWithoutTrailingSlash(m_folderId);
    Dropbox *service = m_service;
    if (!service || !service->isInitialized()) {
        failSignedOut();
        return;
    }
    if (!service->networkAvailable()) {
        listerCompleted(loadOfflineContentsInDbPath(m_requestPath), ListerResult::Offline);
        return;
    }
    setState(State::Listing);
    if (const QList<DropboxMetadata> *cached = service->browsingCache()->get(m_requestPath)) {
        FileListItems items = convertMetaData(*cached);
        finishRows(items);
        // Uses answer and not listerCompleted, because the request stays open: the fresh listing
        // requested below still has to replace these rows.
        answer(items, m_folderId, ListerResult::Interim);
    }
    m_client = service->dropboxClient();
    if (!m_client) {
        failSignedOut();
        return;
    }
    // Pages are appended and counted across replies, so both the list and the bounds must start
    // afresh for each listing.
    m_folderContents.clear();
    m_bounds = CloudListingBounds(service->settings().listing);
    m_call = m_client->listFolder(
        m_requestPath, whileCurrent([this](const DropboxListResult &page, const DropboxError &error) {
            listReply(page, error, true);
        }));
}

void DropboxLister::listReply(const DropboxListResult &page, const DropboxError &error, bool first) {
    Dropbox *service = m_service;
    if (!service)
        return;
    // Only on the first page do these errors mean that the folder itself is gone, which triggers
    // the local bookkeeping. On a later page the same errors end the listing as a plain error.
    if (first && (error.routeErrorIs(QStringLiteral("path/not_found")) ||
                  error.routeErrorIs(QStringLiteral("path/not_folder")))) {
        // A copy, because clearState empties m_requestPath and folderGoneFromCloud takes its
        // argument by reference.
        const QString folder = m_requestPath;
        service->folderGoneFromCloud(folder);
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
    Dropbox *service = answeringService(error);
    if (!service)
        return;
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
        // The raw page size is passed, including deleted and rejected entries, so the bounds
        // measure what the service sent and not what was kept.
        if (!m_bounds.follow(page.entries.size(), page.cursor)) {
            // What was read is shown; the caches keep the last complete listing.
            FileListItems items = convertMetaData(m_folderContents);
            sortRows(items);
            // folderContentsLoaded is deliberately not reached from here: it takes an open map
            // that is missing from the entries as gone from the cloud, so a partial list could
            // cost a map its local copy.
            listerCompleted(items, ListerResult::Online, CloudListingBounds::didNotEndText());
            return;
        }
        m_call = m_client->listFolderContinue(
            page.cursor, whileCurrent([this](const DropboxListResult &next, const DropboxError &e) {
                listReply(next, e, false);
            }));
        return;
    }
    if (m_requestPath.isEmpty()) {
        listerCompleted(std::nullopt, ListerResult::Error, QStringLiteral("Invalid state"));
        return;
    }
    // Local copies keep the entries and the path valid through folderContentsLoaded, whatever
    // happens to the members meanwhile.
    const QList<DropboxMetadata> entries = m_folderContents;
    const QString folder = m_requestPath;
    service->folderContentsLoaded(entries, folder);
    FileListItems items = convertMetaData(entries);
    finishRows(items);
    listerCompleted(items, ListerResult::Online);
}

// With folder "/Work", the entry "a.qvrx" at "/Work/a.qvrx" passes, while "/Work/Sub/a.qvrx" fails
// on its parent. A null folder skips the parent check, as search needs; an empty one is not null
// and stands for the root "/".
bool DropboxLister::isUsableEntry(const DropboxMetadata &entry, const QString &folder) {
    const QString &name = entry.name;
    if (!isPlainCloudName(name) || name.contains(QLatin1Char('\\')))
        return false;
    if (!DropboxProvider::isSafeServicePath(entry.pathDisplay) || entry.pathDisplay == QLatin1String("/"))
        return false;
    // The last path component must match the name except for letter case, so the name shown and
    // the path used for later operations refer to the same file.
    if (entry.pathDisplay.section(QLatin1Char('/'), -1).compare(name, Qt::CaseInsensitive) != 0)
        return false;
    if (folder.isNull())
        return true;
    const QString parent = dropboxParentFolder(entry.pathDisplay);
    return cloudPathWithoutTrailingSlash(folder.isEmpty() ? QStringLiteral("/") : folder)
               .compare(parent, Qt::CaseInsensitive) == 0;
}

FileListItems DropboxLister::convertMetaData(const QList<DropboxMetadata> &entries) const {
    // Stays null once the service is gone; the rows are still built, but none is marked as
    // available offline.
    DropboxFileInfoCache *index = m_service ? m_service->fileInfo() : nullptr;
    return filteredRows(
        entries,
        [](const DropboxMetadata &entry) {
            return entry.isFolder() ? FileListItemType::Folder
                                    : extensionToItemType(QFileInfo(entry.name).suffix());
        },
        [index](const DropboxMetadata &entry, FileListItemType type) {
            // Only a file has a date, a size and an offline copy.
            const bool file = entry.isFile();
            return cloudListedRow(type, entry.pathDisplay, entry.name,
                                  file ? entry.serverModified : QDateTime(), file ? entry.size : 0,
                                  file && index && index->isOfflineAvailable(entry.pathDisplay));
        });
}

// Adds the index's new files in this folder, which the service's listing may not contain yet. They
// are matched to the listed rows by file name, ignoring case, so a file already listed does not
// appear twice. Nothing is added when the filter leaves out mind maps.
void DropboxLister::appendNewFiles(FileListItems &items) const {
    Dropbox *service = m_service;
    if (!service || !passes(FileListItemType::MindMap))
        return;
    const auto nameOf = [](const DropboxFileInfoItemPtr &record) { return cloudPathName(record->path()); };
    appendUnlistedRows(
        items, service->fileInfo()->getNewFilesInDirectory(m_requestPath), CloudRowKey::FileName,
        Qt::CaseInsensitive, nameOf, [service, nameOf](const DropboxFileInfoItemPtr &record) {
            const QString name = nameOf(record);
            auto item = std::make_shared<FileListItem>(extensionToItemType(QFileInfo(name).suffix()));
            item->setFileName(name);
            item->setPath(record->path());
            item->setModified(record->localModified().toDateTime());
            // The size comes from the local cache copy; QFileInfo reports 0 when that copy does
            // not exist.
            item->setSize(quint64(
                QFileInfo(service->dropboxProvider()->cacheFilePathForFileId(record->path())).size()));
            item->setOfflineAvailable(record->offlineAvailable());
            return item;
        });
}

std::optional<FileListItems> DropboxLister::loadOfflineContentsInDbPath(const QString &folder) const {
    Dropbox *service = m_service;
    if (!service)
        return std::nullopt;
    const QString cacheFolder = service->dropboxProvider()->cacheFilePathForFileId(folder);
    const QDir dir(cacheFolder);
    // The empty path needs its own test: QDir treats it as the current directory, which exists, so
    // the program's working directory would be listed instead.
    if (cacheFolder.isEmpty() || !dir.exists())
        return std::nullopt;
    return cachedCopyRows(
        // Hidden too: a name may begin with a dot (a file only when its record names it).
        dir.entryInfoList(QDir::Dirs | QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot),
        *service->fileInfo(),
        [&folder](const QFileInfo &copy) {
            return std::optional<CloudCachedCopy>({cloudJoinPath(folder, copy.fileName()), copy.fileName(),
                                                   detectItemType(copy.absoluteFilePath())});
        },
        cloudPathName);
}

// ---- search ----

void DropboxLister::search() {
    Dropbox *service = m_service;
    if (!service || !service->isInitialized()) {
        failSignedOut();
        return;
    }
    if (!service->networkAvailable()) {
        const std::shared_ptr<MindMapSearchCache> cache = service->dropboxProvider()->buildSearchCache();
        listerCompleted(searchRows(*cache), ListerResult::SearchResults);
        return;
    }
    m_client = service->dropboxClient();
    if (!m_client) {
        failSignedOut();
        return;
    }
    // Must be set before the call, because searchReply rejects a reply that finds any other state.
    setState(State::Searching);
    m_call = m_client->searchV2(
        m_searchText, whileCurrent([this](const DropboxListResult &result, const DropboxError &error) {
            searchReply(result, error);
        }));
}

void DropboxLister::searchReply(const DropboxListResult &result, const DropboxError &error) {
    Dropbox *service = answeringService(error);
    if (!service)
        return;
    if (state() != State::Searching) {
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
        // Only the text after the last dot counts as suffix, so "a.b.qvrx" qualifies. The null
        // folder accepts hits from any parent, since a search is not tied to one folder.
        if (!match.isFile() || QFileInfo(match.name).suffix() != QLatin1String("qvrx") ||
            !isUsableEntry(match, QString()))
            continue;
        addCloudSearchHit(*cache, match.pathDisplay, match.name, true);
    }
    listerCompleted(searchRows(*cache), ListerResult::SearchResults);
}

} // namespace quorvix
