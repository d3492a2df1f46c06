#pragma once

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>
#include <utility>

#include "base/data_helpers.h"
#include "clouds/http/cloud_http_client.h"
#include "clouds/kit/cloud_paths.h"
#include "clouds/kit/cloud_provider_base.h"
#include "clouds/kit/cloud_service_base.h"
#include "clouds/kit/cloud_user_task.h"
#include "platform/notification_center.h"
#include "store/app_paths.h"
#include "store/cloud/cloud_local_copies.h"
#include "store/cloud/cloud_sync_decision.h"
#include "store/cloud/cloud_synchronizer.h"
#include "store/editor_interfaces.h"
#include "store/mind_map_providers.h"

namespace quorvix {

// The classes an indexed service is made of, as CloudIndexedService takes them.
template <class SettingsClass, class FileInfoCacheClass, class ProviderClass, class CacheManagerClass,
          class FileSynchronizerClass>
struct CloudIndexedClasses {
    using Settings = SettingsClass;
    using FileInfoCache = FileInfoCacheClass;
    using Provider = ProviderClass;
    using CacheManager = CacheManagerClass;
    using FileSynchronizer = FileSynchronizerClass;
};

// A drive's classes: an indexed service's, its folder cache, its path
// resolver, its initialisation task and the tasks of its folder commands.
template <class Indexed, class FolderCacheClass, class PathResolverClass, class InitializationTaskClass,
          class AddFolderTaskClass, class DeleteTaskClass, class MoveTaskClass>
struct CloudIdDriveClasses : Indexed {
    using FolderCache = FolderCacheClass;
    using InitializationTask = InitializationTaskClass;
    using PathResolver = PathResolverClass;
    using AddFolderTask = AddFolderTaskClass;
    using DeleteTask = DeleteTaskClass;
    using MoveTask = MoveTaskClass;
};

// A service that keeps the files it opened with a file index
// (`FileInfoCacheClass`): the index, the offline flag of its records, the
// thumbnails named by them, the files of both synchronisation passes and the
// records dropped with the account. `Tag` tells the classes apart for their
// PDF link handler. The service makes its index (init) into `m_fileInfo`,
// says when a record's copy changed here (`copyChangedHere`) and in which
// form the ids of open maps are compared with the records' (`openMapKey`).
template <class Tag, class FileInfoCacheClass> class CloudFileIndexService : public CloudPdfLinkService<Tag> {
    using ServiceBase = CloudPdfLinkService<Tag>;

public:
    using FileInfoCache = FileInfoCacheClass;
    using ItemPtr = decltype(std::declval<FileInfoCache &>().get(QString()));
    using Item = typename ItemPtr::element_type;

    FileInfoCache *fileInfo() const { return m_fileInfo.get(); }

    // ---- thumbnails ----
    QImage getThumbnailForFileId(const QString &fileId) override {
        return getThumbnailForFileInfo(m_fileInfo->get(fileId));
    }
    QImage getThumbnailForFileInfo(const ItemPtr &item) {
        return item ? this->thumbnailOrCreate(item->cacheKey(), item->thumbnailHash()) : QImage();
    }
    // Deletes every kept thumbnail that no record names.
    void cleanupThumbnails() { this->deleteThumbnailsExcept(m_fileInfo->getUsedThumbnailHashes()); }

    // The index's records go with the account (the service forgets the rest).
    void dropPersonality() override {
        CloudService::dropPersonality();
        m_fileInfo->clear();
    }

    // ---- new maps their server did not keep whole (UnkeptUpload) ----
    // Kept in the map's record, which the index writes at once; a map without
    // a record has nothing to remember.
    void rememberUnkeptUpload(const QString &fileId, const typename ServiceBase::UnkeptUpload &upload) {
        m_fileInfo->setUnkeptUpload(fileId, upload.itemId, upload.version);
    }
    // The map's remembered upload; null when there is none.
    typename ServiceBase::UnkeptUpload unkeptUploadOf(const QString &fileId) const {
        const ItemPtr item = m_fileInfo->get(fileId);
        return item ? typename ServiceBase::UnkeptUpload{item->unkeptItemId(), item->unkeptVersion()}
                    : typename ServiceBase::UnkeptUpload{};
    }
    void forgetUnkeptUpload(const QString &fileId) {
        m_fileInfo->setUnkeptUpload(fileId, QString(), QString());
    }

    // ---- the files of the synchronisation passes ----
    QStringList collectFileIdsForSynchronization() override { return filesToSynchronize(true); }
    QStringList collectFileIdsForTerminationSync() override { return filesToSynchronize(false); }

protected:
    using OpenMapKey = QString (*)(const QString &);
    using ServiceBase::ServiceBase;

    // The maps of the index never uploaded or changed here go to the local
    // store, as a gone file's changes do.
    bool keepChangesBeforeSignOut() override {
        bool kept = true;
        for (const ItemPtr &item : m_fileInfo->itemsList()) {
            CloudFileGone copy;
            copy.provider = this->provider().get();
            copy.fileId = item->cacheKey();
            copy.cachePath = this->cachedFilePathForFileId(copy.fileId);
            copy.name = cloudPathName(this->fileIdToFileDisplayName(copy.fileId));
            copy.extension = QFileInfo(copy.name).suffix();
            copy.changedHere = [this, item] { return item->isNew() || copyChangedHere(*item); };
            copy.reasonFormatKey = QStringLiteral("cloud_map_kept_at_sign_out_fmt");
            kept = keepChangesOfFileGoneFromCloud(copy) && kept;
        }
        return kept;
    }

    void setRecordOfflineAvailable(const QString &fileId, bool value) override {
        m_fileInfo->setOfflineAvailable(fileId, value);
    }
    // The index written after every change within `writeBehindMs` and at once
    // at quit; the synchroniser keeps its connections alive.
    void setUpFileIndex(int writeBehindMs) {
        m_fileInfo->setWriteBehind(writeBehindMs);
        this->synchronizer()->setConcurrentFiles(CloudSynchronizer::KeptAliveConcurrentFiles);
        if (QCoreApplication *app = QCoreApplication::instance())
            QObject::connect(app, &QCoreApplication::aboutToQuit, this,
                             [index = m_fileInfo.get()] { index->flush(); });
    }
    // A file's local traces go: its cached copy at `cachePath` (none when
    // empty), its record and its thumbnail; open storages of it close and the
    // editors are told.
    void forgetLocalCopy(const QString &fileId, const QString &cachePath) {
        if (!cachePath.isEmpty())
            QFile::remove(cachePath);
        m_fileInfo->remove(fileId);
        this->deleteThumbnail(fileId);
        this->cloudProvider()->validateOpenStorages();
        EditorInterfaces::mindMapDeleted(this->provider().get(), fileId);
    }
    // The record's cached copy changed here since its last transfer.
    virtual bool copyChangedHere(const Item &item) const = 0;
    // How the id of an open map is made comparable with a record's (none: as it is).
    virtual OpenMapKey openMapKey() const = 0;

    std::unique_ptr<FileInfoCache> m_fileInfo;

private:
    QStringList filesToSynchronize(bool periodic) const {
        return ServiceBase::filesToSynchronize(
            m_fileInfo->itemsList(), periodic, periodic ? openMapKey() : nullptr,
            [](const Item &item) { return item.cacheKey(); },
            [this](const Item &item) { return copyChangedHere(item); });
    }
};

// A service that signs in through the desktop sign-in and keeps the files it
// opened in a cache folder with a file index: its paths, settings, browser,
// HTTP client, provider and index, the provider's hooks, and the thumbnails
// named by the index's records, its own PDF link handler. `Service` is the
// class deriving from it, `Classes` the classes it is made of
// (CloudIndexedClasses). The kit makes the provider over the store folder it
// is given and the one-file synchronisers; the service makes its index
// (init) into `m_fileInfo` and its cache manager into `m_cacheManager`.
template <class Service, class Classes>
class CloudIndexedService
    : public CloudFileIndexService<CloudIndexedService<Service, Classes>, typename Classes::FileInfoCache> {
    using ServiceBase =
        CloudFileIndexService<CloudIndexedService<Service, Classes>, typename Classes::FileInfoCache>;

public:
    using Settings = typename Classes::Settings;
    using typename ServiceBase::FileInfoCache;
    using Provider = typename Classes::Provider;
    using CacheManager = typename Classes::CacheManager;
    using typename ServiceBase::Item;
    using typename ServiceBase::ItemPtr;

    std::shared_ptr<MindMapProvider> provider() const override { return m_provider; }
    const Settings &settings() const { return m_settings; }
    CloudHttpClient *http() const { return m_http; }
    CacheManager *cacheManager() const { return m_cacheManager.get(); }

    // ---- the hooks of the cloud framework ----
    // The provider over the store folder of the cached copies.
    void instantiateProvider() override {
        registerProvider(std::make_shared<Provider>(
            thisService(), CloudProviderBase::ensureStoreFolder(*this->paths(), m_cacheFolder)));
    }
    CloudFileSynchronizerPtr instantiateFileSynchronizer(CloudFileSynchronizerDelegate *delegate) override {
        return std::make_shared<typename Classes::FileSynchronizer>(thisService(), delegate);
    }
    // The cache within its budget, then the thumbnails no record names go.
    void cleanupCache() override {
        m_cacheManager->cleanupCache();
        this->cleanupThumbnails();
    }
    QDateTime serverQuietUntil() const override { return m_http->quietUntil(); }

protected:
    CloudIndexedService(const QString &name, QString cacheFolder,
                        const CloudOAuthServiceEnvironment<Settings> &environment)
        : ServiceBase(name, environment.cloud),
          m_settings(environment.settings ? *environment.settings : Settings::current()),
          m_openBrowser(environment.openBrowser ? environment.openBrowser
                                                : &CloudDesktopSignIn::openInSystemBrowser),
          m_cacheFolder(std::move(cacheFolder)) {
        m_http = new CloudHttpClient(this->clock(), this);
    }

    Service *thisService() { return static_cast<Service *>(this); }
    CloudProviderBase *cloudProvider() const override { return m_provider.get(); }
    // Ids of open maps are compared in the provider's letter case rule.
    typename ServiceBase::OpenMapKey openMapKey() const override {
        if (m_provider->hasCaseSensitiveIds())
            return nullptr;
        return [](const QString &id) { return id.toLower(); };
    }

    // The provider registered with the program's providers.
    void registerProvider(std::shared_ptr<Provider> provider) {
        m_provider = std::move(provider);
        MindMapProviders::instance().registerProvider(m_provider);
    }
    // When the service goes: its provider leaves the program's providers and
    // its requests stop (the service's destructor calls it first thing).
    void releaseProviderAndRequests() {
        if (m_provider)
            MindMapProviders::instance().unregisterProvider(m_provider.get());
        m_http->cancelAll();
    }

    Settings m_settings;
    CloudDesktopSignIn::OpenBrowser m_openBrowser;
    CloudHttpClient *m_http = nullptr;
    std::shared_ptr<Provider> m_provider;
    std::unique_ptr<CacheManager> m_cacheManager;

private:
    const QString m_cacheFolder;
};

// A drive whose files and folders are known by ids (Google Drive, OneDrive):
// besides the file index a folder cache, the folder-changed notification,
// unique names in a folder, the local traces of a file gone from the drive,
// the files of the synchronisation passes by their MD5 digest, the shared
// parts of the user's operations and the path-based links resolved first.
// Its classes (CloudIdDriveClasses) add the folder cache, the path resolver,
// the initialisation task and the tasks of the folder commands, each made
// with the service as its delegate. The service says what a path-based
// reference looks like, how a file's thumbnail goes and how a rename is made.
template <class Service, class Classes>
class CloudIdDriveService : public CloudIndexedService<Service, Classes> {
    using Base = CloudIndexedService<Service, Classes>;

public:
    using typename Base::Item;
    using typename Base::ItemPtr;
    using FolderCache = typename Classes::FolderCache;

