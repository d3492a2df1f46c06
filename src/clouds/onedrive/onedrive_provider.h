#pragma once

#include <QByteArray>
#include <QString>

#include <memory>

#include "clouds/kit/cloud_id_drive_provider.h"

namespace quorvix {

class OneDrive;
class OneDriveFileInfoItem;
class OneDriveStorage;

// The provider of OneDrive maps (type 7, id "OneDrive"). A file is known by
// its Graph item id, or until its first upload by "/new/" and a GUID; ids
// compare ignoring case. Cached copies lie in "onedrive-cache" under their
// file-info entry's cache file name (the lower-cased id with the extension;
// new files in its sub-folder "new").
class OneDriveProvider : public CloudIdDriveProvider<OneDrive, OneDriveStorage, OneDriveFileInfoItem> {
public:
    OneDriveProvider(OneDrive *service, const QString &rootDirectory);

    QString setupTitle() const override { return QStringLiteral("OneDrive Personal"); }

    QString cacheFilePathForCacheFileInfo(const OneDriveFileInfoItem *item) const override;
    bool hasCaseSensitiveIds() const override { return false; }
    // Links use the item id; a file never uploaded is linked by its path.
    bool prefersNativeLinks(const QString &fileId) const override;

    // Writes the data as a new file of a unique name in the folder (the root
    // for none) under a "/new/" id and starts its upload; the new id or null.
    QString createNewFile(const QString &fileName, const QString &folderId, const QByteArray &data) override;

protected:
    // Beside the reference map, else in the deepest existing folder of "/Quorvix".
    std::optional<QString> folderBeside(MindMapStorage *reference) override;
    QString copyDisplayName(const QString &newId) const override;
    // The parent's folder path; none for a file without parent.
    std::optional<QString> listedFolderOf(const OneDriveFileInfoItem &item) const override;
    QString linkFolderOf(const OneDriveFileInfoItem &item) const override;
};

// One opened OneDrive map; its source file is the cached copy. Its id
// changes once at the first upload ("/new/" id → item id).
class OneDriveStorage : public CloudIdStorage {
public:
    using CloudIdStorage::CloudIdStorage;

    QString title() const override;
};

} // namespace quorvix
