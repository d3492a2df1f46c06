/*
 * Exercises the map's selection and its hit tests on a small tree: a theme with the branches a and
 * b, and topics under a. The selection is an ordered list with the focused element in front, and
 * apart from lines it holds one kind of element at a time. Selection changes reach an editor and a
 * panel as recorded calls, so the tests check both the resulting list and how often it was
 * announced. Those recorders are local to a test and die before the map, so each test that
 * installs one removes it at its end.
 */
#include <gtest/gtest.h>

#include "editing_fixture.h"
#include "model/mind_map_image.h"
#include "model/mind_map_text.h"
#include "recording_editor.h"

using namespace quorvix;
using namespace quorvix::test;

TEST(Selection, TogglingKeepsOneKindExceptLinesAndFocusOrder) {
    SmallMap m;
    MindMap &map = m.map;
    CrossLink *link = map.addCrossLinkFromSource(m.a1, m.b);
    MindMapText *label = m.a->addText();

    map.setSelectedElement(m.a);
    map.toggleSelection(m.b, true); // focused: in front
    // Without focus the element joins at the end, so the list is now b, a, a1.
    map.toggleSelection(m.a1, false);
    ASSERT_EQ(map.selection().size(), 3);
    EXPECT_EQ(map.selectedNode(), m.b);
    EXPECT_EQ(map.selection(ElementTypeNode).size(), 3);

    // A text replaces a selection of topics.
    map.toggleSelection(label, false);
    EXPECT_EQ(map.selection().size(), 1);
    EXPECT_EQ(map.selectedTextElement(), label);
    EXPECT_EQ(map.selectedContainedElement(), label);
    EXPECT_FALSE(m.a->isSelected());

    // Parent relations and cross links mix.
    map.setSelectedElement(m.a1->parentRelation());
    map.toggleSelection(link, false);
    EXPECT_EQ(map.selection().size(), 2);
    EXPECT_EQ(map.selection(ElementTypeParentRelation | ElementTypeCrossLink).size(), 2);
    // The filtered list is all or nothing: it is returned only if the mask covers each selected
    // element. One link is selected, but the parent line beside it is outside the mask.
    EXPECT_TRUE(map.selection(ElementTypeCrossLink).isEmpty()); // never a partial list
    EXPECT_TRUE(map.selectionContains(ElementTypeCrossLink));
    EXPECT_EQ(map.selectedRelation(), m.a1->parentRelation());
    // The single-element getters look at the focused element, which is the parent line and not the
    // link.
    EXPECT_EQ(map.selectedCrossLink(), nullptr);

    // Toggling a selected element off with focus does not move the focus.
    map.toggleSelection(link, true);
    EXPECT_EQ(map.selection().size(), 1);
    EXPECT_FALSE(link->isSelected());

    // Topic plus text under masks 1 and 17.
    map.setSelectedElement(m.a);
    map.selectContainedElements(m.a, ElementTypeText); // same-kind rule: text replaces topics
    // Selects the label outright, so the two checks below do not depend on what the call before
    // left selected.
    map.setSelectedElement(label);
    // The mask for topics alone does not cover the label; the mask for topics and texts together
    // does.
    EXPECT_TRUE(map.selection(ElementTypeNode).isEmpty());
    EXPECT_EQ(map.selection(ElementTypeNode | ElementTypeText).size(), 1);
}

