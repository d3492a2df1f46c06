#include "clouds/dropbox/dropbox_file_info_cache.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "platform/xml_document.h"
#include "platform/xml_element.h"
#include "platform/atomic_file.h"

namespace quorvix {

namespace {

// The index of a large Dropbox is a few megabytes; anything far larger is not ours.
constexpr qint64 maximumFileSize = 256 * 1024 * 1024;

QString withSlash(const QString &path) {
    return path.endsWith(QLatin1Char('/')) ? path : path + QLatin1Char('/');
}

QString parentFolder(const QString &path) {
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return slash > 0 ? path.left(slash) : QString();
}

Timestamp readDate(const XmlElement &element, const char *name) {
    const QString text = element.attribute(name);
    if (text.isNull())
        return Timestamp();
    bool ok = false;
    const double seconds = text.trimmed().toDouble(&ok);
    return ok ? Timestamp::fromSecondsSinceReferenceDate(seconds) : Timestamp();
}

} // namespace

// ---- DropboxFileInfoItem ----

DropboxFileInfoItem::DropboxFileInfoItem(const QString &path)
    : m_path(path), m_thumbnailHash(DropboxFileInfoCache::thumbnailHashForPath(path)) {}

bool DropboxFileInfoItem::isValid() const {
    return !m_path.isEmpty() && !m_rev.isEmpty() && (!m_localModified.isNull() || isNew());
}

std::shared_ptr<DropboxFileInfoItem> DropboxFileInfoItem::makeCopy() const {
    auto copy = std::make_shared<DropboxFileInfoItem>(m_path);
    copy->m_localModified = m_localModified;
    copy->m_lastAccessed = m_lastAccessed;
    copy->m_rev = m_rev;
    copy->m_offlineAvailable = m_offlineAvailable;
    copy->m_thumbnailHash = m_thumbnailHash;
    return copy;
}

// ---- DropboxFileInfoCache ----

DropboxFileInfoCache::DropboxFileInfoCache(const QString &fileName)
    : m_fileName(fileName), m_batch([this] { return DropboxFileInfoCacheFiler::saveCache(this); }) {
    load();
}

DropboxFileInfoCache::~DropboxFileInfoCache() {
    flush();
}

QString DropboxFileInfoCache::normalizeKey(const QString &path) {
    return path.toLower().normalized(QString::NormalizationForm_D);
}

void DropboxFileInfoCache::itemLoaded(const DropboxFileInfoItemPtr &item) {
    if (item)
        m_items.insert(normalizeKey(item->path()), item);
}

void DropboxFileInfoCache::load() {
    m_items.clear();
    DropboxFileInfoCacheFiler::loadCache(this);
}

bool DropboxFileInfoCache::save() {
    return m_batch.save();
}

void DropboxFileInfoCache::clear() {
    m_items.clear();
    save();
}

DropboxFileInfoItemPtr DropboxFileInfoCache::update(const QString &path, const Timestamp &localModified,
                                                    const Timestamp &lastAccessed, const QString &rev) {
    if (path.isNull())
        return nullptr;
    const QString key = normalizeKey(path);
    DropboxFileInfoItemPtr item = m_items.value(key);
    if (!item) {
        item = std::make_shared<DropboxFileInfoItem>(path);
        m_items.insert(key, item);
    }
    item->setLocalModified(localModified.isNull() ? Timestamp::now() : localModified);
    item->setRev(rev);
    if (!lastAccessed.isNull())
        item->setLastAccessed(lastAccessed);
    if (!item->isValid()) {
        m_items.remove(key);
        changed();
        return nullptr;
    }
    changed();
    return item;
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

void DropboxFileInfoCache::updateLastAccessed(const QString &path) {
    if (DropboxFileInfoItemPtr item = get(path)) {
        item->setLastAccessed(Timestamp::now());
        changed();
    }
}

bool DropboxFileInfoCache::isOfflineAvailable(const QString &path) const {
    const DropboxFileInfoItemPtr item = get(path);
    return item && item->offlineAvailable();
}

void DropboxFileInfoCache::setOfflineAvailable(const QString &path, bool value) {
    const DropboxFileInfoItemPtr item = get(path);
    if (item && item->offlineAvailable() != value) {
        item->setOfflineAvailable(value);
        changed();
    }
}

void DropboxFileInfoCache::remove(const QString &path) {
    if (path.isNull())
        return;
    if (m_items.remove(normalizeKey(path)) > 0)
        changed();
}

DropboxFileInfoItemPtr DropboxFileInfoCache::get(const QString &path) const {
    return path.isNull() ? nullptr : m_items.value(normalizeKey(path));
}

DropboxFileInfoItemPtr DropboxFileInfoCache::getCopy(const QString &path) const {
    const DropboxFileInfoItemPtr item = get(path);
    return item ? item->makeCopy() : nullptr;
}

void DropboxFileInfoCache::directoryRenamed(const QString &oldPath, const QString &newPath) {
    const QString oldPrefix = withSlash(normalizeKey(oldPath));
    const QString newFolder = withSlash(newPath);
    if (oldPrefix == normalizeKey(newFolder))
        return;
    QList<std::pair<QString, DropboxFileInfoItemPtr>> moved;
    for (auto it = m_items.cbegin(); it != m_items.cend(); ++it) {
        if (!it.key().startsWith(oldPrefix))
            continue;
        const DropboxFileInfoItemPtr &old = it.value();
        // The item's own path text with the old folder cut off, found ignoring case.
        const QString oldPathText = old->path();
        const QString oldFolderText = withSlash(oldPath);
        QString rest;
        if (oldPathText.startsWith(oldFolderText, Qt::CaseInsensitive))
            rest = oldPathText.mid(oldFolderText.size());
        else if (normalizeKey(oldPathText).startsWith(oldPrefix))
            rest = normalizeKey(oldPathText).mid(oldPrefix.size());
        auto item = std::make_shared<DropboxFileInfoItem>(newFolder + rest);
        item->setLocalModified(old->localModified());
        item->setLastAccessed(old->lastAccessed());
        item->setRev(old->rev());
        item->setOfflineAvailable(old->offlineAvailable());
        moved.append({it.key(), item});
    }
    for (const auto &[oldKey, item] : moved) {
        m_items.remove(oldKey);
        m_items.insert(normalizeKey(item->path()), item);
    }
    if (!moved.isEmpty())
        changed();
}

void DropboxFileInfoCache::directoryDeleted(const QString &path) {
    const QString prefix = normalizeKey(path) + QLatin1Char('/');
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

QList<DropboxFileInfoItemPtr> DropboxFileInfoCache::getNewFilesInDirectory(const QString &path) const {
    QList<DropboxFileInfoItemPtr> result;
    const QString folder = withSlash(path);
    for (const DropboxFileInfoItemPtr &item : m_items) {
        if (item->isNew() && withSlash(parentFolder(item->path())).compare(folder, Qt::CaseInsensitive) == 0)
            result.append(item);
    }
    return result;
}

void DropboxFileInfoCache::unmarkAll() {
    for (const DropboxFileInfoItemPtr &item : std::as_const(m_items))
        item->setMarked(false);
}

QStringList DropboxFileInfoCache::getUnmarkedItemPaths() const {
    QStringList paths;
    for (const DropboxFileInfoItemPtr &item : m_items) {
        if (!item->marked())
            paths << item->path();
    }
    return paths;
}

QStringList DropboxFileInfoCache::getUsedThumbnailHashes() const {
    QStringList hashes;
    hashes.reserve(m_items.size());
    for (const DropboxFileInfoItemPtr &item : m_items)
        hashes << item->thumbnailHash();
    return hashes;
}

QString DropboxFileInfoCache::thumbnailHashForPath(const QString &path) {
    return QString::fromLatin1(
        QCryptographicHash::hash(normalizeKey(path).toUtf8(), QCryptographicHash::Sha1).toHex());
}

// ---- DropboxFileInfoCacheFiler ----

namespace {

Timestamp dateOf(std::optional<QByteArrayView> value) {
    if (!value)
        return Timestamp();
    bool ok = false;
    const double seconds = value->trimmed().toDouble(&ok);
    return ok ? Timestamp::fromSecondsSinceReferenceDate(seconds) : Timestamp();
}

bool isTrue(std::optional<QByteArrayView> value) {
    return value && value->compare("true", Qt::CaseInsensitive) == 0;
}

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
        item->setLocalModified(dateOf(tag.attribute("modified")));
        item->setLastAccessed(dateOf(tag.attribute("access")));
        item->setOfflineAvailable(isTrue(tag.attribute("offline")));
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
    const XmlDocument document = XmlDocument::fromData(data);
    if (document.isNull())
        return;
    const XmlElement root = document.rootElement();
    if (root.isNull() || root.name().compare(QLatin1String("file-cache"), Qt::CaseInsensitive) != 0)
        return;
    for (const XmlElement file : root.children("file")) {
        const QString path = file.attribute("path");
        if (path.isNull())
            continue;
        auto item = std::make_shared<DropboxFileInfoItem>(path);
        item->setRev(file.attribute("rev"));
        item->setLocalModified(readDate(file, "modified"));
        item->setLastAccessed(readDate(file, "access"));
        item->setOfflineAvailable(
            file.attribute("offline").compare(QLatin1String("true"), Qt::CaseInsensitive) == 0);
        if (item->isValid())
            m_cache->itemLoaded(item);
    }
}

QByteArray DropboxFileInfoCacheFiler::buildDataFromCache() const {
    XmlDocument document("file-cache");
    XmlElement root = document.rootElement();
    const auto date = [](const Timestamp &t) {
        return QString::asprintf("%f", t.secondsSinceReferenceDate());
    };
    for (const DropboxFileInfoItemPtr &item : m_cache->itemsList()) {
        XmlElement file = root.addChild("file");
        if (!item->path().isEmpty())
            file.setAttribute("path", item->path());
        if (!item->localModified().isNull())
            file.setAttribute("modified", date(item->localModified()));
        if (!item->lastAccessed().isNull())
            file.setAttribute("access", date(item->lastAccessed()));
        if (item->offlineAvailable())
            file.setAttribute("offline", QStringLiteral("true"));
        if (!item->rev().isEmpty())
            file.setAttribute("rev", item->rev());
    }
    return document.toData();
}

void DropboxFileInfoCacheFiler::loadCache(DropboxFileInfoCache *cache) {
    if (!cache || cache->fileName().isEmpty())
        return;
    QFile file(cache->fileName());
    if (!file.exists() || file.size() > maximumFileSize || !file.open(QIODevice::ReadOnly))
        return;
    DropboxFileInfoCacheFiler(cache).loadCacheFromData(file.readAll());
}

bool DropboxFileInfoCacheFiler::saveCache(DropboxFileInfoCache *cache) {
    if (!cache || cache->fileName().isEmpty())
        return false;
    const QByteArray data = DropboxFileInfoCacheFiler(cache).buildDataFromCache();
    if (data.isEmpty())
        return false;
    QDir().mkpath(QFileInfo(cache->fileName()).absolutePath());
    QString reason;
    if (!writeFileAtomically(cache->fileName(), data, &reason)) {
        qWarning("DropboxFileInfoCacheFiler.saveCache: %s", qPrintable(reason));
        return false;
    }
    return true;
}

} // namespace quorvix
