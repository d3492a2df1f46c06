#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <memory>

#include "clouds/kit/cloud_file_info_cache.h"
#include "clouds/kit/cloud_index_records.h"

namespace quorvix {

// What a WebDAV service knows of one file it cached or created: the DAV path,
// the MD5 of the cached copy and the server's entity tag at the last transfer
// (none for a file never uploaded), the last access and the offline flag.
class WebDAVFileInfoItem : public CloudPathFileInfoRecord<QDateTime> {
public:
    explicit WebDAVFileInfoItem(const QString &path); // initWithPath

    bool isNew() const { return m_eTag.isEmpty(); }
    bool isValid() const { return !path().isEmpty() && !m_md5Checksum.isNull(); }

    // Hexadecimal; compared ignoring case by its users.
    QString md5Checksum() const { return m_md5Checksum; }
    void setMd5Checksum(const QString &md5) { m_md5Checksum = md5; }
    QString eTag() const { return m_eTag; }
    void setETag(const QString &eTag) { m_eTag = eTag; }

private:
    QString m_md5Checksum;
    QString m_eTag;
};

using WebDAVFileInfoItemPtr = std::shared_ptr<WebDAVFileInfoItem>;

class WebDAVFileInfoCache;

// Reads and writes the index file: the root "file-cache" with one "file" per
// record ("path", "md5", "etag", "access" as seconds since 1 January 2001 UTC,
// "offline"; empty values and a false flag are not written).
class WebDAVFileInfoCacheFiler : public CloudFileIndexFiler<WebDAVFileInfoCacheFiler, WebDAVFileInfoCache> {
public:
    static constexpr const char *WriterName = "WebDAVFileInfoCacheFiler.saveCache";
    static const CloudIndexField<WebDAVFileInfoItem> Fields[7];
    using CloudFileIndexFiler::CloudFileIndexFiler; // initWithCache
    static constexpr CloudIndexRoot Root{"file-cache", true};
};

// The index of a WebDAV service's cached files, kept in one XML file
// ("<service>-file-info-cache.xml") written whole and atomically. Records are
// keyed by the path in its composed form (NFC), so the composed and the
// decomposed spelling of a name are one record; letter case counts. A change
// outside an update batch is written at once, or, with a write-behind delay,
// together with the changes that follow within it; a batch writes once at its
// outermost end when something changed. Main thread only.
class WebDAVFileInfoCache : public CloudPathFileInfoCache<WebDAVFileInfoCache, WebDAVFileInfoItem> {
public:
    using Filer = WebDAVFileInfoCacheFiler;
    // Letter case counts.
    static constexpr Qt::CaseSensitivity PathCase = Qt::CaseSensitive;

    // Loads the file at once (missing or unreadable: empty) and runs the
    // cache-path codec's self-check.
    explicit WebDAVFileInfoCache(const QString &fileName); // initWithFileName
    // Writes what waits for the write-behind delay.
    ~WebDAVFileInfoCache();

    using CloudFileInfoCache::setFileName;
    static QString normalizeKey(const QString &path);

    WebDAVFileInfoItemPtr update(const QString &path, const QString &md5Checksum, const QString &eTag) {
        return update(path, md5Checksum, eTag, QDateTime());
    }
    // Creates or changes the record; md5 and entity tag take the values given
    // (also none), the date only when given. A record without MD5 is removed
    // instead and the answer is null.
    WebDAVFileInfoItemPtr update(const QString &path, const QString &md5Checksum, const QString &eTag,
                                 const QDateTime &lastAccessed);
    void fileRenamed(const QString &oldPath, const QString &newPath);
    void directoryDeleted(const QString &path);
    // Lower-case hexadecimal SHA-1 of the UTF-8 of the path's decomposed form (NFD).
    static QString thumbnailHashForFileId(const QString &path);
};

} // namespace quorvix
