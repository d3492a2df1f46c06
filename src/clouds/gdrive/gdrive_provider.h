#pragma once

#include <QByteArray>
#include <QString>

#include <memory>
#include <optional>

#include "clouds/gdrive/gdrive_file_info_cache.h"
#include "store/external_mind_map_storage.h"
#include "store/external_provider.h"

namespace quorvix {

class AppPaths;
class GDrive;
class MindMapSearchCache;

// The provider of Google Drive (type 2, id "GoogleDrive"). Map ids are Drive
// file ids (case-sensitive). Every known file has its local copy in one flat
// folder, "googledrive", named after its id (GDriveFileInfoItem's cache file
// name). A file made here takes a pooled id at once, so it has its final id
// before its first upload; a 409 on that upload moves it to a fresh id.
class GDriveProvider : public ExternalProvider {
public:
    // Virtual folder ids that are no Drive folders.
    static const QString HomeFolderId; // "home": the explorer's top level

    GDriveProvider(GDrive *service, const QString &rootDirectory); // initDefault
    ~GDriveProvider() override;

    // The store folder "googledrive", made with its parents; null when it cannot be made.
    static QString ensureCacheRootDirectory(const AppPaths &paths);

    QString title() const override;
    QImage iconImage() const override;
    QImage largeIcon() const override;
    void enabledChanged() override;
    void connectToCloud(QObject *presenter) override;
    void disconnectFromCloud(QObject *presenter) override;
    bool isInitialized() const override;

    QString cacheFilePathForCacheFileInfo(const GDriveFileInfoItemPtr &item) const;
    QString cacheFilePathForCacheFileInfo(const GDriveFileInfoItem *item) const;
    // The copy of a known file; null for an id without record.
    QString cacheFilePathForFileId(const QString &fileId) const override;
    // Open storages of the old id follow to the new one.
    void changeFileId(const QString &oldId, const QString &newId);
    std::shared_ptr<MindMapListInfo> getMindMapListInfo(const QString &fileId) override;
    bool hasCaseSensitiveIds() const override { return true; }
    bool prefersNativeLinks(const QString &fileId) const override {
        (void)fileId;
        return true;
    }
    // "/Folder/Sub/Name.ext" of a file; null when nothing is known of it.
    QString buildPathBasedLink(const QString &id) const override;
    void asyncOpenStorage(const QString &storageId, const OpenInfo &info, const QString &editorId) override;
    void openCloudLink(const QString &path) override;
    bool isValidMapId(const QString &storageId) const override { return !storageId.isEmpty(); }

    MindMapStoragePtr createStorage(const QString &storageId) override {
        return createStorage(storageId, true);
    }
    MindMapStoragePtr createTempStorage(const QString &storageId) override {
        return createStorage(storageId, false);
    }
    MindMapStoragePtr createStorage(const QString &storageId, bool updateLastAccessed);

    void showCannotCreateFilesInSharedWithMeMsg();
    QString createNewMindMapWithReference(MindMapStorage *reference, const QString &templateFile,
                                          const QString &title) override;
    using ExternalProvider::createNewMindMapInFolder;
    QString createNewMindMapInFolder(const QString &folderId, const QString &title,
                                     const QByteArray &data) override;
    // Writes the content as a new file of a unique name in the folder under a
    // pooled id, records it as never uploaded and starts its upload; the new
    // id, or null (nothing is left behind then).
    QString createNewFile(const QString &fileName, const QString &folderId, const QByteArray &data);
    // The record's create was refused because Drive has its id: the file
    // moves to a fresh pooled id (open storages follow); the new id or null.
    QString handle409Error(const GDriveFileInfoItemPtr &item);
    void duplicateMindMap(MindMapStorage *storage, const QString &editorId) override;
    void startUploadForFileId(const QString &fileId, const QString &fileName);
    QString uploadMediaFromPath(const QString &localPath, const QString &targetName,
                                MindMapStorage *reference) override;
    void prepareCopyToCloud(int count, const CopyDecision &completion) override;
    QString performCopyToCloud(const QString &folderId, const QString &title,
                               const QByteArray &data) override;
    void getImageFromLink(const QString &link, const ImageAvailable &onAvailable) override;
    std::shared_ptr<MindMapSearchCache> buildSearchCache() override;
    void dropSearchCache() override { m_searchCache.reset(); }
    // The search cache as it is (null before the first build).
    std::shared_ptr<MindMapSearchCache> searchCache() const { return m_searchCache; }

    GDrive *service() const { return m_service; }

private:
    void showIdentifierPoolError(const QString &title);
    // The folder of the reference's file ("" for no Drive map, meaning My
    // Drive); none, with the message, beside a file shared with the user.
    std::optional<QString> folderBeside(MindMapStorage *reference);

    GDrive *m_service;
    std::shared_ptr<MindMapSearchCache> m_searchCache;
};

// One opened Google Drive map: its source file is the cached copy.
class GDriveStorage : public ExternalMindMapStorage {
public:
    GDriveStorage(MindMapProvider *provider, const QString &fileId, const QString &fileName,
                  const QString &cacheDirectory)
        : ExternalMindMapStorage(provider, fileId, fileName, cacheDirectory) {}

    // The record's name without extension, else the id.
    QString title() const override;
    // A never-uploaded file goes up at once; the thumbnail is dropped.
    void mindMapCommitted() override;
    void changeFileId(const QString &oldId, const QString &newId);

private:
    GDriveProvider *gdriveProvider() const;
};

} // namespace quorvix
