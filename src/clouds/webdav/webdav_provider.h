#pragma once

#include <QByteArray>
#include <QString>

#include <memory>

#include "clouds/kit/cloud_provider_base.h"

namespace quorvix {

class WebDAVCloud;
class WebDAVStorage;

// The provider of a WebDAV service: storage ids are DAV paths ending in
// ".qvrx" (compared with letter case); their local copies lie in the cache
// folder named after the service's class, under hex-encoded names (the
// cache-path codec). The concrete providers give type, title and icons.
class WebDAVProvider : public CloudPathProvider<WebDAVCloud, WebDAVStorage> {
public:
    // The cache folder is the store folder named after the service's class,
    // made with its parents (null when it cannot be made).
    WebDAVProvider(WebDAVCloud *service, ProviderType type, CloudProviderLook look);
    ~WebDAVProvider() override;

    bool hasCaseSensitiveIds() const override { return true; }
    bool hasCaseSensitivePathLinks() const override { return true; }

    QString cacheFilePathForFileId(const QString &fileId) const override {
        return cacheFilePathForFileId(fileId, false);
    }
    // None, "" and "/" give the cache root; "\" counts as "/"; the rest,
    // decomposed (NFD), is hex-encoded below the root, a folder's name whole,
    // a file's extension kept readable.
    QString cacheFilePathForFileId(const QString &fileId, bool isDirectory) const;
    // Begins with "/" and ends with ".qvrx" (letter case counts).
    bool isValidMapId(const QString &storageId) const override;
    void fileRenamedFrom(const QString &oldPath, const QString &newPath) { followIdChange(oldPath, newPath); }

    // Writes the data under a name unique in the folder (as far as the local
    // caches know), records it as never uploaded and starts its upload; the
    // new DAV path or null.
    QString createNewFile(const QString &fileName, const QString &folderId, const QByteArray &data) override;

    WebDAVCloud *webDAVCloud() const { return m_service; }

protected:
    QString parentFolderOf(const QString &path) const override;
};

// One opened map of a WebDAV provider: its source file is the cached copy.
class WebDAVStorage : public CloudPathStorage {
public:
    using CloudPathStorage::CloudPathStorage;

    WebDAVProvider *webDAVProvider() const;
    WebDAVCloud *webDAVCloud() const;
};

} // namespace quorvix
