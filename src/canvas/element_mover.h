#pragma once

#include <QByteArray>
#include <QList>
#include <QPointF>
#include <QtCore/qnamespace.h>

#include <memory>

#include "base/mind_map_types.h"

namespace quorvix {

class MindMap;
class MindMapElement;
class MindMapNode;
class MindMapViewer;

// Moves what the user drags on the canvas: topics (alone, with the selection or
// as a branch), free pictures and texts, the topics of a group border, and the
// custom path of a selected line. The canvas's move drag drives it: begin at
// the press, the branch selection after the hold delay, start once the pointer
// has travelled, a move per pointer change, then end or cancel. A drag takes a
// delayed undo snapshot when it starts, hands it to the map's drag-end command
// as one step, and reloads the map from it when cancelled. Automatic layout is
// locked from the begin to the end.
class ElementMover {
public:
    explicit ElementMover(MindMapViewer *editor) : m_editor(editor) {}
    ~ElementMover();
    ElementMover(const ElementMover &) = delete;
    ElementMover &operator=(const ElementMover &) = delete;

    bool isActive() const { return m_isActive; }
    bool isDragging() const { return m_isDragging; }
    bool isRotatingBranch() const { return m_rotatingBranch; }

    // Starts an operation on the pressed element at a map point; `modifiers` are
    // the press's keys (Alt turns a branch, Ctrl toggles the element, Shift takes
    // the branch at once). *canSelectBranch tells the caller to select the branch
    // once the hold delay has passed without a drag.
    void beginMoveOperation(MindMapElement *element, Qt::KeyboardModifiers modifiers, const QPointF &point,
                            bool *canSelectBranch);
    void branchSelectionTimerTick();
    bool allowPathAdjustment() const;
    void startMoving();
    void moveSelection(const QPointF &point);
    // Commits the move; false when no operation was active.
    bool endMoveOperation();
    // Abandons the operation; a drag's changes are undone from its snapshot.
    void cancelMoveOperation();

    void captureDraggedRootNodes();
    QList<MindMapNode *> draggedRootNodes() const;
    void setDraggedRootNodes(const QList<MindMapNode *> &nodes);
    MindMapElement *dragRoot() const;
    QPointF dragStart() const { return m_dragStart; }

private:
    void setDragCursor(bool dragCursor);
    void rotateBranch(MindMapNode *root, const QPointF &point);

    MindMapViewer *m_editor; // not owned
    MindMap *m_mindMap = nullptr;
    // Held weakly: a map reloaded under the drag leaves nothing dangling.
    QList<std::weak_ptr<MindMapElement>> m_draggedRootNodes;
    std::weak_ptr<MindMapElement> m_dragRoot;
    int m_draggedType = ElementTypeNone;
    QPointF m_dragStart;
    bool m_includeRootInToggleBranch = false;
    bool m_initialSingleSelection = false;
    bool m_isActive = false;
    bool m_isDragging = false;
    bool m_rotatingBranch = false;
    bool m_pathAdjusted = false;
    bool m_useDragCursor = false;
    QByteArray m_undoState;
};

} // namespace quorvix
