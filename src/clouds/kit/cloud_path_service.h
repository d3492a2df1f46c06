#pragma once

#include <QString>
#include <QVariantMap>

#include <memory>
#include <optional>

#include "clouds/kit/cloud_cache_sweep.h"
#include "clouds/kit/cloud_paths.h"
#include "clouds/kit/cloud_provider_base.h"
#include "store/cloud/cloud_service.h"

namespace quorvix {

// A service whose files are known by their paths (Dropbox, the WebDAV
// family), over its index service `Base`, with the folder listings of the
// run in its `BrowsingCacheClass`: a file's duplicate goes beside it under
// its name, a non-native map is imported under its path's last part, the
// folder of a file made available offline is refreshed, a link opens the
// file's newest version (a PDF link on its page), and a file or folder gone
// from the server is forgotten locally. The service says which folder holds
// a path, where a folder's cached copies lie and how a folder's change is told.
template <class Base, class BrowsingCacheClass> class CloudPathService : public Base {
public:
    using BrowsingCache = BrowsingCacheClass;

    BrowsingCache *browsingCache() const { return m_browsingCache.get(); }

    // A link to a file of the service, through the downloader; a PDF link may
    // carry its page after ".pdf#" or ".pdf?".
    void openCloudLink(const QString &link) override {
        if (link.isEmpty() || !this->checkDownloaderAvailable() ||
            (linksWaitForUserTasks() && !this->checkUserTaskIdle()))
            return;
        const auto [path, params] = this->splitPdfPageLink(link);
        QVariantMap userInfo{{QStringLiteral("operation"), 2}};
        if (!params.isNull())
            userInfo.insert(QStringLiteral("params"), params);
        this->startDownloaderOperation(path, userInfo);
    }

    // Forgets a file locally: its copy, record and thumbnail; open storages
    // of it close. The root's cache path is the cache folder itself, which a
    // file's removal leaves alone.
    void deleteLocalFile(const QString &path) {
        this->forgetLocalCopy(path, this->cloudProvider()->cacheFilePathForFileId(path));
        pathFolderChanged(parentFolderOfPath(path));
    }
    // Forgets a folder locally: its listings and those below it, its cache
    // folder, the records under it; open storages of files in it close. The
    // folder and its parent are reported changed.
    void directoryDeleted(const QString &folder) {
        CloudProviderBase *provider = this->cloudProvider();
        m_browsingCache->directoryDeleted(folder);
        removeCloudCacheFolder(cacheFolderOfPath(folder), provider->rootDirectory());
        this->m_fileInfo->directoryDeleted(folder);
        provider->validateOpenStorages();
        // A listed folder may keep the server's trailing "/"; its parent is the one above it.
        const QString changed = cloudPathWithoutTrailingSlash(folder);
        pathFolderChanged(parentFolderOfPath(changed));
        pathFolderChanged(changed);
    }

    // The listings go with the index's records.
    void dropPersonality() override {
        Base::dropPersonality();
        m_browsingCache->clear();
    }

protected:
    using Base::Base;

    // The folder that holds the path.
    virtual QString parentFolderOfPath(const QString &path) const = 0;
    // Where the cached copies of a folder lie.
    virtual QString cacheFolderOfPath(const QString &folder) const = 0;
    // Tells the listings of the folder that its content changed.
    virtual void pathFolderChanged(const QString &folder) = 0;
    // A link is refused while a user task runs.
    virtual bool linksWaitForUserTasks() const { return false; }

    void offlineCopyDownloaded(const QString &path) override {
        this->m_fileInfo->setOfflineAvailable(path, true);
        pathFolderChanged(parentFolderOfPath(path));
    }
    std::optional<CloudService::DuplicatePlan> duplicatePlan(const QString &path) override {
        return this->cachedFileDuplicatePlan(path, this->duplicateName(cloudPathName(path)),
                                             parentFolderOfPath(path));
    }
    void doImportNonNativeMindMap(const QString &path, const QString &editorId) override {
        this->performImportNonNativeMindMap(path, cloudPathName(path), path, parentFolderOfPath(path), editorId);
    }

    std::unique_ptr<BrowsingCache> m_browsingCache = std::make_unique<BrowsingCache>();
};

} // namespace quorvix
