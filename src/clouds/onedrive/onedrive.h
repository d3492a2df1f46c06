#pragma once

#include <QHash>
#include <QImage>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

#include "clouds/auth/cloud_desktop_sign_in.h"
#include "clouds/onedrive/onedrive_path_resolver_task.h"
#include "clouds/onedrive/onedrive_settings.h"
#include "clouds/kit/cloud_service_base.h"

namespace quorvix {

class CloudHttpClient;
class OneDriveAuthManager;
class OneDriveCacheManager;
class OneDriveFileInfoCache;
class OneDriveFileInfoItem;
class OneDriveFolderCache;
class OneDriveGraphClient;
class OneDriveProvider;
struct CloudHttpResponse;

// Posted (object: the service; user info "folder-id") whenever the content of
// a OneDrive folder changed here or on the drive.
inline const QString OneDriveFolderChangedNotification =
    QStringLiteral("quorvix.onedrive.FolderChangedNotification");

// What the OneDrive service is made with.
using OneDriveEnvironment = CloudOAuthServiceEnvironment<OneDriveSettings>;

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
class OneDrive : public CloudServiceBase,
                 public CloudSharedService<OneDrive, OneDriveEnvironment>,
                 public OneDrivePathResolverDelegate {
public:
    // The file-info cache is written this long after a change, with every
    // change made meanwhile; at once at sign-out, at quit and when the service goes.
    static constexpr int FileInfoWriteBehindMs = 1000;

    explicit OneDrive(const OneDriveEnvironment &environment = {});
    ~OneDrive() override;

    // ---- the hooks of the cloud framework ----
    void instantiateProvider() override;
    std::shared_ptr<MindMapProvider> provider() const override;
    OneDriveProvider *oneDriveProvider() const { return m_provider.get(); }
    bool isAuthorized() const override;
    void restoreAuthorization() override;
    void authorize(QObject *presenter) override;
    void reauthorize() override;
    void dropPersonality() override;
    std::shared_ptr<CloudInitializationTask> instantiateInitializationTask() override;
    void cleanupCache() override;
    CloudFileSynchronizerPtr instantiateFileSynchronizer(CloudFileSynchronizerDelegate *delegate) override;
    QString fileIdToFileDisplayName(const QString &fileId) override;
    QStringList collectFileIdsForSynchronization() override;
    QStringList collectFileIdsForTerminationSync() override;
    QImage getThumbnailForFileId(const QString &fileId) override;
    // ---- the user's operations ----
    // A path ("/Maps/Plan.qvrx") that no record knows as an id is resolved first.
    void openMindMap(const QString &fileId, const QVariant &info, const QString &editorId) override;
    void openCloudLink(const QString &link) override;
    // A link to a PDF page ("….pdf#page=3", also ".PDF?…") opens at that page.
    void openCloudLink(const QString &link, const QVariant &info);
    void pathResolved(OneDrivePathResolverTask *task, const QString &filePath, const QString &oneDriveId,
                      int tag, const QVariant &info, const QString &editorId) override;
    void doImportNonNativeMindMap(const QString &fileId, const QString &editorId) override;
    // The drive's structure, through the OneDrive tasks (one user task at a time).
    void deleteFromCloud(const QString &id, bool isFolder, const QString &parentFolderId) override;
    void addFolder(const QString &name, const QString &parentFolderId) override;
    void renameFile(const QString &id, bool isFolder, const QString &currentName, const QString &newName,
                    const QString &parentFolderId) override;
    void moveFile(const QString &id, bool isFolder, const QString &fromFolder,
                  const QString &toFolder) override;

    // Opens "path#params" of a PDF at its page; true when it did (the shell sets it).
    static void setPdfLinkHandler(PdfLinkHandler handler);
    OneDriveCacheManager *cacheManager() const { return m_cacheManager.get(); }

    // ---- the session ----
    OneDriveAuthManager *authManager() const { return m_authManager; }
    // The Graph client of the signed-in account; null while signed out.
    OneDriveGraphClient *httpClient() const;
    CloudHttpClient *http() const { return m_http; }
    const OneDriveSettings &settings() const { return m_settings; }
    // A failure that says the sign-in needs the user again (the identity
    // platform refused the refresh): reauthorisation follows once the current event has been handled; true.
    bool checkAuthorizationError(const CloudHttpResponse &response);
    // An answer 401: after the current event the user is told to sign in again; the account stays.
    void handle401ResponseStatus();
    // The drive answered another root folder: another account is signed in.
    // Maps never uploaded or changed here go to the local store; then the
    // caches of the previous account are dropped and the service signs out.
    void reauthorizeForAnotherAccount();
    void authManagerAccountChanged();

    // Brings the application to the front when a sign-in ends (the shell sets it).
    void setActivationHandler(std::function<void()> handler);

    // ---- caches and ids ----
    OneDriveFileInfoCache *fileInfo() const { return m_fileInfo.get(); }
    OneDriveFolderCache *folderCache() const { return m_folderCache.get(); }
    // A "/new/" id uploaded in this run and the item id it became.
    void registerNewFileIdChange(const QString &newFileId, const QString &oneDriveId);
    QString updatedNewFileId(const QString &newFileId) const;

    // ---- thumbnails ----
    QImage getThumbnailForFileInfo(const std::shared_ptr<OneDriveFileInfoItem> &item);
    // Deletes every kept thumbnail no file-info entry names.
    void cleanupThumbnails();
    void deleteThumbnail(const QString &fileId);

    // ---- local bookkeeping ----
    // The name, or the first "name (n).ext" that neither cache knows in the folder.
    QString uniqueFileName(const QString &name, const QString &parentFolderId) const;
    QString uniqueFolderName(const QString &name, const QString &parentFolderId) const;
    void dispatchFolderChanged(const QString &folderId);
    // Every local trace of a file that is gone from the drive: its copy, its
    // entries and its thumbnail; open storages of it close.
    void deleteLocalFile(const QString &fileId, const QString &parentFolderId = QString());
    // The cached copy was replaced by a download: open storages reload, the thumbnail goes.
    void fileExternallyChanged(const QString &fileId);
    // The cached copy differs from the one last transferred (its MD5 is not the recorded one).
    bool isLocallyChanged(const OneDriveFileInfoItem &item) const;
    // The cached copy's MD5 is not the recorded one (also when none is recorded).
    bool copyDiffersFromRecord(const OneDriveFileInfoItem &item) const;
    // A map that exists only here (never uploaded, or changed here) becomes a
    // map of the local store, and the user is told; other files need nothing.
    // False when the map could not be stored there.
    bool keepInLocalStore(const OneDriveFileInfoItem &item, bool notify = true);

protected:
    void init(const std::shared_ptr<CloudService> &self) override;
    CloudProviderBase *cloudProvider() const override;
    void setRecordOfflineAvailable(const QString &fileId, bool value) override;
    // The second halves of the user operations, on the downloaded copy.
    PdfLinkHandler pdfLinkHandler() const override;
    QString openedDocumentName(const QString &fileId) override;
    void offlineCopyDownloaded(const QString &fileId) override;
    std::optional<DuplicatePlan> duplicatePlan(const QString &fileId) override;
    QString createDuplicate(const DuplicatePlan &plan, const QByteArray &data) override;
    QString duplicateDisplayName(const QString &newId, const DuplicatePlan &plan) override;
    QString copyTitle(const QString &sourceFileId) override;

private:
    const AppPaths *m_paths;
    OneDriveSettings m_settings;
    CloudDesktopSignIn::OpenBrowser m_openBrowser;
    CloudHttpClient *m_http = nullptr;
    OneDriveAuthManager *m_authManager = nullptr;
    std::shared_ptr<OneDriveProvider> m_provider;
    std::unique_ptr<OneDriveFileInfoCache> m_fileInfo;
    std::unique_ptr<OneDriveFolderCache> m_folderCache;
    std::unique_ptr<OneDriveCacheManager> m_cacheManager;
    QHash<QString, QString> m_updatedNewFileIds; // lower-cased "/new/" id → item id
};

} // namespace quorvix
