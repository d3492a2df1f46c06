#include "clouds/gdrive/gdrive.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>

#include "base/data_helpers.h"
#include "clouds/gdrive/gdrive_cache_manager.h"
#include "clouds/gdrive/gdrive_client.h"
#include "clouds/gdrive/gdrive_file_synchronizer.h"
#include "clouds/gdrive/gdrive_folder_cache.h"
#include "clouds/gdrive/gdrive_identifier_pool.h"
#include "clouds/gdrive/gdrive_initialization_task.h"
#include "clouds/gdrive/gdrive_provider.h"
#include "clouds/gdrive/gdrive_simple_tasks.h"
#include "clouds/http/cloud_http_client.h"
#include "model/custom_image_store.h"
#include "model/feedback_center.h"
#include "platform/notification_center.h"
#include "platform/string_table.h"
#include "store/app_paths.h"
#include "store/cloud/cloud_sync_decision.h"
#include "store/editor_interface.h"
#include "store/editor_interfaces.h"
#include "store/mind_map_info_item.h"
#include "store/mind_map_providers.h"
#include "store/mind_map_store.h"
#include "store/mind_map_store_folder.h"

namespace quorvix {

namespace {

GDrive::PdfLinkHandler &gDrivePdfLinkHandlerSlot() {
    static GDrive::PdfLinkHandler handler;
    return handler;
}

const QString OperationKey = QStringLiteral("operation");
const QString InfoKey = QStringLiteral("info");
const QString ParamsKey = QStringLiteral("params");

} // namespace

GDrive::GDrive(const GDriveEnvironment &environment)
    : CloudServiceBase(QStringLiteral("GDrive"), environment.cloud),
      m_paths(environment.cloud.paths ? environment.cloud.paths : &AppPaths::instance()),
      m_settings(environment.settings ? *environment.settings : GDriveSettings::current()) {
    m_http = new CloudHttpClient(clock(), this);
    m_authHelper = new GDriveAuthHelper(
        m_http, m_settings,
        environment.openBrowser ? environment.openBrowser : &CloudDesktopSignIn::openInSystemBrowser, this);
}

GDrive::~GDrive() {
    if (m_provider)
        MindMapProviders::instance().unregisterProvider(m_provider.get());
    m_http->cancelAll();
}

void GDrive::init(const std::shared_ptr<CloudService> &self) {
    CloudService::init(self);
    const QString appSupport = m_paths->appSupportDirectory();
    const auto indexFile = [&appSupport](const char *name) {
        return appSupport.isEmpty() ? QString() : QDir(appSupport).filePath(QString::fromLatin1(name));
    };
    m_fileInfo = std::make_unique<GDriveFileInfoCache>(indexFile("gdrive-file-info-cache.xml"));
    m_fileInfo->batch().setWriteBehind(IndexWriteBehindMs);
    synchronizer()->setConcurrentFiles(CloudSynchronizer::KeptAliveConcurrentFiles);
    m_folderCache = std::make_unique<GDriveFolderCache>(indexFile("gdrive-folder-cache.xml"));
    QPointer<GDrive> guard(this);
    m_identifierPool = std::make_unique<GDriveIdentifierPool>(
        indexFile("gdrive-identifier-pool.xml"),
        [guard]() -> GDriveClient * {
            return guard && guard->isAuthorized() ? guard->driveClient() : nullptr;
        },
        [guard] { return guard && guard->networkAvailable(); });
    m_cacheManager =
        std::make_unique<GDriveCacheManager>(m_fileInfo.get(), m_folderCache.get(), m_provider.get());
    if (QCoreApplication *app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, [this] { m_fileInfo->flush(); });
}

// ---- the hooks of the cloud framework ----

void GDrive::instantiateProvider() {
    m_provider = std::make_shared<GDriveProvider>(this, GDriveProvider::ensureCacheRootDirectory(*m_paths));
    MindMapProviders::instance().registerProvider(m_provider);
}

std::shared_ptr<MindMapProvider> GDrive::provider() const {
    return m_provider;
}

CloudProviderBase *GDrive::cloudProvider() const {
    return m_provider.get();
}

void GDrive::setRecordOfflineAvailable(const QString &fileId, bool value) {
    m_fileInfo->setOfflineAvailable(fileId, value);
}

bool GDrive::isAuthorized() const {
    return m_authHelper->isAuthenticated();
}

GDriveClient *GDrive::driveClient() const {
    return m_authHelper->driveService();
}

void GDrive::restoreAuthorization() {
    QPointer<GDrive> self(this);
    m_authHelper->restoreAuthorization([self] {
        if (self)
            self->performAuthorizedChanged();
    });
}

void GDrive::authorize(QObject *presenter) {
    (void)presenter;
    QPointer<GDrive> self(this);
    m_authHelper->authenticate([self] {
        if (self)
            self->performAuthorizedChanged();
    });
}

void GDrive::reauthorize() {
    // A second refused request finds the service signed out already.
    if (!isAuthorized())
        return;
    m_authHelper->deauthenticate();
    // The caches stay: the same account signs in again.
    CloudService::reauthorize();
    QPointer<GDrive> self(this);
    m_authHelper->reauthenticate([self] {
        if (self)
            self->performAuthorizedChanged();
    });
}

void GDrive::dropPersonality() {
    CloudService::dropPersonality();
    m_fileInfo->clear();
    m_folderCache->clear();
    m_identifierPool->clear();
    m_authHelper->deauthenticate();
}

std::shared_ptr<CloudInitializationTask> GDrive::instantiateInitializationTask() {
    return std::make_shared<GDriveInitializationTask>(this, this);
}

void GDrive::checkPendingEvents() {
    CloudService::checkPendingEvents();
    if (!isTerminating() && isActive())
        m_identifierPool->checkIdentifierPoolSize();
}

void GDrive::cleanupCache() {
    m_cacheManager->cleanupCache();
    cleanupThumbnails();
}

CloudFileSynchronizerPtr GDrive::instantiateFileSynchronizer(CloudFileSynchronizerDelegate *delegate) {
    return std::make_shared<GDriveFileSynchronizer>(this, delegate);
}

QString GDrive::fileIdToFileDisplayName(const QString &fileId) {
    const GDriveFileInfoItemPtr item = m_fileInfo->get(fileId);
    return item && !item->name().isEmpty() ? item->name() : fileId;
}

bool GDrive::hasLocalChanges(const GDriveFileInfoItemPtr &item) const {
    return hasLocalChanges(*item);
}

bool GDrive::hasLocalChanges(const GDriveFileInfoItem &item) const {
    const QString digest = md5HexStringOfFile(m_provider->cacheFilePathForCacheFileInfo(&item));
    return !digest.isNull() && digest.compare(item.md5Checksum(), Qt::CaseInsensitive) != 0;
}

QStringList GDrive::collectFileIdsForSynchronization() {
    return filesToSynchronize(
        m_fileInfo->itemsList(), true, nullptr, [](const GDriveFileInfoItem &item) { return item.gdriveId(); },
        [this](const GDriveFileInfoItem &item) { return hasLocalChanges(item); });
}

QStringList GDrive::collectFileIdsForTerminationSync() {
    return filesToSynchronize(
        m_fileInfo->itemsList(), false, nullptr, [](const GDriveFileInfoItem &item) { return item.gdriveId(); },
        [this](const GDriveFileInfoItem &item) { return hasLocalChanges(item); });
}

QImage GDrive::getThumbnailForFileInfo(const GDriveFileInfoItemPtr &item) {
    return item ? thumbnailOrCreate(item->gdriveId(), item->thumbnailHash()) : QImage();
}

QImage GDrive::getThumbnailForFileId(const QString &fileId) {
    return getThumbnailForFileInfo(m_fileInfo->get(fileId));
}

void GDrive::cleanupThumbnails() {
    deleteThumbnailsExcept(m_fileInfo->getUsedThumbnailHashes());
}

void GDrive::offlineCopyDownloaded(const QString &fileId) {
    m_fileInfo->setOfflineAvailable(fileId, true);
    if (const GDriveFileInfoItemPtr item = m_fileInfo->get(fileId))
        dispatchFolderChanged(item->parentId());
}

// ---- the user's operations ----

void GDrive::setPdfLinkHandler(PdfLinkHandler handler) {
    gDrivePdfLinkHandlerSlot() = std::move(handler);
}

void GDrive::openMindMap(const QString &reference, const QVariant &info, const QString &editorId) {
    if (!isAuthorized() || reference.isEmpty())
        return;
    if (reference.contains(QLatin1Char('/'))) {
        if (!checkUserTaskIdle())
            return;
        auto resolver = std::make_shared<GDrivePathResolverTask>(this, this, reference, 0, info, editorId);
        userTaskStarted(resolver);
        resolver->execute();
        return;
    }
    if (openCachedMindMap(reference, info, editorId))
        return;
    if (isInitialized())
        openMindMapThroughDownloader(reference, info, editorId);
}

void GDrive::openCloudLink(const QString &link, const QVariant &info) {
    if (!checkDownloaderAvailable() || link.isEmpty())
        return;
    if (!link.contains(QLatin1Char('/'))) {
        QVariantMap userInfo = info.toMap();
        userInfo.insert(OperationKey, 2);
        startDownloaderOperation(link, userInfo);
        return;
    }
    if (!checkUserTaskIdle())
        return;
    const auto [path, params] = splitPdfPageLink(link);
    QVariant resolverInfo = info;
    if (!params.isNull()) {
        QVariantMap withParams = info.toMap();
        withParams.insert(ParamsKey, params);
        resolverInfo = withParams;
    }
    auto resolver = std::make_shared<GDrivePathResolverTask>(this, this, path, 1, resolverInfo, QString());
    userTaskStarted(resolver);
    resolver->execute();
}

void GDrive::pathResolver(GDrivePathResolverTask *resolver, const QString &filePath, const QString &gdriveId,
                          int tag, const QVariant &info, const QString &editorId) {
    if (!pathResolverEnded(resolver, filePath, gdriveId))
        return;
    if (tag == 1)
        openCloudLink(gdriveId, info);
    else if (tag == 0)
        openMindMap(gdriveId, info, editorId);
}

GDrive::PdfLinkHandler GDrive::pdfLinkHandler() const {
    return gDrivePdfLinkHandlerSlot();
}

QString GDrive::openedDocumentName(const QString &fileId) {
    const GDriveFileInfoItemPtr item = m_fileInfo->get(fileId);
    return item ? item->name() : fileId;
}

void GDrive::duplicateFile(const QString &fileId, const QString &editorId) {
    if (!checkDownloaderAvailable())
        return;
    const GDriveFileInfoItemPtr item = m_fileInfo->get(fileId);
    if (!item || item->parentId().isEmpty()) {
        m_provider->showCannotCreateFilesInSharedWithMeMsg();
        return;
    }
    CloudServiceBase::duplicateFile(fileId, editorId);
}

std::optional<CloudService::DuplicatePlan> GDrive::duplicatePlan(const QString &fileId) {
    const GDriveFileInfoItemPtr item = m_fileInfo->get(fileId);
    if (!item)
        return std::nullopt;
    const auto [base, extension] = CloudSyncDecision::splitExtension(item->name());
    return DuplicatePlan{m_provider->cacheFilePathForCacheFileInfo(item),
                         base + QStringLiteral(" Copy") + extension, item->parentId(), QString(), QImage()};
}

QString GDrive::createDuplicate(const DuplicatePlan &plan, const QByteArray &data) {
    return m_provider->createNewFile(plan.copyName, plan.parentFolderId, data);
}

QString GDrive::duplicateDisplayName(const QString &newId, const DuplicatePlan &plan) {
    const GDriveFileInfoItemPtr copy = m_fileInfo->get(newId);
    return copy ? copy->name() : plan.copyName;
}

QString GDrive::copyTitle(const QString &sourceFileId) {
    const GDriveFileInfoItemPtr item = m_fileInfo->get(sourceFileId);
    return item ? CloudSyncDecision::splitExtension(item->name()).first : sourceFileId;
}

void GDrive::doImportNonNativeMindMap(const QString &fileId, const QString &editorId) {
    const GDriveFileInfoItemPtr item = m_fileInfo->get(fileId);
    performImportNonNativeMindMap(item ? fileId : QString(), item ? item->name() : QString(),
                                  m_provider->buildPathBasedLink(fileId), item ? item->parentId() : QString(),
                                  editorId);
}

std::shared_ptr<GDriveSimpleTasks> GDrive::startSimpleTask() {
    auto task = std::make_shared<GDriveSimpleTasks>(this, this);
    userTaskStarted(task);
    return task;
}

void GDrive::addFolder(const QString &name, const QString &parentFolderId) {
    if (!checkUserTaskIdle())
        return;
    startSimpleTask()->addFolder(name, parentFolderId);
}

void GDrive::deleteFromCloud(const QString &id, bool isFolder, const QString &parentFolderId) {
    if (!checkUserTaskIdle() || !isActive())
        return;
    startSimpleTask()->deleteFile(id, isFolder, parentFolderId);
}

void GDrive::renameFile(const QString &id, bool isFolder, const QString &currentName, const QString &newName,
                        const QString &parentFolderId) {
    if (!checkUserTaskIdle() || newName.isEmpty() || newName == currentName)
        return;
    QString name = newName;
    // A change of letter case alone keeps the name as typed.
    if (newName.compare(currentName, Qt::CaseInsensitive) != 0)
        name = isFolder ? uniqueFolderName(newName, parentFolderId) : uniqueFileName(newName, parentFolderId);
    startSimpleTask()->renameFile(id, isFolder, name, parentFolderId);
}

void GDrive::moveFile(const QString &id, bool isFolder, const QString &fromFolder, const QString &toFolder) {
    if (!checkUserTaskIdle())
        return;
    EditorInterfaces::commitAllEditors();
    startSimpleTask()->moveFile(id, isFolder, fromFolder, toFolder);
}

// ---- names ----

QString GDrive::uniqueFolderName(const QString &name, const QString &parentFolderId) const {
    if (parentFolderId.isEmpty())
        return name;
    return firstFreeFolderName(name, [this, &parentFolderId](const QString &candidate) {
        return m_folderCache->folderNameExists(candidate, parentFolderId);
    });
}

QString GDrive::uniqueFileName(const QString &name, const QString &parentFolderId) const {
    return CloudSyncDecision::uniqueFileName(name, [this, &parentFolderId](const QString &candidate) {
        return m_folderCache->fileNameExists(candidate, parentFolderId) ||
               m_fileInfo->fileNameExists(candidate, parentFolderId);
    });
}

// ---- local bookkeeping ----

void GDrive::dispatchFolderChanged(const QString &folderId) {
    if (folderId.isEmpty())
        return;
    NotificationCenter::defaultCenter().postNotification(GDriveFolderChangedNotification, this,
                                                         {{QStringLiteral("folder-id"), folderId}});
}

void GDrive::deleteLocalFile(const QString &fileId, const QString &parentFolderId) {
    const GDriveFileInfoItemPtr item = m_fileInfo->get(fileId);
    const QString parent = parentFolderId.isNull() && item ? item->parentId() : parentFolderId;
    const QString cachePath = m_provider->cacheFilePathForCacheFileInfo(item);
    if (!cachePath.isEmpty())
        QFile::remove(cachePath);
    m_fileInfo->remove(fileId);
    m_folderCache->fileDeleted(fileId, parent);
    dispatchFolderChanged(parent);
    if (auto thumbnails = thumbnailImages())
        thumbnails->deleteCustomImage(GDriveFileInfoCache::thumbnailHashForGDriveId(fileId));
    m_provider->validateOpenStorages();
    EditorInterfaces::mindMapDeleted(m_provider.get(), fileId);
}

void GDrive::fileExternallyChanged(const QString &fileId) {
    m_provider->fileExternallyChanged(m_provider->cacheFilePathForFileId(fileId));
    if (auto thumbnails = thumbnailImages())
        thumbnails->deleteCustomImage(GDriveFileInfoCache::thumbnailHashForGDriveId(fileId));
}

int GDrive::moveUnsentMapsToLocalStore() {
    QList<GDriveFileInfoItemPtr> unsent;
    for (const GDriveFileInfoItemPtr &item : m_fileInfo->itemsList()) {
        const QString cachePath = m_provider->cacheFilePathForCacheFileInfo(item);
        if (item->itemType() == FileListItemType::MindMap && QFileInfo(cachePath).isFile() &&
            (item->isNew() || hasLocalChanges(item)))
            unsent << item;
    }
    if (unsent.isEmpty())
        return 0;
    MindMapStore *store = MindMapStore::sharedStore();
    if (!store)
        store = MindMapStore::mindMapStoreInstance();
    if (!store || !store->rootFolder())
        return 0;
    const QString title = m_provider->title();
    MindMapStoreFolderPtr folder;
    for (const MindMapStoreItemPtr &child : store->rootFolder()->children()) {
        if (child->isFolder() && child->title() == title) {
            folder = std::dynamic_pointer_cast<MindMapStoreFolder>(child);
            break;
        }
    }
    store->beginUpdate();
    if (!folder)
        folder = store->addNewFolder(store->rootFolder().get(), title);
    int moved = 0;
    for (const GDriveFileInfoItemPtr &item : std::as_const(unsent)) {
        if (store->addMindMapInFolder(folder.get(), m_provider->cacheFilePathForCacheFileInfo(item),
                                      QString()))
            ++moved;
        else
            qWarning("ERROR: GDrive: the unsent map \"%s\" could not be moved to the local store",
                     qPrintable(item->name()));
    }
    store->endUpdate();
    return moved;
}

} // namespace quorvix
