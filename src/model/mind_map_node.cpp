/*
 * Holds a topic's place in the map tree and the state set on it: text, note, layout, visibility,
 * task and date. A parent owns its children through shared pointers, while a child points back
 * with a raw pointer that linking and unlinking must keep in step. Setters compare first, store
 * the value, then add bits to the pending update state and tell the map; the derived values are
 * renewed later, at validation. While a topic is loading much of that reporting is held back, and
 * loaded() makes up for it by marking the derived state due. Levels and layout ancestors are
 * cached per topic and checked against one process-wide generation number.
 */
#include "model/mind_map_node.h"
#include "base/pooled_allocator.h"

#include <QVarLengthArray>

#include <cmath>
#include <utility>
#include <vector>

#include "base/line_breaks.h"
#include "base/pooled_allocator.h"
#include "model/diagram_link.h"
#include "model/markdown_span_parser.h"
#include "model/mind_map.h"
#include "model/mind_map_relation.h"
#include "model/node_icon.h"
#include "model/node_layout_params.h"
#include "model/rich_text_span_parser.h"
#include "model/topic_walk.h"
#include "model/word_wrap_state.h"
#include "styles/mind_map_style.h"
#include "styles/node_style.h"

namespace quorvix {

namespace {
// NaN equals nothing, itself included, so a stored NaN would make later comparisons of the
// location fail. Infinities pass through unchanged.
double sanitized(double v) {
    return std::isnan(v) ? 0.0 : v;
}
} // namespace

// The relation and the style both receive a raw pointer to this topic, which the destructor has to
// take back. Without a map the style starts with a null base.
MindMapNode::MindMapNode(MindMap *map, const QPointF &location, bool isLoading)
    : CompositeElement(map), m_location(sanitized(location.x()), sanitized(location.y())),
      m_isLoading(isLoading) {
    // Made with every topic, so from pools as the topic itself.
    m_parentRelation = std::allocate_shared<ParentRelation>(PooledAllocator<ParentRelation>(), this);
    m_style = std::allocate_shared<NodeStyle>(PooledAllocator<NodeStyle>(),
                                              map ? std::shared_ptr<NodeStyleBase>(map->style()->nodeStyle())
                                                  : nullptr);
    m_style->setListener(this);
}

MindMapNodePtr MindMapNode::create(MindMap *map, MindMapNode *parent, const QPointF &location,
                                   bool isLoading) {
    // Topics come by the ten thousand in large maps, each just over a kilobyte: a size malloc
    // serves slowly once the heap is fragmented, so they come from a pool of their own.
    auto node = std::allocate_shared<MindMapNode>(PooledAllocator<MindMapNode>(), map, location, isLoading);
    // Linking has to wait until the shared pointer exists, since insertChildNode() obtains the
    // owning pointer through shared_from_this(), which does not work inside the constructor. For a
    // null parent this returns at once.
    node->setParent(parent);
    // Every derived state is due at the first validation; the map is not told.
    node->setUpdateState(NodeUpdateNewNode);
    return node;
}

// The map counts topics with something pending, not bits, so it hears only of a change between
// zero and non-zero. Going 0, 4, 6, 0 reports true at the first step, nothing at the second and
// false at the third. The old value must still be in place for the test, hence the assignment
// comes last.
void MindMapNode::setUpdateState(quint64 state) {
    if ((m_updateState == 0) != (state == 0))
        if (MindMap *map = mindMap())
            map->notePendingTopic(state != 0);
    m_updateState = state;
}

// The topic is taken out of the map's pending count while the map can still be reached. The bits
// themselves stay, so that rejoinMap() can count the topic again.
void MindMapNode::detachFromMap() {
    if (m_updateState != 0)
        if (MindMap *map = mindMap())
            map->notePendingTopic(false);
    MindMapElement::detachFromMap();
}

void MindMapNode::rejoinMap(MindMap *map) {
    CompositeElement::rejoinMap(map);
    if (m_updateState != 0 && map)
        map->notePendingTopic(true);
    // From here the setters take their loading path until loaded() is called.
    m_isLoading = true;
}

void MindMapNode::keepStateOnLoad() {
    m_loadKeepsState = true;
}

// Children may outlive this topic when someone else holds them, so each is unlinked and its parent
// pointer cleared. The relation, style, icon, picture and link are likewise told to drop their
// pointer to the topic, as a style handed out by sharedStyle() can live longer than it.
MindMapNode::~MindMapNode() {
    detachFromMap(); // nothing is reported from here on
    while (!m_children.isEmpty())
        removeChildNode(m_children.last().get());
    if (m_parent)
        m_parent->removeChildNode(this);
    if (m_parentRelation)
        m_parentRelation->detachNode();
    if (m_style)
        m_style->setListener(nullptr);
    if (auto *custom = dynamic_cast<CustomIcon *>(m_icon.get()))
        custom->forgetNode();
    if (m_embeddedImage)
        m_embeddedImage->forgetNode();
    if (m_diagramLink)
        m_diagramLink->forgetNode();
}

void MindMapNode::loaded() {
    if (!m_isLoading)
        return;
    m_isLoading = false;
    if (m_hidden && !m_parent) {
        m_hidden = false; // a root can not be hidden
        setVisible(true);
    }
    // The flag is read and cleared in one step, so keepStateOnLoad() covers a single loaded()
    // call. Bits already pending are kept beside the new one.
    if (!std::exchange(m_loadKeepsState, false))
        setUpdateState(m_updateState | NodeUpdateNewNode);
}

// ---- tree -----------------------------------------------------------------

MindMapNode *MindMapNode::childAtIndex(qsizetype index) const {
    return index >= 0 && index < m_children.size() ? m_children.at(index).get() : nullptr;
}

qsizetype MindMapNode::indexOfChild(const MindMapNode *child) const {
    // From the end: children are most often removed last first.
    for (qsizetype i = m_children.size() - 1; i >= 0; --i)
        if (m_children.at(i).get() == child)
            return i;
    return -1;
}

MindMapNode *MindMapNode::getRootNode() {
    MindMapNode *node = this;
    while (node->m_parent)
        node = node->m_parent;
    return node;
}

namespace {
// Starts at 1 because 0 is kept for "stale": a new topic's cache has generation 0, and resetting
// one cache to 0 invalidates it alone.
quint64 g_treeGeneration = 1;

// The cache of a topic that was linked to or unlinked from its parent is stale, and so is every
// topic's when the topic has children: they are its branch, whose levels all changed. A topic
// without children is no topic's ancestor, so only its own cache goes: adding topics one below
// the other then costs no walk to the root each.
void invalidateAfterRelinking(quint64 &childGeneration, bool childHasChildren) {
    if (childHasChildren)
        ++g_treeGeneration;
    else
        childGeneration = 0;
}
} // namespace

void MindMapNode::treeChanged() {
    // Makes the caches of all topics in the process stale at once. Nothing is recomputed here;
    // each cache is refilled when it is next asked for.
    ++g_treeGeneration;
}

// Levels count from 0 at the root, and a topic's own layout mode never enters its own cache. For a
// chain root, A, B, C where only A has a layout mode, the levels are 0, 1, 2, 3, the layout
// ancestor of root and A is null, and that of B and C is A.
const MindMapNode::TreeCache &MindMapNode::treeCache() const {
    if (m_treeCache.generation == g_treeGeneration)
        return m_treeCache;
    // Walk up to the first topic whose cache is current, then fill downwards.
    QVarLengthArray<const MindMapNode *, 64> path;
    const MindMapNode *node = this;
    while (node && node->m_treeCache.generation != g_treeGeneration) {
        path.append(node);
        node = node->m_parent;
    }
    // The path was gathered from the bottom up, so going backwards fills parents first, and the
    // parent's cache read below is already current.
    for (qsizetype i = path.size() - 1; i >= 0; --i) {
        const MindMapNode *each = path.at(i);
        TreeCache &cache = each->m_treeCache;
        const MindMapNode *parent = each->m_parent;
        if (parent) {
            const TreeCache &above = parent->m_treeCache;
            cache.level = above.level + 1;
            // An ancestor found higher up wins over the parent, which keeps the topmost one. The
            // parent's own mode counts only when nothing above it has one.
            cache.topLayoutAncestor = above.topLayoutAncestor              ? above.topLayoutAncestor
                                      : parent->m_layoutMode != LayoutFree ? const_cast<MindMapNode *>(parent)
                                                                           : nullptr;
        } else {
            cache.level = 0;
            cache.topLayoutAncestor = nullptr;
        }
        cache.generation = g_treeGeneration;
    }
    return m_treeCache;
}

int MindMapNode::nodeLevel() const {
    return treeCache().level;
}

qsizetype MindMapNode::indexInParent() const {
    qsizetype index = -1;
    if (m_parent)
        index = m_parent->indexOfChild(this);
    else if (MindMap *map = mindMap())
        index = map->indexOfCentralTheme(this);
    // A topic found nowhere also gives 0, so the result can't tell "first" from "not listed".
    return index < 0 ? 0 : index;
}

bool MindMapNode::isLastChild() const {
    return m_parent && !m_parent->m_children.isEmpty() && m_parent->m_children.last().get() == this;
}

// Roots have siblings too: the neighbouring central themes of the map. An index of -1 for an
// unlisted topic fails the test and gives null.
MindMapNode *MindMapNode::previousSibling() const {
    if (m_parent) {
        const qsizetype i = m_parent->indexOfChild(this);
        return i > 0 ? m_parent->m_children.at(i - 1).get() : nullptr;
    }
    MindMap *map = mindMap();
    if (!map)
        return nullptr;
    const qsizetype i = map->indexOfCentralTheme(this);
    return i > 0 ? map->centralThemes().at(i - 1).get() : nullptr;
}

MindMapNode *MindMapNode::nextSibling() const {
    if (m_parent) {
        const qsizetype i = m_parent->indexOfChild(this);
        // The lower bound matters: with an index of -1, i + 1 would be 0 and the first child would
        // be returned as a sibling.
        return i >= 0 && i + 1 < m_parent->m_children.size() ? m_parent->m_children.at(i + 1).get() : nullptr;
    }
    MindMap *map = mindMap();
    if (!map)
        return nullptr;
    const qsizetype i = map->indexOfCentralTheme(this);
    return i >= 0 && i + 1 < map->centralThemes().size() ? map->centralThemes().at(i + 1).get() : nullptr;
}

// Pre-order step: first child, else the next sibling of the nearest ancestor-or-self that has one.
// From the last topic of a root it goes on to the next central theme, and folded or hidden topics
// are visited as well.
MindMapNode *MindMapNode::nextNode() const {
    if (!m_children.isEmpty())
        return m_children.first().get();
    for (const MindMapNode *node = this; node; node = node->m_parent)
        if (MindMapNode *next = node->nextSibling())
            return next;
    return nullptr;
}

// Walking up from the candidate meets this topic exactly when the candidate is the topic itself or
// lies in its branch, where linking would close a loop. A null candidate, meaning a root, is
// accepted.
bool MindMapNode::isValidParentNode(const MindMapNode *candidate) const {
    for (const MindMapNode *p = candidate; p; p = p->m_parent)
        if (p == this)
            return false;
    return true;
}

void MindMapNode::collectNodeAndChildrenInArray(QList<MindMapNode *> &list) {
    // Iterative pre-order walk: deep branches must not exhaust the stack.
    QList<MindMapNode *> stack{this};
    while (!stack.isEmpty()) {
        MindMapNode *node = stack.takeLast();
        list.append(node);
        // Children are pushed last to first because the stack gives back the latest entry: for A,
        // B it holds B, A and A comes out next, ahead of B.
        for (qsizetype i = node->m_children.size() - 1; i >= 0; --i)
            stack.append(node->m_children.at(i).get());
    }
}

void MindMapNode::setParent(MindMapNode *parent) {
    if (parent == m_parent)
        return;
    if (!m_isLoading) {
        if (parent) {
            // The level has to be read before relinking, as it describes the old position. A topic
            // moved from level 1 loses its palette entry, and a former root also resets its
            // children, which were at level 1 until now; deeper topics keep theirs.
            const int level = nodeLevel();
            if (level == 1) {
                m_paletteInfo = paletteInfoStyleSheetDefault;
            } else if (level == 0) {
                m_paletteInfo = paletteInfoStyleSheetDefault;
                for (const MindMapNodePtr &child : std::as_const(m_children))
                    child->m_paletteInfo = paletteInfoStyleSheetDefault;
            }
        } else {
            setIsHidden(false); // a root can not stay hidden
        }
    }
    linkToParent(parent);
    if (!m_isLoading)
        reevaluateSubtreeStyle();
}

void MindMapNode::linkToParent(MindMapNode *parent) {
    if (parent == m_parent)
        return;
    // The old parent gives up its reference here, so another owner must hold the topic or it would
    // be destroyed before it is inserted again. The step can't be left out, because
    // insertChildNode() does not unlink from an earlier parent.
    if (m_parent)
        m_parent->removeChildNode(this);
    if (parent) {
        parent->insertChildNode(this);
    } else if (m_isLoading) {
        setUpdateState(m_updateState | NodeUpdateOutlineNumber);
    } else {
        // A new central theme renumbers its whole branch: marking only the
        // topic would leave a pending bit that stops every later walk there.
        setUpdateState(m_updateState & ~quint64(NodeUpdateOutlineNumber));
        invalidateAutoNumberPath();
    }
}

// Appends at the end; moveChildFromIndex() changes the position afterwards. The child must have no
// other parent at this point, since its parent pointer is simply overwritten.
void MindMapNode::insertChildNode(MindMapNode *child) {
    if (!child || child->m_parent == this)
        return;
    m_children.append(child->sharedNode());
    child->m_parent = this;
    invalidateAfterRelinking(child->m_treeCache.generation, !child->m_children.isEmpty());
    noteOutlineChanged();
    child->invalidateAutoNumberPath(); // the joining branch is renumbered too
    hierarchyChanged();
}

void MindMapNode::removeChildNode(MindMapNode *child) {
    const qsizetype index = indexOfChild(child);
    if (index < 0)
        return;
    const MindMapNodePtr held = m_children.at(index); // keep it alive while we unlink
    child->m_parent = nullptr;
    m_children.removeAt(index);
    invalidateAfterRelinking(child->m_treeCache.generation, !child->m_children.isEmpty());
    noteOutlineChanged();
    // A topic without children has nothing to fold. Were the flags kept, children added later
    // would start out folded away.
    if (m_children.isEmpty()) {
        m_collapsed = false;
        m_outlineCollapsed = false;
    }
    hierarchyChanged();
}

void MindMapNode::moveChildFromIndex(qsizetype from, qsizetype to) {
    if (from == to || to < 0 || to >= m_children.size() || from < 0 || from >= m_children.size())
        return;
    // The target is the final index: moving 0 to 2 in A, B, C gives B, C, A. As the topics in
    // between shift too, the siblings are renumbered along with the moved one.
    m_children.move(from, to);
    // The branch is laid out again in its new order and drawn again.
    treeChanged();
    noteOutlineChanged();
    for (const MindMapNodePtr &child : std::as_const(m_children))
        child->invalidateAutoNumberPath();
    includeNodeUpdateState(NodeUpdateSize);
    if (MindMap *map = mindMap(); map && !m_isLoading)
        map->requestLayout();
    hierarchyChanged();
}

void MindMapNode::noteOutlineChanged() {
    if (MindMap *map = mindMap())
        map->noteOutlineChanged();
}

void MindMapNode::setOutlineCollapsed(bool collapsed) {
    if (collapsed == m_outlineCollapsed)
        return;
    m_outlineCollapsed = collapsed;
    noteOutlineChanged();
}

// It is the loading flag of the topic called that counts, which is the parent when a child is
// inserted or removed.
void MindMapNode::hierarchyChanged() {
    MindMap *map = mindMap();
    if (!map || m_isLoading)
        return;
    invalidateAutoNumberPath();
    map->hierarchyChanged();
}

// ---- visibility -----------------------------------------------------------

void MindMapNode::setVisible(bool visible) {
    if (visible != m_visible) {
        m_visible = visible;
        includeNodeUpdateState(NodeUpdateSize);
    }
    // Runs even when the topic's own flag did not change, so that descendants out of step with the
    // folding and hiding above them are put right.
    updateChildrenVisibility();
}

void MindMapNode::updateChildrenVisibility() {
    // Walk the branch iteratively so deep trees do not recurse. Each topic waits in the list with
    // whether its parent shows its children, and is read once, when its turn comes (it was asked
    // for ahead by then), not also by its parent.
    QList<MindMapNode *> stack;
    // Runs parallel to the stack: both are pushed and popped together, and a push to only one
    // would give topics the wrong parent's answer.
    std::vector<bool> parentShows;
    auto pushChildren = [&stack, &parentShows](const MindMapNode *node) {
        const bool showChildren = node->m_visible && !node->m_collapsed;
        for (const MindMapNodePtr &child : std::as_const(node->m_children)) {
            stack.append(child.get());
            parentShows.push_back(showChildren);
        }
    };
    pushChildren(this);
    while (!stack.isEmpty()) {
        askAheadOfPending<TopicWalkReads::Topic>(stack);
        MindMapNode *node = stack.takeLast();
        const bool visible = parentShows.back() && !node->m_hidden;
        parentShows.pop_back();
        // The new flag is stored before the topic's children are pushed, because they derive
        // theirs from it. If A is visible but collapsed, its child B becomes invisible, and B then
        // passes false on to its own children, whatever B's folding flag says.
        if (visible != node->m_visible) {
            node->m_visible = visible;
            node->includeNodeUpdateState(NodeUpdateSize);
        }
        pushChildren(node);
    }
}

void MindMapNode::setCollapsed(bool collapsed) {
    // A leaf can't be folded, but while loading the flag is taken as given, even if no children
    // are linked yet.
    if (!m_isLoading && m_children.isEmpty())
        collapsed = false;
    if (collapsed == m_collapsed)
        return;
    m_collapsed = collapsed;
    if (!m_isLoading) {
        updateChildrenVisibility();
        if (MindMap *map = mindMap())
            map->updateElementTools(this);
        includeNodeUpdateState(NodeUpdateSize);
    }
}

void MindMapNode::setIsHidden(bool hidden) {
    if (hidden == m_hidden)
        return;
    m_hidden = hidden;
    if (!m_isLoading)
        applyVisibilityOfParent();
}

void MindMapNode::applyVisibilityOfParent() {
    bool visible = !m_hidden;
    // Looking at the direct parent is enough, since its visible flag already takes in the
    // ancestors above it.
    if (m_parent)
        visible = visible && m_parent->m_visible && !m_parent->m_collapsed;
    setVisible(visible);
}

void MindMapNode::fullExpand() {
    setCollapsedInBranch(false);
}

void MindMapNode::fullCollapse() {
    setCollapsedInBranch(true);
}

void MindMapNode::setCollapsedInBranch(bool collapsed) {
    QList<MindMapNode *> all;
    collectNodeAndChildrenInArray(all);
    if (m_isLoading) {
        for (MindMapNode *node : std::as_const(all))
            node->setCollapsed(collapsed);
        return;
    }
    // The same result as setCollapsed() on every topic of the branch, with one
    // visibility walk for the whole branch instead of one per topic.
    QList<MindMapNode *> changed;
    for (MindMapNode *node : std::as_const(all)) {
        // Leaves end up unfolded in both directions, as in setCollapsed(). After a full collapse
        // every topic with children is folded, so unfolding one of them reveals just one level.
        const bool value = collapsed && !node->m_children.isEmpty();
        if (value != node->m_collapsed) {
            node->m_collapsed = value;
            changed.append(node);
        }
    }
    if (changed.isEmpty())
        return;
    // Must follow the loop above: the walk reads the folding flags of the whole branch, so they
    // all need their new values first.
    updateChildrenVisibility();
    MindMap *map = mindMap();
    for (MindMapNode *node : std::as_const(changed)) {
        if (map)
            map->updateElementTools(node);
        node->includeNodeUpdateState(NodeUpdateSize);
    }
}

// ---- layout parameters ----------------------------------------------------

void MindMapNode::setLayout(int mode, int direction, quint64 flow) {
    if (mode == m_layoutMode && direction == m_layoutDirection && flow == m_layoutFlow)
        return;
    // Only the mode takes part in the cached layout ancestor; a new direction or flow leaves the
    // caches valid.
    if (mode != m_layoutMode)
        treeChanged();
    m_layoutMode = mode;
    m_layoutDirection = direction;
    m_layoutFlow = flow;
    if (!m_isLoading)
        includeNodeUpdateState(NodeUpdateSize);
}

void MindMapNode::setLayout(const NodeLayoutParams &params) {
    setLayout(params.mode(), params.direction(), params.flow());
}

void MindMapNode::setDefaultLayoutMode(int mode) {
    setLayout(mode, defaultLayoutDirection2(mode), defaultLayoutFlow(mode));
}

// The mode that places this topic comes from its topmost ancestor with a layout. The topic's own
// mode is ignored here, as it applies to the branch below it.
int MindMapNode::effectiveLayoutMode() const {
    const MindMapNode *top = treeCache().topLayoutAncestor;
    return top ? top->m_layoutMode : LayoutFree;
}

MindMapNode *MindMapNode::autoLayoutParent() {
    MindMapNode *top = treeCache().topLayoutAncestor;
    return top ? top : this;
}

// ---- location -------------------------------------------------------------

void MindMapNode::setLocation(const QPointF &point) {
    const QPointF clean(sanitized(point.x()), sanitized(point.y()));
    if (clean == m_location)
        return;
    m_location = clean;
    MindMap *map = mindMap();
    if (map && !m_isLoading)
        map->noteContentChanged();
    // During the map's own layout only the place is stored. Marking the topic as pending here
    // would make the layout's result look like a new change.
    if (map && map->autoLayoutBusy())
        return;
    if (map && strictPlacementInputs.valid)
        map->noteLaidOutTopicMoved();
    // The short route needs a clean topic, or one whose sole pending bit came from an earlier
    // move. The size bit alone does not prove that, since folding sets it too, hence the separate
    // m_onlyMoved flag. With a text update pending, for instance, the move takes the general
    // route.
    if (!map || m_isLoading || !(m_updateState == 0 || (m_onlyMoved && m_updateState == NodeUpdateSize))) {
        includeNodeUpdateState(NodeUpdateSize);
        return;
    }
    // Only the place changed: the map lists the topic instead of treating it as
    // a change that may touch the whole map.
    const bool wasClean = m_updateState == 0;
    setUpdateState(NodeUpdateSize);
    m_onlyMoved = true;
    map->topicMoved(this, wasClean && !m_validatingState);
}

// ---- text and note --------------------------------------------------------

QString MindMapNode::validateNodeText(const QString &text) {
    if (text.isEmpty())
        return text;
    QString out = normalizeLineBreaks(text);
    // Every control character but the line break becomes a space.
    for (qsizetype i = out.size() - 1; i >= 0; --i) {
        const QChar c = out.at(i);
        // Characters are replaced one for one, so a tab becomes one space and the length stays the
        // same.
        if (c != QLatin1Char('\n') && c.category() == QChar::Other_Control)
            out[i] = QLatin1Char(' ');
    }
    return out;
}

void MindMapNode::setText(const QString &text, TextFormat format) {
    QString cleaned = validateNodeText(text);
    // An empty input comes back as given, possibly null; the stored text is kept empty but not
    // null.
    if (cleaned.isNull())
        cleaned = QStringLiteral("");
    // Compares the cleaned text, so input that differs only in replaced control characters counts
    // as no change.
    if (cleaned == m_text && format == m_textFormat)
        return;
    m_textFormat = format;
    m_text = cleaned;
    if (m_isLoading)
        return;
    includeNodeUpdateState(NodeUpdateDisplayText);
    if (MindMap *map = mindMap()) {
        map->invalidateSearchMatches();
        map->hierarchyChanged();
        if (map->mainCentralTheme() == this)
            map->titleChanged();
    }
}

void MindMapNode::setNote(const QString &note, TextFormat format) {
    const QString given = note.isNull() ? QStringLiteral("") : note;
    const bool sameText = given == m_note;
    if (sameText && format == m_noteFormat)
        return;
    // Taken before the note is replaced, to notice below whether a note appeared or vanished. Only
    // that changes how the topic looks; editing an existing note does not mark the topic.
    const bool hadNote = hasNote();
    m_noteFormat = format;
    if (!sameText) {
        // A note made only of blanks trims to nothing, so hasNote() is false for it and it counts
        // as removed.
        QString cleaned = validateNodeText(given.trimmed());
        m_note = cleaned.isNull() ? QStringLiteral("") : cleaned;
    }
    if (m_isLoading)
        return;
    MindMap *map = mindMap();
    if (hadNote != hasNote()) {
        includeNodeUpdateState(NodeUpdateAppearance);
        if (map)
            map->hierarchyChanged();
    }
    if (map) {
        map->invalidateSearchMatches();
        if (isSelected())
            map->modelessAttributeChanged(this, 0);
    }
}

QString MindMapNode::textAsPlainText() const {
    return plainTextOf(m_text, m_textFormat);
}

QString MindMapNode::plainTextOf(const QString &text, TextFormat format) {
    switch (format) {
    case TextFormatMarkdown:
        return MarkdownSpanParser::markdownFilteredString(text);
    case TextFormatRich:
        return RichTextSpanParser::markupFilteredString(text);
    default:
        return text;
    }
}

QString MindMapNode::noteAsPlainText() const {
    // Only rich notes are filtered; a note in another format comes back as stored, unlike in
    // plainTextOf(), which also strips Markdown.
    return m_noteFormat == TextFormatRich ? RichTextSpanParser::markupFilteredString(m_note) : m_note;
}

QString MindMapNode::toolTip(const QPointF &) {
    return hasNote() ? noteAsPlainText() : QStringLiteral("");
}

void MindMapNode::setEditingState(int state) {
    if (state == m_editingState)
        return;
    m_editingState = state;
    includeNodeUpdateState(NodeUpdateDisplayText);
}

// ---- checkbox, progress, date ---------------------------------------------

void MindMapNode::setCheckboxMode(CheckboxMode mode) {
    if (mode == m_checkboxMode)
        return;
    // Remembered because a box that appears or vanishes changes the size, whereas a switch between
    // two modes that show one changes only the appearance.
    const bool showed = showCheckbox();
    m_checkboxMode = mode;
    if (mode == CheckboxRollUpProgress)
        if (MindMap *map = mindMap())
            map->noteRollUpTopicSet();
    noteOutlineChanged();
    // Progress is set directly, so that the single taskChanged() below reports both changes. Going
    // from 60 to a plain check box gives 0, while 100 stays 100.
    if (mode == CheckboxNone)
        m_progress = 0;
    else if (mode == CheckboxCheck && m_progress <= 99)
        m_progress = 0; // a checked box stays checked
    if (!m_isLoading)
        taskChanged(showed != showCheckbox() ? NodeUpdateSize : NodeUpdateAppearance);
}

void MindMapNode::setProgress(qint64 value) {
    // Clamped before the comparison: 150 on a topic already at 100 is no change, and -5 becomes 0.
    value = qBound(qint64(0), value, qint64(100));
    if (value == m_progress)
        return;
    m_progress = value;
    taskChanged(NodeUpdateAppearance);
}

// Averages the direct children that show a checkbox, so in a deep branch children must be updated
// before their parents. With no such child the result is 0.
void MindMapNode::updateRollUpProgress() {
    if (m_checkboxMode != CheckboxRollUpProgress)
        return;
    qint64 sum = 0, count = 0;
    for (const MindMapNodePtr &child : std::as_const(m_children)) {
        if (!child->showCheckbox())
            continue;
        sum += child->m_progress;
        ++count;
    }
    // The division truncates: 100 and 99 give 199 / 2 = 99. As checkedState() needs more than 99,
    // the topic counts as checked only once every counted child is at 100.
    setProgress(count ? sum / count : 0);
}

void MindMapNode::taskChanged(quint32 updateBits) {
    if (!m_isLoading)
        if (MindMap *map = mindMap())
            map->invalidateSearchMatches();
    includeNodeUpdateState(updateBits);
}

void MindMapNode::setDate(const QDateTime &date) {
    // Qt compares date-times as moments, so 12:00 UTC and 13:00 at UTC+1 are equal and the second
    // is not stored. Validity is compared as well, so that setting or clearing a date counts as a
    // change. An invalid date removes the current one.
    if (date == m_date && date.isValid() == m_date.isValid())
        return;
    m_date = date;
    noteOutlineChanged();
    if (m_isLoading)
        return;
    includeNodeUpdateState(NodeUpdateDateText);
    if (MindMap *map = mindMap()) {
        map->invalidateSearchMatches();
        map->hierarchyChanged();
    }
}

} // namespace quorvix
