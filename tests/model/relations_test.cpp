/*
 * Checks how the line between two topics gets its geometry, taper, custom path and colours. The
 * fixture builds a map of two topics, and the tests either write a straight path by hand or let
 * the relation make one from the topic locations. Style values go in through the relation's own
 * style or a parent style, and the tests read back what the relation and its path make of them.
 * Taper values reach the path only after an explicit update call, so each taper check makes that
 * call first.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "model/cross_link.h"
#include "model/mind_map.h"
#include "model/mind_map_relation.h"
#include "model/mind_map_text.h"
#include "styles/node_group_style.h"
#include "styles/relation_style.h"
#include "styles/text_style.h"

using namespace quorvix;

namespace {

// A map with a central theme at (0, 0) and one child at (200, 100).
class RelationTest : public ::testing::Test {
protected:
    void SetUp() override {
        map.newMindMap(QString(), false);
        theme = map.addNode(nullptr, QPointF(0, 0));
        child = map.addNode(theme, QPointF(200, 100));
        // The free layout lets the child's line take a custom path; a later test switches to a
        // strict horizontal layout and loses that.
        theme->setLayout(LayoutFree, DirectionAuto, FlowDefault);
    }

    // Gives the line its own line style, width and path style.
    static void customise(MindMapRelation *relation, RelationLineStyle line, double width,
                          RelationPathStyle path = PathBezier) {
        RelationStyle *style = relation->style();
        // The three bits are marked as customised so that the values set below count as the line's
        // own and not as inherited ones.
        style->setPropCustomized(
            RelationStyle::LineStyleBit | RelationStyle::LineWidthBit | RelationStyle::PathStyleBit, true);
        style->setLineStyle(line);
        style->setLineWidth(width);
        style->setRelationPathStyle(path);
    }

    MindMap map;
    MindMapNode *theme = nullptr;
    MindMapNode *child = nullptr;
};

} // namespace

TEST_F(RelationTest, RelationWithoutTopicsHasZeroGeometry) {
    // Built directly and given no ends, so there are no topic locations to work from and every
    // answer is the empty value.
    CrossLink link(&map);
    EXPECT_FALSE(link.isValid());
    EXPECT_EQ(link.bounds(), QRectF());
    EXPECT_EQ(link.location(), QPointF());
    EXPECT_TRUE(link.relationPath().isNull()); // no path is made for it

    // A central theme's line has only its target: it answers with the topic.
    ParentRelation *root = theme->parentRelation();
    EXPECT_FALSE(root->isValid());
    EXPECT_EQ(root->bounds(), theme->bounds());
    EXPECT_EQ(root->location(), theme->location());
    EXPECT_FALSE(root->isVisible());
}

TEST_F(RelationTest, BoundsBeforeLayoutSpanTheTopicLocations) {
    ParentRelation *line = child->parentRelation();
    ASSERT_TRUE(line->relationPath().isNull());
    // The rectangle from (0, 0) to (200, 100) is grown by 1 on each side, which gives (-1, -1) and
    // a size of 202 x 102. The location is the midpoint of the two topics.
    EXPECT_EQ(line->bounds(), QRectF(-1, -1, 202, 102));
    EXPECT_EQ(line->location(), QPointF(100, 50));
    // The path was null before the two calls above, so asking for the geometry has a side effect:
    // it stores a straight line in the path.
    EXPECT_TRUE(line->relationPath().isStraightLine());
    // A routed path is used as it is.
    line->relationPath().setStraightLine(QPointF(10, 10), QPointF(110, 30));
    // The same margin of 1 applies: (10, 10) to (110, 30) is 100 x 20, which becomes 102 x 22 from
    // (9, 9), with its middle at (60, 20). The topic locations no longer matter.
    EXPECT_EQ(line->bounds(), QRectF(9, 9, 102, 22));
    EXPECT_EQ(line->location(), QPointF(60, 20));
}

TEST_F(RelationTest, HitTestsFollowVisibilityAndPreferContainedElements) {
    ParentRelation *line = child->parentRelation();
    line->relationPath().setStraightLine(QPointF(0, 0), QPointF(200, 0));
    // The hit has some tolerance: a point 1 away from the line counts, while one 40 away does not.
    EXPECT_TRUE(line->hitTest(QPointF(100, 1)));
    EXPECT_EQ(line->performHitTest(QPointF(100, 0)), line);
    EXPECT_EQ(line->performHitTest(QPointF(100, 40)), nullptr);

    MindMapText *label = line->addText();
    label->setText("on the line", TextFormatPlain);
    // The label needs a size before it can be hit. The assertion below stops the test if it has no
    // height, because the later checks would then prove nothing.
    label->validateState();
    ASSERT_GT(label->bounds().height(), 0);
    EXPECT_EQ(label->location(), QPointF(100, 0));
    EXPECT_EQ(line->performHitTest(QPointF(100, 0)), label);

    // Collapsing the theme hides the child and its line. The path still runs through the tested
    // points, so it is visibility alone that turns the hits into misses, for the label as well.
    theme->setCollapsed(true);
    EXPECT_FALSE(line->isVisible());
    EXPECT_FALSE(line->hitTest(QPointF(100, 1)));
    EXPECT_EQ(line->performHitTest(QPointF(100, 0)), nullptr);
}

TEST_F(RelationTest, TaperWidthsByLineStyle) {
    // A chain of topics down to level 6 for the automatic taper.
    QList<MindMapNode *> levels{theme, child};
    // The index in the list is the level: 0 is the central theme, 1 the child, and the loop adds
    // topics until index 6 exists.
    while (levels.size() < 7)
        levels.append(map.addNode(levels.last(), levels.last()->location() + QPointF(100, 0)));
    struct Case {
        const char *name;
        RelationLineStyle line;
        double width;
        RelationPathStyle path;
        int level;
        qint64 taper;
        double leadOut;
    };
    // A plain taper is the width plus 2.5, rounded, and at least 4: 1.7 gives 4 and 3 gives 6. The
    // reversed one has the opposite sign, and its lead-out of 15 equals 3 plus twice 6. The
    // automatic taper shrinks with depth: level 1 leads out 6 wider than the line, level 2 leads
    // out 4 wider, and level 4 adds nothing. Orthogonal and rounded paths get no taper, and their
    // lead-out is the plain width.
    const Case cases[] = {
        {"tapered thin", PenTapered, 1.7, PathBezier, 2, 4, 1.7},
        {"tapered 3", PenTapered, 3, PathBezier, 2, 6, 3},
        {"reverse 3", PenReverseTapered, 3, PathBezier, 2, -6, 15},
        {"auto level 1", PenAutoTapered, 1.7, PathBezier, 1, 3, 7.7},
        {"auto level 2", PenAutoTapered, 1.7, PathBezier, 2, 1, 5.7},
        {"auto level 4", PenAutoTapered, 1.7, PathBezier, 4, 1, 1.7},
        {"auto level 6", PenAutoTapered, 1.7, PathBezier, 6, 0, 1.7},
        {"tapered ortho", PenTapered, 3, PathOrtho, 2, 0, 3},
        {"reverse rounded", PenReverseTapered, 3, PathRounded, 2, 0, 3},
        {"auto ortho", PenAutoTapered, 2, PathOrtho, 1, 0, 2},
        {"not tapered", PenSolidThick, 2.5, PathBezier, 2, 0, 2.5},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ParentRelation *line = levels.at(c.level)->parentRelation();
        customise(line, c.line, c.width, c.path);
        line->updatePathTaper();
        EXPECT_EQ(line->relationPath().taperWidth, c.taper);
        EXPECT_DOUBLE_EQ(line->relationPath().leadOutWidth, c.leadOut);
    }
}

TEST_F(RelationTest, MapWideTaperPassSetsEveryLine) {
    // More topics than the pass looks ahead, each line of its own width: every line's taper is
    // that of its own style, the first and the last included.
    QList<MindMapNode *> topics{child};
    while (topics.size() < 21)
        topics.append(map.addNode(theme, QPointF(200, 100 + 40 * topics.size())));
    // The widths run from 0 to 20, so a taper written to the wrong line shows up, except between
    // the first two, which share the minimum.
    for (qsizetype i = 0; i < topics.size(); ++i)
        customise(topics.at(i)->parentRelation(), PenTapered, double(i));
    map.updatePathTapers();
    for (qsizetype i = 0; i < topics.size(); ++i) {
        SCOPED_TRACE(i);
        // Halves round away from zero: width 0 gives 3 and is raised to 4, width 1 gives 4, width
        // 2 gives 5 and width 20 gives 23.
        EXPECT_EQ(topics.at(i)->parentRelation()->relationPath().taperWidth,
                  qMax<qint64>(qint64(std::round(double(i) + 2.5)), 4));
    }
}

TEST_F(RelationTest, InheritedTaperIsDroppedOnListThemesButNotWhenCustomised) {
    auto sheetStyle = std::make_shared<RelationStyle>();
    sheetStyle->setLineStyle(PenTapered);
    sheetStyle->setLineWidth(2);
    ParentRelation *line = child->parentRelation();
    line->style()->setParentStyle(sheetStyle);
    // Makes sure that the tapered style really arrives from the parent style, since the rest of
    // the test is about inherited values.
    ASSERT_EQ(line->style()->lineStyle(), PenTapered);
    EXPECT_TRUE(line->isTapered());

    theme->setLayout(LayoutList, DirectionAuto, FlowDefault);
    EXPECT_FALSE(line->isTapered());
    line->updatePathTaper();
    EXPECT_EQ(line->relationPath().taperWidth, 0);

    // The value is the same as the inherited one. Only its being the line's own makes the taper
    // survive the list layout.
    line->style()->setPropCustomized(RelationStyle::LineStyleBit, true);
    line->style()->setLineStyle(PenTapered);
    EXPECT_TRUE(line->isTapered());

    // Deeper lines stay tapered whatever the theme's layout.
    MindMapNode *grandChild = map.addNode(child, QPointF(300, 100));
    grandChild->parentRelation()->style()->setParentStyle(sheetStyle);
    EXPECT_TRUE(grandChild->parentRelation()->isTapered());
}

TEST_F(RelationTest, MovingTheHandleOfAStraightLineMakesItOrthogonal) {
    ParentRelation *line = child->parentRelation();
    customise(line, PenSolidThick, 1, PathStraight);
    line->relationPath().setStraightLine(QPointF(0, 0), QPointF(200, 100));
    // Clears the pending layout, so that the need for one at the end can only come from moving the
    // handle.
    map.validateElementStates();
    ASSERT_FALSE(map.needsLayout());
    line->moveCustomPoint(QPointF(30, 40));
    EXPECT_TRUE(line->hasCustomPath());
    EXPECT_EQ(line->style()->relationPathStyle(), PathOrtho);
    EXPECT_TRUE(line->style()->isPropCustomized(RelationStyle::PathStyleBit));
    // Kept as the offset from the midpoint of the end points (100, 50).
    EXPECT_EQ(line->relationPath().customOffset(), QPointF(-70, -10));
    EXPECT_TRUE(map.needsLayout());

    line->setHasCustomPath(false);
    EXPECT_FALSE(line->hasCustomPath());
}

TEST_F(RelationTest, CustomPathsAreAllowedOnFreeFormLinesAndCrossLinks) {
    EXPECT_TRUE(child->parentRelation()->allowsCustomPath());
    theme->setLayout(LayoutStrictHorizontal, DirectionAuto, FlowDefault);
    EXPECT_FALSE(child->parentRelation()->allowsCustomPath());
    // A cross link between the same two topics still allows a custom path, although the theme's
    // layout has just taken that from the parent line.
    CrossLink link(&map);
    link.setSourceNode(theme);
    link.setTargetNode(child);
    EXPECT_TRUE(link.allowsCustomPath());
}

TEST_F(RelationTest, ColourPresetsAndStyleCopies) {
    ParentRelation *line = child->parentRelation();
    // The line has no colour of its own yet, so it shows the colour scheme of the topic it leads
    // to.
    child->setColorSchemeStrokeColor(Color::fromRgbHex(0x336699));
    EXPECT_EQ(line->strokeColor(), Color::fromRgbHex(0x336699));

    RelationStyle copy;
    // The copy receives the colour the line actually shows, even though that colour comes from the
    // topic.
    line->assignToStyle(&copy);
    EXPECT_EQ(copy.color(), std::optional<Color>(Color::fromRgbHex(0x336699)));

    line->setColor(Color::fromRgbHex(0xFF0000));
    EXPECT_TRUE(line->style()->isPropCustomized(RelationStyle::ColorBit));
    EXPECT_EQ(line->strokeColor(), Color::fromRgbHex(0xFF0000));

    TextStyle notALineStyle;
    // A style of another kind is ignored: the colour set above remains the only customised
    // property.
    line->applyPreset(&notALineStyle);
    EXPECT_EQ(line->style()->customizedProps(), CustomizedProps(RelationStyle::ColorBit));
    RelationStyle preset;
    preset.setPropCustomized(RelationStyle::TargetArrowBit, true);
    preset.setTargetArrowStyle(ArrowFilled);
    // A preset adds what it customises itself. This one says nothing about colour, so the line's
    // own colour stays.
    line->applyPreset(&preset);
    EXPECT_EQ(line->style()->targetArrowStyle(), ArrowFilled);
    EXPECT_TRUE(line->style()->isPropCustomized(RelationStyle::ColorBit));

    line->clearStyleCustomizationAspects(RelationStyle::ColorBit);
    EXPECT_FALSE(line->style()->isPropCustomized(RelationStyle::ColorBit));
    // Clearing by aspect took away the colour alone; this call also removes the arrow that came
    // from the preset.
    line->clearStyleCustomization();
    EXPECT_EQ(line->style()->customizedProps(), 0u);
}
