// Which commands the map enables, as a table of situations.
#include <gtest/gtest.h>

#include "model/cross_link.h"
#include "model/custom_image_store.h"
#include "model/mind_map.h"
#include "model/mind_map_image.h"
#include "model/mind_map_relation.h"
#include "model/mind_map_serializer.h"
#include "model/mind_map_text.h"
#include "platform/pasteboard.h"
#include "platform/string_table.h"
#include "styles/style_manager.h"
#include "support/test_support.h"

#include <QSet>
#include <QTemporaryDir>

#include <functional>

using namespace quorvix;

namespace {

// The editor's focus answer is a public field, so a test can flip focus between two validations
// without a real window. It starts as true because the map refuses nearly all its commands while
// its editor is unfocused.
class FocusEditor : public MindMapNodeEditor {
public:
    bool focused = true;
    bool isFocused() const override { return focused; }
};

// Theme (main) -> A -> {A1, A2}, Theme -> B; Collapsed -> Hidden; a second root Other; Chart, a
// root laid out strictly horizontally, -> Inside. A cross link A1 -> B, a free text on A, two free
// pictures on B.
class ValidationFixture {
public:
    // Builds the whole map before any row acts on it. Order matters in places: the image store
    // must be set before a picture is stored, and children are added to a topic before it is
    // collapsed.
    ValidationFixture() {
        map.setImageStore(std::make_shared<CustomImageStore>(pictures.path()));
        map.newMindMap(QString(), false);
        map.setNodeEditor(&editor);
        theme = add(nullptr, "Theme", {0, 0});
        // A is added to Theme before B, so A is the first child and B the second. The ordering
        // rows rest on this: orderDownSelectedNode is refused on A and accepted on B.
        a = add(theme, "A", {200, -60});
        a1 = add(a, "A1", {400, -90});
        a2 = add(a, "A2", {400, -30});
        b = add(theme, "B", {200, 60});
        collapsed = add(theme, "Collapsed", {200, 160});
        add(collapsed, "Hidden", {400, 160});
        // Hidden already exists at this point, so Collapsed really has something folded away. That
        // gives the rows their answers: expand is true, while collapse and addChildNode are false.
        collapsed->setCollapsed(true);
        other = add(nullptr, "Other", {0, 400});
        chart = add(nullptr, "Chart", {0, 700});
        inside = add(chart, "Inside", {200, 700});
        // This layout separates Chart from the free root Other: rotate90CW is accepted on Other,
        // rotate180 is refused on Chart. Inside falls under it too, so flipping or changing the
        // layout there is refused.
        chart->setDefaultLayoutMode(LayoutStrictHorizontal);
        map.rethinkCentralThemes();
        // Three roots exist by now, so the main one is named explicitly. makeMainCentralTheme is
        // then refused for Theme and accepted for Other.
        map.setMainCentralTheme(theme);
        // The direction counts: B is the target, and hiding B is what turns off addText for the
        // link.
        link = map.addCrossLinkFromSource(a1, b);
        text = a->addText();
        text->setText("Label", TextFormatPlain);
        QImage red(10, 10, QImage::Format_ARGB32);
        red.fill(Qt::red);
        const QString key = map.imageStore()->storeImage(red);
        // Both pictures share one stored image, yet they are separate elements on B. The order of
        // these two calls makes one first and the other last, which decides the forward and
        // backward rows.
        firstImage = b->addCustomImage(key, QString());
        lastImage = b->addCustomImage(key, QString());
        // A disabled map answers false for every action, so without this call the rows that expect
        // true would fail.
        map.setEnabled(true);
        // The pasteboard and the copied style live outside the fixture and survive from one test
        // to the next. Without clearing both, text left by an earlier row would make
        // PasteWithEmptyPasteboard fail, and a style left over would do the same to
        // PasteStyleWithNothingCopied.
        Pasteboard::generalPasteboard().clearContents();
        MindMap::clearCopiedStyle();
    }
    // The editor is declared after the map and is therefore destroyed before it. Detaching it here
    // keeps the map from holding a pointer to a dead editor during its own destruction.
    ~ValidationFixture() { map.setNodeEditor(nullptr); }

