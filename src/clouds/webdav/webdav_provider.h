#pragma once

#include <QByteArray>
#include <QString>

#include <memory>

#include "store/external_mind_map_storage.h"
#include "store/external_provider.h"

namespace quorvix {

class AppPaths;
class WebDAVCloud;

// The provider of a WebDAV service: storage ids are DAV paths ending in
// ".qvrx" (compared with letter case); their local copies lie in the cache
// folder named after the service's class, under hex-encoded names (the
// cache-path codec). The concrete providers add type, title and icons.
class WebDAVProvider : public ExternalProvider {
public:
    WebDAVProvider(WebDAVCloud *service, ProviderType type, const QString &rootDirectory);
    ~WebDAVProvider() override;

    // The store folder named after the service's class, made with its parents; null when it cannot be made.
    static QString assureCacheRootDirectory(const AppPaths &paths, const QString &className);

    bool hasCaseSensitiveIds() const override { return true; }
    bool hasCaseSensitivePathLinks() const override { return true; }
    void connectToCloud(QObject *presenter) override;
    void disconnectFromCloud(QObject *presenter) override;
    // Makes the cache root again when enabled (a disconnection deleted it).
    void enabledChanged() override;
    bool isInitialized() const override;

    QString cacheFilePathForFileId(const QString &fileId) const override {
        return cacheFilePathForFileId(fileId, false);
    }
    // None, "" and "/" give the cache root; "\" counts as "/"; the rest,
    // decomposed (NFD), is hex-encoded below the root, a folder's name whole,
    // a file's extension kept readable.
    QString cacheFilePathForFileId(const QString &fileId, bool isDirectory) const;
    void asyncOpenStorage(const QString &storageId, const OpenInfo &info, const QString &editorId) override;
    void openCloudLink(const QString &path) override;
    // Begins with "/" and ends with ".qvrx" (letter case counts).
    bool isValidMapId(const QString &storageId) const override;
    void fileRenamedFrom(const QString &oldPath, const QString &newPath);
    void directoryRenamedFrom(const QString &oldPath, const QString &newPath);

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
    // Writes the data under a name unique in the folder (as far as the local
    // caches know), records it as never uploaded and starts its upload; the
    // new DAV path or null.
    QString createNewFile(const QString &fileName, const QString &folderId, const QByteArray &data);
    void duplicateMindMap(MindMapStorage *storage, const QString &editorId) override;
    void startUploadForFileId(const QString &fileId);
    QString uploadMediaFromPath(const QString &localPath, const QString &targetName,
                                MindMapStorage *reference) override;
    QString performCopyToCloud(const QString &folderId, const QString &title,
                               const QByteArray &data) override;
    void getImageFromLink(const QString &link, const ImageAvailable &onAvailable) override;

    WebDAVCloud *webDAVCloud() const { return m_service; }

private:
    WebDAVCloud *m_service;
};

// One opened map of a WebDAV provider: its source file is the cached copy.
class WebDAVStorage : public ExternalMindMapStorage {
public:
    WebDAVStorage(MindMapProvider *provider, const QString &fileId, const QString &fileName,
                  const QString &cacheDirectory)
        : ExternalMindMapStorage(provider, fileId, fileName, cacheDirectory) {}

    // The file's name without its extension.
    QString title() const override;
    WebDAVProvider *webDAVProvider() const;
    WebDAVCloud *webDAVCloud() const;
    // A map never uploaded goes up at once (when the service is active); the thumbnail goes.
    void mindMapCommitted() override;
    void fileRenamedFrom(const QString &oldPath, const QString &newPath);
    void directoryRenamedFrom(const QString &oldPath, const QString &newPath);
};

} // namespace quorvix
