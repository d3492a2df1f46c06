/*
 * Keeps the records of cached Dropbox files in memory and maps them to the attributes of the index
 * file. Record keys, folder prefixes and thumbnail hashes all go through normalizeKey, so they
 * agree on which paths are the same. Changes to a record go through update, which fileRenamed also
 * uses to build the record under a new key.
 */
#include "clouds/dropbox/dropbox_file_info_cache.h"

namespace quorvix {

// ---- DropboxFileInfoItem ----

DropboxFileInfoItem::DropboxFileInfoItem(const QString &path)
    : CloudPathFileInfoRecord(path, DropboxFileInfoCache::thumbnailHashForPath(path)) {}

bool DropboxFileInfoItem::isValid() const {
    return !path().isEmpty() && !m_rev.isEmpty() && (!m_localModified.isNull() || isNew());
}

// ---- DropboxFileInfoCache ----

DropboxFileInfoCache::DropboxFileInfoCache(const QString &fileName) : CloudPathFileInfoCache(fileName) {
    load();
}

DropboxFileInfoCache::~DropboxFileInfoCache() {
    flush();
}

// For example, "/CAFÉ" with a composed É becomes "/cafe" followed by the combining accent U+0301.
QString DropboxFileInfoCache::normalizeKey(const QString &path) {
    return path.toLower().normalized(QString::NormalizationForm_D);
}

DropboxFileInfoItemPtr DropboxFileInfoCache::update(const QString &path, const Timestamp &localModified,
                                                    const Timestamp &lastAccessed, const QString &rev) {
    return updateRecord(path, [&](DropboxFileInfoItem &item) {
        item.setLocalModified(localModified.isNull() ? Timestamp::now() : localModified);
        item.setRev(rev);
        // A null access date leaves the one already in the record.
        if (!lastAccessed.isNull())
            item.setLastAccessed(lastAccessed);
    });
}

void DropboxFileInfoCache::fileRenamed(const QString &oldPath, const QString &newPath, const QString &rev) {
    if (oldPath == newPath)
        return;
    const DropboxFileInfoItemPtr old = get(oldPath);
    if (!old) {
        update(newPath, Timestamp(), Timestamp(), rev);
        return;
    }
    const QString oldKey = normalizeKey(oldPath);
    // From "/Map" to "/map" the key stays the same, so the record is changed in place; the steps
    // below would update that entry and then remove it.
    if (oldKey == normalizeKey(newPath)) {
        old->setPath(newPath);
        old->setRev(rev);
        changed();
        return;
    }
    // The batch puts the new record and the removal of the old one into a single write.
    beginUpdate();
    if (DropboxFileInfoItemPtr item = update(newPath, old->localModified(), old->lastAccessed(), rev))
        item->setOfflineAvailable(old->offlineAvailable());
    m_items.remove(oldKey);
    changed();
    endUpdate();
}

void DropboxFileInfoCache::directoryDeleted(const QString &path) {
    // The added slash keeps siblings out: deleting "/maps" drops "/maps/a" but not "/maps2/a", nor
    // a record keyed "/maps" itself.
    if (removeKeysStartingWith(normalizeKey(path) + QLatin1Char('/')))
        changed();
}

QString DropboxFileInfoCache::thumbnailHashForPath(const QString &path) {
    return cloudPathThumbnailHash(normalizeKey(path));
}

// ---- DropboxFileInfoCacheFiler ----

// The attributes of a "file" in their order; the path makes the item.
const CloudIndexField<DropboxFileInfoItem> DropboxFileInfoCacheFiler::Fields[7] = {
    cloudKeyField<DropboxFileInfoItem, &DropboxFileInfoItem::path>("path"),
    cloudDateField<DropboxFileInfoItem, &DropboxFileInfoItem::localModified,
                   &DropboxFileInfoItem::setLocalModified>("modified"),
    cloudAccessField<DropboxFileInfoItem>(),
    cloudOfflineField<DropboxFileInfoItem>(),
    cloudTextField<DropboxFileInfoItem, &DropboxFileInfoItem::rev, &DropboxFileInfoItem::setRev>("rev"),
    cloudUnkeptIdField<DropboxFileInfoItem>(),
    cloudUnkeptVersionField<DropboxFileInfoItem>(),
};

} // namespace quorvix
