#include "clouds/onedrive/onedrive.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTimer>

#include "base/data_helpers.h"
#include "clouds/http/cloud_http_client.h"
#include "clouds/onedrive/onedrive_auth_manager.h"
#include "clouds/onedrive/onedrive_cache_manager.h"
#include "clouds/onedrive/onedrive_file_info_cache.h"
#include "clouds/onedrive/onedrive_file_synchronizer.h"
#include "clouds/onedrive/onedrive_folder_cache.h"
#include "clouds/onedrive/onedrive_graph_client.h"
#include "clouds/onedrive/onedrive_ids.h"
#include "clouds/onedrive/onedrive_initialization_task.h"
#include "clouds/onedrive/onedrive_provider.h"
#include "clouds/onedrive/onedrive_tasks.h"
#include "model/custom_image_store.h"
#include "model/feedback_center.h"
#include "platform/notification_center.h"
#include "platform/string_table.h"
#include "store/app_paths.h"
#include "store/cloud/cloud_local_copies.h"
#include "store/cloud/cloud_services.h"
#include "store/cloud/cloud_sync_decision.h"
#include "store/editor_interface.h"
#include "store/editor_interfaces.h"
#include "store/mind_map_providers.h"
#include "store/mind_map_store.h"
#include "store/object_format.h"

