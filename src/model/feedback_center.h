#pragma once

#include "model/feedback_item.h"
#include "model/feedback_progress_delegate.h"
#include "model/progress_item.h"

#include <QImage>
#include <QList>
#include <QString>

#include <memory>

namespace quorvix {

// Posted (object: the feedback centre) after every change of the message log.
inline const QString feedbackCenterChangedNotification =
    QStringLiteral("com.fenwrightlabs.Quorvix.FeedbackCenter.Changed");

// Seconds a transient editor notification stays visible by default.
inline constexpr double DefaultEditorFeedbackDuration = 6.0;

// The one place through which the application reports results, failures and
// long work: a message log (newest first, at most MaxFeedbackItems), transient
// editor notifications and a progress stack, shown by the delegate.
class FeedbackCenter {
public:
    static constexpr int MaxFeedbackItems = 50;

    // The shared centre, made on first use.
    static FeedbackCenter &feedbackCenter();

    FeedbackCenter() = default;
    FeedbackCenter(const FeedbackCenter &) = delete;
    FeedbackCenter &operator=(const FeedbackCenter &) = delete;

    // Message log.
    std::shared_ptr<FeedbackItem> addItemWithTitle(const QString &title, const QString &message,
                                                   quint64 state, const QImage &image = QImage(),
                                                   const QString &guid = QString());
    void deleteAtIndex(int index);
    void clearFeedbackItems();
    void dispatchChangedNotification();
    QList<std::shared_ptr<FeedbackItem>> items() const { return m_items; }
    int count() const { return int(m_items.size()); }

    // Progress stack; the delegate shows the newest item.
    std::shared_ptr<ProgressItem> startProgress(double progress, const QString &title);
    void changeProgressItem(const std::shared_ptr<ProgressItem> &item, const QString &title, double progress);
    void endProgress(const std::shared_ptr<ProgressItem> &item);

    // Transient notifications over the editor; they are not logged.
    void showEditorNotification(const std::shared_ptr<FeedbackItem> &item,
                                double duration = DefaultEditorFeedbackDuration);
    std::shared_ptr<FeedbackItem> showEditorNotification(const QString &title, const QString &message,
                                                         quint64 state,
                                                         double duration = DefaultEditorFeedbackDuration);
    std::shared_ptr<FeedbackItem> showEditorMessage(const QString &message, quint64 state,
                                                    double duration = DefaultEditorFeedbackDuration);

    // Not owned; the owner clears it before it goes away.
    FeedbackProgressDelegate *delegate() const { return m_delegate; }
    void setDelegate(FeedbackProgressDelegate *delegate) { m_delegate = delegate; }

private:
    QList<std::shared_ptr<FeedbackItem>> m_items;         // index 0 the newest
    QList<std::shared_ptr<ProgressItem>> m_progressStack; // last the newest
    FeedbackProgressDelegate *m_delegate = nullptr;
};

} // namespace quorvix
