#pragma once

#include <QString>

#include <memory>
#include <optional>

#include "clouds/dropbox/dropbox_client.h"
#include "clouds/dropbox/dropbox_task.h"
#include "clouds/kit/cloud_path_commands.h"

namespace quorvix {

class CloudTaskCompletedDelegate;
class Dropbox;

// What the three user tasks that change the folder tree share: the start
// (refused while busy, signed out or offline), the reply rules (sign-in
// failures, cancellation, wrong state) and the report to the feedback
// centre and the delegate. The local side (cache folder, index, listings,
// open storages and editors) changes only after the service confirmed the
// change, or reported the item already gone.
class DropboxUserTask : public CloudStatefulCommandTask<DropboxTask, CloudTaskCompletedDelegate *> {
public:
    DropboxUserTask(Dropbox *service, CloudTaskCompletedDelegate *delegate);

protected:
    Dropbox *service() const { return m_service; }
    // Steps 2 and 3 of every start: the client, signed in.
    bool connectedNow();
    // Every path the service names may be changed.
    static QString refusal(const QString &) { return QString(); }
    // The folder whose listing shows the item: "/" for one in the root.
    static QString parentFolderOf(const QString &path);
    void clearState() override { m_dropboxClient = nullptr; }
    // A reply that is an authentication failure ends the command as signed
    // out (the service reauthorises).
    bool authorizationFailed(const DropboxError &error);
    // The first rule of every reply: false when it has ended the command, for
    // a refused sign-in or, as `illegalState`, an answer the task no longer
    // waits for.
    bool replyExpected(const DropboxError &error, bool expected, const char *illegalState);
    // A failed request, or an answer without the item, ends the command with
    // the failure's text; false then.
    bool succeeded(const std::optional<DropboxMetadata> &metadata, const DropboxError &error);
    const MindMapProvider &commandProvider() const override;
    void folderChanged(const QString &folder) override;

    Dropbox *m_service;
};

// Deletes a file or folder on the service, then forgets it here. A file
// that was never uploaded is only forgotten here; an item the service no
// longer has counts as deleted.
class DropboxDeleteTask : public CloudPathDeleteTask<DropboxUserTask> {
public:
    using CloudPathDeleteTask::CloudPathDeleteTask;
    void deleteFromDropbox(const QString &path, bool isDirectory);

private:
    void deleteReply(const std::optional<DropboxMetadata> &metadata, const DropboxError &error);
    CloudCommandEnd commandEnd(const QString &error) const override;
};

// Creates a folder; when the name is taken the service picks another, which
// the task then reports.
class DropboxAddFolderTask : public CloudPathAddFolderTask<DropboxUserTask> {
public:
    using CloudPathAddFolderTask::CloudPathAddFolderTask;
    void addFolder(const QString &path);

private:
    void addFolderReply(const std::optional<DropboxMetadata> &metadata, const DropboxError &error);
};

// Moves or renames a file or folder. The service may choose another name
// for the target; the cache copy, the index and open editors follow the
// path it answered.
class DropboxMoveTask : public CloudPathMoveTask<DropboxUserTask> {
public:
    enum class State { Idle = 0, Metadata = 1, Moving = 2 };
    using CloudPathMoveTask::CloudPathMoveTask;
    void setState(State state);
    State state() const { return m_state; }
    void moveSourcePath(const QString &sourcePath, const QString &targetPath, bool isDirectory);
    void performMoveOnDropbox();

private:
    QString progressText() const override;
    void setIdle() override { setState(State::Idle); }
    void metadataReply(const std::optional<DropboxMetadata> &metadata, const DropboxError &error);
    void moveReply(const std::optional<DropboxMetadata> &metadata, const DropboxError &error);
    void sourceNotFound();
    void movedOnDropbox(const DropboxMetadata &moved);

    State m_state = State::Idle;
};

} // namespace quorvix
