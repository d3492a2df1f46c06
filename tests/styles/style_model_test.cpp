/*
 * Tests the style classes on their own, without a map or a manager: how a property is resolved,
 * when changes are signalled, how styles are copied and compared, and how levels are added and
 * deleted. A read climbs from the element's style to the map style and on to the default style's
 * entry for the element's level. A value stored by a plain setter is hidden by a parent until its
 * customised bit is set, whereas the change commands store the value and manage the bit as well.
 * Most tests pair a setter with a read to show which link of that chain answered.
 */
#include <gtest/gtest.h>

#include "styles/leveled_mind_map_style.h"
#include "styles/mind_map_style.h"
#include "styles/node_group_style.h"
#include "styles/rgb_normalization.h"

#include <QStringList>

using namespace quorvix;

namespace {

// Listens on both interfaces and keeps one list, so a test can also check which of the two signals
// came first.
struct Recorder : ElementStyleListener, NodeStyleListener {
    QStringList events;
    void styleChanged(ElementStyle *) override { events << QStringLiteral("style"); }
    void nodeStyleChanged(MindMapStyleBase *) override { events << QStringLiteral("node"); }
};

// The chain an element sees: default style, map style, element style.
struct Chain {
    // Members are initialised in declaration order and each one builds on an earlier one, so this
    // order must be kept.
    std::shared_ptr<LeveledMindMapStyle> defaults = LeveledMindMapStyle::initDefault();
    std::shared_ptr<MindMapStyle> map = std::make_shared<MindMapStyle>(defaults);
    std::shared_ptr<NodeStyle> topic = std::make_shared<NodeStyle>(map->nodeStyle());
    std::shared_ptr<RelationStyle> line = std::make_shared<RelationStyle>(map->parentRelationStyle());
};

} // namespace

TEST(StyleResolution, TopicResolvesThroughMapStyleToTheLevelStyle) {
    Chain c;
    auto leveled = c.defaults->leveledNodeStyle();
    // Entries 0 and 2 are altered below and entry 1 is left alone, so the table can tell set
    // values from built-in ones.
    leveled->setNumberOfLevels(3);
    leveled->styles()[0]->setBorderStyle(BorderEllipse);
    leveled->styles()[2]->setBorderStyle(BorderCloud);
    leveled->styles()[2]->setFillColor(Color::fromRgbHex(0x112233));

    struct Case {
        qint64 level;
        NodeBorderStyle border;
        double width;
    } cases[] = {{0, BorderEllipse, 2.5},
                 {1, BorderDropRoundRect, 1.5},
                 {2, BorderCloud, 1.0},
                 {7, BorderCloud, 1.0},
                 {-1, BorderCloud, 1.0}}; // a negative level compares as unsigned: the last level
    for (const Case &k : cases) {
        SCOPED_TRACE(k.level);
        // Only the topic's level changes between rows. Level 7 lies past the three entries and
        // reads entry 2: cloud border, width 1.0.
        c.topic->setLevel(k.level);
        EXPECT_EQ(c.topic->borderStyle(), k.border);
        EXPECT_DOUBLE_EQ(c.topic->borderWidth(), k.width);
    }

    // the map style's own customisation applies to every level
    c.map->nodeStyle()->setBorderStyle(BorderDiamond);
    c.topic->setLevel(0);
    EXPECT_EQ(c.topic->borderStyle(), BorderEllipse) << "a setter alone does not customise";
    // With the bit set the map style answers before the level entry is asked, so the diamond hides
    // level 0's ellipse.
    c.map->nodeStyle()->setPropCustomized(NodeStyle::BorderStyleBit, true);
    EXPECT_EQ(c.topic->borderStyle(), BorderDiamond);
    // The change command stores the value and sets the topic's own bit, so the topic now wins over
    // the map style.
    c.topic->changeBorderStyle(BorderRectangle);
    EXPECT_EQ(c.topic->borderStyle(), BorderRectangle);
    // Entry 0 has no fill, so the result is empty; at level 5 the topic reads entry 2 and gets its
    // fill.
    EXPECT_FALSE(c.topic->fillColor().has_value());
    c.topic->setLevel(5);
    EXPECT_EQ(c.topic->fillColor(), OptionalColor(Color::fromRgbHex(0x112233)));
}

