#pragma once

namespace quorvix {

class UndoManager;

// What the map needs of the editor document that owns it.
class MindMapDocument {
public:
    enum class ChangeKind { Done, Undone, Redone, Cleared };
    virtual ~MindMapDocument() = default;
    virtual void updateChangeCount(ChangeKind kind) = 0;
    virtual bool isDocumentEdited() const = 0;
    virtual UndoManager *undoManager() = 0;
};

} // namespace quorvix
