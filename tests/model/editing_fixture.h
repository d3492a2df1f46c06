#pragma once

#include <QStringList>

#include "model/mind_map.h"
#include "model/mind_map_document.h"
#include "model/mind_map_relation.h"
#include "platform/undo_manager.h"

namespace quorvix::test {

// A document that counts how often the map marks it changed.
class MarkingDocument : public MindMapDocument {
public:
    int changes = 0;
    UndoManager undo;
    void updateChangeCount(ChangeKind) override { ++changes; }
    bool isDocumentEdited() const override { return changes > 0; }
    UndoManager *undoManager() override { return &undo; }
};

// Records what the map tells the panels and the outliner.
class RecordingPanel : public HierarchyListener {
public:
    QStringList calls;
    void beforeChangingSelection(MindMapElement *) override { calls << "before"; }
    void afterChangingSelection(MindMapElement *) override { calls << "after"; }
    void dropSelection() override { calls << "drop"; }
};

// A map with one central theme "T" at (0, 0) and a small tree:
// T -> A (200, 0) -> {A1, A2}, T -> B (200, 100).
struct SmallMap {
    MarkingDocument document;
    MindMap map{&document};
    MindMapNode *theme = nullptr, *a = nullptr, *b = nullptr, *a1 = nullptr, *a2 = nullptr;
    SmallMap() {
        map.newMindMap(QString(), false);
        theme = map.addNode(nullptr, QPointF(0, 0));
        theme->setText("T", TextFormatPlain);
        a = map.addNode(theme, QPointF(200, 0));
        b = map.addNode(theme, QPointF(200, 100));
        a1 = map.addNode(a, QPointF(400, -30));
        a2 = map.addNode(a, QPointF(400, 30));
        a->setText("A", TextFormatPlain);
        b->setText("B", TextFormatPlain);
    }
};

} // namespace quorvix::test
