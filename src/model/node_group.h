#pragma once

#include <QList>
#include <QSet>

#include <memory>

#include "model/mind_map_element.h"
#include "styles/element_style.h"

namespace quorvix {

class MindMapNode;
class MapHull;
class NodeGroupStyle;

// A group border framing a chosen set of topics with an outline of one of eight
// shapes. The border refits its rectangle (and, for the hull shapes, its convex
// hull) whenever the map's layout is due; between refits the values of the last
// refit hold.
class NodeGroup : public MindMapElement, public ElementStyleListener {
public:
    explicit NodeGroup(MindMap *map);
    ~NodeGroup() override;

    ElementType elementType() const override { return ElementTypeGroup; }
    // The outline's rectangle of the last refit; zero when no member is shown.
    QRectF bounds() override { return m_bounds; }
    QPointF location() const override;
    // At least one member was shown at the last refit.
    bool isVisible() const override { return m_visible; }
    bool hitTest(const QPointF &point) override;
    // The border when the point lies in its framed area, else nullptr.
    MindMapElement *performHitTest(const QPointF &point);

    // ---- members ----
    const QList<MindMapNode *> &nodes() const { return m_nodes; }
    bool containsNode(const MindMapNode *node) const;
    bool containsAnyOfNodes(const QList<MindMapNode *> &nodes) const;
    // Adds a topic that is not yet a member and reports the change.
    void includeNode(MindMapNode *node);
    // Removes the topic and reports the change; nothing when it is not a member.
    void excludeNode(MindMapNode *node);
    // Adds the members of a new border, without a report.
    void addNodes(const QList<MindMapNode *> &nodes);
    // A topic left the map: it stops being a member, without a report.
    void nodeDeleted(MindMapNode *node);
    // Forgets every member among the removed elements, in one pass.
    void nodesDeleted(const QSet<const MindMapElement *> &removed);
    // Whether the member counts for the outline.
    bool isNodeIncluded(const MindMapNode *node) const;
    // Earlier names of the member operations, without reports.
    void addNode(MindMapNode *node) { addNodes({node}); }
    void removeNode(MindMapNode *node) { nodeDeleted(node); }

    // ---- geometry ----
    // Refits the border around its shown members.
    virtual void updateBounds();
    void buildHull();
    const MapHull *hull() const { return m_hull.get(); }

    // ---- style ----
    NodeGroupStyle *style() const { return m_style.get(); }
    // Fills with the colour and strokes with its darker shade.
    void setColor(const Color &color) override;
    // Takes the whole of a group-border preset; other styles are ignored.
    void applyPreset(ElementStyle *preset) override;
    void styleChanged(ElementStyle *style) override;

private:
    // A member's rectangle for the outline: a hidden topic contributes the end of its
    // parent line, a shown one its bounds with its free images and texts.
    QRectF memberRect(MindMapNode *node) const;

    QList<MindMapNode *> m_nodes;
    QRectF m_bounds;
    bool m_visible = false;
    std::shared_ptr<NodeGroupStyle> m_style;
    std::unique_ptr<MapHull> m_hull;
};

using NodeGroupPtr = std::shared_ptr<NodeGroup>;

} // namespace quorvix
