/*
 * Checks the commands that add topics and labels to a map: which parent, position and font a new
 * element gets, whether an editor opens on it and whether an undo step is left waiting. A test
 * selects an element, runs a command and then looks at the newest topic and at what two recorders
 * noted. One recorder stands in for the layout services and moves nothing, so the locations seen
 * are those the map worked out itself or was given. The services are set through one static
 * pointer, which the fixture fills before a test and clears after it; the fallback test runs
 * without them.
 */
#include <gtest/gtest.h>

#include <functional>

#include "editing_fixture.h"
#include "model/map_layout_services.h"
#include "model/mind_map_text.h"
#include "model/rich_text_span_parser.h"
#include "recording_editor.h"
#include "styles/style_sheet.h"
#include "support/test_dialogs.h"

using namespace quorvix;
using namespace quorvix::test;

namespace {
// Records which placement rule the map asked for.
class RecordingPlacement : public MapLayoutServices {
public:
    // Names of the rules in the order they were asked for. The layout and path calls are not
    // noted, so an empty list means only that no placement rule was used.
    QStringList calls;
    void layoutBranch(MindMapNode *, LayoutMode) override {}
    void updateCenterConnectedPaths(MindMapNode *, bool) override {}
    void updateBaselineConnectedPaths(MindMapNode *) override {}
    void updateLeftRightConnectedPaths(MindMapNode *) override {}
    void assignDefaultNodeLocation(MindMapNode *) override { calls << "default"; }
    void assignBrainstormNodeLocation(MindMapNode *) override { calls << "brainstorm"; }
    void avoidOverlap(MindMapNode *) override { calls << "overlap"; }
    // An unlikely point, so that a theme found there must have got its place from this call.
    QPointF newCentralThemeLocation(MindMap *) override { return QPointF(-500, 7); }
};

class EditingRecorder : public RecordingEditor {
public:
    MindMapNode *editedNode = nullptr;
    MindMapText *editedText = nullptr;
    QByteArray token;
    // Only notes the call and never commits the edit, so the undo step stays pending in the map
    // for the tests to see.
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
        // With an editor set, adding a topic starts an edit and delays the undo step; without one
        // the step is registered at once.
        m.map.setNodeEditor(&editor);
    }
    void TearDown() override {
        // The editor is declared after the map and so destroyed before it; the map must not be
        // left with a pointer to it.
        m.map.setNodeEditor(nullptr);
        MapLayoutServices::setInstance(nullptr);
    }
    // Relies on new topics being added at the end of the map's list.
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
    // The location is the centre: lowest bottom 40, a gap of 12 and half the new topic's height of
    // 20 give 62. The x is that of a2, which comes before the equally low a3.
    EXPECT_EQ(child->location(), QPointF(400, 40 + 12 + 10)); // top edge 12 below
    // The map found the place itself, so only the check for overlaps is asked for and not the
    // default rule.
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
    // The new child becomes the selected topic, so the selection leads to it.
    EXPECT_EQ(m.map.selectedNode()->parent(), m.b);
}

TEST_F(PlacementFixture, AutomaticBranchesAreLeftToTheLayout) {
    // Set on the parent, this also governs a1, so both a child of a and a sibling of a1 count as
    // automatically placed.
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
    // The centres lie two half heights and the gap apart: -30 + 20 + 12 = 2, which puts the new
    // top edge 12 below the bottom at -20.
    EXPECT_EQ(after->location(), QPointF(400, -30 + 20 + 12));
    EXPECT_EQ(placement.calls, QStringList{"overlap"});

    m.map.setSelectedElement(m.a2);
    m.map.insertSiblingNode();
    EXPECT_EQ(m.a->indexOfChild(newestNode()), m.a->indexOfChild(m.a2) - 1);

    // Drops what the insertion noted, so that the next check sees the calls of one command only.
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
    // A collapsed topic takes no new children, neither by rule nor at a given point.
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
        // The null focus of one case clears the selection, so nothing remains from the case
        // before.
        m.map.setSelectedElement(c.focus);
        const qsizetype before = m.map.nodes().size();
        c.run(m.map);
        EXPECT_EQ(m.map.nodes().size(), before);
        EXPECT_FALSE(m.map.hasDelayedUndoState());
        // The recorder is new for this test and no case may start an edit, so one check per case
        // is enough to name the culprit.
        EXPECT_EQ(editor.editedNode, nullptr);
    }
}

