// Mouse, wheel and key routing of the canvas, driven with real events at the
// view points of map points.
#include "canvas_fixture.h"

#include <QNativeGestureEvent>
#include <QPointingDevice>
#include <QWheelEvent>

#include <QToolButton>

#include "model/map_slide.h"
#include "model/node_group.h"

namespace quorvix {
namespace {

using test::CanvasTest;

TEST_F(CanvasTest, DoubleClickOnEmptyCanvasAddsACentralThemeOrAChild) {
    const QPointF empty(0, 250);
    const qsizetype themes = map->centralThemes().size();
    doubleClick(at(empty));
    ASSERT_EQ(map->centralThemes().size(), themes + 1);
    MindMapNode *added = map->centralThemes().last().get();
    // The tolerance is needed because at() gives whole view pixels, so the map point that comes
    // back can be off from (0, 250) by a fraction.
    EXPECT_TRUE(test::pointsNear(added->location(), empty, 1.0));

    // With an expanded topic selected: a child of it.
    map->setSelectedElement(b);
    const qsizetype children = b->children().size();
    // Clicks closer together than the double-click interval can be joined into one gesture; the
    // extra 50 ms make the next press start a new one.
    QTest::qWait(QApplication::doubleClickInterval() + 50);
    doubleClick(at(QPointF(300, 250)));
    EXPECT_EQ(b->children().size(), children + 1);

    // Read-only: nothing.
    viewer->setReadOnly(true);
    const qsizetype all = map->nodes().size();
    QTest::qWait(QApplication::doubleClickInterval() + 50);
    doubleClick(at(QPointF(-200, 250)));
    EXPECT_EQ(map->nodes().size(), all);
}

TEST_F(CanvasTest, ASecondaryClickKeepsAMultipleSelection) {
    map->setSelectedElement(a);
    map->toggleSelection(b, false);
    QTest::mouseClick(viewer.get(), Qt::RightButton, {}, at(b));
    EXPECT_EQ(map->selection().size(), 2);
    // On an unselected topic it selects that topic alone.
    QTest::mouseClick(viewer.get(), Qt::RightButton, {}, at(a1));
    EXPECT_EQ(selectedTopics(), QList<MindMapNode *>{a1});
}

TEST_F(CanvasTest, ASingleClickOnEmptyCanvasNarrowsTheSelectionAfterTheDoubleClickInterval) {
    map->setSelectedElement(a);
    map->toggleSelection(b, false);
    // toggleSelection() adds b but leaves a as the selected element. The checks below rest on
    // this, because a is the topic that stays when the selection narrows.
    ASSERT_EQ(map->selectedElement(), a);
    QTest::mouseClick(viewer.get(), Qt::LeftButton, {}, at(QPointF(0, 250)));
    // The click leaves both topics selected and only raises the pending flag, so a second click
    // can still turn it into a double-click with the selection intact.
    EXPECT_TRUE(viewer->selectionClearPending());
    EXPECT_EQ(map->selection().size(), 2);
    // The selection narrows when the canvas's own double-click timer ends, however late that is.
    ASSERT_EVENTUALLY(!viewer->selectionClearPending());
    EXPECT_EQ(selectedTopics(), QList<MindMapNode *>{a});
    // A second click clears a single selection.
    QTest::mouseClick(viewer.get(), Qt::LeftButton, {}, at(QPointF(0, 250)));
    EXPECT_TRUE(viewer->selectionClearPending());
    EXPECT_EQ(map->selectedElement(), a);
    ASSERT_EVENTUALLY(!viewer->selectionClearPending());
    EXPECT_EQ(map->selectedElement(), nullptr);
}

TEST_F(CanvasTest, AClickOnATopicSelectsItWithoutMovingIt) {
    const QPointF before = a->location();
    press(at(a));
    // Two pixels of travel between press and release still count as a click, so the location is
    // compared exactly and no undo step may appear.
    move(at(a) + QPoint(2, 0));
    release(at(a) + QPoint(2, 0));
    EXPECT_EQ(selectedTopics(), QList<MindMapNode *>{a});
    EXPECT_EQ(a->location(), before);
    EXPECT_FALSE(document.undo.canUndo());
    // Ctrl toggles.
    QTest::mouseClick(viewer.get(), Qt::LeftButton, Qt::ControlModifier, at(b));
    // Topic a is still selected from the plain click, so adding b gives two.
    EXPECT_EQ(map->selection().size(), 2);
}

TEST_F(CanvasTest, DetailClicksAreHandledAndTheNextPressIsSwallowed) {
    bool clicked = false;
    // The viewer is the sender to listen to. The lambda writes to a local variable, and the last
    // argument is the owner by which the final line of the test removes the observer.
    NotificationCenter::defaultCenter().addObserver(
        MindMapViewVoiceMemoClickedNotification, viewer.get(), [&](const Notification &) { clicked = true; },
        this);
    a->setVoiceMemo(QStringLiteral("memo.m4a"));
    map->validateElementStates();
    // Find a point of A whose part is the memo icon.
    QPointF memo;
    const QRectF r = a->bounds();
    for (double x = r.left(); x < r.right() && memo.isNull(); x += 1)
        for (double y = r.top(); y < r.bottom(); y += 1)
            if (a->getHitTestInfo({x, y}) == NodeHitVoiceMemo) {
                // The break leaves only the inner loop; the outer one ends because memo is no
                // longer null. A null QPointF is (0, 0), so that point cannot stand for a hit.
                memo = {x, y};
                break;
            }
    ASSERT_FALSE(memo.isNull());
    QTest::mouseClick(viewer.get(), Qt::LeftButton, {}, at(memo));
    EXPECT_TRUE(clicked);
    EXPECT_TRUE(viewer->ignoresMouseDown());
    // The next press within the interval does nothing (and ends the swallow window).
    map->setSelectedElement(nullptr);
    // Nothing is selected at this point, so an ordinary click on b would show up as a selection. A
    // selection that is still null shows that the press was dropped.
    press(at(b));
    release(at(b));
    EXPECT_EQ(map->selectedElement(), nullptr);
    EXPECT_FALSE(viewer->ignoresMouseDown());
    NotificationCenter::defaultCenter().removeObserversOwnedBy(this);
}

TEST_F(CanvasTest, EscapeClearsTheSelectionThenAnnouncesItself) {
    int announced = 0;
    NotificationCenter::defaultCenter().addObserver(
        MindMapViewEscapePressedNotification, viewer.get(), [&](const Notification &) { ++announced; }, this);
    viewer->setFocus();
    map->setSelectedElement(a);
    // Topic a is in no group yet, so this Escape clears the selection and is used up by that: the
    // counter stays at 0 until a second Escape finds nothing selected.
    key(Qt::Key_Escape);
    EXPECT_EQ(map->selectedElement(), nullptr);
    EXPECT_EQ(announced, 0);
    key(Qt::Key_Escape);
    EXPECT_EQ(announced, 1);

    // A topic inside a group: Escape selects the group.
    map->setSelectedElement(a);
    map->toggleSelection(b, false);
    map->addNodeGroup();
    ASSERT_FALSE(map->nodeGroups().isEmpty());
    // The group was made from two selected topics. Escape is to start from one member alone, so a
    // is selected again first.
    map->setSelectedElement(a);
    key(Qt::Key_Escape);
    EXPECT_EQ(map->selectedElement(), map->nodeGroups().first().get());

    // While presenting, every Escape is announced at once.
    viewer->setPresentingSlides(true);
    map->setSelectedElement(a);
    key(Qt::Key_Escape);
    // The count was 1 after the second Escape. The one that selected the group added nothing, and
    // this one adds 1 while leaving a selected.
    EXPECT_EQ(announced, 2);
    EXPECT_EQ(map->selectedElement(), a);
    NotificationCenter::defaultCenter().removeObserversOwnedBy(this);
}

TEST_F(CanvasTest, WheelScrollsAndZoomsWithAltOrCtrl) {
    auto wheel = [&](QPoint angle, Qt::KeyboardModifiers modifiers) {
        const QPointF p(400, 300);
        // The pixel delta is empty, so the viewer has only the angle to go by; 120 units are one
        // notch of an ordinary wheel.
        QWheelEvent event(p, viewer->mapToGlobal(p), QPoint(), angle, Qt::NoButton, modifiers,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(viewer.get(), &event);
    };
    const QPointF start = viewer->position();
    wheel({0, -120}, {});
    // One notch moves the position by 40, a third of its 120 units, and a negative angle raises y.
    EXPECT_EQ(viewer->position(), start + QPointF(0, 40));
    wheel({0, 120}, Qt::ControlModifier);
    EXPECT_NEAR(viewer->userScaleFactor(), 1.1, 1e-6);
    // Qt reports an Alt wheel turn on the horizontal axis on some platforms, so zooming has to
    // accept the angle on either axis; the next turn uses the vertical one.
    wheel({120, 0}, Qt::AltModifier);
    // Wheel steps add 0.1 instead of multiplying: two notches up from 1.0 give 1.2, not 1.21.
    EXPECT_NEAR(viewer->userScaleFactor(), 1.2, 1e-6);
    wheel({0, -120}, Qt::AltModifier);
    EXPECT_NEAR(viewer->userScaleFactor(), 1.1, 1e-6);

    // A pinch multiplies the zoom by one plus its magnification.
    auto pinch = [&](double magnification) {
        const QPointF p(400, 300);
        QNativeGestureEvent event(Qt::ZoomNativeGesture, QPointingDevice::primaryPointingDevice(), 2, p, p,
                                  viewer->mapToGlobal(p), magnification, QPointF());
        QApplication::sendEvent(viewer.get(), &event);
    };
    pinch(0.5);
    // The scale was 1.1, and 1.1 * (1 + 0.5) = 1.65.
    EXPECT_NEAR(viewer->userScaleFactor(), 1.65, 1e-6);
    // While presenting, neither the wheel nor a pinch does anything.
    viewer->setPresentingSlides(true);
    const QPointF position = viewer->position();
    pinch(0.5);
    wheel({0, -120}, {});
    wheel({0, 120}, Qt::ControlModifier);
    EXPECT_NEAR(viewer->userScaleFactor(), 1.65, 1e-6);
    EXPECT_EQ(viewer->position(), position);
}

TEST_F(CanvasTest, PageKeysScrollByThreeQuartersOfTheView) {
    widenMap();
    viewer->setFocus();
    const QPointF start = viewer->position();
    key(Qt::Key_PageDown);
    // Three quarters of a view 600 high are 450.
    EXPECT_EQ(viewer->position(), start + QPointF(0, 450));
    key(Qt::Key_PageUp);
    key(Qt::Key_End);
    // Page Up has undone the 450, so y is back at its start. End moves sideways by 600, three
    // quarters of a width of 800.
    EXPECT_EQ(viewer->position(), start + QPointF(600, 0));
}

TEST_F(CanvasTest, WhilePresentingClicksDoNothingAndArrowsStepSlides) {
    viewer->setFocus();
    int next = 0, previous = 0;
    QObject::connect(viewer.get(), &MindMapViewer::nextSlideRequested, [&] { ++next; });
    QObject::connect(viewer.get(), &MindMapViewer::previousSlideRequested, [&] { ++previous; });
    viewer->setPresentingSlides(true);
    QTest::mouseClick(viewer.get(), Qt::LeftButton, {}, at(a));
    doubleClick(at(QPointF(0, 250)));
    EXPECT_EQ(map->selectedElement(), nullptr);
    EXPECT_EQ(map->nodes().size(), 5);
    for (Qt::Key k : {Qt::Key_Down, Qt::Key_Right, Qt::Key_Up})
        key(k);
    // Down and Right both ask for the next slide and Up for the previous one, hence 2 and 1.
    EXPECT_EQ(next, 2);
    EXPECT_EQ(previous, 1);
    const QPointF position = viewer->position();
    key(Qt::Key_PageDown);
    EXPECT_EQ(viewer->position(), position);
}

TEST_F(CanvasTest, KeyboardEditingAddsAndDeletesTopics) {
    viewer->setFocus();
    map->setSelectedElement(a);
    key(Qt::Key_Tab);
    EXPECT_EQ(a->children().size(), 3);
    EXPECT_TRUE(document.undo.canUndo());
    // The selection is not touched between the two keys, so Delete falls on the child that Tab has
    // just added and selected; a itself survives and is back at two children.
    key(Qt::Key_Delete);
    EXPECT_EQ(a->children().size(), 2);
    viewer->setReadOnly(true);
    // Selecting a gives Tab a topic to work on, so that only the read-only state can keep the
    // count at 2.
    map->setSelectedElement(a);
    key(Qt::Key_Tab);
    EXPECT_EQ(a->children().size(), 2);
}

TEST_F(CanvasTest, CrossLinkModeLinksTheNextClickedTopic) {
    map->setSelectedElement(a1);
    viewer->addCrossLink();
    ASSERT_EQ(viewer->crossLinkSource(), a1);
    ASSERT_TRUE(viewer->feedbackModeViewController());
    EXPECT_FALSE(viewer->canAutoSave());
    // Empty canvas keeps the mode.
    QTest::mouseClick(viewer.get(), Qt::LeftButton, {}, at(QPointF(0, 250)));
    EXPECT_EQ(viewer->crossLinkSource(), a1);
    // The pause keeps the click on b from being taken as the second half of a double-click begun
    // on the empty canvas.
    QTest::qWait(QApplication::doubleClickInterval() + 50);
    QTest::mouseClick(viewer.get(), Qt::LeftButton, {}, at(b));
    EXPECT_EQ(viewer->crossLinkSource(), nullptr);
    EXPECT_EQ(map->crossLinks().size(), 1);
    // The finished link becomes the selected element in place of the source topic.
    EXPECT_EQ(map->selectedElementType(), int(ElementTypeCrossLink));
    EXPECT_TRUE(viewer->canAutoSave());

    // Clicking the source ends the mode without a link; the bar's close button ends it too.
    map->setSelectedElement(a2);
    viewer->addCrossLink();
    QTest::mouseClick(viewer.get(), Qt::LeftButton, {}, at(a2));
    EXPECT_EQ(viewer->crossLinkSource(), nullptr);
    EXPECT_EQ(map->crossLinks().size(), 1);
    // addCrossLink() takes its source from the selection, so a2 has to be selected before the mode
    // is entered again.
    map->setSelectedElement(a2);
    viewer->addCrossLink();
    QTest::qWait(350); // the bar slides open
    QTest::mouseClick(static_cast<QWidget *>(viewer->feedbackModeViewController()->closeButton()), Qt::LeftButton);
    EXPECT_EQ(viewer->crossLinkSource(), nullptr);
}

TEST_F(CanvasTest, GroupEditModeTogglesMembersOnClick) {
    map->setSelectedElement(a1);
    map->toggleSelection(a2, false);
    map->addNodeGroup();
    NodeGroup *group = map->nodeGroups().first().get();
    // Group edit mode works on the selected group, so the group is selected explicitly before
    // entering it.
    map->setSelectedElement(group);
    viewer->enterGroupEditMode();
    ASSERT_TRUE(viewer->isInGroupEditMode());
    QTest::mouseClick(viewer.get(), Qt::LeftButton, {}, at(b));
    EXPECT_TRUE(group->containsNode(b));
    // Without the pause the two clicks on b could count as a double-click instead of two separate
    // toggles.
    QTest::qWait(QApplication::doubleClickInterval() + 50);
    QTest::mouseClick(viewer.get(), Qt::LeftButton, {}, at(b));
    EXPECT_FALSE(group->containsNode(b));
    // A secondary click leaves the mode.
    QTest::mouseClick(viewer.get(), Qt::RightButton, {}, at(QPointF(0, 250)));
    EXPECT_FALSE(viewer->isInGroupEditMode());
}

TEST_F(CanvasTest, DragOnEmptyCanvasScrollsAfterThreePoints) {
    widenMap();
    const QPointF start = viewer->position();
    press({100, 500});
    move({102, 500});
    EXPECT_EQ(viewer->position(), start);
    EXPECT_FALSE(viewer->isScrolling());
    move({103, 500});
    EXPECT_TRUE(viewer->isScrolling());
    // The 3 points that reach the threshold are scrolled too, because the distance counts from the
    // press at x = 100. The position moves against the pointer, so the content follows it.
    EXPECT_EQ(viewer->position(), start + QPointF(-3, 0));
    move({143, 480});
    release({143, 480});
    // From the press, the pointer went 43 right and 20 up, which gives -43 and +20.
    EXPECT_EQ(viewer->position(), start + QPointF(-43, 20));
    EXPECT_FALSE(viewer->isScrolling());
    // The middle button scrolls as well, also over a topic.
    const QPoint onA = at(a);
    // The view point of a is taken once, before this drag. Scrolling shifts a in the view, so
    // asking at(a) again midway would give a different point.
    press(onA, {}, Qt::MiddleButton);
    move(onA + QPoint(0, 10));
    release(onA + QPoint(0, 10), {}, Qt::MiddleButton);
    // Ten points down take 10 off the earlier 20 in y; x keeps its -43.
    EXPECT_EQ(viewer->position(), start + QPointF(-43, 10));
    EXPECT_EQ(a->location(), QPointF(200, 0));
}

} // namespace
} // namespace quorvix
