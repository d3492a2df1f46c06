#pragma once

#include "styles/leveled_node_style.h"
#include "styles/leveled_relation_style.h"
#include "styles/mind_map_style_base.h"

namespace quorvix {

// A map's default style, with per-level topic and parent-line styles; also the
// base of every style sheet. Its sub-styles never have parents.
class LeveledMindMapStyle : public MindMapStyleBase {
public:
    LeveledMindMapStyle();
    static std::shared_ptr<LeveledMindMapStyle> initDefault() {
        return std::make_shared<LeveledMindMapStyle>();
    }

    std::shared_ptr<LeveledNodeStyle> leveledNodeStyle() const {
        return std::static_pointer_cast<LeveledNodeStyle>(m_nodeStyleBase);
    }
    std::shared_ptr<LeveledRelationStyle> leveledRelationStyle() const {
        return std::static_pointer_cast<LeveledRelationStyle>(m_parentRelationStyleBase);
    }
};

} // namespace quorvix
