/*
 * Builds real maps and checks the colours, fonts and line styles that their topics and relations
 * get from the style sheet in use. Each test starts with newMindMap, takes the first central
 * theme, changes topics or sheets and reads the resolved values back. The style manager and its
 * options are shared by the whole process, so the test that registers a sheet also takes it out
 * again.
 */
#include <gtest/gtest.h>

#include "model/mind_map.h"
#include "model/mind_map_relation.h"
#include "styles/leveled_mind_map_style.h"
#include "styles/node_style.h"
#include "styles/relation_style.h"
#include "styles/style_manager.h"
#include "styles/style_sheet.h"
#include "styles/style_sheet_options.h"

using namespace quorvix;

namespace {

// Hex strings in the form hexName() returns: a hash sign and six upper-case digits.
struct ExpectedColours {
    const char *fill;
    const char *stroke;
};

} // namespace

TEST(MapStyling, BrightPaletteColoursThemeAndMainBranchesByBranch) {
    // The option is process-wide and changes how the built-in sheets look, so it is pinned before
    // the map exists.
    StyleManager::styleManager()->options()->setUseClassicStyles(false);
    MindMap map;
    map.newMindMap(QString(), true);
    EXPECT_EQ(map.styleSheet()->styleKeyName(), "system.bright-palette");
    MindMapNode *theme = map.centralThemes().first().get();
    MindMapNode *a = map.addNode(theme, {});
    MindMapNode *b = map.addNode(theme, {});
    MindMapNode *c = map.addNode(theme, {});
    MindMapNode *a1 = map.addNode(a, {});
    map.validateElementStates(); // a new central theme takes its sheet defaults here

    const struct {
        MindMapNode *node;
        ExpectedColours colours;
        // Expected paletteInfo(): 1 for the theme, 2 to 4 for main branches in the order they were
        // added, 0 for a topic that takes its parent's colours.
        qint64 palette;
    } cases[] =
        {
            {theme, {"#C1CCFF", "#0033FF"}, 1}, {a, {"#FFC0B4", "#FF0000"}, 2},
            {b, {"#FFD595", "#FF9900"}, 3},     {c, {"#FFF6A9", "#FBC02D"}, 4},
            {a1, {"#FFC0B4", "#FF0000"}, 0}, // deeper topics repeat their parent's colours
        };
    // Inside the loop c is the table row and hides the node of the same name.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.colours.fill);
        EXPECT_EQ(c.node->fillColor().hexName(), c.colours.fill);
        EXPECT_EQ(c.node->strokeColor().hexName(), c.colours.stroke);
        EXPECT_EQ(c.node->paletteInfo(), c.palette);
    }
    // Levels and fonts follow the topic's place in the tree.
    EXPECT_EQ(a1->style()->level(), 2);
    EXPECT_EQ(a1->styleSheetFont(), StyleSheet::subBranchFont());
    EXPECT_EQ(theme->styleSheetFont(), StyleSheet::centralThemeFont());
}

TEST(MapStyling, CustomColourWinsOverSchemeAndClearsAgain) {
    MindMap map;
    map.newMindMap(QString(), true);
    MindMapNode *theme = map.centralThemes().first().get();
    MindMapNode *branch = map.addNode(theme, {});
    // Read before the custom colour is set, so the last check compares with what the scheme really
    // gave.
    const Color scheme = branch->fillColor();
    branch->setColor(Color::fromRgb255(10, 20, 30));
    EXPECT_EQ(branch->fillColor().hexName(), "#0A141E");
    EXPECT_NE(branch->strokeColor(), branch->colorSchemeStrokeColor());
    branch->clearStyleCustomization();
    EXPECT_EQ(branch->fillColor(), scheme);
}

TEST(MapStyling, SwitchingSheetsRecoloursAndRemovedSheetFallsBack) {
    StyleManager *manager = StyleManager::styleManager();
    MindMap map;
    map.newMindMap(QString(), true);
    MindMapNode *theme = map.centralThemes().first().get();
    const Color before = theme->fillColor();
    int announced = 0;
    // The callback writes to a local by reference, so the observer has to be removed before the
    // test returns.
    const auto token = NotificationCenter::defaultCenter().addObserver(
        MindMapStylesheetChangedNotification, &map, [&](const Notification &) { ++announced; });
    auto other = manager->styleSheets().at(3);
    map.assignStyleSheet(other);
    EXPECT_EQ(map.styleSheet(), other);
    EXPECT_NE(theme->fillColor(), before);
    EXPECT_EQ(map.defaultStyle()->backgroundColor(), other->backgroundColor());

    auto custom = std::make_shared<StyleSheet>("my-sheet", "soft-palette");
    ASSERT_TRUE(manager->registerStyle(custom, nullptr));
    map.assignStyleSheet(custom);
    // Removing a sheet that a map still uses has to move that map to the manager's default sheet.
    manager->unregisterStyle(custom);
    EXPECT_EQ(map.styleSheet(), manager->defaultStyle());
    NotificationCenter::defaultCenter().removeObserver(token);
    EXPECT_EQ(announced, 0); // no view attached: the batch signals are dropped
}

TEST(MapStyling, ParentLineStyleFollowsTopicLevel) {
    MindMap map;
    map.newMindMap(QString(), true);
    MindMapNode *theme = map.centralThemes().first().get();
    MindMapNode *branch = map.addNode(theme, {});
    MindMapNode *sub = map.addNode(branch, {});
    // Bright palette: tapered lines from the central theme, solid thick below.
    EXPECT_EQ(branch->parentRelation()->style()->lineStyle(), PenTapered);
    EXPECT_EQ(sub->parentRelation()->style()->lineStyle(), PenSolidThick);
}
