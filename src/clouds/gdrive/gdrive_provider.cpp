/*
 * Ties Drive files to their local copies: it derives paths from the cached records, creates files
 * under pooled ids and moves a file to another id when its own is refused. A record is made before
 * its content is written or renamed, because the local path comes from the record's cache file
 * name. A null parent id stands for a file in Shared with Me throughout, and new files are refused
 * there. Methods that return an id answer null on failure.
 */
#include "clouds/gdrive/gdrive_provider.h"

#include <QDir>
#include <QFile>

#include "base/file_helpers.h"
#include "clouds/common/cloud_files.h"
#include "clouds/gdrive/gdrive.h"
#include "clouds/gdrive/gdrive_folder_cache.h"
#include "clouds/gdrive/gdrive_identifier_pool.h"
#include "clouds/gdrive/gdrive_metadata.h"
#include "model/feedback_center.h"
#include "platform/resource_images.h"
#include "platform/string_table.h"
#include "store/cloud/cloud_sync_decision.h"
#include "store/mind_map_list_info.h"
#include "store/mind_map_search_cache.h"
#include "store/mind_map_search_info.h"

namespace quorvix {

const QString GDriveProvider::HomeFolderId = QStringLiteral("home");

GDriveProvider::GDriveProvider(GDrive *service, const QString &rootDirectory)
    : CloudIdDriveProvider(service, ProviderType::GoogleDrive, rootDirectory,
                    {QStringLiteral("gdrive_title"), QStringLiteral("ic8_48_google_drive"),
                     QStringLiteral("ic8_96_google_drive")}) {}

QString GDriveProvider::cacheFilePathForCacheFileInfo(const GDriveFileInfoItem *item) const {
    // Without these checks an empty cache file name would give the root directory itself as the
    // path of a file.
    if (!item || item->cacheFileName().isEmpty() || rootDirectory().isEmpty())
        return QString();
    return QDir(rootDirectory()).filePath(item->cacheFileName());
}

QString GDriveProvider::cacheFilePathForCacheFileInfo(const GDriveFileInfoItemPtr &item) const {
    return cacheFilePathForCacheFileInfo(item.get());
}

std::optional<QString> GDriveProvider::listedFolderOf(const GDriveFileInfoItem &item) const {
    // Only a null parent counts as shared; the virtual folder's id then takes its place, so the
    // folder cache can build the path as for other folders.
    const QString parent = item.parentId().isNull() ? GDriveFolderCache::SharedWithMeId : item.parentId();
    const QString folder = m_service->folderCache()->buildFolderPathDisplayName(parent);
    return folder.isEmpty() ? std::nullopt : std::optional<QString>(folder);
}

QString GDriveProvider::linkFolderOf(const GDriveFileInfoItem &item) const {
    return m_service->folderCache()->buildFolderPath(item.parentId().isNull() ? GDriveFolderCache::SharedWithMeId
                                                                             : item.parentId());
}

void GDriveProvider::showCannotCreateFilesInSharedWithMeMsg() {
    const QString title =
        QStringLiteral("%1 - %2").arg(this->title(), m_service->folderCache()->sharedRootFolder()->name());
    auto item = std::make_shared<FeedbackItem>(
        title, localizedString(QStringLiteral("cloud_cannot_create_files_in_this_location")),
        FeedbackStateError, iconImage());
    FeedbackCenter::feedbackCenter().showEditorNotification(item);
}

std::optional<QString> GDriveProvider::folderBeside(MindMapStorage *reference) {
    GDriveStorage *gdrive = storageOf(reference);
    // A Drive map whose id has no record is treated like a map from elsewhere: the answer is an
    // empty folder, not a refusal.
    const GDriveFileInfoItemPtr item = gdrive ? m_service->fileInfo()->get(gdrive->id()) : nullptr;
    if (!item)
        return QString();
    if (item->parentId().isNull()) {
        showCannotCreateFilesInSharedWithMeMsg();
        return std::nullopt;
    }
    return item->parentId();
}

void GDriveProvider::showIdentifierPoolError(const QString &title) {
    FeedbackCenter::feedbackCenter().showEditorNotification(
        title, localizedString(QStringLiteral("gdrive_identifier_pool_error")), FeedbackStateError);
}

QString GDriveProvider::createNewFile(const QString &fileName, const QString &folderId,
                                      const QByteArray &data) {
    if (data.isEmpty())
        return QString();
    // The explorer's top level is no Drive folder either and gets the same message. Both are
    // turned down before an id is taken, so a refusal uses up none from the pool.
    if (folderId == HomeFolderId || folderId == GDriveFolderCache::SharedWithMeId) {
        showCannotCreateFilesInSharedWithMeMsg();
        return QString();
    }
    const NewFilePlace place = placeNewFile(fileName, folderId);
    const QString id = m_service->identifierPool()->extractIdentifierFromPool();
    if (id.isEmpty()) {
        showIdentifierPoolError(localizedString(QStringLiteral("title_error_saving_data")));
        return QString();
    }
    // Uses the name from placeNewFile, which may differ from the requested one to be unique. The
    // mid(1) drops the dot, so "Plan.qvrx" is recorded with the extension "qvrx".
    GDriveMetadata metadata(id, CloudSyncDecision::splitExtension(place.name).second.mid(1));
    metadata.setParentIdentifier(place.folder);
    metadata.setName(place.name);
    // No digest: the record counts as new until its first upload.
    const GDriveFileInfoItemPtr item = m_service->fileInfo()->update(metadata);
    if (!item)
        return QString();
    // The write is an argument of this call, so it has finished before newFileWritten() runs and
    // learns how it ended.
    return newFileWritten(
        id, place,
        writeCloudFileAtomically(cacheFilePathForCacheFileInfo(item), data, "GDriveProvider.createNewFile"));
}

// Replaces the id in steps that can be undone until the rename has worked: new record, renamed
// copy, changed id, and only then removal of the old record. Both records must exist during the
// rename, since each path is derived from its own.
QString GDriveProvider::handle409Error(const GDriveFileInfoItemPtr &item) {
    if (!item)
        return QString();
    const QString id = m_service->identifierPool()->extractIdentifierFromPool();
    if (id.isEmpty()) {
        showIdentifierPoolError(localizedString(QStringLiteral("title_error_saving_data")));
        return QString();
    }
    GDriveFileInfoCache *fileInfo = m_service->fileInfo();
    // Carries over only the extension, parent and name. As in createNewFile(), no checksum is set,
    // so the record counts as new and is uploaded under the fresh id.
    GDriveMetadata metadata(id, item->extension());
    metadata.setParentIdentifier(item->parentId());
    metadata.setName(item->name());
    const GDriveFileInfoItemPtr moved = fileInfo->update(metadata);
    if (!moved)
        return QString();
    const QString newPath = cacheFilePathForCacheFileInfo(moved);
    // QFile::rename does not overwrite an existing file. On failure only the new record is taken
    // back; the old record and its copy stay as they were.
    if (!QFile::rename(cacheFilePathForCacheFileInfo(item), newPath)) {
        fileInfo->remove(id);
        showFileSaveError(newPath);
        return QString();
    }
    // Open storages get the new id while both records exist, so a lookup by id, such as the one in
    // title(), finds a record before and after the change.
    changeFileId(item->gdriveId(), id);
    fileInfo->remove(item->gdriveId());
    // Requested only now, when the copy, the record and the id all agree.
    m_service->highPrioritySynchronizeFile(id);
    m_service->dispatchFolderChanged(item->parentId());
    return id;
}

QString GDriveProvider::copyDisplayName(const QString &newId) const {
    const GDriveFileInfoItemPtr item = m_service->fileInfo()->get(newId);
    return item ? item->name() : newId;
}

void GDriveProvider::prepareCopyToCloud(int count, const CopyDecision &completion) {
    // Each new file takes one id from the pool, so the pool is checked for the whole count before
    // copying starts. On failure the message is shown first, and the completion still runs with
    // false.
    m_service->identifierPool()->checkIdentifierPoolSize(count, [this, completion](bool success) {
        if (!success)
            showIdentifierPoolError(getCopyToCloudFeedbackErrorString());
        if (completion)
            completion(success);
    });
}

// ---- GDriveStorage ----

QString GDriveStorage::title() const {
    // With another provider, no record, or a name that is empty before its extension, the title
    // falls back to the id.
    auto *provider = dynamic_cast<GDriveProvider *>(cloudProvider());
    const GDriveFileInfoItemPtr item = provider ? provider->service()->fileInfo()->get(id()) : nullptr;
    const QString name = item ? CloudSyncDecision::splitExtension(item->name()).first : QString();
    if (!name.isEmpty())
        return name;
    return id().isNull() ? QStringLiteral("") : id();
}

} // namespace quorvix
