#pragma once

#include "model/mind_map_document.h"
#include "platform/undo_manager.h"

namespace quorvix::test {

// A map's document that counts the changes the map reports.
class CountingDocument : public MindMapDocument {
public:
    int changes = 0;
    UndoManager undo;
    void updateChangeCount(ChangeKind) override { ++changes; }
    bool isDocumentEdited() const override { return changes > 0; }
    UndoManager *undoManager() override { return &undo; }
};

} // namespace quorvix::test
