#include "clouds/gdrive/gdrive_provider.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "base/date_helpers.h"
#include "base/file_helpers.h"
#include "base/string_helpers.h"
#include "clouds/common/cloud_files.h"
#include "clouds/gdrive/gdrive.h"
#include "clouds/gdrive/gdrive_folder_cache.h"
#include "clouds/gdrive/gdrive_identifier_pool.h"
#include "clouds/gdrive/gdrive_metadata.h"
#include "model/feedback_center.h"
#include "platform/resource_images.h"
#include "platform/string_table.h"
#include "store/app_paths.h"
#include "store/cloud/cloud_sync_decision.h"
#include "store/mind_map_list_info.h"
#include "store/mind_map_search_cache.h"
#include "store/mind_map_search_info.h"
#include "store/object_format.h"

namespace quorvix {

const QString GDriveProvider::HomeFolderId = QStringLiteral("home");

GDriveProvider::GDriveProvider(GDrive *service, const QString &rootDirectory)
    : ExternalProvider(ProviderType::GoogleDrive, rootDirectory), m_service(service) {}

GDriveProvider::~GDriveProvider() = default;

QString GDriveProvider::ensureCacheRootDirectory(const AppPaths &paths) {
    const QString root = paths.quorvixStoreSubDirPath(QStringLiteral("googledrive"));
    if (root.isEmpty() || !QDir().mkpath(root))
        return QString();
    return root;
}

QString GDriveProvider::title() const {
    return localizedString(QStringLiteral("gdrive_title"));
}

QImage GDriveProvider::iconImage() const {
    static const QImage icon =
        ResourceImages::imageNamed(QStringLiteral("ic8_48_google_drive"), QSize(16, 16));
    return icon;
}

QImage GDriveProvider::largeIcon() const {
    static const QImage icon =
        ResourceImages::imageNamed(QStringLiteral("ic8_96_google_drive"), QSize(128, 128));
    return icon;
}

void GDriveProvider::enabledChanged() {
    if (enabled() && !rootDirectory().isEmpty())
        QDir().mkpath(rootDirectory());
    ExternalProvider::enabledChanged();
}

void GDriveProvider::connectToCloud(QObject *presenter) {
    m_service->authorize(presenter);
}

void GDriveProvider::disconnectFromCloud(QObject *presenter) {
    (void)presenter;
    m_service->deauthorize(m_service->confirmationHandler());
}

bool GDriveProvider::isInitialized() const {
    return m_service->isInitialized();
}

QString GDriveProvider::cacheFilePathForCacheFileInfo(const GDriveFileInfoItem *item) const {
    if (!item || item->cacheFileName().isEmpty() || rootDirectory().isEmpty())
        return QString();
    return QDir(rootDirectory()).filePath(item->cacheFileName());
}

QString GDriveProvider::cacheFilePathForCacheFileInfo(const GDriveFileInfoItemPtr &item) const {
    return cacheFilePathForCacheFileInfo(item.get());
}

QString GDriveProvider::cacheFilePathForFileId(const QString &fileId) const {
    if (fileId.isEmpty())
        return QString();
    return cacheFilePathForCacheFileInfo(m_service->fileInfo()->get(fileId));
}

void GDriveProvider::changeFileId(const QString &oldId, const QString &newId) {
    for (const auto &storage : externalStorages()) {
        if (auto gdrive = std::dynamic_pointer_cast<GDriveStorage>(storage))
            gdrive->changeFileId(oldId, newId);
    }
}

std::shared_ptr<MindMapListInfo> GDriveProvider::getMindMapListInfo(const QString &fileId) {
    std::shared_ptr<MindMapListInfo> info = ExternalProvider::getMindMapListInfo(fileId);
    const GDriveFileInfoItemPtr item = m_service->fileInfo()->get(fileId);
    if (!item || !info)
        return info;
    if (!item->name().isEmpty())
        info->setTitle(item->name());
    const QString parent = item->parentId().isNull() ? GDriveFolderCache::SharedWithMeId : item->parentId();
    const QString folder = m_service->folderCache()->buildFolderPathDisplayName(parent);
    if (!folder.isEmpty())
        info->setFolderInfo(folder);
    return info;
}

QString GDriveProvider::buildPathBasedLink(const QString &id) const {
    const GDriveFileInfoItemPtr item = m_service->fileInfo()->getNavigationInfo(id);
    if (!item)
        return QString();
    const QString parent = item->parentId().isNull() ? GDriveFolderCache::SharedWithMeId : item->parentId();
    QString folder = m_service->folderCache()->buildFolderPath(parent);
    if (!folder.startsWith(QLatin1Char('/')))
        folder.prepend(QLatin1Char('/'));
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder + item->name();
}

void GDriveProvider::asyncOpenStorage(const QString &storageId, const OpenInfo &info,
                                      const QString &editorId) {
    m_service->openMindMap(storageId, info, editorId);
}

void GDriveProvider::openCloudLink(const QString &path) {
    m_service->openCloudLink(path);
}

MindMapStoragePtr GDriveProvider::createStorage(const QString &storageId, bool updateLastAccessed) {
    if (storageId.isEmpty())
        return nullptr;
    const QString cachePath = cacheFilePathForFileId(storageId);
    if (cachePath.isEmpty() || !QFileInfo(cachePath).isFile())
        return nullptr;
    const QString workingFolder = createCacheDirectory();
    if (workingFolder.isEmpty())
        return nullptr;
    if (updateLastAccessed)
        m_service->fileInfo()->updateLastAccessed(storageId);
    return MindMapStorage::make<GDriveStorage>(this, storageId, cachePath, workingFolder);
}

void GDriveProvider::showCannotCreateFilesInSharedWithMeMsg() {
    const QString title =
        QStringLiteral("%1 - %2").arg(this->title(), m_service->folderCache()->sharedRootFolder()->name());
    auto item = std::make_shared<FeedbackItem>(
        title, localizedString(QStringLiteral("cloud_cannot_create_files_in_this_location")),
        FeedbackStateError, iconImage());
    FeedbackCenter::feedbackCenter().showEditorNotification(item);
}

std::optional<QString> GDriveProvider::folderBeside(MindMapStorage *reference) {
    auto *gdrive = dynamic_cast<GDriveStorage *>(reference);
    const GDriveFileInfoItemPtr item = gdrive ? m_service->fileInfo()->get(gdrive->id()) : nullptr;
    if (!item)
        return QString();
    if (item->parentId().isNull()) {
        showCannotCreateFilesInSharedWithMeMsg();
        return std::nullopt;
    }
    return item->parentId();
}

QString GDriveProvider::createNewMindMapWithReference(MindMapStorage *reference, const QString &templateFile,
                                                      const QString &title) {
    const std::optional<QString> folder = folderBeside(reference);
    if (!folder)
        return QString();
    return ExternalProvider::createNewMindMapInFolder(*folder, templateFile, title);
}

QString GDriveProvider::createNewMindMapInFolder(const QString &folderId, const QString &title,
                                                 const QByteArray &data) {
    QString name = stringWithSaneFileNameLength(stringByRemovingInvalidFileNameCharsAllowSpaces(title, true));
    if (name.trimmed().isEmpty())
        name = localizedString(QStringLiteral("mindmap_default_mind_map_name"));
    return createNewFile(name + QStringLiteral(".qvrx"), folderId, data);
}

void GDriveProvider::showIdentifierPoolError(const QString &title) {
    FeedbackCenter::feedbackCenter().showEditorNotification(
        title, localizedString(QStringLiteral("gdrive_identifier_pool_error")), FeedbackStateError);
}

QString GDriveProvider::createNewFile(const QString &fileName, const QString &folderId,
                                      const QByteArray &data) {
    if (data.isEmpty())
        return QString();
    if (folderId == HomeFolderId || folderId == GDriveFolderCache::SharedWithMeId) {
        showCannotCreateFilesInSharedWithMeMsg();
        return QString();
    }
    const QString folder = folderId.isEmpty() ? m_service->folderCache()->rootFolderId() : folderId;
    const QString name = m_service->uniqueFileName(fileName, folder);
    const QString id = m_service->identifierPool()->extractIdentifierFromPool();
    if (id.isEmpty()) {
        showIdentifierPoolError(localizedString(QStringLiteral("title_error_saving_data")));
        return QString();
    }
    GDriveMetadata metadata(id, CloudSyncDecision::splitExtension(name).second.mid(1));
    metadata.setParentIdentifier(folder);
    metadata.setName(name);
    // No digest: the record counts as new until its first upload.
    GDriveFileInfoCache *fileInfo = m_service->fileInfo();
    const GDriveFileInfoItemPtr item = fileInfo->update(metadata);
    if (!item)
        return QString();
    if (!writeCloudFileAtomically(cacheFilePathForCacheFileInfo(item), data,
                                  "GDriveProvider.createNewFile")) {
        fileInfo->remove(id);
        FeedbackCenter::feedbackCenter().showEditorNotification(
            localizedString(QStringLiteral("gdrive_file_save_error")), name, FeedbackStateError);
        return QString();
    }
    m_service->dispatchFolderChanged(folder);
    startUploadForFileId(id, name);
    return id;
}

QString GDriveProvider::handle409Error(const GDriveFileInfoItemPtr &item) {
    if (!item)
        return QString();
    const QString id = m_service->identifierPool()->extractIdentifierFromPool();
    if (id.isEmpty()) {
        showIdentifierPoolError(localizedString(QStringLiteral("title_error_saving_data")));
        return QString();
    }
    GDriveFileInfoCache *fileInfo = m_service->fileInfo();
    GDriveMetadata metadata(id, item->extension());
    metadata.setParentIdentifier(item->parentId());
    metadata.setName(item->name());
    const GDriveFileInfoItemPtr moved = fileInfo->update(metadata);
    if (!moved)
        return QString();
    const QString newPath = cacheFilePathForCacheFileInfo(moved);
    if (!QFile::rename(cacheFilePathForCacheFileInfo(item), newPath)) {
        fileInfo->remove(id);
        FeedbackCenter::feedbackCenter().showEditorNotification(
            localizedString(QStringLiteral("gdrive_file_save_error")), newPath, FeedbackStateError);
        return QString();
    }
    changeFileId(item->gdriveId(), id);
    fileInfo->remove(item->gdriveId());
    m_service->highPrioritySynchronizeFile(id);
    m_service->dispatchFolderChanged(item->parentId());
    return id;
}

void GDriveProvider::duplicateMindMap(MindMapStorage *storage, const QString &editorId) {
    if (storage && storage->provider() == this)
        m_service->duplicateFile(storage->id(), editorId);
}

void GDriveProvider::startUploadForFileId(const QString &fileId, const QString &fileName) {
    if (!m_service->networkAvailable()) {
        FeedbackCenter::feedbackCenter().showEditorNotification(
            stringWithObjectFormat(localizedString(QStringLiteral("title_file_has_been_created_fmt")),
                                   {fileName}),
            localizedString(QStringLiteral("message_file_will_be_uploaded")), FeedbackStateInfo);
        return;
    }
    m_service->highPrioritySynchronizeFile(fileId);
}

QString GDriveProvider::uploadMediaFromPath(const QString &localPath, const QString &targetName,
                                            MindMapStorage *reference) {
    if (!m_service->isInitialized())
        return QString();
    const std::optional<QString> beside = folderBeside(reference);
    if (!beside)
        return QString();
    QString folder = *beside;
    if (folder.isEmpty())
        folder = m_service->folderCache()->resolveFolderIdForFolderPath(QStringLiteral("/Quorvix"), true);
    QFile file(localPath);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return createNewFile(targetName, folder, file.readAll());
}

void GDriveProvider::prepareCopyToCloud(int count, const CopyDecision &completion) {
    m_service->identifierPool()->checkIdentifierPoolSize(count, [this, completion](bool success) {
        if (!success)
            showIdentifierPoolError(getCopyToCloudFeedbackErrorString());
        if (completion)
            completion(success);
    });
}

QString GDriveProvider::performCopyToCloud(const QString &folderId, const QString &title,
                                           const QByteArray &data) {
    const QString id = createNewMindMapInFolder(folderId, title, data);
    if (id.isNull())
        return id;
    const GDriveFileInfoItemPtr item = m_service->fileInfo()->get(id);
    FeedbackCenter::feedbackCenter().addItemWithTitle(
        getCopyToCloudFeedbackString(), item ? item->name() : id, FeedbackStateInfo, iconImage());
    return id;
}

void GDriveProvider::getImageFromLink(const QString &link, const ImageAvailable &onAvailable) {
    m_service->getImageFromLink(link, onAvailable);
}

std::shared_ptr<MindMapSearchCache> GDriveProvider::buildSearchCache() {
    if (!m_searchCache)
        m_searchCache = std::make_shared<MindMapSearchCache>(this);
    MindMapSearchCache fresh(this);
    for (const GDriveFileInfoItemPtr &item : m_service->fileInfo()->itemsList()) {
        if (item->extension() != QLatin1String("qvrx"))
            continue;
        const QString cachePath = cacheFilePathForCacheFileInfo(item);
        const QDateTime date = QFileInfo::exists(cachePath) ? getDateOfItemAtPath(cachePath) : QDateTime();
        m_searchCache->carryInto(fresh, item->gdriveId(), item->name(), date);
    }
    m_searchCache->replaceItems(&fresh);
    return m_searchCache;
}

// ---- GDriveStorage ----

GDriveProvider *GDriveStorage::gdriveProvider() const {
    return dynamic_cast<GDriveProvider *>(provider());
}

QString GDriveStorage::title() const {
    GDriveProvider *provider = gdriveProvider();
    const GDriveFileInfoItemPtr item = provider ? provider->service()->fileInfo()->get(id()) : nullptr;
    const QString name = item ? CloudSyncDecision::splitExtension(item->name()).first : QString();
    if (!name.isEmpty())
        return name;
    return id().isNull() ? QStringLiteral("") : id();
}

void GDriveStorage::mindMapCommitted() {
    if (GDriveProvider *provider = gdriveProvider()) {
        const GDriveFileInfoItemPtr item = provider->service()->fileInfo()->get(id());
        provider->service()->storageCommitted(id(), item && item->isNew(),
                                              GDriveFileInfoCache::thumbnailHashForGDriveId(id()));
    }
}

void GDriveStorage::changeFileId(const QString &oldId, const QString &newId) {
    GDriveProvider *provider = gdriveProvider();
    if (!provider || id() != oldId)
        return;
    setSourceFile(provider->cacheFilePathForFileId(newId));
    changeId(newId);
}

} // namespace quorvix