TEST_F(PlacementFixture, AtLocationCommandsAndInsertAboveLine) {
    m.map.setSelectedElement(m.a);
    // A given point is taken as it is: no rule is asked for, not even the one against overlaps.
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
    // The focus is the line and not the topic. The command works on the topic at its lower end,
    // which becomes a child of the new one.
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

    // A second map without any topic and without an editor, to see what the very first entry
    // becomes.
    MindMap empty;
    empty.newMindMap(QString(), false);
    MindMapNode *first = empty.addBrainstormNodeWithText("idea");
    // The first entry becomes the main theme at a fixed place without asking a rule, so the single
    // call noted below comes from the second one.
    EXPECT_EQ(first->location(), QPointF(400, 400));
    EXPECT_EQ(empty.mainCentralTheme(), first);
    MindMapNode *second = empty.addBrainstormNodeWithText("more");
    EXPECT_EQ(second->text(), "more");
    EXPECT_EQ(placement.calls, QStringList{"brainstorm"});
    // Brainstorm entries leave the selection alone, unlike the commands above.
    EXPECT_TRUE(empty.selection().isEmpty());
}

TEST_F(PlacementFixture, DroppedText) {
    // On empty canvas with nothing selected: a central theme at the point, plain characters only.
    m.map.setSelectedElement(nullptr);
    AttributedString formatted(QStringLiteral("plain"));
    QFont bold = StyleSheet::textFont();
    bold.setBold(true);
    // Only the first two characters are bold. A theme dropped on empty canvas loses this and keeps
    // the characters.
    formatted.setFont(bold, 0, 2);
    MindMapNode *theme = m.map.textDropped(formatted, QPointF(-900, -900), false);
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
    AttributedString mixed(QStringLiteral("x y"));
    // The whole text gets the font a sub-branch topic has, so the italic "y" is the only
    // difference left to store as formatting.
    mixed.setFont(StyleSheet::subBranchFont(), 0, 3);
    QFont italic = StyleSheet::subBranchFont();
    italic.setItalic(true);
    mixed.setFont(italic, 2, 1);
    MindMapNode *rich = m.map.textDropped(mixed, QPointF(-50, 900), false);
    EXPECT_EQ(rich->parent(), m.a);
    EXPECT_EQ(rich->location(), QPointF(-50, 900));
    EXPECT_EQ(rich->textFormat(), TextFormatRich);
    EXPECT_EQ(RichTextSpanParser::markupFilteredString(rich->text()), "x y");
    // Still the one call from the drop on b: here the drop point decides and no rule is asked for.
    EXPECT_EQ(placement.calls.size(), 1);
    EXPECT_GT(m.document.changes, 0);
}

TEST_F(PlacementFixture, LabelsAndEditing) {
    // The focus is a label and not a topic, so the new label has to go to the topic that holds it.
    MindMapText *existing = m.a->addText();
    m.map.setSelectedElement(existing);
    m.map.addText();
    ASSERT_NE(editor.editedText, nullptr);
    EXPECT_EQ(editor.editedText->container(), m.a);
    EXPECT_FALSE(editor.token.isEmpty());

    m.map.setNodeEditor(nullptr); // without an editor the step is registered at once
    // A line can hold labels too.
    m.map.setSelectedElement(m.b->parentRelation());
    m.map.addText();
    EXPECT_TRUE(m.b->parentRelation()->hasContainedElements());
    EXPECT_FALSE(m.map.hasDelayedUndoState());
}

// Uses no fixture, so no layout services are set and the map has to find a free place on its own.
TEST(AddTopicsFallback, PlacesNearTheParentWithoutLayoutLibrary) {
    SmallMap m;
    m.map.setSelectedElement(m.theme);
    m.map.addChildNode();
    MindMapNode *child = m.map.nodes().last().get();
    EXPECT_GT(child->location().x(), m.theme->location().x());
    for (const MindMapNodePtr &other : m.map.nodes()) {
        // The new topic would overlap itself, so it is left out.
        if (other.get() != child) {
            EXPECT_FALSE(other->bounds().intersects(child->bounds()));
        }
    }
}

