#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <memory>
#include <optional>
#include <utility>

#include "clouds/common/cloud_index_batch.h"
#include "clouds/kit/cloud_file_info_cache.h"
#include "clouds/kit/cloud_index_records.h"
#include "clouds/kit/cloud_keyed_store.h"

namespace quorvix {

// The folder caches of the id-keyed clouds: each known folder with its id,
// name and parent, kept in "<service>-folder-cache.xml" (the root
// "folder-cache" with "root-id" once the drive's real root id is known, and
// one "folder" per folder: "id", "title", "parent").

// Where the disconnected-folder sweep stands with a folder (scratch, not stored).
enum CloudFolderState { CloudFolderUnresolved = 0, CloudFolderDisconnected = 1, CloudFolderConnected = 2 };

// What every folder cache knows of one folder: its id, name and parent, the
// sweep's state and the last listing of its children (`Listing`, in memory
// only, never stored: setting it is no change of the cache). `Cache` gives `sameFolderText(a, b)` (whether a new name
// or parent is no change), `changed()`, `rootFolder()` and `getParentFolder()`.
template <typename Cache, typename Folder, typename Listing> class CloudFolderInfoRecord {
public:
    // Where the disconnected-folder sweep stands with the folder (scratch, not stored).
    enum FolderState {
        Unresolved = CloudFolderUnresolved,
        Disconnected = CloudFolderDisconnected,
        Connected = CloudFolderConnected
    };

    QString folderId() const { return m_id; }
    QString cacheKey() const { return m_id; }
    // Gives the folder another id without saving (the root folder re-keyed to the real root id).
    void changeFolderId(const QString &id) { m_id = id; }
    QString name() const { return m_name; }
    QString parentId() const { return m_parentId; }
    // Each stores a different value and tells the cache.
    void setName(const QString &name) { storeText(m_name, name); }
    void setParentId(const QString &parentId) { storeText(m_parentId, parentId); }
    bool isRootFolder() const {
        return m_cache && m_cache->rootFolder() == static_cast<const Folder *>(this);
    }
    Folder *parentFolder() const {
        return m_cache ? m_cache->getParentFolder(static_cast<const Folder *>(this)) : nullptr;
    }
    int folderState() const { return m_folderState; }
    void setFolderState(int state) { m_folderState = state; }
    const Listing &items() const { return m_items; }
    void setItems(const Listing &items) { m_items = items; }

protected:
    CloudFolderInfoRecord(const QString &id, Cache *cache) : m_cache(cache), m_id(id) {}

    Cache *m_cache;
    QString m_id;

private:
    void storeText(QString &field, const QString &value) {
        if (Cache::sameFolderText(value, field))
            return;
        field = value;
        if (m_cache)
            m_cache->changed();
    }

    QString m_name;
    QString m_parentId;
    int m_folderState = CloudFolderUnresolved;
    Listing m_items;
};

// Resolves the folder from its chain of parents: connected when the chain
// reaches a connected folder, disconnected when it ends at an unknown id or
// runs in a circle (a folder being resolved counts as disconnected).
template <typename Folder, typename ParentOf> int resolveCloudFolderState(Folder *folder, ParentOf parentOf) {
    if (folder->folderState() != CloudFolderUnresolved)
        return folder->folderState();
    folder->setFolderState(CloudFolderDisconnected);
    if (Folder *parent = parentOf(folder))
        folder->setFolderState(resolveCloudFolderState(parent, parentOf));
    return folder->folderState();
}

// The folders of the list that hang under none of the roots.
template <typename Folder, typename ParentOf>
QList<Folder *> collectDisconnectedCloudFolders(const QList<Folder *> &folders, const QList<Folder *> &roots,
                                                ParentOf parentOf) {
    for (Folder *folder : folders)
        folder->setFolderState(CloudFolderUnresolved);
    for (Folder *root : roots) {
        if (root)
            root->setFolderState(CloudFolderConnected);
    }
    QList<Folder *> disconnected;
    for (Folder *folder : folders) {
        if (resolveCloudFolderState(folder, parentOf) == CloudFolderDisconnected)
            disconnected.append(folder);
    }
    return disconnected;
}

// A folder listing's entry, held by value or by pointer.
template <typename Entry> const Entry *cloudListingEntry(const Entry &entry) {
    return &entry;
}
template <typename Entry> Entry *cloudListingEntry(const std::shared_ptr<Entry> &entry) {
    return entry.get();
}
// The entry itself, to change in place.
template <typename Entry> Entry &cloudEntryToChange(Entry &entry) {
    return entry;
}
template <typename Entry> Entry &cloudEntryToChange(std::shared_ptr<Entry> &entry) {
    return *entry;
}
// A folder's last listing, none before the first one.
template <typename Entry> const QList<Entry> *cloudListingOf(const QList<Entry> &listing) {
    return &listing;
}
template <typename Entry> const QList<Entry> *cloudListingOf(const std::optional<QList<Entry>> &listing) {
    return listing ? &*listing : nullptr;
}

// The folder cache of an id-keyed drive: every folder met, keyed by its id in
// the service's normal form, with the drive's root folder (its alias id until
// the real root id is known) always present, kept in one file written whole
// through a `CloudIndexBatch`. Main thread only.
//
// `Cache` derives from it and gives `static QString normalizeKey(const QString &)`,
// `static bool sameFolderText(a, b)`, `static bool givenText(text)` (whether a
// name or parent of an answer is one to take), its `Ids` (`CloudExactIds` or
// `CloudCaseInsensitiveIds`),
// `static QString metadataKey(const Metadata &)`, its `Filer`, `RootAlias` and
// `rootFolderName()`. It may hide `changed()`, `fixedFolders()` (the folders no
// sweep or listing removes; the root by default) and `rootsAssured()`, called
// after loading and clearing once the root folder exists.
template <typename Cache, typename Folder> class CloudIdFolderCache : public CloudKeyedStore<Cache, Folder> {
    using Store = CloudKeyedStore<Cache, Folder>;

public:
    using FolderPtr = std::shared_ptr<Folder>;

    // Reads the file; loading writes nothing.
    void load() {
        beginUpdate();
        internalClear();
        Cache::Filer::loadCache(&self());
        assureRootFolder();
        m_batch.setModified(false);
        endUpdate();
    }
    // Back to the fixed folders alone, written at once (also without a real root id).
    void clear() {
        beginUpdate();
        internalClear();
        assureRootFolder();
        m_batch.setModified(true);
        endUpdate();
    }
    using Store::beginUpdate;
    using Store::endUpdate;

    bool hasRealRootFolderId() const { return !m_realRootId.isEmpty(); }
    QString realRootFolderId() const { return m_realRootId; }
    // A new real root id re-keys the root folder (its name, parent and the
    // folders under it stay; folders still recorded under the alias keep that
    // parent until the root is listed again); the same id changes nothing.
    void setRealRootFolderId(const QString &id) {
        if (id == m_realRootId)
            return;
        m_realRootId = id;
        beginUpdate();
        if (!m_rootFolder && !id.isEmpty()) {
            m_rootFolder = makeFolder(id);
            m_rootFolder->setName(Cache::rootFolderName());
        } else if (!id.isEmpty()) {
            m_items.remove(Cache::normalizeKey(m_rootFolder->folderId()));
            m_rootFolder->changeFolderId(id);
            m_items.insert(Cache::normalizeKey(id), m_rootFolder);
        }
        m_batch.setModified(true);
        endUpdate();
    }
    QString rootFolderId() const { return m_rootFolder ? m_rootFolder->folderId() : Cache::RootAlias; }
    Folder *rootFolder() const { return m_rootFolder.get(); }

    Folder *get(const QString &id) const {
        return id.isEmpty() ? nullptr : m_items.value(Cache::normalizeKey(id)).get();
    }
    // The folder with that id, made (without name or parent) when unknown; null for an empty id.
    Folder *assureFolder(const QString &id) {
        if (id.isEmpty())
            return nullptr;
        if (Folder *folder = get(id))
            return folder;
        Folder *folder = makeFolder(id).get();
        self().changed();
        return folder;
    }
    Folder *getParentFolder(const Folder *folder) const { return folder ? get(folder->parentId()) : nullptr; }
    QList<Folder *> getSubFoldersForFolderId(const QString &id) const {
        QList<Folder *> folders;
        for (const FolderPtr &folder : m_items) {
            if (Cache::Ids::isParentId(folder->parentId(), id))
                folders << folder.get();
        }
        return folders;
    }
    // A subfolder of that name (ignoring case), or null.
    Folder *findSubFolder(const QString &name, const QString &parentFolderId) const {
        for (Folder *folder : getSubFoldersForFolderId(parentFolderId)) {
            if (folder->name().compare(name, Qt::CaseInsensitive) == 0)
                return folder;
        }
        return nullptr;
    }
    bool folderNameExists(const QString &name, const QString &parentFolderId) const {
        return self().findSubFolder(name, parentFolderId) != nullptr;
    }
    // The names from below the root down to the folder joined by "/"; empty
    // for the root and unknown ids.
    QString buildFolderPath(const QString &folderId) const {
        return buildPath(folderId, [](const Folder *) { return std::optional<QString>(); });
    }
    // The folder of a path of names below the root, components matched
    // ignoring case; with best match the deepest folder found, else none when
    // one is missing.
    QString resolveFolderIdForFolderPath(const QString &path, bool bestMatch) const {
        if (!m_rootFolder)
            return QString();
        const Folder *current = m_rootFolder.get();
        for (const QString &component : path.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
            const Folder *found = self().findSubFolder(component, current->folderId());
            if (!found) {
                if (!bestMatch)
                    return QString();
                break;
            }
            current = found;
        }
        return current->folderId();
    }

    // The folder's last listing holds an entry of that name (ignoring case).
    bool fileNameExists(const QString &name, const QString &folderId) const {
        const Folder *folder = get(folderId);
        const auto *listing = folder ? cloudListingOf(folder->items()) : nullptr;
        if (!listing)
            return false;
        return std::any_of(listing->cbegin(), listing->cend(), [&](const auto &entry) {
            return cloudListingEntry(entry)->name().compare(name, Qt::CaseInsensitive) == 0;
        });
    }
    // A file's entry in its folder's last listing after an upload, a rename
    // or a move: what the answer gives goes into the entry of that id (merge),
    // or the entry is added.
    template <typename Entry> void updateFileMetadata(const Entry &metadata) {
        const auto *entry = cloudListingEntry(metadata);
        Folder *folder = entry ? get(entry->parentIdentifier()) : nullptr;
        if (!folder)
            return;
        const QList<Entry> *known = cloudListingOf(folder->items());
        QList<Entry> listing = known ? *known : QList<Entry>();
        const QString id = Cache::metadataKey(*entry);
        const auto same = std::find_if(listing.begin(), listing.end(), [&](const Entry &item) {
            return Cache::Ids::sameId(Cache::metadataKey(*cloudListingEntry(item)), id);
        });
        if (same == listing.end())
            listing.append(metadata);
        else
            cloudEntryToChange(*same).merge(*entry);
        folder->setItems(listing);
    }
    // The file's entry leaves its folder's last listing.
    void fileDeleted(const QString &fileId, const QString &parentFolderId) {
        Folder *folder = get(parentFolderId);
        const auto *listing = folder ? cloudListingOf(folder->items()) : nullptr;
        const qsizetype index = listing ? listingIndexOf(*listing, fileId) : -1;
        if (index < 0)
            return;
        auto rest = *listing;
        rest.removeAt(index);
        folder->setItems(rest);
    }
    // The file's entry goes from the old folder's listing to its new parent's,
    // the one the metadata names.
    template <typename Entry> void fileMoved(const Entry &metadata, const QString &fromFolder) {
        if (const auto *entry = cloudListingEntry(metadata)) {
            self().fileDeleted(Cache::metadataKey(*entry), fromFolder);
            self().updateFileMetadata(metadata);
        }
    }

    // A folder was created, renamed or moved: its name and parent as the answer gives them.
    template <typename Metadata> void folderUpdated(const Metadata &metadata) {
        beginUpdate();
        if (Folder *folder = assureFolder(Cache::metadataKey(metadata))) {
            if (Cache::givenText(metadata.name()))
                folder->setName(metadata.name());
            if (Cache::givenText(metadata.parentIdentifier()))
                folder->setParentId(metadata.parentIdentifier());
        }
        endUpdate();
    }
    void folderDeleted(const QString &id) {
        Folder *folder = get(id);
        if (!folder || self().fixedFolders().contains(folder))
            return;
        m_items.remove(Cache::normalizeKey(id));
        self().changed();
    }

    // The folders that hang under none of the fixed folders (their parent
    // chain ends at an unknown id or runs in a circle).
    QList<Folder *> collectDisconnectedFolders() {
        QList<Folder *> folders;
        for (const FolderPtr &folder : std::as_const(m_items))
            folders << folder.get();
        return collectDisconnectedCloudFolders(folders, self().fixedFolders(),
                                               [this](Folder *folder) { return getParentFolder(folder); });
    }

protected:
    using Store::m_batch;
    using Store::m_items;
    using Store::self;

    explicit CloudIdFolderCache(const QString &fileName) : Store(fileName) {}
    ~CloudIdFolderCache() = default;

    QList<Folder *> fixedFolders() const { return {m_rootFolder.get()}; }
    void rootsAssured() {}

    // A new folder of that id, stored under it.
    FolderPtr makeFolder(const QString &id) {
        auto folder = std::make_shared<Folder>(id, &self());
        m_items.insert(Cache::normalizeKey(id), folder);
        return folder;
    }

    // Takes a fresh listing of the folder's subfolders: each is recorded
    // with its name under the folder, and the subfolders known before that the
    // listing lacks or marks deleted go (the fixed folders stay).
    template <typename Entry> void updateSubFolders(Folder *folder, const QList<Entry> &listing) {
        beginUpdate();
        const QString folderId = folder->folderId();
        QList<Folder *> candidates = getSubFoldersForFolderId(folderId);
        for (const Entry &item : listing) {
            const auto *entry = cloudListingEntry(item);
            if (!entry || !entry->isFolder())
                continue;
            if (entry->deleted()) {
                Folder *known = get(Cache::metadataKey(*entry));
                if (known && !candidates.contains(known))
                    candidates << known;
                continue;
            }
            Folder *sub = assureFolder(Cache::metadataKey(*entry));
            if (!sub)
                continue;
            sub->setName(entry->name());
            sub->setParentId(folderId);
            candidates.removeAll(sub);
        }
        const QList<Folder *> fixed = self().fixedFolders();
        for (Folder *gone : std::as_const(candidates)) {
            if (fixed.contains(gone))
                continue;
            m_items.remove(Cache::normalizeKey(gone->folderId()));
            m_batch.setModified(true);
        }
        endUpdate();
    }

    // Where the listing holds the entry of that id (the last one of it), or -1.
    template <typename Entry>
    static qsizetype listingIndexOf(const QList<Entry> &listing, const QString &id) {
        for (qsizetype i = listing.size() - 1; i >= 0; --i) {
            if (Cache::Ids::sameId(Cache::metadataKey(*cloudListingEntry(listing.at(i))), id))
                return i;
        }
        return -1;
    }

    // The path of names up to the root; `top` may end it at another folder
    // with the text it answers for that folder.
    template <typename Top> QString buildPath(const QString &folderId, Top top) const {
        QStringList components;
        // A parent chain never runs longer than the folders there are (a loop ends it).
        int steps = int(m_items.size()) + 1;
        for (const Folder *folder = get(folderId); folder && steps-- > 0; folder = folder->parentFolder()) {
            if (folder == m_rootFolder.get())
                break;
            if (const std::optional<QString> text = top(folder)) {
                components.prepend(*text);
                break;
            }
            components.prepend(folder->name());
        }
        return components.join(QLatin1Char('/'));
    }

private:
    void internalClear() {
        m_items.clear();
        m_realRootId.clear();
        m_rootFolder.reset();
        m_batch.setModified(true);
    }
    // The root folder under the real root id once known, else under the
    // alias; an alias entry left from before the real id was known goes.
    void assureRootFolder() {
        if (hasRealRootFolderId())
            m_rootFolder = m_items.value(Cache::normalizeKey(m_realRootId));
        if (!m_rootFolder) {
            const QString id = hasRealRootFolderId() ? m_realRootId : Cache::RootAlias;
            m_rootFolder = m_items.value(Cache::normalizeKey(id));
            if (!m_rootFolder)
                m_rootFolder = makeFolder(id);
        }
        if (hasRealRootFolderId() &&
            Cache::normalizeKey(m_rootFolder->folderId()) != Cache::normalizeKey(Cache::RootAlias))
            m_items.remove(Cache::normalizeKey(Cache::RootAlias));
        m_rootFolder->setName(Cache::rootFolderName());
        self().rootsAssured();
    }

    QString m_realRootId;
    FolderPtr m_rootFolder;
};

// Reads and writes a folder cache file: the root "folder-cache" (with
// "root-id" once the real root id is known) and one "folder" per folder
// ("id", "title", "parent"). `Filer` gives `WriterName` and how the root is
// recognised, `Root`.
template <typename Filer, typename Cache, typename Folder>
class CloudFolderCacheFiler : public CloudIndexFiler<Filer, Cache> {
public:
    using CloudIndexFiler<Filer, Cache>::CloudIndexFiler;

