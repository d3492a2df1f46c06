#pragma once

#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QStringList>
#include <QTimer>

#include <algorithm>
#include <list>
#include <memory>
#include <optional>

#include "store/cloud/cloud_file_synchronizer.h"
#include "store/cloud/sync_queue_file.h"
#include "store/cloud/sync_queue_item.h"

namespace quorvix {

class CloudService;
class TerminationProcess;

// What a cloud's sync queue asks of its service.
class CloudSynchronizerDelegate {
public:
    virtual ~CloudSynchronizerDelegate() = default;
    // A new file synchronizer of the cloud that reports to `delegate`; null when the cloud has none.
    virtual CloudFileSynchronizerPtr instantiateFileSynchronizer(CloudFileSynchronizerDelegate *delegate) = 0;
    // A file id's name for messages.
    virtual QString fileIdToFileDisplayName(const QString &fileId) = 0;
};

// A cloud service's sync queue: feeds the cloud's file synchronizers first
// come first served, merges repeated requests for one file (an item in mode
// Sync covers every mode) and, at quit, uploads the last local changes under
// a termination process. One file at a time unless the service allows more
// (setConcurrentFiles): then up to that many different files run at once,
// each request waiting on the network in parallel; one file is never
// synchronised twice at the same time, and the upload at quit goes one file
// at a time.
//
// Nothing queued is lost: a failed file is tried again later (after 1, 2, 4 …
// minutes, at most the sync interval apart) and the queue is kept in a file,
// written atomically, so the files still waiting when the program stops are
// taken up again at the next start. Going offline holds the queue; the file
// being synchronised goes back to its front. While the server asks to be left
// alone (CloudService::serverQuietUntil) no file starts: the queue waits for
// the moment it named rather than asking again for every file. At quit each
// upload has a time limit; an upload that fails or runs out of time stays
// queued for the next run and is reported then.
class CloudSynchronizer : public QObject, public CloudFileSynchronizerDelegate {
    Q_OBJECT
public:
    static constexpr double RetryFirstDelaySeconds = 60.0;
    static constexpr double RetryMaxDelaySeconds = 1800.0;
    static constexpr double TerminationFileTimeoutSeconds = 120.0;
    // A file that leaves the queue is written out at most this late, together
    // with every change made meanwhile; a file that joins it is written at once.
    static constexpr int QueueWriteBehindMs = 1000;
    // Files a service whose requests go over Qt's kept-alive connections runs
    // at once: Qt keeps up to six per server, and two stay free for listings
    // and the files a user opens.
    static constexpr int KeptAliveConcurrentFiles = 4;

    CloudSynchronizer(CloudService *service, CloudSynchronizerDelegate *delegate);
    ~CloudSynchronizer() override;

    CloudService *cloudService() const { return m_service; }
    bool caseSensitiveFileIds() const { return m_caseSensitiveFileIds; }

    void syncCompleted(CloudTask *task, const QString &fileId, const QVariant &userInfo,
                       const QString &error) override;

    // Drops everything: the queue, the files waiting to be tried again, the
    // running file; completes a held termination process. For an account that is gone.
    void cancel();
    // Holds the queue: the running file stops and goes back to the front;
    // nothing is dropped. Taken up again by processQueue(). An upload at quit
    // ends then, its files kept for the next run.
    void suspend();
    // The program stops: the running file goes back to the queue, and when an
    // upload at quit is still running, what is left of it is kept for the next
    // run and reported then; the process completes. The queue is written.
    void stopAtQuit();
    void processQueue();

    bool equalFileId(const QString &fileId1, const QString &fileId2) const;
    // The position of the file in the queue, or -1 (also for a null id).
    int indexOfFileId(const QString &fileId) const;
    // A file is being synchronised with that id and its mode includes `mode`.
    bool isCurrent(const QString &fileId, CloudSyncMode mode) const;
    // The file goes to the front of the queue (widened when it was queued).
    void scheduleFirst(const QString &fileId, CloudSyncMode mode);
    // The files go to the end of the queue; queued ones are widened in place.
    void synchronizeFiles(const QStringList &fileIds, CloudSyncMode mode);
    void synchronizeFiles(const QStringList &fileIds) { synchronizeFiles(fileIds, CloudSyncMode::Sync); }
    // Uploads the files under the process, which completes when the queue is
    // done or cancelled. What was queued before is kept for the next run.
    void terminateSynchronization(const QStringList &fileIds,
                                  const std::shared_ptr<TerminationProcess> &process);
    // Unless an upload at quit runs: scheduleFirst() in mode Poll.
    void schedulePoll(const QString &fileId);
    bool isBusy() const;

