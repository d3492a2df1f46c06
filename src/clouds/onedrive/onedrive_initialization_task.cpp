/*
 * Asks first for the drive and then for its root item, and ends by reporting success or failure
 * through completed(). The answer handlers choose the next step and post it with later(), so that
 * it runs from the event loop. Failures that may pass lead to retry(), which waits and starts
 * again at execute(). The folder cache's real root id decides whether an unreachable drive can
 * still be used and whether the drive is the same as before.
 */
#include "clouds/onedrive/onedrive_initialization_task.h"

#include <QTimer>

#include "clouds/onedrive/onedrive.h"
#include "clouds/onedrive/onedrive_folder_cache.h"
#include "clouds/onedrive/onedrive_graph_client.h"
#include "model/feedback_center.h"
#include "platform/string_table.h"
#include "store/cloud/cloud_clock.h"
#include "store/mind_map_provider.h"

namespace quorvix {

OneDriveInitializationTask::OneDriveInitializationTask(OneDrive *delegate)
    : CloudReportingInitializationTask(delegate) {}

// Posting the step lets an answer handler return before the next ask() replaces m_call, the call
// whose answer is being handled.
template <class F> void OneDriveInitializationTask::later(F step) {
    m_life.later(0, [this, step] { (this->*step)(); });
}

// The wait between two tries counts as busy too, although no request is running then.
bool OneDriveInitializationTask::busy() const {
    return m_call.isRunning() || isWaitingToRetry();
}

bool OneDriveInitializationTask::isWaitingToRetry() const {
    return m_retryTimer && m_retryTimer->isActive();
}

void OneDriveInitializationTask::cancel() {
    // The retry wait goes; every deferred step is dropped with the task's life.
    m_retryTimer.reset();
    CloudReportingInitializationTask::cancel();
}

void OneDriveInitializationTask::execute() {
    setProgress(localizedString(QStringLiteral("cloud_initializing_progress")));
    // Both conditions matter: offline without a known root id, the task goes on to ask the drive
    // and so reaches the retry wait.
    if (m_delegate->folderCache()->hasRealOneDriveRootFolderId() && !m_delegate->networkAvailable()) {
        // Offline with a known drive: the cached maps are usable at once.
        completedOK();
        return;
    }
    refreshDrive();
}

void OneDriveInitializationTask::completedOK() {
    // Maps filed under the root's alias (made before its id was known) are
    // filed under the id listings give the root.
    if (OneDriveFolderCache *folders = m_delegate->folderCache(); folders->hasRealOneDriveRootFolderId())
        m_delegate->fileInfo()->fileUnderRealRoot(folders->realOneDriveRootFolderId());
    setProgress(QString());
    completed(true);
}

// An empty message ends the task as failed without showing anything; the signed-out and 401 cases
// use this.
void OneDriveInitializationTask::terminate(const QString &message) {
    if (!message.isEmpty())
        FeedbackCenter::feedbackCenter().showEditorMessage(message, FeedbackStateError);
    setProgress(QString());
    completed(false);
}

void OneDriveInitializationTask::asyncTerminate(const QString &message) {
    m_life.later(0, [this, message] { terminate(message); });
}

// The delegate is copied first because terminate() reports the end of the task; after that only
// the local pointer is used, not a member.
void OneDriveInitializationTask::reauthorize() {
    OneDrive *delegate = m_delegate;
    terminate(delegate->provider()->cloudDisconnectedStateString());
    delegate->reauthorizeForAnotherAccount();
}

// The delay grows before it is used, so the first wait is 4 × 1.5 = 6 s. The twelfth would be
// about 519 s and is cut to 512 s. Nothing in this class sets the delay back.
void OneDriveInitializationTask::retry() {
    setProgress(QString());
    m_retryDelay = std::min(m_retryDelay * 1.5, MaximumRetryDelay);
    CloudClock *clock = m_delegate->clock();
    m_retryDue = clock->now().addMSecs(qint64(m_retryDelay * 1000.0));
    // One timer serves all the waits; it is made again only after cancel() has destroyed it.
    if (!m_retryTimer) {
        m_retryTimer = std::make_unique<QTimer>();
        m_retryTimer->setSingleShot(true);
        QObject::connect(m_retryTimer.get(), &QTimer::timeout, [this] { retryTimerFired(); });
    }
    m_retryTimer->start(std::max(1, clock->timerInterval(m_retryDelay)));
}

void OneDriveInitializationTask::retryTimerFired() {
    // The wait is measured on the service's clock.
    CloudClock *clock = m_delegate->clock();
    // The timer may fire before the due time on the service's clock. With 2500 ms left it is
    // started again for 2.5 s, and m_retryDelay does not grow, since this is still the same wait.
    const qint64 remaining = clock->now().msecsTo(m_retryDue);
    if (remaining > 0) {
        m_retryTimer->start(std::max(1, clock->timerInterval(remaining / 1000.0)));
        return;
    }
    execute();
}

// The address is built only after the client is known to exist, which is why callers pass a
// function and not a finished URL.
void OneDriveInitializationTask::ask(QUrl (*address)(const OneDriveGraphClient &),
                                     void (OneDriveInitializationTask::*answered)(const CloudHttpResponse &)) {
    OneDriveGraphClient *client = m_delegate->httpClient();
    if (!client) {
        // Signed out meanwhile.
        asyncTerminate(QString());
        return;
    }
    CloudHttpRequest request;
    request.url = address(*client);
    request.idempotent = true;
    // The task's own growing wait is the retry here.
    request.maxRetries = 0;
    m_call = client->send(request, m_life.guard([this, answered](const CloudHttpResponse &response) {
        (this->*answered)(response);
    }));
}

// True tells the caller that the task is already ending, so it must not post a retry as well.
bool OneDriveInitializationTask::signInRefused(const CloudHttpResponse &response) {
    if (response.status != 401)
        return false;
    m_delegate->handle401ResponseStatus();
    asyncTerminate(QString());
    return true;
}

void OneDriveInitializationTask::refreshDrive() {
    ask([](const OneDriveGraphClient &client) { return client.driveItselfUrl(); },
        &OneDriveInitializationTask::driveAnswered);
}

void OneDriveInitializationTask::driveAnswered(const CloudHttpResponse &response) {
    // Once the delegate has taken an authorization error, no further step is posted here.
    if (m_delegate->checkAuthorizationError(response))
        return;
    // A 200 without an id does not count as an answer: signInRefused() lets it through and it is
    // retried.
    if (response.status == 200 && !response.json().value(QStringLiteral("id")).toString().isEmpty()) {
        later(&OneDriveInitializationTask::refreshRootId);
        return;
    }
    if (!signInRefused(response))
        later(&OneDriveInitializationTask::retry);
}

void OneDriveInitializationTask::refreshRootId() {
    ask([](const OneDriveGraphClient &client) { return client.address(QStringLiteral("items/root")); },
        &OneDriveInitializationTask::rootAnswered);
}

// Only a root id that is new or equal to the kept one leads to success by a 200. The comparison
// ignores case, so "AB!101" and "ab!101" are the same drive.
void OneDriveInitializationTask::rootAnswered(const CloudHttpResponse &response) {
    if (m_delegate->checkAuthorizationError(response))
        return;
    OneDriveFolderCache *folders = m_delegate->folderCache();
    if (response.status == 200) {
        const QString rootId = response.json().value(QStringLiteral("id")).toString();
        if (rootId.isEmpty()) {
            later(&OneDriveInitializationTask::retry);
        } else if (folders->hasRealOneDriveRootFolderId() &&
                   folders->realOneDriveRootFolderId().compare(rootId, Qt::CaseInsensitive) != 0) {
            // Another account's drive.
            later(&OneDriveInitializationTask::reauthorize);
        } else {
            // Must be stored before completedOK() runs, which reads it back to file the maps under
            // it.
            folders->setRealOneDriveRootFolderId(rootId);
            later(&OneDriveInitializationTask::completedOK);
        }
        return;
    }
    if (signInRefused(response))
        return;
    // A 404 is retried even when a root id is known, whereas a 500 with a known root completes the
    // task.
    if (response.status == 404) {
        later(&OneDriveInitializationTask::retry);
        return;
    }
    // Another status or a failed connection: a known drive is used as it is.
    if (folders->hasRealOneDriveRootFolderId())
        later(&OneDriveInitializationTask::completedOK);
    else
        later(&OneDriveInitializationTask::retry);
}

} // namespace quorvix
