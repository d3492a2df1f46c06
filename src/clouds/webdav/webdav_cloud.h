#pragma once

#include <QImage>
#include <QList>
#include <QSslCertificate>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>

#include "clouds/kit/cloud_indexed_service.h"
#include "clouds/kit/cloud_path_service.h"
#include "clouds/webdav/webdav_browsing_cache.h"
#include "clouds/webdav/webdav_credentials.h"
#include "clouds/webdav/webdav_file_info_cache.h"

namespace quorvix {

class WebDAVAddFolderTask;
class WebDAVCacheManager;
class WebDAVDeleteTask;
class WebDAVMoveTask;
class WebDAVProvider;
class WebDAVRequestManager;
struct WebDAVResult;

// Posted by WebDAVCloud::dispatchFolderChanged (object: the service; user
// info "folder-id": the folder's DAV path with a trailing "/").
inline const QString WebDAVFolderChangedNotification =
    QStringLiteral("quorvix.webdav.FolderChangedNotification");

// What a WebDAV service is made with; every member may stay empty for the program's own.
struct WebDAVEnvironment {
    CloudServiceEnvironment cloud;
    // Certificate authorities trusted beside the system's (a server with a CA of its own).
    QList<QSslCertificate> caCertificates;
    // Nutstore's server address; the user defaults' when empty.
    std::optional<QString> nutstoreServer;
};

// What the connect dialog shows and how.
struct WebDAVConnectDialogSettings {
    QString title;  // the provider's "Connect to …" text
    QImage icon;    // the provider's large icon
    QString server; // preset server address ("" to type one)
    bool serverEditable = true;
    QString helpKey;         // the help page's key ("nextcloud-mac")
    bool focusServer = true; // else the user-name field takes the focus
    // Asked again after a failed sign-in: what failed, above the form, and
    // the user name typed before (the password is typed again).
    QString error;
    QString username;
};

// The questions a WebDAV service asks the user; the user interface installs
// them at start-up (without them nothing is asked and nobody connects).
class WebDAVConnectPrompt {
public:
    virtual ~WebDAVConnectPrompt() = default;
    // Runs the connect dialog; none when it was cancelled. The values are
    // returned as the user left them, also when a field is empty.
    virtual std::optional<WebDAVCredentialData>
    askForCredentials(const WebDAVConnectDialogSettings &settings) = 0;
    // The password would travel unencrypted to that server: true to go on.
    virtual bool confirmUnencryptedServer(const QString &title, const QString &server) = 0;
};

// The service of a WebDAV server, the base of Nextcloud and Nutstore: the
// sign-in (kept in the keychain only), the request manager through which
// every request of the service goes (Basic credentials, at most three at a
// time), the index of cached files, the last folder listings, the choice of
// files to synchronise, the user's operations that need a file's most recent
// version, the local bookkeeping after deletions and the folder-changed
// notification. Never made itself: a concrete service supplies its DAV root,
// its rule for request paths, its provider, its initialisation task and its
// file synchronizer.
class WebDAVCloud
    : public CloudPathService<CloudFileIndexService<WebDAVCloud, WebDAVFileInfoCache>, WebDAVBrowsingCache> {
    Q_OBJECT
public:
    // The index is written this long after a change together with the
    // changes made meanwhile (a run of synchronised files writes it a few
    // times, not once per file); at once at sign-out, at quit and at the end.
    static constexpr int IndexWriteBehindMs = 1000;
    // An answer 401 disconnects the service this long afterwards.
    static constexpr double ReauthorizeDelaySeconds = 0.2;

    WebDAVCloud(const QString &className, const QString &davURLPrefix, const WebDAVEnvironment &environment);
    ~WebDAVCloud() override;

    // The questions of the connect dialog (one for every WebDAV service).
    static void setConnectPrompt(WebDAVConnectPrompt *prompt);
    static WebDAVConnectPrompt *connectPrompt();

    WebDAVProvider *webDAVProvider() const;
    // The request path of a DAV path; the base answers it unchanged.
    virtual QString buildDavURLString(const QString &davPath) const { return davPath; }
    // How the connect dialog of this service looks.
    virtual WebDAVConnectDialogSettings connectDialogSettings() const = 0;

    QString userDefaultsInitSuccessKey() const;
    bool previousInitializationSuccess() const;

    // ---- the hooks of the cloud framework ----
    bool isAuthorized() const override;
    void restoreAuthorization() override;
    // The connect dialog: nothing while authorised; offline a notification;
    // else the form, and the values to authorizeWithData() unless cancelled.
    void authorize(QObject *presenter) override;
    void reauthorize() override;
    void dropPersonality() override;
    void initializationTaskCompleted(CloudInitializationTask *task, bool success) override;
    void cleanupCache() override;
    QDateTime serverQuietUntil() const override;
    void openMindMap(const QString &fileId, const QVariant &info, const QString &editorId) override;

    // ---- the user's folder commands (one user task at a time; refused ones do nothing) ----
    void addFolder(const QString &name, const QString &parentFolderId) override;
    // Refused also while the service is not active, unless it is a map never uploaded.
    void deleteFromCloud(const QString &id, bool isFolder, const QString &parentFolderId) override;
    // A move within the item's own folder; refused for an empty or unchanged name.
    void renameFile(const QString &id, bool isFolder, const QString &currentName, const QString &newName,
                    const QString &parentFolderId) override;
    void moveFile(const QString &id, bool isFolder, const QString &fromFolder, const QString &toFolder) override;
    // The tasks of the concrete service (none here).
    virtual std::shared_ptr<WebDAVAddFolderTask> instantiateAddFolderTask() { return nullptr; }
    virtual std::shared_ptr<WebDAVDeleteTask> instantiateDeleteTask() { return nullptr; }
    virtual std::shared_ptr<WebDAVMoveTask> instantiateMoveTask() { return nullptr; }
    // The shared instance's end also lets the request manager go, writes the
    // index and unregisters the provider.
    void releaseSharedService() override;
    // Bounds the local cache (made on first use).
    WebDAVCacheManager *cacheManager();

    // ---- the sign-in ----
    // Takes valid credentials: stores them in the keychain and, when that
    // succeeds, makes the request manager; invalid ones change nothing.
    void authorizeWithData(const WebDAVCredentialData &data);
    // Every holder of a request answered 401 calls it: the service is
    // disconnected a moment later and the user asked to connect again.
    void delayedReauthorize();
    // A sign-in that failed with this answer: the same, and the user is told
    // what failed (the certificate, the address, the time, or only for an
    // answer 401 the user name or password). After a sign-in made in the
    // connect dialog, the dialog comes again with the message.
    void signInFailed(const WebDAVResult &result);
    // What a person reads about a failed sign-in to `server` as `user`.
    static QString signInFailureMessage(const WebDAVResult &result, const QString &server, const QString &user);
    // Trusted beside the system's certificate authorities by every new request manager.
    void setCaCertificates(const QList<QSslCertificate> &certificates) { m_caCertificates = certificates; }

    // ---- fields ----
    // Present exactly while the service holds credentials.
    WebDAVRequestManager *webDavManager() const { return m_webDavManager.get(); }
    QString davURLPrefix() const { return m_davURLPrefix; }
    const WebDAVAuthHelper *authHelper() const { return m_authHelper.get(); }

    // ---- names ----
    // Whether the name is taken in the folder as far as the local cache and
    // the folder's last listing know (the server is not asked). A folder name
    // that only a folder carries counts as free.
    bool fileExistsInParentFolder(const QString &name, const QString &parentFolderId, bool isFolder) const;
    // The name, or "name (n).ext" with the first n free in the folder (locally).
    QString uniqueFileName(const QString &name, const QString &parentFolderId, bool isFolder) const;

    // ---- local bookkeeping ----
    void dispatchFolderChanged(const QString &folderId);
    // Forgets a file locally: its copy, record, listing row and thumbnail; editors of it close.
    void deleteLocalFile(const QString &fileId);

    // The DAV path's parent folder ("/" for a file in the root).
    static QString parentFolderId(const QString &path);
    // The prefix followed by the path (a "/" between them unless the path
    // begins with one), spelt as given: the server's own form of a listed name.
    static QString requestPathWithPrefix(const QString &prefix, const QString &davPath);
    // Whether two names are one for a typed name that must match a listed or
    // cached one: equal ignoring letter case and Unicode normalisation.
    static bool sameName(const QString &first, const QString &second);
    // Whether an entry of a cache folder holds that name (see sameName; a
    // long name's entry by the digest of the name).
    static bool cacheEntryHasName(const QString &entry, const QString &name);

protected:
    void init(const std::shared_ptr<CloudService> &self) override;
    CloudProviderBase *cloudProvider() const override;
    QString thumbnailHashForFileId(const QString &fileId) const override;
    // The cached copy's MD5 is not the one recorded at its last transfer.
    bool copyChangedHere(const WebDAVFileInfoItem &item) const override;
    // Ids of open maps are compared in the index's Unicode normal form.
    OpenMapKey openMapKey() const override { return &WebDAVFileInfoCache::normalizeKey; }
    // The second halves of the user operations, on the downloaded copy. A
    // failed download is shown without an icon; the PDF handler is asked
    // even without a cached copy.
    QImage downloadErrorIcon() const override;
    bool acceptsPdfLinkPath(const QString &cachePath) const override {
        (void)cachePath;
        return true;
    }
    QString parentFolderOfPath(const QString &path) const override { return parentFolderId(path); }
    QString cacheFolderOfPath(const QString &folder) const override;
    void pathFolderChanged(const QString &folder) override { dispatchFolderChanged(folder); }
    bool linksWaitForUserTasks() const override { return true; }

private:
    // Moves or renames the item through the service's move task, the editors committed first.
    void startMoveTask(const QString &source, const QString &target, bool isFolder);
    // Signs in with what the connect dialog answered (nothing for a cancelled or
    // incomplete form, or an unencrypted server the user does not confirm).
    void signInFromDialog(WebDAVConnectPrompt *prompt, const std::optional<WebDAVCredentialData> &data);
    void releaseManager();
    // The request manager over the credentials, and the service authorised.
    void useCredentials(const WebDAVCredentialData &data, SignIn signIn);
    // The credentials leave the keychain; a keychain that refuses is shown.
    void forgetCredential();
    // A keychain failure told under the keychain's title: the message of
    // `messageKey` with the provider's title and the keychain's reason.
    void showKeychainFailure(const char *messageKey, const QString &error) const;

    QString m_davURLPrefix;
    QList<QSslCertificate> m_caCertificates;
    std::unique_ptr<WebDAVCacheManager> m_cacheManager;
    std::unique_ptr<WebDAVRequestManager> m_webDavManager;
    std::unique_ptr<WebDAVAuthHelper> m_authHelper;
    // Counts the sign-ins, so that a keychain answer for an older one is ignored.
    int m_authorizationGeneration = 0;
    // The sign-in in progress came from the connect dialog: on failure it is asked again.
    std::optional<WebDAVCredentialData> m_dialogSignIn;
    // Shown instead of the general reauthentication text by the next reauthorisation.
    QString m_signInFailure;
};

} // namespace quorvix