TEST(StyleResolution, TwoLevelStyleAnswersDeepLevelsFromItsLastEntry) {
    LeveledNodeStyle nodes;
    nodes.setNumberOfLevels(2);
    EXPECT_DOUBLE_EQ(nodes.getBorderWidth(5), 1.5) << "entry 1's built-in width, not the level-5 width";
    // Level 5 reads entry 1, so changing that entry changes the answer for the deeper levels too.
    nodes.styles()[1]->changeBorderWidth(4);
    EXPECT_DOUBLE_EQ(nodes.getBorderWidth(5), 4.0);

    LeveledRelationStyle lines;
    lines.setNumberOfLevels(2);
    lines.styles()[1]->setLineStyle(PenDouble);
    for (qint64 level : {1, 2, 9})
        EXPECT_EQ(lines.getLineStyle(level), PenDouble);
    EXPECT_EQ(lines.getLineStyle(0), PenCable);
}

TEST(StyleResolution, ParentlessStylesAndLateParents) {
    NodeStyle fresh;
    EXPECT_EQ(fresh.borderStyle(), BorderDropRoundRect);
    EXPECT_EQ(fresh.alignment(), AlignCenter);
    EXPECT_DOUBLE_EQ(fresh.fontScale(), 1.0);
    EXPECT_FALSE(fresh.fillColor() || fresh.strokeColor() || fresh.textColor());
    fresh.setAlignment(AlignRight);
    EXPECT_EQ(fresh.alignment(), AlignRight) << "without a parent the stored value answers";
    auto parent = std::make_shared<NodeStyle>();
    parent->setAlignment(AlignLeft);
    // The stored AlignRight is not lost, but it has no customised bit, so from here on the parent
    // answers.
    fresh.setParentStyle(parent);
    EXPECT_EQ(fresh.alignment(), AlignLeft);

    // minimum sizes are never inherited
    parent->changeMinWidth(50);
    EXPECT_DOUBLE_EQ(fresh.minWidth(), 0.0);
}

TEST(StyleResolution, RelationWidthsAndDerivedCrossLinks) {
    RelationStyle line;
    // Until a width is customised it follows the line style: 4.0 for the double line, 1.7 for the
    // thin one. The change command then fixes it at 2.5.
    line.setLineStyle(PenDouble);
    EXPECT_DOUBLE_EQ(line.lineWidth(), 4.0);
    line.setLineStyle(PenSolidThin);
    EXPECT_DOUBLE_EQ(line.lineWidth(), 1.7);
    line.changeLineWidth(2.5);
    EXPECT_DOUBLE_EQ(line.lineWidth(), 2.5);
    // The function takes a plain number, and even a negative one gets the 3.0 width.
    for (int s : {-3, 0, 1, 10})
        EXPECT_DOUBLE_EQ(RelationStyle::defaultLineWidth(s), 3.0) << s;

    struct Case {
        RelationLineStyle in;
        bool arrow;
        RelationLineStyle out;
        RelationArrowStyle target;
    } cases[] = {{PenSolidThick, true, PenWideCable, ArrowSingle},
                 {PenDouble, true, PenDashedDouble, ArrowOpen},
                 {PenDashedDouble, false, PenDashedDouble, ArrowFilled}};
    for (const Case &k : cases) {
        RelationStyle cross;
        // Set beforehand so that the row without arrows can show the arrow being left as it was.
        cross.setTargetArrowStyle(ArrowFilled);
        cross.deriveCrossLinkLineStyle(k.in, k.arrow);
        EXPECT_EQ(cross.lineStyle(), k.out);
        EXPECT_EQ(cross.targetArrowStyle(), k.target);
        // The derived values are stored without customised bits, so a parent, if there is one,
        // still takes precedence over them.
        EXPECT_EQ(cross.customizedProps(), 0u);
    }

    RelationStyle level;
    // A relation's level is one less than its topic's and does not go below 0: topic 4 gives 3,
    // while topics 1 and 0 both give 0.
    for (auto [topic, expected] : {std::pair{0, 0}, {1, 0}, {4, 3}}) {
        level.assignNodeLevel(topic);
        EXPECT_EQ(level.level(), expected);
    }
}

