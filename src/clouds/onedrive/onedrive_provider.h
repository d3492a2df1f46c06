#pragma once

#include <QByteArray>
#include <QString>

#include <memory>

#include "store/external_mind_map_storage.h"
#include "store/external_provider.h"

namespace quorvix {

class AppPaths;
class OneDrive;
class OneDriveFileInfoItem;
class MindMapSearchCache;

// The provider of OneDrive maps (type 7, id "OneDrive"). A file is known by
// its Graph item id, or until its first upload by "/new/" and a GUID; ids
// compare ignoring case. Cached copies lie in "onedrive-cache" under their
// file-info entry's cache file name (the lower-cased id with the extension;
// new files in its sub-folder "new").
class OneDriveProvider : public ExternalProvider {
public:
    OneDriveProvider(OneDrive *service, const QString &rootDirectory);
    ~OneDriveProvider() override;

    // The store folder "onedrive-cache", made with its parents; null when it cannot be made.
    static QString assureOneDriveCacheRootDirectory(const AppPaths &paths);

    QString title() const override;
    QString setupTitle() const override { return QStringLiteral("OneDrive Personal"); }
    QImage iconImage() const override;
    QImage largeIcon() const override;
    void enabledChanged() override;
    void connectToCloud(QObject *presenter) override;
    void disconnectFromCloud(QObject *presenter) override;
    bool isInitialized() const override;

    QString cacheFilePathForCacheFileInfo(const OneDriveFileInfoItem *item) const;
    // Null for an empty id or a file without a file-info entry.
    QString cacheFilePathForFileId(const QString &fileId) const override;
    // Open storages of the old id take the new one and its cached copy.
    void changeFileId(const QString &oldId, const QString &newId);
    std::shared_ptr<MindMapListInfo> getMindMapListInfo(const QString &fileId) override;
    bool hasCaseSensitiveIds() const override { return false; }
    // Links use the item id; a file never uploaded is linked by its path.
    bool prefersNativeLinks(const QString &fileId) const override;
    QString buildPathBasedLink(const QString &fileId) const override;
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

    QString createNewMindMapWithReference(MindMapStorage *reference, const QString &templateFile,
                                          const QString &title) override;
    using ExternalProvider::createNewMindMapInFolder;
    QString createNewMindMapInFolder(const QString &folderId, const QString &title,
                                     const QByteArray &data) override;
    // Writes the data as a new file of a unique name in the folder (the root
    // for none) under a "/new/" id and starts its upload; the new id or null.
    QString createNewFile(const QString &fileName, const QString &folderId, const QByteArray &data);
    void duplicateMindMap(MindMapStorage *storage, const QString &editorId) override;
    void startUploadForFileId(const QString &fileId, const QString &fileName);
    // Beside the reference map, else in the deepest existing folder of "/Quorvix".
    QString uploadMediaFromPath(const QString &localPath, const QString &targetName,
                                MindMapStorage *reference) override;
    QString performCopyToCloud(const QString &folderId, const QString &title,
                               const QByteArray &data) override;
    void getImageFromLink(const QString &link, const ImageAvailable &onAvailable) override;
    std::shared_ptr<MindMapSearchCache> buildSearchCache() override;
    void dropSearchCache() override { m_searchCache.reset(); }

    OneDrive *service() const { return m_service; }

private:
    QString parentOfReference(MindMapStorage *reference) const;

    OneDrive *m_service;
    std::shared_ptr<MindMapSearchCache> m_searchCache;
};

// One opened OneDrive map; its source file is the cached copy. Its id
// changes once at the first upload ("/new/" id → item id).
class OneDriveStorage : public ExternalMindMapStorage {
public:
    OneDriveStorage(MindMapProvider *provider, const QString &fileId, const QString &fileName,
                    const QString &cacheDirectory)
        : ExternalMindMapStorage(provider, fileId, fileName, cacheDirectory) {}

    QString title() const override;
    // A map never uploaded goes up at once; the thumbnail is dropped.
    void mindMapCommitted() override;
    void changeFileId(const QString &oldId, const QString &newId);

private:
    OneDriveProvider *oneDriveProvider() const;
};

} // namespace quorvix
