#pragma once

#include "model/mind_map_relation.h"

namespace quorvix {

// A free line between any two topics. The link keeps both topics alive while it
// holds them; the topics do not point back (the map's list is the only index).
// Unlike parent lines, a cross link routes itself (updatePath) after the parent
// lines have been routed.
class CrossLink : public MindMapRelation {
public:
    explicit CrossLink(MindMap *map);
    ~CrossLink() override;

    ElementType elementType() const override { return ElementTypeCrossLink; }
    MindMapNode *sourceNode() const override { return m_source.get(); }
    MindMapNode *targetNode() const override { return m_target.get(); }
    // The source when styled like a parent-child line, else the target.
    MindMapNode *styleReferenceNode() const override;
    // Setting an end does not re-route; the caller reports the change.
    void setSourceNode(MindMapNode *node);
    void setTargetNode(MindMapNode *node);
    bool isVisible() const override;
    // Whether the link runs between a and b, in either direction.
    bool connects(const MindMapNode *a, const MindMapNode *b) const;

    bool asHierarchy() const { return m_asHierarchy; }
    // Styles (and routes) the link like a parent-child line or like a cross link.
    void setAsHierarchy(bool asHierarchy);

    // Routes the line between its two topics; nothing for a link with a missing end.
    virtual void updatePath();

private:
    // Where a link end leaves through a borderless topic's underline. Answers false
    // when the end does not cross the topic's lower edge.
    bool underlineEnd(MindMapNode *node, QPointF anchor, bool sourceEnd, QPointF *moved) const;

    std::shared_ptr<MindMapNode> m_source;
    std::shared_ptr<MindMapNode> m_target;
    bool m_asHierarchy = false;
};

using CrossLinkPtr = std::shared_ptr<CrossLink>;

} // namespace quorvix
