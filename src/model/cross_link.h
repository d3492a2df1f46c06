#pragma once

#include "model/mind_map_relation.h"

namespace quorvix {

// A free line between any two topics.
class CrossLink : public MindMapRelation {
public:
    explicit CrossLink(MindMap *map);

    ElementType elementType() const override { return ElementTypeCrossLink; }
    MindMapNode *sourceNode() const override { return m_source; }
    MindMapNode *targetNode() const override { return m_target; }
    MindMapNode *styleReferenceNode() const override { return m_source; }
    void setSourceNode(MindMapNode *node) { m_source = node; }
    void setTargetNode(MindMapNode *node) { m_target = node; }
    bool isVisible() const override;
    // Routes the line between its two topics.
    virtual void updatePath() {}

    // ---- stored with the map ----
    // Drawn like a parent line (styled as a hierarchy relation).
    bool asHierarchy() const { return m_asHierarchy; }
    void setAsHierarchy(bool asHierarchy) { m_asHierarchy = asHierarchy; }

private:
    MindMapNode *m_source = nullptr;
    MindMapNode *m_target = nullptr;
    bool m_asHierarchy = false;
};

using CrossLinkPtr = std::shared_ptr<CrossLink>;

} // namespace quorvix
