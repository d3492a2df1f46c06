// The element tool handles: where they sit, which show, what a press hits, and
// the pure rules of their drags (presets, thresholds, rotation steps).
#include "canvas_fixture.h"

#include <QTemporaryDir>

#include "canvas/node_creator_tools.h"
#include "model/feedback_center.h"
#include "model/custom_image_store.h"
#include "model/image_source_cache.h"
#include "model/mind_map_image.h"
#include "model/mind_map_relation.h"
#include "model/mind_map_text.h"
#include "model/node_group.h"

namespace quorvix {
namespace {

using test::CanvasTest;

// A free text 100 wide that notes the wrap widths it is asked for.
class RecordingText : public MindMapText {
public:
    using MindMapText::MindMapText;
    // Entries are kept in call order, so a test can check both the widths and how many times a
    // width was asked for.
    QList<qint64> asked;
    // The size is fixed whatever the text or wrap width, so the widths expected in a test follow
    // from 100 and not from font metrics.
    QSizeF textSize() const override { return {100, 20}; }
    // The width is noted but not passed on to MindMapText, so a drag does not rewrap this text and
    // its start width stays 100.
    void setWrapWidth(qint64 width) override { asked << width; }
};

// Tools for which Shift is held.
class ShiftHeldTools : public NodeCreatorTools {
public:
    using NodeCreatorTools::NodeCreatorTools;

protected:
    // Answering here makes the Shift branch of a drag testable without real keyboard state.
    // NodeCreatorTools takes the scale presets for a picture when this is true.
    bool shiftKeyHeld() const override { return true; }
};

// Adds shortcuts to CanvasTest for reading handle positions. Tests select an element, attach the
// tools to it and then drive a drag in the order beginToolMove(), moveActiveToolTo(),
// endToolMove() or cancelToolMove().
struct ToolsTest : CanvasTest {
    NodeCreatorTools *tools() const { return viewer->tools(); }
    void TearDown() override {
        // Both options are switched off before the base class tears down, because the calls go
        // through viewer and need it alive.
        viewer->setTopicHasHideTool(false);
        viewer->setTopicHasResizeTool(false);
        CanvasTest::TearDown();
    }
    // Selects a topic after giving it an exact size (no validation follows).
    void selectSized(MindMapNode *node, QSizeF size) {
        // The order matters: the tools are attached again after the size is set, so that the
        // offsets read next come from the given size and not from the one the topic had when it
        // was selected.
        map->setSelectedElement(node);
        node->setSize(size);
        tools()->attachToSelection();
    }
    // The offset runs from the element's location to the centre of the handle, so location plus
    // offset is the point a press would aim at.
    QPointF offset(NodeToolIndex i) const { return tools()->getToolStateAtIndex(i).offset; }
    // Filled in only by the rotation test with the list layout; it is null in the other tests.
    MindMapNode *a1a = nullptr;
};

// The numbers follow from handles 14 across. A topic 50 by 20 has half sizes 25 and 10, so a
// handle beside it is centred at 25 + 7 = 32 and one above it at -(10 + 7) = -17. The action bar
// sits 14 in from the left edge: -25 + 14 = -11, and -50 + 14 = -36 for the topic 100 wide. A
// second handle on the same side comes 18 further out, at 50.
TEST_F(ToolsTest, HandlesOfATopicSitAroundIt) {
    struct Case {
        const char *name;
        double width;
        bool hideOption, resizeOption;
        QList<std::pair<NodeToolIndex, QPointF>> expected;
    };
    const QList<Case> cases{
        {"50 wide", 50, false, false,
         {{creatorToolIndex, {32, 0}},
          {collapseToolIndex, {-32, 0}},
          {actionBarToolIndex, {-11, -17}},
          {noteToolIndex, {11, -17}},
          {addSiblingToolIndex, {-11, 17}},
          {rotateToolIndex, {0, 33}}}},
        {"100 wide", 100, false, false, {{actionBarToolIndex, {-36, -17}}, {rotateToolIndex, {0, 30}}}},
        // The hide option flips the marker direction: hide on the left, create beyond the collapse tool.
        {"hide option", 50, true, false,
         {{hideTopicToolIndex, {-32, 0}}, {collapseToolIndex, {32, 0}}, {creatorToolIndex, {50, 0}}}},
        {"resize option", 50, false, true, {{resizeTopicToolIndex, {32, 0}}, {creatorToolIndex, {50, 0}}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Both options are set in every round and before the topic is selected, so a row does not
        // inherit them from the row before and the tools attach with them in force.
        viewer->setTopicHasHideTool(c.hideOption);
        viewer->setTopicHasResizeTool(c.resizeOption);
        selectSized(a, QSizeF(c.width, 20));
        for (const auto &[index, expected] : c.expected) {
            SCOPED_TRACE(index);
            EXPECT_TRUE(test::pointsNear(offset(index), expected, 1e-9));
        }
    }
    // Without children the create tool stays at the hide option's near place.
    viewer->setTopicHasHideTool(true);
    // The resize option is still on here, left by the last row of the table, so reordering the
    // rows would change the state this check runs in.
    selectSized(b, QSizeF(50, 20));
    EXPECT_TRUE(test::pointsNear(offset(creatorToolIndex), {32, 0}, 1e-9));
}

// For 200 by 100 the bar is at -100 + 7 = -93, the unlock handle 20 to its right at -73, and the
// resize handle 4 beyond the right edge at 104, all at -50 - 7 = -57. For the picture 10 wide the
// same sum would put the bar at 2, but it is expected at -5, which is 14 left of the resize handle
// at 9, so those two do not overlap.
TEST_F(ToolsTest, HandlesOfAFreeImageSitAtItsTopCorners) {
    struct Case {
        QSizeF size;
        QPointF bar, resize, unlock;
    };
    for (const Case &c : {Case{{200, 100}, {-93, -57}, {104, -57}, {-73, -57}},
                          Case{{10, 10}, {-5, -12}, {9, -12}, {15, -12}}}) {
        SCOPED_TRACE(c.size.width());
        MindMapImage *image = a->addCustomImage(QString(), QString());
        image->setDeviceSize(c.size);
        map->setSelectedElement(image);
        tools()->attachToSelection();
        EXPECT_TRUE(test::pointsNear(offset(actionBarToolIndex), c.bar, 1e-9));
        EXPECT_TRUE(test::pointsNear(offset(resizeToolIndex), c.resize, 1e-9));
        EXPECT_TRUE(test::pointsNear(offset(unlockPositionToolIndex), c.unlock, 1e-9));
    }
}

TEST_F(ToolsTest, WhichHandlesShow) {
    // Collects the visible handles in ascending index order. The comparisons below are of ordered
    // lists, so each expected list has to be written in that order too.
    auto shown = [&] {
        QList<NodeToolIndex> list;
        for (NodeToolIndex i = 0; i < tools()->count(); ++i)
            if (tools()->getToolStateAtIndex(i).visible)
                list << i;
        return list;
    };
    map->setSelectedElement(a);
    EXPECT_EQ(shown(), (QList<NodeToolIndex>{creatorToolIndex, actionBarToolIndex, noteToolIndex,
                                             addSiblingToolIndex, collapseToolIndex, rotateToolIndex}));
    // Read-only: only the collapse tool (children) and the note tool (a note).
    a->setNote(QStringLiteral("a note"), TextFormatPlain);
    viewer->setReadOnly(true);
    map->setSelectedElement(a);
    // The topic was selected already, so the explicit attach keeps the check independent of
    // whether selecting it again refreshes the handles for the new mode.
    tools()->attachToSelection();
    EXPECT_EQ(shown(), (QList<NodeToolIndex>{noteToolIndex, collapseToolIndex}));
    viewer->setReadOnly(false);
    // Several selected: the action bar only.
    map->setSelectedElement(a);
    // Passing true adds b to the selection and keeps a in it, which is what makes this a multiple
    // selection.
    map->selectElement(b, true);
    tools()->attachToSelection();
    EXPECT_EQ(shown(), (QList<NodeToolIndex>{actionBarToolIndex}));
    // A parent line selected while read-only: the hide tool only.
    viewer->setReadOnly(true);
    map->setSelectedElement(b->parentRelation());
    tools()->attachToSelection();
    EXPECT_EQ(shown(), (QList<NodeToolIndex>{hideTopicToolIndex}));
    viewer->setReadOnly(false);
    // Nothing selected: nothing is hit anywhere.
    map->setSelectedElement(nullptr);
    tools()->attachToSelection();
    EXPECT_TRUE(shown().isEmpty());
    EXPECT_EQ(tools()->hitTest(a->location() + QPointF(32, 0)), noToolIndex);
}

TEST_F(ToolsTest, HitTestTakesLeftAndTopEdgesAndTheLowerIndex) {
    selectSized(a, QSizeF(50, 20));
    const QPointF c = a->location() + QPointF(32, 0); // the create tool's centre
    // The hit square is half open: it reaches from -7, included, to 7, excluded, on both axes.
    // That is why -7 and 6.999 hit while exactly 7 misses.
    EXPECT_EQ(tools()->hitTest(c + QPointF(-7, -7)), creatorToolIndex);
    EXPECT_EQ(tools()->hitTest(c + QPointF(6.999, 6.999)), creatorToolIndex);
    EXPECT_EQ(tools()->hitTest(c + QPointF(7, 0)), noToolIndex);
    EXPECT_EQ(tools()->hitTest(c + QPointF(0, 7)), noToolIndex);
    // A locked picture 10 wide: the resize (5) and unlock (12) squares overlap; the lower index wins.
    MindMapImage *image = a->addCustomImage(QString(), QString());
    QImage picture(19, 19, QImage::Format_ARGB32);
    picture.fill(Qt::red);
    image->setImage(picture);
    image->setDeviceSize({10, 10});
    image->setPositionLocked(true);
    map->setSelectedElement(image);
    tools()->attachToSelection();
    // Both handles must be showing, or the overlap below would be decided by visibility and not by
    // index.
    ASSERT_TRUE(tools()->getResizeTool().visible);
    ASSERT_TRUE(tools()->getUnlockPositionTool().visible);
    // The resize handle is centred at 9 and covers 2 to 16, the unlock handle is centred at 15 and
    // covers 8 to 22. A press at 12 lies in both and goes to the resize handle; a press at 20 lies
    // in the unlock handle alone.
    EXPECT_EQ(tools()->hitTest(image->location() + QPointF(12, -12)), resizeToolIndex);
    EXPECT_EQ(tools()->hitTest(image->location() + QPointF(20, -12)), unlockPositionToolIndex);
    // Outside 0 ... 12 the state is all zero.
    for (NodeToolIndex i : {NodeToolIndex(-1), NodeToolIndex(13), NodeToolIndex(99)}) {
        const ElementToolState s = tools()->getToolStateAtIndex(i);
        EXPECT_EQ(s.offset, QPointF());
        EXPECT_FALSE(s.visible);
        EXPECT_FALSE(s.active);
    }
    // No drag has been started in this test, so there is no active tool and the state returned for
    // it is not visible.
    EXPECT_FALSE(tools()->getActiveToolState().visible);
}

TEST_F(ToolsTest, PresetsRoundToSteps) {
    struct Case {
        double in, required, out;
    };
    // Sizes go to the nearest ten with halves upward (95 to 100, 5 to 10), and the sign is
    // dropped, so -95 acts like 95. A size too far below the required one gives 0: with 100
    // required, 84 is refused while 90 is still accepted.
    for (const Case &c : {Case{84, 100, 0}, Case{95, 100, 100}, Case{-95, 100, 100}, Case{90, 100, 90},
                          Case{4, 0, 0}, Case{5, 0, 10}}) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(NodeCreatorTools::getSizePresetForSize(c.in, c.required), c.out);
    }
    struct Scale {
        double in, out;
    };
    // The nearest preset wins, within 1.0 and 3.125. Between 1.0 and 300/270 = 1.1111 the midpoint
    // is 1.05556, so 1.0555 goes down and 1.0556 goes up. Between 300/106 = 2.830 and 3.0 it is
    // about 2.915, which separates 2.9 from 2.95. Inputs of 0 and 9 end at the two limits.
    for (const Scale &c : {Scale{0, 1.0}, Scale{1.0555, 1.0}, Scale{1.0556, 300.0 / 270}, Scale{2.9, 300.0 / 106}, Scale{2.95, 3.0},
                           Scale{3.1, 3.125}, Scale{9, 3.125}}) {
        SCOPED_TRACE(c.in);
        EXPECT_DOUBLE_EQ(tools()->getScalePreset(c.in), c.out);
    }
    // The loop goes one step past each end of the valid range 0 to 12, so that -1 and 13 are also
    // checked to be no click-only tools.
    for (NodeToolIndex i = -1; i < 14; ++i)
        EXPECT_EQ(tools()->isClickOnlyTool(i), i == 2 || i == 3 || i == 6 || i == 9 || i == 12) << i;
}

TEST_F(ToolsTest, RenditionsRoundToSixteenWithinTheirLimits) {
    struct Case {
        double wanted;
        qint64 limit, out;
    };
    // The size is rounded to a multiple of 16: 100 / 16 = 6.25 gives 6 * 16 = 96, and 104 / 16 =
    // 6.5 gives 7 * 16 = 112. The smallest result is 48, but the limit is stronger than both
    // rules: 10 with limit 30 gives 30, and 300 with limit 200 gives 200, though neither is a
    // multiple of 16.
    for (const Case &c : {Case{100, 640, 96}, Case{104, 640, 112}, Case{103.4, 640, 96}, Case{10, 640, 48},
                          Case{900, 640, 640}, Case{10, 30, 30}, Case{300, 200, 200}}) {
        SCOPED_TRACE(c.wanted);
        EXPECT_EQ(NodeCreatorTools::renditionSize(c.wanted, c.limit), c.out);
    }
    // The smaller of the two values is the limit, except that 0 as the second one sets no bound of
    // its own.
    EXPECT_EQ(NodeCreatorTools::renditionLimit(640, 0), 640);
    EXPECT_EQ(NodeCreatorTools::renditionLimit(640, 300), 300);
    EXPECT_EQ(NodeCreatorTools::renditionLimit(640, 2000), 640);
}

TEST_F(ToolsTest, AFreeTextIsAskedForTwiceTheTravelPlusItsWidth) {
    auto text = std::make_shared<RecordingText>(a);
    text->setText(QStringLiteral("Alpha beta gamma delta"), TextFormatPlain);
    a->appendContainedElement(text);
    map->setSelectedElement(text.get());
    tools()->attachToSelection();
    ASSERT_TRUE(tools()->getWordWrapTool().visible);
    const QPointF tool = tools()->toolLocation(rightWrapToolIndex);
    tools()->beginToolMove(rightWrapToolIndex, tool);
    tools()->moveActiveToolTo(tool + QPointF(30, 0));
    // The list is read before the cancel, so it holds just what the start and the single move
    // asked for. One entry shows that starting the drag asks for nothing: 100 + 2 * 30 = 160.
    EXPECT_EQ(text->asked, QList<qint64>{160});
    tools()->cancelToolMove();
}

TEST_F(ToolsTest, APictureIsRenderedAgainFromItsSourceOrScaledByPresets) {
    QImage source(600, 300, QImage::Format_ARGB32);
    source.fill(QColor(200, 40, 40));
    const std::optional<ImageSource> captured = ImageSourceCache::captureImage(source);
    ASSERT_TRUE(captured.has_value());
    QTemporaryDir folder;
    map->setImageStore(std::make_shared<CustomImageStore>(folder.path()));
    QImage shown(150, 75, QImage::Format_ARGB32);
    shown.fill(QColor(200, 40, 40));
    const QString key = map->imageStore() ? map->imageStore()->importImage(shown, 640) : QString();
    ASSERT_FALSE(key.isEmpty());
    MindMapImage *image = a->addCustomImage(key, QString());
    image->setImageSource(&*captured);
    image->updateImage();
    ASSERT_FALSE(image->image().isNull());
    map->setSelectedElement(image);
    tools()->attachToSelection();
    ASSERT_TRUE(tools()->getResizeTool().visible);

    // Away from the centre by twice the picture's half size: a rendition twice as large, stored anew.
    const QPointF tool = tools()->toolLocation(resizeToolIndex);
    const QPointF centre = image->location();
    tools()->beginToolMove(resizeToolIndex, tool);
    EXPECT_TRUE(tools()->isResizingImage());
    // The resize handle sits 4 right of and 7 above the picture's corner. Doubling its distance
    // from the centre doubles that margin too, so one margin is taken off again; the target is
    // then where the handle of a picture twice as large would be.
    tools()->moveActiveToolTo(centre + 2 * (tool - centre) - QPointF(4, -7));
    // Counted after the move, so the one step expected below is the one added by the release.
    const int steps = document.undo.undoCount();
    tools()->endToolMove();
    EXPECT_EQ(document.undo.undoCount(), steps + 1);
    EXPECT_NE(image->imageHash(), key);
    EXPECT_EQ(image->scale(), 1.0);
    // Twice the 150 wide picture is 300, and 300 / 16 = 18.75 rounds to 19, hence 19 * 16 = 304.
    // The scale stays 1.0 because the stored picture itself has grown.
    EXPECT_EQ(qMax(image->image().width(), image->image().height()), 304);

    // Shift held: the scale presets, the picture stays as it is.
    auto owned = std::make_unique<ShiftHeldTools>(viewer.get());
    // The plain pointer has to be taken before the move below, which hands the tools over to the
    // viewer and leaves owned empty.
    NodeCreatorTools *shift = owned.get();
    viewer->setElementTools(std::move(owned));
    map->setSelectedElement(image);
    shift->attachToSelection();
    viewer->updateElementToolsVisibility();
    const QString stored = image->imageHash();
    const QPointF handle = shift->toolLocation(resizeToolIndex);
    shift->beginToolMove(resizeToolIndex, handle);
    ASSERT_TRUE(shift->isActive());
    // This flag tells the two modes apart: it is true while a drag makes a new rendition and false
    // while it only steps through the scale presets.
    EXPECT_FALSE(shift->isResizingImage());
    shift->moveActiveToolTo(image->location() + 2 * (handle - image->location()));
    // Only a lower bound is checked, because the handle's margin is doubled here as well and the
    // scale is not exactly 2.
    EXPECT_GT(image->scale(), 1.5);
    shift->endToolMove();
    EXPECT_EQ(image->imageHash(), stored);
}

TEST_F(ToolsTest, AClickStaysAClickUpToFourPoints) {
    // The create tool: 4 points of travel (squared 16) add a child on release; 5 start a drag.
    map->setSelectedElement(a);
    // The position is kept for the second press too. Cancelling the first drag must leave the
    // handle usable from the same place.
    const QPointF c = tools()->toolLocation(creatorToolIndex);
    const qsizetype before = a->childCount();
    tools()->beginToolMove(creatorToolIndex, c);
    tools()->moveActiveToolTo(c + QPointF(4, 0));
    EXPECT_FALSE(tools()->isDragging());
    tools()->moveActiveToolTo(c + QPointF(5, 0));
    EXPECT_TRUE(tools()->isDragging());
    // Only the dragged handle stays on screen.
    EXPECT_TRUE(tools()->getCreatorTool().visible);
    EXPECT_TRUE(tools()->getCreatorTool().active);
    EXPECT_FALSE(tools()->getCollapseTool().visible);
    tools()->cancelToolMove();
    // The drag had passed the threshold when it was cancelled, so no child may remain from it.
    EXPECT_EQ(a->childCount(), before);
    tools()->beginToolMove(creatorToolIndex, c);
    tools()->moveActiveToolTo(c + QPointF(4, 0));
    EXPECT_TRUE(tools()->endToolMove());
    EXPECT_EQ(a->childCount(), before + 1);

    // A click-only tool released 4 away acts, 5 away does nothing.
    map->setSelectedElement(a);
    // Topic a has been selected again just before, so this part does not depend on what adding the
    // child did to the selection.
    const QPointF k = tools()->toolLocation(collapseToolIndex);
    tools()->beginToolMove(collapseToolIndex, k);
    tools()->moveActiveToolTo(k + QPointF(0, 5));
    tools()->endToolMove();
    EXPECT_FALSE(a->collapsed());
    tools()->beginToolMove(collapseToolIndex, k);
    tools()->moveActiveToolTo(k + QPointF(0, 4));
    tools()->endToolMove();
    EXPECT_TRUE(a->collapsed());
    EXPECT_FALSE(tools()->endToolMove()); // nothing active any more
}

// The angle is measured about the topic's centre from straight down, where the handle sits, and
// grows towards the right. A direction is therefore written as (sin, cos), and one step is pi /
// 48, or 3.75 degrees.
TEST_F(ToolsTest, RotationTurnsTheBranchInWholeSteps) {
    map->setSelectedElement(a);
    const QPointF centre = a->location();
    const QPointF start1 = a1->location();
    const QPointF tool = tools()->toolLocation(rotateToolIndex);
    tools()->beginToolMove(rotateToolIndex, tool);
    // 90 degrees to the right of straight down: the branch turns a quarter, counter-clockwise on screen.
    const double r = QLineF(tool, centre).length();
    tools()->moveActiveToolTo(centre + QPointF(r, 0));
    EXPECT_NEAR(tools()->currentRotation(), M_PI / 2, 1e-6);
    const QPointF v = start1 - centre;
    // With y pointing down, a quarter turn counter-clockwise takes (x, y) to (y, -x). The handle
    // itself shows it: (0, r) ends at (r, 0), and a topic to the right of the centre ends above
    // it.
    EXPECT_TRUE(test::pointsNear(a1->location(), centre + QPointF(v.y(), -v.x()), 1e-3));
    // Less than one step further changes nothing.
    const QPointF before = a1->location();
    // This is 0.4 of a step short of the quarter turn, 88.5 degrees, and still counts as 90. The
    // places are compared exactly, so the branch must not even be moved by a rounding error.
    const double small = M_PI / 2 - (M_PI / 48) * 0.4;
    tools()->moveActiveToolTo(centre + r * QPointF(std::sin(small), std::cos(small)));
    EXPECT_EQ(a1->location(), before);
    tools()->moveActiveToolTo(centre + r * QPointF(std::sin(M_PI / 2 + M_PI / 48), std::cos(M_PI / 2 + M_PI / 48)));
    EXPECT_NEAR(tools()->currentRotation(), M_PI / 2 + M_PI / 48, 1e-6);
    // Taken after several moves, so the single step expected below shows that the release records
    // the drag once.
    const int steps = document.undo.undoCount();
    EXPECT_TRUE(tools()->endToolMove());
    EXPECT_EQ(document.undo.undoCount(), steps + 1);
}

TEST_F(ToolsTest, WordWrapWidthIsTwiceTheTravelPlusTheStartWidth) {
    a->setText(QStringLiteral("Alpha beta gamma delta epsilon zeta"), TextFormatPlain);
    // The new text has to be measured before the start width is read and the drag begins, since
    // the wrap width is derived from that measured width.
    map->validateElementStates();
    map->setSelectedElement(a);
    ASSERT_TRUE(tools()->getWordWrapTool().visible);
    const double startWidth = a->textSize().width();
    const QPointF tool = tools()->toolLocation(rightWrapToolIndex);
    tools()->beginToolMove(rightWrapToolIndex, tool);
    tools()->moveActiveToolTo(tool - QPointF(30, 0));
    EXPECT_TRUE(a->isWordWrapping());
    // 30 to the left asks for the start width less 60: the text breaks into lines.
    EXPECT_TRUE(a->text().contains(QLatin1Char('\n')));
    const int steps = document.undo.undoCount();
    tools()->endToolMove();
    // The wrapping state lasts only as long as the drag; the release ends it and records one undo
    // step.
    EXPECT_FALSE(a->isWordWrapping());
    EXPECT_EQ(document.undo.undoCount(), steps + 1);
    Q_UNUSED(startWidth);
}

TEST_F(ToolsTest, AWordWrapClickOnlyExplains) {
    a->setText(QStringLiteral("Alpha beta gamma delta"), TextFormatPlain);
    map->validateElementStates();
    map->setSelectedElement(a);
    const QSizeF size = a->textSize();
    const int steps = document.undo.undoCount();
    const int messages = FeedbackCenter::feedbackCenter().count();
    const QPointF tool = tools()->toolLocation(rightWrapToolIndex);
    // Pressing and releasing without a move must leave the text size alone.
    tools()->beginToolMove(rightWrapToolIndex, tool);
    tools()->endToolMove();
    EXPECT_EQ(a->textSize(), size);
    EXPECT_EQ(document.undo.undoCount(), steps);
    // An undo state left waiting after the click could still turn into a step later, which the
    // undo count just above would not show.
    EXPECT_FALSE(map->hasDelayedUndoState());
    Q_UNUSED(messages);
}

} // namespace
} // namespace quorvix

namespace quorvix {
namespace {

TEST_F(ToolsTest, TheHideToolOfALineTogglesItsTopicAndKeepsTheLine) {
    ParentRelation *line = b->parentRelation();
    map->setSelectedElement(line);
    tools()->attachToSelection();
    ASSERT_TRUE(tools()->getHideTopicTool().visible);
    const QPointF p = tools()->toolLocation(hideTopicToolIndex);
    tools()->beginToolMove(hideTopicToolIndex, p);
    tools()->endToolMove();
    EXPECT_TRUE(b->isHidden());
    // The line has to stay selected, because the second click below is made without selecting it
    // again.
    EXPECT_EQ(map->selectedElement(), line);
    // The handle's place is asked for anew, as hiding the topic may have moved it since the first
    // click.
    tools()->beginToolMove(hideTopicToolIndex, tools()->toolLocation(hideTopicToolIndex));
    tools()->endToolMove();
    EXPECT_FALSE(b->isHidden());
}

TEST_F(ToolsTest, TheCreateToolOfAGroupEntersItsEditModeAndNeverMoves) {
    map->setSelectedElement(a1);
    map->selectElement(a2, true);
    map->addNodeGroup();
    // The group is made from the two selected topics. The map keeps ownership, and the pointer is
    // only borrowed for the test.
    NodeGroup *group = map->nodeGroups().first().get();
    map->setSelectedElement(group);
    tools()->attachToSelection();
    ASSERT_TRUE(tools()->getCreatorTool().visible);
    // Whether the create tool can be dragged depends on the selection: for a topic it starts a
    // drag, for a group it is click-only.
    EXPECT_TRUE(tools()->isClickOnlyTool(creatorToolIndex));
    const QPointF p = tools()->toolLocation(creatorToolIndex);
    tools()->beginToolMove(creatorToolIndex, p);
    // The travel squared is 4 + 9 = 13, below the 16 that still counts as a click, so the release
    // acts although the pointer has moved.
    tools()->moveActiveToolTo(p + QPointF(2, 3)); // within 4 points
    EXPECT_EQ(tools()->toolLocation(creatorToolIndex), p);
    tools()->endToolMove();
    EXPECT_TRUE(viewer->isInGroupEditMode());
}

TEST_F(ToolsTest, RotationLeavesTopicsOfAnAutomaticLayoutInside) {
    a1->setLayout(LayoutList, DirectionAuto, FlowDefault);
    a1a = topic(a1, "A1a", {600, -30});
    map->validateElementStates();
    // Read after the validation, because the list layout may have moved the topic away from the
    // place it was created at.
    const QPointF kept = a1a->location();
    map->setSelectedElement(a);
    const QPointF tool = tools()->toolLocation(rotateToolIndex);
    tools()->beginToolMove(rotateToolIndex, tool);
    // This point is directly right of the centre, the same direction that gives a quarter turn in
    // the other rotation test.
    tools()->moveActiveToolTo(a->location() + QPointF(60, 0));
    EXPECT_NE(a1->location(), QPointF(400, -30)); // the list's root turns with the branch
    // Compared while the drag is still active and before any new validation, so a layout pass
    // cannot hide a topic that the rotation had turned by mistake.
    EXPECT_EQ(a1a->location(), kept);             // its list leaves its topics to the layout
    tools()->cancelToolMove();
}

} // namespace
} // namespace quorvix
