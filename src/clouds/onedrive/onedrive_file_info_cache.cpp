#include "clouds/onedrive/onedrive_file_info_cache.h"

#include <QFileInfo>

#include "clouds/onedrive/onedrive_ids.h"
#include "clouds/onedrive/onedrive_metadata.h"

namespace quorvix {

// ---- OneDriveFileInfoItem ----

OneDriveFileInfoItem::OneDriveFileInfoItem(const QString &oneDriveId, const QString &extension)
    : m_cacheFileName(oneDriveCacheFileName(oneDriveId, extension)), m_isNew(isNewOneDriveId(oneDriveId)),
      m_itemType(extensionToItemType(extension)), m_oneDriveId(oneDriveId), m_extension(extension) {}

OneDriveFileInfoItemPtr OneDriveFileInfoItem::makeCopy() const {
    auto copy = std::make_shared<OneDriveFileInfoItem>(m_oneDriveId, m_extension);
    copy->copyRecordFields(*this);
    copy->m_md5Checksum = m_md5Checksum;
    copy->m_cTag = m_cTag;
    copy->m_name = m_name;
    copy->m_parentId = m_parentId;
    return copy;
}

QString OneDriveFileInfoItem::thumbnailHash() const {
    return oneDriveThumbnailHash(m_oneDriveId);
}

bool OneDriveFileInfoItem::updateBrowsingInfo(const OneDriveMetadata &metadata) {
    bool changed = false;
    if (m_parentId != metadata.parentIdentifier()) {
        m_parentId = metadata.parentIdentifier();
        changed = true;
    }
    if (!metadata.name().isEmpty() && m_name != metadata.name()) {
        m_name = metadata.name();
        changed = true;
    }
    return changed;
}

// ---- OneDriveFileInfoCache ----

OneDriveFileInfoCache::OneDriveFileInfoCache(const QString &fileName) : CloudIdFileInfoCache(fileName) {
    load();
}

OneDriveFileInfoCache::~OneDriveFileInfoCache() {
    flush();
}

QString OneDriveFileInfoCache::metadataKey(const OneDriveMetadata &metadata) {
    return metadata.oneDriveId();
}

OneDriveFileInfoItemPtr OneDriveFileInfoCache::updateNewFile(const QString &fileName,
                                                             const QString &parentId) {
    OneDriveMetadata metadata(makeNewOneDriveId(), QFileInfo(fileName).suffix());
    metadata.setName(fileName);
    metadata.setParentIdentifier(parentId);
    return update(metadata, QString());
}

OneDriveFileInfoItemPtr OneDriveFileInfoCache::update(const OneDriveMetadata &metadata,
                                                      const QString &localMd5) {
    if (metadata.oneDriveId().isEmpty() || metadata.extension().isEmpty()) {
        qWarning("trying to update file info cache using a zero length oneDriveId or extension.");
        return nullptr;
    }
    const QString key = normalizeKey(metadata.oneDriveId());
    OneDriveFileInfoItemPtr item = m_items.value(key);
    if (item && item->extension().compare(metadata.extension(), Qt::CaseInsensitive) != 0)
        return nullptr;
    if (!item) {
        item = std::make_shared<OneDriveFileInfoItem>(metadata.oneDriveId(), metadata.extension());
        if (!item->isValid()) {
            // The id or the extension could name something outside the cache folder.
            qWarning("ERROR: OneDriveFileInfoCache: item refused, its id or extension cannot name a cached "
                     "file: %s",
                     qPrintable(metadata.oneDriveId()));
            return nullptr;
        }
        m_items.insert(key, item);
    }
    item->setCTag(metadata.cTag());
    if (!localMd5.isNull())
        item->setMd5Checksum(localMd5);
    item->updateBrowsingInfo(metadata);
    changed();
    return item;
}

void OneDriveFileInfoCache::updateBrowsingInfoWithMetadata(
    const QList<std::shared_ptr<OneDriveMetadata>> &list) {
    beginUpdate();
    for (const auto &metadata : list) {
        if (!metadata)
            continue;
        const QString key = normalizeKey(metadata->oneDriveId());
        const OneDriveFileInfoItemPtr item = m_items.value(key);
        if (!item)
            continue;
        if (metadata->deleted()) {
            m_items.remove(key);
            changed();
        } else if (item->updateBrowsingInfo(*metadata)) {
            changed();
        }
    }
    endUpdate();
}

QList<OneDriveFileInfoItemPtr> OneDriveFileInfoCache::getFilesInFolder(const QString &folderId,
                                                                       bool newFilesOnly) const {
    QList<OneDriveFileInfoItemPtr> result;
    if (folderId.isEmpty())
        return result;
    for (const OneDriveFileInfoItemPtr &item : m_items) {
        if (!item->parentId().isEmpty() && item->parentId().compare(folderId, Qt::CaseInsensitive) == 0 &&
            (!newFilesOnly || item->isNew()))
            result.append(item);
    }
    return result;
}

OneDriveFileInfoItemPtr OneDriveFileInfoCache::findFileName(const QString &name,
                                                            const QString &folderId) const {
    for (const OneDriveFileInfoItemPtr &item : m_items) {
        if (item->parentId().compare(folderId, Qt::CaseInsensitive) == 0 &&
            item->name().compare(name, Qt::CaseInsensitive) == 0)
            return item;
    }
    return nullptr;
}

// ---- OneDriveFileInfoCacheFiler ----

namespace {

using OneDriveField = CloudIndexField<OneDriveFileInfoItem>;

// The attributes of a "file" in their order; id and extension make the record.
const OneDriveField oneDriveFields[] = {
    cloudKeyField<OneDriveFileInfoItem, &OneDriveFileInfoItem::oneDriveId>("id"),
    cloudKeyField<OneDriveFileInfoItem, &OneDriveFileInfoItem::extension>("ext"),
    cloudTextField<OneDriveFileInfoItem, &OneDriveFileInfoItem::md5Checksum,
                   &OneDriveFileInfoItem::setMd5Checksum>("md5"),
    cloudTextField<OneDriveFileInfoItem, &OneDriveFileInfoItem::cTag, &OneDriveFileInfoItem::setCTag>("ctag"),
    cloudAccessField<OneDriveFileInfoItem>(),
    cloudOfflineField<OneDriveFileInfoItem>(),
    cloudTextField<OneDriveFileInfoItem, &OneDriveFileInfoItem::name, &OneDriveFileInfoItem::setName>(
        "title"),
    cloudTextField<OneDriveFileInfoItem, &OneDriveFileInfoItem::parentId, &OneDriveFileInfoItem::setParentId>(
        "parent"),
};

} // namespace

bool OneDriveFileInfoCacheFiler::loadCacheFromData(const QByteArray &data) {
    return m_cache &&
           readCloudIndexElements(
               data, {"file-cache", true}, "file", nullptr, [this](const XmlElement &file) {
                   const QString id = file.attribute("id");
                   const QString extension = file.attribute("ext");
                   if (id.isEmpty() || extension.isEmpty())
                       return;
                   auto item = std::make_shared<OneDriveFileInfoItem>(id, extension);
                   if (!item->isValid()) {
                       qWarning(
                           "ERROR: OneDriveFileInfoCache: record skipped, its id or extension cannot name a "
                           "cached file: %s",
                           qPrintable(id));
                       return;
                   }
                   takeCloudIndexFields(*item, file, oneDriveFields);
                   m_cache->itemLoaded(item);
               });
}

QByteArray OneDriveFileInfoCacheFiler::buildDataFromCache() const {
    XmlDocument document("file-cache");
    XmlElement root = document.rootElement();
    addCloudIndexElements(root, "file", m_cache->itemsList(), oneDriveFields);
    return document.toData();
}

} // namespace quorvix
