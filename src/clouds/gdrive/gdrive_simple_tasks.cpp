/*
 * Carries out single user commands on Drive: add a folder, rename, trash and move. A command
 * passes start() or startOnItem(), which may end it early, then keeps its request in
 * m_serviceTicket. The completion drops out if the task was cancelled, calls answered(), and
 * either reports the error or brings caches and listings up to date before reporting success. A
 * move takes two requests, the first to learn the item's current parents, the second sent by
 * sendMove().
 */
#include "clouds/gdrive/gdrive_simple_tasks.h"

#include <QJsonArray>
#include <QJsonObject>

#include "clouds/gdrive/gdrive.h"
#include "clouds/gdrive/gdrive_client.h"
#include "clouds/gdrive/gdrive_file_info_cache.h"
#include "clouds/gdrive/gdrive_folder_cache.h"
#include "clouds/gdrive/gdrive_metadata.h"
#include "clouds/gdrive/gdrive_provider.h"
#include "clouds/kit/cloud_id_drive_commands.h"
#include "platform/string_table.h"
#include "store/editor_interfaces.h"

namespace quorvix {

GDriveSimpleTasks::GDriveSimpleTasks(GDrive *service, CloudTaskCompletedDelegate *delegate)
    : CloudIdDriveTask(service, delegate, {.logsFailures = true}) {}

GDriveSimpleTasks::~GDriveSimpleTasks() {
    // The completions capture this, so the request has to be stopped before the object goes.
    cancel();
}

void GDriveSimpleTasks::cancel() {
    // The request is stopped and its ticket emptied before the base class ends the command, so
    // busy() no longer looks at the old request by then.
    m_serviceTicket.cancel();
    m_serviceTicket = CloudHttpCall();
    CloudIdDriveTask::cancel();
}

QString GDriveSimpleTasks::errorMessage(const GDriveError &error) {
    const CloudHttpResponse &response = error.foundationError();
    // Throttling and server errors pass with time, so they share one message that asks for
    // patience; other errors keep their own text.
    if (GDriveError::isThrottledResponse(response) || response.error == CloudHttpErrorKind::ServerError)
        return localizedString(QStringLiteral("gdrive_try_again_later"));
    return GDriveError::getDefaultErrorMessage(error);
}

bool GDriveSimpleTasks::start(const CloudCommandTexts &texts, bool networkFirst) {
    // Checked before m_texts changes: the running command still needs its own texts for its
    // report.
    if (busy())
        return false;
    m_texts = &texts;
    // Without networkFirst nothing is checked here; startOnItem() hands the check on, so that a
    // file never uploaded can be changed offline.
    return !networkFirst || endUnlessReady(service()->isInitialized());
}

bool GDriveSimpleTasks::startOnItem(const CloudCommandTexts &texts, bool networkFirst, const QString &fileId,
                                    bool isFolder,
                                    const std::function<void(const GDriveFileInfoItemPtr &)> &local) {
    // start() comes first because it sets the texts that a report made by the second step would
    // use. The last argument is the readiness check, passed as a callable to be made only where a
    // request is needed.
    if (!start(texts, networkFirst) ||
        !CloudIdDriveTask::startOnItem<GDriveFileInfoItemPtr>(fileId, isFolder, false, local,
                                                              [this] { return endUnlessReady(true); }))
        return false;
    // Reached only when a request will follow, so each caller must send one, and its completion
    // must call answered() to end the progress.
    setBusy(true);
    return true;
}

QString GDriveSimpleTasks::itemGone(const QString &fileId, bool isFolder, const QString &parentFolderId) {
    GDrive *drive = service();
    // Both ways of forgetting are handed over: for a folder, the folder cache drops it and the
    // parent's listing is told; for a file, the local copy is deleted.
    return forgetCloudItemGone(
        provider(), drive->fileInfo(), fileId, isFolder,
        [&] {
            drive->folderCache()->folderDeleted(fileId);
            drive->dispatchFolderChanged(parentFolderId);
        },
        [&] { drive->deleteLocalFile(fileId, parentFolderId); });
}

void GDriveSimpleTasks::answered() {
    // Done before the report, so that whoever is told of the result finds the task no longer busy.
    m_serviceTicket = CloudHttpCall();
    setBusy(false);
}

// ---- add a folder ----

void GDriveSimpleTasks::addFolder(const QString &name, const QString &parentFolderId) {
    if (!start(CloudAddFolderTexts, true))
        return;
    GDrive *drive = service();
    // The request carries this name, which can differ from the one asked for when the parent
    // already has a folder so named.
    const QString folderName = drive->uniqueFolderName(name, parentFolderId);
    setBusy(true);
    const QJsonObject file{{QStringLiteral("name"), folderName},
                           {QStringLiteral("mimeType"), GDriveMetadata::FolderMimeType},
                           {QStringLiteral("parents"), QJsonArray{parentFolderId}}};
    m_serviceTicket = drive->driveClient()->createFile(
        file, QString(), QString(), GDriveClient::FolderFields,
        [this, drive, parentFolderId](const QJsonObject &answer, const GDriveError &error) {
            // A cancelled command neither reports nor touches the caches.
            if (isCancelled())
                return;
            answered();
            if (!error.isNull()) {
                failed(errorMessage(error));
                return;
            }
            GDriveMetadata metadata = GDriveMetadata::fromDriveFile(answer);
            followCloudFolderAdded(drive, metadata, parentFolderId);
            // Built only after the new folder has been handed to the caches, since the path is
            // looked up by its id. With no path to show, the plain name is reported.
            const QString path = drive->folderCache()->buildFolderPathDisplayName(metadata.gdriveId());
            succeeded(path.isEmpty() ? metadata.name() : path);
        });
}

// ---- rename ----

void GDriveSimpleTasks::renameFile(const QString &fileId, bool isFolder, const QString &newName,
                                   const QString &parentFolderId) {
    GDrive *drive = service();
    // networkFirst is false: a file that was never uploaded is renamed here alone, even offline,
    // and no request follows.
    if (!startOnItem(CloudRenameTexts, false, fileId, isFolder, [&](const GDriveFileInfoItemPtr &record) {
            // Never uploaded: the name goes up with the first upload.
            followNeverUploadedChange<GDriveMetadata>(
                record, fileId, newName, record->parentId(), {parentFolderId},
                [drive](const GDriveMetadata &metadata) { drive->fileInfo()->updateBrowsingInfoWithMetadata({metadata}); });
        }))
        return;
    m_serviceTicket = drive->driveClient()->updateFile(
        fileId, QJsonObject{{QStringLiteral("name"), newName}}, {},
        isFolder ? GDriveClient::FolderFields : GDriveClient::FileFields,
        [this, drive, fileId, isFolder, newName, parentFolderId](const QJsonObject &answer,
                                                                 const GDriveError &error) {
            if (isCancelled())
                return;
            answered();
            if (!error.isNull()) {
                // A 404 means the item is gone from Drive, so it is forgotten here as well; after
                // other errors the caches stay as they were.
                failed(error.is404Error() ? itemGone(fileId, isFolder, parentFolderId) : errorMessage(error));
                return;
            }
            const GDriveMetadata metadata = GDriveMetadata::fromDriveFile(answer);
            followCloudItemChange(
                drive, drive->gdriveProvider(), metadata, metadata, fileId, fileId, isFolder,
                [&metadata](GDriveFolderCache *folders) { folders->updateFileMetadata(metadata); });
            // Told after the caches have the new name, so that a listing read in response shows
            // it.
            drive->dispatchFolderChanged(parentFolderId);
            succeeded(newName);
        });
}

// ---- move to the trash ----

void GDriveSimpleTasks::deleteFile(const QString &fileId, bool isFolder, const QString &parentFolderId) {
    GDrive *drive = service();
    if (!startOnItem(CloudDeleteTexts, false, fileId, isFolder, [&](const GDriveFileInfoItemPtr &record) {
            // The parent comes from the record itself, not from the caller's parentFolderId.
            drive->deleteLocalFile(fileId, record->parentId());
        }))
        return;
    // Sets the trashed flag instead of deleting, so the user can still restore the item from
    // Drive's trash.
    m_serviceTicket = drive->driveClient()->updateFile(
        fileId, QJsonObject{{QStringLiteral("trashed"), true}}, {},
        isFolder ? GDriveClient::FolderFields : GDriveClient::FileFields,
        [this, drive, fileId, isFolder, parentFolderId](const QJsonObject &, const GDriveError &error) {
            if (isCancelled())
                return;
            answered();
            // A 404 counts as success: the item is gone either way.
            if (!error.isNull() && !error.is404Error()) {
                failed(errorMessage(error));
                return;
            }
            forgetDeletedCloudItem(drive, drive->gdriveProvider(), fileId, isFolder, parentFolderId, false,
                                   [drive](const QString &id) { drive->highPrioritySynchronizeFile(id); });
            succeeded();
        });
}

// ---- move ----

void GDriveSimpleTasks::moveFile(const QString &fileId, bool isFolder, const QString &fromFolder,
                                 const QString &toFolder) {
    GDrive *drive = service();
    // networkFirst is true, so being offline ends the command before the record is looked at, even
    // for a file never uploaded.
    if (!startOnItem(CloudMoveTexts, true, fileId, isFolder, [&](const GDriveFileInfoItemPtr &record) {
            // Never uploaded: the folder goes up with the first upload; both listings and the
            // open editors learn of the move now, as after a rename.
            followNeverUploadedChange<GDriveMetadata>(
                record, fileId, record->name(), toFolder, {fromFolder, toFolder},
                [drive](const GDriveMetadata &metadata) { drive->fileInfo()->update(metadata); });
        }))
        return;
    // The first of two requests. It asks for the parents alone, because the second must name the
    // folders Drive has the item in now, which need not be fromFolder.
    m_serviceTicket = drive->driveClient()->getFile(
        fileId, QStringLiteral("parents"),
        [this, fileId, isFolder, fromFolder, toFolder](const QJsonObject &answer, const GDriveError &error) {
            if (isCancelled())
                return;
            // Only the ticket is emptied: the progress keeps showing, as the command goes on with
            // sendMove(). On an error answered() ends it.
            m_serviceTicket = CloudHttpCall();
            if (!error.isNull()) {
                answered();
                handleMoveError(fileId, isFolder, fromFolder, error);
                return;
            }
            // An answer without parents gives an empty list, and sendMove() then leaves out
            // removeParents.
            QStringList parents;
            for (const QJsonValue &parent : answer.value(QStringLiteral("parents")).toArray())
                parents << parent.toString();
            sendMove(fileId, isFolder, fromFolder, toFolder, parents);
        });
}

void GDriveSimpleTasks::sendMove(const QString &fileId, bool isFolder, const QString &fromFolder,
                                 const QString &toFolder, const QStringList &parents) {
    // With parents A and B and target C, the query has addParents=C and removeParents=A,B, so that
    // the item ends up in C alone.
    QList<QPair<QString, QString>> parameters{{QStringLiteral("addParents"), toFolder}};
    if (!parents.isEmpty())
        parameters.append({QStringLiteral("removeParents"), parents.join(QLatin1Char(','))});
    parameters.append({QStringLiteral("enforceSingleParent"), QStringLiteral("true")});
    GDrive *drive = service();
    // The body is an empty object because the move is told entirely by the query parameters.
    m_serviceTicket = drive->driveClient()->updateFile(
        fileId, QJsonObject(), parameters, isFolder ? GDriveClient::FolderFields : GDriveClient::FileFields,
        [this, drive, fileId, isFolder, fromFolder, toFolder](const QJsonObject &answer, const GDriveError &error) {
            if (isCancelled())
                return;
            answered();
            if (!error.isNull()) {
                handleMoveError(fileId, isFolder, fromFolder, error);
                return;
            }
            GDriveMetadata metadata = GDriveMetadata::fromDriveFile(answer);
            // Without a parent in the answer the target folder is filled in, so the caches do not
            // record the item as lying nowhere.
            if (metadata.parentIdentifier().isEmpty())
                metadata.setParentIdentifier(toFolder);
            followCloudItemChange(
                drive, drive->gdriveProvider(), metadata, metadata, fileId, fileId, isFolder,
                [&](GDriveFolderCache *folders) { folders->fileMoved(metadata, fromFolder); });
            // Both listings change: one loses the item, the other gains it.
            drive->dispatchFolderChanged(fromFolder);
            drive->dispatchFolderChanged(toFolder);
            succeeded(metadata.name());
        });
}

void GDriveSimpleTasks::handleMoveError(const QString &fileId, bool isFolder, const QString &parentFolder,
                                        const GDriveError &error) {
    // A 400 is taken as Drive refusing this move, so the message speaks of the move, worded for a
    // folder or a file. Both callers pass the source folder as parentFolder, which is the listing
    // itemGone() refreshes.
    if (error.code() == 400)
        failed(localizedString(isFolder ? QStringLiteral("explorer_unable_to_move_folder")
                                        : QStringLiteral("explorer_unable_to_move_file")));
    else if (error.is404Error())
        failed(itemGone(fileId, isFolder, parentFolder));
    else
        failed(errorMessage(error));
}

} // namespace quorvix
