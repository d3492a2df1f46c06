#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <functional>
#include <memory>

#include "formats/document/qvrx_mind_map_writer.h"
#include "layout/default_map_layout_services.h"
#include "model/map_layout_services.h"
#include "model/cross_link.h"
#include "model/custom_image_store.h"
#include "model/diagram_link.h"
#include "model/mind_map.h"
#include "model/mind_map_document.h"
#include "model/mind_map_format.h"
#include "model/mind_map_image.h"
#include "model/mind_map_serializer.h"
#include "model/mind_map_text.h"
#include "model/node_group.h"
#include "platform/first_frame_gate.h"
#include "platform/notification_center.h"
#include "platform/string_table.h"
#include "platform/undo_manager.h"
#include "recording_editor.h"
#include "styles/mind_map_style.h"
#include "styles/node_style.h"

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

namespace {

// The map format's serializer with snapshots that can be spoiled on demand.
class SpoilingSerializer : public MindMapSerializer {
public:
    explicit SpoilingSerializer(MindMapSerializer *real) : m_real(real) {
        MindMapSerializer::setInstance(this);
    }
    ~SpoilingSerializer() override { MindMapSerializer::setInstance(m_real); }
    bool spoil = false;

    QByteArray captureUndoState(MindMap *map) override {
        return spoil ? QByteArray("<quorvix-mindmaps><mindmap><topics>") : m_real->captureUndoState(map);
    }
    std::unique_ptr<ParsedMindMapState> parseUndoState(MindMap *map, const QByteArray &state,
                                                       QuorvixError *error) override {
        return m_real->parseUndoState(map, state, error);
    }
    void copySelectionToClipboard(MindMap *map) override { m_real->copySelectionToClipboard(map); }
    bool pasteFromClipboard(MindMap *map, bool asCentralTheme, QuorvixError *error) override {
        return m_real->pasteFromClipboard(map, asCentralTheme, error);
    }
    bool readMindMapData(MindMap *map, const QByteArray &data, int format, QuorvixError *error) override {
        return m_real->readMindMapData(map, data, format, error);
    }
    QByteArray mindMapData(MindMap *map, int format, QuorvixError *error) override {
        return m_real->mindMapData(map, format, error);
    }
    int detectMindMapFormat(const QByteArray &data) override { return m_real->detectMindMapFormat(data); }
    QByteArray exportData(MindMap *map, int exportFormat, const MindMapExportOptions &options) override {
        return m_real->exportData(map, exportFormat, options);
    }

private:
    MindMapSerializer *m_real;
};

class RecordingDocument : public MindMapDocument {
public:
    QList<ChangeKind> kinds;
    UndoManager undo;
    void updateChangeCount(ChangeKind kind) override { kinds << kind; }
    bool isDocumentEdited() const override {
        int count = 0;
        for (ChangeKind kind : kinds)
            count += kind == ChangeKind::Undone ? -1 : (kind == ChangeKind::Cleared ? -count : 1);
        return count != 0;
    }
    UndoManager *undoManager() override { return &undo; }
};

} // namespace

// An undo step whose snapshot cannot be read is not undone: the undo manager
// reports the failure and both stacks stay as they were.
TEST(WholeMapUndo, UnreadableSnapshotIsReportedAndTheStepStays) {
    UndoDocument document;
    MindMap map(&document);
    map.newMindMap(QString(), true, QStringLiteral("Theme"));
    addTopic(map, "first");
    {
        SpoilingSerializer serializer(MindMapSerializer::instance());
        serializer.spoil = true;
        addTopic(map, "second");
    }
    ASSERT_EQ(document.undo.undoCount(), 2);
    const QByteArray present = QvrxMindMapWriter::writeMindMap(&map);
    EXPECT_FALSE(document.undo.undo());
    EXPECT_EQ(document.undo.undoCount(), 2);
    EXPECT_EQ(document.undo.redoCount(), 0);
    EXPECT_EQ(document.undo.undoActionName(), localizedString("action_add_topic"));
    EXPECT_EQ(QvrxMindMapWriter::writeMindMap(&map), present);
    EXPECT_EQ(texts(map), QStringList({"Theme", "first", "second"}));
}

// Every step the map registers reaches its document's change count: command
// steps, gesture steps, and their undo and redo.
TEST(WholeMapUndo, RegistrationsReachTheDocumentIncludingGestures) {
    using Kind = MindMapDocument::ChangeKind;
    RecordingDocument document;
    MindMap map(&document);
    map.newMindMap(QString(), true, QStringLiteral("Theme"));
    map.focusedElement()->guid();
    document.kinds.clear();

    const QByteArray token = map.prepareDelayedUndoableOperation(QStringLiteral("action_add_topic"));
    map.addNode(map.mainCentralTheme(), QPointF(1, 1))->setText("dragged", TextFormatPlain);
    map.pushDelayedUndoableOperation(token);
    EXPECT_EQ(document.kinds, QList<Kind>({Kind::Done}));
    EXPECT_TRUE(document.isDocumentEdited());

    document.undo.undo();
    EXPECT_EQ(document.kinds.last(), Kind::Undone);
    EXPECT_FALSE(document.isDocumentEdited());
    document.undo.redo();
    EXPECT_EQ(document.kinds.last(), Kind::Redone);

    addTopic(map, "command");
    EXPECT_EQ(document.kinds.last(), Kind::Done);
}

// Steps are named by their localised titles, never by their keys.
TEST(WholeMapUndo, StepsOfGroupTogglingAndDroppedTextAreNamedByTheirTitles) {
    UndoDocument document;
    MindMap map(&document);
    map.newMindMap(QString(), true, QStringLiteral("Theme"));
    MindMapNode *a = map.addNode(map.mainCentralTheme(), QPointF(100, 0));
    MindMapNode *b = map.addNode(map.mainCentralTheme(), QPointF(100, 100));
    NodeGroup *group = map.createNodeGroupLoading({a});
    map.toggleNode(b, group);
    EXPECT_EQ(document.undo.undoActionName(), localizedString("action_edit_group_border"));
    EXPECT_NE(document.undo.undoActionName(), "action_edit_group_border");
    map.textDropped(QStringLiteral("dropped"), QPointF(500, 500));
    EXPECT_EQ(document.undo.undoActionName(), localizedString("action_add_topic"));
    EXPECT_NE(document.undo.undoActionName(), "action_add_topic");
}

