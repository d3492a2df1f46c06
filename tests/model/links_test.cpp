/*
 * Exercises a map's cross links and group borders on a small ready-made map whose topics are
 * reached by name. The link tests set the checked way in, addCrossLinkFromSource, which refuses
 * unsuitable pairs, against internalAddCrossLinkFromSource, which takes them and leaves the
 * sorting out to checkCrossLinksIntegrity. Results are read back from the map's lists, the focus
 * and the document's change counter, while a recording editor, scripted dialogs and a feedback
 * delegate take the place of the user interface. The group border test is one long sequence in
 * which the steps build on the state left by earlier ones, so they cannot be reordered freely.
 */
#include <gtest/gtest.h>

#include "editing_fixture.h"
#include "model/feedback_center.h"
#include "model/feedback_progress_delegate.h"
#include "platform/string_table.h"
#include "recording_editor.h"
#include "support/test_dialogs.h"

using namespace quorvix;
using namespace quorvix::test;

TEST(CrossLinks, WhenALinkMayExist) {
    SmallMap m;
    MindMap &map = m.map;
    struct Case {
        const char *name;
        MindMapNode *source, *target;
        bool allowed;
    };
    // The two "existing" rows need this link in place. It also makes the list start at one entry.
    ASSERT_NE(map.addCrossLinkFromSource(m.a1, m.b), nullptr);
    const QList<Case> cases = {
        {"itself", m.a, m.a, false},
        {"child", m.a, m.a1, false},
        {"parent", m.a1, m.a, false},
        {"existing", m.a1, m.b, false},
        {"existing reversed", m.b, m.a1, false},
        {"missing end", m.a, nullptr, false},
        {"cousins", m.a2, m.b, true},
        {"grandchild", m.theme, m.a1, true},
    };
    // The rows share one map, so an accepted link stays for the rows after it: the refused rows
    // leave the count at 1, a2 to b raises it to 2 and theme to a1 to 3. A new row must not reuse
    // an accepted pair in either direction.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(map.canCreateCrossLinkFromSource(c.source, c.target), c.allowed);
        const qsizetype before = map.crossLinks().size();
        EXPECT_EQ(map.addCrossLinkFromSource(c.source, c.target) != nullptr, c.allowed);
        EXPECT_EQ(map.crossLinks().size(), before + (c.allowed ? 1 : 0));
    }
}

TEST(CrossLinks, HierarchyStyleForSiblingsChild) {
    SmallMap m;
    // b is a sibling of a1's parent, which gives the link the hierarchy style; a1 and a2 share a
    // parent, which does not.
    CrossLink *toNephew = m.map.addCrossLinkFromSource(m.b, m.a1);
    CrossLink *toSibling = m.map.addCrossLinkFromSource(m.a1, m.a2);
    EXPECT_TRUE(toNephew->asHierarchy());
    EXPECT_FALSE(toSibling->asHierarchy());
}

TEST(CrossLinks, AddingAlwaysMarksTheMapChanged) {
    // Whatever has the focus, a new link is never left unsaved.
    struct Case {
        const char *name;
        bool selectLine;
    };
    for (const Case &c : {Case{"topic focused", false}, Case{"line focused", true}}) {
        SCOPED_TRACE(c.name);
        // Each case needs a fresh map: the counter has to start at zero, and a second link from a2
        // to b would be refused.
        SmallMap m;
        if (c.selectLine)
            m.map.setSelectedElement(m.a->parentRelation());
        else
            m.map.setSelectedElement(m.a);
        // Moving the focus must not count as a change, or the check after adding the link would
        // prove nothing.
        ASSERT_EQ(m.document.changes, 0);
        ASSERT_NE(m.map.addCrossLinkFromSource(m.a2, m.b), nullptr);
        EXPECT_TRUE(m.document.isDocumentEdited()); // the step, and the GUID it named, both count
    }
    SmallMap readOnly;
    readOnly.map.setReadOnly(true);
    readOnly.map.addCrossLinkFromSource(readOnly.a2, readOnly.b);
    EXPECT_EQ(readOnly.document.changes, 0);
}

