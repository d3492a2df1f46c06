/*
 * Keeps the index of one WebDAV service's cached files: it loads the records on construction,
 * changes them on updates, renames and folder removals, and flushes on destruction. Records are
 * found by the composed spelling of a path, while thumbnails are named by a hash of the decomposed
 * one. The table at the end lists the attributes of a record in the index file.
 */
#include "clouds/webdav/webdav_file_info_cache.h"

#include "clouds/webdav/webdav_cache_path_codec.h"

namespace quorvix {

// ---- WebDAVFileInfoItem ----

WebDAVFileInfoItem::WebDAVFileInfoItem(const QString &path)
    : CloudPathFileInfoRecord(path, WebDAVFileInfoCache::thumbnailHashForFileId(path)) {}

// ---- WebDAVFileInfoCache ----

WebDAVFileInfoCache::WebDAVFileInfoCache(const QString &fileName) : CloudPathFileInfoCache(fileName) {
    load();
    checkWebDAVCachePathCodecTable();
}

WebDAVFileInfoCache::~WebDAVFileInfoCache() {
    flush();
}

QString WebDAVFileInfoCache::normalizeKey(const QString &path) {
    return path.normalized(QString::NormalizationForm_C);
}

WebDAVFileInfoItemPtr WebDAVFileInfoCache::update(const QString &path, const QString &md5Checksum,
                                                  const QString &eTag, const QDateTime &lastAccessed) {
    return updateRecord(path, [&](WebDAVFileInfoItem &item) {
        item.setMd5Checksum(md5Checksum);
        item.setETag(eTag);
        // The overload without a date passes an invalid one, which leaves the recorded access time
        // as it was.
        if (lastAccessed.isValid())
            item.setLastAccessed(lastAccessed);
    });
}

void WebDAVFileInfoCache::fileRenamed(const QString &oldPath, const QString &newPath) {
    if (oldPath == newPath)
        return;
    const WebDAVFileInfoItemPtr old = get(oldPath);
    // Two spellings of one key, such as a composed and a decomposed é, share one record: going on
    // would update it and then remove it as the old path.
    if (!old || normalizeKey(oldPath) == normalizeKey(newPath))
        return;
    // One batch, so that the new record and the removal of the old one are written together.
    beginUpdate();
    if (WebDAVFileInfoItemPtr item = update(newPath, old->md5Checksum(), old->eTag(), old->lastAccessed()))
        item->setOfflineAvailable(old->offlineAvailable());
    remove(oldPath);
    endUpdate();
}

void WebDAVFileInfoCache::directoryDeleted(const QString &path) {
    // The slash keeps neighbours out: deleting a/b takes a/b/c but not a/bc.
    if (removeKeysStartingWith(normalizeKey(cloudPathWithSlash(path))))
        changed();
}

QString WebDAVFileInfoCache::thumbnailHashForFileId(const QString &path) {
    return cloudPathThumbnailHash(path.normalized(QString::NormalizationForm_D));
}

// ---- WebDAVFileInfoCacheFiler ----

// The attributes of a "file" in their order; the path makes the record.
const CloudIndexField<WebDAVFileInfoItem> WebDAVFileInfoCacheFiler::Fields[7] = {
    cloudKeyField<WebDAVFileInfoItem, &WebDAVFileInfoItem::path>("path"),
    cloudTextField<WebDAVFileInfoItem, &WebDAVFileInfoItem::md5Checksum, &WebDAVFileInfoItem::setMd5Checksum>(
        "md5"),
    cloudTextField<WebDAVFileInfoItem, &WebDAVFileInfoItem::eTag, &WebDAVFileInfoItem::setETag>("etag"),
    cloudAccessField<WebDAVFileInfoItem>(),
    cloudOfflineField<WebDAVFileInfoItem>(),
    cloudUnkeptIdField<WebDAVFileInfoItem>(),
    cloudUnkeptVersionField<WebDAVFileInfoItem>(),
};

} // namespace quorvix
