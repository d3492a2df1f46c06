#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

#include "clouds/http/cloud_http_request.h"
#include "clouds/kit/cloud_id_drive_task.h"
#include "store/cloud/cloud_task.h"

namespace quorvix {

class CloudTaskCompletedDelegate;
class OneDrive;
class OneDriveFolderCache;
class OneDriveMetadata;

// The base of the four tasks that change the drive's structure on the user's
// command (move, rename, delete, new folder). A task sends one Graph request,
// changes the local caches only after the drive confirmed, posts the
// folder-changed notification for the folders whose listing changed and
// reports once: an error as an editor notification under the task's error
// title, a success as a logged feedback item on the event loop, then the
// delegate's cloudTaskCompleted. Files never uploaded ("/new/" ids) are
// handled locally without any request. A cancelled task reports nothing; an
// answer that was already on its way still updates the caches. Main thread only.
class OneDriveTask : public CloudIdDriveTask<OneDrive>, public std::enable_shared_from_this<OneDriveTask> {
public:
    OneDriveTask(OneDrive *service, CloudTaskCompletedDelegate *delegate);
    ~OneDriveTask() override;

protected:
    // Signed in with a client, on line; otherwise the task has ended with the
    // error (`soon`: a signed-out one on the event loop).
    bool checkReady(bool soon = false);
    // Sends the request. A success status (one of `okStatuses`) goes to `onSuccess`
    // with the answered item (null when `needsItem` is false or no body was
    // expected); a refused status first runs `onRefused` (may be empty). Every
    // ending but a success reports the error.
    void sendRequest(CloudHttpRequest request, QList<int> okStatuses, bool needsItem,
                     std::function<void(const std::shared_ptr<OneDriveMetadata> &item)> onSuccess,
                     std::function<void()> onRefused = {});
    // A move or a rename: what the PATCH changes and how the caches follow.
    struct ItemChange {
        QJsonObject members;
        // A never-uploaded file's new name and folder (none: as they are);
        // it changes here only, without a request.
        std::optional<QString> localName;
        std::optional<QString> localParent;
        // The parent of an answered item that names none.
        QString answerParent;
        // The folders whose listings change; after a refused request the first is refreshed.
        QStringList changedFolders;
        // A signed-out service reports on the event loop.
        bool deferDisconnected = false;
        // The folder cache's part for a file (folders are updated from the answer).
        std::function<void(OneDriveFolderCache *, const std::shared_ptr<OneDriveMetadata> &)> fileChanged;
    };
    void changeItem(const QString &id, bool isFolder, const ItemChange &change);

private:
    // The delegate may let the task go; it is kept until the call has returned.
    void tellDelegate() override;
};

class OneDriveMoveTask : public CloudCommandTask<OneDriveTask, CloudMoveTexts> {
public:
    using CloudCommandTask::CloudCommandTask;
    void moveFile(const QString &id, bool isFolder, const QString &fromFolder, const QString &toFolder);
};

class OneDriveRenameTask : public CloudCommandTask<OneDriveTask, CloudRenameTexts> {
public:
    using CloudCommandTask::CloudCommandTask;
    void renameFile(const QString &id, bool isFolder, const QString &newName, const QString &parentFolderId);
};

class OneDriveDeleteTask : public CloudCommandTask<OneDriveTask, CloudDeleteTexts> {
public:
    using CloudCommandTask::CloudCommandTask;
    void deleteFile(const QString &id, bool isFolder, const QString &parentFolderId);
};

class OneDriveAddFolderTask : public CloudCommandTask<OneDriveTask, CloudAddFolderTexts> {
public:
    using CloudCommandTask::CloudCommandTask;
    // The folder gets a name free in the parent's cached listing ("Plans (1)").
    void addFolder(const QString &name, const QString &parentFolderId);
};

} // namespace quorvix
