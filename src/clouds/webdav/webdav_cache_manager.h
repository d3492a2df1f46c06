#pragma once

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

namespace quorvix {

class WebDAVFileInfoCache;
class WebDAVProvider;

// A cached file that may be evicted.
struct WebDAVFileTime {
    QString cachePath; // full path of the cached file
    QString fileId;    // its DAV path
    QDateTime access;
    quint64 size = 0;
    QString md5Checksum; // the record's, to tell a copy changed locally

    // Earlier access first; equal ones by DAV path.
    bool operator<(const WebDAVFileTime &other) const;
};

// Keeps a WebDAV service's local cache within its budget: deletes files and
// empty folders that no record describes, drops records whose file is gone,
// and evicts the least recently used copies while the cache is over budget.
// Maps open in an editor, never uploaded, kept for offline use or changed
// locally always stay; hidden entries are neither deleted nor counted. One
// pass runs synchronously on the main thread.
class WebDAVCacheManager {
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

    // Bytes that stay (open, new, offline, and changed copies found while evicting).
    quint64 modifiedFileSize() const { return m_modifiedFileSize; }
    quint64 recentFileSize() const { return m_recentFileSize; }

private:
    void cleanup();
    // `folderId` is the directory's DAV path (null for a name the codec did not make).
    void collectFilesInDirectory(const QString &directory, const QString &folderId, bool isRoot);
    void processFiles();
    void removeStrayCacheItems();
    quint64 budget() const;
    bool isOpenInEditor(const QString &fileId) const;

    WebDAVFileInfoCache *m_fileInfo;
    WebDAVProvider *m_provider;
    quint64 m_modifiedFileSize = 0;
    quint64 m_recentFileSize = 0;
    QList<WebDAVFileTime> m_recentFiles;
    QSet<QString> m_editorStorageIds;
    // The cache paths with a long name's digest in them, and the files' paths.
    QHash<QString, QString> m_digestCachePaths;
    std::optional<qint64> m_volumeSizeOverride;
};

} // namespace quorvix
