#include "clouds/dropbox/dropbox_file_synchronizer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "base/file_helpers.h"
#include "clouds/common/cloud_download_check.h"
#include "clouds/common/cloud_files.h"
#include "clouds/dropbox/dropbox.h"
#include "clouds/dropbox/dropbox_paths.h"
#include "clouds/dropbox/dropbox_provider.h"
#include "clouds/dropbox/dropbox_task.h"
#include "model/feedback_center.h"
#include "platform/string_table.h"
#include "store/cloud/cloud_local_copies.h"
#include "store/cloud/cloud_sync_decision.h"
#include "store/editor_interface.h"
#include "store/editor_interfaces.h"
#include "store/mind_map_storage.h"
#include "store/object_format.h"

namespace quorvix {

template <class F> auto DropboxFileSynchronizer::guarded(F f) {
    return [this, alive = std::weak_ptr<bool>(m_alive), f](auto &&...args) {
        if (alive.lock())
            (this->*f)(std::forward<decltype(args)>(args)...);
    };
}

DropboxFileSynchronizer::DropboxFileSynchronizer(Dropbox *service, CloudFileSynchronizerDelegate *delegate)
    : CloudFileSynchronizer(delegate), m_service(service) {}

DropboxFileSynchronizer::~DropboxFileSynchronizer() {
    setDelegate(nullptr);
    cancel();
}

QString DropboxFileSynchronizer::stateAsString() const {
    switch (m_state) {
    case DropboxSyncState::Idle:
        return QStringLiteral("Idle");
    case DropboxSyncState::UploadingNewFile:
        return QStringLiteral("Uploading New File");
    case DropboxSyncState::Metadata:
        return QStringLiteral("Metadata");
    case DropboxSyncState::Downloading:
        return localizedString(QStringLiteral("db_download_progress"));
    case DropboxSyncState::UploadingConflictCopy:
        return QStringLiteral("Uploading Conflict Copy");
    case DropboxSyncState::Uploading:
        return localizedString(QStringLiteral("db_upload_progress"));
    }
    return QString();
}

void DropboxFileSynchronizer::setState(DropboxSyncState state) {
    if (state == m_state)
        return;
    m_state = state;
    switch (state) {
    case DropboxSyncState::Idle:
        setProgress(QString());
        break;
    case DropboxSyncState::Metadata:
        setProgress(m_service->provider()->synchronizationProgressString());
        break;
    case DropboxSyncState::Downloading:
        setProgress(localizedString(QStringLiteral("db_download_progress")));
        break;
    default:
        setProgress(localizedString(QStringLiteral("db_upload_progress")));
        break;
    }
}

void DropboxFileSynchronizer::cancel() {
    setDelegate(nullptr);
    m_call.cancel();
    clearSyncState();
    m_state = DropboxSyncState::Idle;
    m_dropboxClient = nullptr;
    CloudFileSynchronizer::cancel();
}

void DropboxFileSynchronizer::clearSyncState() {
    m_dropboxClient = nullptr;
    m_dbPath.clear();
    m_originalDbPath.clear();
    m_userInfo = QVariant();
    m_sourceFile.clear();
    m_lastModified = Timestamp();
    m_fileInfo.reset();
    m_metadata.reset();
    m_fileOpenInEditor = false;
    m_editorModified = false;
    deleteTempFile();
}

void DropboxFileSynchronizer::deleteTempFile() {
    if (m_tempFile.isEmpty())
        return;
    QFile::remove(m_tempFile);
    m_tempFile.clear();
}

void DropboxFileSynchronizer::syncCompleted(const QString &error) {
    if (isCancelled())
        return;
    const QString fileId = m_originalDbPath;
    const QVariant userInfo = m_userInfo;
    m_service->fileInfo()->updateLastAccessed(fileId);
    setState(DropboxSyncState::Idle);
    clearSyncState();
    reportCompletion(fileId, userInfo, error);
}

void DropboxFileSynchronizer::synchronizeFileId(const QString &fileId, CloudSyncMode mode,
                                                const QVariant &userInfo) {
    DropboxProvider *provider = m_service->dropboxProvider();
    if (busy()) {
        // The running request goes on.
        if (delegate())
            delegate()->syncCompleted(this, fileId, userInfo, provider->synchronizationProgressString());
        return;
    }
    clearSyncState();
    setFailureIsPermanent(false);
    m_dbPath = fileId;
    m_originalDbPath = fileId;
    setMode(mode);
    m_userInfo = userInfo;
    m_dropboxClient = m_service->dropboxClient();
    if (!m_service->isInitialized() || !m_dropboxClient) {
        syncCompleted(provider->cloudDisconnectedStateString());
        return;
    }
    m_sourceFile = provider->cacheFilePathForFileId(fileId);
    if (m_sourceFile.isEmpty() || m_sourceFile == provider->rootDirectory()) {
        qWarning("ERROR: DropboxFileSynchronizer: path refused: %s", qPrintable(fileId));
        syncCompleted(localizedString(QStringLiteral("db_unsafe_path_refused")));
        return;
    }
    m_lastModified = dropboxFileTimestamp(m_sourceFile);
    m_fileInfo = m_service->fileInfo()->getCopy(fileId);
    const bool hasLocalCopy = !m_lastModified.isNull();
    if (hasLocalCopy && (!m_fileInfo || !m_fileInfo->isValid())) {
        if (provider->keepUnrecordedCopy(fileId))
            m_service->deleteLocalFile(fileId);
        syncCompleted(localizedString(QStringLiteral("db_local_file_info_not_found")));
        return;
    }
    const bool networkAvailable = m_service->networkAvailable();
    if (mode == CloudSyncMode::GetMostRecentVersion && hasLocalCopy &&
        (m_fileInfo->isNew() || !networkAvailable)) {
        syncCompleted(QString());
        return;
    }
    if (!networkAvailable) {
        syncCompleted(localizedString(QStringLiteral("no_network_available")));
        return;
    }
    if (!hasLocalCopy) {
        downloadFromDropbox();
    } else if (m_fileInfo->isNew()) {
        setState(DropboxSyncState::UploadingNewFile);
        uploadToDropboxWithRev(QString());
    } else {
        setState(DropboxSyncState::Metadata);
        m_call = m_dropboxClient->getMetadata(m_dbPath, guarded(&DropboxFileSynchronizer::metadataReply));
    }
}

bool DropboxFileSynchronizer::replyHandledEarly(const DropboxError &error, bool stateMatches,
                                                const char *stateName) {
    if (isCancelled())
        return true;
    if (m_service->checkAuthorizationError(error)) {
        syncCompleted(m_service->provider()->cloudDisconnectedStateString());
        return true;
    }
    if (!stateMatches) {
        syncCompleted(QStringLiteral("Illegal synchronizer state (%1)").arg(QLatin1String(stateName)));
        return true;
    }
    if (error.response.error == CloudHttpErrorKind::TimedOut) {
        timeoutTick();
        return true;
    }
    return false;
}

void DropboxFileSynchronizer::fileNotFoundOnService() {
    deleteTempFile();
    setFailureIsPermanent(true);
    CloudFileGone gone;
    gone.provider = m_service->dropboxProvider();
    gone.fileId = m_dbPath;
    gone.cachePath = m_sourceFile;
    gone.extension = QFileInfo(m_dbPath).suffix();
    gone.name = m_dbPath.section(QLatin1Char('/'), -1);
    gone.changedHere = [record = m_fileInfo, path = m_sourceFile] {
        return !record || record->isNew() ||
               !isPracticallyEqualTimestamp(dropboxFileTimestamp(path), record->localModified());
    };
    if (keepChangesOfFileGoneFromCloud(gone))
        m_service->deleteLocalFile(m_dbPath);
    syncCompleted(m_service->provider()->fileNotFoundOnCloudError());
}

void DropboxFileSynchronizer::metadataReply(const std::optional<DropboxMetadata> &metadata,
                                            const DropboxError &error) {
    if (replyHandledEarly(error, m_state == DropboxSyncState::Metadata, "metadata"))
        return;
    if (error.routeErrorIs(QStringLiteral("path/not_found")) ||
        error.routeErrorIs(QStringLiteral("path/not_file"))) {
        fileNotFoundOnService();
        return;
    }
    if (error.isNull() && metadata && metadata->isFile()) {
        metadataLoaded(*metadata);
        return;
    }
    syncCompleted(DropboxTask::getDBErrorDescription(error));
}

void DropboxFileSynchronizer::metadataLoaded(const DropboxMetadata &metadata) {
    const bool remoteChanged = metadata.rev != m_fileInfo->rev();
    m_fileOpenInEditor = false;
    m_editorModified = false;
    for (EditorInterface *editor : EditorInterfaces::getEditorInterfaces()) {
        MindMapStorage *storage = editor->currentStorage();
        if (!storage || storage->provider() != m_service->dropboxProvider() ||
            storage->id().compare(m_dbPath, Qt::CaseInsensitive) != 0)
            continue;
        m_fileOpenInEditor = true;
        if (editor->isEditorModified())
            m_editorModified = true;
    }
    const bool localUnchanged = isPracticallyEqualTimestamp(m_lastModified, m_fileInfo->localModified());
    if (remoteChanged && !localUnchanged && holdsServiceBytes(metadata)) {
        // The service holds these very bytes: an upload whose record had not
        // reached the index yet (its write waits a moment to serve a run of
        // files). Recorded now; nothing to send, no conflict.
        m_metadata = metadata;
        linkCurrentRevision();
        setLocalCopyOnServer(m_dbPath);
        syncCompleted(QString());
        return;
    }
    switch (CloudSyncDecision::decide(mode(), remoteChanged, !localUnchanged, m_editorModified)) {
    case CloudSyncDecision::Action::Download:
        downloadFromDropbox(metadata.sizeKnown ? metadata.size : -1);
        return;
    case CloudSyncDecision::Action::ConflictCopy:
        setState(DropboxSyncState::UploadingConflictCopy);
        uploadToDropboxWithRev(QString());
        return;
    case CloudSyncDecision::Action::Upload:
        setState(DropboxSyncState::Uploading);
        uploadToDropboxWithRev(metadata.rev);
        return;
    case CloudSyncDecision::Action::Nothing:
        if (localUnchanged)
            setLocalCopyOnServer(m_dbPath);
        syncCompleted(QString());
        return;
    }
}

bool DropboxFileSynchronizer::holdsServiceBytes(const DropboxMetadata &metadata) const {
    CloudFileFingerprint fingerprint;
    fingerprint.size = metadata.sizeKnown ? metadata.size : -1;
    fingerprint.dropboxContentHash = metadata.contentHash;
    return cloudFileHoldsFingerprint(m_sourceFile, fingerprint);
}

void DropboxFileSynchronizer::uploadToDropboxWithRev(const QString &rev) {
    const auto mode = rev.isEmpty() ? DropboxClient::WriteMode::Add : DropboxClient::WriteMode::Update;
    m_call = m_dropboxClient->upload(m_dbPath, mode, rev, true, m_sourceFile,
                                     guarded(&DropboxFileSynchronizer::uploadReply),
                                     [this, alive = std::weak_ptr<bool>(m_alive)](qint64, qint64) {
                                         if (alive.lock())
                                             countProgress();
                                     });
}

void DropboxFileSynchronizer::uploadReply(const std::optional<DropboxMetadata> &metadata,
                                          const DropboxError &error) {
    const bool uploading = m_state == DropboxSyncState::UploadingNewFile ||
                           m_state == DropboxSyncState::UploadingConflictCopy ||
                           m_state == DropboxSyncState::Uploading;
    if (replyHandledEarly(error, uploading, "upload"))
        return;
    if (!error.isNull() || !metadata) {
        syncCompleted(QStringLiteral("%1\n%2").arg(localizedString(QStringLiteral("dropbox_upload_failed")),
                                                   DropboxTask::getDBErrorDescription(error)));
        return;
    }
    m_metadata = metadata;
    if (metadata->pathDisplay.compare(m_dbPath, Qt::CaseInsensitive) != 0) {
        if (!DropboxProvider::isSafeServicePath(metadata->pathDisplay) ||
            m_service->dropboxProvider()->cacheFilePathForFileId(metadata->pathDisplay).isEmpty()) {
            // Stored at the service all the same; its name cannot become a local path.
            qWarning("ERROR: DropboxFileSynchronizer: path from the service skipped: %s",
                     qPrintable(metadata->pathDisplay));
            syncCompleted(localizedString(QStringLiteral("db_unsafe_path_refused")));
            return;
        }
        dispatchFileRenamed();
        if (m_state == DropboxSyncState::UploadingConflictCopy && m_fileOpenInEditor) {
            DropboxProvider *provider = m_service->dropboxProvider();
            FeedbackCenter::feedbackCenter().showEditorNotification(
                provider->synchronizationProgressString(),
                provider->synchronizationConflictCopyCreatedString(), FeedbackStateWarning);
        }
        // A new name: written at once, not a moment later with the rest of
        // the index, so that a crash in between leaves no copy without its record.
        m_service->fileInfo()->flush();
    } else {
        // Written with the rest of the index a moment later (one write for a
        // run of files): after a crash in between, the next pass finds these
        // bytes at the service and records them then.
        linkCurrentRevision();
        if (m_state == DropboxSyncState::UploadingNewFile)
            m_service->fileInfo()->flush(); // a new file would go up again under a second name
    }
    setLocalCopyOnServer(metadata->pathDisplay);
    syncCompleted(QString());
}

void DropboxFileSynchronizer::dispatchFileRenamed() {
    if (!m_metadata)
        return;
    DropboxProvider *provider = m_service->dropboxProvider();
    DropboxFileInfoCache *index = m_service->fileInfo();
    const QString newPath = m_metadata->pathDisplay;
    const QString newCache = provider->cacheFilePathForFileId(newPath);
    if (newCache.compare(m_sourceFile, Qt::CaseInsensitive) == 0) {
        // Only the letter case or the composition of the name changed: the
        // copy stays where it is, the record takes the name and the revision
        // (else the next pass would take the upload for a change on both sides).
        index->fileRenamed(m_originalDbPath, newPath, m_metadata->rev);
        index->update(newPath, dropboxFileTimestamp(m_sourceFile), m_metadata->rev);
        provider->fileRenamedFrom(m_originalDbPath, newPath);
        return;
    }
    QFile::remove(newCache);
    QDir().mkpath(QFileInfo(newCache).absolutePath());
    if (!QFile::rename(m_sourceFile, newCache))
        qWarning("ERROR: DropboxFileSynchronizer: local copy not moved to %s", qPrintable(newPath));
    index->beginUpdate();
    index->remove(m_originalDbPath);
    provider->fileRenamedFrom(m_originalDbPath, newPath);
    index->update(newPath, dropboxFileTimestamp(newCache), m_metadata->rev);
    index->endUpdate();
    m_service->dispatchDirectoryChanged(dropboxParentFolder(newPath));
}

void DropboxFileSynchronizer::linkCurrentRevision() {
    if (!m_metadata)
        return;
    const QString cachePath = m_service->dropboxProvider()->cacheFilePathForFileId(m_dbPath);
    m_service->fileInfo()->update(m_dbPath, dropboxFileTimestamp(cachePath), m_metadata->rev);
}

void DropboxFileSynchronizer::downloadFromDropbox(qint64 expectedBytes) {
    deleteTempFile();
    setState(DropboxSyncState::Downloading);
    QString failure;
    m_tempFile = createCloudDownloadFile(m_service->paths(), QStringLiteral("quorvix-dropbox-"), &failure);
    if (m_tempFile.isNull()) {
        syncCompleted(failure);
        return;
    }
    m_call = m_dropboxClient->download(
        m_dbPath, m_tempFile, guarded(&DropboxFileSynchronizer::downloadReply),
        [this, alive = std::weak_ptr<bool>(m_alive)](qint64, qint64) {
            if (alive.lock())
                countProgress();
        },
        expectedBytes);
}

void DropboxFileSynchronizer::downloadReply(const std::optional<DropboxMetadata> &metadata,
                                            const DropboxError &error) {
    if (replyHandledEarly(error, m_state == DropboxSyncState::Downloading, "download"))
        return;
    if (error.routeErrorIs(QStringLiteral("path/not_found"))) {
        fileNotFoundOnService();
        return;
    }
    if (!error.isNull() || !metadata) {
        syncCompleted(DropboxTask::getDBErrorDescription(error));
        return;
    }
    // Only what Dropbox says it sent takes the cached copy's place.
    CloudFileFingerprint expected;
    expected.size = metadata->sizeKnown ? metadata->size : -1;
    expected.dropboxContentHash = metadata->contentHash;
    const QString mismatch = cloudDownloadMismatch(m_tempFile, expected);
    if (!mismatch.isEmpty()) {
        deleteTempFile();
        syncCompleted(mismatch);
        return;
    }
    QDir().mkpath(QFileInfo(m_sourceFile).absolutePath());
    if (!replaceFileAtomically(m_tempFile, m_sourceFile)) {
        syncCompleted(localizedString(QStringLiteral("unable_to_copy_local_file_error")));
        return;
    }
    m_tempFile.clear();
    m_metadata = metadata;
    linkCurrentRevision();
    m_service->fileExternallyChanged(m_dbPath);
    setLocalCopyOnServer(m_dbPath);
    syncCompleted(QString());
}

void DropboxFileSynchronizer::timeoutTick() {
    const QString text = stringWithObjectFormat(QStringLiteral("Dropbox TIME-OUT: %@"), {stateAsString()});
    syncCompleted(text);
    cancel();
}

} // namespace quorvix
