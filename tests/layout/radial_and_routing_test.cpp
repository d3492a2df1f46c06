// The radial layouter and the parent-line routing of free-form branches.
#include "layout_fixture.h"

#include "layout/parent_relation_paths_builder.h"
#include "layout/radial_layouter.h"
#include "layout/strict_node_layouter.h"

#include <cmath>

using namespace quorvix;
using namespace quorvix::testing;

namespace {

// Common setup for rings of circular topics around a root at the origin. The first ring's radius
// of 84 follows from the sizes: 40 for the root's radius, 20 for a child's and a gap of 24.
class RadialTest : public LayoutFixture {
protected:
    MindMapNode *root = nullptr;
    // Stores the new root in the member, so a test has to call this before it lays out root. The
    // children come back in creation order, which is also the order of their sectors on the ring.
    QList<MindMapNode *> ring(int count, int flow = FlowDefault) {
        root = addTopic(nullptr, {80, 80});
        setBorder(root, BorderCircle);
        root->setLayout(LayoutRadial, DirectionAuto, quint64(flow));
        QList<MindMapNode *> children;
        for (int i = 0; i < count; ++i) {
            children.append(addTopic(root, {40, 40}));
            setBorder(children.last(), BorderCircle);
        }
        return children;
    }
    // The angle is measured from the map origin, so it describes a place on the ring only while
    // the root stands at (0, 0). Y grows downwards, so negative angles lie above the root.
    static double angleOf(MindMapNode *n) { return std::atan2(n->location().y(), n->location().x()); }
};

TEST_F(RadialTest, FourCirclesOnTheFirstRing) {
    const QList<MindMapNode *> children = ring(4);
    StrictNodeLayouter::layoutBranch(root, LayoutRadial);
    // Sectors start at -pi/2, straight up, and run clockwise on screen. Four equal weights give 90
    // degrees apiece and a child stands in the middle of its sector: -90 + 45 = -45, then 45, 135
    // and 225, which atan2 reports as -135.
    const double expected[] = {-M_PI / 4, M_PI / 4, 3 * M_PI / 4, -3 * M_PI / 4};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(std::hypot(children[i]->location().x(), children[i]->location().y()), 84, 1e-9);
        EXPECT_NEAR(angleOf(children[i]), expected[i], 1e-9);
    }
    EXPECT_POINT(root->location(), 0, 0);
    // Lines join the centres.
    EXPECT_POINT(path(children[0]).p0, 0, 0);
    EXPECT_POINT(path(children[0]).p3, children[0]->location().x(), children[0]->location().y());
}

TEST_F(RadialTest, CrowdedRingGrows) {
    const QList<MindMapNode *> children = ring(12);
    // Uses the layouter directly instead of going through StrictNodeLayouter, because radii() is
    // read afterwards.
    RadialLayouter layouter(&map);
    layouter.doLayoutBranch(root);
    // Neighbours need 52 units between centres: 40 for the circles and 12 for the gap. Twelve
    // children stand 30 degrees apart, and at radius 84 their chord is 2 * 84 * sin(15 degrees),
    // about 43.5. The ring is therefore stretched to about 100.5.
    const double factor = 52 / (2 * 84 * std::sin(M_PI / 12));
    EXPECT_NEAR(layouter.radii().at(1), 84 * factor, 1e-9);
    EXPECT_NEAR(std::hypot(children[3]->location().x(), children[3]->location().y()), 84 * factor, 1e-9);
}

TEST_F(RadialTest, CompactRingFitsTheChildren) {
    const QList<MindMapNode *> children = ring(12, FlowCompact);
    StrictNodeLayouter::layoutBranch(root, LayoutRadial);
    // Compact flow fits the children along the circumference instead of the chord: 12 * 52 = 624,
    // and 624 / (2 * pi) gives about 99.3, slightly less than the 100.5 of the default flow.
    EXPECT_NEAR(std::hypot(children[0]->location().x(), children[0]->location().y()), 624 / (2 * M_PI), 1e-9);
}

