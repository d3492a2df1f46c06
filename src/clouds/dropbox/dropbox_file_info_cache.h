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
class DropboxFileInfoItem : public CloudPathFileInfoRecord<Timestamp> {
public:
    explicit DropboxFileInfoItem(const QString &path); // initWithPath

    // The revision of a file made here that was never uploaded.
    static QString makeNewFileRev() { return QStringLiteral("///0"); }

    // A path, a revision and either a local date or the new-file revision.
    bool isValid() const;
    bool isNew() const { return m_rev.startsWith(makeNewFileRev()); }

    Timestamp localModified() const { return m_localModified; }
    void setLocalModified(const Timestamp &date) { m_localModified = date; }
    QString rev() const { return m_rev; }
    void setRev(const QString &rev) { m_rev = rev; }

private:
    Timestamp m_localModified;
    QString m_rev;
};

using DropboxFileInfoItemPtr = std::shared_ptr<DropboxFileInfoItem>;

class DropboxFileInfoCache;

// Reads and writes the index file: the root "file-cache" with one "file" per
// item ("path", "modified", "access", "offline", "rev"; dates as seconds since
// 1 January 2001 UTC with six decimals).
class DropboxFileInfoCacheFiler
    : public CloudFileIndexFiler<DropboxFileInfoCacheFiler, DropboxFileInfoCache> {
public:
    static constexpr const char *WriterName = "DropboxFileInfoCacheFiler.saveCache";
    static const CloudIndexField<DropboxFileInfoItem> Fields[7];
    using CloudFileIndexFiler::CloudFileIndexFiler; // initWithCache
    static constexpr CloudIndexRoot Root{"file-cache"};
};

// The index of every Dropbox file with a local copy in "dropbox-cache", kept
// in one XML file ("dropbox-file-info-cache-apfs.xml") and rewritten whole,
// atomically, after every change, or once at the end of the outermost
// update batch when something changed in it. Entries are keyed by the path
// lower-cased and decomposed (NFD), so paths that differ in letter case or in
// Unicode composition are one entry. Main thread only.
class DropboxFileInfoCache : public CloudPathFileInfoCache<DropboxFileInfoCache, DropboxFileInfoItem> {
public:
    using Filer = DropboxFileInfoCacheFiler;
    // Letter case does not count.
    static constexpr Qt::CaseSensitivity PathCase = Qt::CaseInsensitive;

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
    void directoryDeleted(const QString &path);
    // Lower-case hexadecimal SHA-1 of the UTF-8 of the path lower-cased and decomposed.
    static QString thumbnailHashForPath(const QString &path);
};

} // namespace quorvix
