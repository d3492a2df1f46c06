// Drags of the element tool handles as the canvas runs them: press, travel,
// release or Escape, long presses, and the map the gestures leave behind.
#include "canvas_fixture.h"

#include <QMenu>
#include <QTimer>

#include "canvas/node_creator_tools.h"
#include "model/cross_link.h"
#include "model/feedback_center.h"
#include "model/feedback_item.h"
#include "model/mind_map_format.h"
#include "model/mind_map_serializer.h"
#include "support/test_support.h"

namespace quorvix {
namespace {

using test::CanvasTest;

// Takes snapshots that do not read back; everything else goes to the real serializer.
class SpoilingSerializer : public MindMapSerializer {
public:
    // Installs itself for as long as it lives and remembers the serializer it replaced, which the
    // destructor puts back. Keep it in a block of its own, so that the swap ends at a known point
    // and in reverse order if such objects are nested.
    SpoilingSerializer() : m_real(MindMapSerializer::instance()) { MindMapSerializer::setInstance(this); }
    ~SpoilingSerializer() override { MindMapSerializer::setInstance(m_real); }
    // Three elements are opened and none is closed, so this is not well-formed XML and cannot be
    // read back.
    QByteArray captureUndoState(MindMap *) override { return QByteArray("<quorvix-mindmaps><mindmap><topics>"); }
    std::unique_ptr<ParsedMindMapState> parseUndoState(MindMap *map, const QByteArray &state,
                                                       QuorvixError *error) override {
        // The spoiled bytes go through the real parser, so the failure and its error arise the way
        // they would for a damaged snapshot.
        return m_real->parseUndoState(map, state, error);
    }
    void copySelectionToClipboard(MindMap *map) override { m_real->copySelectionToClipboard(map); }
    bool pasteFromClipboard(MindMap *map, bool asCentralTheme, QuorvixError *error) override {
        return m_real->pasteFromClipboard(map, asCentralTheme, error);
    }
    bool readMindMapData(MindMap *map, const QByteArray &data, int format, QuorvixError *error) override {
        return m_real->readMindMapData(map, data, format, error);
    }
    QByteArray mindMapData(MindMap *map, int format, QuorvixError *error) override {
        return m_real->mindMapData(map, format, error);
    }
    int detectMindMapFormat(const QByteArray &data) override { return m_real->detectMindMapFormat(data); }
    QByteArray exportData(MindMap *map, int exportFormat, const MindMapExportOptions &options) override {
        return m_real->exportData(map, exportFormat, options);
    }

private:
    MindMapSerializer *m_real;
};

// Notes the editor notifications the feedback centre shows.
class NoticeRecorder : public FeedbackProgressDelegate {
public:
    // Takes the place of the centre's delegate and gives it back in the destructor, so notices
    // reach this object only during its lifetime.
    NoticeRecorder() : m_previous(FeedbackCenter::feedbackCenter().delegate()) {
        FeedbackCenter::feedbackCenter().setDelegate(this);
    }
    ~NoticeRecorder() override { FeedbackCenter::feedbackCenter().setDelegate(m_previous); }
    void startProgress(double, const QString &) override {}
    void progress(double, const QString &) override {}
    void endProgress() override {}
    void showEditorNotification(const std::shared_ptr<FeedbackItem> &item, double duration) override {
        // Both lists grow together, so the same index in `items` and `durations` belongs to one
        // notice. Holding the shared pointer keeps the item readable after the notice itself is
        // over.
        items << item;
        durations << duration;
    }
    QList<std::shared_ptr<FeedbackItem>> items;
    QList<double> durations;

private:
    FeedbackProgressDelegate *m_previous;
};

// Starts with topic `a` selected, as the handles belong to the selected element. The helpers find
// a handle, drag it in steps and look at the map afterwards; a test that selects something else
// moves the handles there.
struct ToolDragTest : CanvasTest {
    QStringList menuItems;
    void SetUp() override {
        CanvasTest::SetUp();
        map->setSelectedElement(a);
    }
    void TearDown() override {
        // Some tests switch these extra handles on. They are switched off while the viewer can
        // still be used, so the base TearDown comes last.
        viewer->setTopicHasHideTool(false);
        viewer->setTopicHasResizeTool(false);
        CanvasTest::TearDown();
    }
    NodeCreatorTools *tools() const { return viewer->tools(); }
    // Computed anew at each call. A drag can move the handle, so a test that needs the place of
    // the press has to store the point first.
    QPoint handle(NodeToolIndex tool) const { return at(tools()->toolLocation(tool)); }
    // Finds a topic by its text, because restoring a snapshot can replace the topic objects and
    // leave `a` or `a1` out of date. Gives the first match, or null if there is none, so texts
    // should be unique.
    MindMapNode *named(const QString &text) const {
        for (const MindMapNodePtr &node : map->nodes())
            if (node->text() == text)
                return node.get();
        return nullptr;
    }
    QByteArray mapBytes() const {
        // Asks for the serializer at the time of the call, so a replacement installed by a test is
        // used here too. The bytes serve to compare whole maps before and after a gesture.
        return MindMapSerializer::instance()->mindMapData(map.get(), MindMapFormatXml, nullptr);
    }
    // Closes the next pop-up menu after noting its items.
    // Reads and closes the first pop-up menu that opens, whenever that is.
    void watchMenu() {
        // A timer is used because a menu may run an event loop of its own, during which the test's
        // code stands still while timers go on. Being both parent and context, the viewer and the
        // timer end the polling when they go.
        auto *poll = new QTimer(viewer.get());
        poll->setInterval(20);
        QObject::connect(poll, &QTimer::timeout, poll, [this, poll] {
            auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            if (!menu)
                return;
            // Stopped before the menu is read, so the items are noted once.
            poll->stop();
            poll->deleteLater();
            for (QAction *action : menu->actions())
                if (!action->isSeparator())
                    menuItems << action->text();
            // Closes the menu without choosing anything, which also lets a caller waiting for the
            // menu go on.
            menu->close();
        });
        poll->start();
    }
    // Presses a handle and drags it by steps to a view point.
    void dragHandle(NodeToolIndex tool, QPoint to) {
        const QPoint from = handle(tool);
        press(from);
        // A failed assertion leaves this helper but not the test that called it, so later checks
        // in the test still run.
        ASSERT_EQ(viewer->activeDrag(), MindMapViewer::DragKind::Tool);
        // Multiplying before dividing rounds once per step and makes the last one end exactly on
        // `to`: a travel of (80, -40) goes through (20, -10), (40, -20) and (60, -30). The button
        // stays down, so the caller has to release it or press Escape.
        for (int i = 1; i <= 4; ++i)
            move(from + (to - from) * i / 4);
    }
};

TEST_F(ToolDragTest, TheWordWrapHandleFillsTheSquareItIsHitIn) {
    a->setText(QStringLiteral("A longer topic text to wrap"), TextFormatPlain);
    map->validateElementStates();
    // The handles are placed from the topic's bounds, so the new text has to be laid out first and
    // the tools attached again before their positions are read.
    tools()->attachToSelection();
    ASSERT_TRUE(tools()->getWordWrapTool().visible);
    const QPointF centre = viewer->mapToViewSpace(tools()->toolLocation(rightWrapToolIndex));
    const QImage image = viewer->grab().toImage();
    auto painted = [&](QPointF offset) {
        // A pixel counts as painted once one channel is below 235, so a white background does not
        // count but a light tint does.
        const QColor c = image.pixelColor((centre + offset).toPoint());
        return c.red() < 235 || c.green() < 235 || c.blue() < 235;
    };
    // Its picture reaches the edges of the 14-point square the press is taken in, as the round
    // handles do: the left point, and the right corners.
    EXPECT_TRUE(painted({-5.5, 0}));
    EXPECT_TRUE(painted({5.5, -5.5}));
    EXPECT_TRUE(painted({5.5, 5.5}));
    EXPECT_FALSE(painted({-5.5, -5.5})); // the pentagon's cut corner
    // Half of the 14-point square is 7, so an offset of 6 in both directions is still inside and
    // must hit, although a circle of that radius would leave it out.
    EXPECT_EQ(tools()->hitTest(tools()->toolLocation(rightWrapToolIndex) + QPointF(6, 6)),
              rightWrapToolIndex);
}

TEST_F(ToolDragTest, AClickOnTheCollapseHandleCollapses) {
    const QPoint p = handle(collapseToolIndex);
    press(p);
    release(p);
    EXPECT_TRUE(a->collapsed());
    EXPECT_EQ(map->selectedElement(), a);
    EXPECT_EQ(viewer->activeDrag(), MindMapViewer::DragKind::None);
}

TEST_F(ToolDragTest, EscapeCancelsWithoutAMenu) {
    const QPoint p = handle(collapseToolIndex);
    press(p);
    key(Qt::Key_Escape);
    EXPECT_EQ(viewer->activeDrag(), MindMapViewer::DragKind::None);
    EXPECT_FALSE(tools()->isActive());
    // Escape comes while the press could still become a long one. The wait gives a timer left
    // running the time to open the menu, so finding no popup means something.
    QTest::qWait(900);
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    // The button is still down after Escape; letting it go must not count as the click that
    // collapses the topic.
    release(p);
    EXPECT_FALSE(a->collapsed());
}

TEST_F(ToolDragTest, HoldingTheCollapseHandleOpensItsMenu) {
    QString chosen;
    QObject::connect(viewer.get(), &MindMapViewer::toolMenuCommandChosen, [&](const QString &c) { chosen = c; });
    // Has to start before the press, as the menu opens while the button is held and would
    // otherwise stay open.
    watchMenu();
    const QPoint p = handle(collapseToolIndex);
    press(p);
    ASSERT_EVENTUALLY_WITHIN(!menuItems.isEmpty(), 10000);
    EXPECT_FALSE(tools()->isActive());
    EXPECT_EQ(menuItems, (QStringList{"Collapse Children", "Expand Children", "Collapse All", "Expand All"}));
    // The watcher closes the menu without a choice, so no command may be reported. The release
    // that follows belongs to the long press and must not collapse the topic either.
    EXPECT_TRUE(chosen.isEmpty());
    release(p);
    EXPECT_FALSE(a->collapsed());
}

TEST_F(ToolDragTest, TheHideMenuOfACentralThemeHasNoHideOrShow) {
    viewer->setTopicHasHideTool(true);
    map->setSelectedElement(theme);
    ASSERT_TRUE(tools()->getHideTopicTool().visible);
    watchMenu();
    const QPoint p = handle(hideTopicToolIndex);
    press(p);
    // Waiting for at least one item keeps the two checks below from passing just because no menu
    // opened.
    ASSERT_EVENTUALLY_WITHIN(!menuItems.isEmpty(), 10000);
    EXPECT_FALSE(menuItems.contains("Hide"));
    EXPECT_FALSE(menuItems.contains("Show"));
    release(p);
}

TEST_F(ToolDragTest, TheCreateHandleDroppedOnATopicMakesACrossLink) {
    dragHandle(creatorToolIndex, at(b));
    // The topic under the pointer is marked during the drag, before the release. The link then
    // runs from the dragged topic to that one, becomes the selection, and the mark is cleared.
    EXPECT_EQ(map->dropTarget(), b);
    release(at(b));
    ASSERT_EQ(map->crossLinks().size(), 1);
    CrossLink *link = map->crossLinks().first().get();
    EXPECT_EQ(link->sourceNode(), a);
    EXPECT_EQ(link->targetNode(), b);
    EXPECT_EQ(map->selectedElement(), link);
    EXPECT_EQ(map->dropTarget(), nullptr);
}

TEST_F(ToolDragTest, TheCreateHandleDroppedOnEmptyCanvasAddsAChildThere) {
    // The count before the drag is also the index of the new child, as it is added at the end.
    const qsizetype children = a->childCount();
    const QPointF target(330, 200);
    dragHandle(creatorToolIndex, at(target));
    release(at(target));
    ASSERT_EQ(a->childCount(), children + 1);
    MindMapNode *child = a->childAtIndex(children);
    // The drop point passes through whole view pixels on its way, so the location can differ a
    // little from the target.
    EXPECT_TRUE(test::pointsNear(child->location(), target, 1.5));
    EXPECT_TRUE(map->crossLinks().isEmpty());
}

// The drag leaves the handle and ends on the topic it started from, which is neither empty canvas
// nor another topic, so no child and no link may result.
TEST_F(ToolDragTest, TheCreateHandleReleasedOverItsOwnTopicDoesNothing) {
    const qsizetype children = a->childCount();
    dragHandle(creatorToolIndex, at(a));
    release(at(a));
    EXPECT_EQ(a->childCount(), children);
    EXPECT_TRUE(map->crossLinks().isEmpty());
}

// The parent line's handle dropped on a topic the child has a cross link with: the
// topic becomes the parent and the link goes, as the map drops a link between a
// topic and its parent when it is read; undo gives back both.
TEST_F(ToolDragTest, TheParentLineHandleDroppedOnALinkedTopicDropsTheLink) {
    // Two links start at `a1`, and just the one to its future parent has to go. The link to `a2`
    // shows that the others are left alone.
    ASSERT_NE(map->addCrossLinkFromSource(a1, b), nullptr);
    ASSERT_NE(map->addCrossLinkFromSource(a1, a2), nullptr);
    // This handle belongs to the line and not to a topic, so the parent relation is selected and
    // the handles are updated before the drag.
    map->setSelectedElement(a1->parentRelation());
    viewer->updateElementToolsVisibility();
    dragHandle(relinkRelationSourceToolIndex, at(b));
    EXPECT_EQ(map->dropTarget(), b);
    release(at(b));
    EXPECT_EQ(a1->parent(), b);
    ASSERT_EQ(map->crossLinks().size(), 1);
    EXPECT_TRUE(map->crossLinks().first()->connects(a1, a2));
    // What is shown is what reading the map gives.
    MindMap read;
    ASSERT_TRUE(read.readFromData(mapBytes(), QString(), MindMapFormatXml));
    EXPECT_EQ(read.crossLinks().size(), 1);

    document.undo.undo();
    // Looked up by text, as undo may have put new objects in place of `a1` and `a`.
    ASSERT_NE(named("A1"), nullptr);
    EXPECT_EQ(named("A1")->parent(), named("A"));
    EXPECT_EQ(map->crossLinks().size(), 2);
}

TEST_F(ToolDragTest, EscapeDuringAMapChangingDragRestoresTheMap) {
    a->setText(QStringLiteral("Alpha beta gamma delta epsilon"), TextFormatPlain);
    map->validateElementStates();
    map->setSelectedElement(a);
    // Cancelling reloads the map, which keeps the selection visible: start centred.
    viewer->scrollMapToCenter();
    // Topics get their GUIDs on first use; the snapshot at the press makes them.
    for (const MindMapNodePtr &node : map->nodes())
        node->guid();
    struct Case {
        const char *name;
        NodeToolIndex tool;
        QPoint travel;
    };
    for (const Case &c : {Case{"rotate", rotateToolIndex, {80, -40}}, Case{"wrap", rightWrapToolIndex, {-40, 0}},
                          Case{"topic resize", resizeTopicToolIndex, {60, 40}}}) {
        SCOPED_TRACE(c.name);
        // The resize handle is shown for its own case alone, so it cannot cover the handles that
        // the other cases press.
        viewer->setTopicHasResizeTool(c.tool == resizeTopicToolIndex);
        map->setSelectedElement(named("Alpha beta gamma delta epsilon")); // as reloaded by an earlier case
        ASSERT_TRUE(tools()->getToolStateAtIndex(c.tool).visible);
        const QByteArray before = mapBytes();
        const int steps = document.undo.undoCount();
        dragHandle(c.tool, handle(c.tool) + c.travel);
        ASSERT_TRUE(tools()->isDragging());
        // Shows that the drag really changed the map; without it the comparison after Escape would
        // also hold for a drag that did nothing.
        EXPECT_NE(mapBytes(), before);
        key(Qt::Key_Escape);
        const QByteArray after = mapBytes();
        EXPECT_EQ(after, before);

        // A cancelled drag leaves neither a finished undo step nor a delayed state that a later
        // command could record.
        EXPECT_EQ(document.undo.undoCount(), steps);
        EXPECT_FALSE(tools()->isActive());
        EXPECT_FALSE(map->hasDelayedUndoState());
        release(handle(c.tool));
    }
}

TEST_F(ToolDragTest, ASnapshotThatDoesNotReadBackKeepsTheMapAndSaysSo) {
    NoticeRecorder notices;
    int failures = 0;
    // The handler refers to a local counter, so it is removed again through its owner, `this`,
    // before the test ends.
    NotificationCenter::defaultCenter().addObserver(
        MindMapUndoStateFailedNotification, map.get(), [&](const Notification &) { ++failures; }, this);
    {
        // Installed before the press, because the snapshot is taken there. Escape then tries to
        // read it back within the same block.
        SpoilingSerializer spoiling;
        dragHandle(rotateToolIndex, at(a->location() + QPointF(40, 0)));
        const QPointF turned = a1->location();
        key(Qt::Key_Escape);
        // Using the old pointer is part of the check: the failed restore must keep the existing
        // topics, not replace them or leave the map half read.
        EXPECT_EQ(a1->location(), turned); // the same topic, where the drag left it
        release(at(a->location() + QPointF(40, 0)));
    }
    NotificationCenter::defaultCenter().removeObserversOwnedBy(this);
    EXPECT_EQ(failures, 1);
    ASSERT_EQ(notices.items.size(), 1);
    EXPECT_EQ(notices.items.first()->state(), 2u);
}

TEST_F(ToolDragTest, AWordWrapClickShowsHowTheHandleIsUsed) {
    NoticeRecorder notices;
    a->setText(QStringLiteral("Alpha beta gamma delta"), TextFormatPlain);
    map->validateElementStates();
    map->setSelectedElement(a);
    const QString text = a->text();
    const QPoint p = handle(rightWrapToolIndex);
    press(p);
    release(p);
    EXPECT_EQ(a->text(), text);
    // Without any travel the press must leave no trace in the history, so nothing can be undone.
    // The user gets a hint instead.
    EXPECT_FALSE(document.undo.canUndo());
    ASSERT_EQ(notices.items.size(), 1);
    EXPECT_EQ(notices.items.first()->title(), QStringLiteral("Wrap Text"));
    EXPECT_EQ(notices.durations.first(), 4.0);
}

TEST_F(ToolDragTest, AFinishedRotationIsOneUndoStep) {
    const QPointF start = a1->location();
    const int steps = document.undo.undoCount();
    const QPoint p = handle(rotateToolIndex);
    dragHandle(rotateToolIndex, at(a->location() + QPointF(40, 0)));
    release(at(a->location() + QPointF(40, 0)));
    // The drag moves in four steps, but the history grows by one, so a single undo takes back the
    // whole rotation.
    EXPECT_EQ(document.undo.undoCount(), steps + 1);
    EXPECT_FALSE(test::pointsNear(a1->location(), start, 1));
    document.undo.undo();
    ASSERT_TRUE(named("A1"));
    // Much tighter than the check above: undo has to bring back the stored location itself, where
    // turning back by an angle might leave a visible difference.
    EXPECT_TRUE(test::pointsNear(named("A1")->location(), start, 1e-6));
    Q_UNUSED(p);
}

} // namespace
} // namespace quorvix
