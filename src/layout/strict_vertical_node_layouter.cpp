/*
 * Lays out a mind-map branch as a vertical tree, with each topic's children in a row above or
 * below it. A recursive pass first measures from the leaves up, giving each topic a slice wide
 * enough for its children's slices. A second pass places topics from the parent outwards, centring
 * each in its slice and drawing the line from its parent. The passes share measuredSize, so
 * measuring must come first. Each parent's connectionPoint must also be set before its children
 * are placed, since their lines start there.
 */
#include "layout/strict_vertical_node_layouter.h"

#include "base/relation_path.h"
#include "model/mind_map.h"
#include "model/mind_map_node.h"
#include "model/mind_map_relation.h"
#include "styles/relation_style.h"

#include <cmath>

namespace quorvix {

namespace {

// Vertical distance between a topic's box and the row of its children.
constexpr double gapY = 60;

} // namespace

// Sums the slices of the first children. The count is compared as unsigned, so -1 becomes a huge
// number and is cut down to the child count, giving the whole row.
double StrictVerticalNodeLayouter::calcBranchWidth(const MindMapNode *node, qint64 count) {
    const quint64 n = qMin(quint64(count), quint64(node->childCount()));
    if (n < 1)
        return 0;
    double sum = 0;
    for (quint64 i = 0; i < n; ++i)
        sum += node->children().at(qsizetype(i))->measuredSize.width();
    return sum;
}

// Measures children before their parent, whose width depends on theirs. The height is the topic's
// own box alone, because deeper rows are stacked during placing.
void StrictVerticalNodeLayouter::measureNode(MindMapNode *t, qint64 level) {
    if (!t->isVisible()) {
        t->measuredSize = QSizeF(44, 16);
        return;
    }
    double childrenW = 0;
    if (!t->collapsed()) {
        for (const MindMapNodePtr &child : t->children()) {
            measureNode(child.get(), level + 1);
            childrenW += child->measuredSize.width();
        }
    }
    const QRectF box = extendedBox(t);
    // The slice fits the wider of the row and the padded box. Below level 2 without a hull,
    // children of 100 and 60 under a box of 90 give max(160, 102) = 160, then 164 with the padding
    // for several children.
    double w = qMax(childrenW, box.width() + 12);
    if (t->childCount() > 1)
        w += 4;
    if (t->showHull())
        w += 6;
    if (level == 2 && childrenW > 0)
        w += 3;
    if (level == 1)
        w += 20;
    t->measuredSize = QSizeF(w, box.height());
}

// Splits the children into [0, k) above and [k, n) below. When positionTheme is set and there are
// children, x comes in as the left edge of the whole block; otherwise it is the theme's centre.
void StrictVerticalNodeLayouter::layoutCentralTheme(MindMapNode *theme, double x, double y,
                                                    bool positionTheme) {
    QRectF box;
    if (positionTheme) {
        box = extendedBox(theme);
        placeBoxCenter(theme, box, x, y);
        box = extendedBox(theme);
    } else {
        box = theme->bounds();
    }
    const qsizetype n = theme->childCount();
    if (n == 0)
        return;

    const double totalW = calcBranchWidth(theme, -1);
    qsizetype k = n;
    switch (theme->layoutDirection()) {
    case DirectionTop:
        break;
    case DirectionBottom:
        k = 0;
        break;
    case DirectionManual:
        // The first child lying lower than the theme starts the lower row, and all later ones
        // follow it whatever their own position. If none lies lower, k stays n and all go above.
        for (qsizetype i = 0; i < n; ++i) {
            if (theme->childAtIndex(i)->location().y() > theme->location().y()) {
                k = i;
                break;
            }
        }
        break;
    default: {
        double sum = 0;
        for (qsizetype i = 0; i < n; ++i) {
            sum += theme->childAtIndex(i)->measuredSize.width();
            if (sum >= totalW / 2) {
                k = i + 1;
                break;
            }
        }
        // The loop stops at the child that reaches half the width; this step leaves that child
        // below if the split is then more even. Widths 100, 60, 80 stop at k = 2, but 100 against
        // 140 beats 160 against 80, so k becomes 1.
        if (std::abs(2 * calcBranchWidth(theme, k - 1) - totalW) <
            std::abs(2 * calcBranchWidth(theme, k) - totalW))
            --k;
        break;
    }
    }
    const double aboveW = calcBranchWidth(theme, k);
    const double belowW = totalW - aboveW;

    if (positionTheme) {
        const double block = qMax(qMax(belowW, aboveW), box.width());
        // Turns the left edge into the centre the rows are built around. With x = 0, rows of 100
        // and 140 and a box of 90, the block is 140 and the centre 70, so the upper row starts at
        // 20 and the lower at 0.
        x += block / 2;
        placeBoxCenter(theme, extendedBox(theme), x, y);
        theme->measuredSize.setWidth(block);
    } else {
        theme->measuredSize = theme->bounds().size();
    }
    const double halfH = theme->measuredSize.height() / 2;
    const QRectF bounds = theme->bounds();
    const double inset = theme->borderInset();

    QPointF start(theme->location().x(), bounds.top() + inset);
    theme->connectionPoint = start;
    pathOf(theme).leadOutPoint = start;
    double left = x - aboveW / 2;
    for (qsizetype i = 0; i < k; ++i) {
        MindMapNode *child = theme->childAtIndex(i);
        const double w = child->measuredSize.width();
        layoutNode(child, left + w / 2, y - (halfH + gapY), false);
        left += w;
    }

    // The start moves to the bottom edge only after the upper row is placed, as layoutNode reads
    // it for each child's line.
    start = QPointF(theme->location().x(), bounds.bottom() - inset);
    theme->connectionPoint = start;
    pathOf(theme).leadOutPoint = start;
    left = x - belowW / 2;
    for (qsizetype i = k; i < n; ++i) {
        MindMapNode *child = theme->childAtIndex(i);
        const double w = child->measuredSize.width();
        layoutNode(child, left + w / 2, y + halfH + gapY, true);
        left += w;
    }
}

// Places a topic whose near edge is at marginY, then its branch. The topic needs a parent with its
// connectionPoint set. The sign s mirrors every vertical offset: upwards from 200, a height of 40
// puts the centre at 180 and the children's margin at 100.
void StrictVerticalNodeLayouter::layoutNode(MindMapNode *node, double x, double marginY, bool topToBottom) {
    const double s = topToBottom ? 1 : -1;
    placeBoxCenter(node, extendedBox(node), x, marginY + s * node->measuredSize.height() / 2);

    const QPointF p = node->parent()->connectionPoint;
    ParentRelation *relation = node->parentRelation();
    RelationPath &path = relation->relationPath();
    const double inset = node->borderInset();
    const double endX = node->location().x();
    double endY = marginY + s * inset;
    relation->setHasCustomPath(false);

    const bool hidden = node->isHidden();
    // Carries the line on to the middle of a 16-high slot. The bend and the curve handles are
    // worked out from the unshifted end.
    const double hiddenShift = hidden ? 8 * s : 0;
    switch (relation->style()->relationPathStyle()) {
    case PathOrtho:
    case PathRounded: {
        // Half of gapY, so without insets the bend falls midway between the rows.
        const double bend = endY - 30 * s;
        path.setOrthogonalPoints(p, QPointF(p.x(), bend), QPointF(endX, bend),
                                 QPointF(endX, endY + hiddenShift),
                                 relation->style()->relationPathStyle() == PathRounded);
        break;
    }
    case PathBezier:
        path.setBezierP0(p, QPointF(p.x(), p.y() + 36 * s), QPointF(endX, endY - 36 * s),
                         QPointF(endX, endY + hiddenShift));
        break;
    case PathStraight:
        path.setStraightLine(p, QPointF(endX, endY + hiddenShift));
        break;
    default:
        break;
    }
    endY += hiddenShift;

    QPointF leadOut;
    if (!hidden) {
        leadOut = node->location();
        // With children showing, lines leave from the far edge, drawn in by the inset; otherwise
        // the point stays at the topic's centre.
        if (node->childCount() > 0 && !node->collapsed())
            leadOut.ry() += s * (node->size().height() / 2 - inset);
        path.hasLeadOut = true;
    } else {
        leadOut = QPointF(endX, endY);
        path.hasLeadOut = false;
    }
    node->connectionPoint = leadOut;
    path.leadOutPoint = leadOut;
    path.setHasLeadIn(false);
    path.layoutDirection = topToBottom ? PathDirectionTopToBottom : PathDirectionBottomToTop;

    const RelationLineStyle lineStyle = relation->style()->lineStyle();
    // A tapered line moves the parent's lead-out to the parent's centre but leaves its
    // connectionPoint, so the siblings' lines still start at the edge.
    if (lineStyle == PenTapered) {
        if (MindMapNode *parent = node->parent())
            pathOf(parent).leadOutPoint = parent->location();
    } else if (lineStyle == PenReverseTapered) {
        path.leadOutPoint = node->location();
    }

    if (node->childCount() > 0)
        layoutChildren(node, x, marginY + s * (node->measuredSize.height() + gapY), topToBottom);
}

// Centres the row on x and each child in its slice. Slices of 100 and 60 around x = 200 start at
// 120, giving centres 170 and 250.
void StrictVerticalNodeLayouter::layoutChildren(MindMapNode *node, double x, double marginY,
                                                bool topToBottom) {
    double left = x - calcBranchWidth(node, -1) / 2;
    for (const MindMapNodePtr &child : node->children()) {
        const double w = child->measuredSize.width();
        layoutNode(child.get(), left + w / 2, marginY, topToBottom);
        left += w;
    }
}

// Measures and lays out the branch again around the topic, which keeps its place.
void StrictVerticalNodeLayouter::doLayoutBranch(MindMapNode *node) {
    if (!m_mindMap || !node)
        return;
    m_mindMap->beginUpdate();
    measureNode(node, node->nodeLevel());
    MindMapNode *parent = node->parent();
    // A topic with a parent grows to one side, taken from its direction or else from where it
    // stands relative to its parent, with equal heights counting as below. A topic without a
    // parent, or with manual direction, has its children split between both sides.
    if (parent && node->layoutDirection() != DirectionManual) {
        double s;
        if (node->layoutDirection() == DirectionTop)
            s = -1;
        else if (node->layoutDirection() == DirectionBottom)
            s = 1;
        else
            s = node->location().y() < parent->location().y() ? -1 : 1;
        const double marginY = node->location().y() + s * (node->size().height() / 2 + gapY);
        const QPointF start(node->location().x(),
                            node->location().y() + s * (node->size().height() / 2 - node->borderInset()));
        node->connectionPoint = start;
        pathOf(node).leadOutPoint = start;
        layoutChildren(node, node->location().x(), marginY, s > 0);
    } else {
        layoutCentralTheme(node, node->location().x(), node->location().y(), false);
    }
    m_mindMap->endUpdate();
}

} // namespace quorvix
