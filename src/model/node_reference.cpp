#include "model/node_reference.h"

#include "model/mind_map.h"
#include "model/mind_map_node.h"

namespace quorvix {

NodeReference::NodeReference(MindMapNode *node) : m_guid(node ? node->guid() : QString()), m_node(node) {}

MindMapNode *NodeReference::resolve(const MindMap *map) {
    if (!map) {
        m_node = nullptr;
        return nullptr;
    }
    if (m_node) {
        // Only the address is compared until the map is known to hold the topic.
        bool held = false;
        for (const MindMapNodePtr &node : map->nodes())
            if (node.get() == m_node) {
                held = true;
                break;
            }
        if (held && m_node->hasEqualGuid(m_guid))
            return m_node;
        m_node = nullptr;
    }
    m_node = m_guid.isEmpty() ? nullptr : map->nodeWithGuid(m_guid);
    return m_node;
}

} // namespace quorvix
