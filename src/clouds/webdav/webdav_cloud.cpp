/*
 * Signs a WebDAV service in and out and carries out the user's file and folder commands on it.
 * Credentials come from the keychain or the connect dialog and end in useCredentials(), which
 * builds the request manager; isAuthorized() depends on that manager. A failed sign-in goes
 * through signInFailed() and a short delay to reauthorize(), which tears everything down and may
 * open the dialog again. Sign-ins and sign-outs raise m_authorizationGeneration, so a late
 * keychain answer for an earlier one is dropped. init() must run first, since it creates the file
 * index and the keychain helper that the other methods use.
 */
#include "clouds/webdav/webdav_cloud.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QPointer>
#include <QTimer>
#include <QUrl>

#include "base/data_helpers.h"
#include "clouds/kit/cloud_cache_sweep.h"
#include "clouds/kit/cloud_lister_base.h"
#include "clouds/kit/cloud_paths.h"
#include "clouds/webdav/webdav_browsing_cache.h"
#include "clouds/webdav/webdav_cache_manager.h"
#include "clouds/webdav/webdav_cache_path_codec.h"
#include "clouds/webdav/webdav_file_info_cache.h"
#include "clouds/webdav/webdav_provider.h"
#include "clouds/webdav/webdav_request_manager.h"
#include "clouds/webdav/webdav_tasks.h"
#include "model/custom_image_store.h"
#include "model/feedback_center.h"
#include "platform/notification_center.h"
#include "platform/string_table.h"
#include "platform/user_defaults.h"
#include "store/app_paths.h"
#include "store/cloud/cloud_clock.h"
#include "store/cloud/cloud_services.h"
#include "store/cloud/cloud_sync_decision.h"
#include "store/editor_interface.h"
#include "store/editor_interfaces.h"
#include "store/mind_map_providers.h"
#include "store/object_format.h"

