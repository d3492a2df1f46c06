#pragma once

#include <QHash>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QtGlobal>

namespace quorvix {

class MindMap;
class MindMapNode;
class RearrangeMarker;

// For each topic with children, a box that holds every topic below it, kept
// through a drag: built again when the map's structure changes, and only grown
// by the topics that moved since. The boxes may be larger than the branches
// but never smaller, so a branch whose box (with the widest band around it)
// misses the pointer cannot hold the band the pointer is in, and a test can
// pass it over without changing its answer.
class RearrangeBranchBoxes {
public:
    // The widest reach of a band beyond the children it is built from.
    static constexpr double BandReach = 64;
    bool mayHit(MindMap *map, const MindMapNode *node, const QPointF &point);
    void clear();

private:
    void sync(MindMap *map);
    void build(MindMap *map);
    QRectF collect(MindMapNode *node);

    MindMap *m_map = nullptr;
    quint64 m_structure = 0;
    qsizetype m_movedSeen = 0;
    bool m_built = false;
    QHash<const MindMapNode *, QRectF> m_boxes;
};

// Where a topic dragged over an automatically laid-out branch would be
// re-inserted: the bands around and between the children of the branch's
// topics, by the layout root's mode. A test fills the map's rearrange marker
// (band, parent, child index, how the index is meant) and answers whether the
// layout root claimed the point. One tester per test; the family is installed
// into the map with install().
class RearrangeMarkerHitTester {
public:
    RearrangeMarkerHitTester(MindMap *map, MindMapNode *layoutRoot);
    virtual ~RearrangeMarkerHitTester() = default;

    // Picks the tester by the root's layout mode (1 to 5; any other mode answers false).
    static bool hitTestRearrangeMarker(MindMap *map, MindMapNode *layoutRoot, MindMapNode *draggedNode,
                                       const QList<MindMapNode *> &rootNodes, const QPointF &point);
    // Makes the map's drags use these testers.
    static void install();

    bool hitTestRearrangeMarker(MindMapNode *draggedNode, const QList<MindMapNode *> &rootNodes,
                                const QPointF &point);
    // Lets the test pass over branches out of the pointer's reach (none: test them all).
    void setBranchBoxes(RearrangeBranchBoxes *boxes) { m_boxes = boxes; }
    // The child the marker points at, or none when no band of the branch below `node` is hit.
    virtual MindMapNode *markerHitTest(MindMapNode *node, MindMapNode *draggedNode);

    // The band sizes of the end bands, the bands between the two sides of a
    // root, and the manual side bands.
    static constexpr double EndBandSize = 16;
    static constexpr double SideGapBandSize = 40;
    static constexpr double ManualBandSize = 50;

protected:
    enum BandSide { Above, Below, ToLeft, ToRight };
    // The band of size m above, below, left or right of child `index`, overlapping it by 2.
    MindMapNode *checkBand(MindMapNode *node, qint64 index, double size, BandSide side);
    // The gaps between children first ... last and their predecessors, the last gap first:
    // one above the other (a column) or side by side (a row).
    MindMapNode *checkInbetween(MindMapNode *node, qint64 first, qint64 last, bool column);
    // Left and top edges in, right and bottom out; an empty rectangle holds nothing.
    static bool contains(const QRectF &rect, const QPointF &point);
    void mark(const QRectF &band, MindMapNode *node, qint64 index, int info, bool horizontal);
    // No band of the branch below the topic can be at the pointer.
    bool outOfReach(const MindMapNode *node) const {
        return m_boxes && !m_boxes->mayHit(m_mindMap, node, m_atPoint);
    }
    // The first hit bandsOf answers in the branch below `node`, the deepest topics tried first; a
    // hidden, collapsed or childless topic and one out of reach are passed over with their branches.
    template <typename BandsOf> MindMapNode *firstHitInBranch(MindMapNode *node, BandsOf bandsOf);

