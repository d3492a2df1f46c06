#pragma once

#include "styles/mind_map_style_base.h"
#include "styles/node_style.h"

namespace quorvix {

// A map's own customisations; its sub-styles inherit from the parent's
// (normally the map's default style).
class MindMapStyle : public MindMapStyleBase {
public:
    explicit MindMapStyle(std::shared_ptr<MindMapStyleBase> parent = nullptr);

    std::shared_ptr<NodeStyle> nodeStyle() const {
        return std::static_pointer_cast<NodeStyle>(m_nodeStyleBase);
    }
    std::shared_ptr<RelationStyle> parentRelationStyle() const {
        return std::static_pointer_cast<RelationStyle>(m_parentRelationStyleBase);
    }
};

} // namespace quorvix
