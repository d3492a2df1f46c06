#pragma once

#include "base/relation_path.h"
#include "model/composite_element.h"
#include "styles/element_style.h"

namespace quorvix {

class MindMapNode;
class RelationStyle;

// The common base of the lines between topics: parent relations and cross links.
// A relation owns its path (the geometry written by the parent-line routing or, for
// cross links, by the link itself) and its own style; it derives from them its
// bounds, its location (the middle of the line), hit testing, the user-shaped path
// and the taper widths.
class MindMapRelation : public CompositeElement, public ElementStyleListener {
public:
    // `crossLink` chooses the map style's cross-link style as parent style,
    // else its parent-line style.
    MindMapRelation(MindMap *map, bool crossLink);
    ~MindMapRelation() override;

    RelationStyle *style() const { return m_style.get(); }
    RelationPath &relationPath() { return m_relationPath; }
    const RelationPath &relationPath() const { return m_relationPath; }

    // ---- style ----
    void styleChanged(ElementStyle *style) override;
    // The colour the line is drawn with: the style's colour, else the reference
    // topic's colour-scheme stroke colour, else grey.
    Color strokeColor() const;
    void setColor(const Color &color) override;
    // Takes every property a relation-style preset customises; other styles are ignored.
    void applyPreset(ElementStyle *preset) override;
    // Copies the own style into `target`, with the drawn colour when the style has none.
    void assignToStyle(RelationStyle *target) const;
    void clearStyleCustomization() override;
    void clearStyleCustomizationAspects(quint64 customizedProps) override;

    // ---- ends ----
    virtual MindMapNode *sourceNode() const { return nullptr; }
    virtual MindMapNode *targetNode() const { return nullptr; }
    // The topic whose colour-scheme stroke colour the line takes when its style has none.
    virtual MindMapNode *styleReferenceNode() const { return targetNode(); }
    bool isValid() const { return sourceNode() && targetNode(); }

    // ---- geometry and hit testing ----
    // The span of the line's end points grown by 1; before any routing the line is
    // taken as straight between the two topic locations.
    QRectF bounds() override;
    QPointF location() const override;
    bool hitTest(const QPointF &point) override;
    // A free image or text on the line first (topmost first), then the line itself.
    MindMapElement *performHitTest(const QPointF &point);
    // `rect` united with the parts of a user-shaped path beyond its end points.
    QRectF unionCustomRelationPath(const QRectF &rect) const;

    // ---- user-shaped path ----
    bool allowsCustomPath() const;
    bool hasCustomPath() const { return m_hasCustomPath; }
    void setHasCustomPath(bool custom);
    // The drag of the line's handle: keeps the point as the path's custom offset;
    // a straight line becomes orthogonal.
    void moveCustomPoint(const QPointF &point);

    // Asks the memory for the line's own parts and its style (see topic_walk.h).
    void prefetchWalkedParts() const {
        __builtin_prefetch(this);
        __builtin_prefetch(&m_relationPath);
        __builtin_prefetch(&m_style);
    }

    // ---- tapers ----
    bool isTapered() const;
    // Writes the path's taper width and lead-out width from the style.
    virtual void updatePathTaper();

private:
    // Gives a path without geometry a straight line between the two topics.
    void ensureProvisionalPath() const;

    mutable RelationPath m_relationPath;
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