// The typed variants answer the element a command is to work on and record a
// step only for it; a read-only map answers it without recording.
TEST(WholeMapUndo, TypedPrepareVariantsAnswerTheirElementOrNothing) {
    UndoDocument document;
    MindMap map(&document);
    map.newMindMap(QString(), true, QStringLiteral("Theme"));
    MindMapNode *theme = map.mainCentralTheme();
    MindMapNode *a = map.addNode(theme, QPointF(200, 0));
    MindMapNode *b = map.addNode(theme, QPointF(200, 100));
    CrossLink *link = map.internalAddCrossLinkFromSource(a, b);
    MindMapText *text = a->addText();
    MindMapImage *image =
        b->addCustomImage(QStringLiteral("1111111111111111111111111111111111111111"), QString());
    const QString step = QStringLiteral("undoable_op_change_style");

    struct Answers {
        void *crossLink, *relation, *image, *text, *contained, *composite;
    };
    auto answersFor = [&](MindMapElement *focused) {
        map.setSelectedElement(focused);
        return Answers{map.prepareUndoableCrossLinkOperation(step),
                       map.prepareUndoableRelationOperation(step),
                       map.prepareUndoableImageOperation(step),
                       map.prepareUndoableTextOperation(step),
                       map.prepareUndoableContainedElementOperation(step),
                       map.prepareUndoableCompositeElementOperation(step)};
    };
    const struct {
        const char *name;
        MindMapElement *focused;
        Answers expected;
        int steps;
    } cases[] = {
        {"cross link", link, {link, link, nullptr, nullptr, nullptr, link}, 3},
        {"parent line",
         a->parentRelation(),
         {nullptr, a->parentRelation(), nullptr, nullptr, nullptr, a->parentRelation()},
         2},
        {"free picture", image, {nullptr, nullptr, image, nullptr, image, b}, 3},
        {"free text", text, {nullptr, nullptr, nullptr, text, text, a}, 3},
        {"topic", a, {nullptr, nullptr, nullptr, nullptr, nullptr, a}, 1},
        {"nothing", nullptr, {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr}, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const int before = document.undo.undoCount();
        const Answers got = answersFor(c.focused);
        EXPECT_EQ(got.crossLink, c.expected.crossLink);
        EXPECT_EQ(got.relation, c.expected.relation);
        EXPECT_EQ(got.image, c.expected.image);
        EXPECT_EQ(got.text, c.expected.text);
        EXPECT_EQ(got.contained, c.expected.contained);
        EXPECT_EQ(got.composite, c.expected.composite);
        EXPECT_EQ(document.undo.undoCount() - before, c.steps);
        if (c.steps > 0)
            EXPECT_EQ(document.undo.undoActionName(), localizedString(step));
    }

    map.setReadOnly(true);
    const int before = document.undo.undoCount();
    map.setSelectedElement(link);
    EXPECT_EQ(map.prepareUndoableCrossLinkOperation(step), link);
    EXPECT_EQ(document.undo.undoCount(), before);
}

// ---- snapshots taken ahead ----------------------------------------------------

namespace {

// The in-place editor's part of a new topic: the text typed, then the gesture's step pushed.
class CommittingEditor : public test::RecordingEditor {
public:
    MindMap *map = nullptr;
    QString typed;
    void startEditingNewNode(MindMapNode *node, const QByteArray &token) override {
        node->setText(typed, TextFormatPlain);
        map->pushDelayedUndoableOperation(token);
    }
};

// A map of a theme with more topics than one turn of the event loop writes ahead, so that a
// snapshot may be left half written when the next command comes.
// The first topic of the map that shows this text.
MindMapNode *topicWithText(const MindMap &map, const QString &text) {
    for (const MindMapNodePtr &node : map.nodes())
        if (node->text() == text)
            return node.get();
    return nullptr;
}

struct AheadMap {
    UndoDocument document;
    MindMap map{&document};
    CommittingEditor editor;
    MindMapNode *theme = nullptr;
    AheadMap() {
        editor.map = &map;
        map.setNodeEditor(&editor);
        map.newMindMap(QString(), true, QStringLiteral("Theme"));
        theme = map.mainCentralTheme();
        for (int i = 0; i < 2500; ++i)
            map.addNode(theme, QPointF(300, i * 30.0))->setText(QString::number(i), TextFormatPlain);
        map.validateElementStates();
        document.undo.removeAllActions();
    }
    MindMapNode *topic(const QString &text) const { return topicWithText(map, text); }
    bool waitUntilTakenAhead() {
        return QTest::qWaitFor([this] { return map.undoStateAheadReady(); }, 60000);
    }
};

enum class Ahead { None, Started, Taken };

} // namespace

TEST(WholeMapUndo, EditsUndoneAndRedoneGiveTheSameDocumentWhetherOrNotTakenAhead) {
    // Each edit: the element it works on, then the command.
    struct Edit {
        const char *name;
        std::function<MindMapElement *(AheadMap &)> target;
        std::function<void(AheadMap &)> command;
    };
    const Edit edits[] = {
        {"add a child", [](AheadMap &m) { return m.topic("7"); },
         [](AheadMap &m) {
             m.editor.typed = "new child";
             m.map.addChildNode();
         }},
        {"add a sibling", [](AheadMap &m) { return m.topic("new child"); },
         [](AheadMap &m) {
             m.editor.typed = "new sibling";
             m.map.addSiblingNode();
         }},
        {"edit a text", [](AheadMap &m) { return m.topic("12"); },
         [](AheadMap &m) {
             const QByteArray token = m.map.prepareDelayedUndoableOperation("undoable_op_edit_text");
             m.topic("12")->setText("twelve", TextFormatPlain);
             m.map.pushDelayedUndoableOperation(token);
         }},
        {"style", [](AheadMap &m) { return m.topic("twelve"); }, [](AheadMap &m) { m.map.changeFontSize(31); }},
        {"move", [](AheadMap &m) { return m.topic("new sibling"); },
         [](AheadMap &m) { m.map.reconnectNode(m.topic("new sibling"), m.topic("twelve"), 0); }},
        {"collapse", [](AheadMap &m) { return m.topic("twelve"); }, [](AheadMap &m) { m.map.collapse(); }},
        {"delete", [](AheadMap &m) { return m.topic("2000"); }, [](AheadMap &m) { m.map.deleteSelection(); }},
        {"order", [](AheadMap &m) { return m.topic("9"); }, [](AheadMap &m) { m.map.orderUpSelectedNode(); }},
    };
    for (const Ahead ahead : {Ahead::None, Ahead::Started, Ahead::Taken}) {
        SCOPED_TRACE(int(ahead));
        AheadMap m;
        QList<QByteArray> states;
        for (const Edit &edit : edits) {
            SCOPED_TRACE(edit.name);
            MindMapElement *target = edit.target(m);
            ASSERT_TRUE(target);
            target->guid(); // named by the step's selection
            if (ahead == Ahead::Taken) {
                // Taken with another selection: the one at the command is what the step keeps.
                m.map.setSelectedElement(m.theme);
                ASSERT_TRUE(m.waitUntilTakenAhead());
                m.map.setSelectedElement(target);
                EXPECT_TRUE(m.map.undoStateAheadReady());
            } else {
                m.map.setSelectedElement(target);
                if (ahead == Ahead::Started)
                    QCoreApplication::processEvents(); // the snapshot begun, not finished
            }
            m.map.validateElementStates();
            states << QvrxMindMapWriter::writeMindMap(&m.map);
            const int steps = m.document.undo.undoCount();
            edit.command(m);
            ASSERT_EQ(m.document.undo.undoCount(), steps + 1);
        }
        m.map.validateElementStates();
        states << QvrxMindMapWriter::writeMindMap(&m.map);
        for (qsizetype i = states.size() - 2; i >= 0; --i) {
            SCOPED_TRACE(edits[i].name);
            if (ahead == Ahead::Taken)
                ASSERT_TRUE(m.waitUntilTakenAhead());
            m.document.undo.undo();
            EXPECT_TRUE(QvrxMindMapWriter::writeMindMap(&m.map) == states.at(i)) << "undone";
        }
        EXPECT_FALSE(m.document.undo.canUndo());
        for (qsizetype i = 1; i < states.size(); ++i) {
            SCOPED_TRACE(edits[i - 1].name);
            if (ahead == Ahead::Taken)
                ASSERT_TRUE(m.waitUntilTakenAhead());
            m.document.undo.redo();
            EXPECT_TRUE(QvrxMindMapWriter::writeMindMap(&m.map) == states.at(i)) << "redone";
        }
        EXPECT_FALSE(m.document.undo.canRedo());
    }
}

// While the application makes its first frame no snapshot is taken ahead; it is taken once the
// frame is there, and a command meanwhile takes its own at once.
TEST(WholeMapUndo, TheSnapshotAheadWaitsForTheFirstFrameAndIsThenTaken) {
    AheadMap m;
    FirstFrameGate::hold();
    auto open = qScopeGuard([] { FirstFrameGate::release(); });
    m.map.setSelectedElement(m.topic("5"));
    m.map.changeFontSize(27);
    for (int turn = 0; turn < 20; ++turn)
        QCoreApplication::processEvents();
    EXPECT_FALSE(m.map.undoStateAheadReady());
    // A command before the frame registers the state it changes all the same.
    m.map.changeFontSize(31);
    EXPECT_EQ(m.document.undo.undoCount(), 2);
    for (int turn = 0; turn < 20; ++turn)
        QCoreApplication::processEvents();
    EXPECT_FALSE(m.map.undoStateAheadReady());
    open.dismiss();
    FirstFrameGate::release();
    EXPECT_TRUE(m.waitUntilTakenAhead());
    const QByteArray before = QvrxMindMapWriter::writeMindMap(&m.map);
    m.map.changeFontSize(35);
    EXPECT_NE(QvrxMindMapWriter::writeMindMap(&m.map), before);
    m.document.undo.undo();
    EXPECT_EQ(QvrxMindMapWriter::writeMindMap(&m.map), before);
}

TEST(WholeMapUndo, ASnapshotHalfTakenAheadLosesNothingOnSaveCommandOrClose) {
    auto m = std::make_unique<AheadMap>();
    m->map.setSelectedElement(m->topic("5"));
    m->map.changeFontSize(27);
    QCoreApplication::processEvents(); // the snapshot after the change begun, not finished
    m->topic("6")->setText("changed meanwhile", TextFormatPlain); // outside any command
    const QByteArray changed = QvrxMindMapWriter::writeMindMap(&m->map);
    EXPECT_TRUE(changed.contains("changed meanwhile"));
    // What a save writes is the map as it is, not what was taken ahead.
    QTemporaryDir dir;
    const QString path = dir.filePath("map.qvrxml");
    ASSERT_TRUE(QvrxMindMapWriter::writeMindMapToFile(&m->map, path));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll() == changed);
    // The next command's step holds the change made meanwhile.
    m->map.setSelectedElement(m->topic("8"));
    m->map.deleteSelection();
    m->document.undo.undo();
    EXPECT_TRUE(m->topic("changed meanwhile"));
    m->map.setSelectedElement(m->topic("5"));
    m->map.validateElementStates();
    // Closed with a snapshot half taken ahead: its reading stops with the map.
    m->map.changeFontSize(29);
    QCoreApplication::processEvents();
    m.reset();
    QCoreApplication::processEvents();
}

