#include <gtest/gtest.h>

#include "editing_fixture.h"
#include "model/map_layout_services.h"
#include "model/mind_map_text.h"
#include "recording_editor.h"

using namespace quorvix;
using namespace quorvix::test;

namespace {
// Records which placement rule the map asked for.
class RecordingPlacement : public MapLayoutServices {
public:
    QStringList calls;
    void layoutBranch(MindMapNode *, LayoutMode) override {}
    void updateCenterConnectedPaths(MindMapNode *, bool) override {}
    void updateBaselineConnectedPaths(MindMapNode *) override {}
    void updateLeftRightConnectedPaths(MindMapNode *) override {}
    void assignDefaultNodeLocation(MindMapNode *) override { calls << "default"; }
    void assignBrainstormNodeLocation(MindMapNode *) override { calls << "brainstorm"; }
    void avoidOverlap(MindMapNode *) override { calls << "overlap"; }
    QPointF newCentralThemeLocation(MindMap *) override { return QPointF(-500, 7); }
};

class EditingRecorder : public RecordingEditor {
public:
    MindMapNode *editedNode = nullptr;
    MindMapText *editedText = nullptr;
    QByteArray token;
    void startEditingNewNode(MindMapNode *node, const QByteArray &undoState) override {
        editedNode = node;
        token = undoState;
    }
    void startEditingText(MindMapText *text, const QByteArray &undoState, bool) override {
        editedText = text;
        token = undoState;
    }
};

struct PlacementFixture : ::testing::Test {
    RecordingPlacement placement;
    SmallMap m;
    EditingRecorder editor;
    void SetUp() override {
        MapLayoutServices::setInstance(&placement);
        m.map.setNodeEditor(&editor);
    }
    void TearDown() override {
        m.map.setNodeEditor(nullptr);
        MapLayoutServices::setInstance(nullptr);
    }
    MindMapNode *newestNode() const { return m.map.nodes().last().get(); }
};
} // namespace

TEST_F(PlacementFixture, ChildBelowLowestSiblingFirstOfEqualWins) {
    // a1 bottom -20, a2 bottom 40 at x 400; an equally low a3 further right.
    MindMapNode *a3 = m.map.addNode(m.a, QPointF(900, 30));
    Q_UNUSED(a3);
    m.map.setSelectedElement(m.a);
    m.map.addChildNode();
    MindMapNode *child = newestNode();
    EXPECT_EQ(child->parent(), m.a);
    EXPECT_EQ(child->location(), QPointF(400, 40 + 12 + 10)); // top edge 12 below
    EXPECT_EQ(placement.calls, QStringList{"overlap"});
    EXPECT_EQ(editor.editedNode, child);
    EXPECT_EQ(m.map.selectedNode(), child);
    EXPECT_TRUE(m.map.hasDelayedUndoState()); // registered when the edit is committed
}

TEST_F(PlacementFixture, ChildOfThemeOrOnlyChildUsesDefaultRule) {
    m.map.setSelectedElement(m.theme);
    m.map.addChildNode();
    m.map.setSelectedElement(m.b);
    m.map.addChildNode();
    EXPECT_EQ(placement.calls, (QStringList{"default", "default"}));
    EXPECT_EQ(m.map.selectedNode()->parent(), m.b);
}

TEST_F(PlacementFixture, AutomaticBranchesAreLeftToTheLayout) {
    m.a->setLayout(LayoutTopDown, 0, 0);
    m.map.setSelectedElement(m.a);
    m.map.addChildNode();
    m.map.setSelectedElement(m.a1);
    m.map.addSiblingNode();
    EXPECT_TRUE(placement.calls.isEmpty());
}

TEST_F(PlacementFixture, SiblingsAfterAndBefore) {
    m.map.setSelectedElement(m.a1); // centred (400, -30), bottom -20, level 2
    m.map.addSiblingNode();
    MindMapNode *after = newestNode();
    EXPECT_EQ(m.a->indexOfChild(after), 1);
    EXPECT_EQ(after->location(), QPointF(400, -30 + 20 + 12));
    EXPECT_EQ(placement.calls, QStringList{"overlap"});

    m.map.setSelectedElement(m.a2);
    m.map.insertSiblingNode();
    EXPECT_EQ(m.a->indexOfChild(newestNode()), m.a->indexOfChild(m.a2) - 1);

    placement.calls.clear();
    m.map.setSelectedElement(m.a); // a child of a central theme
    m.map.addSiblingNode();
    EXPECT_EQ(m.theme->indexOfChild(newestNode()), 1);
    EXPECT_EQ(placement.calls, QStringList{"default"});
}

