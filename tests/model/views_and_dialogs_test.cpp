// Several views of one map, and the questions of each document's own dialogs.
#include <gtest/gtest.h>

#include "editing_fixture.h"
#include "model/mind_map_dialogs.h"
#include "model/mind_map_format.h"
#include "model/node_group.h"
#include "recording_editor.h"
#include "styles/node_group_style.h"
#include "support/test_dialogs.h"

using namespace quorvix;
using namespace quorvix::test;

namespace {

// Checks how one map reports its changes to several listeners, and which dialogs answer a map's
// questions. Recording listeners store the flags of each signal they get, so a test can count the
// signals and look at their bits. Scripted dialogs are callbacks that a test sets; a map finds
// them through its document, or through a scoped guard that takes precedence while it lives. The
// dialog tests start an operation, let the callback answer or change the map in the middle, and
// then look at what the map holds.
class RecordingView : public MindMapChangeListener {
public:
    QList<qint64> heard;
    void mindMapDidChange(MindMap *, qint64 changes) override { heard.append(changes); }
};

// A document whose dialogs answer as it was told.
class DocumentWithDialogs : public MarkingDocument {
public:
    ScriptedDialogs dialogs;
    MindMapDialogs *mindMapDialogs() override { return &dialogs; }
};

} // namespace

TEST(MapViews, EveryViewHearsEachBatchOnceWithItsFlags) {
    SmallMap m;
    RecordingView canvas, outliner, inspector;
    m.map.addChangeListener(&canvas);
    m.map.addChangeListener(&outliner);
    m.map.addChangeListener(&outliner); // added twice, heard once
    m.map.addChangeListener(&inspector);

    m.map.beginUpdate();
    // Selecting, changing a text and adding a topic fall into one batch, so their flags must
    // arrive merged in a single number. The checks below test single bits because other flags may
    // be set as well.
    m.map.setSelectedElement(m.a);
    m.a->setText(QStringLiteral("A changed"), TextFormatPlain);
    m.map.beginUpdate(); // nested: still one signal
    m.map.addNode(m.b, QPointF(400, 100));
    m.map.endUpdate();
    EXPECT_TRUE(canvas.heard.isEmpty()) << "nothing before the outermost batch ends";
    m.map.endUpdate();

    for (RecordingView *view : {&canvas, &outliner, &inspector}) {
        ASSERT_EQ(view->heard.size(), 1);
        EXPECT_TRUE(view->heard.first() & ChangeSelection);
        EXPECT_TRUE(view->heard.first() & ChangeHierarchy);
        EXPECT_TRUE(view->heard.first() & ChangeRepaint);
    }

    // A change outside any batch arrives on its own; a removed view hears nothing more.
    m.map.removeChangeListener(&inspector);
    m.map.elementInvalidated(m.a);
    EXPECT_EQ(canvas.heard.size(), 2);
    // An exact comparison, unlike the bit checks above: a lone invalidation carries no flag left
    // over from the batch.
    EXPECT_EQ(canvas.heard.last(), qint64(ChangeRepaint));
    EXPECT_EQ(outliner.heard.size(), 2);
    EXPECT_EQ(inspector.heard.size(), 1);
}

TEST(MapViews, ViewsHearChangesAlsoWithoutACanvasAndMayLeaveWhileHearing) {
    SmallMap m;
    ASSERT_EQ(m.map.nodeEditor(), nullptr);
    struct LeavingView : RecordingView {
        MindMap *map = nullptr;
        RecordingView *other = nullptr;
        void mindMapDidChange(MindMap *changed, qint64 changes) override {
            RecordingView::mindMapDidChange(changed, changes);
            // Takes both listeners off while the map is still going through them, so the map must
            // cope with its list changing under it during the signal.
            map->removeChangeListener(this);
            map->removeChangeListener(other);
        }
    } leaving;
    RecordingView later;
    leaving.map = &m.map;
    leaving.other = &later;
    m.map.addChangeListener(&leaving);
    // Registered after the leaving one, which is why it has not been called yet when it is
    // removed; in the other order it would already have heard the change.
    m.map.addChangeListener(&later);
    m.map.beginUpdate();
    m.map.setSelectedElement(m.b);
    m.map.endUpdate();
    EXPECT_EQ(leaving.heard.size(), 1);
    EXPECT_TRUE(later.heard.isEmpty()) << "a view removed during the signal is not called";
    EXPECT_TRUE(m.map.changeListeners().isEmpty());
}

