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
        collectFilesInDirectory(root, QStringLiteral("/"), true);
    processFiles();
    removeStrayCacheItems();
    endSweep();
    m_digestCachePaths.clear();
}

void WebDAVCacheManager::collectFilesInDirectory(const QString &directory, const QString &folderId,
                                                 bool isRoot) {
    // Hidden entries are not listed: never deleted, never counted. Links are passed over.
    const std::optional<CloudCacheFolderEntries> listing = listCloudCacheFolder(directory);
    if (!listing)
        return;
    if (listing->entries.isEmpty()) {
        if (!isRoot) {
            if (!folderId.isNull())
                m_fileInfo->directoryDeleted(folderId);
            // Only an empty folder goes: one holding hidden entries stays.
            QDir().rmdir(directory);
        }
        return;
    }
    const QString prefix = directory.endsWith(QLatin1Char('/')) ? directory : directory + QLatin1Char('/');
    for (const CloudCacheEntry &entry : listing->entries) {
        const QString path = prefix + entry.name;
        // Only the entry's own name is decoded: the folder's part is known.
        const QString name = decodeWebDAVCachePath(entry.name);
        QString fileId = folderId.isNull() || name.isNull()
                             ? QString()
                             : (folderId == QLatin1String("/") ? QLatin1Char('/') + name
                                                               : folderId + QLatin1Char('/') + name);
        if (fileId.isNull() && !entry.isDirectory)
            fileId = m_digestCachePaths.value(path);
        if (entry.isDirectory) {
            collectFilesInDirectory(path, fileId, false);
            continue;
        }
        const WebDAVFileInfoItemPtr record = fileId.isNull() ? nullptr : m_fileInfo->get(fileId);
        if (!record) {
            removeUnrecordedCloudCopy(m_provider, path, name.isNull() ? entry.name : name);
            continue;
        }
        record->setMarked(true);
        const quint64 size = quint64(entry.size);
        if (isOpenInEditor(fileId) || record->isNew() || record->offlineAvailable()) {
            copyStays(size);
            continue;
        }
        // Whether the copy was changed locally is asked only of a file about
        // to be evicted (processFiles): the total is the same either way.
        const QDateTime modified = QDateTime::fromMSecsSinceEpoch(
            entry.modifiedSeconds * 1000 + entry.modifiedNanoseconds / 1000000, Qt::UTC);
        const QDateTime lastAccessed = record->lastAccessed();
        const QDateTime access = lastAccessed.isValid() && lastAccessed > modified ? lastAccessed : modified;
        copyMayGo({{path, fileId, access, size}, record->md5Checksum()});
    }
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
