#include "clouds/gdrive/gdrive_cache_manager.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>

#include <algorithm>

#include "clouds/gdrive/gdrive_file_info_cache.h"
#include "clouds/gdrive/gdrive_folder_cache.h"
#include "clouds/gdrive/gdrive_provider.h"
#include "clouds/kit/cloud_cache_sweep.h"

namespace quorvix {

// ---- GDriveCacheManager ----

qint64 GDriveCacheManager::budgetForVolumeSize(std::optional<qint64> volumeSize) {
    return cloudCacheBudget(volumeSize.value_or(-1), MaximumCacheSize);
}

GDriveCacheManager::GDriveCacheManager(GDriveFileInfoCache *fileInfo, GDriveFolderCache *folderCache,
                                       GDriveProvider *provider)
    : CloudCacheManagerBase(fileInfo, provider), m_folderCache(folderCache) {}

qint64 GDriveCacheManager::cacheBudget() const {
    if (m_budgetFunction)
        return m_budgetFunction();
    const QStorageInfo volume(m_provider->rootDirectory());
    return budgetForVolumeSize(
        volume.isValid() && volume.isReady() ? std::optional<qint64>(volume.bytesTotal()) : std::nullopt);
}

void GDriveCacheManager::cleanupCache() {
    beginSweep(nullptr);
    // A folder that cannot be listed shows no copy at all: then every record
    // would count as stray, so nothing is evicted or dropped.
    if (collectFilesInDirectory(m_provider->rootDirectory())) {
        processFiles();
        removeStrayCacheItems();
    }
    endSweep();
    cleanupFolderCache();
}

bool GDriveCacheManager::collectFilesInDirectory(const QString &folderPath) {
    if (folderPath.isEmpty())
        return false;
    QDir folder(folderPath);
    if (!folder.exists() || !folder.isReadable())
        return false;
    const QFileInfoList entries =
        folder.entryInfoList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo &entry : entries) {
        if (entry.isDir())
            continue;
        const QString name = entry.fileName();
        const QString gdriveId = GDriveFileInfoItem::gdriveIdForCacheFileName(name);
        const GDriveFileInfoItemPtr record = gdriveId.isEmpty() ? nullptr : m_fileInfo->get(gdriveId);
        if (!record) {
            removeUnrecordedCloudCopy(m_provider, entry.absoluteFilePath(), name);
            continue;
        }
        // Only the record's own copy counts; anything else in the folder is a stray.
        if (record->cacheFileName() != name) {
            QFile::remove(entry.absoluteFilePath());
            continue;
        }
        record->setMarked(true);
        const qint64 size = entry.size();
        if (cloudCopyMustStay(*record, isOpenInEditor(gdriveId), entry.absoluteFilePath())) {
            copyStays(size);
            continue;
        }
        const QDateTime access = cloudCopyLastUse(entry.lastModified(), record->lastAccessed().toDateTime());
        copyMayGo({entry.absoluteFilePath(), gdriveId, access, size});
    }
    return true;
}

void GDriveCacheManager::processFiles() {
    m_fileInfo->beginUpdate();
    evictOverBudget(cacheBudget());
    m_fileInfo->endUpdate();
}

void GDriveCacheManager::cleanupFolderCache() {
    removeDisconnectedCloudFolders(m_folderCache);
}

} // namespace quorvix