TEST_F(RadialTest, HalfPlaneAndSharesBySubtreeWeight) {
    QList<MindMapNode *> one = ring(1);
    StrictNodeLayouter::layoutBranch(root, LayoutRadial);
    // A lone child gets the half circle from -90 to 90 degrees, whose middle is 0. Given a full
    // turn it would stand at 90 degrees, straight below the root.
    EXPECT_NEAR(angleOf(one[0]), 0, 1e-12);

    // ring() adds another root, so the second scene needs a new map. The nodes held in one are not
    // to be used after this call.
    map.newMindMap(QString(), false);
    QList<MindMapNode *> children = ring(2);
    // The first child carries three leaves: its subtree weighs more and gets a wider sector.
    for (int i = 0; i < 3; ++i)
        setBorder(addTopic(children[0], {40, 40}), BorderCircle);
    StrictNodeLayouter::layoutBranch(root, LayoutRadial);
    // In a radial layout the measured width carries the weight of the subtree: three leaves of 40
    // make 120, against 40 for the childless sibling.
    EXPECT_DOUBLE_EQ(children[0]->measuredSize.width(), 120);
    // The first child gets 120/160 of the turn, 270 degrees, and stands at -90 + 135 = 45. The
    // second has the remaining 90 degrees and stands at -90 + 270 + 45 = 225; taking off a full
    // turn gives -135, the form atan2 returns.
    const double share = 2 * M_PI * 120 / 160;
    EXPECT_NEAR(angleOf(children[0]), -M_PI / 2 + share / 2, 1e-9);
    EXPECT_NEAR(angleOf(children[1]), -M_PI / 2 + share + (2 * M_PI - share) / 2 - 2 * M_PI, 1e-9);

    // Equal angles disregard the weights: both children now get 180 degrees, which puts them at 0
    // and 180.
    root->setLayout(LayoutRadial, DirectionEqualAngles, FlowDefault);
    StrictNodeLayouter::layoutBranch(root, LayoutRadial);
    EXPECT_NEAR(angleOf(children[0]), 0, 1e-9);
    // A tiny rounding error in y decides whether atan2 returns pi or -pi here, so the sign is
    // dropped.
    EXPECT_NEAR(std::abs(angleOf(children[1])), M_PI, 1e-9);
}

TEST_F(RadialTest, RootAwayFromParentAndCollapsedRoot) {
    MindMapNode *parent = addTopic(nullptr, {80, 40}, {-300, 0});
    // This root is built by hand because it needs a parent. The parent lies 300 to the left, so
    // the children fan out to the right, with a in the upper sector and b in the lower one.
    root = map.addNode(parent, {0, 0});
    root->setLayout(LayoutRadial, DirectionAuto, FlowDefault);
    MindMapNode *a = addTopic(root, {40, 40});
    MindMapNode *b = addTopic(root, {40, 40});
    StrictNodeLayouter::layoutBranch(root, LayoutRadial);
    EXPECT_GT(a->location().x(), 0);
    EXPECT_LT(a->location().y(), 0);
    EXPECT_GT(b->location().y(), 0);

    root->setCollapsed(true);
    // The position serves as a marker: the children of a collapsed root are not laid out, so it
    // must survive the next call.
    a->setLocation({5, 5});
    StrictNodeLayouter::layoutBranch(root, LayoutRadial);
    EXPECT_POINT(a->location(), 5, 5);
}

TEST_F(RadialTest, CoincidentTopicsDoNotBlowUpTheRing) {
    root = addTopic(nullptr, {80, 80});
    root->setLayout(LayoutRadial, DirectionAuto, FlowDefault);
    MindMapNode *parent = addTopic(root, {40, 40});
    addTopic(root, {40, 40});
    addTopic(parent, {0, 0});
    addTopic(parent, {0, 0}); // zero weight: both stand on the same spot
    RadialLayouter layouter(&map);
    layouter.doLayoutBranch(root);
    // Topics on the same spot are 0 apart, and growing a ring means dividing the wanted distance
    // by the present one. The radii have to stay finite even then.
    for (double r : layouter.radii())
        EXPECT_TRUE(std::isfinite(r));
}

class RoutingTest : public LayoutFixture {
protected:
    // The position is the topic's centre, so a width of 80 at x = 190 spans 150 to 230. The border
    // matters because the side routings choose a line's end points by it.
    MindMapNode *addBorderedTopic(MindMapNode *parent, QSizeF size, QPointF at, NodeBorderStyle border) {
        MindMapNode *node = addTopic(parent, size, at);
        setBorder(node, border);
        return node;
    }
};

