#pragma once

#include <QByteArray>
#include <QString>

#include <memory>

#include "store/external_mind_map_storage.h"
#include "store/external_provider.h"

namespace quorvix {

class AppPaths;
class Dropbox;
class MindMapSearchCache;

// The provider of Dropbox (type 1, id "Dropbox"). Its maps are cached in
// "dropbox-cache", a mirror of the Dropbox folders in lower case and
// decomposed form; storage ids are Dropbox paths, compared ignoring case.
class DropboxProvider : public ExternalProvider {
public:
    DropboxProvider(Dropbox *service, const QString &rootDirectory);
    ~DropboxProvider() override;

    // The store folder "dropbox-cache", made with its parents; null when it cannot be made.
    static QString assureDropboxCacheRootDirectory(const AppPaths &paths);
    // A path the service reported may name a local file only when it begins
    // with "/" and none of its parts is empty, "." or ".." and it holds no NUL
    // ("\" counts as "/"); the root "/" is one.
    static bool isSafeServicePath(const QString &path);

    QString title() const override;
    QImage iconImage() const override;
    QImage largeIcon() const override;
    void connectToCloud(QObject *presenter) override;
    void disconnectFromCloud(QObject *presenter) override;
    void enabledChanged() override;
    bool isInitialized() const override;

    // nil, "" and "/" give the root; otherwise "\" becomes "/", the leading
    // "/" goes, the rest is lower-cased and decomposed below the root. Null
    // for a path that could lead outside the root.
    QString cacheFilePathForFileId(const QString &fileId) const override;
    void asyncOpenStorage(const QString &storageId, const OpenInfo &info, const QString &editorId) override;
    void openCloudLink(const QString &path) override;
    bool isValidMapId(const QString &storageId) const override;
    // Open storages follow a rename made at the service (and tell the
    // editors); answers whether any storage was open on the old path.
    bool fileRenamedFrom(const QString &oldPath, const QString &newPath);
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
    // Writes the data as a new file of a unique name in the folder, records it
    // as never uploaded and starts its upload; the new path or null.
    QString createNewFile(const QString &fileName, const QString &folder, const QByteArray &data);
    // A cached map that has no record never reached the service (the program
    // stopped before its record was written): it goes to the local store, and
    // the user is told. Whether its copy may now be removed (false when a map
    // could not be kept).
    bool keepUnrecordedCopy(const QString &dbPath);
    void duplicateMindMap(MindMapStorage *storage, const QString &editorId) override;
    void startUploadForFileId(const QString &path);
    QString uploadMediaFromPath(const QString &localPath, const QString &targetName,
                                MindMapStorage *reference) override;
    QString performCopyToCloud(const QString &folderId, const QString &title,
                               const QByteArray &data) override;
    void getImageFromLink(const QString &link, const ImageAvailable &onAvailable) override;
    std::shared_ptr<MindMapSearchCache> buildSearchCache() override;
    void dropSearchCache() override { m_searchCache.reset(); }

    Dropbox *service() const { return m_service; }

private:
    Dropbox *m_service;
    std::shared_ptr<MindMapSearchCache> m_searchCache;
};

// One opened Dropbox map: its source file is the cached copy.
class DropboxStorage : public ExternalMindMapStorage {
public:
    DropboxStorage(MindMapProvider *provider, const QString &fileId, const QString &fileName,
                   const QString &cacheDirectory)
        : ExternalMindMapStorage(provider, fileId, fileName, cacheDirectory) {}

    QString title() const override;
    // A never-uploaded file goes up at once; the thumbnail is dropped.
    void mindMapCommitted() override;
    void fileRenamedFrom(const QString &oldPath, const QString &newPath);
    void directoryRenamedFrom(const QString &oldPath, const QString &newPath);

private:
    DropboxProvider *dropboxProvider() const;
};

} // namespace quorvix