TEST(WholeMapUndo, AMapReadFromASnapshotHasItsNextSnapshotUntilItChanges) {
    AheadMap m;
    MindMapNode *five = m.topic("5");
    m.topic("8")->guid(); // in every snapshot below, so that selecting it changes nothing else
    m.map.setSelectedElement(five);
    five->guid();
    m.map.changeFontSize(25);
    m.map.validateElementStates();
    const QByteArray changed = QvrxMindMapWriter::writeMindMap(&m.map);

    // Undone: read from the step's snapshot, which serves the step redo registers. The selection
    // made meanwhile is the one that step keeps.
    m.document.undo.undo();
    EXPECT_TRUE(m.map.undoStateAheadReady());
    m.map.setSelectedElement(m.topic("8"));
    EXPECT_TRUE(m.map.undoStateAheadReady());
    const QByteArray undone = QvrxMindMapWriter::writeMindMap(&m.map);
    m.document.undo.redo();
    EXPECT_TRUE(QvrxMindMapWriter::writeMindMap(&m.map) == changed);
    m.document.undo.undo();
    EXPECT_EQ(m.map.focusedElement(), m.topic("8"));
    EXPECT_TRUE(QvrxMindMapWriter::writeMindMap(&m.map) == undone);

    // Changed outside any command after the read: the next step writes the map as it is.
    m.topic("6")->setText("changed after the undo", TextFormatPlain);
    EXPECT_FALSE(m.map.undoStateAheadReady());
    m.map.validateElementStates();
    const QByteArray edited = QvrxMindMapWriter::writeMindMap(&m.map);
    m.document.undo.redo();
    m.document.undo.undo();
    EXPECT_TRUE(QvrxMindMapWriter::writeMindMap(&m.map) == edited);

    // A listener that changes the map when told of a load: the step after it writes the map anew.
    class ChangingEditor : public CommittingEditor {
    public:
        void mindMapLoaded(MindMapLoadKind kind) override {
            CommittingEditor::mindMapLoaded(kind);
            for (const MindMapNodePtr &node : map->nodes())
                if (node->text() == "7")
                    node->setText("seven, as the editor wrote it", TextFormatPlain);
        }
    } changing;
    changing.map = &m.map;
    m.map.setNodeEditor(&changing);
    m.document.undo.redo();
    EXPECT_FALSE(m.map.undoStateAheadReady());
    m.map.validateElementStates();
    const QByteArray toldOfLoad = QvrxMindMapWriter::writeMindMap(&m.map);
    EXPECT_TRUE(toldOfLoad.contains("seven, as the editor wrote it"));
    m.map.setNodeEditor(&m.editor);
    m.document.undo.undo();
    m.document.undo.redo();
    EXPECT_TRUE(QvrxMindMapWriter::writeMindMap(&m.map) == toldOfLoad);

    // A cancelled gesture leaves the map as its snapshot says, ready for the next step, and a new
    // gesture's token is a snapshot of its own.
    const QByteArray token = m.map.prepareDelayedUndoableOperation(QStringLiteral("undoable_op_transform_image"));
    m.map.addNode(m.topic("9"), QPointF(10, 10))->setText("dragged in", TextFormatPlain);
    ASSERT_TRUE(m.map.cancelDelayedUndoableOperation(token));
    EXPECT_TRUE(m.map.undoStateAheadReady());
    EXPECT_FALSE(m.topic("dragged in"));
    const QByteArray second = m.map.prepareDelayedUndoableOperation(QStringLiteral("undoable_op_transform_image"));
    EXPECT_NE(second.constData(), token.constData());
    const int steps = m.document.undo.undoCount();
    m.map.pushDelayedUndoableOperation(token); // stale: registers nothing
    EXPECT_EQ(m.document.undo.undoCount(), steps);
}

