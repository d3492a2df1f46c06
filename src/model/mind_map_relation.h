#pragma once

#include "layout/relation_path.h"
#include "model/composite_element.h"
#include "styles/element_style.h"

namespace quorvix {

class MindMapNode;
class RelationStyle;

// The common base of the lines between topics: parent relations and cross links.
class MindMapRelation : public CompositeElement, public ElementStyleListener {
public:
    // `crossLink` chooses the map style's cross-link style as parent style,
    // else its parent-line style.
    MindMapRelation(MindMap *map, bool crossLink);
    ~MindMapRelation() override;

    RelationStyle *style() const { return m_style.get(); }
    RelationPath &relationPath() { return m_relationPath; }
    const RelationPath &relationPath() const { return m_relationPath; }
    void styleChanged(ElementStyle *style) override;
    // The colour the line is drawn with.
    Color strokeColor() const;

    virtual MindMapNode *sourceNode() const { return nullptr; }
    virtual MindMapNode *targetNode() const { return nullptr; }
    // The topic whose colour-scheme stroke colour the line takes when its style has none.
    virtual MindMapNode *styleReferenceNode() const { return targetNode(); }
    bool isValid() const { return sourceNode() && targetNode(); }

    QRectF bounds() override;
    QPointF location() const override;
    // Near the drawn line (the straight line between the two topics until a routed path exists).
    bool hitTest(const QPointF &point) override;
    // A free picture or text on the line (topmost first), else the line itself; nil when not visible.
    MindMapElement *performHitTest(const QPointF &point);

    bool hasCustomPath() const { return m_hasCustomPath; }
    void setHasCustomPath(bool custom);
    // Brings derived line geometry (tapers) up to date.
    virtual void updatePathTaper() {}

private:
    RelationPath m_relationPath;
    std::shared_ptr<RelationStyle> m_style;
    bool m_hasCustomPath = false;
};

// The line from a topic's parent to the topic; every topic owns one.
class ParentRelation : public MindMapRelation {
public:
    explicit ParentRelation(MindMapNode *node);

    ElementType elementType() const override { return ElementTypeParentRelation; }
    MindMapNode *sourceNode() const override;
    MindMapNode *targetNode() const override { return m_node; }
    bool isVisible() const override;
    void detachNode() { m_node = nullptr; }

private:
    MindMapNode *m_node;
};

} // namespace quorvix
