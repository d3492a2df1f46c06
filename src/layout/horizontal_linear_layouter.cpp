/*
 * Places the first-level topics of a root along the horizontal axis at `y` in two passes. The
 * first derives the x of each cell from the sizes of the root and the topics before it, so those
 * must be measured beforehand; the second hands each topic to layoutNode and rebuilds its line
 * from the location read afterwards. The static helpers stand apart from this and only read the
 * model, a line's style and its path.
 */
#include "layout/horizontal_linear_layouter.h"

#include "base/relation_path.h"
#include "model/mind_map.h"
#include "model/mind_map_node.h"
#include "model/mind_map_relation.h"
#include "styles/relation_style.h"

#include <QVarLengthArray>

namespace quorvix {

bool HorizontalLinearLayouter::isTopDown(const MindMapNode *node) {
    if (!node || node->layoutMode() != LayoutFree)
        return true;
    // Climbs through free-layout parents until `below` is the child of the first ancestor with
    // another layout. The index of that child, not of the node itself, then decides the side.
    const MindMapNode *below = node;
    const MindMapNode *g = node->parent();
    while (g && g->layoutMode() == LayoutFree) {
        below = g;
        g = g->parent();
    }
    if (!g)
        return true;
    switch (g->layoutDirection()) {
    case DirectionAlternating:
    case DirectionAlternatingCompact:
        // Must keep the parity used in layoutCentralTheme: index 0 goes above the axis, index 1
        // below.
        return below->indexInParent() % 2 == 1;
    case DirectionTop:
        return false;
    default:
        return true;
    }
}

bool HorizontalLinearLayouter::isTapered(const MindMapRelation *relation) {
    const RelationStyle *style = relation->style();
    const RelationLineStyle lineStyle = style->lineStyle();
    if (lineStyle == PenAutoTapered)
        return true;
    if (lineStyle != PenTapered && lineStyle != PenReverseTapered)
        return false;
    // A tapered style not customized on the line itself is dropped for lines from the root in
    // these layouts; PenAutoTapered has already been answered above.
    if (!style->isPropCustomized(RelationStyle::LineStyleBit)) {
        const MindMapNode *source = relation->sourceNode();
        if (source && !source->parent()) {
            const int mode = source->layoutMode();
            if (mode == LayoutList || mode == LayoutTopDown || mode == LayoutHLinear)
                return false;
        }
    }
    return true;
}

double HorizontalLinearLayouter::leadInRadiusFor(const MindMapRelation *relation) {
    if (isTapered(relation))
        return 0;
    return qMin(relation->relationPath().leadOutWidth + 3, 7.0);
}

void HorizontalLinearLayouter::layoutCentralTheme(MindMapNode *node, double x, double y, bool) {
    layoutCentralTheme(node, x, y);
}

void HorizontalLinearLayouter::layoutCentralTheme(MindMapNode *root, double x, double y) {
    const int direction = root->layoutDirection();
    // Besides filtering directions, this guards the write to cellX[0], which needs at least one
    // child.
    if (root->childCount() == 0 ||
        (direction != DirectionTop && direction != DirectionBottom && direction != DirectionAlternating &&
         direction != DirectionAlternatingCompact))
        return;
    const bool leftToRight = root->layoutFlow() != FlowRtl;
    const double hSign = leftToRight ? 1 : -1;
    const qsizetype n = root->childCount();

    // Cell x of every first-level topic.
    QVarLengthArray<double, 64> cellX(n);
    cellX[0] = x + hSign * (root->size().width() / 2 + 20);
    auto farther = [leftToRight](double a, double b) { return leftToRight ? qMax(a, b) : qMin(a, b); };
    for (qsizetype i = 1; i < n; ++i) {
        const MindMapNode *prev = root->childAtIndex(i - 1);
        if (direction != DirectionAlternatingCompact) {
            cellX[i] = cellX[i - 1] + hSign * (prev->measuredSize.width() + 20);
        } else if (i == 1) {
            // The first two topics lie on opposite sides, so they may overlap in x: widths 100 and
            // 60 give a step of 60, while 100 and 200 would give -10 and are held at 0.
            const double w0 = prev->size().width(), w1 = root->childAtIndex(1)->size().width();
            cellX[1] = cellX[0] + hSign * qMax((w0 - w1) / 2 + 40, 0.0);
        } else {
            // From the third topic on, the cell must clear both the middle of the previous topic
            // and the full measured width of its neighbour on the same side.
            const MindMapNode *sameSide = root->childAtIndex(i - 2);
            cellX[i] = farther(cellX[i - 1] + hSign * (prev->size().width() / 2 + 40),
                               cellX[i - 2] + hSign * (sameSide->measuredSize.width() + 40));
        }
    }

    double previousX = root->location().x();
    for (qsizetype i = 0; i < n; ++i) {
        MindMapNode *child = root->childAtIndex(i);
        bool below = direction == DirectionBottom;
        if (direction == DirectionAlternating || direction == DirectionAlternatingCompact)
            below = i % 2 == 1;
        const double cellY = below ? y + 24 : y - 24;
        layoutNode(child, QPointF(cellX[i], cellY), y, below, leftToRight, true);
        RelationPath &path = pathOf(child);
        path.setStraightLine(QPointF(child->location().x(), y), child->location());
        // Each lead-in starts one radius before the previous topic's x, or the root's for the
        // first, so the topics must be visited in order.
        path.leadInPoint = QPointF(previousX - hSign * path.leadInRadius, y);
        previousX = child->location().x();
    }
}

} // namespace quorvix