    bool loadCacheFromData(const QByteArray &data) {
        Cache *cache = this->m_cache;
        return cache &&
               readCloudIndexElements(
                   data, Filer::Root, "folder",
                   [cache](const XmlElement &root) { cache->setRealRootFolderId(root.attribute("root-id")); },
                   [cache](const XmlElement &element) {
                       const QString id = element.attribute("id");
                       if (id.isEmpty())
                           return;
                       auto folder = std::make_shared<Folder>(id, cache);
                       takeCloudIndexFields(*folder, element, fields());
                       cache->itemLoaded(folder);
                   });
    }
    QByteArray buildDataFromCache() const {
        XmlDocument document("folder-cache");
        XmlElement root = document.rootElement();
        if (this->m_cache->hasRealRootFolderId())
            root.setAttribute("root-id", this->m_cache->realRootFolderId());
        addCloudIndexElements(root, "folder", this->m_cache->itemsList(), fields());
        return document.toData();
    }

private:
    using Field = CloudIndexField<Folder>;

    // The attributes of a "folder" in their order; the id makes the folder.
    static const Field (&fields())[3] {
        static const Field table[] = {
            cloudKeyField<Folder, &Folder::folderId>("id"),
            cloudTextField<Folder, &Folder::name, &Folder::setName>("title"),
            cloudTextField<Folder, &Folder::parentId, &Folder::setParentId>("parent"),
        };
        return table;
    }
};

} // namespace quorvix
