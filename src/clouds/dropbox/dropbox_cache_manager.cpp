/*
 * Supplies the shared cache sweep with the Dropbox rules: the index key of a file on disk, the
 * copies that must stay and the time by which a copy's age is judged. cleanupCache() first walks
 * the tree with a Walk, then evicts what exceeds the budget, then removes stray items, all between
 * beginSweep() and endSweep().
 */
#include "clouds/dropbox/dropbox_cache_manager.h"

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
    // The "/" after the root keeps a sibling such as "dropbox-cache2" from matching. With the root
    // "/r/dropbox-cache", "/r/dropbox-cache/maps/a.qvrx" gives "/maps/a.qvrx"; a path outside the
    // root comes back unchanged.
    if (!root.isEmpty() && path.startsWith(root + QLatin1Char('/'), Qt::CaseInsensitive))
        return path.mid(root.size());
    return path;
}

// What the walk of the cache folder takes from the Dropbox index: a copy's key
// is its path below the root; a map with no record never reached the service
// (the program stopped before its record was written) and goes to the local
// store; a copy open, never uploaded, wanted offline or changed here stays.
struct DropboxCacheManager::Walk {
    static constexpr bool EmptyWithOthers = false;
    DropboxCacheManager *manager;

    QString keyOf(const QString &, const QString &path, const CloudCacheEntry &) const {
        return manager->dbKeyPathForCacheFilePath(path);
    }
    void folderGone(const QString &key) const { manager->m_fileInfo->directoryDeleted(key); }
    QString nameOf(const CloudCacheEntry &entry) const { return entry.name; }
    static Timestamp modified(const CloudCacheEntry &entry) {
        // Moves a time counted from the Unix epoch to the reference date by subtracting the
        // distance between the two in seconds; 500,000,000 nanoseconds add 0.5.
        return Timestamp::fromSecondsSinceReferenceDate(double(entry.modifiedSeconds) +
                                                        double(entry.modifiedNanoseconds) / 1e9 -
                                                        Timestamp::referenceMSecsSinceEpoch / 1000.0);
    }
    bool mustStay(const DropboxFileInfoItem &record, const QString &key, const CloudCacheEntry &entry) const {
        // The key is spelled as on disk, so it is normalised before it is compared with the open
        // maps.
        return manager->isOpenInEditor(DropboxFileInfoCache::normalizeKey(key)) || record.isNew() ||
               record.offlineAvailable() || !isPracticallyEqualTimestamp(record.localModified(), modified(entry));
    }
    DropboxFileTime fileTime(const DropboxFileInfoItem &record, const QString &path, const QString &key,
                             const CloudCacheEntry &entry) const {
        // The later of the two times counts: a copy modified at 100 and opened at 250 is as recent
        // as 250. Without a recorded access the modification time stands.
        Timestamp access = modified(entry);
        const Timestamp lastAccessed = record.lastAccessed();
        if (!lastAccessed.isNull() && lastAccessed.secondsSinceReferenceDate() > access.secondsSinceReferenceDate())
            access = lastAccessed;
        return {path, key, access, entry.size};
    }
};

void DropboxCacheManager::cleanupCache() {
    m_root = m_provider ? m_provider->rootDirectory() : QString();
    if (m_root.endsWith(QLatin1Char('/')))
        m_root.chop(1);
    beginSweep(&DropboxFileInfoCache::normalizeKey);
    // Without a provider the root is empty, and there is no folder to walk.
    if (!m_root.isEmpty())
        sweepCacheTree(m_root, QString(), true, Walk{this});
    m_lastBudget = evictOverVolumeBudget(m_root, MaximumBudget);
    removeStrayCacheItems();
    endSweep();
}

} // namespace quorvix