// An undo step may share the bytes its map was read from, which a cancelled gesture's caller still
// holds as its token: that token stays stale, and every new token is bytes of its own.
TEST(WholeMapUndo, AStepSharingTheBytesReadKeepsOldTokensStale) {
    AheadMap m;
    m.map.setSelectedElement(m.topic("5"));
    m.topic("5")->guid();
    m.map.validateElementStates();
    const QByteArray start = QvrxMindMapWriter::writeMindMap(&m.map);
    const QByteArray token = m.map.prepareDelayedUndoableOperation(QStringLiteral("undoable_op_transform_image"));
    m.map.addNode(m.topic("9"), QPointF(10, 10))->setText("dragged in", TextFormatPlain);
    ASSERT_TRUE(m.map.cancelDelayedUndoableOperation(token));
    ASSERT_TRUE(m.map.undoStateAheadReady());

    // The command's step is the map as the cancel read it.
    m.map.changeFontSize(33);
    ASSERT_EQ(m.document.undo.undoCount(), 1);
    m.map.validateElementStates();
    const QByteArray styled = QvrxMindMapWriter::writeMindMap(&m.map);
    m.map.pushDelayedUndoableOperation(token);
    EXPECT_EQ(m.document.undo.undoCount(), 1);
    EXPECT_FALSE(m.map.cancelDelayedUndoableOperation(token));
    EXPECT_TRUE(QvrxMindMapWriter::writeMindMap(&m.map) == styled);

    // Undone and redone: each step read serves the inverse one, and gestures after it get tokens
    // of their own that register once.
    m.document.undo.undo();
    EXPECT_TRUE(QvrxMindMapWriter::writeMindMap(&m.map) == start);
    m.document.undo.redo();
    EXPECT_TRUE(QvrxMindMapWriter::writeMindMap(&m.map) == styled);
    m.map.pushDelayedUndoableOperation(token);
    EXPECT_EQ(m.document.undo.undoCount(), 1);
    const QByteArray second = m.map.prepareDelayedUndoableOperation(QStringLiteral("undoable_op_transform_image"));
    EXPECT_NE(second.constData(), token.constData());
    m.map.addNode(m.topic("9"), QPointF(10, 10))->setText("dragged again", TextFormatPlain);
    m.map.pushDelayedUndoableOperation(second);
    EXPECT_EQ(m.document.undo.undoCount(), 2);
    m.document.undo.undo();
    EXPECT_TRUE(QvrxMindMapWriter::writeMindMap(&m.map) == styled);
    m.document.undo.undo();
    EXPECT_TRUE(QvrxMindMapWriter::writeMindMap(&m.map) == start);
}

// ---- elements kept for the opposite step ----------------------------------------

namespace {

// A map with what a snapshot holds besides topics: a cross link, a group border, a note, a free
// text, topics at places no two-decimal number names.
struct RichMap {
    UndoDocument document;
    MindMap map{&document};
    test::RecordingEditor editor;
    RichMap() {
        map.setNodeEditor(&editor);
        map.newMindMap(QString(), true, QStringLiteral("Theme"));
        MindMapNode *theme = map.mainCentralTheme();
        for (int i = 0; i < 12; ++i)
            map.addNode(i < 6 ? theme : topic(QString::number(i - 6)), QPointF(200 + i * 7.301, i * 31.707))
                ->setText(QString::number(i), TextFormatPlain);
        map.addCrossLinkFromSource(topic("1"), topic("2"));
        map.setSelectedElement(topic("4"));
        map.selectElement(topic("5"), true);
        map.addNodeGroup();
        topic("3")->setNote(QStringLiteral("a note"), TextFormatPlain);
        topic("6")->addText()->setText(QStringLiteral("free text"), TextFormatPlain);
        for (const MindMapNodePtr &node : map.nodes())
            node->guid(); // the steps name their selections by GUID
        map.setSelectedElement(theme);
        map.validateElementStates();
        document.undo.removeAllActions();
    }
    MindMapNode *topic(const QString &text) const { return topicWithText(map, text); }
    QByteArray written() { return QvrxMindMapWriter::writeMindMap(&map); }
    bool holds(const std::weak_ptr<MindMapNode> &node) const {
        const MindMapNodePtr held = node.lock();
        return held && map.nodes().contains(held);
    }
};

// A command on a map, with the topic selected first (the step keeps the selection).
template <typename Map>
struct MapCommand {
    const char *name;
    const char *selected;
    std::function<void(Map &)> command;
};
using NamedCommand = MapCommand<RichMap>;

const NamedCommand kRichMapCommands[] = {
    {"delete", "7", [](RichMap &m) { m.map.deleteSelection(); }},
    {"add", "2",
     [](RichMap &m) {
         m.map.prepareUndoableOperation(QStringLiteral("action_add_topic"));
         m.map.addNode(m.topic("2"), QPointF(10.333, 20.777))->setText(QStringLiteral("added"), TextFormatPlain);
     }},
    {"move", "8", [](RichMap &m) { m.map.reconnectNode(m.topic("8"), m.topic("5"), 0); }},
    {"style", "9", [](RichMap &m) { m.map.changeFontSize(30); }},
    {"cross link", "3", [](RichMap &m) { m.map.addCrossLinkFromSource(m.topic("3"), m.topic("10")); }},
    {"group border", "10",
     [](RichMap &m) {
         m.map.selectElement(m.topic("11"), true);
         m.map.addNodeGroup();
     }},
    {"note edit", "3",
     [](RichMap &m) {
         m.map.prepareUndoableOperation(QStringLiteral("action_edit_note"));
         m.topic("3")->setNote(QStringLiteral("another note"), TextFormatPlain);
     }},
};

// The views hear of the load as when the map reads the snapshot; reading may settle the layout
// in one more pass, which tells them of the selection and its tools once more.
void expectSameNotifications(const RichMap &kept, const RichMap &read) {
    const QStringList calls = kept.editor.calls;
    EXPECT_EQ(QSet<QString>(calls.cbegin(), calls.cend()),
              QSet<QString>(read.editor.calls.cbegin(), read.editor.calls.cend()));
    ASSERT_FALSE(calls.isEmpty());
    EXPECT_EQ(calls.last(), read.editor.calls.last());
    EXPECT_EQ(calls.last(), "loaded:2");
}

} // namespace

