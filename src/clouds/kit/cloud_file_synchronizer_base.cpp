/*
 * Carries one cloud file at a time through a synchronization: it looks at the local copy, the
 * record and the network, compares both sides, then downloads, uploads or makes a conflict copy. A
 * run starts in synchronizeFileId(), passes through steps supplied by the service's subclass, and
 * comes back to decide() once it is known which sides changed. The member fields describe the
 * current run only and are emptied between runs, so a step that still needs them must use them
 * before the run is completed. Several helpers return false after they have already ended or
 * redirected the run; their caller then has nothing left to do but return.
 */
#include "clouds/kit/cloud_file_synchronizer_base.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "base/data_helpers.h"
#include "base/file_helpers.h"
#include "clouds/common/cloud_download_check.h"
#include "clouds/kit/cloud_paths.h"
#include "clouds/kit/cloud_provider_base.h"
#include "model/feedback_center.h"
#include "platform/string_table.h"
#include "store/cloud/cloud_local_copies.h"
#include "store/cloud/cloud_service.h"
#include "store/editor_interface.h"
#include "store/editor_interfaces.h"
#include "store/mind_map_storage.h"

namespace quorvix {

CloudFileSynchronizerBase::CloudFileSynchronizerBase(CloudService *cloud,
                                                     CloudFileSynchronizerDelegate *delegate,
                                                     AfterCancel afterCancel)
    : CloudFileSynchronizer(delegate), m_cloud(cloud), m_afterCancel(afterCancel) {}

CloudFileSynchronizerBase::~CloudFileSynchronizerBase() = default;

// The service's provider must derive from CloudProviderBase: the cast gives null for any other
// class, and the callers here use the result directly.
CloudProviderBase *CloudFileSynchronizerBase::syncProvider() const {
    return dynamic_cast<CloudProviderBase *>(m_cloud->provider().get());
}

QString cloudStorageFullText(const MindMapProvider *provider) {
    return stringWithObjectFormat(localizedString(QStringLiteral("cloud_storage_full_fmt")),
                                  {provider ? provider->title() : QString()});
}

QString CloudFileSynchronizerBase::checkingProgressText() const {
    return syncProvider()->synchronizationProgressString();
}

QString CloudFileSynchronizerBase::progressTextOf(CloudSyncStep state) const {
    switch (state) {
    case CloudSyncStep::Idle:
        return QString();
    case CloudSyncStep::NamingNewFile:
    case CloudSyncStep::CheckingFile:
        return checkingProgressText();
    case CloudSyncStep::Downloading:
        return localizedString(QStringLiteral("db_download_progress"));
    case CloudSyncStep::UploadingNewFile:
    case CloudSyncStep::Uploading:
    case CloudSyncStep::UploadingConflictCopy:
        return localizedString(QStringLiteral("db_upload_progress"));
    }
    return QString();
}

// The exchange stores the new step and yields the old one, so the progress text goes out only when
// the step really changes.
void CloudFileSynchronizerBase::setState(CloudSyncStep state) {
    if (state != std::exchange(m_state, state))
        setProgress(progressTextOf(state));
}

QString CloudFileSynchronizerBase::stateAsString() const {
    // A transfer is named by its progress text.
    static const char *const names[] = {"Idle",     "Uploading New File", "Naming New File",
                                        "Metadata", nullptr,              nullptr,
                                        "Uploading Conflict Copy"};
    // The table is indexed by the numeric value of the step, so its order has to follow the
    // enumeration, and a new step needs an entry at its own position. A null entry falls back to
    // the progress text.
    const char *name = names[int(m_state)];
    return name ? QString::fromLatin1(name) : progressTextOf(m_state);
}

// The cache path stays null when no local file exists, so the receiver can tell that there is no
// copy whose changes might need keeping.
CloudFileGone CloudFileSynchronizerBase::goneFileHere() const {
    CloudFileGone gone;
    gone.provider = syncProvider();
    gone.fileId = m_fileId;
    gone.cachePath = m_sourceFileExists ? m_sourceFile : QString();
    return gone;
}

void CloudFileSynchronizerBase::cancel() {
    // The delegate goes first, so that nothing set off by the steps below can still reach it.
    if (m_afterCancel == AfterCancel::Spent)
        setDelegate(nullptr);
    dropPendingAnswers();
    m_call.cancel();
    stopRequests();
    clearSyncState();
    // Assigned directly rather than through setState(), which would send out a progress text for a
    // run that was cancelled.
    m_state = CloudSyncStep::Idle;
    CloudFileSynchronizer::cancel();
}

// Leaves the step and the mode alone; callers set those themselves. The service's own state is
// cleared while the shared fields still hold their values. The temporary file is deleted from disk
// too, so a download that is to survive must have been moved and m_tempFile emptied before this
// runs.
void CloudFileSynchronizerBase::clearSyncState() {
    clearServiceState();
    m_fileId.clear();
    m_userInfo = QVariant();
    m_sourceFile.clear();
    m_sourceFileExists = false;
    m_fileOpenInEditor = false;
    m_editorModified = false;
    m_remoteChanged = false;
    m_localChanged = false;
    m_localMd5.clear();
    m_uploadMd5.clear();
    deleteTempFile();
}

void CloudFileSynchronizerBase::deleteTempFile() {
    if (m_tempFile.isEmpty())
        return;
    QFile::remove(m_tempFile);
    m_tempFile.clear();
}

void CloudFileSynchronizerBase::syncCompleted(const QString &error) {
    // Copied first because clearSyncState() empties both members before the report is made.
    const QString fileId = m_fileId;
    const QVariant userInfo = m_userInfo;
    // A spent synchronizer reports nothing more.
    if ((m_afterCancel == AfterCancel::Spent && isCancelled()) || !completing(error))
        return;
    setState(CloudSyncStep::Idle);
    clearSyncState();
    // Reported last, with the step idle and the fields empty: a delegate that starts the next file
    // from this callback would otherwise have the new run's fields wiped.
    reportCompletion(fileId, userInfo, error);
}

void CloudFileSynchronizerBase::synchronizeFileId(const QString &fileId, CloudSyncMode mode,
                                                  const QVariant &userInfo) {
    // A request made during a run is not queued. Its delegate call carries the progress text in
    // place of an error, with the id and user info of the refused request, and the running one
    // keeps its fields.
    if (busy()) {
        // The running request goes on.
        if (delegate())
            delegate()->syncCompleted(this, fileId, userInfo,
                                      syncProvider()->synchronizationProgressString());
        return;
    }
    clearSyncState();
    setFailureIsPermanent(false);
    m_fileId = fileId;
    setMode(mode);
    m_userInfo = userInfo;
    // The id, mode and user info are set before this, since the hook takes no arguments and can
    // only read them from the members. When it returns false, nothing further is reported from
    // here.
    if (!prepareRun())
        return;
    const bool networkAvailable = m_cloud->networkAvailable();
    // The cached copy is the most recent version there is.
    if (mode == CloudSyncMode::GetMostRecentVersion && m_sourceFileExists &&
        (recordIsNew() || !networkAvailable)) {
        syncCompleted(QString());
        return;
    }
    // Reached offline only when the shortcut above did not apply: with no local copy, or in a mode
    // other than GetMostRecentVersion.
    if (!networkAvailable) {
        syncCompleted(localizedString(QStringLiteral("no_network_available")));
        return;
    }
    // A missing copy is downloaded whatever the record says. With a copy, a new record means a
    // first upload; otherwise the remote version is read to find out which side changed.
    if (!m_sourceFileExists)
        downloadUncachedFile();
    else if (recordIsNew())
        uploadNewFile();
    else
        readRemoteVersion();
}

// False means the run has already been completed with the provider's text, so the caller must just
// return.
bool CloudFileSynchronizerBase::serviceInitialized() {
    if (m_cloud->isInitialized())
        return true;
    syncCompleted(syncProvider()->cloudUninitializedStateString());
    return false;
}

void CloudFileSynchronizerBase::endDisconnected() {
    finish(syncProvider()->cloudDisconnectedStateString());
}

// The path is kept even when no file is there yet, because a download is later moved to it.
void CloudFileSynchronizerBase::takeCachedCopy(const QString &path) {
    m_sourceFile = path;
    m_sourceFileExists = !path.isEmpty() && QFileInfo(path).isFile();
}

// With CommittedFirst, the editors showing the file are gathered in the loop and saved after it,
// once per spelling of the id: if case is ignored, "/A" and "/a" both match but are committed
// separately. With OfAnyEditor, unsaved edits in an editor of a different file count as well.
void CloudFileSynchronizerBase::findEditorsOfFile(Qt::CaseSensitivity idCase, UnsavedEdits edits) {
    m_fileOpenInEditor = false;
    m_editorModified = false;
    QStringList shownIds;
    for (EditorInterface *editor : EditorInterfaces::getEditorInterfaces()) {
        MindMapStorage *storage = editor->currentStorage();
        const bool showsFile =
            storage && storage->provider() == syncProvider() && storage->id().compare(m_fileId, idCase) == 0;
        if (showsFile)
            m_fileOpenInEditor = true;
        if (edits == UnsavedEdits::CommittedFirst) {
            if (showsFile && !shownIds.contains(storage->id()))
                shownIds << storage->id();
        } else if ((showsFile || edits == UnsavedEdits::OfAnyEditor) && editor->isEditorModified()) {
            m_editorModified = true;
        }
    }
    // Only an editor of this file whose save failed holds the decision back.
    for (const QString &shownId : std::as_const(shownIds))
        if (commitEditorsOfFile(syncProvider(), shownId))
            m_editorModified = true;
}

void CloudFileSynchronizerBase::decide(bool remoteChanged, bool localChanged) {
    m_remoteChanged = remoteChanged;
    m_localChanged = localChanged;
    // Tested before the general decision, since two changed sides would otherwise be treated as a
    // conflict even when their contents are equal.
    if (remoteChanged && localChanged && remoteHoldsLocalBytes()) {
        // The service holds these very bytes: an upload whose record had not
        // reached the index yet (its write waits a moment to serve a run of
        // files). Recorded now; nothing to send, no conflict.
        recordLocalBytes();
        setLocalCopyOnServer(m_fileId);
        finish(QString());
        return;
    }
    switch (CloudSyncDecision::decide(mode(), remoteChanged, localChanged, m_editorModified)) {
    case CloudSyncDecision::Action::Download:
        // What the copy holds now (the service may have read it for the
        // decision): a save here while the download runs must not be overwritten.
        if (m_sourceFileExists && m_localMd5.isNull())
            m_localMd5 = md5HexStringOfFile(m_sourceFile);
        downloadRemoteVersion();
        return;
    case CloudSyncDecision::Action::ConflictCopy:
        makeConflictCopy();
        return;
    case CloudSyncDecision::Action::Upload:
        uploadLocalVersion();
        return;
    case CloudSyncDecision::Action::Nothing:
        // A local change that is left waiting must not be marked as being on the server.
        if (!localChanged)
            setLocalCopyOnServer(m_fileId);
        nothingToTransfer();
        return;
    }
}

bool CloudFileSynchronizerBase::makeDownloadFile(const QString &prefix) {
    // An earlier temporary file is removed first; overwriting its name would leave it on disk with
    // nothing to delete it.
    deleteTempFile();
    QString failure;
    m_tempFile = createCloudDownloadFile(m_cloud->paths(), prefix, &failure);
    if (!m_tempFile.isNull())
        return true;
    finish(failure);
    return false;
}

bool CloudFileSynchronizerBase::downloadVerified(const QString &mismatch) {
    if (mismatch.isEmpty())
        return true;
    deleteTempFile();
    finish(mismatch);
    return false;
}

// Compares the copy's present hash with the one taken before the download: if that was H1 and the
// file now gives H2, someone saved in between. Without a starting hash or a file there is nothing
// to protect, and the answer is false. A null argument makes it hash the file now.
bool CloudFileSynchronizerBase::copySavedDuringDownload(const QString &currentMd5) const {
    if (m_localMd5.isEmpty() || !QFileInfo(m_sourceFile).isFile())
        return false;
    return !sameDigest(currentMd5.isNull() ? md5HexStringOfFile(m_sourceFile) : currentMd5, m_localMd5);
}

bool CloudFileSynchronizerBase::moveDownloadIntoPlace(const QString &failure, const QString &currentMd5) {
    if (copySavedDuringDownload(currentMd5)) {
        // Saved here while the download ran: both sides changed, so the local
        // version goes beside the remote one as a conflict copy.
        deleteTempFile();
        makeConflictCopy();
        return false;
    }
    if (!moveFileInto(m_tempFile, m_sourceFile)) {
        finish(failure);
        return false;
    }
    // The name is dropped once the file has moved, so that later clearing does not try to delete
    // it.
    m_tempFile.clear();
    return true;
}

bool CloudFileSynchronizerBase::moveFileInto(const QString &from, const QString &to) {
    // An empty target is refused, and the target's folder is created before the replacement is
    // tried.
    return !to.isEmpty() && QDir().mkpath(QFileInfo(to).absolutePath()) && replaceFileAtomically(from, to);
}

bool CloudFileSynchronizerBase::takeDownload(const CloudFileFingerprint &expected, const QString &moveFailure) {
    // The order matters: a download that fails its check is deleted and never reaches the local
    // copy.
    return downloadVerified(cloudDownloadMismatch(m_tempFile, expected)) && moveDownloadIntoPlace(moveFailure);
}

void CloudFileSynchronizerBase::downloadTaken() {
    copyReplaced();
    finish(QString());
}

QString CloudFileSynchronizerBase::uploadNotStored(const CloudFileFingerprint &stored,
                                                   bool copyHoldsSentBytes) const {
    // An empty result means no mismatch could be shown. If the copy was saved again after sending,
    // it differs from the stored file even when the upload went well, so it is not compared.
    if (!copyHoldsSentBytes || stored.isEmpty() || cloudDownloadMismatch(m_sourceFile, stored).isEmpty())
        return QString();
    return localizedString(QStringLiteral("cloud_upload_not_stored"));
}

bool CloudFileSynchronizerBase::copyHoldsUploadedBytes() const {
    return sameDigest(md5HexStringOfFile(m_sourceFile), m_uploadMd5);
}

void CloudFileSynchronizerBase::fileGoneFromCloud(const QString &parentId) {
    deleteTempFile();
    // Set before the run ends so that it holds when the failure is reported; the next
    // synchronizeFileId() resets it.
    setFailureIsPermanent(true);
    // The local copy is deleted only if its changes were kept; otherwise it stays on disk.
    if (keepChangesOfFileGoneFromCloud(goneFile()))
        deleteLocalCopy(parentId);
    finish(syncProvider()->fileNotFoundOnCloudError());
}

void CloudFileSynchronizerBase::endWithUnrecordedCopy() {
    // A copy without a record is deleted only after it has been kept in the local store. The run
    // ends with an error either way.
    if (!m_sourceFileExists ||
        keepUnrecordedCopyInLocalStore(syncProvider(), m_sourceFile, cloudPathName(m_fileId)))
        deleteLocalCopy(QString());
    syncCompleted(localizedString(QStringLiteral("db_local_file_info_not_found")));
}

void CloudFileSynchronizerBase::createConflictCopy(const QString &name, const QString &folder,
                                                   const QString &failure, const QString &message) {
    CloudProviderBase *provider = syncProvider();
    QFile source(m_sourceFile);
    const QByteArray data = source.open(QIODevice::ReadOnly) ? source.readAll() : QByteArray();
    const QString copyId = data.isNull() ? QString() : provider->createNewFile(name, folder, data);
    // Until the new file has an id nothing has been altered: on failure the editors, the record
    // and the source file remain as they were.
    if (copyId.isEmpty()) {
        syncCompleted(failure);
        return;
    }
    // The editor goes on with the user's edits, now as the conflict copy.
    provider->followIdChange(m_fileId, copyId);
    forgetRecord(m_fileId);
    QFile::remove(m_sourceFile);
    m_cloud->highPrioritySynchronizeFile(copyId);
    // Has to come before syncCompleted(), which clears this flag.
    if (m_fileOpenInEditor)
        notifyConflictCopy(message);
    syncCompleted(QString());
}

// Only a null message selects the provider's standard text; an empty but non-null one is shown as
// given.
void CloudFileSynchronizerBase::notifyConflictCopy(const QString &message) const {
    CloudProviderBase *provider = syncProvider();
    FeedbackCenter::feedbackCenter().showEditorNotification(
        provider->synchronizationProgressString(),
        message.isNull() ? provider->synchronizationConflictCopyCreatedString() : message,
        FeedbackStateWarning);
}

} // namespace quorvix
