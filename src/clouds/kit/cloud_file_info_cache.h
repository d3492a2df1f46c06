#pragma once

#include <QCryptographicHash>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <utility>

#include "clouds/common/cloud_index_batch.h"
#include "clouds/kit/cloud_keyed_store.h"
#include "platform/timestamp.h"
#include "store/cloud/file_list_item.h"

namespace quorvix {

// What every cloud's file record keeps besides its own fields: the last
// access (a `Timestamp` or a `QDateTime`), the offline flag and the sweep's mark.
template <typename Date> class CloudFileInfoRecord {
public:
    Date lastAccessed() const { return m_lastAccessed; }
    void setLastAccessed(const Date &date) { m_lastAccessed = date; }
    bool offlineAvailable() const { return m_offlineAvailable; }
    void setOfflineAvailable(bool value) { m_offlineAvailable = value; }
    // Scratch mark of the cache manager's sweep; not stored.
    bool marked() const { return m_marked; }
    void setMarked(bool value) { m_marked = value; }
    // What a new map's first upload left on the server when the server did
    // not keep it whole: the item it made (where items have ids) and that
    // item's version; empty when nothing is remembered. Stored with the
    // record, so that the map's next upload replaces that file after a
    // restart as well.
    QString unkeptItemId() const { return m_unkeptItemId; }
    void setUnkeptItemId(const QString &id) { m_unkeptItemId = id; }
    QString unkeptVersion() const { return m_unkeptVersion; }
    void setUnkeptVersion(const QString &version) { m_unkeptVersion = version; }

protected:
    Date m_lastAccessed{};
    bool m_offlineAvailable = false;
    bool m_marked = false;
    QString m_unkeptItemId;
    QString m_unkeptVersion;
};

// The record of a cloud whose index is keyed by paths: the path (whose
// spelling may change) and the thumbnail hash made from the first one.
template <typename Date> class CloudPathFileInfoRecord : public CloudFileInfoRecord<Date> {
public:
    QString path() const { return m_path; }
    QString cacheKey() const { return m_path; }
    // The path changes; the thumbnail hash stays the one of the first path.
    void setPath(const QString &path) { m_path = path; }
    QString thumbnailHash() const { return m_thumbnailHash; }
    // Takes the path and thumbnail hash of a record made for another path.
    void takePathOf(const CloudPathFileInfoRecord &other) {
        m_path = other.m_path;
        m_thumbnailHash = other.m_thumbnailHash;
    }

protected:
    CloudPathFileInfoRecord(const QString &path, const QString &thumbnailHash)
        : m_path(path), m_thumbnailHash(thumbnailHash) {}

private:
    QString m_path;
    QString m_thumbnailHash;
};

// The record of a cloud whose index is keyed by item ids: the id and
// extension it was made with, the local copy's file name and item type that
// follow from them, the MD5 of the copy at the last transfer, and the name and
// parent that serve offline listings and links.
class CloudIdFileInfoRecord : public CloudFileInfoRecord<Timestamp> {
public:
    // A record whose id or extension could name nothing in the cache folder has no file name.
    bool isValid() const { return !m_cacheFileName.isEmpty(); }
    QString cacheKey() const { return m_id; }
    QString extension() const { return m_extension; }
    QString cacheFileName() const { return m_cacheFileName; }
    FileListItemType itemType() const { return m_itemType; }
    QString md5Checksum() const { return m_md5Checksum; }
    void setMd5Checksum(const QString &md5) { m_md5Checksum = md5; }
    QString name() const { return m_name; }
    void setName(const QString &name) { m_name = name; }
    QString parentId() const { return m_parentId; }
    void setParentId(const QString &parentId) { m_parentId = parentId; }

protected:
    // The parent and the name an answer of the file gives, each taken where
    // it is no `same` text (the name only where `nameGiven` says the answer
    // has one); true when either changed.
    template <typename Metadata, typename Same, typename NameGiven>
    bool takeNameAndParent(const Metadata &metadata, Same same, NameGiven nameGiven) {
        const bool parentChanged = !same(m_parentId, metadata.parentIdentifier());
        if (parentChanged)
            m_parentId = metadata.parentIdentifier();
        const bool nameChanged = nameGiven(metadata.name()) && !same(m_name, metadata.name());
        if (nameChanged)
            m_name = metadata.name();
        return parentChanged || nameChanged;
    }

