/*
 * Checks the pictures, titles and tags behind the styling menus, first as lookups by value and
 * then through live menus. The StylePictures tests need no window: they pass numbers to free
 * functions and compare names, pixels and item tags. The StylingMenus tests run on the fixture's
 * window and elements, where a menu refills itself from the focused element when aboutToShow is
 * emitted. The order there is focus, emit, then read the actions, and a menu that outlives a focus
 * change still holds its old items until the next emit.
 */
#include "panels/style_tab_fixture.h"

#include <QMenu>

#include "panels/style/element_styling_menu.h"
#include "panels/style/style_images.h"
#include "platform/notification_center.h"
#include "platform/resource_images.h"
#include "platform/string_table.h"
#include "styles/qm_color_scheme.h"
#include "styles/style_notifications.h"
#include "styles/style_sheet.h"
#include "window/kit/action_router.h"
#include "window/kit/menu_action.h"

namespace quorvix::test {

namespace {

// The end of the command chain in these tests: records the styling commands
// and the number their sender holds.
class StylingCommandRecorder : public ActionResponder {
public:
    // clearPathCustomization lacks the "change" prefix, so it has to be accepted by its full name.
    // Other commands are refused.
    bool respondsToAction(const QString &action) const override {
        return action.startsWith(QLatin1String("change")) ||
               action == QLatin1String("clearPathCustomization");
    }
    bool validateUserInterfaceItem(UIValidator &) override { return true; }
    // Both lists grow by one entry per command, so the same index in each describes the same
    // command. A null sender adds an invalid value instead of nothing, which keeps them in step.
    void performAction(const QString &action, qint64, QAction *sender) override {
        actions << action;
        values << (sender ? sender->data() : QVariant());
    }
    QStringList actions;
    QVariantList values;
};

// Separators are left out, so a position in this list can differ from the position in
// menu->actions().
QStringList titlesOf(const QMenu *menu) {
    QStringList titles;
    for (const QAction *item : menu->actions())
        if (!item->isSeparator())
            titles << item->text();
    return titles;
}

} // namespace

TEST(StylePictures, ValuesOutsideTheTablesHaveNoPictureAndNoTitle) {
    // Valid numbers start at 0, so with 12 topic shapes the last one is 11 and 12 is the first
    // value without a picture. The probes 8, 9 and 3 sit just past the ends of their tables in the
    // same way.
    EXPECT_TRUE(nodeBorderStyleImage(12).isNull());
    EXPECT_TRUE(groupBorderStyleImage(8).isNull());
    EXPECT_TRUE(relationArrowStyleTitle(9).isNull());
    EXPECT_TRUE(textAlignmentTitle(3).isNull());
    EXPECT_TRUE(borderStrokeStyleTitle(-1).isNull());
    // A null QString also equals an empty one, so this comparison alone cannot tell them apart.
    // The isNull check after it pins the short title to an empty string that is not null, unlike
    // the long titles above.
    EXPECT_EQ(connectionStyleShortTitle(3), QString(""));
    EXPECT_FALSE(connectionStyleShortTitle(3).isNull());
    EXPECT_EQ(autoNumberStyleShortTitle(-1), QString(""));
    EXPECT_EQ(autoColorTitle(), QStringLiteral("Auto"));
}

TEST(StylePictures, LineEndsAreMirroredAtTheSourceWhereTheyPointAlongTheLine) {
    // Value 5 uses one drawing for both ends, while value 1 gets the _rev drawing at the source
    // only.
    EXPECT_EQ(relationArrowStyleImageName(5, true), QStringLiteral("circle_open_16"));
    EXPECT_EQ(relationArrowStyleImageName(5, false), QStringLiteral("circle_open_16"));
    EXPECT_EQ(relationArrowStyleImageName(1, true), QStringLiteral("arrow_single_rev16"));
    EXPECT_EQ(relationArrowStyleImageName(1, false), QStringLiteral("arrow_single16"));
    // The mirrored drawing is the plain one flipped left to right (up to the edges' shading).
    const QImage plain = ResourceImages::imageNamed(QStringLiteral("arrow_filled16"), QSize(48, 48))
                             .mirrored(true, false)
                             .convertToFormat(QImage::Format_ARGB32);
    const QImage mirrored = ResourceImages::imageNamed(QStringLiteral("arrow_filled_rev16"), QSize(48, 48))
                                .convertToFormat(QImage::Format_ARGB32);
    // The loop below takes its bounds from the plain image and reads the mirrored one at the same
    // points, so unequal sizes must end the test here.
    ASSERT_EQ(plain.size(), mirrored.size());
    // inked counts the pixels that are more than half opaque, and different counts those whose
    // opacity differs by more than 96 of 255. Softer differences along the edges are ignored.
    int inked = 0, different = 0;
    for (int y = 0; y < plain.height(); ++y)
        for (int x = 0; x < plain.width(); ++x) {
            inked += qAlpha(plain.pixel(x, y)) > 128;
            different += std::abs(qAlpha(plain.pixel(x, y)) - qAlpha(mirrored.pixel(x, y))) > 96;
        }
    // Without a minimum of ink, two blank images would match perfectly and pass.
    EXPECT_GT(inked, 50);
    // The limit is a twentieth of the inked area: with 400 inked pixels, 400 / 20 = 20, so at most
    // 19 may differ.
    EXPECT_LT(different, inked / 20);
}

TEST(StylePictures, EveryValueOfEveryTableHasItsDrawingAndTitle) {
    // One row per kind of style, with values running from 0 to count - 1. The line ends take two
    // rows because their image name also depends on the end, which the lambdas fix. The call-outs
    // row supplies a constant dash as title, so only its drawing is really looked up.
    const struct {
        const char *table;
        int count;
        std::function<QString(int)> image;
        std::function<QString(int)> title;
    } tables[] = {
        {"topic shapes", 12, nodeBorderStyleImageName, nodeBorderStyleTitle},
        {"group outlines", 8, groupBorderStyleImageName, groupBorderStyleTitle},
        {"dash patterns", 4, borderStrokeStyleImageName, borderStrokeStyleTitle},
        {"line styles", 10, relationLineStyleImageName, relationLineStyleTitle},
        {"paths", 4, relationPathStyleImageName, relationPathStyleTitle},
        {"source ends", 9, [](int v) { return relationArrowStyleImageName(v, true); },
         relationArrowStyleTitle},
        {"target ends", 9, [](int v) { return relationArrowStyleImageName(v, false); },
         relationArrowStyleTitle},
        {"alignments", 3, textAlignmentImageName, textAlignmentTitle},
        {"call-outs", 3, callOutStyleImageName, [](int) { return QStringLiteral("-"); }},
    };
    for (const auto &table : tables)
        for (int value = 0; value < table.count; ++value) {
            // Names the row and value in a failure message, since all the rows share the same two
            // checks.
            SCOPED_TRACE(std::string(table.table) + " " + std::to_string(value));
            EXPECT_TRUE(ResourceImages::hasImage(table.image(value))) << table.image(value).toStdString();
            EXPECT_FALSE(table.title(value).isEmpty());
        }
    // These drawings are asked for by name and belong to no row of the table above.
    for (const char *name : {"star", "star_add", "copy_style", "paste_style", "draw_eraser", "dropdown_arrow",
                             "wand", "clear_custom_path"})
        EXPECT_TRUE(ResourceImages::hasImage(QString::fromLatin1(name))) << name;
}

TEST(StylePictures, MenuFillersTagTheirItemsWithTheValues) {
    QMenu menu;
    menu.addAction(QStringLiteral("kept"));
    addBorderStrokeStyleItems(&menu);
    // The add function appends: one kept item plus four dash patterns make five. The item at index
    // 4 is therefore the fourth pattern, with tag 3.
    ASSERT_EQ(menu.actions().size(), 5);
    EXPECT_EQ(menu.actions().first()->text(), QStringLiteral("kept"));
    EXPECT_EQ(styleItemTag(menu.actions().at(4)), 3);

    // The fill functions replace what the menu held, so the kept item and the dash patterns are
    // gone afterwards.
    fillTextAlignmentMenu(&menu);
    QList<qint64> tags;
    for (const QAction *item : menu.actions())
        tags << styleItemTag(item);
    // Alignments are not listed in numeric order: the first item has tag 1. A chosen value must be
    // read from the tag, not from the position.
    EXPECT_EQ(tags, (QList<qint64>{1, 0, 2}));

    fillRelationPathStyleMenu(&menu);
    const QList<QAction *> items = menu.actions();
    // Four paths, a separator and the clear command make six.
    ASSERT_EQ(items.size(), 6);
    EXPECT_TRUE(items.at(4)->isSeparator());
    EXPECT_EQ(styleItemTag(items.at(3)), 3);
    // The clear command carries the same tag as the last path, 3, so only its action name tells
    // the two apart.
    EXPECT_EQ(styleItemTag(items.at(5)), 3);
    EXPECT_TRUE(menuActionName(items.at(3)).isEmpty());
    EXPECT_EQ(menuActionName(items.at(5)), QStringLiteral("clearPathCustomization"));
}

TEST(StylePictures, TheTransparentPictureIsBlackAboveTheRisingDiagonal) {
    const QImage image = transparentColorImage(175, 20);
    ASSERT_EQ(image.size(), QSize(175, 20));
    // The diagonal runs from the bottom left to the top right corner. At x = 10 it lies near y =
    // 20 - 10 * 20 / 175 = 18.9, so y = 17 is above it and black. At x = 100 it lies near 8.6, so
    // y = 15 is below it and white.
    const struct {
        int x, y;
        QRgb colour;
    } probes[] = {{2, 2, qRgb(0, 0, 0)},          {150, 0, qRgb(0, 0, 0)},
                  {10, 17, qRgb(0, 0, 0)},        {172, 18, qRgb(255, 255, 255)},
                  {100, 15, qRgb(255, 255, 255)}, {170, 5, qRgb(255, 255, 255)}};
    for (const auto &probe : probes)
        EXPECT_EQ(image.pixel(probe.x, probe.y) & 0xFFFFFF, probe.colour & 0xFFFFFF)
            << probe.x << "," << probe.y;
}

using StylingMenus = StyleTabTest;

TEST_F(StylingMenus, TheWidthListFollowsTheFocusedKindJustBeforeOpening) {
    StrokeWidthMenu menu(windowMapSource(window), window->window());
    // The steps share one menu and depend on their order: the free text step expects the 12 items
    // that the topic step left behind. Its null title means that the first item is not compared.
    const struct {
        const char *name;
        std::function<void()> select;
        int count;
        QString first;
    } steps[] = {
        {"group", [&] { focus({group}); }, 15, localizedString(QStringLiteral("border_width_no_border"))},
        {"topic", [&] { focus({topics[0]}); }, 12, localizedString(QStringLiteral("border_width_no_border"))},
        {"free text keeps the list", [&] { focus({label}); }, 12, QString()},
        {"line", [&] { focus({link}); }, 14, QString(leftToRightMark) + QStringLiteral("1.00")},
    };
    for (const auto &step : steps) {
        SCOPED_TRACE(step.name);
        step.select();
        // The signal is emitted by hand, which refills the menu without showing it on screen.
        emit menu.aboutToShow();
        EXPECT_EQ(menu.actions().size(), step.count);
        if (!step.first.isNull()) {
            EXPECT_EQ(menu.actions().first()->text(), step.first);
        }
    }
}

TEST_F(StylingMenus, PicksSendTheirValueAsTheSendersNumberAlongTheChain) {
    StylingCommandRecorder recorder;
    window->setCommandLinks({&recorder});
    focus({topics[0]});
    StrokeWidthMenu widths(windowMapSource(window), window->window());
    emit widths.aboutToShow();
    // For a topic, item 0 is the entry without a border, so item 1 is the first real width, 0.25.
    widths.actions().at(1)->trigger();
    LineStyleMenu lines(windowMapSource(window), window->window());
    emit lines.aboutToShow();
    ASSERT_EQ(lines.actions().size(), 4);
    EXPECT_EQ(titlesOf(&lines).first(), borderStrokeStyleTitle(0));
    lines.actions().at(1)->trigger();
    // The path menu is filled when it is built, so it needs no aboutToShow before its last item,
    // the clear command, is triggered.
    RelationPathStyleMenu paths(window->window());
    paths.actions().last()->trigger();
    EXPECT_EQ(recorder.actions,
              (QStringList{"changeStrokeWidth", "changeLineStyle", "clearPathCustomization"}));
    EXPECT_DOUBLE_EQ(recorder.values.at(0).toDouble(), 0.25);
    EXPECT_EQ(recorder.values.at(1).toLongLong(), 1);
    // The clear command's sender is the item itself: no number.
    EXPECT_FALSE(recorder.values.at(2).isValid());
    // The recorder is a local object, so the window must drop its link to it before the test ends.
    window->setCommandLinks({});

    // With a relation the line menu lists the ten line styles again; a group turns the shapes into outlines.
    focus({link});
    emit lines.aboutToShow();
    EXPECT_EQ(lines.actions().size(), 10);
    BorderStyleMenu shapes(windowMapSource(window), window->window());
    // The shape menu already holds the 12 topic shapes when built, even with a relation focused.
    // It turns to the 8 group outlines only after the emit below.
    EXPECT_EQ(shapes.actions().size(), 12);
    focus({group});
    emit shapes.aboutToShow();
    EXPECT_EQ(shapes.actions().size(), 8);
    SourceArrowStyleMenu sources(window->window());
    EXPECT_EQ(sources.actions().at(1)->icon().name(), QStringLiteral("arrow_single_rev16"));
    TargetArrowStyleMenu targets(window->window());
    EXPECT_EQ(targets.actions().at(1)->icon().name(), QStringLiteral("arrow_single16"));
}

TEST_F(StylingMenus, ThePaletteMenuAppliesItsEntryAndFollowsAPaletteChangedInPlace) {
    auto scheme = std::make_shared<PalletizedColorScheme>();
    auto sheet = std::make_shared<StyleSheet>(QStringLiteral("palette-test"));
    sheet->setColorScheme(scheme);
    ApplyPaletteIndexMenu menu(windowMapSource(window), QStringLiteral("Palette"), window->window());
    menu.validateColorPalette(sheet);
    EXPECT_TRUE(menu.actions().isEmpty());

    // The colours go straight into the scheme's lists, which announces nothing. The menu therefore
    // stays empty until the notification for this sheet is posted and the palette is validated
    // again.
    for (quint32 rgb : {0xFF0000u, 0x00FF00u, 0x0000FFu}) {
        scheme->fillColors() << Color::fromRgbHex(rgb);
        scheme->strokeColors() << Color::fromRgbHex(rgb);
    }
    menu.validateColorPalette(sheet); // the same sheet: nothing rebuilt
    EXPECT_TRUE(menu.actions().isEmpty());
    NotificationCenter::defaultCenter().postNotification(styleSheetChangedNotification, sheet.get());
    menu.validateColorPalette(sheet);
    ASSERT_EQ(menu.actions().size(), 3);
    EXPECT_FALSE(menu.actions().at(0)->icon().isNull());

    // Item n applies index n - 1 to the selected topics, in one step (a topic keeps index + 1).
    emit menu.aboutToShow(); // the map's own sheet now
    ASSERT_GT(menu.actions().size(), 1);
    focus({topics[0], topics[1]});
    const int steps = undoCount();
    // This is the second item, so it applies index 1 and the topics store 1 + 1 = 2.
    menu.actions().at(1)->trigger();
    EXPECT_EQ(topics[0]->paletteInfo(), 1 + 1);
    EXPECT_EQ(topics[1]->paletteInfo(), 1 + 1);
    EXPECT_EQ(undoCount(), steps + 1);
}

TEST_F(StylingMenus, PicturesAreDrawnOnceAndReopeningDrawsNoneAgain) {
    BorderStyleMenu menu(windowMapSource(window), window->window());
    // Asking each icon for a pixmap forces its drawing, which merely filling the menu need not do.
    auto drawAll = [&menu] {
        for (QAction *item : menu.actions())
            item->icon().pixmap(QSize(16, 16));
    };
    drawAll();
    // The counter also includes pictures drawn earlier in the process, so it is compared with its
    // value after the first drawing and not with a fixed number.
    const int drawn = ResourceImages::cachedRenderCount();
    emit menu.aboutToShow();
    drawAll();
    emit menu.aboutToShow();
    drawAll();
    EXPECT_EQ(ResourceImages::cachedRenderCount(), drawn);
}

} // namespace quorvix::test
