#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QImage>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

#include "clouds/kit/cloud_paths.h"
#include "store/cloud/cloud_service.h"
#include "store/external_mind_map_storage.h"
#include "store/external_provider.h"

namespace quorvix {

class AppPaths;
class MindMapSearchCache;

// What a cloud provider shows of itself: its title's string key and the
// resource names of its small (16 px) and large (128 px) icons.
struct CloudProviderLook {
    QString titleKey;
    QString smallIcon;
    QString largeIcon;
};

// The storage plumbing every cloud provider shares. Maps are cached copies
// below the provider's root folder; opening, linking, duplicating and the
// pictures of links go to the service. A service's provider says what differs:
// how a new file is written and recorded, where a map's folder is, which copy
// belongs to an id, how an access is recorded and which storage class it opens.
class CloudProviderBase : public ExternalProvider {
public:
    CloudProviderBase(CloudService *cloud, ProviderType type, const QString &rootDirectory,
                      CloudProviderLook look = {});
    ~CloudProviderBase() override;

    // The store folder of this name, made with its parents; null when it cannot be made.
    static QString ensureStoreFolder(const AppPaths &paths, const QString &name);

    QString title() const override;
    QImage iconImage() const override;
    QImage largeIcon() const override;
    void connectToCloud(QObject *presenter) override;
    // Makes the cache root again when enabled (a sign-out deleted it).
    void enabledChanged() override;
    bool isInitialized() const override;
    void asyncOpenStorage(const QString &storageId, const OpenInfo &info, const QString &editorId) override;
    void openCloudLink(const QString &path) override;
    void duplicateMindMap(MindMapStorage *storage, const QString &editorId) override;
    void getImageFromLink(const QString &link, const ImageAvailable &onAvailable) override;

    MindMapStoragePtr createStorage(const QString &storageId) override {
        return createStorage(storageId, true);
    }
    MindMapStoragePtr createTempStorage(const QString &storageId) override {
        return createStorage(storageId, false);
    }
    // A storage over the cached copy of the id; null when there is no copy
    // or no working folder can be made.
    MindMapStoragePtr createStorage(const QString &storageId, bool updateLastAccessed);

    // Beside the reference's map, else where the service's folder says.
    QString createNewMindMapWithReference(MindMapStorage *reference, const QString &templateFile,
                                          const QString &title) override;
    using ExternalProvider::createNewMindMapInFolder;
    // The title cleaned into a file name (the default map name when nothing is
    // left) with ".qvrx", written by createNewFile().
    QString createNewMindMapInFolder(const QString &folderId, const QString &title,
                                     const QByteArray &data) override;
    // Writes the data as a new file of a unique name in the folder, records it
    // as never uploaded and starts its upload; the new id or null.
    virtual QString createNewFile(const QString &fileName, const QString &folderId,
                                  const QByteArray &data) = 0;
    // Beside the reference map, else in the service's "/Quorvix".
    QString uploadMediaFromPath(const QString &localPath, const QString &targetName,
                                MindMapStorage *reference) override;
    QString performCopyToCloud(const QString &folderId, const QString &title,
                               const QByteArray &data) override;
    void dropSearchCache() override { m_searchCache.reset(); }
    // The search cache as it is (null before the first build).
    std::shared_ptr<MindMapSearchCache> searchCache() const { return m_searchCache; }

    // The file waits for the network (the user is told so) or goes up at once.
    void startUpload(const QString &fileId, const QString &fileName);
    // The id that a storage of this provider had changed: open storages of it
    // follow to the new id and its cached copy.
    void followIdChange(const QString &oldId, const QString &newId);
    // A folder was renamed at the service: open storages below it follow.
    void followFolderRename(const QString &oldFolder, const QString &newFolder);
    // A map was committed into its cached copy: a map never uploaded goes up
    // at once (while the service is active), and its thumbnail goes.
    virtual void mapCommittedToCache(const QString &storageId) = 0;

protected:
    // The folder of the reference's map ("" when it is none of this
    // provider's); none when nothing may be made there (the user was told).
    virtual std::optional<QString> folderBeside(MindMapStorage *reference) = 0;
    // Where media go when there is no reference map.
    virtual QString defaultMediaFolder() = 0;
    // The name the copy-to-cloud feedback shows for a new file.
    virtual QString copyDisplayName(const QString &newId) const { return newId; }
    virtual void recordAccess(const QString &storageId) = 0;
    virtual MindMapStoragePtr makeStorage(const QString &storageId, const QString &cachePath,
                                          const QString &workingFolder) = 0;

