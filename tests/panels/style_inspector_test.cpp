/*
 * Drives the style tab of the inspector through its own widgets and compares three things: what
 * the controls show, what the map's elements hold, and how many undo steps were taken. A test
 * selects elements with focus(), clicks a segment, pop-up, well or stepper, and calls refresh()
 * where the controls have to catch up with a change made to the map. Elements, window and
 * inspector come from the shared fixture, and an undo reads the map anew, so elements needed after
 * one are looked up again by title. User defaults and the application's layout direction outlive a
 * single test, so tests that depend on them clear or restore them. The last tests cover the
 * command strip above the sections and the way a loaded element is remembered.
 */
#include "panels/style/color_well.h"
#include "panels/style_tab_fixture.h"

#include <QColorDialog>
#include <QLineEdit>
#include <QMenu>
#include <QRegularExpression>
#include <functional>

#include "formats/document/qvrx_mind_map_writer.h"
#include "model/mind_map_format.h"
#include "panels/style/style_images.h"
#include "platform/user_defaults.h"
#include "styles/mind_map_style.h"
#include "styles/node_group_style.h"
#include "styles/node_style.h"
#include "styles/qm_color_scheme.h"
#include "styles/relation_style.h"
#include "styles/text_style.h"

namespace quorvix::test {

namespace {

// The colour dialog's pick of a colour for the well the user clicked.
void pickInDialog(ColorWell *well, const QColor &color) {
    // A well still active from an earlier pick is left alone, so the colour belongs to the opening
    // of the dialog that is already under way.
    if (!well->isActive())
        QTest::mouseClick(well, Qt::LeftButton);
    // An ASSERT in a helper returns from the helper only: the calling test goes on and fails at
    // its own expectations.
    ASSERT_TRUE(well->isActive());
    // The dialog is reached through the class, not through the well, so the well must be active
    // before the colour is set. The colour is set in code, as if the user had chosen it there.
    ColorWell::sharedColorDialog()->setCurrentColor(color);
}

// Gives the first topic whose text matches exactly, or null when there is none. A title still
// finds the topic after an undo, when an earlier pointer to it no longer serves.
MindMapNode *topicTitled(MindMap *map, const QString &title) {
    for (const MindMapNodePtr &node : map->nodes())
        if (node->text() == title)
            return node.get();
    return nullptr;
}

// The name of the picture tells which shape, line or arrow a segment offers at the moment, which
// its index cannot tell for a third segment whose content changes.
QString segmentPicture(SegmentedControl *segments, int segment) {
    return segments->image(segment).name();
}

} // namespace

using StyleTab = StyleTabTest;

// The steps build on one another: whether a rebuild is expected depends on the kind focused by the
// step before. The second topic expects none because a topic was focused already, so moving or
// dropping a row changes what its neighbours should expect.
TEST_F(StyleTab, SectionsAreStackedByTheFocusedKindAndRebuiltOnlyWhenItChanges) {
    using S = QList<StyleInspectorSubViewController *>;
    auto *font = inspector->fontSection();
    auto *shape = inspector->shapeSection();
    auto *colour = inspector->colorSection();
    const struct {
        const char *name;
        std::function<void()> select;
        S sections;
        bool rebuilds;
    } steps[] = {
        {"topic", [&] { focus({topics[0]}); }, S{font, shape, colour, inspector->sizeSection()}, true},
        {"second topic", [&] { focus({topics[1]}); }, S{font, shape, colour, inspector->sizeSection()},
         false},
        {"cross link", [&] { focus({link}); }, S{inspector->relationSection()}, true},
        {"parent relation", [&] { focus({topics[0]->parentRelation()}); }, S{inspector->relationSection()},
         true},
        {"free text", [&] { focus({label}); }, S{font, inspector->labelSection(), colour}, true},
        {"group border", [&] { focus({group}); }, S{shape, inspector->groupSection(), colour}, true},
        {"free picture", [&] { inspector->selectionChanged(picture.get()); }, S{}, true},
        {"nothing, with a map", [&] { focus({}); }, S{inspector->mapSection()}, true},
        {"nothing, no map",
         [&] {
             // With the map disabled, an empty selection shows no section at all, where the step
             // before got the map section. The map is enabled again after the loop.
             map->setEnabled(false);
             focus({});
         },
         S{}, true},
    };
    for (const auto &step : steps) {
        SCOPED_TRACE(step.name);
        // The counter is read before each selection, so only the rebuilds of this one step are
        // compared: exactly one, or none.
        const int before = inspector->rebuildCount();
        step.select();
        EXPECT_EQ(inspector->visibleViewControllers(), step.sections);
        EXPECT_EQ(inspector->rebuildCount() - before, step.rebuilds ? 1 : 0);
        // Stacked from the container's top, one under the other, every other section hidden.
        int top = 0;
        // The expected position is the sum of the heights above. With sections 40 and 60 high, the
        // first must sit at 0, the second at 40 and a third at 100, so a gap or an overlap fails
        // here.
        for (StyleInspectorSubViewController *section : step.sections) {
            EXPECT_EQ(section->view()->y(), top);
            EXPECT_FALSE(section->view()->isHidden());
            top += section->view()->height();
        }
        // Runs through all the sections of the inspector, not just the expected ones, so one left
        // showing from an earlier step is noticed.
        for (StyleInspectorSubViewController *section : inspector->styleViewControllers())
            if (!step.sections.contains(section)) {
                EXPECT_TRUE(section->view()->isHidden());
            }
    }
    map->setEnabled(true);
}

// While another panel is in front, a new selection must not cost a rebuild. The cross link focused
// meanwhile has to appear once the tab is shown again, without being selected a second time.
TEST_F(StyleTab, AHiddenTabIgnoresTheSelectionAndCatchesUpWhenShown) {
    focus({topics[0]});
    window->showOutlinerPanel();
    const int before = inspector->rebuildCount();
    focus({link});
    EXPECT_EQ(inspector->rebuildCount(), before);
    window->showStyleInspectorPanel();
    refresh();
    EXPECT_EQ(inspector->visibleViewControllers(),
              QList<StyleInspectorSubViewController *>{inspector->relationSection()});
}

TEST_F(StyleTab, FontSizesTraitsAndResets) {
    FontStyleViewController *font = inspector->fontSection();
    focus({topics[0]});
    // Checked before any font change, so the reset button has nothing to reset; further down the
    // same button must be enabled once traits are set.
    EXPECT_FALSE(font->defaultFontButton()->isEnabled());
    const struct {
        double size;
        qint64 shown;
    } sizes[] = {{9.5, 10}, {7, 8}, {36, 30}};
    // The pop-up offers a fixed set of sizes: 9.5 shows as 10, while 7 and 36 lie beyond its ends
    // and show as the end entries 8 and 30.
    for (const auto &row : sizes) {
        map->changeFontSize(row.size);
        refresh();
        EXPECT_EQ(font->fontSizePopup()->currentData().toLongLong(), row.shown) << row.size;
    }
    EXPECT_EQ(topics[0]->getFontSize(), 36); // shown clamped, nothing written back
    // The pop-up already shows 30 while the topic still holds 36, so choosing the entry that is
    // current must write it all the same.
    choose(font->fontSizePopup(), font->fontSizePopup()->findData(QVariant::fromValue<qint64>(30)));
    EXPECT_EQ(topics[0]->getFontSize(), 30);

    map->changeFontStyle(FontStyleBold | FontStyleItalic | FontStyleUnderline);
    refresh();
    EXPECT_EQ(selectedSegments(font->fontStyleSegments()), (QList<int>{0, 1, 2}));
    EXPECT_TRUE(font->defaultFontButton()->isEnabled());
    const int steps = undoCount();
    clickSegment(font->fontStyleSegments(), 3);
    // 15 is the four lowest bits together: the three traits set above and the one of segment 3.
    // The click therefore adds its bit to the mask and does not replace it.
    EXPECT_EQ(topics[0]->getFontStyle(), FontStyle(15));
    EXPECT_EQ(undoCount(), steps + 1);

    // Alignment: a left-aligned free text shows segment 0; the middle segment sends centre.
    focus({label});
    // Left is set first so that the click on the middle segment is a real change of the text's
    // alignment.
    map->changeTextAlignment(AlignLeft);
    refresh();
    EXPECT_EQ(font->alignmentSegments()->selectedSegment(), 0);
    clickSegment(font->alignmentSegments(), 1);
    EXPECT_EQ(label->style()->alignment(), AlignCenter);
}

TEST_F(StyleTab, AChangeAppliesToTheWholeSelectionInOneStep) {
    FontStyleViewController *font = inspector->fontSection();
    // The second topic gets italic on its own before both are selected, so the two differ and the
    // test can tell whose traits are sent.
    map->setSelectedElement(topics[1]);
    map->changeFontStyle(FontStyleItalic);
    focus({topics[0], topics[1]});
    // The focused topic's traits are shown and sent, with the clicked one switched.
    const FontStyle sent = topics[0]->getFontStyle() ^ FontStyleBold;
    const int steps = undoCount();
    clickSegment(font->fontStyleSegments(), 0);
    EXPECT_EQ(undoCount(), steps + 1);
    EXPECT_EQ(topics[0]->getFontStyle(), sent);
    EXPECT_EQ(topics[1]->getFontStyle(), sent);
}

TEST_F(StyleTab, AFillDerivesTheStrokeOfTopicsAndGroupsOnly) {
    ColorStyleViewController *colour = inspector->colorSection();
    // Removing the key brings back the default, which the next line requires to be on. A value
    // stored by another test would otherwise decide whether a stroke is derived.
    UserDefaults::standardUserDefaults().removeObjectForKey(ColorStyleViewController::AutoDeriveEnabledKey);
    ASSERT_TRUE(colour->autoDeriveStrokeColor());
    const QColor blue(40, 90, 200);
    const Color derived = QmColorScheme::getReducedLuminanceStrokeColor(Color::fromQColor(blue));

    // The title is a handle that lasts through the undos below, and it is set before the steps are
    // counted.
    topics[0]->setText(QStringLiteral("Blue"), TextFormatPlain);
    focus({topics[0]});
    const Color strokeBefore = topics[0]->strokeColor();
    const Color fillBefore = topics[0]->fillColor();
    const int steps = undoCount();
    pickInDialog(colour->fillColorWell(), blue);
    EXPECT_EQ(topics[0]->fillColor().hexName(), Color::fromQColor(blue).hexName());
    EXPECT_EQ(topics[0]->strokeColor().hexName(), derived.hexName());
    // The fill and the stroke derived from it are two steps, so a user can take back the stroke
    // and keep the fill.
    EXPECT_EQ(undoCount(), steps + 2);
    // Undo takes the stroke back first, then the fill (the map reloads: look the topic up again).
    mainDocument.undo();
    MindMapNode *blueTopic = topicTitled(map, QStringLiteral("Blue"));
    EXPECT_EQ(blueTopic->strokeColor().hexName(), strokeBefore.hexName());
    EXPECT_EQ(blueTopic->fillColor().hexName(), Color::fromQColor(blue).hexName());
    mainDocument.undo();
    blueTopic = topicTitled(map, QStringLiteral("Blue"));
    EXPECT_EQ(blueTopic->fillColor().hexName(), fillBefore.hexName());
}

TEST_F(StyleTab, TextsAndTheTransparentButtonNeverDeriveAStroke) {
    ColorStyleViewController *colour = inspector->colorSection();
    UserDefaults::standardUserDefaults().removeObjectForKey(ColorStyleViewController::AutoDeriveEnabledKey);
    const QColor green(30, 160, 60);

    focus({group});
    // isVisibleTo() asks whether the button would show if its section did, so the answer does not
    // hang on the state of the window around it.
    EXPECT_TRUE(colour->deriveStrokeColorBtn()->isVisibleTo(colour->view()));
    pickInDialog(colour->fillColorWell(), green);
    EXPECT_EQ(group->style()->strokeColor().hexName(),
              QmColorScheme::getReducedLuminanceStrokeColor(Color::fromQColor(green)).hexName());

    focus({label});
    EXPECT_FALSE(colour->deriveStrokeColorBtn()->isVisibleTo(colour->view()));
    EXPECT_TRUE(colour->fillColorWell()->color().isClear()); // a text without its own fill
    const QColor yellow(230, 200, 40);
    int steps = undoCount();
    pickInDialog(colour->fillColorWell(), yellow);
    // One step, against two for the topic in the test before: a text's fill brings no stroke with
    // it.
    EXPECT_EQ(undoCount(), steps + 1);
    EXPECT_EQ(label->resolvedFillColor().hexName(), Color::fromQColor(yellow).hexName());

    focus({topics[2]});
    // Deriving is still switched on here, so an unchanged stroke and a single step show that the
    // transparent button leaves the stroke out by itself.
    const Color stroke = topics[2]->strokeColor();
    steps = undoCount();
    click(colour->makeTransparentBtn());
    EXPECT_TRUE(topics[2]->fillColor().isClear());
    EXPECT_EQ(topics[2]->strokeColor().hexName(), stroke.hexName());
    EXPECT_EQ(undoCount(), steps + 1);
}

TEST_F(StyleTab, TheDerivationHintShowsOnTheFirstFourSwitchesOnly) {
    UserDefaults &defaults = UserDefaults::standardUserDefaults();
    defaults.removeObjectForKey(ColorStyleViewController::AutoDeriveMessagesKey);
    defaults.removeObjectForKey(ColorStyleViewController::AutoDeriveEnabledKey);
    // A new window's section reads the cleared settings.
    main.reset();
    window = openMain();
    window->showStyleInspectorPanel();
    // The fixture's window and inspector are taken again from the new window, because focus() and
    // the sections below must not work on those of the window just dropped.
    inspector =
        dynamic_cast<StyleInspectorViewController *>(window->inspectorPanel(InspectorTabIdentifier::Style));
    focus({topics[0]});
    ColorStyleViewController *colour = inspector->colorSection();
    // The counter goes 1, 2, 3, 4, 4. Deriving starts switched on, so odd clicks turn it off and
    // even ones on: after click 1 the stored value is false, after click 2 it is true.
    for (int i = 1; i <= 5; ++i) {
        click(colour->deriveStrokeColorBtn());
        EXPECT_EQ(defaults.integerForKey(ColorStyleViewController::AutoDeriveMessagesKey), std::min(i, 4));
        EXPECT_EQ(defaults.boolForKey(ColorStyleViewController::AutoDeriveEnabledKey), i % 2 == 0);
        EXPECT_EQ(colour->deriveStrokeColorBtn()->isChecked(), i % 2 == 0);
    }
    // The fifth click leaves deriving off; removing the key gives later tests the default again.
    defaults.removeObjectForKey(ColorStyleViewController::AutoDeriveEnabledKey);
}

TEST_F(StyleTab, AnActiveWellStaysWhileItsTopicStaysFocusedAndIsLetGoWhenHidden) {
    ColorStyleViewController *colour = inspector->colorSection();
    // The second topic gets a green of its own, so the well visibly changes when the focus moves
    // to it later.
    map->setSelectedElement(topics[1]);
    map->changeElementColor(Color::fromRgbHex(0x00FF00), NodeStyle::FillColorBit);
    focus({topics[0]});
    QTest::mouseClick(colour->fillColorWell(), Qt::LeftButton);
    ASSERT_TRUE(colour->fillColorWell()->isActive());
    const Color shown = colour->fillColorWell()->color();
    // The focused topic turns red behind the open dialog. The well must keep the colour it had
    // when it was opened, since a refresh in the middle of a pick would replace the colour the
    // user is working on.
    map->changeElementColor(Color::fromRgbHex(0xFF0000), NodeStyle::FillColorBit);
    refresh();
    EXPECT_EQ(colour->fillColorWell()->color().hexName(), shown.hexName());
    EXPECT_TRUE(inspector->isColorWellActive());
    // Another topic ends that hold: the well now takes over the green set at the start. Hiding the
    // tab then deactivates the well.
    focus({topics[1]});
    EXPECT_EQ(colour->fillColorWell()->color().hexName(), QStringLiteral("#00FF00"));
    window->showOutlinerPanel();
    EXPECT_FALSE(colour->fillColorWell()->isActive());
}

TEST_F(StyleTab, ShapeSegmentsKeepTheirThirdSlotAndTheDropDownTicksTheShape) {
    ShapeStyleViewController *shape = inspector->shapeSection();
    SegmentedControl *segments = shape->borderStyleSegments();
    // Segment 0 stands for the half round border and segment 1 for none. The third is a slot for a
    // shape without a segment of its own, here the rounded rectangle.
    map->setSelectedElement(topics[0]);
    map->changeBorderStyle(BorderRoundRect);
    map->setSelectedElement(topics[1]);
    map->changeBorderStyle(BorderHalfRound);
    map->setSelectedElement(topics[2]);
    map->changeBorderStyle(BorderNone);

    focus({topics[0]});
    EXPECT_EQ(segments->selectedSegment(), 2);
    EXPECT_EQ(segmentPicture(segments, 2), QStringLiteral("border_round_rect_16"));
    focus({topics[1]});
    EXPECT_EQ(segments->selectedSegment(), 0);
    // The half round topic selects segment 0, yet the third slot still offers the rounded
    // rectangle seen last.
    EXPECT_EQ(segmentPicture(segments, 2), QStringLiteral("border_round_rect_16"));
    focus({topics[2]});
    EXPECT_EQ(segments->selectedSegment(), 1);
    // The caller owns the menu, hence the unique_ptr. Every ticked entry is collected, so a second
    // tick beside the right one would fail as well.
    std::unique_ptr<QMenu> menu(shape->makeBorderStyleMenu());
    ASSERT_EQ(menu->actions().size(), 12);
    QStringList ticked;
    for (QAction *item : menu->actions())
        if (item->isChecked())
            ticked << item->text();
    EXPECT_EQ(ticked, QStringList{nodeBorderStyleTitle(BorderNone)});
    // Clicking the third segment sends what it shows.
    clickSegment(segments, 2);
    // The topic had no border, so the rounded rectangle can only come from the slot and not from
    // the topic's own style.
    EXPECT_EQ(topics[2]->style()->borderStyle(), BorderRoundRect);

    // Groups: hull is a segment of its own; cloud takes the third slot, hull returns to it.
    focus({group});
    EXPECT_TRUE(shape->defaultBorderStyleButton()->isHidden());
    const struct {
        GroupBorderStyle style;
        int segment;
        const char *third;
    } outlines[] = {{GroupHull, 2, "hull_16"}, {GroupCloud, 2, "border_cloud_16"}, {GroupHull, 2, "hull_16"}};
    // All three rows select segment 2, so only the picture tells them apart. The last row repeats
    // the hull to show that the cloud does not stay in the slot.
    for (const auto &row : outlines) {
        map->changeBorderStyle(row.style);
        refresh();
        EXPECT_EQ(segments->selectedSegment(), row.segment);
        EXPECT_EQ(segmentPicture(segments, 2), QString::fromLatin1(row.third));
    }
    // Groups have a longer list of widths than topics, 15 against 11, so the pop-up must be filled
    // anew when the focused kind changes.
    EXPECT_EQ(shape->borderWidthPopup()->count(), 15);
    focus({topics[0]});
    EXPECT_FALSE(shape->defaultBorderStyleButton()->isHidden());
    EXPECT_EQ(shape->borderWidthPopup()->count(), 11);
}

// A width between two choices shows the wider one: 1.2 shows as 1.5 and 3.5 as 4. A width below
// the first shows the first, 0.5 as 1, and one beyond the last shows the last, 9 as 7.
TEST_F(StyleTab, WidthsShowTheFirstChoiceAtLeastAsWideElseTheLast) {
    ShapeStyleViewController *shape = inspector->shapeSection();
    RelationStyleViewController *relation = inspector->relationSection();
    const struct {
        std::function<MindMapElement *()> element;
        double width;
        double shown;
    } rows[] = {
        {[&] { return topics[0]; }, 1.2, 1.5},
        {[&] { return topics[0]; }, 9, 7},
        {[&] { return link; }, 0.5, 1},
        {[&] { return link; }, 3.5, 4},
    };
    for (const auto &row : rows) {
        focus({row.element()});
        map->changeStrokeWidth(row.width);
        refresh();
        // Topics and lines have their widths in different sections, so the pop-up is picked by the
        // element of the row.
        QComboBox *popup = row.element() == link ? relation->lineWidthPopup() : shape->borderWidthPopup();
        EXPECT_DOUBLE_EQ(popup->currentData().toDouble(), row.shown) << row.width;
    }
    // Choosing a width sends it.
    focus({topics[1]});
    // The second argument is the index of the entry, not a width: entry 3 of the topic's list is
    // 1.5.
    choose(shape->borderWidthPopup(), 3);
    EXPECT_DOUBLE_EQ(topics[1]->borderWidth(), 1.5);
}

TEST_F(StyleTab, SizeFieldsSnapTheFirstStepAndNeverWriteWhileFilling) {
    SizeStyleViewController *size = inspector->sizeSection();
    focus({topics[0]});
    const qint64 required = qRound(topics[0]->requiredSize().width());
    size->minWidthEdit()->stepBy(1);
    // The first step goes to the next multiple of ten above the needed width: for 87 it is 87 - 7
    // + 10 = 90. A width already on a multiple moves a full step, 90 to 100.
    EXPECT_EQ(qint64(topics[0]->style()->minWidth()), required - required % 10 + 10);
    refresh();
    EXPECT_TRUE(size->defaultMinWidthButton()->isEnabled());
    // With its own minimum the stepper steps by 10 from it.
    const qint64 own = qint64(topics[0]->style()->minWidth());
    size->minWidthEdit()->stepBy(1);
    EXPECT_EQ(qint64(topics[0]->style()->minWidth()), own + 10);

    // Two topics: no snap.
    focus({topics[1], topics[2]});
    // With several topics the step starts from 0 and not from the height either of them needs, so
    // both end at 10.
    size->minHeightEdit()->stepBy(1);
    EXPECT_EQ(topics[1]->style()->minHeight(), 10);
    EXPECT_EQ(topics[2]->style()->minHeight(), 10);

    // Shown cut to whole points; filling sends nothing.
    focus({topics[1]});
    // The change is made before the steps are counted. Focusing away and back fills the field
    // again, and had that sent the 12 it shows, a further step would appear.
    map->changeMinWidth(12.9);
    const int steps = undoCount();
    focus({topics[2]});
    focus({topics[1]});
    EXPECT_EQ(size->minWidthEdit()->value(), 12);
    EXPECT_EQ(undoCount(), steps);

    // Typing 0 drops the topic's own minimum width.
    size->minWidthEdit()->findChild<QLineEdit *>()->setText(QStringLiteral("0"));
    // Return commits the typed text. A 0 is not kept as a minimum: the bit that marks the topic's
    // own width is cleared, and with it the reset button is disabled.
    QTest::keyClick(size->minWidthEdit(), Qt::Key_Return);
    refresh();
    EXPECT_FALSE(topics[1]->style()->customizedProps() & NodeStyle::MinWidthBit);
    EXPECT_FALSE(size->defaultMinWidthButton()->isEnabled());
    // The formatter refuses what lies outside 0 … 1200.
    EXPECT_EQ(size->minWidthEdit()->maximum(), 1200);
    EXPECT_EQ(size->minWidthEdit()->minimum(), 0);
}

TEST_F(StyleTab, CallOutsAndMargins) {
    focus({label});
    EXPECT_EQ(inspector->labelSection()->callOutSegments()->selectedSegment(), 0);
    EXPECT_FALSE(inspector->labelSection()->defaultCallOutButton()->isEnabled());
    // Segment 2 is the line call-out. The reset button, disabled while the text had no call-out of
    // its own, is enabled after the click.
    clickSegment(inspector->labelSection()->callOutSegments(), 2);
    refresh();
    EXPECT_EQ(label->style()->callOut(), CallOutLine);
    EXPECT_TRUE(inspector->labelSection()->defaultCallOutButton()->isEnabled());

    focus({group});
    QComboBox *margins = inspector->groupSection()->marginPopup();
    EXPECT_EQ(margins->count(), 25);
    // The 25 entries are the whole numbers from -4 to 20. A padding outside shows the nearer end,
    // 25 as 20 and -10 as -4, and one inside shows itself.
    for (const auto &[padding, shown] : {std::pair{25, 20}, std::pair{-10, -4}, std::pair{7, 7}}) {
        group->style()->setPadding(padding);
        refresh();
        EXPECT_EQ(margins->currentData().toLongLong(), shown) << padding;
    }
    // The last padding set was 7, so the -4 read back comes from this choice of the first entry.
    choose(margins, 0);
    EXPECT_EQ(group->style()->padding(), -4);
}

TEST_F(StyleTab, RelationSegmentsKeepSeparateThirdSlots) {
    RelationStyleViewController *relation = inspector->relationSection();
    focus({link});
    // The tapered line and the open diamond have no fixed segment, so each goes into the third
    // slot of its own control and is selected there.
    map->changeLineStyle(PenTapered);
    map->changeTargetArrowStyle(ArrowOpenDiamond);
    refresh();
    EXPECT_EQ(relation->lineStyleSegments()->selectedSegment(), 2);
    EXPECT_EQ(segmentPicture(relation->lineStyleSegments(), 2), QStringLiteral("line_tapered_16"));
    EXPECT_EQ(segmentPicture(relation->targetArrowSegments(), 2), QStringLiteral("diamond_open_16"));
    EXPECT_EQ(relation->targetArrowSegments()->selectedSegment(), 2);
    // The diamond went to the target's slot only; the source arrows still keep the filled arrow in
    // theirs.
    EXPECT_EQ(relation->sourceArrowValues()[2], ArrowFilled);
    EXPECT_EQ(segmentPicture(relation->sourceArrowSegments(), 0), QStringLiteral("arrow_single_rev16"));

    ParentRelation *line = topics[0]->parentRelation();
    focus({line});
    // The thin solid line has segment 1 to itself. The slot goes on offering the tapered line,
    // although that was set on a cross link and a parent relation is focused now.
    map->changeLineStyle(PenSolidThin);
    refresh();
    EXPECT_EQ(relation->lineStyleSegments()->selectedSegment(), 1);
    EXPECT_EQ(segmentPicture(relation->lineStyleSegments(), 2), QStringLiteral("line_tapered_16"));
    // The third segment sends what it keeps.
    clickSegment(relation->lineStyleSegments(), 2);
    EXPECT_EQ(line->style()->lineStyle(), PenTapered);
    // For the path styles the enum value is used directly as the index of the segment.
    clickSegment(relation->pathStyleSegments(), PathStraight);
    EXPECT_EQ(line->style()->relationPathStyle(), PathStraight);
}

TEST_F(StyleTab, ALineColourColoursEverySelectedLineAndItsResetClearsThemAll) {
    RelationStyleViewController *relation = inspector->relationSection();
    // A second cross link makes the selection hold two lines; both must take the colour within one
    // undo step.
    CrossLink *second = map->addCrossLinkFromSource(topics[2], topics[0]);
    focus({link, second});
    const int steps = undoCount();
    pickInDialog(relation->colorWell(), QColor(200, 20, 20));
    EXPECT_EQ(undoCount(), steps + 1);
    // 200 is C8 and 20 is 14 in hexadecimal, which makes the name #C81414.
    EXPECT_EQ(link->strokeColor().hexName(), QStringLiteral("#C81414"));
    EXPECT_EQ(second->strokeColor().hexName(), QStringLiteral("#C81414"));
    relation->colorWell()->deactivate();
    refresh();
    const QList<QToolButton *> resets = relation->resetButtons();
    ASSERT_TRUE(resets.last()->isEnabled());
    // The last reset button belongs to the line colour. One click must clear the colour bit of
    // both lines, not just of the focused one.
    click(resets.last());
    EXPECT_FALSE(link->style()->customizedProps() & RelationStyle::ColorBit);
    EXPECT_FALSE(second->style()->customizedProps() & RelationStyle::ColorBit);
}

TEST_F(StyleTab, TheMapSectionMakesCheckboxesAutomaticAndResetsThem) {
    focus({});
    MapStyleViewController *section = inspector->mapSection();
    EXPECT_EQ(section->makeCheckboxColorTintedBtn()->text(), QStringLiteral("Auto"));
    EXPECT_EQ(section->backgroundColorWell()->color().hexName(), map->style()->backgroundColor().hexName());
    click(section->makeCheckboxColorTintedBtn());
    refresh();
    // Automatic is shown as a clear colour in the well and kept as the tinted flag in the map's
    // style. The reset then clears the checkbox bit altogether.
    EXPECT_TRUE(section->checkboxColorWell()->color().isClear());
    EXPECT_TRUE(map->style()->tintedCheckboxColor());
    ASSERT_TRUE(section->defaultCheckboxColorButton()->isEnabled());
    click(section->defaultCheckboxColorButton());
    refresh();
    EXPECT_FALSE(map->style()->customizedProps() & MindMapStyleBase::CheckboxColorBit);
    EXPECT_FALSE(section->defaultCheckboxColorButton()->isEnabled());
    // Numbering and connections from their pop-ups.
    choose(section->autonumberingPopup(), AutoNumberBelow);
    choose(section->connectionStylePopup(), ConnectionLeftRight);
    EXPECT_EQ(map->autoNumberStyle(), AutoNumberBelow);
    EXPECT_EQ(map->style()->connectionStyle(), ConnectionLeftRight);
    refresh();
    EXPECT_TRUE(section->defaultConnectionStyleButton()->isEnabled());
    // Selecting a topic removes the section; clearing the selection brings it back.
    focus({topics[0]});
    EXPECT_TRUE(section->view()->isHidden());
    focus({});
    EXPECT_EQ(section->connectionStylePopup()->currentIndex(), int(ConnectionLeftRight));
}

TEST_F(StyleTab, ReadOnlyDisablesEveryControlAndReset) {
    // The topic gets a trait and a fill of its own while the map is still writable. Without them
    // its reset buttons would be disabled anyway, and the loop would prove nothing about
    // read-only.
    map->setSelectedElement(topics[0]);
    map->changeFontStyle(FontStyleBold);
    map->changeElementColor(Color::fromRgbHex(0x123456), NodeStyle::FillColorBit);
    mainDocument.forced = true;
    // One selection for each kind of section; the empty list at the end brings up the map's own
    // section.
    for (const QList<MindMapElement *> &elements :
         {QList<MindMapElement *>{topics[0]}, {label}, {group}, {link}, {}}) {
        focus(elements);
        for (StyleInspectorSubViewController *section : inspector->visibleViewControllers())
            for (QWidget *control : section->view()->findChildren<QWidget *>())
                if ((qobject_cast<QAbstractButton *>(control) || qobject_cast<QComboBox *>(control) ||
                     qobject_cast<QAbstractSpinBox *>(control)) &&
                    control->isVisibleTo(section->view()))
                    if (control != inspector->colorSection()->deriveStrokeColorBtn()) {
                        EXPECT_FALSE(control->isEnabled()) << section->view()->objectName().toStdString()
                                                           << " " << control->toolTip().toStdString();
                    }
    }
    mainDocument.forced = false;
}

TEST_F(StyleTab, ChangesSurviveWritingAndReadingTheMap) {
    focus({topics[0]});
    // The expected traits are worked out before the click, which switches italic on or off
    // depending on what the topic has.
    const FontStyle traits = topics[0]->getFontStyle() ^ FontStyleItalic;
    clickSegment(inspector->fontSection()->fontStyleSegments(), 1);
    clickSegment(inspector->shapeSection()->borderStyleSegments(), 1);
    focus({link});
    clickSegment(inspector->relationSection()->targetArrowSegments(), 2);
    // The copy makes its own elements when it reads the data, so GUIDs, not pointers, link an
    // element to its counterpart.
    const QString topicGuid = topics[0]->guid();
    const QString linkGuid = link->guid();

    FakeWindowDocument otherDocument;
    MindMap &copy = *otherDocument.map;
    ASSERT_TRUE(copy.readFromData(QvrxMindMapWriter::writeMindMap(map), QString(), MindMapFormatXml));
    // The cast gives null both when the GUID is not found and when it belongs to another kind of
    // element, so the assertion covers the two cases.
    auto *topic = dynamic_cast<MindMapNode *>(copy.selectElementWithGuid(topicGuid));
    ASSERT_NE(topic, nullptr);
    EXPECT_EQ(topic->getFontStyle(), traits);
    EXPECT_TRUE(topic->style()->customizedProps() & NodeStyle::FontBit);
    EXPECT_EQ(topic->style()->borderStyle(), BorderNone);
    // The bits are checked beside the values: a value could match by being the default, while the
    // bit shows it was read as the topic's own.
    EXPECT_TRUE(topic->style()->customizedProps() & NodeStyle::BorderStyleBit);
    auto *line = dynamic_cast<CrossLink *>(copy.selectElementWithGuid(linkGuid));
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->style()->targetArrowStyle(), ArrowFilled);
    EXPECT_TRUE(line->style()->customizedProps() & RelationStyle::TargetArrowBit);
}

