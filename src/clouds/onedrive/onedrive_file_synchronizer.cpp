#include "clouds/onedrive/onedrive_file_synchronizer.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <QPointer>
#include <QTimer>

#include "base/data_helpers.h"
#include "base/file_helpers.h"
#include "clouds/common/cloud_download_check.h"
#include "clouds/onedrive/onedrive.h"
#include "clouds/onedrive/onedrive_folder_cache.h"
#include "clouds/onedrive/onedrive_graph_client.h"
#include "clouds/onedrive/onedrive_ids.h"
#include "clouds/onedrive/onedrive_provider.h"
#include "platform/string_table.h"
#include "store/cloud/cloud_local_copies.h"
#include "store/cloud/cloud_sync_decision.h"
#include "store/editor_interfaces.h"

namespace quorvix {

namespace {

QString operationText(const char *format, const char *operation) {
    return QString::fromLatin1(format).arg(QLatin1String(operation));
}

} // namespace

OneDriveFileSynchronizer::OneDriveFileSynchronizer(OneDrive *service, CloudFileSynchronizerDelegate *delegate)
    : CloudServiceFileSynchronizer(service, delegate) {}

OneDriveFileSynchronizer::~OneDriveFileSynchronizer() {
    setDelegate(nullptr);
    cancel();
}

void OneDriveFileSynchronizer::stopRequests() {
    if (auto task = std::exchange(m_uploadTask, nullptr))
        task->cancel();
}

void OneDriveFileSynchronizer::clearServiceState() {
    CloudServiceFileSynchronizer::clearServiceState();
    m_downloadedMetadata.reset();
    m_uploadBytes.clear();
}

bool OneDriveFileSynchronizer::completing(const QString &error) {
    stopRequests();
    return CloudServiceFileSynchronizer::completing(error);
}

void OneDriveFileSynchronizer::finish(const QString &error) {
    later([this, error] { syncCompleted(error); });
}

bool OneDriveFileSynchronizer::shouldUseSessionForUpload() const {
    return !m_sourceFile.isEmpty() && QFileInfo(m_sourceFile).size() > SimpleUploadLimit;
}

bool OneDriveFileSynchronizer::prepareRun() {
    if (!serviceInitialized())
        return false;
    readRecord();
    takeCachedCopy(m_service->oneDriveProvider()->cacheFilePathForCacheFileInfo(m_fileInfo.get()));
    if (!m_sourceFileExists && isNewOneDriveId(m_fileId)) {
        // Nothing is left to upload; trying again cannot help.
        setFailureIsPermanent(true);
        syncCompleted(m_service->oneDriveProvider()->contextMenuCloudBusyTitle());
        return false;
    }
    return true;
}

OneDriveGraphClient *OneDriveFileSynchronizer::clientOrEnd() {
    return CloudFileSynchronizerBase::clientOrEnd(m_service->httpClient());
}

bool OneDriveFileSynchronizer::handleError(const CloudHttpResponse &response) {
    if (m_service->checkAuthorizationError(response)) {
        // The service signs out and asks for a new sign-in; the file stays as it is here.
        finish(m_service->provider()->reauthenticationWithCloudRequiredString());
        return true;
    }
    if (response.status > 0)
        return false;
    QString text = response.errorText;
    if (text.isEmpty())
        text = localizedString(QStringLiteral("db_unspecified_error"));
    finish(text);
    return true;
}

void OneDriveFileSynchronizer::endWithStatus(const CloudHttpResponse &response, const char *operation,
                                             const QString &otherText) {
    (void)operation;
    if (response.status == 401) {
        m_service->handle401ResponseStatus();
        finish(localizedString(QStringLiteral("authentication_error")));
        return;
    }
    if (response.status == 507 ||
        OneDriveGraphClient::errorCode(response) == QLatin1String("quotaLimitReached")) {
        finish(cloudStorageFullText(m_service->oneDriveProvider()));
        return;
    }
    finish(otherText.arg(response.status));
}

OneDriveMetadataPtr OneDriveFileSynchronizer::itemOf(const CloudHttpResponse &response,
                                                     const char *operation) {
    const QJsonObject body = response.json();
    if (body.value(QStringLiteral("id")).toString().isEmpty()) {
        finish(QStringLiteral("Unexpected DriveItem status %1 (%2)")
                   .arg(response.status)
                   .arg(QLatin1String(operation)));
        return nullptr;
    }
    OneDriveMetadataPtr item = OneDriveMetadata::fromDriveItem(body);
    if (!isSafeOneDriveFileId(item->oneDriveId()) ||
        (!item->isFolder() && !isSafeOneDriveExtension(item->extension()))) {
        // Such an id or name must never become the name of a cached file.
        qWarning(
            "ERROR: OneDriveFileSynchronizer: item skipped, its id or name cannot name a cached file: %s",
            qPrintable(item->oneDriveId()));
        finish(localizedString(QStringLiteral("onedrive_item_refused")));
        return nullptr;
    }
    return item;
}

template <class F>
void OneDriveFileSynchronizer::itemReplied(const CloudHttpResponse &response, ItemRequest request,
                                           const char *operation, const QString &goneParent, F withItem) {
    if (handleError(response))
        return;
    const bool read = request == ItemRequest::Read;
    if (response.status == 200 || (!read && response.status == 201)) {
        const OneDriveMetadataPtr item = itemOf(response, operation);
        if (!item)
            return;
        // An answer about another item tells nothing of this one.
        if (read && item->oneDriveId().compare(m_fileId, Qt::CaseInsensitive) != 0) {
            finish(localizedString(QStringLiteral("cloud_file_not_described")));
            return;
        }
        m_downloadedMetadata = item;
        if (read && item->deleted())
            fileGoneFromCloud(item->parentIdentifier());
        else
            withItem(item);
        return;
    }
    if (response.status == 412 && request == ItemRequest::Update) {
        // Changed on the drive since it was read: both versions are kept.
        makeConflictCopy();
        return;
    }
    if (response.status == 404) {
        fileGoneFromCloud(goneParent);
        return;
    }
    endWithStatus(response, operation, QStringLiteral("Error, status = %1"));
}

CloudFileGone OneDriveFileSynchronizer::goneFile() const {
    return goneRecordedFile([](OneDrive *service, const OneDriveFileInfoItemPtr &record) {
        return service->isLocallyChanged(*record);
    });
}

// ---- reading the item ----

void OneDriveFileSynchronizer::readRemoteVersion() {
    setState(CloudSyncStep::CheckingFile);
    if (!hasRecord())
        return;
    if (OneDriveGraphClient *client = clientOrEnd())
        m_call = client->get(QStringLiteral("items/%1").arg(m_fileId),
                             guarded(&OneDriveFileSynchronizer::metadataReplied));
}

void OneDriveFileSynchronizer::metadataReplied(const CloudHttpResponse &response) {
    itemReplied(response, ItemRequest::Read, "getMetadataFromOneDrive", m_fileInfo->parentId(),
                [this](const OneDriveMetadataPtr &item) {
                    // Without the cTag the decision goes by, the answer tells
                    // nothing of a change there: the record stays as it is.
                    if (!m_fileInfo->cTag().isEmpty() && item->cTag().isEmpty()) {
                        finish(localizedString(QStringLiteral("cloud_file_not_described")));
                        return;
                    }
                    m_service->fileInfo()->updateBrowsingInfoWithMetadata({item});
                    if (item->name() != m_fileInfo->name())
                        EditorInterfaces::mindMapRenamed(m_service->oneDriveProvider(), m_fileId, m_fileId);
                    decideOnItem();
                });
}

void OneDriveFileSynchronizer::decideOnItem() {
    findEditorsOfFile(Qt::CaseInsensitive, UnsavedEdits::CommittedFirst);
    m_localMd5 = sourceMd5();
    const bool localChanged = !m_localMd5.isNull() && !m_fileInfo->md5Checksum().isEmpty() &&
                              !sameDigest(m_localMd5, m_fileInfo->md5Checksum());
    const bool remoteChanged =
        !m_fileInfo->cTag().isEmpty() && !sameDigest(m_fileInfo->cTag(), m_downloadedMetadata->cTag());
    decide(remoteChanged, localChanged);
}

bool OneDriveFileSynchronizer::remoteHoldsLocalBytes() const {
    return cloudFileHoldsFingerprint(m_sourceFile, driveFingerprint());
}

void OneDriveFileSynchronizer::recordLocalBytes() {
    m_service->fileInfo()->update(*m_downloadedMetadata, m_localMd5);
    m_service->folderCache()->updateFileMetadata(m_downloadedMetadata);
}

void OneDriveFileSynchronizer::uploadLocalVersion() {
    later([this] { uploadExistingFileToOneDrive(); });
}

// ---- downloading ----

void OneDriveFileSynchronizer::downloadUncachedFile() {
    // Counts as busy: a second start must not replace the file under the request.
    setState(CloudSyncStep::CheckingFile);
    if (OneDriveGraphClient *client = clientOrEnd())
        m_call = client->get(QStringLiteral("items/%1").arg(m_fileId),
                             guarded(&OneDriveFileSynchronizer::newFileMetadataReplied));
}

void OneDriveFileSynchronizer::newFileMetadataReplied(const CloudHttpResponse &response) {
    itemReplied(response, ItemRequest::Read, "downloadNewFileFromOneDrive", QString(),
                [this](const OneDriveMetadataPtr &item) {
                    auto fileInfo = std::make_shared<OneDriveFileInfoItem>(item->oneDriveId(), item->extension());
                    if (item->isFolder() || !fileInfo->isValid()) {
                        finish(localizedString(QStringLiteral("onedrive_item_refused")));
                        return;
                    }
                    m_fileInfo = fileInfo;
                    m_sourceFile = m_service->oneDriveProvider()->cacheFilePathForCacheFileInfo(fileInfo.get());
                    downloadRemoteVersion();
                });
}

void OneDriveFileSynchronizer::downloadRemoteVersion() {
    later([this] { downloadFromOneDrive(); });
}

void OneDriveFileSynchronizer::downloadFromOneDrive() {
    setState(CloudSyncStep::Downloading);
    OneDriveGraphClient *client = clientOrEnd();
    if (!client)
        return;
    if (m_sourceFile.isEmpty() || !QDir().mkpath(QFileInfo(m_sourceFile).absolutePath())) {
        finish(operationText("Unable to write file (%1)", "downloadFromOneDrive"));
        return;
    }
    if (!makeDownloadFile(QStringLiteral("quorvix-onedrive-")))
        return;
    const qint64 size = m_downloadedMetadata->size();
    m_call =
        client->downloadContent(m_downloadedMetadata->oneDriveId(), m_tempFile,
                                guarded(&OneDriveFileSynchronizer::downloadReplied), {}, size > 0 ? size : -1);
}

void OneDriveFileSynchronizer::downloadReplied(const CloudHttpResponse &response) {
    if (handleError(response))
        return;
    if (response.status != 200) {
        endWithStatus(response, "downloadFromOneDrive", QStringLiteral("Error downloading, status = %1"));
        return;
    }
    if (QFileInfo(m_tempFile).size() <= 0) {
        finish(operationText("Empty file received (%1)", "downloadFromOneDrive"));
        return;
    }
    // Only the bytes the drive says the item holds take the cached copy's place.
    if (!takeDownload(driveFingerprint(), operationText("Unable to write file (%1)", "downloadFromOneDrive")))
        return;
    const QString md5 = md5HexStringOfFile(m_sourceFile);
    if (md5.isNull()) {
        finish(operationText("MD5 == nil (%1)", "downloadFromOneDrive"));
        return;
    }
    m_service->fileInfo()->update(*m_downloadedMetadata, md5);
    m_service->folderCache()->updateFileMetadata(m_downloadedMetadata);
    downloadTaken();
}

CloudFileFingerprint OneDriveFileSynchronizer::driveFingerprint() const {
    CloudFileFingerprint expected;
    expected.size = m_downloadedMetadata->size() > 0 ? m_downloadedMetadata->size() : -1;
    expected.quickXorHash = m_downloadedMetadata->quickXorHash();
    expected.sha1Hex = m_downloadedMetadata->sha1Hash();
    expected.sha256Hex = m_downloadedMetadata->sha256Hash();
    return expected;
}

// ---- uploading ----

QString OneDriveFileSynchronizer::sourceMd5() {
    if (shouldUseSessionForUpload())
        return md5HexStringOfFile(m_sourceFile);
    // A file that goes up with one PUT is read once: the bytes judged here are the ones sent.
    if (m_uploadBytes.isNull()) {
        QFile file(m_sourceFile);
        if (!file.open(QIODevice::ReadOnly))
            return QString();
        m_uploadBytes = file.readAll();
        if (m_uploadBytes.isNull())
            m_uploadBytes = QByteArray("");
        m_uploadMd5 = stringByHexEncoding(QCryptographicHash::hash(m_uploadBytes, QCryptographicHash::Md5));
    }
    return m_uploadMd5;
}

bool OneDriveFileSynchronizer::prepareUpload() {
    deleteTempFile();
    if (!shouldUseSessionForUpload()) {
        // The bytes read now (or when the decision was made) are the ones
        // sent and recorded, whatever the editor saves meanwhile.
        return !sourceMd5().isNull();
    }
    // A large file goes from a copy taken now, chunk by chunk. The copy lives in
    // the private scratch folder, not beside the cached copies, where a cache
    // clean-up took it for a stray and removed it under the upload.
    m_uploadBytes.clear();
    m_tempFile = createCloudDownloadFile(m_cloud->paths(), QStringLiteral("onedrive-upload-"), nullptr);
    if (m_tempFile.isNull() || !QFile::remove(m_tempFile) || !QFile::copy(m_sourceFile, m_tempFile))
        return false;
    m_uploadMd5 = md5HexStringOfFile(m_tempFile);
    return !m_uploadMd5.isNull();
}

void OneDriveFileSynchronizer::upload(const QString &simpleAddress, const QString &sessionAddress,
                                      const QJsonObject &sessionItem, const QByteArray &ifMatch,
                                      void (OneDriveFileSynchronizer::*handler)(const CloudHttpResponse &)) {
    OneDriveGraphClient *client = clientOrEnd();
    if (!client)
        return;
    if (!prepareUpload()) {
        finish(operationText("Unable to read file (%1)", "upload"));
        return;
    }
    if (m_tempFile.isEmpty()) {
        CloudHttpRequest request;
        request.method = QByteArrayLiteral("PUT");
        request.url = client->address(simpleAddress);
        request.body = m_uploadBytes;
        request.setHeader(QByteArrayLiteral("Content-Type"), QByteArrayLiteral("application/octet-stream"));
        if (!ifMatch.isEmpty())
            request.setHeader(QByteArrayLiteral("If-Match"), ifMatch);
        m_call = client->send(request, guarded(handler));
        return;
    }
    m_call = OneDriveLargeFileUploadTask::create(
        client, sessionAddress, m_tempFile, sessionItem, ifMatch,
        whileCurrent([this, handler](const std::shared_ptr<OneDriveLargeFileUploadTask> &task,
                                     const CloudHttpResponse &failure) {
            if (!task) {
                (this->*handler)(failure);
                return;
            }
            m_uploadTask = task;
            m_call = task->upload(guarded(handler));
        }));
}

void OneDriveFileSynchronizer::uploadNewFile() {
    setState(CloudSyncStep::UploadingNewFile);
    const OneDrive::UnkeptUpload own = m_service->unkeptUploadOf(m_fileId);
    if (!own.isNull()) {
        // Over the item its first upload made and the drive did not keep
        // whole, that version only (a changed or missing item is someone
        // else's business: the map then goes up as a new item again).
        upload(QStringLiteral("items/%1/content?@microsoft.graph.conflictBehavior=replace").arg(own.itemId),
               QStringLiteral("items/%1/createUploadSession").arg(own.itemId),
               {{QStringLiteral("@microsoft.graph.conflictBehavior"), QStringLiteral("replace")}},
               own.version.toUtf8(), &OneDriveFileSynchronizer::handleNewFileUploadCompleted);
        return;
    }
    QString parent = m_fileInfo->parentId();
    if (parent.isEmpty())
        parent = m_service->folderCache()->rootFolderId();
    const QString name = percentEncodeGraphPath(m_fileInfo->name());
    upload(QStringLiteral("items/%1:/%2:/content?@microsoft.graph.conflictBehavior=rename").arg(parent, name),
           QStringLiteral("items/%1:/%2:/createUploadSession").arg(parent, name),
           {{QStringLiteral("@microsoft.graph.conflictBehavior"), QStringLiteral("rename")},
            {QStringLiteral("name"), m_fileInfo->name()}},
           QByteArray(), &OneDriveFileSynchronizer::handleNewFileUploadCompleted);
}

void OneDriveFileSynchronizer::handleNewFileUploadCompleted(const CloudHttpResponse &response) {
    if ((response.status == 412 || response.status == 404) && !m_service->unkeptUploadOf(m_fileId).isNull()) {
        // The item of the damaged first upload changed or went meanwhile.
        m_service->forgetUnkeptUpload(m_fileId);
        uploadNewFile();
        return;
    }
    // A 404: the folder it was made in is gone from the drive.
    itemReplied(response, ItemRequest::Upload, "handleNewFileUploadCompleted", m_fileInfo->parentId(),
                [this](const OneDriveMetadataPtr &item) { newFileUploaded(item); });
}

void OneDriveFileSynchronizer::newFileUploaded(const OneDriveMetadataPtr &item) {
    // An answer that does not describe the bytes sent (another item's, or a
    // file the drive did not keep whole) moves nothing: the map stays new here
    // and goes up again. An item of the map's name in its folder is the one
    // this upload made: the next upload replaces it there.
    const QString folder =
        m_fileInfo->parentId().isEmpty() ? m_service->folderCache()->rootFolderId() : m_fileInfo->parentId();
    const bool ownItem = item->name() == m_fileInfo->name() && !item->eTag().isEmpty() &&
                         item->parentIdentifier().compare(folder, Qt::CaseInsensitive) == 0;
    if (!uploadKept(driveFingerprint(), copyHoldsUploadedBytes(), true,
                    ownItem ? UnkeptUpload({item->oneDriveId(), item->eTag()}) : std::nullopt))
        return;
    OneDriveProvider *provider = m_service->oneDriveProvider();
    const OneDriveFileInfoItem target(item->oneDriveId(), item->extension());
    const QString newPath = provider->cacheFilePathForCacheFileInfo(&target);
    if (!moveFileInto(m_sourceFile, newPath)) {
        finish(QStringLiteral("Error moving New file in file system"));
        return;
    }
    const QString oldId = m_fileId;
    OneDriveFileInfoCache *fileInfo = m_service->fileInfo();
    fileInfo->beginUpdate();
    fileInfo->update(*item, m_uploadMd5);
    fileInfo->remove(oldId);
    fileInfo->endUpdate();
    // Written at once, not a moment later with the rest of the index: the
    // copy has moved to its new name, and a crash in between would leave a
    // record without its copy and a copy without its record.
    fileInfo->flush();
    m_accessedId = item->oneDriveId();
    m_service->folderCache()->updateFileMetadata(item);
    m_service->registerNewFileIdChange(oldId, item->oneDriveId());
    provider->changeFileId(oldId, item->oneDriveId());
    setLocalCopyOnServer(item->oneDriveId());
    const QString parent = m_fileInfo->parentId();
    QTimer::singleShot(0, m_service, [service = QPointer<OneDrive>(m_service), parent] {
        if (service)
            service->dispatchFolderChanged(parent);
    });
    finish(QString());
}

void OneDriveFileSynchronizer::uploadExistingFileToOneDrive() {
    setState(CloudSyncStep::Uploading);
    // Only the version read in this run is replaced.
    const QByteArray eTag = m_downloadedMetadata ? m_downloadedMetadata->eTag().toUtf8() : QByteArray();
    upload(QStringLiteral("items/%1/content?@microsoft.graph.conflictBehavior=replace").arg(m_fileId),
           QStringLiteral("items/%1/createUploadSession").arg(m_fileId),
           {{QStringLiteral("@microsoft.graph.conflictBehavior"), QStringLiteral("replace")}}, eTag,
           &OneDriveFileSynchronizer::handleExistingFileUploadCompleted);
}

void OneDriveFileSynchronizer::handleExistingFileUploadCompleted(const CloudHttpResponse &response) {
    itemReplied(response, ItemRequest::Update, "handleExistingFileUploadCompleted", m_fileInfo->parentId(),
                [this](const OneDriveMetadataPtr &item) {
                    // When the drive holds other bytes than were sent, its version is
                    // recorded with the digest of the copy's earlier version: the copy
                    // stays changed and goes up again.
                    if (!uploadKept(driveFingerprint(), copyHoldsUploadedBytes(), false, std::nullopt, [&] {
                            if (!m_fileInfo->md5Checksum().isEmpty() &&
                                item->oneDriveId().compare(m_fileId, Qt::CaseInsensitive) == 0)
                                m_service->fileInfo()->update(*item, m_fileInfo->md5Checksum());
                        }))
                        return;
                    // Written with the rest of the index a moment later (one write for a
                    // run of files): after a crash in between, the next pass finds these
                    // bytes on the drive and records them then.
                    m_service->fileInfo()->update(*item, m_uploadMd5);
                    m_service->folderCache()->updateFileMetadata(item);
                    transferRecorded(false);
                });
}

// ---- both sides changed ----

void OneDriveFileSynchronizer::makeConflictCopy() {
    later([this] {
        QString original = m_fileInfo->name();
        if (original.isEmpty() && m_downloadedMetadata)
            original = m_downloadedMetadata->name();
        const QString name = CloudSyncDecision::conflictCopyName(original);
        createConflictCopy(name, m_fileInfo->parentId(),
                           QStringLiteral("Error: unable to create conflict copy \"%1\"").arg(name));
    });
}

} // namespace quorvix
