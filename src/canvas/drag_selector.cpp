/*
 * Tracks a rectangle between the start of a drag and the pointer, and turns it into a topic
 * selection on release. The calls come in the order begin, start, move, end; until the start call
 * the operation is active but shows and selects nothing. Every way out passes through the cancel
 * method, which clears the state and repaints if a rectangle was shown.
 */
#include "canvas/drag_selector.h"

#include "base/geometry_functions.h"
#include "canvas/mind_map_viewer.h"
#include "model/mind_map.h"
#include "model/mind_map_node.h"

namespace quorvix {

QPainterPath DragSelector::buildDragSelectorPath() const {
    QPainterPath path;
    if (m_isSelecting)
        path.addRect(rectFromPoints(m_dragStart, m_location));
    return path;
}

void DragSelector::markEditorDirty() {
    if (m_editor)
        m_editor->update();
}

void DragSelector::cancelMoveOperation() {
    if (!m_isActive)
        return;
    m_isActive = false;
    if (m_isSelecting) {
        m_isSelecting = false;
        markEditorDirty();
    }
}

void DragSelector::beginMoveOperation(const QPointF &point, bool extendSelection) {
    cancelMoveOperation();
    m_dragStart = m_location = point;
    m_isActive = true;
    m_extendSelection = extendSelection;
}

void DragSelector::startMoving() {
    m_isSelecting = true;
}

void DragSelector::moveSelection(const QPointF &point) {
    if (!m_isSelecting)
        return;
    m_location = point;
    markEditorDirty();
}

bool DragSelector::endMoveOperation() {
    // Saved first, because the cancel call clears the flag that is to be returned.
    const bool wasActive = m_isActive;
    MindMap *map = m_editor ? m_editor->mindMap() : nullptr;
    if (!m_isSelecting || !map) {
        cancelMoveOperation();
        return wasActive;
    }
    const QRectF r = rectFromPoints(m_dragStart, m_location);
    map->beginUpdate();
    MindMapNode *keep = nullptr;
    bool focus = false;
    if (!m_extendSelection) {
        MindMapNode *selected = map->selectedNode();
        // A selected topic inside the rectangle stays selected and is skipped below, as toggling
        // would deselect it. Without one, the selection is emptied and the first topic hit is
        // toggled with focus set.
        if (selected && selected->bounds().intersects(r))
            keep = selected;
        map->setSelectedElement(keep);
        focus = !keep;
    }
    // A copy: toggling the selection must not disturb the walk.
    const QList<MindMapNodePtr> nodes = map->nodes();
    for (const MindMapNodePtr &node : nodes) {
        if (node.get() == keep || !node->isVisible())
            continue;
        if (node->bounds().intersects(r)) {
            map->toggleSelection(node.get(), focus);
            focus = false;
        }
    }
    map->endUpdate();
    cancelMoveOperation();
    return wasActive;
}

} // namespace quorvix
