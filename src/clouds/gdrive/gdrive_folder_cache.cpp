#include "clouds/gdrive/gdrive_folder_cache.h"

#include <QStringList>

namespace quorvix {

const QString GDriveFolderCache::RootId = QStringLiteral("root");
const QString GDriveFolderCache::SharedWithMeId = QStringLiteral("sharedWithMe");
const QString GDriveFolderCache::RootFolderName = QStringLiteral("My Drive");
const QString GDriveFolderCache::SharedWithMeName = QStringLiteral("Shared with Me");

// ---- GDriveFolderCache ----

GDriveFolderCache::GDriveFolderCache(const QString &fileName)
    : m_fileName(fileName), m_batch([this] { return GDriveFolderCacheFiler::saveCache(this); }) {
    load();
}

GDriveFolderCache::~GDriveFolderCache() {
    m_batch.flush();
}

void GDriveFolderCache::internalClear() {
    m_items.clear();
    m_realGDriveRootFolderId.clear();
    m_rootFolder.reset();
    m_sharedRootFolder.reset();
    m_batch.setModified(true);
}

void GDriveFolderCache::assureRootFolders() {
    if (hasRealGDriveRootFolderId())
        m_rootFolder = m_items.value(m_realGDriveRootFolderId);
    if (!m_rootFolder) {
        const QString id = hasRealGDriveRootFolderId() ? m_realGDriveRootFolderId : RootId;
        m_rootFolder = m_items.value(id);
        if (!m_rootFolder) {
            m_rootFolder = std::make_shared<GDriveFolderInfoItem>(id, this);
            m_items.insert(id, m_rootFolder);
        }
    }
    // An entry "root" recorded before the real id was known goes.
    if (hasRealGDriveRootFolderId() && m_rootFolder->gdriveId() == m_realGDriveRootFolderId &&
        m_items.remove(RootId) > 0)
        m_batch.setModified(true);
    m_rootFolder->setParentId(QString());
    m_rootFolder->setName(RootFolderName);
    m_sharedRootFolder = m_items.value(SharedWithMeId);
    if (!m_sharedRootFolder) {
        m_sharedRootFolder = std::make_shared<GDriveFolderInfoItem>(SharedWithMeId, this);
        m_items.insert(SharedWithMeId, m_sharedRootFolder);
    }
    m_sharedRootFolder->setParentId(QString());
    m_sharedRootFolder->setName(SharedWithMeName);
}

void GDriveFolderCache::clear() {
    beginUpdate();
    internalClear();
    assureRootFolders();
    m_batch.setModified(true);
    endUpdate();
}

void GDriveFolderCache::itemLoaded(const GDriveFolderInfoItemPtr &folder) {
    if (folder)
        m_items.insert(normalizeKey(folder->gdriveId()), folder);
}

void GDriveFolderCache::load() {
    beginUpdate();
    internalClear();
    GDriveFolderCacheFiler::loadCache(this);
    assureRootFolders();
    // Loading writes nothing.
    m_batch.setModified(false);
    endUpdate();
}

bool GDriveFolderCache::save() {
    return m_batch.save();
}

void GDriveFolderCache::changed() {
    m_childIndexValid = false;
    m_batch.changed();
}

void GDriveFolderCache::setRealGDriveRootFolderId(const QString &gdriveId) {
    if (gdriveId == m_realGDriveRootFolderId)
        return;
    m_realGDriveRootFolderId = gdriveId;
    beginUpdate();
    if (!m_rootFolder) {
        if (!gdriveId.isEmpty()) {
            m_rootFolder = std::make_shared<GDriveFolderInfoItem>(gdriveId, this);
            m_items.insert(gdriveId, m_rootFolder);
            m_rootFolder->setName(RootFolderName);
        }
    } else if (!gdriveId.isEmpty()) {
        // Folders still recorded under "root" keep that parent until the root is listed again.
        m_items.remove(m_rootFolder->gdriveId());
        m_rootFolder->changeRootGDriveId(gdriveId);
        m_items.insert(gdriveId, m_rootFolder);
    }
    m_batch.setModified(true);
    endUpdate();
}

QString GDriveFolderCache::rootFolderId() const {
    return m_rootFolder ? m_rootFolder->gdriveId() : RootId;
}

GDriveFolderInfoItem *GDriveFolderCache::get(const QString &gdriveId) const {
    if (gdriveId.isEmpty())
        return nullptr;
    return m_items.value(normalizeKey(gdriveId)).get();
}

GDriveFolderInfoItem *GDriveFolderCache::assureFolder(const QString &gdriveId) {
    if (gdriveId.isEmpty())
        return nullptr;
    if (GDriveFolderInfoItem *folder = get(gdriveId))
        return folder;
    auto folder = std::make_shared<GDriveFolderInfoItem>(gdriveId, this);
    m_items.insert(normalizeKey(gdriveId), folder);
    changed();
    return folder.get();
}

GDriveFolderInfoItem *GDriveFolderCache::getParentFolder(const GDriveFolderInfoItem *folder) const {
    return folder ? get(folder->parentId()) : nullptr;
}

QList<GDriveFolderInfoItem *> GDriveFolderCache::getSubFoldersForFolderId(const QString &gdriveId) const {
    QList<GDriveFolderInfoItem *> folders;
    for (const GDriveFolderInfoItemPtr &folder : m_items) {
        if (!folder->parentId().isNull() && folder->parentId() == gdriveId)
            folders << folder.get();
    }
    return folders;
}

const QHash<QString, QList<std::weak_ptr<GDriveFolderInfoItem>>> &GDriveFolderCache::childIndex() const {
    if (!m_childIndexValid || m_childIndexCount != m_items.size()) {
        m_childIndex.clear();
        for (const GDriveFolderInfoItemPtr &folder : m_items) {
            if (!folder->parentId().isNull())
                m_childIndex[folder->parentId()].append(folder);
        }
        m_childIndexValid = true;
        m_childIndexCount = m_items.size();
    }
    return m_childIndex;
}

GDriveFolderInfoItem *GDriveFolderCache::findSubFolder(const QString &name,
                                                       const QString &parentFolderId) const {
    const auto matches = [&](const GDriveFolderInfoItem *folder) {
        return folder && !folder->parentId().isNull() && folder->parentId() == parentFolderId &&
               folder->name().compare(name, Qt::CaseInsensitive) == 0;
    };
    const auto children = childIndex().constFind(parentFolderId);
    if (children != m_childIndex.cend()) {
        for (const std::weak_ptr<GDriveFolderInfoItem> &child : *children) {
            const GDriveFolderInfoItemPtr folder = child.lock();
            // A folder no longer in the cache has been let go, or is checked here.
            if (!matches(folder.get()))
                continue;
            const auto known = m_items.constFind(folder->gdriveId());
            if (known != m_items.cend() && known->get() == folder.get())
                return folder.get();
        }
    }
    // The index may miss a change made to a folder directly.
    for (const GDriveFolderInfoItemPtr &folder : m_items) {
        if (matches(folder.get())) {
            m_childIndexValid = false;
            return folder.get();
        }
    }
    return nullptr;
}

bool GDriveFolderCache::fileNameExists(const QString &name, const QString &parentFolderId) const {
    const GDriveFolderInfoItem *folder = get(parentFolderId);
    if (!folder || !folder->items())
        return false;
    for (const GDriveMetadata &entry : *folder->items()) {
        if (entry.name().compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

QString GDriveFolderCache::buildPath(const QString &gdriveId, bool displayNames) const {
    QStringList components;
    // A parent chain never runs longer than the folders there are (a loop ends it).
    int steps = int(m_items.size()) + 1;
    for (const GDriveFolderInfoItem *folder = get(gdriveId); folder && steps-- > 0;
         folder = folder->parentFolder()) {
        if (folder == m_rootFolder.get())
            break;
        if (folder == m_sharedRootFolder.get()) {
            components.prepend(displayNames ? folder->name() : SharedWithMeId);
            break;
        }
        components.prepend(folder->name());
    }
    return components.join(QLatin1Char('/'));
}

QString GDriveFolderCache::buildFolderPath(const QString &gdriveId) const {
    return buildPath(gdriveId, false);
}

QString GDriveFolderCache::buildFolderPathDisplayName(const QString &gdriveId) const {
    return buildPath(gdriveId, true);
}

QString GDriveFolderCache::resolveFolderIdForFolderPath(const QString &path, bool bestMatch) const {
    if (!m_rootFolder)
        return QString();
    const GDriveFolderInfoItem *current = m_rootFolder.get();
    for (const QString &component : path.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        const GDriveFolderInfoItem *found = findSubFolder(component, current->gdriveId());
        if (!found) {
            if (!bestMatch)
                return QString();
            break;
        }
        current = found;
    }
    return current->gdriveId();
}

void GDriveFolderCache::updateFolder(GDriveFolderInfoItem *folder, const QList<GDriveMetadata> &metadata,
                                     bool includesFiles) {
    if (!folder)
        return;
    beginUpdate();
    QList<GDriveFolderInfoItem *> candidates = getSubFoldersForFolderId(folder->gdriveId());
    // A folders-only listing never replaces a listing.
    if (includesFiles || !folder->items() || folder->items()->isEmpty())
        folder->setItems(metadata);
    for (const GDriveMetadata &entry : metadata) {
        if (!entry.isFolder())
            continue;
        if (entry.deleted()) {
            GDriveFolderInfoItem *known = get(entry.gdriveId());
            if (known && !candidates.contains(known))
                candidates << known;
            continue;
        }
        GDriveFolderInfoItem *sub = assureFolder(entry.gdriveId());
        if (!sub)
            continue;
        sub->setName(entry.name());
        sub->setParentId(folder->gdriveId());
        candidates.removeAll(sub);
    }
    for (GDriveFolderInfoItem *gone : std::as_const(candidates)) {
        if (gone == m_rootFolder.get() || gone == m_sharedRootFolder.get())
            continue;
        m_items.remove(gone->gdriveId());
        m_batch.setModified(true);
    }
    endUpdate();
}

void GDriveFolderCache::folderUpdated(const GDriveMetadata &metadata) {
    beginUpdate();
    if (GDriveFolderInfoItem *folder = assureFolder(metadata.gdriveId())) {
        if (!metadata.name().isNull())
            folder->setName(metadata.name());
        if (!metadata.parentIdentifier().isNull())
            folder->setParentId(metadata.parentIdentifier());
    }
    endUpdate();
}

void GDriveFolderCache::updateFileMetadata(const GDriveMetadata &metadata) {
    beginUpdate();
    if (GDriveFolderInfoItem *folder = get(metadata.parentIdentifier())) {
        if (!folder->items() || folder->items()->isEmpty()) {
            folder->setItems(QList<GDriveMetadata>{metadata});
        } else {
            QList<GDriveMetadata> listing = *folder->items();
            const auto same = std::find_if(listing.begin(), listing.end(), [&](const GDriveMetadata &entry) {
                return entry.gdriveId() == metadata.gdriveId();
            });
            if (same == listing.end()) {
                listing.append(metadata);
            } else {
                if (!metadata.name().isNull())
                    same->setName(metadata.name());
                if (metadata.modifiedTime().isValid())
                    same->setModifiedTime(metadata.modifiedTime());
                if (!metadata.parentIdentifier().isNull())
                    same->setParentIdentifier(metadata.parentIdentifier());
                if (!metadata.md5Checksum().isNull())
                    same->setMd5Checksum(metadata.md5Checksum());
                if (metadata.fileSize())
                    same->setSize(*metadata.fileSize());
                if (metadata.trashed())
                    same->setTrashed(metadata.trashed());
            }
            folder->setItems(listing);
        }
    }
    endUpdate();
}

void GDriveFolderCache::folderDeleted(const QString &gdriveId) {
    GDriveFolderInfoItem *folder = get(gdriveId);
    if (!folder || folder == m_rootFolder.get() || folder == m_sharedRootFolder.get())
        return;
    m_items.remove(gdriveId);
    changed();
}

void GDriveFolderCache::fileDeleted(const QString &fileId, const QString &parentFolderId) {
    GDriveFolderInfoItem *folder = get(parentFolderId);
    if (!folder || !folder->items())
        return;
    QList<GDriveMetadata> listing = *folder->items();
    for (qsizetype i = listing.size() - 1; i >= 0; --i) {
        if (listing.at(i).gdriveId() == fileId) {
            listing.removeAt(i);
            folder->setItems(listing);
            return;
        }
    }
}

void GDriveFolderCache::fileMoved(const GDriveMetadata &metadata, const QString &fromFolder,
                                  const QString &toFolder) {
    (void)toFolder; // the metadata's parent is the target
    fileDeleted(metadata.gdriveId(), fromFolder);
    updateFileMetadata(metadata);
}

QList<GDriveFolderInfoItem *> GDriveFolderCache::collectDisconnectedFolders() {
    QList<GDriveFolderInfoItem *> folders;
    for (const GDriveFolderInfoItemPtr &folder : std::as_const(m_items))
        folders << folder.get();
    return collectDisconnectedCloudFolders(
        folders, {m_rootFolder.get(), m_sharedRootFolder.get()},
        [this](GDriveFolderInfoItem *folder) { return getParentFolder(folder); });
}

void GDriveFolderCache::resolveFolderState(GDriveFolderInfoItem *folder) {
    if (folder)
        resolveCloudFolderState(folder, [this](GDriveFolderInfoItem *item) { return getParentFolder(item); });
}

// ---- GDriveFolderCacheFiler ----

namespace {

using GDriveFolderField = CloudIndexField<GDriveFolderInfoItem>;

// The attributes of a "folder" in their order; the id makes the folder.
const GDriveFolderField gdriveFolderFields[] = {
    cloudKeyField<GDriveFolderInfoItem, &GDriveFolderInfoItem::gdriveId>("id"),
    cloudTextField<GDriveFolderInfoItem, &GDriveFolderInfoItem::name, &GDriveFolderInfoItem::setName>(
        "title"),
    cloudTextField<GDriveFolderInfoItem, &GDriveFolderInfoItem::parentId, &GDriveFolderInfoItem::setParentId>(
        "parent"),
};

} // namespace

bool GDriveFolderCacheFiler::loadCacheFromData(const QByteArray &data) {
    return m_cache && readCloudIndexElements(
                          data, {"folder-cache"}, "folder",
                          [this](const XmlElement &root) {
                              m_cache->setRealGDriveRootFolderId(root.attribute("root-id"));
                          },
                          [this](const XmlElement &element) {
                              const QString id = element.attribute("id");
                              if (id.isEmpty())
                                  return;
                              auto folder = std::make_shared<GDriveFolderInfoItem>(id, m_cache);
                              takeCloudIndexFields(*folder, element, gdriveFolderFields);
                              m_cache->itemLoaded(folder);
                          });
}

QByteArray GDriveFolderCacheFiler::buildDataFromCache() const {
    XmlDocument document("folder-cache");
    XmlElement root = document.rootElement();
    if (m_cache->hasRealGDriveRootFolderId())
        root.setAttribute("root-id", m_cache->realGDriveRootFolderId());
    addCloudIndexElements(root, "folder", m_cache->itemsList(), gdriveFolderFields);
    return document.toData();
}

} // namespace quorvix
