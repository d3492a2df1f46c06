#include "layout/strict_horizontal_node_layouter.h"

#include "base/relation_path.h"
#include "layout/branch_paint_extents.h"
#include "model/mind_map.h"
#include "model/mind_map_node.h"
#include "model/mind_map_relation.h"
#include "styles/relation_style.h"

#include <algorithm>
#include <cmath>

namespace quorvix {

namespace {

constexpr double gapX = 50;
constexpr double hiddenSlotWidth = 32;
constexpr double hiddenSlotHeight = 22;

// A topic's slice is measured in whole multiples of 2^-24 points (a box's height from the text's
// metrics and its shape is not): every sum and half of such slices and places is then exact.
double onSliceGrid(double v) {
    return std::isfinite(v) ? std::round(std::ldexp(v, 24)) / 16777216.0 : v;
}

// A whole multiple of 2^-26 below 2^24 in size: sums and halves of a few such numbers are exact
// in a double (53 bits).
bool onExactGrid(double v) {
    const double scaled = std::ldexp(v, 26);
    return std::abs(v) < 16777216.0 && scaled == std::floor(scaled);
}

quint64 g_branchesMovedWhole = 0;

// Whether what the branch extents hold of the topic moves with its place to the bit: no free texts,
// pictures or branch border (placed and painted from elsewhere), no top-down connector, and a line
// whose kept custom offset is on the grid.
bool paintedFromPlaceAlone(const MindMapNode *n) {
    return n->containedElements().isEmpty() && !n->showHull() && n->layoutMode() != LayoutTopDown &&
           (!n->parent() || (n->parentRelation()->containedElements().isEmpty() &&
                             onExactGrid(n->parentRelation()->relationPath().customOffset().y())));
}

} // namespace

quint64 StrictHorizontalNodeLayouter::branchesMovedWhole() {
    return g_branchesMovedWhole;
}

double StrictHorizontalNodeLayouter::calcBranchHeight(const MindMapNode *node, qint64 count) {
    const quint64 n = qMin(quint64(count), quint64(node->childCount()));
    if (n < 1)
        return 0;
    double sum = 0;
    for (quint64 i = 0; i < n; ++i)
        sum += node->children().at(qsizetype(i))->measuredSize.height();
    return sum;
}

void StrictHorizontalNodeLayouter::measureNode(MindMapNode *t, qint64 level) {
    if (t->isVisible() && !t->collapsed())
        for (const MindMapNodePtr &child : t->children())
            measureNode(child.get(), level + 1);
    measureFromChildren(t, level);
}

void StrictHorizontalNodeLayouter::measureFromChildren(MindMapNode *t, qint64 level) {
    if (!t->isVisible()) {
        t->measuredSize = QSizeF(hiddenSlotWidth, hiddenSlotHeight);
        t->measuredColumnHeight = -1;
        return;
    }
    double childrenH = 0;
    if (!t->collapsed())
        for (const MindMapNodePtr &child : t->children())
            childrenH += child->measuredSize.height();
    t->measuredColumnHeight = t->collapsed() ? -1 : childrenH;
    measureOwnSlice(t, level, childrenH);
}

void StrictHorizontalNodeLayouter::measureOwnSlice(MindMapNode *t, qint64 level, double childrenH) {
    if (!t->containedElements().isEmpty())
        m_plainBoxes = false;
    const QRectF box = extendedBox(t);
    double ownH = box.height() + 6;
    if (isUnderlined(t))
        ownH += pathOf(t).leadOutWidth;
    double h = qMax(childrenH, ownH);
    if (t->childCount() > 1)
        h += 6;
    if (t->showHull())
        h += 6;
    if (level == 2 && childrenH > 0)
        h += 3;
    if (level == 1)
        h += 20;
    t->measuredSize = QSizeF(box.width(), onSliceGrid(h));
}

void StrictHorizontalNodeLayouter::layoutCentralTheme(MindMapNode *theme, double x, double y,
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

    const double totalH = calcBranchHeight(theme, -1);
    qsizetype k = n;
    double rightH = totalH;
    switch (theme->layoutDirection()) {
    case DirectionRight:
        break;
    case DirectionLeft:
        k = 0;
        rightH = 0;
        break;
    case DirectionManual:
        for (qsizetype i = 0; i < n; ++i) {
            if (theme->childAtIndex(i)->location().x() < theme->location().x()) {
                k = i;
                break;
            }
        }
        rightH = calcBranchHeight(theme, k);
        break;
    default: {
        double sum = 0;
        for (qsizetype i = 0; i < n; ++i) {
            sum += theme->childAtIndex(i)->measuredSize.height();
            if (sum >= totalH / 2) {
                k = i + 1;
                break;
            }
        }
        const double before = calcBranchHeight(theme, k - 1);
        const double upTo = calcBranchHeight(theme, k);
        if (std::abs(2 * before - totalH) < std::abs(2 * upTo - totalH))
            --k;
        rightH = calcBranchHeight(theme, k);
        break;
    }
    }
    const double leftH = totalH - rightH;

    if (positionTheme) {
        const double block = qMax(qMax(rightH, leftH), box.height());
        y += block / 2;
        placeBoxCenter(theme, extendedBox(theme), x, y);
        theme->measuredSize.setHeight(block);
    } else {
        theme->measuredSize = theme->bounds().size();
    }
    const double halfW = theme->measuredSize.width() / 2;
    const QRectF bounds = theme->bounds();
    const double inset = theme->borderInset();
    const bool fromCentre = !connectCTAtEgdes() && borderStyleOf(theme) != BorderNone && !theme->parent();

    // Right side.
    QPointF start = fromCentre ? theme->location() : QPointF(bounds.right() - inset, theme->location().y());
    theme->connectionPoint = start;
    pathOf(theme).leadOutPoint = start;
    double top = y - rightH / 2;
    for (qsizetype i = 0; i < k; ++i) {
        MindMapNode *child = theme->childAtIndex(i);
        const double h = child->measuredSize.height();
        layoutNode(child, x + halfW + gapX, top + h / 2, true);
        top += h;
    }

    // Left side.
    start = fromCentre ? theme->location() : QPointF(bounds.left() + inset, theme->location().y());
    theme->connectionPoint = start;
    pathOf(theme).leadOutPoint = start;
    top = y - leftH / 2;
    for (qsizetype i = k; i < n; ++i) {
        MindMapNode *child = theme->childAtIndex(i);
        const double h = child->measuredSize.height();
        layoutNode(child, x - (halfW + gapX), top + h / 2, false);
        top += h;
    }
    measureExtent(theme);
}

void StrictHorizontalNodeLayouter::layoutNode(MindMapNode *node, double marginX, double y, bool leftToRight) {
    MindMapNode::StrictPlacementInputs &in = node->strictPlacementInputs;
    // A topic measured before, without free texts or pictures: its box is its bounds and its
    // styles are as when it was placed last.
    if (m_inputsKept && in.valid && node->containedElements().isEmpty() && !isRemeasured(node)) {
        if (m_movesBranches && node->measuredExactBranch) {
            placeMovedBranch(node, marginX, y, leftToRight, in);
            return;
        }
        placeNode(node, marginX, y, leftToRight, in, node->bounds());
        return;
    }
    const RelationStyle *style = node->parentRelation()->style();
    in.inset = node->borderInset();
    in.pathStyle = qint8(style->relationPathStyle());
    in.lineStyle = qint8(style->lineStyle());
    in.underlined = isUnderlined(node);
    in.valid = true;
    placeNode(node, marginX, y, leftToRight, in, extendedBox(node));
}

bool StrictHorizontalNodeLayouter::isRemeasured(const MindMapNode *node) const {
    return std::binary_search(m_remeasured.cbegin(), m_remeasured.cend(), node);
}

void StrictHorizontalNodeLayouter::placeOwnBox(MindMapNode *node, double marginX, double y, bool leftToRight,
                                               const MindMapNode::StrictPlacementInputs &in,
                                               const QRectF &box) {
    const double s = leftToRight ? 1 : -1;
    if (node->containedElements().isEmpty() && m_mindMap->autoNumberStyle() != AutoNumberBelow)
        node->setLocation(QPointF(marginX + s * node->measuredSize.width() / 2, y)); // the box is centred
    else
        placeBoxCenter(node, box, marginX + s * node->measuredSize.width() / 2, y);

    const QPointF p = node->parent()->connectionPoint;
    ParentRelation *relation = node->parentRelation();
    RelationPath &path = relation->relationPath();
    const double inset = in.inset;
    double endX = marginX + s * inset;
    double endY = node->location().y();
    const bool underline = in.underlined;
    if (underline) {
        endY = node->location().y() + node->size().height() / 2 + path.leadOutWidth / 2;
        if (!node->isVisible())
            endY = (endY + node->location().y()) / 2;
    }
    if (relation->hasCustomPath())
        relation->setHasCustomPath(false);

    const bool hidden = node->isHidden();
    const double hiddenShift = hidden ? 8 * s : 0;
    const RelationPathStyle pathStyle = RelationPathStyle(in.pathStyle);
    switch (pathStyle) {
    case PathOrtho:
    case PathRounded: {
        const double bend = endX - 25 * s;
        path.setOrthogonalPoints(p, QPointF(bend, p.y()), QPointF(bend, endY),
                                 QPointF(endX + hiddenShift, endY), pathStyle == PathRounded);
        break;
    }
    case PathBezier:
        path.setBezierP0(p, QPointF(p.x() + 30 * s, p.y()), QPointF(endX - 30 * s, endY),
                         QPointF(endX + hiddenShift, endY));
        break;
    case PathStraight:
        path.setStraightLine(p, QPointF(endX + hiddenShift, endY));
        break;
    default:
        break;
    }
    endX += hiddenShift;

    QPointF leadOut;
    if (!hidden) {
        leadOut = QPointF(node->location().x(), endY);
        if (underline || (node->childCount() > 0 && !node->collapsed()))
            leadOut.rx() += s * (node->size().width() / 2 - inset);
        path.hasLeadOut = true;
    } else {
        leadOut = QPointF(endX, endY);
        path.hasLeadOut = false;
    }
    node->connectionPoint = leadOut;
    path.leadOutPoint = leadOut;
    path.setHasLeadIn(false);
    path.layoutDirection = leftToRight ? PathDirectionLeftToRight : PathDirectionRightToLeft;

    if (!underline) {
        const RelationLineStyle lineStyle = RelationLineStyle(in.lineStyle);
        if (lineStyle == PenTapered) {
            if (MindMapNode *parent = node->parent())
                pathOf(parent).leadOutPoint = parent->location();
        } else if (lineStyle == PenReverseTapered) {
            path.leadOutPoint = node->location();
        }
    }
}

void StrictHorizontalNodeLayouter::placeNode(MindMapNode *node, double marginX, double y, bool leftToRight,
                                             const MindMapNode::StrictPlacementInputs &in,
                                             const QRectF &box) {
    placeOwnBox(node, marginX, y, leftToRight, in, box);
    if (node->childCount() > 0) {
        const double s = leftToRight ? 1 : -1;
        layoutChildren(node, marginX + s * (node->measuredSize.width() + gapX), y, leftToRight);
    }
    measureExtent(node);
}

void StrictHorizontalNodeLayouter::placeMovedBranch(MindMapNode *node, double marginX, double y,
                                                    bool leftToRight,
                                                    const MindMapNode::StrictPlacementInputs &in) {
    const QPointF before = node->location();
    placeOwnBox(node, marginX, y, leftToRight, in, node->bounds());
    if (node->childCount() == 0) {
        measureExtent(node);
        return;
    }
    if (node->location().x() != before.x()) {
        // Another column: the branch is placed afresh.
        const double s = leftToRight ? 1 : -1;
        layoutChildren(node, marginX + s * (node->measuredSize.width() + gapX), y, leftToRight);
        measureExtent(node);
        return;
    }
    // Every place below moves by the topic's own step, to the bit: the step and the places are
    // exact sums of the same measures. So do the lines hanging on them and the branch extents.
    const double dy = node->location().y() - before.y();
    if (dy != 0) {
        ++g_branchesMovedWhole;
        // In breadth-first order, asking ahead for the memory of the topics a few steps on:
        // the walk is bound by the memory of topics spread over the heap, not by the sums.
        m_moveStack.clear();
        for (const MindMapNodePtr &child : node->children())
            m_moveStack.append(child.get());
        for (qsizetype i = 0; i < m_moveStack.size(); ++i) {
            if (i + 8 < m_moveStack.size()) {
                const MindMapNode *ahead = m_moveStack.at(i + 8);
                // The fields the walk touches lie side by side at the topic's start.
                __builtin_prefetch(&ahead->connectionPoint);
                __builtin_prefetch(&ahead->children());
            }
            if (i + 4 < m_moveStack.size()) {
                const MindMapNode *ahead = m_moveStack.at(i + 4);
                const RelationPath &aheadPath = ahead->parentRelation()->relationPath();
                __builtin_prefetch(&aheadPath.p0);
                __builtin_prefetch(&aheadPath.leadOutPoint);
                __builtin_prefetch(ahead->children().constData());
            }
            MindMapNode *n = m_moveStack.at(i);
            n->shiftWhileLaidOut(dy);
            n->connectionPoint.ry() += dy;
            RelationPath &path = pathOf(n);
            path.p0.ry() += dy;
            path.p1.ry() += dy;
            path.p2.ry() += dy;
            path.p3.ry() += dy;
            path.leadOutPoint.ry() += dy;
            for (const MindMapNodePtr &child : n->children())
                m_moveStack.append(child.get());
        }
    }
    // A tapered line of a child starts at the topic's centre, as placing the child would set it.
    for (const MindMapNodePtr &child : node->children()) {
        const MindMapNode::StrictPlacementInputs &childIn = child->strictPlacementInputs;
        if (!childIn.underlined && RelationLineStyle(childIn.lineStyle) == PenTapered)
            pathOf(node).leadOutPoint = node->location();
    }
    measureExtent(node);
}

void StrictHorizontalNodeLayouter::measureExtent(MindMapNode *node) {
    if (!node->containedElements().isEmpty() ||
        (node->parent() && !node->parentRelation()->containedElements().isEmpty()))
        m_extentsContained = true;
    m_extentsAnyBorder = m_extentsAnyBorder || node->showHull();
    node->setBranchPaintBounds(BranchPaintExtents::branchExtent(m_mindMap, node));
    // Whether the branch was placed from exact measures alone, children (placed before) included.
    // (A theme's own measure is its box; its children's column is what counts.)
    bool exact = onExactGrid(node->measuredColumnHeight) &&
                 (!node->parent() || onExactGrid(node->measuredSize.height())) && paintedFromPlaceAlone(node);
    for (qsizetype i = 0; exact && i < node->childCount(); ++i)
        exact = node->children().at(i)->measuredExactBranch;
    // Hidden and collapsed topics place their children from a sum made then.
    if (exact && node->measuredColumnHeight < 0 && node->childCount() > 0)
        exact = onExactGrid(calcBranchHeight(node, -1));
    node->measuredExactBranch = exact;
}

void StrictHorizontalNodeLayouter::layoutChildren(MindMapNode *node, double marginX, double y,
                                                  bool leftToRight) {
    // The sum the measure made, in the same order, unless it made none.
    const double columnH =
        node->measuredColumnHeight >= 0 ? node->measuredColumnHeight : calcBranchHeight(node, -1);
    double top = y - columnH / 2;
    for (const MindMapNodePtr &child : node->children()) {
        const double h = child->measuredSize.height();
        layoutNode(child.get(), marginX, top + h / 2, leftToRight);
        top += h;
    }
}

bool StrictHorizontalNodeLayouter::measureAddedLeaves(MindMapNode *root) {
    // Measures depend on places only through free texts, pictures and badges below a topic.
    if (!m_mindMap->layoutMeasuresKept() || !root->measuredPlainBranch ||
        m_mindMap->autoNumberStyle() == AutoNumberBelow)
        return false;
    struct Due {
        qint64 depth;
        MindMapNode *node;
    };
    QList<Due> due;
    for (const std::weak_ptr<MindMapElement> &weak : m_mindMap->leavesAddedSinceLayout()) {
        const MindMapElementPtr element = weak.lock();
        auto *leaf = static_cast<MindMapNode *>(element.get());
        if (!leaf || leaf->mindMap() != m_mindMap)
            continue;
        qint64 depth = 0;
        MindMapNode *up = leaf;
        while (up && up != root) {
            up = up->parent();
            ++depth;
        }
        if (!up)
            continue; // in another branch
        if (leaf->childCount() > 0 || !leaf->containedElements().isEmpty())
            return false;
        // A hidden or collapsed topic on the way measures its children no more.
        for (MindMapNode *n = leaf; n != root; n = n->parent())
            if (!n->isVisible() || n->parent()->collapsed() || !n->parent()->isVisible())
                return false;
        qint64 d = depth;
        for (MindMapNode *n = leaf; n != root; n = n->parent())
            due.append({d--, n});
    }
    due.append({0, root});
    m_remeasured.clear();
    for (const Due &d : std::as_const(due))
        m_remeasured.append(d.node);
    std::sort(m_remeasured.begin(), m_remeasured.end());
    // Children before their parents, each topic once.
    std::stable_sort(due.begin(), due.end(), [](const Due &a, const Due &b) { return a.depth > b.depth; });
    const qint64 rootLevel = root->nodeLevel();
    for (qsizetype i = 0; i < due.size(); ++i) {
        MindMapNode *t = due.at(i).node;
        bool seen = false;
        for (qsizetype j = i - 1; j >= 0 && due.at(j).depth == due.at(i).depth && !seen; --j)
            seen = due.at(j).node == t;
        if (!seen) {
            measureFromChildren(t, rootLevel + due.at(i).depth);
            m_remeasuredExact = m_remeasuredExact && onExactGrid(t->measuredColumnHeight) &&
                                (t == root || onExactGrid(t->measuredSize.height()));
        }
    }
    return m_plainBoxes;
}

void StrictHorizontalNodeLayouter::doLayoutBranch(MindMapNode *node) {
    if (!m_mindMap || !node)
        return;
    m_mindMap->beginUpdate();
    // The places the last layout gave are exact sums when the whole tree's measures were exact.
    const bool placedExactly = node->measuredExactBranch;
    m_remeasuredExact = true;
    m_inputsKept = measureAddedLeaves(node);
    // A tree whose places are all where the last layout left them, exact sums of its measures
    // before and now (the theme itself stays), may move whole branches by the step their place
    // changes.
    m_movesBranches = m_inputsKept && placedExactly && m_remeasuredExact && !node->parent() &&
                      m_mindMap->laidOutPlacesKept() && m_mindMap->connectionStyle() == ConnectionCentered &&
                      onExactGrid(node->location().y());
    if (!m_inputsKept) {
        m_plainBoxes = m_mindMap->autoNumberStyle() != AutoNumberBelow;
        measureNode(node, node->nodeLevel());
        node->measuredPlainBranch = m_plainBoxes;
    }
    MindMapNode *parent = node->parent();
    if (parent && node->layoutDirection() != DirectionManual) {
        double s;
        if (node->layoutDirection() == DirectionRight)
            s = 1;
        else if (node->layoutDirection() == DirectionLeft)
            s = -1;
        else
            s = node->location().x() < parent->location().x() ? -1 : 1;
        const double marginX = node->location().x() + s * (node->size().width() / 2 + gapX);
        const double startY = isUnderlined(node) ? node->bounds().bottom() + pathOf(node).leadOutWidth / 2
                                                 : node->location().y();
        const QPointF start(node->location().x() + s * (node->size().width() / 2 - node->borderInset()),
                            startY);
        node->connectionPoint = start;
        pathOf(node).leadOutPoint = start;
        layoutChildren(node, marginX, node->location().y(), s > 0);
    } else {
        m_extentsAnyBorder = false;
        m_extentsContained = false;
        layoutCentralTheme(node, node->location().x(), node->location().y(), false);
        // Every topic of the theme's tree was placed and its extent measured.
        if (!node->parent() && node->childCount() > 0 && !m_extentsContained)
            m_mindMap->noteThemeExtentsLaidOut(m_extentsAnyBorder);
    }
    m_inputsKept = false;
    m_movesBranches = false;
    m_remeasured.clear();
    m_mindMap->endUpdate();
}

} // namespace quorvix
