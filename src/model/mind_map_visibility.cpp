// The commands that change which topics are shown and where they sit without
// making or deleting anything: folding, hiding, turning and mirroring branches,
// the main central theme, and the order of topics, pictures and texts.
#include "base/geometry_functions.h"
#include "model/contained_element.h"
#include "model/mind_map.h"
#include "model/mind_map_relation.h"
#include "platform/string_table.h"

#include <optional>

namespace quorvix {

namespace {

// The topic a selected element stands for: a topic itself, a parent line its child.
MindMapNode *targetTopic(MindMapElement *element) {
    if (!element)
        return nullptr;
    if (element->elementType() == ElementTypeNode)
        return static_cast<MindMapNode *>(element);
    if (element->elementType() == ElementTypeParentRelation)
        return static_cast<MindMapRelation *>(element)->targetNode();
    return nullptr;
}

QList<MindMapNode *> branchBelow(MindMapNode *node) {
    QList<MindMapNode *> all;
    node->collectNodeAndChildrenInArray(all);
    return all;
}

} // namespace

// ---- folding ------------------------------------------------------------------

void MindMap::expand() {
    performMultipleSelectionNodeOperation(
        [this](MindMapNode *node) {
            if (!node->collapsed())
                return;
            node->setCollapsed(false);
            forceNodeVisible(node);
        },
        QStringLiteral("undoable_op_expand"));
}

void MindMap::collapse() {
    performMultipleSelectionNodeOperation(
        [this](MindMapNode *node) {
            if (node->collapsed() || node->childCount() == 0)
                return;
            node->setCollapsed(true);
            forceNodeVisible(node);
        },
        QStringLiteral("undoable_op_collapse"));
}

void MindMap::expandChildren() {
    performMultipleSelectionNodeOperation(
        [this](MindMapNode *node) {
            if (node->childCount() == 0)
                return;
            forceNodeVisible(node);
            for (const MindMapNodePtr &child : node->children())
                child->setCollapsed(false);
        },
        QStringLiteral("undoable_op_expand"));
}

void MindMap::collapseChildren() {
    performMultipleSelectionNodeOperation(
        [this](MindMapNode *node) {
            if (node->childCount() == 0)
                return;
            forceNodeVisible(node);
            for (const MindMapNodePtr &child : node->children())
                child->setCollapsed(true);
        },
        QStringLiteral("undoable_op_collapse"));
}

void MindMap::fullExpand() {
    performMultipleSelectionNodeOperation([](MindMapNode *node) { node->fullExpand(); },
                                          QStringLiteral("expand_full"));
}

void MindMap::fullCollapse() {
    performMultipleSelectionNodeOperation([](MindMapNode *node) { node->fullCollapse(); },
                                          QStringLiteral("collapse_full"));
}

void MindMap::toggleCollapsed() {
    MindMapNode *node = cancelEditorModes();
    if (!node)
        return;
    forceSingleSelection();
    if (node->collapsed())
        expand();
    else
        collapse();
}

// ---- hiding and showing -------------------------------------------------------

void MindMap::hideTopic(MindMapNode *node) {
    cancelEditorModes();
    if (!node || node->isHidden() || !node->parent())
        return;
    pushStateToUndoManager(localizedString(QStringLiteral("action_hide")));
    beginUpdate();
    node->setIsHidden(true);
    setSelectedElement(node->parent());
    endUpdate();
}

void MindMap::showTopic(MindMapNode *node) {
    cancelEditorModes();
    if (!node || !node->isHidden())
        return;
    pushStateToUndoManager(localizedString(QStringLiteral("action_show")));
    beginUpdate();
    node->setIsHidden(false);
    endUpdate();
}

void MindMap::hideSelected() {
    const QList<MindMapElementPtr> selected = selection(ElementTypeNode | ElementTypeParentRelation);
    if (selected.isEmpty())
        return;
    prepareUndoableOperation(QStringLiteral("action_hide"));
    beginUpdate();
    for (const MindMapElementPtr &element : selected)
        if (MindMapNode *node = targetTopic(element.get()); node && node->parent())
            node->setIsHidden(true);
    // The last element decides what stays selected: a topic hands the selection
    // to its parent (none for a central theme), a line keeps it.
    MindMapElement *last = selected.last().get();
    MindMapElement *next =
        last->elementType() == ElementTypeNode ? static_cast<MindMapNode *>(last)->parent() : last;
    setSelectedElement(next);
    endUpdate();
}

void MindMap::hideChildren() {
    const QList<MindMapElementPtr> selected = selection(ElementTypeNode | ElementTypeParentRelation);
    if (selected.isEmpty())
        return;
    prepareUndoableOperation(QStringLiteral("action_hide"));
    beginUpdate();
    for (const MindMapElementPtr &element : selected)
        if (MindMapNode *node = targetTopic(element.get()))
            for (const MindMapNodePtr &child : node->children())
                child->setIsHidden(true);
    excludeHiddenElementsFromSelection();
    if (MindMapElement *focused = focusedElement(); focused && !focused->isVisible())
        setSelectedElement(nullptr);
    endUpdate();
}

void MindMap::fullHide() {
    const QList<MindMapElementPtr> selected = selection(ElementTypeNode | ElementTypeParentRelation);
    if (selected.isEmpty())
        return;
    prepareUndoableOperation(QStringLiteral("action_hide"));
    beginUpdate();
    for (const MindMapElementPtr &element : selected)
        if (MindMapNode *node = targetTopic(element.get()))
            for (MindMapNode *each : branchBelow(node))
                if (each->parent())
                    each->setIsHidden(true);
    excludeHiddenElementsFromSelection();
    if (MindMapElement *focused = focusedElement(); focused && !focused->isVisible())
        setSelectedElement(nullptr);
    endUpdate();
}

void MindMap::showSelected() {
    const QList<MindMapElementPtr> selected = selection(ElementTypeNode | ElementTypeParentRelation);
    if (selected.isEmpty())
        return;
    prepareUndoableOperation(QStringLiteral("action_show"));
    beginUpdate();
    for (const MindMapElementPtr &element : selected)
        if (MindMapNode *node = targetTopic(element.get()))
            node->setIsHidden(false);
    setSelectedElement(targetTopic(selected.last().get()));
    endUpdate();
}

void MindMap::showChildren() {
    const QList<MindMapElementPtr> selected = selection(ElementTypeNode | ElementTypeParentRelation);
    if (selected.isEmpty())
        return;
    prepareUndoableOperation(QStringLiteral("action_show"));
    beginUpdate();
    for (const MindMapElementPtr &element : selected)
        if (MindMapNode *node = targetTopic(element.get()))
            for (const MindMapNodePtr &child : node->children())
                child->setIsHidden(false);
    endUpdate();
}

void MindMap::fullShow() {
    const QList<MindMapElementPtr> selected = selection(ElementTypeNode | ElementTypeParentRelation);
    if (selected.isEmpty())
        return;
    prepareUndoableOperation(QStringLiteral("action_show"));
    beginUpdate();
    for (const MindMapElementPtr &element : selected)
        if (MindMapNode *node = targetTopic(element.get()))
            for (MindMapNode *each : branchBelow(node))
                each->setIsHidden(false);
    endUpdate();
}

// ---- branch transforms --------------------------------------------------------

namespace {

// Moves every topic below each selected branch root to where `place` puts it
// (given the root's location and the topic's), as one undoable step.
template <typename Place> void transformSelectedBranches(MindMap &map, const QString &opName, Place place) {
    map.cancelEditorModes();
    const QList<MindMapNode *> roots = map.getSelectedRootNodes();
    if (roots.isEmpty())
        return;
    map.prepareUndoableOperation(opName);
    map.beginUpdate();
    for (MindMapNode *root : roots) {
        if (root->childCount() == 0)
            continue;
        const QPointF c = root->location();
        QList<MindMapNode *> branch = branchBelow(root);
        branch.removeFirst();
        for (MindMapNode *node : std::as_const(branch))
            if (const std::optional<QPointF> to = place(c, node->location()))
                node->setLocation(*to);
    }
    map.endUpdate();
}

} // namespace

void MindMap::rotateBranchBy(double angle) {
    transformSelectedBranches(*this, QStringLiteral("undoable_op_rotate"),
                              [angle](QPointF c, QPointF p) -> std::optional<QPointF> {
                                  const double r = pointsDistance(c, p);
                                  if (r == 0)
                                      return std::nullopt; // a topic on the centre stays
                                  return angleDistanceToLocation(c, getPointsAngle(c, p) + angle, r);
                              });
}

void MindMap::flipBranch(bool horizontally) {
    transformSelectedBranches(*this, QStringLiteral("undoable_op_flip"),
                              [horizontally](QPointF c, QPointF p) -> std::optional<QPointF> {
                                  return horizontally ? QPointF(2 * c.x() - p.x(), p.y())
                                                      : QPointF(p.x(), 2 * c.y() - p.y());
                              });
}

void MindMap::makeMainCentralTheme() {
    MindMapNode *node = cancelEditorModes();
    if (node && !node->parent())
        setMainCentralTheme(node);
}

// ---- ordering -----------------------------------------------------------------

void MindMap::orderSelectedNodeInDirection(bool forward) {
    forceSingleSelection();
    MindMapNode *node = prepareUndoableNodeOperation(QStringLiteral("undoable_op_reorder_element"));
    if (!node || !node->parent())
        return;
    MindMapNode *parent = node->parent();
    const qsizetype i = parent->indexOfChild(node);
    const qsizetype n = parent->childCount();
    qsizetype target;
    if (forward)
        target = i + 1 < n ? i + 1 : 0;
    else
        target = i > 0 ? i - 1 : n - 1;
    if (target == i)
        return;
    beginUpdate();
    parent->moveChildFromIndex(i, target);
    parent->invalidateAutoNumberPath();
    endUpdate();
}

void MindMap::orderUpSelectedNode() {
    forceSingleSelection();
    MindMapNode *node = prepareUndoableNodeOperation(QStringLiteral("undoable_op_reorder_element"));
    if (!node || !node->parent())
        return;
    MindMapNode *parent = node->parent();
    beginUpdate();
    if (MindMapNode *grandParent = parent->parent()) {
        removeCrossLinksBetween(node, grandParent);
        node->setParent(grandParent);
        const qsizetype from = grandParent->indexOfChild(node);
        const qsizetype to = grandParent->indexOfChild(parent) + 1;
        if (from != to)
            grandParent->moveChildFromIndex(from, to);
    } else {
        node->setParent(nullptr);
        m_centralThemes.append(node->sharedNode());
        noteOutlineChanged();
        invalidateAutoNumberPaths();
    }
    requestLayout();
    endUpdate();
}

void MindMap::orderDownSelectedNode() {
    forceSingleSelection();
    MindMapNode *node = prepareUndoableNodeOperation(QStringLiteral("undoable_op_reorder_element"));
    if (!node)
        return;
    MindMapNode *sibling = node->previousSibling();
    if (!sibling)
        return;
    beginUpdate();
    removeCrossLinksBetween(node, sibling);
    const bool wasRoot = !node->parent();
    node->setParent(sibling);
    if (wasRoot) {
        // The main central theme moves on to the first remaining one.
        removeCentralTheme(node);
        mainCentralTheme();
        addChangeFlags(ChangeTitle);
    }
    invalidateAutoNumberPaths();
    requestLayout();
    endUpdate();
}

void MindMap::orderSelectedContainedElementInDirection(bool forward) {
    forceSingleSelection();
    ContainedElement *element = selectedContainedElement();
    if (!element)
        return;
    prepareUndoableOperation(QStringLiteral("undoable_op_reorder_element"));
    beginUpdate();
    if (forward)
        element->orderForward();
    else
        element->orderBackward();
    endUpdate();
}

void MindMap::orderSelectedElementInDirection(bool forward) {
    forceSingleSelection();
    if (selectedContainedElement())
        orderSelectedContainedElementInDirection(forward);
    else if (selectedNodeGroup())
        orderSelectedNodeGroupInDirection(forward);
    else
        orderSelectedNodeInDirection(forward);
}

void MindMap::orderElementForward() {
    orderSelectedElementInDirection(true);
}

void MindMap::orderElementBackward() {
    orderSelectedElementInDirection(false);
}

void MindMap::orderContainedElementForward() {
    orderSelectedContainedElementInDirection(true);
}

void MindMap::orderContainedElementBackward() {
    orderSelectedContainedElementInDirection(false);
}

} // namespace quorvix
