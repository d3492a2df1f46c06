#include "clouds/gdrive/gdrive_file_synchronizer.h"

#include <QFile>
#include <QFileInfo>

#include "base/data_helpers.h"
#include "clouds/common/cloud_download_check.h"
#include "clouds/gdrive/gdrive.h"
#include "clouds/gdrive/gdrive_auth_helper.h"
#include "clouds/gdrive/gdrive_folder_cache.h"
#include "clouds/gdrive/gdrive_provider.h"
#include "platform/string_table.h"
#include "store/cloud/cloud_local_copies.h"
#include "store/cloud/cloud_sync_decision.h"
#include "store/editor_interfaces.h"
#include "store/object_format.h"

namespace quorvix {

GDriveFileSynchronizer::GDriveFileSynchronizer(GDrive *service, CloudFileSynchronizerDelegate *delegate)
    : CloudServiceFileSynchronizer(service, delegate) {}

GDriveFileSynchronizer::~GDriveFileSynchronizer() {
    cancel();
}

QString GDriveFileSynchronizer::mimeTypeForExtension(const QString &extension) {
    static const QHash<QString, QString> types = {
        {QStringLiteral("qvrx"), QStringLiteral("application/octet-stream")},
        {QStringLiteral("jpg"), QStringLiteral("image/jpeg")},
        {QStringLiteral("jpeg"), QStringLiteral("image/jpeg")},
        {QStringLiteral("png"), QStringLiteral("image/png")},
        {QStringLiteral("html"), QStringLiteral("text/html")},
        {QStringLiteral("mm"), QStringLiteral("application/x-freemind")},
        {QStringLiteral("opml"), QStringLiteral("text/xml")},
        {QStringLiteral("txt"), QStringLiteral("text/plain")},
        {QStringLiteral("pdf"), QStringLiteral("application/pdf")},
        {QStringLiteral("mp4"), QStringLiteral("video/mp4")},
        {QStringLiteral("m4a"), QStringLiteral("audio/mp4")},
        {QStringLiteral("qvrstore"), QStringLiteral("application/x-zip")},
    };
    return types.value(extension.toLower(), QStringLiteral("application/octet-stream"));
}

QString GDriveFileSynchronizer::checkingProgressText() const {
    return localizedString(QStringLiteral("gdrive_synchronize_progress"));
}

void GDriveFileSynchronizer::clearServiceState() {
    CloudServiceFileSynchronizer::clearServiceState();
    m_remote.reset();
    m_createdInRoot = false;
    m_versionChangedMeanwhile = false;
    // Letting a request go stops it.
    m_getter.reset();
    m_downloader.reset();
    m_creator.reset();
    m_uploader.reset();
}

bool GDriveFileSynchronizer::completing(const QString &error) {
    // Answers of an ended run are let go.
    dropPendingAnswers();
    return CloudServiceFileSynchronizer::completing(error);
}

bool GDriveFileSynchronizer::prepareRun() {
    dropPendingAnswers();
    if (!serviceInitialized())
        return false;
    readRecord();
    takeCachedCopy(m_service->gdriveProvider()->cacheFilePathForCacheFileInfo(m_fileInfo));
    return true;
}

CloudFileGone GDriveFileSynchronizer::goneFile() const {
    return goneRecordedFile([](GDrive *service, const GDriveFileInfoItemPtr &record) {
        return service->hasLocalChanges(record);
    });
}

bool GDriveFileSynchronizer::failWith(const GDriveError &error) {
    if (error.invalidCredentials()) {
        const std::weak_ptr<char> run = answersToken();
        m_service->reauthorize();
        // Reauthorising cancels the service's synchronizers: this run may be over.
        if (run.expired())
            return false;
    }
    syncCompleted(error.hasReason(QStringLiteral("storageQuotaExceeded"))
                      ? cloudStorageFullText(m_service->gdriveProvider())
                      : error.errorDescription());
    return true;
}

void GDriveFileSynchronizer::readRemoteVersion() {
    setState(CloudSyncStep::CheckingFile);
    if (!hasRecord())
        return;
    m_getter = std::make_unique<GDriveFileMetadataGet>(m_service->driveClient());
    m_getter->get(m_fileId, guarded(&GDriveFileSynchronizer::metadataAnswered));
}

bool GDriveFileSynchronizer::metadataUsable(const std::optional<GDriveMetadata> &metadata,
                                            const GDriveError &error) {
    if (!error.isNull()) {
        failRequest(error);
        return false;
    }
    if (!metadata) {
        syncCompleted(QStringLiteral("Internal Error: file is nil"));
        return false;
    }
    // An answer about another file, or one without the digest the decision
    // goes by, tells nothing of this one: nothing is changed for it.
    if (metadata->gdriveId() != m_fileId) {
        syncCompleted(localizedString(QStringLiteral("cloud_file_not_described")));
        return false;
    }
    if (metadata->deleted()) {
        fileGoneFromCloud(metadata->parentIdentifier());
        return false;
    }
    if (metadata->md5Checksum().isEmpty()) {
        syncCompleted(localizedString(QStringLiteral("cloud_file_not_described")));
        return false;
    }
    return true;
}

void GDriveFileSynchronizer::failRequest(const GDriveError &error) {
    if (error.is404Error())
        fileGoneFromCloud(QString());
    else
        failWith(error);
}

void GDriveFileSynchronizer::metadataAnswered(const std::optional<GDriveMetadata> &metadata,
                                              const GDriveError &error) {
    if (!metadataUsable(metadata, error))
        return;
    m_remote = metadata;
    findEditorsOfFile(Qt::CaseSensitive, UnsavedEdits::OfAnyEditor);
    m_localMd5 = md5HexStringOfFile(m_sourceFile);
    const QString known = m_fileInfo->md5Checksum();
    decide(!sameDigest(known, metadata->md5Checksum()), !sameDigest(known, m_localMd5));
}

bool GDriveFileSynchronizer::remoteHoldsLocalBytes() const {
    return mode() != CloudSyncMode::GetMostRecentVersion && sameDigest(m_remote->md5Checksum(), m_localMd5);
}

void GDriveFileSynchronizer::recordLocalBytes() {
    // Both sides changed to the same content: only the digest is recorded.
    GDriveMetadata common(m_fileId, m_fileInfo->extension());
    common.setParentIdentifier(m_fileInfo->parentId());
    common.setName(m_fileInfo->name());
    common.setMd5Checksum(m_localMd5);
    m_service->fileInfo()->update(common);
}

void GDriveFileSynchronizer::nothingToTransfer() {
    // A copy held back for a user operation, or an upload request for a file
    // changed on Drive: nothing more. Otherwise the name may have changed.
    const bool localHeld =
        mode() == CloudSyncMode::GetMostRecentVersion && (m_localChanged || m_editorModified);
    if (m_remoteChanged || localHeld) {
        syncCompleted(QString());
        return;
    }
    checkName(*m_remote);
}

void GDriveFileSynchronizer::checkName(const GDriveMetadata &metadata) {
    if (m_fileInfo->name() != metadata.name()) {
        // Renamed on Drive only: the record and the editors' titles follow, nothing is transferred.
        m_service->fileInfo()->updateBrowsingInfoWithMetadata({metadata});
        EditorInterfaces::mindMapRenamed(m_service->gdriveProvider(), m_fileId, m_fileId);
    }
    syncCompleted(QString());
}

void GDriveFileSynchronizer::downloadUncachedFile() {
    m_getter = std::make_unique<GDriveFileMetadataGet>(m_service->driveClient());
    m_getter->get(m_fileId, guarded(&GDriveFileSynchronizer::newFileMetadataAnswered));
}

void GDriveFileSynchronizer::newFileMetadataAnswered(const std::optional<GDriveMetadata> &metadata,
                                                     const GDriveError &error) {
    m_getter.reset();
    if (!metadataUsable(metadata, error))
        return;
    m_fileInfo = std::make_shared<GDriveFileInfoItem>(metadata->gdriveId(), metadata->extension());
    m_sourceFile = m_service->gdriveProvider()->cacheFilePathForCacheFileInfo(m_fileInfo);
    downloadFromGDrive(*metadata);
}

void GDriveFileSynchronizer::downloadFromGDrive(const GDriveMetadata &metadata) {
    setState(CloudSyncStep::Downloading);
    if (!makeDownloadFile(QStringLiteral("quorvix-gdrive-")))
        return;
    m_downloader = std::make_unique<GDriveFileDownload>(m_service->driveClient());
    m_downloader->download(
        m_fileId, m_tempFile,
        whileCurrent([this, metadata](const GDriveError &error) { downloadAnswered(metadata, error); }), {},
        metadata.fileSize().value_or(-1));
}

void GDriveFileSynchronizer::downloadAnswered(const GDriveMetadata &metadata, const GDriveError &error) {
    if (!error.isNull()) {
        failRequest(error);
        return;
    }
    if (m_sourceFile.isEmpty()) {
        syncCompleted(QStringLiteral("Internal Error: no file path given for storing downloaded file"));
        return;
    }
    if (metadata.md5Checksum().isEmpty()) {
        syncCompleted(QStringLiteral("Internal Error: GDrive did not return md5"));
        return;
    }
    // Only the bytes Drive says the file holds take the cached copy's place.
    CloudFileFingerprint expected;
    expected.size = metadata.fileSize().value_or(-1);
    expected.md5Hex = metadata.md5Checksum();
    // The new version takes the old copy's place in one step.
    if (!takeDownload(expected, QStringLiteral("Internal Error: unable to move downloaded file to "
                                               "proper cache file path location.")))
        return;
    if (!m_service->fileInfo()->update(metadata)) {
        syncCompleted(QStringLiteral("Internal Error: the downloaded file could not be recorded."));
        return;
    }
    m_service->folderCache()->updateFileMetadata(metadata);
    downloadTaken();
}

void GDriveFileSynchronizer::uploadNewFile() {
    setState(CloudSyncStep::UploadingNewFile);
    m_uploadMd5 = md5HexStringOfFile(m_sourceFile);
    // A folder that is gone on Drive makes the create fail: once it goes to My Drive instead.
    const QString parent =
        m_createdInRoot ? m_service->folderCache()->rootFolderId() : m_fileInfo->parentId();
    m_creator = std::make_unique<GDriveFileCreate>(m_service->driveClient());
    m_creator->create(m_fileId, m_fileInfo->name(), parent, m_sourceFile,
                      mimeTypeForExtension(m_fileInfo->extension()),
                      guarded(&GDriveFileSynchronizer::uploadAnswered));
}

void GDriveFileSynchronizer::uploadLocalVersion() {
    setState(CloudSyncStep::Uploading);
    m_uploadMd5 = md5HexStringOfFile(m_sourceFile);
    m_uploader = std::make_unique<GDriveFileUpdate>(m_service->driveClient());
    // Only over the version the decision was made on, while Drive names it;
    // once that was refused and the file read again, the read just made is
    // the check.
    const QByteArray ifMatch =
        m_versionChangedMeanwhile || !m_remote ? QByteArray() : m_remote->eTag().toLatin1();
    m_uploader->update(m_fileId, m_sourceFile, mimeTypeForExtension(m_fileInfo->extension()),
                       guarded(&GDriveFileSynchronizer::uploadAnswered), {}, ifMatch);
}

void GDriveFileSynchronizer::uploadAnswered(const std::optional<GDriveMetadata> &metadata,
                                            const GDriveError &error) {
    const bool created = state() == CloudSyncStep::UploadingNewFile;
    if (error.isNull()) {
        if (!metadata || metadata->md5Checksum().isEmpty() || metadata->extension().isEmpty()) {
            syncCompleted(QStringLiteral("Internal Error: server did not return requested file fields."));
            return;
        }
        // Counted as sent only when Drive holds the bytes that were sent.
        // Otherwise what Drive holds is still this upload's own version (an
        // update goes only over the version read, a new file has our id): it
        // is recorded as Drive's version, so the copy stays changed and the
        // next pass sends it again over it, where taking it for a change made
        // elsewhere would make a conflict copy and leave the damaged file.
        if (!sameDigest(metadata->md5Checksum(), m_uploadMd5)) {
            m_service->fileInfo()->update(*metadata);
            m_service->fileInfo()->flush();
            syncCompleted(localizedString(QStringLiteral("gdrive_upload_digest_mismatch")));
            return;
        }
        m_service->fileInfo()->update(*metadata);
        // A new file's record is written at once: after a crash in between,
        // the next pass would send the map again. An update's waits a moment
        // for the rest of a run of files; after a crash in between, the next
        // pass finds the same digest on Drive and records it then.
        transferRecorded(created);
        return;
    }
    if (!created && error.code() == 412 && !m_versionChangedMeanwhile) {
        // Drive's file is no longer the version read: nothing was written.
        // It is read again and the decision made anew (a change there makes
        // the local version a conflict copy; bytes that did arrive are recorded).
        m_versionChangedMeanwhile = true;
        readRemoteVersion();
        return;
    }
    if (created && error.is404Error()) {
        // The file was never on Drive: its folder is gone. Nothing of it is
        // deleted here; it goes to My Drive (once) and the record follows.
        if (!m_createdInRoot && m_fileInfo->parentId() != m_service->folderCache()->rootFolderId()) {
            m_createdInRoot = true;
            uploadNewFile();
            return;
        }
        syncCompleted(error.errorDescription());
        return;
    }
    if (created && error.is409Error()) {
        // The id is taken on Drive: the file moves to a fresh pooled id, which is queued.
        m_service->gdriveProvider()->handle409Error(m_service->fileInfo()->get(m_fileId));
        setFailureIsPermanent(true);
        syncCompleted(QStringLiteral("%1\n%2").arg(error.errorDescription(), m_fileInfo->name()));
        return;
    }
    failWith(error);
}

void GDriveFileSynchronizer::makeConflictCopy() {
    const QString name = CloudSyncDecision::conflictCopyName(m_fileInfo->name());
    // A file shared with the user gets its copy in My Drive.
    const bool shared = m_fileInfo->parentId().isNull();
    GDriveFolderCache *folders = m_service->folderCache();
    QString message;
    if (shared)
        message = QStringLiteral("%1\n\n%2")
                      .arg(m_service->gdriveProvider()->synchronizationConflictCopyCreatedString(),
                           stringWithObjectFormat(
                               localizedString(QStringLiteral("gdrive_conflict_copy_saved_in_my_drive")),
                               {folders->rootFolder()->name()}));
    createConflictCopy(
        name, shared ? folders->rootFolderId() : m_fileInfo->parentId(),
        QStringLiteral("Internal Error: unable to create a conflict copy file \"%1\"").arg(name), message);
}

} // namespace quorvix
