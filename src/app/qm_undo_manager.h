#pragma once

#include "platform/undo_manager.h"

namespace quorvix {

class EditorDocument;

// The undo manager of an editor document. The map registers its whole-map
// steps here as in any UndoManager; through this class the user interface
// offers them whenever the window's keyboard focus is not in a text editor
// (the in-place editor, the note editor, a text field): such an editor undoes
// its own typing. A read-only map (another editor writes it, or the window
// presents it) offers none. After an undo or redo the focus goes back to the
// widget that had it.
//
// canUndo(), canRedo(), undo() and redo() here hide the ungated ones of the
// base on purpose: the model keeps using the base's, the menus use these.
class QmUndoManager : public UndoManager {
public:
    explicit QmUndoManager(EditorDocument *document) : m_document(document) {} // initWithDocument:

    // The map's outliner has the focus.
    bool isHierchyListenerFocused() const;
    // The map's steps may be offered now: no text editor of the window has the
    // focus and the map may be changed.
    bool offersMapSteps() const;

    bool canUndo() const { return offersMapSteps() && UndoManager::canUndo(); }
    bool canRedo() const { return offersMapSteps() && UndoManager::canRedo(); }
    void undo();
    void redo();

private:
    EditorDocument *m_document; // owns this manager
};

} // namespace quorvix