// Redo right after an undo puts back the elements the undo replaced, and undo right after a redo
// those the redo replaced: the map, its document and what the views hear are as when the map reads
// the step's snapshot, which it does when told that something changed in between.
TEST(WholeMapUndo, StepsRightAfterEachOtherGiveWhatReadingTheirSnapshotGives) {
    for (const NamedCommand &c : kRichMapCommands) {
        SCOPED_TRACE(c.name);
        RichMap kept, read;
        QByteArray before[2], after[2];
        RichMap *maps[2] = {&kept, &read};
        for (int i = 0; i < 2; ++i) {
            maps[i]->map.setSelectedElement(maps[i]->topic(c.selected));
            before[i] = maps[i]->written();
            c.command(*maps[i]);
            ASSERT_EQ(maps[i]->document.undo.undoCount(), 1);
            maps[i]->map.validateElementStates();
            after[i] = maps[i]->written();
            ASSERT_NE(after[i], before[i]);
        }
        const std::weak_ptr<MindMapNode> changed = kept.map.nodes().last();
        for (int i = 0; i < 2; ++i) {
            maps[i]->document.undo.undo();
            EXPECT_EQ(maps[i]->written(), before[i]);
        }
        const std::weak_ptr<MindMapNode> undone = kept.map.nodes().last();

        // Nothing changed, yet the second map is told so: it reads the snapshot.
        read.map.noteContentChanged();
        for (int i = 0; i < 2; ++i) {
            maps[i]->editor.clear();
            const int changes = maps[i]->document.changes;
            maps[i]->document.undo.redo();
            EXPECT_EQ(maps[i]->written(), after[i]);
            EXPECT_GT(maps[i]->document.changes, changes);
            ASSERT_TRUE(maps[i]->map.focusedElement());
        }
        EXPECT_TRUE(kept.holds(changed));
        expectSameNotifications(kept, read);
        EXPECT_EQ(kept.document.changes, read.document.changes);
        EXPECT_EQ(kept.document.undo.undoActionName(), read.document.undo.undoActionName());
        EXPECT_EQ(kept.map.focusedElement()->elementType(), read.map.focusedElement()->elementType());

        // Undone once more: the elements the redo replaced come back.
        read.map.noteContentChanged();
        for (int i = 0; i < 2; ++i) {
            maps[i]->editor.clear();
            maps[i]->document.undo.undo();
            EXPECT_EQ(maps[i]->written(), before[i]);
        }
        EXPECT_TRUE(kept.holds(undone));
        expectSameNotifications(kept, read);
    }
}

namespace {

// The rich map with a folded branch and a free picture besides, its pictures in a store of its own.
struct FoldedPictureMap : RichMap {
    QTemporaryDir pictures;
    QString picture;
    FoldedPictureMap() {
        map.setImageStore(std::make_shared<CustomImageStore>(pictures.path()));
        QImage red(24, 16, QImage::Format_ARGB32);
        red.fill(Qt::red);
        picture = map.imageStore()->storeImage(red);
        map.setSelectedElement(topic("2"));
        map.addCustomImageWithHash(picture, QString(), QString(), 0.5, nullptr);
        map.setSelectedElement(topic("4"));
        map.collapse();
        map.setSelectedElement(map.mainCentralTheme());
        map.validateElementStates();
        document.undo.removeAllActions();
    }
    bool copiedAhead() {
        return QTest::qWaitFor([this] { return map.elementsCopiedAhead(); }, 60000);
    }
};

using FoldedPictureCommand = MapCommand<FoldedPictureMap>;

// Besides the rich map's commands.
const FoldedPictureCommand kFoldedPictureCommands[] = {
    {"delete the picture's topic", "2", [](FoldedPictureMap &m) { m.map.deleteSelection(); }},
    {"map style", "1", [](FoldedPictureMap &m) { m.map.changeBackgroundColor(Color::fromRgb(0.2, 0.4, 0.6)); }},
    {"fold", "3", [](FoldedPictureMap &m) { m.map.collapse(); }},
    {"unfold", "4", [](FoldedPictureMap &m) { m.map.expand(); }},
    {"picture", "5",
     [](FoldedPictureMap &m) {
         m.map.addCustomImageWithHash(m.picture, QString(), QString(), 0.25, nullptr);
         m.map.setSelectedElement(m.topic("5")); // a focused picture gets a GUID from the next step
     }},
};

} // namespace

