#pragma once

#include <QHash>
#include <QImage>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

#include "clouds/auth/cloud_desktop_sign_in.h"
#include "clouds/kit/cloud_indexed_service.h"
#include "clouds/onedrive/onedrive_file_info_cache.h"
#include "clouds/onedrive/onedrive_folder_cache.h"
#include "clouds/onedrive/onedrive_path_resolver_task.h"
#include "clouds/onedrive/onedrive_provider.h"
#include "clouds/onedrive/onedrive_settings.h"

namespace quorvix {

class OneDrive;
class OneDriveAddFolderTask;
class OneDriveAuthManager;
class OneDriveCacheManager;
class OneDriveDeleteTask;
class OneDriveFileSynchronizer;
class OneDriveGraphClient;
class OneDriveInitializationTask;
class OneDriveMoveTask;
struct CloudHttpResponse;

// Posted (object: the service; user info "folder-id") whenever the content of
// a OneDrive folder changed here or on the drive.
inline const QString OneDriveFolderChangedNotification =
    QStringLiteral("quorvix.onedrive.FolderChangedNotification");

// What the OneDrive service is made with.
using OneDriveEnvironment = CloudOAuthServiceEnvironment<OneDriveSettings>;

// The classes the OneDrive service is made of.
using OneDriveClasses =
    CloudIdDriveClasses<CloudIndexedClasses<OneDriveSettings, OneDriveFileInfoCache, OneDriveProvider,
                                            OneDriveCacheManager, OneDriveFileSynchronizer>,
                        OneDriveFolderCache, OneDrivePathResolverTask, OneDriveInitializationTask,
                        OneDriveAddFolderTask, OneDriveDeleteTask, OneDriveMoveTask>;

// The cloud service of OneDrive over the Microsoft Graph: one shared
// instance. It follows the sign-in of its authentication manager, mirrors the
// files it opened in "onedrive-cache" with their file-info and folder caches,
// chooses the files of the periodic and the quit-time synchronisation by MD5,
// and makes the one-file synchronisers and the initialisation task.
//
// An answer 401 only warns (the account is kept). A refresh the identity
// platform refuses ("interaction required") signs out and asks for a new
// sign-in, but keeps the cached copies, both caches and the thumbnails, so
// that maps never uploaded or changed here wait for the next sign-in; only
// the user's confirmed disconnect drops them. When another account's drive
// is signed in, the maps never uploaded or changed here go into the local
// store before the previous account's caches are dropped.
class OneDrive : public CloudIdDriveService<OneDrive, OneDriveClasses>,
                 public CloudSharedService<OneDrive, OneDriveEnvironment>,
                 public OneDrivePathResolverDelegate {
public:
    // The file-info cache is written this long after a change, with every
    // change made meanwhile; at once at sign-out, at quit and when the service goes.
    static constexpr int FileInfoWriteBehindMs = 1000;

    explicit OneDrive(const OneDriveEnvironment &environment = {});
    ~OneDrive() override;

    // ---- the hooks of the cloud framework ----
    OneDriveProvider *oneDriveProvider() const { return m_provider.get(); }
    bool isAuthorized() const override;
    void restoreAuthorization() override;
    void authorize(QObject *presenter) override;
    void reauthorize() override;
    void dropPersonality() override;
    QString fileIdToFileDisplayName(const QString &fileId) override;
    // ---- the user's operations ----
    void pathResolved(OneDrivePathResolverTask *task, const QString &filePath, const QString &oneDriveId,
                      int tag, const QVariant &info, const QString &editorId) override {
        pathResolutionEnded(task, filePath, oneDriveId, tag, info, editorId);
    }
    // The rename through its OneDrive task, the editors committed first.
    void renameFile(const QString &id, bool isFolder, const QString &currentName, const QString &newName,
                    const QString &parentFolderId) override;

    // ---- the session ----
    OneDriveAuthManager *authManager() const { return m_authManager; }
    // The Graph client of the signed-in account; null while signed out.
    OneDriveGraphClient *httpClient() const;
    // A failure that says the sign-in needs the user again (the identity
    // platform refused the refresh): reauthorisation follows once the current event has been handled; true.
    bool checkAuthorizationError(const CloudHttpResponse &response);
    // An answer 401: after the current event the user is told to sign in again; the account stays.
    void handle401ResponseStatus();
    // The drive answered another root folder: another account is signed in.
    // Maps never uploaded or changed here go to the local store; then the
    // caches of the previous account are dropped and the service signs out.
    void reauthorizeForAnotherAccount();

    // Brings the application to the front when a sign-in ends (the shell sets it).
    void setActivationHandler(std::function<void()> handler);

    // ---- caches and ids ----
    // A "/new/" id uploaded in this run and the item id it became.
    void registerNewFileIdChange(const QString &newFileId, const QString &oneDriveId);
    QString updatedNewFileId(const QString &newFileId) const;

    // ---- thumbnails ----
    // The file's kept thumbnail file goes.
    void deleteThumbnail(const QString &fileId) override;

    // ---- local bookkeeping ----
    // The cached copy differs from the one last transferred (its MD5 is not the recorded one).
    bool isLocallyChanged(const OneDriveFileInfoItem &item) const;
    // A map that exists only here (never uploaded, or changed here) becomes a
    // map of the local store, and the user is told; other files need nothing.
    // False when the map could not be stored there.
    bool keepInLocalStore(const OneDriveFileInfoItem &item, bool notify = true);

protected:
    void init(const std::shared_ptr<CloudService> &self) override;
    QString thumbnailHashForFileId(const QString &fileId) const override;
    // A path ("/Maps/Plan.qvrx") that no record knows as an id is resolved first.
    bool isPathReference(const QString &reference) const override;
    // The second halves of the user operations, on the downloaded copy.
    QString openedDocumentName(const QString &fileId) override;
    std::optional<DuplicatePlan> duplicatePlan(const QString &fileId) override;
    QString duplicateDisplayName(const QString &newId, const DuplicatePlan &plan) override;
    QString copyTitle(const QString &sourceFileId) override;

private:
    OneDriveAuthManager *m_authManager = nullptr;
    QHash<QString, QString> m_updatedNewFileIds; // lower-cased "/new/" id → item id
};

} // namespace quorvix
