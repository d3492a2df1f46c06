/*
 * Maps DAV paths to files in the local cache and creates new maps that exist locally before the
 * server knows them. An id is normalized and encoded into a path below the cache root, and this
 * path is where the rest of the code looks for its copy. A new file goes through local write,
 * index record, folder notice and upload, in that order. The storage helpers lead from an opened
 * map back to its service.
 */
#include "clouds/webdav/webdav_provider.h"

#include "base/data_helpers.h"
#include "clouds/webdav/webdav_cache_path_codec.h"
#include "clouds/webdav/webdav_cloud.h"
#include "clouds/webdav/webdav_file_info_cache.h"
#include "model/feedback_center.h"

namespace quorvix {

WebDAVProvider::WebDAVProvider(WebDAVCloud *service, ProviderType type, CloudProviderLook look)
    : CloudPathProvider(service, type, ensureStoreFolder(*service->paths(), service->className()),
                        std::move(look)) {}

WebDAVProvider::~WebDAVProvider() {
    // Done here because in the base destructor this class's overrides can no longer be called.
    disposeAllStorages();
}

QString WebDAVProvider::cacheFilePathForFileId(const QString &fileId, bool isDirectory) const {
    QString id = fileId;
    id.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (id.isEmpty() || id == QLatin1String("/"))
        return rootDirectory();
    // Null, unlike the root, tells the caller that the id has no local place at all.
    if (rootDirectory().isEmpty() || id.contains(QChar(0)))
        return QString();
    if (id.startsWith(QLatin1Char('/')))
        id.remove(0, 1);
    // Only hexadecimal digits, "/" and an extension without a dot or "/"
    // come out: no name can lead outside the root.
    const QString encoded = encodeWebDAVCachePath(id.normalized(QString::NormalizationForm_D), isDirectory);
    if (encoded.isEmpty())
        return rootDirectory();
    const QString root = cloudFolderWithSlash(rootDirectory());
    return root + encoded;
}

bool WebDAVProvider::isValidMapId(const QString &storageId) const {
    return storageId.startsWith(QLatin1Char('/')) && storageId.endsWith(QLatin1String(".qvrx"));
}

QString WebDAVProvider::parentFolderOf(const QString &path) const {
    return WebDAVCloud::parentFolderId(path);
}

QString WebDAVProvider::createNewFile(const QString &fileName, const QString &folderId,
                                      const QByteArray &data) {
    // Only null is refused: an empty but non-null array goes on to be written.
    if (data.isNull())
        return QString();
    const QString folder = folderId.isEmpty() ? QStringLiteral("/") : folderId;
    const QString newPath = writeNewFile(folder, m_service->uniqueFileName(fileName, folder, false), data);
    if (newPath.isNull())
        return QString();
    // The record precedes the notice and the upload, so the checksum is in the index when either
    // begins.
    m_service->fileInfo()->update(newPath, stringByHexEncoding(MD5(data)), QString(), QDateTime::currentDateTimeUtc());
    m_service->dispatchFolderChanged(folder);
    startUploadForFileId(newPath);
    return newPath;
}

// ---- WebDAVStorage ----

WebDAVProvider *WebDAVStorage::webDAVProvider() const {
    return dynamic_cast<WebDAVProvider *>(provider());
}

WebDAVCloud *WebDAVStorage::webDAVCloud() const {
    WebDAVProvider *provider = webDAVProvider();
    return provider ? provider->webDAVCloud() : nullptr;
}

} // namespace quorvix
