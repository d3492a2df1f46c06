// The layouter frame, the strict-horizontal and the strict-vertical layouters.
#include "layout_fixture.h"

#include "layout/strict_horizontal_node_layouter.h"
#include "layout/strict_node_layouter.h"
#include "layout/strict_vertical_node_layouter.h"
#include "styles/mind_map_style.h"

using namespace quorvix;
using namespace quorvix::testing;

namespace {

class StrictLayoutTest : public LayoutFixture {};

// The child's odd position serves as the marker: a strict layout of the theme would pull it from
// (300, 300) to the theme's side. Unknown modes, a topic without children and a null topic must
// all return without moving it or leaving an update open.
TEST_F(StrictLayoutTest, OtherModesAndLeafTopicsChangeNothing) {
    MindMapNode *theme = addTopic(nullptr, {100, 40});
    MindMapNode *child = addTopic(theme, {80, 20}, {300, 300});
    for (int mode : {0, 7, -1}) {
        SCOPED_TRACE(mode);
        StrictNodeLayouter::layoutBranch(theme, mode);
        EXPECT_POINT(child->location(), 300, 300);
    }
    StrictNodeLayouter::layoutBranch(child, LayoutStrictHorizontal);
    StrictNodeLayouter::layoutBranch(nullptr, LayoutStrictHorizontal);
    EXPECT_POINT(child->location(), 300, 300);
    EXPECT_FALSE(map.isUpdating());
    // The factory gives null for a mode it does not serve, so callers that pass an arbitrary mode
    // have to test the result.
    EXPECT_FALSE(StrictNodeLayouter::newLayouter(&map, 0));
    EXPECT_EQ(StrictNodeLayouter::newLayouter(&map, 6)->getLayoutMode(), 6);
}

TEST_F(StrictLayoutTest, WholeMapStacksThemesSixtyPointsApart) {
    // Block heights 100, 40 and 70: each theme's box is taller than its child's slice.
    const double heights[] = {100, 40, 70};
    QList<MindMapNode *> themes;
    for (double h : heights) {
        MindMapNode *theme = addTopic(nullptr, {100, h}, {500, 500});
        // The child's slice is 10 + 26 = 36, below the smallest theme height of 40, so the theme
        // alone sets the height of its block.
        addTopic(theme, {10, 10});
        themes.append(theme);
    }
    StrictNodeLayouter::layoutMindMapStrictHorizontal(&map);
    // Blocks start at y = 0 and are separated by 60, and a location is the centre: 100 / 2 = 50,
    // then 100 + 60 + 20 = 180, then 200 + 60 + 35 = 295. The starting point (500, 500) plays no
    // part.
    EXPECT_POINT(themes[0]->location(), 0, 50);
    EXPECT_POINT(themes[1]->location(), 0, 180);
    EXPECT_POINT(themes[2]->location(), 0, 295);
    EXPECT_FALSE(map.isUpdating());
}

TEST_F(StrictLayoutTest, WholeMapStrictVerticalPlacesThemesInARow) {
    MindMapNode *a = addTopic(nullptr, {200, 20}, {0, 300});
    addTopic(a, {10, 10});
    MindMapNode *b = addTopic(nullptr, {120, 20}, {0, 300});
    addTopic(b, {10, 10});
    StrictVerticalNodeLayouter layouter(&map);
    layouter.doLayoutMindMap();
    // The same stacking turned sideways: the first block spans 0 to 200 with its centre at 100,
    // and the second starts at 260, so its centre is 260 + 60 = 320. Both rows of children are
    // narrower than their themes.
    EXPECT_POINT(a->location(), 100, 0);
    EXPECT_POINT(b->location(), 320, 0);
}

TEST_F(StrictLayoutTest, SingleChildGoesRightBesideTheTheme) {
    MindMapNode *theme = addTopic(nullptr, {100, 40});
    // The child starts on the left, yet a single child under the automatic direction goes right;
    // its old position does not choose the side.
    MindMapNode *child = addTopic(theme, {80, 14}, {-400, 77}); // slice 14 + 6 + 20 = 40
    StrictNodeLayouter::layoutBranch(theme, LayoutStrictHorizontal);
    EXPECT_POINT(theme->location(), 0, 0);
    EXPECT_DOUBLE_EQ(child->measuredSize.height(), 40);
    // Half the theme's width, 50, plus a gap of 50.
    EXPECT_DOUBLE_EQ(child->bounds().left(), 100);
    EXPECT_DOUBLE_EQ(child->location().y(), 0);
    EXPECT_EQ(path(child).layoutDirection, PathDirectionLeftToRight);
}

// Children are dealt out in sibling order: the first ones go right until the sides are balanced,
// the rest go left. With slices 126, 36 and 36 the first child already outweighs the other two
// together (72), so it stands alone on the right.
TEST_F(StrictLayoutTest, BalancedSplitBetweenBothSides) {
    struct Case {
        const char *name;
        QList<double> slices;
        int rightCount;
    } cases[] = {
        {"four equal", {56, 56, 56, 56}, 2},
        {"first dominates", {126, 36, 36}, 1},
        {"second dominates", {36, 126}, 1},
        {"one", {40}, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The fixture's map is shared by all the cases, so it is emptied to keep the earlier
        // themes out.
        map.newMindMap(QString(), false);
        MindMapNode *theme = addTopic(nullptr, {100, 40});
        QList<MindMapNode *> children;
        // A slice is the topic's height plus 26, so the height is worked back from the slice
        // wanted.
        for (double slice : c.slices)
            children.append(addTopic(theme, {60, slice - 26}));
        StrictNodeLayouter::layoutBranch(theme, LayoutStrictHorizontal);
        double rightH = 0, leftH = 0;
        for (int i = 0; i < children.size(); ++i) {
            // The theme stands at x = 0, so the sign of x tells the side.
            const bool right = children[i]->location().x() > 0;
            EXPECT_EQ(right, i < c.rightCount) << i;
            (right ? rightH : leftH) += c.slices[i];
        }
        // Each column is centred on the theme.
        EXPECT_DOUBLE_EQ(children.first()->location().y(), -rightH / 2 + c.slices.first() / 2);
        // With one child the left column is empty and children[rightCount] would be out of range.
        // For four slices of 56, both columns are 112 high and start with a centre at -56 + 28 =
        // -28.
        if (c.rightCount < children.size()) {
            EXPECT_DOUBLE_EQ(children[c.rightCount]->location().y(), -leftH / 2 + c.slices[c.rightCount] / 2);
        }
    }
}

// The split is a single cut in the sibling order, made at the first child found on the left. Child
// c starts on the right but comes after b, so it moves to the left with it.
TEST_F(StrictLayoutTest, ManualDirectionKeepsFirstRightChildrenRight) {
    MindMapNode *theme = addTopic(nullptr, {100, 40});
    theme->setLayout(LayoutStrictHorizontal, DirectionManual, FlowDefault);
    MindMapNode *a = addTopic(theme, {60, 20}, {200, 0});
    MindMapNode *b = addTopic(theme, {60, 20}, {-200, 0});
    MindMapNode *c = addTopic(theme, {60, 20}, {200, 50});
    StrictNodeLayouter::layoutBranch(theme, LayoutStrictHorizontal);
    EXPECT_GT(a->location().x(), 0);
    EXPECT_LT(b->location().x(), 0);
    EXPECT_LT(c->location().x(), 0);
    EXPECT_EQ(path(c).layoutDirection, PathDirectionRightToLeft);
}

TEST_F(StrictLayoutTest, HiddenChildTakesSmallSlotAndLineRunsIntoIt) {
    MindMapNode *theme = addTopic(nullptr, {100, 40});
    MindMapNode *child = addTopic(theme, {80, 20});
    child->setIsHidden(true);
    setPathStyle(child, PathStraight);
    StrictNodeLayouter::layoutBranch(theme, LayoutStrictHorizontal);
    EXPECT_EQ(child->measuredSize, QSizeF(32, 22));
    // The theme's half width of 50 plus the gap of 50: the left edge of the child's slot.
    const double margin = 100;
    EXPECT_DOUBLE_EQ(path(child).endPoint().x(), margin + child->borderInset() + 8);
    // Without a lead-out the point is still written and coincides with the end of the line, so
    // code reading it finds no stale position.
    EXPECT_FALSE(path(child).hasLeadOut);
    EXPECT_POINT(path(child).leadOutPoint, margin + child->borderInset() + 8, child->location().y());
}

TEST_F(StrictLayoutTest, PathStylesOfTheLines) {
    MindMapNode *theme = addTopic(nullptr, {100, 40});
    MindMapNode *child = addTopic(theme, {80, 14});
    const double inset = child->borderInset();
    const QPointF start(50 - theme->borderInset(), 0);
    // This setting is read during the layout and is not part of the map, so it has to be set
    // before layoutBranch() and needs a new layout after each change.
    setConnectCTAtEgdes(true); // lines start at the theme's edge
    setPathStyle(child, PathBezier);
    StrictNodeLayouter::layoutBranch(theme, LayoutStrictHorizontal);
    EXPECT_POINT(path(child).p0, start.x(), start.y());
    // The control points lie 30 from either end on the line's own level, which makes the curve
    // leave and arrive horizontally.
    EXPECT_POINT(path(child).p1, start.x() + 30, 0);
    EXPECT_POINT(path(child).p2, 100 + inset - 30, 0);
    EXPECT_POINT(path(child).p3, 100 + inset, 0);
    setPathStyle(child, PathOrtho);
    StrictNodeLayouter::layoutBranch(theme, LayoutStrictHorizontal);
    EXPECT_TRUE(path(child).isOrthogonal());
    // The orthogonal line bends 25 before the child's border, measured from the end and not from
    // the theme.
    EXPECT_POINT(path(child).p1, 100 + inset - 25, 0);
    setConnectCTAtEgdes(false);
    StrictNodeLayouter::layoutBranch(theme, LayoutStrictHorizontal);
    EXPECT_POINT(path(child).p0, 0, 0); // a bordered theme's lines start at its centre
}

TEST_F(StrictLayoutTest, BaselineLineRunsUnderBorderlessChild) {
    setConnection(ConnectionBaseline);
    MindMapNode *theme = addTopic(nullptr, {100, 40}, {0, 100});
    MindMapNode *child = addTopic(theme, {80, 20});
    setBorder(child, BorderNone);
    // Set before the layout because the line's width enters its height: centre 100, plus half the
    // topic's height, 10, plus half the line width, 1, gives 111. The line then runs on at that
    // height to the child's far edge.
    path(child).leadOutWidth = 2;
    StrictNodeLayouter::layoutBranch(theme, LayoutStrictHorizontal);
    EXPECT_DOUBLE_EQ(child->location().y(), 100);
    EXPECT_DOUBLE_EQ(path(child).endPoint().y(), 111);
    EXPECT_POINT(path(child).leadOutPoint, child->bounds().right(), 111);
    EXPECT_TRUE(path(child).hasLeadOut);
}

TEST_F(StrictLayoutTest, BranchRootGrowsAwayFromItsParent) {
    MindMapNode *parent = addTopic(nullptr, {100, 40});
    // The root lies left of its parent, and with the automatic direction that decides the side for
    // all its children; they are not balanced over both sides as under a theme.
    MindMapNode *root = map.addNode(parent, {-300, 50});
    root->setLayout(LayoutStrictHorizontal, DirectionAuto, FlowDefault);
    MindMapNode *a = addTopic(root, {60, 20});
    MindMapNode *b = addTopic(root, {60, 20});
    StrictNodeLayouter::layoutBranch(root, LayoutStrictHorizontal);
    EXPECT_POINT(root->location(), -300, 50);
    // From the root's centre at -300, go 50 to its left edge and another 50 across the gap. The
    // right edges line up there because the branch grows leftwards.
    EXPECT_DOUBLE_EQ(a->bounds().right(), -300 - 50 - 50);
    EXPECT_DOUBLE_EQ(b->bounds().right(), -300 - 50 - 50);
    EXPECT_DOUBLE_EQ((a->location().y() + b->location().y()) / 2, 50);
    EXPECT_EQ(path(a).layoutDirection, PathDirectionRightToLeft);
}

// The second argument limits how many leading children are summed, and -1 takes them all: 10 + 30
// = 40. The heights come from measuredSize, not from the topics' own height of 20, so that field
// must be filled before the call.
TEST_F(StrictLayoutTest, CalcBranchHeightCounts) {
    MindMapNode *theme = addTopic(nullptr, {100, 40});
    addTopic(theme, {60, 20})->measuredSize = QSizeF(1, 10);
    addTopic(theme, {60, 20})->measuredSize = QSizeF(1, 30);
    EXPECT_DOUBLE_EQ(StrictHorizontalNodeLayouter::calcBranchHeight(theme, -1), 40);
    EXPECT_DOUBLE_EQ(StrictHorizontalNodeLayouter::calcBranchHeight(theme, 0), 0);
    EXPECT_DOUBLE_EQ(StrictHorizontalNodeLayouter::calcBranchHeight(theme, 1), 10);
}

TEST_F(StrictLayoutTest, VerticalSplitsAboveAndBelow) {
    MindMapNode *theme = addTopic(nullptr, {100, 40});
    QList<MindMapNode *> children;
    for (int i = 0; i < 4; ++i)
        children.append(addTopic(theme, {18, 20})); // slice 18 + 12 + 20 = 50
    StrictNodeLayouter::layoutBranch(theme, LayoutStrictVertical);
    EXPECT_DOUBLE_EQ(children[0]->measuredSize.width(), 50);
    // Two slices of 50 make a row from -50 to 50, with centres at -25 and 25. Upwards it is 20 to
    // the theme's edge, 60 across the gap and 10 to the child's centre, so y is -90. The first
    // half of the children goes above.
    EXPECT_POINT(children[0]->location(), -25, -20 - 60 - 10);
    EXPECT_POINT(children[1]->location(), 25, -90);
    EXPECT_POINT(children[2]->location(), -25, 90);
    EXPECT_POINT(children[3]->location(), 25, 90);
    EXPECT_EQ(path(children[0]).layoutDirection, PathDirectionBottomToTop);
    EXPECT_EQ(path(children[3]).layoutDirection, PathDirectionTopToBottom);
}

TEST_F(StrictLayoutTest, VerticalManualAndInvisibleSlots) {
    MindMapNode *theme = addTopic(nullptr, {100, 40});
    theme->setLayout(LayoutStrictVertical, DirectionManual, FlowDefault);
    MindMapNode *a = addTopic(theme, {80, 20}, {0, -100});
    MindMapNode *b = addTopic(theme, {80, 20}, {0, 100});
    // Starts above the theme but follows b, which is below, so the cut in sibling order puts it
    // below too, hidden or not.
    MindMapNode *c = addTopic(theme, {80, 20}, {0, -100});
    c->setIsHidden(true);
    StrictNodeLayouter::layoutBranch(theme, LayoutStrictVertical);
    EXPECT_LT(a->location().y(), 0);
    EXPECT_GT(b->location().y(), 0);
    EXPECT_GT(c->location().y(), 0);
    // A hidden topic gets a fixed slot in place of its own 80 by 20, while b keeps its width plus
    // 12 and 20.
    EXPECT_EQ(c->measuredSize, QSizeF(44, 16));
    EXPECT_EQ(b->measuredSize.width(), 80 + 12 + 20);
}

TEST_F(StrictLayoutTest, VerticalBranchRootAboveParentGrowsUpward) {
    MindMapNode *parent = addTopic(nullptr, {100, 40});
    MindMapNode *root = map.addNode(parent, {40, -200});
    root->setLayout(LayoutStrictVertical, DirectionAuto, FlowDefault);
    MindMapNode *a = addTopic(root, {60, 20});
    StrictNodeLayouter::layoutBranch(root, LayoutStrictVertical);
    EXPECT_DOUBLE_EQ(a->location().x(), 40);
    // The root lies above its parent, so its child goes further up: 10 from the root's centre to
    // its top edge, then the gap of 60, which gives -270.
    EXPECT_DOUBLE_EQ(a->bounds().bottom(), -200 - 10 - 60);
}

TEST_F(StrictLayoutTest, OrientationPredicates) {
    // Null is accepted and counts as left to right.
    EXPECT_TRUE(StrictNodeLayouter::isListLayoutLeftToRight(nullptr));
    MindMapNode *theme = addTopic(nullptr, {100, 40});
    MindMapNode *free = addTopic(theme, {60, 20}, {100, 0});
    EXPECT_TRUE(StrictNodeLayouter::isListLayoutLeftToRight(free));

    MindMapNode *list = map.addNode(theme, {-200, 0});
    list->setLayout(LayoutList, DirectionAuto, FlowRtl);
    MindMapNode *item = addTopic(list, {60, 20});
    // The item has no layout of its own set here, so the flow set on its parent list decides.
    EXPECT_FALSE(StrictNodeLayouter::isListLayoutLeftToRight(item));
    list->setLayout(LayoutList, DirectionAuto, FlowAuto);
    EXPECT_FALSE(StrictNodeLayouter::isListLayoutLeftToRight(list)); // lies left of its parent
    // At equal height neither side wins by position, and the tie counts as top-down.
    EXPECT_TRUE(StrictNodeLayouter::isListLayoutTopDown(list));      // exactly level with it
    // An explicit direction outranks the position that decided the automatic case above.
    list->setLayout(LayoutList, DirectionTop, FlowAuto);
    EXPECT_FALSE(StrictNodeLayouter::isListLayoutTopDown(item));
    list->setLayout(LayoutTopDown, DirectionTop, FlowRtl);
    EXPECT_FALSE(StrictNodeLayouter::isTopDownLayoutTopDown(item));
    EXPECT_FALSE(StrictNodeLayouter::isTopDownLayoutLeftToRight(item));
    EXPECT_FALSE(StrictNodeLayouter::isHLinearLayoutLeftToRight(item));
}

TEST_F(StrictLayoutTest, MapLayoutPassRunsTheInstalledLayouters) {
    MindMapNode *theme = addTopic(nullptr, {100, 40});
    theme->setLayout(LayoutStrictHorizontal, DirectionRight, FlowDefault);
    MindMapNode *child = addTopic(theme, {80, 14}, {-500, -500});
    // While automatic layout is locked, a requested pass must leave the child at its marker
    // position. The request is made again after unlocking, before the pass that does move it.
    map.lockAutoLayout();
    map.requestLayout();
    map.validateElementStates();
    EXPECT_POINT(child->location(), -500, -500);
    map.unlockAutoLayout();
    map.requestLayout();
    map.validateElementStates(); // topics take their measured sizes here
    // Compared with the theme's actual right edge and not with a fixed number, because measuring
    // may have changed the width given above.
    EXPECT_DOUBLE_EQ(child->bounds().left(), theme->bounds().right() + 50);
}

// Siblings put in another order (the outliner's Move Down) are laid out in that order.
TEST_F(StrictLayoutTest, ReorderedSiblingsAreLaidOutInTheirNewOrder) {
    // The casts give both modes the same type, so the braced list can be looped over.
    for (const int mode : {int(LayoutStrictHorizontal), int(LayoutList)}) {
        SCOPED_TRACE(mode);
        map.newMindMap(QString(), false);
        MindMapNode *theme = addTopic(nullptr, {100, 40});
        theme->setLayout(mode, DirectionAuto, FlowDefault);
        QList<MindMapNode *> children;
        // The topics are equal in size, so swapping two of them exchanges their places exactly and
        // the old positions can serve as the expected ones.
        for (int i = 0; i < 3; ++i)
            children << addTopic(theme, {80, 14});
        map.requestLayout();
        map.validateElementStates();
        const QPointF first = children[0]->location();
        const QPointF second = children[1]->location();
        // If both stood at the same point, the swap below could not be seen.
        ASSERT_NE(first, second);
        // The index counts positions before the topic is taken out: moving the first of three to 2
        // gives the order 1, 0, 2, not 1, 2, 0. No layout is requested afterwards, so
        // reconnectNode() has to bring it about itself.
        ASSERT_TRUE(map.reconnectNode(children[0], theme, 2));
        map.validateElementStates();
        EXPECT_POINT(children[1]->location(), first.x(), first.y());
        EXPECT_POINT(children[0]->location(), second.x(), second.y());
    }
}

} // namespace