// The map's documents (its file, its undo steps) keep a colour without its transparency, so a
// colour picked in the dialog is taken opaque: what the map shows is what it keeps.
TEST_F(StyleTab, ColoursPickedInTheDialogAreWhatTheMapKeeps) {
    // One colour is partly transparent and the other wholly, so the case of alpha 0 is covered
    // too.
    const QColor seeThrough(40, 90, 200, 100), invisible(200, 30, 30, 0);
    focus({topics[0]});
    pickInDialog(inspector->colorSection()->fillColorWell(), seeThrough);
    focus({link});
    pickInDialog(inspector->relationSection()->colorWell(), invisible);
    const QString topicGuid = topics[0]->guid();
    const QString linkGuid = link->guid();
    const QColor fill = topics[0]->fillColor().toQColor();
    const QColor line = link->strokeColor().toQColor();
    // A QColor made from three numbers has alpha 255, and the comparison includes alpha, so this
    // fails if any of the transparency of 100 is kept.
    EXPECT_EQ(fill, QColor(40, 90, 200));
    EXPECT_EQ(line, QColor(200, 30, 30));

    FakeWindowDocument otherDocument;
    MindMap &copy = *otherDocument.map;
    ASSERT_TRUE(copy.readFromData(QvrxMindMapWriter::writeMindMap(map), QString(), MindMapFormatXml));
    auto *topic = dynamic_cast<MindMapNode *>(copy.selectElementWithGuid(topicGuid));
    auto *relation = dynamic_cast<CrossLink *>(copy.selectElementWithGuid(linkGuid));
    ASSERT_TRUE(topic && relation);
    EXPECT_EQ(topic->fillColor().toQColor(), fill);
    EXPECT_EQ(relation->strokeColor().toQColor(), line);

    // A text without a fill of its own opens the dialog on "no colour"; a colour the user then
    // types in is seen, not taken as see-through as the colour it started from.
    focus({label});
    ColorWell *well = inspector->colorSection()->fillColorWell();
    ASSERT_TRUE(well->color().isClear());
    QTest::mouseClick(well, Qt::LeftButton);
    ASSERT_TRUE(well->isActive());
    QLineEdit *typed = nullptr;
    // The dialog gives no direct access to its fields, so the one for the hexadecimal name is
    // recognised by the # its text starts with.
    for (QLineEdit *field : ColorWell::sharedColorDialog()->findChildren<QLineEdit *>())
        if (field->text().startsWith(QLatin1Char('#')))
            typed = field;
    ASSERT_NE(typed, nullptr) << "the dialog's field of the colour's hexadecimal name";
    typed->setText(QStringLiteral("#e6c828"));
    // setText() does not emit textEdited(), which Qt keeps for edits by the user, so the signal is
    // sent by hand to make the dialog take the text as typed.
    emit typed->textEdited(typed->text());
    EXPECT_EQ(label->style()->fillColor()->toQColor(), QColor(0xe6, 0xc8, 0x28));
}

