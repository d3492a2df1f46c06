// Branch hulls and the location of a new central theme.
#include "layout_fixture.h"

#include "layout/central_theme_location_calculator.h"
#include "layout/map_hull_builder.h"
#include "layout/strict_node_layouter.h"
#include "model/node_hull_style.h"
#include "styles/hsl_transformer.h"

using namespace quorvix;
using namespace quorvix::testing;

namespace {

// Topic locations are centres: a 60 by 20 topic at (600, 100) reaches from 570 to 630 across. Most
// tests place topics by hand, so the outline can be worked out from these numbers.
class HullTest : public LayoutFixture {};

// Building hulls also rewrites the topics' hull colours. The red set here stands for a leftover
// from an earlier build and must be cleared, since no border surrounds the topic any more.
TEST_F(HullTest, NoBordersGiveNoHullsAndNoColours) {
    MindMapNode *theme = addTopic(nullptr, {100, 40});
    MindMapNode *child = addTopic(theme, {60, 20}, {200, 0});
    child->setHullColor(Color::fromRgb(1, 0, 0));
    MapHullBuilder builder;
    EXPECT_TRUE(builder.buildHullsForMindMap(&map).isEmpty());
    EXPECT_TRUE(child->hullColor().isClear());
}

// The inner branch covers x from 370 to 630 and y from 90 to 110, which padding by 4 grows to
// 366..634 by 86..114. The outer outline is padded around that again, so an inner corner moved
// outward by 3 still hits it.
TEST_F(HullTest, NestedBordersComeInnerFirstAndHitTest) {
    MindMapNode *theme = addTopic(nullptr, {100, 40});
    MindMapNode *outer = addTopic(theme, {60, 20}, {200, 0});
    MindMapNode *inner = addTopic(outer, {60, 20}, {400, 100});
    MindMapNode *leaf = addTopic(inner, {60, 20}, {600, 100});
    outer->assureHullStyle();
    inner->assureHullStyle();
    MapHullBuilder builder;
    const QList<MapHull> &hulls = builder.buildHullsForMindMap(&map);
    ASSERT_EQ(hulls.size(), 2);
    const MapHull &innerHull = hulls[0], &outerHull = hulls[1];
    EXPECT_TRUE(innerHull.hitTest(leaf->location()));
    EXPECT_FALSE(innerHull.hitTest(outer->location()));
    EXPECT_TRUE(outerHull.hitTest(outer->location()));
    EXPECT_TRUE(outerHull.hitTest(leaf->location()));
    EXPECT_FALSE(outerHull.hitTest(theme->location()));
    // The inner corners, grown by 4, lie inside the enclosing outline.
    for (const QPointF &corner : innerHull.pointList())
        EXPECT_TRUE(outerHull.hitTest(corner + QPointF(corner.x() > 500 ? 3 : -3, 0)));
    // The padded box of the inner branch: leaf right edge 630 + 4.
    double maxX = -1e9;
    for (const QPointF &corner : innerHull.pointList())
        maxX = qMax(maxX, corner.x());
    EXPECT_DOUBLE_EQ(maxX, 634);
    // A topic takes the colour of the innermost border around it, and the theme, outside both
    // borders, has none.
    EXPECT_EQ(leaf->hullColor(), inner->hullColor());
    EXPECT_TRUE(theme->hullColor().isClear());
}

// On white the expected lightness is 0.95 to the power of the level, so deeper borders get darker.
// On the dark backgrounds it is 1 - (1 - b) * 0.9^(level + 1), so they get lighter: for b = 0.1 at
// level 1 that is 1 - 0.9 * 0.81 = 0.271.
TEST_F(HullTest, DerivedLightnessByLevelAndBackground) {
    struct Case {
        double background;
        double levels[3];
    } cases[] = {
        {1.0, {0.95, 0.9025, 0.857375}}, {0.0, {0.19, 0.271, 0.3439}}, {0.1, {0.271, 0.3439, 0.40951}}};
    MapHullBuilder builder;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.background);
        builder.setBackgroundColor(Color::fromRgb(c.background, c.background, c.background));
        for (int level = 1; level <= 3; ++level) {
            const Color color = builder.calcHullColor(Color::fromRgb(1, 0, 0), level);
            const HSL hsl = HSLTransformer::colorToHSL(color);
            EXPECT_NEAR(hsl.lightness, c.levels[level - 1], 1e-3) << level;
        }
    }
    // A clear base colour has no hue of its own, so the result takes the hue of the background.
    builder.setBackgroundColor(Color::fromRgb(0.2, 0.4, 0.8));
    const HSL fromClear = HSLTransformer::colorToHSL(builder.calcHullColor(Color(), 1));
    const HSL background = HSLTransformer::colorToHSL(Color::fromRgb(0.2, 0.4, 0.8));
    EXPECT_NEAR(fromClear.hue, background.hue, 1e-3);
}