    // Tells the user a new file's copy could not be written.
    static void showFileSaveError(const QString &name);
    // Writes a new file's cached copy at `cachePath`, its folders made; false
    // for no path or the root folder, or when the copy could not be written.
    bool writeNewCachedCopy(const QString &cachePath, const QByteArray &data) const;

    // One map the search cache keeps: its id, its title and its cached copy.
    struct SearchEntry {
        QString id;
        QString title;
        QString cachePath;
    };
    // The search cache refreshed from these maps: search texts of a map whose
    // copy changed since they were read are dropped.
    std::shared_ptr<MindMapSearchCache> refreshSearchCache(const QList<SearchEntry> &maps);

    CloudService *cloud() const { return m_cloud; }

private:
    CloudService *m_cloud;
    CloudProviderLook m_look;
    mutable QImage m_icon;
    mutable QImage m_largeIcon;
    std::shared_ptr<MindMapSearchCache> m_searchCache;
};

// One opened map of a cloud provider: its source file is the cached copy.
class CloudStorageBase : public ExternalMindMapStorage {
public:
    using ExternalMindMapStorage::ExternalMindMapStorage;

    // Takes the new id and its cached copy when this storage's id is the old one.
    void followIdChange(const QString &oldId, const QString &newId);
    // Moves below the new folder when this storage lies below the old one.
    void followFolderRename(const QString &oldFolder, const QString &newFolder);
    // Told to the provider.
    void mindMapCommitted() override;

protected:
    CloudProviderBase *cloudProvider() const;
    // The last part of the id (a path) without its extension.
    QString titleFromPath() const;
};

// A map of a provider whose storage ids are the service's paths: its title
// is the file's name, and it follows renames made at the service.
class CloudPathStorage : public CloudStorageBase {
public:
    using CloudStorageBase::CloudStorageBase;

    // The file's name without its extension.
    QString title() const override { return titleFromPath(); }
    void fileRenamedFrom(const QString &oldPath, const QString &newPath) { followIdChange(oldPath, newPath); }
    void directoryRenamedFrom(const QString &oldPath, const QString &newPath) {
        followFolderRename(oldPath, newPath);
    }
};

// A map of a provider whose storage ids are the service's item ids; the id
// changes when the service gives a file made here its own.
class CloudIdStorage : public CloudStorageBase {
public:
    using CloudStorageBase::CloudStorageBase;