// The dialog sends a colour at every move of a drag through its field or slider, and at every key
// typed into its fields: the colours one opening of the dialog sends to one selection are one change
// of the map, undone at once (a fill's derived stroke still a step of its own), and the 30 steps
// the map keeps are not spent on them. Another opening, or another command between, takes a step
// of its own.
TEST_F(StyleTab, ColoursSentWhileTheDialogIsOpenAreOneStep) {
    UserDefaults::standardUserDefaults().removeObjectForKey(ColorStyleViewController::AutoDeriveEnabledKey);
    // The map's document without what a step may add (GUIDs) or take along (the selection, the view).
    auto written = [this] {
        // Without this, two equal maps could differ in their text: GUIDs and the selection or
        // scroll elements are cut out, and what remains can be compared as plain strings.
        static const QRegularExpression named(
            QStringLiteral(" guid=\"[^\"]*\"|\\s*<(selection|scrollstate) [^>]*>"));
        return QString::fromUtf8(QvrxMindMapWriter::writeMindMap(map)).remove(named);
    };
    auto drag = [](int from) {
        // Twelve colours, ten degrees of hue apart: drag(0) sends the hues 0 to 110. The three
        // starts used below keep the hue under 360, the highest being 310.
        for (int hue = from; hue < from + 120; hue += 10)
            ColorWell::sharedColorDialog()->setCurrentColor(QColor::fromHsv(hue, 200, 180));
    };
    // Elements are looked up afresh: an undo reads the map anew.
    const struct {
        const char *name;
        std::function<QList<MindMapElement *>()> selection;
        std::function<ColorWell *()> well;
        int steps;
    } cases[] = {
        {"topic fill with its stroke",
         [this]() -> QList<MindMapElement *> { return {topicTitled(map, QStringLiteral("Topic 0"))}; },
         [this] { return inspector->colorSection()->fillColorWell(); }, 2},
        {"text of two topics",
         [this]() -> QList<MindMapElement *> {
             return {topicTitled(map, QStringLiteral("Topic 1")),
                     topicTitled(map, QStringLiteral("Topic 2"))};
         },
         [this] { return inspector->colorSection()->textColorWell(); }, 1},
        {"line", [this]() -> QList<MindMapElement *> { return {map->crossLinks().first().get()}; },
         [this] { return inspector->relationSection()->colorWell(); }, 1},
        {"map background", []() -> QList<MindMapElement *> { return {}; },
         [this] { return inspector->mapSection()->backgroundColorWell(); }, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        focus(c.selection());
        const int steps = undoCount();
        const QString before = written();
        ColorWell *well = c.well();
        QTest::mouseClick(well, Qt::LeftButton);
        ASSERT_TRUE(well->isActive());
        drag(0);
        // Twelve colours have been sent, yet the topic's fill adds two steps, its own and the
        // stroke's, and each of the other cases adds one.
        EXPECT_EQ(undoCount(), steps + c.steps);
        const QString after = written();
        EXPECT_NE(after, before);
        // Undoing just that many steps must bring back the exact map from before the drag, and
        // redoing them the one after it, so no colour in between is left as a state of its own.
        for (int i = 0; i < c.steps; ++i)
            mainDocument.undo();
        EXPECT_EQ(written(), before);
        for (int i = 0; i < c.steps; ++i)
            mainDocument.redo();
        EXPECT_EQ(written(), after);

        // Opened again: a step of its own.
        focus(c.selection());
        // The undo and redo have read the map anew, so selection and well are asked for again. A
        // well still active is let go first, so the click counts as a new opening.
        well = c.well();
        if (well->isActive())
            well->deactivate();
        QTest::mouseClick(well, Qt::LeftButton);
        ASSERT_TRUE(well->isActive());
        drag(200);
        EXPECT_EQ(undoCount(), steps + 2 * c.steps);
        // A command between the colours: the colours after it are a step of their own.
        map->setCustomTitle(QString::fromLatin1(c.name));
        const QString titled = written();
        drag(100);
        // Counted from the start of the case: two openings, the title and the colours after it.
        // For the topic fill that is 4 + 1 + 2 = 7 steps, for the others 2 + 1 + 1 = 4.
        EXPECT_EQ(undoCount(), steps + 2 * c.steps + 1 + c.steps);
        for (int i = 0; i < c.steps; ++i)
            mainDocument.undo();
        // Taking back the last colours must stop at the title. Had they been merged into the
        // opening before it, the title or the earlier colours would be lost here.
        EXPECT_EQ(written(), titled);
        well->deactivate();
    }
}

TEST_F(StyleTab, ValuesFromElsewhereSelectNothingAndAreNotWrittenBack) {
    // The value is set on the style itself and marked as the topic's own, as if read from a
    // document. 99 is matched by no segment, so the control shows none selected and the topic
    // keeps the number.
    topics[0]->style()->setBorderStyle(NodeBorderStyle(99));
    topics[0]->style()->setPropCustomized(NodeStyle::BorderStyleBit, true);
    const int steps = undoCount();
    focus({topics[0]});
    EXPECT_EQ(inspector->shapeSection()->borderStyleSegments()->selectedSegment(), -1);
    EXPECT_EQ(undoCount(), steps);
    EXPECT_EQ(int(topics[0]->style()->borderStyle()), 99);
}

} // namespace quorvix::test

