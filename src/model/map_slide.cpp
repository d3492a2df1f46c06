#include "model/map_slide.h"

#include "model/mind_map.h"
#include "model/mind_map_node.h"

namespace quorvix {

namespace {

MapSlide::AutoFocusHandler &handlerSlot() {
    static MapSlide::AutoFocusHandler handler;
    return handler;
}

// Removes, walking from the end, every GUID that names no topic of the map.
void dropMissing(QStringList &list, const MindMap *map) {
    for (qsizetype i = list.size() - 1; i >= 0; --i) {
        if (!map || !map->nodeWithGuid(list.at(i)))
            list.removeAt(i);
    }
}

// What a walk does after a topic: enter its branch, pass over it, or end.
enum class Step { Enter, PassOver, End };

// Walks a branch depth first, parents before children, in outline order, without recursion: a
// chain of topics may be far deeper than the stack allows. Each topic's children are taken when it
// is entered and the walk holds them, so a step that asks for a GUID or changes folding does not
// disturb it. False when a step ended the walk.
template <class Visit> bool walkBranch(const MindMapNodePtr &root, Visit visit) {
    QList<MindMapNodePtr> stack{root};
    while (!stack.isEmpty()) {
        const MindMapNodePtr node = stack.takeLast();
        if (!node)
            continue;
        const Step step = visit(node.get());
        if (step == Step::End)
            return false;
        if (step == Step::PassOver)
            continue;
        const QList<MindMapNodePtr> children = node->children();
        for (qsizetype i = children.size() - 1; i >= 0; --i)
            stack.append(children.at(i));
    }
    return true;
}

} // namespace

void MapSlide::setAutoFocusHandler(AutoFocusHandler handler) {
    handlerSlot() = std::move(handler);
}

const MapSlide::AutoFocusHandler &MapSlide::autoFocusHandler() {
    return handlerSlot();
}

MapSlide::MapSlide(MindMap *map) : m_mindMap(map) {}

void MapSlide::forgetState() {
    m_guids.clear();
    m_collapsed.clear();
    m_hidden.clear();
    m_unnamedCollapsed.clear();
    m_unnamedHidden.clear();
    m_capturedTopics = 0;
    m_capturedFirst.reset();
    m_wholeTree = false;
}

void MapSlide::captureState(const QList<MindMapNode *> &nodes) {
    forgetState();
    if (!m_mindMap)
        return;
    // Copy: asking a topic for its GUID may make one, which must not disturb the walk.
    const QList<MindMapNodePtr> themes = m_mindMap->centralThemes();
    for (const MindMapNodePtr &theme : themes)
        captureNodeState(theme.get());
    for (MindMapNode *node : nodes) {
        if (node)
            m_guids.append(node->guid());
    }
}

void MapSlide::captureNodeState(MindMapNode *node) {
    if (!node)
        return;
    walkBranch(node->sharedNode(), [this](MindMapNode *topic) {
        if (topic->isHidden()) {
            m_hidden.append(topic->guid());
            return Step::PassOver;
        }
        if (topic->collapsed()) {
            m_collapsed.append(topic->guid());
            return Step::PassOver;
        }
        return Step::Enter;
    });
}

void MapSlide::captureFolding() {
    forgetState();
    if (!m_mindMap)
        return;
    m_wholeTree = true;
    const QList<MindMapNodePtr> themes = m_mindMap->centralThemes();
    for (const MindMapNodePtr &theme : themes)
        captureFoldingOf(theme);
}

void MapSlide::captureFoldingOf(const MindMapNodePtr &node) {
    walkBranch(node, [this](MindMapNode *topic) {
        if (m_capturedTopics == 0)
            m_capturedFirst = topic->sharedNode();
        if (!topic->isHidden() && !topic->collapsed()) {
            ++m_capturedTopics;
            return Step::Enter;
        }
        const QString &guid = topic->storedGuid();
        if (!guid.isEmpty())
            (topic->isHidden() ? m_hidden : m_collapsed).append(guid);
        else
            (topic->isHidden() ? m_unnamedHidden : m_unnamedCollapsed)
                .append({topic->sharedNode(), m_capturedTopics});
        ++m_capturedTopics;
        return m_wholeTree ? Step::Enter : Step::PassOver;
    });
}

MapSlide::UnnamedFolding MapSlide::unnamedFolding() const {
    UnnamedFolding unnamed;
    if (m_unnamedCollapsed.isEmpty() && m_unnamedHidden.isEmpty())
        return unnamed;
    // The map's topics in the capture's order: when Undo or Redo read the map anew (the first topic
    // captured is no longer the map's) and the map holds as many topics as were captured, a
    // remembered topic the map no longer holds is the one in its place. A topic merely deleted
    // meanwhile is passed over.
    QList<MindMapNode *> topics;
    if (m_mindMap)
        for (const MindMapNodePtr &theme : m_mindMap->centralThemes())
            walkBranch(theme, [&topics](MindMapNode *topic) {
                topics.append(topic);
                return Step::Enter;
            });
    const QSet<const MindMapNode *> mapTopics(topics.cbegin(), topics.cend());
    const MindMapNodePtr first = m_capturedFirst.lock();
    const bool byPlace = topics.size() == m_capturedTopics && !(first && mapTopics.contains(first.get()));
    const auto collect = [&](const QList<UnnamedTopic> &from, QSet<const MindMapNode *> &into) {
        for (const UnnamedTopic &remembered : from) {
            MindMapNodePtr node = remembered.topic.lock();
            if ((!node || !mapTopics.contains(node.get())) && byPlace)
                node = topics.at(remembered.place)->sharedNode();
            if (node) {
                into.insert(node.get());
                unnamed.held.append(std::move(node));
            }
        }
    };
    collect(m_unnamedCollapsed, unnamed.collapsed);
    collect(m_unnamedHidden, unnamed.hidden);
    return unnamed;
}

void MapSlide::restoreState() {
    if (!m_mindMap)
        return;
    const QSet<QString> collapsed(m_collapsed.cbegin(), m_collapsed.cend());
    const QSet<QString> hidden(m_hidden.cbegin(), m_hidden.cend());
    const UnnamedFolding unnamed = unnamedFolding();
    m_mindMap->beginUpdate();
    const QList<MindMapNodePtr> themes = m_mindMap->centralThemes();
    for (const MindMapNodePtr &theme : themes)
        restoreNodeState(theme.get(), collapsed, hidden, unnamed);
    m_mindMap->endUpdate();
}

void MapSlide::restoreNodeState(MindMapNode *node) {
    restoreNodeState(node, QSet<QString>(m_collapsed.cbegin(), m_collapsed.cend()),
                     QSet<QString>(m_hidden.cbegin(), m_hidden.cend()), unnamedFolding());
}

void MapSlide::restoreNodeState(MindMapNode *node, const QSet<QString> &collapsed,
                                const QSet<QString> &hidden, const UnnamedFolding &unnamed) {
    if (!node)
        return;
    walkBranch(node->sharedNode(), [&](MindMapNode *topic) {
        // A topic captured without a GUID is on the lists only by reference (it may have been given
        // one since); the stored GUID is read so that no new one is made (which would mark the map
        // modified) merely by restoring.
        const QString &guid = topic->storedGuid();
        topic->setIsHidden((!guid.isEmpty() && hidden.contains(guid)) || unnamed.hidden.contains(topic));
        if (topic->isHidden() && !m_wholeTree)
            return Step::PassOver;
        topic->setCollapsed((!guid.isEmpty() && collapsed.contains(guid)) || unnamed.collapsed.contains(topic));
        return topic->collapsed() && !m_wholeTree ? Step::PassOver : Step::Enter;
    });
}

bool MapSlide::foldingMatchesMap() const {
    if (!m_mindMap)
        return m_collapsed.isEmpty() && m_hidden.isEmpty();
    qsizetype collapsedAt = 0;
    qsizetype hiddenAt = 0;
    for (const MindMapNodePtr &theme : m_mindMap->centralThemes()) {
        if (!nodeFoldingMatches(theme, collapsedAt, hiddenAt))
            return false;
    }
    return collapsedAt == m_collapsed.size() && hiddenAt == m_hidden.size();
}

bool MapSlide::nodeFoldingMatches(const MindMapNodePtr &node, qsizetype &collapsedAt,
                                  qsizetype &hiddenAt) const {
    return walkBranch(node, [&](const MindMapNode *topic) {
        if (!topic->isHidden() && !topic->collapsed())
            return Step::Enter;
        // A topic without a GUID yet would get a new one on capture: never one of ours.
        const QString &guid = topic->storedGuid();
        QStringList const &list = topic->isHidden() ? m_hidden : m_collapsed;
        qsizetype &at = topic->isHidden() ? hiddenAt : collapsedAt;
        if (guid.isEmpty() || at >= list.size() || list.at(at) != guid)
            return Step::End;
        ++at;
        return m_wholeTree ? Step::Enter : Step::PassOver;
    });
}

QList<MindMapNode *> MapSlide::getNodes() const {
    QList<MindMapNode *> nodes;
    if (!m_mindMap)
        return nodes;
    nodes.reserve(m_guids.size());
    for (const QString &guid : m_guids) {
        if (MindMapNode *node = m_mindMap->nodeWithGuid(guid))
            nodes.append(node);
    }
    return nodes;
}

void MapSlide::validate() {
    dropMissing(m_guids, m_mindMap);
    dropMissing(m_hidden, m_mindMap);
    dropMissing(m_collapsed, m_mindMap);
}

void MapSlide::setStateGuids(const QStringList &guids, const QStringList &collapsed,
                             const QStringList &hidden) {
    m_guids = guids;
    m_collapsed = collapsed;
    m_hidden = hidden;
    m_wholeTree = false;
}

bool MapSlide::updateAutoFocus() {
    const QList<MindMapNode *> nodes = getNodes();
    if (nodes.isEmpty())
        return false;
    if (const AutoFocusHandler &handler = autoFocusHandler())
        handler(m_mindMap, nodes);
    return true;
}

} // namespace quorvix
