#include "app/qm_undo_manager.h"

#include <QPointer>
#include <QWidget>

#include "app/editor_document.h"
#include "model/mind_map.h"
#include "model/mind_map_listeners.h"
#include "window/kit/text_editing.h"

namespace quorvix {

namespace {

// Runs one step and gives the focus back to the widget of the document's
// window that had it, when it still exists.
template <class Step> void runKeepingFocus(EditorDocument *document, Step step) {
    QWidget *window = document ? document->editorWindow() : nullptr;
    QPointer<QWidget> focused = window ? window->focusWidget() : nullptr;
    step();
    if (focused)
        focused->setFocus(Qt::OtherFocusReason);
}

} // namespace

bool QmUndoManager::isHierchyListenerFocused() const {
    HierarchyListener *listener = m_document ? m_document->mindMap()->hierarchyListener() : nullptr;
    return listener && listener->isFocused();
}

bool QmUndoManager::offersMapSteps() const {
    if (!m_document)
        return false;
    const MindMap *map = m_document->mindMap();
    return map && !map->readOnly() && !focusedTextEditor(m_document->editorWindow());
}

void QmUndoManager::undo() {
    if (canUndo())
        runKeepingFocus(m_document, [this] { UndoManager::undo(); });
}

void QmUndoManager::redo() {
    if (canRedo())
        runKeepingFocus(m_document, [this] { UndoManager::redo(); });
}

} // namespace quorvix
