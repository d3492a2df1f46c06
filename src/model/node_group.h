/*
 * Models a border around a list of topics. Both bounds() and hitTest() answer from one stored
 * rectangle, which updateBounds() refits, so they are only as fresh as the last refit.
 */
#pragma once

#include <QList>

#include "model/mind_map_element.h"
#include "styles/node_group_style.h"

#include <memory>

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
    // The list holds non-const pointers, so const is cast away for the comparison; only the
    // address is compared and the topic is not touched.
    bool containsNode(const MindMapNode *node) const {
        return m_nodes.contains(const_cast<MindMapNode *>(node));
    }
    // Refits the border around its topics.
    virtual void updateBounds();

    // ---- stored with the map ----
    NodeGroupStyle *style() const { return m_style.get(); }

private:
    // Raw pointers: membership does not keep a topic alive.
    QList<MindMapNode *> m_nodes;
    QRectF m_bounds;
    std::shared_ptr<NodeGroupStyle> m_style = std::make_shared<NodeGroupStyle>();
};

using NodeGroupPtr = std::shared_ptr<NodeGroup>;

} // namespace quorvix
