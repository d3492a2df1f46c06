#include "clouds/gdrive/gdrive_file_info_cache.h"
#include "clouds/common/cloud_files.h"

#include "clouds/gdrive/gdrive_metadata.h"
#include "platform/xml_document.h"
#include "platform/xml_element.h"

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
    copy->m_md5Checksum = m_md5Checksum;
    copy->m_lastAccessed = m_lastAccessed;
    copy->m_offlineAvailable = m_offlineAvailable;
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

GDriveFileInfoCache::GDriveFileInfoCache(const QString &fileName)
    : m_fileName(fileName), m_batch([this] { return GDriveFileInfoCacheFiler::saveCache(this); }) {
    load();
}

GDriveFileInfoCache::~GDriveFileInfoCache() {
    m_batch.flush();
}

QString GDriveFileInfoCache::thumbnailHashForGDriveId(const QString &gdriveId) {
    return gdriveId.isEmpty() ? QString() : lowerHexOfUtf8(gdriveId);
}

void GDriveFileInfoCache::itemLoaded(const GDriveFileInfoItemPtr &item) {
    if (item)
        m_items.insert(normalizeKey(item->gdriveId()), item);
}

void GDriveFileInfoCache::load() {
    m_items.clear();
    GDriveFileInfoCacheFiler::loadCache(this);
    m_navigationItem.reset();
}

bool GDriveFileInfoCache::save() {
    return m_batch.save();
}

void GDriveFileInfoCache::changed() {
    m_folderIndexValid = false;
    m_batch.changed();
}

void GDriveFileInfoCache::clear() {
    m_items.clear();
    m_navigationItem.reset();
    m_batch.save();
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
            m_batch.setModified(true);
    }
    endUpdate();
}

void GDriveFileInfoCache::updateLastAccessed(const QString &gdriveId) {
    if (const GDriveFileInfoItemPtr item = get(gdriveId)) {
        item->setLastAccessed(Timestamp::now());
        changed();
    }
}

bool GDriveFileInfoCache::isOfflineAvailable(const QString &gdriveId) const {
    const GDriveFileInfoItemPtr item = get(gdriveId);
    return item && item->offlineAvailable();
}

void GDriveFileInfoCache::setOfflineAvailable(const QString &gdriveId, bool value) {
    const GDriveFileInfoItemPtr item = get(gdriveId);
    if (item && item->offlineAvailable() != value) {
        item->setOfflineAvailable(value);
        changed();
    }
}

void GDriveFileInfoCache::remove(const QString &gdriveId) {
    if (gdriveId.isNull())
        return;
    if (m_items.remove(normalizeKey(gdriveId)) > 0)
        changed();
}

GDriveFileInfoItemPtr GDriveFileInfoCache::get(const QString &gdriveId) const {
    return gdriveId.isNull() ? nullptr : m_items.value(normalizeKey(gdriveId));
}

GDriveFileInfoItemPtr GDriveFileInfoCache::getCopy(const QString &gdriveId) const {
    const GDriveFileInfoItemPtr item = get(gdriveId);
    return item ? item->makeCopy() : nullptr;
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

void GDriveFileInfoCache::unmarkAll() {
    for (const GDriveFileInfoItemPtr &item : std::as_const(m_items))
        item->setMarked(false);
}

QStringList GDriveFileInfoCache::getUnmarkedItemGDriveIds() const {
    QStringList ids;
    for (const GDriveFileInfoItemPtr &item : m_items) {
        if (!item->marked())
            ids << item->gdriveId();
    }
    return ids;
}

QStringList GDriveFileInfoCache::getUsedThumbnailHashes() const {
    QStringList hashes;
    hashes.reserve(m_items.size());
    for (const GDriveFileInfoItemPtr &item : m_items)
        hashes << item->thumbnailHash();
    return hashes;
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
        return item && item->parentId() == parentFolderId && item->name().compare(name, Qt::CaseInsensitive) == 0;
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

void GDriveFileInfoCache::assureNavigationInfo(const GDriveMetadata &metadata) {
    m_navigationItem.reset();
    if (metadata.gdriveId().isEmpty() || metadata.extension().isEmpty() || get(metadata.gdriveId()))
        return;
    m_navigationItem = std::make_shared<GDriveFileInfoItem>(metadata.gdriveId(), metadata.extension());
    m_navigationItem->updateBrowsingInfo(metadata);
}

GDriveFileInfoItemPtr GDriveFileInfoCache::getNavigationInfo(const QString &gdriveId) const {
    if (gdriveId.isEmpty())
        return nullptr;
    if (GDriveFileInfoItemPtr item = get(gdriveId))
        return item;
    return m_navigationItem;
}

// ---- GDriveFileInfoCacheFiler ----

bool GDriveFileInfoCacheFiler::loadCacheFromData(const QByteArray &data) {
    if (data.isEmpty() || !m_cache)
        return false;
    const XmlDocument document = XmlDocument::fromData(data);
    const XmlElement root = document.rootElement();
    if (root.isNull() || root.name().compare(QLatin1String("file-cache"), Qt::CaseInsensitive) != 0)
        return false;
    for (const XmlElement file : root.children("file")) {
        const QString id = file.attribute("id");
        const QString extension = file.attribute("ext");
        if (id.isEmpty() || extension.isEmpty())
            continue;
        auto item = std::make_shared<GDriveFileInfoItem>(id, extension);
        item->setMd5Checksum(file.attribute("md5"));
        const QString access = file.attribute("access");
        bool ok = false;
        const double seconds = access.trimmed().toDouble(&ok);
        if (!access.isNull() && ok)
            item->setLastAccessed(Timestamp::fromSecondsSinceReferenceDate(seconds));
        item->setOfflineAvailable(
            file.attribute("offline").compare(QLatin1String("true"), Qt::CaseInsensitive) == 0);
        item->setName(file.attribute("title"));
        item->setParentId(file.attribute("parent"));
        m_cache->itemLoaded(item);
    }
    return true;
}

QByteArray GDriveFileInfoCacheFiler::buildDataFromCache() const {
    XmlDocument document("file-cache");
    XmlElement root = document.rootElement();
    const auto set = [](XmlElement &element, const char *name, const QString &value) {
        if (!value.isEmpty())
            element.setAttribute(name, value);
    };
    for (const GDriveFileInfoItemPtr &item : m_cache->itemsList()) {
        XmlElement file = root.addChild("file");
        set(file, "id", item->gdriveId());
        set(file, "ext", item->extension());
        set(file, "md5", item->md5Checksum());
        if (!item->lastAccessed().isNull())
            file.setAttribute("access",
                              QString::asprintf("%f", item->lastAccessed().secondsSinceReferenceDate()));
        if (item->offlineAvailable())
            file.setAttribute("offline", QStringLiteral("true"));
        set(file, "title", item->name());
        set(file, "parent", item->parentId());
    }
    return document.toData();
}

void GDriveFileInfoCacheFiler::loadCache(GDriveFileInfoCache *cache) {
    if (!cache)
        return;
    const QByteArray data = readCloudIndexFile(cache->fileName());
    if (!data.isEmpty())
        GDriveFileInfoCacheFiler(cache).loadCacheFromData(data);
}

bool GDriveFileInfoCacheFiler::saveCache(GDriveFileInfoCache *cache) {
    if (!cache)
        return false;
    return writeCloudFileAtomically(cache->fileName(), GDriveFileInfoCacheFiler(cache).buildDataFromCache(),
                                    "GDriveFileInfoCacheFiler.saveCache");
}

} // namespace quorvix
