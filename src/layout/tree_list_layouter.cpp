#include "layout/tree_list_layouter.h"

#include "layout/horizontal_linear_layouter.h"
#include "base/relation_path.h"
#include "model/mind_map.h"
#include "model/mind_map_node.h"
#include "model/mind_map_relation.h"

#include <vector>

namespace quorvix {

// Measured without recursion: a chain of topics may be deeper than a thread's stack could follow.
void TreeListLayouter::measureNode(MindMapNode *t, qint64 level) {
    struct Pending {
        MindMapNode *node;
        qint64 level;
        bool ownBoxOnly;
        double w, h, sumH, widest;
        qsizetype next;
    };
    std::vector<Pending> stack;
    // Measures the topic's own box; a topic whose children count is left on the stack.
    auto begin = [&](MindMapNode *node, qint64 nodeLevel) {
        if (!node->isVisible()) {
            node->measuredSize = QSizeF(32, 22);
            return;
        }
        // A first-level topic of a time line is measured by its own box: its children
        // hang from its middle, and its free images and texts do not push it off the axis.
        const bool ownBoxOnly = m_variant == Variant::HLinear && nodeLevel == 1;
        const QRectF box = ownBoxOnly ? node->bounds() : extendedBox(node);
        stack.push_back({node, nodeLevel, ownBoxOnly, box.width(), box.height() + 6, 0, 0, 0});
    };
    begin(t, level);
    while (!stack.empty()) {
        Pending &p = stack.back();
        MindMapNode *node = p.node;
        const bool open = node->childCount() > 0 && !node->collapsed();
        if (open && p.next < node->childCount()) {
            if (p.next > 0) {
                const MindMapNode *measured = node->childAtIndex(p.next - 1);
                p.sumH += measured->measuredSize.height();
                p.widest = qMax(p.widest, measured->measuredSize.width());
            }
            begin(node->childAtIndex(p.next++), p.level + 1); // may move `p`
            continue;
        }
        double w = p.w, h = p.h;
        if (open) {
            const MindMapNode *last = node->childAtIndex(node->childCount() - 1);
            const double sumH = p.sumH + last->measuredSize.height();
            const double widest = qMax(p.widest, last->measuredSize.width());
            h += sumH;
            w = p.ownBoxOnly ? qMax(w, widest + 20 + node->size().width() / 2) : qMax(w, widest + 30);
            const qint64 paddedLevel = m_variant == Variant::List ? 1 : 2;
            if (p.level == paddedLevel && sumH > 0)
                h += 3;
        }
        if (node->showHull())
            h += 6;
        if (isUnderlined(node))
            h += pathOf(node).leadOutWidth;
        node->measuredSize = QSizeF(w, h);
        stack.pop_back();
    }
}

void TreeListLayouter::doLayoutBranch(MindMapNode *node) {
    if (!m_mindMap || !node)
        return;
    m_mindMap->beginUpdate();
    measureNode(node, 0);
    // The theme as each kind of list places it (top-down and horizontal-linear lists their own way).
    layoutCentralTheme(node, node->location().x(), node->location().y(), false);
    m_mindMap->endUpdate();
}

void TreeListLayouter::layoutCentralTheme(MindMapNode *node, double x, double y, bool positionTheme) {
    doLayoutCentralTheme(node, x, y, positionTheme, isListLayoutTopDown(node), isListLayoutLeftToRight(node));
}

void TreeListLayouter::doLayoutCentralTheme(MindMapNode *root, double x, double, bool, bool topDown,
                                            bool leftToRight) {
    if (root->childCount() == 0 || !root->isVisible() || root->collapsed())
        return;
    const double hSign = leftToRight ? 1 : -1;
    const double vSign = topDown ? 1 : -1;
    const double columnX = x + hSign * (30 - root->size().width() / 2);
    double cellY = root->location().y() + vSign * (root->size().height() / 2 + 6);
    double anchorY = root->location().y();
    for (const MindMapNodePtr &child : root->children()) {
        layoutNode(child.get(), QPointF(columnX, cellY), anchorY, topDown, leftToRight, false);
        cellY += vSign * child->measuredSize.height();
        anchorY = pathOf(child.get()).endPoint().y();
    }
}

// Placed without recursion, in the order a depth-first walk visits the topics: a chain of topics may
// be deeper than a thread's stack could follow.
void TreeListLayouter::layoutNode(MindMapNode *top, QPointF anchor, double anchorY, bool topDown, bool leftToRight,
                                  bool firstLevel) {
    const double hSign = leftToRight ? 1 : -1;
    const double vSign = topDown ? 1 : -1;
    // A placed topic whose children are being placed: their column, the next one's cell and the
    // height its connector leaves the spine at.
    struct Column {
        MindMapNode *node;
        double columnX, cellY, childAnchorY;
        qsizetype next;
    };
    std::vector<Column> stack;
    auto place = [&](MindMapNode *t, QPointF cellAnchor, double spineY, bool first) {
        ParentRelation *relation = t->parentRelation();
        RelationPath &path = relation->relationPath();
        const bool underline = isUnderlined(t);
        // First-level topics of the top-down and linear layouts get their line from the
        // row or axis, never on the baseline.
        const bool baselineConnector = underline && !(first && m_variant != Variant::List);
        const bool ownBoxOnly = first && m_variant == Variant::HLinear;
        const bool hidden = t->isHidden();

        QSizeF size;
        double boxHeight = 0;
        if (hidden) {
            t->setLocation(QPointF(cellAnchor.x() + hSign * 16, cellAnchor.y() + vSign * 8));
            size = QSizeF(32, 16);
            boxHeight = t->bounds().height();
        } else {
            QRectF box = ownBoxOnly ? t->bounds() : extendedBox(t);
            if (underline && !ownBoxOnly)
                box.setHeight(box.height() + path.leadOutWidth); // the line runs underneath
            placeBoxCenter(t, box, cellAnchor.x() + hSign * box.width() / 2,
                           cellAnchor.y() + vSign * box.height() / 2);
            size = t->size();
            boxHeight = box.height();
        }

        relation->setHasCustomPath(false);
        path.setHasLeadIn(true);
        path.hasLeadOut = false;
        path.layoutDirection = leftToRight ? PathDirectionLeftToRight : PathDirectionRightToLeft;
        if (m_variant == Variant::HLinear)
            path.leadInRadius = HorizontalLinearLayouter::leadInRadiusFor(relation);
        const double spineX = cellAnchor.x() - hSign * 20;
        path.leadInPoint = QPointF(spineX, spineY);

        double lineY = t->location().y();
        double endX = t->location().x();
        if (baselineConnector) {
            lineY = t->location().y() + (size.height() + path.leadOutWidth) / 2;
            if (hidden)
                lineY = (lineY + t->location().y()) / 2;
            endX = t->location().x() - hSign * size.width() / 2;
            path.hasLeadOut = true;
            path.leadOutPoint = QPointF(endX + hSign * size.width(), lineY);
        }
        path.setStraightLine(QPointF(spineX, lineY), QPointF(endX, lineY));

        if (t->childCount() == 0 || !t->isVisible())
            return;
        const double columnX = ownBoxOnly ? t->location().x() + hSign * 20 : cellAnchor.x() + hSign * 30;
        double childAnchorY = lineY;
        if (!topDown && baselineConnector)
            childAnchorY -= size.height();
        stack.push_back({t, columnX, cellAnchor.y() + vSign * (boxHeight + 6), childAnchorY, 0});
    };
    place(top, anchor, anchorY, firstLevel);
    while (!stack.empty()) {
        Column &c = stack.back();
        if (c.next > 0) { // the previous child and its branch are placed
            MindMapNode *placed = c.node->childAtIndex(c.next - 1);
            c.cellY += vSign * placed->measuredSize.height();
            const RelationPath &placedPath = pathOf(placed);
            c.childAnchorY = placedPath.endPoint().y();
            if (m_variant == Variant::HLinear)
                c.childAnchorY -= vSign * placedPath.leadInRadius;
        }
        if (c.next == c.node->childCount()) {
            stack.pop_back();
            continue;
        }
        MindMapNode *child = c.node->childAtIndex(c.next++);
        place(child, QPointF(c.columnX, c.cellY), c.childAnchorY, false); // may move `c`
    }
}

} // namespace quorvix
