/*
 * Runs the user's delete, add-folder and move commands against Dropbox. A command passes its start
 * checks, marks itself busy, sends a request and continues in the reply handler. There
 * replyExpected comes first, then the route errors that mean the item is gone, then succeeded,
 * which ends the command on other failures. The local cache, index and listings are touched after
 * the service has answered, and end() closes the command with an empty text for success.
 */
#include "clouds/dropbox/dropbox_tasks.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "clouds/dropbox/dropbox.h"
#include "clouds/dropbox/dropbox_browsing_cache.h"
#include "clouds/dropbox/dropbox_file_info_cache.h"
#include "clouds/dropbox/dropbox_paths.h"
#include "clouds/dropbox/dropbox_provider.h"
#include "platform/string_table.h"
#include "store/editor_interfaces.h"

namespace quorvix {

// ---- DropboxUserTask ----

DropboxUserTask::DropboxUserTask(Dropbox *service, CloudTaskCompletedDelegate *delegate)
    : CloudStatefulCommandTask(delegate), m_service(service) {}

// Fetches the client anew for the command being started, since clearState drops the pointer. Both
// conditions count: an initialized service without a client is still not connected.
bool DropboxUserTask::connectedNow() {
    m_dropboxClient = m_service->dropboxClient();
    return m_service->isInitialized() && m_dropboxClient;
}

bool DropboxUserTask::authorizationFailed(const DropboxError &error) {
    if (!m_service->checkAuthorizationError(error))
        return false;
    end(commandProvider().cloudDisconnectedStateString());
    return true;
}

// The sign-in check runs even for a cancelled command, so the service still learns that its
// authorization was refused. A cancelled command then stops here without a call to end(); an
// unexpected reply ends it with the illegal-state text.
bool DropboxUserTask::replyExpected(const DropboxError &error, bool expected, const char *illegalState) {
    if (authorizationFailed(error) || isCancelled())
        return false;
    if (!expected)
        end(QString::fromLatin1(illegalState));
    return expected;
}

// An answer without an error but without metadata counts as a failure too, so callers may
// dereference metadata after true. A full account is asked about first, because its plain sentence
// takes the place of the general error text.
bool DropboxUserTask::succeeded(const std::optional<DropboxMetadata> &metadata, const DropboxError &error) {
    const bool answered = error.isNull() && metadata;
    if (answered)
        return true;
    const QString full = storageFullDescription(error, &commandProvider());
    end(full.isEmpty() ? getTaskErrorDescription(error) : full);
    return false;
}

QString DropboxUserTask::parentFolderOf(const QString &path) {
    return dropboxParentFolder(path);
}

const MindMapProvider &DropboxUserTask::commandProvider() const {
    return *m_service->dropboxProvider();
}

void DropboxUserTask::folderChanged(const QString &folder) {
    m_service->dispatchDirectoryChanged(folder);
}

// ---- DropboxDeleteTask ----

void DropboxDeleteTask::deleteFromDropbox(const QString &path, bool isDirectory) {
    // The request below uses m_dropboxClient unchecked, so startDelete may return true only once
    // the client has been taken.
    if (!startDelete(path, isDirectory))
        return;
    m_call = m_dropboxClient->deleteV2(
        path, m_life.guard([this](const std::optional<DropboxMetadata> &metadata, const DropboxError &error) {
            deleteReply(metadata, error);
        }));
}

// The service's spelling is adopted when it differs from the requested path in letter case alone:
// for "/work/plan.qvrx" an answer of "/Work/Plan.qvrx" is used, while "/Work/Other.qvrx" leaves
// the requested path in force. This keeps the local removal on the item the user chose.
void DropboxDeleteTask::deleteReply(const std::optional<DropboxMetadata> &metadata,
                                    const DropboxError &error) {
    if (!replyExpected(error, busy(), "Illegal state Delete (deleted)"))
        return;
    // These errors have to be caught before succeeded(), which would end the command as failed.
    if (error.routeErrorIs(QStringLiteral("path_lookup/not_found")) ||
        error.routeErrorIs(QStringLiteral("path/not_found"))) {
        // Already gone from the service: that is what the user asked for.
        deleted(m_path);
        return;
    }
    if (!succeeded(metadata, error))
        return;
    // The service names the deleted item; a path it answers that could not
    // name a local file is not used for the local side.
    deleted(DropboxProvider::isSafeServicePath(metadata->pathDisplay) &&
                    metadata->pathDisplay.compare(m_path, Qt::CaseInsensitive) == 0
                ? metadata->pathDisplay
                : m_path);
}

CloudCommandEnd DropboxDeleteTask::commandEnd(const QString &error) const {
    // A failed delete shows no icon.
    CloudCommandEnd told = CloudPathDeleteTask::commandEnd(error);
    told.failureIcon = false;
    return told;
}

// ---- DropboxAddFolderTask ----

void DropboxAddFolderTask::addFolder(const QString &path) {
    // The order of the two conditions matters: connectedNow replaces the client pointer, so it is
    // evaluated only after startWith has accepted the command.
    if (!startWith(path, true) || !endUnlessConnected(connectedNow()))
        return;
    if (!endUnlessOnline(m_service->networkAvailable()))
        return;
    // Set before the request goes out, because addFolderReply takes busy() as the sign that the
    // answer is still awaited.
    setBusy(true);
    m_call = m_dropboxClient->createFolderV2(
        path, true,
        m_life.guard([this](const std::optional<DropboxMetadata> &metadata, const DropboxError &error) {
            addFolderReply(metadata, error);
        }));
}

void DropboxAddFolderTask::addFolderReply(const std::optional<DropboxMetadata> &metadata,
                                          const DropboxError &error) {
    if (!replyExpected(error, busy(), "Illegal state in Add Folder (created)") || !succeeded(metadata, error))
        return;
    // The service may have chosen another name.
    if (DropboxProvider::isSafeServicePath(metadata->pathDisplay))
        m_path = metadata->pathDisplay;
    end(QString());
}

// ---- DropboxMoveTask ----

void DropboxMoveTask::setState(State state) {
    // State and busy flag change together: Metadata and Moving are busy, Idle is not. Setting
    // m_state directly would let the two drift apart.
    m_state = state;
    setBusy(state != State::Idle);
}

QString DropboxMoveTask::progressText() const {
    return localizedString(QStringLiteral("dropbox_move_progress"));
}

// Takes a file through Metadata and Moving, a folder straight to Moving. The refusals that need no
// network come before the online check. The "/" added to the source keeps the folder test to whole
// names: "/Work" may not go to "/work/Old", but may become "/Workshop".
void DropboxMoveTask::moveSourcePath(const QString &sourcePath, const QString &targetPath, bool isDirectory) {
    if (!startWith(sourcePath, isDirectory, targetPath) || !endUnlessConnected(connectedNow()))
        return;
    // Never into the folder itself (Dropbox's paths ignore letter case).
    if (targetPath.startsWith(sourcePath + QLatin1Char('/'), Qt::CaseInsensitive)) {
        end(cloudFolderIntoItselfRefusal());
        return;
    }
    if (neverUploadedFile(m_service->fileInfo(), sourcePath, isDirectory)) {
        end(commandProvider().moveNewFileOnCloudError());
        return;
    }
    if (!endUnlessOnline(m_service->networkAvailable()))
        return;
    if (isDirectory) {
        performMoveOnDropbox();
        return;
    }
    // The state is set ahead of the request, since metadataReply accepts an answer only in this
    // state.
    setState(State::Metadata);
    m_call = m_dropboxClient->getMetadata(
        sourcePath, m_life.guard([this](const std::optional<DropboxMetadata> &metadata,
                                        const DropboxError &error) { metadataReply(metadata, error); }));
}

void DropboxMoveTask::metadataReply(const std::optional<DropboxMetadata> &metadata,
                                    const DropboxError &error) {
    if (!replyExpected(error, m_state == State::Metadata, "Illegal state in MoveTask(getMetadata)"))
        return;
    // A path that now names a folder is treated like a missing one: the command was given for a
    // file, and going on would move a whole folder in its place.
    if (error.routeErrorIs(QStringLiteral("path/not_found")) ||
        error.routeErrorIs(QStringLiteral("path/not_file")) ||
        (error.isNull() && metadata && !metadata->isFile())) {
        sourceNotFound();
        return;
    }
    if (succeeded(metadata, error))
        performMoveOnDropbox();
}

// Brings the local side up to date with the loss before the command ends. For a file,
// forgetCloudPathGone does that and also supplies the closing text.
void DropboxMoveTask::sourceNotFound() {
    if (m_isFolder) {
        // The user moved the folder, not away its maps: those changed or made here go to the
        // local store before the folder is forgotten.
        m_service->folderGoneFromCloud(m_path);
        end(commandProvider().folderNotFoundOnCloudError());
        return;
    }
    end(forgetCloudPathGone(m_service, commandProvider(), m_path, m_isFolder));
}

// Reached directly for folders and from metadataReply for files. It reads m_path and m_target as
// startWith left them and needs the client taken by connectedNow.
void DropboxMoveTask::performMoveOnDropbox() {
    setState(State::Moving);
    m_call = m_dropboxClient->moveV2(
        m_path, m_target, true,
        m_life.guard([this](const std::optional<DropboxMetadata> &metadata, const DropboxError &error) {
            moveReply(metadata, error);
        }));
}

void DropboxMoveTask::moveReply(const std::optional<DropboxMetadata> &metadata, const DropboxError &error) {
    if (!replyExpected(error, m_state == State::Moving, "Illegal state in MoveTask(movedPath)"))
        return;
    // A folder's source was not looked up beforehand, and a file may vanish between the metadata
    // answer and the move, so a missing source is handled here as well.
    if (error.routeErrorIs(QStringLiteral("from_lookup/not_found"))) {
        sourceNotFound();
        return;
    }
    if (!succeeded(metadata, error))
        return;
    movedOnDropbox(*metadata);
    end(QString());
}

// Carries a confirmed move over to the listings, the cached copy, the open editors and the index.
// m_target is settled first, because the steps after it work with the name the service gave. The
// index follows even when no copy is cached; a file without a record gets none, and one with a
// record takes the revision from the answer.
void DropboxMoveTask::movedOnDropbox(const DropboxMetadata &moved) {
    DropboxProvider *provider = m_service->dropboxProvider();
    DropboxFileInfoCache *index = m_service->fileInfo();
    if (moved.isFolder()) {
        m_service->browsingCache()->remove(m_path);
        m_service->browsingCache()->remove(dropboxParentFolder(m_path));
    }
    // The service may have renamed the target; a path that could not name a
    // local file keeps the one asked for.
    if (DropboxProvider::isSafeServicePath(moved.pathDisplay))
        m_target = moved.pathDisplay;
    const QString sourceCache = provider->cacheFilePathForFileId(m_path);
    const QString targetCache = provider->cacheFilePathForFileId(m_target);
    const QFileInfo sourceInfo(sourceCache);
    if (!sourceCache.isEmpty() && !targetCache.isEmpty() && sourceInfo.exists() && !sourceInfo.isSymLink()) {
        // A rename does not create missing folders, so the target's parent has to exist first.
        QDir().mkpath(QFileInfo(targetCache).absolutePath());
        // Cache paths are lower-cased, so a change from "/Work/plan.qvrx" to "/Work/Plan.qvrx"
        // gives the same local file and nothing to rename on disk. Editors and index still need
        // the new spelling, hence they are updated outside this block.
        if (sourceCache.compare(targetCache, Qt::CaseInsensitive) != 0) {
            // A stale empty folder of that name is in the way of a folder's move.
            if (m_isFolder && QFileInfo(targetCache).isDir())
                QDir().rmdir(targetCache);
            if (!QFile::rename(sourceCache, targetCache) && !QDir().rename(sourceCache, targetCache))
                qWarning("ERROR: DropboxMoveTask: the cached copy could not follow the move to %s",
                         qPrintable(m_target));
        }
        if (m_isFolder) {
            provider->directoryRenamedFrom(m_path, m_target);
        } else {
            // An open storage that follows tells the editors itself; without one they are told here.
            if (!provider->fileRenamedFrom(m_path, m_target))
                EditorInterfaces::mindMapRenamed(provider, m_path, m_target);
        }
    }
    if (m_isFolder)
        index->directoryRenamed(m_path, m_target);
    else if (index->get(m_path))
        index->fileRenamed(m_path, m_target, moved.rev);
}

} // namespace quorvix