// The axis with the larger distance decides the direction. From the theme to h that is x: both
// controls lie at 200 / 2.001, about 99.95, and the first one has covered a quarter of the other
// axis, 50 / 4 = 12.5. For v the axes are swapped.
TEST_F(RoutingTest, CentredCurvesUseTheDivisor) {
    MindMapNode *theme = addTopic(nullptr, {100, 40});
    MindMapNode *h = addTopic(theme, {60, 20}, {200, 50});
    MindMapNode *v = addTopic(theme, {60, 20}, {30, 200});
    MindMapNode *near = addTopic(h, {60, 20}, {260, 50});
    MindMapNode *back = addTopic(h, {60, 20}, {140, 50});
    ParentRelationPathsBuilder::updateCenterConnectedPaths(theme, true);
    EXPECT_POINT(path(h).p1, 200 / 2.001, 12.5);
    EXPECT_POINT(path(h).p2, 200 / 2.001, 50);
    EXPECT_TRUE(path(h).autoStraighten);
    EXPECT_EQ(path(h).layoutDirection, PathDirectionLeftToRight);
    EXPECT_POINT(path(v).p1, 7.5, 200 / 2.001);
    EXPECT_POINT(path(v).p2, 30, 200 / 2.001);
    EXPECT_EQ(path(v).layoutDirection, PathDirectionTopToBottom);
    // Carried offset 99.95 limited to half of 60; pointing back it is ignored.
    EXPECT_DOUBLE_EQ(path(near).p1.x(), 200 + 30);
    EXPECT_DOUBLE_EQ(path(back).p1.x(), (200 + 140) / 2.001);
    EXPECT_EQ(path(back).layoutDirection, PathDirectionRightToLeft);
}

TEST_F(RoutingTest, CentredStopsAtModesAndCollapsedTopics) {
    MindMapNode *theme = addTopic(nullptr, {100, 40});
    MindMapNode *branch = addTopic(theme, {60, 20}, {200, 0});
    branch->setLayout(LayoutStrictHorizontal, DirectionAuto, FlowDefault);
    MindMapNode *inside = addTopic(branch, {60, 20}, {400, 0});
    // With true the walk stops below a topic that has a layout of its own: branch still gets its
    // line from the theme, but the line of inside is left untouched. With false the walk goes on
    // through it.
    ParentRelationPathsBuilder::updateCenterConnectedPaths(theme, true);
    EXPECT_FALSE(path(branch).isNull());
    EXPECT_TRUE(path(inside).isNull());
    ParentRelationPathsBuilder::updateCenterConnectedPaths(theme, false);
    EXPECT_FALSE(path(inside).isNull());

    MindMapNode *folded = addTopic(theme, {60, 20}, {-200, 0});
    MindMapNode *below = addTopic(folded, {60, 20}, {-400, 0});
    folded->setCollapsed(true);
    ParentRelationPathsBuilder::updateCenterConnectedPaths(theme, true);
    // A path is null until it is routed, so this shows that the builder did not descend into the
    // collapsed topic.
    EXPECT_TRUE(path(below).isNull());
}

TEST_F(RoutingTest, StraightStyleClearsTheCustomPath) {
    MindMapNode *theme = addTopic(nullptr, {100, 40});
    MindMapNode *child = addTopic(theme, {60, 20}, {200, 50});
    setPathStyle(child, PathStraight);
    child->parentRelation()->setHasCustomPath(true);
    ParentRelationPathsBuilder::updateCenterConnectedPaths(theme, true);
    // Routing with the straight style also resets the custom flag, since a straight line has no
    // bend for the user's point to hold.
    EXPECT_FALSE(child->parentRelation()->hasCustomPath());
    EXPECT_TRUE(path(child).isStraightLine());
}

