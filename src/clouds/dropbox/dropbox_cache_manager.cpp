#include "clouds/dropbox/dropbox_cache_manager.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>

#include <algorithm>

#include "clouds/dropbox/dropbox_file_info_cache.h"
#include "clouds/dropbox/dropbox_paths.h"
#include "clouds/dropbox/dropbox_provider.h"
#include "clouds/kit/cloud_cache_sweep.h"

namespace quorvix {

DropboxCacheManager::DropboxCacheManager(DropboxFileInfoCache *fileInfo, DropboxProvider *provider)
    : CloudCacheManagerBase(fileInfo, provider) {}

qint64 DropboxCacheManager::budgetForVolumeSize(qint64 volumeSize) {
    return cloudCacheBudget(volumeSize, MaximumBudget);
}

QString DropboxCacheManager::dbKeyPathForCacheFilePath(const QString &path) const {
    if (path.isEmpty())
        return QStringLiteral("/");
    QString root = m_provider ? m_provider->rootDirectory() : QString();
    if (root.endsWith(QLatin1Char('/')))
        root.chop(1);
    if (!root.isEmpty() && path.startsWith(root + QLatin1Char('/'), Qt::CaseInsensitive))
        return path.mid(root.size());
    return path;
}

void DropboxCacheManager::cleanupCache() {
    m_root = m_provider ? m_provider->rootDirectory() : QString();
    if (m_root.endsWith(QLatin1Char('/')))
        m_root.chop(1);
    beginSweep(&DropboxFileInfoCache::normalizeKey);
    if (!m_root.isEmpty())
        collectFilesInDirectory(m_root, true);
    processFiles();
    removeStrayCacheItems();
    endSweep();
}

void DropboxCacheManager::collectFilesInDirectory(const QString &folder, bool isRoot) {
    // Links and anything else stay as they are, and so does the folder that holds them.
    const std::optional<CloudCacheFolderEntries> listing = listCloudCacheFolder(folder);
    if (!listing)
        return;
    if (listing->entries.isEmpty() && !listing->othersSeen) {
        if (!isRoot) {
            m_fileInfo->directoryDeleted(dbKeyPathForCacheFilePath(folder));
            QDir().rmdir(folder);
        }
        return;
    }
    const QString prefix = folder + QLatin1Char('/');
    for (const CloudCacheEntry &entry : listing->entries)
        if (entry.isDirectory)
            collectFilesInDirectory(prefix + entry.name, false);
    for (const CloudCacheEntry &entry : listing->entries) {
        if (entry.isDirectory)
            continue;
        const QString path = prefix + entry.name;
        const QString key = dbKeyPathForCacheFilePath(path);
        const DropboxFileInfoItemPtr record = m_fileInfo->get(key);
        if (!record) {
            // A map with no record never reached the service (the program
            // stopped before its record was written): it goes to the local store.
            removeUnrecordedCloudCopy(m_provider, path, key.section(QLatin1Char('/'), -1));
            continue;
        }
        record->setMarked(true);
        const qint64 size = entry.size;
        const Timestamp date = Timestamp::fromSecondsSinceReferenceDate(
            double(entry.modifiedSeconds) + double(entry.modifiedNanoseconds) / 1e9 -
            Timestamp::referenceMSecsSinceEpoch / 1000.0);
        if (isOpenInEditor(DropboxFileInfoCache::normalizeKey(key)) || record->isNew() ||
            record->offlineAvailable() || !isPracticallyEqualTimestamp(record->localModified(), date)) {
            // Open, never uploaded, wanted offline, or changed here: it stays.
            copyStays(size);
            continue;
        }
        Timestamp access = date;
        const Timestamp lastAccessed = record->lastAccessed();
        if (!lastAccessed.isNull() &&
            lastAccessed.secondsSinceReferenceDate() > date.secondsSinceReferenceDate())
            access = lastAccessed;
        copyMayGo({path, key, access, size});
    }
}

void DropboxCacheManager::processFiles() {
    m_lastBudget = budgetForVolumeSize(volumeSizeOf(m_root));
    evictOverBudget(m_lastBudget);
}

} // namespace quorvix
