// The element action bars: their segment tables, menus, validation and the
// line bar's switch between a parent line and a cross link.
#include "canvas_bars_fixture.h"

#include <QMenu>

#include "canvas/mind_map_editor.h"
#include "window/bars/editor_action_bar.h"
#include "window/kit/segmented_control.h"

using namespace quorvix;
using namespace quorvix::test;

namespace {

// Asks the bar for each segment in turn, so the list has one entry per segment in order. An empty
// string marks a segment without an action, such as one that opens a menu.
QStringList actionBarActions(const EditorActionBarController &bar, const SegmentedControl *control) {
    QStringList actions;
    for (int i = 0; i < control->segmentCount(); ++i)
        actions << bar.getActionForSegments(control, i);
    return actions;
}

// Handlers by action name: what ran, and whether each validates.
struct ActionBarHandlers {
    QStringList performed;
    QSet<QString> enabled;
    QSet<QString> known;
    QSet<QString> validating;
    // The returned function keeps a pointer to this object, which must therefore outlive the bar's
    // use of it. The sets are read at each lookup, so a test can change them after the lookup is
    // installed. An unknown action gets no handler at all.
    EditorActionBarController::HandlerLookup lookup() {
        return [this](const QString &action) -> std::optional<EditorActionBarController::ActionHandler> {
            if (!known.contains(action))
                return std::nullopt;
            EditorActionBarController::ActionHandler handler;
            // The action is captured by value because the handler runs after the lookup has
            // returned, when the reference passed in may no longer be valid.
            handler.perform = [this, action] { performed << action; };
            // For other known actions `validate` stays an empty function, which is how a handler
            // that does not validate looks to the bar.
            if (validating.contains(action))
                handler.validate = [this](UIValidator &item) { return enabled.contains(item.action()); };
            return handler;
        };
    }
};

} // namespace

TEST(ActionBars, TheSegmentTables) {
    NodeActionBarController node;
    EXPECT_EQ(actionBarActions(node, node.topTools()),
              QStringList({"copy", "cut", "paste", "editProperties", "", "addText"}));
    EXPECT_EQ(actionBarActions(node, node.bottomTools()),
              QStringList({"", "", "showDatePickerPanel", "", "changeLayoutMode", "addCrossLink"}));
    // The segments with an empty action in the tables above are the ones that carry a menu: 4 in
    // the upper row and 0, 1 and 3 in the lower one.
    for (int i : {4})
        EXPECT_NE(node.topTools()->menu(i), nullptr);
    for (int i : {0, 1, 3})
        EXPECT_NE(node.bottomTools()->menu(i), nullptr) << i;
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(node.topTools()->tag(i), i);
    TextActionBarController text;
    EXPECT_EQ(actionBarActions(text, text.tools()),
              QStringList({"copy", "editProperties", "orderContainedElementBackward", "orderContainedElementForward"}));
    ImageActionBarController image;
    EXPECT_EQ(actionBarActions(image, image.tools()),
              QStringList({"copy", "orderContainedElementBackward", "orderContainedElementForward",
                           "toggleImagePositionLocked", "editImageLink", "editImage"}));
    RelationActionBarController relation;
    EXPECT_EQ(actionBarActions(relation, relation.tools()), QStringList({"addText", "clearPathCustomization"}));
    // A control that is not the bar's own has no actions.
    EXPECT_EQ(relation.getActionForSegments(text.tools(), 0), QString());
}

TEST(ActionBars, TheLineBarGrowsAThirdSegmentForACrossLink) {
    RelationActionBarController bar;
    // The bar starts in the form for a line, with two segments; this width is what it has to
    // return to at the end.
    const int narrow = bar.view()->width();
    const int height = bar.view()->height();
    bar.setIsCrossLink(true);
    EXPECT_EQ(bar.tools()->segmentCount(), 3);
    EXPECT_EQ(bar.getActionForSegments(bar.tools(), 2), "toggleCrossLinkStyledAsHierarchy");
    EXPECT_EQ(bar.view()->width(), bar.tools()->width() + 8);
    EXPECT_GT(bar.view()->width(), narrow);
    EXPECT_EQ(bar.view()->height(), height);
    bar.setIsCrossLink(false);
    EXPECT_EQ(bar.tools()->segmentCount(), 2);
    EXPECT_EQ(bar.view()->width(), narrow);
}

