/*
 * Keeps the Dropbox account's sign-in state and its local copies in step. A client exists exactly
 * while somebody is signed in: restoreAuthorization() makes it from kept tokens, signInFinished()
 * from new ones, and unlink() drops it together with the tokens. Both sign-in paths call
 * cacheHoldsAccount() with the account id before they make the client. init() opens the file index
 * first, because the conversion of the older cache folder and the cache manager work on it. The
 * preloader is held weakly and is ended before the service or its account goes.
 */
#include "clouds/dropbox/dropbox.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "base/string_helpers.h"
#include "clouds/auth/cloud_oauth_session.h"
#include "clouds/dropbox/dropbox_cache_manager.h"
#include "clouds/dropbox/dropbox_file_synchronizer.h"
#include "clouds/dropbox/dropbox_metadata_preloader.h"
#include "platform/notification_center.h"
#include "platform/string_table.h"
#include "store/app_paths.h"
#include "store/cloud/cloud_sync_decision.h"

namespace quorvix {

const QString Dropbox::KeychainService = QStringLiteral("Quorvix Dropbox");
const QString Dropbox::KeychainAccount = QStringLiteral("oauth2");

Dropbox::Dropbox(const DropboxEnvironment &environment)
    : CloudPathService(QStringLiteral("Dropbox"), QStringLiteral("dropbox-cache"), environment),
      CloudOAuthAccount(this, m_http, m_settings.oauthSettings(),
                        CloudTokenStore(KeychainService, KeychainAccount), "Dropbox") {
    // Dropbox names an expired token in the answer's body, so the session gets a check that reads
    // the body.
    session()->setExpiredTokenCheck(&DropboxClient::isExpiredTokenResponse);
}

Dropbox::~Dropbox() {
    // The preloader keeps itself alive and was started with a bare pointer to this service, so it
    // has to end before the members go.
    if (auto preloader = m_preloader.lock())
        preloader->terminate();
    releaseProviderAndRequests();
}

void Dropbox::init(const std::shared_ptr<CloudService> &self) {
    CloudService::init(self);
    // The index is made before the conversion, which fills it, and before the cache manager, which
    // gets a bare pointer to it.
    m_fileInfo = std::make_unique<DropboxFileInfoCache>(
        appSupportFile(QStringLiteral("dropbox-file-info-cache-apfs.xml")));
    convertCaseSensitiveCache();
    m_cacheManager = std::make_unique<DropboxCacheManager>(m_fileInfo.get(), m_provider.get());
    setUpFileIndex(IndexWriteBehindMs);
    m_preloadPending = true;
}

// ---- the hooks of the cloud framework ----

void Dropbox::restoreAuthorization() {
    loadTokens([this](const CloudOAuthTokens &tokens) {
        // The tokens arrive in a callback, and a sign-in may have made a client by then; that
        // client is kept and the loaded tokens are ignored. The change is announced in either
        // case, also when there were no tokens.
        if (tokens.isValid() && !m_client) {
            cacheHoldsAccount(tokens.accountId, SignIn::Kept);
            session()->setTokens(tokens);
            m_client = std::make_unique<DropboxClient>(session(), m_settings);
        }
        performAuthorizedChanged();
    });
}

void Dropbox::authorize(QObject *presenter) {
    (void)presenter;
    // A sign-in still waiting for the browser gives way to this one.
    signIn()->startFor(this, &Dropbox::signInFinished, m_settings.oauthSettings(), m_openBrowser);
}

void Dropbox::signInFinished(const CloudSignInResult &result) {
    // Read before the client is made below, since isAuthorized() only asks whether there is a
    // client.
    const bool wasAuthorized = isAuthorized();
    bool anotherAccount = false;
    if (signInEnded(result, localizedString(QStringLiteral("cloud_sign_in_failed_title")))) {
        // The copies kept for an account refused before are not this one's.
        anotherAccount = cacheHoldsAccount(result.tokens.accountId, SignIn::MadeNow);
        m_client = std::make_unique<DropboxClient>(session(), m_settings);
    }
    // Signing in again to the same account while signed in changes nothing and is not announced; a
    // change to another account is, although isAuthorized() is true before and after.
    if (isAuthorized() != wasAuthorized || anotherAccount)
        performAuthorizedChanged();
}

void Dropbox::unlink() {
    m_client.reset();
    forgetTokens();
}

// The answer is true for every authentication failure, also when an earlier one has already
// removed the client, so each failing request ends as disconnected while the sign-out runs once.
bool Dropbox::checkAuthorizationError(const DropboxError &error) {
    if (!error.isAuthError())
        return false;
    reauthorize();
    return true;
}

void Dropbox::reauthorize() {
    // A second failing request finds no client and does nothing.
    if (!m_client)
        return;
    // The sign-out comes first, so the base's step and the message find a service that is no
    // longer authorised.
    unlink();
    CloudService::reauthorize();
    showDisconnected();
}

void Dropbox::dropPersonality() {
    if (auto preloader = m_preloader.lock())
        preloader->terminate();
    CloudPathService::dropPersonality();
    unlink();
}

void Dropbox::checkPreloadPending() {
    if (!m_preloadPending)
        return;
    // Cleared before the start, so a further check of pending events does not start a second
    // preloader.
    m_preloadPending = false;
    // The preloader keeps itself alive until it terminates.
    m_preloader = DropboxMetadataPreloader::start(this);
}

bool Dropbox::copyChangedHere(const DropboxFileInfoItem &item) const {
    // A null date counts as unchanged. The times are compared with a tolerance, so a small
    // rounding difference is not taken for an edit.
    const Timestamp date = dropboxFileTimestamp(m_provider->cacheFilePathForFileId(item.path()));
    return !date.isNull() && !isPracticallyEqualTimestamp(date, item.localModified());
}

// ---- local bookkeeping ----

void Dropbox::dispatchDirectoryChanged(const QString &folder) {
    QString path = folder;
    if (!path.isEmpty() && !path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    NotificationCenter::defaultCenter().postNotification(DropboxDirectoryChangedNotification, this,
                                                         {{QStringLiteral("path"), path}});
}

QString Dropbox::getUniqueFileName(const QString &fileName, const QString &folder) const {
    const QString folderCache = m_provider->cacheFilePathForFileId(folder);
    // Either source is enough to make a name taken. Without a listing of the folder contains()
    // answers false, and the local cache alone decides.
    const auto taken = [&](const QString &name) {
        // Files in the cache are looked up in lower case and decomposed form: "Plan.qvrx" is
        // sought as "plan.qvrx", and a composed "é" as "e" with a combining accent.
        const QString local = name.toLower().normalized(QString::NormalizationForm_D);
        const bool cached = !folderCache.isEmpty() && QFileInfo::exists(QDir(folderCache).filePath(local));
        return cached || m_browsingCache->contains(folder, name);
    };
    return CloudSyncDecision::uniqueFileName(fileName, taken);
}

// ---- the older layout ----

void Dropbox::convertCaseSensitiveCache() {
    // Looked for, not made: a start without the old folder makes and removes none.
    const QString root = paths()->quorvixStoreRootPath();
    if (root.isEmpty())
        return;
    const QString oldFolder = QDir(root).filePath(canonicalForFileSystem(QStringLiteral("dropbox")));
    if (!QFileInfo(oldFolder).isDir())
        return;
    const QString oldIndexFile = appSupportFile(QStringLiteral("dropbox-file-info-cache.xml"));
    // Without the old index there is no path, time or revision to record for the old files, so the
    // folder is dropped whole.
    if (oldIndexFile.isEmpty() || !QFileInfo::exists(oldIndexFile)) {
        QDir(oldFolder).removeRecursively();
        return;
    }
    DropboxFileInfoCache oldIndex(oldIndexFile);
    int failed = 0;
    // The loop below leaves an item only with continue, never with return, so the matching
    // endUpdate() is always reached.
    m_fileInfo->beginUpdate();
    for (const DropboxFileInfoItemPtr &item : oldIndex.itemsList()) {
        const QString path = item->path();
        // A path already recorded is left alone. This lets a repeated conversion pass over what an
        // earlier start copied, and keeps an old copy from replacing a newer one.
        if (m_fileInfo->get(path))
            continue;
        if (!DropboxProvider::isSafeServicePath(path)) {
            qWarning("ERROR: convertCaseSensitiveCache: path skipped, it leads outside the cache: %s",
                     qPrintable(path));
            continue;
        }
        // The leading "/" is cut because QDir::filePath() returns an absolute path unchanged:
        // "/Maps/Plan.qvrx" is sought as "Maps/Plan.qvrx" below the old folder, with its case
        // kept.
        const QString source = QDir(oldFolder).filePath(path.mid(1).normalized(QString::NormalizationForm_D));
        const QString target = m_provider->cacheFilePathForFileId(path);
        if (!QFileInfo(source).isFile())
            continue; // nothing to lose
        if (target.isEmpty()) {
            qWarning("ERROR: convertCaseSensitiveCache: path skipped, it leads outside the cache: %s",
                     qPrintable(path));
            continue;
        }
        // QFile::copy() does not overwrite, so a file left at the target by an interrupted run
        // would make the copy fail.
        QFile::remove(target);
        if (QDir().mkpath(QFileInfo(target).absolutePath()) && QFile::copy(source, target)) {
            // Recorded only after the copy succeeded: a path that failed has no record and is
            // taken up again at the next start.
            m_fileInfo->update(path, item->localModified(), item->lastAccessed(), item->rev());
        } else {
            ++failed;
            qWarning("ERROR: convertCaseSensitiveCache: not copied: %s", qPrintable(path));
        }
    }
    m_fileInfo->endUpdate();
    if (failed > 0) {
        // Nothing that could not be copied is deleted: the next start tries again.
        qWarning(
            "ERROR: convertCaseSensitiveCache: %d files could not be copied; the folder \"dropbox\" and its "
            "index are kept",
            failed);
        return;
    }
    QDir(oldFolder).removeRecursively();
    QFile::remove(oldIndexFile);
}

} // namespace quorvix
