/*
 * Sends the user's move, rename, delete and new-folder commands to the drive as Graph requests and
 * carries the answers into the local caches. Move and rename differ only in the ItemChange they
 * fill in and share one path, which settles a never-uploaded file locally and otherwise sends a
 * PATCH; delete has its own start on an item, and a new folder needs just the readiness check. The
 * requests all end in sendRequest, whose callback sorts the answer into no reply, refusal,
 * unusable body or success. On success the caches are updated before the task reports.
 */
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

// Starts from the type annotation and copies the members over it, so a rename to "Plans" gives the
// annotation plus "name": "Plans". A member with the same key as the annotation would replace it.
QJsonObject driveItemBody(const QJsonObject &members) {
    QJsonObject body{{QStringLiteral("@odata.type"), QStringLiteral("#microsoft.graph.driveItem")}};
    for (auto it = members.begin(); it != members.end(); ++it)
        body.insert(it.key(), it.value());
    return body;
}

CloudHttpRequest jsonRequest(OneDriveGraphClient *client, const QByteArray &method, const QString &relative,
                             const QJsonObject &members) {
    CloudHttpRequest request = CloudHttpRequest::json(client->address(relative), driveItemBody(members));
    // json() is given no method, so the verb is set afterwards: PATCH for a change, POST for a new
    // folder.
    request.method = method;
    request.setHeader(QByteArrayLiteral("Content-Type"), QByteArrayLiteral("application/json"));
    return request;
}

// Item ids are letters, digits and "!"; anything else is encoded before it goes into an address.
QString encodedId(const QString &id) {
    // A "/" in an id becomes "%2F" and cannot add a path segment, while "AB!12" passes unchanged.
    // The encoded form is plain ASCII, so fromLatin1 loses nothing.
    return QString::fromLatin1(QUrl::toPercentEncoding(id, QByteArrayLiteral("!")));
}

} // namespace

OneDriveTask::OneDriveTask(OneDrive *service, CloudTaskCompletedDelegate *delegate)
    : CloudIdDriveTask(service, delegate, {.reportsSuccessLater = true}) {}

OneDriveTask::~OneDriveTask() {
    // No shared_ptr owns the task any more, so shared_from_this() would throw in anything run from
    // here.
    CloudIdDriveTask::cancel();
}

void OneDriveTask::tellDelegate() {
    const auto self = shared_from_this();
    CloudIdDriveTask::tellDelegate();
}

// Must pass before sendRequest, which uses httpClient() without testing it.
bool OneDriveTask::checkReady(bool soon) {
    return endUnlessReady(service()->isInitialized() && service()->httpClient(), soon);
}

void OneDriveTask::sendRequest(CloudHttpRequest request, QList<int> okStatuses, bool needsItem,
                               std::function<void(const OneDriveMetadataPtr &item)> onSuccess,
                               std::function<void()> onRefused) {
    setBusy(true);
    // The answer is handled even after a cancel (the caches follow the
    // drive); the task stays alive until then.
    const auto self = shared_from_this();
    // The callback holds the service as a plain pointer, so the service has to outlive the
    // request.
    OneDrive *service = this->service();
    service->httpClient()->send(std::move(request), [self, service, okStatuses, needsItem, onSuccess,
                                                     onRefused](const CloudHttpResponse &response) {
        // Cleared before the answer is sorted, so no ending leaves the task busy.
        self->setBusy(false);
        // Status 0 means that no HTTP answer came. Nothing is known about the drive's state then,
        // so onRefused is not run.
        if (response.status == 0) {
            service->checkAuthorizationError(response);
            self->failed(response.errorText);
            return;
        }
        if (!okStatuses.contains(response.status)) {
            if (onRefused)
                onRefused();
            // Too many requests (429) and service unavailable (503) pass with time, so the user is
            // asked to try later; a 409, say, is reported as "status = 409".
            if (response.status == 429 || response.status == 503)
                self->failed(localizedString(QStringLiteral("onedrive_try_again_later")));
            else
                self->failed(QStringLiteral("status = %1").arg(response.status));
            return;
        }
        OneDriveMetadataPtr item;
        // An empty body or one without an "id" leaves the item null and ends the task as failed,
        // even though the status was a success. With needsItem set, onSuccess can therefore use
        // the item without a null test.
        if (needsItem) {
            const QJsonObject json = response.json();
            if (!json.value(QStringLiteral("id")).toString().isEmpty())
                item = OneDriveMetadata::fromDriveItem(json);
            if (!item) {
                self->failed(
                    QStringLiteral("Unexpected result in metadata (%1)")
                        .arg(QLatin1String(self->texts().operation)));
                return;
            }
        }
        onSuccess(item);
        self->succeeded();
    });
}

