#include "layout/strict_tree_layouter.h"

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

// Whether what the branch extents hold of the topic moves with its place to the bit: no free texts,
// pictures or branch border (placed and painted from elsewhere), no top-down connector, and a line
// whose kept custom offset is on the grid.
bool paintedFromPlaceAlone(const MindMapNode *n) {
    return n->containedElements().isEmpty() && !n->showHull() && n->layoutMode() != LayoutTopDown &&
           (!n->parent() || (n->parentRelation()->containedElements().isEmpty() &&
                             onExactGrid(n->parentRelation()->relationPath().customOffset().y())));
}

} // namespace

template <class Axis> quint64 StrictTreeLayouter<Axis>::s_branchesMovedWhole = 0;

template <class Axis>
double StrictTreeLayouter<Axis>::calcBranchSlices(const MindMapNode *node, qint64 count) {
    const quint64 n = qMin(quint64(count), quint64(node->childCount()));
    if (n < 1)
        return 0;
    double sum = 0;
    for (quint64 i = 0; i < n; ++i)
        sum += Axis::cross(node->children().at(qsizetype(i))->measuredSize);
    return sum;
}

// Measured children first, without recursion: a chain of topics may be deeper than a thread's stack
// could follow.
template <class Axis> void StrictTreeLayouter<Axis>::measureNode(MindMapNode *t, qint64 level) {
    struct Pending {
        MindMapNode *node;
        qint64 level;
        double childrenSlices;
        qsizetype next;
    };
    std::vector<Pending> stack{{t, level, 0, 0}};
    while (!stack.empty()) {
        Pending &p = stack.back();
        MindMapNode *node = p.node;
        if (p.next == 0 && measuredHidden(node)) {
            stack.pop_back();
            continue;
        }
        if (p.next > 0)
            p.childrenSlices += Axis::cross(node->childAtIndex(p.next - 1)->measuredSize);
        if (!node->collapsed() && p.next < node->childCount()) {
            MindMapNode *child = node->childAtIndex(p.next++);
            stack.push_back({child, p.level + 1, 0, 0}); // `p` may move
            continue;
        }
        measureOwnSlice(node, p.level, p.childrenSlices);
        stack.pop_back();
    }
}

template <class Axis> void StrictTreeLayouter<Axis>::measureFromChildren(MindMapNode *t, qint64 level) {
    if (measuredHidden(t))
        return;
    double childrenSlices = 0;
    if (!t->collapsed())
        for (const MindMapNodePtr &child : t->children())
            childrenSlices += Axis::cross(child->measuredSize);
    measureOwnSlice(t, level, childrenSlices);
}

template <class Axis> bool StrictTreeLayouter<Axis>::measuredHidden(MindMapNode *t) {
    if (t->isVisible())
        return false;
    t->measuredSize = Axis::hiddenSlot;
    if (Axis::keepsPlacements)
        t->measuredColumnHeight = -1;
    return true;
}

template <class Axis>
void StrictTreeLayouter<Axis>::measureOwnSlice(MindMapNode *t, qint64 level, double childrenSlices) {
    if (Axis::keepsPlacements) {
        t->measuredColumnHeight = t->collapsed() ? -1 : childrenSlices;
        if (!t->containedElements().isEmpty())
            m_plainBoxes = false;
    }
    const QRectF box = extendedBox(t);
    double own = Axis::cross(box.size()) + Axis::ownSlicePadding;
    if (Axis::baselines && isUnderlined(t))
        own += pathOf(t).leadOutWidth;
    double slice = qMax(childrenSlices, own);
    if (t->childCount() > 1)
        slice += Axis::manyChildrenPadding;
    if (t->showHull())
        slice += 6;
    if (level == 2 && childrenSlices > 0)
        slice += 3;
    if (level == 1)
        slice += 20;
    t->measuredSize = Axis::size(Axis::main(box.size()), Axis::keepsPlacements ? onSliceGrid(slice) : slice);
}