    FolderCache *folderCache() const { return m_folderCache.get(); }
    typename Base::Provider *driveProvider() const { return this->m_provider.get(); }

    QString fileIdToFileDisplayName(const QString &fileId) override {
        const ItemPtr item = this->m_fileInfo->get(fileId);
        return item && !item->name().isEmpty() ? item->name() : fileId;
    }
    // The cached copy's MD5 is not the recorded one (also when none is recorded).
    bool copyDiffersFromRecord(const Item &item) const {
        const QString md5 = md5HexStringOfFile(this->m_provider->cacheFilePathForCacheFileInfo(&item));
        return !md5.isNull() && md5.compare(item.md5Checksum(), Qt::CaseInsensitive) != 0;
    }

    // The initialisation task, with the service as its delegate.
    std::shared_ptr<CloudInitializationTask> instantiateInitializationTask() override {
        return std::make_shared<typename Classes::InitializationTask>(this->thisService());
    }

    // ---- the user's operations ----
    // A path-based reference is resolved first; an id opens from its cached
    // copy at once, else after the download.
    void openMindMap(const QString &reference, const QVariant &info, const QString &editorId) override {
        if (reference.isEmpty() || !this->isAuthorized())
            return;
        if (isPathReference(reference)) {
            if (this->checkUserTaskIdle())
                runPathResolver(reference, OpenMapTag, info, editorId);
            return;
        }
        this->openFromCacheOrDownload(reference, info, editorId);
    }
    void openCloudLink(const QString &link) override { openCloudLink(link, QVariant()); }
    // A document link: the file's newest version opens with its application,
    // a PDF page link ("….pdf#page=3", also ".PDF?…") in the PDF preview.
    void openCloudLink(const QString &link, const QVariant &info) {
        if (link.isEmpty() || !this->checkDownloaderAvailable())
            return;
        if (!isPathReference(link)) {
            QVariantMap userInfo = info.toMap();
            userInfo.insert(QStringLiteral("operation"), 2);
            this->startDownloaderOperation(link, userInfo);
            return;
        }
        if (!this->checkUserTaskIdle())
            return;
        const auto [path, params] = CloudServiceBase::splitPdfPageLink(link);
        QVariant resolverInfo = info;
        if (!params.isNull()) {
            QVariantMap withParams = info.toMap();
            withParams.insert(QStringLiteral("params"), params);
            resolverInfo = withParams;
        }
        runPathResolver(path, OpenLinkTag, resolverInfo, QString());
    }
    void doImportNonNativeMindMap(const QString &fileId, const QString &editorId) override {
        const ItemPtr item = this->m_fileInfo->get(fileId);
        this->performImportNonNativeMindMap(item ? fileId : QString(), item ? item->name() : QString(),
                                            this->m_provider->buildPathBasedLink(fileId),
                                            item ? item->parentId() : QString(), editorId);
    }

