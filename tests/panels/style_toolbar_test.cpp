// The style toolbar strip and the colour grid popover on a real window.
#include <QAction>
#include <QMenu>
#include <QPushButton>

#include "formats/document/qvrx_mind_map_writer.h"
#include "model/mind_map_format.h"
#include "panels/style/style_images.h"
#include "panels/toolbar/popover_color_picker.h"
#include "panels/toolbar/style_tools_builder.h"
#include "platform/user_defaults.h"
#include "styles/node_style.h"
#include "styles/rgb_normalization.h"
#include "window/kit/anchored_popup.h"
#include "window/kit/menu_action.h"
#include "window/kit/toolbar_background.h"
#include "window/kit/toolbar_segment.h"

#include "style_tab_fixture.h"

namespace quorvix::test {

namespace {

// A link behind the window that records the document's styling commands it is sent.
class RecordingDocumentLink : public ActionResponder {
public:
    // Claims only actions whose names begin with "change", so something like toggleBoldFontStyle
    // is never recorded here.
    bool respondsToAction(const QString &action) const override {
        return action.startsWith(QLatin1String("change"));
    }
    bool validateUserInterfaceItem(UIValidator &) override { return true; }
    void performAction(const QString &action, qint64, QAction *sender) override {
        sent << action;
        // -1 marks a command without a sender. One value is added for each name, so both lists
        // stay the same length and equal indexes belong to one command.
        values << (sender ? sender->data().toLongLong() : -1);
    }
    QStringList sent;
    QList<qint64> values;
};

// Adds shortcuts to the strip's groups and the colour grid. In these tests group(i) is the strip's
// group at index i and hides the base fixture's node group member of the same name.
class StyleStrip : public StyleTabTest {
protected:
    // Collects the pointers anew on each call, so it also works after a test has replaced the
    // window. The toolbar keeps ownership.
    QList<SegmentedControlItem *> items() const {
        QList<SegmentedControlItem *> list;
        for (const auto &item : window->styleToolbar()->segmentedControlItems())
            list << item.data();
        return list;
    }
    SegmentedControl *group(int index) const { return items().at(index)->segmentedControl(); }
    PopoverColorPicker *picker() const { return dynamic_cast<PopoverColorPicker *>(window->colorPopover()); }
    // The cell's centre in the popover view's coordinates.
    static QPoint cellCentre(int row, int column) { return QPoint(1 + column * 16 + 7, 1 + row * 16 + 7); }
    // Cell centres are given in the popover view's coordinates and mapped into the matrix before
    // the click. Row 1, column 5 is at x = 1 + 5 * 16 + 7 = 88 and y = 1 + 16 + 7 = 24.
    void pickCell(int row, int column) {
        ColorPickerMatrix *matrix = picker()->popoverView()->matrix();
        QTest::mouseClick(matrix, Qt::LeftButton, {},
                          matrix->mapFrom(picker()->popoverView(), cellCentre(row, column)));
    }
};

} // namespace

TEST_F(StyleStrip, SixGroupsInOrderWithTheirSegmentsAndMenus) {
    const QList<SegmentedControlItem *> strip = items();
    // Fatal, because the lines below index the list up to 5.
    ASSERT_EQ(strip.size(), 6);
    QList<int> counts;
    for (SegmentedControlItem *item : strip)
        counts << item->segmentedControl()->segmentCount();
    EXPECT_EQ(counts, (QList<int>{2, 6, 3, 4, 3, 3}));
    const QStringList actions = {strip[0]->segments()[0]->action(), strip[1]->segments()[1]->action(),
                                 strip[3]->segments()[0]->action(), strip[5]->segments()[2]->action()};
    EXPECT_EQ(actions, (QStringList{"applyPreset", "toggleBoldFontStyle", "pickFillColor",
                                    "clearStyleCustomization"}));
    // Window commands go to the window itself, the document's along the chain.
    EXPECT_EQ(strip[1]->segments()[1]->target(), window);
    // A null target leaves the receiver open, so the command can travel along the chain to
    // whichever link takes it.
    EXPECT_EQ(strip[2]->segments()[1]->target(), nullptr);
    // Menus exactly where the table has drop-downs.
    const QList<QList<int>> withMenus = {{}, {0, 5}, {0, 1, 2}, {2}, {0, 1, 2}, {}};
    // Checks both directions: a listed segment must have a menu and an unlisted one must not. In
    // group 1 only segments 0 and 5 have one.
    for (int g = 0; g < 6; ++g)
        for (int s = 0; s < group(g)->segmentCount(); ++s)
            EXPECT_EQ(group(g)->menu(s) != nullptr, withMenus[g].contains(s)) << g << "/" << s;

    QMenu *sizes = group(1)->menu(5);
    QList<qint64> tags;
    for (QAction *item : sizes->actions()) {
        tags << menuActionTag(item);
        // Each title begins with an invisible left-to-right mark, so the sizes are compared
        // through the tags and not through the text.
        EXPECT_TRUE(item->text().startsWith(QChar(0x200E)));
    }
    // Steps of 1 from 8 to 16 give nine entries, then steps of 2 up to 30 give seven more. That
    // puts 18 at index 9, which the next test picks.
    EXPECT_EQ(tags, (QList<qint64>{8, 9, 10, 11, 12, 13, 14, 15, 16, 18, 20, 22, 24, 26, 28, 30}));
}

TEST_F(StyleStrip, FontSizePickSetsTheSizeOfTheSelection) {
    focus({topics[0], topics[1]});
    const int steps = undoCount();
    group(1)->menu(5)->actions().at(9)->trigger(); // 18
    EXPECT_EQ(topics[0]->getFontSize(), 18.0);
    EXPECT_EQ(topics[1]->getFontSize(), 18.0);
    // Two topics change, yet one undo must take both back.
    EXPECT_EQ(undoCount(), steps + 1);
    // A size below 1 changes nothing.
    window->fontSizeSelected(0);
    EXPECT_EQ(undoCount(), steps + 1);
}

TEST_F(StyleStrip, BoldSendsAtOnceLineStyleWaitsForAPick) {
    RecordingDocumentLink document;
    // The recorder lives on this test's stack, so it has to be unhooked before the test ends, as
    // the last line does.
    window->setCommandLinks({&document});
    focus({topics[0]});
    const FontStyle before = topics[0]->getFontStyle();
    clickSegment(group(1), 1);
    // The exclusive or flips the bold bit alone, so the check holds whether the topic began bold
    // or not, and fails if another style flag is lost.
    EXPECT_EQ(topics[0]->getFontStyle(), before ^ FontStyleBold);

    // This segment has a menu: the click only opens it, and nothing may be sent until an entry is
    // picked.
    clickSegment(group(2), 1);
    QMenu *lineStyles = group(2)->menu(1);
    EXPECT_TRUE(lineStyles->isVisible());
    EXPECT_TRUE(document.sent.isEmpty());
    lineStyles->actions().at(2)->trigger();
    // Triggering the action from code does not close the open menu, so it is closed here.
    lineStyles->close();
    EXPECT_EQ(document.sent, QStringList{"changeLineStyle"});
    EXPECT_EQ(document.values, QList<qint64>{styleItemTag(lineStyles->actions().at(2))});
    window->setCommandLinks({});
}

TEST_F(StyleStrip, ColourGridCellsFollowTheTable) {
    PopoverColorPicker grid;
    // The image is read at widget coordinates, which line up with its pixels at a device pixel
    // ratio of 1.
    const QImage shot = grid.popoverView()->grab().toImage();
    shot.save(QStringLiteral("/work/shots/issue-43/colour-grid-fill.png"));
    auto at = [&](int row, int column) { return shot.pixelColor(cellCentre(row, column)); };
    // Row 0 runs from white in column 0 to black in column 10, the last visible column.
    EXPECT_EQ(at(0, 0), QColor(Qt::white));
    EXPECT_EQ(at(0, 10), QColor(Qt::black));
    // Row 1 has hue 0, and row 12 is expected at 11/13 below, which fits a hue of (row - 1) / 13.
    EXPECT_EQ(at(1, 5), QColor(255, 0, 0));
    const QColor darkRed = at(1, 10);
    // 2/7 of 255 is about 73. The tolerance of 0.01, roughly 2.5 levels, absorbs the rounding to 8
    // bits.
    EXPECT_NEAR(darkRed.redF(), 2.0 / 7.0, 0.01);
    EXPECT_EQ(darkRed.green(), 0);
    // Row 12 runs at hue 11/13; no row shows hue 12/13.
    EXPECT_NEAR(at(12, 5).hueF(), 11.0 / 13.0, 0.01);
    // The gaps between cells are dark grey.
    EXPECT_EQ(shot.pixelColor(16, 8), shot.pixelColor(0, 0));
    // Enabled, the transparent strip's lower-right half is white.
    grid.popoverView()->setShowTransparentButton(true);
    // The 13 rows of cells end by y = 1 + 13 * 16 = 209, so this point lies below them, in the
    // strip.
    EXPECT_GT(grid.popoverView()->grab().toImage().pixelColor(170, 226).lightness(), 240);

    const QList<Color> table = ColorPickerMatrix::buildColors();
    // 13 rows of 11 columns, stored row by row at row * 11 + column. Cell (5, 3) is entry 58,
    // while (12, 12) would be entry 144, past the last index of 142.
    ASSERT_EQ(table.size(), 143);
    EXPECT_EQ(table.at(5 * 11 + 3).toQColor(), grid.popoverView()->matrix()->cellAt(5, 3).color().toQColor());
    // Past the table's end (hidden columns of the last row): blue.
    EXPECT_EQ(grid.popoverView()->matrix()->cellAt(12, 12).color().toQColor(), QColor(Qt::blue));
}

TEST_F(StyleStrip, FillPickRecolorsTheSelectionInOneStepThatIsSaved) {
    focus({topics[0], topics[1]});
    const int steps = undoCount();
    window->pickFillColor();
    ASSERT_NE(picker(), nullptr);
    ASSERT_TRUE(picker()->isShown());
    EXPECT_TRUE(picker()->popoverView()->transparentButton()->isEnabled());
    // The tag tells which colour a pick is meant for: 2 for the fill, 1 for the text colour in the
    // next test.
    EXPECT_EQ(picker()->tag(), 2);
    picker()->popover()->grab().save(QStringLiteral("/work/shots/issue-43/colour-grid-popover.png"));
    // The pure red cell. One pick both closes the popover and colours the whole selection.
    pickCell(1, 5);
    EXPECT_FALSE(picker()->isShown());
    EXPECT_EQ(undoCount(), steps + 1);
    // value_or() turns a missing fill into a plain comparison failure instead of a read of an
    // empty optional.
    for (MindMapNode *topic : {topics[0], topics[1]})
        EXPECT_EQ(topic->style()->fillColor().value_or(Color()).toQColor(), QColor(255, 0, 0));

    FakeWindowDocument otherDocument;
    MindMap &copy = *otherDocument.map;
    // Reading the saved data creates new objects in the other document, so the topic is found
    // again by its guid and not by its pointer.
    const QString guid = topics[1]->guid();
    ASSERT_TRUE(copy.readFromData(QvrxMindMapWriter::writeMindMap(map), QString(), MindMapFormatXml));
    auto *topic = dynamic_cast<MindMapNode *>(copy.selectElementWithGuid(guid));
    ASSERT_NE(topic, nullptr);
    EXPECT_EQ(topic->style()->fillColor().value_or(Color()).toQColor(), QColor(255, 0, 0));
}

TEST_F(StyleStrip, TransparentStripOnlyForFills) {
    focus({topics[0]});
    window->pickStrokeColor();
    ASSERT_NE(picker(), nullptr);
    // This pointer is used again after the text and fill picks below, so the test relies on the
    // window reusing the same popover view.
    QPushButton *strip = picker()->popoverView()->transparentButton();
    EXPECT_FALSE(strip->isEnabled());
    // Greyed: the strip's white half is dimmed.
    const QImage greyed = picker()->popoverView()->grab().toImage();
    greyed.save(QStringLiteral("/work/shots/issue-43/colour-grid-stroke.png"));
    // The same pixel is above 240 in lightness when the strip is enabled.
    EXPECT_LT(greyed.pixelColor(170, 226).lightness(), 200);
    const int steps = undoCount();
    // The click on the disabled strip must neither close the popover nor count as a pick.
    QTest::mouseClick(strip, Qt::LeftButton);
    EXPECT_TRUE(picker()->isShown());
    EXPECT_EQ(undoCount(), steps);
    // The text colour has no transparent choice either.
    window->pickTextColor();
    EXPECT_EQ(picker()->tag(), 1);
    EXPECT_FALSE(strip->isEnabled());

    // The popover is still open from the text colour, so the strip has to be enabled again on the
    // switch, not just when the popover first appears.
    window->pickFillColor();
    EXPECT_TRUE(strip->isEnabled());
    QTest::mouseClick(strip, Qt::LeftButton);
    EXPECT_FALSE(picker()->isShown());
    // Transparent is a stored fill with no opacity, not the absence of a fill. The check is fatal
    // because the next line reads the optional.
    ASSERT_TRUE(topics[0]->style()->fillColor().has_value());
    EXPECT_TRUE(topics[0]->style()->fillColor()->isClear() || topics[0]->style()->fillColor()->alpha() == 0);
}

TEST_F(StyleStrip, ColourPickerAsksOnlyForStyledElements) {
    focus({picture.get()});
    window->pickFillColor();
    // With only a picture selected the popover is not even created.
    EXPECT_EQ(window->colorPopover(), nullptr);
    // Closed by a click elsewhere: the window hears nothing.
    focus({topics[2]});
    window->pickFillColor();
    const int steps = undoCount();
    // Hiding the popup stands in for the click elsewhere, and it must not be taken for a pick.
    picker()->popover()->hide();
    EXPECT_EQ(undoCount(), steps);
    // The shared colour panel never recolours the selection.
    EXPECT_FALSE(window->router().sendAction(QStringLiteral("changeColor")));
}

TEST_F(StyleStrip, ShownStripSitsOverTheMapWithItsSixGroups) {
    // The setting is stored before the window opens, so the fixture's first window goes and a
    // second takes its place. The inspector pointer still comes from the first one, so this test
    // leaves it alone.
    main.reset();
    UserDefaults::standardUserDefaults().setDouble(QStringLiteral("mainwindow.styletoolbar.visible1"), 1);
    window = openMain();
    window->window()->resize(1600, 700);
    focus({topics[0]});
    window->styleToolbar()->validateSegmentedControlItems();
    // Lets pending layout work finish, so the geometry read below is final.
    QApplication::processEvents();
    ToolbarBackground *strip = window->styleToolbar();
    ASSERT_TRUE(strip->isVisible());
    EXPECT_EQ(strip->geometry().top(), 0);
    // The map view begins where the strip ends, so the strip takes its own space and covers none
    // of the map.
    EXPECT_EQ(window->mindMapView()->geometry().top(), strip->height());
    // The groups stand in one row, left to right, none clipped by the strip.
    int right = 0;
    for (SegmentedControlItem *item : items()) {
        const QRect frame = item->segmentedControl()->geometry();
        // Strictly greater, so neighbouring groups may not even touch. As right starts at 0, the
        // first group must also stand clear of the strip's left edge.
        EXPECT_GT(frame.left(), right);
        EXPECT_LE(frame.bottom(), strip->height());
        right = frame.right();
    }
    EXPECT_LT(right, strip->width());
    window->window()->grab().save(QStringLiteral("/work/shots/issue-43/strip-over-map.png"));
}

TEST(AnchoredPopupPlacement, AboveTheRectangleUnlessTheScreenEndsThere) {
    // The other two cases on this screen: above a rectangle at y = 10 the popup would start at 10
    // - 50 - 4 = -44, so it goes below, at 10 + 20 + 4 = 34. Beside a rectangle at x = -40 it
    // would start near -80 and is moved to 0.
    const QRect screen(0, 0, 1000, 800);
    // Centred with a gap of 4: QRect's integer centre is x = 429, less half the width of 100 gives
    // 379, and 300 - 50 - 4 gives 246.
    EXPECT_EQ(
        AnchoredPopup::placement(QSize(100, 50), QRect(400, 300, 60, 20), screen, AnchoredPopup::MinYEdge),
        QPoint(379, 246));
    // No room above: below.
    EXPECT_EQ(
        AnchoredPopup::placement(QSize(100, 50), QRect(400, 10, 60, 20), screen, AnchoredPopup::MinYEdge).y(),
        34);
    // Kept inside the screen at the sides.
    EXPECT_EQ(
        AnchoredPopup::placement(QSize(100, 50), QRect(-40, 300, 20, 20), screen, AnchoredPopup::MinYEdge)
            .x(),
        0);
}

} // namespace quorvix::test