namespace quorvix {

namespace {

// One slot shared by every service, null until a prompt is installed. The pointer is not owned:
// nothing here deletes the prompt.
WebDAVConnectPrompt *&promptSlot() {
    static WebDAVConnectPrompt *prompt = nullptr;
    return prompt;
}

// A password typed for this address would cross the network unencrypted.
bool isUnencryptedRemoteServer(const QString &server) {
    const QUrl url(server);
    if (url.scheme().compare(QLatin1String("http"), Qt::CaseInsensitive) != 0)
        return false;
    const QString host = url.host();
    // QHostAddress parses numeric addresses only, so "localhost" is compared by name. Another host
    // name gives a null address below and counts as remote, even if it resolves to this machine.
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return false;
    const QHostAddress address(host);
    return address.isNull() || !address.isLoopback();
}

// Empty for a path that ends in "/", which is why moveFile() strips the trailing slash before it
// asks.
QString lastComponent(const QString &path) {
    return path.section(QLatin1Char('/'), -1);
}

// The account of a sign-in: the server as the request manager reads it (no
// trailing "/") and the user name.
QString accountOf(const WebDAVCredentialData &data) {
    // Spellings of one server that differ only in a slash after a folder, or in "." and ".."
    // segments, give the same account. The line break keeps server and user apart, so "a" with
    // "bc" differs from "ab" with "c".
    const QString server =
        QUrl(data.server()).adjusted(QUrl::StripTrailingSlash | QUrl::NormalizePathSegments).toString();
    return server + QLatin1Char('\n') + data.username();
}

} // namespace

WebDAVCloud::WebDAVCloud(const QString &className, const QString &davURLPrefix,
                         const WebDAVEnvironment &environment)
    : CloudPathService(className, environment.cloud), m_davURLPrefix(davURLPrefix),
      m_caCertificates(environment.caCertificates) {}

WebDAVCloud::~WebDAVCloud() {
    // Index changes are written with a delay, so those still waiting go to disk now. The test
    // covers an object destroyed before init() ran.
    if (m_fileInfo)
        m_fileInfo->flush();
}

void WebDAVCloud::setConnectPrompt(WebDAVConnectPrompt *prompt) {
    promptSlot() = prompt;
}

WebDAVConnectPrompt *WebDAVCloud::connectPrompt() {
    return promptSlot();
}

void WebDAVCloud::init(const std::shared_ptr<CloudService> &self) {
    CloudService::init(self);
    // The lower-case class name selects both the index file and the name given to the keychain
    // helper. With another class name the service would no longer find its existing index.
    const QString name = className().toLower();
    m_fileInfo =
        std::make_unique<WebDAVFileInfoCache>(appSupportFile(name + QStringLiteral("-file-info-cache.xml")));
    setUpFileIndex(IndexWriteBehindMs);
    m_authHelper = std::make_unique<WebDAVAuthHelper>(name);
}

void WebDAVCloud::releaseSharedService() {
    terminateSession();
    releaseManager();
    // Flushed after the session has ended and the requests are cancelled, so that index changes
    // made by those steps are written too.
    if (m_fileInfo)
        m_fileInfo->flush();
    if (auto provider = this->provider())
        MindMapProviders::instance().unregisterProvider(provider.get());
    CloudServices::instance().unregisterCloud(this);
}

// Null while there is no provider or when it is of another type; cacheManager() relies on this to
// put off its work.
WebDAVProvider *WebDAVCloud::webDAVProvider() const {
    return dynamic_cast<WebDAVProvider *>(provider().get());
}

CloudProviderBase *WebDAVCloud::cloudProvider() const {
    return webDAVProvider();
}

// The class name in the key gives each concrete service its own flag. The flag is set when an
// initialization succeeds and removed by delayedReauthorize(), reauthorize() and
// dropPersonality().
QString WebDAVCloud::userDefaultsInitSuccessKey() const {
    return QStringLiteral("%1.initialization.success").arg(className());
}

bool WebDAVCloud::previousInitializationSuccess() const {
    return UserDefaults::standardUserDefaults().boolForKey(userDefaultsInitSuccessKey());
}

// ---- the sign-in ----

bool WebDAVCloud::isAuthorized() const {
    // A manager alone is not enough; it must also hold a credential.
    return m_webDavManager && m_webDavManager->hasCredential();
}

void WebDAVCloud::restoreAuthorization() {
    QPointer<WebDAVCloud> self(this);
    // Only read here, not raised: a sign-in the user makes while the keychain is being read raises
    // it, and the keychain's answer is then dropped instead of replacing the newer credentials.
    const int generation = m_authorizationGeneration;
    m_authHelper->restoreCredential(
        [self, generation](const std::optional<WebDAVCredentialData> &data, const QString &error) {
            if (!self || generation != self->m_authorizationGeneration)
                return;
            // Null, not empty, means success, so an error with an empty text still counts as one.
            if (!error.isNull()) {
                // Only logged, as for the other services: a desktop without a keychain fails every start.
                qWarning("ERROR: WebDAV sign-in not read from the keychain: %s", qPrintable(error));
                return;
            }
            // What the keychain holds is used as it is: writing it again (a removal
            // first) could lose it to a keychain that then refuses the write.
            if (data && data->isValid() && !self->isAuthorized()) {
                self->releaseManager();
                // Raised before the credentials are used, so that another restore still waiting
                // for its answer is ignored.
                ++self->m_authorizationGeneration;
                self->useCredentials(*data, SignIn::Kept);
            }
        });
}

void WebDAVCloud::authorize(QObject *presenter) {
    (void)presenter;
    if (isAuthorized())
        return;
    WebDAVProvider *provider = webDAVProvider();
    if (!networkAvailable()) {
        FeedbackCenter::feedbackCenter().showEditorNotification(
            provider->actionConnectToCloudString(), localizedString(QStringLiteral("no_network_available")),
            FeedbackStateError);
        return;
    }
    // Without an installed prompt the call ends silently. The settings come from the concrete
    // service through a pure virtual method.
    if (WebDAVConnectPrompt *prompt = connectPrompt())
        signInFromDialog(prompt, prompt->askForCredentials(connectDialogSettings()));
}

void WebDAVCloud::signInFromDialog(WebDAVConnectPrompt *prompt,
                                   const std::optional<WebDAVCredentialData> &data) {
    if (!data || !data->isValid())
        return;
    if (isUnencryptedRemoteServer(data->server()) &&
        !prompt->confirmUnencryptedServer(webDAVProvider()->actionConnectToCloudString(), data->server()))
        return;
    authorizeWithData(*data);
    // Kept until the initialization succeeds. If the sign-in fails first, reauthorize() takes it
    // to open the dialog again with the same server and user name.
    m_dialogSignIn = *data;
}

void WebDAVCloud::signInFailed(const WebDAVResult &result) {
    // Server and user are read now because reauthorize(), a moment later, releases the manager
    // that knows them. The finished message waits in m_signInFailure.
    const QString server = m_webDavManager ? m_webDavManager->baseUrl().toString() : QString();
    const QString user = m_webDavManager ? m_webDavManager->user() : QString();
    m_signInFailure = signInFailureMessage(result, server, user);
    delayedReauthorize();
}

// Tests from the most specific cause to the least. An HTTP status proves that the server answered,
// so it is looked at before the transport errors; after those come the connection failures, and
// what remains gets the general "unreachable" text.
QString WebDAVCloud::signInFailureMessage(const WebDAVResult &result, const QString &server,
                                          const QString &user) {
    const QUrl url(server);
    QString shown = url.host();
    // QUrl::port() is -1 when the address names no port, so only a port that was spelt out is
    // shown, as in "host:8443". An address without a recognisable host is shown whole.
    if (url.port() > 0)
        shown += QLatin1Char(':') + QString::number(url.port());
    if (shown.isEmpty())
        shown = server;
    const auto format = [](const char *key, const QStringList &values) {
        return stringWithObjectFormat(localizedString(QString::fromLatin1(key)), values);
    };
    if (result.status() == 401)
        return format("webdav_sign_in_password_refused_fmt", {shown, user});
    if (result.status() > 0)
        return format("webdav_sign_in_failed_fmt", {shown, result.errorText()});
    switch (result.http.error) {
    case CloudHttpErrorKind::Tls: {
        // A certificate without a subject is named by the host that was asked, and a missing
        // issuer becomes "?", so that neither place in the message stays blank.
        const QString subject =
            result.http.certificateSubject.isEmpty() ? url.host() : result.http.certificateSubject;
        const QString issuer =
            result.http.certificateIssuer.isEmpty() ? QStringLiteral("?") : result.http.certificateIssuer;
        return format("webdav_sign_in_untrusted_certificate_fmt", {subject, issuer});
    }
    case CloudHttpErrorKind::TimedOut:
        return format("webdav_sign_in_timed_out_fmt", {shown});
    default:
        break;
    }
    switch (result.http.connectFailure) {
    case CloudHttpConnectFailure::Refused:
        return format("webdav_sign_in_connection_refused_fmt", {shown});
    case CloudHttpConnectFailure::HostNotFound:
        return format("webdav_sign_in_unknown_host_fmt", {url.host().isEmpty() ? server : url.host()});
    default:
        break;
    }
    // Reached only without an HTTP status and with none of the causes above; an empty error text
    // is replaced by a general one.
    const QString reason = result.errorText().isEmpty()
                               ? localizedString(QStringLiteral("webdav_request_failed"))
                               : result.errorText();
    return format("webdav_sign_in_unreachable_fmt", {shown, reason});
}

void WebDAVCloud::authorizeWithData(const WebDAVCredentialData &data) {
    if (!data.isValid())
        return;
    // The old manager goes before the keychain answers, so the service counts as not authorised
    // while the new credentials are being stored.
    releaseManager();
    const int generation = ++m_authorizationGeneration;
    QPointer<WebDAVCloud> self(this);
    // The credentials take effect only once the keychain has stored them; a refusal leaves the
    // service disconnected. The lambda holds its own copy of the data because the answer may come
    // after the caller's reference has ended.
    m_authHelper->storeCredential(data, [self, generation, data](bool stored) {
        if (!self || generation != self->m_authorizationGeneration)
            return;
        if (stored) {
            self->useCredentials(data, SignIn::MadeNow);
            return;
        }
        WebDAVProvider *provider = self->webDAVProvider();
        FeedbackCenter::feedbackCenter().showEditorNotification(
            provider->actionConnectToCloudString(),
            stringWithObjectFormat(localizedString(QStringLiteral("webdav_keychain_store_failed_fmt")),
                                   {provider->title()}),
            FeedbackStateError);
        // No manager was made, so whoever reacts to this finds isAuthorized() false.
        self->performAuthorizedChanged();
    });
}

// Does not raise the generation itself; reauthorize() and dropPersonality() do so beforehand. A
// refused removal is only shown, and the sign-out goes on without waiting for the answer.
void WebDAVCloud::forgetCredential() {
    QPointer<WebDAVCloud> self(this);
    m_authHelper->removeCredential([self](const QString &error) {
        if (self && !error.isNull())
            self->showKeychainFailure("cloud_keychain_remove_failed_fmt", error);
    });
}

void WebDAVCloud::showKeychainFailure(const char *messageKey, const QString &error) const {
    const QString message = stringWithObjectFormat(localizedString(QString::fromLatin1(messageKey)),
                                                   {webDAVProvider()->title(), error});
    qWarning("ERROR: %s", qPrintable(message));
    FeedbackCenter::feedbackCenter().showEditorNotification(
        localizedString(QStringLiteral("cloud_keychain_failed_title")), message, FeedbackStateError);
}

// Expects the earlier manager to have gone through releaseManager(). Assigning over a live one
// would destroy it at once, perhaps while one of its own reports is still on the stack.
void WebDAVCloud::useCredentials(const WebDAVCredentialData &data, SignIn signIn) {
    // The account is reported before a manager exists, so that the cache is settled before a
    // request can be made with the new credentials.
    cacheHoldsAccount(accountOf(data), signIn);
    auto manager = std::make_unique<WebDAVRequestManager>(QUrl(data.server()), data.username(),
                                                          data.password(), clock());
    manager->setCaCertificates(m_caCertificates);
    // The root is the server path of the concrete service's URL for "/". It is set on the local
    // manager, which becomes the member only when fully configured.
    manager->setDavRoot(manager->serverPathFor(buildDavURLString(QStringLiteral("/"))));
    m_webDavManager = std::move(manager);
    // Comes last, because whoever reacts to it may ask isAuthorized() or use the manager straight
    // away.
    performAuthorizedChanged();
}

void WebDAVCloud::releaseManager() {
    if (!m_webDavManager)
        return;
    // A request's own report may be on the stack: the manager goes once it has returned.
    WebDAVRequestManager *manager = m_webDavManager.release();
    // The member is already null here, so a callback run by the cancelling sees the service as not
    // authorised and cannot reach the old manager.
    manager->cancelAll();
    manager->deleteLater();
}

void WebDAVCloud::delayedReauthorize() {
    // Removed at once rather than when the timer fires, so previousInitializationSuccess() is
    // false during the delay too. The timer is bound to this object and dies with it.
    UserDefaults::standardUserDefaults().removeObjectForKey(userDefaultsInitSuccessKey());
    QTimer::singleShot(clock()->timerInterval(ReauthorizeDelaySeconds), this, [this] { reauthorize(); });
}

void WebDAVCloud::reauthorize() {
    // Raised first, so that a store or restore still under way cannot sign the service in again
    // after this teardown.
    ++m_authorizationGeneration;
    forgetCredential();
    releaseManager();
    UserDefaults::standardUserDefaults().removeObjectForKey(userDefaultsInitSuccessKey());
    CloudService::reauthorize();
    // Both values are taken out and cleared, so one failure is shown once. A later reauthorisation
    // without a recorded failure passes a null text to showDisconnected() and opens no dialog.
    const QString failure = std::exchange(m_signInFailure, QString());
    const std::optional<WebDAVCredentialData> typed = std::exchange(m_dialogSignIn, std::nullopt);
    showDisconnected(failure.isEmpty() ? QString() : failure);
    // Both are needed: credentials restored from the keychain leave m_dialogSignIn unset, so their
    // failure is shown without opening the dialog.
    if (failure.isEmpty() || !typed)
        return;
    // The connect dialog comes again with what failed, once this event is handled.
    QPointer<WebDAVCloud> self(this);
    QTimer::singleShot(0, this, [self, typed, failure] {
        WebDAVConnectPrompt *prompt = connectPrompt();
        if (!self || !prompt || self->isAuthorized())
            return;
        WebDAVConnectDialogSettings settings = self->connectDialogSettings();
        // A service with a fixed server keeps its preset address. Only server and user name are
        // filled in again; the password is not.
        if (settings.serverEditable)
            settings.server = typed->server();
        settings.username = typed->username();
        settings.error = failure;
        const std::optional<WebDAVCredentialData> data = prompt->askForCredentials(settings);
        // Checked again because the dialog may have stayed open for long: the service may have
        // been destroyed or signed in another way meanwhile.
        if (self && !self->isAuthorized())
            self->signInFromDialog(prompt, data);
    });
}

// Signs out as reauthorize() does, but quietly: the typed sign-in and the failure text are
// discarded, so no message or dialog follows from them.
void WebDAVCloud::dropPersonality() {
    CloudPathService::dropPersonality();
    ++m_authorizationGeneration;
    forgetCredential();
    releaseManager();
    m_dialogSignIn.reset();
    m_signInFailure.clear();
    UserDefaults::standardUserDefaults().removeObjectForKey(userDefaultsInitSuccessKey());
}

void WebDAVCloud::initializationTaskCompleted(CloudInitializationTask *task, bool success) {
    CloudService::initializationTaskCompleted(task, success);
    // From here on a later 401 disconnects without bringing the dialog back. After a failure the
    // typed data stays for reauthorize().
    if (success)
        m_dialogSignIn.reset();
    if (success)
        UserDefaults::standardUserDefaults().setBool(userDefaultsInitSuccessKey(), true);
}

// ---- the choice of files ----

bool WebDAVCloud::copyChangedHere(const WebDAVFileInfoItem &item) const {
    const QString cachePath = webDAVProvider()->cacheFilePathForFileId(item.path());
    const QString md5 = cachePath.isEmpty() ? QString() : md5HexStringOfFile(cachePath);
    // With no cached copy there is no digest, and the file counts as unchanged. Letter case is
    // ignored because both sides are hexadecimal text. If no checksum was recorded, an existing
    // copy counts as changed.
    return !md5.isEmpty() && md5.compare(item.md5Checksum(), Qt::CaseInsensitive) != 0;
}

QDateTime WebDAVCloud::serverQuietUntil() const {
    return m_webDavManager ? m_webDavManager->http()->quietUntil() : QDateTime();
}

// Thumbnails are cleaned up even when the cache manager cannot be made yet.
void WebDAVCloud::cleanupCache() {
    if (WebDAVCacheManager *manager = cacheManager())
        manager->cleanupCache();
    cleanupThumbnails();
}

WebDAVCacheManager *WebDAVCloud::cacheManager() {
    // Waits until both index and provider exist and returns null before that. The manager gets
    // plain pointers to them; as a member of this class it is destroyed before the base class that
    // holds both.
    if (!m_cacheManager && m_fileInfo && webDAVProvider())
        m_cacheManager = std::make_unique<WebDAVCacheManager>(m_fileInfo.get(), webDAVProvider());
    return m_cacheManager.get();
}

// ---- the user's folder commands ----

void WebDAVCloud::addFolder(const QString &name, const QString &parentFolderId) {
    // A service without such a task, or a refused start, gives null here and the command does
    // nothing.
    if (auto task = beginUserTask(instantiateAddFolderTask()))
        task->addFolder(name, parentFolderId);
}

void WebDAVCloud::deleteFromCloud(const QString &id, bool isFolder, const QString &parentFolderId) {
    (void)parentFolderId;
    if (!checkUserTaskIdle())
        return;
    // Offline only a map that never went up can be deleted: it exists only here.
    const WebDAVFileInfoItemPtr record = isFolder ? nullptr : m_fileInfo->get(id);
    // Folders have no record looked up, so deleting one needs an active service. A file may go
    // while the service is inactive if the service is initialised and the file's record is still
    // marked new.
    if (!isActive() && !(isInitialized() && record && record->isNew()))
        return;
    if (auto task = beginUserTask(instantiateDeleteTask()))
        task->deleteItem(id, isFolder);
}

void WebDAVCloud::renameFile(const QString &id, bool isFolder, const QString &currentName,
                             const QString &newName, const QString &parentFolder) {
    // The item stays in its own folder whatever folder the explorer passed.
    (void)parentFolder;
    if (newName.isEmpty() || newName == currentName || !checkUserTaskIdle())
        return;
    // A "/" would turn the rename into a move to another folder, and "." and ".." name folders
    // rather than items. Unlike an empty or unchanged name, these are reported to the user.
    if (newName.contains(QLatin1Char('/')) || newName.contains(QChar(0)) || newName == QLatin1String(".") ||
        newName == QLatin1String("..")) {
        FeedbackCenter::feedbackCenter().showEditorNotification(
            webDAVProvider()->renameOnCloudError(), localizedString(QStringLiteral("webdav_invalid_name")),
            FeedbackStateError);
        return;
    }
    // Without the stripping, the parent of "/docs/plans/" would come out as "/docs/plans" itself.
    // Renamed to "old", the folder goes from "/docs/plans" to "/docs/old".
    const QString source = cloudPathWithoutTrailingSlash(id);
    startMoveTask(source, cloudJoinPath(parentFolderId(source), newName), isFolder);
}

void WebDAVCloud::moveFile(const QString &id, bool isFolder, const QString &fromFolder,
                           const QString &toFolder) {
    (void)fromFolder;
    if (!checkUserTaskIdle())
        return;
    const QString source = cloudPathWithoutTrailingSlash(id);
    // Moving "/a/x.qvrx" to "/b/" gives the target "/b/x.qvrx": the item keeps its name and only
    // the folder changes.
    startMoveTask(source, cloudJoinPath(cloudPathWithoutTrailingSlash(toFolder), lastComponent(source)), isFolder);
}

void WebDAVCloud::startMoveTask(const QString &source, const QString &target, bool isFolder) {
    std::shared_ptr<WebDAVMoveTask> task = instantiateMoveTask();
    if (!task)
        return;
    // Open edits are committed before the task starts, while the file still has its old path.
    // Having no move task is tested earlier, so editors are not disturbed for nothing.
    EditorInterfaces::commitAllEditors();
    if (beginUserTask(task))
        task->moveFile(source, target, isFolder);
}

// ---- names ----

bool WebDAVCloud::fileExistsInParentFolder(const QString &name, const QString &parentFolderId,
                                           bool isFolder) const {
    WebDAVProvider *provider = webDAVProvider();
    const QString folder = provider->cacheFilePathForFileId(parentFolderId, true);
    if (!folder.isEmpty()) {
        const QDir dir(folder);
        // Hidden and system entries are asked for explicitly; entryList() would otherwise leave
        // them out although they occupy a name.
        const QStringList entries =
            dir.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
        for (const QString &entry : entries) {
            if (!cacheEntryHasName(entry, name))
                continue;
            // An entry that cannot be decoded takes the name whatever it is.
            const bool undecodable = decodeWebDAVCachePath(entry).isNull() && !isWebDAVCacheDigestName(entry);
            // For a wanted folder name an existing directory is no obstacle, but a file is. A
            // digest entry is not treated as undecodable, since cacheEntryHasName() has already
            // matched it through its digest.
            if (!isFolder || undecodable || !QFileInfo(dir.filePath(entry)).isDir())
                return true;
        }
    }
    // The last listing adds items that were never downloaded. Without one for this folder, the
    // cache alone decides.
    if (const QList<WebDAVBrowsingItem> *listing = m_browsingCache->get(parentFolderId)) {
        for (const WebDAVBrowsingItem &item : *listing) {
            if (sameName(item.fileName, name) && (!isFolder || !item.isFolder))
                return true;
        }
    }
    return false;
}

QString WebDAVCloud::uniqueFileName(const QString &name, const QString &parentFolderId, bool isFolder) const {
    // Each candidate goes through the full check, with the cache folder read anew, so the cost
    // grows with the number of names already taken.
    return CloudSyncDecision::uniqueFileName(name, [&](const QString &candidate) {
        return fileExistsInParentFolder(candidate, parentFolderId, isFolder);
    });
}

// ---- local bookkeeping ----

QString WebDAVCloud::parentFolderId(const QString &path) {
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    // A slash at position 0 ("/a") and none at all ("a") both give the root; "/a/b" gives "/a".
    // The path must not end in "/", or it would come back as its own parent.
    return slash > 0 ? path.left(slash) : QStringLiteral("/");
}

QString WebDAVCloud::requestPathWithPrefix(const QString &prefix, const QString &davPath) {
    // The path as the server spells it: a name listed in decomposed form is
    // found only under that form.
    return davPath.startsWith(QLatin1Char('/')) ? prefix + davPath : prefix + QLatin1Char('/') + davPath;
}

bool WebDAVCloud::cacheEntryHasName(const QString &entry, const QString &name) {
    const QString decoded = decodeWebDAVCachePath(entry);
    if (!decoded.isNull())
        return sameName(decoded, name);
    if (isWebDAVCacheDigestName(entry)) {
        const QString decomposed = name.normalized(QString::NormalizationForm_D);
        // The entry does not tell whether it stands for a file or a folder, so both forms are
        // tried: the extension kept readable, and the name encoded whole.
        return entry == encodeWebDAVCachePath(decomposed, false) ||
               entry == encodeWebDAVCachePath(decomposed, true);
    }
    // An entry that is neither decodable nor a digest was not made by the encoder, so its own
    // spelling is taken as the name.
    return entry.compare(name, Qt::CaseInsensitive) == 0;
}

bool WebDAVCloud::sameName(const QString &first, const QString &second) {
    // An accented letter may be one character or a letter with a combining mark. Both are composed
    // first, since compare() would see two different texts.
    return first.normalized(QString::NormalizationForm_C)
               .compare(second.normalized(QString::NormalizationForm_C), Qt::CaseInsensitive) == 0;
}

void WebDAVCloud::dispatchFolderChanged(const QString &folderId) {
    if (folderId.isEmpty())
        return;
    // Observers get a single spelling: "/a" and "/a/" both go out as "/a/", and the root stays
    // "/".
    const QString folder = folderId.endsWith(QLatin1Char('/')) ? folderId : folderId + QLatin1Char('/');
    NotificationCenter::defaultCenter().postNotification(WebDAVFolderChangedNotification, this,
                                                         {{QStringLiteral("folder-id"), folder}});
}

void WebDAVCloud::deleteLocalFile(const QString &fileId) {
    // The listing row goes first, so anything the base call sets off no longer finds the name in
    // the last listing.
    m_browsingCache->fileDeleted(fileId);
    CloudPathService::deleteLocalFile(fileId);
}

QString WebDAVCloud::cacheFolderOfPath(const QString &folder) const {
    return webDAVProvider()->cacheFilePathForFileId(folder, true);
}

QString WebDAVCloud::thumbnailHashForFileId(const QString &fileId) const {
    return WebDAVFileInfoCache::thumbnailHashForFileId(fileId);
}

// ---- the user's operations on a file's most recent version ----

void WebDAVCloud::openMindMap(const QString &fileId, const QVariant &info, const QString &editorId) {
    // Without a sign-in nothing is opened, not even a map that has a cached copy.
    if (isAuthorized())
        openFromCacheOrDownload(fileId, info, editorId);
}

// ---- the second halves, on the downloaded copy ----

QImage WebDAVCloud::downloadErrorIcon() const {
    return QImage();
}

} // namespace quorvix