TEST(Selection, FocusForceSingleAndSignals) {
    SmallMap m;
    MindMap &map = m.map;
    RecordingEditor editor;
    RecordingPanel panel;
    map.setNodeEditor(&editor);
    map.setModelessEditor(&panel);

    map.setSelectedElement(m.a);
    EXPECT_EQ(editor.calls, QStringList{"selection"});
    EXPECT_EQ(panel.calls, (QStringList{"before", "after"}));
    editor.clear();
    panel.calls.clear();
    map.setSelectedElement(m.a); // already the only, focused one
    map.setSelectedElement(nullptr);
    map.setSelectedElement(nullptr); // nothing to clear
    map.toggleSelection(nullptr, true);
    // Of the four calls since the log was emptied only one changes anything: the first null, which
    // deselects a.
    EXPECT_EQ(editor.calls.size(), 1);

    map.setSelectedElement(m.a);
    map.toggleSelection(m.b, false);
    map.toggleSelection(m.a1, false);
    // The list was a, b, a1. Focusing moves a1 to the front and keeps the others in order, which
    // leaves a at index 1.
    map.focusSelectedElement(m.a1);
    EXPECT_EQ(map.selectedNode(), m.a1);
    EXPECT_EQ(map.selection().at(1).get(), m.a);
    map.focusSelectedElement(m.theme); // not selected: becomes the only one
    EXPECT_EQ(map.selection().size(), 1);

    map.toggleSelection(m.a, false);
    editor.clear();
    // The focused theme is kept and a, which was added behind it, is deselected. The editor hears
    // of it once.
    map.forceSingleSelection();
    EXPECT_EQ(map.selection().size(), 1);
    EXPECT_FALSE(m.a->isSelected());
    EXPECT_EQ(editor.calls, QStringList{"selection"});
    editor.clear();
    map.forceSingleSelection(); // one element: no signal
    EXPECT_TRUE(editor.calls.isEmpty());

    // dropSelection forgets without deselecting or signalling.
    panel.calls.clear();
    // The list is emptied, but the theme keeps its selected flag. The panel gets a call of its own
    // for this, and the editor gets none.
    map.dropSelection();
    EXPECT_TRUE(map.selection().isEmpty());
    EXPECT_TRUE(m.theme->isSelected());
    EXPECT_EQ(panel.calls, QStringList{"drop"});
    EXPECT_TRUE(editor.calls.isEmpty());
    map.setNodeEditor(nullptr);
    map.setModelessEditor(nullptr);
}

TEST(Selection, RootNodesSkipSelectedAncestorsAndSortSiblings) {
    SmallMap m;
    MindMap &map = m.map;
    MindMapNode *a3 = map.addNode(m.a, QPointF(400, 90));
    // The siblings are selected in reverse, a3 then a2 then a1, to show that the result follows
    // their order under the parent.
    map.setSelectedElement(a3);
    map.toggleSelection(m.a2, false);
    map.toggleSelection(m.a1, false);
    EXPECT_EQ(map.getSelectedRootNodes(), (QList<MindMapNode *>{m.a1, m.a2, a3}));

    map.setSelectedElement(m.b);
    map.toggleSelection(m.a1, false); // different parents: selection order
    // The theme is an ancestor of both b and a1, so it alone remains, although it was selected
    // last.
    map.toggleSelection(m.theme, false);
    EXPECT_EQ(map.getSelectedRootNodes(), QList<MindMapNode *>{m.theme});

    map.setSelectedElement(m.a1->parentRelation());
    // With a line selected there are no topics to take roots from.
    EXPECT_TRUE(map.getSelectedRootNodes().isEmpty());
}

TEST(Selection, SelectAllByKind) {
    SmallMap m;
    MindMap &map = m.map;
    CrossLink *link = map.addCrossLinkFromSource(m.a1, m.b);
    MindMapText *onTopic = m.a->addText();
    MindMapText *onLine = m.a->parentRelation()->addText();
    MindMapText *onLink = link->addText();
    m.a->addCustomImage("img", "");
    m.a->parentRelation()->addCustomImage("lineimg", "");
    m.a2->setCollapsed(true);
    m.b->setIsHidden(true); // hidden topics are included

    map.selectAll(ElementTypeNode);
    EXPECT_EQ(map.selection().size(), 5);
    EXPECT_EQ(map.selectedNode(), m.theme);

    map.selectAll(ElementTypeParentRelation);
    // The theme has no line to a parent, so five topics give four lines. Asking for parent
    // relations brings the cross link along, at the end.
    ASSERT_EQ(map.selection().size(), 5); // four parent lines and the cross link
    EXPECT_EQ(map.selectedElement(), m.a->parentRelation());
    EXPECT_EQ(map.selection().last().get(), link);

    map.selectAll(ElementTypeImage);
    // Images and texts differ here: an image on a line is left out, while the texts on a line and
    // on a link are included below.
    ASSERT_EQ(map.selection().size(), 1); // not the one on the line
    EXPECT_EQ(map.selectedImage()->imageHash(), "img");

    map.selectAll(ElementTypeText);
    ASSERT_EQ(map.selection().size(), 3);
    EXPECT_EQ(map.selection().at(0).get(), onTopic);
    EXPECT_EQ(map.selection().at(1).get(), onLine);
    EXPECT_EQ(map.selection().at(2).get(), onLink);

    // Finding nothing still replaces the selection, so the three texts selected before are gone.
    map.selectAll(ElementTypeGroup);
    EXPECT_TRUE(map.selection().isEmpty());
}

