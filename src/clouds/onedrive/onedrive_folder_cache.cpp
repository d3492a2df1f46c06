#include "clouds/onedrive/onedrive_folder_cache.h"

#include "platform/string_table.h"

namespace quorvix {

// ---- OneDriveFolderInfoItem ----

OneDriveFolderInfoItem *OneDriveFolderInfoItem::getOneDriveRootFolder() const {
    return m_cache ? m_cache->rootFolder() : nullptr;
}

// ---- OneDriveFolderCache ----

OneDriveFolderCache::OneDriveFolderCache(const QString &fileName)
    : m_fileName(fileName), m_batch([this] { return OneDriveFolderCacheFiler::saveCache(this); }) {
    load();
}

QString OneDriveFolderCache::normalizeKey(const QString &id) {
    return id.toLower().normalized(QString::NormalizationForm_D);
}

void OneDriveFolderCache::itemLoaded(const OneDriveFolderInfoItemPtr &folder) {
    if (folder)
        m_items.insert(normalizeKey(folder->oneDriveId()), folder);
}

OneDriveFolderInfoItemPtr OneDriveFolderCache::makeFolder(const QString &id) {
    return std::make_shared<OneDriveFolderInfoItem>(id, this);
}

void OneDriveFolderCache::store(const OneDriveFolderInfoItemPtr &folder) {
    m_items.insert(normalizeKey(folder->oneDriveId()), folder);
}

void OneDriveFolderCache::internalClear() {
    m_rootFolder = nullptr;
    m_items.clear();
    setRealOneDriveRootFolderId(QString());
    m_batch.setModified(true);
}

void OneDriveFolderCache::assureRootFolder() {
    OneDriveFolderInfoItem *alias = get(RootAlias);
    bool found = false;
    if (hasRealOneDriveRootFolderId()) {
        m_rootFolder = get(m_realRootId);
        found = m_rootFolder != nullptr;
    }
    if (!m_rootFolder) {
        if (!hasRealOneDriveRootFolderId() && alias) {
            m_rootFolder = alias;
        } else {
            const OneDriveFolderInfoItemPtr root =
                makeFolder(hasRealOneDriveRootFolderId() ? m_realRootId : RootAlias);
            store(root);
            m_rootFolder = root.get();
        }
    }
    if (found && alias && alias != m_rootFolder)
        m_items.remove(normalizeKey(RootAlias));
    m_rootFolder->setName(localizedString(QStringLiteral("onedrive_title")));
}

void OneDriveFolderCache::load() {
    beginUpdate();
    internalClear();
    OneDriveFolderCacheFiler::loadCache(this);
    assureRootFolder();
    // Loading never rewrites the file.
    m_batch.setModified(false);
    endUpdate();
}

bool OneDriveFolderCache::save() {
    return m_batch.save();
}

void OneDriveFolderCache::changed() {
    m_batch.changed();
}

void OneDriveFolderCache::clear() {
    beginUpdate();
    internalClear();
    assureRootFolder();
    m_batch.setModified(true);
    endUpdate();
}

void OneDriveFolderCache::setRealOneDriveRootFolderId(const QString &id) {
    if (id == m_realRootId)
        return;
    m_realRootId = id;
    beginUpdate();
    if (!m_rootFolder && !id.isEmpty()) {
        const OneDriveFolderInfoItemPtr root = makeFolder(id);
        store(root);
        m_rootFolder = root.get();
        m_rootFolder->setName(localizedString(QStringLiteral("onedrive_title")));
    } else if (m_rootFolder && !id.isEmpty()) {
        const OneDriveFolderInfoItemPtr root = m_items.take(normalizeKey(m_rootFolder->oneDriveId()));
        if (root) {
            root->changeRootOneDriveId(id);
            store(root);
            m_rootFolder = root.get();
        }
    }
    m_batch.setModified(true);
    endUpdate();
}

QString OneDriveFolderCache::rootFolderId() const {
    return m_rootFolder ? m_rootFolder->oneDriveId() : RootAlias;
}

OneDriveFolderInfoItem *OneDriveFolderCache::get(const QString &id) const {
    if (id.isEmpty())
        return nullptr;
    const OneDriveFolderInfoItemPtr folder = m_items.value(normalizeKey(id));
    return folder.get();
}

OneDriveFolderInfoItem *OneDriveFolderCache::assureFolder(const QString &id) {
    if (id.isEmpty())
        return nullptr;
    if (OneDriveFolderInfoItem *folder = get(id))
        return folder;
    const OneDriveFolderInfoItemPtr folder = makeFolder(id);
    store(folder);
    changed();
    return folder.get();
}

OneDriveFolderInfoItem *OneDriveFolderCache::getParentFolder(const OneDriveFolderInfoItem *folder) const {
    return folder ? get(folder->parentId()) : nullptr;
}

OneDriveFolderInfoItem *OneDriveFolderCache::getParentFolderForId(const QString &id) const {
    return getParentFolder(get(id));
}

QList<OneDriveFolderInfoItem *> OneDriveFolderCache::getSubFoldersForFolderId(const QString &id) const {
    QList<OneDriveFolderInfoItem *> result;
    if (id.isEmpty())
        return result;
    for (const OneDriveFolderInfoItemPtr &folder : m_items) {
        if (!folder->parentId().isEmpty() && folder->parentId().compare(id, Qt::CaseInsensitive) == 0)
            result.append(folder.get());
    }
    return result;
}

OneDriveFolderInfoItem *OneDriveFolderCache::findSubFolder(const QString &name,
                                                           const QString &parentFolderId) const {
    if (name.isEmpty())
        return nullptr;
    for (OneDriveFolderInfoItem *folder : getSubFoldersForFolderId(parentFolderId)) {
        if (folder->name().compare(name, Qt::CaseInsensitive) == 0)
            return folder;
    }
    return nullptr;
}

bool OneDriveFolderCache::fileNameExists(const QString &name, const QString &folderId) const {
    if (name.isEmpty())
        return false;
    const OneDriveFolderInfoItem *folder = get(folderId);
    if (!folder)
        return false;
    for (const OneDriveMetadataPtr &child : folder->items()) {
        if (child->name().compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

QString OneDriveFolderCache::buildFolderPath(const QString &folderId) const {
    QStringList names;
    const OneDriveFolderInfoItem *folder = get(folderId);
    // A chain that loops stops after every folder was seen once.
    int steps = int(m_items.size());
    while (folder && !folder->isRootFolder() && steps-- >= 0) {
        names.prepend(folder->name());
        folder = folder->parentFolder();
    }
    return names.join(QLatin1Char('/'));
}

QString OneDriveFolderCache::resolveFolderIdForFolderPath(const QString &path, bool bestMatch) const {
    if (path.isEmpty() || !m_rootFolder)
        return QString();
    const QStringList components = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    const OneDriveFolderInfoItem *current = m_rootFolder;
    for (const QString &component : components) {
        const OneDriveFolderInfoItem *next = findSubFolder(component, current->oneDriveId());
        if (!next) {
            if (!bestMatch)
                return QString();
            break;
        }
        current = next;
    }
    return current->oneDriveId();
}

void OneDriveFolderCache::updateFolder(OneDriveFolderInfoItem *folder,
                                       const QList<OneDriveMetadataPtr> &metadata) {
    if (!folder)
        return;
    beginUpdate();
    const QString folderId = folder->oneDriveId();
    QList<OneDriveFolderInfoItem *> candidates = getSubFoldersForFolderId(folderId);
    folder->setItems(metadata);
    for (const OneDriveMetadataPtr &child : metadata) {
        if (!child || !child->isFolder())
            continue;
        if (child->deleted()) {
            OneDriveFolderInfoItem *cached = get(child->oneDriveId());
            if (cached && !candidates.contains(cached))
                candidates.append(cached);
            continue;
        }
        OneDriveFolderInfoItem *sub = assureFolder(child->oneDriveId());
        if (!sub)
            continue;
        sub->setName(child->name());
        sub->setParentId(folderId);
        candidates.removeAll(sub);
    }
    for (OneDriveFolderInfoItem *candidate : std::as_const(candidates)) {
        if (candidate == m_rootFolder)
            continue;
        m_items.remove(normalizeKey(candidate->oneDriveId()));
        m_batch.setModified(true);
    }
    endUpdate();
}

void OneDriveFolderCache::folderUpdated(const OneDriveMetadata &metadata) {
    beginUpdate();
    if (OneDriveFolderInfoItem *folder = assureFolder(metadata.oneDriveId())) {
        if (!metadata.name().isEmpty())
            folder->setName(metadata.name());
        if (!metadata.parentIdentifier().isEmpty())
            folder->setParentId(metadata.parentIdentifier());
    }
    endUpdate();
}

void OneDriveFolderCache::updateFileMetadata(const OneDriveMetadataPtr &metadata) {
    if (!metadata)
        return;
    OneDriveFolderInfoItem *folder = get(metadata->parentIdentifier());
    if (!folder)
        return;
    QList<OneDriveMetadataPtr> items = folder->items();
    if (items.isEmpty()) {
        folder->setItems({metadata});
        return;
    }
    const QString id = metadata->oneDriveId();
    for (const OneDriveMetadataPtr &child : std::as_const(items)) {
        const QString &childId = child->oneDriveId();
        if (childId.size() == id.size() && childId.compare(id, Qt::CaseInsensitive) == 0) {
            child->merge(*metadata);
            return;
        }
    }
    items.append(metadata);
    folder->setItems(items);
}

void OneDriveFolderCache::folderDeleted(const QString &id) {
    OneDriveFolderInfoItem *folder = get(id);
    if (!folder || folder == m_rootFolder)
        return;
    m_items.remove(normalizeKey(id));
    changed();
}

void OneDriveFolderCache::fileDeleted(const QString &fileId, const QString &parentFolderId) {
    OneDriveFolderInfoItem *folder = get(parentFolderId);
    if (fileId.isEmpty() || !folder)
        return;
    QList<OneDriveMetadataPtr> items = folder->items();
    for (qsizetype i = items.size() - 1; i >= 0; --i) {
        if (items.at(i)->oneDriveId().compare(fileId, Qt::CaseInsensitive) == 0) {
            items.removeAt(i);
            folder->setItems(items);
            return;
        }
    }
}

void OneDriveFolderCache::fileMoved(const OneDriveMetadataPtr &metadata, const QString &fromFolder,
                                    const QString &toFolder) {
    (void)toFolder; // the new parent is the metadata's
    if (!metadata)
        return;
    fileDeleted(metadata->oneDriveId(), fromFolder);
    updateFileMetadata(metadata);
}

QList<OneDriveFolderInfoItem *> OneDriveFolderCache::collectDisconnectedFolders() {
    QList<OneDriveFolderInfoItem *> folders;
    for (const OneDriveFolderInfoItemPtr &folder : std::as_const(m_items))
        folders << folder.get();
    return collectDisconnectedCloudFolders(
        folders, {m_rootFolder}, [this](OneDriveFolderInfoItem *folder) { return getParentFolder(folder); });
}

// ---- OneDriveFolderCacheFiler ----

namespace {

using OneDriveFolderField = CloudIndexField<OneDriveFolderInfoItem>;

// The attributes of a "folder" in their order; the id makes the folder.
const OneDriveFolderField oneDriveFolderFields[] = {
    cloudKeyField<OneDriveFolderInfoItem, &OneDriveFolderInfoItem::oneDriveId>("id"),
    cloudTextField<OneDriveFolderInfoItem, &OneDriveFolderInfoItem::name, &OneDriveFolderInfoItem::setName>(
        "title"),
    cloudTextField<OneDriveFolderInfoItem, &OneDriveFolderInfoItem::parentId,
                   &OneDriveFolderInfoItem::setParentId>("parent"),
};

} // namespace

bool OneDriveFolderCacheFiler::loadCacheFromData(const QByteArray &data) {
    return m_cache && readCloudIndexElements(
                          data, {"folder-cache", true}, "folder",
                          [this](const XmlElement &root) {
                              m_cache->setRealOneDriveRootFolderId(root.attribute("root-id"));
                          },
                          [this](const XmlElement &element) {
                              const QString id = element.attribute("id");
                              if (id.isEmpty())
                                  return;
                              const OneDriveFolderInfoItemPtr folder = m_cache->makeFolder(id);
                              takeCloudIndexFields(*folder, element, oneDriveFolderFields);
                              if (m_cache->m_rootFolder &&
                                  OneDriveFolderCache::normalizeKey(id) ==
                                      OneDriveFolderCache::normalizeKey(m_cache->m_rootFolder->oneDriveId()))
                                  m_cache->m_rootFolder =
                                      folder.get(); // the loaded folder takes the root's place
                              m_cache->itemLoaded(folder);
                          });
}

QByteArray OneDriveFolderCacheFiler::buildDataFromCache() const {
    XmlDocument document("folder-cache");
    XmlElement root = document.rootElement();
    if (m_cache->hasRealOneDriveRootFolderId())
        root.setAttribute("root-id", m_cache->realOneDriveRootFolderId());
    addCloudIndexElements(root, "folder", m_cache->itemsList(), oneDriveFolderFields);
    return document.toData();
}

} // namespace quorvix