    // How many files may be synchronised at once (at least 1, the default).
    void setConcurrentFiles(int count) { m_concurrentFiles = std::max(1, count); }
    int concurrentFiles() const { return m_concurrentFiles; }
    // The file that started first of those running, if any.
    std::optional<SyncQueueItem> current() const;
    CloudFileSynchronizerPtr syncTask() const;
    int runningCount() const { return int(m_running.size()); }
    std::shared_ptr<TerminationProcess> terminationProcess() const { return m_terminationProcess; }

    // The queue, first served first.
    QList<SyncQueueItem> queue() const;
    int queueCount() const { return int(m_queue.size()); }
    // Files that failed and wait for their next try.
    QList<SyncQueueItem> waitingItems() const;
    // Files kept for the next run (left over by the upload at quit).
    QList<SyncQueueItem> deferredItems() const { return m_deferred; }

    // ---- kept between runs ----
    void setQueueFile(const QString &path) { m_queueFile = path; }
    QString queueFile() const { return m_queueFile; }
    // Reads the queue file: its files join the queue, and the uploads that
    // failed at the last quit are answered (and then forgotten). A file that
    // cannot be read is moved aside first; `setAside` then names where it went
    // (the file itself when it could not be moved).
    QList<SyncQuitFailure> restoreQueue(QString *setAside = nullptr);
    // Writes the queue file now; also done shortly after every change (at
    // once when files joined the queue, within QueueWriteBehindMs when they
    // only left it).
    bool saveQueue();
    bool hasPendingSave() const { return m_saveTimer.isActive(); }
    QList<SyncQuitFailure> pendingQuitFailures() const { return m_quitFailures; }

private:
    using Queue = std::list<SyncQueueItem>;
    struct RunningFile {
        SyncQueueItem item;
        CloudFileSynchronizerPtr task;
        // The service's save number of the file when its sync started.
        quint64 saveStamp = 0;
    };
    using Running = std::list<RunningFile>;
    QString key(const QString &fileId) const;
    bool isRunning(const QString &fileId) const;
    // False when nothing more can start now.
    bool processQueueOnce();
    void holdQueue();
    bool heldByServer();
    void startFile(Running::iterator running);
    void finishFile(Running::iterator running, const QString &error, bool permanent);
    void completeTermination();
    void keepForNextRun(const SyncQueueItem &item, const QString &error);
    void abandonTermination(const QString &reason);
    void releaseSyncTask(CloudFileSynchronizerPtr task);
    void releaseAllRunning();
    // Takes the item out of the queue or the waiting list, when there.
    std::optional<SyncQueueItem> takeQueued(const QString &fileId);
    void pushFront(const SyncQueueItem &item);
    void pushBack(const SyncQueueItem &item);
    void retryLater(SyncQueueItem item);
    void scheduleRetryTimer();
    void retryDueItems();
    void terminationFileTimedOut();
    // `shrinks`: files only left the queue (a late write keeps more, never less).
    void scheduleSave(bool shrinks = false);
    QString displayName(const QString &fileId) const;

    CloudService *m_service;
    CloudSynchronizerDelegate *m_delegate;
    Queue m_queue;
    QHash<QString, Queue::iterator> m_index; // key → position in m_queue
    QHash<QString, SyncQueueItem> m_waiting; // key → item waiting for its next try
    QList<SyncQueueItem> m_deferred;
    QList<SyncQuitFailure> m_quitFailures;
    std::shared_ptr<TerminationProcess> m_terminationProcess;
    bool m_caseSensitiveFileIds = false;
    int m_concurrentFiles = 1;
    Running m_running; // in the order they started

    bool m_processing = false;
    bool m_processAgain = false;
    QString m_queueFile;
    QTimer m_retryTimer;
    QTimer m_quietTimer;
    QTimer m_timeoutTimer;
    QTimer m_saveTimer;
};

} // namespace quorvix