TEST(CrossLinks, ReconnectRemoveAndIntegrity) {
    SmallMap m;
    MindMap &map = m.map;
    RecordingEditor editor;
    map.setNodeEditor(&editor);
    CrossLink *link = map.addCrossLinkFromSource(m.a1, m.b);
    CrossLink *other = map.addCrossLinkFromSource(m.a2, m.b);
    // Both refused calls must leave the link running from a1 to b. Each check reads the end that
    // the call would have moved, as the other end is the same either way.
    map.reconnectCrossLink(link, m.a2, m.b); // the pair exists already
    EXPECT_EQ(link->sourceNode(), m.a1);
    map.reconnectCrossLink(link, m.a1, m.a); // child and parent
    EXPECT_EQ(link->targetNode(), m.b);
    map.reconnectCrossLink(link, m.theme, m.a2);
    EXPECT_EQ(link->sourceNode(), m.theme);
    EXPECT_EQ(link->targetNode(), m.a2);

    // The focused link hands the focus to its source and scrolls.
    map.setSelectedElement(other);
    // The map drops its reference on removal, so this one keeps the link alive for the
    // sourceNode() check below.
    const MindMapElementPtr heldOther = other->shared_from_this();
    // Cleared so that the last call read below can only come from the removal.
    editor.clear();
    map.removeCrossLink(other);
    EXPECT_EQ(map.selectedNode(), m.a2);
    EXPECT_EQ(editor.calls.last(), "scroll");
    EXPECT_EQ(other->sourceNode(), nullptr);
    EXPECT_EQ(map.crossLinks().size(), 1);
    map.removeCrossLink(nullptr);

    // Loaded links: three between the same pair and one from a topic to its child.
    CrossLink *first = map.internalAddCrossLinkFromSource(m.a1, m.b);
    map.internalAddCrossLinkFromSource(m.b, m.a1);
    map.internalAddCrossLinkFromSource(m.a1, m.b);
    map.internalAddCrossLinkFromSource(m.a, m.a1);
    map.internalAddCrossLinkFromSource(m.a, m.a);
    map.checkCrossLinksIntegrity();
    ASSERT_EQ(map.crossLinks().size(), 2);
    EXPECT_EQ(map.crossLinks().at(0).get(), link);
    EXPECT_EQ(map.crossLinks().at(1).get(), first);
    // The editor is declared after the map's fixture and so is destroyed first; detaching it keeps
    // the map from pointing at a dead object.
    map.setNodeEditor(nullptr);
}

namespace {
// Records the notifications the feedback centre shows over the editor.
class TellingDelegate : public FeedbackProgressDelegate {
public:
    QStringList messages;
    void startProgress(double, const QString &) override {}
    void progress(double, const QString &) override {}
    void endProgress() override {}
    void showEditorNotification(const std::shared_ptr<FeedbackItem> &item, double) override {
        messages << item->message();
    }
};
} // namespace

TEST(GroupBorders, AddRemoveOrderAndToggle) {
    SmallMap m;
    MindMap &map = m.map;
    // Cancelled dialog: nothing changes, no step.
    map.setSelectedElement(m.a);
    map.toggleSelection(m.b, false);
    test::ScriptedDialogs dialogs;
    // Declared after dialogs, so the registration ends before the object it points to is
    // destroyed.
    ScopedMindMapDialogs askedHere(&map, &dialogs);
    dialogs.groupStyle = [](MindMap *, NodeGroupStyle *, MindMapDialogs::NodeGroupDialogMode) {
        return false;
    };
    map.addNodeGroup();
    EXPECT_TRUE(map.nodeGroups().isEmpty());
    EXPECT_EQ(m.document.changes, 0);

    dialogs.groupStyle = [](MindMap *, NodeGroupStyle *, MindMapDialogs::NodeGroupDialogMode) {
        return true;
    };
    map.addNodeGroup();
    ASSERT_EQ(map.nodeGroups().size(), 1);
    NodeGroup *first = map.nodeGroups().first().get();
    EXPECT_TRUE(first->hasGuid());
    EXPECT_EQ(first->nodes(), (QList<MindMapNode *>{m.a, m.b}));
    EXPECT_EQ(map.selectedNodeGroup(), first);
    EXPECT_GT(m.document.changes, 0);
    dialogs.groupStyle = nullptr;

    // Loading a group asks no dialog and appends it, so first is now at index 0, below second. The
    // end of the list is the top of the stack.
    NodeGroup *second = map.createNodeGroupLoading({m.a1});
    map.setSelectedElement(first);
    map.orderSelectedNodeGroupInDirection(true);
    EXPECT_EQ(map.nodeGroups().last().get(), first);
    map.orderNodeGroupForward(first); // already on top
    EXPECT_EQ(map.nodeGroups().last().get(), first);
    map.orderNodeGroupBackward(first);
    EXPECT_EQ(map.nodeGroups().first().get(), first);

    // The last topic cannot leave; the user is told and nothing is recorded.
    map.toggleNode(m.a2, second);
    // The same call adds an absent topic and removes a present one: the group goes from one topic
    // to two and back to one.
    EXPECT_EQ(second->nodes().size(), 2);
    map.toggleNode(m.a2, second);
    ASSERT_EQ(second->nodes(), QList<MindMapNode *>{m.a1});
    // Taken after the toggles above, so that only the refused one is measured.
    const int steps = m.document.undo.undoCount();
    const int changes = m.document.changes;
    TellingDelegate told;
    FeedbackCenter::feedbackCenter().setDelegate(&told);
    map.toggleNode(m.a1, second);
    // The centre is shared by the whole process and told is a local, so the delegate is taken out
    // right after the one call it has to observe.
    FeedbackCenter::feedbackCenter().setDelegate(nullptr);
    EXPECT_EQ(second->nodes(), QList<MindMapNode *>{m.a1});
    EXPECT_EQ(m.document.undo.undoCount(), steps);
    EXPECT_EQ(m.document.changes, changes);
    ASSERT_EQ(told.messages.size(), 1);
    EXPECT_EQ(told.messages.first(), localizedString("message_cannot_remove_last_topic_from_group_border"));

    map.removeNodeGroup(first);
    EXPECT_EQ(map.nodeGroups().size(), 1);
    // Removing a group leaves nothing selected, whereas removing the focused link handed the focus
    // to its source.
    EXPECT_TRUE(map.selection().isEmpty());
}
