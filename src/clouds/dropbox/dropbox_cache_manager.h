#pragma once

#include <QList>
#include <QSet>
#include <QString>

#include <functional>

#include "platform/timestamp.h"

namespace quorvix {

class DropboxFileInfoCache;
class DropboxProvider;

// One local copy that may be evicted.
class DropboxFileTime {
public:
    DropboxFileTime(const QString &cachePath, const QString &dbPath, const Timestamp &access, qint64 size)
        : m_cachePath(cachePath), m_dbPath(dbPath), m_access(access), m_size(size) {}
    // Oldest access first; equal dates in the order of the index paths.
    int compare(const DropboxFileTime &other) const;
    bool operator<(const DropboxFileTime &other) const { return compare(other) < 0; }

    QString cachePath() const { return m_cachePath; }
    QString dbPath() const { return m_dbPath; }
    Timestamp access() const { return m_access; }
    qint64 size() const { return m_size; }

private:
    QString m_cachePath;
    QString m_dbPath;
    Timestamp m_access;
    qint64 m_size = 0;
};

// Keeps "dropbox-cache" within its budget and in step with the index, in
// one sweep: files without record are deleted, records without file
// removed, empty folders removed, and while the cache is larger than the
// budget the least recently used copies that can be fetched again are
// deleted. A map open in an editor, a file never uploaded, an offline file
// and a copy changed here are never deleted; a map without a record is
// moved to the local store before its copy goes. The walk never leaves the cache
// folder: links are neither followed nor deleted, and the root stays.
class DropboxCacheManager {
public:
    // 100,663,296 bytes (96 MiB): the most the cache may keep.
    static constexpr qint64 MaximumBudget = 100663296;
    // The volume's size in bytes, or a negative number when it cannot be read.
    using VolumeSize = std::function<qint64(const QString &path)>;

    DropboxCacheManager(DropboxFileInfoCache *fileInfo, DropboxProvider *provider);

    // The budget for a volume of that size: a fifteenth, at most 96 MiB; 96
    // MiB when the size is unknown (negative).
    static qint64 budgetForVolumeSize(qint64 volumeSize);
    // The size of the volume of the cache folder (QStorageInfo unless set).
    void setVolumeSize(VolumeSize volumeSize) { m_volumeSize = std::move(volumeSize); }

    void cleanupCache();
    // The index key of a cache file: the part after the root, from its "/".
    QString dbKeyPathForCacheFilePath(const QString &path) const;

    // What the last sweep counted (bytes), for the tests and the benchmark.
    qint64 modifiedFileSize() const { return m_modifiedFileSize; }
    qint64 recentFileSize() const { return m_recentFileSize; }
    qint64 lastBudget() const { return m_lastBudget; }

private:
    void cleanup();
    void collectFilesInDirectory(const QString &folder, bool isRoot);
    void processFiles();
    void removeStrayCacheItems();

    DropboxFileInfoCache *m_fileInfo;
    DropboxProvider *m_provider;
    VolumeSize m_volumeSize;
    QString m_root;
    qint64 m_modifiedFileSize = 0;
    qint64 m_recentFileSize = 0;
    qint64 m_lastBudget = 0;
    QList<DropboxFileTime> m_recentFiles;
    QSet<QString> m_editorStorageIds;
};

} // namespace quorvix
