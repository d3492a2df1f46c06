/*
 * Lays out a root's children as a centred row of blocks, using the inherited list step to fill
 * each block with its descendants. The children's measuredSize sets the width of the row, so they
 * must be measured beforehand. The list step gives every child a horizontal connector, which is
 * then replaced by a vertical one coming from the root.
 */
#include "layout/top_down_layouter.h"

#include "base/relation_path.h"
#include "model/mind_map.h"
#include "model/mind_map_node.h"
#include "model/mind_map_relation.h"

namespace quorvix {

void TopDownLayouter::layoutCentralTheme(MindMapNode *node, double x, double y, bool positionTheme) {
    layoutCentralTheme(node, x, y, positionTheme, node->layoutDirection() != DirectionTop,
                       node->layoutFlow() != FlowRtl);
}

void TopDownLayouter::layoutCentralTheme(MindMapNode *root, double x, double y, bool positionTheme,
                                         bool topDown, bool leftToRight) {
    double rootBoxHeight = root->bounds().height();
    if (positionTheme) {
        const QRectF box = extendedBox(root);
        const QPointF d = box.center() - root->location();
        // The extended box, not the topic itself, gets its centre at x and its top at y. With y
        // 100, a box 80 high and d.y() 10, the topic lands at 100 + 40 - 10 = 130.
        root->setLocation(QPointF(x - d.x(), y + box.height() / 2 - d.y()));
        rootBoxHeight = box.height();
        // A theme placed by its top edge grows downwards, whatever direction was passed in.
        topDown = true;
    }
    if (root->childCount() == 0)
        return;
    const double hSign = leftToRight ? 1 : -1;
    const double vSign = topDown ? 1 : -1;

    // Blocks 100, 60 and 80 wide need 40 + 240 = 280. Running left to right, the cells then start
    // at x - 140, x - 20 and x + 60.
    double rowWidth = 20.0 * double(root->childCount() - 1);
    double tallestBlock = 0;
    for (const MindMapNodePtr &child : root->children()) {
        rowWidth += child->measuredSize.width();
        tallestBlock = qMax(tallestBlock, child->measuredSize.height());
    }
    const double rowY = root->location().y() + vSign * (root->size().height() / 2 + 60);
    RelationPath &rootPath = pathOf(root);
    rootPath.leadOutPoint = QPointF(root->location().x(), rowY - vSign * 60);

    double cellX = x - hSign * rowWidth / 2;
    for (const MindMapNodePtr &childPtr : root->children()) {
        MindMapNode *child = childPtr.get();
        layoutNode(child, QPointF(cellX, rowY), rowY, topDown, leftToRight, true);
        // This has to follow layoutNode, which sets the same path fields for a list connector and
        // also fixes the child's location used below.
        RelationPath &path = pathOf(child);
        path.setHasLeadIn(false);
        path.hasLeadOut = true;
        path.layoutDirection = topDown ? PathDirectionTopToBottom : PathDirectionBottomToTop;
        path.leadInPoint = rootPath.leadOutPoint + QPointF(0, vSign * 15);
        path.leadOutPoint = child->location();
        // The line stops at the near edge of a visible child's box; for one that is not visible it
        // runs on to its location.
        const double end = child->isVisible() ? child->location().y() - vSign * child->size().height() / 2
                                              : child->location().y();
        path.setStraightLine(QPointF(child->location().x(), path.leadInPoint.y()),
                             QPointF(child->location().x(), end));
        cellX += hSign * (child->measuredSize.width() + 20);
    }
    // Only the whole-map pass reads a root's block height after layout: the root's box,
    // the gap and the tallest first-level block make up the branch's height.
    root->measuredSize.setHeight(rootBoxHeight + 60 + tallestBlock);
}

} // namespace quorvix
