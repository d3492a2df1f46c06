/*
 * Supplies what the shared folder cache needs to know about OneDrive: how ids become keys, the
 * root's title and how a listing replaces a folder's children.
 */
#include "clouds/onedrive/onedrive_folder_cache.h"

#include "platform/string_table.h"

namespace quorvix {

// ---- OneDriveFolderCache ----

OneDriveFolderCache::OneDriveFolderCache(const QString &fileName) : CloudIdFolderCache(fileName) {
    load();
}

QString OneDriveFolderCache::normalizeKey(const QString &id) {
    // "ABC!1" and "abc!1" give the same key.
    return id.toLower().normalized(QString::NormalizationForm_D);
}

QString OneDriveFolderCache::rootFolderName() {
    return localizedString(QStringLiteral("onedrive_title"));
}

void OneDriveFolderCache::updateFolder(OneDriveFolderInfoItem *folder,
                                       const QList<OneDriveMetadataPtr> &metadata) {
    if (!folder)
        return;
    folder->setItems(metadata);
    updateSubFolders(folder, metadata);
}

} // namespace quorvix
