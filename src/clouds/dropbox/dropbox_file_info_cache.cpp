#include "clouds/dropbox/dropbox_file_info_cache.h"

#include <QCryptographicHash>

namespace quorvix {

// ---- DropboxFileInfoItem ----

DropboxFileInfoItem::DropboxFileInfoItem(const QString &path)
    : m_path(path), m_thumbnailHash(DropboxFileInfoCache::thumbnailHashForPath(path)) {}

bool DropboxFileInfoItem::isValid() const {
    return !m_path.isEmpty() && !m_rev.isEmpty() && (!m_localModified.isNull() || isNew());
}

std::shared_ptr<DropboxFileInfoItem> DropboxFileInfoItem::makeCopy() const {
    auto copy = std::make_shared<DropboxFileInfoItem>(m_path);
    copy->copyRecordFields(*this);
    copy->m_localModified = m_localModified;
    copy->m_rev = m_rev;
    copy->m_thumbnailHash = m_thumbnailHash;
    return copy;
}

// ---- DropboxFileInfoCache ----

DropboxFileInfoCache::DropboxFileInfoCache(const QString &fileName) : CloudFileInfoCache(fileName) {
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
    if (path.isNull())
        return nullptr;
    const QString key = normalizeKey(path);
    const DropboxFileInfoItemPtr item = assureRecord(key, path);
    item->setLocalModified(localModified.isNull() ? Timestamp::now() : localModified);
    item->setRev(rev);
    if (!lastAccessed.isNull())
        item->setLastAccessed(lastAccessed);
    return keepIfValid(key, item);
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

void DropboxFileInfoCache::directoryRenamed(const QString &oldPath, const QString &newPath) {
    const QString oldPrefix = cloudPathWithSlash(normalizeKey(oldPath));
    const QString newFolder = cloudPathWithSlash(newPath);
    if (oldPrefix == normalizeKey(newFolder))
        return;
    const QString oldFolderText = cloudPathWithSlash(oldPath);
    moveRecords(oldPrefix, [&](const QString &, const DropboxFileInfoItem &old) {
        // The item's own path text with the old folder cut off, found ignoring case.
        const QString oldPathText = old.path();
        QString rest;
        if (oldPathText.startsWith(oldFolderText, Qt::CaseInsensitive))
            rest = oldPathText.mid(oldFolderText.size());
        else if (normalizeKey(oldPathText).startsWith(oldPrefix))
            rest = normalizeKey(oldPathText).mid(oldPrefix.size());
        auto item = std::make_shared<DropboxFileInfoItem>(newFolder + rest);
        item->copyRecordFields(old);
        item->setLocalModified(old.localModified());
        item->setRev(old.rev());
        return item;
    });
}

void DropboxFileInfoCache::directoryDeleted(const QString &path) {
    if (removeKeysStartingWith(normalizeKey(path) + QLatin1Char('/')))
        changed();
}

QList<DropboxFileInfoItemPtr> DropboxFileInfoCache::getNewFilesInDirectory(const QString &path) const {
    return newRecordsIn(path, Qt::CaseInsensitive);
}

QString DropboxFileInfoCache::thumbnailHashForPath(const QString &path) {
    return QString::fromLatin1(
        QCryptographicHash::hash(normalizeKey(path).toUtf8(), QCryptographicHash::Sha1).toHex());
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

using DropboxField = CloudIndexField<DropboxFileInfoItem>;

// The attributes of a "file" in their order; the path makes the item.
const DropboxField dropboxFields[] = {
    cloudKeyField<DropboxFileInfoItem, &DropboxFileInfoItem::path>("path"),
    cloudDateField<DropboxFileInfoItem, &DropboxFileInfoItem::localModified,
                   &DropboxFileInfoItem::setLocalModified>("modified"),
    cloudAccessField<DropboxFileInfoItem>(),
    cloudOfflineField<DropboxFileInfoItem>(),
    cloudTextField<DropboxFileInfoItem, &DropboxFileInfoItem::rev, &DropboxFileInfoItem::setRev>("rev"),
};

} // namespace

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
    readCloudIndexElements(data, {"file-cache"}, "file", nullptr, [this](const XmlElement &file) {
        const QString path = file.attribute("path");
        if (path.isNull())
            return;
        auto item = std::make_shared<DropboxFileInfoItem>(path);
        takeCloudIndexFields(*item, file, dropboxFields);
        if (item->isValid())
            m_cache->itemLoaded(item);
    });
}

QByteArray DropboxFileInfoCacheFiler::buildDataFromCache() const {
    XmlDocument document("file-cache");
    XmlElement root = document.rootElement();
    addCloudIndexElements(root, "file", m_cache->itemsList(), dropboxFields);
    return document.toData();
}

} // namespace quorvix
