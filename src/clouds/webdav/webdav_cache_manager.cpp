#include "clouds/webdav/webdav_cache_manager.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>

#include <algorithm>

#include "base/data_helpers.h"
#include "clouds/kit/cloud_cache_sweep.h"
#include "clouds/webdav/webdav_cache_path_codec.h"
#include "clouds/webdav/webdav_file_info_cache.h"
#include "clouds/webdav/webdav_provider.h"

namespace quorvix {

WebDAVCacheManager::WebDAVCacheManager(WebDAVFileInfoCache *fileInfo, WebDAVProvider *provider)
    : CloudCacheManagerBase(fileInfo, provider) {}

QString WebDAVCacheManager::fileIdForCacheFilePath(const QString &path) const {
    if (path.isEmpty())
        return QStringLiteral("/");
    const QString root = m_provider->rootDirectory();
    if (root.isEmpty() || !path.startsWith(root))
        return path;
    // The part from the root's trailing "/" on.
    const QString relative = path.mid(root.endsWith(QLatin1Char('/')) ? root.size() - 1 : root.size());
    if (relative.isEmpty() || relative == QLatin1String("/"))
        return QStringLiteral("/");
    return decodeWebDAVCachePath(relative);
}

quint64 WebDAVCacheManager::budgetForVolumeSize(qint64 totalBytes) {
    return totalBytes < 0 ? 0 : quint64(cloudCacheBudget(totalBytes, qint64(MaxBudgetBytes)));
}

quint64 WebDAVCacheManager::budget() const {
    if (m_volumeSizeOverride)
        return budgetForVolumeSize(*m_volumeSizeOverride);
    const QStorageInfo volume(m_provider->rootDirectory());
    if (!volume.isValid() || volume.bytesTotal() <= 0)
        return MaxBudgetBytes;
    return budgetForVolumeSize(volume.bytesTotal());
}

bool WebDAVCacheManager::isOpenInEditor(const QString &fileId) const {
    // The cache gives decomposed names; editors hold them as they were opened.
    return CloudCacheManagerBase::isOpenInEditor(fileId) ||
           CloudCacheManagerBase::isOpenInEditor(WebDAVFileInfoCache::normalizeKey(fileId));
}

// What the walk of the cache folder takes from the index: an entry's key is
// its folder's DAV path and its own decoded name (a long name's digest is
// known by its record); hidden entries are neither deleted nor counted, and a
// folder holding only them stays. Whether a copy was changed locally is asked
// only of a file about to be evicted (processFiles): the total is the same either way.
struct WebDAVCacheManager::Walk {
    static constexpr bool EmptyWithOthers = true;
    WebDAVCacheManager *manager;

    QString keyOf(const QString &folderId, const QString &path, const CloudCacheEntry &entry) const {
        // Only the entry's own name is decoded: the folder's part is known.
        const QString name = decodeWebDAVCachePath(entry.name);
        const QString fileId = folderId.isNull() || name.isNull()
                                   ? QString()
                                   : (folderId == QLatin1String("/") ? QLatin1Char('/') + name
                                                                     : folderId + QLatin1Char('/') + name);
        return fileId.isNull() && !entry.isDirectory ? manager->m_digestCachePaths.value(path) : fileId;
    }
    void folderGone(const QString &folderId) const {
        if (!folderId.isNull())
            manager->m_fileInfo->directoryDeleted(folderId);
    }
    QString nameOf(const CloudCacheEntry &entry) const {
        const QString name = decodeWebDAVCachePath(entry.name);
        return name.isNull() ? entry.name : name;
    }
    bool mustStay(const WebDAVFileInfoItem &record, const QString &fileId, const CloudCacheEntry &) const {
        return manager->isOpenInEditor(fileId) || record.isNew() || record.offlineAvailable();
    }
    WebDAVFileTime fileTime(const WebDAVFileInfoItem &record, const QString &path, const QString &fileId,
                            const CloudCacheEntry &entry) const {
        const QDateTime modified = QDateTime::fromMSecsSinceEpoch(
            entry.modifiedSeconds * 1000 + entry.modifiedNanoseconds / 1000000, Qt::UTC);
        const QDateTime lastAccessed = record.lastAccessed();
        const QDateTime access = lastAccessed.isValid() && lastAccessed > modified ? lastAccessed : modified;
        return {{path, fileId, access, quint64(entry.size)}, record.md5Checksum()};
    }
};

void WebDAVCacheManager::cleanupCache() {
    beginSweep(&WebDAVFileInfoCache::normalizeKey);
    const QString root = m_provider->rootDirectory();
    // Long names are cached under digests that do not decode: their records tell whose they are.
    m_digestCachePaths.clear();
    for (const WebDAVFileInfoItemPtr &item : m_fileInfo->itemsList()) {
        const QString cachePath = m_provider->cacheFilePathForFileId(item->path());
        if (cachePath.mid(root.size()).contains(QLatin1Char('~')))
            m_digestCachePaths.insert(cachePath, item->path());
    }
    if (!root.isEmpty())
        sweepCacheTree(root, QStringLiteral("/"), true, Walk{this});
    processFiles();
    removeStrayCacheItems();
    endSweep();
    m_digestCachePaths.clear();
}

void WebDAVCacheManager::processFiles() {
    evictOldestCloudCopies(m_recentFiles, qint64(m_modifiedFileSize + m_recentFileSize) - qint64(budget()),
                           [this](const WebDAVFileTime &candidate) -> qint64 {
                               // A copy changed locally must stay (its upload is due).
                               const QString md5 = md5HexStringOfFile(candidate.cachePath);
                               if (!md5.isEmpty() &&
                                   md5.compare(candidate.md5Checksum, Qt::CaseInsensitive) != 0) {
                                   m_recentFileSize -= candidate.size;
                                   m_modifiedFileSize += candidate.size;
                                   return 0;
                               }
                               QFile::remove(candidate.cachePath);
                               m_fileInfo->remove(candidate.key);
                               return qint64(candidate.size);
                           });
}

} // namespace quorvix
