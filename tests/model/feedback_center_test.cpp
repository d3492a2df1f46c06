/*
 * Checks the feedback centre's three jobs: a log of limited length, a stack of running progress
 * items and short notifications for the editor. A recording delegate turns the display calls into
 * strings, so a test can compare a whole sequence at once, while a counter listens for changes to
 * one centre's log. The tests of the log, the progress stack and the notifications use a local
 * centre, so they neither see nor leave items in the shared one. Only logged items count as
 * changes; progress and notifications reach the delegate alone.
 */
#include <gtest/gtest.h>

#include "model/feedback_center.h"
#include "platform/notification_center.h"

using namespace quorvix;

namespace {

// Records every call the centre makes to its delegate.
class RecordingDelegate : public FeedbackProgressDelegate {
public:
    QStringList calls;
    // Keeps the item itself, so a test can check that the delegate got the same object the centre
    // returned.
    std::shared_ptr<FeedbackItem> shown;
    double shownDuration = 0;

    void startProgress(double progress, const QString &title) override {
        calls << QStringLiteral("start %1 %2").arg(title).arg(progress);
    }
    void progress(double progress, const QString &title) override {
        calls << QStringLiteral("progress %1 %2").arg(title).arg(progress);
    }
    void endProgress() override { calls << QStringLiteral("end"); }
    // Title and message are joined by a bar, so an empty title shows up as "show |message".
    void showEditorNotification(const std::shared_ptr<FeedbackItem> &item, double duration) override {
        calls << QStringLiteral("show %1|%2").arg(item->title(), item->message());
        shown = item;
        shownDuration = duration;
    }
};

// Counts the centre's changed notifications while alive.
class ChangeCounter {
public:
    // Listens to this centre only, so other centres do not disturb the count. The callback holds a
    // pointer to the counter, which is why the destructor must remove the observer.
    explicit ChangeCounter(const FeedbackCenter &center) {
        m_token = NotificationCenter::defaultCenter().addObserver(feedbackCenterChangedNotification, &center,
                                                                  [this](const Notification &) { ++count; });
    }
    ~ChangeCounter() { NotificationCenter::defaultCenter().removeObserver(m_token); }
    int count = 0;

private:
    NotificationCenter::Token m_token;
};

} // namespace

TEST(FeedbackCenter, SharedInstanceAndNotificationName) {
    EXPECT_EQ(&FeedbackCenter::feedbackCenter(), &FeedbackCenter::feedbackCenter());
    EXPECT_EQ(feedbackCenterChangedNotification, "com.fenwrightlabs.Quorvix.FeedbackCenter.Changed");
}

TEST(FeedbackCenter, LogKeepsTheNewest50NewestFirst) {
    FeedbackCenter center;
    ChangeCounter changes(center);
    // The 51st item pushes out the first. Adding and dropping count as one change, hence 51
    // notifications and not 52.
    for (int i = 1; i <= 51; ++i)
        center.addItemWithTitle(QString::number(i), "m", FeedbackStateInfo);
    EXPECT_EQ(center.count(), 50);
    EXPECT_EQ(center.items().first()->title(), "51");
    EXPECT_EQ(center.items().last()->title(), "2"); // the first one was dropped
    EXPECT_EQ(changes.count, 51);

    const auto item = center.addItemWithTitle("t", "m", FeedbackStateError, QImage(), "ABCDEF");
    EXPECT_EQ(center.items().first(), item);
    EXPECT_EQ(item->guid(), "ABCDEF");
    EXPECT_EQ(item->state(), FeedbackStateError);
    // Allows two seconds either way between the creation of the item and this check.
    EXPECT_LE(qAbs(item->timeStamp().secsTo(QDateTime::currentDateTime())), 2);
    EXPECT_EQ(center.count(), 50);
}

TEST(FeedbackCenter, DeleteAndClearIgnoreInvalidRequests) {
    FeedbackCenter center;
    center.addItemWithTitle("a", "", 0);
    center.addItemWithTitle("b", "", 0);
    center.addItemWithTitle("c", "", 0);
    ChangeCounter changes(center);
    // With three items the valid indexes are 0 to 2. The values just outside on both sides are
    // ignored and announce nothing.
    center.deleteAtIndex(-1);
    center.deleteAtIndex(3);
    EXPECT_EQ(changes.count, 0);
    // The order is c, b, a, so index 1 removes "b".
    center.deleteAtIndex(1);
    EXPECT_EQ(changes.count, 1);
    ASSERT_EQ(center.count(), 2);
    EXPECT_EQ(center.items().at(0)->title(), "c");
    EXPECT_EQ(center.items().at(1)->title(), "a");
    center.clearFeedbackItems();
    EXPECT_EQ(center.count(), 0);
    center.clearFeedbackItems();
    // One change for the deletion and one for the first clear; clearing an empty log is silent.
    EXPECT_EQ(changes.count, 2);
}

