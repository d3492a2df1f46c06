#include "clouds/webdav/webdav_provider.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "base/data_helpers.h"
#include "base/string_helpers.h"
#include "platform/atomic_file.h"
#include "clouds/webdav/webdav_cache_path_codec.h"
#include "clouds/webdav/webdav_cloud.h"
#include "clouds/webdav/webdav_file_info_cache.h"
#include "model/custom_image_store.h"
#include "model/feedback_center.h"
#include "model/image_utilities.h"
#include "platform/string_table.h"
#include "store/app_paths.h"
#include "store/object_format.h"

namespace quorvix {

namespace {

QString folderWithSlash(const QString &folder) {
    if (folder.isEmpty())
        return QStringLiteral("/");
    return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

} // namespace

WebDAVProvider::WebDAVProvider(WebDAVCloud *service, ProviderType type, const QString &rootDirectory)
    : ExternalProvider(type, rootDirectory), m_service(service) {}

WebDAVProvider::~WebDAVProvider() {
    disposeAllStorages();
}

QString WebDAVProvider::assureCacheRootDirectory(const AppPaths &paths, const QString &className) {
    const QString root = paths.quorvixStoreSubDirPath(className);
    if (root.isEmpty() || !QDir().mkpath(root))
        return QString();
    return root;
}

void WebDAVProvider::connectToCloud(QObject *presenter) {
    m_service->authorize(presenter);
}

void WebDAVProvider::disconnectFromCloud(QObject *presenter) {
    (void)presenter;
    m_service->deauthorize(m_service->confirmationHandler());
}

void WebDAVProvider::enabledChanged() {
    if (enabled() && !rootDirectory().isEmpty())
        QDir().mkpath(rootDirectory());
    ExternalProvider::enabledChanged();
}

bool WebDAVProvider::isInitialized() const {
    return m_service->isInitialized();
}

QString WebDAVProvider::cacheFilePathForFileId(const QString &fileId, bool isDirectory) const {
    QString id = fileId;
    id.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (id.isEmpty() || id == QLatin1String("/"))
        return rootDirectory();
    if (rootDirectory().isEmpty() || id.contains(QChar(0)))
        return QString();
    if (id.startsWith(QLatin1Char('/')))
        id.remove(0, 1);
    // Only hexadecimal digits, "/" and a lower-cased extension without a dot
    // come out: no name can lead outside the root.
    const QString encoded = encodeWebDAVCachePath(id.normalized(QString::NormalizationForm_D), isDirectory);
    if (encoded.isEmpty())
        return rootDirectory();
    const QString root = folderWithSlash(rootDirectory());
    return root + encoded;
}

void WebDAVProvider::asyncOpenStorage(const QString &storageId, const OpenInfo &info,
                                      const QString &editorId) {
    m_service->openMindMap(storageId, info, editorId);
}

void WebDAVProvider::openCloudLink(const QString &path) {
    m_service->openCloudLink(path);
}

bool WebDAVProvider::isValidMapId(const QString &storageId) const {
    return storageId.startsWith(QLatin1Char('/')) && storageId.endsWith(QLatin1String(".qvrx"));
}

void WebDAVProvider::fileRenamedFrom(const QString &oldPath, const QString &newPath) {
    for (const auto &storage : externalStorages()) {
        if (auto webdav = std::dynamic_pointer_cast<WebDAVStorage>(storage))
            webdav->fileRenamedFrom(oldPath, newPath);
    }
}

void WebDAVProvider::directoryRenamedFrom(const QString &oldPath, const QString &newPath) {
    for (const auto &storage : externalStorages()) {
        if (auto webdav = std::dynamic_pointer_cast<WebDAVStorage>(storage))
            webdav->directoryRenamedFrom(oldPath, newPath);
    }
}

MindMapStoragePtr WebDAVProvider::createStorage(const QString &storageId, bool updateLastAccessed) {
    if (storageId.isNull())
        return nullptr;
    const QString cachePath = cacheFilePathForFileId(storageId);
    if (cachePath.isEmpty() || !QFileInfo(cachePath).isFile())
        return nullptr;
    const QString workingFolder = createCacheDirectory();
    if (workingFolder.isEmpty())
        return nullptr;
    if (updateLastAccessed)
        m_service->fileInfo()->updateLastAccessed(storageId);
    return MindMapStorage::make<WebDAVStorage>(this, storageId, cachePath, workingFolder);
}

QString WebDAVProvider::createNewMindMapWithReference(MindMapStorage *reference, const QString &templateFile,
                                                      const QString &title) {
    QString folder;
    if (auto *webdav = dynamic_cast<WebDAVStorage *>(reference))
        folder = WebDAVCloud::parentFolderId(webdav->id());
    return ExternalProvider::createNewMindMapInFolder(folder, templateFile, title);
}

QString WebDAVProvider::createNewMindMapInFolder(const QString &folderId, const QString &title,
                                                 const QByteArray &data) {
    QString name = stringWithSaneFileNameLength(stringByRemovingInvalidFileNameCharsAllowSpaces(title, true));
    if (name.isEmpty())
        name = localizedString(QStringLiteral("mindmap_default_mind_map_name"));
    return createNewFile(name + QStringLiteral(".qvrx"), folderId, data);
}

QString WebDAVProvider::createNewFile(const QString &fileName, const QString &folderId,
                                      const QByteArray &data) {
    if (data.isNull())
        return QString();
    const QString folder = folderId.isEmpty() ? QStringLiteral("/") : folderId;
    const QString uniqueName = m_service->uniqueFileName(fileName, folder, false);
    const QString newPath = WebDAVCloud::joinPath(folder, uniqueName);
    const QString cachePath = cacheFilePathForFileId(newPath);
    const bool written = !cachePath.isEmpty() && cachePath != rootDirectory() &&
                         QDir().mkpath(QFileInfo(cachePath).absolutePath()) &&
                         writeFileAtomically(cachePath, data);
    WebDAVFileInfoCache *fileInfo = m_service->fileInfo();
    if (!written) {
        fileInfo->remove(newPath);
        FeedbackCenter::feedbackCenter().showEditorNotification(
            localizedString(QStringLiteral("gdrive_file_save_error")), uniqueName, FeedbackStateError);
        return QString();
    }
    fileInfo->update(newPath, stringByHexEncoding(MD5(data)), QString(), QDateTime::currentDateTimeUtc());
    m_service->dispatchFolderChanged(folder);
    startUploadForFileId(newPath);
    return newPath;
}

void WebDAVProvider::duplicateMindMap(MindMapStorage *storage, const QString &editorId) {
    if (storage && storage->provider() == this)
        m_service->duplicateFile(storage->id(), editorId);
}

void WebDAVProvider::startUploadForFileId(const QString &fileId) {
    if (!m_service->networkAvailable()) {
        FeedbackCenter::feedbackCenter().showEditorNotification(
            stringWithObjectFormat(localizedString(QStringLiteral("title_file_has_been_created_fmt")),
                                   {fileId.section(QLatin1Char('/'), -1)}),
            localizedString(QStringLiteral("message_file_will_be_uploaded")), FeedbackStateInfo);
        return;
    }
    m_service->highPrioritySynchronizeFile(fileId);
}

QString WebDAVProvider::uploadMediaFromPath(const QString &localPath, const QString &targetName,
                                            MindMapStorage *reference) {
    if (!m_service->isInitialized())
        return QString();
    QString folder;
    if (auto *webdav = dynamic_cast<WebDAVStorage *>(reference))
        folder = WebDAVCloud::parentFolderId(webdav->id());
    if (folder.isEmpty())
        folder = QStringLiteral("/Quorvix");
    QFile file(localPath);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return createNewFile(targetName, folder, file.readAll());
}

QString WebDAVProvider::performCopyToCloud(const QString &folderId, const QString &title,
                                           const QByteArray &data) {
    const QString path = createNewMindMapInFolder(folderId, title, data);
    if (!path.isNull())
        FeedbackCenter::feedbackCenter().addItemWithTitle(getCopyToCloudFeedbackString(), path,
                                                          FeedbackStateInfo, iconImage());
    return path;
}

void WebDAVProvider::getImageFromLink(const QString &link, const ImageAvailable &onAvailable) {
    m_service->getImageFromLink(link, onAvailable);
}

// ---- WebDAVStorage ----

WebDAVProvider *WebDAVStorage::webDAVProvider() const {
    return dynamic_cast<WebDAVProvider *>(provider());
}

WebDAVCloud *WebDAVStorage::webDAVCloud() const {
    WebDAVProvider *provider = webDAVProvider();
    return provider ? provider->webDAVCloud() : nullptr;
}

QString WebDAVStorage::title() const {
    return QFileInfo(id().section(QLatin1Char('/'), -1)).completeBaseName();
}

void WebDAVStorage::mindMapCommitted() {
    WebDAVCloud *service = webDAVCloud();
    if (!service)
        return;
    const WebDAVFileInfoItemPtr item = service->fileInfo()->get(id());
    if (service->isActive() && item && item->isNew())
        service->highPrioritySynchronizeFile(id());
    if (auto thumbnails = service->thumbnailImages())
        thumbnails->deleteCustomImage(WebDAVFileInfoCache::thumbnailHashForFileId(id()));
}

void WebDAVStorage::fileRenamedFrom(const QString &oldPath, const QString &newPath) {
    WebDAVProvider *provider = webDAVProvider();
    if (!provider || id() != oldPath)
        return;
    setSourceFile(provider->cacheFilePathForFileId(newPath));
    changeId(newPath);
}

void WebDAVStorage::directoryRenamedFrom(const QString &oldPath, const QString &newPath) {
    WebDAVProvider *provider = webDAVProvider();
    if (!provider)
        return;
    const QString prefix = folderWithSlash(oldPath);
    if (!id().startsWith(prefix) || id().size() <= prefix.size())
        return;
    const QString newId = folderWithSlash(newPath) + id().mid(prefix.size());
    setSourceFile(provider->cacheFilePathForFileId(newId));
    changeId(newId);
}

} // namespace quorvix
