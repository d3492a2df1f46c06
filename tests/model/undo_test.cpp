#include <gtest/gtest.h>

#include "formats/document/qvrx_mind_map_writer.h"
#include "model/mind_map.h"
#include "model/mind_map_document.h"
#include "platform/notification_center.h"
#include "platform/string_table.h"
#include "platform/undo_manager.h"
#include "recording_editor.h"

using namespace quorvix;

namespace {

class UndoDocument : public MindMapDocument {
public:
    int changes = 0;
    UndoManager undo;
    void updateChangeCount(ChangeKind) override { ++changes; }
    bool isDocumentEdited() const override { return changes > 0; }
    UndoManager *undoManager() override { return &undo; }
};

// One undoable command: a step, then a new topic under the main theme.
MindMapNode *addTopic(MindMap &map, const QString &text) {
    map.prepareUndoableOperation(QStringLiteral("action_add_topic"));
    MindMapNode *node = map.addNode(map.mainCentralTheme(), QPointF(100, 100));
    node->setText(text, TextFormatPlain);
    return node;
}

QStringList texts(MindMap &map) {
    QStringList list;
    for (const MindMapNodePtr &node : map.nodes())
        list << node->text();
    return list;
}

} // namespace

TEST(WholeMapUndo, ThirtyOneCommandsKeepThirtySteps) {
    UndoDocument document;
    MindMap map(&document);
    map.newMindMap(QString(), true, QStringLiteral("Theme"));
    for (int i = 0; i < 31; ++i)
        addTopic(map, QString::number(i));
    EXPECT_EQ(document.undo.undoCount(), 30);
    EXPECT_EQ(document.undo.undoActionName(), localizedString("action_add_topic"));
    while (document.undo.canUndo())
        document.undo.undo();
    // The oldest step is gone: the first topic stays.
    EXPECT_EQ(texts(map), QStringList({"Theme", "0"}));
}

TEST(WholeMapUndo, UndoAndRedoReloadTheMap) {
    UndoDocument document;
    MindMap map(&document);
    test::RecordingEditor editor;
    map.setNodeEditor(&editor);
    map.newMindMap(QString(), true, QStringLiteral("Theme"));
    map.focusedElement()->guid(); // a step names the selection by GUID
    const QByteArray before = QvrxMindMapWriter::writeMindMap(&map);
    addTopic(map, "child");
    map.validateElementStates();
    const QByteArray after = QvrxMindMapWriter::writeMindMap(&map);
    EXPECT_GT(document.changes, 0);

    document.undo.undo();
    EXPECT_EQ(texts(map), QStringList({"Theme"}));
    EXPECT_EQ(editor.calls.last(), "loaded:2");
    EXPECT_EQ(document.undo.redoActionName(), localizedString("action_add_topic"));
    EXPECT_EQ(QvrxMindMapWriter::writeMindMap(&map), before);
    document.undo.redo();
    EXPECT_EQ(texts(map), QStringList({"Theme", "child"}));
    EXPECT_EQ(QvrxMindMapWriter::writeMindMap(&map), after);
    EXPECT_TRUE(map.enabled());
}

TEST(WholeMapUndo, DamagedSnapshotLeavesTheMapAsItWas) {
    MindMap map;
    map.newMindMap(QString(), true, QStringLiteral("Theme"));
    addTopic(map, "kept");
    const QByteArray present = QvrxMindMapWriter::writeMindMap(&map);
    int failures = 0;
    const auto token = NotificationCenter::defaultCenter().addObserver(
        MindMapUndoStateFailedNotification, &map, [&failures](const Notification &) { ++failures; });
    for (const QByteArray &damaged :
         {QByteArray("<quorvix-mindmaps><mindmap><topics>"), QByteArray("<other/>"), QByteArray()}) {
        QuorvixError error;
        EXPECT_FALSE(map.applyUndoState(damaged, &error));
        EXPECT_FALSE(error.isNull());
        EXPECT_EQ(texts(map), QStringList({"Theme", "kept"}));
        EXPECT_EQ(QvrxMindMapWriter::writeMindMap(&map), present);
    }
    NotificationCenter::defaultCenter().removeObserver(token);
    EXPECT_EQ(failures, 3);
    EXPECT_TRUE(map.enabled());
}

TEST(WholeMapUndo, DelayedStepsRegisterCancelOrGoStale) {
    UndoDocument document;
    MindMap map(&document);
    map.newMindMap(QString(), true, QStringLiteral("Theme"));
    // Cancelled gesture: the map comes back exactly, nothing is registered.
    const QByteArray token = map.prepareDelayedUndoableOperation(QStringLiteral("action_add_topic"));
    map.addNode(map.mainCentralTheme(), QPointF(1, 1))->setText("gesture", TextFormatPlain);
    EXPECT_TRUE(map.cancelDelayedUndoableOperation(token));
    EXPECT_EQ(texts(map), QStringList({"Theme"}));
    EXPECT_EQ(document.undo.undoCount(), 0);

    // Finished gesture: one step.
    const QByteArray token2 = map.prepareDelayedUndoableOperation(QStringLiteral("action_add_topic"));
    map.addNode(map.mainCentralTheme(), QPointF(1, 1))->setText("dragged", TextFormatPlain);
    map.pushDelayedUndoableOperation(token2);
    EXPECT_EQ(document.undo.undoCount(), 1);

    // A command in between makes the token stale: pushing it registers nothing more.
    const QByteArray stale = map.prepareDelayedUndoableOperation(QStringLiteral("action_add_topic"));
    addTopic(map, "command");
    EXPECT_FALSE(map.hasDelayedUndoState());
    map.pushDelayedUndoableOperation(stale);
    EXPECT_EQ(document.undo.undoCount(), 2);
    // A copy of the token with equal bytes is not the token.
    const QByteArray token3 = map.prepareDelayedUndoableOperation(QStringLiteral("action_add_topic"));
    map.pushDelayedUndoableOperation(QByteArray(token3.constData(), token3.size()));
    EXPECT_EQ(document.undo.undoCount(), 2);
}

TEST(WholeMapUndo, ReadOnlyMapRecordsNothing) {
    UndoDocument document;
    MindMap map(&document);
    map.newMindMap(QString(), true);
    map.setReadOnly(true);
    addTopic(map, "x");
    EXPECT_EQ(document.undo.undoCount(), 0);
    EXPECT_EQ(document.changes, 0);
}