// Dropped formatting is told against the new topic's own font: a text all in
// the bold face of a main-branch topic needs no markup there.
TEST_F(PlacementFixture, DroppedRichTextIsConvertedAgainstTheNewTopicsFont) {
    m.map.setSelectedElement(m.theme);
    QFont bold = StyleSheet::mainBranchFont();
    bold.setBold(true);
    AttributedString allBold(QStringLiteral("all bold"));
    allBold.setFont(bold, 0, allBold.length());
    MindMapNode *branch = m.map.textDropped(allBold, QPointF(-300, 500), false);
    ASSERT_EQ(branch->parent(), m.theme);
    // The rest depends on this: the new topic's own font is already bold, so bold text does not
    // differ from it and stays plain.
    ASSERT_TRUE(branch->font() && branch->font()->bold());
    EXPECT_EQ(branch->textFormat(), TextFormatPlain);
    EXPECT_EQ(branch->text(), "all bold");

    // Under a sub-branch topic (a regular face) the same text keeps its bold.
    m.map.setSelectedElement(m.a);
    MindMapNode *leaf = m.map.textDropped(allBold, QPointF(-300, 700), false);
    ASSERT_EQ(leaf->parent(), m.a);
    ASSERT_FALSE(leaf->font()->bold());
    EXPECT_EQ(leaf->textFormat(), TextFormatRich);
    EXPECT_EQ(RichTextSpanParser::markupFilteredString(leaf->text()), "all bold");
}

// A long brainstorm entry or dropped text is wrapped like a long typed text.
TEST_F(PlacementFixture, LongEntriesAndDroppedTextsGetTheDefaultWordWrap) {
    // 17 characters taken 7 times are 119, less the trimmed space 118.
    const QString entry = QStringLiteral("wrap these words ").repeated(7).trimmed(); // about 120 characters
    ASSERT_GE(entry.size(), 110);
    const struct {
        const char *name;
        std::function<MindMapNode *()> make;
    } cases[] = {
        {"brainstorm entry", [&] { return m.map.addBrainstormNodeWithText(entry); }},
        {"text dropped on empty canvas",
         [&] {
             // Nothing selected makes the dropped text a theme; in the next case b is selected and
             // becomes its parent.
             m.map.setSelectedElement(nullptr);
             m.map.textDropped(entry, QPointF(-2000, -2000));
             return m.map.selectedNode();
         }},
        {"text dropped under a topic",
         [&] {
             m.map.setSelectedElement(m.b);
             m.map.textDropped(entry, QPointF(-2000, 2000));
             return m.map.selectedNode();
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        MindMapNode *node = c.make();
        ASSERT_NE(node, nullptr);
        // Brings the elements up to date before the text and its size are read.
        m.map.validateElementStates();
        EXPECT_TRUE(node->text().contains(QLatin1Char('\n')));
        // Each break stands in place of one space, so putting the spaces back must give the entry
        // again.
        EXPECT_EQ(QString(node->text()).replace(QLatin1Char('\n'), QLatin1Char(' ')), entry);
        const double oneLine = node->calcTextSize(entry).width();
        EXPECT_LT(node->textSize().width(), oneLine / 2);
    }
}

// The edit commands open the property dialog the focused element has.
TEST_F(PlacementFixture, EditPropertiesOpensTheDialogOfTheFocusedElement) {
    ScriptedDialogs dialogs;
    // Declared after the dialogs it refers to, so it is gone before they are.
    ScopedMindMapDialogs askedHere(&m.map, &dialogs);
    MindMapText *label = m.a->addText();
    m.a1->setIsHidden(true);

    m.map.setSelectedElement(m.a1);
    m.map.editProperties();
    EXPECT_EQ(dialogs.opened, QStringList{"topic"});
    EXPECT_EQ(dialogs.openedFor, m.a1);
    EXPECT_TRUE(m.a1->isVisible()); // shown before its dialog opens

    m.map.setSelectedElement(label);
    m.map.editProperties();
    EXPECT_EQ(dialogs.opened.last(), "text");
    EXPECT_EQ(dialogs.openedFor, label);

    m.map.setSelectedElement(m.b->parentRelation());
    m.map.editProperties(); // a line has no properties dialog
    m.map.editMindMapStyle();
    // The line added nothing to the list, while the map style dialog opens whatever has the focus.
    EXPECT_EQ(dialogs.opened, QStringList({"topic", "text", "map style"}));

    // A read-only map shows a topic's note and no free text dialog.
    m.map.setReadOnly(true);
    m.map.setSelectedElement(m.b);
    m.map.editProperties();
    m.map.setSelectedElement(label);
    m.map.editProperties();
    // Without a topic nothing opens, and the call has to accept that.
    m.map.editNodeProperties(nullptr);
    EXPECT_EQ(dialogs.opened, QStringList({"topic", "text", "map style", "note"}));
    // Still b, so neither the label nor the empty call opened anything after the note.
    EXPECT_EQ(dialogs.openedFor, m.b);
}
