#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include "clouds/kit/cloud_user_task.h"
#include "clouds/webdav/webdav_request_manager.h"

namespace quorvix {

class WebDAVCloud;

// The base of a WebDAV service's user tasks (new folder, delete, move): one
// command each, reported to the service with cloudTaskCompleted() exactly
// once unless cancelled. The service is the delegate (not owned); once it is
// gone, or after cancel(), the task is silent.
class WebDAVUserTask : public QObject, public CloudBusyTask<CloudTask> {
public:
    explicit WebDAVUserTask(WebDAVCloud *delegate);
    ~WebDAVUserTask() override;

    void cancel() override;
    bool isCancelled() const { return m_delegate.isNull(); }
    WebDAVCloud *delegate() const { return m_delegate; }
    // "Idle", or what the running command does.
    virtual QString stateAsString() const = 0;

protected:
    virtual void clearState() = 0;
    // Tells the service the task is over.
    void reportCompleted();
    // The request manager, or null when signed out.
    WebDAVRequestManager *manager() const;
    // The description of a failed request.
    static QString errorDescription(const WebDAVResult &result);
    // Runs `answer` unless the task was cancelled or restarted meanwhile.
    WebDAVRequestManager::Completion guarded(std::function<void(const WebDAVResult &)> answer);

private:
    QPointer<WebDAVCloud> m_delegate;
    CloudTaskLife m_life;
};

// Makes a folder (MKCOL) under a name free of files in the parent folder.
class WebDAVAddFolderTask : public WebDAVUserTask {
public:
    using WebDAVUserTask::WebDAVUserTask;

    QString stateAsString() const override;
    void addFolder(const QString &name, const QString &parentFolderId);
    QString folderPath() const { return m_folderPath; }

protected:
    // Whether MKCOL answered 405 (the folder exists) counts as success.
    virtual bool existingFolderIsSuccess() const = 0;
    QString progressText() const override;
    void clearState() override;

private:
    void addFolderCompleted(const QString &error);

    QString m_folderPath;
};

// Deletes a file or folder on the server, then locally.
class WebDAVDeleteTask : public WebDAVUserTask {
public:
    using WebDAVUserTask::WebDAVUserTask;

    QString stateAsString() const override;
    QString fileId() const { return m_fileId; }
    // The service's command (each service's task names it its own way).
    void deleteItem(const QString &fileId, bool isFolder);

protected:
    // Whether DELETE answered 404 (already gone) counts as success.
    virtual bool missingIsSuccess() const = 0;
    QString progressText() const override;
    void clearState() override;

private:
    void deleteCompleted(const QString &error);
    void forgetLocally();

    bool m_isFolder = false;
    QString m_fileId;
};

// Moves or renames a file or folder on the server (never overwriting), then
// the local copy, the index, open storages and editors.
class WebDAVMoveTask : public WebDAVUserTask {
public:
    using WebDAVUserTask::WebDAVUserTask;

    QString stateAsString() const override;
    void moveFile(const QString &sourceFileId, const QString &targetFileId, bool isFolder);
    QString sourceFileId() const { return m_sourceFileId; }
    QString targetFileId() const { return m_targetFileId; }

    // Moves the local copy and renames what refers to the source; false (the
    // task has ended with an error) when the local copy could not be moved.
    bool updateCacheForMovedItem();

protected:
    // Nutstore asks whether the target exists before the MOVE.
    virtual bool checksTargetFirst() const = 0;
    // Whether a failed MOVE with this status gives the "(status) …" message.
    virtual bool isStatusReported(int status) const = 0;
    // Nextcloud forgets a source the server no longer has.
    virtual bool forgetsMissingSource() const = 0;
    // Nextcloud refreshes the source's folder after a failed move.
    virtual bool refreshesAfterFailure() const = 0;
    QString progressText() const override;
    void clearState() override;

    void performMove();
    void moveCompleted(const QString &error);

private:
    void checkTarget();
    QString unableToMoveText() const;

    bool m_isDirectory = false;
    QString m_sourceFileId;
    QString m_targetFileId;
};

// ---- Nextcloud ----

class NextCloudAddFolderTask : public WebDAVAddFolderTask {
public:
    using WebDAVAddFolderTask::WebDAVAddFolderTask;

protected:
    bool existingFolderIsSuccess() const override { return true; }
};

class NextCloudDeleteTask : public WebDAVDeleteTask {
public:
    using WebDAVDeleteTask::WebDAVDeleteTask;
    void deleteFromCloud(const QString &fileId, bool isFolder) { deleteItem(fileId, isFolder); }

protected:
    bool missingIsSuccess() const override { return true; }
};

class NextCloudMoveTask : public WebDAVMoveTask {
public:
    using WebDAVMoveTask::WebDAVMoveTask;

protected:
    bool checksTargetFirst() const override { return false; }
    bool isStatusReported(int status) const override { return status == 409 || status == 412; }
    bool forgetsMissingSource() const override { return true; }
    bool refreshesAfterFailure() const override { return true; }
};

// ---- Nutstore ----

class NutstoreAddFolderTask : public WebDAVAddFolderTask {
public:
    using WebDAVAddFolderTask::WebDAVAddFolderTask;

protected:
    bool existingFolderIsSuccess() const override { return false; }
};

class NutstoreDeleteTask : public WebDAVDeleteTask {
public:
    using WebDAVDeleteTask::WebDAVDeleteTask;
    void deleteFromNutstore(const QString &fileId, bool isFolder) { deleteItem(fileId, isFolder); }

protected:
    bool missingIsSuccess() const override { return false; }
};

class NutstoreMoveTask : public WebDAVMoveTask {
public:
    using WebDAVMoveTask::WebDAVMoveTask;

protected:
    bool checksTargetFirst() const override { return true; }
    bool isStatusReported(int status) const override {
        return status == 404 || status == 409 || status == 412 || status == 500;
    }
    bool forgetsMissingSource() const override { return false; }
    bool refreshesAfterFailure() const override { return false; }
};

} // namespace quorvix
