/*
 * Keeps the auto-focus flags of a map's elements in step with the focus mode, the selection and
 * the locked branches. Every update builds a key of the map's state and compares it with the key
 * of the last one: an equal key ends the update, a change of the selection alone is applied to the
 * elements concerned, and everything else walks all topics. Whatever alters the rules themselves
 * goes through changed(), which voids the stored key and tells the delegate. The cross-link option
 * is one static value shared by all focussers and spread by a notification.
 */
#include "canvas/auto_focusser.h"

#include <QSet>

#include <vector>

#include "model/contained_element.h"
#include "model/cross_link.h"
#include "model/feedback_center.h"
#include "model/mind_map.h"
#include "model/mind_map_node.h"
#include "model/mind_map_relation.h"
#include "model/node_group.h"
#include "platform/notification_center.h"
#include "platform/string_table.h"
#include "platform/user_defaults.h"

namespace quorvix {

namespace {
// The shared option, read again whenever a focusser is made.
bool &sharedIncludeCrossLinkedNodes() {
    static bool include = false;
    return include;
}
} // namespace

AutoFocusser::AutoFocusser(AutoFocusserDelegate *delegate) : m_delegate(delegate) {
    sharedIncludeCrossLinkedNodes() =
        UserDefaults::standardUserDefaults().boolForKey(AutoFocusIncludeCrossLinkedNodesKey);
    // The observer is registered with this focusser as its owner, and the destructor removes it by
    // that owner. Without the removal the captured pointer would outlive the object.
    NotificationCenter::defaultCenter().addObserver(
        AutoFocusGlobalStateChangedNotification, nullptr, [this](const Notification &) { changed(); }, this);
}

AutoFocusser::~AutoFocusser() {
    NotificationCenter::defaultCenter().removeObserversOwnedBy(this);
}

// The stored key is voided before the delegate is told, so an update started from within the
// delegate's call already walks the whole map.
void AutoFocusser::changed() {
    m_lastUpdateValid = false;
    if (m_delegate)
        m_delegate->autoFocusChanged(this);
}

// An unknown mode or the current one is ignored, without a call to the delegate. The child level
// follows from the mode: 1 for the children, AllLevels for the branch and 0 for the others, which
// makes the walk below a topic return at once.
void AutoFocusser::setAutoFocusMode(int mode) {
    if (mode < AutoFocusOff || mode > AutoFocusLocked || mode == m_autoFocusMode)
        return;
    m_autoFocusMode = mode;
    m_enabled = mode != AutoFocusOff;
    m_childLevel = mode == AutoFocusChildren ? 1 : mode == AutoFocusBranch ? AllLevels : 0;
    if (mode != AutoFocusLocked)
        m_lockedNodeReferences.clear();
    changed();
}

bool AutoFocusser::includeCrossLinkedNodes() {
    return sharedIncludeCrossLinkedNodes();
}

void AutoFocusser::setIncludeCrossLinkedNodes(bool include) {
    if (include == sharedIncludeCrossLinkedNodes())
        return;
    sharedIncludeCrossLinkedNodes() = include;
    UserDefaults::standardUserDefaults().setBool(AutoFocusIncludeCrossLinkedNodesKey, include);
    // This focusser observes the notification too, so its own changed() comes through the same
    // path as that of the others.
    NotificationCenter::defaultCenter().postNotification(AutoFocusGlobalStateChangedNotification, this);
}

// The new references are stored before the mode is set, which is possible because entering the
// locked mode does not clear the list. If the focus is already locked, setAutoFocusMode() would
// return early for the unchanged mode, so changed() is called directly to make the new branches
// count.
void AutoFocusser::lockFocus(MindMap *map) {
    const QList<MindMapNode *> roots = map ? map->getSelectedRootNodes() : QList<MindMapNode *>();
    if (roots.isEmpty()) {
        FeedbackCenter::feedbackCenter().showEditorMessage(
            localizedString(QStringLiteral("error_no_topic_selected")), 1);
        return;
    }
    m_lockedNodeReferences.clear();
    for (MindMapNode *root : roots)
        m_lockedNodeReferences.append(NodeReference(root));
    if (m_autoFocusMode == AutoFocusLocked)
        changed();
    else
        setAutoFocusMode(AutoFocusLocked);
}

namespace {

// Sets one element's flag and those of the pictures and texts pinned to it.
inline void setElementFocus(CompositeElement *element, bool autoFocused) {
    // Written only when it changes: a steady map leaves its memory clean from frame to frame.
    if (element->isAutoFocused() != autoFocused)
        element->setIsAutoFocused(autoFocused);
    if (element->hasContainedElements()) [[unlikely]]
        for (const ContainedElementPtr &contained : element->containedElements())
            contained->setIsAutoFocused(autoFocused);
}

// Asks for the lines holding an element's flags and its list of pinned elements.
inline void prefetchElement(const CompositeElement *element) {
    // The cast to the base class gives the address where the element part begins, and the range
    // runs to the end of the list of pinned elements. The second argument of the prefetch
    // announces a write, as the flags may be changed.
    const char *begin = reinterpret_cast<const char *>(static_cast<const MindMapElement *>(element));
    const char *end = reinterpret_cast<const char *>(&element->containedElements() + 1);
    for (const char *p = begin; p < end; p += 64)
        __builtin_prefetch(p, 1);
    // The steps of 64 start at an address that need not be aligned, so the last line can be
    // missed. With 64-byte lines, a range from 40 to 140 is asked for at 40 and 104, and only the
    // request at 139 reaches the line that starts at 128.
    __builtin_prefetch(end - 1, 1);
}

// Asks for the lines holding a topic's own flags, its children and its line.
inline void prefetchTopic(const MindMapNode *node) {
    prefetchElement(node);
    // These addresses depend on the order of the members in the topic. They are mere hints to the
    // processor: a wrong one costs speed, not correctness.
    const char *children = reinterpret_cast<const char *>(&node->children());
    __builtin_prefetch(children);
    // The line's pointer follows the children.
    __builtin_prefetch(children + sizeof(QList<MindMapNodePtr>) + sizeof(void *) - 1);
}

} // namespace

void AutoFocusser::focusCompositeElement(CompositeElement *element, bool autoFocused) {
    if (element)
        setElementFocus(element, autoFocused);
}

void AutoFocusser::focusChildren(MindMapNode *node, qint64 childLevel) {
    setBranchFocus(node, childLevel, true);
}

// Sets the flag of the topics down to childLevel levels below the node, and of their lines, but
// not of the node itself or its own line; the callers set those. A level below 1 or a null node
// does nothing.
void AutoFocusser::setBranchFocus(MindMapNode *node, qint64 childLevel, bool autoFocused) {
    if (childLevel < 1 || !node)
        return;
    // Breadth first over a flat list (no recursion, so a deep branch does not
    // exhaust the stack). The topics lie all over the heap; as the list holds
    // the topics to come, those ahead are asked for early: first their own
    // lines, then what those point to (children, line), so that the waits overlap.
    constexpr size_t topicsAhead = 16, targetsAhead = 8;
    // The list is a member, so nothing called during the walk may start another walk on the same
    // focusser. Its raw pointers are stale after the walk and are cleared before they could be
    // read again.
    std::vector<MindMapNode *> &order = m_walk;
    order.clear();
    order.push_back(node);
    size_t levelEnd = 1; // the end of the current level in order
    qint64 depth = 0;    // of order[i]
    // The list grows during the loop, hence the index instead of an iterator. Example: a node with
    // children A and B, where A has child C. After index 0 the list is node, A, B; index 1 meets
    // levelEnd 1, so the depth becomes 1 and levelEnd 3. With childLevel 1 the walk adds nothing
    // more; with AllLevels C is added at index 3 and gets depth 2.
    for (size_t i = 0; i < order.size(); ++i) {
        if (i == levelEnd) {
            ++depth;
            levelEnd = order.size();
        }
        if (i + topicsAhead < order.size())
            prefetchTopic(order[i + topicsAhead]);
        if (i + targetsAhead < order.size()) {
            const MindMapNode *ahead = order[i + targetsAhead];
            if (!ahead->children().isEmpty())
                __builtin_prefetch(ahead->children().constData());
            if (const ParentRelation *line = ahead->parentRelation())
                prefetchElement(line);
        }
        MindMapNode *n = order[i];
        if (i > 0) {
            setElementFocus(n, autoFocused);
            if (ParentRelation *line = n->parentRelation())
                setElementFocus(line, autoFocused);
        }
        if (depth < childLevel)
            for (const MindMapNodePtr &child : n->children())
                order.push_back(child.get());
    }
}

// Collects what the flags depend on. The address of the topic list's data tells apart two lists of
// the same length, and the selected elements are kept as plain addresses that are compared but
// never dereferenced, so they may dangle.
AutoFocusser::UpdateKey AutoFocusser::keyOf(MindMap *map) {
    UpdateKey key;
    key.map = map;
    key.nodes = map->nodes().constData();
    key.geometry = map->geometryGeneration();
    key.flags = map->autoFocusFlagsStamp();
    key.nodeCount = map->nodes().size();
    key.crossLinkCount = map->crossLinks().size();
    key.groupCount = map->nodeGroups().size();
    for (const MindMapElementPtr &element : map->selection())
        key.selection.append(element.get());
    return key;
}

void AutoFocusser::updateMindMap(MindMap *map) {
    if (!m_enabled || !map)
        return;
    // Every paint asks; a large map is walked again only when something changed.
    const UpdateKey key = keyOf(map);
    if (m_lastUpdateValid && key == m_lastUpdate)
        return;
    // A copy of the new key with the old selection put in: if it equals the last key, nothing but
    // the selection can differ.
    UpdateKey unselected = key;
    unselected.selection = m_lastUpdate.selection;
    const bool onlySelection = m_lastUpdateValid && unselected == m_lastUpdate;
    if (onlySelection && m_autoFocusMode == AutoFocusLocked) {
        // The locked branches do not follow the selection.
        m_lastUpdate = key;
        return;
    }
    // The order matters: an element that belongs to both the old and the new focus is dimmed first
    // and then focused again. The other way round it would end up dimmed.
    if (onlySelection) {
        // Nothing else changed and nobody else set flags: what the last selection
        // focused is dimmed again and what this one focuses is focused.
        unfocusSelection(map);
        focusSelection(map);
    } else {
        fullUpdate(map);
    }
    map->noteAutoFocusFlagsWritten();
    // The key is built anew after the write was noted, so that it holds the flags stamp as this
    // update leaves it. A stamp that differs later means that someone else wrote flags, and leads
    // to a full update.
    m_lastUpdate = keyOf(map);
    // The full update can switch the focus off when no locked branch is left; the result must then
    // not count as valid.
    m_lastUpdateValid = m_enabled;
    m_lastSelection.clear();
    for (const MindMapElementPtr &element : map->selection())
        m_lastSelection.append(element);
}

// Works from the weakly held last selection, since an element selected then may have been
// destroyed meanwhile; such an element is skipped. Groups and cross links that are not in that
// selection need no care here, because focusSelection() sets the flags of all of them anew.
void AutoFocusser::unfocusSelection(MindMap *map) {
    for (const std::weak_ptr<MindMapElement> &weak : std::as_const(m_lastSelection)) {
        const MindMapElementPtr element = weak.lock();
        if (!element)
            continue;
        switch (element->elementType()) {
        case ElementTypeNode:
            focusCompositeElement(static_cast<MindMapNode *>(element.get()), false);
            setBranchFocus(static_cast<MindMapNode *>(element.get()), m_childLevel, false);
            break;
        case ElementTypeParentRelation:
        case ElementTypeCrossLink:
            focusCompositeElement(static_cast<CompositeElement *>(element.get()), false);
            break;
        default:
            element->setIsAutoFocused(false);
            break;
        }
    }
    // The topics a cross link brought into focus.
    if (m_childLevel > 0 && includeCrossLinkedNodes())
        for (const CrossLinkPtr &link : map->crossLinks()) {
            if (MindMapNode *s = link->sourceNode())
                s->setIsAutoFocused(false);
            if (MindMapNode *t = link->targetNode())
                t->setIsAutoFocused(false);
        }
}

void AutoFocusser::fullUpdate(MindMap *map) {
    if (m_autoFocusMode == AutoFocusLocked) {
        updateLockedNodeReferences(map);
        // Dropping the last unresolved reference turns the mode off, and then there is no locked
        // focus left to apply.
        if (m_enabled)
            updateLockedFocus(map);
        return;
    }
    const QList<MindMapNodePtr> &nodes = map->nodes();
    const qsizetype count = nodes.size();
    for (qsizetype i = 0; i < count; ++i) {
        // The topics lie all over the heap: fetching those ahead overlaps the waits.
        if (i + 16 < count)
            __builtin_prefetch(nodes.at(i + 16).get());
        if (i + 8 < count)
            if (ParentRelation *ahead = nodes.at(i + 8)->parentRelation())
                __builtin_prefetch(ahead);
        // The flag starts out as the selected state for every topic and line, which also wipes
        // what earlier updates left. The children and linked topics are added afterwards.
        MindMapNode *node = nodes.at(i).get();
        focusCompositeElement(node, node->isSelected());
        if (ParentRelation *line = node->parentRelation())
            focusCompositeElement(line, line->isSelected());
    }
    focusSelection(map);
}

// The steps build on each other: first the selected topics and lines, then the topics below them,
// then topics joined by cross links, and last the cross links themselves, whose flags are read
// from the topics at their ends.
void AutoFocusser::focusSelection(MindMap *map) {
    // What the walk over every topic focused: the selected topics and lines.
    for (const MindMapElementPtr &element : map->selection())
        if (element->elementType() == ElementTypeNode || element->elementType() == ElementTypeParentRelation)
            focusCompositeElement(static_cast<CompositeElement *>(element.get()), true);
    if (m_childLevel > 0 && !map->selection(ElementTypeNode).isEmpty()) {
        for (const MindMapElementPtr &element : map->selection(ElementTypeNode))
            focusChildren(static_cast<MindMapNode *>(element.get()), m_childLevel);
        if (includeCrossLinkedNodes()) {
            for (const CrossLinkPtr &link : map->crossLinks()) {
                MindMapNode *s = link->sourceNode();
                MindMapNode *t = link->targetNode();
                if (!s || !t)
                    continue;
                // With the whole branch in focus, an end reached by the walk is enough to bring in
                // the other end. With the children alone, an end must itself be selected, so a
                // link from a mere child does not widen the focus.
                const bool joins = m_childLevel >= 2 ? (s->isAutoFocused() || t->isAutoFocused())
                                                     : (s->isSelected() || t->isSelected());
                if (joins) {
                    s->setIsAutoFocused(true);
                    t->setIsAutoFocused(true);
                }
            }
        }
    }
    for (const CrossLinkPtr &link : map->crossLinks()) {
        MindMapNode *s = link->sourceNode();
        MindMapNode *t = link->targetNode();
        focusCompositeElement(link.get(), link->isSelected() || (s && t && s->isAutoFocused() && t->isAutoFocused()));
    }
    // Runs after the topics, because setting a topic's flag also overwrites the flags of the
    // pictures and texts pinned to it.
    for (const MindMapElementPtr &element : map->selection(ElementTypeImage | ElementTypeText)) {
        element->setIsAutoFocused(element->isSelected());
    }
    for (const NodeGroupPtr &group : map->nodeGroups()) {
        group->setIsAutoFocused(group->isSelected());
    }
}

void AutoFocusser::updateLockedNodeReferences(MindMap *map) {
    // Runs backwards, so that removing an entry does not shift those still to be checked. An empty
    // list, also one left by setting the locked mode without any references, ends in the mode
    // being switched off.
    for (qsizetype i = m_lockedNodeReferences.size() - 1; i >= 0; --i)
        if (!m_lockedNodeReferences[i].resolve(map))
            m_lockedNodeReferences.removeAt(i);
    if (m_lockedNodeReferences.isEmpty())
        setAutoFocusMode(AutoFocusOff);
}

// Expects references already resolved against this map. The branches are gathered into a set
// first, so each topic, line and group member costs one lookup rather than a search of the list.
void AutoFocusser::updateLockedFocus(MindMap *map) {
    QList<MindMapNode *> locked;
    for (const NodeReference &reference : m_lockedNodeReferences)
        if (reference.node())
            reference.node()->collectNodeAndChildrenInArray(locked);
    const QSet<const MindMapNode *> inFocus(locked.cbegin(), locked.cend());
    for (const MindMapNodePtr &node : map->nodes()) {
        const bool focused = inFocus.contains(node.get());
        focusCompositeElement(node.get(), focused);
        // A line needs both of its ends in focus: the line leading to the root of a locked branch
        // stays dimmed unless its parent is locked as well.
        if (ParentRelation *line = node->parentRelation())
            focusCompositeElement(line, focused && inFocus.contains(node->parent()));
    }
    // Reads the flags that the loop above has just set, so it must come after it.
    for (const CrossLinkPtr &link : map->crossLinks()) {
        MindMapNode *s = link->sourceNode();
        MindMapNode *t = link->targetNode();
        focusCompositeElement(link.get(), s && t && s->isAutoFocused() && t->isAutoFocused());
    }
    // One member in focus is enough for the whole group border.
    for (const NodeGroupPtr &group : map->nodeGroups()) {
        bool any = false;
        for (MindMapNode *member : group->nodes())
            if (inFocus.contains(member)) {
                any = true;
                break;
            }
        group->setIsAutoFocused(any);
    }
}

} // namespace quorvix
