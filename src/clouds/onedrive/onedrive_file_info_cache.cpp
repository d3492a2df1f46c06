#include "clouds/onedrive/onedrive_file_info_cache.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "clouds/onedrive/onedrive_ids.h"
#include "clouds/onedrive/onedrive_metadata.h"
#include "platform/quorvix_error.h"
#include "platform/xml_document.h"
#include "platform/xml_element.h"
#include "store/store_files.h"

namespace quorvix {

namespace {

// The index of a large drive is a few megabytes; anything far larger is not ours.
constexpr qint64 MaximumFileSize = 256 * 1024 * 1024;

} // namespace

// ---- OneDriveFileInfoItem ----

OneDriveFileInfoItem::OneDriveFileInfoItem(const QString &oneDriveId, const QString &extension)
    : m_cacheFileName(oneDriveCacheFileName(oneDriveId, extension)), m_isNew(isNewOneDriveId(oneDriveId)),
      m_itemType(extensionToItemType(extension)), m_oneDriveId(oneDriveId), m_extension(extension) {}

OneDriveFileInfoItemPtr OneDriveFileInfoItem::makeCopy() const {
    auto copy = std::make_shared<OneDriveFileInfoItem>(m_oneDriveId, m_extension);
    copy->m_md5Checksum = m_md5Checksum;
    copy->m_cTag = m_cTag;
    copy->m_lastAccessed = m_lastAccessed;
    copy->m_offlineAvailable = m_offlineAvailable;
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

OneDriveFileInfoCache::OneDriveFileInfoCache(const QString &fileName)
    : m_fileName(fileName), m_batch([this] { return OneDriveFileInfoCacheFiler::saveCache(this); }) {
    load();
}

OneDriveFileInfoCache::~OneDriveFileInfoCache() {
    flush();
}

void OneDriveFileInfoCache::itemLoaded(const OneDriveFileInfoItemPtr &item) {
    if (item)
        m_items.insert(normalizeKey(item->oneDriveId()), item);
}

void OneDriveFileInfoCache::load() {
    m_items.clear();
    m_navigationItem.reset();
    OneDriveFileInfoCacheFiler::loadCache(this);
}

bool OneDriveFileInfoCache::save() {
    return m_batch.save();
}

void OneDriveFileInfoCache::clear() {
    m_items.clear();
    m_navigationItem.reset();
    save();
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

void OneDriveFileInfoCache::updateLastAccessed(const QString &id) {
    if (const OneDriveFileInfoItemPtr item = get(id)) {
        item->setLastAccessed(Timestamp::now());
        changed();
    }
}

bool OneDriveFileInfoCache::isOfflineAvailable(const QString &id) const {
    const OneDriveFileInfoItemPtr item = get(id);
    return item && item->offlineAvailable();
}

void OneDriveFileInfoCache::setOfflineAvailable(const QString &id, bool value) {
    const OneDriveFileInfoItemPtr item = get(id);
    if (item && item->offlineAvailable() != value) {
        item->setOfflineAvailable(value);
        changed();
    }
}

void OneDriveFileInfoCache::remove(const QString &id) {
    if (!id.isEmpty() && m_items.remove(normalizeKey(id)) > 0)
        changed();
}

OneDriveFileInfoItemPtr OneDriveFileInfoCache::get(const QString &id) const {
    return id.isEmpty() ? nullptr : m_items.value(normalizeKey(id));
}

OneDriveFileInfoItemPtr OneDriveFileInfoCache::getCopy(const QString &id) const {
    const OneDriveFileInfoItemPtr item = get(id);
    return item ? item->makeCopy() : nullptr;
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

void OneDriveFileInfoCache::unmarkAll() {
    for (const OneDriveFileInfoItemPtr &item : std::as_const(m_items))
        item->setMarked(false);
}

QStringList OneDriveFileInfoCache::getUnmarkedItemOneDriveIds() const {
    QStringList ids;
    for (const OneDriveFileInfoItemPtr &item : m_items) {
        if (!item->marked())
            ids << item->oneDriveId();
    }
    return ids;
}

QStringList OneDriveFileInfoCache::getUsedThumbnailHashes() const {
    QStringList hashes;
    hashes.reserve(m_items.size());
    for (const OneDriveFileInfoItemPtr &item : m_items)
        hashes << item->thumbnailHash();
    return hashes;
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

void OneDriveFileInfoCache::assureNavigationInfo(const OneDriveMetadata &metadata) {
    m_navigationItem.reset();
    if (metadata.oneDriveId().isEmpty() || metadata.extension().isEmpty() || get(metadata.oneDriveId()))
        return;
    auto item = std::make_shared<OneDriveFileInfoItem>(metadata.oneDriveId(), metadata.extension());
    item->updateBrowsingInfo(metadata);
    m_navigationItem = item;
}

OneDriveFileInfoItemPtr OneDriveFileInfoCache::getNavigationInfo(const QString &id) const {
    if (id.isEmpty())
        return nullptr;
    if (OneDriveFileInfoItemPtr item = get(id))
        return item;
    return m_navigationItem;
}

// ---- OneDriveFileInfoCacheFiler ----

bool OneDriveFileInfoCacheFiler::loadCacheFromData(const QByteArray &data) {
    if (!m_cache)
        return false;
    const XmlDocument document = XmlDocument::fromData(data);
    if (document.isNull())
        return false;
    const XmlElement root = document.rootElement();
    if (root.isNull() || root.localName().compare(QLatin1String("file-cache"), Qt::CaseInsensitive) != 0)
        return false;
    for (const XmlElement file : root.children("file")) {
        const QString id = file.attribute("id");
        const QString extension = file.attribute("ext");
        if (id.isEmpty() || extension.isEmpty())
            continue;
        auto item = std::make_shared<OneDriveFileInfoItem>(id, extension);
        if (!item->isValid()) {
            qWarning("ERROR: OneDriveFileInfoCache: record skipped, its id or extension cannot name a cached "
                     "file: %s",
                     qPrintable(id));
            continue;
        }
        item->setMd5Checksum(file.attribute("md5"));
        item->setCTag(file.attribute("ctag"));
        bool ok = false;
        const double seconds = file.attribute("access").trimmed().toDouble(&ok);
        if (ok)
            item->setLastAccessed(Timestamp::fromSecondsSinceReferenceDate(seconds));
        item->setOfflineAvailable(
            file.attribute("offline").compare(QLatin1String("true"), Qt::CaseInsensitive) == 0);
        item->setName(file.attribute("title"));
        item->setParentId(file.attribute("parent"));
        m_cache->itemLoaded(item);
    }
    return true;
}

QByteArray OneDriveFileInfoCacheFiler::buildDataFromCache() const {
    XmlDocument document("file-cache");
    XmlElement root = document.rootElement();
    const auto addString = [](XmlElement &element, const char *name, const QString &value) {
        if (!value.isEmpty())
            element.setAttribute(name, value);
    };
    for (const OneDriveFileInfoItemPtr &item : m_cache->itemsList()) {
        XmlElement file = root.addChild("file");
        addString(file, "id", item->oneDriveId());
        addString(file, "ext", item->extension());
        addString(file, "md5", item->md5Checksum());
        addString(file, "ctag", item->cTag());
        if (!item->lastAccessed().isNull())
            file.setAttribute("access",
                              QString::asprintf("%f", item->lastAccessed().secondsSinceReferenceDate()));
        if (item->offlineAvailable())
            file.setAttribute("offline", QStringLiteral("true"));
        addString(file, "title", item->name());
        addString(file, "parent", item->parentId());
    }
    return document.toData();
}

void OneDriveFileInfoCacheFiler::loadCache(OneDriveFileInfoCache *cache) {
    if (!cache || cache->fileName().isEmpty())
        return;
    QFile file(cache->fileName());
    if (!file.exists() || file.size() > MaximumFileSize || !file.open(QIODevice::ReadOnly))
        return;
    OneDriveFileInfoCacheFiler(cache).loadCacheFromData(file.readAll());
}

bool OneDriveFileInfoCacheFiler::saveCache(OneDriveFileInfoCache *cache) {
    if (!cache || cache->fileName().isEmpty())
        return false;
    const QByteArray data = OneDriveFileInfoCacheFiler(cache).buildDataFromCache();
    if (data.isEmpty())
        return false;
    QDir().mkpath(QFileInfo(cache->fileName()).absolutePath());
    QuorvixError error;
    if (!writeStoreFileAtomically(cache->fileName(), data, &error)) {
        qWarning("OneDriveFileInfoCacheFiler.saveCache: %s", qPrintable(error.failureReason));
        return false;
    }
    return true;
}

} // namespace quorvix