TEST(MapDialogs, TwoDocumentsAnswerTheirOwnQuestions) {
    DocumentWithDialogs keeping, deleting;
    keeping.dialogs.deletion = [](MindMap *, const QString &, const QString &) { return false; };
    int askedDeleting = 0;
    deleting.dialogs.deletion = [&](MindMap *, const QString &, const QString &) {
        ++askedDeleting;
        return true;
    };
    MindMap first(&keeping), second(&deleting);
    for (MindMap *map : {&first, &second}) {
        map->newMindMap(QString(), false);
        MindMapNode *theme = map->addNode(nullptr, QPointF(0, 0));
        map->addNode(theme, QPointF(200, 0));
        // With the theme selected, deletion concerns the whole branch: the map goes from two
        // topics to none, or keeps both.
        map->setSelectedElement(theme);
    }
    first.deleteSelection();
    second.deleteSelection();
    EXPECT_EQ(first.nodes().size(), 2) << "its document said Cancel";
    EXPECT_TRUE(second.nodes().isEmpty());
    EXPECT_EQ(askedDeleting, 1);

    // A map's own dialogs come before its document's, and only while the guard lives.
    {
        ScriptedDialogs override;
        override.deletion = [](MindMap *, const QString &, const QString &) { return true; };
        // Declared after the dialogs it points to, so it is destroyed first and the map is not
        // left with dialogs that are gone.
        ScopedMindMapDialogs guard(&first, &override);
        EXPECT_EQ(first.dialogs(), &override);
    }
    EXPECT_EQ(first.dialogs(), &keeping.dialogs);
}

// The map is read again while the group border dialog is open (its file
// changed outside): the topics chosen before are no longer the map's, and the
// dialog's OK adds no border. The test keeps the old topics alive to look at them.
TEST(MapDialogs, AGroupBorderForTopicsTheMapReadAgainIsNotAdded) {
    SmallMap m;
    const std::shared_ptr<MindMapElement> oldA = m.a->shared_from_this();
    const std::shared_ptr<MindMapElement> oldB = m.b->shared_from_this();
    const QByteArray saved = m.map.dataOfType(MindMapFormatXml);
    ScriptedDialogs dialogs;
    ScopedMindMapDialogs guard(&m.map, &dialogs);
    dialogs.groupStyle = [&](MindMap *map, NodeGroupStyle *, MindMapDialogs::NodeGroupDialogMode) {
        // Runs inside addNodeGroup(), after the topics were chosen and before a border is made,
        // and replaces the map's content with the data saved above.
        EXPECT_TRUE(map->readFromData(saved, QString(), MindMapFormatXml));
        return true;
    };
    m.map.setSelectedElement(m.a);
    m.map.toggleSelection(m.b, false);
    // Counted after selecting, so that just addNodeGroup() lies between the two counts.
    const int undoSteps = m.map.undoManager()->undoCount();
    m.map.addNodeGroup();
    EXPECT_TRUE(m.map.nodeGroups().isEmpty());
    EXPECT_EQ(m.map.undoManager()->undoCount(), undoSteps);
}

TEST(MapDialogs, TheGroupBorderDialogsChoiceReachesTheNewBorder) {
    SmallMap m;
    ScriptedDialogs dialogs;
    ScopedMindMapDialogs guard(&m.map, &dialogs);
    // Starts as the mode that is not expected, so the check fails if the dialog is never asked.
    MindMapDialogs::NodeGroupDialogMode askedMode = MindMapDialogs::NodeGroupDialogEdit;
    dialogs.groupStyle = [&](MindMap *, NodeGroupStyle *style, MindMapDialogs::NodeGroupDialogMode mode) {
        askedMode = mode;
        style->setBorderStyle(GroupBorderStyle(3));
        style->setBorderWidth(7);
        return true;
    };
    m.map.setSelectedElement(m.a);
    m.map.toggleSelection(m.b, false);
    m.map.addNodeGroup();
    ASSERT_EQ(m.map.nodeGroups().size(), 1);
    EXPECT_EQ(askedMode, MindMapDialogs::NodeGroupDialogAdd);
    EXPECT_EQ(m.map.nodeGroups().first()->style()->borderStyle(), GroupBorderStyle(3));
    EXPECT_EQ(m.map.nodeGroups().first()->style()->borderWidth(), 7);
}
