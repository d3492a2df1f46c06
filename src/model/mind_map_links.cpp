// The map's rules for cross links and group borders.
#include "model/contained_element.h"
#include "model/feedback_center.h"
#include "model/mind_map.h"
#include "model/mind_map_dialogs.h"
#include "model/node_group.h"
#include "platform/string_table.h"
#include "styles/node_group_style.h"

namespace quorvix {

// ---- cross links ----------------------------------------------------------

bool MindMap::containsCrossLinkBetween(const MindMapNode *a, const MindMapNode *b) const {
    for (const CrossLinkPtr &link : m_crossLinks)
        if (link->connects(a, b))
            return true;
    return false;
}

bool MindMap::canCreateCrossLinkFromSource(const MindMapNode *source, const MindMapNode *target) const {
    // A link may not double the parent-child line in either direction, nor join a topic to itself
    // or a pair already joined. The null tests come first because parent() is called on both
    // topics.
    return source && target && source != target && target->parent() != source && source->parent() != target &&
           !containsCrossLinkBetween(source, target);
}

// Neither checks the pair nor records an undo step; both are left to the caller. The map's list
// owns the link, so the pointer returned is good only while something still holds the link.
CrossLink *MindMap::internalAddCrossLinkFromSource(MindMapNode *source, MindMapNode *target) {
    auto link = std::make_shared<CrossLink>(this);
    link->setSourceNode(source);
    link->setTargetNode(target);
    m_crossLinks.append(link);
    requestLayout();
    return link.get();
}

CrossLink *MindMap::addCrossLinkFromSource(MindMapNode *source, MindMapNode *target) {
    // Checked before any undo step, so a refused link leaves nothing to undo.
    if (!canCreateCrossLinkFromSource(source, target))
        return nullptr;
    const QString step = QStringLiteral("action_add_cross_link");
    // The link is made whatever has the focus, so the step must be recorded
    // whatever has the focus too, or the new link could go unsaved.
    if (!prepareUndoableNodeOperation(step))
        prepareUndoableOperation(step);
    CrossLink *link = internalAddCrossLinkFromSource(source, target);
    MindMapNode *sourceParent = source->parent();
    MindMapNode *targetParent = target->parent();
    // With topics A and B under one parent and C under B, a link from A to C is marked as
    // hierarchy, while one from C to A is not.
    if (sourceParent && targetParent && targetParent->parent() == sourceParent)
        link->setAsHierarchy(true);
    elementInvalidated(link);
    return link;
}

void MindMap::reconnectCrossLink(CrossLink *link, MindMapNode *newSource, MindMapNode *newTarget) {
    // The pair is tested with this link still in place, so dropping it back on the topics it
    // already joins changes nothing and records no step.
    if (!link || !canCreateCrossLinkFromSource(newSource, newTarget))
        return;
    prepareUndoableOperation(QStringLiteral("undoable_op_change_relation"));
    beginUpdate();
    link->setSourceNode(newSource);
    link->setTargetNode(newTarget);
    elementBoundsChanged(link);
    endUpdate();
}

void MindMap::removeCrossLink(CrossLink *link) {
    if (!link)
        return;
    removeCrossLinksIf([link](const CrossLink *candidate) { return candidate == link; });
}

// Removes the links chosen by the predicate and mends focus and selection. No undo step is
// recorded here; that is up to the caller. leavingNodes lists topics about to go that may still
// report this map, so the focus does not land on one of them; null means the caller names none.
void MindMap::removeCrossLinksIf(const std::function<bool(const CrossLink *)> &leaves,
                                 const QSet<const MindMapElement *> *leavingNodes) {
    // One pass over the list and one over the selection, however many links go.
    QList<CrossLinkPtr> removed;
    // The shared pointers in removed keep the links alive after m_crossLinks lets go of them, for
    // the detaching below.
    for (qsizetype i = m_crossLinks.size() - 1; i >= 0; --i)
        if (leaves(m_crossLinks.at(i).get()))
            removed.append(m_crossLinks.at(i));
    if (removed.isEmpty())
        return;
    beginUpdate();
    QSet<const MindMapElement *> selectedLeaving;
    MindMapElement *focused = focusedElement();
    MindMapNode *focusSource = nullptr;
    bool focusLeaves = false;
    for (const CrossLinkPtr &link : std::as_const(removed)) {
        if (link.get() == focused) {
            focusLeaves = true;
            // Read now, because the ends are cleared further down.
            focusSource = link->sourceNode();
        } else if (link->isSelected()) {
            selectedLeaving.insert(link.get());
        } else {
            containedOf(link.get(), selectedLeaving);
        }
    }
    if (focusLeaves) {
        // The source topic takes the focus when it stays in the map.
        const bool sourceStays = focusSource && focusSource->mindMap() == this &&
                                 !(leavingNodes && leavingNodes->contains(focusSource));
        setSelectedElement(sourceStays ? focusSource : nullptr);
        m_lockedChanges |= ChangeScrollSelectionVisible;
    }
    takeOutOfSelection(selectedLeaving);
    QSet<const CrossLink *> gone;
    for (const CrossLinkPtr &link : std::as_const(removed)) {
        link->setSourceNode(nullptr);
        link->setTargetNode(nullptr);
        gone.insert(link.get());
    }
    m_crossLinks.removeIf([&gone](const CrossLinkPtr &link) { return gone.contains(link.get()); });
    // Anything still holding a link or an element on it finds no map there from now on, instead of
    // a pointer that could outlive the map.
    for (const CrossLinkPtr &link : std::as_const(removed)) {
        for (const ContainedElementPtr &element : link->containedElements())
            element->detachFromMap();
        link->detachFromMap();
    }
    m_lockedChanges |= ChangeRepaint;
    endUpdate();
}

void MindMap::removeCrossLinksBetween(const MindMapNode *a, const MindMapNode *b) {
    removeCrossLinksIf([a, b](const CrossLink *link) { return link->connects(a, b); });
}

void MindMap::checkCrossLinksIntegrity() {
    // Of duplicates the first one survives; broken links all go.
    QSet<const CrossLink *> bad;
    QSet<std::pair<const MindMapNode *, const MindMapNode *>> seen;
    for (const CrossLinkPtr &link : std::as_const(m_crossLinks)) {
        MindMapNode *s = link->sourceNode();
        MindMapNode *t = link->targetNode();
        if (!s || !t || s == t || s->parent() == t || t->parent() == s) {
            bad.insert(link.get());
            continue;
        }
        // The lower address goes first, so A to B and B to A give the same key and the later of
        // the two is dropped.
        const auto key = s < t ? std::pair<const MindMapNode *, const MindMapNode *>(s, t)
                               : std::pair<const MindMapNode *, const MindMapNode *>(t, s);
        if (seen.contains(key))
            bad.insert(link.get());
        else
            seen.insert(key);
    }
    // Removal waits until the walk is over, as it changes the list being walked.
    if (!bad.isEmpty())
        removeCrossLinksIf([&bad](const CrossLink *link) { return bad.contains(link); });
}

// ---- group borders --------------------------------------------------------

NodeGroup *MindMap::createNodeGroupLoading(const QList<MindMapNode *> &nodes) {
    // Unlike addNodeGroup, this records no undo step, requests no GUID and does not select the new
    // border.
    if (nodes.isEmpty())
        return nullptr;
    auto group = std::make_shared<NodeGroup>(this);
    m_nodeGroups.append(group);
    group->addNodes(nodes);
    return group.get();
}

void MindMap::addNodeGroup() {
    if (m_readOnly)
        return;
    // Held through the dialog: a map read again meanwhile (its file changed outside) lets go of
    // the topics it had, and the border goes only around those still its own.
    const QList<MindMapElementPtr> topics = selection(ElementTypeNode);
    if (topics.isEmpty())
        return;
    // The dialog edits a style of its own; the new border takes it over when the user accepts.
    NodeGroupStyle style;
    // Without dialogs the border is made at once and keeps the style it was created with.
    MindMapDialogs *asker = dialogs();
    if (asker && !asker->editNodeGroupStyle(this, &style, MindMapDialogs::NodeGroupDialogAdd))
        return; // cancelled: nothing changes
    QList<MindMapNode *> nodes;
    for (const MindMapElementPtr &element : topics)
        if (element->mindMap() == this)
            nodes.append(static_cast<MindMapNode *>(element.get()));
    if (nodes.isEmpty())
        return;
    // Recorded only once the user has accepted and topics remain, so a cancelled dialog leaves no
    // step behind.
    prepareUndoableOperation(QStringLiteral("action_add_group_border"));
    auto group = std::make_shared<NodeGroup>(this);
    m_nodeGroups.append(group);
    // Called for its effect: the border gets its identity now, and the map is marked modified.
    group->guid();
    if (asker)
        group->style()->assign(&style);
    group->addNodes(nodes);
    elementBoundsChanged(group.get());
    setSelectedElement(group.get());
}

void MindMap::removeNodeGroup(NodeGroup *group) {
    if (!group)
        return;
    beginUpdate();
    // Taken out of the selection while the map's list still keeps the border alive.
    if (group->isSelected())
        takeOutOfSelection({group});
    const qsizetype index = [&] {
        for (qsizetype i = 0; i < m_nodeGroups.size(); ++i)
            if (m_nodeGroups.at(i).get() == group)
                return i;
        return qsizetype(-1);
    }();
    if (index >= 0) {
        // Held through detachFromMap, since the list may have had the last reference; group must
        // not be used after this block.
        const NodeGroupPtr held = m_nodeGroups.takeAt(index);
        held->detachFromMap();
    }
    m_lockedChanges |= ChangeRepaint;
    endUpdate();
}

void MindMap::orderNodeGroupForward(NodeGroup *group) {
    // The last border has nowhere to go, so the loop stops one short; in a list A, B, C moving A
    // forward gives B, A, C.
    for (qsizetype i = 0; i + 1 < m_nodeGroups.size(); ++i)
        if (m_nodeGroups.at(i).get() == group) {
            m_nodeGroups.move(i, i + 1);
            elementInvalidated(group);
            return;
        }
}

void MindMap::orderNodeGroupBackward(NodeGroup *group) {
    // Starts at 1 because the first border cannot go further back; moving C backward in A, B, C
    // gives A, C, B.
    for (qsizetype i = 1; i < m_nodeGroups.size(); ++i)
        if (m_nodeGroups.at(i).get() == group) {
            m_nodeGroups.move(i, i - 1);
            elementInvalidated(group);
            return;
        }
}

void MindMap::orderSelectedNodeGroupInDirection(bool forward) {
    forceSingleSelection();
    prepareUndoableOperation(QStringLiteral("undoable_op_reorder_element"));
    if (NodeGroup *group = selectedNodeGroup()) {
        if (forward)
            orderNodeGroupForward(group);
        else
            orderNodeGroupBackward(group);
    }
}

void MindMap::toggleNode(MindMapNode *node, NodeGroup *group) {
    if (!node || !group)
        return;
    const bool member = group->containsNode(node);
    // The last topic cannot be toggled off, so this does not leave a border empty. The refusal
    // comes before the undo state is pushed and records nothing.
    if (member && group->nodes().size() == 1) {
        FeedbackCenter::feedbackCenter().showEditorNotification(
            localizedString(QStringLiteral("action_edit_group_border")),
            localizedString(QStringLiteral("message_cannot_remove_last_topic_from_group_border")),
            FeedbackStateError);
        return;
    }
    clearDelayedUndoState();
    pushStateToUndoManager(localizedString(QStringLiteral("action_edit_group_border")));
    if (member)
        group->excludeNode(node);
    else
        group->includeNode(node);
}

} // namespace quorvix
