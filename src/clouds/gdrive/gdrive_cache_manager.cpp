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

// ---- GDriveFileTime ----

GDriveFileTime::GDriveFileTime(const QString &cachePath, const QString &gdriveId, const QDateTime &access,
                               qint64 size)
    : m_cachePath(cachePath), m_gdriveId(gdriveId), m_access(access), m_size(size) {}

int GDriveFileTime::compare(const GDriveFileTime &other) const {
    const qint64 a = m_access.isValid() ? m_access.toMSecsSinceEpoch() : std::numeric_limits<qint64>::min();
    const qint64 b =
        other.m_access.isValid() ? other.m_access.toMSecsSinceEpoch() : std::numeric_limits<qint64>::min();
    if (a != b)
        return a < b ? -1 : 1;
    return m_gdriveId.compare(other.m_gdriveId);
}

// ---- GDriveCacheManager ----

qint64 GDriveCacheManager::budgetForVolumeSize(std::optional<qint64> volumeSize) {
    return cloudCacheBudget(volumeSize.value_or(-1), MaximumCacheSize);
}

GDriveCacheManager::GDriveCacheManager(GDriveFileInfoCache *fileInfo, GDriveFolderCache *folderCache,
                                       GDriveProvider *provider)
    : m_fileInfo(fileInfo), m_folderCache(folderCache), m_provider(provider) {}

qint64 GDriveCacheManager::cacheBudget() const {
    if (m_budgetFunction)
        return m_budgetFunction();
    const QStorageInfo volume(m_provider->rootDirectory());
    return budgetForVolumeSize(
        volume.isValid() && volume.isReady() ? std::optional<qint64>(volume.bytesTotal()) : std::nullopt);
}

void GDriveCacheManager::cleanup() {
    m_recentFiles.clear();
    m_editorStorageIds.clear();
}

void GDriveCacheManager::cleanupCache() {
    cleanup();
    m_editorStorageIds = cloudEditorStorageIds(m_provider, nullptr);
    m_modifiedFileSize = 0;
    m_recentFileSize = 0;
    m_fileInfo->beginUpdate();
    m_fileInfo->unmarkAll();
    // A folder that cannot be listed shows no copy at all: then every record
    // would count as stray, so nothing is evicted or dropped.
    if (collectFilesInDirectory(m_provider->rootDirectory())) {
        processFiles();
        removeStrayCacheItems();
    }
    m_fileInfo->endUpdate();
    cleanupFolderCache();
    cleanup();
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
        // Only the record's own copy counts; anything else in the folder is a stray.
        if (!record || record->cacheFileName() != name) {
            QFile::remove(entry.absoluteFilePath());
            continue;
        }
        record->setMarked(true);
        const qint64 size = entry.size();
        if (cloudCopyMustStay(*record, m_editorStorageIds.contains(gdriveId), entry.absoluteFilePath())) {
            m_modifiedFileSize += size;
            continue;
        }
        const QDateTime access = cloudCopyLastUse(entry.lastModified(), record->lastAccessed().toDateTime());
        m_recentFileSize += size;
        m_recentFiles.append(GDriveFileTime(entry.absoluteFilePath(), gdriveId, access, size));
    }
    return true;
}

void GDriveCacheManager::processFiles() {
    m_fileInfo->beginUpdate();
    evictOldestCloudCopies(m_recentFiles, m_modifiedFileSize + m_recentFileSize - cacheBudget(),
                           [this](const GDriveFileTime &candidate) {
                               QFile::remove(candidate.cachePath());
                               m_fileInfo->remove(candidate.gdriveId());
                               return candidate.size();
                           });
    m_fileInfo->endUpdate();
}

void GDriveCacheManager::removeStrayCacheItems() {
    removeUnmarkedCloudRecords(m_fileInfo);
}

void GDriveCacheManager::cleanupFolderCache() {
    removeDisconnectedCloudFolders(m_folderCache);
}

} // namespace quorvix