TEST(StyleChanges, BatchesFoldChangesIntoOneSignal) {
    Recorder rec;
    NodeStyle style;
    style.setListener(&rec);
    style.beginUpdate();
    // Batches nest: the first endUpdate closes only the inner one, so the two changes after it
    // still belong to the batch, and the single signal comes with the outer endUpdate.
    style.beginUpdate();
    style.setAlignment(AlignLeft);
    style.setBorderWidth(3);
    style.setFillColor(Color::fromRgbHex(0xFF0000));
    style.endUpdate();
    style.setFontScale(2);
    style.setPropCustomized(NodeStyle::FontBit, true);
    EXPECT_TRUE(rec.events.isEmpty());
    style.endUpdate();
    EXPECT_EQ(rec.events.size(), 1);

    rec.events.clear();
    // A batch in which no value really changed ends without a signal, because setters compare with
    // the stored value first.
    style.beginUpdate();
    style.setAlignment(AlignLeft);                     // same value
    style.setFillColor(Color::fromRgbHex(0xFF0000));   // equal colour
    style.setCustomizedProps(style.customizedProps()); // same bits
    style.setPropCustomized(NodeStyle::FontBit, true); // already set
    style.endUpdate();
    EXPECT_TRUE(rec.events.isEmpty());

    // a setter on a style with a parent still reports though nothing shows yet
    auto parent = std::make_shared<NodeStyle>();
    NodeStyle child(parent);
    child.setListener(&rec);
    child.setBorderStyle(BorderCloud);
    EXPECT_EQ(rec.events.size(), 1);
    EXPECT_EQ(child.borderStyle(), BorderDropRoundRect);
}

TEST(StyleChanges, ChangeCommandsClearOnInheritedValues) {
    auto parent = std::make_shared<RelationStyle>();
    parent->setLineStyle(PenSolidThin);
    RelationStyle line(parent);
    line.changeLineStyle(PenSolidThin); // inherited value: becomes customised
    EXPECT_TRUE(line.isPropCustomized(RelationStyle::LineStyleBit));
    line.setLineStyle(PenDouble);
    line.changeLineStyle(PenSolidThin); // again while customised: back to inheriting, stored value untouched
    EXPECT_FALSE(line.isPropCustomized(RelationStyle::LineStyleBit));
    EXPECT_EQ(line.getLineStyle(0), PenSolidThin);
    // Setting the bit by hand brings PenDouble back, which shows that the change command cleared
    // only the bit.
    line.setPropCustomized(RelationStyle::LineStyleBit, true);
    EXPECT_EQ(line.lineStyle(), PenDouble);

    // Giving the inherited width twice does not switch back to inheriting, unlike the line style
    // above.
    line.changeLineWidth(parent->lineWidth());
    line.changeLineWidth(parent->lineWidth());
    EXPECT_TRUE(line.isPropCustomized(RelationStyle::LineWidthBit)) << "line width is set-always";

    NodeStyle topic(std::make_shared<NodeStyle>());
    topic.setBorderStyle(BorderNone);
    topic.setPropCustomized(NodeStyle::BorderStyleBit, true);
    // A width of 0 leaves the missing border as it is, but a positive width turns it into a round
    // rectangle, since otherwise the new width would not show.
    topic.changeBorderWidth(0);
    EXPECT_EQ(topic.borderStyle(), BorderNone);
    topic.changeBorderWidth(3);
    EXPECT_EQ(topic.borderStyle(), BorderRoundRect);
    EXPECT_DOUBLE_EQ(topic.borderWidth(), 3);

    topic.changeMinWidth(40);
    // Zero clears the bit and does not overwrite the stored 40, so setting the bit again brings 40
    // back.
    topic.changeMinWidth(0);
    EXPECT_DOUBLE_EQ(topic.minWidth(), 0);
    topic.setPropCustomized(NodeStyle::MinWidthBit, true);
    EXPECT_DOUBLE_EQ(topic.minWidth(), 40) << "the stored width stays";

    // reset of a relation style reports nothing
    Recorder rec;
    line.setListener(&rec);
    // After the reset the line inherits PenSolidThin from its parent, although the visible change
    // is not signalled.
    line.reset();
    EXPECT_TRUE(rec.events.isEmpty());
    EXPECT_EQ(line.lineStyle(), PenSolidThin);
}

