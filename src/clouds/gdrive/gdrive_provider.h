#pragma once

#include <QByteArray>
#include <QString>

#include <memory>
#include <optional>

#include "clouds/gdrive/gdrive_file_info_cache.h"
#include "clouds/kit/cloud_id_drive_provider.h"

namespace quorvix {

class GDrive;
class GDriveStorage;

// The provider of Google Drive (type 2, id "GoogleDrive"). Map ids are Drive
// file ids (case-sensitive). Every known file has its local copy in one flat
// folder, "googledrive", named after its id (GDriveFileInfoItem's cache file
// name). A file made here takes a pooled id at once, so it has its final id
// before its first upload; a 409 on that upload moves it to a fresh id.
class GDriveProvider : public CloudIdDriveProvider<GDrive, GDriveStorage, GDriveFileInfoItem> {
public:
    // Virtual folder ids that are no Drive folders.
    static const QString HomeFolderId; // "home": the explorer's top level

    GDriveProvider(GDrive *service, const QString &rootDirectory);

    QString cacheFilePathForCacheFileInfo(const GDriveFileInfoItemPtr &item) const;
    QString cacheFilePathForCacheFileInfo(const GDriveFileInfoItem *item) const override;
    bool hasCaseSensitiveIds() const override { return true; }
    bool prefersNativeLinks(const QString &fileId) const override {
        (void)fileId;
        return true;
    }

    void showCannotCreateFilesInSharedWithMeMsg();
    // Writes the content as a new file of a unique name in the folder under a
    // pooled id, records it as never uploaded and starts its upload; the new
    // id, or null (nothing is left behind then).
    QString createNewFile(const QString &fileName, const QString &folderId, const QByteArray &data) override;
    // The record's create was refused because Drive has its id: the file
    // moves to a fresh pooled id (open storages follow); the new id or null.
    QString handle409Error(const GDriveFileInfoItemPtr &item);
    void prepareCopyToCloud(int count, const CopyDecision &completion) override;

protected:
    // The folder of the reference's file ("" for no Drive map, meaning My
    // Drive); none, with the message, beside a file shared with the user.
    std::optional<QString> folderBeside(MindMapStorage *reference) override;
    QString copyDisplayName(const QString &newId) const override;
    // The folder path with display names ("Shared with Me" for a shared file); none when empty.
    std::optional<QString> listedFolderOf(const GDriveFileInfoItem &item) const override;
    // A shared file's link goes below "sharedWithMe".
    QString linkFolderOf(const GDriveFileInfoItem &item) const override;

private:
    void showIdentifierPoolError(const QString &title);
};

// One opened Google Drive map: its source file is the cached copy.
class GDriveStorage : public CloudIdStorage {
public:
    using CloudIdStorage::CloudIdStorage;

    // The record's name without extension, else the id.
    QString title() const override;
};

} // namespace quorvix
