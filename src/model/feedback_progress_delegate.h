#pragma once

#include <QString>

#include <memory>

namespace quorvix {

class FeedbackItem;

// Shows the feedback centre's progress and transient notifications (the
// application's document controller, which forwards to the main editor window).
class FeedbackProgressDelegate {
public:
    virtual ~FeedbackProgressDelegate() = default;

    // Show the progress display with this title and value.
    virtual void startProgress(double progress, const QString &title) = 0;
    // Update the displayed progress.
    virtual void progress(double progress, const QString &title) = 0;
    // Remove the progress display.
    virtual void endProgress() = 0;
    // Show the item over the editor for that many seconds.
    virtual void showEditorNotification(const std::shared_ptr<FeedbackItem> &item, double duration) = 0;
};

} // namespace quorvix
