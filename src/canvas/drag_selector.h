#pragma once

#include <QPainterPath>
#include <QPointF>

namespace quorvix {

class MindMapViewer;

// The lasso: a rectangle dragged on empty canvas with Ctrl held. On release the
// topics it touches become the selection or, with Shift held at the start, are
// toggled in and out of it. Only visible topics are taken. Map coordinates.
class DragSelector {
public:
    explicit DragSelector(MindMapViewer *editor) : m_editor(editor) {}

    // The rectangle's outline for the painter; empty unless the rectangle is shown.
    QPainterPath buildDragSelectorPath() const;
    void markEditorDirty();
    // Ends an operation without applying anything.
    void cancelMoveOperation();
    void beginMoveOperation(const QPointF &point, bool extendSelection);
    // The pointer has travelled far enough: the rectangle is shown.
    void startMoving();
    void moveSelection(const QPointF &point);
    // Applies the rectangle (when shown) and ends; answers whether an operation was active.
    bool endMoveOperation();

    bool isActive() const { return m_isActive; }
    bool isSelecting() const { return m_isSelecting; }
    QPointF dragStart() const { return m_dragStart; }
    QPointF location() const { return m_location; }

private:
    MindMapViewer *m_editor; // not owned
    QPointF m_dragStart;
    QPointF m_location;
    bool m_extendSelection = false;
    bool m_isActive = false;
    bool m_isSelecting = false;
};

} // namespace quorvix
