#pragma once

#include <QImage>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

#include "clouds/auth/cloud_desktop_sign_in.h"
#include "clouds/gdrive/gdrive_auth_helper.h"
#include "clouds/gdrive/gdrive_file_info_cache.h"
#include "clouds/gdrive/gdrive_path_resolver_task.h"
#include "clouds/gdrive/gdrive_settings.h"
#include "clouds/kit/cloud_service_base.h"

namespace quorvix {

class AppPaths;
class CloudHttpClient;
class GDriveCacheManager;
class GDriveClient;
class GDriveFolderCache;
class GDriveIdentifierPool;
class GDriveProvider;

// Posted through GDrive::dispatchFolderChanged (object: the service; user
// info "folder-id": the Drive id of the folder whose content changed).
inline const QString GDriveFolderChangedNotification =
    QStringLiteral("quorvix.gdrive.FolderChangedNotification");

// What the Google Drive service is made with.
using GDriveEnvironment = CloudOAuthServiceEnvironment<GDriveSettings>;

// The cloud service of Google Drive: one shared instance. It owns the
// provider (type 2), the three index files in "AppSupport" (the files it
// knows, the folder tree, the ids generated in advance), signs in through
// the desktop sign-in and keeps the account's tokens in the keychain only,
// chooses the files of the periodic and the quit-time synchronisation by
// their content digests, makes the one-file synchronisers and the unique
// names of new files and folders. Disconnecting empties the pool and the caches.
//
// The user's operations: a map reference holding a "/" is a path in the Drive
// folder tree and goes through the path resolver first; opening, offline
// availability, duplicating, copying to another cloud and importing fetch the
// file's newest version through the downloader and finish in syncCompleted();
// new folder, rename, trash and move run as GDriveSimpleTasks. Each is a user
// task; while one runs the others are refused silently.
class GDrive : public CloudServiceBase,
               public CloudSharedService<GDrive, GDriveEnvironment>,
               public GDrivePathResolverDelegate {
public:
    // The file-info index is written this long after a change, with every
    // change made meanwhile (a pass over many files writes it a few times);
    // at once at sign-out, at quit and when the service goes.
    static constexpr int IndexWriteBehindMs = 1000;

    explicit GDrive(const GDriveEnvironment &environment = {});
    ~GDrive() override;

    // ---- the hooks of the cloud framework ----
    void instantiateProvider() override;
    std::shared_ptr<MindMapProvider> provider() const override;
    GDriveProvider *gdriveProvider() const { return m_provider.get(); }
    bool isAuthorized() const override;
    void restoreAuthorization() override;
    void authorize(QObject *presenter) override;
    void reauthorize() override;
    void dropPersonality() override;
    std::shared_ptr<CloudInitializationTask> instantiateInitializationTask() override;
    void checkPendingEvents() override;
    void cleanupCache() override;
    CloudFileSynchronizerPtr instantiateFileSynchronizer(CloudFileSynchronizerDelegate *delegate) override;
    QString fileIdToFileDisplayName(const QString &fileId) override;
    QStringList collectFileIdsForSynchronization() override;
    QStringList collectFileIdsForTerminationSync() override;
    QImage getThumbnailForFileId(const QString &fileId) override;

    // ---- the user's operations ----
    // Opens the map of a Drive id (at once from its cached copy, else after
    // the download) or of a path (resolved first) in the editor of that id.
    void openMindMap(const QString &reference, const QVariant &info, const QString &editorId) override;
    void openCloudLink(const QString &link) override { openCloudLink(link, QVariant()); }
    // A document link: the file's newest version opens with its application,
    // a PDF page link ("….pdf#page=3") in the PDF preview.
    void openCloudLink(const QString &link, const QVariant &info);
    void pathResolver(GDrivePathResolverTask *resolver, const QString &filePath, const QString &gdriveId,
                      int tag, const QVariant &info, const QString &editorId) override;
    // Refused for a file without a parent folder (shared with the account).
    void duplicateFile(const QString &fileId, const QString &editorId) override;
    void doImportNonNativeMindMap(const QString &fileId, const QString &editorId) override;
    void addFolder(const QString &name, const QString &parentFolderId) override;
    void deleteFromCloud(const QString &id, bool isFolder, const QString &parentFolderId) override;
    // Nothing for an empty or unchanged name; a change of letter case alone
    // is sent as typed, any other name is made unique in the folder first.
    void renameFile(const QString &id, bool isFolder, const QString &currentName, const QString &newName,
                    const QString &parentFolderId) override;
    void moveFile(const QString &id, bool isFolder, const QString &fromFolder, const QString &toFolder) override;

    // How a PDF page link ("path#page=3") of a cached file is opened; the
    // user interface installs it. Answers whether the preview opened.
    static void setPdfLinkHandler(PdfLinkHandler handler);

    // ---- the session ----
    GDriveAuthHelper *authHelper() const { return m_authHelper; }
    GDriveClient *driveClient() const;
    CloudHttpClient *http() const { return m_http; }
    const GDriveSettings &settings() const { return m_settings; }

    // ---- caches ----
    GDriveFileInfoCache *fileInfo() const { return m_fileInfo.get(); }
    GDriveFolderCache *folderCache() const { return m_folderCache.get(); }
    GDriveIdentifierPool *identifierPool() const { return m_identifierPool.get(); }
    GDriveCacheManager *cacheManager() const { return m_cacheManager.get(); }

    // ---- thumbnails ----
    QImage getThumbnailForFileInfo(const GDriveFileInfoItemPtr &item);
    // Deletes every kept thumbnail that no record names.
    void cleanupThumbnails();

    // ---- names ----
    // The name, or "name (n)" with the first n not taken by a subfolder of the parent.
    QString uniqueFolderName(const QString &name, const QString &parentFolderId) const;
    // The name, or "name (n).ext" with the first n taken neither by the
    // folder's last listing nor by a record of that folder.
    QString uniqueFileName(const QString &name, const QString &parentFolderId) const;

    // ---- local bookkeeping ----
    void dispatchFolderChanged(const QString &folderId);
    // The file is gone from Drive: its copy, record, listing entry and
    // thumbnail go; open storages of it close and the editors are told.
    void deleteLocalFile(const QString &fileId, const QString &parentFolderId);
    // A new version was downloaded: open storages reload, the thumbnail goes.
    void fileExternallyChanged(const QString &fileId);
    // Before the caches of an account are dropped: every map that was never
    // uploaded or changed since its last upload becomes a map of the local
    // store, in a folder named after the provider. Answers how many.
    int moveUnsentMapsToLocalStore();

    // The record's copy changed since its last transfer (its digest differs).
    bool hasLocalChanges(const GDriveFileInfoItemPtr &item) const;
    bool hasLocalChanges(const GDriveFileInfoItem &item) const;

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
    // Starts a task of the commands as a user task.
    std::shared_ptr<class GDriveSimpleTasks> startSimpleTask();

    const AppPaths *m_paths;
    GDriveSettings m_settings;
    CloudHttpClient *m_http = nullptr;
    GDriveAuthHelper *m_authHelper = nullptr;
    std::shared_ptr<GDriveProvider> m_provider;
    std::unique_ptr<GDriveFileInfoCache> m_fileInfo;
    std::unique_ptr<GDriveFolderCache> m_folderCache;
    std::unique_ptr<GDriveIdentifierPool> m_identifierPool;
    std::unique_ptr<GDriveCacheManager> m_cacheManager;
};

} // namespace quorvix