// A command on a quiet map takes the copy of the elements read ahead from its snapshot, and its undo
// puts the copy back: the map, its document and what the views hear are as when the map reads the
// snapshot (a map without the copy does), and the copy follows the map's own styles from then on.
TEST(WholeMapUndo, ACommandsUndoPuttingBackTheCopyReadAheadGivesWhatReadingTheSnapshotGives) {
    QList<FoldedPictureCommand> commands(std::cbegin(kFoldedPictureCommands), std::cend(kFoldedPictureCommands));
    for (const NamedCommand &c : kRichMapCommands)
        commands.append({c.name, c.selected, [&c](FoldedPictureMap &m) { c.command(m); }});
    for (const FoldedPictureCommand &c : std::as_const(commands)) {
        SCOPED_TRACE(c.name);
        FoldedPictureMap copied;
        copied.map.setSelectedElement(copied.topic(c.selected));
        ASSERT_TRUE(copied.copiedAhead());
        // Made once the first is copied: no turn of the event loop reads a copy for it.
        FoldedPictureMap read;
        read.map.setSelectedElement(read.topic(c.selected));
        FoldedPictureMap *maps[2] = {&copied, &read};
        QByteArray before[2], after[2];
        QString guid[2];
        for (int i = 0; i < 2; ++i) {
            before[i] = maps[i]->written();
            guid[i] = maps[i]->topic("10")->storedGuid();
            c.command(*maps[i]);
            ASSERT_EQ(maps[i]->document.undo.undoCount(), 1);
            maps[i]->map.validateElementStates();
            after[i] = maps[i]->written();
            ASSERT_NE(after[i], before[i]);
        }
        EXPECT_TRUE(copied.map.keepsElementsForLastStep());
        EXPECT_FALSE(read.map.keepsElementsForLastStep());
        for (int i = 0; i < 2; ++i) {
            maps[i]->editor.clear();
            const int changes = maps[i]->document.changes;
            maps[i]->document.undo.undo();
            EXPECT_EQ(maps[i]->written(), before[i]);
            EXPECT_EQ(maps[i]->document.changes, changes + 1);
            // What names topics by GUID (the slides, the selection kept over an undo) finds them.
            EXPECT_EQ(maps[i]->map.nodeWithGuid(guid[i]), maps[i]->topic("10"));
            ASSERT_TRUE(maps[i]->map.focusedElement());
        }
        expectSameNotifications(copied, read);
        EXPECT_EQ(copied.document.undo.redoActionName(), read.document.undo.redoActionName());
        EXPECT_EQ(copied.map.focusedElement()->elementType(), read.map.focusedElement()->elementType());
        EXPECT_TRUE(copied.topic("4")->collapsed());
        EXPECT_FALSE(copied.topic("10")->isVisible());
        for (int i = 0; i < 2; ++i) {
            maps[i]->document.undo.redo();
            EXPECT_EQ(maps[i]->written(), after[i]);
            maps[i]->document.undo.undo();
            EXPECT_EQ(maps[i]->written(), before[i]);
        }

        // The map's own topic style changes every topic that does not set the width itself.
        for (FoldedPictureMap *m : maps) {
            m->map.style()->nodeStyle()->changeBorderWidth(7.5);
            m->map.validateElementStates();
        }
        EXPECT_EQ(copied.topic("11")->style()->borderWidth(), 7.5);
        EXPECT_EQ(copied.topic("11")->style()->borderWidth(), read.topic("11")->style()->borderWidth());
        EXPECT_EQ(copied.topic("11")->size(), read.topic("11")->size());
    }
}

