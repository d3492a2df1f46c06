#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include "clouds/kit/cloud_path_commands.h"
#include "clouds/webdav/webdav_request_manager.h"

namespace quorvix {

class WebDAVCloud;

// Where the WebDAV services answer the folder commands differently.
struct WebDAVCommandRules {
    // MKCOL answering 405 (the folder exists) counts as success.
    bool existingFolderIsSuccess;
    // DELETE answering 404 (already gone) counts as success.
    bool missingIsSuccess;
    // Whether the target exists is asked before the MOVE.
    bool checksTargetFirst;
    // The statuses of a failed MOVE that give the "(status) …" message.
    QList<int> reportedMoveStatuses;
    // A source the server no longer has is forgotten here.
    bool forgetsMissingSource;
    // The source's folder is refreshed after a failed move.
    bool refreshesAfterFailure;
};

// The base of a WebDAV service's user tasks (new folder, delete, move): one
// command each, reported to the service with cloudTaskCompleted() exactly
// once unless cancelled. The service is the delegate (not owned); once it is
// gone, or after cancel(), the task is silent.
class WebDAVUserTask : public QObject, public CloudStatefulCommandTask<CloudTask, QPointer<WebDAVCloud>> {
public:
    explicit WebDAVUserTask(WebDAVCloud *delegate);
    ~WebDAVUserTask() override;

    WebDAVCloud *delegate() const { return m_delegate; }

protected:
    virtual const WebDAVCommandRules &rules() const = 0;
    const MindMapProvider &commandProvider() const override;
    void folderChanged(const QString &folder) override;
    bool logsFailures() const override { return true; }
    void clearState() override {}
    // The service; null once it is gone (the task is then silent).
    WebDAVCloud *service() const { return m_delegate; }
    // Signed in, with a request manager.
    bool connectedNow() const;
    // "Invalid name" for a path a task may not change on the server: the
    // root, or one with an empty, "." or ".." component or a NUL; null for
    // one below the root made of plain names.
    static QString refusal(const QString &path);
    static QString invalidName();
    // The folder whose listing shows the item: "/" for one in the root.
    static QString parentFolderOf(const QString &path);
    // The request manager, or null when signed out.
    WebDAVRequestManager *manager() const;
    // The description of a failed request.
    static QString errorDescription(const WebDAVResult &result);
    // Runs `answer` unless the task was cancelled or restarted meanwhile.
    WebDAVRequestManager::Completion guarded(std::function<void(const WebDAVResult &)> answer);
};

// Makes a folder (MKCOL) under a name free of files in the parent folder.
class WebDAVAddFolderTask : public CloudPathAddFolderTask<WebDAVUserTask> {
public:
    using CloudPathAddFolderTask::CloudPathAddFolderTask;

    void addFolder(const QString &name, const QString &parentFolderId);
};

// Deletes a file or folder on the server, then locally.
class WebDAVDeleteTask : public CloudPathDeleteTask<WebDAVUserTask> {
public:
    using CloudPathDeleteTask::CloudPathDeleteTask;

    void deleteItem(const QString &fileId, bool isFolder);
};

// Moves or renames a file or folder on the server (never overwriting), then
// the local copy, the index, open storages and editors.
class WebDAVMoveTask : public CloudPathMoveTask<WebDAVUserTask> {
public:
    using CloudPathMoveTask::CloudPathMoveTask;

    void moveFile(const QString &sourceFileId, const QString &targetFileId, bool isFolder);

    // Moves the local copy and renames what refers to the source; false (the
    // task has ended with an error) when the local copy could not be moved.
    // After the server's move (`serverMoved`) a stale copy under the new name
    // gives way; a map never uploaded does not take the name of another copy.
    bool updateCacheForMovedItem(bool serverMoved);

protected:
    void performMove();
    CloudCommandEnd commandEnd(const QString &error) const override;

private:
    void checkTarget();
    QString unableToMoveText() const;
    // What the cache keeps under the target's name (a copy of an item no
    // longer on the server) goes, its changes made here kept in the local
    // store first; false when it could not go.
    bool clearStaleTarget(const QString &sourceCache, const QString &targetCache);
    // The folder moved is gone from the server: the maps below it changed or made here go to the
    // local store, and the folder is forgotten once every one was kept. Returns the message.
    QString folderGone();
};

// A family member's command task: `Task` with the service's `Rules`.
template <class Task, const WebDAVCommandRules &Rules> class WebDAVFamilyTask : public Task {
public:
    using Task::Task;

protected:
    const WebDAVCommandRules &rules() const override { return Rules; }
};

// Nextcloud: an existing folder or a missing item is what was asked for; a
// MOVE is sent at once, a missing source forgotten here, and the source's
// folder refreshed after a failed move.
extern const WebDAVCommandRules NextCloudCommandRules;
using NextCloudAddFolderTask = WebDAVFamilyTask<WebDAVAddFolderTask, NextCloudCommandRules>;
using NextCloudDeleteTask = WebDAVFamilyTask<WebDAVDeleteTask, NextCloudCommandRules>;
using NextCloudMoveTask = WebDAVFamilyTask<WebDAVMoveTask, NextCloudCommandRules>;

// Nutstore: every failure is one; the target is looked for before a MOVE.
extern const WebDAVCommandRules NutstoreCommandRules;
using NutstoreAddFolderTask = WebDAVFamilyTask<WebDAVAddFolderTask, NutstoreCommandRules>;
using NutstoreDeleteTask = WebDAVFamilyTask<WebDAVDeleteTask, NutstoreCommandRules>;
using NutstoreMoveTask = WebDAVFamilyTask<WebDAVMoveTask, NutstoreCommandRules>;

} // namespace quorvix
