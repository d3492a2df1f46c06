// The checkbox and progress submenu: which item is ticked for a selection, and
// what each choice does to the selected topics.
#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>

#include "app/app_fixture.h"
#include "app/menus/checkbox_menu_handler.h"
#include "model/mind_map_relation.h"
#include "window/kit/menu_action.h"

using namespace quorvix;
using namespace quorvix::test;

namespace {

// Checks the checkbox submenu against an open map with two topics. SetUp opens the map, points the
// shared menu handler at the editor's map and fills `menu`; the source captures the fixture, so
// TearDown takes it away before the base class cleans up. A test selects elements and then either
// signals that the menu is about to open and reads which tags are ticked, or triggers an item by
// its tag and reads mode and progress from the topics. A progress item has its percentage as its
// tag, the other choices have named constants.
struct CheckboxMenuTest : AppFixture {
    QV1EditorDocument *editor = nullptr;
    QMenu menu;
    MindMapNode *one = nullptr;
    MindMapNode *two = nullptr;

    void SetUp() override {
        AppFixture::SetUp();
        local()->addMap("A", "Alpha", {"one", "two"});
        editor = newEditor();
        editor->openStorage(local(), "A", QVariant());
        // The map keeps its nodes in smart pointers; these two are borrowed and good only while
        // the map holds the nodes.
        one = editor->mindMap()->nodes().at(1).get();
        two = editor->mindMap()->nodes().at(2).get();
        // The handler gets a function, not a map, so it asks the editor for its current map when
        // it needs one.
        CheckboxMenuHandler::instance().setMindMapSource([this] { return editor->mindMap(); });
        CheckboxMenuHandler::initCheckboxSetupMenu(&menu);
    }
    void TearDown() override {
        CheckboxMenuHandler::instance().setMindMapSource(nullptr);
        AppFixture::TearDown();
    }
    void select(std::initializer_list<MindMapElement *> elements) {
        MindMap *map = editor->mindMap();
        // Clearing first makes the selection just the given elements, whatever the former case
        // left selected.
        map->setSelectedElement(nullptr);
        for (MindMapElement *element : elements)
            map->toggleSelection(element, true);
    }
    // The tags of the ticked items after the menu was about to open.
    QList<qint64> ticked() {
        // The signal does the work of opening the menu, which is never put on screen here.
        emit menu.aboutToShow();
        QList<qint64> tags;
        for (QAction *item : menu.actions())
            if (item->isChecked())
                tags << menuActionTag(item);
        return tags;
    }
    QAction *item(qint64 tag) {
        // Separators and items with a command name are passed over, so a tag they share with a
        // choice cannot return the wrong item. The result is null when no choice has the tag.
        for (QAction *action : menu.actions())
            if (!action->isSeparator() && menuActionTag(action) == tag && menuActionName(action).isEmpty())
                return action;
        return nullptr;
    }
    // Progress is set last, so the given value stands whatever the mode change does to it.
    static void set(MindMapNode *node, CheckboxMode mode, qint64 progress) {
        node->setCheckboxMode(mode);
        node->setProgress(progress);
    }
};

// An item is ticked only when both topics agree on it. 30 and 40 share the mode but not the value,
// so nothing is ticked; 35 is shared but has no item; for the roll-up the mode alone counts, so 0
// and 50 still tick it.
TEST_F(CheckboxMenuTest, TheSharedStateOfTheSelectedTopicsIsTicked) {
    struct Case {
        const char *name;
        CheckboxMode modeOne;
        qint64 progressOne;
        CheckboxMode modeTwo;
        qint64 progressTwo;
        QList<qint64> expected;
    } cases[] = {
        {"30 and 30", CheckboxProgress, 30, CheckboxProgress, 30, {30}},
        {"30 and 40", CheckboxProgress, 30, CheckboxProgress, 40, {}},
        {"checked and unchecked", CheckboxCheck, 100, CheckboxCheck, 0, {}},
        {"checked twice", CheckboxCheck, 100, CheckboxCheck, 100, {CheckboxMenuTagChecked}},
        {"unchecked twice", CheckboxCheck, 0, CheckboxCheck, 0, {CheckboxMenuTagUnchecked}},
        {"no checkboxes", CheckboxNone, 0, CheckboxNone, 0, {CheckboxMenuTagHidden}},
        {"roll-up", CheckboxRollUpProgress, 0, CheckboxRollUpProgress, 50, {CheckboxMenuTagRollUp}},
        {"progress off the grid", CheckboxProgress, 35, CheckboxProgress, 35, {}},
    };
    for (const Case &c : cases) {
        set(one, c.modeOne, c.progressOne);
        set(two, c.modeTwo, c.progressTwo);
        select({one, two});
        EXPECT_EQ(ticked(), c.expected) << c.name;
    }
    // None selected, or a selection with an element other than a topic: nothing is ticked.
    select({});
    EXPECT_EQ(ticked(), QList<qint64>());
    set(one, CheckboxProgress, 30);
    // The relation to the parent is a map element but not a topic, which makes the selection
    // mixed.
    MindMapElement *relation = two->parentRelation();
    ASSERT_NE(relation, nullptr);
    select({one, relation});
    EXPECT_EQ(ticked(), QList<qint64>());
    item(60)->trigger();
    EXPECT_EQ(one->progress(), 30) << "mixed kinds: the choices change nothing";
}

TEST_F(CheckboxMenuTest, EachChoiceSetsTheModeAndProgressOfTheSelection) {
    select({one, two});
    item(CheckboxMenuTagChecked)->trigger();
    EXPECT_EQ(one->checkboxMode(), CheckboxCheck);
    EXPECT_EQ(two->progress(), 100);
    item(CheckboxMenuTagUnchecked)->trigger();
    EXPECT_EQ(one->progress(), 0);
    item(70)->trigger();
    EXPECT_EQ(two->checkboxMode(), CheckboxProgress);
    EXPECT_EQ(two->progress(), 70);
    item(CheckboxMenuTagRollUp)->trigger();
    EXPECT_EQ(one->checkboxMode(), CheckboxRollUpProgress);
    EXPECT_EQ(one->progress(), 70) << "the roll-up changes the mode only";
    item(CheckboxMenuTagHidden)->trigger();
    EXPECT_EQ(two->checkboxMode(), CheckboxNone);

    // Reset: topics with a checkbox or a progress go to 0, others stay.
    set(one, CheckboxProgress, 80);
    set(two, CheckboxNone, 0);
    item(CheckboxMenuTagReset)->trigger();
    EXPECT_EQ(one->progress(), 0);
    EXPECT_EQ(two->checkboxMode(), CheckboxNone);

    // The item set: shortcuts of the hidden and the toggle items, the toggle goes to the command chain.
    EXPECT_EQ(item(CheckboxMenuTagHidden)->shortcut(), QKeySequence(Qt::SHIFT | Qt::CTRL | Qt::Key_Space));
    // The toggle is taken by its position because item() skips items that have a command name.
    QAction *toggle = menu.actions().at(1);
    EXPECT_EQ(menuActionName(toggle), "toggleCheckedState");
    EXPECT_EQ(toggle->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Space));
    EXPECT_EQ(item(30)->text(), "Progress 30%");
}

} // namespace
