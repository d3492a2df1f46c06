/*
 * Finds where a dragged topic would be re-inserted and records the place in the map's rearrange
 * marker. The static entry point builds a short-lived tester for the root's layout mode. Its
 * markerHitTest walks the branch, usually through firstHitInBranch, and compares the pointer with
 * bands built from the children's bounds. The first band hit fills the marker, and the member
 * hitTestRearrangeMarker then decides whether it is shown. Branch boxes kept by the viewer let the
 * walk skip distant branches; they are synchronised with the map before each lookup.
 */
#include "canvas/rearrange_marker_hit_tester.h"

#include "canvas/mind_map_viewer.h"

#include "layout/strict_node_layouter.h"
#include "model/mind_map.h"
#include "model/mind_map_node.h"

#include <array>

namespace quorvix {

namespace {

// A missing child gives an empty rectangle. The band checkBand builds from it has no width or no
// height, so contains() refuses it and a bad index ends as a miss.
QRectF childBounds(MindMapNode *node, qint64 index) {
    if (!node || index < 0 || index >= node->childCount())
        return QRectF();
    return node->childAtIndex(index)->bounds();
}

MindMapNode *childAt(MindMapNode *node, qint64 index) {
    return node && index >= 0 && index < node->childCount() ? node->childAtIndex(index) : nullptr;
}

// A topic counts as part of its own branch, since the climb starts at the node itself.
bool inBranchOf(MindMapNode *node, MindMapNode *top) {
    for (MindMapNode *n = node; n; n = n->parent())
        if (n == top)
            return true;
    return false;
}

bool testable(MindMapNode *node) {
    return node && node->isVisible() && node->childCount() > 0 && !node->collapsed();
}

} // namespace

// ---- branch boxes -------------------------------------------------------------------------------

void RearrangeBranchBoxes::clear() {
    m_map = nullptr;
    m_built = false;
    m_boxes.clear();
}

bool RearrangeBranchBoxes::mayHit(MindMap *map, const MindMapNode *node, const QPointF &point) {
    // Synchronise before the lookup, or a topic moved in this drag could lie outside an old box
    // and its branch be wrongly skipped.
    sync(map);
    const auto box = m_boxes.constFind(node);
    if (box == m_boxes.constEnd())
        return true; // not known: test it
    // A box starting at x = 100 still accepts a pointer at x = 40 but not at x = 30. End bands
    // reach 14 beyond a child and side gap bands 38, so both fit in the margin of 64; a wider band
    // would need a larger BandReach.
    return box->adjusted(-BandReach, -BandReach, BandReach, BandReach).contains(point);
}

void RearrangeBranchBoxes::sync(MindMap *map) {
    const QList<std::weak_ptr<MindMapElement>> &moved = map->movedTopics();
    // A moved list shorter than the count already handled has been started again, so that count no
    // longer points at the right entries and the boxes are built anew. Otherwise only new entries
    // are handled: with 5 seen and 8 listed, entries 5, 6 and 7.
    if (!m_built || map != m_map || m_structure != map->structureGeneration() || moved.size() < m_movedSeen) {
        build(map);
        return;
    }
    // Grow the boxes of each moved topic's ancestors by where it is now.
    for (; m_movedSeen < moved.size(); ++m_movedSeen) {
        const std::shared_ptr<MindMapElement> element = moved.at(m_movedSeen).lock();
        // The list holds weak pointers, so a topic deleted since its move is skipped. The locked
        // pointer keeps a living one alive while its ancestors are updated.
        if (!element || element->elementType() != ElementTypeNode)
            continue;
        auto *topic = static_cast<MindMapNode *>(element.get());
        const QRectF bounds = topic->bounds();
        // Starts at the parent because a topic's own box covers only what lies below it. An
        // ancestor without a box gets an empty one from the lookup, which then takes the moved
        // bounds as they are.
        for (const MindMapNode *above = topic->parent(); above; above = above->parent()) {
            QRectF &box = m_boxes[above];
            box = box.isNull() ? bounds : box.united(bounds);
        }
    }
}

void RearrangeBranchBoxes::build(MindMap *map) {
    m_boxes.clear();
    m_map = map;
    m_structure = map->structureGeneration();
    // Moves listed so far already show in the bounds about to be collected, so only later ones
    // need handling.
    m_movedSeen = map->movedTopics().size();
    m_built = true;
    for (const MindMapNodePtr &theme : map->centralThemes())
        collect(theme.get());
}

// The box of the topic's branch below it, united with the topic's own bounds for its parent.
QRectF RearrangeBranchBoxes::collect(MindMapNode *node) {
    QRectF below;
    for (const MindMapNodePtr &child : node->children()) {
        const QRectF r = collect(child.get());
        below = below.isNull() ? r : below.united(r);
    }
    // A childless topic gets no box, only its bounds passed up. Children spanning x 0 to 50 and 80
    // to 120 give their parent a box from 0 to 120.
    if (!below.isNull())
        m_boxes.insert(node, below);
    const QRectF own = node->bounds();
    return below.isNull() ? own : below.united(own);
}

// ---- base ---------------------------------------------------------------------------------------

RearrangeMarkerHitTester::RearrangeMarkerHitTester(MindMap *map, MindMapNode *layoutRoot)
    : m_mindMap(map), m_rearrangeMarker(map ? &map->rearrangeMarker() : nullptr), m_layoutRoot(layoutRoot) {}

void RearrangeMarkerHitTester::install() {
    // The lambda selects the static overload; the same name also stands for the member that runs a
    // single test.
    MindMap::setRearrangeMarkerHitTest(
        [](MindMap *map, MindMapNode *root, MindMapNode *dragged, const QList<MindMapNode *> &roots,
           const QPointF &point) { return hitTestRearrangeMarker(map, root, dragged, roots, point); });
}

bool RearrangeMarkerHitTester::hitTestRearrangeMarker(MindMap *map, MindMapNode *layoutRoot,
                                                      MindMapNode *draggedNode,
                                                      const QList<MindMapNode *> &rootNodes, const QPointF &point) {
    if (!map || !layoutRoot)
        return false;
    // The canvas showing the map keeps the branch boxes from one step of a drag to the next.
    auto *viewer = dynamic_cast<MindMapViewer *>(map->nodeEditor());
    RearrangeBranchBoxes *boxes = viewer ? &viewer->rearrangeBranchBoxes() : nullptr;
    // Each tester is a temporary that lives until its call returns. Taken as the base type, it
    // still reaches its own markerHitTest through the virtual call.
    auto run = [&](RearrangeMarkerHitTester &&tester) {
        tester.setBranchBoxes(boxes);
        return tester.hitTestRearrangeMarker(draggedNode, rootNodes, point);
    };
    switch (layoutRoot->layoutMode()) {
    case LayoutStrictHorizontal:
        return run(StrictHorizontalRearrangeHitTester(map, layoutRoot));
    case LayoutStrictVertical:
        return run(StrictVerticalRearrangeHitTester(map, layoutRoot));
    case LayoutList:
        return run(TreelistRearrangeHitTester(map, layoutRoot));
    case LayoutTopDown:
        return run(TopDownRearrangeHitTester(map, layoutRoot));
    case LayoutHLinear:
        return run(HorizontalLinearRearrangeHitTester(map, layoutRoot));
    default:
        return false;
    }
}

bool RearrangeMarkerHitTester::hitTestRearrangeMarker(MindMapNode *draggedNode,
                                                      const QList<MindMapNode *> &rootNodes, const QPointF &point) {
    if (!draggedNode || rootNodes.isEmpty() || !m_rearrangeMarker)
        return false;
    m_atPoint = point;
    // A layout root that is itself being dragged cannot take the topic back as a child.
    if (rootNodes.contains(m_layoutRoot))
        return false;
    MindMapNode *hit = markerHitTest(m_layoutRoot, draggedNode);
    if (!hit)
        return false;
    MindMapNode *ref = m_rearrangeMarker->refNode();
    bool valid = ref != nullptr;
    // Every dragged root must accept the marked parent. If one refuses, the marker is hidden but
    // the answer stays true: the point is claimed although no place is shown.
    for (MindMapNode *root : rootNodes)
        if (!root->isValidParentNode(ref)) {
            valid = false;
            break;
        }
    m_rearrangeMarker->setVisible(valid);
    return true;
}

template <typename BandsOf>
MindMapNode *RearrangeMarkerHitTester::firstHitInBranch(MindMapNode *node, BandsOf bandsOf) {
    // Checked before the children, so a topic that fails here costs no visit to anything below it.
    if (!testable(node) || outOfReach(node))
        return nullptr;
    // Children go first, so where the bands of a topic and of a deeper one overlap, the deeper one
    // wins.
    for (const MindMapNodePtr &child : node->children())
        if (MindMapNode *hit = firstHitInBranch(child.get(), bandsOf))
            return hit;
    return bandsOf(node);
}

// The base tester has no bands and so claims no point; the layouts override this.
MindMapNode *RearrangeMarkerHitTester::markerHitTest(MindMapNode *, MindMapNode *) {
    return nullptr;
}

bool RearrangeMarkerHitTester::contains(const QRectF &r, const QPointF &p) {
    // Overlapping children produce a gap of negative size. QRectF's own contains() would normalise
    // it and could report a hit, so it is refused here.
    if (r.width() <= 0 || r.height() <= 0)
        return false;
    // A band from 0 to 16 holds 0 but not 16, so two bands sharing an edge never both claim a
    // point on it.
    return p.x() >= r.left() && p.x() < r.right() && p.y() >= r.top() && p.y() < r.bottom();
}

void RearrangeMarkerHitTester::mark(const QRectF &band, MindMapNode *node, qint64 index, int info, bool horizontal) {
    m_rearrangeMarker->setBounds(band);
    m_rearrangeMarker->setInfo(info);
    m_rearrangeMarker->setRefNode(node);
    m_rearrangeMarker->setIndex(index);
    m_rearrangeMarker->setHorizontal(horizontal);
}

MindMapNode *RearrangeMarkerHitTester::checkBand(MindMapNode *node, qint64 index, double m, BandSide side) {
    // For a child at y = 100 with height 30 and a band of 16, Above covers 86 to 102 and Below 128
    // to 144: 2 inside the child and 14 outside. The info is 1 on the near sides (Above, ToLeft)
    // and 3 on the far ones.
    const QRectF c = childBounds(node, index);
    QRectF band;
    int info = 1;
    bool horizontal = true;
    switch (side) {
    case Above:
        band = QRectF(c.x(), c.y() + 2 - m, c.width(), m);
        break;
    case Below:
        band = QRectF(c.x(), c.y() + c.height() - 2, c.width(), m);
        info = 3;
        break;
    case ToLeft:
        band = QRectF(c.x() + 2 - m, c.y(), m, c.height());
        horizontal = false;
        break;
    default:
        band = QRectF(c.x() + c.width() - 2, c.y(), m, c.height());
        info = 3;
        horizontal = false;
        break;
    }
    if (!contains(band, m_atPoint))
        return nullptr;
    mark(band, node, index, info, horizontal);
    return childAt(node, index);
}

// The gap between child i and child i - 1: across the pair's whole width (a
// column) or height (a row), and along the stacking axis from the earlier
// child's far edge to the later one's near edge (swapped when reverted).
MindMapNode *RearrangeMarkerHitTester::checkInbetween(MindMapNode *node, qint64 first, qint64 last, bool column) {
    // The loop reads child i - 1, so first must be at least 1. An empty range, such as 1 to 0 for
    // a single child, is simply a miss.
    if (!node || first < 1 || last < first)
        return nullptr;
    last = std::min<qint64>(last, node->childCount() - 1);
    for (qint64 i = last; i >= first; --i) {
        MindMapNode *a = node->childAtIndex(i);
        MindMapNode *b = node->childAtIndex(i - 1);
        // A gap touching a selected topic is not offered: with children 0, 1 and 2 and child 1
        // selected, both gaps are passed over.
        if (a->isSelected() || b->isSelected())
            continue;
        const QRectF ra = a->bounds(), rb = b->bounds();
        QRectF gap;
        if (column) {
            const double left = std::min(ra.left(), rb.left()), right = std::max(ra.right(), rb.right());
            // With the earlier child at y 0 to 20 and the later at 50 to 70, the gap is 20 to 50.
            // When reverted, the later child is the upper one, and without the swap the height
            // would come out negative.
            const double top = m_verticalReverted ? ra.bottom() : rb.bottom();
            const double bottom = m_verticalReverted ? rb.top() : ra.top();
            gap = QRectF(left, top, right - left, bottom - top);
        } else {
            const double top = std::min(ra.top(), rb.top()), bottom = std::max(ra.bottom(), rb.bottom());
            const double left = m_horizontalReverted ? ra.right() : rb.right();
            const double right = m_horizontalReverted ? rb.left() : ra.left();
            gap = QRectF(left, top, right - left, bottom - top);
        }
        if (contains(gap, m_atPoint)) {
            // The index is that of the later child, and info 0 sets a gap apart from the end
            // bands.
            mark(gap, node, i, 0, column);
            return a;
        }
    }
    return nullptr;
}

// ---- strict horizontal and vertical ------------------------------------------------------------

MindMapNode *StrictHorizontalRearrangeHitTester::markerHitTest(MindMapNode *node, MindMapNode *draggedNode) {
    // The manual check must come last: it never compares its band with the pointer, so tried first
    // it would hide the ordinary bands.
    if (MindMapNode *hit = firstHitInBranch(node, [this](MindMapNode *topic) { return topicBands(topic); }))
        return hit;
    return checkManualRearrange(node, draggedNode);
}

MindMapNode *StrictHorizontalRearrangeHitTester::topicBands(MindMapNode *node) {
    const qint64 last = node->childCount() - 1;
    // A topic without a parent, or one laid out by hand, may have children on both sides, where a
    // plain run over the gaps would pair children across the topic.
    MindMapNode *hit = !node->parent() || node->layoutDirection() == DirectionManual ? checkMainBranches(node)
                                                                                      : gaps(node, 1, last);
    if (hit)
        return hit;
    if ((hit = startBand(node, 0, EndBandSize)))
        return hit;
    return endBand(node, last, EndBandSize);
}

bool StrictHorizontalRearrangeHitTester::onSecondSide(MindMapNode *child, MindMapNode *root) const {
    // A child level with its root counts as being on the first side.
    return child->location().x() < root->location().x();
}

bool StrictVerticalRearrangeHitTester::onSecondSide(MindMapNode *child, MindMapNode *root) const {
    return child->location().y() > root->location().y();
}

MindMapNode *StrictHorizontalRearrangeHitTester::checkMainBranches(MindMapNode *node) {
    const qint64 last = node->childCount() - 1;
    // k becomes the first unselected child on the second side. With two children right of the root
    // and then two left, k is 2: gaps 1 and 3 are tested, and the false gap between children 1 and
    // 2 is left out.
    qint64 k = -1;
    for (qint64 i = 0; i <= last; ++i) {
        MindMapNode *child = node->childAtIndex(i);
        if (!child->isSelected() && onSecondSide(child, node)) {
            k = i;
            break;
        }
    }
    if (k < 0)
        return gaps(node, 1, last);
    if (k > 0)
        if (MindMapNode *hit = gaps(node, 1, k - 1))
            return hit;
    MindMapNode *hit = gaps(node, k + 1, last);
    if (k == 0 || hit)
        return hit;
    // The end of the first side and the start of the second are the same place in the child order,
    // so both bands are tried, wider than the usual end bands.
    hit = endBand(node, k - 1, SideGapBandSize);
    if (!hit)
        hit = startBand(node, k, SideGapBandSize);
    if (hit) {
        // checkBand left index k - 1 with info 3, or index k with info 1. Both are rewritten to
        // index k with info 0, as for a gap.
        m_rearrangeMarker->setInfo(0);
        m_rearrangeMarker->setIndex(k);
    }
    return hit;
}

// The root whose branches the dragged topic is placed around by hand, when `node` is in its tree.
MindMapNode *StrictHorizontalRearrangeHitTester::manualRearrangeParent(MindMapNode *node,
                                                                       MindMapNode *draggedNode) const {
    MindMapNode *parent = draggedNode ? draggedNode->parent() : nullptr;
    // Manual placing applies only to a direct child of the layout root, and only while that root's
    // direction is manual.
    if (!parent || parent != m_layoutRoot || parent->layoutDirection() != DirectionManual || !node)
        return nullptr;
    if (!inBranchOf(node, parent))
        return nullptr;
    return parent;
}

MindMapNode *StrictHorizontalRearrangeHitTester::checkManualRearrange(MindMapNode *node, MindMapNode *draggedNode) {
    MindMapNode *parent = manualRearrangeParent(node, draggedNode);
    if (!parent)
        return nullptr;
    QRectF band = parent->bounds();
    // The side follows where the dragged topic stands, not the pointer. For a parent whose right
    // edge is at 200 the right band is 200 to 250, with index 0; the left side, which also takes a
    // tie, uses the last index.
    if (draggedNode->location().x() > parent->location().x()) {
        band = QRectF(band.right(), band.y(), ManualBandSize, band.height());
        mark(band, parent, 0, 6, true);
    } else {
        band = QRectF(band.left() - ManualBandSize, band.y(), ManualBandSize, band.height());
        mark(band, parent, node->childCount() - 1, 5, true);
    }
    return parent;
}

MindMapNode *StrictVerticalRearrangeHitTester::checkManualRearrange(MindMapNode *node, MindMapNode *draggedNode) {
    MindMapNode *parent = manualRearrangeParent(node, draggedNode);
    if (!parent)
        return nullptr;
    QRectF band = parent->bounds();
    // A tie goes to the upper band and index 0 here, while the horizontal tester sends it to the
    // last index.
    if (parent->location().y() >= draggedNode->location().y()) {
        band = QRectF(band.x(), band.y(), band.width(), ManualBandSize);
        mark(band, parent, 0, 6, false);
    } else {
        band = QRectF(band.x(), band.y() + band.height() - ManualBandSize, band.width(), ManualBandSize);
        mark(band, parent, node->childCount() - 1, 5, false);
    }
    return parent;
}

// ---- lists ------------------------------------------------------------------------------------------

TreelistRearrangeHitTester::TreelistRearrangeHitTester(MindMap *map, MindMapNode *layoutRoot)
    : RearrangeMarkerHitTester(map, layoutRoot) {
    // In an upward list child 0 is the lowest, so gaps and end bands must be read the other way
    // round.
    m_verticalReverted = layoutRoot && layoutRoot->layoutDirection() == DirectionTop;
}

// When the axis is reverted, the end bands tell the marker which end they stand for: 2 at the
// start side of the last child, 4 at the end side of the first.
MindMapNode *TreelistRearrangeHitTester::axisBands(MindMapNode *node, bool column) {
    const qint64 last = node->childCount() - 1;
    if (MindMapNode *hit = checkInbetween(node, 1, last, column))
        return hit;
    const BandSide start = column ? Above : ToLeft, end = column ? Below : ToRight;
    if (!(column ? m_verticalReverted : m_horizontalReverted)) {
        if (MindMapNode *hit = checkBand(node, 0, EndBandSize, start))
            return hit;
        return checkBand(node, last, EndBandSize, end);
    }
    struct EndBand {
        BandSide side;
        qint64 index;
        int info;
    };
    // With three children in a reverted column, the band above child 2 gives index 2 and info 2,
    // and the one below child 0 gives index 0 and info 4.
    const EndBand startOfLast{start, last, 2}, endOfFirst{end, 0, 4};
    // Each axis keeps the order it has always tried its two ends in.
    const std::array<EndBand, 2> order = column ? std::array{startOfLast, endOfFirst}
                                                : std::array{endOfFirst, startOfLast};
    for (const EndBand &band : order)
        if (MindMapNode *hit = checkBand(node, band.index, EndBandSize, band.side)) {
            // checkBand has just written 1 or 3, so the reverted value has to be set after the
            // hit.
            m_rearrangeMarker->setInfo(band.info);
            return hit;
        }
    return nullptr;
}

MindMapNode *TreelistRearrangeHitTester::markerHitTest(MindMapNode *node, MindMapNode *) {
    return firstHitInBranch(node, [this](MindMapNode *topic) { return listBands(topic); });
}

TopDownRearrangeHitTester::TopDownRearrangeHitTester(MindMap *map, MindMapNode *layoutRoot)
    : TreelistRearrangeHitTester(map, layoutRoot) {
    // Only the row axis depends on the flow; the list axis was set by the base constructor.
    m_horizontalReverted = layoutRoot && layoutRoot->layoutFlow() == FlowRtl;
}

MindMapNode *TopDownRearrangeHitTester::markerHitTest(MindMapNode *node, MindMapNode *) {
    return firstHitInBranch(node, [this](MindMapNode *topic) {
        // Only the root's children form a row. Deeper lists are tried before it because the walk
        // goes deepest first.
        return topic == m_layoutRoot ? rowBands(topic) : listBands(topic);
    });
}

HorizontalLinearRearrangeHitTester::HorizontalLinearRearrangeHitTester(MindMap *map, MindMapNode *layoutRoot)
    : TreelistRearrangeHitTester(map, layoutRoot) {
    // Clears what the base constructor took from the root's direction; topicBands sets it for each
    // topic instead.
    m_verticalReverted = false;
    m_horizontalReverted = layoutRoot && !StrictNodeLayouter::isHLinearLayoutLeftToRight(layoutRoot);
}

MindMapNode *HorizontalLinearRearrangeHitTester::markerHitTest(MindMapNode *node, MindMapNode *) {
    return firstHitInBranch(node, [this](MindMapNode *topic) { return topicBands(topic); });
}

MindMapNode *HorizontalLinearRearrangeHitTester::topicBands(MindMapNode *node) {
    if (node != m_layoutRoot) {
        // Set right before the list is tested, since neighbouring branches can grow opposite ways.
        // A value left over does not affect the root, whose row reads only the horizontal flag.
        m_verticalReverted = !StrictNodeLayouter::isHLinearLayoutTopDown(node);
        return listBands(node);
    }
    if (MindMapNode *hit = rowBands(node))
        return hit;
    // Where neighbouring branches overlap along the row their gap has no width and cannot be hit.
    // In this layout the bands beside each child still offer a place there.
    if (node->layoutDirection() != DirectionAlternatingCompact)
        return nullptr;
    const qint64 last = node->childCount() - 1;
    for (qint64 k = 0; k <= last; ++k) {
        if (MindMapNode *hit = checkBand(node, k, EndBandSize, ToLeft)) {
            m_rearrangeMarker->setInfo(0);
            return hit;
        }
        if (MindMapNode *hit = checkBand(node, k, EndBandSize, ToRight)) {
            // Right of the last branch there is no child to point at: the topic goes last.
            if (k < last) {
                // With three children, a hit right of child 1 becomes index 2 with info 0, while
                // one right of child 2 keeps index 2 and info 3 from checkBand.
                m_rearrangeMarker->setIndex(k + 1);
                m_rearrangeMarker->setInfo(0);
            }
            return hit;
        }
    }
    return nullptr;
}

} // namespace quorvix