// A bar made in a popup before is answered again, validated anew as a new bar would be.
TEST(ActionBars, TheFactoryReusesTheBarOfItsPopup) {
    QWidget popup;
    NodeActionBarController *node = dynamic_cast<NodeActionBarController *>(makeEditorActionBar(1, nullptr, &popup));
    ASSERT_NE(node, nullptr);
    ActionBarHandlers handlers;
    handlers.known = {"copy", "cut"};
    handlers.validating = {"copy", "cut"};
    handlers.enabled = {"copy"};
    node->setHandlerLookup(handlers.lookup());
    node->validateSegments();
    // This is the starting point for the reuse below: cut has a validating handler that refuses
    // it, so its segment is off.
    ASSERT_FALSE(node->topTools()->isEnabledForSegment(1));

    // Cut now validates, copy's handler no longer does: both show enabled, as on a new bar.
    handlers.enabled = {"copy", "cut"};
    handlers.validating = {"cut"};
    // Copy is switched off by hand, and its handler no longer validates. Validation alone would
    // leave it off, so finding it on afterwards shows that reuse first puts the segments back to
    // enabled and then validates.
    node->topTools()->setEnabled(0, false);
    EXPECT_EQ(makeEditorActionBar(1, nullptr, &popup), node);
    EXPECT_TRUE(node->topTools()->isEnabledForSegment(0));
    EXPECT_TRUE(node->topTools()->isEnabledForSegment(1));
    // A second bar made beside the first would be counted here, as both would be children of the
    // popup.
    EXPECT_EQ(popup.findChildren<EditorActionBar *>().size(), 1);

    // The line bar of one popup follows the element: three segments for a cross link, two for a line.
    QWidget linePopup;
    EditorActionBarController *line = makeEditorActionBar(2, nullptr, &linePopup);
    auto *relation = dynamic_cast<RelationActionBarController *>(line);
    ASSERT_NE(relation, nullptr);
    EXPECT_EQ(relation->tools()->segmentCount(), 3);
    // The same object is answered for both kinds of line, so the segment count and the width have
    // to be brought in step on reuse and not only when the bar is made.
    EXPECT_EQ(makeEditorActionBar(4, nullptr, &linePopup), line);
    EXPECT_EQ(relation->tools()->segmentCount(), 2);
    EXPECT_EQ(relation->view()->width(), relation->tools()->width() + 8);
    // Another kind in the same popup is a bar of its own.
    EXPECT_NE(makeEditorActionBar(16, nullptr, &linePopup), line);
}

TEST(ActionBars, MenusOpenBelowTheirSegmentEvenWithoutAHandler) {
    SegmentedControl control;
    control.setSegmentCount(6);
    control.setFixedSize(180, 24);
    // Six segments over 180 pixels are 30 wide each, so segment 4 begins at 120. The menu opens 2
    // to the left of that and 2 below the height of 24, at (118, 26); segment 0 gives (-2, 26).
    EXPECT_EQ(EditorActionBarController::menuOrigin(&control, 4), QPoint(118, 26));
    EXPECT_EQ(EditorActionBarController::menuOrigin(&control, 0), QPoint(-2, 26));

    NodeActionBarController bar;
    // With no known actions the lookup answers nothing for any name, so the menu of segment 4 has
    // to open without the help of a handler.
    ActionBarHandlers nobody;
    bar.setHandlerLookup(nobody.lookup());
    bar.view()->show();
    bar.segmentedControlClicked(bar.topTools(), 4);
    ASSERT_NE(bar.openedMenu(), nullptr);
    EXPECT_TRUE(bar.openedMenu()->isVisible());
    bar.openedMenu()->close();
    // An action nobody takes does nothing.
    bar.segmentedControlClicked(bar.topTools(), 0);
    EXPECT_TRUE(nobody.performed.isEmpty());
}

TEST(ActionBars, ValidationLeavesMenusAndNonValidatingHandlersAlone) {
    ImageActionBarController bar;
    ActionBarHandlers handlers;
    handlers.known = {"copy", "orderContainedElementBackward", "toggleImagePositionLocked"};
    handlers.validating = {"copy", "orderContainedElementBackward"};
    handlers.enabled = {"copy"};
    bar.setHandlerLookup(handlers.lookup());
    SegmentedControl *tools = bar.tools();
    // Segment 3 starts off and the others on. That makes "as it was" visible in both directions: 2
    // has to stay on and 3 has to stay off, while 1 has to change.
    for (int i = 0; i < 6; ++i)
        tools->setEnabled(i, i != 3);
    bar.validateSegments();
    EXPECT_TRUE(tools->isEnabledForSegment(0));
    EXPECT_FALSE(tools->isEnabledForSegment(1)) << "the handler refuses";
    EXPECT_TRUE(tools->isEnabledForSegment(2)) << "no handler: as it was";
    EXPECT_FALSE(tools->isEnabledForSegment(3)) << "a handler that does not validate: as it was";
    bar.segmentedControlClicked(tools, 0);
    EXPECT_EQ(handlers.performed, QStringList({"copy"}));
}

TEST_F(WindowTest, TheWindowShowsTheTopicBarAndTheLineBarPointsAtTheLine) {
    openMain();
    MindMap *map = mainDocument.map.get();
    MindMapNode *topic = map->centralThemes().first()->children().at(0).get();
    // The topic is selected before the bar is asked for, since the bar's kind and the state of its
    // segments depend on the selected element.
    map->setSelectedElement(topic);
    main->mindMapView()->invokeElementActionBar();
    QWidget *bar = main->mindMapView()->actionBar();
    ASSERT_NE(bar, nullptr);
    EXPECT_NE(bar->findChild<EditorActionBar *>(), nullptr);
    EXPECT_EQ(bar->findChild<EditorActionBar *>()->objectName(), "nodeActionBar");
    // Copy is the map's command and enabled with a topic selected.
    auto *tools = bar->findChild<SegmentedControl *>("topTools");
    ASSERT_NE(tools, nullptr);
    EXPECT_TRUE(tools->isEnabledForSegment(0));
    bar->close();

    RelationActionBarController relation;
    MindMapElement *line = topic->parentRelation();
    ASSERT_NE(line, nullptr);
    const QRectF bounds = relation.elementPopupBounds(line);
    // The bar points at a spot and not at the whole extent of the line: a line located at (100,
    // 50) gives the rectangle from (99, 49) to (101, 51).
    EXPECT_EQ(bounds.size(), QSizeF(2, 2));
    EXPECT_EQ(bounds.center(), line->location());
}