    CloudIdFileInfoRecord(const QString &id, const QString &extension, const QString &cacheFileName)
        : m_id(id), m_cacheFileName(cacheFileName), m_itemType(extensionToItemType(extension)),
          m_extension(extension) {}

    QString m_id;

private:
    QString m_cacheFileName;
    FileListItemType m_itemType;
    QString m_extension;
    QString m_md5Checksum;
    QString m_name;
    QString m_parentId;
};

// The thumbnail hash of a path-keyed record: the lower-case hexadecimal
// SHA-1 of the UTF-8 of the path in the service's form for it.
inline QString cloudPathThumbnailHash(const QString &path) {
    return QString::fromLatin1(QCryptographicHash::hash(path.toUtf8(), QCryptographicHash::Sha1).toHex());
}

// The path with one trailing "/".
inline QString cloudPathWithSlash(const QString &path) {
    return path.endsWith(QLatin1Char('/')) ? path : path + QLatin1Char('/');
}

inline Timestamp cloudRecordNow(const Timestamp *) {
    return Timestamp::now();
}
inline QDateTime cloudRecordNow(const QDateTime *) {
    return QDateTime::currentDateTimeUtc();
}

// The index of a cloud's cached files: one record per file, keyed by what
// identifies the file (its path or its id), on the keyed store of the index
// file. Main thread only.
//
// `Cache` derives from it and gives `static QString normalizeKey(const QString &)`
// and its `Filer` (loadCache, saveCache); it may hide `changed()` (called for
// every change) and `cleared()` (after the records were emptied). `Record`
// gives `cacheKey()` and `thumbnailHash()`, derives from `CloudFileInfoRecord`
// and is copied whole (a copy has no mark).
template <typename Cache, typename Record> class CloudFileInfoCache : public CloudKeyedStore<Cache, Record> {
    using Store = CloudKeyedStore<Cache, Record>;

public:
    using RecordPtr = std::shared_ptr<Record>;

    // Reads the file (a missing or unreadable one gives an empty index).
    void load() {
        m_items.clear();
        self().cleared();
        Cache::Filer::loadCache(&self());
    }
    // Removes every record and saves at once, also inside a batch.
    void clear() {
        m_items.clear();
        self().cleared();
        this->save();
    }

    RecordPtr get(const QString &key) const {
        return key.isEmpty() ? nullptr : m_items.value(Cache::normalizeKey(key));
    }
    RecordPtr getCopy(const QString &key) const {
        const RecordPtr item = get(key);
        if (!item)
            return nullptr;
        auto copy = std::make_shared<Record>(*item);
        copy->setMarked(false);
        return copy;
    }
    void remove(const QString &key) {
        if (!key.isEmpty() && m_items.remove(Cache::normalizeKey(key)) > 0)
            self().changed();
    }
    void updateLastAccessed(const QString &key) {
        if (const RecordPtr item = get(key)) {
            item->setLastAccessed(cloudRecordNow(static_cast<decltype(item->lastAccessed()) *>(nullptr)));
            self().changed();
        }
    }
    bool isOfflineAvailable(const QString &key) const {
        const RecordPtr item = get(key);
        return item && item->offlineAvailable();
    }
    void setOfflineAvailable(const QString &key, bool value) {
        const RecordPtr item = get(key);
        if (item && item->offlineAvailable() != value) {
            item->setOfflineAvailable(value);
            self().changed();
        }
    }
    // The record's unkept upload (CloudFileInfoRecord::unkeptVersion): set,
    // or cleared with an empty version; written at once, since a restart
    // that forgot it would send the map beside its own file. False without a
    // record to keep it.
    bool setUnkeptUpload(const QString &key, const QString &itemId, const QString &version) {
        const RecordPtr item = get(key);
        if (!item)
            return false;
        const QString id = version.isEmpty() ? QString() : itemId;
        if (item->unkeptItemId() == id && item->unkeptVersion() == version)
            return true;
        item->setUnkeptItemId(id);
        item->setUnkeptVersion(version);
        self().changed();
        self().flush();
        return true;
    }

    // The sweep of the cache manager: every mark cleared, then the keys of the
    // records it did not mark.
    void unmarkAll() {
        for (const RecordPtr &item : std::as_const(m_items))
            item->setMarked(false);
    }
    QStringList getUnmarkedItemKeys() const {
        QStringList keys;
        for (const RecordPtr &item : m_items) {
            if (!item->marked())
                keys << item->cacheKey();
        }
        return keys;
    }
    QStringList getUsedThumbnailHashes() const {
        QStringList hashes;
        hashes.reserve(m_items.size());
        for (const RecordPtr &item : m_items)
            hashes << item->thumbnailHash();
        return hashes;
    }

protected:
    using Store::m_items;
    using Store::self;

    explicit CloudFileInfoCache(const QString &fileName) : Store(fileName) {}
    ~CloudFileInfoCache() = default;

    void cleared() {}
    // Removes the records whose key starts with the prefix; true when one went.
    bool removeKeysStartingWith(const QString &prefix) {
        bool removed = false;
        for (auto it = m_items.begin(); it != m_items.end();) {
            if (it.key().startsWith(prefix)) {
                it = m_items.erase(it);
                removed = true;
            } else {
                ++it;
            }
        }
        return removed;
    }
};

// The index of a cloud keyed by paths in the service's normal form (letter
// case counting as `Cache::PathCase` says), whose records know whether they
// were ever uploaded (`isNew()`) and are kept only while valid (`isValid()`).
template <typename Cache, typename Record>
class CloudPathFileInfoCache : public CloudFileInfoCache<Cache, Record> {
    using Base = CloudFileInfoCache<Cache, Record>;

public:
    using typename Base::RecordPtr;