// On a map the layout places, the copy and the elements a redo replaced as the undo's load left them
// come back laid out, and the put-back lays nothing out again: the map's document and every topic's
// place (to the hundredth the document keeps) are what reading the snapshot and laying it out gives,
// and the next change is laid out from there as in a map that read the snapshot.
TEST(WholeMapUndo, PuttingBackLaidOutElementsGivesWhatReadingAndLayingOutTheSnapshotGives) {
    MapLayoutServices *before = MapLayoutServices::instance();
    installDefaultLayoutServices();
    const auto restore = qScopeGuard([before] { MapLayoutServices::setInstance(before); });
    QList<FoldedPictureCommand> commands = {
        {"delete", "7", [](FoldedPictureMap &m) { m.map.deleteSelection(); }},
        {"delete a branch with a cross link", "1", [](FoldedPictureMap &m) { m.map.deleteSelection(); }},
        {"fold", "3", [](FoldedPictureMap &m) { m.map.collapse(); }},
        {"style", "9", [](FoldedPictureMap &m) { m.map.changeFontSize(30); }},
        {"move", "8", [](FoldedPictureMap &m) { m.map.reconnectNode(m.topic("8"), m.topic("5"), 0); }},
        {"text edit", "0",
         [](FoldedPictureMap &m) {
             m.map.prepareUndoableOperation(QStringLiteral("action_edit_text"));
             m.topic("0")->setText(QStringLiteral("zero"), TextFormatPlain);
         }},
        {"paste", "3",
         [](FoldedPictureMap &m) {
             m.map.copy();
             m.map.setSelectedElement(m.topic("2"));
             m.map.paste();
         }},
    };
    for (const NamedCommand &c : kRichMapCommands)
        if (std::none_of(commands.cbegin(), commands.cend(),
                         [&c](const FoldedPictureCommand &in) { return QByteArray(in.name) == c.name; }))
            commands.append({c.name, c.selected, [&c](FoldedPictureMap &m) { c.command(m); }});
    // Two topics link to maps of the local store: every put-back asks the store for both titles, as
    // a load of the snapshot does.
    QSet<QString> asked;
    DiagramLink::setLocalMapTitleLookup([&asked](const QString &guid) -> std::optional<QString> {
        asked.insert(guid);
        return QStringLiteral("Map ") + guid;
    });
    const auto forgetLookup = qScopeGuard([] { DiagramLink::setLocalMapTitleLookup(nullptr); });
    const QSet<QString> linkedMaps{QStringLiteral("a"), QStringLiteral("b")};
    auto prepare = [](FoldedPictureMap &each, const char *selected) {
        each.map.mainCentralTheme()->setLayout(LayoutStrictHorizontal, DirectionRight, FlowDefault);
        each.topic("3")->linkToLocalMap(QStringLiteral("a"), QString(), false);
        each.topic("10")->linkToLocalMap(QStringLiteral("b"), QString(), false);
        each.topic("5")->linkToURL(QStringLiteral("https://example.org/5"));
        // Named by GUID in every snapshot, so that selecting them changes nothing else.
        each.map.crossLinks().first()->guid();
        each.topic("6")->containedElements().first()->guid();
        each.topic("11")->parentRelation()->guid();
        each.map.validateElementStates();
        each.document.undo.removeAllActions();
        each.map.setSelectedElement(each.topic(selected));
    };
    auto places = [](const FoldedPictureMap &m) {
        QList<QRectF> all;
        for (const MindMapNodePtr &node : m.map.nodes())
            all.append(QRectF(node->location(), node->size()));
        return all;
    };
    // Hidden topics keep the places they had when they were shown: those a load gives them differ.
    auto shownPlaces = [](const FoldedPictureMap &m) {
        QList<QRectF> shown;
        for (const MindMapNodePtr &node : m.map.nodes())
            shown.append(node->isVisible() ? QRectF(node->location(), node->size()) : QRectF());
        return shown;
    };
    auto expectSamePlaces = [](const QList<QRectF> &a, const QList<QRectF> &b) {
        ASSERT_EQ(a.size(), b.size());
        for (qsizetype i = 0; i < a.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_NEAR(a.at(i).x(), b.at(i).x(), 0.01);
            EXPECT_NEAR(a.at(i).y(), b.at(i).y(), 0.01);
            EXPECT_EQ(a.at(i).size(), b.at(i).size());
        }
    };
    // The area the map shows, as the canvas asks for it after each put-back (the elements keep it
    // for the next), is what measuring every element gives.
    // So is what the put-back hands over besides: no topic or text is left for a validation to find,
    // and each link of the local store was asked for its map's title.
    auto expectHandedOverAsFresh = [&asked, &linkedMaps](FoldedPictureMap &m) {
        const QRectF area = m.map.getVisualArea(false);
        EXPECT_EQ(area, m.map.measureVisualArea(false));
        EXPECT_FALSE(area.isEmpty());
        EXPECT_EQ(m.map.pendingTopicCount(), 0);
        auto pendingIn = [](const CompositeElement *composite) {
            return std::any_of(composite->containedElements().cbegin(), composite->containedElements().cend(),
                               [](const ContainedElementPtr &e) { return e->needsValidation(); });
        };
        for (const MindMapNodePtr &node : m.map.nodes())
            EXPECT_FALSE(node->needsValidation() || pendingIn(node.get()) || pendingIn(node->parentRelation()))
                << node->text().toStdString();
        for (const CrossLinkPtr &link : m.map.crossLinks())
            EXPECT_FALSE(pendingIn(link.get()));
        EXPECT_EQ(std::exchange(asked, {}), linkedMaps);
    };
    // The snapshot the next step takes of the map put back names the selection as the snapshot
    // written afresh does, whichever element is selected (each is named by the number of its topic).
    auto expectNextSnapshotAsWritten = [](FoldedPictureMap &each, qsizetype which) {
        ASSERT_TRUE(each.map.undoStateAheadReady());
        QList<MindMapElement *> elements{each.topic("11"), each.topic("11")->parentRelation(),
                                         each.topic("6")->containedElements().first().get()};
        if (!each.map.crossLinks().isEmpty())
            elements.append(each.map.crossLinks().first().get());
        MindMapElement *selected = each.map.focusedElement();
        each.map.setSelectedElement(elements.at(which % elements.size()));
        ASSERT_TRUE(each.map.undoStateAheadReady());
        const QByteArray token =
            each.map.prepareDelayedUndoableOperation(QStringLiteral("undoable_op_transform_image"));
        // Only the selection is compared: the snapshot holds the places as read, to the hundredth.
        auto selection = [](const QByteArray &snapshot) {
            const qsizetype start = snapshot.indexOf("<selection ");
            return start < 0 ? QByteArray() : snapshot.mid(start, snapshot.indexOf("/>", start) - start);
        };
        EXPECT_FALSE(selection(token).isEmpty());
        EXPECT_EQ(selection(token), selection(QvrxMindMapWriter::captureUndoState(&each.map)));
        each.map.clearDelayedUndoState();
        each.map.setSelectedElement(selected);
    };
    qsizetype selections = 0;
    for (const FoldedPictureCommand &c : std::as_const(commands)) {
        SCOPED_TRACE(c.name);
        FoldedPictureMap m, read;
        for (FoldedPictureMap *each : {&m, &read})
            prepare(*each, c.selected);
        ASSERT_TRUE(m.copiedAhead());
        c.command(m);
        m.map.validateElementStates();
        // A paste's step is a gesture's, which takes no copy: its undo reads the snapshot.
        const bool gesture = QByteArray(c.name) == "paste";
        ASSERT_EQ(m.map.keepsElementsForLastStep(), !gesture);
        // Put back: the copy by the undo, then (after the redo) the elements the redo replaced, as
        // the undo left them.
        // Not asked for since the command: the undo keeps no area measured before it.
        const QRectF commanded = m.map.measureVisualArea(false);
        asked.clear();
        m.document.undo.undo();
        expectHandedOverAsFresh(m);
        const QByteArray undone = m.written();
        const QList<QRectF> undonePlaces = places(m);
        m.document.undo.redo();
        expectHandedOverAsFresh(m);
        EXPECT_EQ(m.map.getVisualArea(false), commanded);
        // The redo put back what the command left, shown as the map that reads the redo's snapshot
        // shows it, and once every branch is unfolded, every topic is where that map places it.
        {
            auto redoneMap = [&](bool putBack) {
                auto each = std::make_unique<FoldedPictureMap>();
                prepare(*each, c.selected);
                if (putBack) {
                    EXPECT_TRUE(each->copiedAhead());
                }
                c.command(*each);
                each->map.validateElementStates();
                each->document.undo.undo();
                if (!putBack)
                    each->map.noteContentChanged();
                each->document.undo.redo();
                each->map.validateElementStates();
                if (putBack)
                    expectNextSnapshotAsWritten(*each, selections++);
                return each;
            };
            const std::unique_ptr<FoldedPictureMap> kept = redoneMap(true), read = redoneMap(false);
            expectSamePlaces(shownPlaces(m), shownPlaces(*read));
            expectSamePlaces(shownPlaces(*kept), shownPlaces(*read));
            for (FoldedPictureMap *each : {kept.get(), read.get()}) {
                for (const MindMapNodePtr &node : each->map.nodes())
                    if (node->collapsed()) {
                        each->map.setSelectedElement(node.get());
                        each->map.expand();
                    }
                each->map.validateElementStates();
            }
            expectSamePlaces(places(*kept), places(*read));
        }
        asked.clear();
        m.document.undo.undo();
        expectHandedOverAsFresh(m);
        EXPECT_EQ(m.written(), undone);
        expectSamePlaces(places(m), undonePlaces);
        expectNextSnapshotAsWritten(m, selections++);
        // Read: told of a change before each step, the map reads the snapshots.
        m.map.noteContentChanged();
        m.document.undo.redo();
        m.map.noteContentChanged();
        m.document.undo.undo();
        m.map.validateElementStates();
        EXPECT_EQ(m.written(), undone);
        expectSamePlaces(places(m), undonePlaces);
        // A topic added after a put-back, and in a map that did the same by reading the snapshots.
        c.command(read);
        read.document.undo.undo();
        for (FoldedPictureMap *each : {&m, &read}) {
            each->map.noteContentChanged();
            each->document.undo.redo();
            each->document.undo.undo(); // m puts back the elements its redo replaced
            each->map.addNode(each->topic("2"), QPointF())->setText(QStringLiteral("added"), TextFormatPlain);
            each->map.validateElementStates();
        }
        expectSamePlaces(places(m), places(read));
    }
}

// A topic without a GUID selected on a map just opened (its document without changes) gets one once
// the selection rests, without the document hearing of it: the first command takes the copy read
// ahead, and its undo puts it back instead of reading the whole snapshot.
TEST(WholeMapUndo, TheFirstCommandOnAMapJustOpenedTakesTheCopyReadAhead) {
    FoldedPictureMap m;
    MindMapNode *topic = m.topic("7");
    topic->setGuid(QString());
    m.map.noteContentChanged();
    m.document.changes = 0;
    m.map.setSelectedElement(topic);
    ASSERT_TRUE(m.copiedAhead());
    EXPECT_FALSE(topic->storedGuid().isEmpty());
    EXPECT_FALSE(m.document.isDocumentEdited());
    const QByteArray before = m.written();
    m.map.deleteSelection();
    EXPECT_TRUE(m.document.isDocumentEdited());
    EXPECT_TRUE(m.map.keepsElementsForLastStep());
    m.document.undo.undo();
    EXPECT_EQ(m.written(), before);
    ASSERT_TRUE(m.map.selectedNode());
    EXPECT_EQ(m.map.selectedNode()->text(), QStringLiteral("7"));
}