TEST(StyleChanges, FontCommandsToggleBackToInheriting) {
    NodeStyle style(std::make_shared<NodeStyle>());
    // The last two arguments are the style and size the result is compared with. When both match
    // again, as after switching bold off, the font customisation is dropped.
    style.changeFontStyleAspect(FontStyleBold, true, FontStyleRegular, 16);
    EXPECT_TRUE(style.isPropCustomized(NodeStyle::FontBit));
    EXPECT_EQ(style.fontStyle(), FontStyleBold);
    EXPECT_DOUBLE_EQ(style.fontSize(), 16);
    style.changeFontStyleAspect(FontStyleBold, false, FontStyleRegular, 16);
    EXPECT_FALSE(style.isPropCustomized(NodeStyle::FontBit));

    style.changeFontStyleAspect(FontStyleItalic, true, FontStyleRegular, 16);
    style.changeFontSize(20, FontStyleRegular, 16);
    // Italic is gone, but 20 still differs from the base size of 16, so the bit has to stay.
    style.changeFontStyleAspect(FontStyleItalic, false, FontStyleRegular, 16);
    EXPECT_TRUE(style.isPropCustomized(NodeStyle::FontBit)) << "the size still differs";
    EXPECT_DOUBLE_EQ(style.fontSize(), 20);

    const QFont base(QStringLiteral("Sans"), 11);
    NodeStyle plain(std::make_shared<NodeStyle>());
    // Without customisation the base font comes back unchanged.
    EXPECT_EQ(plain.derivedFont(base), base);
}

TEST(StyleCopies, AssignStoresResolvedValuesEqualsIgnoresUncustomised) {
    Chain c;
    c.defaults->leveledNodeStyle()->styles()[0]->setAlignment(AlignRight);
    c.topic->setStrokeColor(Color::fromRgbHex(0x123456));
    c.topic->setPropCustomized(NodeStyle::StrokeColorBit, true);
    NodeStyle copy;
    // Deliberately not the topic's level: the chain's level 0 would give a width of 2.5, so 1.5
    // shows that the width was not copied from there.
    copy.setLevel(1);
    copy.assign(c.topic.get());
    // The topic only inherits this alignment from level entry 0. The copy has no parent, so it can
    // only come from a value that assign stored.
    EXPECT_EQ(copy.alignment(), AlignRight);
    EXPECT_EQ(copy.strokeColor(), OptionalColor(Color::fromRgbHex(0x123456)));
    EXPECT_DOUBLE_EQ(copy.borderWidth(), 1.5) << "built-in width of the copy's own level";
    LeveledNodeStyle leveled;
    copy.assign(&leveled); // wrong class: ignored
    EXPECT_EQ(copy.alignment(), AlignRight);

    NodeStyle a, b;
    a.setAlignment(AlignLeft);
    // The alignments differ, but neither is customised, so the comparison ignores them. One bit
    // alone makes the styles unequal; the same bit and value on both make them equal again.
    EXPECT_TRUE(a.equals(&b));
    a.setPropCustomized(NodeStyle::AlignmentBit, true);
    EXPECT_FALSE(a.equals(&b));
    b.setPropCustomized(NodeStyle::AlignmentBit, true);
    b.setAlignment(AlignLeft);
    EXPECT_TRUE(a.equals(&b));

    TextStyle font, target;
    font.setFontScale(2);
    font.setFontStyle(FontStyleBold);
    font.setPropCustomized(TextStyle::FontBit, true);
    // Merging carries over the customised bit along with the font values, so the target shows them
    // as its own.
    target.merge(&font);
    EXPECT_TRUE(target.isPropCustomized(TextStyle::FontBit));
    EXPECT_EQ(target.fontStyle(), FontStyleBold);
    EXPECT_DOUBLE_EQ(target.fontScale(), 2);
}

TEST(StyleLevels, SetAndDeleteLevels) {
    Recorder rec;
    LeveledNodeStyle nodes;
    nodes.setListener(&rec);
    // Counts below 1 are ignored, and 1 is what a new style already has, so none of these signals.
    for (int n : {0, -1, 1})
        nodes.setNumberOfLevels(n);
    EXPECT_TRUE(rec.events.isEmpty());
    nodes.setNumberOfLevels(3);
    EXPECT_EQ(rec.events.size(), 1);
    nodes.styles()[1]->setAlignment(AlignLeft);
    nodes.styles()[2]->setAlignment(AlignRight);
    // The later entries move down one place and are renumbered: the former entry 2 is now entry 1
    // and reports level 1.
    EXPECT_TRUE(nodes.deleteLevelAtIndex(0));
    ASSERT_EQ(nodes.numberOfLevels(), 2);
    EXPECT_EQ(nodes.styles()[0]->alignment(), AlignLeft);
    EXPECT_EQ(nodes.styles()[1]->alignment(), AlignRight);
    EXPECT_EQ(nodes.styles()[1]->level(), 1);
    // An index past the end still removes an entry and returns true. That leaves one level, which
    // the next call refuses to delete.
    EXPECT_TRUE(nodes.deleteLevelAtIndex(9));
    EXPECT_FALSE(nodes.deleteLevelAtIndex(0)) << "the only level stays";
}