template <class Axis>
void StrictTreeLayouter<Axis>::layoutCentralTheme(MindMapNode *theme, double x, double y,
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

    // The first k children go to the first side, the others to the second.
    const double total = calcBranchSlices(theme, -1);
    qsizetype k = n;
    switch (theme->layoutDirection()) {
    case Axis::firstSide:
        break;
    case Axis::secondSide:
        k = 0;
        break;
    case DirectionManual:
        for (qsizetype i = 0; i < n; ++i) {
            const double child = Axis::main(theme->childAtIndex(i)->location());
            const double centre = Axis::main(theme->location());
            if (Axis::firstSideForward ? child < centre : child > centre) {
                k = i;
                break;
            }
        }
        break;
    default: {
        double sum = 0;
        for (qsizetype i = 0; i < n; ++i) {
            sum += Axis::cross(theme->childAtIndex(i)->measuredSize);
            if (sum >= total / 2) {
                k = i + 1;
                break;
            }
        }
        const double before = calcBranchSlices(theme, k - 1);
        const double upTo = calcBranchSlices(theme, k);
        if (std::abs(2 * before - total) < std::abs(2 * upTo - total))
            --k;
        break;
    }
    }
    const double first = calcBranchSlices(theme, k);
    const double second = total - first;

    const double mainAt = Axis::main(QPointF(x, y));
    double crossAt = Axis::cross(QPointF(x, y));
    if (positionTheme) {
        const double forwardSlices = Axis::firstSideForward ? first : second;
        const double backwardSlices = Axis::firstSideForward ? second : first;
        const double block = qMax(qMax(forwardSlices, backwardSlices), Axis::cross(box.size()));
        crossAt += block / 2;
        const QPointF centre = Axis::point(mainAt, crossAt);
        placeBoxCenter(theme, extendedBox(theme), centre.x(), centre.y());
        Axis::setCross(theme->measuredSize, block);
    } else {
        theme->measuredSize = theme->bounds().size();
    }
    const bool fromCentre = Axis::themeLinesFromCentre && !connectCTAtEgdes() &&
                            borderStyleOf(theme) != BorderNone && !theme->parent();
    layoutThemeSide(theme, 0, k, first, mainAt, crossAt, Axis::firstSideForward, fromCentre);
    layoutThemeSide(theme, k, n, second, mainAt, crossAt, !Axis::firstSideForward, fromCentre);
    if (Axis::keepsPlacements)
        measureExtent(theme);
}

template <class Axis>
void StrictTreeLayouter<Axis>::layoutThemeSide(MindMapNode *theme, qsizetype from, qsizetype to,
                                               double sideSlices, double mainAt, double crossAt, bool forward,
                                               bool fromCentre) {
    const double half = Axis::main(theme->measuredSize) / 2;
    const QRectF bounds = theme->bounds();
    const double inset = theme->borderInset();
    const double edge = forward ? Axis::mainEnd(bounds) - inset : Axis::mainStart(bounds) + inset;
    const QPointF start = fromCentre ? theme->location() : Axis::point(edge, Axis::cross(theme->location()));
    theme->connectionPoint = start;
    pathOf(theme).leadOutPoint = start;
    const double margin = forward ? mainAt + half + Axis::gap : mainAt - (half + Axis::gap);
    double top = crossAt - sideSlices / 2;
    for (qsizetype i = from; i < to; ++i) {
        MindMapNode *child = theme->childAtIndex(i);
        const double slice = Axis::cross(child->measuredSize);
        layoutNode(child, margin, top + slice / 2, forward);
        top += slice;
    }
}

// Places the branch in the order a depth-first recursion would, keeping the columns being placed on
// a stack of their own: a chain of topics may be deeper than a thread's stack could follow.
template <class Axis>
void StrictTreeLayouter<Axis>::layoutNode(MindMapNode *node, double margin, double cross, bool forward) {
    placeTopic(node, margin, cross, forward);
    placeColumns();
}

template <class Axis>
void StrictTreeLayouter<Axis>::openColumn(MindMapNode *node, double margin, double cross, bool forward,
                                          bool measureAfter) {
    // The sum the measure made, in the same order, unless it made none.
    const double column = Axis::keepsPlacements && node->measuredColumnHeight >= 0
                              ? node->measuredColumnHeight
                              : calcBranchSlices(node, -1);
    m_columns.push_back({node, margin, cross - column / 2, 0, forward, measureAfter});
}

