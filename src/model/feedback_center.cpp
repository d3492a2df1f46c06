/*
 * Collects messages in a bounded log, tracks running work on a stack and passes display requests
 * to an optional delegate. The log announces its changes by notification, while progress and
 * editor notifications go straight to the delegate. Without a delegate the stack is still
 * maintained, so callers can use the same calls with or without a display. There is no locking
 * around the shared lists.
 */
#include "model/feedback_center.h"

#include "platform/notification_center.h"

namespace quorvix {

FeedbackCenter &FeedbackCenter::feedbackCenter() {
    // Allocated once and not deleted, so the centre stays usable by code that runs while other
    // static objects are being destroyed.
    static FeedbackCenter *center = new FeedbackCenter;
    return *center;
}

std::shared_ptr<FeedbackItem> FeedbackCenter::addItemWithTitle(const QString &title, const QString &message,
                                                               quint64 state, const QImage &image,
                                                               const QString &guid) {
    auto item = std::make_shared<FeedbackItem>(title, message, state, image, guid);
    m_items.prepend(item);
    // With 50 messages logged, a new one drops the oldest before observers are notified. Callers
    // holding a dropped item keep it alive through their shared pointer.
    while (m_items.size() > MaxFeedbackItems)
        m_items.removeLast();
    dispatchChangedNotification();
    return item;
}

void FeedbackCenter::deleteAtIndex(int index) {
    if (index < 0 || index >= m_items.size())
        return;
    m_items.removeAt(index);
    dispatchChangedNotification();
}

void FeedbackCenter::clearFeedbackItems() {
    if (m_items.isEmpty())
        return;
    m_items.clear();
    dispatchChangedNotification();
}

void FeedbackCenter::dispatchChangedNotification() {
    NotificationCenter::defaultCenter().postNotification(feedbackCenterChangedNotification, this);
}

std::shared_ptr<ProgressItem> FeedbackCenter::startProgress(double progress, const QString &title) {
    auto item = std::make_shared<ProgressItem>(title, progress);
    m_progressStack.append(item);
    // Only the first item opens the display. A nested one is stacked silently and appears with its
    // first change, or when it is on top after another item ends.
    if (m_delegate && m_progressStack.size() == 1)
        m_delegate->startProgress(progress, title);
    return item;
}

void FeedbackCenter::changeProgressItem(const std::shared_ptr<ProgressItem> &item, const QString &title,
                                        double progress) {
    if (!item)
        return;
    // The item is updated even when it is not on top, so its current values can be shown once the
    // newer ones end.
    item->setProgress(progress);
    item->setTitle(title);
    if (m_delegate && !m_progressStack.isEmpty() && m_progressStack.last() == item)
        m_delegate->progress(progress, title);
}

void FeedbackCenter::endProgress(const std::shared_ptr<ProgressItem> &item) {
    // Items may end in any order. Removing one that is not on the stack changes nothing, but the
    // delegate is still called below.
    m_progressStack.removeOne(item);
    if (!m_delegate)
        return;
    if (m_progressStack.isEmpty()) {
        m_delegate->endProgress();
    } else {
        // If A and then B were started, ending B brings back A's latest title and value; ending A
        // first shows B again.
        const auto &newest = m_progressStack.last();
        m_delegate->progress(newest->progress(), newest->title());
    }
}

void FeedbackCenter::showEditorNotification(const std::shared_ptr<FeedbackItem> &item, double duration) {
    if (m_delegate && item)
        m_delegate->showEditorNotification(item, duration);
}

std::shared_ptr<FeedbackItem> FeedbackCenter::showEditorNotification(const QString &title,
                                                                     const QString &message, quint64 state,
                                                                     double duration) {
    auto item = std::make_shared<FeedbackItem>(title, message, state);
    showEditorNotification(item, duration);
    return item;
}

std::shared_ptr<FeedbackItem> FeedbackCenter::showEditorMessage(const QString &message, quint64 state,
                                                                double duration) {
    // The null title reads back as an empty string from the item.
    return showEditorNotification(QString(), message, state, duration);
}

} // namespace quorvix
