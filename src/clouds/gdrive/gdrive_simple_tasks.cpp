#include "clouds/gdrive/gdrive_simple_tasks.h"

#include <QJsonArray>
#include <QJsonObject>

#include "clouds/gdrive/gdrive.h"
#include "clouds/gdrive/gdrive_client.h"
#include "clouds/gdrive/gdrive_file_info_cache.h"
#include "clouds/gdrive/gdrive_folder_cache.h"
#include "clouds/gdrive/gdrive_metadata.h"
#include "clouds/gdrive/gdrive_provider.h"
#include "clouds/kit/cloud_id_drive_commands.h"
#include "platform/string_table.h"
#include "store/editor_interfaces.h"

namespace quorvix {

GDriveSimpleTasks::GDriveSimpleTasks(GDrive *service, CloudTaskCompletedDelegate *delegate)
    : m_service(service), m_delegate(delegate) {}

GDriveSimpleTasks::~GDriveSimpleTasks() {
    cancel();
}

void GDriveSimpleTasks::cancel() {
    m_cancelled = true;
    m_serviceTicket.cancel();
    m_serviceTicket = CloudHttpCall();
    CloudTask::cancel();
}

QString GDriveSimpleTasks::errorMessage(const GDriveError &error) {
    const CloudHttpResponse &response = error.foundationError();
    if (GDriveError::isThrottledResponse(response) || response.error == CloudHttpErrorKind::ServerError)
        return localizedString(QStringLiteral("gdrive_try_again_later"));
    return GDriveError::getDefaultErrorMessage(error);
}

void GDriveSimpleTasks::taskCompletedWithError(const QString &title, const QString &message) {
    if (std::exchange(m_reported, true))
        return;
    showCloudTaskFailure(title, message, m_service->gdriveProvider()->iconImage(), true);
    if (m_delegate)
        m_delegate->cloudTaskCompleted(this);
}

void GDriveSimpleTasks::taskCompleted() {
    if (std::exchange(m_reported, true))
        return;
    if (m_delegate)
        m_delegate->cloudTaskCompleted(this);
}

void GDriveSimpleTasks::addInformation(const QString &title, const QString &message) {
    logCloudTaskSuccess(title, message, m_service->gdriveProvider()->iconImage());
}

bool GDriveSimpleTasks::performSanityCheckWithNetwork(bool networkNeeded, const QString &errorTitle) {
    if (busy())
        return false;
    if (!m_service->isInitialized()) {
        taskCompletedWithError(errorTitle, m_service->gdriveProvider()->cloudDisconnectedStateString());
        return false;
    }
    if (networkNeeded && !m_service->networkAvailable()) {
        taskCompletedWithError(errorTitle, localizedString(QStringLiteral("no_network_available")));
        return false;
    }
    return true;
}

bool GDriveSimpleTasks::startOnItem(const CloudCommandTexts &texts, bool networkFirst, const QString &fileId,
                                    bool isFolder,
                                    const std::function<void(const GDriveFileInfoItemPtr &)> &local) {
    const QString errorTitle = texts.failureTitle(*m_service->gdriveProvider());
    if (!performSanityCheckWithNetwork(networkFirst, errorTitle))
        return false;
    if (const GDriveFileInfoItemPtr record = neverUploadedFile(m_service->fileInfo(), fileId, isFolder)) {
        local(record);
        taskCompleted();
        return false;
    }
    if (!m_service->networkAvailable()) {
        taskCompletedWithError(errorTitle, localizedString(QStringLiteral("no_network_available")));
        return false;
    }
    setProgress(texts.progress());
    return true;
}

QString GDriveSimpleTasks::itemGone(const QString &fileId, bool isFolder, const QString &parentFolderId) {
    return forgetCloudItemGone(
        *m_service->gdriveProvider(), m_service->fileInfo(), fileId, isFolder,
        [&] {
            m_service->folderCache()->folderDeleted(fileId);
            m_service->dispatchFolderChanged(parentFolderId);
        },
        [&] { m_service->deleteLocalFile(fileId, parentFolderId); });
}

void GDriveSimpleTasks::answered() {
    m_serviceTicket = CloudHttpCall();
    setProgress(QString());
}

// ---- add a folder ----

void GDriveSimpleTasks::addFolder(const QString &name, const QString &parentFolderId) {
    GDriveProvider *provider = m_service->gdriveProvider();
    const QString errorTitle = provider->createFolderOnCloudError();
    if (!performSanityCheckWithNetwork(true, errorTitle))
        return;
    const QString folderName = m_service->uniqueFolderName(name, parentFolderId);
    setProgress(CloudAddFolderTexts.progress());
    const QJsonObject file{{QStringLiteral("name"), folderName},
                           {QStringLiteral("mimeType"), GDriveMetadata::FolderMimeType},
                           {QStringLiteral("parents"), QJsonArray{parentFolderId}}};
    m_serviceTicket = m_service->driveClient()->createFile(
        file, QString(), QString(), GDriveClient::FolderFields,
        [this, parentFolderId, errorTitle](const QJsonObject &answer, const GDriveError &error) {
            if (m_cancelled)
                return;
            answered();
            if (!error.isNull()) {
                taskCompletedWithError(errorTitle, errorMessage(error));
                return;
            }
            GDriveMetadata metadata = GDriveMetadata::fromDriveFile(answer);
            followCloudFolderAdded(m_service, metadata, parentFolderId);
            QString path = m_service->folderCache()->buildFolderPathDisplayName(metadata.gdriveId());
            if (path.isEmpty())
                path = metadata.name();
            addInformation(m_service->gdriveProvider()->createFolderOnCloudSuccessString(), path);
            taskCompleted();
        });
}

// ---- rename ----

void GDriveSimpleTasks::renameFile(const QString &fileId, bool isFolder, const QString &newName,
                                   const QString &parentFolderId) {
    const QString errorTitle = m_service->gdriveProvider()->renameOnCloudError();
    if (!startOnItem(CloudRenameTexts, false, fileId, isFolder, [&](const GDriveFileInfoItemPtr &record) {
            // Never uploaded: the name goes up with the first upload.
            m_service->fileInfo()->updateBrowsingInfoWithMetadata(
                {neverUploadedFileAs<GDriveMetadata>(*record, fileId, newName, record->parentId())});
            m_service->dispatchFolderChanged(parentFolderId);
            EditorInterfaces::mindMapRenamed(m_service->gdriveProvider(), fileId, fileId);
        }))
        return;
    m_serviceTicket = m_service->driveClient()->updateFile(
        fileId, QJsonObject{{QStringLiteral("name"), newName}}, {},
        isFolder ? GDriveClient::FolderFields : GDriveClient::FileFields,
        [this, fileId, isFolder, newName, parentFolderId, errorTitle](const QJsonObject &answer,
                                                                      const GDriveError &error) {
            if (m_cancelled)
                return;
            answered();
            GDriveProvider *provider = m_service->gdriveProvider();
            if (!error.isNull()) {
                if (error.is404Error()) {
                    taskCompletedWithError(errorTitle, itemGone(fileId, isFolder, parentFolderId));
                    return;
                }
                taskCompletedWithError(errorTitle, errorMessage(error));
                return;
            }
            const GDriveMetadata metadata = GDriveMetadata::fromDriveFile(answer);
            followCloudItemChange(
                m_service, provider, metadata, metadata, fileId, fileId, isFolder,
                [&metadata](GDriveFolderCache *folders) { folders->updateFileMetadata(metadata); });
            addInformation(provider->renameOnCloudSuccessString(), newName);
            m_service->dispatchFolderChanged(parentFolderId);
            taskCompleted();
        });
}

// ---- move to the trash ----

void GDriveSimpleTasks::deleteFile(const QString &fileId, bool isFolder, const QString &parentFolderId) {
    const QString errorTitle = m_service->gdriveProvider()->deleteFromCloudErrorString();
    if (!startOnItem(CloudDeleteTexts, false, fileId, isFolder, [&](const GDriveFileInfoItemPtr &record) {
            m_service->deleteLocalFile(fileId, record->parentId());
        }))
        return;
    m_serviceTicket = m_service->driveClient()->updateFile(
        fileId, QJsonObject{{QStringLiteral("trashed"), true}}, {},
        isFolder ? GDriveClient::FolderFields : GDriveClient::FileFields,
        [this, fileId, isFolder, parentFolderId, errorTitle](const QJsonObject &, const GDriveError &error) {
            if (m_cancelled)
                return;
            answered();
            // A 404 counts as success: the item is gone either way.
            if (!error.isNull() && !error.is404Error()) {
                taskCompletedWithError(errorTitle, errorMessage(error));
                return;
            }
            GDrive *service = m_service;
            forgetDeletedCloudItem(
                service, service->gdriveProvider(), fileId, isFolder, parentFolderId, false,
                [service](const QString &id) { service->highPrioritySynchronizeFile(id); });
            addInformation(m_service->gdriveProvider()->deleteFromCloudSuccessString(), QString());
            taskCompleted();
        });
}

// ---- move ----

void GDriveSimpleTasks::moveFile(const QString &fileId, bool isFolder, const QString &fromFolder,
                                 const QString &toFolder) {
    if (!startOnItem(CloudMoveTexts, true, fileId, isFolder, [&](const GDriveFileInfoItemPtr &record) {
            // Never uploaded: the folder goes up with the first upload; both listings and the
            // open editors learn of the move now, as after a rename.
            m_service->fileInfo()->update(
                neverUploadedFileAs<GDriveMetadata>(*record, fileId, record->name(), toFolder));
            m_service->dispatchFolderChanged(fromFolder);
            m_service->dispatchFolderChanged(toFolder);
            EditorInterfaces::mindMapRenamed(m_service->gdriveProvider(), fileId, fileId);
        }))
        return;
    m_serviceTicket = m_service->driveClient()->getFile(
        fileId, QStringLiteral("parents"),
        [this, fileId, isFolder, fromFolder, toFolder](const QJsonObject &answer, const GDriveError &error) {
            if (m_cancelled)
                return;
            m_serviceTicket = CloudHttpCall();
            if (!error.isNull()) {
                answered();
                handleMoveError(fileId, isFolder, fromFolder, error);
                return;
            }
            QStringList parents;
            for (const QJsonValue &parent : answer.value(QStringLiteral("parents")).toArray())
                parents << parent.toString();
            sendMove(fileId, isFolder, fromFolder, toFolder, parents);
        });
}

void GDriveSimpleTasks::sendMove(const QString &fileId, bool isFolder, const QString &fromFolder,
                                 const QString &toFolder, const QStringList &parents) {
    QList<QPair<QString, QString>> parameters{{QStringLiteral("addParents"), toFolder}};
    if (!parents.isEmpty())
        parameters.append({QStringLiteral("removeParents"), parents.join(QLatin1Char(','))});
    parameters.append({QStringLiteral("enforceSingleParent"), QStringLiteral("true")});
    m_serviceTicket = m_service->driveClient()->updateFile(
        fileId, QJsonObject(), parameters, isFolder ? GDriveClient::FolderFields : GDriveClient::FileFields,
        [this, fileId, isFolder, fromFolder, toFolder](const QJsonObject &answer, const GDriveError &error) {
            if (m_cancelled)
                return;
            answered();
            if (!error.isNull()) {
                handleMoveError(fileId, isFolder, fromFolder, error);
                return;
            }
            GDriveMetadata metadata = GDriveMetadata::fromDriveFile(answer);
            if (metadata.parentIdentifier().isEmpty())
                metadata.setParentIdentifier(toFolder);
            GDriveProvider *provider = m_service->gdriveProvider();
            followCloudItemChange(
                m_service, provider, metadata, metadata, fileId, fileId, isFolder,
                [&](GDriveFolderCache *folders) { folders->fileMoved(metadata, fromFolder); });
            m_service->dispatchFolderChanged(fromFolder);
            m_service->dispatchFolderChanged(toFolder);
            addInformation(provider->moveOnCloudSuccessString(), metadata.name());
            taskCompleted();
        });
}

void GDriveSimpleTasks::handleMoveError(const QString &fileId, bool isFolder, const QString &parentFolder,
                                        const GDriveError &error) {
    GDriveProvider *provider = m_service->gdriveProvider();
    const QString errorTitle = provider->moveOnCloudError();
    if (error.code() == 400) {
        taskCompletedWithError(errorTitle,
                               localizedString(isFolder ? QStringLiteral("explorer_unable_to_move_folder")
                                                        : QStringLiteral("explorer_unable_to_move_file")));
        return;
    }
    if (error.is404Error()) {
        taskCompletedWithError(errorTitle, itemGone(fileId, isFolder, parentFolder));
        return;
    }
    taskCompletedWithError(errorTitle, errorMessage(error));
}

} // namespace quorvix
