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
#include "clouds/gdrive/gdrive_folder_cache.h"
#include "clouds/gdrive/gdrive_path_resolver_task.h"
#include "clouds/gdrive/gdrive_provider.h"
#include "clouds/gdrive/gdrive_settings.h"
#include "clouds/kit/cloud_indexed_service.h"

namespace quorvix {

class GDrive;
class GDriveCacheManager;
class GDriveClient;
class GDriveFileSynchronizer;
class GDriveIdentifierPool;
class GDriveInitializationTask;
class GDriveSimpleTasks;

// Posted through GDrive::dispatchFolderChanged (object: the service; user
// info "folder-id": the Drive id of the folder whose content changed).
inline const QString GDriveFolderChangedNotification =
    QStringLiteral("quorvix.gdrive.FolderChangedNotification");

// What the Google Drive service is made with.
using GDriveEnvironment = CloudOAuthServiceEnvironment<GDriveSettings>;

// The classes the Google Drive service is made of.
using GDriveClasses =
    CloudIdDriveClasses<CloudIndexedClasses<GDriveSettings, GDriveFileInfoCache, GDriveProvider,
                                            GDriveCacheManager, GDriveFileSynchronizer>,
                        GDriveFolderCache, GDrivePathResolverTask, GDriveInitializationTask,
                        GDriveSimpleTasks, GDriveSimpleTasks, GDriveSimpleTasks>;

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
class GDrive
    : public CloudIdDriveService<GDrive, GDriveClasses>,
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
    GDriveProvider *gdriveProvider() const { return m_provider.get(); }
    bool isAuthorized() const override;
    void restoreAuthorization() override;
    void authorize(QObject *presenter) override;
    void reauthorize() override;
    void dropPersonality() override;

    // ---- the user's operations ----
    void pathResolver(GDrivePathResolverTask *resolver, const QString &filePath, const QString &gdriveId,
                      int tag, const QVariant &info, const QString &editorId) override {
        pathResolutionEnded(resolver, filePath, gdriveId, tag, info, editorId);
    }
    // Refused for a file without a parent folder (shared with the account).
    void duplicateFile(const QString &fileId, const QString &editorId) override;
    // Nothing for an empty or unchanged name; a change of letter case alone
    // is sent as typed, any other name is made unique in the folder first.
    void renameFile(const QString &id, bool isFolder, const QString &currentName, const QString &newName,
                    const QString &parentFolderId) override;

    // ---- the session ----
    GDriveAuthHelper *authHelper() const { return m_authHelper; }
    GDriveClient *driveClient() const;

    // ---- caches ----
    GDriveIdentifierPool *identifierPool() const { return m_identifierPool.get(); }

    // ---- local bookkeeping ----
    // Before the caches of an account are dropped: every map that was never
    // uploaded or changed since its last upload becomes a map of the local
    // store, in a folder named after the provider. Answers how many.
    int moveUnsentMapsToLocalStore();
    // The record's copy changed since its last transfer (its digest differs).
    bool hasLocalChanges(const GDriveFileInfoItemPtr &item) const { return copyDiffersFromRecord(*item); }

protected:
    void init(const std::shared_ptr<CloudService> &self) override;
    // The pool of pre-generated ids is kept filled.
    void checkOwnPendingEvents() override;
    QString thumbnailHashForFileId(const QString &fileId) const override {
        return GDriveFileInfoCache::thumbnailHashForGDriveId(fileId);
    }
    // A reference holding a "/" is a path in the Drive folder tree.
    bool isPathReference(const QString &reference) const override {
        return reference.contains(QLatin1Char('/'));
    }
    // The second halves of the user operations, on the downloaded copy.
    QString openedDocumentName(const QString &fileId) override;
    std::optional<DuplicatePlan> duplicatePlan(const QString &fileId) override;
    QString duplicateDisplayName(const QString &newId, const DuplicatePlan &plan) override;
    QString copyTitle(const QString &sourceFileId) override;

private:
    GDriveAuthHelper *m_authHelper = nullptr;
    std::unique_ptr<GDriveIdentifierPool> m_identifierPool;
};

} // namespace quorvix