    void changeFileId(const QString &oldId, const QString &newId) { followIdChange(oldId, newId); }
};

// The folder path ending in "/" ("/" for none).
QString cloudFolderWithSlash(const QString &folder);
// The path-based link of a file: its folder's path (made to begin and end
// with "/") and its name.
QString cloudPathLink(QString folderPath, const QString &name);

// A service's provider over its service class and its storage class.
template <class Service, class Storage> class CloudProvider : public CloudProviderBase {
public:
    CloudProvider(Service *service, ProviderType type, const QString &rootDirectory,
                  CloudProviderLook look = {})
        : CloudProviderBase(service, type, rootDirectory, std::move(look)), m_service(service) {}

    void disconnectFromCloud(QObject *presenter) override {
        (void)presenter;
        m_service->deauthorize(m_service->confirmationHandler());
    }

    Service *service() const { return m_service; }

    void mapCommittedToCache(const QString &storageId) override {
        const auto item = m_service->fileInfo()->get(storageId);
        if (m_service->isActive() && item && item->isNew())
            m_service->highPrioritySynchronizeFile(storageId);
        m_service->deleteThumbnail(storageId);
    }

protected:
    // The storage of this service the reference is, or null.
    static Storage *storageOf(MindMapStorage *reference) { return dynamic_cast<Storage *>(reference); }
    void recordAccess(const QString &storageId) override {
        m_service->fileInfo()->updateLastAccessed(storageId);
    }
    MindMapStoragePtr makeStorage(const QString &storageId, const QString &cachePath,
                                  const QString &workingFolder) override {
        return MindMapStorage::make<Storage>(this, storageId, cachePath, workingFolder);
    }

    Service *m_service;
};

// The provider of a service whose storage ids are its paths: a new map goes
// up under its file name, media go beside the reference map or in
// "/Quorvix", and open maps follow a renamed folder. The service's provider
// says where a path's folder is (`parentFolderOf`).
template <class Service, class Storage> class CloudPathProvider : public CloudProvider<Service, Storage> {
public:
    using CloudProvider<Service, Storage>::CloudProvider;

    void directoryRenamedFrom(const QString &oldPath, const QString &newPath) {
        this->followFolderRename(oldPath, newPath);
    }
    void startUploadForFileId(const QString &path) { this->startUpload(path, path.section(QLatin1Char('/'), -1)); }

protected:
    // The folder that holds the path.
    virtual QString parentFolderOf(const QString &path) const = 0;
    std::optional<QString> folderBeside(MindMapStorage *reference) override {
        Storage *storage = this->storageOf(reference);
        return storage ? parentFolderOf(storage->id()) : QString();
    }
    QString defaultMediaFolder() override { return QStringLiteral("/Quorvix"); }
    // The new file `name` in `folder` with `data` as its cached copy: its
    // path, or null when the copy could not be written (the path's record
    // goes, and the save error names the file).
    QString writeNewFile(const QString &folder, const QString &name, const QByteArray &data) {
        const QString path = cloudJoinPath(folder, name);
        if (this->writeNewCachedCopy(this->cacheFilePathForFileId(path), data))
            return path;
        this->m_service->fileInfo()->remove(path);
        this->showFileSaveError(name);
        return QString();
    }
};

// The provider of a drive whose storage ids are its item ids: each known file
// has its `Record` in the service's file index and its copy where the
// provider's `cacheFilePathForCacheFileInfo(record)` says; media without a
// reference map go to the deepest existing folder of "/Quorvix" in the
// service's folder cache; the search cache knows the maps of the index.
template <class Service, class Storage, class Record>
class CloudIdProvider : public CloudProvider<Service, Storage> {
public:
    using CloudProvider<Service, Storage>::CloudProvider;

    // The copy of a known file; null for an empty id or one without a record.
    QString cacheFilePathForFileId(const QString &fileId) const override {
        if (fileId.isEmpty())
            return QString();
        return cacheFilePathForCacheFileInfo(this->m_service->fileInfo()->get(fileId).get());
    }
    // The copy of the record's file; null for none or a record that names no copy.
    virtual QString cacheFilePathForCacheFileInfo(const Record *record) const = 0;
    // Open storages of the old id follow to the new one and its cached copy.
    void changeFileId(const QString &oldId, const QString &newId) { this->followIdChange(oldId, newId); }
    bool isValidMapId(const QString &storageId) const override { return !storageId.isEmpty(); }
    void startUploadForFileId(const QString &fileId, const QString &fileName) {
        this->startUpload(fileId, fileName);
    }
    std::shared_ptr<MindMapSearchCache> buildSearchCache() override {
        QList<CloudProviderBase::SearchEntry> maps;
        for (const auto &record : this->m_service->fileInfo()->itemsList()) {
            if (record->extension() == QLatin1String("qvrx"))
                maps.append({record->cacheKey(), record->name(), cacheFilePathForCacheFileInfo(record.get())});
        }
        return this->refreshSearchCache(maps);
    }

protected:
    QString defaultMediaFolder() override {
        return this->m_service->folderCache()->resolveFolderIdForFolderPath(QStringLiteral("/Quorvix"), true);
    }
};

} // namespace quorvix
