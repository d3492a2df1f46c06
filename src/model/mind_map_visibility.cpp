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

// Which topics a command reaches from the topic it is given.
enum class TopicReach {
    Itself,      // the topic alone
    Children,    // its children
    Descendants, // every topic below it
    Branch,      // the topic and every topic below it
};

// Calls `visit` on each topic `reach` takes in from `node`, in outline order,
// folded and hidden topics included. `visit` may fold, hide or move topics but
// not add or remove any.
template <typename Visit> void visitTopics(MindMapNode *node, TopicReach reach, Visit visit) {
    switch (reach) {
    case TopicReach::Itself:
        visit(node);
        return;
    case TopicReach::Children:
        for (const MindMapNodePtr &child : node->children())
            visit(child.get());
        return;
    case TopicReach::Descendants:
    case TopicReach::Branch: {
        QList<MindMapNode *> all;
        node->collectNodeAndChildrenInArray(all);
        for (qsizetype i = reach == TopicReach::Branch ? 0 : 1; i < all.size(); ++i)
            visit(all.at(i));
        return;
    }
    }
}

// Folds or unfolds each selected topic, or its children, as one undoable step,
// and brings the selected topic into view. A topic whose own fold would not
// change is left alone, and so is a leaf when its children are asked for.
void setCollapsedInSelection(MindMap &map, bool collapsed, TopicReach reach) {
    map.performMultipleSelectionNodeOperation(
        [&map, collapsed, reach](MindMapNode *node) {
            if (reach == TopicReach::Itself) {
                if (node->collapsed() == collapsed || (collapsed && node->childCount() == 0))
                    return;
                node->setCollapsed(collapsed);
                map.forceNodeVisible(node);
                return;
            }
            if (node->childCount() == 0)
                return;
            map.forceNodeVisible(node);
            visitTopics(node, reach, [collapsed](MindMapNode *each) { each->setCollapsed(collapsed); });
        },
        collapsed ? QStringLiteral("undoable_op_collapse") : QStringLiteral("undoable_op_expand"));
}

// Hides or shows what `reach` takes in from each selected topic or parent line
// (a line stands for its child) as one undoable step; a central theme is never
// hidden. Then the selection follows: hiding the elements themselves, the last
// one decides (a topic hands it to its parent, none for a central theme, a line
// keeps it); hiding more, what went out of sight leaves it; showing the
// elements themselves, the last one's topic takes it.
void setHiddenInSelection(MindMap &map, bool hidden, TopicReach reach) {
    const QList<MindMapElementPtr> selected = map.selection(ElementTypeNode | ElementTypeParentRelation);
    if (selected.isEmpty())
        return;
    map.prepareUndoableOperation(hidden ? QStringLiteral("action_hide") : QStringLiteral("action_show"));
    map.beginUpdate();
    for (const MindMapElementPtr &element : selected)
        if (MindMapNode *node = targetTopic(element.get()))
            visitTopics(node, reach, [hidden](MindMapNode *each) {
                if (!hidden || each->parent())
                    each->setIsHidden(hidden);
            });
    MindMapElement *last = selected.last().get();
    if (reach == TopicReach::Itself && hidden) {
        map.setSelectedElement(
            last->elementType() == ElementTypeNode ? static_cast<MindMapNode *>(last)->parent() : last);
    } else if (reach == TopicReach::Itself) {
        map.setSelectedElement(targetTopic(last));
    } else if (hidden) {
        map.excludeHiddenElementsFromSelection();
        if (MindMapElement *focused = map.focusedElement(); focused && !focused->isVisible())
            map.setSelectedElement(nullptr);
    }
    map.endUpdate();
}

} // namespace

// ---- folding ------------------------------------------------------------------

void MindMap::expand() {
    setCollapsedInSelection(*this, false, TopicReach::Itself);
}

void MindMap::collapse() {
    setCollapsedInSelection(*this, true, TopicReach::Itself);
}

void MindMap::expandChildren() {
    setCollapsedInSelection(*this, false, TopicReach::Children);
}

void MindMap::collapseChildren() {
    setCollapsedInSelection(*this, true, TopicReach::Children);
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
    setHiddenInSelection(*this, true, TopicReach::Itself);
}

void MindMap::hideChildren() {
    setHiddenInSelection(*this, true, TopicReach::Children);
}

void MindMap::fullHide() {
    setHiddenInSelection(*this, true, TopicReach::Branch);
}

void MindMap::showSelected() {
    setHiddenInSelection(*this, false, TopicReach::Itself);
}

void MindMap::showChildren() {
    setHiddenInSelection(*this, false, TopicReach::Children);
}

void MindMap::fullShow() {
    setHiddenInSelection(*this, false, TopicReach::Branch);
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
        const QPointF c = root->location();
        visitTopics(root, TopicReach::Descendants, [&place, c](MindMapNode *node) {
            if (const std::optional<QPointF> to = place(c, node->location()))
                node->setLocation(*to);
        });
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
