// The lasso and moving elements, driven with real mouse and key events.
#include "canvas_fixture.h"

#include <QAction>

#include "canvas/drag_selector.h"
#include "canvas/element_mover.h"
#include "model/mind_map_format.h"
#include "model/mind_map_text.h"
#include "support/test_support.h"

namespace quorvix {
namespace {

using test::CanvasTest;

// ---- lasso ----------------------------------------------------------------------------

TEST_F(CanvasTest, CtrlDragDrawsALassoOnlyAfterThreePoints) {
    map->setSelectedElement(b);
    const QPoint start = at(QPointF(330, -80));
    press(start, Qt::ControlModifier);
    EXPECT_EQ(viewer->activeDrag(), MindMapViewer::DragKind::Lasso);
    move(start + QPoint(2, 2));
    EXPECT_FALSE(viewer->dragSelector()->isSelecting());
    release(start + QPoint(2, 2), Qt::ControlModifier);
    // Nothing changes, not even the selection.
    EXPECT_EQ(selectedTopics(), QList<MindMapNode *>{b});

    press(start, Qt::ControlModifier);
    move(start + QPoint(3, 0));
    EXPECT_TRUE(viewer->dragSelector()->isSelecting());
    EXPECT_FALSE(viewer->buildDragSelectorPath().isEmpty());
    EXPECT_FALSE(viewer->canAutoSave());
    move(at(QPointF(470, 80)));
    release(at(QPointF(470, 80)), Qt::ControlModifier);
    // B was missed: it is dropped and the first topic of the map's list inside takes the focus.
    EXPECT_EQ(selectedTopics(), (QList<MindMapNode *>{a1, a2}));
    EXPECT_TRUE(viewer->buildDragSelectorPath().isEmpty());
    EXPECT_TRUE(viewer->canAutoSave());
}

TEST_F(CanvasTest, LassoKeepsAFocusedTopicItTouchesAndShiftToggles) {
    map->setSelectedElement(a);
    press(at(QPointF(150, -70)), Qt::ControlModifier);
    move(at(QPointF(470, 70)));
    release(at(QPointF(470, 70)), Qt::ControlModifier);
    EXPECT_EQ(map->selectedElement(), a);
    EXPECT_EQ(map->selection().size(), 3);

    // With Shift, topics inside change state and those outside keep theirs.
    map->setSelectedElement(a1);
    map->toggleSelection(b, false);
    press(at(QPointF(330, -80)), Qt::ControlModifier | Qt::ShiftModifier);
    move(at(QPointF(470, 80)));
    release(at(QPointF(470, 80)), Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(selectedTopics().size(), 2);
    EXPECT_TRUE(b->isSelected());
    EXPECT_TRUE(a2->isSelected());
    EXPECT_FALSE(a1->isSelected());
}

TEST_F(CanvasTest, LassoSkipsHiddenTopicsAndEscapeCancelsIt) {
    map->hideTopic(a2);
    map->setSelectedElement(nullptr);
    press(at(QPointF(330, -80)), Qt::ControlModifier);
    move(at(QPointF(470, 80)));
    release(at(QPointF(470, 80)), Qt::ControlModifier);
    EXPECT_EQ(selectedTopics(), QList<MindMapNode *>{a1});

    map->setSelectedElement(b);
    press(at(QPointF(330, -80)), Qt::ControlModifier);
    move(at(QPointF(470, 80)));
    key(Qt::Key_Escape);
    EXPECT_EQ(viewer->activeDrag(), MindMapViewer::DragKind::None);
    EXPECT_TRUE(viewer->buildDragSelectorPath().isEmpty());
    release(at(QPointF(470, 80)), Qt::ControlModifier);
    EXPECT_EQ(selectedTopics(), QList<MindMapNode *>{b});
}

TEST_F(CanvasTest, LassoAtTheEdgeKeepsScrolling) {
    press(at(QPointF(330, -80)), Qt::ControlModifier);
    move({400, 590});
    const QPointF position = viewer->position();
    ASSERT_EVENTUALLY_WITHIN(viewer->position().y() - position.y() >= 5 * 5, 10000);
    const QPointF corner = viewer->dragSelector()->location();
    EXPECT_NEAR(corner.y(), viewer->viewToMapSpace({400, 590}).y(), 1e-9);
    release({400, 590}, Qt::ControlModifier);
}

// ---- moving -------------------------------------------------------------------------------

TEST(CanvasMove, TheBranchDelayIsClamped) {
    UserDefaults &defaults = UserDefaults::standardUserDefaults();
    const struct {
        QVariant stored;
        double delay;
    } cases[] = {{QVariant(), 0.8}, {10, 3.0}, {0.05, 0.2}, {0.1, 0.2}, {1.5, 1.5},
                   {QStringLiteral("nan"), 0.8}, {QStringLiteral("inf"), 3.0}, {QStringLiteral("slow"), 0.8}};
    for (const auto &c : cases) {
        if (c.stored.isValid())
            defaults.setObject(QStringLiteral("editorChildMoveDelay"), c.stored);
        else
            defaults.removeObjectForKey(QStringLiteral("editorChildMoveDelay"));
        EXPECT_EQ(MindMapViewer::childMoveDelay(), c.delay) << c.stored.toString().toStdString();
    }
    defaults.removeObjectForKey(QStringLiteral("editorChildMoveDelay"));
}

TEST_F(CanvasTest, ATopicMovesAfterThreePointsAsOneUndoStep) {
    const QString guid = b->guid();
    const QPoint start = at(b);
    press(start);
    move(start + QPoint(0, 2));
    EXPECT_FALSE(viewer->elementMover()->isDragging());
    EXPECT_EQ(b->location(), QPointF(200, 100));
    move(start + QPoint(0, 3));
    EXPECT_TRUE(viewer->elementMover()->isDragging());
    EXPECT_FALSE(viewer->canAutoSave());
    EXPECT_EQ(viewer->paintFlags() & 0x22u, 0x22u);
    move(start + QPoint(-50, 80));
    release(start + QPoint(-50, 80));
    EXPECT_TRUE(test::pointsNear(b->location(), QPointF(150, 180), 1e-9));
    EXPECT_TRUE(document.undo.canUndo());
    EXPECT_TRUE(viewer->canAutoSave());
    document.undo.undo();
    EXPECT_TRUE(test::pointsNear(map->nodeWithGuid(guid)->location(), QPointF(200, 100), 1e-9));
}

// While a topic or the lasso is dragged the canvas keeps the keys: the window's
// shortcuts (here Undo and Delete) do not act on a map half moved, where an undo
// put another topic under the pointer and left its move out of every undo step.
TEST_F(CanvasTest, ShortcutsWaitForTheDragToEnd) {
    QStringList acted;
    QAction undo(viewer.get()), remove(viewer.get());
    undo.setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
    remove.setShortcut(QKeySequence(Qt::Key_Delete));
    viewer->addAction(&undo);
    viewer->addAction(&remove);
    QObject::connect(&undo, &QAction::triggered, [&] {
        acted << "undo";
        document.undo.undo();
    });
    QObject::connect(&remove, &QAction::triggered, [&] {
        acted << "delete";
        map->deleteSelection();
    });
    // A step to undo before the drags.
    map->setSelectedElement(a2);
    map->addChildNode();
    ASSERT_TRUE(document.undo.canUndo());
    const qsizetype topics = map->nodes().size();
    const QString guid = b->guid();

    const QPoint start = at(b);
    press(start);
    move(start + QPoint(0, 10));
    key(Qt::Key_Z, Qt::ControlModifier);
    key(Qt::Key_Delete);
    move(start + QPoint(-50, 80));
    release(start + QPoint(-50, 80));
    EXPECT_TRUE(acted.isEmpty());
    EXPECT_EQ(map->nodes().size(), topics);
    EXPECT_TRUE(test::pointsNear(b->location(), QPointF(150, 180), 1e-9));

    const QPoint corner = at(QPointF(330, -80));
    press(corner, Qt::ControlModifier);
    move(corner + QPoint(20, 20));
    key(Qt::Key_Z, Qt::ControlModifier);
    release(corner + QPoint(20, 20), Qt::ControlModifier);
    EXPECT_TRUE(acted.isEmpty());

    // Once the drag is over the shortcut acts, and it takes back the move alone.
    key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(acted, QStringList{"undo"});
    EXPECT_EQ(map->nodes().size(), topics);
    EXPECT_TRUE(test::pointsNear(map->nodeWithGuid(guid)->location(), QPointF(200, 100), 1e-9));
}

TEST_F(CanvasTest, HoldingATopicPicksUpItsBranch) {
    UserDefaults::standardUserDefaults().setObject(QStringLiteral("editorChildMoveDelay"), 0.05);
    press(at(a));
    ASSERT_EVENTUALLY_WITHIN(selectedTopics().size() == 3, 10000);
    release(at(a));
    // Nothing moved, nothing recorded; the branch stays selected.
    EXPECT_EQ(selectedTopics().size(), 3);
    EXPECT_FALSE(document.undo.canUndo());

    // Moving 3 points first prevents it.
    map->setSelectedElement(nullptr);
    press(at(a));
    move(at(a) + QPoint(3, 0));
    QTest::qWait(300);
    EXPECT_EQ(selectedTopics(), QList<MindMapNode *>{a});
    release(at(a) + QPoint(3, 0));
    UserDefaults::standardUserDefaults().removeObjectForKey(QStringLiteral("editorChildMoveDelay"));
}

TEST_F(CanvasTest, AltDragTurnsTheBranchAroundTheParent) {
    // A sits right of T; drag it straight down below T: a quarter turn.
    const QPointF a1From = a1->location() - a->location();
    press(at(a), Qt::AltModifier);
    EXPECT_EQ(selectedTopics().size(), 3);
    move(at(QPointF(100, 100)));
    move(at(QPointF(0, 200)));
    release(at(QPointF(0, 200)), Qt::AltModifier);
    EXPECT_TRUE(test::pointsNear(a->location(), QPointF(0, 200), 1e-6));
    // The branch keeps its shape, turned by 90 degrees clockwise on screen.
    const QPointF a1Now = a1->location() - a->location();
    EXPECT_TRUE(test::pointsNear(a1Now, QPointF(-a1From.y(), a1From.x()), 1e-3));
    // After the move the pressed topic alone stays selected.
    EXPECT_EQ(selectedTopics(), QList<MindMapNode *>{a});
    // Alt on a leaf is a normal move.
    press(at(a1), Qt::AltModifier);
    EXPECT_FALSE(viewer->elementMover()->isRotatingBranch());
    release(at(a1), Qt::AltModifier);
}

TEST_F(CanvasTest, EscapeRestoresTheMapByteForByte) {
    // Cancelling reloads the map, which centres it as a load does: start centred.
    map->setSelectedElement(a);
    viewer->scrollMapToCenter();
    // Topics get their GUIDs on first use; the snapshot of the move makes them.
    for (const MindMapNodePtr &node : map->nodes())
        node->guid();
    const QByteArray before = map->dataOfType(MindMapFormatXml);
    ASSERT_FALSE(before.isEmpty());
    const QPoint start = at(a);
    press(start, Qt::ShiftModifier);
    move(start + QPoint(40, 60));
    move(start + QPoint(80, 90));
    EXPECT_NE(a->location(), QPointF(200, 0));
    key(Qt::Key_Escape);
    EXPECT_EQ(viewer->activeDrag(), MindMapViewer::DragKind::None);
    release(start + QPoint(80, 90), Qt::ShiftModifier);
    EXPECT_EQ(map->dataOfType(MindMapFormatXml), before);
    EXPECT_FALSE(document.undo.canUndo());
}

// Another map shown while a topic is dragged (a file handed over by a second start,
// a map another device deleted) ends the drag as Escape does: the dragged map is put
// back, and the mouse acts on the map shown, where the drag went on moving the other
// map unseen and wrote into it once it was gone.
TEST_F(CanvasTest, ShowingAnotherMapEndsTheDrag) {
    MindMap other(&document);
    other.newMindMap(QString(), false);
    MindMapNode *otherTheme = other.addNode(nullptr, {0, 0});
    other.validateElementStates();
    const QString guid = b->guid();
    const QPoint start = at(b);
    press(start);
    move(start + QPoint(10, 10));
    move(start + QPoint(30, 40));
    viewer->setMindMap(&other);
    EXPECT_EQ(viewer->activeDrag(), MindMapViewer::DragKind::None);
    EXPECT_FALSE(viewer->elementMover()->isDragging());
    EXPECT_TRUE(test::pointsNear(map->nodeWithGuid(guid)->location(), QPointF(200, 100), 1e-9));
    EXPECT_FALSE(document.undo.canUndo());

    map.reset();
    move(start + QPoint(50, 60));
    release(start + QPoint(50, 60));
    EXPECT_EQ(otherTheme->location(), QPointF(0, 0));
    EXPECT_EQ(other.nodes().size(), 1);
    viewer->setMindMap(nullptr);
}

TEST_F(CanvasTest, DragToTheEdgeAutoScrolls) {
    press(at(b));
    move({790, at(b).y()});
    const QPointF position = viewer->position();
    // The ticks come as the event loop gets to them: wait for the scroll, not for a time.
    ASSERT_EVENTUALLY_WITHIN(viewer->position().x() - position.x() >= 25, 10000);
    // The topic follows the scrolled map under the still pointer.
    EXPECT_NEAR(viewer->mapToViewSpace(b->location()).x(), 790, 1.0);
    release({790, at(b).y()});
}

} // namespace
} // namespace quorvix

namespace quorvix {
namespace {

TEST_F(CanvasTest, AFreeTextFollowsThePointerAsOneStep) {
    MindMapText *text = b->addText();
    text->setText(QStringLiteral("pinned"), TextFormatPlain);
    text->setLocation(QPointF(200, 200));
    map->validateElementStates();
    const QPoint start = at(text->location());
    press(start);
    EXPECT_EQ(map->selectedElement(), text);
    move(start + QPoint(20, 0));
    move(start + QPoint(40, 30));
    release(start + QPoint(40, 30));
    EXPECT_TRUE(test::pointsNear(text->location(), QPointF(240, 230), 1e-9));
    EXPECT_TRUE(document.undo.canUndo());
}

TEST_F(CanvasTest, TheCanvasDoesNotAllowAnAutosaveWhileReadOnlyOrWithoutAMap) {
    EXPECT_TRUE(viewer->canAutoSave());
    viewer->setReadOnly(true);
    EXPECT_FALSE(viewer->canAutoSave());
    viewer->setReadOnly(false);
    map->setEnabled(false);
    EXPECT_FALSE(viewer->canAutoSave());
}

} // namespace
} // namespace quorvix
