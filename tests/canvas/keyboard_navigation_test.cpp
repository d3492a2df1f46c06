// Arrow-key navigation: one small map per layout mode, each with a table of
// (selected topic, key, topic selected afterwards).
#include <gtest/gtest.h>

#include <QApplication>

#include <memory>

#include "canvas/keyboard_handler.h"
#include "canvas/mind_map_viewer.h"
#include "layout/strict_node_layouter.h"
#include "model/cross_link.h"
#include "model/mind_map.h"
#include "model/mind_map_node.h"
#include "model/mind_map_text.h"

namespace quorvix {
namespace {

// Builds small maps by hand, sends arrow keys to the viewer's KeyboardHandler and checks which
// element ends up selected. The fixture makes a fresh map and viewer for each test, add() creates
// topics and records them by name, and run() plays a table of steps over them. Each step selects
// its own starting topic, so a failed step does not shift the ones after it. The last two tests
// call the handler directly, as they deal with texts, a cross link and a collapsed topic.
constexpr int Up = KeyboardHandler::KeyUp, Down = KeyboardHandler::KeyDown, Left = KeyboardHandler::KeyLeft,
              Right = KeyboardHandler::KeyRight;

// Used just for the trace of a failing step. A value other than the first three is labelled
// "Right", so a new key needs its own case here.
const char *keyName(int key) {
    switch (key) {
    case Up:
        return "Up";
    case Down:
        return "Down";
    case Left:
        return "Left";
    default:
        return "Right";
    }
}

// Both names are the ones given to add(), which are also the texts of the topics.
struct Step {
    const char *from;
    int key;
    const char *to; // null: nothing selected any more
};

class NavigationTest : public ::testing::Test {
protected:
    void SetUp() override {
        map = std::make_unique<MindMap>();
        map->newMindMap(QString(), false);
        viewer = std::make_unique<MindMapViewer>();
        viewer->resize(800, 600);
        viewer->setMindMap(map.get());
        // Map point (0, 0) at the centre, so that the small maps need no scrolling.
        viewer->setPosition(QPointF(-400, -300));
    }
    // The name is both the text and the key in `nodes`, so it has to be unique within a test: a
    // second topic of the same name would replace the first in the lookup. Topics in a laid-out
    // branch may leave out the position and start at (0, 0).
    MindMapNode *add(MindMapNode *parent, const char *name, QPointF at = {}) {
        MindMapNode *node = map->addNode(parent, at);
        node->setText(QString::fromLatin1(name), TextFormatPlain);
        node->setLocation(at);
        nodes[QString::fromLatin1(name)] = node;
        return node;
    }
    // Validates the map once, after the test has built it, then plays the steps. A name that add()
    // never saw ends the table, but only run() returns; the test body goes on after it.
    void run(const QList<Step> &steps) {
        map->validateElementStates();
        for (const Step &s : steps) {
            MindMapNode *from = nodes.value(QString::fromLatin1(s.from));
            ASSERT_TRUE(from) << s.from;
            SCOPED_TRACE(std::string(s.from) + " " + keyName(s.key));
            map->setSelectedElement(from);
            viewer->keyboardHandler()->arrowKeyPressed(s.key);
            MindMapElement *now = map->selectedElement();
            // Stays empty when nothing or something other than a topic is selected, which matches
            // no name in the tables.
            const QString got = now && now->elementType() == ElementTypeNode
                                    ? static_cast<MindMapNode *>(now)->text()
                                    : QString();
            // A null target is compared with the starting name, so such a step expects the key to
            // leave the selection where it was.
            EXPECT_EQ(got, QString::fromLatin1(s.to ? s.to : s.from));
        }
    }
    // Declared before the viewer, which holds a plain pointer to it: members are destroyed in
    // reverse order, so the viewer goes first.
    std::unique_ptr<MindMap> map;
    std::unique_ptr<MindMapViewer> viewer;
    QHash<QString, MindMapNode *> nodes;
};

TEST_F(NavigationTest, FreeLayoutSearchesWideningCones) {
    MindMapNode *t = add(nullptr, "T", {0, 0});
    add(t, "R", {200, 0});
    add(t, "L", {-200, 0});
    add(t, "U", {0, -150});
    add(t, "D", {0, 150});
    MindMapNode *r = nodes["R"];
    // If it were a candidate, Right from R would select it; the table expects R to stay selected.
    add(r, "Touching", {201, 0}); // exactly 1 away: never a candidate
    MindMapNode *f = add(nullptr, "F", {-300, 200});
    // From F it lies 150 across and 80 down: atan(80 / 150) is about 28 degrees, and the square
    // root of 150² + 80² is 170.
    add(f, "Slanted", {-150, 280}); // 28 degrees off and 170 away: only the last search finds it
    run({{"T", Right, "R"},
         {"T", Left, "L"},
         {"T", Up, "U"},
         {"T", Down, "D"},
         {"R", Left, "T"},
         {"R", Right, "R"},
         {"U", Down, "T"},
         {"F", Right, "Slanted"},
         {"Slanted", Left, "F"}});
}

// Reading order is depth first: List, I1, I11, I2. Down steps forward and Up steps back through
// it, while Left goes to the parent and Right to the first child.
TEST_F(NavigationTest, ListBranchesWalkInReadingOrder) {
    MindMapNode *t = add(nullptr, "T", {0, 0});
    MindMapNode *top = add(t, "List", {200, 0});
    top->setLayout(LayoutList, DirectionBottom, FlowLtr);
    MindMapNode *i1 = add(top, "I1");
    add(i1, "I11");
    add(top, "I2");
    run({{"List", Down, "I1"},
         {"List", Right, "I1"},
         {"I1", Down, "I11"},
         {"I11", Down, "I2"},
         {"I2", Down, "List"}, // after the last item: the list's top topic
         {"I2", Up, "I11"},    // the item shown just above
         {"I1", Up, "List"},
         {"I11", Left, "I1"},
         {"I1", Right, "I11"}});
}

// Up takes the part that Down has in the test above, and Left the part of Right: I1 reaches its
// child I11 by Left, and I11 returns by Right.
TEST_F(NavigationTest, ARightToLeftBottomUpListSwapsTheKeys) {
    MindMapNode *t = add(nullptr, "T", {0, 0});
    MindMapNode *top = add(t, "List", {-200, 0});
    top->setLayout(LayoutList, DirectionTop, FlowRtl);
    MindMapNode *i1 = add(top, "I1");
    add(i1, "I11");
    add(top, "I2");
    run({{"List", Up, "I1"},
         {"I1", Up, "I11"},
         {"I11", Right, "I1"},
         {"I1", Left, "I11"},
         {"I1", Down, "List"}});
}

// Left and Right move between C1 and C2 only, while Down enters the items under C1 and walks them.
// With two top-level children, both directions from C1 end on C2.
TEST_F(NavigationTest, TopDownBranchesMoveAmongTopLevelChildrenThenWalk) {
    MindMapNode *top = add(nullptr, "P", {0, 0});
    top->setLayout(LayoutTopDown, DirectionAuto, FlowLtr);
    MindMapNode *c1 = add(top, "C1");
    add(top, "C2");
    add(c1, "C11");
    add(c1, "C12");
    run({{"P", Down, "C1"},
         {"C1", Up, "P"},
         {"C1", Down, "C11"},
         {"C1", Right, "C2"},
         {"C1", Left, "C2"}, // wraps around
         {"C11", Down, "C12"},
         {"C12", Down, "C1"}, // ends on the top-level child that holds the item
         {"C12", Up, "C11"}});
}

TEST_F(NavigationTest, HorizontalLinearBranches) {
    MindMapNode *top = add(nullptr, "P", {0, 0});
    top->setLayout(LayoutHLinear, DirectionAuto, FlowLtr);
    MindMapNode *c1 = add(top, "C1");
    add(top, "C2");
    add(c1, "C11");
    add(c1, "C12");
    // The direction is asked for before run() does its own validation, so the layout has to be
    // settled here.
    map->validateElementStates();
    // Which way is down follows the layout.
    const bool topDown = StrictNodeLayouter::isHLinearLayoutTopDown(c1);
    // The walk leaves one branch for the next: C11, C12, then C2, although C2 is a level higher.
    run({{"P", topDown ? Down : Up, "C1"},
         {"C1", Right, "C2"},
         {"C11", topDown ? Down : Up, "C12"},
         {"C12", topDown ? Down : Up, "C2"},     // the next item in reading order
         {"C2", topDown ? Down : Up, nullptr}}); // after the last: nothing further
}

TEST_F(NavigationTest, StrictHorizontalBranchesFollowTheSideOfTheParent) {
    MindMapNode *t = add(nullptr, "T", {0, 0});
    t->setLayout(LayoutStrictHorizontal, DirectionAuto, FlowDefault);
    MindMapNode *r = add(t, "R", {200, 0});
    MindMapNode *l = add(t, "Lft", {-200, 0});
    add(r, "R1", {400, 0});
    add(l, "L1", {-400, 0});
    map->validateElementStates();
    // The table is written for Lft on the left and R on the right. Stopping here tells a changed
    // placement from a fault in the navigation.
    ASSERT_LT(l->location().x(), t->location().x());
    ASSERT_GT(r->location().x(), t->location().x());
    run({{"T", Left, "Lft"},  // the first child left of the topic
         {"Lft", Left, "L1"}, // left of its parent: the keys swap, Left goes to the child
         {"Lft", Right, "T"},
         {"R", Right, "R1"},
         {"R", Left, "T"},
         {"R", Down, "Lft"}, // next sibling
         {"R", Up, "Lft"}}); // previous sibling, wrapping around
}

TEST_F(NavigationTest, StrictVerticalBranches) {
    MindMapNode *t = add(nullptr, "T", {0, 0});
    t->setLayout(LayoutStrictVertical, DirectionAuto, FlowDefault);
    MindMapNode *c1 = add(t, "C1", {-100, 150});
    add(t, "C2", {100, 150});
    add(c1, "C11", {-100, 300});
    map->validateElementStates();
    // The rows for C1 hold only while it lies below its parent.
    ASSERT_GT(c1->location().y(), t->location().y());
    run({{"T", Up, "C1"},   // a top topic without parent: Up the first child
         {"T", Down, "C2"}, // and Down the last
         {"C1", Up, "T"},   // below its parent: Up goes to the parent
         {"C1", Down, "C11"},
         {"C1", Right, "C2"},
         {"C2", Left, "C1"}});
}

TEST_F(NavigationTest, ContainedElementsAndRelations) {
    MindMapNode *t = add(nullptr, "T", {0, 0});
    MindMapNode *a = add(t, "A", {200, 0});
    MindMapNode *b = add(t, "B", {200, 200});
    MindMapText *first = a->addText();
    MindMapText *second = a->addText();
    map->validateElementStates();
    KeyboardHandler *keys = viewer->keyboardHandler();

    // From here each key starts from the result of the one before. Down and Up cycle through the
    // two texts, Right does nothing, and Left goes out to the topic that holds them.
    map->setSelectedElement(first);
    keys->arrowKeyPressed(Down);
    EXPECT_EQ(map->selectedElement(), second);
    keys->arrowKeyPressed(Down);
    EXPECT_EQ(map->selectedElement(), first);
    keys->arrowKeyPressed(Up);
    EXPECT_EQ(map->selectedElement(), second);
    keys->arrowKeyPressed(Right);
    EXPECT_EQ(map->selectedElement(), second);
    keys->arrowKeyPressed(Left);
    EXPECT_EQ(map->selectedElement(), a);

    CrossLink *link = map->addCrossLinkFromSource(a, b);
    ASSERT_TRUE(link);
    map->setSelectedElement(link);
    // On a cross link, Right goes to the target and Left to the source; Up has nowhere to go.
    keys->arrowKeyPressed(Up);
    EXPECT_EQ(map->selectedElement(), link);
    keys->arrowKeyPressed(Right);
    EXPECT_EQ(map->selectedElement(), b);
    map->setSelectedElement(link);
    keys->arrowKeyPressed(Left);
    EXPECT_EQ(map->selectedElement(), a);

    // Nothing selected: nothing happens.
    map->setSelectedElement(nullptr);
    keys->arrowKeyPressed(Right);
    EXPECT_EQ(map->selectedElement(), nullptr);
}

TEST_F(NavigationTest, SelectingTheChildOfACollapsedTopicExpandsIt) {
    MindMapNode *t = add(nullptr, "T", {0, 0});
    MindMapNode *a = add(t, "A", {200, 0});
    MindMapNode *a1 = add(a, "A1", {400, 0});
    map->validateElementStates();
    a->setCollapsed(true);
    // Validated a second time so that the collapse has taken effect before the child is selected.
    map->validateElementStates();
    map->setSelectedElement(a);
    viewer->keyboardHandler()->selectFirstChild();
    EXPECT_EQ(map->selectedElement(), a1);
    EXPECT_FALSE(a->collapsed());
    // Nothing validates the map after selectFirstChild(), so the call itself has to leave the
    // child visible.
    EXPECT_TRUE(a1->isVisible());
}

} // namespace
} // namespace quorvix