TEST(FeedbackCenter, ItemTextIsNeverNull) {
    // A null title becomes an empty string that is not null, both here and in the setter. The
    // state is kept as given, even a number like 7.
    FeedbackItem item(QString(), "only a message", 7);
    EXPECT_FALSE(item.title().isNull());
    EXPECT_TRUE(item.title().isEmpty());
    EXPECT_EQ(item.message(), "only a message");
    EXPECT_EQ(item.state(), 7u);
    item.setMessage(QString());
    EXPECT_FALSE(item.message().isNull());
}

TEST(FeedbackCenter, ProgressStackShowsTheNewestItem) {
    FeedbackCenter center;
    RecordingDelegate delegate;
    center.setDelegate(&delegate);

    const auto first = center.startProgress(0.1, "Saving");
    const auto second = center.startProgress(0.0, "Syncing");
    EXPECT_EQ(delegate.calls, QStringList{"start Saving 0.1"}); // a second item shows nothing new

    // Only the item started last is displayed, so this change reaches the delegate and the next
    // one does not. The new title and value of the older item appear once the newer one has ended.
    center.changeProgressItem(second, "Syncing 2", 0.5);
    center.changeProgressItem(first, "Saving more", 0.3); // not the newest: only the item changes
    EXPECT_EQ(first->title(), "Saving more");
    EXPECT_DOUBLE_EQ(first->progress(), 0.3);

    center.endProgress(second);
    center.endProgress(second); // not on the stack any more: the display is still refreshed
    center.endProgress(first);
    // Five calls for seven requests: starting the second item and changing the older one add
    // nothing, while ending the second item twice shows the remaining one twice. "end" comes only
    // when the stack is empty.
    EXPECT_EQ(delegate.calls, (QStringList{"start Saving 0.1", "progress Syncing 2 0.5",
                                           "progress Saving more 0.3", "progress Saving more 0.3", "end"}));

    // With the stack empty again, the next item counts as a first one and gives a start call.
    center.startProgress(0.7, "Again");
    EXPECT_EQ(delegate.calls.last(), "start Again 0.7");
}

TEST(FeedbackCenter, WithoutDelegateProgressAndNotificationsAreDropped) {
    FeedbackCenter center;
    // An item is returned even with no delegate, so callers can change and end it without checking
    // for one.
    const auto item = center.startProgress(0.2, "Work");
    center.changeProgressItem(item, "Work", 0.4);
    center.endProgress(item);
    const auto shown = center.showEditorNotification("Title", "Message", FeedbackStateWarning);
    ASSERT_TRUE(shown);
    EXPECT_EQ(center.count(), 0);
}

TEST(FeedbackCenter, TransientNotificationsAreNotLogged) {
    FeedbackCenter center;
    RecordingDelegate delegate;
    center.setDelegate(&delegate);
    ChangeCounter changes(center);

    const auto item = center.showEditorNotification("Copied", "3 topics", FeedbackStateInfo);
    EXPECT_EQ(delegate.shown, item);
    EXPECT_DOUBLE_EQ(delegate.shownDuration, DefaultEditorFeedbackDuration);
    EXPECT_TRUE(item->guid().isNull());
    EXPECT_TRUE(item->image().isNull());

    const auto hint = center.showEditorMessage("Only a hint", FeedbackStateWarning, 2.5);
    // A message without a title goes the same way as a notification, with the title left empty.
    EXPECT_EQ(delegate.calls.last(), "show |Only a hint");
    EXPECT_DOUBLE_EQ(delegate.shownDuration, 2.5);
    EXPECT_EQ(hint->state(), FeedbackStateWarning);

    EXPECT_EQ(center.count(), 0);
    EXPECT_EQ(changes.count, 0);

    // The usual report of a failure: logged, then shown.
    const auto logged = center.addItemWithTitle("Export failed", "Disk full", FeedbackStateError);
    // This form takes an existing item. It is shown as it is and not logged again, so the count
    // and the changes stay at one.
    center.showEditorNotification(logged);
    EXPECT_EQ(delegate.shown, logged);
    EXPECT_EQ(center.count(), 1);
    EXPECT_EQ(changes.count, 1);
}
