#include "clouds/webdav/webdav_file_info_cache.h"

#include <QCryptographicHash>

#include "clouds/webdav/webdav_cache_path_codec.h"

namespace quorvix {

// ---- WebDAVFileInfoItem ----

WebDAVFileInfoItem::WebDAVFileInfoItem(const QString &path)
    : m_path(path), m_thumbnailHash(WebDAVFileInfoCache::thumbnailHashForFileId(path)) {}

WebDAVFileInfoItemPtr WebDAVFileInfoItem::makeCopy() const {
    auto copy = std::make_shared<WebDAVFileInfoItem>(*this);
    copy->m_marked = false;
    return copy;
}

// ---- WebDAVFileInfoCache ----

WebDAVFileInfoCache::WebDAVFileInfoCache(const QString &fileName) : CloudFileInfoCache(fileName) {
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
    if (path.isEmpty())
        return nullptr;
    const QString key = normalizeKey(path);
    const WebDAVFileInfoItemPtr item = assureRecord(key, path);
    item->setMd5Checksum(md5Checksum);
    item->setETag(eTag);
    if (lastAccessed.isValid())
        item->setLastAccessed(lastAccessed);
    return keepIfValid(key, item);
}

void WebDAVFileInfoCache::fileRenamed(const QString &oldPath, const QString &newPath) {
    if (oldPath == newPath)
        return;
    const WebDAVFileInfoItemPtr old = get(oldPath);
    if (!old || normalizeKey(oldPath) == normalizeKey(newPath))
        return;
    beginUpdate();
    if (WebDAVFileInfoItemPtr item = update(newPath, old->md5Checksum(), old->eTag(), old->lastAccessed()))
        item->setOfflineAvailable(old->offlineAvailable());
    remove(oldPath);
    endUpdate();
}

void WebDAVFileInfoCache::directoryRenamed(const QString &oldPath, const QString &newPath) {
    const QString oldKey = normalizeKey(cloudPathWithSlash(oldPath));
    const QString newFolder = cloudPathWithSlash(newPath);
    if (oldKey == normalizeKey(newFolder))
        return;
    const QString oldFolderText = cloudPathWithSlash(oldPath);
    moveRecords(oldKey, [&](const QString &key, const WebDAVFileInfoItem &old) {
        // The rest of the record's own spelling after the folder.
        const QString oldText = old.path();
        const QString rest =
            oldText.startsWith(oldFolderText) ? oldText.mid(oldFolderText.size()) : key.mid(oldKey.size());
        auto item = std::make_shared<WebDAVFileInfoItem>(newFolder + rest);
        item->copyRecordFields(old);
        item->setMd5Checksum(old.md5Checksum());
        item->setETag(old.eTag());
        return item;
    });
}

void WebDAVFileInfoCache::directoryDeleted(const QString &path) {
    if (removeKeysStartingWith(normalizeKey(cloudPathWithSlash(path))))
        changed();
}

QString WebDAVFileInfoCache::thumbnailHashForFileId(const QString &path) {
    return QString::fromLatin1(
        QCryptographicHash::hash(path.normalized(QString::NormalizationForm_D).toUtf8(),
                                 QCryptographicHash::Sha1)
            .toHex());
}

// ---- WebDAVFileInfoCacheFiler ----

namespace {

using WebDAVField = CloudIndexField<WebDAVFileInfoItem>;

// The attributes of a "file" in their order; the path makes the record.
const WebDAVField webdavFields[] = {
    cloudKeyField<WebDAVFileInfoItem, &WebDAVFileInfoItem::path>("path"),
    cloudTextField<WebDAVFileInfoItem, &WebDAVFileInfoItem::md5Checksum, &WebDAVFileInfoItem::setMd5Checksum>(
        "md5"),
    cloudTextField<WebDAVFileInfoItem, &WebDAVFileInfoItem::eTag, &WebDAVFileInfoItem::setETag>("etag"),
    cloudAccessField<WebDAVFileInfoItem>(),
    cloudOfflineField<WebDAVFileInfoItem>(),
};

} // namespace

bool WebDAVFileInfoCacheFiler::loadCacheFromData(const QByteArray &data) {
    return m_cache && readCloudIndexElements(data, {"file-cache", true}, "file", nullptr,
                                             [this](const XmlElement &file) {
                                                 const QString path = file.attribute("path");
                                                 if (path.isNull())
                                                     return;
                                                 auto item = std::make_shared<WebDAVFileInfoItem>(path);
                                                 takeCloudIndexFields(*item, file, webdavFields);
                                                 if (item->isValid())
                                                     m_cache->itemLoaded(item);
                                             });
}

QByteArray WebDAVFileInfoCacheFiler::buildDataFromCache() const {
    XmlDocument document("file-cache");
    XmlElement root = document.rootElement();
    addCloudIndexElements(root, "file", m_cache->itemsList(), webdavFields);
    return document.toData();
}

} // namespace quorvix