TEST(Selection, ExcludeHiddenAndSearchMatches) {
    SmallMap m;
    MindMap &map = m.map;
    map.setSelectedElement(m.a);
    map.toggleSelection(m.a1, false);
    map.toggleSelection(m.b, false);
    // Only a1 lies under the collapsed topic; a itself stays visible and selected, as does b, so
    // two of three remain.
    m.a->setCollapsed(true); // hides a1
    map.excludeHiddenElementsFromSelection();
    EXPECT_EQ(map.selection().size(), 2);
    EXPECT_FALSE(m.a1->isSelected());

    MindMapSearchData search("B");
    search.setScope(SearchScopeText);
    map.setSearchData(&search);
    // The matches replace the selection of a and b, so only b is left.
    map.selectSearchMatches();
    EXPECT_EQ(map.selection().size(), 1);
    EXPECT_EQ(map.selectedNode(), m.b);
}

TEST(Selection, GuidLookupsAndSelectingRevealsAndScrolls) {
    SmallMap m;
    MindMap &map = m.map;
    RecordingEditor editor;
    map.setNodeEditor(&editor);
    MindMapText *lineText = m.a1->parentRelation()->addText();
    CrossLink *link = map.addCrossLinkFromSource(m.a1, m.b);
    const QString textGuid = lineText->guid();
    const QString linkGuid = link->guid();
    const QString topicGuid = m.a1->guid();
    // Remembered before the lookups, because passing over a2 while comparing must not create a
    // GUID for it.
    const bool hadGuid = m.a2->hasGuid();

    EXPECT_EQ(map.elementWithGuid(textGuid), lineText);
    EXPECT_EQ(map.elementWithGuid(linkGuid), link);
    EXPECT_EQ(map.elementWithGuid(""), nullptr);
    EXPECT_EQ(map.elementWithGuid("nothing-like-this"), nullptr);
    EXPECT_EQ(m.a2->hasGuid(), hadGuid); // lookups give no GUIDs
    EXPECT_EQ(map.nodeWithGuid(topicGuid), m.a1);

    // The way to a1 is blocked twice: its parent is hidden and the theme is collapsed. Selecting
    // by GUID has to undo both before a1 can be seen.
    m.a->setIsHidden(true);
    m.theme->setCollapsed(true);
    editor.clear();
    EXPECT_EQ(map.selectElementWithGuid(topicGuid), m.a1);
    EXPECT_FALSE(m.theme->collapsed());
    EXPECT_FALSE(m.a->isHidden());
    EXPECT_TRUE(m.a1->isVisible());
    // Scrolling has to be the last call, after the topic has been revealed.
    EXPECT_EQ(editor.calls.last(), "scroll");
    EXPECT_EQ(map.selectedElementGuid(), topicGuid);
    map.setNodeEditor(nullptr);
}

TEST(Selection, DropTargetFlagsAndRepaints) {
    SmallMap m;
    RecordingEditor editor;
    m.map.setNodeEditor(&editor);
    m.map.setDropTarget(m.a);
    EXPECT_TRUE(m.a->isDropTarget());
    m.map.setDropTarget(m.b);
    EXPECT_FALSE(m.a->isDropTarget());
    EXPECT_TRUE(m.b->isDropTarget());
    // Setting the same target again is silent, so the four calls from here back to the first, and
    // the final null, make only three repaints.
    m.map.setDropTarget(m.b);
    m.map.setDropTarget(nullptr);
    EXPECT_FALSE(m.b->isDropTarget());
    EXPECT_EQ(editor.calls, (QStringList{"changed", "changed", "changed"}));
    m.map.setNodeEditor(nullptr);
}