    // A null parent makes the new topic a root. The fixture keeps the returned pointer but never
    // deletes the node.
    MindMapNode *add(MindMapNode *parent, const QString &name, QPointF at) {
        MindMapNode *node = map.addNode(parent, at);
        node->setText(name, TextFormatPlain);
        return node;
    }
    // Replaces the selection instead of extending it: the old one is dropped first, then each
    // element is added. A row may therefore call this twice, as PasteStyleAfterCopy does to copy
    // from B and paste onto A.
    void select(const QList<MindMapElement *> &elements) {
        map.setSelectedElement(nullptr);
        for (MindMapElement *element : elements)
            map.selectElement(element, true);
    }
    // Asks the map as a button would, since the item's second field is false, so no title is
    // involved.
    bool enabled(const QString &action) {
        UserInterfaceItem item{action, false, QString()};
        bool handled = false;
        const bool answer = map.validateUserInterfaceItem(item, &handled);
        // An unknown action is answered with true, so a misspelt name in a row expecting true
        // would pass unnoticed without this check.
        EXPECT_TRUE(handled) << action.toStdString();
        return answer;
    }

    // Declared before the map so that it is destroyed after it; the directory with the stored
    // pictures outlasts the map that uses them.
    QTemporaryDir pictures;
    MindMap map;
    FocusEditor editor;
    MindMapNode *theme, *a, *a1, *a2, *b, *collapsed, *other, *chart, *inside;
    CrossLink *link;
    MindMapText *text;
    MindMapImage *firstImage, *lastImage;
};

// Walks the enum from 0 up to Count, so a newly added action joins the sweeping tests by itself.
// Those tests then expect it to be disabled unless it is added to their sets.
QStringList allActions() {
    QStringList names;
    for (int i = 0; i < int(MapAction::Count); ++i)
        names << mapActionName(MapAction(i));
    return names;
}

// The name becomes part of the gtest name, so it must be unique and made only of letters, digits
// and underscores.
struct ValidationCase {
    const char *name;
    // Runs on a freshly built fixture just before the question is asked. An empty body leaves the
    // state exactly as the constructor made it.
    std::function<void(ValidationFixture &)> setUp;
    const char *action;
    bool expected;
};

// Each row: the situation, an action, whether it is enabled.
const QList<ValidationCase> &validationCases() {
    using F = ValidationFixture;
    // Built once, on the first call, and shared afterwards, so an index handed out during
    // registration means the same row when the test runs.
    static const QList<ValidationCase> cases = {
        // a cross link focused
        {"LinkDelete", [](F &f) { f.select({f.link}); }, "delete", true},
        {"LinkClearStyle", [](F &f) { f.select({f.link}); }, "clearStyleCustomization", true},
        {"LinkLineStyle", [](F &f) { f.select({f.link}); }, "changeLineStyle", true},
        {"LinkPathStyle", [](F &f) { f.select({f.link}); }, "changePathStyle", true},
        {"LinkAddTextToVisibleTarget", [](F &f) { f.select({f.link}); }, "addText", true},
        {"LinkCopy", [](F &f) { f.select({f.link}); }, "copy", false},
        {"LinkCut", [](F &f) { f.select({f.link}); }, "cut", false},
        {"LinkToggleHierarchyStyle", [](F &f) { f.select({f.link}); }, "toggleCrossLinkStyledAsHierarchy",
         true},
        {"LinkBorderStyle", [](F &f) { f.select({f.link}); }, "changeBorderStyle", false},
        {"LinkAddTextToHiddenTarget",
         [](F &f) {
             f.select({f.link});
             // Only the target's visibility differs from LinkAddTextToVisibleTarget, so it alone
             // turns the answer from true to false.
             f.b->setIsHidden(true);
         },
         "addText", false},
        // lines mixed
        {"ParentLineWithACrossLinkToggles",
         [](F &f) {
             // The line from Theme to A cannot be toggled alone, as the next row shows; one cross
             // link in the selection is enough to enable the command.
             f.select({f.a->parentRelation(), f.link});
         },
         "toggleCrossLinkStyledAsHierarchy", true},
        {"ParentLineAloneDoesNotToggle", [](F &f) { f.select({f.a->parentRelation()}); },
         "toggleCrossLinkStyledAsHierarchy", false},
        {"ParentLineInsertsATopic", [](F &f) { f.select({f.a->parentRelation()}); }, "insertNode", true},
        {"ParentLineHides", [](F &f) { f.select({f.a->parentRelation()}); }, "hideChildren", true},
        // adding topics
        {"ChildOfCollapsedTopic", [](F &f) { f.select({f.collapsed}); }, "addChildNode", false},
        {"ChildWithNothingSelected", [](F &) {}, "addChildNode", false},
        {"ChildOfTopic", [](F &f) { f.select({f.a}); }, "addChildNode", true},
        {"CentralThemeWithNothingSelected", [](F &) {}, "addCentralTheme", true},
        {"SiblingOfARoot", [](F &f) { f.select({f.theme}); }, "addSiblingNode", false},
        {"SiblingOfAChild", [](F &f) { f.select({f.a}); }, "insertSiblingNode", true},
        {"InsertWithTwoTopics",
         [](F &f) {
             f.select({f.a, f.b});
         },
         "insertNode", false},
        {"MainThemeItself", [](F &f) { f.select({f.theme}); }, "makeMainCentralTheme", false},
        {"MainThemeOfAnotherRoot", [](F &f) { f.select({f.other}); }, "makeMainCentralTheme", true},
        {"MainThemeWithTwoRoots",
         [](F &f) {
             f.select({f.other, f.chart});
         },
         "makeMainCentralTheme", false},
        {"MainThemeOfAChild", [](F &f) { f.select({f.a}); }, "makeMainCentralTheme", false},
        // clipboard
        {"PasteTextWithNothingSelected",
         [](F &) {
             Pasteboard::generalPasteboard().setContents({{PasteboardTypeString, "text"}});
         },
         "paste", true},
        {"PasteWithEmptyPasteboard", [](F &) {}, "paste", false},
        {"PasteTextAsCentralTheme",
         [](F &) {
             // The same text that enables a plain paste is not enough here; the next row needs the
             // map's own pasteboard type.
             Pasteboard::generalPasteboard().setContents({{PasteboardTypeString, "text"}});
         },
         "pasteAsCentralTheme", false},
        {"PasteParcelAsCentralTheme",
         [](F &) {
             // The content is just one empty element, so the row expects the type on the
             // pasteboard to decide, not a complete map behind it.
             Pasteboard::generalPasteboard().setContents({{MindMapPasteboardType, "<x/>"}});
         },
         "pasteAsCentralTheme", true},
        {"PasteTextAsListOnTopic",
         [](F &f) {
             f.select({f.a});
             Pasteboard::generalPasteboard().setContents({{PasteboardTypeString, "a\nb"}});
         },
         "pasteTextAsList", true},
        {"PasteTextAsListWithoutTopic",
         [](F &) {
             Pasteboard::generalPasteboard().setContents({{PasteboardTypeString, "a\nb"}});
         },
         "pasteTextAsList", false},
        {"CopyPicture", [](F &f) { f.select({f.firstImage}); }, "copy", true},
        {"CopyNothing", [](F &) {}, "copy", false},
        // rotation and layout
        {"RotateFreeRoot", [](F &f) { f.select({f.other}); }, "rotate90CW", true},
        {"RotateLaidOutRoot", [](F &f) { f.select({f.chart}); }, "rotate180", false},
        {"FlipInsideLaidOutBranch", [](F &f) { f.select({f.inside}); }, "flipBranchHorizontal", false},
        {"RotateTwoTopics",
         [](F &f) {
             f.select({f.other, f.theme});
         },
         "rotate90CCW", false},
        {"LayoutOfFreeTopic", [](F &f) { f.select({f.a}); }, "changeLayoutMode", true},
        {"LayoutInsideLaidOutBranch", [](F &f) { f.select({f.inside}); }, "changeLayoutMode", false},
        // contained elements
        {"ForwardLastPicture", [](F &f) { f.select({f.lastImage}); }, "orderContainedElementForward", false},
        {"ForwardFirstPicture", [](F &f) { f.select({f.firstImage}); }, "orderContainedElementForward", true},
        {"BackwardFirstPicture", [](F &f) { f.select({f.firstImage}); }, "orderContainedElementBackward",
         false},
        {"BackwardLastPicture", [](F &f) { f.select({f.lastImage}); }, "orderContainedElementBackward", true},
        {"EditPicture", [](F &f) { f.select({f.firstImage}); }, "editImage", true},
        {"EditTwoPictures",
         [](F &f) {
             f.select({f.firstImage, f.lastImage});
         },
         "editImageLink", false},
        {"LockPicture", [](F &f) { f.select({f.firstImage}); }, "toggleImagePositionLocked", true},
        {"OrderGroupForward",
         [](F &f) {
             // The group is created inside the row, so rows that do not ask for one run without
             // any group. The returned group is itself the selected element.
             f.select({f.map.createNodeGroupLoading({f.a, f.b})});
         },
         "orderElementForward", true},
        // topics
        {"OrderUpChild", [](F &f) { f.select({f.a}); }, "orderUpSelectedNode", true},
        {"OrderDownFirstChild", [](F &f) { f.select({f.a}); }, "orderDownSelectedNode", false},
        {"OrderDownSecondChild", [](F &f) { f.select({f.b}); }, "orderDownSelectedNode", true},
        {"ExpandCollapsed", [](F &f) { f.select({f.collapsed}); }, "expand", true},
        {"CollapseCollapsed", [](F &f) { f.select({f.collapsed}); }, "collapse", false},
        {"ExpandLeafWithTwoSelected",
         [](F &f) {
             // Neither B nor A2 has children, yet expand is expected for the pair. For B alone,
             // ToggleLeaf expects toggleCollapsed to be refused.
             f.select({f.b, f.a2});
         },
         "expand", true},
        {"ToggleLeaf", [](F &f) { f.select({f.b}); }, "toggleCollapsed", false},
        {"ToggleWhileEditing",
         [](F &f) {
             f.select({f.a});
             // The read-only test expects fullExpand to be enabled for A when it is not being
             // edited, so the editing state is what disables it here.
             f.a->setEditingState(2);
         },
         "fullExpand", false},
        {"EditTextOfTopic", [](F &f) { f.select({f.a}); }, "editText", true},
        {"EditTextOfEditedTopic",
         [](F &f) {
             f.select({f.a});
             f.a->setEditingState(2);
         },
         "editText", false},
        {"EditFreeText", [](F &f) { f.select({f.text}); }, "editText", true},
        {"EditPropertiesOfText", [](F &f) { f.select({f.text}); }, "editProperties", true},
        {"AlignText", [](F &f) { f.select({f.text}); }, "changeTextAlignment", true},
        {"EmbeddedPictureMissing", [](F &f) { f.select({f.a}); }, "clearEmbeddedImage", false},
        {"HyperlinkMissing", [](F &f) { f.select({f.a}); }, "clearHyperlink", false},
        {"HyperlinkWithTwoSelected",
         [](F &f) {
             // A has no hyperlink and is refused when selected alone, as the row above shows. With
             // two topics the command is enabled even though neither has a link.
             f.select({f.a, f.b});
         },
         "clearHyperlink", true},
        // commands carried out elsewhere, validated all the same
        {"UrlLinkOnTopic", [](F &f) { f.select({f.a}); }, "addURLLink", true},
        {"UrlLinkOnLine", [](F &f) { f.select({f.link}); }, "addURLLink", false},
        {"CheckboxesOnTopic", [](F &f) { f.select({f.a}); }, "setupCheckboxes", true},
        {"GroupOnTopic", [](F &f) { f.select({f.a}); }, "addNodeGroup", true},
        {"IconPickerOnText", [](F &f) { f.select({f.text}); }, "showIconPickerPanel", false},
        {"ImageAsTopicWithNothing", [](F &) {}, "addImageAsTopic", true},
        {"ImageAsTopicOnText", [](F &f) { f.select({f.text}); }, "addImageAsTopic", false},
        // styles
        {"PaletteOnTopic", [](F &f) { f.select({f.a}); }, "applyPaletteIndex", true},
        {"PaletteWithLevelSheet",
         [](F &f) {
             f.select({f.a});
             // PaletteOnTopic expects true for the same selection under the sheet of the new map,
             // so the level sheet makes the difference.
             f.map.assignStyleSheet(StyleManager::styleManager()->getStyleOnKey("system.aqua-levels", false));
         },
         "applyPaletteIndex", false},
        {"PasteStyleWithNothingCopied", [](F &f) { f.select({f.a}); }, "pasteStyle", false},
        {"PasteStyleAfterCopy",
         [](F &f) {
             f.select({f.b});
             // Takes the style from B, which must be selected at this moment; only then does the
             // selection move to A.
             f.map.copyStyle();
             f.select({f.a});
         },
         "pasteStyle", true},
        {"CopyStyleOfPicture", [](F &f) { f.select({f.firstImage}); }, "copyStyle", false},
        {"CopyStyleOfGroup",
         [](F &f) {
             f.select({f.map.createNodeGroupLoading({f.a, f.b})});
         },
         "copyStyle", true},
        {"BorderStyleOfGroup",
         [](F &f) {
             f.select({f.map.createNodeGroupLoading({f.a, f.b})});
         },
         "changeBorderStyle", true},
        {"StrokeWidthOfText", [](F &f) { f.select({f.text}); }, "changeStrokeWidth", false},
    };
    return cases;
}

// The parameter is an index into validationCases(), not the row itself.
class CommandValidationTable : public ::testing::TestWithParam<int> {};

} // namespace

