/*
 * Builds a parentless map style from two per-level styles and two plain ones, calling finishInit()
 * once all four exist.
 */
#include "styles/leveled_mind_map_style.h"

namespace quorvix {

LeveledMindMapStyle::LeveledMindMapStyle() : MindMapStyleBase(nullptr) {
    m_nodeStyleBase = std::make_shared<LeveledNodeStyle>();
    m_parentRelationStyleBase = std::make_shared<LeveledRelationStyle>();
    m_crossLinkStyle = std::make_shared<RelationStyle>();
    m_textStyle = std::make_shared<TextStyle>();
    finishInit();
}

} // namespace quorvix
