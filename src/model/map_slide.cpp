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
    if (node->isHidden()) {
        m_hidden.append(node->guid());
        return;
    }
    if (node->collapsed()) {
        m_collapsed.append(node->guid());
        return;
    }
    const QList<MindMapNodePtr> children = node->children();
    for (const MindMapNodePtr &child : children)
        captureNodeState(child.get());
}

void MapSlide::captureFolding() {
    forgetState();
    if (!m_mindMap)
        return;
    const QList<MindMapNodePtr> themes = m_mindMap->centralThemes();
    for (const MindMapNodePtr &theme : themes)
        captureFoldingOf(theme);
}

void MapSlide::captureFoldingOf(const MindMapNodePtr &node) {
    if (!node)
        return;
    if (node->isHidden() || node->collapsed()) {
        const QString &guid = node->storedGuid();
        if (!guid.isEmpty())
            (node->isHidden() ? m_hidden : m_collapsed).append(guid);
        else
            (node->isHidden() ? m_unnamedHidden : m_unnamedCollapsed).append(node);
        return;
    }
    const QList<MindMapNodePtr> children = node->children();
    for (const MindMapNodePtr &child : children)
        captureFoldingOf(child);
}

MapSlide::UnnamedFolding MapSlide::unnamedFolding() const {
    UnnamedFolding unnamed;
    const auto collect = [&unnamed](const QList<std::weak_ptr<MindMapNode>> &from,
                                    QSet<const MindMapNode *> &into) {
        for (const std::weak_ptr<MindMapNode> &weak : from)
            if (MindMapNodePtr node = weak.lock()) {
                into.insert(node.get());
                unnamed.held.append(std::move(node));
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
    // A topic captured without a GUID is on the lists only by reference (it may have been given one
    // since); the stored GUID is read so that no new one is made (which would mark the map
    // modified) merely by restoring.
    const QString &guid = node->storedGuid();
    node->setIsHidden((!guid.isEmpty() && hidden.contains(guid)) || unnamed.hidden.contains(node));
    if (node->isHidden())
        return;
    node->setCollapsed((!guid.isEmpty() && collapsed.contains(guid)) || unnamed.collapsed.contains(node));
    if (node->collapsed())
        return;
    const QList<MindMapNodePtr> children = node->children();
    for (const MindMapNodePtr &child : children)
        restoreNodeState(child.get(), collapsed, hidden, unnamed);
}

bool MapSlide::foldingMatchesMap() const {
    if (!m_mindMap)
        return m_collapsed.isEmpty() && m_hidden.isEmpty();
    qsizetype collapsedAt = 0;
    qsizetype hiddenAt = 0;
    for (const MindMapNodePtr &theme : m_mindMap->centralThemes()) {
        if (!nodeFoldingMatches(theme.get(), collapsedAt, hiddenAt))
            return false;
    }
    return collapsedAt == m_collapsed.size() && hiddenAt == m_hidden.size();
}

bool MapSlide::nodeFoldingMatches(const MindMapNode *node, qsizetype &collapsedAt,
                                  qsizetype &hiddenAt) const {
    if (!node)
        return true;
    if (node->isHidden() || node->collapsed()) {
        // A topic without a GUID yet would get a new one on capture: never one of ours.
        const QString &guid = node->storedGuid();
        QStringList const &list = node->isHidden() ? m_hidden : m_collapsed;
        qsizetype &at = node->isHidden() ? hiddenAt : collapsedAt;
        if (guid.isEmpty() || at >= list.size() || list.at(at) != guid)
            return false;
        ++at;
        return true;
    }
    for (const MindMapNodePtr &child : node->children()) {
        if (!nodeFoldingMatches(child.get(), collapsedAt, hiddenAt))
            return false;
    }
    return true;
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
