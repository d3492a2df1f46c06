#include "clouds/onedrive/onedrive_provider.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "base/date_helpers.h"
#include "base/file_helpers.h"
#include "base/string_helpers.h"
#include "clouds/onedrive/onedrive.h"
#include "clouds/onedrive/onedrive_file_info_cache.h"
#include "clouds/onedrive/onedrive_folder_cache.h"
#include "clouds/onedrive/onedrive_ids.h"
#include "model/custom_image_store.h"
#include "model/feedback_center.h"
#include "platform/quorvix_error.h"
#include "platform/resource_images.h"
#include "platform/string_table.h"
#include "store/app_paths.h"
#include "store/mind_map_list_info.h"
#include "store/mind_map_search_cache.h"
#include "store/mind_map_search_info.h"
#include "store/object_format.h"
#include "store/store_files.h"

namespace quorvix {

OneDriveProvider::OneDriveProvider(OneDrive *service, const QString &rootDirectory)
    : CloudIdProvider(service, ProviderType::OneDrive, rootDirectory,
                    {QStringLiteral("onedrive_title"), QStringLiteral("onedrive_16"),
                     QStringLiteral("onedrive_128")}) {}

OneDriveProvider::~OneDriveProvider() = default;

QString OneDriveProvider::cacheFilePathForCacheFileInfo(const OneDriveFileInfoItem *item) const {
    if (!item || !item->isValid() || rootDirectory().isEmpty())
        return QString();
    // The name was checked when the entry was made; the base checks the path once more.
    return ExternalProvider::cacheFilePathForFileId(item->cacheFileName());
}

std::shared_ptr<MindMapListInfo> OneDriveProvider::getMindMapListInfo(const QString &fileId) {
    std::shared_ptr<MindMapListInfo> info = ExternalProvider::getMindMapListInfo(fileId);
    const OneDriveFileInfoItemPtr item = m_service->fileInfo()->get(fileId);
    if (!item)
        return info;
    if (!item->name().isEmpty())
        info->setTitle(item->name());
    if (!item->parentId().isEmpty())
        info->setFolderInfo(m_service->folderCache()->buildFolderPath(item->parentId()));
    return info;
}

bool OneDriveProvider::prefersNativeLinks(const QString &fileId) const {
    return fileId.isEmpty() || !isNewOneDriveId(fileId);
}

QString OneDriveProvider::buildPathBasedLink(const QString &fileId) const {
    const OneDriveFileInfoItemPtr item = m_service->fileInfo()->getNavigationInfo(fileId);
    if (!item)
        return QString();
    return cloudPathLink(
        item->parentId().isEmpty() ? QString() : m_service->folderCache()->buildFolderPath(item->parentId()),
        item->name());
}

std::optional<QString> OneDriveProvider::folderBeside(MindMapStorage *reference) {
    OneDriveStorage *oneDrive = storageOf(reference);
    if (!oneDrive)
        return QString();
    const OneDriveFileInfoItemPtr item = m_service->fileInfo()->get(oneDrive->id());
    return item ? item->parentId() : QString();
}

QString OneDriveProvider::createNewFile(const QString &fileName, const QString &folderId,
                                        const QByteArray &data) {
    if (data.isNull())
        return QString();
    const QString folder = folderId.isEmpty() ? m_service->folderCache()->rootFolderId() : folderId;
    const QString name = m_service->uniqueFileName(fileName, folder);
    OneDriveFileInfoCache *fileInfo = m_service->fileInfo();
    const OneDriveFileInfoItemPtr item = fileInfo->updateNewFile(name, folder);
    if (!item)
        return QString();
    const QString cachePath = cacheFilePathForCacheFileInfo(item.get());
    if (cachePath.isEmpty() || !QDir().mkpath(QFileInfo(cachePath).absolutePath())) {
        fileInfo->remove(item->oneDriveId());
        return QString();
    }
    if (!writeStoreFileAtomically(cachePath, data)) {
        fileInfo->remove(item->oneDriveId());
        showFileSaveError(name);
        return QString();
    }
    m_service->dispatchFolderChanged(folder);
    startUploadForFileId(item->oneDriveId(), name);
    return item->oneDriveId();
}

QString OneDriveProvider::copyDisplayName(const QString &newId) const {
    return m_service->fileIdToFileDisplayName(newId);
}

// ---- OneDriveStorage ----

QString OneDriveStorage::title() const {
    auto *provider = dynamic_cast<OneDriveProvider *>(cloudProvider());
    if (!provider)
        return ExternalMindMapStorage::title();
    return QFileInfo(provider->service()->fileIdToFileDisplayName(id())).completeBaseName();
}

void OneDriveStorage::mindMapCommitted() {
    auto *provider = dynamic_cast<OneDriveProvider *>(cloudProvider());
    if (!provider)
        return;
    OneDrive *service = provider->service();
    const OneDriveFileInfoItemPtr item = service->fileInfo()->get(id());
    if (service->isActive() && item && item->isNew())
        service->highPrioritySynchronizeFile(id());
    service->deleteThumbnail(id());
}

} // namespace quorvix
