// The list, top-down and horizontal linear layouters.
#include "layout_fixture.h"

#include "layout/horizontal_linear_layouter.h"
#include "layout/strict_node_layouter.h"

using namespace quorvix;
using namespace quorvix::testing;

namespace {

class ListLayoutTest : public LayoutFixture {
protected:
    MindMapNode *root = nullptr;
    // Adds to the current map, so it has to be called again after each newMindMap. The root is
    // centred on (0, 0) and spans -50 to 50 by -20 to 20, which is the base of the expected
    // coordinates in the tests that use it.
    void makeRoot(int mode, int direction, int flow) {
        root = addTopic(nullptr, {100, 40});
        root->setLayout(mode, direction, quint64(flow));
    }
};

TEST_F(ListLayoutTest, ListColumnUnderTheRoot) {
    // The column starts 30 in from the root's left edge, at -50 + 30 = -20, so a topic 80 wide is
    // centred on x = 20. Below the root's edge at 20 come a gap of 6 and half the topic's height:
    // 20 + 6 + 10 = 36. Right-to-left flow negates the x values, and growing upwards negates y.
    struct Case {
        const char *name;
        int direction, flow;
        double x, y, leadInX;
    } cases[] = {
        {"ltr down", DirectionBottom, FlowLtr, 20, 36, -40},
        {"rtl down", DirectionBottom, FlowRtl, -20, 36, 40},
        {"ltr up", DirectionTop, FlowLtr, 20, -36, -40},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        map.newMindMap(QString(), false);
        makeRoot(LayoutList, c.direction, c.flow);
        MindMapNode *a = addTopic(root, {80, 20});
        MindMapNode *b = addTopic(root, {80, 20});
        StrictNodeLayouter::layoutBranch(root, LayoutList);
        EXPECT_POINT(root->location(), 0, 0);
        EXPECT_POINT(a->location(), c.x, c.y);
        // The measured block is the topic's height of 20 plus the gap of 6, which is why the
        // second topic lies 26 further on.
        EXPECT_EQ(a->measuredSize, QSizeF(80, 26));
        EXPECT_POINT(path(a).leadInPoint, c.leadInX, 0);
        EXPECT_POINT(path(a).p0, c.leadInX, c.y);
        EXPECT_POINT(path(a).p3, c.x, c.y);
        EXPECT_TRUE(path(a).hasLeadIn());
        // The second cell starts one block further; its spine comes from the first line.
        EXPECT_DOUBLE_EQ(b->location().y(), c.y + (c.y > 0 ? 26 : -26));
        EXPECT_DOUBLE_EQ(path(b).leadInPoint.y(), c.y);
    }
}

TEST_F(ListLayoutTest, ListLeavesCollapsedOrChildlessRootAlone) {
    makeRoot(LayoutList, DirectionBottom, FlowLtr);
    // An open root would move this topic to (20, 36), so a topic still at (300, 300) shows that
    // the collapsed root's children were skipped.
    MindMapNode *a = addTopic(root, {80, 20}, {300, 300});
    root->setCollapsed(true);
    StrictNodeLayouter::layoutBranch(root, LayoutList);
    EXPECT_POINT(a->location(), 300, 300);
}

TEST_F(ListLayoutTest, ListBlocksOfNestedHiddenAndBorderedTopics) {
    makeRoot(LayoutList, DirectionBottom, FlowLtr);
    MindMapNode *a = addTopic(root, {80, 20});
    MindMapNode *a1 = addTopic(a, {60, 20});
    MindMapNode *hidden = addTopic(root, {80, 20});
    // A hidden topic still takes a cell in the column, but a small one of fixed size instead of
    // its own 80 by 20.
    hidden->setIsHidden(true);
    MindMapNode *bordered = addTopic(root, {80, 20});
    bordered->assureHullStyle();
    StrictNodeLayouter::layoutBranch(root, LayoutList);
    // The width is the larger of the topic's own 80 and the child's 60 plus the indent of 30.
    EXPECT_EQ(a->measuredSize, QSizeF(90, 26 + 26 + 3)); // level 1 with children: 3 more
    EXPECT_EQ(hidden->measuredSize, QSizeF(32, 22));
    // The hull style adds 6 to the plain block height of 26 and leaves the width alone.
    EXPECT_EQ(bordered->measuredSize, QSizeF(80, 32));
    EXPECT_POINT(a1->location(), -20 + 30 + 30, 26 + 26 + 10); // indented 30, 6 below its parent
    EXPECT_POINT(hidden->location(), -20 + 16, 26 + 55 + 8);   // marker centre in its cell
}

TEST_F(ListLayoutTest, ListBaselineLineRunsUnderTheTopic) {
    setConnection(ConnectionBaseline);
    makeRoot(LayoutList, DirectionBottom, FlowLtr);
    MindMapNode *a = addTopic(root, {80, 20});
    setBorder(a, BorderNone);
    // Has to be set before the layout runs: half of it is added to the topic's bottom edge at 46,
    // which gives the 47 checked below.
    path(a).leadOutWidth = 2;
    StrictNodeLayouter::layoutBranch(root, LayoutList);
    EXPECT_POINT(a->location(), 20, 36);
    EXPECT_POINT(path(a).p3, -20, 36 + 11); // the near bottom corner, half the width lower
    // The lead-out carries the line on to the far bottom corner, at x = 20 + 40 = 60, so that it
    // underlines the whole topic.
    EXPECT_POINT(path(a).leadOutPoint, 60, 47);
    EXPECT_TRUE(path(a).hasLeadOut);
}

TEST_F(ListLayoutTest, TopDownRowUnderTheRoot) {
    // Two cells of 80 with a gap of 20 make a row 180 wide, centred on the root, so the first
    // centre is -90 + 40 = -50. The row's near edge lies 60 beyond the root's edge, at 20 + 60 =
    // 80, and the bar that joins the topics lies 15 beyond it, at 35. Growing upwards negates the
    // y values, and right-to-left flow swaps the two topics.
    struct Case {
        const char *name;
        int direction, flow;
        double firstX, rowY, leadInY, lineEnd;
    } cases[] = {
        {"bottom ltr", DirectionBottom, FlowLtr, -50, 90, 35, 80},
        {"bottom rtl", DirectionBottom, FlowRtl, 50, 90, 35, 80},
        {"top", DirectionTop, FlowLtr, -50, -90, -35, -80},
        {"auto grows down", DirectionAuto, FlowDefault, -50, 90, 35, 80},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        map.newMindMap(QString(), false);
        makeRoot(LayoutTopDown, c.direction, c.flow);
        MindMapNode *a = addTopic(root, {80, 20});
        MindMapNode *b = addTopic(root, {80, 20});
        StrictNodeLayouter::layoutBranch(root, LayoutTopDown);
        EXPECT_POINT(root->location(), 0, 0);
        EXPECT_POINT(a->location(), c.firstX, c.rowY);
        EXPECT_POINT(b->location(), -c.firstX, c.rowY);
        EXPECT_POINT(path(a).p0, c.firstX, c.leadInY);
        EXPECT_POINT(path(a).p3, c.firstX, c.lineEnd);
        EXPECT_POINT(path(a).leadInPoint, 0, c.leadInY);
        EXPECT_POINT(path(a).leadOutPoint, c.firstX, c.rowY);
        EXPECT_POINT(path(root).leadOutPoint, 0, c.rowY > 0 ? 20 : -20);
        EXPECT_EQ(path(a).layoutDirection, c.rowY > 0 ? PathDirectionTopToBottom : PathDirectionBottomToTop);
    }
}

TEST_F(ListLayoutTest, TopDownFirstLevelCarriesAList) {
    makeRoot(LayoutTopDown, DirectionBottom, FlowLtr);
    MindMapNode *a = addTopic(root, {50, 20});
    QList<MindMapNode *> items;
    for (int i = 0; i < 3; ++i)
        items.append(addTopic(a, {60, 20}));
    MindMapNode *deep = addTopic(items[0], {20, 20});
    StrictNodeLayouter::layoutBranch(root, LayoutTopDown);
    // The items decide the width of the cell: they need 30 + 60 = 90, while the nested topic needs
    // 30 + 30 + 20 = 80 and the topic itself 50.
    EXPECT_EQ(a->measuredSize.width(), 30 + 60);
    EXPECT_EQ(items[0]->measuredSize.height(), 26 + 26 + 3); // level 2 gets the 3 points
    EXPECT_EQ(a->measuredSize.height(), 26 + 55 + 26 + 26);
    const double cellX = -45; // the row is 90 wide
    EXPECT_POINT(items[0]->location(), cellX + 30 + 30, 80 + 26 + 10);
    // Two levels of indent put the left edge 60 into the cell, and half the width of 20 is added.
    // Vertically, the topic and its first item take 26 each before this one starts.
    EXPECT_POINT(deep->location(), cellX + 60 + 10, 80 + 52 + 10);
    // The spine to the second item starts at the height where the first item's line ends, although
    // a nested topic lies between the two.
    EXPECT_DOUBLE_EQ(path(items[1]).leadInPoint.y(), path(items[0]).endPoint().y());
}

TEST_F(ListLayoutTest, TopDownHiddenChildKeepsItsSlot) {
    makeRoot(LayoutTopDown, DirectionBottom, FlowLtr);
    MindMapNode *a = addTopic(root, {80, 20});
    a->setIsHidden(true);
    MindMapNode *b = addTopic(root, {80, 20});
    StrictNodeLayouter::layoutBranch(root, LayoutTopDown);
    // The hidden topic counts as 32 wide, not 80. The row is therefore 132 wide and starts at -66,
    // which puts the first centre at -50 and the left edge of the second topic at -14.
    const double left = -(32 + 20 + 80) / 2.0;
    EXPECT_POINT(a->location(), left + 16, 88);
    EXPECT_POINT(path(a).endPoint(), left + 16, 88);
    EXPECT_DOUBLE_EQ(b->bounds().left(), left + 32 + 20);
}

TEST_F(ListLayoutTest, HLinearAxisDirections) {
    // The row starts 20 right of the root's edge: 50 + 20 + 30 = 100, followed by steps of 60 +
    // 20. Near edges lie 24 from the axis, so centres are 24 + 10 = 34 above or below it. In the
    // compact form the second topic (110 to 170) may share x range with the first (70 to 130)
    // because they are on opposite sides, while the first and third keep 50 between them.
    struct Case {
        const char *name;
        int direction;
        QPointF first, second, third;
    } cases[] = {
        {"bottom", DirectionBottom, {100, 34}, {180, 34}, {260, 34}},
        {"alternating", DirectionAlternating, {100, -34}, {180, 34}, {260, -34}},
        {"alternating compact", DirectionAlternatingCompact, {100, -34}, {140, 34}, {210, -34}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        map.newMindMap(QString(), false);
        makeRoot(LayoutHLinear, c.direction, FlowLtr);
        MindMapNode *t[3];
        for (MindMapNode *&n : t)
            n = addTopic(root, {60, 20});
        StrictNodeLayouter::layoutBranch(root, LayoutHLinear);
        EXPECT_POINT(t[0]->location(), c.first.x(), c.first.y());
        EXPECT_POINT(t[1]->location(), c.second.x(), c.second.y());
        EXPECT_POINT(t[2]->location(), c.third.x(), c.third.y());
        const double r = path(t[1]).leadInRadius;
        EXPECT_POINT(path(t[0]).p0, c.first.x(), 0);
        EXPECT_POINT(path(t[0]).p3, c.first.x(), c.first.y());
        // A piece of the axis starts one radius before the previous topic's branch point, so it
        // overlaps the piece before it. The first piece starts one radius before the root's
        // centre.
        EXPECT_POINT(path(t[1]).leadInPoint, c.first.x() - r, 0);
        EXPECT_POINT(path(t[0]).leadInPoint, 0 - path(t[0]).leadInRadius, 0);
    }
}

TEST_F(ListLayoutTest, HLinearRtlMirrorsAndOtherDirectionsPlaceNothing) {
    makeRoot(LayoutHLinear, DirectionBottom, FlowRtl);
    MindMapNode *a = addTopic(root, {60, 20});
    StrictNodeLayouter::layoutBranch(root, LayoutHLinear);
    EXPECT_POINT(a->location(), -100, 34);
    for (int direction :
         {DirectionAuto, DirectionLeft, DirectionRight, DirectionManual, DirectionEqualAngles}) {
        SCOPED_TRACE(direction);
        root->setLayout(LayoutHLinear, direction, FlowLtr);
        // Reset before each run to a spot inside the root's own box, so an unchanged position
        // shows that this direction moved nothing.
        a->setLocation({7, 7});
        StrictNodeLayouter::layoutBranch(root, LayoutHLinear);
        EXPECT_POINT(a->location(), 7, 7);
    }
}

TEST_F(ListLayoutTest, HLinearListHangsFromTheMiddle) {
    makeRoot(LayoutHLinear, DirectionBottom, FlowLtr);
    MindMapNode *a = addTopic(root, {60, 20});
    MindMapNode *item = addTopic(a, {80, 20});
    StrictNodeLayouter::layoutBranch(root, LayoutHLinear);
    EXPECT_EQ(a->measuredSize.width(), 80 + 20 + 30); // widest child + 20 + half its own width
    EXPECT_POINT(a->location(), 100, 34);
    // The list starts 20 right of the topic's centre, so x is 100 + 20 + 40 = 160. The topic's
    // block starts at 24 and takes 26, and half the item's height brings y to 60.
    EXPECT_POINT(item->location(), 100 + 20 + 40, 24 + 26 + 10);
    EXPECT_POINT(path(item).leadInPoint, 100, 34);
}

TEST_F(ListLayoutTest, HLinearLeadInRadius) {
    makeRoot(LayoutHLinear, DirectionBottom, FlowLtr);
    MindMapNode *a = addTopic(root, {60, 20});
    // Width 10 gives a radius of 7 and width 2 still gives 5, so the radius does not shrink in
    // proportion to the line. The tapered style gives 0 with the width unchanged at 2.
    path(a).leadOutWidth = 10;
    a->parentRelation()->style()->changeLineStyle(PenSolidThin);
    EXPECT_DOUBLE_EQ(HorizontalLinearLayouter::leadInRadiusFor(a->parentRelation()), 7);
    path(a).leadOutWidth = 2;
    EXPECT_DOUBLE_EQ(HorizontalLinearLayouter::leadInRadiusFor(a->parentRelation()), 5);
    a->parentRelation()->style()->changeLineStyle(PenAutoTapered);
    EXPECT_DOUBLE_EQ(HorizontalLinearLayouter::leadInRadiusFor(a->parentRelation()), 0);
}

TEST_F(ListLayoutTest, HLinearIsTopDown) {
    makeRoot(LayoutHLinear, DirectionAlternating, FlowLtr);
    MindMapNode *a = addTopic(root, {60, 20});
    MindMapNode *b = addTopic(root, {60, 20});
    // No layout runs in this test: the side follows from the tree and the root's direction alone.
    // With alternating sides the first branch is above the axis and the second below, and topics
    // three levels down take the side of their first-level ancestor.
    MindMapNode *aa = addTopic(addTopic(a, {60, 20}), {60, 20});
    MindMapNode *bb = addTopic(addTopic(b, {60, 20}), {60, 20});
    EXPECT_FALSE(HorizontalLinearLayouter::isTopDown(aa));
    EXPECT_TRUE(HorizontalLinearLayouter::isTopDown(bb));
    EXPECT_TRUE(HorizontalLinearLayouter::isTopDown(root));
    EXPECT_TRUE(StrictNodeLayouter::isHLinearLayoutTopDown(bb));
    root->setLayout(LayoutHLinear, DirectionTop, FlowLtr);
    EXPECT_FALSE(HorizontalLinearLayouter::isTopDown(bb));
}

} // namespace

// Outline numbers drawn below the topics take room in the layout: no badge
// lies over another topic, in any of the layouts that stack topics. A map
// without numbering keeps its positions.
TEST_F(ListLayoutTest, OutlineNumbersBelowTopicsTakeTheirRoom) {
    for (int mode : {int(LayoutList), int(LayoutStrictHorizontal), int(LayoutTopDown), int(LayoutHLinear)}) {
        SCOPED_TRACE(mode);
        map.newMindMap(QString(), false);
        root = map.addNode(nullptr, QPointF(0, 0));
        // These topics get texts instead of explicit sizes, and the map's own layout pass places
        // them rather than a direct layoutBranch call.
        root->setText(QStringLiteral("Root"), TextFormatPlain);
        root->setDefaultLayoutMode(LayoutMode(mode));
        QList<MindMapNode *> topics;
        for (int i = 0; i < 3; ++i) {
            MindMapNode *child = map.addNode(root, QPointF());
            child->setText(QStringLiteral("Child %1").arg(i), TextFormatPlain);
            topics << child;
            for (int j = 0; j < 2; ++j) {
                MindMapNode *grandChild = map.addNode(child, QPointF());
                grandChild->setText(QStringLiteral("Leaf %1.%2").arg(i).arg(j), TextFormatPlain);
                topics << grandChild;
            }
        }
        map.requestLayout();
        map.validateElementStates();
        // Kept for the last step, where switching the numbers off again has to bring every topic
        // back to these positions.
        QList<QPointF> unnumbered;
        for (MindMapNode *t : std::as_const(topics))
            unnumbered << t->location();

        map.setAutoNumberStyle(AutoNumberBelow);
        map.requestLayout();
        map.validateElementStates();
        QList<MindMapNode *> everyTopic = topics;
        everyTopic.prepend(root);
        for (MindMapNode *t : std::as_const(topics)) {
            ASSERT_TRUE(t->hasAutoNumberPath());
            const QRectF badge = t->belowAutoNumberBadgeRect();
            // An empty rectangle intersects nothing, so without this check a badge with no size
            // would pass the loop below.
            ASSERT_GT(badge.width(), 6);
            // A badge may touch its own topic, so it is compared with the others only, the root
            // included.
            for (MindMapNode *other : std::as_const(everyTopic))
                if (other != t)
                    EXPECT_FALSE(badge.intersects(other->bounds()))
                        << t->autoNumberPath().toStdString() << " over " << other->text().toStdString();
        }

        map.setAutoNumberStyle(AutoNumberOff);
        map.requestLayout();
        map.validateElementStates();
        for (qsizetype i = 0; i < topics.size(); ++i)
            EXPECT_POINT(topics.at(i)->location(), unnumbered.at(i).x(), unnumbered.at(i).y());
    }
}
