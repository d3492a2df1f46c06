/*
 * Checks the path, style, ends, visibility and topic ownership of cross links. The fixture gives
 * each test a fresh map and places topics with fixed sizes and hand-set parent lines, so the
 * expected points can be worked out on paper. A test sets the ends and styles, calls updatePath
 * and reads the points back: p0 and p3 are the ends, p1 and p2 the control points. After a change
 * to a style, a lead-out or an end, updatePath runs again before the path is read.
 */
#include <gtest/gtest.h>

#include "model/cross_link.h"
#include "model/mind_map.h"
#include "styles/mind_map_style.h"
#include "styles/node_style.h"
#include "styles/relation_style.h"

using namespace quorvix;

namespace {

class CrossLinkTest : public ::testing::Test {
protected:
    void SetUp() override { map.newMindMap(QString(), false); }

    // Makes a link on its own, without a map command. The path style is marked as customized as
    // well as set, so that the link uses its own value. The target may be null, as the test of the
    // invalid link needs.
    CrossLinkPtr link(MindMapNode *source, MindMapNode *target, RelationPathStyle path = PathBezier) {
        auto made = std::make_shared<CrossLink>(&map);
        made->setSourceNode(source);
        made->setTargetNode(target);
        made->style()->setPropCustomized(RelationStyle::PathStyleBit, true);
        made->style()->setRelationPathStyle(path);
        return made;
    }

    // A topic of the given size whose parent line ends at its centre and runs in a direction.
    MindMapNode *child(MindMapNode *parent, QPointF at, QSizeF size,
                       PathLayoutDirection direction = PathDirectionNone) {
        MindMapNode *node = map.addNode(parent, at);
        node->setSize(size);
        // A reference into the topic's own relation, written after the topic is placed. The
        // direction is what a hierarchy link later reads to decide which way to leave or enter the
        // topic.
        RelationPath &line = node->parentRelation()->relationPath();
        line.setStraightLine(parent->location(), at);
        line.layoutDirection = direction;
        return node;
    }

    void useConnection(ConnectionStyle style) {
        map.style()->setPropCustomized(MindMapStyleBase::ConnectionStyleBit, true);
        map.style()->setConnectionStyle(style);
        // A fatal assertion ends only this helper: the calling test is marked as failed but goes
        // on.
        ASSERT_EQ(map.connectionStyle(), style);
    }

    static void borderless(MindMapNode *node) {
        node->style()->setPropCustomized(NodeStyle::BorderStyleBit, true);
        node->style()->setBorderStyle(BorderNone);
    }

    MindMap map;
};

} // namespace

