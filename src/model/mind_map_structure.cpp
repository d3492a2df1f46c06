// Adding, removing, re-parenting and revealing topics, and the ends of the canvas's drags.
#include "model/contained_element.h"
#include "model/feedback_center.h"
#include "model/map_layout_services.h"
#include "model/mind_map.h"
#include "model/mind_map_relation.h"
#include "platform/string_table.h"

namespace quorvix {

namespace {
// The hook sits in a function so that it exists from its first use, whatever the start-up order.
// It starts empty and is shared by all maps.
RearrangeMarkerHitTest &rearrangeHitTest() {
    static RearrangeMarkerHitTest hook;
    return hook;
}

// A branch in the order its topics leave the map: every child branch (first
// child first) before the topic itself.
void appendPostOrder(MindMapNode *top, QList<MindMapNode *> &order) {
    // A stack of its own instead of recursion, so a very deep branch cannot exhaust the call
    // stack. Each entry holds a topic and the index of its next child. For A with children B and
    // C, and D under B, the order is D, B, C, A.
    QList<std::pair<MindMapNode *, qsizetype>> stack{{top, 0}};
    while (!stack.isEmpty()) {
        auto &[node, next] = stack.last();
        if (next < node->childCount()) {
            // The index must be advanced before the append: growing the list may move its entries
            // and leave the references to node and next dangling.
            MindMapNode *child = node->childAtIndex(next++);
            stack.append({child, 0});
        } else {
            order.append(node);
            stack.removeLast();
        }
    }
}

QString restrictedMoveMessage(const QList<MindMapNode *> &roots) {
    const QString message = localizedString(QStringLiteral("editor_auto_layout_restricted_move_message"));
    // Only a single topic is named; for several the general message stands alone.
    if (roots.size() != 1)
        return message;
    QString text = roots.first()->textAsPlainText();
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    // Texts of up to 50 characters stay whole; a longer one is cut to its first 50 and an
    // ellipsis. A text of 60 becomes 51 characters.
    if (text.size() >= 51)
        text = text.left(50) + QChar(0x2026);
    return message + QStringLiteral("\n\n") + text;
}
} // namespace

void MindMap::setRearrangeMarkerHitTest(RearrangeMarkerHitTest hitTest) {
    // Replaces the hook for all maps; an empty one switches the marker off, as
    // hitTestRearrangeMarkerForNode() then finds nothing.
    rearrangeHitTest() = std::move(hitTest);
}

// ---- adding ---------------------------------------------------------------

MindMapNode *MindMap::addMindMapNodeAsChild(MindMapNode *parent, const QPointF &location) {
    // What the last passes found must be asked before the topic is created, because the new topic
    // changes the structure these answers are compared with. Each result that was current is
    // carried over below, so that one new leaf does not make the whole map due again. With 64
    // added topics already listed, nothing more is carried over.
    const bool tapersWereCurrent = tapersCurrent();
    const quint64 outlineBefore = m_outlineStamp;
    const bool validationWasCurrent = m_validatedStructure == m_structureGeneration &&
                                      m_validatedMoved >= m_movedTopics.size() && !m_validationRunning &&
                                      m_validationAdded.size() < 64;
    // A leaf under shown, expanded topics changes no other topic's measure but its ancestors'.
    bool layoutWasCurrent = m_layoutStructure == m_structureGeneration && parent && m_layoutAdded.size() < 64;
    // One hidden or collapsed ancestor is enough to give up: forceNodeVisible() will open it, and
    // topics other than the new one come into view and need measuring.
    for (MindMapNode *up = parent; layoutWasCurrent && up; up = up->parent())
        layoutWasCurrent = up->isVisible() && !up->collapsed();
    MindMapNodePtr node = MindMapNode::create(this, parent, location, false);
    m_nodes.append(node);
    m_guidIndexValid = false;
    if (parent && parent->showCheckbox())
        node->setCheckboxMode(CheckboxCheck);
    forceNodeVisible(node.get());
    elementInvalidated(node.get());
    requestLayout();
    noteTopicAddedWithTapers(node.get(), tapersWereCurrent);
    if (parent && node->childCount() == 0) {
        // Keeps the 16 latest additions and drops the oldest. Each records the outline stamp
        // before and after it.
        if (m_outlineLeavesAdded.size() >= 16)
            m_outlineLeavesAdded.removeFirst();
        m_outlineLeavesAdded.append({outlineBefore, m_outlineStamp, node->weak_from_this()});
    }
    if (validationWasCurrent && parent && node->childCount() == 0) {
        // The parent's branch is renumbered: listed with the moved topics, as a display change
        // is, when it is small.
        const qsizetype movesBefore = m_movedTopics.size();
        // If the branch is too big nothing has been listed, and the validation stays out of date
        // for a full pass.
        if (listBranchForValidation(parent)) {
            m_validationAdded.append(node->weak_from_this());
            m_validatedStructure = m_structureGeneration;
            // Counts the moves listed before the branch was added, so only the branch is due. With
            // 5 moves already validated and 3 topics listed now, the entries from index 5 on are
            // checked.
            m_validatedMoved = movesBefore;
        }
    }
    if (layoutWasCurrent && node->childCount() == 0) {
        m_layoutAdded.append(node->weak_from_this());
        m_layoutStructure = m_structureGeneration;
    }
    return node.get();
}

MindMapNode *MindMap::internalAddCentralTheme(const QString &text) {
    // With no parent the new topic joins m_nodes only; it becomes a central theme by the append to
    // m_centralThemes below.
    MindMapNode *node = addMindMapNodeAsChild(nullptr, center());
    node->setText(text, TextFormatPlain);
    m_centralThemes.append(node->sharedNode());
    noteOutlineChanged();
    invalidateAutoNumberPaths();
    return node;
}

void MindMap::removeCentralTheme(MindMapNode *node) {
    const qsizetype index = indexOfCentralTheme(node);
    // A topic that is not a central theme is ignored. One that is leaves only the list of themes;
    // it stays in m_nodes, so a theme given a parent can be taken out here and live on.
    if (index < 0)
        return;
    m_centralThemes.removeAt(index);
    noteOutlineChanged();
    if (node == m_mainCentralTheme) {
        m_mainCentralTheme = nullptr; // the next request takes the first theme
        titleChanged();
    }
    invalidateAutoNumberPaths();
}

// ---- removing -------------------------------------------------------------

void MindMap::containedOf(CompositeElement *composite, QSet<const MindMapElement *> &into) {
    for (const ContainedElementPtr &element : composite->containedElements())
        into.insert(element.get());
}

void MindMap::removeMindMapNode(MindMapNode *node) {
    if (!node || node->mindMap() != this)
        return;
    beginUpdate();
    MindMapElement *focused = focusedElement();
    // The topic's line counts as well, since it leaves with the topic. The focus has to move to
    // the parent before the removal, or takeOutOfSelection() would find it among the leaving
    // elements and clear the selection. For a central theme the parent is null, which clears it
    // too. A focus deeper in the branch is not moved to the parent.
    const bool focusLeaves = focused && (focused == node || focused == node->parentRelation());
    if (focusLeaves)
        setSelectedElement(node->parent());
    removeBranches({node});
    m_lockedChanges |=
        ChangeRepaint | ChangeHierarchy | (focusLeaves ? qint64(ChangeElementTools) : qint64(0));
    m_progressDirty = true;
    endUpdate();
}

void MindMap::removeChildNodes(MindMapNode *node) {
    if (!node || node->mindMap() != this)
        return;
    beginUpdate();
    // A list of its own, since removing the children empties the one being walked.
    QList<MindMapNode *> children;
    for (const MindMapNodePtr &child : node->children())
        children.append(child.get());
    MindMapElement *focused = focusedElement();
    for (MindMapNode *child : std::as_const(children))
        if (focused && (focused == child || focused == child->parentRelation())) {
            setSelectedElement(node);
            m_lockedChanges |= ChangeElementTools;
        }
    removeBranches(children);
    m_progressDirty = true;
    m_lockedChanges |= ChangeRepaint | ChangeElementTools | ChangeHierarchy;
    forceNodeVisible(node);
    endUpdate();
}

bool MindMap::listBranchForValidation(MindMapNode *top) {
    QList<MindMapNode *> branch;
    QList<MindMapNode *> stack{top};
    // Gives up at the 257th topic, so a branch of exactly 256 still passes. Collecting first and
    // listing afterwards means that a false answer leaves m_movedTopics untouched.
    while (!stack.isEmpty() && branch.size() <= 256) {
        MindMapNode *next = stack.takeLast();
        branch.append(next);
        for (const MindMapNodePtr &child : next->children())
            stack.append(child.get());
    }
    if (!stack.isEmpty() || branch.size() > 256)
        return false;
    for (MindMapNode *listed : std::as_const(branch))
        m_movedTopics.append(listed->weak_from_this());
    return true;
}

MindMap::BranchRemoval MindMap::branchRemovalBefore(const QList<MindMapNode *> &tops) const {
    BranchRemoval removal;
    removal.structure = m_structureGeneration;
    // Only the removal of one branch from under a parent can keep earlier results. Otherwise the
    // parent stays null, which makes keepStateAfterRemoval() do nothing.
    if (tops.size() != 1 || !tops.first()->parent() || tops.first()->mindMap() != this)
        return removal;
    removal.parent = tops.first()->parent();
    removal.tapers = tapersCurrent();
    removal.validation = m_validatedStructure == m_structureGeneration && !m_validationRunning &&
                         m_validationAdded.size() < 64;
    // The moves listed since the last validation: the removal grows the structure, which forgets them.
    if (removal.validation) {
        // Copies the moves not validated yet: with 10 listed and 7 validated, the last 3. The qMin
        // covers a count that is past the end of the list. More than 256 due moves are not carried
        // over.
        removal.movesDue = m_movedTopics.mid(qMin(m_validatedMoved, m_movedTopics.size()));
        removal.validation = removal.movesDue.size() <= 256;
    }
    removal.layout = m_layoutStructure == m_structureGeneration && !m_autoLayoutBusy && m_layoutAdded.size() < 64;
    for (const MindMapNode *up = removal.parent; removal.layout && up; up = up->parent())
        removal.layout = up->isVisible() && !up->collapsed();
    return removal;
}

void MindMap::keepStateAfterRemoval(const BranchRemoval &removal) {
    MindMapNode *parent = removal.parent;
    // An unchanged structure generation means that nothing has become outdated, so there is
    // nothing to restore.
    if (!parent || parent->mindMap() != this || m_structureGeneration == removal.structure)
        return;
    // No other line's taper changes: every remaining topic keeps its level and its styles, and
    // the cross links at the branch left with it.
    if (removal.tapers)
        m_tapersStructure = m_structureGeneration;
    // Under shown, expanded topics, only the parent's measure and its ancestors' change.
    if (removal.layout) {
        // The parent stands where addMindMapNodeAsChild() would list the new topic: it is the
        // lowest topic whose measure the removal changed.
        m_layoutAdded.append(parent->weak_from_this());
        m_layoutStructure = m_structureGeneration;
    }
    // The parent's branch is renumbered: listed with the moved topics when it is small, beside the
    // moves that were due before and those listed since the removal grew the structure (all due).
    if (removal.validation && listBranchForValidation(parent)) {
        m_movedTopics.append(removal.movesDue);
        m_validationAdded.append(parent->weak_from_this());
        m_validatedStructure = m_structureGeneration;
        // All listed moves are due, so validation starts from the first. With 3 topics of the
        // parent's branch listed and 2 older moves added, it checks at least those 5.
        m_validatedMoved = 0;
    }
}

void MindMap::removeBranches(const QList<MindMapNode *> &tops) {
    // The whole branch leaves at once: every list is cleaned in one pass, so
    // removing a branch costs time in proportion to the map, not its square.
    QList<MindMapNode *> order;
    // The given topics must head separate branches; one lying inside another would be listed
    // twice. The callers pass a single topic or the children of one topic.
    for (MindMapNode *top : tops)
        appendPostOrder(top, order);
    if (order.isEmpty())
        return;
    // One branch leaving keeps what the last passes found of every other topic (see
    // keepStateAfterRemoval).
    const BranchRemoval removal = branchRemovalBefore(tops);
    // Comes before the topics leave m_nodes, since it follows their lines, parents and pinned
    // elements and needs them alive.
    cleanUpDeletedNodes(order);
    QSet<const MindMapNode *> leaving(order.cbegin(), order.cend());
    QList<MindMapNodePtr> removed; // destroyed when this function ends, after the lists are consistent
    removed.reserve(order.size());
    m_nodes.removeIf([&](const MindMapNodePtr &node) {
        if (!leaving.contains(node.get()))
            return false;
        // The pointer is copied before the list lets go of its own, so the topic outlives this
        // pass.
        removed.append(node);
        return true;
    });
    m_guidIndexValid = false;
    for (const MindMapNodePtr &node : std::as_const(removed)) {
        // A single topic has not been detached yet; cleanUpDeletedNodes() does that only for
        // several. Lines and pinned elements are detached as well, because someone else may hold a
        // shared pointer to them and they must not go on pointing to this map.
        node->detachFromMap();
        for (const ContainedElementPtr &element : node->containedElements())
            element->detachFromMap();
        for (const ContainedElementPtr &element : node->parentRelation()->containedElements())
            element->detachFromMap();
        node->parentRelation()->detachFromMap();
    }
    // Last, because it compares with the structure as it stands after the branch has gone.
    keepStateAfterRemoval(removal);
}

void MindMap::nodeDeleted(MindMapNode *node) {
    if (!node)
        return;
    beginUpdate();
    // Clears the map's references to this one topic and unlinks it, but does not take it out of
    // m_nodes, nor touch its children.
    cleanUpDeletedNodes({node});
    endUpdate();
}

void MindMap::cleanUpDeletedNodes(const QList<MindMapNode *> &nodes) {
    // Topics and their parent lines, two entries for each topic. The numbers on the steps below
    // are not the order they run in: unlinking from the parents, step 2, comes after all the
    // others.
    QSet<const MindMapElement *> leaving;
    leaving.reserve(nodes.size() * 2);
    for (MindMapNode *node : nodes) {
        leaving.insert(node);
        leaving.insert(node->parentRelation());
    }
    // 1. selection: the topics, their lines and everything pinned to them.
    if (!m_selection.isEmpty()) {
        // A copy, because pinned elements matter only to the selection; the steps after it need
        // just the topics and lines.
        QSet<const MindMapElement *> selectedLeaving = leaving;
        for (MindMapNode *node : nodes) {
            containedOf(node, selectedLeaving);
            containedOf(node->parentRelation(), selectedLeaving);
        }
        takeOutOfSelection(selectedLeaving);
    }
    // 3. cross links at any leaving topic.
    removeCrossLinksIf(
        [&leaving](const CrossLink *link) {
            return leaving.contains(link->sourceNode()) || leaving.contains(link->targetNode());
        },
        &leaving);
    // 4. group borders forget the topics.
    for (const NodeGroupPtr &group : std::as_const(m_nodeGroups))
        group->nodesDeleted(leaving);
    // 6. search matches.
    bool matched = false;
    // The flags tell whether any leaving topic is a match, which saves a walk through the match
    // list and a change signal when none is.
    for (MindMapNode *node : nodes)
        matched = matched || node->searchMatch;
    if (matched) {
        m_searchMatches.removeIf([&leaving](MindMapElement *element) { return leaving.contains(element); });
        m_lockedChanges |= ChangeSearchMatches;
    }
    // 7. drag feedback.
    if (m_dropTarget && leaving.contains(m_dropTarget))
        setDropTarget(nullptr);
    // Without this the marker would keep pointing at a topic that is gone, and
    // rearrangeNodeDragEnded() would use it.
    if (m_rearrangeMarker.refNode() && leaving.contains(m_rearrangeMarker.refNode()))
        m_rearrangeMarker.setRefNode(nullptr);
    // 2. unlink from the parents; 5. and 8. central and main themes. A whole
    // branch is let go of first, so only the parent it leaves reports a
    // hierarchy change, not every topic of the branch once per child.
    if (nodes.size() > 1)
        for (MindMapNode *node : nodes)
            node->detachFromMap();
    // Each topic is unlinked, also from parents that leave with it, so the links inside a branch
    // are undone too. A topic without a parent is a central theme and has to leave that list
    // instead.
    for (MindMapNode *node : nodes) {
        if (node->parent())
            node->linkToParent(nullptr);
        else
            removeCentralTheme(node);
    }
    requestLayout();
}

void MindMap::checkRemovedContainedElements(CompositeElement *element) {
    if (!element || !element->hasContainedElements())
        return;
    // Looks at what is pinned to the element now, so it must be called before these elements are
    // taken off it.
    QSet<const MindMapElement *> contained;
    containedOf(element, contained);
    takeOutOfSelection(contained);
}

void MindMap::removeParentRelation(ParentRelation *relation) {
    if (!relation)
        return;
    // Read first: the topic is needed after its line has been undone, to take over the focus.
    MindMapNode *target = relation->targetNode();
    beginUpdate();
    if (target)
        target->setParent(nullptr);
    relation->clearStyleCustomization();
    relation->removeAllContainedElements();
    // The topic has just lost its parent, so the list of central themes has to be worked out
    // again.
    rethinkCentralThemes();
    invalidateAutoNumberPaths();
    // If the line has the focus, its topic takes it over. takeOutOfSelection() would clear the
    // whole selection in that case, so it serves only a line selected beside others.
    if (focusedElement() == relation) {
        setSelectedElement(target);
        m_lockedChanges |= ChangeScrollSelectionVisible;
    } else if (relation->isSelected()) {
        takeOutOfSelection({relation});
    }
    endUpdate();
}

void MindMap::removeContainedElement(ContainedElement *element) {
    if (!element)
        return;
    // As for a line, the focus passes to what held the element, and a selected element without the
    // focus is just taken out.
    if (focusedElement() == element) {
        setSelectedElement(element->container());
        scrollSelectedElementVisible();
    } else if (element->isSelected()) {
        takeOutOfSelection({element});
    }
    // Keeps the element alive through remove(), after which its container may no longer hold it;
    // detachFromMap() is still called on it.
    const ContainedElementPtr held = std::static_pointer_cast<ContainedElement>(element->shared_from_this());
    element->remove();
    element->detachFromMap();
}

// ---- revealing ------------------------------------------------------------

void MindMap::forceNodeVisible(MindMapNode *node) {
    if (!node)
        return;
    // Only the ancestors are expanded below. The topic itself is shown but stays collapsed if it
    // was.
    node->setIsHidden(false);
    for (MindMapNode *p = node->parent(); p; p = p->parent()) {
        p->setIsHidden(false);
        p->setCollapsed(false);
    }
}

void MindMap::forceElementVisible(MindMapElement *element) {
    if (!element)
        return;
    if (auto *contained = dynamic_cast<ContainedElement *>(element)) {
        CompositeElement *container = contained->container();
        // An element pinned to a line shows only with both ends of the line, so both topics are
        // revealed. A line passed in by itself falls through to the end and nothing is revealed.
        if (auto *line = dynamic_cast<MindMapRelation *>(container)) {
            forceNodeVisible(line->sourceNode());
            forceNodeVisible(line->targetNode());
        } else if (container) {
            forceNodeVisible(container->asNode());
        }
    } else if (element->elementType() == ElementTypeNode) {
        forceNodeVisible(static_cast<MindMapNode *>(element));
    }
}

// ---- collections ----------------------------------------------------------

void MindMap::collectHierarchicallyOrderedNodes(QList<MindMapNode *> &list) {
    // Goes theme by theme down each branch, so the topics come in outline order and not in the
    // order of m_nodes, where new topics are simply appended.
    for (const MindMapNodePtr &theme : std::as_const(m_centralThemes))
        theme->collectNodeAndChildrenInArray(list);
}

bool MindMap::containsImages() const {
    for (const MindMapNodePtr &node : m_nodes)
        if (node->containsImages())
            return true;
    return false;
}

void MindMap::collectReferencedImages(QSet<QString> &keys) {
    for (const MindMapNodePtr &node : std::as_const(m_nodes))
        node->collectReferencedImages(keys);
}

void MindMap::collectReferencedIcons(QSet<QString> &names) {
    for (const MindMapNodePtr &node : std::as_const(m_nodes))
        node->collectReferencedIcons(names);
}

// ---- re-parenting ---------------------------------------------------------

bool MindMap::reconnectNode(MindMapNode *node, MindMapNode *parent, qsizetype index) {
    // Refused before the undo step is prepared, so a failed call leaves no trace. A null parent is
    // allowed and makes the topic a central theme.
    if (!node || (parent && !node->isValidParentNode(parent)))
        return false;
    prepareUndoableOperation(QStringLiteral("undoable_op_change_parent"));
    beginUpdate();
    MindMapNode *oldParent = node->parent();
    node->setParent(parent);
    if (parent) {
        // The topics are now joined by the parent line, so cross links between the two go.
        removeCrossLinksBetween(node, parent);
        forceNodeVisible(node);
        if (!oldParent)
            removeCentralTheme(node);
    } else {
        forceNodeVisible(node);
        // A topic that had no parent before is in the list of themes already and must not be added
        // twice.
        if (oldParent) {
            m_centralThemes.append(node->sharedNode());
            noteOutlineChanged();
            invalidateAutoNumberPaths();
        }
    }
    const qsizetype current = node->indexInParent();
    // The index is a place in the list with the topic still in it, and taking the topic out moves
    // later places down by one. From 1 to before 4 the topic goes to 3; from 3 to before 1 it goes
    // to 1. For themes a place outside the list leaves the order as it is.
    const qsizetype wanted = current < index ? index - 1 : index;
    if (wanted != current) {
        if (parent) {
            parent->moveChildFromIndex(current, wanted);
        } else if (wanted >= 0 && wanted < m_centralThemes.size()) {
            m_centralThemes.move(current, wanted);
            noteOutlineChanged();
            invalidateAutoNumberPaths();
        }
    }
    endUpdate();
    return true;
}

// ---- dropping topics on topics --------------------------------------------

MindMapNode *MindMap::canDragChangeNodeParent(MindMapNode *draggedNode, const QList<MindMapNode *> &rootNodes,
                                              const QPointF &point) {
    if (!draggedNode || rootNodes.isEmpty())
        return nullptr;
    // The dragged topic lies under the pointer itself, so it is left out of the hit test.
    MindMapNode *target = hitTestNodes(point, draggedNode);
    if (!target)
        return nullptr;
    // One topic that is already a child of the target, or may not become one, refuses the drop for
    // all. nodeDragEnded() by contrast skips such topics one by one.
    for (MindMapNode *root : rootNodes)
        if (root->parent() == target || !root->isValidParentNode(target))
            return nullptr;
    return target;
}

void MindMap::nodeDragEnded(MindMapNode *target, const QList<MindMapNode *> &rootNodes, bool childMoving,
                            const QByteArray &undoState) {
    if (!target) {
        QList<MindMapNode *> layoutRoots;
        for (MindMapNode *root : rootNodes) {
            // A topic with another topic as its layout parent is placed by that layout, so
            // dragging it to a free spot has no lasting effect. Each such layout parent is listed
            // once for the notice, which names it if there is just one.
            MindMapNode *ancestor = root->autoLayoutParent();
            if (ancestor && ancestor != root && !layoutRoots.contains(ancestor))
                layoutRoots.append(ancestor);
        }
        if (!layoutRoots.isEmpty())
            FeedbackCenter::feedbackCenter().showEditorNotification(
                localizedString(QStringLiteral("editor_auto_layout_restricted_move_title")),
                restrictedMoveMessage(layoutRoots), FeedbackStateInfo, 3.0);
        // The state from before the drag is handed over even though no parent changed.
        pushDelayedUndoableOperation(undoState);
        return;
    }
    beginUpdate();
    const bool wasCollapsed = target->collapsed();
    // Open while the new children are placed. If it was collapsed it is closed again below, after
    // the selection has moved to it, because the dragged topics vanish from view inside it.
    target->setCollapsed(false);
    for (MindMapNode *node : rootNodes) {
        if (node->parent() == target || !node->isValidParentNode(target))
            continue;
        // Has to be read before setParent(), after which every topic here has a parent.
        const bool wasTheme = !node->parent();
        node->setParent(target);
        if (wasTheme)
            removeCentralTheme(node);
        removeCrossLinksBetween(node, target);
        // Asked after the change of parent, so it tells about the topic's new place. Automatic
        // layout places its topics itself; only a free one is expanded and placed here.
        if (!node->isAutoLayout()) {
            node->fullExpand();
            if (childMoving)
                MapLayoutServices::placement().positionBranch(node);
            else
                MapLayoutServices::placement().layoutSubTree(node, true);
        }
    }
    if (wasCollapsed) {
        setSelectedElement(target);
        target->setCollapsed(true);
    }
    // The name has to be set before the delayed step is pushed, and the push waits until the
    // update has ended.
    setDelayedUndoOperation(localizedString(QStringLiteral("undoable_op_change_parent")));
    endUpdate();
    pushDelayedUndoableOperation(undoState);
}

// ---- dropping on the rearrange marker -------------------------------------

void MindMap::hitTestRearrangeMarker(MindMapNode *draggedNode, const QList<MindMapNode *> &rootNodes,
                                     const QPointF &point) {
    // A copy, so that a hook that changes the themes cannot disturb the walk.
    const QList<MindMapNodePtr> themes = m_centralThemes;
    for (const MindMapNodePtr &theme : themes)
        if (hitTestRearrangeMarkerForNode(theme.get(), draggedNode, rootNodes, point))
            return;
    // Clearing the reference topic as well makes a drop here fall through:
    // rearrangeNodeDragEnded() then answers false and changes nothing.
    m_rearrangeMarker.setVisible(false);
    m_rearrangeMarker.setRefNode(nullptr);
}

bool MindMap::hitTestRearrangeMarkerForNode(MindMapNode *node, MindMapNode *draggedNode,
                                            const QList<MindMapNode *> &rootNodes, const QPointF &point) {
    if (!node)
        return false;
    // A topic with a layout of its own answers for its whole branch; the walk goes down only
    // through free topics. Without a hook installed no topic is ever hit.
    if (node->layoutMode() != LayoutFree) {
        const RearrangeMarkerHitTest &hook = rearrangeHitTest();
        return hook && hook(this, node, draggedNode, rootNodes, point);
    }
    for (const MindMapNodePtr &child : node->children())
        if (hitTestRearrangeMarkerForNode(child.get(), draggedNode, rootNodes, point))
            return true;
    return false;
}

bool MindMap::rearrangeNodeDragEnded(const QList<MindMapNode *> &rootNodes, const QByteArray &undoState,
                                     const QPointF &dragStart) {
    MindMapNode *ref = m_rearrangeMarker.refNode();
    const qint64 markerIndex = m_rearrangeMarker.index();
    // The index was stored during the drag, so it is checked against the children as they are now.
    // For a topic without children the upper limit is -1, which refuses every index.
    if (!ref || markerIndex < 0 || markerIndex > ref->childCount() - 1)
        return false;
    MindMapNode *markerChild = ref->childAtIndex(markerIndex);
    if (!markerChild)
        return false;
    beginUpdate();
    // Topics that go first follow one another in their order, each after the one placed before it.
    qsizetype placedFirst = 0;
    for (MindMapNode *node : rootNodes) {
        if (!node->isValidParentNode(ref))
            continue;
        const bool wasTheme = !node->parent();
        node->setParent(ref);
        const qsizetype present = ref->indexOfChild(node);
        // Compared with the reference topic's location in cases 5 and 6, to tell which side of it
        // the topic belongs to.
        const QPointF p = dragStart - node->dragOffset();
        const QPointF l = ref->location();
        qsizetype wanted = present;
        switch (m_rearrangeMarker.info()) {
        case 0:
            // Looked up anew for each topic, because every insertion shifts the marked child. With
            // children A, B, C and B marked, dropping X and Y that join at the end gives A, X, B,
            // C and then A, X, Y, B, C.
            wanted = ref->indexOfChild(markerChild);
            break;
        case 1:
        case 4:
            wanted = placedFirst++;
            break;
        case 2:
        case 3:
            wanted = ref->childCount();
            break;
        case 5:
            // Only a topic on the one side goes last. For a horizontal marker and the reference at
            // x 100, a topic at 140 goes last, as does one at exactly 100, while one at 60 keeps
            // the place setParent() gave it.
            if (m_rearrangeMarker.isHorizontal() ? l.x() <= p.x() : p.y() <= l.y())
                wanted = ref->childCount();
            break;
        case 6:
            // The opposite side of case 5: at x 60 against 100 the topic joins those placed first,
            // at 140 or exactly 100 it stays where it is.
            if (m_rearrangeMarker.isHorizontal() ? p.x() < l.x() : l.y() < p.y())
                wanted = placedFirst++;
            break;
        default:
            break;
        }
        // The wanted place counts the topic at its present place, hence one less when it moves
        // towards the end. Among 3 children, moving the first one last means wanted 3 and a target
        // index of 2.
        if (wanted != present)
            ref->moveChildFromIndex(present, wanted > present ? wanted - 1 : wanted);
        if (wasTheme)
            removeCentralTheme(node);
        removeCrossLinksBetween(node, ref);
    }
    ref->invalidateAutoNumberPath();
    setDelayedUndoOperation(localizedString(QStringLiteral("undoable_op_change_parent")));
    endUpdate();
    pushDelayedUndoableOperation(undoState);
    return true;
}

// ---- dropping free pictures and texts -------------------------------------

MindMapNode *MindMap::canDragChangeContainmentParent(ContainedElement *element, const QPointF &point) {
    // Only elements pinned to a topic can change hands this way, not those on a line. The topic
    // that holds the element now is left out of the hit test, so letting go over it is no change
    // of container.
    if (!element || !element->container() || !element->container()->asNode())
        return nullptr;
    return hitTestNodes(point, element->container());
}

void MindMap::containedElementDragEnded(MindMapNode *target, const QList<ContainedElement *> &draggedElements,
                                        const QByteArray &undoState) {
    if (target && !draggedElements.isEmpty()) {
        beginUpdate();
        for (ContainedElement *element : draggedElements)
            element->linkToContainer(target);
        endUpdate();
        setDelayedUndoOperation(localizedString(QStringLiteral("undoable_op_relink_element")));
    }
    // Pushed with or without a new container, since without one the drag may still have moved the
    // elements.
    pushDelayedUndoableOperation(undoState);
}

} // namespace quorvix