TEST(HitTest, TopicsContainedElementsLinesMarkersAndGroups) {
    SmallMap m;
    MindMap &map = m.map;
    // Topics: the child before its parent; the skipped topic's children still count.
    MindMapNode *over = map.addNode(m.a, QPointF(200, 0)); // lies on top of a
    EXPECT_EQ(map.hitTestNodes(QPointF(200, 0), nullptr), over);
    // The second argument names a topic to pass over, so the search finds what lies beneath it.
    // Skipping a, in the next check, does not skip its child.
    EXPECT_EQ(map.hitTestNodes(QPointF(200, 0), over), m.a);
    EXPECT_EQ(map.hitTestNodes(QPointF(200, 0), m.a), over);
    EXPECT_EQ(map.hitTestNodes(QPointF(1000, 1000), nullptr), nullptr);

    // A later central theme is on top.
    MindMapNode *second = map.addNode(nullptr, QPointF(0, 0));
    EXPECT_EQ(map.hitTestNodes(QPointF(0, 0), nullptr), second);

    // Contained elements only when asked for; then before their topic.
    MindMapText *label = m.b->addText();
    // Size and place are set by hand so that the label covers the location of b without a layout.
    label->setSize(QSizeF(40, 20));
    label->setAbsLocation(m.b->location());
    EXPECT_EQ(map.hitTestNodes(m.b->location(), nullptr, true), label);
    EXPECT_EQ(map.hitTestNodes(m.b->location(), nullptr), m.b);

    // Hidden topics are never hit.
    m.b->setIsHidden(true);
    EXPECT_EQ(map.hitTestNodes(QPointF(200, 100), nullptr), nullptr);
    // Shown again because the cross link and the groups below need b.
    m.b->setIsHidden(false);

    // Lines: cross links first, a text on a line before the line.
    CrossLink *link = map.addCrossLinkFromSource(m.a2, m.b); // (400,30) -> (200,100)
    // (300, 65) is the midpoint between (400, 30) and (200, 100).
    EXPECT_EQ(map.hitTestRelations(QPointF(300, 65)), link);
    EXPECT_EQ(map.hitTestRelations(QPointF(100, 0)), m.a->parentRelation());
    EXPECT_EQ(map.hitTestRelations(QPointF(100, 40)), nullptr);
    MindMapText *lineText = m.a->parentRelation()->addText();
    lineText->setSize(QSizeF(20, 20));
    lineText->setAbsLocation(QPointF(100, 0));
    EXPECT_EQ(map.hitTestRelations(QPointF(100, 0)), lineText);

    // Markers: a collapsed topic's marker, not while selected; a hidden topic's unhide marker.
    m.a->setCollapsed(true);
    const QPointF marker = m.a->getCollapseMarkerBounds().center();
    EXPECT_EQ(marker, QPointF(200 - 58, 0)); // on the side of the parent
    EXPECT_EQ(map.hitTestMarkerTools(marker), m.a);
    map.setSelectedElement(m.a);
    EXPECT_EQ(map.hitTestMarkerTools(marker), nullptr);
    // Expanded first, so that a1 is hidden by its own flag and not by a collapsed parent.
    m.a->setCollapsed(false);
    m.a1->setIsHidden(true);
    EXPECT_EQ(map.hitTestMarkerTools(m.a1->getUnhideMarkerBounds().center()), m.a1);

    // Group borders: the last one is on top; an empty one is never hit.
    NodeGroup *lower = map.createNodeGroupLoading({m.a, m.b});
    NodeGroup *upper = map.createNodeGroupLoading({m.b});
    map.updateNodeGroups();
    EXPECT_EQ(map.hitTestNodeGroups(QPointF(200, 100)), upper);
    EXPECT_EQ(map.hitTestNodeGroups(QPointF(200, 0)), lower);
    // Without b the upper group is empty and the lower one holds just a, so after the groups are
    // updated nothing is left at (200, 100).
    map.removeMindMapNode(m.b);
    map.updateNodeGroups();
    EXPECT_EQ(map.hitTestNodeGroups(QPointF(200, 100)), nullptr);
}
