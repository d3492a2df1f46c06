// Buttons, labels and scroll bars drawn from a kept picture of their look: the same pixels as the
// style draws, and a new picture whenever the look changes.
#include <gtest/gtest.h>

#include <QApplication>
#include <QHBoxLayout>
#include <QScrollBar>
#include <QTest>

#include "support/test_support.h"
#include "window/kit/cached_look_buttons.h"
#include "window/kit/segmented_control.h"

using namespace quorvix;

// Each kind of control stands here twice, one drawn by the style and one from a kept picture.
// Every step changes both alike and compares their grabs; where the step alters the look, the new
// grab must also differ from the last one, which a stale picture would not.
TEST(CachedLookButtons, DrawAsTheStyleDoesAndFollowEveryChangeOfLook) {
    QWidget window;
    auto *layout = new QHBoxLayout(&window);
    auto *plain = new QPushButton(QStringLiteral("Edit"), &window);
    auto *cached = new CachedLookPushButton(QStringLiteral("Edit"), &window);
    cached->setLookCached(true);
    auto *plainSegments = new SegmentedControl(&window);
    auto *cachedSegments = new SegmentedControl(&window);
    cachedSegments->setLooksCached(true);
    for (SegmentedControl *segments : {plainSegments, cachedSegments}) {
        segments->setSegmentCount(2);
        segments->setTrackingMode(SegmentedControl::TrackingSelectOne);
        segments->setLabel(0, QStringLiteral("a"));
        segments->setLabel(1, QStringLiteral("A"));
        segments->sizeToFit();
        layout->addWidget(segments);
    }
    layout->addWidget(plain);
    layout->addWidget(cached);
    auto *plainLabel = new QLabel(QStringLiteral("Size:"), &window);
    auto *cachedLabel = new CachedLookLabel(QStringLiteral("Size:"), &window);
    cachedLabel->setLookCached(true);
    layout->addWidget(plainLabel);
    layout->addWidget(cachedLabel);
    auto *plainBar = new QScrollBar(Qt::Vertical, &window);
    auto *cachedBar = new CachedLookScrollBar(Qt::Vertical, &window);
    cachedBar->setLookCached(true);
    // The cast is needed because the elements of a braced list in a loop must all have one type,
    // and the second pointer is of the derived class.
    for (QScrollBar *bar : {plainBar, static_cast<QScrollBar *>(cachedBar)}) {
        bar->setRange(0, 400);
        bar->setPageStep(100);
        bar->setFixedSize(15, 160);
        layout->addWidget(bar);
    }
    // Both buttons take the size hint of the plain one, so that their grabs have the same
    // dimensions and can be compared pixel by pixel.
    cached->setFixedSize(plain->sizeHint());
    plain->setFixedSize(plain->sizeHint());
    window.show();
    QApplication::processEvents();

    struct Change {
        const char *name;
        std::function<void()> apply;
    };
    // The steps build on one another and must keep their order: "other text" enables again what
    // "disabled" turned off, and "pressed" needs an enabled button.
    const Change changes[] = {
        {"as made", [] {}},
        {"selected segment", [&] {
             plainSegments->setSelectedSegment(1);
             cachedSegments->setSelectedSegment(1);
         }},
        {"disabled", [&] {
             plain->setEnabled(false);
             cached->setEnabled(false);
             // SegmentedControl has a setEnabled of its own that takes a segment, which hides the
             // one of the widget; the qualified call switches the control as a whole.
             plainSegments->QWidget::setEnabled(false);
             cachedSegments->QWidget::setEnabled(false);
             plainLabel->setEnabled(false);
             cachedLabel->setEnabled(false);
             plainBar->setEnabled(false);
             cachedBar->setEnabled(false);
         }},
        {"other text", [&] {
             plain->setEnabled(true);
             cached->setEnabled(true);
             plainSegments->QWidget::setEnabled(true);
             cachedSegments->QWidget::setEnabled(true);
             plain->setText(QStringLiteral("Done"));
             cached->setText(QStringLiteral("Done"));
             plainLabel->setEnabled(true);
             cachedLabel->setEnabled(true);
             plainBar->setEnabled(true);
             cachedBar->setEnabled(true);
             // Moving the value from 0 to 250, within the range of 0 to 400, shifts the slider, so
             // the bar's look changes by more than being enabled again.
             plainBar->setValue(250);
             cachedBar->setValue(250);
             plainLabel->setText(QStringLiteral("Icon size:"));
             cachedLabel->setText(QStringLiteral("Icon size:"));
         }},
        {"pressed", [&] {
             plain->setDown(true);
             cached->setDown(true);
         }},
    };
    // These are null during the first step, which has nothing earlier to be compared with.
    QImage previous;
    QImage previousLabel;
    QImage previousBar;
    for (const Change &change : changes) {
        SCOPED_TRACE(change.name);
        change.apply();
        const QImage want = plain->grab().toImage();
        const QImage got = cached->grab().toImage();
        // Kept on a transparent picture and laid over the window: at most
        // a rounding step apart.
        EXPECT_LE(test::largestChannelDifference(want, got), 1);
        EXPECT_LE(test::largestChannelDifference(plainSegments->grab().toImage(), cachedSegments->grab().toImage()), 1);
        // The labels keep their size: only what a label shows can change.
        cachedLabel->setFixedSize(plainLabel->size());
        const QImage label = cachedLabel->grab().toImage();
        EXPECT_LE(test::largestChannelDifference(plainLabel->grab().toImage(), label), 1);
        // Selecting a segment and pressing the button do not touch the labels, so their picture
        // may rightly stay the same in those two steps.
        if (!previousLabel.isNull() && std::string(change.name) != "selected segment" &&
            std::string(change.name) != "pressed")
            EXPECT_GT(test::largestChannelDifference(previousLabel, label), 1) << "a label drawn from the old picture";
        previousLabel = label;
        const QImage bar = cachedBar->grab().toImage();
        EXPECT_LE(test::largestChannelDifference(plainBar->grab().toImage(), bar), 1);
        // Only these two steps change the scroll bar: one disables it, the other enables it and
        // moves its value.
        if (!previousBar.isNull() && (std::string(change.name) == "disabled" || std::string(change.name) == "other text"))
            EXPECT_GT(test::largestChannelDifference(previousBar, bar), 1) << "a bar drawn from the old picture";
        previousBar = bar;
        // The push button is left alone only while the segment is selected; being disabled,
        // renamed or pressed must each show.
        if (!previous.isNull() && change.name != std::string("selected segment"))
            EXPECT_GT(test::largestChannelDifference(previous, got), 1) << "a changed look drawn from the old picture";
        previous = got;
    }
    // Without kept pictures the comparisons could pass because both controls were drawn by the
    // style; the count shows that pictures were in fact kept.
    EXPECT_GT(cachedLookCount(), 0);
}
