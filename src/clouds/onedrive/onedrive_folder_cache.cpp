#include "clouds/onedrive/onedrive_folder_cache.h"

#include "platform/string_table.h"

namespace quorvix {

// ---- OneDriveFolderInfoItem ----

OneDriveFolderInfoItem *OneDriveFolderInfoItem::getOneDriveRootFolder() const {
    return m_cache ? m_cache->rootFolder() : nullptr;
}

// ---- OneDriveFolderCache ----

OneDriveFolderCache::OneDriveFolderCache(const QString &fileName) : CloudIdFolderCache(fileName) {
    load();
}

QString OneDriveFolderCache::normalizeKey(const QString &id) {
    return id.toLower().normalized(QString::NormalizationForm_D);
}

QString OneDriveFolderCache::rootFolderName() {
    return localizedString(QStringLiteral("onedrive_title"));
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

void OneDriveFolderCache::updateFolder(OneDriveFolderInfoItem *folder,
                                       const QList<OneDriveMetadataPtr> &metadata) {
    if (!folder)
        return;
    folder->setItems(metadata);
    updateSubFolders(folder, metadata);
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

} // namespace quorvix