    MindMap *m_mindMap;
    RearrangeMarker *m_rearrangeMarker;
    MindMapNode *m_layoutRoot;
    QPointF m_atPoint;
    bool m_horizontalReverted = false;
    bool m_verticalReverted = false;
    RearrangeBranchBoxes *m_boxes = nullptr;
};

// Mode 1: children in columns beside their topic; the root's main branches on both sides.
class StrictHorizontalRearrangeHitTester : public RearrangeMarkerHitTester {
public:
    using RearrangeMarkerHitTester::RearrangeMarkerHitTester;
    MindMapNode *markerHitTest(MindMapNode *node, MindMapNode *draggedNode) override;

protected:
    virtual MindMapNode *checkMainBranches(MindMapNode *node);
    // The bands of one topic's children, its branch below already tried.
    MindMapNode *topicBands(MindMapNode *node);
    virtual MindMapNode *checkManualRearrange(MindMapNode *node, MindMapNode *draggedNode);
    MindMapNode *manualRearrangeParent(MindMapNode *node, MindMapNode *draggedNode) const;
    // The axis of the topic's children.
    virtual MindMapNode *gaps(MindMapNode *node, qint64 first, qint64 last) {
        return checkInbetween(node, first, last, true);
    }
    virtual MindMapNode *startBand(MindMapNode *node, qint64 index, double size) { return checkBand(node, index, size, Above); }
    virtual MindMapNode *endBand(MindMapNode *node, qint64 index, double size) { return checkBand(node, index, size, Below); }
    // Whether a child stands on the second side of its root (left, or below).
    virtual bool onSecondSide(MindMapNode *child, MindMapNode *root) const;
};

// Mode 2: the same with rows in place of columns.
class StrictVerticalRearrangeHitTester : public StrictHorizontalRearrangeHitTester {
public:
    using StrictHorizontalRearrangeHitTester::StrictHorizontalRearrangeHitTester;

protected:
    MindMapNode *checkManualRearrange(MindMapNode *node, MindMapNode *draggedNode) override;
    MindMapNode *gaps(MindMapNode *node, qint64 first, qint64 last) override {
        return checkInbetween(node, first, last, false);
    }
    MindMapNode *startBand(MindMapNode *node, qint64 index, double size) override {
        return checkBand(node, index, size, ToLeft);
    }
    MindMapNode *endBand(MindMapNode *node, qint64 index, double size) override {
        return checkBand(node, index, size, ToRight);
    }
    bool onSecondSide(MindMapNode *child, MindMapNode *root) const override;
};

// Mode 3: an indented list; reversed when it grows upward.
class TreelistRearrangeHitTester : public RearrangeMarkerHitTester {
public:
    TreelistRearrangeHitTester(MindMap *map, MindMapNode *layoutRoot);
    MindMapNode *markerHitTest(MindMapNode *node, MindMapNode *draggedNode) override;

protected:
    // The gaps and end bands of a topic's children along one axis.
    MindMapNode *axisBands(MindMapNode *node, bool column);
    MindMapNode *listBands(MindMapNode *node) { return axisBands(node, true); }
    MindMapNode *rowBands(MindMapNode *node) { return axisBands(node, false); }
};

// Mode 4: the root's children in a row, deeper topics as lists.
class TopDownRearrangeHitTester : public TreelistRearrangeHitTester {
public:
    TopDownRearrangeHitTester(MindMap *map, MindMapNode *layoutRoot);
    MindMapNode *markerHitTest(MindMapNode *node, MindMapNode *draggedNode) override;
};

// Mode 5: the root's children in a row, each branch a list up or down.
class HorizontalLinearRearrangeHitTester : public TreelistRearrangeHitTester {
public:
    HorizontalLinearRearrangeHitTester(MindMap *map, MindMapNode *layoutRoot);
    MindMapNode *markerHitTest(MindMapNode *node, MindMapNode *draggedNode) override;

private:
    // The row of the root's branches, or the list of a deeper topic, up or down as its branch grows.
    MindMapNode *topicBands(MindMapNode *node);
};

} // namespace quorvix