// ---- move ----

void OneDriveTask::changeItem(const QString &id, bool isFolder, const ItemChange &change) {
    OneDrive *drive = service();
    const QStringList folders = change.changedFolders;
    // A move sets just localParent and a rename just localName; value_or keeps the entry's present
    // value for the other.
    const auto local = [&](const OneDriveFileInfoItemPtr &entry) {
        // Never uploaded: its first upload takes the new name and folder.
        followNeverUploadedChange<OneDriveMetadata>(
            entry, id, change.localName.value_or(entry->name()), change.localParent.value_or(entry->parentId()),
            folders, [drive](const OneDriveMetadata &metadata) {
                drive->fileInfo()->updateBrowsingInfoWithMetadata({std::make_shared<OneDriveMetadata>(metadata)});
            });
    };
    if (!startOnItem<OneDriveFileInfoItemPtr>(id, isFolder, false, local,
                                              [&] { return checkReady(change.deferDisconnected); },
                                              change.deferDisconnected))
        return;
    // The answer comes after the caller's temporary ItemChange is gone, so the callbacks copy what
    // they need from it instead of referring to it.
    sendRequest(
        jsonRequest(drive->httpClient(), QByteArrayLiteral("PATCH"), QStringLiteral("items/%1").arg(encodedId(id)),
                    change.members),
        {200, 201}, true,
        [drive, id, isFolder, folders, answerParent = change.answerParent,
         fileChanged = change.fileChanged](const OneDriveMetadataPtr &item) {
            // Filled in before the caches follow, so that they see an item with a parent: the
            // target folder after a move, the unchanged folder after a rename.
            if (item->parentIdentifier().isEmpty())
                item->setParentIdentifier(answerParent);
            followCloudItemChange(drive, drive->oneDriveProvider(), *item, item, id, item->oneDriveId(),
                                  isFolder, [&](OneDriveFolderCache *cache) { fileChanged(cache, item); });
            // Announced after the caches have changed, so listeners find the new state; a move
            // from A to B announces A, then B.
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
                    // By now the item carries its new parent, so the folder it left has to be
                    // handed over separately.
                    folders->fileMoved(item, fromFolder);
                }});
}

// ---- rename ----

void OneDriveRenameTask::renameFile(const QString &id, bool isFolder, const QString &newName,
                                    const QString &parentFolderId) {
    // With localParent unset, a never-uploaded file stays in its folder and takes only the new
    // name.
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
    // A never-uploaded file is deleted under the parent its own entry records, not under
    // parentFolderId.
    if (!startOnItem<OneDriveFileInfoItemPtr>(
            id, isFolder, false,
            [&](const OneDriveFileInfoItemPtr &entry) { drive->deleteLocalFile(id, entry->parentId()); },
            [this] { return checkReady(); }))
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
                                               // With drive as the context object, Qt drops the
                                               // call if the service is destroyed before the delay
                                               // is over.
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
    // The name sent can differ from the one asked for, so the caches follow the answered item and
    // not the name argument.
    const QString sentName = drive->uniqueFolderName(name, parentFolderId);
    // The empty "folder" object is what makes Graph create a folder under the parent's children.
    sendRequest(
        jsonRequest(drive->httpClient(), QByteArrayLiteral("POST"),
                    QStringLiteral("items/%1/children").arg(encodedId(parentFolderId)),
                    {{QStringLiteral("name"), sentName}, {QStringLiteral("folder"), QJsonObject()}}),
        {200, 201}, true,
        [drive, parentFolderId](const OneDriveMetadataPtr &item) { followCloudFolderAdded(drive, *item, parentFolderId); });
}

} // namespace quorvix