TEST_F(PlacementFixture, CommandsWithoutTargetChangeNothingAndLeaveNoStep) {
    struct Case {
        const char *name;
        MindMapElement *focus;
        std::function<void(MindMap &)> run;
    };
    m.a->setCollapsed(true);
    const QList<Case> cases = {
        {"child of collapsed", m.a, [](MindMap &map) { map.addChildNode(); }},
        {"sibling of theme", m.theme, [](MindMap &map) { map.addSiblingNode(); }},
        {"inserted sibling of theme", m.theme, [](MindMap &map) { map.insertSiblingNode(); }},
        {"insert above theme", m.theme, [](MindMap &map) { map.insertNode(); }},
        {"nothing focused", nullptr, [](MindMap &map) { map.addChildNode(); }},
        {"child at point of collapsed", m.a,
         [](MindMap &map) {
             map.addChildNodeAtLocation({1, 1});
         }},
        {"sibling at point of theme", m.theme,
         [](MindMap &map) {
             map.addSiblingNodeAtLocation({1, 1});
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        m.map.setSelectedElement(c.focus);
        const qsizetype before = m.map.nodes().size();
        c.run(m.map);
        EXPECT_EQ(m.map.nodes().size(), before);
        EXPECT_FALSE(m.map.hasDelayedUndoState());
        EXPECT_EQ(editor.editedNode, nullptr);
    }
}

TEST_F(PlacementFixture, AtLocationCommandsAndInsertAboveLine) {
    m.map.setSelectedElement(m.a);
    m.map.addChildNodeAtLocation(QPointF(700, 700));
    EXPECT_EQ(newestNode()->location(), QPointF(700, 700));
    EXPECT_EQ(newestNode()->parent(), m.a);
    m.map.setSelectedElement(m.a1);
    m.map.addSiblingNodeAtLocation(QPointF(5, 6));
    EXPECT_EQ(m.a->indexOfChild(newestNode()), 1);
    EXPECT_EQ(newestNode()->location(), QPointF(5, 6));
    EXPECT_TRUE(placement.calls.isEmpty());

    // Inserting above a focused parent line: halfway, at the target's old index.
    m.b->setPaletteInfo(3);
    m.map.setSelectedElement(m.b->parentRelation());
    m.map.insertNode();
    MindMapNode *inserted = newestNode();
    EXPECT_EQ(inserted->parent(), m.theme);
    EXPECT_EQ(m.theme->indexOfChild(inserted), 1);
    EXPECT_EQ(m.b->parent(), inserted);
    EXPECT_EQ(inserted->location(), QPointF(100, 50));
    EXPECT_EQ(inserted->paletteInfo(), 3);
    EXPECT_EQ(editor.editedNode, inserted);
    EXPECT_EQ(m.map.selectedNode(), inserted);
}

TEST_F(PlacementFixture, CentralThemesAndBrainstorm) {
    m.map.addCentralTheme();
    MindMapNode *theme = newestNode();
    EXPECT_EQ(theme->parent(), nullptr);
    EXPECT_EQ(theme->location(), QPointF(-500, 7));
    EXPECT_EQ(m.map.centralThemes().last().get(), theme);
    EXPECT_EQ(editor.editedNode, theme);

    MindMap empty;
    empty.newMindMap(QString(), false);
    MindMapNode *first = empty.addBrainstormNodeWithText("idea");
    EXPECT_EQ(first->location(), QPointF(400, 400));
    EXPECT_EQ(empty.mainCentralTheme(), first);
    MindMapNode *second = empty.addBrainstormNodeWithText("more");
    EXPECT_EQ(second->text(), "more");
    EXPECT_EQ(placement.calls, QStringList{"brainstorm"});
    EXPECT_TRUE(empty.selection().isEmpty());
}

TEST_F(PlacementFixture, DroppedText) {
    // On empty canvas with nothing selected: a central theme at the point, plain characters only.
    m.map.setSelectedElement(nullptr);
    MindMapNode *theme = m.map.textDropped("plain", "**rich**", TextFormatRich, QPointF(-900, -900));
    EXPECT_EQ(theme->parent(), nullptr);
    EXPECT_EQ(theme->text(), "plain");
    EXPECT_EQ(theme->location(), QPointF(-900, -900));
    EXPECT_EQ(m.map.selectedNode(), theme);
    EXPECT_EQ(m.map.centralThemes().last().get(), theme);

    // On a topic: its child, placed by the default rule.
    m.map.textDropped("on b", QPointF(200, 100));
    MindMapNode *child = newestNode();
    EXPECT_EQ(child->parent(), m.b);
    EXPECT_EQ(child->textFormat(), TextFormatPlain);
    EXPECT_EQ(placement.calls, QStringList{"default"});

    // On empty canvas with a topic selected: its child at the drop point.
    m.map.setSelectedElement(m.a);
    MindMapNode *rich = m.map.textDropped("x", "<b>x</b>", TextFormatRich, QPointF(-50, 900));
    EXPECT_EQ(rich->parent(), m.a);
    EXPECT_EQ(rich->location(), QPointF(-50, 900));
    EXPECT_EQ(rich->textFormat(), TextFormatRich);
    EXPECT_EQ(placement.calls.size(), 1);
    EXPECT_GT(m.document.changes, 0);
}

TEST_F(PlacementFixture, LabelsAndEditing) {
    MindMapText *existing = m.a->addText();
    m.map.setSelectedElement(existing);
    m.map.addText();
    ASSERT_NE(editor.editedText, nullptr);
    EXPECT_EQ(editor.editedText->container(), m.a);
    EXPECT_FALSE(editor.token.isEmpty());

    m.map.setNodeEditor(nullptr); // without an editor the step is registered at once
    m.map.setSelectedElement(m.b->parentRelation());
    m.map.addText();
    EXPECT_TRUE(m.b->parentRelation()->hasContainedElements());
    EXPECT_FALSE(m.map.hasDelayedUndoState());
}

TEST(AddTopicsFallback, PlacesNearTheParentWithoutLayoutLibrary) {
    SmallMap m;
    m.map.setSelectedElement(m.theme);
    m.map.addChildNode();
    MindMapNode *child = m.map.nodes().last().get();
    EXPECT_GT(child->location().x(), m.theme->location().x());
    for (const MindMapNodePtr &other : m.map.nodes()) {
        if (other.get() != child) {
            EXPECT_FALSE(other->bounds().intersects(child->bounds()));
        }
    }
}
