#include "clouds/onedrive/onedrive_cache_manager.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>

#include <algorithm>

#include "base/data_helpers.h"
#include "clouds/onedrive/onedrive_file_info_cache.h"
#include "clouds/onedrive/onedrive_folder_cache.h"
#include "clouds/onedrive/onedrive_provider.h"
#include "store/editor_interface.h"
#include "store/editor_interfaces.h"
#include "store/mind_map_storage.h"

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
    if (totalBytes < 0)
        return MaximumBudget;
    if (totalBytes < 15)
        return 0;
    return std::min<quint64>(quint64(totalBytes) / 15, MaximumBudget);
}

void OneDriveCacheManager::cleanup() {
    m_editorStorageIds.clear();
    m_recentFiles.clear();
}

void OneDriveCacheManager::cleanupCache() {
    cleanup();
    for (EditorInterface *editor : EditorInterfaces::getEditorInterfaces()) {
        MindMapStorage *storage = editor->currentStorage();
        if (storage && storage->provider() == m_provider)
            m_editorStorageIds.insert(storage->id().toLower());
    }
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
        bool keep = m_editorStorageIds.contains(id) || record->isNew() || record->offlineAvailable();
        if (!keep) {
            const QString md5 = md5HexStringOfFile(file.absoluteFilePath());
            keep = !md5.isNull() && md5.compare(record->md5Checksum(), Qt::CaseInsensitive) != 0;
        }
        if (keep) {
            m_modifiedFileSize += size;
            continue;
        }
        QDateTime access = file.lastModified().toUTC();
        const QDateTime used = record->lastAccessed().toDateTime();
        if (used.isValid() && used > access)
            access = used;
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
    qint64 excess = qint64(m_modifiedFileSize + m_recentFileSize) - qint64(budget);
    if (excess <= 0)
        return;
    std::sort(m_recentFiles.begin(), m_recentFiles.end());
    for (const OneDriveFileTime &candidate : std::as_const(m_recentFiles)) {
        excess -= qint64(candidate.size);
        QFile::remove(candidate.cachePath);
        m_fileInfo->remove(candidate.oneDriveId);
        if (excess <= 0)
            break;
    }
}

void OneDriveCacheManager::removeStrayCacheItems() {
    const QStringList unmarked = m_fileInfo->getUnmarkedItemOneDriveIds();
    for (const QString &id : unmarked)
        m_fileInfo->remove(id);
}

void OneDriveCacheManager::cleanupFolderCache() {
    const QList<OneDriveFolderInfoItem *> disconnected = m_folderCache->collectDisconnectedFolders();
    if (disconnected.isEmpty())
        return;
    QStringList ids;
    for (const OneDriveFolderInfoItem *folder : disconnected)
        ids << folder->oneDriveId();
    m_folderCache->beginUpdate();
    for (const QString &id : std::as_const(ids))
        m_folderCache->folderDeleted(id);
    m_folderCache->endUpdate();
}

} // namespace quorvix
