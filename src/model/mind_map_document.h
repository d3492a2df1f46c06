#pragma once

namespace quorvix {

class MindMapDialogs;
class UndoManager;

// What the map needs of the editor document that owns it.
class MindMapDocument {
public:
    enum class ChangeKind { Done, Undone, Redone, Cleared };
    virtual ~MindMapDocument() = default;
    virtual void updateChangeCount(ChangeKind kind) = 0;
    virtual bool isDocumentEdited() const = 0;
    virtual UndoManager *undoManager() = 0;
    // The questions the map's commands ask the user; null when the document asks none.
    virtual MindMapDialogs *mindMapDialogs() { return nullptr; }
};

} // namespace quorvix
