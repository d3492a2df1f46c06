#include "clouds/onedrive/onedrive_file_synchronizer.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <QPointer>
#include <QTimer>
#include <QUuid>

#include <cstdio>

#include "base/data_helpers.h"
#include "base/file_helpers.h"
#include "clouds/common/cloud_download_check.h"
#include "clouds/onedrive/onedrive.h"
#include "clouds/onedrive/onedrive_folder_cache.h"
#include "clouds/onedrive/onedrive_graph_client.h"
#include "clouds/onedrive/onedrive_ids.h"
#include "clouds/onedrive/onedrive_provider.h"
#include "model/feedback_center.h"
#include "platform/string_table.h"
#include "store/cloud/cloud_local_copies.h"
#include "store/cloud/cloud_sync_decision.h"
#include "store/editor_interface.h"
#include "store/editor_interfaces.h"
#include "store/mind_map_storage.h"

namespace quorvix {

namespace {

QString operationText(const char *format, const char *operation) {
    return QString::fromLatin1(format).arg(QLatin1String(operation));
}

bool sameText(const QString &a, const QString &b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

} // namespace

OneDriveFileSynchronizer::OneDriveFileSynchronizer(OneDrive *service, CloudFileSynchronizerDelegate *delegate)
    : CloudFileSynchronizer(delegate), m_service(service), m_context(std::make_unique<QObject>()) {}

OneDriveFileSynchronizer::~OneDriveFileSynchronizer() {
    setDelegate(nullptr);
    cancel();
}

template <class F> void OneDriveFileSynchronizer::later(F step) {
    QTimer::singleShot(0, m_context.get(), [this, step] { step(); });
}

template <class F> CloudHttpClient::Completion OneDriveFileSynchronizer::answer(F handler) {
    QPointer<QObject> context(m_context.get());
    return [this, context, handler](const CloudHttpResponse &response) {
        if (context)
            (this->*handler)(response);
    };
}

void OneDriveFileSynchronizer::setState(OneDriveSyncState state) {
    if (state == m_state)
        return;
    m_state = state;
    switch (state) {
    case OneDriveSyncState::Idle:
        setProgress(QString());
        break;
    case OneDriveSyncState::ReadingItem:
        setProgress(m_service->provider()->synchronizationProgressString());
        break;
    case OneDriveSyncState::Downloading:
        setProgress(localizedString(QStringLiteral("db_download_progress")));
        break;
    case OneDriveSyncState::UploadingNewFile:
    case OneDriveSyncState::UploadingExistingFile:
        setProgress(localizedString(QStringLiteral("db_upload_progress")));
        break;
    }
}

void OneDriveFileSynchronizer::cancel() {
    m_state = OneDriveSyncState::Idle;
    // Every deferred step and every answer still on its way go with their owner.
    m_context = std::make_unique<QObject>();
    m_call.cancel();
    if (auto task = std::exchange(m_uploadTask, nullptr))
        task->cancel();
    clearSyncState();
    CloudFileSynchronizer::cancel();
}

void OneDriveFileSynchronizer::clearSyncState() {
    deleteTempFile();
    m_fileId.clear();
    m_accessedId.clear();
    m_userInfo = QVariant();
    m_downloadedMetadata.reset();
    m_sourceFile.clear();
    m_fileInfo.reset();
    m_uploadBytes.clear();
    m_uploadMd5.clear();
    m_fileOpenInEditor = false;
    m_editorModified = false;
    m_sourceFileExists = false;
}

void OneDriveFileSynchronizer::deleteTempFile() {
    if (!m_tempFile.isEmpty())
        QFile::remove(m_tempFile);
    m_tempFile.clear();
}

void OneDriveFileSynchronizer::syncCompleted(const QString &error) {
    if (error.isNull())
        m_service->fileInfo()->updateLastAccessed(m_accessedId.isEmpty() ? m_fileId : m_accessedId);
    const QString fileId = m_fileId;
    const QVariant userInfo = m_userInfo;
    if (auto task = std::exchange(m_uploadTask, nullptr))
        task->cancel();
    setState(OneDriveSyncState::Idle);
    clearSyncState();
    reportCompletion(fileId, userInfo, error);
}

void OneDriveFileSynchronizer::asyncSyncCompleted(const QString &error) {
    later([this, error] { syncCompleted(error); });
}

bool OneDriveFileSynchronizer::shouldUseSessionForUpload() const {
    return !m_sourceFile.isEmpty() && QFileInfo(m_sourceFile).size() > SimpleUploadLimit;
}

void OneDriveFileSynchronizer::synchronizeFileId(const QString &fileId, CloudSyncMode mode,
                                                 const QVariant &userInfo) {
    OneDriveProvider *provider = m_service->oneDriveProvider();
    if (busy()) {
        // The running synchronisation goes on.
        if (CloudFileSynchronizerDelegate *target = delegate())
            target->syncCompleted(this, fileId, userInfo, provider->synchronizationProgressString());
        return;
    }
    clearSyncState();
    setFailureIsPermanent(false);
    m_fileId = fileId;
    setMode(mode);
    m_userInfo = userInfo;
    if (!m_service->isInitialized()) {
        syncCompleted(provider->cloudUninitializedStateString());
        return;
    }
    m_fileInfo = m_service->fileInfo()->getCopy(fileId);
    m_sourceFile = provider->cacheFilePathForCacheFileInfo(m_fileInfo.get());
    m_sourceFileExists = !m_sourceFile.isEmpty() && QFileInfo(m_sourceFile).isFile();
    if (!m_sourceFileExists && isNewOneDriveId(fileId)) {
        // Nothing is left to upload; trying again cannot help.
        setFailureIsPermanent(true);
        syncCompleted(provider->contextMenuCloudBusyTitle());
        return;
    }
    const bool networkAvailable = m_service->networkAvailable();
    if (mode == CloudSyncMode::GetMostRecentVersion && m_sourceFileExists &&
        (m_fileInfo->isNew() || !networkAvailable)) {
        syncCompleted(QString());
        return;
    }
    if (!networkAvailable) {
        syncCompleted(localizedString(QStringLiteral("no_network_available")));
        return;
    }
    if (!m_sourceFileExists)
        downloadNewFileFromOneDrive();
    else if (m_fileInfo->isNew())
        uploadNewFileToOneDrive();
    else
        getMetadataFromOneDrive();
}

OneDriveGraphClient *OneDriveFileSynchronizer::clientOrEnd() {
    OneDriveGraphClient *client = m_service->httpClient();
    if (!client)
        asyncSyncCompleted(m_service->provider()->cloudDisconnectedStateString());
    return client;
}

bool OneDriveFileSynchronizer::handleError(const CloudHttpResponse &response) {
    if (m_service->checkAuthorizationError(response)) {
        // The service signs out and asks for a new sign-in; the file stays as it is here.
        asyncSyncCompleted(m_service->provider()->reauthenticationWithCloudRequiredString());
        return true;
    }
    if (response.status > 0)
        return false;
    QString text = response.errorText;
    if (text.isEmpty())
        text = localizedString(QStringLiteral("db_unspecified_error"));
    asyncSyncCompleted(text);
    return true;
}

void OneDriveFileSynchronizer::endWithStatus(const CloudHttpResponse &response, const char *operation,
                                             const QString &otherText) {
    (void)operation;
    if (response.status == 401) {
        m_service->handle401ResponseStatus();
        asyncSyncCompleted(localizedString(QStringLiteral("authentication_error")));
        return;
    }
    asyncSyncCompleted(otherText.arg(response.status));
}

OneDriveMetadataPtr OneDriveFileSynchronizer::itemOf(const CloudHttpResponse &response,
                                                     const char *operation) {
    const QJsonObject body = response.json();
    if (body.value(QStringLiteral("id")).toString().isEmpty()) {
        asyncSyncCompleted(QStringLiteral("Unexpected DriveItem status %1 (%2)")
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
        asyncSyncCompleted(localizedString(QStringLiteral("onedrive_item_refused")));
        return nullptr;
    }
    return item;
}

void OneDriveFileSynchronizer::fileNotFoundOnOneDrive(const QString &parentId) {
    setFailureIsPermanent(true);
    if (!m_fileInfo || keepChangesOfFileGoneFromCloud(goneFile()))
        m_service->deleteLocalFile(m_fileId, parentId);
    asyncSyncCompleted(m_service->provider()->fileNotFoundOnCloudError());
}

CloudFileGone OneDriveFileSynchronizer::goneFile() const {
    CloudFileGone gone;
    gone.provider = m_service->oneDriveProvider();
    gone.fileId = m_fileId;
    gone.cachePath = m_sourceFileExists ? m_sourceFile : QString();
    gone.extension = m_fileInfo->extension();
    gone.name = m_fileInfo->name();
    gone.changedHere = [service = m_service, info = m_fileInfo] {
        return info->isNew() || service->isLocallyChanged(*info);
    };
    return gone;
}

// ---- reading the item ----

void OneDriveFileSynchronizer::getMetadataFromOneDrive() {
    setState(OneDriveSyncState::ReadingItem);
    if (!m_fileInfo) {
        asyncSyncCompleted(QStringLiteral("Internal Error: _fileInfo is nil"));
        return;
    }
    if (OneDriveGraphClient *client = clientOrEnd())
        m_call = client->get(QStringLiteral("items/%1").arg(m_fileId),
                             answer(&OneDriveFileSynchronizer::metadataReplied));
}

void OneDriveFileSynchronizer::metadataReplied(const CloudHttpResponse &response) {
    if (handleError(response))
        return;
    if (response.status == 200) {
        const OneDriveMetadataPtr item = itemOf(response, "getMetadataFromOneDrive");
        if (!item)
            return;
        m_downloadedMetadata = item;
        if (item->deleted()) {
            fileNotFoundOnOneDrive(item->parentIdentifier());
            return;
        }
        m_service->fileInfo()->updateBrowsingInfoWithMetadata({item});
        if (item->name() != m_fileInfo->name())
            EditorInterfaces::mindMapRenamed(m_service->oneDriveProvider(), m_fileId, m_fileId);
        decide();
        return;
    }
    if (response.status == 404) {
        fileNotFoundOnOneDrive(m_fileInfo->parentId());
        return;
    }
    endWithStatus(response, "getMetadataFromOneDrive", QStringLiteral("Error, status = %1"));
}

void OneDriveFileSynchronizer::commitEditorsOfTheFile() {
    // The editors showing the file save their unsaved edits into its cached
    // copy first, so that those count as a local change; only an editor of
    // this file whose save failed holds the decision back.
    QStringList shownIds;
    for (EditorInterface *editor : EditorInterfaces::getEditorInterfaces()) {
        MindMapStorage *storage = editor->currentStorage();
        if (storage && storage->provider() == m_service->oneDriveProvider() &&
            sameText(storage->id(), m_fileId) && !shownIds.contains(storage->id()))
            shownIds << storage->id();
    }
    m_fileOpenInEditor = !shownIds.isEmpty();
    m_editorModified = false;
    for (const QString &shownId : std::as_const(shownIds))
        if (commitEditorsOfFile(m_service->oneDriveProvider(), shownId))
            m_editorModified = true;
}

void OneDriveFileSynchronizer::decide() {
    commitEditorsOfTheFile();
    const QString localMd5 = sourceMd5();
    const bool localChanged = !localMd5.isNull() && !m_fileInfo->md5Checksum().isEmpty() &&
                              !sameText(localMd5, m_fileInfo->md5Checksum());
    const bool remoteChanged =
        !m_fileInfo->cTag().isEmpty() && !sameText(m_fileInfo->cTag(), m_downloadedMetadata->cTag());
    if (remoteChanged && localChanged && cloudFileHoldsFingerprint(m_sourceFile, driveFingerprint())) {
        // The drive holds these very bytes: an upload whose record had not
        // reached the index yet (its write waits a moment to serve a run of
        // files). Recorded now; nothing to send, no conflict.
        m_service->fileInfo()->update(*m_downloadedMetadata, localMd5);
        m_service->folderCache()->updateFileMetadata(m_downloadedMetadata);
        setLocalCopyOnServer(m_fileId);
        asyncSyncCompleted(QString());
        return;
    }
    switch (CloudSyncDecision::decide(mode(), remoteChanged, localChanged, m_editorModified)) {
    case CloudSyncDecision::Action::Download:
        asyncDownloadFromOneDrive();
        return;
    case CloudSyncDecision::Action::ConflictCopy:
        later([this] { createConflictCopy(); });
        return;
    case CloudSyncDecision::Action::Upload:
        later([this] { uploadExistingFileToOneDrive(); });
        return;
    case CloudSyncDecision::Action::Nothing:
        if (!localMd5.isNull() && sameText(localMd5, m_fileInfo->md5Checksum()))
            setLocalCopyOnServer(m_fileId);
        asyncSyncCompleted(QString());
        return;
    }
}

// ---- downloading ----

void OneDriveFileSynchronizer::downloadNewFileFromOneDrive() {
    // Counts as busy: a second start must not replace the file under the request.
    setState(OneDriveSyncState::ReadingItem);
    if (OneDriveGraphClient *client = clientOrEnd())
        m_call = client->get(QStringLiteral("items/%1").arg(m_fileId),
                             answer(&OneDriveFileSynchronizer::newFileMetadataReplied));
}

void OneDriveFileSynchronizer::newFileMetadataReplied(const CloudHttpResponse &response) {
    if (handleError(response))
        return;
    if (response.status == 200) {
        const OneDriveMetadataPtr item = itemOf(response, "downloadNewFileFromOneDrive");
        if (!item)
            return;
        m_downloadedMetadata = item;
        if (item->deleted()) {
            fileNotFoundOnOneDrive(item->parentIdentifier());
            return;
        }
        auto fileInfo = std::make_shared<OneDriveFileInfoItem>(item->oneDriveId(), item->extension());
        if (item->isFolder() || !fileInfo->isValid()) {
            asyncSyncCompleted(localizedString(QStringLiteral("onedrive_item_refused")));
            return;
        }
        m_fileInfo = fileInfo;
        m_sourceFile = m_service->oneDriveProvider()->cacheFilePathForCacheFileInfo(fileInfo.get());
        asyncDownloadFromOneDrive();
        return;
    }
    if (response.status == 404) {
        fileNotFoundOnOneDrive(QString());
        return;
    }
    endWithStatus(response, "downloadNewFileFromOneDrive", QStringLiteral("Error, status = %1"));
}

void OneDriveFileSynchronizer::asyncDownloadFromOneDrive() {
    later([this] { downloadFromOneDrive(); });
}

void OneDriveFileSynchronizer::downloadFromOneDrive() {
    setState(OneDriveSyncState::Downloading);
    OneDriveGraphClient *client = clientOrEnd();
    if (!client)
        return;
    if (m_sourceFile.isEmpty() || !QDir().mkpath(QFileInfo(m_sourceFile).absolutePath())) {
        asyncSyncCompleted(operationText("Unable to write file (%1)", "downloadFromOneDrive"));
        return;
    }
    deleteTempFile();
    QString failure;
    m_tempFile = createCloudDownloadFile(m_service->paths(), QStringLiteral("quorvix-onedrive-"), &failure);
    if (m_tempFile.isNull()) {
        asyncSyncCompleted(failure);
        return;
    }
    const qint64 size = m_downloadedMetadata->size();
    m_call =
        client->downloadContent(m_downloadedMetadata->oneDriveId(), m_tempFile,
                                answer(&OneDriveFileSynchronizer::downloadReplied), {}, size > 0 ? size : -1);
}

void OneDriveFileSynchronizer::downloadReplied(const CloudHttpResponse &response) {
    if (handleError(response))
        return;
    if (response.status != 200) {
        endWithStatus(response, "downloadFromOneDrive", QStringLiteral("Error downloading, status = %1"));
        return;
    }
    if (QFileInfo(m_tempFile).size() <= 0) {
        asyncSyncCompleted(operationText("Empty file received (%1)", "downloadFromOneDrive"));
        return;
    }
    // Only the bytes the drive says the item holds take the cached copy's place.
    const QString mismatch = cloudDownloadMismatch(m_tempFile, driveFingerprint());
    if (!mismatch.isEmpty()) {
        deleteTempFile();
        asyncSyncCompleted(mismatch);
        return;
    }
    if (!replaceFileAtomically(m_tempFile, m_sourceFile)) {
        asyncSyncCompleted(operationText("Unable to write file (%1)", "downloadFromOneDrive"));
        return;
    }
    m_tempFile.clear();
    const QString md5 = md5HexStringOfFile(m_sourceFile);
    if (md5.isNull()) {
        asyncSyncCompleted(operationText("MD5 == nil (%1)", "downloadFromOneDrive"));
        return;
    }
    m_service->fileInfo()->update(*m_downloadedMetadata, md5);
    m_service->folderCache()->updateFileMetadata(m_downloadedMetadata);
    m_service->fileExternallyChanged(m_fileId);
    setLocalCopyOnServer(m_fileId);
    asyncSyncCompleted(QString());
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
    // A large file goes from a copy taken now, chunk by chunk.
    m_uploadBytes.clear();
    m_tempFile =
        m_sourceFile + QStringLiteral(".upload-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    if (!QFile::copy(m_sourceFile, m_tempFile))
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
        asyncSyncCompleted(operationText("Unable to read file (%1)", "upload"));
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
        m_call = client->send(request, answer(handler));
        return;
    }
    QPointer<QObject> context(m_context.get());
    m_call = OneDriveLargeFileUploadTask::create(
        client, sessionAddress, m_tempFile, sessionItem, ifMatch,
        [this, context, handler](const std::shared_ptr<OneDriveLargeFileUploadTask> &task,
                                 const CloudHttpResponse &failure) {
            if (!context)
                return;
            if (!task) {
                (this->*handler)(failure);
                return;
            }
            m_uploadTask = task;
            m_call = task->upload(answer(handler));
        });
}

void OneDriveFileSynchronizer::uploadNewFileToOneDrive() {
    setState(OneDriveSyncState::UploadingNewFile);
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
    if (handleError(response))
        return;
    if (response.status == 200 || response.status == 201) {
        const OneDriveMetadataPtr item = itemOf(response, "handleNewFileUploadCompleted");
        if (!item)
            return;
        m_downloadedMetadata = item;
        OneDriveProvider *provider = m_service->oneDriveProvider();
        const OneDriveFileInfoItem target(item->oneDriveId(), item->extension());
        const QString newPath = provider->cacheFilePathForCacheFileInfo(&target);
        QFile::remove(newPath);
        if (newPath.isEmpty() || !QDir().mkpath(QFileInfo(newPath).absolutePath()) ||
            std::rename(QFile::encodeName(m_sourceFile).constData(),
                        QFile::encodeName(newPath).constData()) != 0) {
            asyncSyncCompleted(QStringLiteral("Error moving New file in file system"));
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
        asyncSyncCompleted(QString());
        return;
    }
    if (response.status == 404) {
        // The folder it was made in is gone from the drive.
        fileNotFoundOnOneDrive(m_fileInfo->parentId());
        return;
    }
    endWithStatus(response, "handleNewFileUploadCompleted", QStringLiteral("Error, status = %1"));
}

void OneDriveFileSynchronizer::uploadExistingFileToOneDrive() {
    setState(OneDriveSyncState::UploadingExistingFile);
    // Only the version read in this run is replaced.
    const QByteArray eTag = m_downloadedMetadata ? m_downloadedMetadata->eTag().toUtf8() : QByteArray();
    upload(QStringLiteral("items/%1/content?@microsoft.graph.conflictBehavior=replace").arg(m_fileId),
           QStringLiteral("items/%1/createUploadSession").arg(m_fileId),
           {{QStringLiteral("@microsoft.graph.conflictBehavior"), QStringLiteral("replace")}}, eTag,
           &OneDriveFileSynchronizer::handleExistingFileUploadCompleted);
}

void OneDriveFileSynchronizer::handleExistingFileUploadCompleted(const CloudHttpResponse &response) {
    if (handleError(response))
        return;
    if (response.status == 200 || response.status == 201) {
        const OneDriveMetadataPtr item = itemOf(response, "handleExistingFileUploadCompleted");
        if (!item)
            return;
        m_downloadedMetadata = item;
        // Written with the rest of the index a moment later (one write for a
        // run of files): after a crash in between, the next pass finds these
        // bytes on the drive and records them then.
        m_service->fileInfo()->update(*item, m_uploadMd5);
        m_service->folderCache()->updateFileMetadata(item);
        setLocalCopyOnServer(m_fileId);
        asyncSyncCompleted(QString());
        return;
    }
    if (response.status == 412) {
        // Changed on the drive since it was read: both versions are kept.
        later([this] { createConflictCopy(); });
        return;
    }
    if (response.status == 404) {
        fileNotFoundOnOneDrive(m_fileInfo->parentId());
        return;
    }
    endWithStatus(response, "handleExistingFileUploadCompleted", QStringLiteral("Error, status = %1"));
}

// ---- both sides changed ----

void OneDriveFileSynchronizer::createConflictCopy() {
    OneDriveProvider *provider = m_service->oneDriveProvider();
    QString original = m_fileInfo->name();
    if (original.isEmpty() && m_downloadedMetadata)
        original = m_downloadedMetadata->name();
    const QString name = CloudSyncDecision::conflictCopyName(original);
    QFile file(m_sourceFile);
    const QByteArray data = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    const QString copyId =
        data.isNull() ? QString() : provider->createNewFile(name, m_fileInfo->parentId(), data);
    if (copyId.isEmpty()) {
        syncCompleted(QStringLiteral("Error: unable to create conflict copy \"%1\"").arg(name));
        return;
    }
    provider->changeFileId(m_fileId, copyId);
    // The next open or sync of the file fetches the drive's version.
    m_service->fileInfo()->remove(m_fileId);
    QFile::remove(m_sourceFile);
    m_service->highPrioritySynchronizeFile(copyId);
    if (m_fileOpenInEditor)
        FeedbackCenter::feedbackCenter().showEditorNotification(
            provider->synchronizationProgressString(), provider->synchronizationConflictCopyCreatedString(),
            FeedbackStateWarning);
    syncCompleted(QString());
}

} // namespace quorvix
