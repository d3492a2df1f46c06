#pragma once

#include <QByteArray>
#include <QString>

#include "store/mind_map_provider.h"

namespace quorvix {

class ExternalMindMapStorage;

// The base of the providers whose maps are files kept in a local cache folder
// of their own (the clouds' copies, a temporary folder): it turns a provider
// file id into the path of its cached copy, hands out the per-storage working
// folders and answers the common provider operations for cached files.
//
// Working folders of every cached storage and of the Files provider live
// below one root, "providers/storages" in the data root; each is named
// "qvrx_N". The root is emptied once per run, before the first working folder
// is handed out.
class ExternalProvider : public MindMapProvider {
public:
    // `rootDirectory` is the provider's cache root; a separator is added when missing.
    ExternalProvider(ProviderType type, const QString &rootDirectory);
    ~ExternalProvider() override;

    bool enabled() const override { return m_enabled; }
    // Announces a change (enabledChanged()) only when the value changes.
    void setEnabled(bool enabled) override;
    ProviderCapabilities capabilities() const override;

    // The path of the cached copy of a file id. "" and "/" answer the cache
    // root. Backslashes count as separators. An id that could name anything
    // outside the cache root ("." or ".." segments, a NUL, a path that resolves
    // elsewhere through a link) answers null; callers then open nothing.
    virtual QString cacheFilePathForFileId(const QString &fileId) const;
    std::shared_ptr<MindMapListInfo> getMindMapListInfo(const QString &fileId) override;
    bool isValidMapId(const QString &fileId) const override;
    // Disposes of every open storage whose cached file is gone, last first.
    void validateOpenStorages() override;
    // Disposes of every open storage, last first.
    void dropStorages();
    // A cached file was replaced by a newer version: its open storages reload.
    void fileExternallyChanged(const QString &path);
    QUrl getSourceFileURL(const QString &fileId) const override;
    // A storage that records no access of the file (thumbnails); the base has none.
    virtual MindMapStoragePtr createTempStorage(const QString &fileId);
    // A new map in the folder made from the template file, or an empty map
    // whose central topic is the title; answers its id or null.
    QString createNewMindMapInFolder(const QString &folderId, const QString &templateFile,
                                     const QString &title);
    // Stores the data as a new map in the folder; the base stores nothing.
    virtual QString createNewMindMapInFolder(const QString &folderId, const QString &title,
                                             const QByteArray &data);
    // The map document of the cached file (unpacked from a container).
    QByteArray getMindMapXmlScanData(const QString &fileId) override;

    QString rootDirectory() const { return m_rootDirectory; }

    // ---- the working folders of every cached storage ----
    // The root of the working folders, made when missing; null without a data root.
    static QString providerCacheRootDirectory();
    // Points the working folders elsewhere (a data root of a test or another copy).
    static void setProviderCacheRootDirectory(const QString &directory);
    // Empties the root of the working folders and marks it done for this run.
    static void cleanupProvidersDirectory();
    // The first "qvrx_N" path below the root that does not exist; the caller
    // makes the folder. Null when there is no root.
    static QString claimCacheDirectory();
    // Claims a working folder and makes it in one step; null when that fails.
    static QString createCacheDirectory();
    // Whether the path is a working folder handed out below the root (only
    // such folders are ever deleted by a storage).
    static bool isWorkingFolderPath(const QString &path);

protected:
    // The open storages of this provider that are cached storages.
    QList<std::shared_ptr<ExternalMindMapStorage>> externalStorages() const;

private:
    QString m_rootDirectory;
    bool m_enabled = false;
};

} // namespace quorvix
