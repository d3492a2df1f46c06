#include "model/cross_link.h"

#include "model/mind_map.h"
#include "model/mind_map_node.h"

namespace quorvix {

CrossLink::CrossLink(MindMap *map) : MindMapRelation(map, true) {}

void CrossLink::setAsHierarchy(bool asHierarchy) {
    if (asHierarchy == m_asHierarchy)
        return;
    m_asHierarchy = asHierarchy;
    if (MindMap *map = mindMap())
        map->elementBoundsChanged(this);
}

bool CrossLink::isVisible() const {
    return m_source && m_target && m_source->isVisible() && m_target->isVisible();
}

} // namespace quorvix