TEST_P(CommandValidationTable, Enables) {
    const ValidationCase &c = validationCases()[GetParam()];
    // A new fixture for each row keeps hidden topics, groups, editing states and style sheets from
    // reaching the next one.
    ValidationFixture f;
    c.setUp(f);
    EXPECT_EQ(f.enabled(QString::fromLatin1(c.action)), c.expected) << c.action;
}

// The range excludes its upper end, so the indexes run from 0 to size minus one and adding a row
// is enough to get a new test.
INSTANTIATE_TEST_SUITE_P(Situations, CommandValidationTable,
                         ::testing::Range(0, int(validationCases().size())),
                         [](const ::testing::TestParamInfo<int> &info) {
                             // Names each test after its row, so a failure shows up as
                             // Situations/CommandValidationTable.Enables/LinkDelete instead of a
                             // bare number.
                             return std::string(validationCases()[info.param].name);
                         });

TEST(CommandValidation, WithoutFocusOnlyTheWholeMapCopiesAndTheStyleDialogStay) {
    ValidationFixture f;
    f.select({f.a});
    // The selection stays on A, so losing focus is the only change from a state in which commands
    // such as copy are enabled.
    f.editor.focused = false;
    const QSet<QString> stay{"copyAsOutline", "copyAsImage", "editMindMapStyle"};
    for (const QString &action : allActions()) {
        SCOPED_TRACE(action.toStdString());
        // Comparing with set membership checks both directions: an action wrongly left on fails
        // just like one wrongly turned off.
        EXPECT_EQ(f.enabled(action), stay.contains(action));
    }
    // Focus is still missing here, so both restrictions apply together: the style dialog drops
    // out, while copying the whole map as an image remains.
    f.map.setReadOnly(true);
    EXPECT_FALSE(f.enabled("editMindMapStyle"));
    EXPECT_TRUE(f.enabled("copyAsImage"));
    // Without an editor at all it is the same.
    f.map.setNodeEditor(nullptr);
    // A null editor counts as unfocused. The fixture's destructor later sets null a second time.
    EXPECT_FALSE(f.map.isEditorFocused());
    EXPECT_FALSE(f.enabled("copy"));
    // A disabled map enables nothing.
    f.map.setEnabled(false);
    for (const QString &action : allActions())
        EXPECT_FALSE(f.enabled(action)) << action.toStdString();
}

