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

namespace {

QString lastComponentOf(const QString &path) {
    return path.section(QLatin1Char('/'), -1);
}

QString twoLines(const QString &first, const QString &second) {
    return QStringLiteral("%1\n%2").arg(first, second);
}

} // namespace

// ---- DropboxUserTask ----

DropboxUserTask::DropboxUserTask(Dropbox *service, CloudTaskCompletedDelegate *delegate)
    : CloudStatefulCommandTask(delegate), m_service(service) {}

bool DropboxUserTask::takeClient() {
    m_dropboxClient = m_service->dropboxClient();
    return m_service->isInitialized() && m_dropboxClient;
}

bool DropboxUserTask::authorizationFailed(const DropboxError &error) {
    if (!m_service->checkAuthorizationError(error))
        return false;
    end(commandProvider().cloudDisconnectedStateString());
    return true;
}

const MindMapProvider &DropboxUserTask::commandProvider() const {
    return *m_service->dropboxProvider();
}

void DropboxUserTask::folderChanged(const QString &folder) {
    m_service->dispatchDirectoryChanged(folder);
}

// ---- DropboxDeleteTask ----

void DropboxDeleteTask::clearState() {
    m_dbPath.clear();
    m_isDirectory = false;
    m_dropboxClient = nullptr;
}

void DropboxDeleteTask::deleteFromDropbox(const QString &path, bool isDirectory) {
    if (!startAfresh())
        return;
    m_dbPath = path;
    m_isDirectory = isDirectory;
    if (!endUnlessConnected(takeClient()))
        return;
    if (endIfNeverUploaded(m_service, path, isDirectory))
        return;
    if (!endUnlessOnline(m_service->networkAvailable()))
        return;
    setBusy(true);
    m_call = m_dropboxClient->deleteV2(
        path, m_life.guard([this](const std::optional<DropboxMetadata> &metadata, const DropboxError &error) {
            deleteReply(metadata, error);
        }));
}

void DropboxDeleteTask::deleteReply(const std::optional<DropboxMetadata> &metadata,
                                    const DropboxError &error) {
    if (authorizationFailed(error) || isCancelled())
        return;
    if (!busy()) {
        end(QStringLiteral("Illegal state Delete (deleted)"));
        return;
    }
    if (error.routeErrorIs(QStringLiteral("path_lookup/not_found")) ||
        error.routeErrorIs(QStringLiteral("path/not_found"))) {
        // Already gone from the service: that is what the user asked for.
        forgetCloudPath(m_service, m_dbPath, m_isDirectory);
        end(QString());
        return;
    }
    if (!error.isNull() || !metadata) {
        end(getTaskErrorDescription(error));
        return;
    }
    // The service names the deleted item; a path it answers that could not
    // name a local file is not used for the local side.
    forgetCloudPath(m_service,
                    DropboxProvider::isSafeServicePath(metadata->pathDisplay) &&
                            metadata->pathDisplay.compare(m_dbPath, Qt::CaseInsensitive) == 0
                        ? metadata->pathDisplay
                        : m_dbPath,
                    m_isDirectory);
    end(QString());
}

CloudCommandEnd DropboxDeleteTask::commandEnd(const QString &error) const {
    return {.failureMessage = twoLines(error, lastComponentOf(m_dbPath)),
            .successMessage = m_dbPath,
            .changedFolder = dropboxParentFolder(m_dbPath),
            .failureIcon = false};
}

// ---- DropboxAddFolderTask ----

void DropboxAddFolderTask::clearState() {
    m_folderPath.clear();
    m_dropboxClient = nullptr;
}

void DropboxAddFolderTask::addFolder(const QString &path) {
    if (!startAfresh())
        return;
    m_folderPath = path;
    if (!endUnlessConnected(takeClient()))
        return;
    if (!endUnlessOnline(m_service->networkAvailable()))
        return;
    setBusy(true);
    m_call = m_dropboxClient->createFolderV2(
        path, true,
        m_life.guard([this](const std::optional<DropboxMetadata> &metadata, const DropboxError &error) {
            addFolderReply(metadata, error);
        }));
}

void DropboxAddFolderTask::addFolderReply(const std::optional<DropboxMetadata> &metadata,
                                          const DropboxError &error) {
    if (isCancelled() || authorizationFailed(error))
        return;
    if (!busy()) {
        end(QStringLiteral("Illegal state in Add Folder (created)"));
        return;
    }
    if (!error.isNull() || !metadata) {
        end(getTaskErrorDescription(error));
        return;
    }
    // The service may have chosen another name.
    if (DropboxProvider::isSafeServicePath(metadata->pathDisplay))
        m_folderPath = metadata->pathDisplay;
    end(QString());
}

CloudCommandEnd DropboxAddFolderTask::commandEnd(const QString &error) const {
    return {.failureMessage = twoLines(m_folderPath, error),
            .successMessage = m_folderPath,
            .changedFolder = dropboxParentFolder(m_folderPath)};
}

// ---- DropboxMoveTask ----

QString DropboxMoveTask::stateAsString() const {
    switch (m_state) {
    case State::Idle:
        return QStringLiteral("Idle");
    case State::Metadata:
        return QStringLiteral("Metadata");
    case State::Moving:
        return QStringLiteral("Moving");
    }
    return QString();
}

void DropboxMoveTask::setState(State state) {
    m_state = state;
    setBusy(state != State::Idle);
}