    // ---- the folder commands, as user tasks (one at a time) ----
    void addFolder(const QString &name, const QString &parentFolderId) override {
        if (auto task = this->template startUserTask<typename Classes::AddFolderTask>(this->thisService(),
                                                                                      this->thisService()))
            task->addFolder(name, parentFolderId);
    }
    // Refused while the service is not active.
    void deleteFromCloud(const QString &id, bool isFolder, const QString &parentFolderId) override {
        if (!this->isActive())
            return;
        if (auto task = this->template startUserTask<typename Classes::DeleteTask>(this->thisService(),
                                                                                   this->thisService()))
            task->deleteFile(id, isFolder, parentFolderId);
    }
    // The editors commit first. A folder never goes into itself or into a
    // folder below it, as far as the folder cache knows the target's parents:
    // the drive would refuse it, and the command ends before asking.
    void moveFile(const QString &id, bool isFolder, const QString &fromFolder,
                  const QString &toFolder) override {
        if (!this->checkUserTaskIdle())
            return;
        EditorInterfaces::commitAllEditors();
        auto task = this->template startUserTask<typename Classes::MoveTask>(this->thisService(),
                                                                             this->thisService());
        if (!task)
            return;
        const Qt::CaseSensitivity ids =
            driveProvider()->hasCaseSensitiveIds() ? Qt::CaseSensitive : Qt::CaseInsensitive;
        if (isFolder &&
            followCloudFolderChain(folderCache(), toFolder, id, ids) == CloudFolderChain::ReachesFolder)
            task->moveRefused(cloudFolderIntoItselfRefusal());
        else
            task->moveFile(id, isFolder, fromFolder, toFolder);
    }

