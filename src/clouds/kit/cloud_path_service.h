#pragma once

#include <QCryptographicHash>
#include <QScopedValueRollback>
#include <QString>
#include <QVariantMap>

#include <memory>
#include <optional>

#include "clouds/kit/cloud_cache_sweep.h"
#include "clouds/kit/cloud_paths.h"
#include "clouds/kit/cloud_provider_base.h"
#include "platform/user_defaults.h"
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

    // The listings go with the index's records, and the cache holds no account's copies.
    void dropPersonality() override {
        Base::dropPersonality();
        m_browsingCache->clear();
        UserDefaults::standardUserDefaults().removeObjectForKey(userDefaultsCacheAccountKey());
    }

    // ---- the account whose copies the cache holds ----
    // Names it by a digest under this key, so that the defaults keep neither
    // the account nor its server.
    QString userDefaultsCacheAccountKey() const {
        return QStringLiteral("%1.cache.account").arg(this->className());
    }
    // How a sign-in came to be used: kept from an earlier run, or made now.
    enum class SignIn { Kept, MadeNow };
    // A sign-in as `account` (a server and user name, a service's account id)
    // is about to be used: the copies, records and listings kept for another
    // account (since its sign-in was refused) go first, as at a sign-out, its
    // maps changed here kept in the local store, so that none is shown,
    // opened or sent up as this account's. Records kept by an earlier version,
    // which named no account, are those of a sign-in it kept; beside a sign-in
    // made now they may be anyone's and go the same way. An empty account
    // changes nothing. Answers whether another account's went.
    bool cacheHoldsAccount(const QString &account, SignIn signIn) {
        if (account.isEmpty())
            return false;
        UserDefaults &defaults = UserDefaults::standardUserDefaults();
        const QString digest = QString::fromLatin1(
            QCryptographicHash::hash(account.toUtf8(), QCryptographicHash::Sha256).toHex());
        const QString held = defaults.stringForKey(userDefaultsCacheAccountKey());
        const bool unnamed =
            held.isEmpty() && signIn == SignIn::MadeNow && !this->m_fileInfo->itemsList().isEmpty();
        const bool another = unnamed || (!held.isEmpty() && held != digest);
        if (another) {
            // A map left behind is told as the change of account it is, not as a sign-out.
            const QScopedValueRollback reason(this->m_personalityDropped,
                                              CloudService::PersonalityDropped::ForAnotherAccount);
            CloudPathService::dropPersonality();
        }
        defaults.setString(userDefaultsCacheAccountKey(), digest);
        return another;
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
