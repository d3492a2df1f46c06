#pragma once

#include <QDateTime>
#include <QString>

#include <memory>

#include "clouds/kit/cloud_initialization_task.h"

class QTimer;

namespace quorvix {

class OneDrive;
class OneDriveGraphClient;

// Brings the OneDrive service from signed in to ready: the drive must answer
// and the id of its root folder is learnt (the folder cache keeps it as the
// real root id). Another root id than the one kept means another account's
// drive. While the drive cannot be reached the check is tried again after
// 6 s, 9 s, 13.5 s … (each wait 1.5 times the last, at most 512 s, measured
// on the service's clock); with a known root id and no network the service is
// ready at once, so that cached maps can be used offline.
class OneDriveInitializationTask : public CloudReportingInitializationTask<OneDrive> {
public:
    static constexpr double FirstRetryDelay = 4.0; // multiplied by 1.5 before the first wait
    static constexpr double MaximumRetryDelay = 512.0;

    explicit OneDriveInitializationTask(OneDrive *delegate); // initWithDelegate:

    void execute() override;
    void cancel() override;
    bool busy() const override;
    bool isReusableAfterCancel() const override { return false; }
    double retryDelay() const { return m_retryDelay; }
    // Waiting to try again.
    bool isWaitingToRetry() const;

private:
    void completedOK();
    void terminate(const QString &message);
    void asyncTerminate(const QString &message);
    void reauthorize();
    void retry();
    void refreshDrive();
    void refreshRootId();
    // Asks the drive for one item at the client's `address`, its answer going to `answered`.
    void ask(QUrl (*address)(const OneDriveGraphClient &),
             void (OneDriveInitializationTask::*answered)(const CloudHttpResponse &));
    // A 401: the service signs in again and the task ends.
    bool signInRefused(const CloudHttpResponse &response);
    void driveAnswered(const CloudHttpResponse &response);
    void rootAnswered(const CloudHttpResponse &response);
    // Runs `step` once the current event has been handled, unless the task
    // was cancelled or has reported meanwhile.
    template <class F> void later(F step);
    void retryTimerFired();

    double m_retryDelay = FirstRetryDelay;
    std::unique_ptr<QTimer> m_retryTimer;
    QDateTime m_retryDue;
};

} // namespace quorvix