    // Every record below the old folder moves below the new one as a record
    // of its new path with the fields it had (the old keys all go before the
    // new ones are stored). The rest of each path keeps the record's own
    // spelling when it starts with the old folder as given, else its key's.
    void directoryRenamed(const QString &oldPath, const QString &newPath) {
        const QString oldPrefix = Cache::normalizeKey(cloudPathWithSlash(oldPath));
        const QString newFolder = cloudPathWithSlash(newPath);
        if (oldPrefix == Cache::normalizeKey(newFolder))
            return;
        const QString oldFolderText = cloudPathWithSlash(oldPath);
        QList<std::pair<QString, RecordPtr>> records;
        for (auto it = this->m_items.cbegin(); it != this->m_items.cend(); ++it) {
            if (!it.key().startsWith(oldPrefix))
                continue;
            const QString oldText = it.value()->path();
            const QString rest = oldText.startsWith(oldFolderText, Cache::PathCase)
                                     ? oldText.mid(oldFolderText.size())
                                     : it.key().mid(oldPrefix.size());
            auto item = std::make_shared<Record>(*it.value());
            item->takePathOf(Record(newFolder + rest));
            item->setMarked(false);
            records.append({it.key(), item});
        }
        for (const auto &[oldKey, item] : records)
            this->m_items.remove(oldKey);
        for (const auto &[oldKey, item] : records)
            this->m_items.insert(Cache::normalizeKey(item->cacheKey()), item);
        if (!records.isEmpty())
            this->self().changed();
    }
    // The records never uploaded whose path lies right in the folder.
    QList<RecordPtr> getNewFilesInDirectory(const QString &folderPath) const {
        QList<RecordPtr> result;
        const QString folder = cloudPathWithSlash(folderPath);
        for (const RecordPtr &item : this->m_items) {
            const QString path = item->cacheKey();
            const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
            const QString parent = cloudPathWithSlash(slash > 0 ? path.left(slash) : QString());
            if (item->isNew() && parent.compare(folder, Cache::PathCase) == 0)
                result.append(item);
        }
        return result;
    }
    QStringList getUnmarkedItemPaths() const { return this->getUnmarkedItemKeys(); }

protected:
    using Base::Base;

