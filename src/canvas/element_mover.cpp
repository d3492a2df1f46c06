/*
 * Carries out the dragging of topics, lines, pictures, texts and groups, from the press to the
 * release or the cancel. The press settles the selection and stores for each moved element its
 * offset from the pointer; every move then computes the positions from the pointer and these
 * offsets. The undo token is taken when real movement starts, and the end either passes it on to
 * the map with the result or discards it. Layout stays locked while an operation is active, and
 * both the end and the cancel go through cancelMoveOperation() to release it.
 */
#include "canvas/element_mover.h"

#include "base/geometry_functions.h"
#include "canvas/mind_map_viewer.h"
#include "canvas/snap_engine.h"
#include "model/contained_element.h"
#include "model/mind_map.h"
#include "model/mind_map_node.h"
#include "model/mind_map_relation.h"
#include "model/node_group.h"

namespace quorvix {

namespace {

MindMapNode *asNode(MindMapElement *element) {
    return element && element->elementType() == ElementTypeNode ? static_cast<MindMapNode *>(element)
                                                                : nullptr;
}

} // namespace

ElementMover::~ElementMover() = default;

// Null once the pressed element has been destroyed, since the mover holds it weakly and does not
// keep it alive.
MindMapElement *ElementMover::dragRoot() const {
    return m_dragRoot.lock().get();
}

// Leaves out topics that were destroyed during the drag, and also those that still exist but no
// longer belong to a map.
QList<MindMapNode *> ElementMover::draggedRootNodes() const {
    QList<MindMapNode *> nodes;
    nodes.reserve(m_draggedRootNodes.size());
    for (const std::weak_ptr<MindMapElement> &weak : m_draggedRootNodes)
        if (MindMapNode *node = asNode(weak.lock().get()); node && node->mindMap())
            nodes.append(node);
    return nodes;
}

void ElementMover::setDraggedRootNodes(const QList<MindMapNode *> &nodes) {
    m_draggedRootNodes.clear();
    for (MindMapNode *node : nodes)
        if (node)
            m_draggedRootNodes.append(node->weak_from_this());
}

void ElementMover::captureDraggedRootNodes() {
    setDraggedRootNodes(m_mindMap ? m_mindMap->getSelectedRootNodes() : QList<MindMapNode *>());
}

// Called on every move, so the editor is bothered only when the cursor really changes.
void ElementMover::setDragCursor(bool dragCursor) {
    if (dragCursor == m_useDragCursor)
        return;
    m_useDragCursor = dragCursor;
    if (m_editor)
        m_editor->setCursor(dragCursor ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

// ---- begin --------------------------------------------------------------------

void ElementMover::beginMoveOperation(MindMapElement *element, Qt::KeyboardModifiers modifiers,
                                      const QPointF &point, bool *canSelectBranch) {
    // Tells the caller whether branchSelectionTimerTick() may follow later for this press. It
    // stays false when the operation does not start, when the branch is taken at once, and for
    // elements other than topics and parent lines.
    if (canSelectBranch)
        *canSelectBranch = false;
    // An operation still running is wound up first; otherwise its layout lock would never be
    // released.
    cancelMoveOperation();
    if (!element || !m_editor || m_editor->isReadOnly() || !m_editor->mindMap())
        return;
    m_mindMap = m_editor->mindMap();
    m_dragStart = point;
    m_dragRoot = element->weak_from_this();
    m_draggedType = element->elementType();
    m_isActive = true;
    // Paired with the unlock in cancelMoveOperation(), which depends on m_isActive being set.
    m_mindMap->lockAutoLayout();

    MindMapNode *node = asNode(element);
    // Rotation needs a parent to turn around and children to turn along; without either, Alt acts
    // like a plain press.
    if ((modifiers & Qt::AltModifier) && node && node->parent() && node->childCount() > 0) {
        m_rotatingBranch = true;
        m_mindMap->setSelectedElement(element);
    } else {
        m_rotatingBranch = false;
        if (modifiers & Qt::ControlModifier) {
            m_mindMap->toggleSelection(element, true);
        } else if (element->isSelected()) {
            // A press on an element that is already selected keeps the whole selection, so that
            // several elements can be dragged together. With several selected, the root is later
            // toggled along with its branch.
            m_includeRootInToggleBranch = m_mindMap->hasMultipleSelection();
            m_mindMap->focusSelectedElement(element);
        } else {
            m_mindMap->setSelectedElement(element);
        }
    }
    // Taken after the press has settled the selection but before the branch is added to it. A
    // Shift press on one unselected topic thus counts as single, and when the drag ends the
    // selection shrinks back to one element.
    m_initialSingleSelection = !m_mindMap->hasMultipleSelection();

    if (m_draggedType == ElementTypeNode || m_draggedType == ElementTypeParentRelation) {
        if (m_rotatingBranch || (modifiers & Qt::ShiftModifier))
            branchSelectionTimerTick();
        else if (canSelectBranch)
            *canSelectBranch = true;
    }

    if (m_draggedType == ElementTypeNode || m_draggedType == ElementTypeImage ||
        m_draggedType == ElementTypeText) {
        // The offset is the pointer minus the location. A press at (110, 60) on a topic at (100,
        // 50) stores (10, 10), and a pointer at (150, 80) later puts the topic at (140, 70). The
        // pressed element is handled apart from the loop because Ctrl may just have taken it out
        // of the selection.
        element->setDragOffset(point - element->location());
        for (const MindMapElementPtr &selected : m_mindMap->selection(m_draggedType))
            selected->setDragOffset(point - selected->location());
    } else if (m_draggedType == ElementTypeGroup) {
        for (MindMapNode *member : static_cast<NodeGroup *>(element)->nodes())
            member->setDragOffset(point - member->location());
    }
    // Comes last, since the roots are derived from the finished selection.
    if (m_draggedType == ElementTypeNode)
        captureDraggedRootNodes();
}

// Toggles the branch below the pressed topic, or the lines of the branch below the pressed line.
// Once movement has started it does nothing, so the set of dragged elements no longer changes.
void ElementMover::branchSelectionTimerTick() {
    if (m_isDragging || !m_mindMap)
        return;
    MindMapElement *root = dragRoot();
    if (m_draggedType == ElementTypeNode) {
        if (MindMapNode *node = asNode(root)) {
            QList<MindMapNode *> branch;
            node->collectNodeAndChildrenInArray(branch);
            // Relies on the collected list starting with the topic itself, which is already
            // selected by the press and would be deselected by a toggle.
            if (!m_includeRootInToggleBranch)
                branch.removeFirst();
            m_mindMap->beginUpdate();
            for (MindMapNode *member : std::as_const(branch)) {
                if (member->isVisible() || node->isSelected())
                    m_mindMap->toggleSelection(member, false);
                // Measured from the point of the press, like the offsets of the elements selected
                // then, so that the whole branch moves as one.
                member->setDragOffset(m_dragStart - member->location());
            }
            m_mindMap->endUpdate();
        }
        // The toggling changed the selection, so the roots captured at the press are out of date.
        captureDraggedRootNodes();
    } else if (m_draggedType == ElementTypeParentRelation && root) {
        MindMapNode *target = static_cast<MindMapRelation *>(root)->targetNode();
        if (!target)
            return;
        QList<MindMapNode *> branch;
        target->collectNodeAndChildrenInArray(branch);
        if (!m_includeRootInToggleBranch)
            branch.removeFirst();
        m_mindMap->beginUpdate();
        for (MindMapNode *member : std::as_const(branch))
            m_mindMap->toggleSelection(member->parentRelation(), false);
        m_mindMap->endUpdate();
    }
}

// A line can be reshaped only if it was selected alone at the press and its style allows a custom
// path. A true result also guarantees that selectedRelation() is not null, on which
// moveSelection() relies.
bool ElementMover::allowPathAdjustment() const {
    if (!m_initialSingleSelection || !m_mindMap)
        return false;
    if (m_draggedType != ElementTypeCrossLink && m_draggedType != ElementTypeParentRelation)
        return false;
    MindMapRelation *line = m_mindMap->selectedRelation();
    return line && line->allowsCustomPath();
}

// ---- drag ---------------------------------------------------------------------

void ElementMover::startMoving() {
    if (!m_isActive || !m_mindMap)
        return;
    // Taken once per operation, before the first change. A press without movement never gets here
    // and so leaves no undo state behind.
    if (m_undoState.isNull())
        m_undoState = m_mindMap->prepareDelayedUndoableOperation(QStringLiteral("action_move"));
    m_isDragging = true;
    if (allowPathAdjustment() || m_draggedType == ElementTypeGroup)
        m_mindMap->forceSingleSelection();
}

// Moves the root with the pointer and turns the other selected topics by the angle the root has
// travelled around its parent, keeping their distance from the root. Example: parent at (0, 0),
// root dragged from (100, 0) to (0, 100), a quarter turn. A child that started at (150, 0) was 50
// away from the root and lands at (0, 150).
void ElementMover::rotateBranch(MindMapNode *root, const QPointF &point) {
    const QPointF location = point - root->dragOffset();
    root->setLocation(location);
    MindMapNode *parent = root->parent();
    if (!parent)
        return;
    // The press point minus the offset gives back the location before the drag. Working from there
    // on every move keeps rounding errors from adding up.
    const QPointF start = m_dragStart - root->dragOffset();
    const double a0 = getPointsAngle(parent->location(), start);
    const double a1 = getPointsAngle(parent->location(), location);
    const double turn = a1 - a0;
    for (const MindMapElementPtr &selected : m_mindMap->selection(ElementTypeNode)) {
        auto *node = static_cast<MindMapNode *>(selected.get());
        if (node == root)
            continue;
        const QPointF from = m_dragStart - node->dragOffset();
        const double distance = pointsDistance(start, from);
        const double angle = getPointsAngle(start, from) + turn;
        node->setLocation(angleDistanceToLocation(location, angle, distance));
    }
}

void ElementMover::moveSelection(const QPointF &point) {
    if (!m_isDragging || !m_mindMap)
        return;
    MindMap *map = m_mindMap;
    MindMapElement *root = dragRoot();
    switch (m_draggedType) {
    case ElementTypeCrossLink:
    case ElementTypeParentRelation:
        if (allowPathAdjustment()) {
            m_pathAdjusted = true;
            map->selectedRelation()->moveCustomPoint(point);
        }
        break;
    case ElementTypeImage:
    case ElementTypeText: {
        map->beginUpdate();
        for (const MindMapElementPtr &element : map->selection(ElementTypeImage | ElementTypeText))
            element->setLocation(point - element->dragOffset());
        MindMapNode *target =
            root ? map->canDragChangeContainmentParent(static_cast<ContainedElement *>(root), point)
                 : nullptr;
        map->setDropTarget(target);
        map->elementInvalidated(nullptr);
        map->endUpdate();
        setDragCursor(target != nullptr);
        break;
    }
    case ElementTypeGroup:
        if (NodeGroup *group = map->selectedNodeGroup()) {
            map->beginUpdate();
            for (MindMapNode *member : group->nodes())
                if (!member->isAutoLayout())
                    member->setLocation(point - member->dragOffset());
            map->elementInvalidated(nullptr);
            map->endUpdate();
        }
        break;
    case ElementTypeNode: {
        map->beginUpdate();
        if (m_rotatingBranch) {
            if (MindMapNode *node = asNode(root))
                rotateBranch(node, point);
            map->elementRepaint(nullptr); // the topics told the map that they moved
            map->endUpdate();
            break;
        }
        const QList<MindMapElementPtr> &selected = map->selection(ElementTypeNode);
        SnapEngine *snap = m_editor ? m_editor->snapEngine() : nullptr;
        // Snapping applies to a single topic; several topics keep their arrangement by following
        // the pointer exactly.
        if (selected.size() == 1) {
            auto *node = static_cast<MindMapNode *>(selected.first().get());
            const QPointF proposed = point - node->dragOffset();
            node->setLocation(snap ? snap->snap(map, node, proposed) : proposed);
        } else {
            for (const MindMapElementPtr &element : selected)
                element->setLocation(point - element->dragOffset());
        }
        map->elementRepaint(nullptr); // the topics told the map that they moved
        const QList<MindMapNode *> roots = draggedRootNodes();
        MindMapNode *target = map->canDragChangeNodeParent(map->selectedNode(), roots, point);
        // A new parent takes precedence over a place among siblings: the rearrange marker is
        // looked for only when there is no drop target. If either is shown, the guide lines of the
        // snap are taken away.
        map->setDropTarget(target);
        if (target)
            map->rearrangeMarker().setVisible(false);
        else
            map->hitTestRearrangeMarker(asNode(root), roots, point);
        const bool markerShown = map->rearrangeMarker().visible();
        if ((target || markerShown) && snap)
            snap->cancelGuideLines();
        map->endUpdate();
        setDragCursor(target || markerShown);
        break;
    }
    default:
        break;
    }
}

// ---- end and cancel -------------------------------------------------------------

bool ElementMover::endMoveOperation() {
    if (!m_isActive || !m_mindMap)
        return false;
    // Everything the result depends on is copied here, because cancelMoveOperation() below resets
    // the members, hides the marker and clears the drop target.
    const bool initialSingleSelection = m_initialSingleSelection;
    const bool dragged = m_isDragging;
    const bool rotating = m_rotatingBranch;
    const bool pathAdjusted = m_pathAdjusted;
    MindMap *map = m_mindMap;
    MindMapNode *target = map->dropTarget();
    const bool markerShown = map->rearrangeMarker().visible();
    const QByteArray token = m_undoState;
    const int type = m_draggedType;
    const QPointF start = m_dragStart;
    // Clearing these two before the cancel call makes it release the lock without undoing the
    // move: with no token it cancels no undoable operation, and without the dragging flag it does
    // not yet reduce the selection that the drop still needs.
    m_isDragging = false;
    m_undoState = QByteArray();
    const QList<MindMapNode *> roots = draggedRootNodes();
    // Held weakly, because the target could be destroyed while the layout is unlocked; the drop
    // then goes ahead without a new parent.
    const std::weak_ptr<MindMapElement> weakTarget =
        target ? target->weak_from_this() : std::weak_ptr<MindMapElement>();
    cancelMoveOperation();

    if (dragged) {
        switch (type) {
        case ElementTypeNode:
            // A marker that names no place any more (its topic went during the drag) ends the drag
            // as a plain move, so that the topics moved so far come back with one undo.
            if (!markerShown || !map->rearrangeNodeDragEnded(roots, token, start))
                map->nodeDragEnded(rotating ? nullptr : asNode(weakTarget.lock().get()), roots,
                                   map->hasMultipleSelection(), token);
            break;
        case ElementTypeCrossLink:
        case ElementTypeParentRelation:
            // A line that was dragged without being reshaped changed nothing, so no undo step is
            // recorded.
            if (pathAdjusted)
                map->pushDelayedUndoableOperation(token);
            else
                map->clearDelayedUndoState();
            break;
        case ElementTypeImage:
        case ElementTypeText: {
            QList<ContainedElement *> moved;
            for (const MindMapElementPtr &element : map->selection(type))
                moved.append(static_cast<ContainedElement *>(element.get()));
            map->containedElementDragEnded(asNode(weakTarget.lock().get()), moved, token);
            break;
        }
        case ElementTypeGroup:
            map->pushDelayedUndoableOperation(token);
            break;
        default:
            map->clearDelayedUndoState();
            break;
        }
        // Follows the drop, which still works on the full selection.
        if (rotating || initialSingleSelection)
            map->forceSingleSelection();
    }
    // Toggling a branch can also select hidden topics, which must not stay selected after the
    // release.
    map->excludeHiddenElementsFromSelection();
    return true;
}

// Serves as the common end of every operation, including the one that endMoveOperation()
// completes. It may be called when nothing is active, as beginMoveOperation() does, and then
// merely resets the fields.
void ElementMover::cancelMoveOperation() {
    const bool dragged = m_isDragging;
    const bool reduce = m_initialSingleSelection && m_isDragging;
    m_includeRootInToggleBranch = false;
    m_initialSingleSelection = false;
    m_isDragging = false;
    m_rotatingBranch = false;
    m_pathAdjusted = false;
    m_dragRoot.reset();
    m_draggedRootNodes.clear();
    MindMap *map = m_mindMap;
    if (m_isActive) {
        m_isActive = false;
        // Read before the layout is unlocked, so that a change of geometry caused by the steps
        // below is noticed.
        const quint64 generation = map ? map->geometryGeneration() : 0;
        if (m_editor && m_editor->snapEngine())
            m_editor->snapEngine()->cancelGuideLines();
        if (map) {
            map->unlockAutoLayout();
            map->rearrangeMarker().setVisible(false);
            map->setDropTarget(nullptr);
            if (reduce)
                map->forceSingleSelection();
        }
        if (m_editor) {
            // A press that moved nothing (a click) showed no more than the selection's anchors.
            if (dragged || !map || map->geometryGeneration() != generation)
                m_editor->mindMapChanged();
            else
                m_editor->redrawSelection();
        }
        setDragCursor(false);
    }
    // A token still present means the drag was broken off, so the map is asked to cancel the
    // operation. The member is emptied before the call, so the token cannot be used twice.
    if (!m_undoState.isNull()) {
        const QByteArray token = m_undoState;
        m_undoState = QByteArray();
        if (map)
            map->cancelDelayedUndoableOperation(token);
    }
    m_mindMap = nullptr;
}

} // namespace quorvix
