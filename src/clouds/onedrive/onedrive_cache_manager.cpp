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

bool OneDriveFileTime::operator<(const OneDriveFileTime &other) const {
    if (access != other.access)
        return access < other.access;
    return oneDriveId < other.oneDriveId;
}

OneDriveCacheManager::OneDriveCacheManager(OneDriveFileInfoCache *fileInfo, OneDriveFolderCache *folderCache,
                                           OneDriveProvider *provider)
    : m_fileInfo(fileInfo), m_folderCache(folderCache), m_provider(provider) {
    m_volumeSize = [](const QString &path) -> qint64 {
        const QStorageInfo volume(path);
        return volume.isValid() ? volume.bytesTotal() : -1;
    };
}

quint64 OneDriveCacheManager::budgetForVolumeSize(qint64 totalBytes) {
    return quint64(cloudCacheBudget(totalBytes, qint64(MaximumBudget)));
}

void OneDriveCacheManager::cleanup() {
    m_editorStorageIds.clear();
    m_recentFiles.clear();
}

void OneDriveCacheManager::cleanupCache() {
    cleanup();
    m_editorStorageIds = cloudEditorStorageIds(m_provider, [](const QString &id) { return id.toLower(); });
    m_modifiedFileSize = 0;
    m_recentFileSize = 0;
    m_fileInfo->beginUpdate();
    m_fileInfo->unmarkAll();
    const QString root = m_provider->rootDirectory();
    if (!root.isEmpty()) {
        collectFilesInDirectory(root);
        collectNewFilesInDirectory(root);
        processFiles();
    }
    removeStrayCacheItems();
    m_fileInfo->endUpdate();
    cleanupFolderCache();
    cleanup();
}

void OneDriveCacheManager::collectFilesInDirectory(const QString &directory) {
    const QFileInfoList files =
        QDir(directory).entryInfoList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo &file : files) {
        const QString id = file.completeBaseName().toLower();
        const OneDriveFileInfoItemPtr record = id.isEmpty() ? nullptr : m_fileInfo->get(id);
        // A record names its copy exactly; anything else here is a stray.
        if (!record || record->cacheFileName().compare(file.fileName(), Qt::CaseInsensitive) != 0) {
            QFile::remove(file.absoluteFilePath());
            continue;
        }
        record->setMarked(true);
        const quint64 size = quint64(std::max<qint64>(0, file.size()));
        if (cloudCopyMustStay(*record, m_editorStorageIds.contains(id), file.absoluteFilePath())) {
            m_modifiedFileSize += size;
            continue;
        }
        const QDateTime access =
            cloudCopyLastUse(file.lastModified().toUTC(), record->lastAccessed().toDateTime());
        m_recentFileSize += size;
        m_recentFiles.append({file.absoluteFilePath(), id, access, size});
    }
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
        // Its record is gone or the file was uploaded and lives under its item id now.
        QFile::remove(file.absoluteFilePath());
    }
}

void OneDriveCacheManager::processFiles() {
    const quint64 budget = budgetForVolumeSize(m_volumeSize ? m_volumeSize(m_provider->rootDirectory()) : -1);
    evictOldestCloudCopies(m_recentFiles, qint64(m_modifiedFileSize + m_recentFileSize) - qint64(budget),
                           [this](const OneDriveFileTime &candidate) {
                               QFile::remove(candidate.cachePath);
                               m_fileInfo->remove(candidate.oneDriveId);
                               return qint64(candidate.size);
                           });
}

void OneDriveCacheManager::removeStrayCacheItems() {
    removeUnmarkedCloudRecords(m_fileInfo);
}

void OneDriveCacheManager::cleanupFolderCache() {
    removeDisconnectedCloudFolders(m_folderCache);
}

} // namespace quorvix
