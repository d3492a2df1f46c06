/*
 * Checks how a group border around several topics gets its size, reacts to hit tests and tracks
 * its members. The fixture builds a map with two topics and a group that holds both; each geometry
 * test then changes the style, the members or their visibility, calls updateBounds() and reads
 * bounds(), isVisible() or the hit tests. That order matters because the expected figures describe
 * the state at the last update. The membership and colour tests instead watch the map's
 * needsLayout() flag, which they first clear through validateElementStates(). A last test covers
 * the starting values of a hull style.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "base/map_hull.h"
#include "model/mind_map.h"
#include "model/mind_map_relation.h"
#include "model/mind_map_text.h"
#include "model/node_group.h"
#include "model/node_hull_style.h"
#include "styles/node_group_style.h"
#include "styles/qm_color_scheme.h"
#include "styles/relation_style.h"

using namespace quorvix;

namespace {

// Two topics whose union is the 100 x 50 rectangle at (0, 0).
class NodeGroupTest : public ::testing::Test {
protected:
    void SetUp() override {
        map.newMindMap(QString(), false);
        left = topic(nullptr, QRectF(0, 0, 40, 50));
        right = topic(nullptr, QRectF(60, 0, 40, 50));
        group = std::make_shared<NodeGroup>(&map);
        // With no padding, a rectangular border equals the union of its members, so the expected
        // figures below follow from the topic boxes alone.
        group->style()->setPadding(0);
        group->addNodes({left, right});
    }

    // Creates a topic that fills the given box. A location is the topic's centre, so QRectF(60, 0,
    // 40, 50) becomes location (80, 25). The size is set directly, and the geometry tests never
    // validate the map, so their figures do not depend on text measurement. A null parent makes a
    // topic without a parent line.
    MindMapNode *topic(MindMapNode *parent, const QRectF &box) {
        MindMapNode *node = map.addNode(parent, box.center());
        node->setSize(box.size());
        return node;
    }

    MindMap map;
    MindMapNode *left = nullptr;
    MindMapNode *right = nullptr;
    // Declared after the map so that it is destroyed first; the group was constructed with the
    // map's address.
    NodeGroupPtr group;
};

// The tolerance absorbs the rounding of expected literals, such as 186.6025 for 100 + 50 x
// sqrt(3).
void expectRect(const QRectF &actual, const QRectF &expected) {
    EXPECT_NEAR(actual.x(), expected.x(), 0.005);
    EXPECT_NEAR(actual.y(), expected.y(), 0.005);
    EXPECT_NEAR(actual.width(), expected.width(), 0.005);
    EXPECT_NEAR(actual.height(), expected.height(), 0.005);
}

} // namespace

TEST_F(NodeGroupTest, OutlineRectangleByBorderStyle) {
    const QPointF centre(50, 25);
    struct Case {
        const char *name;
        GroupBorderStyle style;
        QSizeF size;
    };
    // All sizes come from the 100 x 50 union. The round rectangle gains 7 on each side; the
    // ellipse is 1.3 x 100 by 1.41 x 50; the cloud is 100 x 183 / 137 by 50 x 52 / 35. The diamond
    // is 100 + 50 x sqrt(3) by 50 + 100 / sqrt(3), which puts the corners of the union exactly on
    // its sides.
    const Case cases[] = {
        {"rectangle", GroupRectangle, {100, 50}},       {"roundrect", GroupRoundRect, {114, 64}},
        {"ellipse", GroupEllipse, {130, 70.5}},         {"cloud", GroupCloud, {133.5766, 74.2857}},
        {"diamond", GroupDiamond, {186.6025, 107.735}}, {"hull", GroupHull, {100, 50}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        group->style()->setBorderStyle(c.style);
        group->updateBounds();
        EXPECT_TRUE(group->isVisible());
        // Each shape grows evenly around the union's centre, so the expected corner is the centre
        // less half the size.
        expectRect(group->bounds(), QRectF(centre.x() - c.size.width() / 2, centre.y() - c.size.height() / 2,
                                           c.size.width(), c.size.height()));
        EXPECT_EQ(group->location(), centre);
        // A hull object exists just for the hull style; the other styles in the table leave it
        // null.
        EXPECT_EQ(group->hull() != nullptr, c.style == GroupHull);
    }

    // A circle around a 60 x 80 union: the square around the circle through its corners.
    right->setSize(QSizeF(20, 80));
    // Right now spans x 40 to 60 and y 0 to 80, which makes the union 60 x 80 with its centre at
    // (30, 40). Its diagonal is 100, hence a circle from (-20, -10) to (80, 90).
    right->setLocation(QPointF(50, 40));
    group->style()->setBorderStyle(GroupCircle);
    group->updateBounds();
    expectRect(group->bounds(), QRectF(-20, -10, 100, 100));

    group->style()->setBorderStyle(GroupRectangle);
    group->style()->setPadding(10);
    group->updateBounds();
    expectRect(group->bounds(), QRectF(-10, -10, 80, 100));
}

TEST_F(NodeGroupTest, CollapsedAndHiddenMembers) {
    MindMapNode *parent = topic(nullptr, QRectF(300, 300, 40, 20));
    MindMapNode *hidden = topic(parent, QRectF(400, 400, 40, 20));
    MindMapNode *folded = topic(hidden, QRectF(500, 500, 40, 20));
    // The line ends at (150, 80), far from the hidden topic's own box at (400, 400), so the bounds
    // tell which of the two was used.
    hidden->parentRelation()->relationPath().setStraightLine(QPointF(320, 310), QPointF(150, 80));
    group->style()->setBorderStyle(GroupRectangle);
    group->addNodes({hidden, folded});

    hidden->setIsHidden(true);
    ASSERT_FALSE(hidden->isVisible());
    ASSERT_FALSE(folded->isVisible());
    EXPECT_TRUE(group->isNodeIncluded(hidden));
    // A hidden member still counts while its parent is shown, but a member below a hidden topic
    // does not.
    EXPECT_FALSE(group->isNodeIncluded(folded));
    group->updateBounds();
    // The hidden member adds the 1 x 1 square at the end of its parent line.
    expectRect(group->bounds(), QRectF(0, 0, 151, 81));

    // Collapsing the parent leaves the hidden member out as well.
    parent->setCollapsed(true);
    EXPECT_FALSE(group->isNodeIncluded(hidden));
    group->updateBounds();
    expectRect(group->bounds(), QRectF(0, 0, 100, 50));
}

TEST_F(NodeGroupTest, BorderWithoutShownMembersIsNeverHit) {
    MindMapNode *parent = topic(nullptr, QRectF(300, 300, 40, 20));
    MindMapNode *a = topic(parent, QRectF(400, 300, 40, 20));
    MindMapNode *b = topic(parent, QRectF(400, 340, 40, 20));
    NodeGroup folded(&map);
    folded.style()->setBorderStyle(GroupRectangle);
    folded.addNodes({a, b});
    folded.updateBounds();
    ASSERT_TRUE(folded.isVisible());
    // The point lies in the gap between a, which ends at y 320, and b, which starts at y 340, so
    // the group's area is hit and not just a member's box.
    EXPECT_EQ(folded.performHitTest(QPointF(420, 330)), &folded);

    parent->setCollapsed(true);
    folded.updateBounds();
    EXPECT_FALSE(folded.isVisible());
    EXPECT_EQ(folded.bounds(), QRectF());
    EXPECT_EQ(folded.performHitTest(QPointF(420, 330)), nullptr);
    EXPECT_FALSE(folded.hitTest(QPointF(420, 330)));

    // Losing every member keeps the border but makes it invisible.
    folded.nodeDeleted(a);
    folded.nodeDeleted(b);
    EXPECT_TRUE(folded.nodes().isEmpty());
    // Expanding the parent again leaves the empty member list as the sole reason for the border to
    // stay invisible.
    parent->setCollapsed(false);
    folded.updateBounds();
    EXPECT_FALSE(folded.isVisible());
}

TEST_F(NodeGroupTest, HullTakesInTheParentLineLabelsOfMemberChildren) {
    MindMapNode *parent = topic(nullptr, QRectF(300, 0, 40, 20));
    MindMapNode *kid = topic(parent, QRectF(300, 200, 40, 20));
    kid->parentRelation()->relationPath().setStraightLine(QPointF(320, 10), QPointF(320, 210));
    MindMapText *label = kid->parentRelation()->addText();
    label->setText("label", TextFormatPlain);
    label->validateState();
    label->setAbsLocation(QPointF(420, 110)); // well right of both topics

    NodeGroup hull(&map);
    hull.style()->setBorderStyle(GroupHull);
    hull.style()->setPadding(0);
    hull.addNodes({parent, kid});
    hull.updateBounds();
    ASSERT_NE(hull.hull(), nullptr);
    // The point is 75 right of both topics, which end at x 340, so only the label can have
    // stretched the hull that far.
    EXPECT_TRUE(hull.hull()->hitTest(QPointF(415, 110)));

    NodeGroup childOnly(&map);
    childOnly.style()->setBorderStyle(GroupHull);
    childOnly.style()->setPadding(0);
    childOnly.addNodes({kid});
    childOnly.updateBounds();
    ASSERT_NE(childOnly.hull(), nullptr);
    // The label belongs to the line between parent and kid. With the parent outside the group, the
    // hull leaves it out and covers just the kid.
    EXPECT_FALSE(childOnly.hull()->hitTest(QPointF(415, 110)));
    EXPECT_TRUE(childOnly.hull()->hitTest(QPointF(320, 210)));
}

TEST_F(NodeGroupTest, HitTestsByShapeAndBorderLine) {
    // Diagonal members: the hull is a band, the rectangle's corners lie outside it.
    right->setLocation(QPointF(380, 225));
    group->style()->setBorderStyle(GroupHull);
    group->updateBounds();
    ASSERT_TRUE(group->isVisible());
    EXPECT_EQ(group->performHitTest(QPointF(20, 25)), group.get());
    EXPECT_EQ(group->performHitTest(QPointF(200, 125)), group.get());
    EXPECT_EQ(group->performHitTest(QPointF(380, 10)), nullptr); // in the rectangle, outside the hull

    right->setLocation(QPointF(80, 25));
    struct Case {
        const char *name;
        GroupBorderStyle style;
        QPointF point;
        bool hit;
    };
    // The corner points lie inside the bounds of their shape. The ellipse's bounds start at (-15,
    // -10.25), so (-13, -9) misses by the curve alone, and the diamond behaves likewise. The cloud
    // is hit even near the corner of its bounds.
    const Case cases[] = {
        {"ellipse centre", GroupEllipse, {50, 25}, true}, {"ellipse corner", GroupEllipse, {-13, -9}, false},
        {"diamond centre", GroupDiamond, {50, 25}, true}, {"diamond corner", GroupDiamond, {-40, -25}, false},
        {"cloud corner", GroupCloud, {-15, -10}, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        group->style()->setBorderStyle(c.style);
        group->updateBounds();
        EXPECT_EQ(group->hitTest(c.point), c.hit);
    }

    // A visible border line of width 4 widens the hit area by 2.
    group->style()->setBorderStyle(GroupRectangle);
    group->style()->setStrokeColor(Color::fromRgbHex(0x000000));
    group->style()->setBorderWidth(4);
    group->updateBounds();
    EXPECT_TRUE(group->hitTest(QPointF(101, 25)));
    // The point is 1 outside the right edge at x 100: within the margin of 2 before, beyond the
    // edge now. No further updateBounds() is needed for the new width to count.
    group->style()->setBorderWidth(0);
    EXPECT_FALSE(group->hitTest(QPointF(101, 25)));

    // The one rule of every hit test: the left and top edges count, the right
    // and bottom edges do not.
    for (GroupBorderStyle style : {GroupRectangle, GroupRoundRect, GroupCloud}) {
        SCOPED_TRACE(int(style));
        group->style()->setBorderStyle(style);
        group->updateBounds();
        // The border width is still 0 here, so no margin blurs the edges being tested.
        const QRectF b = group->bounds();
        EXPECT_TRUE(group->hitTest(b.topLeft()));
        EXPECT_FALSE(group->hitTest(QPointF(b.right(), b.center().y())));
        EXPECT_FALSE(group->hitTest(QPointF(b.center().x(), b.bottom())));
        // The largest double below the right edge must still hit, which proves the edge itself is
        // the exact limit.
        EXPECT_TRUE(group->hitTest(QPointF(std::nextafter(b.right(), 0.0), b.center().y())));
    }
}

TEST_F(NodeGroupTest, MembershipChanges) {
    // Clears pending layout requests, so a later needsLayout() can be traced to the membership
    // call before it.
    map.validateElementStates();
    ASSERT_FALSE(map.needsLayout());
    group->includeNode(left); // a member already: nothing, no report
    EXPECT_EQ(group->nodes().size(), 2);
    EXPECT_FALSE(map.needsLayout());

    // A second entry is never made, so one exclusion ends the membership.
    group->addNodes({left});
    EXPECT_EQ(group->nodes().size(), 2);
    group->excludeNode(left);
    EXPECT_FALSE(group->containsNode(left));
    EXPECT_TRUE(map.needsLayout());
    EXPECT_TRUE(group->containsAnyOfNodes({left, right}));
    EXPECT_FALSE(group->containsAnyOfNodes({left}));

    MindMapNode *other = topic(nullptr, QRectF(0, 100, 10, 10));
    // The exclusion above left a layout request behind; without clearing it, the check on
    // excluding a non-member would fail.
    map.validateElementStates();
    group->excludeNode(other);
    EXPECT_FALSE(map.needsLayout());
    group->includeNode(other);
    EXPECT_EQ(group->nodes().last(), other);
    EXPECT_TRUE(map.needsLayout());
}

TEST_F(NodeGroupTest, ColourAndPresets) {
    map.validateElementStates();
    group->setColor(Color::fromRgbHex(0x80C0FF));
    EXPECT_EQ(group->style()->fillColor(), Color::fromRgbHex(0x80C0FF));
    // The fill takes the colour as given, while the stroke is derived from it.
    EXPECT_EQ(group->style()->strokeColor(),
              QmColorScheme::getReducedLuminanceStrokeColor(Color::fromRgbHex(0x80C0FF)));
    EXPECT_TRUE(map.needsLayout()); // the style change refits the border

    RelationStyle notAGroupStyle;
    // A style of another kind is ignored: the border keeps the round rectangle it started with,
    // since the fixture changed only the padding.
    group->applyPreset(&notAGroupStyle);
    EXPECT_EQ(group->style()->borderStyle(), GroupRoundRect);
    NodeGroupStyle preset;
    preset.setBorderStyle(GroupCloudHull);
    preset.setPadding(12);
    group->applyPreset(&preset);
    EXPECT_EQ(group->style()->borderStyle(), GroupCloudHull);
    EXPECT_EQ(group->style()->padding(), 12);
}

TEST(NodeHullStyle, StartsWithoutACustomColour) {
    NodeHullStyle style;
    EXPECT_FALSE(style.customColor());
    EXPECT_TRUE(style.fillColor().isClear());
    // The flag and the fill colour are set by separate calls.
    style.setCustomColor(true);
    style.setFillColor(Color::fromRgbHex(0x102030));
    EXPECT_TRUE(style.customColor());
    EXPECT_EQ(style.fillColor(), Color::fromRgbHex(0x102030));
}