namespace quorvix {

OneDrive::OneDrive(const OneDriveEnvironment &environment)
    : CloudServiceBase(QStringLiteral("OneDrive"), environment.cloud),
      m_paths(environment.cloud.paths ? environment.cloud.paths : &AppPaths::instance()),
      m_settings(environment.settings ? *environment.settings : OneDriveSettings::current()),
      m_openBrowser(environment.openBrowser ? environment.openBrowser
                                            : &CloudDesktopSignIn::openInSystemBrowser) {
    m_http = new CloudHttpClient(clock(), this);
    m_authManager = new OneDriveAuthManager(m_http, m_settings, networkStatus(), m_openBrowser, this);
}

OneDrive::~OneDrive() {
    NotificationCenter::defaultCenter().removeObserversOwnedBy(this);
    if (m_provider)
        MindMapProviders::instance().unregisterProvider(m_provider.get());
    m_http->cancelAll();
}

void OneDrive::init(const std::shared_ptr<CloudService> &self) {
    CloudService::init(self);
    const QString appSupport = m_paths->appSupportDirectory();
    const auto supportFile = [&](const char *name) {
        return appSupport.isEmpty() ? QString() : QDir(appSupport).filePath(QString::fromLatin1(name));
    };
    m_fileInfo = std::make_unique<OneDriveFileInfoCache>(supportFile("onedrive-file-info-cache.xml"));
    m_fileInfo->setWriteBehind(FileInfoWriteBehindMs);
    synchronizer()->setConcurrentFiles(CloudSynchronizer::KeptAliveConcurrentFiles);
    m_folderCache = std::make_unique<OneDriveFolderCache>(supportFile("onedrive-folder-cache.xml"));
    if (QCoreApplication *app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, [this] { m_fileInfo->flush(); });
    NotificationCenter::defaultCenter().addObserver(
        OneDriveAuthManagerAccountChangedNotification, m_authManager,
        [this](const Notification &) { authManagerAccountChanged(); }, this);
}

// ---- the hooks of the cloud framework ----

void OneDrive::instantiateProvider() {
    m_provider = std::make_shared<OneDriveProvider>(
        this, OneDriveProvider::assureOneDriveCacheRootDirectory(*m_paths));
    MindMapProviders::instance().registerProvider(m_provider);
}

std::shared_ptr<MindMapProvider> OneDrive::provider() const {
    return m_provider;
}

CloudProviderBase *OneDrive::cloudProvider() const {
    return m_provider.get();
}

void OneDrive::setRecordOfflineAvailable(const QString &fileId, bool value) {
    m_fileInfo->setOfflineAvailable(fileId, value);
}

bool OneDrive::isAuthorized() const {
    return m_authManager->isAuthorized();
}

OneDriveGraphClient *OneDrive::httpClient() const {
    return m_authManager->httpClient();
}

void OneDrive::restoreAuthorization() {
    m_authManager->restoreAuthorization();
    performAuthorizedChanged();
}

void OneDrive::authorize(QObject *presenter) {
    m_authManager->authorizeInteractive(presenter);
}

void OneDrive::setActivationHandler(std::function<void()> handler) {
    m_authManager->setActivationHandler(std::move(handler));
}

void OneDrive::authManagerAccountChanged() {
    performAuthorizedChanged();
}

bool OneDrive::checkAuthorizationError(const CloudHttpResponse &response) {
    if (!response.signInRefused)
        return false;
    QTimer::singleShot(0, this, [this] { reauthorize(); });
    return true;
}

void OneDrive::handle401ResponseStatus() {
    // The account stays; the next request tries again with it.
    QTimer::singleShot(0, this, [this] {
        FeedbackCenter::feedbackCenter().showEditorMessage(
            m_provider->reauthenticationWithCloudRequiredString(), FeedbackStateError);
    });
}

void OneDrive::reauthorize() {
    if (!isAuthorized())
        return;
    // The cached copies, both caches and the thumbnails stay: maps never
    // uploaded or changed here go up after the next sign-in.
    m_authManager->deauthorize(nullptr);
    CloudService::reauthorize();
    FeedbackCenter::feedbackCenter().showEditorNotification(
        m_provider->cloudDisconnectedStateString(), m_provider->reauthenticationWithCloudRequiredString(),
        FeedbackStateError);
}

void OneDrive::reauthorizeForAnotherAccount() {
    if (!isAuthorized())
        return;
    // What exists only here belongs to the account signed in before: it goes
    // to the local store before that account's caches are dropped.
    QStringList kept;
    QStringList lost;
    for (const OneDriveFileInfoItemPtr &item : m_fileInfo->itemsList()) {
        if (!item->isNew() && !isLocallyChanged(*item))
            continue;
        const QString name = item->name().isEmpty() ? item->oneDriveId() : item->name();
        if (keepInLocalStore(*item, false))
            kept << name;
        else
            lost << name;
    }
    FeedbackCenter &feedback = FeedbackCenter::feedbackCenter();
    if (!lost.isEmpty()) {
        // Nothing is dropped: the previous account's caches wait for it to sign in again.
        m_authManager->deauthorize(nullptr);
        CloudService::reauthorize();
        feedback.showEditorNotification(
            m_provider->cloudDisconnectedStateString(),
            stringWithObjectFormat(localizedString(QStringLiteral("onedrive_other_account_maps_kept_fmt")),
                                   {lost.join(QStringLiteral(", "))}),
            FeedbackStateError);
        return;
    }
    if (!kept.isEmpty())
        feedback.showEditorNotification(
            localizedString(QStringLiteral("cloud_maps_moved_to_local_store_title")),
            stringWithObjectFormat(localizedString(QStringLiteral("onedrive_maps_moved_to_local_store_fmt")),
                                   {QString::number(kept.size()), kept.join(QStringLiteral(", "))}),
            FeedbackStateWarning);
    dropPersonality();
    performAuthorizedChanged();
}

void OneDrive::dropPersonality() {
    CloudService::dropPersonality();
    m_fileInfo->clear();
    m_folderCache->clear();
    m_updatedNewFileIds.clear();
    // Thumbnails named after item ids are not the picture store's own keys.
    cleanupThumbnails();
    m_authManager->deauthorize(nullptr);
}

std::shared_ptr<CloudInitializationTask> OneDrive::instantiateInitializationTask() {
    return std::make_shared<OneDriveInitializationTask>(this);
}

void OneDrive::cleanupCache() {
    if (!m_cacheManager)
        m_cacheManager =
            std::make_unique<OneDriveCacheManager>(m_fileInfo.get(), m_folderCache.get(), m_provider.get());
    m_cacheManager->cleanupCache();
    cleanupThumbnails();
}

CloudFileSynchronizerPtr OneDrive::instantiateFileSynchronizer(CloudFileSynchronizerDelegate *delegate) {
    return std::make_shared<OneDriveFileSynchronizer>(this, delegate);
}

QString OneDrive::fileIdToFileDisplayName(const QString &fileId) {
    if (const OneDriveFileInfoItemPtr item = m_fileInfo->get(fileId); item && !item->name().isEmpty())
        return item->name();
    if (isNewOneDriveId(fileId)) {
        const OneDriveFileInfoItemPtr uploaded = m_fileInfo->get(updatedNewFileId(fileId));
        if (uploaded && !uploaded->name().isEmpty())
            return uploaded->name();
    }
    return fileId;
}

void OneDrive::registerNewFileIdChange(const QString &newFileId, const QString &oneDriveId) {
    if (!newFileId.isEmpty() && !oneDriveId.isEmpty())
        m_updatedNewFileIds.insert(newFileId.toLower(), oneDriveId);
}

QString OneDrive::updatedNewFileId(const QString &newFileId) const {
    return m_updatedNewFileIds.value(newFileId.toLower());
}

bool OneDrive::isLocallyChanged(const OneDriveFileInfoItem &item) const {
    return !item.md5Checksum().isEmpty() && copyDiffersFromRecord(item);
}

bool OneDrive::copyDiffersFromRecord(const OneDriveFileInfoItem &item) const {
    const QString md5 = md5HexStringOfFile(m_provider->cacheFilePathForCacheFileInfo(&item));
    return !md5.isNull() && md5.compare(item.md5Checksum(), Qt::CaseInsensitive) != 0;
}

QStringList OneDrive::collectFileIdsForSynchronization() {
    return filesToSynchronize(
        m_fileInfo->itemsList(), true, [](const QString &id) { return id.toLower(); },
        [](const OneDriveFileInfoItem &item) { return item.oneDriveId(); },
        [this](const OneDriveFileInfoItem &item) { return copyDiffersFromRecord(item); });
}

QStringList OneDrive::collectFileIdsForTerminationSync() {
    return filesToSynchronize(
        m_fileInfo->itemsList(), false, nullptr, [](const OneDriveFileInfoItem &item) { return item.oneDriveId(); },
        [this](const OneDriveFileInfoItem &item) { return copyDiffersFromRecord(item); });
}

// ---- thumbnails ----

QImage OneDrive::getThumbnailForFileInfo(const OneDriveFileInfoItemPtr &item) {
    return item ? thumbnailOrCreate(item->oneDriveId(), item->thumbnailHash()) : QImage();
}

QImage OneDrive::getThumbnailForFileId(const QString &fileId) {
    return getThumbnailForFileInfo(m_fileInfo->get(fileId));
}

void OneDrive::cleanupThumbnails() {
    deleteThumbnailsExcept(m_fileInfo->getUsedThumbnailHashes());
}

void OneDrive::deleteThumbnail(const QString &fileId) {
    const QString path = thumbnailFilePath(oneDriveThumbnailHash(fileId));
    if (!path.isEmpty())
        QFile::remove(path);
}

// ---- the user's operations ----

namespace {

OneDrive::PdfLinkHandler &oneDrivePdfLinkHandlerSlot() {
    static OneDrive::PdfLinkHandler handler;
    return handler;
}

// "Plan.qvrx" → "Plan Copy.qvrx".
QString copyNameOf(const QString &name) {
    const QFileInfo info(name);
    const QString extension = info.suffix();
    const QString base = extension.isEmpty() ? name : info.completeBaseName();
    return extension.isEmpty() ? base + QStringLiteral(" Copy") : base + QStringLiteral(" Copy.") + extension;
}

} // namespace

void OneDrive::setPdfLinkHandler(PdfLinkHandler handler) {
    oneDrivePdfLinkHandlerSlot() = std::move(handler);
}

void OneDrive::openMindMap(const QString &fileId, const QVariant &info, const QString &editorId) {
    if (fileId.isEmpty() || !isAuthorized())
        return;
    if (!m_fileInfo->get(fileId) && fileId.startsWith(QLatin1Char('/'))) {
        // A path from a path-based link, not an item id.
        if (!checkUserTaskIdle())
            return;
        auto resolver = std::make_shared<OneDrivePathResolverTask>(this, this, fileId, 0, info, editorId);
        userTaskStarted(resolver);
        resolver->execute();
        return;
    }
    if (openCachedMindMap(fileId, info, editorId))
        return;
    if (isInitialized())
        openMindMapThroughDownloader(fileId, info, editorId);
}

void OneDrive::openCloudLink(const QString &link) {
    openCloudLink(link, QVariant());
}

void OneDrive::openCloudLink(const QString &link, const QVariant &info) {
    if (link.isEmpty() || !checkDownloaderAvailable())
        return;
    if (!m_fileInfo->get(link) && link.startsWith(QLatin1Char('/'))) {
        if (!checkUserTaskIdle())
            return;
        const auto [path, params] = splitPdfPageLink(link);
        QVariant resolvedInfo;
        if (!params.isNull())
            resolvedInfo = QVariantMap{{QStringLiteral("params"), params}};
        auto resolver =
            std::make_shared<OneDrivePathResolverTask>(this, this, path, 1, resolvedInfo, QString());
        userTaskStarted(resolver);
        resolver->execute();
        return;
    }
    QVariantMap userInfo = info.toMap();
    userInfo.insert(QStringLiteral("operation"), 2);
    startDownloaderOperation(link, userInfo);
}

void OneDrive::pathResolved(OneDrivePathResolverTask *task, const QString &filePath,
                            const QString &oneDriveId, int tag, const QVariant &info,
                            const QString &editorId) {
    if (!pathResolverEnded(task, filePath, oneDriveId))
        return;
    if (tag == 1)
        openCloudLink(oneDriveId, info);
    else if (tag == 0)
        openMindMap(oneDriveId, info, editorId);
}

// ---- the second halves, on the downloaded copy ----

OneDrive::PdfLinkHandler OneDrive::pdfLinkHandler() const {
    return oneDrivePdfLinkHandlerSlot();
}

QString OneDrive::openedDocumentName(const QString &fileId) {
    return fileIdToFileDisplayName(fileId);
}

void OneDrive::offlineCopyDownloaded(const QString &fileId) {
    m_fileInfo->setOfflineAvailable(fileId, true);
    if (const OneDriveFileInfoItemPtr item = m_fileInfo->get(fileId))
        dispatchFolderChanged(item->parentId());
}

std::optional<CloudService::DuplicatePlan> OneDrive::duplicatePlan(const QString &fileId) {
    const OneDriveFileInfoItemPtr item = m_fileInfo->get(fileId);
    if (!item)
        return std::nullopt;
    return DuplicatePlan{m_provider->cacheFilePathForCacheFileInfo(item.get()),
                         copyNameOf(item->name().isEmpty() ? item->cacheFileName() : item->name()),
                         item->parentId(), QString(), m_provider->iconImage()};
}

QString OneDrive::createDuplicate(const DuplicatePlan &plan, const QByteArray &data) {
    return m_provider->createNewFile(plan.copyName, plan.parentFolderId, data);
}

QString OneDrive::duplicateDisplayName(const QString &newId, const DuplicatePlan &plan) {
    (void)plan;
    return fileIdToFileDisplayName(newId);
}

QString OneDrive::copyTitle(const QString &sourceFileId) {
    const OneDriveFileInfoItemPtr item = m_fileInfo->get(sourceFileId);
    return item ? QFileInfo(item->name()).completeBaseName() : sourceFileId;
}

void OneDrive::doImportNonNativeMindMap(const QString &fileId, const QString &editorId) {
    const OneDriveFileInfoItemPtr item = m_fileInfo->get(fileId);
    performImportNonNativeMindMap(item ? fileId : QString(), item ? item->name() : QString(),
                                  m_provider->buildPathBasedLink(fileId), item ? item->parentId() : QString(),
                                  editorId);
}

// ---- the drive's structure ----

void OneDrive::deleteFromCloud(const QString &id, bool isFolder, const QString &parentFolderId) {
    if (!checkUserTaskIdle() || !isActive())
        return;
    auto task = std::make_shared<OneDriveDeleteTask>(this, this);
    userTaskStarted(task);
    task->deleteFile(id, isFolder, parentFolderId);
}

void OneDrive::addFolder(const QString &name, const QString &parentFolderId) {
    if (!checkUserTaskIdle())
        return;
    auto task = std::make_shared<OneDriveAddFolderTask>(this, this);
    userTaskStarted(task);
    task->addFolder(name, parentFolderId);
}

void OneDrive::renameFile(const QString &id, bool isFolder, const QString &currentName,
                          const QString &newName, const QString &parentFolderId) {
    if (newName.isEmpty() || newName == currentName || !checkUserTaskIdle())
        return;
    EditorInterfaces::commitAllEditors();
    auto task = std::make_shared<OneDriveRenameTask>(this, this);
    userTaskStarted(task);
    task->renameFile(id, isFolder, newName, parentFolderId);
}

void OneDrive::moveFile(const QString &id, bool isFolder, const QString &fromFolder,
                        const QString &toFolder) {
    if (!checkUserTaskIdle())
        return;
    EditorInterfaces::commitAllEditors();
    auto task = std::make_shared<OneDriveMoveTask>(this, this);
    userTaskStarted(task);
    task->moveFile(id, isFolder, fromFolder, toFolder);
}

// ---- local bookkeeping ----

QString OneDrive::uniqueFileName(const QString &name, const QString &parentFolderId) const {
    const auto taken = [&](const QString &candidate) {
        return m_folderCache->fileNameExists(candidate, parentFolderId) ||
               m_fileInfo->fileNameExists(candidate, parentFolderId);
    };
    return CloudSyncDecision::uniqueFileName(name, taken);
}

QString OneDrive::uniqueFolderName(const QString &name, const QString &parentFolderId) const {
    if (parentFolderId.isEmpty())
        return name;
    return firstFreeFolderName(name, [this, &parentFolderId](const QString &candidate) {
        return m_folderCache->folderNameExists(candidate, parentFolderId);
    });
}

void OneDrive::dispatchFolderChanged(const QString &folderId) {
    if (folderId.isEmpty())
        return;
    NotificationCenter::defaultCenter().postNotification(OneDriveFolderChangedNotification, this,
                                                         {{QStringLiteral("folder-id"), folderId}});
}

void OneDrive::deleteLocalFile(const QString &fileId, const QString &parentFolderId) {
    const OneDriveFileInfoItemPtr item = m_fileInfo->get(fileId);
    const QString parent = parentFolderId.isEmpty() && item ? item->parentId() : parentFolderId;
    if (item) {
        const QString cachePath = m_provider->cacheFilePathForCacheFileInfo(item.get());
        if (!cachePath.isEmpty())
            QFile::remove(cachePath);
    }
    m_fileInfo->remove(fileId);
    m_folderCache->fileDeleted(fileId, parent);
    dispatchFolderChanged(parent);
    deleteThumbnail(fileId);
    m_provider->validateOpenStorages();
    EditorInterfaces::mindMapDeleted(m_provider.get(), fileId);
}

void OneDrive::fileExternallyChanged(const QString &fileId) {
    m_provider->fileExternallyChanged(m_provider->cacheFilePathForFileId(fileId));
    deleteThumbnail(fileId);
}

bool OneDrive::keepInLocalStore(const OneDriveFileInfoItem &item, bool notify) {
    const QString name = item.name().isEmpty() ? item.oneDriveId() : item.name();
    return keepCachedMapInLocalStore(
        m_provider.get(), m_provider->cacheFilePathForCacheFileInfo(&item), item.extension(),
        stringWithObjectFormat(localizedString(QStringLiteral("cloud_map_kept_in_local_store_fmt")), {name}),
        notify);
}

} // namespace quorvix