template <class Axis> void StrictTreeLayouter<Axis>::placeColumns() {
    while (!m_columns.empty()) {
        Column &c = m_columns.back();
        if (c.next == c.node->childCount()) {
            MindMapNode *placed = c.node;
            const bool measure = c.measureAfter;
            m_columns.pop_back();
            if (measure)
                measureExtent(placed);
            continue;
        }
        MindMapNode *child = c.node->childAtIndex(c.next++);
        const double slice = Axis::cross(child->measuredSize);
        const double childCross = c.top + slice / 2;
        c.top += slice;
        placeTopic(child, c.margin, childCross, c.forward); // may move `c`
    }
}

template <class Axis>
void StrictTreeLayouter<Axis>::placeTopic(MindMapNode *node, double margin, double cross, bool forward) {
    MindMapNode::StrictPlacementInputs fresh;
    MindMapNode::StrictPlacementInputs &in = Axis::keepsPlacements ? node->strictPlacementInputs : fresh;
    // A topic measured before, without free texts or pictures: its box is its bounds and its
    // styles are as when it was placed last.
    if (Axis::keepsPlacements && m_inputsKept && in.valid && node->containedElements().isEmpty() &&
        !isRemeasured(node)) {
        if (m_movesBranches && node->measuredExactBranch) {
            placeMovedBranch(node, margin, cross, forward, in);
            return;
        }
        placeNode(node, margin, cross, forward, in, node->bounds());
        return;
    }
    const RelationStyle *style = node->parentRelation()->style();
    in.inset = node->borderInset();
    in.pathStyle = qint8(style->relationPathStyle());
    in.lineStyle = qint8(style->lineStyle());
    in.underlined = Axis::baselines && isUnderlined(node);
    in.valid = true;
    placeNode(node, margin, cross, forward, in, extendedBox(node));
}

template <class Axis> bool StrictTreeLayouter<Axis>::isRemeasured(const MindMapNode *node) const {
    return std::binary_search(m_remeasured.cbegin(), m_remeasured.cend(), node);
}