QString DropboxMoveTask::progressText() const {
    return localizedString(QStringLiteral("dropbox_move_progress"));
}

void DropboxMoveTask::clearState() {
    m_sourceDbPath.clear();
    m_targetDbPath.clear();
    m_sourceMetadata.reset();
    m_isDirectory = false;
    m_dropboxClient = nullptr;
}

void DropboxMoveTask::moveSourcePath(const QString &sourcePath, const QString &targetPath, bool isDirectory) {
    if (!startAfresh())
        return;
    m_sourceDbPath = sourcePath;
    m_targetDbPath = targetPath;
    m_isDirectory = isDirectory;
    if (!endUnlessConnected(takeClient()))
        return;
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
    setState(State::Metadata);
    m_call = m_dropboxClient->getMetadata(
        sourcePath, m_life.guard([this](const std::optional<DropboxMetadata> &metadata,
                                   const DropboxError &error) { metadataReply(metadata, error); }));
}

void DropboxMoveTask::metadataReply(const std::optional<DropboxMetadata> &metadata,
                                    const DropboxError &error) {
    if (authorizationFailed(error) || isCancelled())
        return;
    if (m_state != State::Metadata) {
        end(QStringLiteral("Illegal state in MoveTask(getMetadata)"));
        return;
    }
    if (error.routeErrorIs(QStringLiteral("path/not_found")) ||
        error.routeErrorIs(QStringLiteral("path/not_file")) ||
        (error.isNull() && metadata && !metadata->isFile())) {
        sourceNotFound();
        return;
    }
    if (!error.isNull() || !metadata) {
        end(getTaskErrorDescription(error));
        return;
    }
    m_sourceMetadata = metadata;
    performMoveOnDropbox();
}

void DropboxMoveTask::sourceNotFound() {
    end(forgetCloudPathGone(m_service, commandProvider(), m_sourceDbPath, m_isDirectory));
}

void DropboxMoveTask::performMoveOnDropbox() {
    setState(State::Moving);
    m_call =
        m_dropboxClient->moveV2(m_sourceDbPath, m_targetDbPath, true,
                                m_life.guard([this](const std::optional<DropboxMetadata> &metadata,
                                               const DropboxError &error) { moveReply(metadata, error); }));
}

void DropboxMoveTask::moveReply(const std::optional<DropboxMetadata> &metadata, const DropboxError &error) {
    if (authorizationFailed(error) || isCancelled())
        return;
    if (m_state != State::Moving) {
        end(QStringLiteral("Illegal state in MoveTask(movedPath)"));
        return;
    }
    if (error.routeErrorIs(QStringLiteral("from_lookup/not_found"))) {
        sourceNotFound();
        return;
    }
    if (!error.isNull() || !metadata) {
        end(getTaskErrorDescription(error));
        return;
    }
    movedOnDropbox(*metadata);
    end(QString());
}

void DropboxMoveTask::movedOnDropbox(const DropboxMetadata &moved) {
    DropboxProvider *provider = m_service->dropboxProvider();
    DropboxFileInfoCache *index = m_service->fileInfo();
    if (moved.isFolder()) {
        m_service->browsingCache()->remove(m_sourceDbPath);
        m_service->browsingCache()->remove(dropboxParentFolder(m_sourceDbPath));
    }
    // The service may have renamed the target; a path that could not name a
    // local file keeps the one asked for.
    if (DropboxProvider::isSafeServicePath(moved.pathDisplay))
        m_targetDbPath = moved.pathDisplay;
    const QString sourceCache = provider->cacheFilePathForFileId(m_sourceDbPath);
    const QString targetCache = provider->cacheFilePathForFileId(m_targetDbPath);
    const QFileInfo sourceInfo(sourceCache);
    if (!sourceCache.isEmpty() && !targetCache.isEmpty() && sourceInfo.exists() && !sourceInfo.isSymLink()) {
        QDir().mkpath(QFileInfo(targetCache).absolutePath());
        if (sourceCache.compare(targetCache, Qt::CaseInsensitive) != 0) {
            // A stale empty folder of that name is in the way of a folder's move.
            if (m_isDirectory && QFileInfo(targetCache).isDir())
                QDir().rmdir(targetCache);
            if (!QFile::rename(sourceCache, targetCache) && !QDir().rename(sourceCache, targetCache))
                qWarning("ERROR: DropboxMoveTask: the cached copy could not follow the move to %s",
                         qPrintable(m_targetDbPath));
        }
        if (m_isDirectory) {
            provider->directoryRenamedFrom(m_sourceDbPath, m_targetDbPath);
        } else {
            // An open storage that follows tells the editors itself; without one they are told here.
            if (!provider->fileRenamedFrom(m_sourceDbPath, m_targetDbPath))
                EditorInterfaces::mindMapRenamed(provider, m_sourceDbPath, m_targetDbPath);
        }
    }
    if (m_isDirectory)
        index->directoryRenamed(m_sourceDbPath, m_targetDbPath);
    else if (index->get(m_sourceDbPath))
        index->fileRenamed(m_sourceDbPath, m_targetDbPath, moved.rev);
}

CloudCommandEnd DropboxMoveTask::commandEnd(const QString &error) const {
    return {.failureMessage = twoLines(m_sourceDbPath, error),
            .successMessage = twoLines(m_sourceDbPath, m_targetDbPath),
            .changedFolder = dropboxParentFolder(m_sourceDbPath),
            .failureIcon = false};
}

} // namespace quorvix
