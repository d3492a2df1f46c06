#pragma once

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include <vector>

#include "base/value_sets.h"
#include "layout/strict_node_layouter.h"
#include "model/mind_map_node.h"

namespace quorvix {

// The axis a strict tree grows along. Along the main axis a topic's children stand a gap
// beyond their parent; along the cross axis siblings stack, each in the slice its branch
// measured. measuredSize holds a topic's own box along the main axis and its slice across.
template <bool MainIsX> struct TreeAxisCoordinates {
    static double main(QPointF p) { return MainIsX ? p.x() : p.y(); }
    static double cross(QPointF p) { return MainIsX ? p.y() : p.x(); }
    static double &mainRef(QPointF &p) { return MainIsX ? p.rx() : p.ry(); }
    static double main(QSizeF s) { return MainIsX ? s.width() : s.height(); }
    static double cross(QSizeF s) { return MainIsX ? s.height() : s.width(); }
    static void setCross(QSizeF &s, double v) { MainIsX ? s.setHeight(v) : s.setWidth(v); }
    static QPointF point(double main, double cross) {
        return MainIsX ? QPointF(main, cross) : QPointF(cross, main);
    }
    static QSizeF size(double main, double cross) {
        return MainIsX ? QSizeF(main, cross) : QSizeF(cross, main);
    }
    static double mainStart(const QRectF &r) { return MainIsX ? r.left() : r.top(); }
    static double mainEnd(const QRectF &r) { return MainIsX ? r.right() : r.bottom(); }
};

// LayoutMode 1: children beside their parent, in a column; the first side is the right one.
// Lines of central themes may start at the themes' centres and baseline lines run under
// borderless topics. Slices are measured on an exact grid, and the layout keeps what it placed
// topics with, so that a leaf added or a branch removed alone has its ancestors alone measured and
// placed afresh.
struct HorizontalTreeAxis : TreeAxisCoordinates<true> {
    static constexpr double gap = 50, ownSlicePadding = 6, manyChildrenPadding = 6;
    static constexpr QSizeF hiddenSlot{32, 22};
    // How far before its end a right-angled line bends, and how far a curve's handles reach.
    static constexpr double bendOffset = 25, curveReach = 30;
    static constexpr LayoutDirection firstSide = DirectionRight, secondSide = DirectionLeft;
    static constexpr bool firstSideForward = true;
    static constexpr PathLayoutDirection forwardPath = PathDirectionLeftToRight,
                                         backwardPath = PathDirectionRightToLeft;
    static constexpr bool themeLinesFromCentre = true, baselines = true, keepsPlacements = true;
};

// LayoutMode 2: the tree turned by a quarter, children in a row below or above their parent;
// the first side is the one above.
struct VerticalTreeAxis : TreeAxisCoordinates<false> {
    static constexpr double gap = 60, ownSlicePadding = 12, manyChildrenPadding = 4;
    static constexpr QSizeF hiddenSlot{44, 16};
    static constexpr double bendOffset = 30, curveReach = 36;
    static constexpr LayoutDirection firstSide = DirectionTop, secondSide = DirectionBottom;
    static constexpr bool firstSideForward = false;
    static constexpr PathLayoutDirection forwardPath = PathDirectionTopToBottom,
                                         backwardPath = PathDirectionBottomToTop;
    static constexpr bool themeLinesFromCentre = false, baselines = false, keepsPlacements = false;
};

// The strict tree along an axis. A central theme's children split between its two sides;
// every other topic's children stand on the side it stands on.
template <class Axis> class StrictTreeLayouter : public StrictNodeLayouter {
public:
    using StrictNodeLayouter::StrictNodeLayouter;

    void doLayoutBranch(MindMapNode *node) override;
    void layoutCentralTheme(MindMapNode *node, double x, double y, bool positionTheme) override;
    void measureNode(MindMapNode *node, qint64 layoutLevel) override;

    // Summed slices of the first `count` children (count taken as unsigned).
    static double calcBranchSlices(const MindMapNode *node, qint64 count);

protected:
    // How many branches layouts have moved as a whole so far, instead of placing each topic.
    static quint64 s_branchesMovedWhole;

private:
    // The topic's measure from its children's measures (not measured again).
    void measureFromChildren(MindMapNode *t, qint64 level);
    // A hidden topic takes a small slot, its children unmeasured; false for a visible one.
    bool measuredHidden(MindMapNode *t);
    // The topic's slice from its own box and its children's summed slices (none when collapsed).
    // (Inlined, as the layouts' walks run through these once for every topic.)
    [[gnu::always_inline]] inline void measureOwnSlice(MindMapNode *t, qint64 level, double childrenSlices);
    // When the map keeps every measure but those of the topics it lists (leaves added and topics
    // branches were removed from since the last layout), measures those topics and their ancestors
    // up to `root` alone; false when the whole branch must be measured.
    bool measureListedTopics(MindMapNode *root);
    // One side of a central theme (centred at mainAt, crossAt): children [from, to) with the
    // slices they sum to.
    void layoutThemeSide(MindMapNode *theme, qsizetype from, qsizetype to, double sideSlices, double mainAt,
                         double crossAt, bool forward, bool fromCentre);
    // Places a topic and its branch (its box's near edge at `margin` along the main axis, its
    // slice centred on `cross`), from the inputs it placed them with last time when the layout
    // may keep them.
    void layoutNode(MindMapNode *node, double margin, double cross, bool forward);
    // Places the topic alone; its children, when they are to be placed, wait in a column.
    void placeTopic(MindMapNode *node, double margin, double cross, bool forward);
    // A column of children to place (centred on `cross`), with the topic's extent measured once
    // they are placed when `measureAfter`.
    void openColumn(MindMapNode *node, double margin, double cross, bool forward, bool measureAfter);
    // Places the waiting columns, each child's branch before the next child.
    void placeColumns();
    [[gnu::always_inline]] inline void placeNode(MindMapNode *node, double margin, double cross, bool forward,
                                                 const MindMapNode::StrictPlacementInputs &in,
                                                 const QRectF &box);
    // The topic's own place, line and lead-out, without its children.
    [[gnu::always_inline]] inline void placeOwnBox(MindMapNode *node, double margin, double cross,
                                                   bool forward, const MindMapNode::StrictPlacementInputs &in,
                                                   const QRectF &box);
    // Places a topic whose branch kept its measures and exact places, and moves everything
    // below it by the step the topic moved.
    void placeMovedBranch(MindMapNode *node, double margin, double cross, bool forward,
                          const MindMapNode::StrictPlacementInputs &in);
    void layoutChildren(MindMapNode *node, double margin, double cross, bool forward);
    bool isRemeasured(const MindMapNode *node) const;
    void measureExtent(MindMapNode *node);

    // Whether every box measured so far keeps its size when it moves.
    bool m_plainBoxes = true;
    // Set while the measures of all topics but m_remeasured (sorted) are kept: the others may
    // be placed from the inputs they were placed with last time.
    bool m_inputsKept = false;
    QList<const MindMapNode *> m_remeasured;
    // Whether the measures of the topics measured again are exact (see
    // MindMapNode::measuredExactBranch), and whether whole branches may be moved (see
    // placeMovedBranch).
    bool m_remeasuredExact = true;
    bool m_movesBranches = false;
    QList<MindMapNode *> m_moveStack;
    // The columns of children waiting to be placed, the innermost last (see placeColumns).
    struct Column {
        MindMapNode *node;
        double margin, top;
        qsizetype next;
        bool forward, measureAfter;
    };
    std::vector<Column> m_columns;
    // The branch extents are measured on the way back up from each placed topic; whether one
    // of the topics shows a branch border, and whether one carries free texts or pictures
    // (whose places are brought up to date later).
    bool m_extentsAnyBorder = false;
    bool m_extentsContained = false;
};

extern template class StrictTreeLayouter<HorizontalTreeAxis>;
extern template class StrictTreeLayouter<VerticalTreeAxis>;

} // namespace quorvix
