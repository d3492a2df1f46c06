#include "store/cloud/cloud_synchronizer.h"

#include <algorithm>
#include <cmath>

#include <QSet>

#include "model/feedback_center.h"
#include "platform/string_table.h"
#include "store/cloud/cloud_clock.h"
#include "store/cloud/cloud_service.h"
#include "store/object_format.h"
#include "store/termination_process.h"

namespace quorvix {

CloudSynchronizer::CloudSynchronizer(CloudService *service, CloudSynchronizerDelegate *delegate)
    : m_service(service), m_delegate(delegate) {
    if (auto provider = service ? service->provider() : nullptr)
        m_caseSensitiveFileIds = provider->hasCaseSensitiveIds();
    m_retryTimer.setSingleShot(true);
    connect(&m_retryTimer, &QTimer::timeout, this, &CloudSynchronizer::retryDueItems);
    m_quietTimer.setSingleShot(true);
    connect(&m_quietTimer, &QTimer::timeout, this, &CloudSynchronizer::processQueue);
    m_timeoutTimer.setSingleShot(true);
    connect(&m_timeoutTimer, &QTimer::timeout, this, &CloudSynchronizer::terminationFileTimedOut);
    m_saveTimer.setSingleShot(true);
    connect(&m_saveTimer, &QTimer::timeout, this, &CloudSynchronizer::saveQueue);
}

CloudSynchronizer::~CloudSynchronizer() {
    // What is still queued stays in the file for the next run.
    Running running = std::move(m_running);
    m_running.clear();
    for (auto it = running.rbegin(); it != running.rend(); ++it)
        pushFront(it->item);
    if (m_saveTimer.isActive())
        saveQueue();
    for (RunningFile &file : running) {
        if (file.task) {
            file.task->setDelegate(nullptr);
            file.task->cancel();
        }
    }
    m_terminationProcess.reset();
}

QString CloudSynchronizer::key(const QString &fileId) const {
    return m_caseSensitiveFileIds ? fileId : fileId.toCaseFolded();
}

bool CloudSynchronizer::equalFileId(const QString &fileId1, const QString &fileId2) const {
    return QString::compare(fileId1, fileId2,
                            m_caseSensitiveFileIds ? Qt::CaseSensitive : Qt::CaseInsensitive) == 0;
}

int CloudSynchronizer::indexOfFileId(const QString &fileId) const {
    if (fileId.isNull())
        return -1;
    const auto found = m_index.constFind(key(fileId));
    if (found == m_index.constEnd())
        return -1;
    return int(std::distance(m_queue.begin(), Queue::const_iterator(found.value())));
}

bool CloudSynchronizer::isCurrent(const QString &fileId, CloudSyncMode mode) const {
    return std::any_of(m_running.begin(), m_running.end(), [&](const RunningFile &file) {
        return equalFileId(file.item.fileId(), fileId) && file.item.isModeIncluded(mode);
    });
}

bool CloudSynchronizer::isRunning(const QString &fileId) const {
    return std::any_of(m_running.begin(), m_running.end(),
                       [&](const RunningFile &file) { return equalFileId(file.item.fileId(), fileId); });
}

bool CloudSynchronizer::isBusy() const {
    return !m_running.empty();
}

std::optional<SyncQueueItem> CloudSynchronizer::current() const {
    if (m_running.empty())
        return std::nullopt;
    return m_running.front().item;
}

CloudFileSynchronizerPtr CloudSynchronizer::syncTask() const {
    return m_running.empty() ? nullptr : m_running.front().task;
}

QList<SyncQueueItem> CloudSynchronizer::queue() const {
    return QList<SyncQueueItem>(m_queue.begin(), m_queue.end());
}

QList<SyncQueueItem> CloudSynchronizer::waitingItems() const {
    return m_waiting.values();
}

std::optional<SyncQueueItem> CloudSynchronizer::takeQueued(const QString &fileId) {
    const QString k = key(fileId);
    if (auto found = m_index.find(k); found != m_index.end()) {
        SyncQueueItem item = *found.value();
        m_queue.erase(found.value());
        m_index.erase(found);
        return item;
    }
    if (auto found = m_waiting.find(k); found != m_waiting.end()) {
        SyncQueueItem item = found.value();
        m_waiting.erase(found);
        // Asked for again: it goes at once.
        item.setNotBefore(QDateTime());
        return item;
    }
    return std::nullopt;
}

void CloudSynchronizer::pushFront(const SyncQueueItem &item) {
    if (auto queued = takeQueued(item.fileId())) {
        SyncQueueItem merged = item;
        merged.includeMode(queued->mode());
        merged.setAttempts(std::max(item.attempts(), queued->attempts()));
        m_queue.push_front(merged);
    } else {
        m_queue.push_front(item);
    }
    m_index.insert(key(item.fileId()), m_queue.begin());
}

void CloudSynchronizer::pushBack(const SyncQueueItem &item) {
    const QString k = key(item.fileId());
    if (auto found = m_index.find(k); found != m_index.end()) {
        found.value()->includeMode(item.mode());
        return;
    }
    m_waiting.remove(k);
    m_queue.push_back(item);
    m_index.insert(k, std::prev(m_queue.end()));
}

void CloudSynchronizer::scheduleFirst(const QString &fileId, CloudSyncMode mode) {
    if (fileId.isNull() || isCurrent(fileId, mode))
        return;
    std::optional<SyncQueueItem> item = takeQueued(fileId);
    if (item)
        item->includeMode(mode);
    else
        item = SyncQueueItem(fileId, mode);
    m_queue.push_front(*item);
    m_index.insert(key(fileId), m_queue.begin());
    scheduleSave();
    processQueue();
}

void CloudSynchronizer::synchronizeFiles(const QStringList &fileIds, CloudSyncMode mode) {
    for (const QString &fileId : fileIds) {
        if (fileId.isEmpty() || isCurrent(fileId, mode))
            continue;
        const QString k = key(fileId);
        if (auto found = m_index.find(k); found != m_index.end()) {
            found.value()->includeMode(mode);
            continue;
        }
        SyncQueueItem item(fileId, mode);
        if (auto waiting = m_waiting.find(k); waiting != m_waiting.end()) {
            item = waiting.value();
            item.includeMode(mode);
            item.setNotBefore(QDateTime());
            m_waiting.erase(waiting);
        }
        m_queue.push_back(item);
        m_index.insert(k, std::prev(m_queue.end()));
    }
    scheduleSave();
    processQueue();
}

void CloudSynchronizer::terminateSynchronization(const QStringList &fileIds,
                                                 const std::shared_ptr<TerminationProcess> &process) {
    // What was waiting is not uploaded now, but it is not forgotten either.
    for (const SyncQueueItem &item : m_queue)
        m_deferred.append(item);
    for (const SyncQueueItem &item : std::as_const(m_waiting))
        m_deferred.append(item);
    m_queue.clear();
    m_index.clear();
    m_waiting.clear();
    m_retryTimer.stop();
    m_terminationProcess = process;
    synchronizeFiles(fileIds, CloudSyncMode::Upload);
}

void CloudSynchronizer::schedulePoll(const QString &fileId) {
    if (!m_terminationProcess)
        scheduleFirst(fileId, CloudSyncMode::Poll);
}

void CloudSynchronizer::processQueue() {
    // A file synchronizer may report from inside its start: the loop goes on
    // here rather than one level deeper for every file.
    if (m_processing) {
        m_processAgain = true;
        return;
    }
    m_processing = true;
    do {
        m_processAgain = false;
        while (processQueueOnce()) {
        }
    } while (m_processAgain);
    m_processing = false;
}

bool CloudSynchronizer::processQueueOnce() {
    // The upload at quit goes one file at a time, each under its time limit.
    const int limit = m_terminationProcess ? 1 : m_concurrentFiles;
    if (int(m_running.size()) >= limit)
        return false;
    if (m_queue.empty()) {
        if (m_running.empty())
            completeTermination();
        return false;
    }
    const bool initialized = m_service && m_service->isInitialized();
    const bool online = m_service && m_service->networkAvailable();
    if (initialized && online) {
        // At quit the files go up at once; a refusal keeps them for the next run.
        if (!m_terminationProcess && heldByServer())
            return false;
        // A file asked for again while it runs waits for that run to end.
        const auto next = std::find_if(m_queue.begin(), m_queue.end(),
                                       [&](const SyncQueueItem &item) { return !isRunning(item.fileId()); });
        if (next == m_queue.end())
            return false;
        m_running.push_back({*next, nullptr, 0});
        m_index.remove(key(next->fileId()));
        m_queue.erase(next);
        startFile(std::prev(m_running.end()));
        return true;
    }
    if (!m_running.empty() || !m_terminationProcess)
        return false; // the queue waits until the service is active again
    abandonTermination(initialized             ? localizedString(QStringLiteral("no_network_available"))
                       : m_service->provider() ? m_service->provider()->cloudUninitializedStateString()
                                               : QString());
    return false;
}

bool CloudSynchronizer::heldByServer() {
    const QDateTime until = m_service->serverQuietUntil();
    const qint64 remaining = until.isValid() ? m_service->clock()->now().msecsTo(until) : 0;
    if (remaining <= 0)
        return false;
    m_quietTimer.start(m_service->clock()->timerInterval(remaining / 1000.0));
    return true;
}

void CloudSynchronizer::startFile(Running::iterator running) {
    const QString fileId = running->item.fileId();
    if (m_terminationProcess) {
        const QString name = displayName(fileId);
        if (!name.isEmpty()) {
            m_terminationProcess->setAction(
                stringWithObjectFormat(localizedString(QStringLiteral("synchronizing_file_fmt")), {name}));
        }
        m_timeoutTimer.start(m_service->clock()->timerInterval(TerminationFileTimeoutSeconds));
    }
    running->saveStamp = m_service ? m_service->unsentChangesStamp(fileId) : 0;
    CloudFileSynchronizerPtr task = m_delegate ? m_delegate->instantiateFileSynchronizer(this) : nullptr;
    if (!task) {
        finishFile(running, QStringLiteral("No file synchronizer"), true);
        return;
    }
    running->task = task;
    // It may report from inside its start: `running` is not used after this.
    task->synchronizeFileId(fileId, running->item.mode());
}

void CloudSynchronizer::syncCompleted(CloudTask *task, const QString &fileId, const QVariant &userInfo,
                                      const QString &error) {
    (void)fileId;
    (void)userInfo;
    // A report of a task that is not ours any more (stopped, timed out) is late news.
    const auto running = std::find_if(m_running.begin(), m_running.end(),
                                      [task](const RunningFile &file) { return file.task.get() == task; });
    if (running == m_running.end())
        return;
    finishFile(running, error, running->task->failureIsPermanent());
}

void CloudSynchronizer::finishFile(Running::iterator running, const QString &error, bool permanent) {
    m_timeoutTimer.stop();
    const SyncQueueItem item = running->item;
    const quint64 saveStamp = running->saveStamp;
    CloudFileSynchronizerPtr task = std::move(running->task);
    m_running.erase(running);
    const QString name = displayName(item.fileId());
    // Saved changes count as sent only when the run made sure the server
    // holds the cached copy, whatever the mode (a poll sends a new file up).
    if (error.isNull() && m_service && task && !task->localCopyOnServer().isNull())
        m_service->changesReachedServer(task->localCopyOnServer(), saveStamp);
    if (m_terminationProcess) {
        // Nothing is shown while the application quits: the file stays queued
        // for the next run, which reports the failure.
        if (!error.isNull())
            keepForNextRun(item, error);
    } else if (!error.isNull()) {
        // A failure is reported once, not at every retry.
        if (item.attempts() == 0) {
            auto provider = m_service ? m_service->provider() : nullptr;
            FeedbackCenter &center = FeedbackCenter::feedbackCenter();
            auto feedback =
                center.addItemWithTitle(provider ? provider->synchronizationErrorFeedbackString() : QString(),
                                        stringWithObjectFormat(QStringLiteral("%@\n%@"), {error, name}),
                                        FeedbackStateError, provider ? provider->iconImage() : QImage());
            center.showEditorNotification(feedback);
        }
        if (!permanent)
            retryLater(item);
    } else {
        auto provider = m_service ? m_service->provider() : nullptr;
        FeedbackCenter::feedbackCenter().addItemWithTitle(
            provider ? provider->synchronizationSuccessFeedbackString() : QString(), name, FeedbackStateInfo,
            provider ? provider->iconImage() : QImage());
    }
    releaseSyncTask(std::move(task));
    // A file that failed stays listed (queued or waiting); one that is done
    // leaves the list at the next write, not at once.
    scheduleSave(true);
    processQueue();
}

void CloudSynchronizer::releaseSyncTask(CloudFileSynchronizerPtr task) {
    if (!task)
        return;
    task->setDelegate(nullptr);
    releaseCloudTask(task);
}

void CloudSynchronizer::releaseAllRunning() {
    Running running = std::move(m_running);
    m_running.clear();
    for (RunningFile &file : running)
        releaseSyncTask(std::move(file.task));
}

void CloudSynchronizer::keepForNextRun(const SyncQueueItem &item, const QString &error) {
    m_deferred.append(item);
    m_quitFailures.append({item.fileId(), displayName(item.fileId()), error});
}

void CloudSynchronizer::completeTermination() {
    if (!m_terminationProcess)
        return;
    std::shared_ptr<TerminationProcess> process = std::move(m_terminationProcess);
    m_terminationProcess.reset();
    m_timeoutTimer.stop();
    saveQueue();
    process->setCompleted();
}

void CloudSynchronizer::abandonTermination(const QString &reason) {
    for (const SyncQueueItem &item : m_queue)
        keepForNextRun(item, reason);
    m_queue.clear();
    m_index.clear();
    completeTermination();
}

void CloudSynchronizer::cancel() {
    m_queue.clear();
    m_index.clear();
    m_waiting.clear();
    m_deferred.clear();
    m_retryTimer.stop();
    m_quietTimer.stop();
    m_timeoutTimer.stop();
    releaseAllRunning();
    scheduleSave();
    completeTermination();
}

void CloudSynchronizer::holdQueue() {
    m_timeoutTimer.stop();
    QList<SyncQueueItem> held;
    for (const RunningFile &file : m_running)
        held.append(file.item);
    releaseAllRunning();
    // Back to the front in the order they started.
    for (auto it = held.crbegin(); it != held.crend(); ++it)
        pushFront(*it);
    scheduleSave();
}

void CloudSynchronizer::suspend() {
    holdQueue();
    // An upload at quit cannot wait for the service to be active again.
    if (m_terminationProcess) {
        const bool initialized = m_service && m_service->isInitialized();
        auto provider = m_service ? m_service->provider() : nullptr;
        abandonTermination(initialized || !provider ? localizedString(QStringLiteral("no_network_available"))
                                                    : provider->cloudUninitializedStateString());
    }
}

void CloudSynchronizer::stopAtQuit() {
    holdQueue();
    if (m_terminationProcess)
        abandonTermination(localizedString(QStringLiteral("cloud_upload_interrupted_at_quit")));
    saveQueue();
}

void CloudSynchronizer::retryLater(SyncQueueItem item) {
    item.setAttempts(item.attempts() + 1);
    const double delay = std::min(RetryMaxDelaySeconds,
                                  RetryFirstDelaySeconds * std::pow(2.0, std::min(item.attempts() - 1, 30)));
    item.setNotBefore(m_service->clock()->now().addMSecs(qint64(delay * 1000.0)));
    const QString k = key(item.fileId());
    if (auto found = m_index.find(k); found != m_index.end()) {
        // Asked for again while it ran: it stays in the queue, widened.
        found.value()->includeMode(item.mode());
        found.value()->setAttempts(item.attempts());
        return;
    }
    m_waiting.insert(k, item);
    scheduleRetryTimer();
}

void CloudSynchronizer::scheduleRetryTimer() {
    if (m_waiting.isEmpty()) {
        m_retryTimer.stop();
        return;
    }
    QDateTime earliest;
    for (const SyncQueueItem &item : std::as_const(m_waiting)) {
        if (!earliest.isValid() || item.notBefore() < earliest)
            earliest = item.notBefore();
    }
    const double seconds = std::max<double>(0.0, m_service->clock()->now().msecsTo(earliest) / 1000.0);
    m_retryTimer.start(m_service->clock()->timerInterval(seconds));
}

void CloudSynchronizer::retryDueItems() {
    const QDateTime now = m_service->clock()->now();
    QList<SyncQueueItem> due;
    for (auto it = m_waiting.begin(); it != m_waiting.end();) {
        if (!it->notBefore().isValid() || it->notBefore() <= now) {
            due.append(it.value());
            it = m_waiting.erase(it);
        } else {
            ++it;
        }
    }
    for (SyncQueueItem item : std::as_const(due)) {
        item.setNotBefore(QDateTime());
        pushBack(item);
    }
    scheduleRetryTimer();
    if (!due.isEmpty()) {
        scheduleSave();
        processQueue();
    }
}

void CloudSynchronizer::terminationFileTimedOut() {
    if (m_running.empty() || !m_terminationProcess)
        return;
    finishFile(m_running.begin(), localizedString(QStringLiteral("cloud_upload_timed_out")), false);
}

QString CloudSynchronizer::displayName(const QString &fileId) const {
    return m_delegate ? m_delegate->fileIdToFileDisplayName(fileId) : fileId;
}

// Written after every change, but a run of finished files is written once a
// second, not once per file (each write is the whole queue, flushed to disk).
// That is safe because the file then lists more than the queue holds, never
// less: after a crash the files finished within the last second are simply
// synchronised again. A file done again is in step (nothing to do), and a new
// map whose first upload went through but whose record had not been written
// yet is recognised on the server by its bytes and not uploaded a second
// time under another name. A file joining the queue is written at once, so
// a crash never loses a request.
void CloudSynchronizer::scheduleSave(bool shrinks) {
    if (m_queueFile.isEmpty())
        return;
    const int delay = shrinks ? QueueWriteBehindMs : 0;
    if (!m_saveTimer.isActive() || m_saveTimer.remainingTime() > delay)
        m_saveTimer.start(delay);
}

QList<SyncQuitFailure> CloudSynchronizer::restoreQueue(QString *setAside) {
    bool unreadable = false;
    const SyncQueueRecord record = SyncQueueFile::read(m_queueFile, &unreadable);
    if (unreadable) {
        // Never written over: kept beside for a look, the queue starts empty.
        const QString moved = SyncQueueFile::setAside(m_queueFile);
        if (setAside)
            *setAside = moved.isEmpty() ? m_queueFile : moved;
    }
    for (const SyncQueueItem &item : record.items)
        pushBack(SyncQueueItem(item.fileId(), item.mode()));
    // Their attempts count on: a file that kept failing is not shown again.
    for (const SyncQueueItem &item : record.items) {
        if (auto found = m_index.find(key(item.fileId())); found != m_index.end())
            found.value()->setAttempts(std::max(found.value()->attempts(), item.attempts()));
    }
    if (!record.quitFailures.isEmpty())
        scheduleSave();
    return record.quitFailures;
}

bool CloudSynchronizer::saveQueue() {
    m_saveTimer.stop();
    if (m_queueFile.isEmpty())
        return false;
    SyncQueueRecord record;
    QSet<QString> seen;
    auto add = [&](const SyncQueueItem &item) {
        const QString k = key(item.fileId());
        if (seen.contains(k)) {
            for (SyncQueueItem &kept : record.items) {
                if (equalFileId(kept.fileId(), item.fileId()))
                    kept.includeMode(item.mode());
            }
            return;
        }
        seen.insert(k);
        record.items.append(item);
    };
    for (const RunningFile &file : m_running)
        add(file.item);
    for (const SyncQueueItem &item : m_queue)
        add(item);
    for (const SyncQueueItem &item : std::as_const(m_waiting))
        add(item);
    for (const SyncQueueItem &item : std::as_const(m_deferred))
        add(item);
    record.quitFailures = m_quitFailures;
    QuorvixError error;
    if (!SyncQueueFile::write(m_queueFile, record, &error)) {
        qWarning("Cloud sync queue not written: %s", qPrintable(error.description));
        return false;
    }
    return true;
}

} // namespace quorvix
