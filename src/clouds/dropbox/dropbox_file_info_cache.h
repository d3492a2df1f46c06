#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

#include <memory>

#include "clouds/common/cloud_index_batch.h"
#include "platform/timestamp.h"

namespace quorvix {

// What the index knows of one cached Dropbox file.
class DropboxFileInfoItem {
public:
    explicit DropboxFileInfoItem(const QString &path); // initWithPath

    // The revision of a file made here that was never uploaded.
    static QString makeNewFileRev() { return QStringLiteral("///0"); }

    // The path changes; the thumbnail hash stays the one of the first path.
    void setPath(const QString &path) { m_path = path; }
    // A path, a revision and either a local date or the new-file revision.
    bool isValid() const;
    bool isNew() const { return m_rev.startsWith(makeNewFileRev()); }
    std::shared_ptr<DropboxFileInfoItem> makeCopy() const;

    QString path() const { return m_path; }
    Timestamp localModified() const { return m_localModified; }
    void setLocalModified(const Timestamp &date) { m_localModified = date; }
    Timestamp lastAccessed() const { return m_lastAccessed; }
    void setLastAccessed(const Timestamp &date) { m_lastAccessed = date; }
    QString rev() const { return m_rev; }
    void setRev(const QString &rev) { m_rev = rev; }
    bool offlineAvailable() const { return m_offlineAvailable; }
    void setOfflineAvailable(bool value) { m_offlineAvailable = value; }
    bool marked() const { return m_marked; }
    void setMarked(bool value) { m_marked = value; }
    QString thumbnailHash() const { return m_thumbnailHash; }

private:
    QString m_path;
    Timestamp m_localModified;
    Timestamp m_lastAccessed;
    bool m_offlineAvailable = false;
    QString m_rev;
    bool m_marked = false;
    QString m_thumbnailHash;
};

using DropboxFileInfoItemPtr = std::shared_ptr<DropboxFileInfoItem>;

// The index of every Dropbox file with a local copy in "dropbox-cache", kept
// in one XML file ("dropbox-file-info-cache-apfs.xml") and rewritten whole,
// atomically, after every change, or once at the end of the outermost
// update batch when something changed in it. Entries are keyed by the path
// lower-cased and decomposed (NFD), so paths that differ in letter case or in
// Unicode composition are one entry. Main thread only.
class DropboxFileInfoCache {
public:
    // Loads the file at once (a missing or unreadable file gives an empty index).
    explicit DropboxFileInfoCache(const QString &fileName); // initWithFileName
    // Writes what waits for the write-behind delay.
    ~DropboxFileInfoCache();
    DropboxFileInfoCache(const DropboxFileInfoCache &) = delete;
    DropboxFileInfoCache &operator=(const DropboxFileInfoCache &) = delete;

    QString fileName() const { return m_fileName; }
    QList<DropboxFileInfoItemPtr> itemsList() const { return m_items.values(); }
    int count() const { return int(m_items.size()); }
    static QString normalizeKey(const QString &path);
    void itemLoaded(const DropboxFileInfoItemPtr &item);
    void reserve(int count) { m_items.reserve(count); }

    void load();
    // Writes the file; false when it could not (the index in memory stays as it is).
    bool save();
    void changed() { m_batch.changed(); }
    // With a delay, a change outside a batch is written that many
    // milliseconds later together with every change made meanwhile (one write
    // for a run of synchronised files); 0, the default, writes at once.
    void setWriteBehind(int milliseconds) { m_batch.setWriteBehind(milliseconds); }
    // Writes now what waits for the delay.
    void flush() { m_batch.flush(); }
    bool hasPendingWrite() const { return m_batch.hasPendingWrite(); }
    // Removes every item and saves at once, also inside a batch.
    void clear();
    void beginUpdate() { m_batch.beginUpdate(); }
    void endUpdate() { m_batch.endUpdate(); }
    int lockCount() const { return m_batch.lockCount(); }
    // How often the file was written (each save counts once).
    int saveCount() const { return m_batch.saveCount(); }

    DropboxFileInfoItemPtr update(const QString &path, const Timestamp &localModified, const QString &rev) {
        return update(path, localModified, Timestamp(), rev);
    }
    // Records the path: a null local date means now; the access date only when given.
    DropboxFileInfoItemPtr update(const QString &path, const Timestamp &localModified,
                                  const Timestamp &lastAccessed, const QString &rev);
    void fileRenamed(const QString &oldPath, const QString &newPath, const QString &rev);
    void updateLastAccessed(const QString &path);
    bool isOfflineAvailable(const QString &path) const;
    void setOfflineAvailable(const QString &path, bool value);
    void remove(const QString &path);
    DropboxFileInfoItemPtr get(const QString &path) const;
    DropboxFileInfoItemPtr getCopy(const QString &path) const;
    void directoryRenamed(const QString &oldPath, const QString &newPath);
    void directoryDeleted(const QString &path);
    QList<DropboxFileInfoItemPtr> getNewFilesInDirectory(const QString &path) const;
    void unmarkAll();
    QStringList getUnmarkedItemPaths() const;
    QStringList getUsedThumbnailHashes() const;
    // Lower-case hexadecimal SHA-1 of the UTF-8 of the path lower-cased and decomposed.
    static QString thumbnailHashForPath(const QString &path);

private:
    QString m_fileName;
    QHash<QString, DropboxFileInfoItemPtr> m_items;
    CloudIndexBatch m_batch;
};

// Reads and writes the index file: the root "file-cache" with one "file" per
// item ("path", "modified", "access", "offline", "rev"; dates as seconds since
// 1 January 2001 UTC with six decimals).
class DropboxFileInfoCacheFiler {
public:
    explicit DropboxFileInfoCacheFiler(DropboxFileInfoCache *cache) : m_cache(cache) {} // initWithCache
    void loadCacheFromData(const QByteArray &data);
    QByteArray buildDataFromCache() const;
    static void loadCache(DropboxFileInfoCache *cache);
    static bool saveCache(DropboxFileInfoCache *cache);

private:
    DropboxFileInfoCache *m_cache;
};

} // namespace quorvix
