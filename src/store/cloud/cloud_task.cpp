/*
 * Ties a piece of cloud work to one item in the feedback centre and delays the end of its life. A
 * null title, a cancel and the destructor each end the item. Releasing a task cancels it, then
 * parks a reference in a static list that a zero timer empties.
 */
#include "store/cloud/cloud_task.h"

#include <QCoreApplication>
#include <QList>
#include <QTimer>

#include <utility>

#include "model/feedback_center.h"

namespace quorvix {

CloudTask::~CloudTask() {
    // Nothing is shown for a task that is gone.
    if (m_progressItem)
        FeedbackCenter::feedbackCenter().endProgress(m_progressItem);
}

void CloudTask::cancel() {
    setProgress(QString());
}

void CloudTask::setProgress(const QString &title) {
    FeedbackCenter &center = FeedbackCenter::feedbackCenter();
    if (!title.isNull()) {
        if (!m_progressItem)
            m_progressItem = center.startProgress(0.0, title);
        else
            center.changeProgressItem(m_progressItem, title, 0.0);
    } else if (m_progressItem) {
        // The member is emptied before the centre is called, so a call back into this task finds
        // no item to end twice.
        auto item = std::move(m_progressItem);
        m_progressItem.reset();
        center.endProgress(item);
    }
}

void releaseCloudTask(const std::shared_ptr<CloudTask> &task) {
    if (!task)
        return;
    task->cancel();
    keepCloudTaskUntilIdle(task);
}

void keepCloudTaskUntilIdle(const std::shared_ptr<CloudTask> &task) {
    // One deferred call lets every task finished meanwhile go at once.
    static QList<std::shared_ptr<CloudTask>> finished;
    static bool scheduled = false;
    QCoreApplication *app = QCoreApplication::instance();
    if (!task || !app)
        return;
    finished.append(task);
    if (scheduled)
        return;
    scheduled = true;
    QTimer::singleShot(0, app, [] {
        // Flag and list are reset before the references drop, so a destructor that parks another
        // task schedules a fresh call.
        scheduled = false;
        const QList<std::shared_ptr<CloudTask>> going = std::exchange(finished, {});
        (void)going;
    });
}

} // namespace quorvix
