#pragma once

#include <QString>

#include <memory>

namespace quorvix {

class ProgressItem;

// The base of every piece of cloud work: listing a folder, file and folder
// operations, the initialisation after sign-in, the synchronisation of one
// file. A task shows its progress in the feedback centre while it has a title.
// Whoever lets a task go calls cancel() first (releaseCloudTask() does both).
class CloudTask {
public:
    CloudTask() = default;
    virtual ~CloudTask();
    CloudTask(const CloudTask &) = delete;
    CloudTask &operator=(const CloudTask &) = delete;

    // True while a request is outstanding.
    virtual bool busy() const { return false; }
    // Whether the task may be used again after a cancel.
    virtual bool isReusableAfterCancel() const { return true; }
    // Stops the work; the base ends the progress display. Concrete tasks stop
    // their requests, then call the base.
    virtual void cancel();
    // A title starts (or retitles, at progress 0) the task's progress item; null ends it.
    void setProgress(const QString &title);
    bool hasProgress() const { return bool(m_progressItem); }

private:
    std::shared_ptr<ProgressItem> m_progressItem;
};

using CloudTaskPtr = std::shared_ptr<CloudTask>;

// Cancels the task and lets it go once the current event has been handled, so
// a task that reported from inside its own call is not destroyed under it.
void releaseCloudTask(const std::shared_ptr<CloudTask> &task);
// Keeps the task alive until the current event has been handled (no cancel).
void keepCloudTaskUntilIdle(const std::shared_ptr<CloudTask> &task);

} // namespace quorvix
