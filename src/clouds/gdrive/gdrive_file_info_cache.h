#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

#include "clouds/kit/cloud_file_info_cache.h"
#include "clouds/kit/cloud_index_records.h"
#include "clouds/kit/cloud_parent_index.h"
#include "platform/timestamp.h"
#include "store/cloud/file_list_item.h"

namespace quorvix {

class GDriveMetadata;

// What the index knows of one Drive file that has a local copy, or that was
// made here and not uploaded yet.
class GDriveFileInfoItem : public CloudIdFileInfoRecord {
public:
    GDriveFileInfoItem(const QString &gdriveId, const QString &extension); // initWithGDriveId:extension:

    // The local copy's file name: the lower-case hexadecimal text of the
    // id's UTF-8 bytes, then "." and the extension (case kept). An extension
    // that is not 1 to 16 letters and digits is left out, so that a name
    // from Drive never carries a separator or "..". Null for an empty id.
    static QString cacheFileNameFor(const QString &gdriveId, const QString &extension);
    // The id back from a cache file name: the part before the first "." read
    // as pairs of hexadecimal digits (a single digit left over is ignored)
    // giving ASCII text; null when a pair is no hexadecimal number.
    static QString gdriveIdForCacheFileName(const QString &fileName);
    // Whether an extension may end a cache file name.
    static bool isSafeExtension(const QString &extension);

    // Never uploaded: no digest.
    bool isNew() const { return md5Checksum().isEmpty(); }
    QString thumbnailHash() const;
    // Name and parent from the metadata, each only when it differs (a null
    // value differs from a text and replaces it); answers whether anything changed.
    template <typename Metadata> bool updateBrowsingInfo(const Metadata &metadata) {
        return takeNameAndParent(
            metadata, [](const QString &a, const QString &b) { return a == b && a.isNull() == b.isNull(); },
            [](const QString &) { return true; });
    }

    QString gdriveId() const { return m_id; }
};

using GDriveFileInfoItemPtr = std::shared_ptr<GDriveFileInfoItem>;

class GDriveFileInfoCache;

// Reads and writes the index file: the root "file-cache" with one "file" per
// record ("id", "ext", "md5", "access", "offline", "title", "parent"; the
// date as seconds since 1 January 2001 UTC with six decimals).
class GDriveFileInfoCacheFiler : public CloudFileIndexFiler<GDriveFileInfoCacheFiler, GDriveFileInfoCache> {
public:
    static constexpr const char *WriterName = "GDriveFileInfoCacheFiler.saveCache";
    static const CloudIndexField<GDriveFileInfoItem> Fields[7];
    using CloudFileIndexFiler::CloudFileIndexFiler; // initWithCache:
    static constexpr CloudIndexRoot Root{"file-cache"};
};

// The index of every Drive file with a local copy in "googledrive", and of
// every file made here that has not been uploaded, kept in
// "gdrive-file-info-cache.xml": keyed by the Drive id exactly as given, the
// file rewritten whole and atomically after every change, or once at the end
// of the outermost update batch when something changed in it. Main thread only.
class GDriveFileInfoCache : public CloudIdFileInfoCache<GDriveFileInfoCache, GDriveFileInfoItem> {
public:
    using Ids = CloudExactIds;
    using Filer = GDriveFileInfoCacheFiler;

    // Loads the file at once (a missing or damaged file gives an empty index).
    explicit GDriveFileInfoCache(const QString &fileName); // initWithFileName:
    ~GDriveFileInfoCache();

    // The key of the thumbnail of a file: the lower-case hexadecimal text of
    // the id's UTF-8 bytes; null for an empty id.
    static QString thumbnailHashForGDriveId(const QString &gdriveId);

    static constexpr const char *IdName = "gdriveId";
    static constexpr const char *LogName = "GDriveFileInfoCache";
    static QString normalizeKey(const QString &gdriveId) { return gdriveId; }
    static QString metadataKey(const GDriveMetadata &metadata);
    void changed();

    // Records a file after a download, an upload or its creation: the digest
    // (also an empty one), name and parent. Null for an empty id or extension
    // and for an extension other than the recorded one (ignoring case).
    GDriveFileInfoItemPtr update(const GDriveMetadata &metadata);
    // Names and parents of known files from a listing; trashed and unknown files are skipped.
    void updateBrowsingInfoWithMetadata(const QList<GDriveMetadata> &metadata);
    QList<GDriveFileInfoItemPtr> getFilesSharedWithMe() const;
    // A record in the folder (by exact id) whose name matches ignoring case;
    // in "sharedWithMe", a record without a parent.
    GDriveFileInfoItemPtr findFileName(const QString &name, const QString &parentFolderId) const;
    bool fileNameExists(const QString &name, const QString &parentFolderId) const {
        return findFileName(name, parentFolderId) != nullptr;
    }

private:
    // The records of each folder.
    CloudParentIndex<GDriveFileInfoItem> m_folderIndex;
};

} // namespace quorvix
