#include "clouds/dropbox/dropbox_file_synchronizer.h"

#include "clouds/common/cloud_download_check.h"
#include "clouds/dropbox/dropbox.h"
#include "clouds/dropbox/dropbox_paths.h"
#include "clouds/dropbox/dropbox_provider.h"
#include "clouds/dropbox/dropbox_task.h"
#include "clouds/kit/cloud_paths.h"
#include "platform/string_table.h"
#include "store/cloud/cloud_local_copies.h"
#include "store/object_format.h"

namespace quorvix {

DropboxFileSynchronizer::DropboxFileSynchronizer(Dropbox *service, CloudFileSynchronizerDelegate *delegate)
    : CloudServiceFileSynchronizer(service, delegate, AfterCancel::Spent, LastUse::AfterEveryRun) {}

DropboxFileSynchronizer::~DropboxFileSynchronizer() {
    setDelegate(nullptr);
    cancel();
}

namespace {

// What Dropbox says a file holds.
CloudFileFingerprint dropboxFingerprint(const DropboxMetadata &metadata) {
    CloudFileFingerprint fingerprint;
    fingerprint.size = metadata.sizeKnown ? metadata.size : -1;
    fingerprint.dropboxContentHash = metadata.contentHash;
    return fingerprint;
}

// The answer names another file than `fileId` (keys compare as the index compares them).
bool describesAnotherFile(const DropboxMetadata &metadata, const QString &fileId) {
    return !metadata.pathDisplay.isEmpty() && DropboxFileInfoCache::normalizeKey(metadata.pathDisplay) !=
                                                  DropboxFileInfoCache::normalizeKey(fileId);
}

} // namespace

void DropboxFileSynchronizer::clearServiceState() {
    CloudServiceFileSynchronizer::clearServiceState();
    m_dropboxClient = nullptr;
    m_originalDbPath.clear();
    m_lastModified = Timestamp();
    m_uploadModified = Timestamp();
    m_metadata.reset();
}

bool DropboxFileSynchronizer::prepareRun() {
    DropboxProvider *provider = m_service->dropboxProvider();
    m_originalDbPath = m_fileId;
    m_dropboxClient = m_service->dropboxClient();
    if (!m_service->isInitialized() || !m_dropboxClient) {
        syncCompleted(provider->cloudDisconnectedStateString());
        return false;
    }
    m_sourceFile = provider->cacheFilePathForFileId(m_fileId);
    if (m_sourceFile.isEmpty() || m_sourceFile == provider->rootDirectory()) {
        qWarning("ERROR: DropboxFileSynchronizer: path refused: %s", qPrintable(m_fileId));
        syncCompleted(localizedString(QStringLiteral("db_unsafe_path_refused")));
        return false;
    }
    m_lastModified = dropboxFileTimestamp(m_sourceFile);
    readRecord();
    m_sourceFileExists = !m_lastModified.isNull();
    if (m_sourceFileExists && (!m_fileInfo || !m_fileInfo->isValid())) {
        endWithUnrecordedCopy();
        return false;
    }
    return true;
}

void DropboxFileSynchronizer::uploadNewFile() {
    setState(CloudSyncStep::UploadingNewFile);
    // Over the file its first upload left damaged, as long as that revision
    // is the file's; else Dropbox gives the map a name of its own.
    uploadToDropboxWithRev(m_service->unkeptUploadOf(m_fileId).version);
}

void DropboxFileSynchronizer::readRemoteVersion() {
    setState(CloudSyncStep::CheckingFile);
    m_call = m_dropboxClient->getMetadata(m_fileId, guarded(&DropboxFileSynchronizer::metadataReply));
}

bool DropboxFileSynchronizer::replyHandledEarly(const DropboxError &error, bool stateMatches,
                                                const char *stateName) {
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

CloudFileGone DropboxFileSynchronizer::goneFile() const {
    return goneFileAtPath([](const QString &path, const DropboxFileInfoItem &record) {
        return !isPracticallyEqualTimestamp(dropboxFileTimestamp(path), record.localModified());
    });
}

void DropboxFileSynchronizer::metadataReply(const std::optional<DropboxMetadata> &metadata,
                                            const DropboxError &error) {
    if (replyHandledEarly(error, state() == CloudSyncStep::CheckingFile, "metadata"))
        return;
    if (error.routeErrorIs(QStringLiteral("path/not_found")) ||
        error.routeErrorIs(QStringLiteral("path/not_file"))) {
        fileGoneFromCloud(QString());
        return;
    }
    if (error.isNull() && metadata && metadata->isFile()) {
        // Without its revision, or about another file, the answer tells
        // nothing of a change there.
        if (metadata->rev.isEmpty() || describesAnotherFile(*metadata, m_fileId))
            syncCompleted(localizedString(QStringLiteral("cloud_file_not_described")));
        else
            metadataLoaded(*metadata);
        return;
    }
    syncCompleted(DropboxTask::getDBErrorDescription(error));
}

void DropboxFileSynchronizer::metadataLoaded(const DropboxMetadata &metadata) {
    const bool remoteChanged = metadata.rev != m_fileInfo->rev();
    findEditorsOfFile(Qt::CaseInsensitive, UnsavedEdits::OfFile);
    const bool localUnchanged = isPracticallyEqualTimestamp(m_lastModified, m_fileInfo->localModified());
    m_metadata = metadata;
    decide(remoteChanged, !localUnchanged);
}

bool DropboxFileSynchronizer::remoteHoldsLocalBytes() const {
    return cloudFileHoldsFingerprint(m_sourceFile, dropboxFingerprint(*m_metadata));
}

void DropboxFileSynchronizer::downloadRemoteVersion() {
    downloadFromDropbox(m_metadata->sizeKnown ? m_metadata->size : -1);
}

void DropboxFileSynchronizer::makeConflictCopy() {
    setState(CloudSyncStep::UploadingConflictCopy);
    uploadToDropboxWithRev(QString());
}

void DropboxFileSynchronizer::uploadLocalVersion() {
    setState(CloudSyncStep::Uploading);
    uploadToDropboxWithRev(m_metadata->rev);
}

void DropboxFileSynchronizer::uploadToDropboxWithRev(const QString &rev) {
    const auto mode = rev.isEmpty() ? DropboxClient::WriteMode::Add : DropboxClient::WriteMode::Update;
    m_uploadModified = dropboxFileTimestamp(m_sourceFile);
    m_call = m_dropboxClient->upload(m_fileId, mode, rev, true, m_sourceFile,
                                     guarded(&DropboxFileSynchronizer::uploadReply),
                                     guarded(&DropboxFileSynchronizer::countProgress));
}

void DropboxFileSynchronizer::uploadReply(const std::optional<DropboxMetadata> &metadata,
                                          const DropboxError &error) {
    const bool uploading = state() == CloudSyncStep::UploadingNewFile ||
                           state() == CloudSyncStep::UploadingConflictCopy ||
                           state() == CloudSyncStep::Uploading;
    if (replyHandledEarly(error, uploading, "upload"))
        return;
    if (const QString full = DropboxTask::storageFullDescription(error, m_service->dropboxProvider());
        !full.isEmpty()) {
        syncCompleted(full);
        return;
    }
    if (!error.isNull() || !metadata) {
        syncCompleted(QStringLiteral("%1\n%2").arg(localizedString(QStringLiteral("dropbox_upload_failed")),
                                                   DropboxTask::getDBErrorDescription(error)));
        return;
    }
    // When Dropbox holds other bytes than were sent (or describes another
    // file), nothing is moved or recorded as sent: the copy stays changed and
    // goes up again (an update keeps the revision it made, if any).
    const bool samePath = metadata->pathDisplay.compare(m_fileId, Qt::CaseInsensitive) == 0;
    const bool copyUnchanged =
        isPracticallyEqualTimestamp(dropboxFileTimestamp(m_sourceFile), m_uploadModified);
    m_metadata = metadata;
    // A new map's own damaged file is the one its upload left under its name.
    if (!uploadKept(dropboxFingerprint(*metadata), copyUnchanged, state() == CloudSyncStep::UploadingNewFile,
                    samePath ? UnkeptUpload({QString(), metadata->rev}) : std::nullopt, [&] {
                        if (samePath && state() == CloudSyncStep::Uploading)
                            linkCurrentRevision(m_fileInfo->localModified());
                    }))
        return;
    if (!samePath) {
        if (!DropboxProvider::isSafeServicePath(metadata->pathDisplay) ||
            m_service->dropboxProvider()->cacheFilePathForFileId(metadata->pathDisplay).isEmpty()) {
            // Stored at the service all the same; its name cannot become a local path.
            qWarning("ERROR: DropboxFileSynchronizer: path from the service skipped: %s",
                     qPrintable(metadata->pathDisplay));
            syncCompleted(localizedString(QStringLiteral("db_unsafe_path_refused")));
            return;
        }
        if (!dispatchFileRenamed())
            return;
        if (state() == CloudSyncStep::UploadingConflictCopy && m_fileOpenInEditor)
            notifyConflictCopy();
        // A new name: written at once, not a moment later with the rest of
        // the index, so that a crash in between leaves no copy without its record.
        transferRecorded(true, metadata->pathDisplay);
        return;
    }
    // The revision is recorded with the date of the version that went up: a
    // save here while it went up stays to be sent.
    // Written with the rest of the index a moment later (one write for a
    // run of files): after a crash in between, the next pass finds these
    // bytes at the service and records them then. A new file is written at
    // once: it would go up again under a second name.
    linkCurrentRevision(m_uploadModified);
    transferRecorded(state() == CloudSyncStep::UploadingNewFile, metadata->pathDisplay);
}

bool DropboxFileSynchronizer::dispatchFileRenamed() {
    if (!m_metadata)
        return true;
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
        return true;
    }
    // The service chose the name knowing nothing of maps made here and not
    // yet sent: one that holds it takes a free name first, never overwritten.
    if (QFileInfo::exists(newCache) && !moveAsideFrom(newPath, newCache)) {
        qWarning("ERROR: DropboxFileSynchronizer: the copy at %s could not be moved aside", qPrintable(newPath));
        syncCompleted(localizedString(QStringLiteral("unable_to_copy_local_file_error")));
        return false;
    }
    if (!moveFileInto(m_sourceFile, newCache))
        qWarning("ERROR: DropboxFileSynchronizer: local copy not moved to %s", qPrintable(newPath));
    index->beginUpdate();
    index->remove(m_originalDbPath);
    provider->fileRenamedFrom(m_originalDbPath, newPath);
    index->update(newPath, dropboxFileTimestamp(newCache), m_metadata->rev);
    index->endUpdate();
    m_service->dispatchDirectoryChanged(dropboxParentFolder(newPath));
    return true;
}

bool DropboxFileSynchronizer::moveAsideFrom(const QString &path, const QString &cachePath) {
    DropboxProvider *provider = m_service->dropboxProvider();
    DropboxFileInfoCache *index = m_service->fileInfo();
    const QString folder = dropboxParentFolder(path);
    const QString freePath = cloudJoinPath(folder, m_service->getUniqueFileName(cloudPathName(path), folder));
    if (!moveFileInto(cachePath, provider->cacheFilePathForFileId(freePath)))
        return false;
    const DropboxFileInfoItemPtr record = index->get(path);
    if (!record)
        return true;
    index->fileRenamed(path, freePath, record->rev());
    index->flush();
    provider->fileRenamedFrom(path, freePath);
    if (record->isNew())
        m_service->highPrioritySynchronizeFile(freePath);
    return true;
}

void DropboxFileSynchronizer::linkCurrentRevision(const Timestamp &localModified) {
    if (m_metadata)
        m_service->fileInfo()->update(m_fileId, localModified, m_metadata->rev);
}

void DropboxFileSynchronizer::downloadFromDropbox(qint64 expectedBytes) {
    setState(CloudSyncStep::Downloading);
    if (!makeDownloadFile(QStringLiteral("quorvix-dropbox-")))
        return;
    m_call = m_dropboxClient->download(m_fileId, m_tempFile, guarded(&DropboxFileSynchronizer::downloadReply),
                                       guarded(&DropboxFileSynchronizer::countProgress), expectedBytes);
}

void DropboxFileSynchronizer::downloadReply(const std::optional<DropboxMetadata> &metadata,
                                            const DropboxError &error) {
    if (replyHandledEarly(error, state() == CloudSyncStep::Downloading, "download"))
        return;
    if (error.routeErrorIs(QStringLiteral("path/not_found"))) {
        fileGoneFromCloud(QString());
        return;
    }
    if (!error.isNull() || !metadata) {
        syncCompleted(DropboxTask::getDBErrorDescription(error));
        return;
    }
    // Only the file asked for, as Dropbox says it sent it, takes the cached copy's place.
    if (describesAnotherFile(*metadata, m_fileId)) {
        downloadVerified(stringWithObjectFormat(localizedString(QStringLiteral("cloud_download_not_verified_fmt")),
                                                {localizedString(QStringLiteral("cloud_download_other_file"))}));
        return;
    }
    if (!takeDownload(dropboxFingerprint(*metadata),
                      localizedString(QStringLiteral("unable_to_copy_local_file_error"))))
        return;
    m_metadata = metadata;
    linkCurrentRevision(dropboxFileTimestamp(m_sourceFile));
    downloadTaken();
}

void DropboxFileSynchronizer::timeoutTick() {
    const QString text = stringWithObjectFormat(QStringLiteral("Dropbox TIME-OUT: %@"), {stateAsString()});
    syncCompleted(text);
    cancel();
}

} // namespace quorvix