    // ---- names ----
    // The name, or "name (n)" with the first n not taken by a subfolder of the parent.
    QString uniqueFolderName(const QString &name, const QString &parentFolderId) const {
        if (parentFolderId.isEmpty())
            return name;
        return CloudServiceBase::firstFreeFolderName(name, [this, &parentFolderId](const QString &candidate) {
            return m_folderCache->folderNameExists(candidate, parentFolderId);
        });
    }
    // The name, or "name (n).ext" with the first n taken neither by the
    // folder's last listing nor by a record of that folder.
    QString uniqueFileName(const QString &name, const QString &parentFolderId) const {
        return CloudSyncDecision::uniqueFileName(name, [this, &parentFolderId](const QString &candidate) {
            return m_folderCache->fileNameExists(candidate, parentFolderId) ||
                   this->m_fileInfo->fileNameExists(candidate, parentFolderId);
        });
    }

    // ---- local bookkeeping ----
    void dispatchFolderChanged(const QString &folderId) {
        if (folderId.isEmpty())
            return;
        NotificationCenter::defaultCenter().postNotification(m_folderChangedNotification, this,
                                                             {{QStringLiteral("folder-id"), folderId}});
    }
    // Every local trace of a file that is gone from the drive: its copy, its
    // entries, its listing entry and its thumbnail; open storages of it close
    // and the editors are told. The parent is the record's when none is given.
    void deleteLocalFile(const QString &fileId, const QString &parentFolderId = QString()) {
        const ItemPtr item = this->m_fileInfo->get(fileId);
        const QString parent = parentFolderId.isEmpty() && item ? item->parentId() : parentFolderId;
        m_folderCache->fileDeleted(fileId, parent);
        this->forgetLocalCopy(fileId,
                              item ? this->m_provider->cacheFilePathForCacheFileInfo(item.get()) : QString());
        dispatchFolderChanged(parent);
    }
    // The folder tree goes with the file index.
    void dropPersonality() override {
        Base::dropPersonality();
        m_folderCache->clear();
    }

protected:
    // What a path resolver was asked for: the map opened or the link followed.
    static constexpr int OpenMapTag = 0;
    static constexpr int OpenLinkTag = 1;

