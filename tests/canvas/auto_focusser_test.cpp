// Auto focus: which elements each mode keeps at full strength, the shared
// cross-link option, and locked branches that outlive undo.
#include "canvas_fixture.h"

#include "canvas/auto_focusser.h"
#include "model/contained_element.h"
#include "model/cross_link.h"
#include "model/feedback_center.h"
#include "model/mind_map_image.h"
#include "layout/map_slide_auto_focusser.h"
#include "model/mind_map_relation.h"
#include "model/node_group.h"

namespace quorvix {
namespace {

using test::CanvasTest;

class CountingDelegate : public AutoFocusserDelegate {
public:
    int changes = 0;
    void autoFocusChanged(AutoFocusser *) override { ++changes; }
};

struct AutoFocusTest : CanvasTest {
    void SetUp() override {
        CanvasTest::SetUp();
        UserDefaults::standardUserDefaults().removeObjectForKey(AutoFocusIncludeCrossLinkedNodesKey);
        focusser = std::make_unique<AutoFocusser>(&delegate);
        a1a = topic(a1, "A1a", {600, -30});
        map->validateElementStates();
    }
    void TearDown() override {
        focusser.reset();
        UserDefaults::standardUserDefaults().removeObjectForKey(AutoFocusIncludeCrossLinkedNodesKey);
        CanvasTest::TearDown();
    }
    // The focused topics by text, in the map's order.
    QStringList focused() {
        focusser->updateMindMap(map.get());
        QStringList texts;
        for (const MindMapNodePtr &node : map->nodes())
            if (node->isAutoFocused())
                texts << node->text();
        return texts;
    }
    MindMapNode *named(const QString &text) const {
        for (const MindMapNodePtr &node : map->nodes())
            if (node->text() == text)
                return node.get();
        return nullptr;
    }
    CountingDelegate delegate;
    std::unique_ptr<AutoFocusser> focusser;
    MindMapNode *a1a = nullptr;
};

TEST_F(AutoFocusTest, EachModeFocusesItsPartOfTheMap) {
    map->setSelectedElement(a);
    struct Case {
        int mode;
        QStringList topics;
        bool lineToA1, lineToA;
    };
    for (const Case &c : {Case{1, {"A"}, false, false}, Case{2, {"A", "A1", "A2"}, true, false},
                          Case{3, {"A", "A1", "A2", "A1a"}, true, false}}) {
        SCOPED_TRACE(c.mode);
        focusser->setAutoFocusMode(c.mode);
        EXPECT_TRUE(focusser->enabled());
        EXPECT_EQ(focused(), c.topics);
        EXPECT_EQ(a1->parentRelation()->isAutoFocused(), c.lineToA1);
        EXPECT_EQ(a->parentRelation()->isAutoFocused(), c.lineToA);
    }
    // Off: the flags keep their last values.
    focusser->setAutoFocusMode(AutoFocusOff);
    EXPECT_FALSE(focusser->enabled());
    EXPECT_EQ(focused(), (QStringList{"A", "A1", "A2", "A1a"}));
    EXPECT_EQ(delegate.changes, 4);
    // Values outside 0 ... 4 are refused.
    focusser->setAutoFocusMode(5);
    EXPECT_EQ(focusser->autoFocusMode(), AutoFocusOff);
}

TEST_F(AutoFocusTest, CrossLinksPicturesAndGroupBorders) {
    CrossLink *ab = map->addCrossLinkFromSource(a, b);
    CrossLink *tb = map->addCrossLinkFromSource(theme, a2);
    ASSERT_TRUE(ab && tb);
    MindMapImage *picture = b->addCustomImage(QString(), QString());
    map->setSelectedElement(a);
    map->selectElement(b, true);
    focusser->setAutoFocusMode(AutoFocusSelected);
    focused();
    EXPECT_TRUE(ab->isAutoFocused());  // both ends focused
    EXPECT_FALSE(tb->isAutoFocused()); // the theme is dimmed
    EXPECT_TRUE(picture->isAutoFocused());
    // A selected cross link is focused although its topics are not.
    map->setSelectedElement(tb);
    focused();
    EXPECT_TRUE(tb->isAutoFocused());
    EXPECT_FALSE(b->isAutoFocused());
    // A selected free picture is focused while its topic is dimmed.
    map->setSelectedElement(picture);
    focused();
    EXPECT_TRUE(picture->isAutoFocused());
    EXPECT_FALSE(b->isAutoFocused());
    // The cross-link option in mode 2: B joins through A's link, its picture does not.
    map->setSelectedElement(a);
    focusser->setAutoFocusMode(AutoFocusChildren);
    focusser->setIncludeCrossLinkedNodes(true);
    EXPECT_TRUE(UserDefaults::standardUserDefaults().boolForKey(AutoFocusIncludeCrossLinkedNodesKey));
    EXPECT_EQ(focused(), (QStringList{"A", "B", "A1", "A2"}));
    EXPECT_FALSE(picture->isAutoFocused());
    // A group border counts only when it is selected in modes 1 to 3.
    map->setSelectedElement(a1);
    map->selectElement(a2, true);
    map->addNodeGroup();
    ASSERT_EQ(map->nodeGroups().size(), 1);
    NodeGroup *group = map->nodeGroups().first().get();
    map->setSelectedElement(a1);
    focused();
    EXPECT_FALSE(group->isAutoFocused());
    map->setSelectedElement(group);
    focused();
    EXPECT_TRUE(group->isAutoFocused());
    // Locked on A: the group holds a locked topic.
    map->setSelectedElement(a);
    focusser->lockFocus(map.get());
    map->setSelectedElement(nullptr);
    EXPECT_EQ(focused(), (QStringList{"A", "A1", "A2", "A1a"}));
    EXPECT_TRUE(group->isAutoFocused());
    EXPECT_TRUE(a1->parentRelation()->isAutoFocused());
    EXPECT_FALSE(a->parentRelation()->isAutoFocused()); // the line into the locked root
}

TEST_F(AutoFocusTest, AnUnchangedMapKeepsItsFlagsAndAnyChangeIsSeen) {
    map->setSelectedElement(a);
    focusser->setAutoFocusMode(AutoFocusBranch);
    EXPECT_EQ(focused(), (QStringList{"A", "A1", "A2", "A1a"}));
    // The slides set the flags for their own topics: the next update sets them back.
    MapSlideAutoFocusser::updateMindMap(map.get(), {b});
    EXPECT_EQ(focused(), (QStringList{"A", "A1", "A2", "A1a"}));
    // A topic added to the branch and a changed selection are taken in.
    MindMapNode *added = map->addNode(a2, {600, 30});
    added->setText(QStringLiteral("A2a"), TextFormatPlain);
    EXPECT_EQ(focused(), (QStringList{"A", "A1", "A2", "A1a", "A2a"}));
    map->setSelectedElement(b);
    EXPECT_EQ(focused(), QStringList{"B"});
    // Selections one after another, mixed with lines and a cross link: each
    // update since the last one sets the flags a fresh full walk sets.
    CrossLink *link = map->addCrossLinkFromSource(b, a1a);
    ASSERT_TRUE(link);
    auto flags = [&] {
        QList<bool> all;
        for (const MindMapNodePtr &node : map->nodes()) {
            all << node->isAutoFocused();
            if (node->parentRelation())
                all << node->parentRelation()->isAutoFocused();
        }
        all << link->isAutoFocused();
        return all;
    };
    const QList<QList<MindMapElement *>> selections{
        {a1}, {b, a2->parentRelation(), link}, {a2}, {link}, {a1->parentRelation()}, {a, b}, {b}};
    for (const QList<MindMapElement *> &selection : selections) {
        map->setSelectedElement(selection.first());
        for (qsizetype i = 1; i < selection.size(); ++i)
            map->selectElement(selection.at(i), true);
        focusser->updateMindMap(map.get());
        const QList<bool> incremental = flags();
        AutoFocusser fresh;
        fresh.setAutoFocusMode(AutoFocusBranch);
        fresh.updateMindMap(map.get());
        EXPECT_EQ(incremental, flags()) << map->selection().size();
        focusser->updateMindMap(map.get()); // its own flags again, for the next step
    }
    // A second canvas's focusser on the same map in another mode.
    AutoFocusser other;
    other.setAutoFocusMode(AutoFocusSelected);
    map->setSelectedElement(a);
    other.updateMindMap(map.get());
    EXPECT_EQ(focused(), (QStringList{"A", "A1", "A2", "A1a", "A2a"}));
}

TEST_F(AutoFocusTest, WideAndDeepBranchesAreFocusedToTheirDepth) {
    // Under B: five levels of three children each, pictures on every seventh
    // topic, and a chain forty deep; enough topics for every walk to look ahead.
    QList<MindMapNode *> level{b}, all, chain;
    for (int depth = 0; depth < 5; ++depth) {
        QList<MindMapNode *> next;
        for (MindMapNode *parent : std::as_const(level))
            for (int i = 0; i < 3; ++i) {
                MindMapNode *child = map->addNode(parent, {400.0 + 200 * depth, 10.0 * all.size()});
                if (all.size() % 7 == 0)
                    child->addCustomImage(QString(), QString());
                next << child;
                all << child;
            }
        level = next;
    }
    chain << all.at(1);
    for (int i = 0; i < 40; ++i)
        chain << map->addNode(chain.last(), {1400.0 + 50 * i, -500});
    map->validateElementStates();
    // Focused: selected, or below a selected topic by at most `levels`; a line
    // when selected or when its topic lies below a selected one.
    auto below = [](MindMapNode *node, qint64 levels) {
        qint64 distance = 0;
        for (MindMapNode *up = node->parent(); up && ++distance <= levels; up = up->parent())
            if (up->isSelected())
                return true;
        return false;
    };
    struct Case {
        int mode;
        qint64 levels;
    };
    const QList<QList<MindMapElement *>> selections{
        {chain.at(20)}, {b}, {all.at(0), all.at(12)}, {theme}, {level.last()},
        {chain.at(3)->parentRelation(), all.at(2)}, {all.at(1), chain.last()}, {b}};
    for (const Case &c : {Case{AutoFocusSelected, 0}, Case{AutoFocusChildren, 1}, Case{AutoFocusBranch, 1000}}) {
        focusser->setAutoFocusMode(c.mode);
        for (qsizetype step = 0; step < selections.size(); ++step) {
            SCOPED_TRACE(QStringLiteral("mode %1, selection %2").arg(c.mode).arg(step).toStdString());
            const QList<MindMapElement *> &selection = selections.at(step);
            map->setSelectedElement(selection.first());
            for (qsizetype i = 1; i < selection.size(); ++i)
                map->selectElement(selection.at(i), true);
            focusser->updateMindMap(map.get());
            int wrong = 0;
            for (const MindMapNodePtr &node : map->nodes()) {
                const bool topic = node->isSelected() || below(node.get(), c.levels);
                wrong += node->isAutoFocused() != topic;
                for (const ContainedElementPtr &contained : node->containedElements())
                    wrong += contained->isAutoFocused() != topic;
                if (ParentRelation *line = node->parentRelation())
                    wrong += line->isAutoFocused() != (line->isSelected() || below(node.get(), c.levels));
            }
            EXPECT_EQ(wrong, 0);
        }
    }
}

TEST_F(AutoFocusTest, TheSharedOptionReachesEveryFocusser) {
    CountingDelegate other;
    AutoFocusser second(&other);
    focusser->setIncludeCrossLinkedNodes(true);
    EXPECT_TRUE(AutoFocusser::includeCrossLinkedNodes());
    EXPECT_EQ(other.changes, 1);
    EXPECT_EQ(delegate.changes, 1);
    focusser->setIncludeCrossLinkedNodes(true); // unchanged: no notification
    EXPECT_EQ(other.changes, 1);
}

TEST_F(AutoFocusTest, LockedBranchesSurviveUndoAndEndWithTheirTopics) {
    // Without a selected topic only a warning is shown.
    map->setSelectedElement(nullptr);
    focusser->lockFocus(map.get());
    EXPECT_EQ(focusser->autoFocusMode(), AutoFocusOff);
    EXPECT_TRUE(focusser->lockedNodeReferences().isEmpty());
    // An ancestor and its descendant selected: only the ancestor's branch is locked.
    map->setSelectedElement(a);
    map->selectElement(a1, true);
    focusser->lockFocus(map.get());
    EXPECT_EQ(focusser->autoFocusMode(), AutoFocusLocked);
    ASSERT_EQ(focusser->lockedNodeReferences().size(), 1);
    EXPECT_EQ(focusser->lockedNodeReferences().first().node(), a);
    // Undo rebuilds every topic from the snapshot; the lock finds A again by its GUID.
    map->prepareUndoableOperation(QStringLiteral("undoable_op_rotate"));
    b->setLocation({250, 150});
    document.undo.undo();
    ASSERT_NE(named("A"), nullptr);
    QStringList afterUndo = focused();
    afterUndo.sort();
    EXPECT_EQ(afterUndo, (QStringList{"A", "A1", "A1a", "A2"}));
    EXPECT_TRUE(named("A")->isAutoFocused());
    EXPECT_TRUE(named("A1a")->isAutoFocused());
    EXPECT_FALSE(named("B")->isAutoFocused());
    // Locking again replaces the branches.
    map->setSelectedElement(named("B"));
    focusser->lockFocus(map.get());
    EXPECT_EQ(focused(), QStringList{"B"});
    // When the locked topic is deleted auto focus switches itself off.
    const int changes = delegate.changes;
    map->setSelectedElement(named("B"));
    map->deleteSelection();
    focusser->updateMindMap(map.get());
    EXPECT_EQ(focusser->autoFocusMode(), AutoFocusOff);
    EXPECT_GT(delegate.changes, changes);
    // Leaving mode 4 forgets the locks.
    map->setSelectedElement(named("A"));
    focusser->lockFocus(map.get());
    focusser->setAutoFocusMode(AutoFocusSelected);
    EXPECT_TRUE(focusser->lockedNodeReferences().isEmpty());
}

} // namespace
} // namespace quorvix
