#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>

#include "clouds/kit/cloud_file_info_cache.h"
#include "clouds/kit/cloud_index_records.h"
#include "platform/timestamp.h"

namespace quorvix {

// What the index knows of one cached Dropbox file.
class DropboxFileInfoItem : public CloudFileInfoRecord<Timestamp> {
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
    QString cacheKey() const { return m_path; }
    Timestamp localModified() const { return m_localModified; }
    void setLocalModified(const Timestamp &date) { m_localModified = date; }
    QString rev() const { return m_rev; }
    void setRev(const QString &rev) { m_rev = rev; }
    QString thumbnailHash() const { return m_thumbnailHash; }

private:
    QString m_path;
    Timestamp m_localModified;
    QString m_rev;
    QString m_thumbnailHash;
};

using DropboxFileInfoItemPtr = std::shared_ptr<DropboxFileInfoItem>;

class DropboxFileInfoCache;

// Reads and writes the index file: the root "file-cache" with one "file" per
// item ("path", "modified", "access", "offline", "rev"; dates as seconds since
// 1 January 2001 UTC with six decimals).
class DropboxFileInfoCacheFiler : public CloudIndexFiler<DropboxFileInfoCacheFiler, DropboxFileInfoCache> {
public:
    static constexpr const char *WriterName = "DropboxFileInfoCacheFiler.saveCache";
    using CloudIndexFiler::CloudIndexFiler; // initWithCache
    void loadCacheFromData(const QByteArray &data);
    QByteArray buildDataFromCache() const;
};

// The index of every Dropbox file with a local copy in "dropbox-cache", kept
// in one XML file ("dropbox-file-info-cache-apfs.xml") and rewritten whole,
// atomically, after every change, or once at the end of the outermost
// update batch when something changed in it. Entries are keyed by the path
// lower-cased and decomposed (NFD), so paths that differ in letter case or in
// Unicode composition are one entry. Main thread only.
class DropboxFileInfoCache : public CloudFileInfoCache<DropboxFileInfoCache, DropboxFileInfoItem> {
public:
    using Filer = DropboxFileInfoCacheFiler;

    // Loads the file at once (a missing or unreadable file gives an empty index).
    explicit DropboxFileInfoCache(const QString &fileName); // initWithFileName
    // Writes what waits for the write-behind delay.
    ~DropboxFileInfoCache();

    static QString normalizeKey(const QString &path);

    DropboxFileInfoItemPtr update(const QString &path, const Timestamp &localModified, const QString &rev) {
        return update(path, localModified, Timestamp(), rev);
    }
    // Records the path: a null local date means now; the access date only when given.
    DropboxFileInfoItemPtr update(const QString &path, const Timestamp &localModified,
                                  const Timestamp &lastAccessed, const QString &rev);
    void fileRenamed(const QString &oldPath, const QString &newPath, const QString &rev);
    void directoryRenamed(const QString &oldPath, const QString &newPath);
    void directoryDeleted(const QString &path);
    QList<DropboxFileInfoItemPtr> getNewFilesInDirectory(const QString &path) const;
    QStringList getUnmarkedItemPaths() const { return getUnmarkedItemKeys(); }
    // Lower-case hexadecimal SHA-1 of the UTF-8 of the path lower-cased and decomposed.
    static QString thumbnailHashForPath(const QString &path);
};

} // namespace quorvix
