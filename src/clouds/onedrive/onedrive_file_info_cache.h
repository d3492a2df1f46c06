#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

#include "clouds/kit/cloud_file_info_cache.h"
#include "clouds/kit/cloud_index_records.h"
#include "platform/timestamp.h"
#include "store/cloud/file_list_item.h"

namespace quorvix {

class OneDriveMetadata;

// What the OneDrive service knows of one file it cached, created or is about
// to upload: the MD5 and cTag at the last transfer decide whether the cached
// copy changed here or on the drive; the name and parent serve offline
// listings and links.
class OneDriveFileInfoItem : public CloudIdFileInfoRecord {
public:
    // The cache file name, new mark and item type follow from the id and the
    // extension once; an unsafe id or extension leaves the name null (isValid() false).
    OneDriveFileInfoItem(const QString &oneDriveId,
                         const QString &extension); // initWithOneDriveId:extension:

    QString thumbnailHash() const;
    // The parent follows the metadata's whenever they differ (also to none);
    // the name when the metadata has a non-empty other one. True when either changed.
    template <typename Metadata> bool updateBrowsingInfo(const Metadata &metadata) {
        return takeNameAndParent(
            metadata, [](const QString &a, const QString &b) { return a == b; },
            [](const QString &name) { return !name.isEmpty(); });
    }

    QString oneDriveId() const { return m_id; }
    bool isNew() const { return m_isNew; }
    QString cTag() const { return m_cTag; }
    void setCTag(const QString &cTag) { m_cTag = cTag; }

private:
    bool m_isNew = false;
    QString m_cTag;
};

using OneDriveFileInfoItemPtr = std::shared_ptr<OneDriveFileInfoItem>;

class OneDriveFileInfoCache;

// Reads and writes "onedrive-file-info-cache.xml": the root "file-cache" with
// one "file" per record ("id", "ext", "md5", "ctag", "access", "offline",
// "title", "parent"; the date as seconds since 1 January 2001 UTC printed "%f").
class OneDriveFileInfoCacheFiler
    : public CloudFileIndexFiler<OneDriveFileInfoCacheFiler, OneDriveFileInfoCache> {
public:
    static constexpr const char *WriterName = "OneDriveFileInfoCacheFiler.saveCache";
    static const CloudIndexField<OneDriveFileInfoItem> Fields[10];
    using CloudFileIndexFiler::CloudFileIndexFiler;
    static constexpr CloudIndexRoot Root{"file-cache", true};
};

// One record per OneDrive file the application cached, created or is about to
// upload, keyed by the lower-cased id, kept in "onedrive-file-info-cache.xml"
// and rewritten whole and atomically after every change outside a batch, or
// once at the end of the outermost batch when something changed in it. With a
// write-behind delay, a change outside a batch is written that long after the
// first change, with every change made meanwhile. Main thread only.
class OneDriveFileInfoCache : public CloudIdFileInfoCache<OneDriveFileInfoCache, OneDriveFileInfoItem> {
public:
    using Ids = CloudCaseInsensitiveIds;
    using Filer = OneDriveFileInfoCacheFiler;

    // Loads the file at once (a missing, unreadable or foreign file gives an empty cache).
    explicit OneDriveFileInfoCache(const QString &fileName); // initWithFileName:
    // Writes what waits for the write-behind delay.
    ~OneDriveFileInfoCache();

    static constexpr const char *IdName = "oneDriveId";
    static constexpr const char *LogName = "OneDriveFileInfoCache";
    static QString normalizeKey(const QString &id) { return id.toLower(); }
    static QString metadataKey(const OneDriveMetadata &metadata);

    // A record for a new file ("/new/" id) of that name in the folder.
    OneDriveFileInfoItemPtr updateNewFile(const QString &fileName, const QString &parentId);
    // Records a transfer: the item's cTag always, the MD5 when given, name and
    // parent. None (and nothing changed) for an item without id or extension,
    // whose id or extension cannot name a local file, or whose extension
    // differs from the record's.
    OneDriveFileInfoItemPtr update(const OneDriveMetadata &metadata, const QString &localMd5);
    // Names and parents of known records from a listing (one write at most);
    // items marked deleted remove their record. cTag and MD5 stay.
    void updateBrowsingInfoWithMetadata(const QList<std::shared_ptr<OneDriveMetadata>> &list);
    // Records whose parent is the root's alias ("root") take the root's real
    // id, under which listings of the root look for them (one write at most).
    void fileUnderRealRoot(const QString &rootId);
    OneDriveFileInfoItemPtr findFileName(const QString &name, const QString &folderId) const;
    bool fileNameExists(const QString &name, const QString &folderId) const {
        return findFileName(name, folderId) != nullptr;
    }
};

} // namespace quorvix