    // The record of the path, made when there is none, after `change(record)`:
    // kept when valid, removed when not, a change either way. Null for an
    // empty path and for a record that is not valid.
    template <typename Change> RecordPtr updateRecord(const QString &path, Change change) {
        if (path.isEmpty())
            return nullptr;
        const QString key = Cache::normalizeKey(path);
        RecordPtr item = this->m_items.value(key);
        if (!item) {
            item = std::make_shared<Record>(path);
            this->m_items.insert(key, item);
        }
        change(*item);
        const bool valid = item->isValid();
        if (!valid)
            this->m_items.remove(key);
        this->self().changed();
        return valid ? item : nullptr;
    }
};

// How an id-keyed drive tells the records and folders in a folder: by the
// parent id exactly, a null one naming no folder (`CloudExactIds`), or
// ignoring letter case, an empty one naming none (`CloudCaseInsensitiveIds`).
// `sameId` tells the entries of one item apart the same way (an empty id
// naming none when letter case does not count).
struct CloudExactIds {
    static bool isParentId(const QString &parentId, const QString &id) {
        return !parentId.isNull() && parentId == id;
    }
    static bool sameId(const QString &a, const QString &b) { return a == b; }
};
struct CloudCaseInsensitiveIds {
    static bool isParentId(const QString &parentId, const QString &id) {
        return !id.isEmpty() && !parentId.isEmpty() && parentId.compare(id, Qt::CaseInsensitive) == 0;
    }
    static bool sameId(const QString &a, const QString &b) {
        return !b.isEmpty() && a.compare(b, Qt::CaseInsensitive) == 0;
    }
};

// The index of a cloud keyed by its items' ids, with one more record that is
// never stored: a file picked in an explorer that has none of its own, so
// that a link to it can be made at once. `Cache` also gives
// `static QString metadataKey(const Metadata &)`; `Record` is made of an id
// and an extension and takes its name and parent from the metadata.
template <typename Cache, typename Record>
class CloudIdFileInfoCache : public CloudFileInfoCache<Cache, Record> {
    using Base = CloudFileInfoCache<Cache, Record>;

public:
    using typename Base::RecordPtr;

    void setNavigationItem(const RecordPtr &item) { m_navigationItem = item; }
    template <typename Metadata> void assureNavigationInfo(const Metadata &metadata) {
        m_navigationItem.reset();
        const QString key = Cache::metadataKey(metadata);
        if (key.isEmpty() || metadata.extension().isEmpty() || this->get(key))
            return;
        m_navigationItem = std::make_shared<Record>(key, metadata.extension());
        m_navigationItem->updateBrowsingInfo(metadata);
    }
    // The records whose parent is the folder (those never uploaded only, when asked).
    QList<RecordPtr> getFilesInFolder(const QString &folderId, bool newFilesOnly) const {
        QList<RecordPtr> result;
        for (const RecordPtr &item : this->m_items) {
            if (Cache::Ids::isParentId(item->parentId(), folderId) && (!newFilesOnly || item->isNew()))
                result << item;
        }
        return result;
    }
    // The file's own record, else the navigation record.
    RecordPtr getNavigationInfo(const QString &key) const {
        if (key.isEmpty())
            return nullptr;
        if (RecordPtr item = this->get(key))
            return item;
        return m_navigationItem;
    }

protected:
    using Base::Base;
    friend Base;

    // The record a transfer of the item updates: the known one when its
    // extension is the item's (ignoring case; the record keeps its cache
    // file name), else a new one. Null, with a warning, for an item without
    // id or extension and for one whose id or extension cannot name a local file.
    template <typename Metadata> RecordPtr assureIdRecord(const Metadata &metadata) {
        const QString id = Cache::metadataKey(metadata);
        if (id.isEmpty() || metadata.extension().isEmpty()) {
            qWarning("trying to update file info cache using a zero length %s or extension.", Cache::IdName);
            return nullptr;
        }
        const QString key = Cache::normalizeKey(id);
        RecordPtr item = this->m_items.value(key);
        if (item)
            return item->extension().compare(metadata.extension(), Qt::CaseInsensitive) == 0 ? item : nullptr;
        item = std::make_shared<Record>(id, metadata.extension());
        if (!item->isValid()) {
            // The id or the extension could name something outside the cache folder.
            qWarning("ERROR: %s: item refused, its id or extension cannot name a cached file: %s",
                     Cache::LogName, qPrintable(id));
            return nullptr;
        }
        this->m_items.insert(key, item);
        return item;
    }
    // A transfer of the item recorded: `change(record)` on the record of
    // assureIdRecord(), which takes the item's name and parent. Null (nothing
    // changed) where assureIdRecord() gives none.
    template <typename Metadata, typename Change>
    RecordPtr recordTransfer(const Metadata &metadata, Change change) {
        const RecordPtr item = assureIdRecord(metadata);
        if (!item)
            return nullptr;
        change(*item);
        item->updateBrowsingInfo(metadata);
        this->self().changed();
        return item;
    }
    // Loading and clearing drop the navigation record.
    void cleared() { m_navigationItem.reset(); }

private:
    RecordPtr m_navigationItem;
};

} // namespace quorvix
