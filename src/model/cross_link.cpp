#include "model/cross_link.h"

#include "model/mind_map_node.h"

namespace quorvix {

CrossLink::CrossLink(MindMap *map) : MindMapRelation(map, true) {}

bool CrossLink::isVisible() const {
    return m_source && m_target && m_source->isVisible() && m_target->isVisible();
}

} // namespace quorvix
