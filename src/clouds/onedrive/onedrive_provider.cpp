/*
 * Connects OneDrive's file-info and folder caches with the provider for drives that know files by
 * id. Folder paths are built from an entry's parent id, and local paths from its cache file name.
 * A new file gets its entry first, then its cached copy, and the outcome of the write goes to
 * newFileWritten().
 */
#include "clouds/onedrive/onedrive_provider.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "base/file_helpers.h"
#include "clouds/onedrive/onedrive.h"
#include "clouds/onedrive/onedrive_file_info_cache.h"
#include "clouds/onedrive/onedrive_folder_cache.h"
#include "clouds/onedrive/onedrive_ids.h"
#include "model/feedback_center.h"
#include "platform/quorvix_error.h"
#include "store/mind_map_list_info.h"
#include "store/mind_map_search_cache.h"
#include "store/mind_map_search_info.h"
#include "store/store_files.h"

namespace quorvix {

OneDriveProvider::OneDriveProvider(OneDrive *service, const QString &rootDirectory)
    : CloudIdDriveProvider(service, ProviderType::OneDrive, rootDirectory,
                    {QStringLiteral("onedrive_title"), QStringLiteral("onedrive_16"),
                     QStringLiteral("onedrive_128")}) {}

// A null path means there is no usable place for a copy; createNewFile() treats it as failure.
QString OneDriveProvider::cacheFilePathForCacheFileInfo(const OneDriveFileInfoItem *item) const {
    if (!item || !item->isValid() || rootDirectory().isEmpty())
        return QString();
    // The name was checked when the entry was made; the base checks the path once more.
    return ExternalProvider::cacheFilePathForFileId(item->cacheFileName());
}

// A file without a parent gives no value here, while linkFolderOf() gives a null string for it.
std::optional<QString> OneDriveProvider::listedFolderOf(const OneDriveFileInfoItem &item) const {
    if (item.parentId().isEmpty())
        return std::nullopt;
    return m_service->folderCache()->buildFolderPath(item.parentId());
}

// An empty id counts as native too; only "/new/" ids are linked by path.
bool OneDriveProvider::prefersNativeLinks(const QString &fileId) const {
    return fileId.isEmpty() || !isNewOneDriveId(fileId);
}

QString OneDriveProvider::linkFolderOf(const OneDriveFileInfoItem &item) const {
    return item.parentId().isEmpty() ? QString() : m_service->folderCache()->buildFolderPath(item.parentId());
}

// An empty folder id comes back both when the reference is no OneDrive map and when its id has no
// file-info entry.
std::optional<QString> OneDriveProvider::folderBeside(MindMapStorage *reference) {
    OneDriveStorage *oneDrive = storageOf(reference);
    if (!oneDrive)
        return QString();
    const OneDriveFileInfoItemPtr item = m_service->fileInfo()->get(oneDrive->id());
    return item ? item->parentId() : QString();
}

QString OneDriveProvider::createNewFile(const QString &fileName, const QString &folderId,
                                        const QByteArray &data) {
    // Only null data is refused; an empty but non-null array still makes a file.
    if (data.isNull())
        return QString();
    const NewFilePlace place = placeNewFile(fileName, folderId);
    // The entry must exist before the file is written, because the cache path comes from the
    // entry.
    const OneDriveFileInfoItemPtr item = m_service->fileInfo()->updateNewFile(place.name, place.folder);
    if (!item)
        return QString();
    const QString cachePath = cacheFilePathForCacheFileInfo(item.get());
    // The path's folder is created as needed, such as "new" for a new-file id. If that fails, the
    // entry is removed again, so that none remains without a cached copy.
    if (cachePath.isEmpty() || !QDir().mkpath(QFileInfo(cachePath).absolutePath())) {
        m_service->fileInfo()->remove(item->oneDriveId());
        return QString();
    }
    return newFileWritten(item->oneDriveId(), place, writeStoreFileAtomically(cachePath, data));
}

QString OneDriveProvider::copyDisplayName(const QString &newId) const {
    return m_service->fileIdToFileDisplayName(newId);
}

// ---- OneDriveStorage ----

QString OneDriveStorage::title() const {
    auto *provider = dynamic_cast<OneDriveProvider *>(cloudProvider());
    if (!provider)
        return ExternalMindMapStorage::title();
    // Only the last extension is dropped: "Plan.v2.qvrx" is titled "Plan.v2".
    return QFileInfo(provider->service()->fileIdToFileDisplayName(id())).completeBaseName();
}

} // namespace quorvix
