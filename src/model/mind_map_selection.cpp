// The map's ordered selection, look-ups by GUID, the drop target and the hit tests.
#include <algorithm>

#include "model/contained_element.h"
#include "model/mind_map.h"
#include "model/node_hit_index.h"
#include "model/mind_map_image.h"
#include "model/mind_map_relation.h"
#include "model/mind_map_text.h"

namespace quorvix {

namespace {
// selection() answers by reference, so its empty answer must outlive the call; a local list would
// leave the caller with a dangling reference.
const QList<MindMapElementPtr> &emptySelection() {
    static const QList<MindMapElementPtr> empty;
    return empty;
}

// A dynamic_cast of null gives null, so the callers need no check of their own for a map without a
// focused element.
template <class T> T *focusedAs(MindMapElement *focused) {
    return dynamic_cast<T *>(focused);
}
} // namespace

// ---- reading --------------------------------------------------------------

const QList<MindMapElementPtr> &MindMap::selection(int elementTypeMask) const {
    // All or nothing: one element outside the mask empties the whole answer. With two topics and a
    // line selected, asking for topics gives no topics. Otherwise the answer is the live list
    // itself, so a caller that changes the selection while walking it must copy it first.
    for (const MindMapElementPtr &element : m_selection)
        if ((element->elementType() & elementTypeMask) == 0)
            return emptySelection();
    return m_selection;
}

// Here one matching element is enough, where selection() needs all of them to match.
bool MindMap::selectionContains(int elementTypeMask) const {
    for (const MindMapElementPtr &element : m_selection)
        if (element->elementType() & elementTypeMask)
            return true;
    return false;
}

int MindMap::selectedElementType() const {
    MindMapElement *focused = focusedElement();
    return focused ? focused->elementType() : ElementTypeNone;
}

MindMapNode *MindMap::selectedNode() const {
    MindMapElement *focused = focusedElement();
    // The type check comes first because the static_cast verifies nothing itself.
    return focused && focused->elementType() == ElementTypeNode ? static_cast<MindMapNode *>(focused)
                                                                : nullptr;
}

MindMapRelation *MindMap::selectedRelation() const {
    return focusedAs<MindMapRelation>(focusedElement());
}
CrossLink *MindMap::selectedCrossLink() const {
    return focusedAs<CrossLink>(focusedElement());
}
MindMapImage *MindMap::selectedImage() const {
    return focusedAs<MindMapImage>(focusedElement());
}
MindMapText *MindMap::selectedTextElement() const {
    return focusedAs<MindMapText>(focusedElement());
}
ContainedElement *MindMap::selectedContainedElement() const {
    return focusedAs<ContainedElement>(focusedElement());
}
NodeGroup *MindMap::selectedNodeGroup() const {
    return focusedAs<NodeGroup>(focusedElement());
}

QList<MindMapNode *> MindMap::getSelectedRootNodes() const {
    // Empty as soon as anything but a topic is selected, which is also what makes the static_cast
    // below valid.
    const QList<MindMapElementPtr> &topics = selection(ElementTypeNode);
    QList<MindMapNode *> roots;
    QHash<const MindMapNode *, qsizetype> position; // selection index of each root
    for (const MindMapElementPtr &element : topics) {
        auto *node = static_cast<MindMapNode *>(element.get());
        bool ancestorSelected = false;
        // Climbs through all ancestors, not just the parent. With A, its grandchild C and an
        // unrelated D selected, the roots are A and D, even if the topic between A and C is not
        // selected. It relies on the selected flags agreeing with m_selection, as the methods that
        // change the selection must ensure.
        for (const MindMapNode *p = node->parent(); p && !ancestorSelected; p = p->parent())
            ancestorSelected = p->isSelected();
        if (!ancestorSelected) {
            position.insert(node, roots.size());
            roots.append(node);
        }
    }
    // Siblings by child index, anything else by selection position.
    std::stable_sort(roots.begin(), roots.end(), [&position](const MindMapNode *a, const MindMapNode *b) {
        if (a->parent() == b->parent() && a->parent())
            return a->indexInParent() < b->indexInParent();
        return position.value(a) < position.value(b);
    });
    return roots;
}

QString MindMap::selectedElementGuid() const {
    MindMapElement *focused = focusedElement();
    // An element without a GUID gives an empty string; none is made for it here.
    return focused && focused->hasGuid() ? focused->storedGuid() : QStringLiteral("");
}

// ---- changing -------------------------------------------------------------

void MindMap::setSelectedElement(MindMapElement *element) {
    // Selecting the sole selected element again sends no signals. If it is one of several, the
    // call goes on and narrows the selection to it.
    if (element && m_selection.size() == 1 && focusedElement() == element)
        return;
    if (!element && m_selection.isEmpty())
        return; // nothing to clear, nothing to tell
    // Listeners hear of the focus that is about to go while the flags and the list are still as
    // they were.
    beforeChangingSelection(focusedElement());
    // The flags are cleared before the list, since the list is what leads to the elements that
    // carry them.
    for (const MindMapElementPtr &selected : std::as_const(m_selection))
        selected->setIsSelected(false);
    m_selection.clear();
    if (element) {
        element->setIsSelected(true);
        m_selection.append(element->shared_from_this());
    }
    selectedElementChanged();
}

void MindMap::selectElement(MindMapElement *element, bool extend) {
    // Without extend a null element clears the selection; with extend it does nothing. An element
    // already selected is left alone when extending, because toggling would take it out.
    if (!extend)
        setSelectedElement(element);
    else if (element && !element->isSelected())
        toggleSelection(element, false);
}

void MindMap::toggleSelection(MindMapElement *element, bool focus) {
    if (!element)
        return;
    MindMapElement *focused = focusedElement();
    beforeChangingSelection(focused);
    if (element->isSelected()) {
        // Only the one entry goes. If it was the first, the next entry moves up and becomes the
        // focus.
        for (qsizetype i = 0; i < m_selection.size(); ++i)
            if (m_selection.at(i).get() == element) {
                m_selection.removeAt(i);
                break;
            }
        element->setIsSelected(false);
    } else {
        // A selection holds one type of element, except that links of different types may be
        // mixed. Toggling a picture in while a topic has the focus drops the selected topics
        // first. Comparing with the focused element alone suffices as long as the rest of the list
        // follows the same rule.
        if (focused && focused->elementType() != element->elementType() &&
            !(focused->isLinkType() && element->isLinkType())) {
            for (const MindMapElementPtr &selected : std::as_const(m_selection))
                selected->setIsSelected(false);
            m_selection.clear();
        }
        // The first entry is the focus, so prepending moves the focus to the new element, while
        // appending leaves it where it was unless the list was empty.
        if (focus)
            m_selection.prepend(element->shared_from_this());
        else
            m_selection.append(element->shared_from_this());
        element->setIsSelected(true);
    }
    selectedElementChanged();
}

void MindMap::focusSelectedElement(MindMapElement *element) {
    if (!element || element == focusedElement())
        return;
    // An element that is not yet selected cannot just take the focus; it replaces the whole
    // selection.
    if (!element->isSelected()) {
        setSelectedElement(element);
        return;
    }
    beforeChangingSelection(focusedElement());
    // Index 0 is the present focus, which was ruled out above. The others keep their order: with
    // A, B, C selected, focusing C gives C, A, B.
    for (qsizetype i = 1; i < m_selection.size(); ++i)
        if (m_selection.at(i).get() == element) {
            m_selection.move(i, 0);
            break;
        }
    selectedElementChanged();
}

void MindMap::forceSingleSelection() {
    if (m_selection.size() < 2)
        return;
    // Takes entries from the end, so the one that stays is the first, the focus. One signal after
    // the loop covers them all.
    while (m_selection.size() > 1)
        m_selection.takeLast()->setIsSelected(false);
    selectedElementChanged();
}

void MindMap::excludeHiddenElementsFromSelection() {
    // A single selected element stays selected even when hidden; only a multiple selection is
    // thinned out.
    if (m_selection.size() < 2)
        return;
    beginUpdate();
    // Walk a copy: toggling changes the live list.
    const QList<MindMapElementPtr> walked = m_selection;
    // Runs from the back so that the focus is looked at last and stays in place while the others
    // go. With A, B, C selected and A and C hidden, C leaves first, then A, and B gets the focus.
    // If all are hidden the selection ends up empty.
    for (qsizetype i = walked.size() - 1; i >= 0; --i)
        if (!walked.at(i)->isVisible())
            toggleSelection(walked.at(i).get(), false);
    endUpdate();
}

void MindMap::selectContainedElements(CompositeElement *element, int elementType) {
    if (!element || !element->hasContainedElements())
        return;
    // A copy of the list, so that whatever the signals of toggling set off cannot disturb the
    // walk.
    const QList<ContainedElementPtr> contained = element->containedElements();
    // The type is compared exactly, not as a mask. If the present focus is of another type, the
    // first child toggled in clears the old selection and the rest join that child.
    for (const ContainedElementPtr &child : contained)
        if (child->elementType() == elementType && !child->isSelected())
            toggleSelection(child.get(), false);
}

// Takes one exact type, not a mask. A type without a case below leaves the selection cleared.
void MindMap::selectAll(int elementType) {
    beginUpdate();
    setSelectedElement(nullptr);
    // Every element added here is new to the (empty) selection, so appending
    // directly is what toggling would do, without a signal per element.
    auto add = [this](MindMapElement *element) {
        // The flag is set as the element is added, so one that comes up twice is listed once.
        if (!element || element->isSelected())
            return;
        element->setIsSelected(true);
        m_selection.append(element->shared_from_this());
    };
    auto addContained = [&add](CompositeElement *composite, ElementType type) {
        for (const ContainedElementPtr &child : composite->containedElements())
            if (child->elementType() == type)
                add(child.get());
    };
    const qsizetype before = m_selection.size();
    switch (elementType) {
    case ElementTypeNode:
        m_selection.reserve(m_nodes.size());
        for (const MindMapNodePtr &node : std::as_const(m_nodes))
            add(node.get());
        break;
    case ElementTypeCrossLink:
        for (const CrossLinkPtr &link : std::as_const(m_crossLinks))
            add(link.get());
        break;
    case ElementTypeParentRelation:
        // A central theme has a line object too, but no parent for it to lead to, so it is passed
        // over. Cross links are added as well, since links may share a selection; asking for cross
        // links alone leaves the parent lines out.
        for (const MindMapNodePtr &node : std::as_const(m_nodes))
            if (node->parent())
                add(node->parentRelation());
        for (const CrossLinkPtr &link : std::as_const(m_crossLinks))
            add(link.get());
        break;
    case ElementTypeImage:
        for (const MindMapNodePtr &node : std::as_const(m_nodes))
            addContained(node.get(), ElementTypeImage);
        break;
    case ElementTypeText:
        // Texts can sit on a topic, on its parent line or on a cross link, so all three are
        // searched.
        for (const MindMapNodePtr &node : std::as_const(m_nodes)) {
            addContained(node.get(), ElementTypeText);
            addContained(node->parentRelation(), ElementTypeText);
        }
        for (const CrossLinkPtr &link : std::as_const(m_crossLinks))
            addContained(link.get(), ElementTypeText);
        break;
    default:
        break;
    }
    if (m_selection.size() != before) {
        // Null because the clearing above left no focus to leave. Nothing is sent when no element
        // was found; the clearing has already announced itself.
        beforeChangingSelection(nullptr);
        selectedElementChanged();
    }
    endUpdate();
}

void MindMap::selectSearchMatches() {
    beginUpdate();
    setSelectedElement(nullptr);
    bool added = false;
    // Walks all topics by their match flag, so the matches are selected in the order of m_nodes
    // and the first of them gets the focus.
    for (const MindMapNodePtr &node : std::as_const(m_nodes))
        if (node->searchMatch && !node->isSelected()) {
            node->setIsSelected(true);
            m_selection.append(node);
            added = true;
        }
    if (added) {
        beforeChangingSelection(nullptr);
        selectedElementChanged();
    }
    endUpdate();
}

MindMapElement *MindMap::selectElementWithGuid(const QString &guid) {
    MindMapElement *element = elementWithGuid(guid);
    if (!element)
        return nullptr;
    beginUpdate();
    setSelectedElement(element);
    // Only a topic is unfolded into view; a line, picture or text is selected without its topics
    // being revealed.
    if (element->elementType() == ElementTypeNode)
        forceNodeVisible(static_cast<MindMapNode *>(element));
    // Scrolling is left to the end of the update, when the topic has already been revealed.
    m_lockedChanges |= ChangeScrollSelectionVisible;
    endUpdate();
    return element;
}

void MindMap::dropSelection() {
    // The editor and the hierarchy listener let go of their selection before the map does. The
    // elements keep their selected flags and no change is announced, so this does not replace
    // setSelectedElement(nullptr) for elements that stay in use.
    if (m_modelessEditor)
        m_modelessEditor->dropSelection();
    if (m_hierarchyListener)
        m_hierarchyListener->dropSelection();
    m_selection.clear();
}

void MindMap::takeOutOfSelection(const QSet<const MindMapElement *> &elements) {
    if (elements.isEmpty() || m_selection.isEmpty())
        return;
    MindMapElement *focused = focusedElement();
    // Losing the focus clears the whole selection, not only the given elements. With A, B, C
    // selected, taking out B leaves A and C, but taking out A leaves nothing.
    if (elements.contains(focused)) {
        setSelectedElement(nullptr);
        return;
    }
    bool any = false;
    // Looks before acting, so that listeners hear nothing when none of the elements is selected.
    for (const MindMapElementPtr &selected : std::as_const(m_selection))
        if (elements.contains(selected.get())) {
            any = true;
            break;
        }
    if (!any)
        return;
    beforeChangingSelection(focused);
    m_selection.removeIf([&elements](const MindMapElementPtr &selected) {
        if (!elements.contains(selected.get()))
            return false;
        // The flag is cleared here, while the list still holds the element; after removal its
        // pointer may be gone.
        selected->setIsSelected(false);
        return true;
    });
    selectedElementChanged();
}

// ---- signals --------------------------------------------------------------

void MindMap::beforeChangingSelection(MindMapElement *element) {
    if (m_modelessEditor)
        m_modelessEditor->beforeChangingSelection(element);
    if (m_hierarchyListener)
        m_hierarchyListener->beforeChangingSelection(element);
}

void MindMap::selectedElementChanged() {
    m_lastActivity = std::chrono::steady_clock::now();
    // The snapshot taken ahead may have to give the new selection a GUID (see captureUndoStateAhead()).
    if (m_undoAhead)
        scheduleUndoStateAhead();
    // While updates are held the change is only noted, so several changes in one bracket are not
    // each passed on to the editors and the listener. beforeChangingSelection() has no such hold
    // and goes out every time.
    if (m_updateCount > 0) {
        m_lockedChanges |= ChangeSelection;
        return;
    }
    if (m_nodeEditor)
        m_nodeEditor->selectedElementChanged();
    MindMapElement *focused = focusedElement();
    if (m_modelessEditor)
        m_modelessEditor->afterChangingSelection(focused);
    if (m_hierarchyListener)
        m_hierarchyListener->afterChangingSelection(focused);
}

// ---- look-ups -------------------------------------------------------------

MindMapElement *MindMap::elementWithGuid(const QString &guid) const {
    if (guid.isEmpty())
        return nullptr;
    auto matches = [&guid](const MindMapElement *element) { return element->hasEqualGuid(guid); };
    // A plain walk whose cost grows with the map. The first match wins, in this order: a topic,
    // what is pinned to it, its parent line, what is pinned to that line, and after all topics the
    // cross links and the groups.
    for (const MindMapNodePtr &node : m_nodes) {
        if (matches(node.get()))
            return node.get();
        if (ContainedElement *contained = node->findContainedElementWithGuid(guid))
            return contained;
        ParentRelation *relation = node->parentRelation();
        if (matches(relation))
            return relation;
        if (ContainedElement *contained = relation->findContainedElementWithGuid(guid))
            return contained;
    }
    for (const CrossLinkPtr &link : m_crossLinks) {
        if (matches(link.get()))
            return link.get();
        if (ContainedElement *contained = link->findContainedElementWithGuid(guid))
            return contained;
    }
    for (const NodeGroupPtr &group : m_nodeGroups)
        if (matches(group.get()))
            return group.get();
    return nullptr;
}

// ---- drop target ----------------------------------------------------------

void MindMap::setDropTarget(MindMapNode *node) {
    if (node == m_dropTarget)
        return;
    // The old mark goes before the new one is set, so one topic at most carries it. Null just
    // removes it. cleanUpDeletedNodes() resets the target when its topic leaves the map.
    if (m_dropTarget)
        m_dropTarget->setIsDropTarget(false);
    m_dropTarget = node;
    if (m_dropTarget)
        m_dropTarget->setIsDropTarget(true);
    // Only the mark's look changes: a repaint, not a change of geometry (which
    // would make a large map's measurements and culling start over).
    announceShownChange(ChangeRepaint);
}

// ---- hit tests ------------------------------------------------------------

MindMapElement *MindMap::hitTestNodes(const QPointF &point, MindMapElement *excludedComposite,
                                      bool includeContainedElements) {
    // From the last theme to the first: where themes overlap, the later one in the list is hit.
    for (qsizetype i = m_centralThemes.size() - 1; i >= 0; --i)
        if (MindMapElement *hit =
                m_centralThemes.at(i)->performHitTest(point, excludedComposite, includeContainedElements))
            return hit;
    return nullptr;
}

MindMapNode *MindMap::hitTestNodes(const QPointF &point, MindMapElement *excludedComposite) {
    // The index is made at the first hit test and kept for the next ones.
    if (!m_nodeHitIndex)
        m_nodeHitIndex = std::make_unique<NodeHitIndex>();
    bool answered = false;
    // The index can leave out only a topic; any other excluded composite is passed to it as null.
    MindMapNode *found = m_nodeHitIndex->hitTest(this, point, static_cast<const MindMapNode *>(
                                                     excludedComposite && excludedComposite->elementType() ==
                                                                                 ElementTypeNode
                                                         ? excludedComposite
                                                         : nullptr),
                                                 &answered);
    // A null topic with answered set is a real result, namely that no topic lies there. Only when
    // the index gives no answer does the walk through the themes below decide.
    if (answered)
        return found;
    MindMapElement *hit = hitTestNodes(point, excludedComposite, false);
    return hit && hit->elementType() == ElementTypeNode ? static_cast<MindMapNode *>(hit) : nullptr;
}

// Cross links come before parent lines, so where both pass the point the cross link is hit.
MindMapElement *MindMap::hitTestRelations(const QPointF &point) {
    for (const CrossLinkPtr &link : std::as_const(m_crossLinks))
        if (MindMapElement *hit = link->performHitTest(point))
            return hit;
    for (const MindMapNodePtr &node : std::as_const(m_nodes))
        if (MindMapElement *hit = node->parentRelation()->performHitTest(point))
            return hit;
    return nullptr;
}

MindMapNode *MindMap::hitTestMarkerTools(const QPointF &point) {
    for (qsizetype i = m_centralThemes.size() - 1; i >= 0; --i)
        if (MindMapNode *hit = m_centralThemes.at(i)->performMarkerHitTest(point))
            return hit;
    return nullptr;
}

NodeGroup *MindMap::hitTestNodeGroups(const QPointF &point) {
    // Backwards, so the group added last wins where borders overlap.
    for (qsizetype i = m_nodeGroups.size() - 1; i >= 0; --i)
        if (m_nodeGroups.at(i)->performHitTest(point))
            return m_nodeGroups.at(i).get();
    return nullptr;
}

} // namespace quorvix
