#pragma once

#include <QString>

#include <functional>
#include <memory>

#include "clouds/auth/cloud_oauth_account.h"
#include "clouds/dropbox/dropbox_browsing_cache.h"
#include "clouds/dropbox/dropbox_client.h"
#include "clouds/dropbox/dropbox_file_info_cache.h"
#include "clouds/dropbox/dropbox_paths.h"
#include "clouds/dropbox/dropbox_provider.h"
#include "clouds/dropbox/dropbox_settings.h"
#include "clouds/kit/cloud_indexed_service.h"
#include "clouds/kit/cloud_path_service.h"

namespace quorvix {

class DropboxCacheManager;
class DropboxFileSynchronizer;
class DropboxMetadataPreloader;

// Posted through Dropbox::dispatchDirectoryChanged (object: the service; user
// info "path": the folder with a trailing "/", or "" for an empty path).
inline const QString DropboxDirectoryChangedNotification =
    QStringLiteral("quorvix.dropbox.directoryChangedNotification");

// What the Dropbox service is made with.
using DropboxEnvironment = CloudOAuthServiceEnvironment<DropboxSettings>;

// The classes the Dropbox service is made of.
using DropboxClasses = CloudIndexedClasses<DropboxSettings, DropboxFileInfoCache, DropboxProvider,
                                           DropboxCacheManager, DropboxFileSynchronizer>;

// The cloud service of Dropbox: one shared instance. It signs in through the
// desktop sign-in (system browser, loopback redirect, PKCE), keeps the
// account's tokens in the keychain only, mirrors the files it opened in
// "dropbox-cache" with their index, chooses the files of the periodic and the
// quit-time synchronisation and makes the one-file synchronisers.
class Dropbox : public CloudPathService<CloudIndexedService<Dropbox, DropboxClasses>, DropboxBrowsingCache>,
                public CloudSharedService<Dropbox, DropboxEnvironment>,
                public CloudOAuthAccount {
public:
    // The keychain entry of the account's tokens.
    static const QString KeychainService; // "Quorvix Dropbox"
    static const QString KeychainAccount; // "oauth2"
    // The index is written this long after a change, with every change made
    // meanwhile: a pass over many files writes it a few times, not once per
    // file. It is written at once at sign-out, at quit and when the service goes.
    static constexpr int IndexWriteBehindMs = 1000;

    explicit Dropbox(const DropboxEnvironment &environment = {});
    ~Dropbox() override;

    // ---- the hooks of the cloud framework ----
    DropboxProvider *dropboxProvider() const { return m_provider.get(); }
    bool isAuthorized() const override { return m_client != nullptr; }
    void restoreAuthorization() override;
    void authorize(QObject *presenter) override;
    void reauthorize() override;
    void dropPersonality() override;
    QString fileIdToFileDisplayName(const QString &fileId) override { return fileId; }

    // ---- the user's operations ----
    // Those that need the file's newest version go through the single
    // downloader (nothing happens while it is busy) and finish in syncCompleted();
    // delete, add folder, rename and move run as user tasks, refused while any user task runs.
    void openMindMap(const QString &fileId, const QVariant &info, const QString &editorId) override;
    // The source named "sourcePath"; the target provider and folder only when given.
    void copyToCloud(const QString &path, MindMapProvider *targetProvider,
                     const QString &targetDirectory) override;
    void deleteFromCloud(const QString &path, bool isFolder, const QString &parentFolderId) override;
    void addFolder(const QString &name, const QString &parentFolderId) override;
    void renameFile(const QString &path, bool isFolder, const QString &currentName, const QString &newName,
                    const QString &parentFolderId) override;
    void moveFile(const QString &path, bool isFolder, const QString &fromFolder,
                  const QString &toFolder) override;

    // The maps shown most recently as (provider id, map id), newest first,
    // invalid ones left out; the shell installs it for the folder preloader.
    using RecentMapsSource = std::function<QList<std::pair<QString, QString>>()>;
    static void setRecentMapsSource(RecentMapsSource source);
    static QList<std::pair<QString, QString>> recentMaps();

    // ---- the session ----
    // The client of the signed-in account; null when nobody is signed in.
    DropboxClient *dropboxClient() const { return m_client.get(); }
    // A request's failure that is an authentication failure reauthorises the
    // service and answers true; the caller then ends with `cloudDisconnectedStateString`.
    bool checkAuthorizationError(const DropboxError &error);

    // ---- caches ----
    bool preloadPending() const { return m_preloadPending; }
    void setPreloadPending(bool pending) { m_preloadPending = pending; }
    // The folder preloader of this run while it runs.
    std::shared_ptr<DropboxMetadataPreloader> preloader() const { return m_preloader.lock(); }
    // Moves the files of the older case-keeping layout ("dropbox") into "dropbox-cache".
    void convertCaseSensitiveCache();
    void checkPreloadPending();

    // ---- local bookkeeping ----
    void dispatchDirectoryChanged(const QString &folder);
    // The folder is gone from Dropbox (a listing found it so): the maps below
    // it with changes made here go to the local store first, as a gone
    // file's do, and the folder is forgotten only when every one was kept.
    void folderGoneFromCloud(const QString &folder);
    // A complete online listing of the folder (every page, no failure): kept
    // in the browsing cache, and an open map of the folder that was uploaded
    // before and is no longer listed is forgotten locally, the user told. An
    // open map with changes not uploaded yet is kept as a new file instead.
    void folderContentsLoaded(const QList<DropboxMetadata> &entries, const QString &folder);
    // The name, or "name (n).ext" with the first n free in the folder's cache and last listing.
    QString getUniqueFileName(const QString &fileName, const QString &folder) const;

protected:
    // The folder preloader starts once the service is active.
    void checkOwnPendingEvents() override { checkPreloadPending(); }
    void init(const std::shared_ptr<CloudService> &self) override;
    // The cached copy's time is not the one recorded at its last transfer.
    bool copyChangedHere(const DropboxFileInfoItem &item) const override;
    QString thumbnailHashForFileId(const QString &path) const override {
        return DropboxFileInfoCache::thumbnailHashForPath(path);
    }
    // A path's folder and its change, for the kit's operations on the downloaded copy.
    QString parentFolderOfPath(const QString &path) const override { return dropboxParentFolder(path); }
    QString cacheFolderOfPath(const QString &folder) const override {
        return m_provider->cacheFilePathForFileId(folder);
    }
    void pathFolderChanged(const QString &folder) override { dispatchDirectoryChanged(folder); }
    QString copySourceKey() const override { return QStringLiteral("sourcePath"); }

private:
    void signInFinished(const CloudSignInResult &result);
    void unlink();

    std::unique_ptr<DropboxClient> m_client;
    bool m_preloadPending = true;
    std::weak_ptr<DropboxMetadataPreloader> m_preloader;
};

} // namespace quorvix
