#pragma once

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

#include "clouds/kit/cloud_cache_sweep.h"

namespace quorvix {

class WebDAVFileInfoCache;
class WebDAVProvider;

// A cached file that may be evicted (its key is its DAV path), with its
// record's MD5 to tell a copy changed locally.
struct WebDAVFileTime : CloudFileTime<QDateTime, quint64> {
    QString md5Checksum;
};

// Keeps a WebDAV service's local cache within its budget: deletes files and
// empty folders that no record describes (a map without a record goes to the
// local store first, and stays when it cannot), drops records whose file is gone,
// and evicts the least recently used copies while the cache is over budget.
// Maps open in an editor, never uploaded, kept for offline use or changed
// locally always stay; hidden entries are neither deleted nor counted. One
// pass runs synchronously on the main thread.
class WebDAVCacheManager
    : public CloudCacheManagerBase<WebDAVFileInfoCache, WebDAVProvider, WebDAVFileTime> {
public:
    static constexpr quint64 MaxBudgetBytes = 0x6000000; // 96 MiB

    WebDAVCacheManager(WebDAVFileInfoCache *fileInfo, WebDAVProvider *provider);

    // One pass over the cache.
    void cleanupCache();

    // The DAV path of a cache file or folder ("/" for none; a path outside the cache root unchanged).
    QString fileIdForCacheFilePath(const QString &path) const;
    // A fifteenth of the volume, at most 96 MiB.
    static quint64 budgetForVolumeSize(qint64 totalBytes);
    // Pins the size of the cache's volume (tests); none reads the file system.
    void setVolumeSizeOverride(std::optional<qint64> totalBytes) { m_volumeSizeOverride = totalBytes; }

private:
    // The walk's keys are DAV paths (null for a name the codec did not make).
    struct Walk;
    void processFiles();
    quint64 budget() const;
    bool isOpenInEditor(const QString &fileId) const;

    // The cache paths with a long name's digest in them, and the files' paths.
    QHash<QString, QString> m_digestCachePaths;
    std::optional<qint64> m_volumeSizeOverride;
};

} // namespace quorvix