template <class Axis>
void StrictTreeLayouter<Axis>::placeOwnBox(MindMapNode *node, double margin, double cross, bool forward,
                                           const MindMapNode::StrictPlacementInputs &in, const QRectF &box) {
    const double s = forward ? 1 : -1;
    const QPointF centre = Axis::point(margin + s * Axis::main(node->measuredSize) / 2, cross);
    if (Axis::keepsPlacements && node->containedElements().isEmpty() &&
        m_mindMap->autoNumberStyle() != AutoNumberBelow)
        node->setLocation(centre); // the box is centred
    else
        placeBoxCenter(node, box, centre.x(), centre.y());

    const QPointF p = node->parent()->connectionPoint;
    ParentRelation *relation = node->parentRelation();
    RelationPath &path = relation->relationPath();
    const double inset = in.inset;
    double endMain = margin + s * inset;
    double endCross = Axis::cross(node->location());
    const bool underline = in.underlined;
    if (underline) {
        endCross = Axis::cross(node->location()) + Axis::cross(node->size()) / 2 + path.leadOutWidth / 2;
        if (!node->isVisible())
            endCross = (endCross + Axis::cross(node->location())) / 2;
    }
    if (relation->hasCustomPath())
        relation->setHasCustomPath(false);

    const bool hidden = node->isHidden();
    const double hiddenShift = hidden ? 8 * s : 0;
    const QPointF end = Axis::point(endMain + hiddenShift, endCross);
    const RelationPathStyle pathStyle = RelationPathStyle(in.pathStyle);
    switch (pathStyle) {
    case PathOrtho:
    case PathRounded: {
        const double bend = endMain - Axis::bendOffset * s;
        path.setOrthogonalPoints(p, Axis::point(bend, Axis::cross(p)), Axis::point(bend, endCross), end,
                                 pathStyle == PathRounded);
        break;
    }
    case PathBezier:
        path.setBezierP0(p, Axis::point(Axis::main(p) + Axis::curveReach * s, Axis::cross(p)),
                         Axis::point(endMain - Axis::curveReach * s, endCross), end);
        break;
    case PathStraight:
        path.setStraightLine(p, end);
        break;
    default:
        break;
    }
    endMain += hiddenShift;

    QPointF leadOut;
    if (!hidden) {
        leadOut = Axis::point(Axis::main(node->location()), endCross);
        if (underline || (node->childCount() > 0 && !node->collapsed()))
            Axis::mainRef(leadOut) += s * (Axis::main(node->size()) / 2 - inset);
        path.hasLeadOut = true;
    } else {
        leadOut = Axis::point(endMain, endCross);
        path.hasLeadOut = false;
    }
    node->connectionPoint = leadOut;
    path.leadOutPoint = leadOut;
    path.setHasLeadIn(false);
    path.layoutDirection = forward ? Axis::forwardPath : Axis::backwardPath;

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

template <class Axis>
void StrictTreeLayouter<Axis>::placeNode(MindMapNode *node, double margin, double cross, bool forward,
                                         const MindMapNode::StrictPlacementInputs &in, const QRectF &box) {
    placeOwnBox(node, margin, cross, forward, in, box);
    if (node->childCount() > 0) {
        // The branch's extent is measured once its children are placed.
        const double s = forward ? 1 : -1;
        openColumn(node, margin + s * (Axis::main(node->measuredSize) + Axis::gap), cross, forward,
                   Axis::keepsPlacements);
        return;
    }
    if (Axis::keepsPlacements)
        measureExtent(node);
}

// Only an axis that keeps placements moves branches whole: the horizontal one, along y.
template <class Axis>
void StrictTreeLayouter<Axis>::placeMovedBranch(MindMapNode *node, double margin, double cross, bool forward,
                                                const MindMapNode::StrictPlacementInputs &in) {
    const QPointF before = node->location();
    placeOwnBox(node, margin, cross, forward, in, node->bounds());
    if (node->childCount() == 0) {
        measureExtent(node);
        return;
    }
    if (node->location().x() != before.x()) {
        // Another column: the branch is placed afresh.
        const double s = forward ? 1 : -1;
        openColumn(node, margin + s * (node->measuredSize.width() + Axis::gap), cross, forward, true);
        return;
    }
    // Every place below moves by the topic's own step, to the bit: the step and the places are
    // exact sums of the same measures. So do the lines hanging on them and the branch extents.
    const double dy = node->location().y() - before.y();
    if (dy != 0) {
        ++s_branchesMovedWhole;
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

template <class Axis> void StrictTreeLayouter<Axis>::measureExtent(MindMapNode *node) {
    if (!node->containedElements().isEmpty() ||
        (node->parent() && !node->parentRelation()->containedElements().isEmpty()))
        m_extentsContained = true;
    m_extentsAnyBorder = m_extentsAnyBorder || node->showHull();
    node->setBranchPaintBounds(BranchPaintExtents::branchExtent(m_mindMap, node));
    // Whether the branch was placed from exact measures alone, children (placed before) included.
    // (A theme's own measure is its box; its children's column is what counts.)
    bool exact = onExactGrid(node->measuredColumnHeight) &&
                 (!node->parent() || onExactGrid(Axis::cross(node->measuredSize))) &&
                 paintedFromPlaceAlone(node);
    for (qsizetype i = 0; exact && i < node->childCount(); ++i)
        exact = node->children().at(i)->measuredExactBranch;
    // Hidden and collapsed topics place their children from a sum made then.
    if (exact && node->measuredColumnHeight < 0 && node->childCount() > 0)
        exact = onExactGrid(calcBranchSlices(node, -1));
    node->measuredExactBranch = exact;
}

template <class Axis>
void StrictTreeLayouter<Axis>::layoutChildren(MindMapNode *node, double margin, double cross, bool forward) {
    openColumn(node, margin, cross, forward, false);
    placeColumns();
}

template <class Axis> bool StrictTreeLayouter<Axis>::measureListedTopics(MindMapNode *root) {
    // Measures depend on places only through free texts, pictures and badges below a topic.
    if (!m_mindMap->layoutMeasuresKept() || !root->measuredPlainBranch ||
        m_mindMap->autoNumberStyle() == AutoNumberBelow)
        return false;
    struct Due {
        qint64 depth;
        MindMapNode *node;
    };
    QList<Due> due;
    for (const std::weak_ptr<MindMapElement> &weak : m_mindMap->topicsRemeasuredAtLayout()) {
        const MindMapElementPtr element = weak.lock();
        auto *listed = static_cast<MindMapNode *>(element.get());
        if (!listed || listed->mindMap() != m_mindMap)
            continue;
        qint64 depth = 0;
        MindMapNode *up = listed;
        while (up && up != root) {
            up = up->parent();
            ++depth;
        }
        if (!up)
            continue; // in another branch
        // A listed topic with children (one a branch left, or a leaf that got children listed in
        // turn) is measured from their measures, kept or measured before it.
        if (!listed->containedElements().isEmpty())
            return false;
        // A hidden or collapsed topic on the way measures its children no more.
        for (MindMapNode *n = listed; n != root; n = n->parent())
            if (!n->isVisible() || n->parent()->collapsed() || !n->parent()->isVisible())
                return false;
        qint64 d = depth;
        for (MindMapNode *n = listed; n != root; n = n->parent())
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
                                (t == root || onExactGrid(Axis::cross(t->measuredSize)));
        }
    }
    return m_plainBoxes;
}

template <class Axis> void StrictTreeLayouter<Axis>::doLayoutBranch(MindMapNode *node) {
    if (!m_mindMap || !node)
        return;
    m_mindMap->beginUpdate();
    if (Axis::keepsPlacements) {
        // The places the last layout gave are exact sums when the whole tree's measures were exact.
        const bool placedExactly = node->measuredExactBranch;
        m_remeasuredExact = true;
        m_inputsKept = measureListedTopics(node);
        // A tree whose places are all where the last layout left them, exact sums of its measures
        // before and now (the theme itself stays), may move whole branches by the step their place
        // changes.
        m_movesBranches = m_inputsKept && placedExactly && m_remeasuredExact && !node->parent() &&
                          m_mindMap->laidOutPlacesKept() &&
                          m_mindMap->connectionStyle() == ConnectionCentered &&
                          onExactGrid(Axis::cross(node->location()));
    }
    if (!m_inputsKept) {
        if (Axis::keepsPlacements)
            m_plainBoxes = m_mindMap->autoNumberStyle() != AutoNumberBelow;
        measureNode(node, node->nodeLevel());
        if (Axis::keepsPlacements)
            node->measuredPlainBranch = m_plainBoxes;
    }
    MindMapNode *parent = node->parent();
    if (parent && node->layoutDirection() != DirectionManual) {
        // A branch root's children stand on its side of its parent, or the side its direction names.
        double s;
        if (node->layoutDirection() == (Axis::firstSideForward ? Axis::firstSide : Axis::secondSide))
            s = 1;
        else if (node->layoutDirection() == (Axis::firstSideForward ? Axis::secondSide : Axis::firstSide))
            s = -1;
        else
            s = Axis::main(node->location()) < Axis::main(parent->location()) ? -1 : 1;
        const double half = Axis::main(node->size()) / 2;
        const double margin = Axis::main(node->location()) + s * (half + Axis::gap);
        const double startCross = Axis::baselines && isUnderlined(node)
                                      ? node->bounds().bottom() + pathOf(node).leadOutWidth / 2
                                      : Axis::cross(node->location());
        const QPointF start =
            Axis::point(Axis::main(node->location()) + s * (half - node->borderInset()), startCross);
        node->connectionPoint = start;
        pathOf(node).leadOutPoint = start;
        layoutChildren(node, margin, Axis::cross(node->location()), s > 0);
    } else {
        m_extentsAnyBorder = false;
        m_extentsContained = false;
        layoutCentralTheme(node, node->location().x(), node->location().y(), false);
        // Every topic of the theme's tree was placed and its extent measured.
        if (Axis::keepsPlacements && !node->parent() && node->childCount() > 0 && !m_extentsContained)
            m_mindMap->noteThemeExtentsLaidOut(m_extentsAnyBorder);
    }
    m_inputsKept = false;
    m_movesBranches = false;
    m_remeasured.clear();
    m_mindMap->endUpdate();
}

template class StrictTreeLayouter<HorizontalTreeAxis>;
template class StrictTreeLayouter<VerticalTreeAxis>;

} // namespace quorvix