TEST_F(RoutingTest, BaselineRunsIntoTheUnderline) {
    MindMapNode *theme = addBorderedTopic(nullptr, {100, 40}, {}, BorderRoundRect);
    MindMapNode *child = addBorderedTopic(theme, {80, 20}, {190, 40}, BorderNone);
    // Half of this width is added below the topic, so the line meets the middle of the underline:
    // centre 40 + half height 10 + 1 = 51.
    path(child).leadOutWidth = 2;
    ParentRelationPathsBuilder::updateBaselineConnectedPaths(theme);
    EXPECT_POINT(path(child).p0, 0, 0);
    // The controls stand halfway between the theme's centre at 0 and the child's left edge at 150.
    // The lead-out then follows the underline to the right edge at 230.
    EXPECT_POINT(path(child).p1, 75, 0);
    EXPECT_POINT(path(child).p2, 75, 51);
    EXPECT_POINT(path(child).p3, 150, 51);
    EXPECT_POINT(path(child).leadOutPoint, 230, 51);
    EXPECT_TRUE(path(child).hasLeadOut);
    setConnectCTAtEgdes(true);
    ParentRelationPathsBuilder::updateBaselineConnectedPaths(theme);
    // Switched back before the left branch is routed, which is expected to start from the theme's
    // centre and not from its edge.
    setConnectCTAtEgdes(false);
    EXPECT_POINT(path(child).p0, 50, 0);

    // An orthogonal route of a left branch bends 20 before its start.
    MindMapNode *left = addTopic(theme, {80, 20}, {-200, 0});
    setPathStyle(left, PathOrtho);
    ParentRelationPathsBuilder::updateBaselineConnectedPaths(theme);
    // The bend keeps a fixed distance from the start, 0 - 20, whatever the distance to the topic.
    EXPECT_DOUBLE_EQ(path(left).p1.x(), -20);
    EXPECT_EQ(path(left).layoutDirection, PathDirectionRightToLeft);
}

TEST_F(RoutingTest, LeftRightJoinsFacingSides) {
    MindMapNode *theme = addBorderedTopic(nullptr, {100, 40}, {}, BorderRoundRect);
    MindMapNode *child = addBorderedTopic(theme, {100, 20}, {250, 0}, BorderRoundRect);
    // The end points lie this far inside the facing edges, 50 for the theme and 200 for the child,
    // so the insets are read from the nodes. The lead-out carries on to the child's centre.
    const double i = child->borderInset(), j = theme->borderInset();
    ParentRelationPathsBuilder::updateLeftRightConnectedPaths(theme);
    EXPECT_POINT(path(child).p0, 50 - j, 0);
    EXPECT_POINT(path(child).p3, 200 + i, 0);
    EXPECT_POINT(path(child).leadOutPoint, 250, 0);
    EXPECT_TRUE(path(child).hasLeadOut);
}

TEST_F(RoutingTest, BranchSideWeightSumsTheSubtree) {
    MindMapNode *theme = addTopic(nullptr, {100, 40});
    MindMapNode *c = addTopic(theme, {60, 20}, {10, 0});
    addTopic(c, {60, 20}, {-10, 0});
    EXPECT_DOUBLE_EQ(branchSideWeight(c, 0), 0); // exactly 0 counts as right
    // The sum was 10 - 10 = 0 and now becomes -5, so the branch counts as left although c itself
    // stands right of zero.
    addTopic(c, {60, 20}, {-5, 0});
    EXPECT_LT(branchSideWeight(c, 0), 0);
}

TEST_F(RoutingTest, MapRoutesByItsConnectionStyle) {
    MindMapNode *theme = addBorderedTopic(nullptr, {100, 40}, {}, BorderRoundRect);
    MindMapNode *child = addBorderedTopic(theme, {100, 20}, {250, 0}, BorderRoundRect);
    setConnection(ConnectionLeftRight);
    map.requestLayout();
    map.validateElementStates(); // topics take their measured sizes here
    // The bounds are read after validation because measuring replaces the sizes given above; a
    // fixed left edge of 200 would not hold.
    EXPECT_POINT(path(child).p3, child->bounds().left() + child->borderInset(), 0);
}

