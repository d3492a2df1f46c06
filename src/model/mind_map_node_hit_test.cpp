// Hit tests of a topic's branch and of its collapse and unhide markers.
#include "model/contained_element.h"
#include "model/mind_map.h"
#include "model/mind_map_node.h"
#include "model/mind_map_relation.h"

namespace quorvix {

bool MindMapNode::topicHasCollapseHideTools = false;

namespace {
// The visible topics of a branch in pre-order; a hidden topic hides its branch.
QList<MindMapNode *> visiblePreOrder(MindMapNode *root) {
    QList<MindMapNode *> order;
    QList<MindMapNode *> stack{root};
    while (!stack.isEmpty()) {
        MindMapNode *node = stack.takeLast();
        if (!node->isVisible())
            continue;
        order.append(node);
        for (qsizetype i = node->childCount() - 1; i >= 0; --i)
            stack.append(node->childAtIndex(i));
    }
    return order;
}
} // namespace

MindMapElement *MindMapNode::performHitTest(const QPointF &point, MindMapElement *excludedComposite,
                                            bool includeContainedElements) {
    // Children are asked last first and before their parent, so the reversed
    // pre-order is the order of the questions.
    const QList<MindMapNode *> order = visiblePreOrder(this);
    for (qsizetype i = order.size() - 1; i >= 0; --i) {
        MindMapNode *node = order.at(i);
        if (node == excludedComposite)
            continue;
        if (includeContainedElements)
            if (ContainedElement *contained = node->hitTestContainedElements(point))
                return contained;
        if (node->hitTest(point))
            return node;
    }
    return nullptr;
}

MindMapNode *MindMapNode::performMarkerHitTest(const QPointF &point) {
    // Visible expanded topics pass the question to their children (last first);
    // collapsed ones and hidden ones test their own marker.
    QList<MindMapNode *> stack{this};
    while (!stack.isEmpty()) {
        MindMapNode *node = stack.takeLast();
        if (!node->isVisible()) {
            ParentRelation *relation = node->parentRelation();
            if (!(relation && relation->isSelected()) && node->getUnhideMarkerBounds().contains(point))
                return node;
            continue;
        }
        if (node->collapsed()) {
            if (!node->isSelected() && node->getCollapseMarkerBounds().contains(point))
                return node;
            continue;
        }
        // First asked must be popped first: push the first child first.
        for (qsizetype i = 0; i < node->childCount(); ++i)
            stack.append(node->childAtIndex(i));
    }
    return nullptr;
}

int MindMapNode::collapseMarkerDirection() const {
    // Strict layouts: the first topic upwards with a mode decides the flow.
    auto leftToRight = [this](bool listRule) {
        for (const MindMapNode *node = this; node; node = node->m_parent) {
            if (node->m_layoutMode == LayoutFree)
                continue;
            if (node->m_layoutFlow == FlowLtr)
                return true;
            if (node->m_layoutFlow == FlowRtl)
                return false;
            if (!listRule)
                return true;
            return !node->m_parent || node->m_location.x() >= node->m_parent->m_location.x();
        }
        return true;
    };
    int direction;
    switch (effectiveLayoutMode()) {
    case LayoutStrictVertical:
        direction = 1;
        break;
    case LayoutList:
        direction = leftToRight(true) ? 1 : -1;
        break;
    case LayoutTopDown:
    case LayoutHLinear:
        direction = leftToRight(false) ? 1 : -1;
        break;
    default:
        direction = m_parent && m_parent->location().x() > m_location.x() ? -1 : 1;
        break;
    }
    return topicHasCollapseHideTools ? -direction : direction;
}

QRectF MindMapNode::getCollapseMarkerBounds() const {
    const double x = m_location.x() - collapseMarkerDirection() * (m_size.width() / 2 + 8);
    return QRectF(x - 8, m_location.y() - 8, 16, 16);
}

QRectF MindMapNode::getUnhideMarkerBounds() const {
    // The parent line ends at the topic's border on the side of the parent.
    QPointF end = m_location;
    if (m_parent) {
        const double dx = m_parent->location().x() - m_location.x();
        end.rx() += dx < 0 ? -m_size.width() / 2 : (dx > 0 ? m_size.width() / 2 : 0);
    }
    return QRectF(end.x() - 8, end.y() - 8, 16, 16);
}

} // namespace quorvix
