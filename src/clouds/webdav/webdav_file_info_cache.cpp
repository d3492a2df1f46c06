#include "clouds/webdav/webdav_file_info_cache.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "clouds/webdav/webdav_cache_path_codec.h"
#include "model/image_utilities.h"
#include "platform/atomic_file.h"
#include "platform/timestamp.h"
#include "platform/xml_document.h"
#include "platform/xml_element.h"

namespace quorvix {

namespace {

// An index of many thousand files is a few megabytes; anything far larger is not ours.
constexpr qint64 maximumFileSize = 256 * 1024 * 1024;

QString withSlash(const QString &path) {
    return path.endsWith(QLatin1Char('/')) ? path : path + QLatin1Char('/');
}

QString parentFolder(const QString &path) {
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return slash > 0 ? path.left(slash) : QStringLiteral("/");
}

} // namespace

// ---- WebDAVFileInfoItem ----

WebDAVFileInfoItem::WebDAVFileInfoItem(const QString &path)
    : m_path(path), m_thumbnailHash(WebDAVFileInfoCache::thumbnailHashForFileId(path)) {}

WebDAVFileInfoItemPtr WebDAVFileInfoItem::makeCopy() const {
    auto copy = std::make_shared<WebDAVFileInfoItem>(*this);
    copy->m_marked = false;
    return copy;
}

// ---- WebDAVFileInfoCache ----

WebDAVFileInfoCache::WebDAVFileInfoCache(const QString &fileName)
    : m_fileName(fileName), m_batch([this] { return WebDAVFileInfoCacheFiler::saveCache(this); }) {
    load();
    checkWebDAVCachePathCodecTable();
}

WebDAVFileInfoCache::~WebDAVFileInfoCache() {
    flush();
}

QString WebDAVFileInfoCache::normalizeKey(const QString &path) {
    return path.normalized(QString::NormalizationForm_C);
}

void WebDAVFileInfoCache::itemLoaded(const WebDAVFileInfoItemPtr &item) {
    if (item)
        m_items.insert(normalizeKey(item->path()), item);
}

void WebDAVFileInfoCache::load() {
    m_items.clear();
    WebDAVFileInfoCacheFiler::loadCache(this);
}

bool WebDAVFileInfoCache::save() {
    return m_batch.save();
}

void WebDAVFileInfoCache::clear() {
    m_items.clear();
    save();
}

WebDAVFileInfoItemPtr WebDAVFileInfoCache::update(const QString &path, const QString &md5Checksum,
                                                  const QString &eTag, const QDateTime &lastAccessed) {
    if (path.isEmpty())
        return nullptr;
    const QString key = normalizeKey(path);
    WebDAVFileInfoItemPtr item = m_items.value(key);
    if (!item) {
        item = std::make_shared<WebDAVFileInfoItem>(path);
        m_items.insert(key, item);
    }
    item->setMd5Checksum(md5Checksum);
    item->setETag(eTag);
    if (lastAccessed.isValid())
        item->setLastAccessed(lastAccessed);
    if (!item->isValid()) {
        m_items.remove(key);
        changed();
        return nullptr;
    }
    changed();
    return item;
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
    const QString oldKey = normalizeKey(withSlash(oldPath));
    const QString newFolder = withSlash(newPath);
    if (oldKey == normalizeKey(newFolder))
        return;
    QList<std::pair<QString, WebDAVFileInfoItemPtr>> moved;
    for (auto it = m_items.cbegin(); it != m_items.cend(); ++it) {
        if (!it.key().startsWith(oldKey))
            continue;
        const WebDAVFileInfoItemPtr &old = it.value();
        // The rest of the record's own spelling after the folder.
        const QString oldText = old->path();
        const QString rest = oldText.startsWith(withSlash(oldPath)) ? oldText.mid(withSlash(oldPath).size())
                                                                    : it.key().mid(oldKey.size());
        auto item = std::make_shared<WebDAVFileInfoItem>(newFolder + rest);
        item->setMd5Checksum(old->md5Checksum());
        item->setETag(old->eTag());
        item->setLastAccessed(old->lastAccessed());
        item->setOfflineAvailable(old->offlineAvailable());
        moved.append({it.key(), item});
    }
    for (const auto &[oldItemKey, item] : moved)
        m_items.remove(oldItemKey);
    for (const auto &[oldItemKey, item] : moved)
        m_items.insert(normalizeKey(item->path()), item);
    if (!moved.isEmpty())
        changed();
}

void WebDAVFileInfoCache::directoryDeleted(const QString &path) {
    const QString prefix = normalizeKey(withSlash(path));
    bool removed = false;
    for (auto it = m_items.begin(); it != m_items.end();) {
        if (it.key().startsWith(prefix)) {
            it = m_items.erase(it);
            removed = true;
        } else {
            ++it;
        }
    }
    if (removed)
        changed();
}

void WebDAVFileInfoCache::updateLastAccessed(const QString &path) {
    if (WebDAVFileInfoItemPtr item = get(path)) {
        item->setLastAccessed(QDateTime::currentDateTimeUtc());
        changed();
    }
}

bool WebDAVFileInfoCache::isOfflineAvailable(const QString &path) const {
    const WebDAVFileInfoItemPtr item = get(path);
    return item && item->offlineAvailable();
}

void WebDAVFileInfoCache::setOfflineAvailable(const QString &path, bool value) {
    const WebDAVFileInfoItemPtr item = get(path);
    if (item && item->offlineAvailable() != value) {
        item->setOfflineAvailable(value);
        changed();
    }
}

void WebDAVFileInfoCache::remove(const QString &path) {
    if (!path.isEmpty() && m_items.remove(normalizeKey(path)) > 0)
        changed();
}

WebDAVFileInfoItemPtr WebDAVFileInfoCache::get(const QString &path) const {
    return path.isEmpty() ? nullptr : m_items.value(normalizeKey(path));
}

WebDAVFileInfoItemPtr WebDAVFileInfoCache::getCopy(const QString &path) const {
    const WebDAVFileInfoItemPtr item = get(path);
    return item ? item->makeCopy() : nullptr;
}

QList<WebDAVFileInfoItemPtr> WebDAVFileInfoCache::getNewFilesInDirectory(const QString &path) const {
    QList<WebDAVFileInfoItemPtr> result;
    const QString folder = withSlash(path);
    for (const WebDAVFileInfoItemPtr &item : m_items) {
        if (item->isNew() && withSlash(parentFolder(item->path())) == folder)
            result.append(item);
    }
    return result;
}

void WebDAVFileInfoCache::unmarkAll() {
    for (const WebDAVFileInfoItemPtr &item : std::as_const(m_items))
        item->setMarked(false);
}

QStringList WebDAVFileInfoCache::getUnmarkedItemPaths() const {
    QStringList paths;
    for (const WebDAVFileInfoItemPtr &item : m_items) {
        if (!item->marked())
            paths << item->path();
    }
    return paths;
}

QStringList WebDAVFileInfoCache::getUsedThumbnailHashes() const {
    QStringList hashes;
    hashes.reserve(m_items.size());
    for (const WebDAVFileInfoItemPtr &item : m_items)
        hashes << item->thumbnailHash();
    return hashes;
}

QString WebDAVFileInfoCache::thumbnailHashForFileId(const QString &path) {
    return QString::fromLatin1(
        QCryptographicHash::hash(path.normalized(QString::NormalizationForm_D).toUtf8(),
                                 QCryptographicHash::Sha1)
            .toHex());
}

// ---- WebDAVFileInfoCacheFiler ----

bool WebDAVFileInfoCacheFiler::loadCacheFromData(const QByteArray &data) {
    if (data.isEmpty() || !m_cache)
        return false;
    const XmlDocument document = XmlDocument::fromData(data);
    if (document.isNull())
        return false;
    const XmlElement root = document.rootElement();
    if (root.isNull() || root.localName().compare(QLatin1String("file-cache"), Qt::CaseInsensitive) != 0)
        return false;
    for (const XmlElement file : root.children("file")) {
        const QString path = file.attribute("path");
        if (path.isNull())
            continue;
        auto item = std::make_shared<WebDAVFileInfoItem>(path);
        item->setMd5Checksum(file.attribute("md5"));
        item->setETag(file.attribute("etag"));
        bool ok = false;
        const double seconds = file.attribute("access").trimmed().toDouble(&ok);
        if (ok)
            item->setLastAccessed(Timestamp::fromSecondsSinceReferenceDate(seconds).toDateTime());
        item->setOfflineAvailable(
            file.attribute("offline").compare(QLatin1String("true"), Qt::CaseInsensitive) == 0);
        if (item->isValid())
            m_cache->itemLoaded(item);
    }
    return true;
}

QByteArray WebDAVFileInfoCacheFiler::buildDataFromCache() const {
    XmlDocument document("file-cache");
    XmlElement root = document.rootElement();
    for (const WebDAVFileInfoItemPtr &item : m_cache->itemsList()) {
        XmlElement file = root.addChild("file");
        const auto addString = [&file](const char *name, const QString &value) {
            if (!value.isEmpty())
                file.setAttribute(name, value);
        };
        addString("path", item->path());
        addString("md5", item->md5Checksum());
        addString("etag", item->eTag());
        if (item->lastAccessed().isValid())
            file.setAttribute(
                "access",
                QString::asprintf("%f",
                                  Timestamp::fromDateTime(item->lastAccessed()).secondsSinceReferenceDate()));
        if (item->offlineAvailable())
            file.setAttribute("offline", QStringLiteral("true"));
    }
    return document.toData();
}

void WebDAVFileInfoCacheFiler::loadCache(WebDAVFileInfoCache *cache) {
    if (!cache || cache->fileName().isEmpty())
        return;
    QFile file(cache->fileName());
    if (!file.exists() || file.size() > maximumFileSize || !file.open(QIODevice::ReadOnly))
        return;
    WebDAVFileInfoCacheFiler(cache).loadCacheFromData(file.readAll());
}

bool WebDAVFileInfoCacheFiler::saveCache(WebDAVFileInfoCache *cache) {
    if (!cache || cache->fileName().isEmpty())
        return false;
    const QByteArray data = WebDAVFileInfoCacheFiler(cache).buildDataFromCache();
    if (data.isEmpty())
        return false;
    QDir().mkpath(QFileInfo(cache->fileName()).absolutePath());
    if (!writeFileAtomically(cache->fileName(), data)) {
        qWarning("WebDAVFileInfoCacheFiler.saveCache: %s not written", qPrintable(cache->fileName()));
        return false;
    }
    return true;
}

} // namespace quorvix
