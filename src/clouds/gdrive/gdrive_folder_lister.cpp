#include "clouds/gdrive/gdrive_folder_lister.h"

#include <QFileInfo>

#include "base/date_helpers.h"
#include "clouds/gdrive/gdrive.h"
#include "clouds/gdrive/gdrive_client.h"
#include "clouds/gdrive/gdrive_error.h"
#include "clouds/gdrive/gdrive_folder_cache.h"
#include "clouds/gdrive/gdrive_metadata.h"
#include "clouds/gdrive/gdrive_provider.h"
#include "clouds/kit/cloud_lister_base.h"
#include "model/feedback_center.h"
#include "platform/string_table.h"
#include "store/mind_map_search_cache.h"
#include "store/mind_map_search_info.h"

namespace quorvix {

const QString GDriveFolderLister::HomeFolderId = QStringLiteral("home");
const QString GDriveFolderLister::MapMimeType = QStringLiteral("application/octet-stream");

namespace {

const QString SearchFields = QStringLiteral("id,name,fileExtension,trashed");

} // namespace

GDriveFolderLister::GDriveFolderLister(CloudListerDelegate *delegate, GDrive *service)
    : CloudListerBase(delegate, {}), m_service(service) {}

GDriveFolderLister::~GDriveFolderLister() {
    setListerDelegate(nullptr);
    cancel();
}

GDrive *GDriveFolderLister::service() const {
    return m_service ? m_service : GDrive::instance();
}

void GDriveFolderLister::cancel() {
    m_serviceTicket.cancel();
    m_serviceTicket = CloudHttpCall();
    CloudListerBase::cancel();
}

// ---- answers ----

void GDriveFolderLister::listerCompleted(const std::optional<FileListItems> &items, ListerResult result,
                                         const QString &error) {
    if (!error.isEmpty())
        showCloudListingError(error);
    complete(items, result);
}

void GDriveFolderLister::searchError(const QString &text) {
    FeedbackCenter &center = FeedbackCenter::feedbackCenter();
    const auto item = center.addItemWithTitle(localizedString(QStringLiteral("explorer_search_error")), text,
                                              FeedbackStateError);
    center.showEditorNotification(item);
    listerCompleted(FileListItems(), ListerResult::SearchError);
}

// ---- rows ----

FileListItemPtr GDriveFolderLister::gdriveMetadataToFileListItem(const GDriveMetadata &metadata,
                                                                 FileListItemType type,
                                                                 const GDriveFileInfoCache *fileInfo) {
    return cloudListedRow(
        type, metadata.gdriveId(), metadata.name(), metadata.modifiedTime(), metadata.size(),
        type != FileListItemType::Folder && fileInfo && fileInfo->isOfflineAvailable(metadata.gdriveId()));
}

FileListItemPtr GDriveFolderLister::recordToFileListItem(const GDriveFileInfoItemPtr &record) const {
    return cloudCachedFileRow(record->itemType(), record->gdriveId(), record->name(),
                              record->offlineAvailable(),
                              service()->gdriveProvider()->cacheFilePathForCacheFileInfo(record));
}

void GDriveFolderLister::appendNewFiles(FileListItems &items) const {
    appendUnlistedRows(
        items, service()->fileInfo()->getFilesInFolder(m_folderId, true), CloudRowKey::Path, Qt::CaseSensitive,
        [](const GDriveFileInfoItemPtr &record) { return record->gdriveId(); },
        [this](const GDriveFileInfoItemPtr &record) {
            return passes(record->itemType()) ? recordToFileListItem(record) : FileListItemPtr();
        });
}

FileListItems GDriveFolderLister::rowsOfEntries(const QList<GDriveMetadata> &entries) const {
    const GDriveFileInfoCache *fileInfo = service()->fileInfo();
    FileListItems items = filteredRows(
        entries,
        [](const GDriveMetadata &entry) { return entry.deleted() ? FileListItemType::None : entry.itemType(); },
        [fileInfo](const GDriveMetadata &entry, FileListItemType type) {
            return gdriveMetadataToFileListItem(entry, type, fileInfo);
        });
    finishRows(items);
    return items;
}

QString GDriveFolderLister::folderListingQuery(const QString &folderId) {
    if (folderId == GDriveFolderCache::SharedWithMeId)
        return QStringLiteral("sharedWithMe");
    return QStringLiteral("'%1' in parents").arg(GDriveClient::escapeQueryValue(folderId));
}

QString GDriveFolderLister::searchQuery(const QString &text) {
    return QStringLiteral("mimeType = '%1' and name contains '%2'")
        .arg(MapMimeType, GDriveClient::escapeQueryValue(text));
}

// ---- listing a folder ----

void GDriveFolderLister::listFolder() {
    GDrive *gdrive = service();
    GDriveFolderCache *folders = gdrive->folderCache();
    if (m_folderId == HomeFolderId) {
        FileListItems roots;
        for (const auto &[name, id] :
             {std::pair{folders->rootFolder()->name(), folders->rootFolderId()},
              std::pair{folders->sharedRootFolder()->name(), GDriveFolderCache::SharedWithMeId}})
            roots << cloudFolderRow(id, name);
        listerCompleted(roots, ListerResult::Online);
        return;
    }
    if (!gdrive->isAuthorized()) {
        listerCompleted(FileListItems(), ListerResult::Error,
                        gdrive->gdriveProvider()->cloudDisconnectedStateString());
        return;
    }
    if (!gdrive->isInitialized()) {
        listerCompleted(FileListItems(), ListerResult::Busy);
        return;
    }
    if (gdrive->networkAvailable()) {
        const GDriveFolderInfoItem *folder = folders->get(m_folderId);
        if (folder && folder->items())
            answer(rowsOfEntries(*folder->items()), m_folderId, ListerResult::Interim);
        loadOnlineContentsOfFolder();
        return;
    }
    listerCompleted(loadOfflineContentsOfFolder(), ListerResult::Offline);
}

void GDriveFolderLister::loadOnlineContentsOfFolder() {
    setState(State::Listing);
    m_serviceTicket = service()->driveClient()->listFiles(
        folderListingQuery(m_folderId), GDriveClient::FileFields,
        whileCurrent([this](const QList<QJsonObject> &files, const GDriveError &error) {
            onlineListingAnswered(files, error);
        }));
}

void GDriveFolderLister::onlineListingAnswered(const QList<QJsonObject> &files, const GDriveError &error) {
    m_serviceTicket = CloudHttpCall();
    GDrive *gdrive = service();
    QList<GDriveMetadata> metadata;
    metadata.reserve(files.size());
    for (const QJsonObject &file : files)
        metadata << GDriveMetadata::fromDriveFile(file);
    if (error.isListingDidNotEnd()) {
        // What was read is shown; the caches keep the last complete listing.
        listerCompleted(rowsOfEntries(metadata), ListerResult::Online, GDriveError::getDefaultErrorMessage(error));
        return;
    }
    if (!error.isNull()) {
        // Not connected: the listing the caches give. A listing that broke off
        // on a later page changes nothing in the caches.
        if (error.foundationError().error == CloudHttpErrorKind::Network) {
            listerCompleted(loadOfflineContentsOfFolder(), ListerResult::Offline);
            return;
        }
        const QString message = GDriveError::getDefaultErrorMessage(error);
        if (GDriveError::isAuthenticationError(error)) {
            const QString folderId = m_folderId;
            // Signing in again cancels the user tasks; this answer still goes out.
            gdrive->reauthorize();
            m_folderId = folderId;
        }
        listerCompleted(FileListItems(), ListerResult::Error, message);
        return;
    }
    GDriveFolderCache *folders = gdrive->folderCache();
    GDriveFolderInfoItem *folder = folders->assureFolder(m_folderId);
    folders->updateFolder(folder, metadata, true);
    gdrive->fileInfo()->updateBrowsingInfoWithMetadata(metadata);
    listerCompleted(rowsOfEntries(metadata), ListerResult::Online);
}

std::optional<FileListItems> GDriveFolderLister::loadOfflineContentsOfFolder() const {
    GDriveFileInfoCache *fileInfo = service()->fileInfo();
    return cachedFolderRows(
        *service()->folderCache(),
        [this, fileInfo] {
            return m_folderId == GDriveFolderCache::SharedWithMeId ? fileInfo->getFilesSharedWithMe()
                                                                   : fileInfo->getFilesInFolder(m_folderId, false);
        },
        [this](const GDriveFileInfoItemPtr &record) { return recordToFileListItem(record); });
}

// ---- search ----

void GDriveFolderLister::search() {
    GDrive *gdrive = service();
    if (!gdrive->isInitialized()) {
        searchError(gdrive->gdriveProvider()->cloudDisconnectedStateString());
        return;
    }
    if (gdrive->networkAvailable())
        returnOnLineSearchMatches();
    else
        returnOfflineSearchMatches();
}

void GDriveFolderLister::returnOnLineSearchMatches() {
    setState(State::Searching);
    m_serviceTicket = service()->driveClient()->listFiles(
        searchQuery(m_searchText), SearchFields,
        whileCurrent([this](const QList<QJsonObject> &files, const GDriveError &error) {
            m_serviceTicket = CloudHttpCall();
            if (!error.isNull()) {
                searchError(GDriveError::getDefaultErrorMessage(error));
                return;
            }
            const std::shared_ptr<MindMapSearchCache> cache = service()->gdriveProvider()->buildSearchCache();
            cache->resetNativeMatches();
            for (const QJsonObject &file : files) {
                const QJsonValue trashed = file.value(QStringLiteral("trashed"));
                if (!trashed.isBool() || trashed.toBool() ||
                    file.value(QStringLiteral("fileExtension")).toString() != QLatin1String("qvrx"))
                    continue;
                const QString id = file.value(QStringLiteral("id")).toString();
                if (!id.isEmpty())
                    addCloudSearchHit(*cache, id, file.value(QStringLiteral("name")).toString());
            }
            listerCompleted(cloudSearchMatchRows(*cache, m_searchText, m_fullTextSearch),
                            ListerResult::SearchResults);
        }));
}

void GDriveFolderLister::returnOfflineSearchMatches() {
    // The hits of the last online search still count.
    GDriveProvider *provider = service()->gdriveProvider();
    std::shared_ptr<MindMapSearchCache> cache = provider->searchCache();
    if (!cache)
        cache = provider->buildSearchCache();
    listerCompleted(cloudSearchMatchRows(*cache, m_searchText, m_fullTextSearch),
                    ListerResult::SearchResults);
}

} // namespace quorvix