TEST(CommandValidation, ReadOnlyMapKeepsOnlyTheCommandsThatChangeNothing) {
    ValidationFixture f;
    f.select({f.a});
    f.map.setReadOnly(true);
    // The set holds for A as the selection, an open topic with two children. That is why collapse
    // is listed and expand is not; another selection would need another set.
    const QSet<QString> stay{
        "copyAsOutline",    "copyAsImage",     "copy",       "copySelectionAsOutline", "copySelectionAsImage",
        "hideSelected",     "hideChildren",    "fullHide",   "showSelected",           "showChildren",
        "fullShow",         "toggleCollapsed", "fullExpand", "fullCollapse",           "expandChildren",
        "collapseChildren", "collapse",        "copyStyle",  "editProperties"};
    for (const QString &action : allActions()) {
        SCOPED_TRACE(action.toStdString());
        EXPECT_EQ(f.enabled(action), stay.contains(action));
    }
}

TEST(CommandValidation, UnknownActionsAreNotHandledAndTheLockTitleFollowsThePicture) {
    ValidationFixture f;
    UserInterfaceItem unknown{"launchRocket", true, "Launch"};
    // Starts as true so that the check below proves the map wrote false, rather than reading back
    // an untouched default.
    bool handled = true;
    EXPECT_TRUE(f.map.validateUserInterfaceItem(unknown, &handled));
    EXPECT_FALSE(handled);
    EXPECT_EQ(unknown.title, "Launch");

    f.select({f.firstImage});
    // The second field marks a menu item, and the empty title is there for the map to fill in.
    UserInterfaceItem lock{"toggleImagePositionLocked", true, QString()};
    EXPECT_TRUE(f.map.validateUserInterfaceItem(lock, &handled));
    EXPECT_TRUE(handled);
    EXPECT_EQ(lock.title, localizedString("action_lock_position"));
    f.firstImage->setPositionLocked(true);
    // Validates the same item again, so the title from the first pass must be overwritten once the
    // picture is locked. The answer is ignored because only the title matters here.
    f.map.validateUserInterfaceItem(lock, &handled);
    EXPECT_EQ(lock.title, localizedString("action_unlock_position"));
    // The picture is still locked, so a menu item would now get the unlock title; the button must
    // keep its own text.
    UserInterfaceItem button{"toggleImagePositionLocked", false, "Lock"};
    f.map.validateUserInterfaceItem(button, &handled);
    EXPECT_EQ(button.title, "Lock") << "only menu items get a title";

    // Every action has a name that finds it again.
    for (int i = 0; i < int(MapAction::Count); ++i)
        EXPECT_EQ(mapActionFromName(mapActionName(MapAction(i))), MapAction(i));
}
