#include "model/node_group.h"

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

void NodeGroup::updateBounds() {
    QRectF r;
    for (MindMapNode *node : std::as_const(m_nodes))
        if (node->isVisible())
            r = r.isEmpty() ? node->bounds() : r.united(node->bounds());
    m_bounds = r;
}

} // namespace quorvix
