/*
 * Exercises structural edits of a mind map, such as removing, reconnecting, dragging, detaching
 * and reordering topics, and checks what has to follow: links, groups, selection, outline numbers,
 * pending counts and the title. Most tests start from SmallMap, whose tree is theme with children
 * a and b, and a with children a1 and a2. A recording editor or feedback delegate takes the place
 * of the view; both are locals registered by address and are unregistered at the end of the test.
 * Drag tests first take a token for a delayed undo step and pass it to the call that ends the
 * drag.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "editing_fixture.h"
#include "model/feedback_center.h"
#include "model/feedback_progress_delegate.h"
#include "model/mind_map_text.h"
#include "model/node_layout_params.h"
#include "model/topic_walk.h"
#include "platform/string_table.h"
#include "recording_editor.h"

using namespace quorvix;
using namespace quorvix::test;

namespace {
// The two lists run in parallel: each notification appends to both, so entry i of durations
// belongs to entry i of shown. The items are held by shared pointer, which keeps them readable
// after the call.
class NotificationRecorder : public FeedbackProgressDelegate {
public:
    QList<std::shared_ptr<FeedbackItem>> shown;
    QList<double> durations;
    void startProgress(double, const QString &) override {}
    void progress(double, const QString &) override {}
    void endProgress() override {}
    void showEditorNotification(const std::shared_ptr<FeedbackItem> &item, double duration) override {
        shown << item;
        durations << duration;
    }
};
} // namespace

// A second theme with a child of its own survives the removal, so the test can tell what must go
// from what must stay. References into the branch (links, group, search matches, drop target,
// rearrange marker, selection) are set up first and looked at after the removal.
TEST(Structure, RemovingMainThemeCleansLinksGroupsSelectionAndTitle) {
    SmallMap m;
    MindMap &map = m.map;
    RecordingEditor editor;
    map.setNodeEditor(&editor);
    MindMapNode *other = map.addNode(nullptr, QPointF(0, 500));
    other->setText("Other", TextFormatPlain);
    MindMapNode *otherChild = map.addNode(other, QPointF(200, 500));
    // One link has both ends in the removed branch, the other only its source. Both have to go,
    // because a link cannot stay with one end missing.
    CrossLink *inside = map.addCrossLinkFromSource(m.a1, m.b);
    CrossLink *across = map.addCrossLinkFromSource(m.a2, otherChild);
    // One member goes and one stays, so the group has to shrink to otherChild rather than vanish.
    NodeGroup *group = map.createNodeGroupLoading({m.a, otherChild});
    MindMapSearchData search("A");
    search.setScope(SearchScopeText);
    map.setSearchData(&search);
    ASSERT_FALSE(map.searchMatches().isEmpty());
    map.setDropTarget(m.a2);
    map.rearrangeMarker().setRefNode(m.a);
    ASSERT_EQ(map.mainCentralTheme(), m.theme);
    map.setSelectedElement(m.theme);
    // Drops the calls recorded so far, so that the count of selection calls below covers the
    // removal alone.
    editor.clear();
    int titles = 0;
    const auto token = NotificationCenter::defaultCenter().addObserver(
        MindMapTitleChangedNotification, &map, [&](const Notification &) { ++titles; });

    // The weak pointer only watches: it expires once the last owner lets go of a1. The two shared
    // pointers do the opposite and keep the links alive after the map drops them, so that inside
    // and across can still be read below.
    const std::weak_ptr<MindMapElement> watchA1 = m.a1->shared_from_this();
    const MindMapElementPtr heldInside = inside->shared_from_this();
    const MindMapElementPtr heldAcross = across->shared_from_this();
    map.removeMindMapNode(m.theme);

    EXPECT_EQ(map.nodes().size(), 2);
    EXPECT_EQ(map.centralThemes().size(), 1);
    EXPECT_TRUE(map.crossLinks().isEmpty());
    EXPECT_EQ(inside->sourceNode(), nullptr);
    EXPECT_EQ(across->targetNode(), nullptr);
    EXPECT_EQ(group->nodes(), QList<MindMapNode *>{otherChild});
    EXPECT_TRUE(map.searchMatches().isEmpty());
    EXPECT_EQ(map.dropTarget(), nullptr);
    EXPECT_EQ(map.rearrangeMarker().refNode(), nullptr);
    EXPECT_TRUE(map.selection().isEmpty());
    EXPECT_EQ(map.mainCentralTheme(), other);
    EXPECT_EQ(map.title(), "Other");
    EXPECT_EQ(titles, 1);           // once, at the end of the batch
    EXPECT_TRUE(watchA1.expired()); // nothing keeps the removed topics
    EXPECT_EQ(editor.calls.count("selection"), 1);
    // The first call takes the group's last member away and the second passes null. No expectation
    // follows, so all that is asked of them is to return normally.
    map.removeMindMapNode(other->childAtIndex(0));
    map.removeMindMapNode(nullptr);
    NotificationCenter::defaultCenter().removeObserver(token);
    map.setNodeEditor(nullptr);
}

TEST(Structure, RemovalSelectionRules) {
    SmallMap m;
    MindMap &map = m.map;
    // The focused parent line: the parent gets the selection.
    map.setSelectedElement(m.a1->parentRelation());
    map.removeMindMapNode(m.a1);
    EXPECT_EQ(map.selectedNode(), m.a);
    EXPECT_EQ(m.a->childCount(), 1);

    // A selected topic that is not focused leaves; the focus stays.
    map.setSelectedElement(m.b);
    map.toggleSelection(m.a2, false);
    map.removeMindMapNode(m.a2);
    EXPECT_EQ(map.selection().size(), 1);
    EXPECT_EQ(map.selectedNode(), m.b);

    // Texts of a removed topic leave the selection; a line of a removed topic too.
    MindMapText *label = m.b->addText();
    MindMapNode *c = map.addNode(m.a, QPointF(400, 0));
    MindMapNode *d = map.addNode(m.a, QPointF(400, 60));
    map.setSelectedElement(c->parentRelation());
    map.toggleSelection(d->parentRelation(), false);
    map.removeMindMapNode(d);
    EXPECT_EQ(map.selection().size(), 1);
    map.setSelectedElement(label);
    // Here the focused element is a text inside the removed topic. Unlike the focused parent line
    // above, it does not pass the selection on to the parent.
    map.removeMindMapNode(m.b);
    EXPECT_TRUE(map.selection().isEmpty());

    // A focused cross link whose source leaves with the branch does not select it.
    MindMapNode *e = map.addNode(c, QPointF(600, 0));
    CrossLink *link = map.addCrossLinkFromSource(e, m.theme);
    map.setSelectedElement(link);
    map.removeMindMapNode(c);
    EXPECT_TRUE(map.selection().isEmpty());
    EXPECT_TRUE(map.crossLinks().isEmpty());
    for (const MindMapNodePtr &node : map.nodes())
        EXPECT_NE(node.get(), e);
}

TEST(Structure, RemoveChildNodesAndParentRelationAndContained) {
    SmallMap m;
    MindMap &map = m.map;
    // Hidden on purpose: the selected a2 is removed, the selection falls back to a, and a has to
    // be showing by then.
    m.a->setIsHidden(true);
    map.setSelectedElement(m.a2);
    map.removeChildNodes(m.a);
    EXPECT_EQ(m.a->childCount(), 0);
    EXPECT_EQ(map.nodes().size(), 3);
    EXPECT_EQ(map.selectedNode(), m.a);
    EXPECT_FALSE(m.a->isHidden());

    map.setSelectedElement(m.a->parentRelation());
    map.removeParentRelation(m.a->parentRelation());
    EXPECT_EQ(m.a->parent(), nullptr);
    EXPECT_EQ(map.centralThemes().size(), 2);
    EXPECT_EQ(map.selectedNode(), m.a);

    MindMapText *label = m.b->addText();
    map.setSelectedElement(label);
    map.removeContainedElement(label);
    EXPECT_EQ(map.selectedNode(), m.b);
    EXPECT_FALSE(m.b->hasContainedElements());
}

TEST(Structure, ReconnectMovesAmongChildrenAndThemes) {
    SmallMap m;
    MindMap &map = m.map;
    MindMapNode *a3 = map.addNode(m.a, QPointF(400, 90));
    MindMapNode *a4 = map.addNode(m.a, QPointF(400, 150));
    // Index 1 to index 3 ends at 2; to index 0 ends at 0.
    EXPECT_TRUE(map.reconnectNode(m.a2, m.a, 3));
    // The target index is counted while the topic is still in place. Among a1, a2, a3, a4 index 3
    // is the place before a4; taking a2 out of 1 shifts that place down to 2. A move towards the
    // front has no such shift, so 0 stays 0.
    EXPECT_EQ(m.a->indexOfChild(m.a2), 2);
    EXPECT_TRUE(map.reconnectNode(m.a2, m.a, 0));
    EXPECT_EQ(m.a->indexOfChild(m.a2), 0);
    EXPECT_GT(m.document.changes, 0);

    EXPECT_FALSE(map.reconnectNode(m.a, m.a1, 0)); // into its own branch
    EXPECT_FALSE(map.reconnectNode(nullptr, m.a, 0));

    // A cross-linked topic moved under its partner loses the link.
    map.addCrossLinkFromSource(a4, m.b);
    EXPECT_TRUE(map.reconnectNode(a4, m.b, 0));
    EXPECT_TRUE(map.crossLinks().isEmpty());

    // Detaching makes a theme; the main theme moved under another topic hands over.
    EXPECT_TRUE(map.reconnectNode(a3, nullptr, 0));
    // The index counts among the themes here, so 0 puts a3 first. Being first does not make it the
    // main theme: m.theme keeps that role until it is moved under a3.
    EXPECT_EQ(map.centralThemes().first().get(), a3);
    EXPECT_EQ(map.mainCentralTheme(), m.theme);
    EXPECT_TRUE(map.reconnectNode(m.theme, a3, 0));
    EXPECT_EQ(map.centralThemes().size(), 1);
    EXPECT_EQ(map.mainCentralTheme(), a3);
}

TEST(Structure, TopicDragsReparentAndReportRestrictedMoves) {
    SmallMap m;
    MindMap &map = m.map;
    NotificationRecorder recorder;
    // The center is reached through a static accessor, so a delegate left behind would outlast
    // this test and point at a dead local.
    FeedbackCenter::feedbackCenter().setDelegate(&recorder);

    // Dropping on the own parent or into the own branch is refused.
    EXPECT_EQ(map.canDragChangeNodeParent(m.a1, {m.a1}, m.a->location()), nullptr);
    // The answer is the topic that would become the parent, or null when the drop changes nothing
    // or would put a topic below itself.
    EXPECT_EQ(map.canDragChangeNodeParent(m.a, {m.a}, m.a1->location()), nullptr);
    EXPECT_EQ(map.canDragChangeNodeParent(m.a1, {m.a1}, m.b->location()), m.b);

    QByteArray token = map.prepareDelayedUndoableOperation("undoable_op_move");
    map.addCrossLinkFromSource(m.a1, m.b);
    m.b->setCollapsed(true); // no children: stays expanded
    map.nodeDragEnded(m.b, {m.a1}, false, token);
    EXPECT_EQ(m.a1->parent(), m.b);
    EXPECT_TRUE(map.crossLinks().isEmpty());
    EXPECT_FALSE(map.hasDelayedUndoState());

    // A free move inside an automatically laid-out branch is reported, naming its root.
    m.theme->setText(QString(60, QChar('x')) + "\nend", TextFormatPlain);
    // The layout is set on the theme, not on a or a2, so the report has to look up the tree from
    // the dragged topic to find the one to name.
    m.theme->setLayout(LayoutTopDown, 0, 0);
    token = map.prepareDelayedUndoableOperation("undoable_op_move");
    map.nodeDragEnded(nullptr, {m.a2}, false, token);
    ASSERT_EQ(recorder.shown.size(), 1);
    EXPECT_EQ(recorder.durations.first(), 3.0);
    EXPECT_EQ(recorder.shown.first()->title(), localizedString("editor_auto_layout_restricted_move_title"));
    // The name is shortened: of a first line of 60 characters 50 remain, followed by an ellipsis,
    // and the second line is left out.
    EXPECT_TRUE(recorder.shown.first()->message().endsWith("\n\n" + QString(50, QChar('x')) + QChar(0x2026)));
    FeedbackCenter::feedbackCenter().setDelegate(nullptr);
}

TEST(Structure, RearrangeDropAndContainedElementDrops) {
    SmallMap m;
    MindMap &map = m.map;
    MindMapNode *a3 = map.addNode(m.a, QPointF(400, 90));
    // Without a placed marker nothing happens, and the pending step stays.
    QByteArray token = map.prepareDelayedUndoableOperation("undoable_op_move");
    map.rearrangeNodeDragEnded({m.b}, token, QPointF());
    EXPECT_EQ(m.b->parent(), m.theme);
    EXPECT_TRUE(map.hasDelayedUndoState());

    struct Case {
        int info;
        qint64 index;
        qsizetype expected;
    };
    // Before each drop a has the children a1, a2, a3. With info 0 the marker's index 1 is used as
    // it is. With info 1 the index 2 is passed over and the topic lands in front, at 0. With info
    // 3 the index 0 is passed over and the topic lands behind the three, at 3.
    for (const Case &c : {Case{0, 1, 1}, Case{1, 2, 0}, Case{3, 0, 3}}) {
        SCOPED_TRACE(c.info);
        // Each round starts with a fresh theme, so the drop also has to take it off the list of
        // themes. Removing it at the end gives the next round the same three children.
        MindMapNode *moved = map.addNode(nullptr, QPointF(0, 300));
        map.rearrangeMarker().setRefNode(m.a);
        map.rearrangeMarker().setIndex(c.index);
        map.rearrangeMarker().setInfo(c.info);
        token = map.prepareDelayedUndoableOperation("undoable_op_move");
        map.rearrangeNodeDragEnded({moved}, token, QPointF());
        EXPECT_EQ(moved->parent(), m.a);
        EXPECT_EQ(m.a->indexOfChild(moved), c.expected);
        EXPECT_EQ(map.indexOfCentralTheme(moved), -1);
        map.removeMindMapNode(moved);
    }
    Q_UNUSED(a3);

    // Free texts dropped on another topic move; without a target the step keeps its name.
    MindMapText *label = m.a->addText();
    label->setSize(QSizeF(10, 10));
    EXPECT_EQ(map.canDragChangeContainmentParent(label, m.b->location()), m.b);
    EXPECT_EQ(map.canDragChangeContainmentParent(label, m.a->location()), nullptr);
    token = map.prepareDelayedUndoableOperation("undoable_op_move");
    map.containedElementDragEnded(m.b, {label}, token);
    EXPECT_EQ(label->container(), m.b);
    EXPECT_FALSE(map.hasDelayedUndoState());
}

TEST(Structure, RevealAndCollections) {
    SmallMap m;
    MindMap &map = m.map;
    m.a->setCollapsed(true);
    m.a->setIsHidden(true);
    MindMapText *onLine = m.a1->parentRelation()->addText();
    map.forceElementVisible(onLine);
    EXPECT_TRUE(m.a1->isVisible());
    EXPECT_FALSE(m.a->collapsed());

    QList<MindMapNode *> ordered;
    map.collectHierarchicallyOrderedNodes(ordered);
    EXPECT_EQ(ordered, (QList<MindMapNode *>{m.theme, m.a, m.a1, m.a2, m.b}));
    map.addMindMapNodeAsChild(nullptr, QPointF());
    EXPECT_EQ(map.centralThemes().size(), 1); // the factory leaves themes to its callers
    map.rethinkCentralThemes();
    EXPECT_EQ(map.centralThemes().size(), 2);
}

// A topic that becomes a central theme renumbers its whole branch, however it
// got there.
TEST(Structure, OutlineNumbersFollowATopicThatBecomesACentralTheme) {
    const struct {
        const char *name;
        std::function<void(SmallMap &)> detach;
    } cases[] = {
        {"its parent line deleted", [](SmallMap &m) { m.map.removeParentRelation(m.a->parentRelation()); }},
        {"reconnected to no parent", [](SmallMap &m) { m.map.reconnectNode(m.a, nullptr, 1); }},
        {"its central theme deleted alone",
         [](SmallMap &m) {
             // deleteAlt works on the selection, so the theme has to be selected first. It removes
             // the theme alone and its children stay in the map.
             m.map.setSelectedElement(m.theme);
             m.map.deleteAlt();
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        SmallMap m;
        MindMapNode *other = m.map.addNode(nullptr, QPointF(0, 400));
        other->setText("S", TextFormatPlain);
        m.map.setAutoNumberStyle(AutoNumberInside);
        m.map.validateElementStates();
        ASSERT_EQ(m.a1->validatedAutoNumberPath(), "1.1.1");
        c.detach(m);
        m.map.validateElementStates();
        ASSERT_EQ(m.a->parent(), nullptr);
        // The number a gets as a theme is not prescribed, only that it has no dot. Its children
        // must continue it: were it 2, a1 would be 2.1 and a2 would be 2.2.
        const QString theme = m.a->autoNumberPath();
        EXPECT_FALSE(theme.contains(QLatin1Char('.'))) << theme.toStdString();
        EXPECT_EQ(m.a1->autoNumberPath(), theme + ".1");
        EXPECT_EQ(m.a2->autoNumberPath(), theme + ".2");
    }
}

// The map counts its topics whose derived state waits for validation, so that a validation after
// a new leaf need not look at every topic to know that nothing else is due.
TEST(Structure, ThePendingTopicCountFollowsEveryChange) {
    SmallMap m;
    MindMap &map = m.map;
    auto pendingByLook = [&] {
        qsizetype pending = 0;
        for (const MindMapNodePtr &node : map.nodes())
            pending += node->needsValidation();
        return pending;
    };
    map.validateElementStates();
    ASSERT_EQ(map.pendingTopicCount(), 0);
    // The steps share one map and run in this order. a2 is moved under b before the branch of a is
    // removed, so it survives that removal.
    const std::vector<std::pair<const char *, std::function<void()>>> steps{
        {"a new leaf", [&] { map.addMindMapNodeAsChild(m.a1, QPointF(600, -30)); }},
        {"a new text", [&] { m.b->setText("Bee", TextFormatPlain); }},
        {"a move", [&] { m.a2->setLocation(QPointF(420, 60)); }},
        {"a renumbered branch", [&] { map.reconnectNode(m.a2, m.b, 0); }},
        {"a new central theme", [&] { map.addMindMapNodeAsChild(nullptr, QPointF(0, 600)); }},
        {"a removed pending branch",
         [&] {
             // a1 is made pending just before its branch goes. A counter that did not give it up
             // would stay above the number found by looking.
             m.a1->setText("Changed", TextFormatPlain);
             map.removeMindMapNode(m.a);
         }},
        {"a loaded topic", [&] { map.addNode(m.theme, QPointF(200, 300), true)->loaded(); }},
    };
    for (const auto &[name, step] : steps) {
        step();
        EXPECT_EQ(map.pendingTopicCount(), pendingByLook()) << name;
        map.validateElementStates();
        EXPECT_EQ(map.pendingTopicCount(), 0) << name;
        EXPECT_EQ(pendingByLook(), 0) << name;
    }
}

// A topic moved among its siblings (the outliner's Move Up and Move Down) asks for a layout of
// the map and tells the view to draw again, as any other change of the tree does.
TEST(Structure, ReorderedSiblingsAreLaidOutAndRedrawn) {
    SmallMap m;
    m.map.validateElementStates();
    ASSERT_FALSE(m.map.needsLayout());
    RecordingEditor editor;
    m.map.setNodeEditor(&editor);
    editor.clear();

    ASSERT_TRUE(m.map.reconnectNode(m.a1, m.a, 2)); // move down
    EXPECT_EQ(m.a->indexOfChild(m.a1), 1);
    EXPECT_TRUE(m.map.needsLayout());
    EXPECT_TRUE(editor.calls.contains("changed"));
    m.map.setNodeEditor(nullptr);
}

TEST(TopicWalk, VisitsEachTopicOnceInOrderWhateverTheLengthAndStart) {
    // Lists shorter and longer than the walk looks ahead, from the start or a later topic,
    // forwards and backwards: each topic from the start on is visited once, in order.
    MindMap map;
    map.newMindMap(QString(), false);
    QList<MindMapNodePtr> all;
    for (int i = 0; i < 21; ++i)
        all.append(map.addNode(nullptr, QPointF(i * 100, 0))->sharedNode());
    // Lengths 0 and 1 end before the start 2, where nothing may be visited. With length 3 from 2
    // only topic 2 is visited; with length 8 from 2 backwards the order is 7 down to 2.
    for (const qsizetype length : {0, 1, 3, 8, 9, 21})
        for (const qsizetype from : {0, 2})
            for (const bool backwards : {false, true}) {
                SCOPED_TRACE(QString("%1 topics from %2%3")
                                 .arg(length)
                                 .arg(from)
                                 .arg(backwards ? " backwards" : "")
                                 .toStdString());
                const QList<MindMapNodePtr> topics = all.mid(0, length);
                QList<MindMapNode *> expected;
                for (qsizetype i = from; i < length; ++i)
                    expected.append(topics.at(i).get());
                if (backwards)
                    std::reverse(expected.begin(), expected.end());
                QList<MindMapNode *> visited;
                visitTopicsAhead<TopicWalkReads::TopicAndLine>(
                    topics, from, [&visited](MindMapNode *node) { visited.append(node); }, backwards);
                EXPECT_EQ(visited, expected);
            }
}
