#include "clouds/onedrive/onedrive_tasks.h"

#include <QFileInfo>
#include <QJsonObject>
#include <QTimer>

#include "clouds/kit/cloud_id_drive_commands.h"
#include "clouds/onedrive/onedrive.h"
#include "clouds/onedrive/onedrive_file_info_cache.h"
#include "clouds/onedrive/onedrive_folder_cache.h"
#include "clouds/onedrive/onedrive_graph_client.h"
#include "clouds/onedrive/onedrive_metadata.h"
#include "clouds/onedrive/onedrive_provider.h"
#include "platform/string_table.h"
#include "store/cloud/cloud_service.h"
#include "store/editor_interfaces.h"

namespace quorvix {

namespace {

QJsonObject driveItemBody(const QJsonObject &members) {
    QJsonObject body{{QStringLiteral("@odata.type"), QStringLiteral("#microsoft.graph.driveItem")}};
    for (auto it = members.begin(); it != members.end(); ++it)
        body.insert(it.key(), it.value());
    return body;
}

CloudHttpRequest jsonRequest(OneDriveGraphClient *client, const QByteArray &method, const QString &relative,
                             const QJsonObject &members) {
    CloudHttpRequest request = CloudHttpRequest::json(client->address(relative), driveItemBody(members));
    request.method = method;
    request.setHeader(QByteArrayLiteral("Content-Type"), QByteArrayLiteral("application/json"));
    return request;
}

// Item ids are letters, digits and "!"; anything else is encoded before it goes into an address.
QString encodedId(const QString &id) {
    return QString::fromLatin1(QUrl::toPercentEncoding(id, QByteArrayLiteral("!")));
}

} // namespace

OneDriveTask::OneDriveTask(OneDrive *service, CloudTaskCompletedDelegate *delegate)
    : m_service(service), m_delegate(delegate) {}

OneDriveTask::~OneDriveTask() {
    m_delegate = nullptr;
    CloudTask::cancel();
}

void OneDriveTask::cancel() {
    m_life.renew();
    m_delegate = nullptr;
    CloudTask::cancel();
}

void OneDriveTask::defer(std::function<void()> step) {
    m_life.later(ReportDelayMs, std::move(step));
}

QString OneDriveTask::errorTitle() const {
    return texts().failureTitle(*m_service->oneDriveProvider());
}

QString OneDriveTask::successTitle() const {
    return texts().successTitle(*m_service->oneDriveProvider());
}

void OneDriveTask::taskCompletedWithError(const QString &error) {
    if (isCancelled())
        return;
    OneDriveProvider *provider = m_service->oneDriveProvider();
    showCloudTaskFailure(errorTitle(), error, provider ? provider->iconImage() : QImage(), false);
    // The delegate may let the task go; keep it until this call has returned.
    const auto self = shared_from_this();
    m_delegate->cloudTaskCompleted(this);
}

void OneDriveTask::asyncTaskCompletedWithError(const QString &error) {
    defer([this, error] { taskCompletedWithError(error); });
}

void OneDriveTask::delayedTaskCompleted() {
    if (isCancelled())
        return;
    OneDriveProvider *provider = m_service->oneDriveProvider();
    logCloudTaskSuccess(successTitle(), QString(), provider ? provider->iconImage() : QImage());
    const auto self = shared_from_this();
    m_delegate->cloudTaskCompleted(this);
}

void OneDriveTask::completedLocally() {
    if (isCancelled())
        return;
    const auto self = shared_from_this();
    m_delegate->cloudTaskCompleted(this);
}

bool OneDriveTask::checkReady(bool deferDisconnected) {
    if (!m_service->isInitialized() || !m_service->httpClient()) {
        const QString text = m_service->oneDriveProvider()->cloudDisconnectedStateString();
        if (deferDisconnected)
            asyncTaskCompletedWithError(text);
        else
            taskCompletedWithError(text);
        return false;
    }
    if (!m_service->networkAvailable()) {
        taskCompletedWithError(localizedString(QStringLiteral("no_network_available")));
        return false;
    }
    return true;
}

void OneDriveTask::sendRequest(CloudHttpRequest request, QList<int> okStatuses, bool needsItem,
                               std::function<void(const OneDriveMetadataPtr &item)> onSuccess,
                               std::function<void()> onRefused) {
    setBusy(true);
    // The answer is handled even after a cancel (the caches follow the
    // drive); the task stays alive until then.
    const auto self = shared_from_this();
    OneDrive *service = m_service;
    service->httpClient()->send(std::move(request), [self, service, okStatuses, needsItem, onSuccess,
                                                     onRefused](const CloudHttpResponse &response) {
        self->setBusy(false);
        if (response.status == 0) {
            service->checkAuthorizationError(response);
            self->taskCompletedWithError(response.errorText);
            return;
        }
        if (!okStatuses.contains(response.status)) {
            if (onRefused)
                onRefused();
            if (response.status == 429 || response.status == 503)
                self->taskCompletedWithError(localizedString(QStringLiteral("onedrive_try_again_later")));
            else
                self->taskCompletedWithError(QStringLiteral("status = %1").arg(response.status));
            return;
        }
        OneDriveMetadataPtr item;
        if (needsItem) {
            const QJsonObject json = response.json();
            if (!json.value(QStringLiteral("id")).toString().isEmpty())
                item = OneDriveMetadata::fromDriveItem(json);
            if (!item) {
                self->taskCompletedWithError(
                    QStringLiteral("Unexpected result in metadata (%1)")
                        .arg(QLatin1String(self->texts().operation)));
                return;
            }
        }
        onSuccess(item);
        self->defer([self] { self->delayedTaskCompleted(); });
    });
}

// ---- move ----

void OneDriveTask::changeItem(const QString &id, bool isFolder, const ItemChange &change) {
    OneDrive *drive = service();
    OneDriveProvider *provider = drive->oneDriveProvider();
    if (!drive->isInitialized()) {
        if (change.deferDisconnected)
            asyncTaskCompletedWithError(provider->cloudDisconnectedStateString());
        else
            taskCompletedWithError(provider->cloudDisconnectedStateString());
        return;
    }
    const QStringList folders = change.changedFolders;
    if (const OneDriveFileInfoItemPtr entry = neverUploadedFile(drive->fileInfo(), id, isFolder)) {
        // Never uploaded: its first upload takes the new name and folder.
        drive->fileInfo()->updateBrowsingInfoWithMetadata({std::make_shared<OneDriveMetadata>(
            neverUploadedFileAs<OneDriveMetadata>(*entry, entry->oneDriveId(), change.localName.value_or(entry->name()),
                                                  change.localParent.value_or(entry->parentId())))});
        for (const QString &folder : folders)
            drive->dispatchFolderChanged(folder);
        EditorInterfaces::mindMapRenamed(provider, id, id);
        completedLocally();
        return;
    }
    if (!checkReady(change.deferDisconnected))
        return;
    sendRequest(
        jsonRequest(drive->httpClient(), QByteArrayLiteral("PATCH"), QStringLiteral("items/%1").arg(encodedId(id)),
                    change.members),
        {200, 201}, true,
        [drive, id, isFolder, folders, answerParent = change.answerParent,
         fileChanged = change.fileChanged](const OneDriveMetadataPtr &item) {
            if (item->parentIdentifier().isEmpty())
                item->setParentIdentifier(answerParent);
            followCloudItemChange(drive, drive->oneDriveProvider(), *item, item, id, item->oneDriveId(),
                                  isFolder, [&](OneDriveFolderCache *cache) { fileChanged(cache, item); });
            for (const QString &folder : folders)
                drive->dispatchFolderChanged(folder);
        },
        [drive, refreshed = folders.first()] { drive->dispatchFolderChanged(refreshed); });
}

void OneDriveMoveTask::moveFile(const QString &id, bool isFolder, const QString &fromFolder,
                                const QString &toFolder) {
    changeItem(id, isFolder,
               {.members = {{QStringLiteral("parentReference"), QJsonObject{{QStringLiteral("id"), toFolder}}}},
                .localParent = toFolder,
                .answerParent = toFolder,
                .changedFolders = {fromFolder, toFolder},
                .fileChanged = [fromFolder](OneDriveFolderCache *folders, const OneDriveMetadataPtr &item) {
                    folders->fileMoved(item, fromFolder);
                }});
}

// ---- rename ----

void OneDriveRenameTask::renameFile(const QString &id, bool isFolder, const QString &newName,
                                    const QString &parentFolderId) {
    changeItem(id, isFolder,
               {.members = {{QStringLiteral("name"), newName}},
                .localName = newName,
                .answerParent = parentFolderId,
                .changedFolders = {parentFolderId},
                .deferDisconnected = true,
                .fileChanged = [](OneDriveFolderCache *folders, const OneDriveMetadataPtr &item) {
                    folders->updateFileMetadata(item);
                }});
}

// ---- delete ----

void OneDriveDeleteTask::deleteFile(const QString &id, bool isFolder, const QString &parentFolderId) {
    OneDrive *drive = service();
    if (!drive->isInitialized()) {
        taskCompletedWithError(drive->oneDriveProvider()->cloudDisconnectedStateString());
        return;
    }
    if (const OneDriveFileInfoItemPtr entry = neverUploadedFile(drive->fileInfo(), id, isFolder)) {
        drive->deleteLocalFile(id, entry->parentId());
        completedLocally();
        return;
    }
    if (!checkReady())
        return;
    CloudHttpRequest request;
    request.method = QByteArrayLiteral("DELETE");
    request.url = drive->httpClient()->address(QStringLiteral("items/%1").arg(encodedId(id)));
    // A 404 says the item is already gone, which is what was asked. A map
    // that may have lain in a deleted folder is checked at once: the
    // synchroniser finds the file gone and removes it.
    sendRequest(std::move(request), {200, 204, 404}, false,
                [drive, id, isFolder, parentFolderId](const OneDriveMetadataPtr &) {
                    forgetDeletedCloudItem(drive, drive->oneDriveProvider(), id, isFolder, parentFolderId,
                                           true, [drive](const QString &mapId) {
                                               QTimer::singleShot(ReportDelayMs, drive, [drive, mapId] {
                                                   drive->highPrioritySynchronizeFile(mapId);
                                               });
                                           });
                });
}

// ---- add folder ----

void OneDriveAddFolderTask::addFolder(const QString &name, const QString &parentFolderId) {
    OneDrive *drive = service();
    if (!checkReady())
        return;
    m_sentName = drive->uniqueFolderName(name, parentFolderId);
    sendRequest(
        jsonRequest(drive->httpClient(), QByteArrayLiteral("POST"),
                    QStringLiteral("items/%1/children").arg(encodedId(parentFolderId)),
                    {{QStringLiteral("name"), m_sentName}, {QStringLiteral("folder"), QJsonObject()}}),
        {200, 201}, true,
        [drive, parentFolderId](const OneDriveMetadataPtr &item) { followCloudFolderAdded(drive, *item, parentFolderId); });
}

} // namespace quorvix
