#include "clouds/gdrive/gdrive_cache_manager.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>

#include <algorithm>

#include "base/data_helpers.h"
#include "clouds/gdrive/gdrive_file_info_cache.h"
#include "clouds/gdrive/gdrive_folder_cache.h"
#include "clouds/gdrive/gdrive_provider.h"
#include "store/editor_interface.h"
#include "store/editor_interfaces.h"
#include "store/mind_map_storage.h"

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
    if (!volumeSize || *volumeSize < 0)
        return MaximumCacheSize;
    return std::min(*volumeSize / 15, MaximumCacheSize);
}

GDriveCacheManager::GDriveCacheManager(GDriveFileInfoCache *fileInfo, GDriveFolderCache *folderCache,
                                       GDriveProvider *provider)
    : m_fileInfo(fileInfo), m_folderCache(folderCache), m_provider(provider) {}

qint64 GDriveCacheManager::cacheBudget() const {
    if (m_budgetFunction)
        return m_budgetFunction();
    const QStorageInfo volume(m_provider->rootDirectory());
    return budgetForVolumeSize(volume.isValid() && volume.isReady() ? std::optional<qint64>(volume.bytesTotal())
                                                                    : std::nullopt);
}

void GDriveCacheManager::cleanup() {
    m_recentFiles.clear();
    m_editorStorageIds.clear();
}

void GDriveCacheManager::cleanupCache() {
    cleanup();
    for (EditorInterface *editor : EditorInterfaces::getEditorInterfaces()) {
        const MindMapStorage *storage = editor->currentStorage();
        if (storage && storage->provider() == m_provider)
            m_editorStorageIds.insert(storage->id());
    }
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
    const QFileInfoList entries = folder.entryInfoList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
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
        const QDateTime modified = entry.lastModified();
        bool keep = m_editorStorageIds.contains(gdriveId) || record->isNew() || record->offlineAvailable();
        if (!keep) {
            const QString digest = md5HexStringOfFile(entry.absoluteFilePath());
            keep = !digest.isNull() && digest.compare(record->md5Checksum(), Qt::CaseInsensitive) != 0;
        }
        if (keep) {
            m_modifiedFileSize += size;
            continue;
        }
        QDateTime access = modified;
        const QDateTime lastAccess = record->lastAccessed().toDateTime();
        if (lastAccess.isValid() && (!access.isValid() || lastAccess > access))
            access = lastAccess;
        m_recentFileSize += size;
        m_recentFiles.append(GDriveFileTime(entry.absoluteFilePath(), gdriveId, access, size));
    }
    return true;
}

void GDriveCacheManager::processFiles() {
    qint64 excess = m_modifiedFileSize + m_recentFileSize - cacheBudget();
    if (excess <= 0)
        return;
    std::sort(m_recentFiles.begin(), m_recentFiles.end());
    m_fileInfo->beginUpdate();
    for (const GDriveFileTime &candidate : std::as_const(m_recentFiles)) {
        excess -= candidate.size();
        QFile::remove(candidate.cachePath());
        m_fileInfo->remove(candidate.gdriveId());
        if (excess <= 0)
            break;
    }
    m_fileInfo->endUpdate();
}

void GDriveCacheManager::removeStrayCacheItems() {
    const QStringList strays = m_fileInfo->getUnmarkedItemGDriveIds();
    if (strays.isEmpty())
        return;
    m_fileInfo->beginUpdate();
    for (const QString &gdriveId : strays)
        m_fileInfo->remove(gdriveId);
    m_fileInfo->endUpdate();
}

void GDriveCacheManager::cleanupFolderCache() {
    const QList<GDriveFolderInfoItem *> disconnected = m_folderCache->collectDisconnectedFolders();
    if (disconnected.isEmpty())
        return;
    QStringList ids;
    for (const GDriveFolderInfoItem *folder : disconnected)
        ids << folder->gdriveId();
    m_folderCache->beginUpdate();
    for (const QString &gdriveId : std::as_const(ids))
        m_folderCache->folderDeleted(gdriveId);
    m_folderCache->endUpdate();
}

} // namespace quorvix
