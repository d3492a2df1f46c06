#include "clouds/onedrive/onedrive_cache_manager.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>

#include <algorithm>

#include "clouds/kit/cloud_cache_sweep.h"
#include "clouds/onedrive/onedrive_file_info_cache.h"
#include "clouds/onedrive/onedrive_folder_cache.h"
#include "clouds/onedrive/onedrive_provider.h"

namespace quorvix {

quint64 OneDriveCacheManager::budgetForVolumeSize(qint64 totalBytes) {
    return quint64(cloudCacheBudget(totalBytes, MaximumCacheSize));
}

void OneDriveCacheManager::cleanupCache() {
    beginSweep([](const QString &id) { return id.toLower(); });
    const QString root = m_provider->rootDirectory();
    if (!root.isEmpty()) {
        collectFilesInDirectory(root);
        collectNewFilesInDirectory(root);
        evictOverVolumeBudget(root, MaximumCacheSize);
    }
    removeStrayCacheItems();
    endSweep();
    cleanupFolderCache();
}

void OneDriveCacheManager::collectFilesInDirectory(const QString &directory) {
    // A record names its copy exactly (in any letter case); anything else here is a stray.
    sweepFlatCacheFolder(
        directory, [](const QFileInfo &file) { return file.completeBaseName().toLower(); },
        [](const OneDriveFileInfoItem &record, const QString &name) {
            return record.cacheFileName().compare(name, Qt::CaseInsensitive) == 0;
        });
}

void OneDriveCacheManager::collectNewFilesInDirectory(const QString &directory) {
    const QDir folder(QDir(directory).filePath(QStringLiteral("new")));
    if (!folder.exists())
        return;
    const QFileInfoList files =
        folder.entryInfoList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo &file : files) {
        const OneDriveFileInfoItemPtr record =
            m_fileInfo->get(QStringLiteral("/new/") + file.completeBaseName());
        if (record && record->isNew()) {
            record->setMarked(true);
            m_recentFileSize += quint64(std::max<qint64>(0, file.size()));
            continue;
        }
        // The file was uploaded and lives under its item id now, or its record is gone: then it
        // may be the only copy of its map.
        if (!record)
            removeUnrecordedCloudCopy(m_provider, file.absoluteFilePath(), file.fileName());
        else
            QFile::remove(file.absoluteFilePath());
    }
}

} // namespace quorvix
