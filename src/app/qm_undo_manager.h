#pragma once

#include "platform/undo_manager.h"

namespace quorvix {

class EditorDocument;

// The undo manager of an editor document. The map registers its whole-map
// steps here as in any UndoManager; through this class the user interface
// offers them only while the canvas or the outliner of the document's window
// has the keyboard focus, so Undo never reaches the map from a search field or
// a note editor. After an undo or redo the focus goes back to the view that
// had it.
//
// canUndo(), canRedo(), undo() and redo() here hide the ungated ones of the
// base on purpose: the model keeps using the base's, the menus use these.
class QmUndoManager : public UndoManager {
public:
    explicit QmUndoManager(EditorDocument *document) : m_document(document) {} // initWithDocument:

    // The map's outliner has the focus.
    bool isHierchyListenerFocused() const;
    // The canvas or the outliner has the focus.
    bool isMapViewFocused() const;

    bool canUndo() const { return isMapViewFocused() && UndoManager::canUndo(); }
    bool canRedo() const { return isMapViewFocused() && UndoManager::canRedo(); }
    void undo();
    void redo();

private:
    EditorDocument *m_document; // owns this manager
};

} // namespace quorvix