    CloudIdDriveService(const QString &name, QString cacheFolder,
                        const CloudOAuthServiceEnvironment<typename Classes::Settings> &environment,
                        QString folderChangedNotification)
        : Base(name, std::move(cacheFolder), environment),
          m_folderChangedNotification(std::move(folderChangedNotification)) {}

    // Makes the file index and the folder cache from their files in
    // "AppSupport", and the cache manager over them.
    void openIndexes(const QString &fileIndexName, const QString &folderCacheName, int writeBehindMs) {
        this->m_fileInfo =
            std::make_unique<typename Base::FileInfoCache>(this->appSupportFile(fileIndexName));
        m_folderCache = std::make_unique<FolderCache>(this->appSupportFile(folderCacheName));
        this->setUpFileIndex(writeBehindMs);
        this->m_cacheManager = std::make_unique<typename Base::CacheManager>(
            this->m_fileInfo.get(), m_folderCache.get(), this->m_provider.get());
    }

    // A reference that is a path in the drive's folder tree, not an id.
    virtual bool isPathReference(const QString &reference) const = 0;
    // A path resolver ended: the map opens or the link is followed by the id it found.
    void pathResolutionEnded(CloudTask *resolver, const QString &filePath, const QString &fileId, int tag,
                             const QVariant &info, const QString &editorId) {
        if (!this->pathResolverEnded(resolver, filePath, fileId))
            return;
        if (tag == OpenLinkTag)
            openCloudLink(fileId, info);
        else if (tag == OpenMapTag)
            openMindMap(fileId, info, editorId);
    }

    // ---- the second halves of the user operations, on the downloaded copy ----
    void offlineCopyDownloaded(const QString &fileId) override {
        this->m_fileInfo->setOfflineAvailable(fileId, true);
        if (const ItemPtr item = this->m_fileInfo->get(fileId))
            dispatchFolderChanged(item->parentId());
    }

    bool copyChangedHere(const Item &item) const override { return copyDiffersFromRecord(item); }

    std::unique_ptr<FolderCache> m_folderCache;

private:
    // Starts the path resolver as a user task; it answers through pathResolutionEnded().
    void runPathResolver(const QString &path, int tag, const QVariant &info, const QString &editorId) {
        if (auto resolver = this->template startUserTask<typename Classes::PathResolver>(
                this->thisService(), this->thisService(), path, tag, info, editorId))
            resolver->execute();
    }

    const QString m_folderChangedNotification;
};

} // namespace quorvix