// The copy is the state before the command, whatever follows: an edit after the command (the map
// quiet in between) makes the undo read the snapshot, and so does a command taken before the copy
// is all read, without waiting for the reading.
TEST(WholeMapUndo, TheCopyReadAheadServesOnlyTheCommandRightBeforeTheUndo) {
    FoldedPictureMap m;
    m.map.setSelectedElement(m.topic("7"));
    ASSERT_TRUE(m.copiedAhead());
    const QByteArray before = m.written();
    m.map.deleteSelection();
    ASSERT_TRUE(m.map.keepsElementsForLastStep());
    ASSERT_TRUE(QTest::qWaitFor([&m] { return m.map.undoStateAheadReady(); }, 60000));
    EXPECT_TRUE(m.map.keepsElementsForLastStep());
    m.topic("11")->setText(QStringLiteral("eleven"), TextFormatPlain);
    EXPECT_FALSE(m.map.keepsElementsForLastStep());
    m.document.undo.undo();
    EXPECT_EQ(m.written(), before);
    EXPECT_TRUE(m.topic("7"));
    EXPECT_FALSE(m.topic("eleven"));

    // A command while the copy is being read: not kept, and the copy goes.
    m.map.setSelectedElement(m.topic("8"));
    ASSERT_TRUE(QTest::qWaitFor([&m] { return m.map.undoStateAheadReady(); }, 60000));
    ASSERT_FALSE(m.map.elementsCopiedAhead());
    const QByteArray second = m.written();
    m.map.deleteSelection();
    EXPECT_FALSE(m.map.keepsElementsForLastStep());
    m.document.undo.undo();
    EXPECT_EQ(m.written(), second);
}

// Between the steps, a new selection changes nothing the snapshot keeps; any edit does, and the
// map then reads the snapshot.
TEST(WholeMapUndo, AnEditBetweenTheStepsMakesTheMapReadTheSnapshot) {
    struct Between {
        const char *name;
        std::function<void(RichMap &)> act;
        bool elementsKept;
    } cases[] = {
        {"nothing", [](RichMap &) {}, true},
        {"another selection", [](RichMap &m) { m.map.setSelectedElement(m.topic("11")); }, true},
        {"a text edited", [](RichMap &m) { m.topic("11")->setText(QStringLiteral("eleven"), TextFormatPlain); },
         false},
        {"a topic moved", [](RichMap &m) { m.topic("2")->setLocation(QPointF(-40, -40)); }, false},
    };
    for (const Between &c : cases) {
        SCOPED_TRACE(c.name);
        RichMap m;
        m.map.setSelectedElement(m.topic("7"));
        m.map.deleteSelection();
        m.map.validateElementStates();
        const QByteArray after = m.written();
        const std::weak_ptr<MindMapNode> changed = m.map.nodes().last();
        m.document.undo.undo();
        c.act(m);
        m.document.undo.redo();
        EXPECT_EQ(m.written(), after);
        EXPECT_EQ(m.holds(changed), c.elementsKept);
    }
}

// What an undo keeps belongs to its map alone and goes with it: once the map reads another
// document, when it closes, and once the map has moved on from the step, while it is quiet.
TEST(WholeMapUndo, KeptElementsGoWithTheirMapAndItsDocument) {
    auto undoneDelete = [](RichMap &m) {
        m.map.setSelectedElement(m.topic("7"));
        m.map.deleteSelection();
        std::weak_ptr<MindMapNode> replaced = m.map.nodes().first();
        m.document.undo.undo();
        return replaced;
    };
    {
        RichMap m, other;
        const std::weak_ptr<MindMapNode> replaced = undoneDelete(m);
        ASSERT_FALSE(replaced.expired());
        ASSERT_TRUE(m.map.readFromData(other.written(), QString(), MindMapFormatXml));
        EXPECT_TRUE(QTest::qWaitFor([&replaced] { return replaced.expired(); }, 60000));
        EXPECT_FALSE(m.document.undo.canRedo());
    }
    std::weak_ptr<MindMapNode> replaced;
    {
        RichMap m;
        replaced = undoneDelete(m);
        ASSERT_FALSE(replaced.expired());
    }
    EXPECT_TRUE(replaced.expired());
    {
        RichMap m;
        replaced = undoneDelete(m);
        m.topic("11")->setText(QStringLiteral("eleven"), TextFormatPlain);
        EXPECT_TRUE(QTest::qWaitFor([&replaced] { return replaced.expired(); }, 60000));
        m.document.undo.redo();
        EXPECT_FALSE(m.topic("7"));
        EXPECT_TRUE(m.topic("11"));
    }
}

// Elements no step can put back any more go a part per turn of the event loop while the map is
// quiet, not all of them in one turn that a key pressed meanwhile would wait for.
TEST(WholeMapUndo, ElementsNoStepNeedsGoAPartPerTurn) {
    RichMap m;
    QList<std::weak_ptr<MindMapNode>> added;
    for (int i = 0; i < 4000; ++i) {
        MindMapNode *node = m.map.addNode(m.topic(QString::number(i % 5)), QPointF());
        node->setText(QStringLiteral("added %1").arg(i), TextFormatPlain);
        added.append(node->sharedNode());
    }
    m.map.validateElementStates();
    m.document.undo.removeAllActions();
    m.map.setSelectedElement(m.topic("7"));
    m.map.deleteSelection();
    m.document.undo.undo(); // the topics the delete left are kept for the redo
    m.topic("11")->setText(QStringLiteral("eleven"), TextFormatPlain); // and then no redo can take them
    auto gone = [&added] {
        return std::count_if(added.cbegin(), added.cend(), [](const auto &weak) { return weak.expired(); });
    };
    // The map's topics now are others, read from the undo's snapshot: the added ones are only kept.
    ASSERT_EQ(gone(), 0);
    ASSERT_TRUE(std::all_of(added.cbegin(), added.cend(), [](const auto &weak) { return !weak.lock()->mindMap(); }));
    bool partly = false;
    for (int turn = 0; turn < 100000 && gone() < added.size(); ++turn) {
        QCoreApplication::processEvents();
        partly = partly || (gone() > 0 && gone() < added.size());
    }
    EXPECT_EQ(gone(), added.size());
    EXPECT_TRUE(partly);
}
