#include "model/node_group.h"

#include "model/mind_map.h"
#include "model/mind_map_node.h"

namespace quorvix {

NodeGroup::NodeGroup(MindMap *map) : MindMapElement(map) {}

bool NodeGroup::isVisible() const {
    for (MindMapNode *node : m_nodes)
        if (node->isVisible())
            return true;
    return false;
}

void NodeGroup::addNode(MindMapNode *node) {
    if (node && !m_nodes.contains(node))
        m_nodes.append(node);
}

void NodeGroup::removeNode(MindMapNode *node) {
    m_nodes.removeAll(node);
}

void NodeGroup::includeNode(MindMapNode *node) {
    if (!node || m_nodes.contains(node))
        return;
    m_nodes.append(node);
    if (MindMap *map = mindMap())
        map->elementBoundsChanged(this);
}

void NodeGroup::excludeNode(MindMapNode *node) {
    const qsizetype index = m_nodes.indexOf(node);
    if (index < 0)
        return;
    m_nodes.removeAt(index);
    if (MindMap *map = mindMap())
        map->elementBoundsChanged(this);
}

void NodeGroup::nodesDeleted(const QSet<const MindMapElement *> &nodes) {
    m_nodes.removeIf([&nodes](MindMapNode *node) { return nodes.contains(node); });
}

void NodeGroup::updateBounds() {
    QRectF r;
    for (MindMapNode *node : std::as_const(m_nodes))
        if (node->isVisible())
            r = r.isEmpty() ? node->bounds() : r.united(node->bounds());
    m_bounds = r;
}

} // namespace quorvix
