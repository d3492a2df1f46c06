#include "clouds/gdrive/gdrive_file_info_cache.h"

#include "clouds/gdrive/gdrive_metadata.h"

namespace quorvix {

namespace {

QString lowerHexOfUtf8(const QString &text) {
    return QString::fromLatin1(text.toUtf8().toHex());
}

int hexDigit(QChar c) {
    const ushort u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    return -1;
}

} // namespace

// ---- GDriveFileInfoItem ----

GDriveFileInfoItem::GDriveFileInfoItem(const QString &gdriveId, const QString &extension)
    : m_cacheFileName(cacheFileNameFor(gdriveId, extension)), m_itemType(extensionToItemType(extension)),
      m_gdriveId(gdriveId), m_extension(extension) {}

bool GDriveFileInfoItem::isSafeExtension(const QString &extension) {
    if (extension.isEmpty() || extension.size() > 16)
        return false;
    for (const QChar c : extension) {
        const ushort u = c.unicode();
        if (!((u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9')))
            return false;
    }
    return true;
}

QString GDriveFileInfoItem::cacheFileNameFor(const QString &gdriveId, const QString &extension) {
    if (gdriveId.isEmpty())
        return QString();
    const QString hex = lowerHexOfUtf8(gdriveId);
    return isSafeExtension(extension) ? hex + QLatin1Char('.') + extension : hex;
}

QString GDriveFileInfoItem::gdriveIdForCacheFileName(const QString &fileName) {
    const QString stem = fileName.section(QLatin1Char('.'), 0, 0);
    QByteArray bytes;
    bytes.reserve(stem.size() / 2);
    for (qsizetype i = 0; i + 1 < stem.size(); i += 2) {
        const int high = hexDigit(stem.at(i));
        const int low = hexDigit(stem.at(i + 1));
        if (high < 0 || low < 0)
            return QString();
        const char byte = char(high * 16 + low);
        // The id is ASCII text.
        if (uchar(byte) >= 0x80)
            return QString();
        bytes.append(byte);
    }
    return QString::fromLatin1(bytes);
}

std::shared_ptr<GDriveFileInfoItem> GDriveFileInfoItem::makeCopy() const {
    auto copy = std::make_shared<GDriveFileInfoItem>(m_gdriveId, m_extension);
    copy->copyRecordFields(*this);
    copy->m_md5Checksum = m_md5Checksum;
    copy->m_name = m_name;
    copy->m_parentId = m_parentId;
    return copy;
}

QString GDriveFileInfoItem::thumbnailHash() const {
    return GDriveFileInfoCache::thumbnailHashForGDriveId(m_gdriveId);
}

bool GDriveFileInfoItem::updateBrowsingInfo(const GDriveMetadata &metadata) {
    bool changed = false;
    // A null value differs from a text and replaces it.
    const auto differs = [](const QString &a, const QString &b) {
        return a != b || a.isNull() != b.isNull();
    };
    if (differs(m_parentId, metadata.parentIdentifier())) {
        m_parentId = metadata.parentIdentifier();
        changed = true;
    }
    if (differs(m_name, metadata.name())) {
        m_name = metadata.name();
        changed = true;
    }
    return changed;
}

// ---- GDriveFileInfoCache ----

GDriveFileInfoCache::GDriveFileInfoCache(const QString &fileName) : CloudIdFileInfoCache(fileName) {
    load();
}

GDriveFileInfoCache::~GDriveFileInfoCache() {
    flush();
}

QString GDriveFileInfoCache::thumbnailHashForGDriveId(const QString &gdriveId) {
    return gdriveId.isEmpty() ? QString() : lowerHexOfUtf8(gdriveId);
}

QString GDriveFileInfoCache::metadataKey(const GDriveMetadata &metadata) {
    return metadata.gdriveId();
}

void GDriveFileInfoCache::changed() {
    m_folderIndexValid = false;
    CloudFileInfoCache::changed();
}

GDriveFileInfoItemPtr GDriveFileInfoCache::update(const GDriveMetadata &metadata) {
    if (metadata.gdriveId().isEmpty() || metadata.extension().isEmpty()) {
        qWarning("trying to update file info cache using a zero length gdriveId or extension.");
        return nullptr;
    }
    const QString key = normalizeKey(metadata.gdriveId());
    GDriveFileInfoItemPtr item = m_items.value(key);
    if (item) {
        // A record keeps its extension, and with it its cache file name.
        if (item->extension().compare(metadata.extension(), Qt::CaseInsensitive) != 0)
            return nullptr;
    } else {
        item = std::make_shared<GDriveFileInfoItem>(metadata.gdriveId(), metadata.extension());
        m_items.insert(key, item);
    }
    item->setMd5Checksum(metadata.md5Checksum());
    item->updateBrowsingInfo(metadata);
    changed();
    return item;
}

void GDriveFileInfoCache::updateBrowsingInfoWithMetadata(const QList<GDriveMetadata> &metadata) {
    m_folderIndexValid = false;
    beginUpdate();
    for (const GDriveMetadata &entry : metadata) {
        const GDriveFileInfoItemPtr item = get(entry.gdriveId());
        if (item && !entry.deleted() && item->updateBrowsingInfo(entry))
            batch().setModified(true);
    }
    endUpdate();
}

QList<GDriveFileInfoItemPtr> GDriveFileInfoCache::getFilesInFolder(const QString &folderId,
                                                                   bool newFilesOnly) const {
    QList<GDriveFileInfoItemPtr> result;
    for (const GDriveFileInfoItemPtr &item : m_items) {
        if (item->parentId() == folderId && !item->parentId().isNull() && (!newFilesOnly || item->isNew()))
            result << item;
    }
    return result;
}

QList<GDriveFileInfoItemPtr> GDriveFileInfoCache::getFilesSharedWithMe() const {
    QList<GDriveFileInfoItemPtr> result;
    for (const GDriveFileInfoItemPtr &item : m_items) {
        if (item->parentId().isNull())
            result << item;
    }
    return result;
}

const QHash<QString, QList<std::weak_ptr<GDriveFileInfoItem>>> &GDriveFileInfoCache::folderIndex() const {
    if (!m_folderIndexValid || m_folderIndexCount != m_items.size()) {
        m_folderIndex.clear();
        for (const GDriveFileInfoItemPtr &item : m_items)
            m_folderIndex[item->parentId()].append(item);
        m_folderIndexValid = true;
        m_folderIndexCount = m_items.size();
    }
    return m_folderIndex;
}

GDriveFileInfoItemPtr GDriveFileInfoCache::findFileName(const QString &name,
                                                        const QString &parentFolderId) const {
    const auto matches = [&](const GDriveFileInfoItemPtr &item) {
        return item && item->parentId() == parentFolderId &&
               item->name().compare(name, Qt::CaseInsensitive) == 0;
    };
    const auto records = folderIndex().constFind(parentFolderId);
    if (records != m_folderIndex.cend()) {
        for (const std::weak_ptr<GDriveFileInfoItem> &record : *records) {
            const GDriveFileInfoItemPtr item = record.lock();
            if (!matches(item))
                continue;
            const auto known = m_items.constFind(item->gdriveId());
            if (known != m_items.cend() && known->get() == item.get())
                return item;
        }
    }
    // The index may miss a change made to a record directly.
    for (const GDriveFileInfoItemPtr &item : m_items) {
        if (matches(item)) {
            m_folderIndexValid = false;
            return item;
        }
    }
    return nullptr;
}

// ---- GDriveFileInfoCacheFiler ----

namespace {

using GDriveField = CloudIndexField<GDriveFileInfoItem>;

// The attributes of a "file" in their order; id and extension make the record.
const GDriveField gdriveFields[] = {
    cloudKeyField<GDriveFileInfoItem, &GDriveFileInfoItem::gdriveId>("id"),
    cloudKeyField<GDriveFileInfoItem, &GDriveFileInfoItem::extension>("ext"),
    cloudTextField<GDriveFileInfoItem, &GDriveFileInfoItem::md5Checksum, &GDriveFileInfoItem::setMd5Checksum>(
        "md5"),
    cloudAccessField<GDriveFileInfoItem>(),
    cloudOfflineField<GDriveFileInfoItem>(),
    cloudTextField<GDriveFileInfoItem, &GDriveFileInfoItem::name, &GDriveFileInfoItem::setName>("title"),
    cloudTextField<GDriveFileInfoItem, &GDriveFileInfoItem::parentId, &GDriveFileInfoItem::setParentId>(
        "parent"),
};

} // namespace

bool GDriveFileInfoCacheFiler::loadCacheFromData(const QByteArray &data) {
    return m_cache &&
           readCloudIndexElements(data, {"file-cache"}, "file", nullptr, [this](const XmlElement &file) {
               const QString id = file.attribute("id");
               const QString extension = file.attribute("ext");
               if (id.isEmpty() || extension.isEmpty())
                   return;
               auto item = std::make_shared<GDriveFileInfoItem>(id, extension);
               takeCloudIndexFields(*item, file, gdriveFields);
               m_cache->itemLoaded(item);
           });
}

QByteArray GDriveFileInfoCacheFiler::buildDataFromCache() const {
    XmlDocument document("file-cache");
    XmlElement root = document.rootElement();
    addCloudIndexElements(root, "file", m_cache->itemsList(), gdriveFields);
    return document.toData();
}

} // namespace quorvix
