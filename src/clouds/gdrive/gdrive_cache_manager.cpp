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
    // Only the record's own copy counts; anything else in the folder is a stray.
    return sweepFlatCacheFolder(
        folderPath,
        [](const QFileInfo &file) { return GDriveFileInfoItem::gdriveIdForCacheFileName(file.fileName()); },
        [](const GDriveFileInfoItem &record, const QString &name) { return record.cacheFileName() == name; });
}

void GDriveCacheManager::processFiles() {
    m_fileInfo->beginUpdate();
    evictOverBudget(cacheBudget());
    m_fileInfo->endUpdate();
}

} // namespace quorvix