namespace quorvix::test {

namespace {

// The document's end of the chain for the strip: answers the style clipboard commands only.
class StyleStripRecorder : public ActionResponder {
public:
    // Every other action is refused, so the preset commands of the strip have to find their answer
    // elsewhere, in the window.
    bool respondsToAction(const QString &action) const override {
        return action == QLatin1String("copyStyle") || action == QLatin1String("pasteStyle") ||
               action == QLatin1String("clearStyleCustomization");
    }
    bool validateUserInterfaceItem(UIValidator &) override { return true; }
    // Keeps the names in the order they arrive, so the test checks the sequence as well as the
    // commands.
    void performAction(const QString &action, qint64, QAction *) override { sent << action; }
    QStringList sent;
};

} // namespace

TEST_F(StyleTab, TheStripSendsTheStyleCommandsAndThePresetsToTheWindow) {
    StyleStripRecorder recorder;
    // The recorder lives on the stack of this test, so the link to it is taken out again before
    // the test ends.
    window->setCommandLinks({&recorder});
    focus({topics[0]});
    SegmentedControl *strip = inspector->commandItem()->segmentedControl();
    ASSERT_EQ(strip->segmentCount(), 5);
    QList<bool> enabled;
    for (int i = 0; i < 5; ++i)
        enabled << strip->isEnabledForSegment(i);
    // The window answers the preset commands for a writable styled element.
    EXPECT_EQ(enabled, (QList<bool>{true, true, true, true, true}));
    // Segment 2 copies the style and segment 4 clears the customisation; the recorder must get
    // these two commands in this order and nothing else.
    clickSegment(strip, 2);
    clickSegment(strip, 4);
    EXPECT_EQ(recorder.sent, (QStringList{"copyStyle", "clearStyleCustomization"}));
    window->setCommandLinks({});
    // The strip spans the top of the tab, the sections hang below it.
    EXPECT_EQ(inspector->toolbar()->geometry().top(), 0);
    EXPECT_EQ(inspector->container()->geometry().top(), inspector->toolbar()->height());
}

TEST_F(StyleTab, RightToLeftTheCommandsSitAtTheStripsRightEnd) {
    main.reset();
    // The direction is set before the window is built and put back right after, ahead of the first
    // assertion, so a failure here cannot leave later tests running right to left.
    QApplication::setLayoutDirection(Qt::RightToLeft);
    window = openMain();
    window->showStyleInspectorPanel();
    inspector =
        dynamic_cast<StyleInspectorViewController *>(window->inspectorPanel(InspectorTabIdentifier::Style));
    QApplication::setLayoutDirection(Qt::LeftToRight);
    ASSERT_NE(inspector, nullptr);
    focus({topics[0]});
    SegmentedControl *strip = inspector->commandItem()->segmentedControl();
    // The space right of the strip must be smaller than the space left of it. In a toolbar 300
    // wide, a strip from 180 to 299 gives a gap of 1 against 180.
    const int rightGap = inspector->toolbar()->width() - strip->geometry().right();
    EXPECT_LT(rightGap, strip->geometry().left());
}

} // namespace quorvix::test

namespace quorvix::test {

// A remembered element must not be taken for a later one that happens to get the same address, so
// is() has to notice that the first was destroyed and cannot go by the pointer alone.
TEST_F(StyleTab, TheLoadedElementIsRememberedWithoutKeepingItAlive) {
    LoadedElement loaded;
    auto element = std::make_shared<MindMapImage>(theme, QStringLiteral("fedcba9876543210"), QString());
    loaded.set(element.get());
    EXPECT_TRUE(loaded.is(element.get()));
    const MindMapElement *address = element.get();
    // Drops the test's own share. Had loaded kept the element alive, is() would still say yes to
    // its address below.
    element.reset();
    // Whatever is made at that address later is another element.
    EXPECT_FALSE(loaded.is(const_cast<MindMapElement *>(address)));
    EXPECT_FALSE(loaded.is(topics[0]));
}

} // namespace quorvix::test
