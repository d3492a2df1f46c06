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

QString DropboxFileInfoCache::normalizeKey(const QString &path) {
    return path.toLower().normalized(QString::NormalizationForm_D);
}

DropboxFileInfoItemPtr DropboxFileInfoCache::update(const QString &path, const Timestamp &localModified,
                                                    const Timestamp &lastAccessed, const QString &rev) {
    return updateRecord(path, [&](DropboxFileInfoItem &item) {
        item.setLocalModified(localModified.isNull() ? Timestamp::now() : localModified);
        item.setRev(rev);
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
    if (oldKey == normalizeKey(newPath)) {
        old->setPath(newPath);
        old->setRev(rev);
        changed();
        return;
    }
    beginUpdate();
    if (DropboxFileInfoItemPtr item = update(newPath, old->localModified(), old->lastAccessed(), rev))
        item->setOfflineAvailable(old->offlineAvailable());
    m_items.remove(oldKey);
    changed();
    endUpdate();
}

void DropboxFileInfoCache::directoryDeleted(const QString &path) {
    if (removeKeysStartingWith(normalizeKey(path) + QLatin1Char('/')))
        changed();
}

QString DropboxFileInfoCache::thumbnailHashForPath(const QString &path) {
    return cloudPathThumbnailHash(normalizeKey(path));
}

// ---- DropboxFileInfoCacheFiler ----

namespace {

Timestamp dropboxScannedDate(std::optional<QByteArrayView> value) {
    if (!value)
        return Timestamp();
    bool ok = false;
    const double seconds = value->trimmed().toDouble(&ok);
    return ok ? Timestamp::fromSecondsSinceReferenceDate(seconds) : Timestamp();
}

bool dropboxScannedFlag(std::optional<QByteArrayView> value) {
    return value && value->compare("true", Qt::CaseInsensitive) == 0;
}

} // namespace

// The attributes of a "file" in their order; the path makes the item.
const CloudIndexField<DropboxFileInfoItem> DropboxFileInfoCacheFiler::Fields[5] = {
    cloudKeyField<DropboxFileInfoItem, &DropboxFileInfoItem::path>("path"),
    cloudDateField<DropboxFileInfoItem, &DropboxFileInfoItem::localModified,
                   &DropboxFileInfoItem::setLocalModified>("modified"),
    cloudAccessField<DropboxFileInfoItem>(),
    cloudOfflineField<DropboxFileInfoItem>(),
    cloudTextField<DropboxFileInfoItem, &DropboxFileInfoItem::rev, &DropboxFileInfoItem::setRev>("rev"),
};

void DropboxFileInfoCacheFiler::loadCacheFromData(const QByteArray &data) {
    if (data.isEmpty() || !m_cache)
        return;
    // Read without building a tree; values with references ("&#38;") and a
    // root in other letter case take the tree's way, which resolves them.
    QList<DropboxFileInfoItemPtr> items;
    bool needsTree = false;
    bool rootSeen = false;
    const auto onStartTag = [&](const XmlStartTag &tag) {
        if (needsTree)
            return;
        if (tag.depth() == 0) {
            rootSeen = true;
            needsTree = !tag.hasName("file-cache");
            return;
        }
        if (tag.depth() != 1 || !tag.hasName("file"))
            return;
        const auto path = tag.attribute("path");
        const auto rev = tag.attribute("rev");
        if ((path && path->contains('&')) || (rev && rev->contains('&'))) {
            needsTree = true;
            return;
        }
        if (!path)
            return;
        auto item = std::make_shared<DropboxFileInfoItem>(QString::fromUtf8(*path));
        if (rev)
            item->setRev(QString::fromUtf8(*rev));
        item->setLocalModified(dropboxScannedDate(tag.attribute("modified")));
        item->setLastAccessed(dropboxScannedDate(tag.attribute("access")));
        item->setOfflineAvailable(dropboxScannedFlag(tag.attribute("offline")));
        if (item->isValid())
            items.append(std::move(item));
    };
    if (!XmlDocument::scan(data, onStartTag) || !rootSeen)
        return;
    if (!needsTree) {
        m_cache->reserve(int(items.size()));
        for (const DropboxFileInfoItemPtr &item : std::as_const(items))
            m_cache->itemLoaded(item);
        return;
    }
    readCloudPathFileIndex(data, {"file-cache"}, m_cache, Fields);
}

} // namespace quorvix
