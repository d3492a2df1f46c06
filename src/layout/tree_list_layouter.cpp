#include "layout/tree_list_layouter.h"

#include "layout/horizontal_linear_layouter.h"
#include "base/relation_path.h"
#include "model/mind_map.h"
#include "model/mind_map_node.h"
#include "model/mind_map_relation.h"

namespace quorvix {

void TreeListLayouter::measureNode(MindMapNode *t, qint64 level) {
    if (!t->isVisible()) {
        t->measuredSize = QSizeF(32, 22);
        return;
    }
    // A first-level topic of a time line is measured by its own box: its children
    // hang from its middle, and its free images and texts do not push it off the axis.
    const bool ownBoxOnly = m_variant == Variant::HLinear && level == 1;
    const QRectF box = ownBoxOnly ? t->bounds() : extendedBox(t);
    double w = box.width();
    double h = box.height() + 6;
    if (t->childCount() > 0 && !t->collapsed()) {
        double sumH = 0, widest = 0;
        for (const MindMapNodePtr &child : t->children()) {
            measureNode(child.get(), level + 1);
            sumH += child->measuredSize.height();
            widest = qMax(widest, child->measuredSize.width());
        }
        h += sumH;
        w = ownBoxOnly ? qMax(w, widest + 20 + t->size().width() / 2) : qMax(w, widest + 30);
        const qint64 paddedLevel = m_variant == Variant::List ? 1 : 2;
        if (level == paddedLevel && sumH > 0)
            h += 3;
    }
    if (t->showHull())
        h += 6;
    if (isUnderlined(t))
        h += pathOf(t).leadOutWidth;
    t->measuredSize = QSizeF(w, h);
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

void TreeListLayouter::layoutNode(MindMapNode *t, QPointF anchor, double anchorY, bool topDown,
                                  bool leftToRight, bool firstLevel) {
    const double hSign = leftToRight ? 1 : -1;
    const double vSign = topDown ? 1 : -1;
    ParentRelation *relation = t->parentRelation();
    RelationPath &path = relation->relationPath();
    const bool underline = isUnderlined(t);
    // First-level topics of the top-down and linear layouts get their line from the
    // row or axis, never on the baseline.
    const bool baselineConnector = underline && !(firstLevel && m_variant != Variant::List);
    const bool ownBoxOnly = firstLevel && m_variant == Variant::HLinear;
    const bool hidden = t->isHidden();

    QSizeF size;
    double boxHeight = 0;
    if (hidden) {
        t->setLocation(QPointF(anchor.x() + hSign * 16, anchor.y() + vSign * 8));
        size = QSizeF(32, 16);
        boxHeight = t->bounds().height();
    } else {
        QRectF box = ownBoxOnly ? t->bounds() : extendedBox(t);
        if (underline && !ownBoxOnly)
            box.setHeight(box.height() + path.leadOutWidth); // the line runs underneath
        placeBoxCenter(t, box, anchor.x() + hSign * box.width() / 2, anchor.y() + vSign * box.height() / 2);
        size = t->size();
        boxHeight = box.height();
    }

    relation->setHasCustomPath(false);
    path.setHasLeadIn(true);
    path.hasLeadOut = false;
    path.layoutDirection = leftToRight ? PathDirectionLeftToRight : PathDirectionRightToLeft;
    if (m_variant == Variant::HLinear)
        path.leadInRadius = HorizontalLinearLayouter::leadInRadiusFor(relation);
    const double spineX = anchor.x() - hSign * 20;
    path.leadInPoint = QPointF(spineX, anchorY);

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
    const double columnX = ownBoxOnly ? t->location().x() + hSign * 20 : anchor.x() + hSign * 30;
    double cellY = anchor.y() + vSign * (boxHeight + 6);
    double childAnchorY = lineY;
    if (!topDown && baselineConnector)
        childAnchorY -= size.height();
    for (const MindMapNodePtr &child : t->children()) {
        layoutNode(child.get(), QPointF(columnX, cellY), childAnchorY, topDown, leftToRight, false);
        cellY += vSign * child->measuredSize.height();
        const RelationPath &childPath = pathOf(child.get());
        childAnchorY = childPath.endPoint().y();
        if (m_variant == Variant::HLinear)
            childAnchorY -= vSign * childPath.leadInRadius;
    }
}

} // namespace quorvix
