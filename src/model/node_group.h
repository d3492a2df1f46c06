#pragma once

#include <QList>

#include "model/mind_map_element.h"

namespace quorvix {

class MindMapNode;

// A group border framing a set of topics.
class NodeGroup : public MindMapElement {
public:
    explicit NodeGroup(MindMap *map);

    ElementType elementType() const override { return ElementTypeGroup; }
    QRectF bounds() override { return m_bounds; }
    bool isVisible() const override;
    bool hitTest(const QPointF &point) override { return m_bounds.contains(point); }

    const QList<MindMapNode *> &nodes() const { return m_nodes; }
    void addNode(MindMapNode *node);
    void removeNode(MindMapNode *node);
    bool containsNode(const MindMapNode *node) const {
        return m_nodes.contains(const_cast<MindMapNode *>(node));
    }
    // Member changes of the editing commands; they report the new bounds.
    void includeNode(MindMapNode *node);
    void excludeNode(MindMapNode *node);
    // Appends without a duplicate check or report (a new border, the loader).
    void addNodes(const QList<MindMapNode *> &nodes) { m_nodes.append(nodes); }
    // A topic left the map: every occurrence goes, without a report.
    void nodeDeleted(MindMapNode *node) { m_nodes.removeAll(node); }
    // The same for many topics at once, in one pass over the members.
    void nodesDeleted(const QSet<const MindMapElement *> &nodes);
    // The border itself when it is visible and the point is on it.
    NodeGroup *performHitTest(const QPointF &point) { return isVisible() && hitTest(point) ? this : nullptr; }
    // Refits the border around its topics.
    virtual void updateBounds();

private:
    QList<MindMapNode *> m_nodes;
    QRectF m_bounds;
};

using NodeGroupPtr = std::shared_ptr<NodeGroup>;

} // namespace quorvix
