#pragma once

#include <QList>
#include <QSet>
#include <QString>

#include <functional>

#include "clouds/kit/cloud_cache_sweep.h"
#include "platform/timestamp.h"

namespace quorvix {

class DropboxFileInfoCache;
class DropboxProvider;

// One local copy that may be evicted: its index path is the key.
using DropboxFileTime = CloudFileTime<Timestamp, qint64>;

// Keeps "dropbox-cache" within its budget and in step with the index, in
// one sweep: files without record are deleted, records without file
// removed, empty folders removed, and while the cache is larger than the
// budget the least recently used copies that can be fetched again are
// deleted. A map open in an editor, a file never uploaded, an offline file
// and a copy changed here are never deleted; a map without a record is
// moved to the local store before its copy goes. The walk never leaves the cache
// folder: links are neither followed nor deleted, and the root stays.
class DropboxCacheManager
    : public CloudCacheManagerBase<DropboxFileInfoCache, DropboxProvider, DropboxFileTime> {
public:
    // 100,663,296 bytes (96 MiB): the most the cache may keep.
    static constexpr qint64 MaximumBudget = 100663296;

    DropboxCacheManager(DropboxFileInfoCache *fileInfo, DropboxProvider *provider);

    // The budget for a volume of that size: a fifteenth, at most 96 MiB; 96
    // MiB when the size is unknown (negative).
    static qint64 budgetForVolumeSize(qint64 volumeSize);
    // The size of the volume of the cache folder (QStorageInfo unless set).
    using CloudCacheManagerBase::setVolumeSize;

    void cleanupCache();
    // The index key of a cache file: the part after the root, from its "/".
    QString dbKeyPathForCacheFilePath(const QString &path) const;

    // The budget of the last sweep (bytes), for the tests and the benchmark.
    qint64 lastBudget() const { return m_lastBudget; }

private:
    struct Walk;

    QString m_root;
    qint64 m_lastBudget = 0;
};

} // namespace quorvix
