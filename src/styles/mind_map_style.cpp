/*
 * Creates a map style's four sub-styles, each hung below the matching sub-style of the parent if
 * there is one, and then lets finishInit connect them. Inheritance therefore runs from sub-style
 * to sub-style.
 */
#include "styles/mind_map_style.h"

namespace quorvix {

// The parent is copied to the base, not moved, because the body still reads it.
MindMapStyle::MindMapStyle(std::shared_ptr<MindMapStyleBase> parent) : MindMapStyleBase(parent) {
    if (parent) {
        m_nodeStyleBase = std::make_shared<NodeStyle>(parent->nodeStyleBase());
        m_parentRelationStyleBase = std::make_shared<RelationStyle>(parent->parentRelationStyleBase());
        m_crossLinkStyle = std::make_shared<RelationStyle>(parent->crossLinkStyle());
        m_textStyle = std::make_shared<TextStyle>(parent->textStyle());
    } else {
        m_nodeStyleBase = std::make_shared<NodeStyle>();
        m_parentRelationStyleBase = std::make_shared<RelationStyle>();
        m_crossLinkStyle = std::make_shared<RelationStyle>();
        m_textStyle = std::make_shared<TextStyle>();
    }
    finishInit();
}

} // namespace quorvix