// Every path style of the two side routings over one small map with a branch on
// each side, each with a child of its own so the carried control offset shows.
TEST_F(RoutingTest, SideRoutingsInEveryPathStyle) {
    MindMapNode *theme = addBorderedTopic(nullptr, {100, 40}, {}, BorderRoundRect);
    MindMapNode *right = addBorderedTopic(theme, {80, 20}, {190, 40}, BorderNone);
    path(right).leadOutWidth = 2;
    MindMapNode *rightChild = addBorderedTopic(right, {60, 20}, {300, 80}, BorderRoundRect);
    MindMapNode *left = addBorderedTopic(theme, {80, 20}, {-200, -30}, BorderRoundRect);
    MindMapNode *leftChild = addBorderedTopic(left, {60, 20}, {-320, -60}, BorderNone);
    // The order must match the groups of eight numbers in the table below.
    const QList<MindMapNode *> lines{right, rightChild, left, leftChild};

    struct Case {
        bool baseline;
        RelationPathStyle style;
        QList<double> xy; // x and y of p0..p3 of each line in turn
    };
    // Baseline lines end at the near edge of a borderless topic (150, -290) and at the centre of a
    // bordered one (300, -200). Left-right curves join the facing edges, with bordered ones inset
    // by 4.875: 50 - 4.875 = 45.125. Left-right orthogonal routes run from centre to centre and
    // bend in the middle of the gap: between 50 and 150 that is x = 100.
    const Case cases[] = {
        {true, PathBezier, {0, 0, 75,   0, 75,   51,  150,  51,  230,  51,  265,  51,  265,  80,  300,  80,
                            0, 0, -100, 0, -100, -30, -200, -30, -200, -30, -245, -30, -245, -50, -290, -50}},
        {true, PathOrtho, {0, 0, 20,  0, 20,  51,  150,  51,  230,  51,  250,  51,  250,  80,  300,  80,
                           0, 0, -20, 0, -20, -30, -200, -30, -200, -30, -220, -30, -220, -50, -290, -50}},
        {true, PathRounded, {0, 0, 20,  0, 20,  51,  150,  51,  230,  51,  250,  51,  250,  80,  300,  80,
                             0, 0, -20, 0, -20, -30, -200, -30, -200, -30, -220, -30, -220, -50, -290, -50}},
        {true, PathStraight, {0, 0, 0, 0, 150,  51,  150,  51,  230,  51,  230,  51,  300,  80,  300,  80,
                              0, 0, 0, 0, -200, -30, -200, -30, -200, -30, -200, -30, -290, -50, -290, -50}},
        {false, PathBezier, {45.125,   0,   97.5625,   0,   97.5625,   40,  150,      40,
                             230,      40,  252.4375,  40,  252.4375,  80,  274.875,  80,
                             -45.125,  0,   -105,      0,   -105,      -30, -164.875, -30,
                             -235.125, -30, -262.5625, -30, -262.5625, -60, -290,     -60}},
        {false, PathOrtho, {0, 0, 100,  0, 100,  40,  190,  40,  190,  40,  250,  40,  250,  80,  300,  80,
                            0, 0, -105, 0, -105, -30, -200, -30, -200, -30, -265, -30, -265, -60, -320, -60}},
        {false, PathRounded, {0,    0,   100,  0,   100,  40,  190,  40,   190,  40,   250,
                              40,   250, 80,   300, 80,   0,   0,    -105, 0,    -105, -30,
                              -200, -30, -200, -30, -265, -30, -265, -60,  -320, -60}},
        {false, PathStraight, {45.125,   0,   45.125,   0,   150,      40,  150,      40,
                               230,      40,  230,      40,  274.875,  80,  274.875,  80,
                               -45.125,  0,   -45.125,  0,   -164.875, -30, -164.875, -30,
                               -235.125, -30, -235.125, -30, -290,     -60, -290,     -60}},
    };
    // The same four lines are routed again for each case, so a routing has to overwrite the points
    // left by the previous style.
    for (const Case &c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 style %2")
                         .arg(c.baseline ? "baseline" : "left-right")
                         .arg(int(c.style))
                         .toStdString());
        for (MindMapNode *n : lines)
            setPathStyle(n, c.style);
        if (c.baseline)
            ParentRelationPathsBuilder::updateBaselineConnectedPaths(theme);
        else
            ParentRelationPathsBuilder::updateLeftRightConnectedPaths(theme);
        for (qsizetype i = 0; i < lines.size(); ++i) {
            const RelationPath &p = path(lines.at(i));
            const QPointF got[] = {p.p0, p.p1, p.p2, p.p3};
            for (int k = 0; k < 4; ++k)
                EXPECT_POINT(got[k], c.xy.at(i * 8 + k * 2), c.xy.at(i * 8 + k * 2 + 1));
        }
    }
}

} // namespace
