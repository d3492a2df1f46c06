#include "clouds/onedrive/onedrive_provider.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "base/date_helpers.h"
#include "base/file_helpers.h"
#include "base/string_helpers.h"
#include "clouds/onedrive/onedrive.h"
#include "clouds/onedrive/onedrive_file_info_cache.h"
#include "clouds/onedrive/onedrive_folder_cache.h"
#include "clouds/onedrive/onedrive_ids.h"
#include "model/custom_image_store.h"
#include "model/feedback_center.h"
#include "platform/quorvix_error.h"
#include "platform/resource_images.h"
#include "platform/string_table.h"
#include "store/app_paths.h"
#include "store/mind_map_list_info.h"
#include "store/mind_map_search_cache.h"
#include "store/mind_map_search_info.h"
#include "store/object_format.h"
#include "store/store_files.h"

namespace quorvix {

OneDriveProvider::OneDriveProvider(OneDrive *service, const QString &rootDirectory)
    : ExternalProvider(ProviderType::OneDrive, rootDirectory), m_service(service) {}

OneDriveProvider::~OneDriveProvider() = default;

QString OneDriveProvider::assureOneDriveCacheRootDirectory(const AppPaths &paths) {
    const QString root = paths.quorvixStoreSubDirPath(QStringLiteral("onedrive-cache"));
    if (root.isEmpty() || !QDir().mkpath(root))
        return QString();
    return root;
}

QString OneDriveProvider::title() const {
    return localizedString(QStringLiteral("onedrive_title"));
}

QImage OneDriveProvider::iconImage() const {
    static const QImage icon = ResourceImages::imageNamed(QStringLiteral("onedrive_16"), QSize(16, 16));
    return icon;
}

QImage OneDriveProvider::largeIcon() const {
    static const QImage icon = ResourceImages::imageNamed(QStringLiteral("onedrive_128"), QSize(128, 128));
    return icon;
}

void OneDriveProvider::enabledChanged() {
    // The sign-out deleted the folder.
    if (enabled() && !rootDirectory().isEmpty())
        QDir().mkpath(rootDirectory());
    ExternalProvider::enabledChanged();
}

void OneDriveProvider::connectToCloud(QObject *presenter) {
    m_service->authorize(presenter);
}

void OneDriveProvider::disconnectFromCloud(QObject *presenter) {
    (void)presenter;
    m_service->deauthorize(m_service->confirmationHandler());
}

bool OneDriveProvider::isInitialized() const {
    return m_service->isInitialized();
}

QString OneDriveProvider::cacheFilePathForCacheFileInfo(const OneDriveFileInfoItem *item) const {
    if (!item || !item->isValid() || rootDirectory().isEmpty())
        return QString();
    // The name was checked when the entry was made; the base checks the path once more.
    return ExternalProvider::cacheFilePathForFileId(item->cacheFileName());
}

QString OneDriveProvider::cacheFilePathForFileId(const QString &fileId) const {
    if (fileId.isEmpty())
        return QString();
    const OneDriveFileInfoItemPtr item = m_service->fileInfo()->get(fileId);
    return cacheFilePathForCacheFileInfo(item.get());
}

void OneDriveProvider::changeFileId(const QString &oldId, const QString &newId) {
    for (const auto &storage : externalStorages()) {
        if (auto oneDrive = std::dynamic_pointer_cast<OneDriveStorage>(storage))
            oneDrive->changeFileId(oldId, newId);
    }
}

std::shared_ptr<MindMapListInfo> OneDriveProvider::getMindMapListInfo(const QString &fileId) {
    std::shared_ptr<MindMapListInfo> info = ExternalProvider::getMindMapListInfo(fileId);
    const OneDriveFileInfoItemPtr item = m_service->fileInfo()->get(fileId);
    if (!item)
        return info;
    if (!item->name().isEmpty())
        info->setTitle(item->name());
    if (!item->parentId().isEmpty())
        info->setFolderInfo(m_service->folderCache()->buildFolderPath(item->parentId()));
    return info;
}

bool OneDriveProvider::prefersNativeLinks(const QString &fileId) const {
    return fileId.isEmpty() || !isNewOneDriveId(fileId);
}

QString OneDriveProvider::buildPathBasedLink(const QString &fileId) const {
    const OneDriveFileInfoItemPtr item = m_service->fileInfo()->getNavigationInfo(fileId);
    if (!item)
        return QString();
    QString path =
        item->parentId().isEmpty() ? QString() : m_service->folderCache()->buildFolderPath(item->parentId());
    if (!path.startsWith(QLatin1Char('/')))
        path.prepend(QLatin1Char('/'));
    if (!path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    return path + item->name();
}

void OneDriveProvider::asyncOpenStorage(const QString &storageId, const OpenInfo &info,
                                        const QString &editorId) {
    m_service->openMindMap(storageId, info, editorId);
}

void OneDriveProvider::openCloudLink(const QString &path) {
    m_service->openCloudLink(path);
}

MindMapStoragePtr OneDriveProvider::createStorage(const QString &storageId, bool updateLastAccessed) {
    const QString cachePath = cacheFilePathForFileId(storageId);
    if (cachePath.isEmpty() || !QFileInfo(cachePath).isFile())
        return nullptr;
    const QString workingFolder = createCacheDirectory();
    if (workingFolder.isEmpty())
        return nullptr;
    if (updateLastAccessed)
        m_service->fileInfo()->updateLastAccessed(storageId);
    return MindMapStorage::make<OneDriveStorage>(this, storageId, cachePath, workingFolder);
}

QString OneDriveProvider::parentOfReference(MindMapStorage *reference) const {
    auto *oneDrive = dynamic_cast<OneDriveStorage *>(reference);
    if (!oneDrive)
        return QString();
    const OneDriveFileInfoItemPtr item = m_service->fileInfo()->get(oneDrive->id());
    return item ? item->parentId() : QString();
}

QString OneDriveProvider::createNewMindMapWithReference(MindMapStorage *reference,
                                                        const QString &templateFile, const QString &title) {
    return ExternalProvider::createNewMindMapInFolder(parentOfReference(reference), templateFile, title);
}

QString OneDriveProvider::createNewMindMapInFolder(const QString &folderId, const QString &title,
                                                   const QByteArray &data) {
    const QString folder = folderId.isEmpty() ? m_service->folderCache()->rootFolderId() : folderId;
    QString name = stringWithSaneFileNameLength(stringByRemovingInvalidFileNameCharsAllowSpaces(title, true));
    if (name.trimmed().isEmpty())
        name = localizedString(QStringLiteral("mindmap_default_mind_map_name"));
    return createNewFile(name + QStringLiteral(".qvrx"), folder, data);
}

QString OneDriveProvider::createNewFile(const QString &fileName, const QString &folderId,
                                        const QByteArray &data) {
    if (data.isNull())
        return QString();
    const QString folder = folderId.isEmpty() ? m_service->folderCache()->rootFolderId() : folderId;
    const QString name = m_service->uniqueFileName(fileName, folder);
    OneDriveFileInfoCache *fileInfo = m_service->fileInfo();
    const OneDriveFileInfoItemPtr item = fileInfo->updateNewFile(name, folder);
    if (!item)
        return QString();
    const QString cachePath = cacheFilePathForCacheFileInfo(item.get());
    if (cachePath.isEmpty() || !QDir().mkpath(QFileInfo(cachePath).absolutePath())) {
        fileInfo->remove(item->oneDriveId());
        return QString();
    }
    if (!writeStoreFileAtomically(cachePath, data)) {
        fileInfo->remove(item->oneDriveId());
        FeedbackCenter::feedbackCenter().showEditorNotification(
            localizedString(QStringLiteral("gdrive_file_save_error")), name, FeedbackStateError);
        return QString();
    }
    m_service->dispatchFolderChanged(folder);
    startUploadForFileId(item->oneDriveId(), name);
    return item->oneDriveId();
}

void OneDriveProvider::duplicateMindMap(MindMapStorage *storage, const QString &editorId) {
    if (storage && storage->provider() == this)
        m_service->duplicateFile(storage->id(), editorId);
}

void OneDriveProvider::startUploadForFileId(const QString &fileId, const QString &fileName) {
    if (!m_service->networkAvailable()) {
        FeedbackCenter::feedbackCenter().showEditorNotification(
            stringWithObjectFormat(localizedString(QStringLiteral("title_file_has_been_created_fmt")),
                                   {fileName}),
            localizedString(QStringLiteral("message_file_will_be_uploaded")), FeedbackStateInfo);
        return;
    }
    m_service->highPrioritySynchronizeFile(fileId);
}

QString OneDriveProvider::uploadMediaFromPath(const QString &localPath, const QString &targetName,
                                              MindMapStorage *reference) {
    if (!m_service->isInitialized())
        return QString();
    QString folder = parentOfReference(reference);
    if (folder.isEmpty())
        folder = m_service->folderCache()->resolveFolderIdForFolderPath(QStringLiteral("/Quorvix"), true);
    QFile file(localPath);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return createNewFile(targetName, folder, file.readAll());
}

QString OneDriveProvider::performCopyToCloud(const QString &folderId, const QString &title,
                                             const QByteArray &data) {
    const QString id = createNewMindMapInFolder(folderId, title, data);
    if (!id.isNull())
        FeedbackCenter::feedbackCenter().addItemWithTitle(getCopyToCloudFeedbackString(),
                                                          m_service->fileIdToFileDisplayName(id),
                                                          FeedbackStateInfo, iconImage());
    return id;
}

void OneDriveProvider::getImageFromLink(const QString &link, const ImageAvailable &onAvailable) {
    m_service->getImageFromLink(link, onAvailable);
}

std::shared_ptr<MindMapSearchCache> OneDriveProvider::buildSearchCache() {
    if (!m_searchCache)
        m_searchCache = std::make_shared<MindMapSearchCache>(this);
    MindMapSearchCache fresh(this);
    for (const OneDriveFileInfoItemPtr &item : m_service->fileInfo()->itemsList()) {
        if (item->extension() != QLatin1String("qvrx"))
            continue;
        const QDateTime date = getDateOfItemAtPath(cacheFilePathForCacheFileInfo(item.get()));
        MindMapSearchInfoPtr kept = m_searchCache->get(item->oneDriveId());
        MindMapSearchInfoPtr info;
        if (kept) {
            fresh.mergeSearchInfo(kept);
            info = kept;
            if (!(kept->timestamp().isValid() && date.isValid() &&
                  isPracticallyEqualToDate(kept->timestamp(), date)))
                info->clearFullText();
        } else {
            info = fresh.addSearchInfo(item->oneDriveId());
            info->setTitle(item->name());
        }
        info->setTimestamp(date);
    }
    m_searchCache->replaceItems(&fresh);
    return m_searchCache;
}

// ---- OneDriveStorage ----

OneDriveProvider *OneDriveStorage::oneDriveProvider() const {
    return dynamic_cast<OneDriveProvider *>(provider());
}

QString OneDriveStorage::title() const {
    OneDriveProvider *provider = oneDriveProvider();
    if (!provider)
        return ExternalMindMapStorage::title();
    return QFileInfo(provider->service()->fileIdToFileDisplayName(id())).completeBaseName();
}

void OneDriveStorage::mindMapCommitted() {
    OneDriveProvider *provider = oneDriveProvider();
    if (!provider)
        return;
    OneDrive *service = provider->service();
    const OneDriveFileInfoItemPtr item = service->fileInfo()->get(id());
    if (service->isActive() && item && item->isNew())
        service->highPrioritySynchronizeFile(id());
    service->deleteThumbnail(id());
}

void OneDriveStorage::changeFileId(const QString &oldId, const QString &newId) {
    OneDriveProvider *provider = oneDriveProvider();
    if (!provider || id().compare(oldId, Qt::CaseInsensitive) != 0)
        return;
    setSourceFile(provider->cacheFilePathForFileId(newId));
    changeId(newId);
}

} // namespace quorvix