TEST(MapStyles, BackgroundCheckboxAndTopicSignals) {
    Chain c;
    EXPECT_EQ(c.map->backgroundColor(), normalizedWhiteColor());
    c.defaults->setBackgroundColor(Color::fromRgbHex(0x101010));
    EXPECT_EQ(c.map->backgroundColor(), Color::fromRgbHex(0x101010));

    EXPECT_TRUE(c.map->tintedCheckboxColor());
    // A clear colour counts as no colour of its own even when customised, so the checkbox stays
    // tinted until a visible colour is set.
    c.map->setCheckboxColor(normalizedClearColor());
    c.map->setPropCustomized(MindMapStyleBase::CheckboxColorBit, true);
    EXPECT_TRUE(c.map->tintedCheckboxColor());
    c.map->setCheckboxColor(Color::fromRgbHex(0x00FF00));
    EXPECT_FALSE(c.map->tintedCheckboxColor());

    Recorder rec;
    c.map->setListener(&rec);
    c.map->setNodeStyleListener(&rec);
    // Outside a batch the general signal comes before the node signal. In the batch below, two
    // changes fold into one signal of each kind, and the order is reversed.
    c.map->nodeStyle()->setAlignment(AlignLeft);
    EXPECT_EQ(rec.events, (QStringList{"style", "node"}));
    rec.events.clear();
    c.map->beginUpdate();
    c.map->nodeStyle()->setAlignment(AlignRight);
    c.map->nodeStyle()->setBorderWidth(5);
    c.map->endUpdate();
    EXPECT_EQ(rec.events, (QStringList{"node", "style"}));

    // reset derives the cross link again from the level-0 parent line
    c.defaults->leveledRelationStyle()->styles()[0]->setLineStyle(PenDouble);
    // The reset stores PenDashedDouble, derived from level 0's PenDouble, but without a customised
    // bit. The inherited PenWideCable hides it until the parent is taken away below.
    c.map->reset();
    EXPECT_EQ(c.map->crossLinkStyle()->getLineStyle(0), PenWideCable)
        << "still inherits from the default style";
    c.map->crossLinkStyle()->setParentStyle(nullptr);
    EXPECT_EQ(c.map->crossLinkStyle()->lineStyle(), PenDashedDouble);
    EXPECT_EQ(c.map->crossLinkStyle()->targetArrowStyle(), ArrowOpen);
}

TEST(MapStyles, ElementStylesOutliveTheirMapStyle) {
    std::shared_ptr<NodeStyle> topic;
    {
        Chain c;
        topic = std::make_shared<NodeStyle>(c.map->nodeStyle());
    }
    // The topic shares ownership of the map's node style, so that style is still alive here, while
    // the map style that listened to it is gone. The new alignment lacks its bit and so does not
    // reach the topic.
    std::static_pointer_cast<NodeStyle>(topic->parentStyle())->setAlignment(AlignLeft); // no listener left
    EXPECT_EQ(topic->alignment(), AlignCenter);
}

TEST(GroupStyles, VisibilityAndFixedBits) {
    NodeGroupStyle group;
    EXPECT_EQ(group.fillColor(), Color::fromRgb255(187, 222, 251));
    EXPECT_EQ(group.strokeColor(), Color::fromRgb255(25, 118, 210));
    // Tries to clear all 16 low bits; 1 and 1024 stay set regardless, and the group still counts
    // as stored.
    group.setPropCustomized(0xFFFF, false);
    EXPECT_TRUE(group.isPropCustomized(1) && group.isPropCustomized(1024) && group.isStored());
    // A width of 0 hides the border, but the fill still shows, so the group is not fully
    // transparent until the fill is cleared as well.
    group.setBorderWidth(0);
    EXPECT_FALSE(group.isBorderVisible());
    EXPECT_FALSE(group.isFullyTransparent());
    group.setFillColor(normalizedClearColor());
    EXPECT_FALSE(group.isFilled());
    EXPECT_TRUE(group.isFullyTransparent());
}
