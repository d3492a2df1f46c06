#include "clouds/gdrive/gdrive_folder_cache.h"

#include <QStringList>

namespace quorvix {

const QString GDriveFolderCache::RootId = QStringLiteral("root");
const QString GDriveFolderCache::SharedWithMeId = QStringLiteral("sharedWithMe");
const QString GDriveFolderCache::RootFolderName = QStringLiteral("My Drive");
const QString GDriveFolderCache::SharedWithMeName = QStringLiteral("Shared with Me");

// ---- GDriveFolderCache ----

GDriveFolderCache::GDriveFolderCache(const QString &fileName) : CloudIdFolderCache(fileName) {
    load();
}

GDriveFolderCache::~GDriveFolderCache() {
    flush();
}

void GDriveFolderCache::rootsAssured() {
    rootFolder()->setParentId(QString());
    m_sharedRootFolder = m_items.value(SharedWithMeId);
    if (!m_sharedRootFolder)
        m_sharedRootFolder = makeFolder(SharedWithMeId);
    m_sharedRootFolder->setParentId(QString());
    m_sharedRootFolder->setName(SharedWithMeName);
}

void GDriveFolderCache::changed() {
    m_childIndexValid = false;
    CloudIdFolderCache::changed();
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
        return folder && Ids::isParentId(folder->parentId(), parentFolderId) &&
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
    return CloudIdFolderCache::buildPath(gdriveId, [&](const GDriveFolderInfoItem *folder) {
        return folder == m_sharedRootFolder.get()
                   ? std::optional<QString>(displayNames ? folder->name() : SharedWithMeId)
                   : std::nullopt;
    });
}

void GDriveFolderCache::updateFolder(GDriveFolderInfoItem *folder, const QList<GDriveMetadata> &metadata,
                                     bool includesFiles) {
    if (!folder)
        return;
    // A folders-only listing never replaces a listing.
    if (includesFiles || !folder->items() || folder->items()->isEmpty())
        folder->setItems(metadata);
    updateSubFolders(folder, metadata);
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

void GDriveFolderCache::resolveFolderState(GDriveFolderInfoItem *folder) {
    if (folder)
        resolveCloudFolderState(folder, [this](GDriveFolderInfoItem *item) { return getParentFolder(item); });
}

} // namespace quorvix