TEST_F(CrossLinkTest, PlainCurveBendsAlongTheDominantAxis) {
    struct Case {
        const char *name;
        QPointF target, c1, c2;
    };
    // The control points lie 40.1 % of the run from each end along the longer axis and keep the
    // other coordinate of their end. For (300, 100) they sit at x = 120.3 and 300 - 120.3 = 179.7.
    // Equal runs take the y axis, and an upward run of -200 keeps its sign: -80.2 and -119.8.
    const Case cases[] = {
        {"horizontal", {300, 100}, {120.3, 0}, {179.7, 100}},
        {"equal runs count as vertical", {100, 100}, {0, 40.1}, {100, 59.9}},
        {"vertical upwards", {50, -200}, {0, -80.2}, {50, -119.8}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        MindMapNode *a = map.addNode(nullptr, QPointF(0, 0));
        MindMapNode *b = map.addNode(nullptr, c.target);
        CrossLinkPtr line = link(a, b);
        line->updatePath();
        const RelationPath &path = line->relationPath();
        EXPECT_EQ(path.bezierStyle(), BezierCubic);
        EXPECT_EQ(path.p0, QPointF(0, 0));
        EXPECT_NEAR(path.p1.x(), c.c1.x(), 1e-9);
        EXPECT_NEAR(path.p1.y(), c.c1.y(), 1e-9);
        EXPECT_NEAR(path.p2.x(), c.c2.x(), 1e-9);
        EXPECT_NEAR(path.p2.y(), c.c2.y(), 1e-9);
        EXPECT_EQ(path.p3, c.target);
    }
}

TEST_F(CrossLinkTest, HierarchyLinkFollowsTheParentLines) {
    MindMapNode *theme = map.addNode(nullptr, QPointF(0, 0));
    MindMapNode *a = child(theme, QPointF(200, 0), QSizeF(80, 20), PathDirectionLeftToRight);
    MindMapNode *b = child(theme, QPointF(220, 10), QSizeF(80, 20), PathDirectionLeftToRight);
    CrossLinkPtr line = link(a, b);
    line->setAsHierarchy(true);
    line->updatePath();
    const RelationPath &path = line->relationPath();
    // dy = 10: the reach is (10 / 100 + 1) x 20 = 22, more than 40.1 % of the 20 run.
    EXPECT_EQ(path.p0, QPointF(200, 0));
    // The reach passes the other end here: 200 + 22 = 222 lies beyond the target and 220 - 22 =
    // 198 before the source. The share of the run would give only 0.401 x 20 = 8.02.
    EXPECT_NEAR(path.p1.x(), 222, 1e-9);
    EXPECT_EQ(path.p1.y(), 0);
    EXPECT_NEAR(path.p2.x(), 198, 1e-9);
    EXPECT_EQ(path.p2.y(), 10);
    EXPECT_EQ(path.p3, QPointF(220, 10));

    // The source's lead-out is where a baseline line ends.
    RelationPath &sourceLine = a->parentRelation()->relationPath();
    sourceLine.hasLeadOut = true;
    sourceLine.leadOutPoint = QPointF(240, 10);
    line->updatePath();
    EXPECT_EQ(line->relationPath().p0, QPointF(240, 10));

    // A central theme as source: its centre, direction 0.
    CrossLinkPtr fromTheme = link(theme, b);
    fromTheme->setAsHierarchy(true);
    fromTheme->updatePath();
    EXPECT_EQ(fromTheme->relationPath().p0, QPointF(0, 0));
    EXPECT_NEAR(fromTheme->relationPath().p1.x(), 0.401 * 220, 1e-9); // dx > dy: along x
    EXPECT_EQ(fromTheme->relationPath().p1.y(), 0);
}

TEST_F(CrossLinkTest, VerticalHierarchyDirectionsReachAtLeastK) {
    MindMapNode *theme = map.addNode(nullptr, QPointF(0, 0));
    MindMapNode *a = child(theme, QPointF(0, 100), QSizeF(80, 20), PathDirectionTopToBottom);
    MindMapNode *b = child(theme, QPointF(300, 50), QSizeF(80, 20), PathDirectionBottomToTop);
    CrossLinkPtr line = link(a, b);
    line->setAsHierarchy(true);
    line->updatePath();
    // k is (50 / 100 + 1) x 20 = 30. The source reaches to y = 100 + 30 although the target lies
    // above it, because the direction of its parent line decides the side, and the target is
    // entered from y = 50 + 30.
    const RelationPath &path = line->relationPath();
    // dy = -50: k = 30; top to bottom leaves downwards at least k, bottom to top enters from below.
    EXPECT_EQ(path.p1, QPointF(0, 130));
    EXPECT_EQ(path.p2, QPointF(300, 80));
}

TEST_F(CrossLinkTest, LeftRightConnectionsStartAtTheSideOfTheBox) {
    useConnection(ConnectionLeftRight);
    MindMapNode *theme = map.addNode(nullptr, QPointF(0, 0));
    MindMapNode *a = child(theme, QPointF(200, 0), QSizeF(80, 20), PathDirectionLeftToRight);
    MindMapNode *b = child(theme, QPointF(500, 40), QSizeF(60, 20), PathDirectionLeftToRight);
    CrossLinkPtr line = link(a, b);
    line->setAsHierarchy(true);
    line->updatePath();
    const RelationPath &path = line->relationPath();
    // A is 80 wide around x = 200, so its right edge is 240; B is 60 wide around 500, so its left
    // edge is 470. Both ends lie inside the box by the topic's border inset, which moves the start
    // left and the end right.
    EXPECT_DOUBLE_EQ(path.p0.x(), 240 - a->borderInset());
    EXPECT_EQ(path.p0.y(), 0);
    EXPECT_DOUBLE_EQ(path.p3.x(), 470 + b->borderInset());
    EXPECT_GE(path.p0.x(), a->bounds().right() - a->borderInset());
}

TEST_F(CrossLinkTest, BaselineLinksLeaveBorderlessTopicsThroughTheUnderline) {
    useConnection(ConnectionBaseline);
    MindMapNode *theme = map.addNode(nullptr, QPointF(0, 0));
    MindMapNode *a = child(theme, QPointF(200, 0), QSizeF(80, 30));
    MindMapNode *b = child(theme, QPointF(200, 300), QSizeF(80, 30));
    borderless(a);
    // The underline is 2 wide around y = 12, so its lower edge is 13, above the lower edge of the
    // box at 15.
    RelationPath &underline = a->parentRelation()->relationPath();
    underline.leadOutPoint = QPointF(240, 12);
    underline.leadOutWidth = 2;
    CrossLinkPtr line = link(a, b);
    line->updatePath();
    // Straight down from the centre: the start is the lower edge of the underline, 12 + 1
    // (found by bisection, so within 1.5 of it).
    const QPointF start = line->relationPath().p0;
    EXPECT_NEAR(start.x(), 200, 1e-9);
    EXPECT_NEAR(start.y(), 13, 1.5);
    // With the tolerance above, this leaves 13 to 14.5: the search must stop on or below the edge,
    // not inside the underline.
    EXPECT_GE(start.y(), 13);
    // The run is measured from the moved start.
    EXPECT_NEAR(line->relationPath().p1.y(), start.y() + 0.401 * (300 - start.y()), 1e-9);

    // The same topic drawn with a border keeps the start on its box centre.
    a->style()->setBorderStyle(BorderRoundRect);
    line->updatePath();
    EXPECT_EQ(line->relationPath().p0, QPointF(200, 0));

    // Leaving sideways does not cross the lower edge: no move.
    borderless(a);
    MindMapNode *side = child(theme, QPointF(600, 0), QSizeF(80, 30));
    CrossLinkPtr sideways = link(a, side);
    sideways->updatePath();
    EXPECT_EQ(sideways->relationPath().p0, QPointF(200, 0));
}

TEST_F(CrossLinkTest, StraightAndOrthogonalRoutes) {
    MindMapNode *a = map.addNode(nullptr, QPointF(0, 0));
    MindMapNode *b = map.addNode(nullptr, QPointF(300, 200));
    CrossLinkPtr line = link(a, b, PathStraight);
    line->moveCustomPoint(QPointF(10, 10)); // makes it orthogonal and user-shaped
    ASSERT_TRUE(line->hasCustomPath());
    // moveCustomPoint changed the path style, so it is set back to straight; updating a straight
    // link then has to drop the user's shape.
    line->style()->setRelationPathStyle(PathStraight);
    line->updatePath();
    EXPECT_FALSE(line->hasCustomPath());
    EXPECT_TRUE(line->relationPath().isStraightLine());
    EXPECT_EQ(line->relationPath().p0, QPointF(0, 0));
    EXPECT_EQ(line->relationPath().p3, QPointF(300, 200));

    line->style()->setRelationPathStyle(PathRounded);
    line->updatePath();
    EXPECT_TRUE(line->relationPath().isOrthogonal());
    EXPECT_EQ(line->relationPath().bezierStyle(), BezierOrthogonalRounded);

    // A user-shaped curve is rebuilt through the kept offset.
    line->style()->setRelationPathStyle(PathBezier);
    // The straight update cleared this flag, so it is raised again by hand.
    line->setHasCustomPath(true);
    line->updatePath();
    EXPECT_EQ(line->relationPath().bezierStyle(), BezierCustomCurve);
}

TEST_F(CrossLinkTest, StyleLevelFollowsTheDeeperTopic) {
    MindMapNode *theme = map.addNode(nullptr, QPointF(0, 0));
    MindMapNode *deep = map.addNode(map.addNode(theme, QPointF(100, 0)), QPointF(200, 0));
    CrossLinkPtr line = link(theme, deep);
    line->updatePath();
    EXPECT_EQ(line->style()->level(), qMax(theme->style()->level(), deep->style()->level()));
}

TEST_F(CrossLinkTest, EndsIdentityAndHierarchySwitch) {
    MindMapNode *a = map.addNode(nullptr, QPointF(0, 0));
    MindMapNode *b = map.addNode(nullptr, QPointF(100, 0));
    MindMapNode *c = map.addNode(nullptr, QPointF(200, 0));
    CrossLinkPtr line = link(a, b);
    EXPECT_TRUE(line->connects(a, b));
    EXPECT_TRUE(line->connects(b, a));
    EXPECT_FALSE(line->connects(a, c));
    EXPECT_FALSE(line->connects(a, a));

    a->setColorSchemeStrokeColor(Color::fromRgbHex(0x112233));
    b->setColorSchemeStrokeColor(Color::fromRgbHex(0x445566));
    EXPECT_EQ(line->styleReferenceNode(), b);
    EXPECT_EQ(line->strokeColor(), Color::fromRgbHex(0x445566));

    // Clears the layout request left by adding topics, so that a request seen later can only come
    // from setAsHierarchy.
    map.validateElementStates();
    ASSERT_FALSE(map.needsLayout());
    line->setAsHierarchy(false); // unchanged: nothing reported
    EXPECT_FALSE(map.needsLayout());
    EXPECT_EQ(line->style()->parentStyle(),
              std::shared_ptr<RelationStyleBase>(map.style()->crossLinkStyle()));
    line->setAsHierarchy(true);
    EXPECT_TRUE(map.needsLayout());
    EXPECT_EQ(line->style()->parentStyle(), map.style()->parentRelationStyleBase());
    EXPECT_EQ(line->styleReferenceNode(), a);
    // With no colour to inherit, the link falls back to the scheme colour of its reference topic,
    // now the source.
    line->style()->setParentStyle(std::make_shared<RelationStyle>()); // a parent without colour
    EXPECT_EQ(line->strokeColor(), a->colorSchemeStrokeColor());
}

TEST_F(CrossLinkTest, InvalidLinkKeepsItsPathAndCannotBeHit) {
    MindMapNode *a = map.addNode(nullptr, QPointF(0, 0));
    CrossLinkPtr line = link(a, nullptr);
    line->relationPath().setStraightLine(QPointF(1, 2), QPointF(3, 4));
    line->updatePath();
    EXPECT_EQ(line->relationPath().p0, QPointF(1, 2));
    EXPECT_FALSE(line->isVisible());
    // (2, 3) is the middle of the kept line from (1, 2) to (3, 4), so the miss comes from the
    // absent target and not from the distance.
    EXPECT_EQ(line->performHitTest(QPointF(2, 3)), nullptr);

    // Both ends shown: hit on the line; one end hidden: not visible.
    MindMapNode *b = map.addNode(nullptr, QPointF(200, 0));
    line->setTargetNode(b);
    line->updatePath();
    EXPECT_EQ(line->performHitTest(QPointF(100, 0)), line.get());
    b->setVisible(false);
    EXPECT_FALSE(line->isVisible());
}

TEST_F(CrossLinkTest, LinkKeepsItsTopicsAlive) {
    CrossLink line(&map);
    std::weak_ptr<MindMapNode> watched;
    {
        // The topic is created loose, without a parent. Once the block ends, only the link can
        // keep it alive, although setSourceNode is given a raw pointer.
        MindMapNodePtr loose = MindMapNode::create(&map, nullptr, QPointF(5, 5), true);
        watched = loose;
        line.setSourceNode(loose.get());
    }
    ASSERT_FALSE(watched.expired());
    EXPECT_EQ(line.sourceNode()->location(), QPointF(5, 5));
    // Dropping the end releases the last owner, so the topic is destroyed here.
    line.setSourceNode(nullptr);
    EXPECT_TRUE(watched.expired());
}