TEST_F(HullTest, CustomColourIsKeptExactly) {
    MindMapNode *theme = addTopic(nullptr, {100, 40});
    MindMapNode *child = addTopic(theme, {60, 20}, {200, 0});
    NodeHullStyle *style = child->assureHullStyle();
    // With the custom flag set, the fill colour skips the lightness steps by level and reaches the
    // hull unchanged.
    style->setCustomColor(true);
    style->setFillColor(Color::fromRgb(0.1, 0.7, 0.3));
    MapHullBuilder builder;
    const QList<MapHull> &hulls = builder.buildHullsForMindMap(&map);
    ASSERT_EQ(hulls.size(), 1);
    EXPECT_EQ(hulls[0].fillColor(), Color::fromRgb(0.1, 0.7, 0.3));
}

TEST_F(HullTest, BorderInsideAListIsARectangleWithConnectors) {
    MindMapNode *root = addTopic(nullptr, {100, 40});
    root->setLayout(LayoutList, DirectionBottom, FlowLtr);
    MindMapNode *a = addTopic(root, {80, 20});
    addTopic(a, {60, 20});
    a->assureHullStyle();
    // The layout must run before the hulls are built: it places the topics, which all start at one
    // spot, and routes the connectors that the border has to enclose.
    StrictNodeLayouter::layoutBranch(root, LayoutList);
    MapHullBuilder builder;
    const QList<MapHull> &hulls = builder.buildHullsForMindMap(&map);
    ASSERT_EQ(hulls.size(), 1);
    EXPECT_EQ(hulls[0].pointCount(), 4u);
    // The child's connector starts on the spine 10 points inside a's near edge.
    EXPECT_TRUE(hulls[0].hitTest(path(a->childAtIndex(0)).p0Point()));
}

TEST_F(HullTest, HiddenChildAddsItsMarker) {
    MindMapNode *theme = addTopic(nullptr, {100, 40});
    MindMapNode *branch = addTopic(theme, {60, 20}, {200, 0});
    MindMapNode *hidden = addTopic(branch, {60, 20}, {400, 0});
    hidden->setIsHidden(true);
    // No layout runs here, so the line is set by hand, from the branch's right edge (200 + 30) to
    // well past the hidden topic.
    path(hidden).setStraightLine(QPointF(230, 0), QPointF(500, 0));
    branch->assureHullStyle();
    MapHullBuilder builder;
    const QList<MapHull> &hulls = builder.buildHullsForMindMap(&map);
    ASSERT_EQ(hulls.size(), 1);
    // The hidden topic's own padded box would end at 434, so a hit at 503 can only come from the
    // marker at the end of its line.
    EXPECT_TRUE(hulls[0].hitTest(QPointF(503, 0)));
    EXPECT_FALSE(hulls[0].hitTest(QPointF(400, 15)));
}

class ThemeLocationTest : public LayoutFixture {};

TEST_F(ThemeLocationTest, EmptyMapUsesItsCentre) {
    EXPECT_EQ(CentralThemeLocationCalculator::newCentralThemeLocation(&map), QPointF(400, 400));
}

// The outline is the theme's box grown by 75 on each side: 50 + 75 = 125 across and 20 + 75 = 95
// down. The spot is the outline point nearest the centre. Top and bottom are equally near at 95,
// and the top, first in the list, wins.
TEST_F(ThemeLocationTest, OneThemeGetsTheSpotAboveIt) {
    addTopic(nullptr, {100, 40});
    CentralThemeLocationCalculator calculator(&map);
    EXPECT_EQ(calculator.calcCentralThemeLocation(), QPointF(0, -95));
    const QList<QPointF> expected{{-125, -95}, {125, -95}, {125, 95}, {-125, 95}};
    EXPECT_EQ(calculator.points(), expected);
}

TEST_F(ThemeLocationTest, NewThemeLiesOutsideTheMap) {
    MindMapNode *a = addTopic(nullptr, {100, 40});
    MindMapNode *b = addTopic(nullptr, {100, 40}, {400, 100});
    addTopic(a, {80, 20}, {150, -100});
    addTopic(b, {80, 20}, {300, 250});
    CentralThemeLocationCalculator calculator(&map);
    // The centre is the mean of the two themes' locations, (0, 0) and (400, 100).
    EXPECT_EQ(calculator.getCenterPoint(), QPointF(200, 50)); // children do not move the centre
    const QPointF spot = CentralThemeLocationCalculator::newCentralThemeLocation(&map);
    // The margin tested is 74, one less than the 75 by which the outline is grown, so a spot
    // exactly on the outline still counts as outside.
    for (const MindMapNodePtr &node : map.nodes())
        EXPECT_FALSE(node->bounds().adjusted(-74, -74, 74, 74).contains(spot));
    // points() is read below, so the outline is built first; this calculator has not yet been
    // asked for a location.
    calculator.buildScan();
    ASSERT_GE(calculator.points().size(), 3);
    double dmin = 1e99;
    for (qsizetype i = 0; i < calculator.points().size(); ++i)
        dmin = qMin(dmin, calculator.segmentDistance(i, calculator.getCenterPoint(), nullptr));
    const double d = QLineF(spot, QPointF(200, 50)).length();
    // segmentDistance gives squared distances, so the distance to the spot is squared before the
    // two are compared.
    EXPECT_NEAR(d * d, dmin, 1e-6);
}

} // namespace
