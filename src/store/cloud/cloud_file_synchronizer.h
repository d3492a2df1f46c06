#pragma once

#include <QString>
#include <QVariant>

#include "store/cloud/cloud_sync_mode.h"
#include "store/cloud/cloud_task.h"

namespace quorvix {

class CloudFileSynchronizer;
class MindMapProvider;

// Told once when a file synchronizer has finished: the task, the file id, the
// caller data given with the request and an error text (null on success).
class CloudFileSynchronizerDelegate {
public:
    virtual ~CloudFileSynchronizerDelegate() = default;
    virtual void syncCompleted(CloudTask *task, const QString &fileId, const QVariant &userInfo,
                               const QString &error) = 0;
};

// The base of each cloud's one-file synchronizer: synchronises one file in one
// of the four modes and reports the outcome exactly once to its delegate.
class CloudFileSynchronizer : public CloudTask {
public:
    explicit CloudFileSynchronizer(CloudFileSynchronizerDelegate *delegate) : m_delegate(delegate) {}
    ~CloudFileSynchronizer() override;

    // Not owned.
    CloudFileSynchronizerDelegate *delegate() const { return m_delegate; }
    void setDelegate(CloudFileSynchronizerDelegate *delegate) { m_delegate = delegate; }
    CloudSyncMode mode() const { return m_mode; }
    void setMode(CloudSyncMode mode) { m_mode = mode; }
    QString syncModeAsString() const { return cloudSyncModeName(m_mode); }

    // Modes Poll, Upload and Sync start the work without caller data; mode
    // GetMostRecentVersion reports "Illegal mode" at once.
    void synchronizeFileId(const QString &fileId, CloudSyncMode mode);
    void getMostRecentVersionForFileId(const QString &fileId, const QVariant &userInfo);
    // The cloud's work: record the file, mode and caller data, transfer, and
    // call the delegate's syncCompleted() exactly once. The base does nothing.
    virtual void synchronizeFileId(const QString &fileId, CloudSyncMode mode, const QVariant &userInfo);

    // Before the decision on a file (CloudSyncDecision): every open editor
    // showing it saves its map into the cached copy first, so that unsaved
    // edits count as a local change and reach a conflict copy instead of
    // being passed over. Answers whether an editor of that file still holds
    // unsaved changes (its save failed); editors of other maps do not count.
    static bool commitEditorsOfFile(const MindMapProvider *provider, const QString &fileId);

    // A failure that trying again cannot mend (the file is gone from the
    // cloud): the queue does not retry it. Set before reporting the error.
    bool failureIsPermanent() const { return m_failureIsPermanent; }
    void setFailureIsPermanent(bool permanent) { m_failureIsPermanent = permanent; }

    // The id under which the file's cached copy is now what the cloud holds:
    // an upload of it landed and was checked, or a comparison or a download
    // found both sides the same. Set before reporting success; null when this
    // run did not make sure of it (nothing sent, a failure, a conflict copy
    // still to go up). Cleared when a run starts.
    QString localCopyOnServer() const { return m_localCopyOnServer; }
    void setLocalCopyOnServer(const QString &fileId) { m_localCopyOnServer = fileId; }

protected:
    // Calls the delegate when one is set.
    void reportCompletion(const QString &fileId, const QVariant &userInfo, const QString &error);

private:
    CloudFileSynchronizerDelegate *m_delegate = nullptr;
    CloudSyncMode m_mode = CloudSyncMode::Poll;
    bool m_failureIsPermanent = false;
    QString m_localCopyOnServer;
};

using CloudFileSynchronizerPtr = std::shared_ptr<CloudFileSynchronizer>;

} // namespace quorvix
