#pragma once

#include "layout/strict_node_layouter.h"
#include "model/mind_map_node.h"

#include <QList>

namespace quorvix {

// LayoutMode 1: the classic tree. Children stand in a column 50 points beside their
// parent; a central theme's children split between its right and left side.
// measuredSize is (own box width, height of the topic's horizontal slice).
class StrictHorizontalNodeLayouter : public StrictNodeLayouter {
public:
    using StrictNodeLayouter::StrictNodeLayouter;

    int getLayoutMode() const override { return 1; }
    void doLayoutBranch(MindMapNode *node) override;
    void layoutCentralTheme(MindMapNode *node, double x, double y, bool positionTheme) override;
    void measureNode(MindMapNode *node, qint64 layoutLevel) override;

    // Summed slice height of the first `count` children (count taken as unsigned).
    static double calcBranchHeight(const MindMapNode *node, qint64 count);
    // How many branches layouts have moved as a whole so far, instead of placing each topic.
    static quint64 branchesMovedWhole();

private:
    // The topic's measure from its children's measures (not measured again).
    void measureFromChildren(MindMapNode *t, qint64 level);
    // The topic's slice from its own box and its children's summed slices.
    void measureOwnSlice(MindMapNode *t, qint64 level, double childrenH);
    // When the map keeps every measure but those of leaves added since the last layout,
    // measures those leaves and their ancestors up to `root` alone; false when the whole
    // branch must be measured.
    bool measureAddedLeaves(MindMapNode *root);
    // Places a topic and its branch, from the inputs it placed them with last time when the
    // layout may keep them.
    void layoutNode(MindMapNode *node, double marginX, double y, bool leftToRight);
    void placeNode(MindMapNode *node, double marginX, double y, bool leftToRight,
                   const MindMapNode::StrictPlacementInputs &in, const QRectF &box);
    // The topic's own place, line and lead-out, without its children.
    void placeOwnBox(MindMapNode *node, double marginX, double y, bool leftToRight,
                     const MindMapNode::StrictPlacementInputs &in, const QRectF &box);
    // Places a topic whose branch kept its measures and exact places, and moves everything
    // below it by the step the topic moved.
    void placeMovedBranch(MindMapNode *node, double marginX, double y, bool leftToRight,
                          const MindMapNode::StrictPlacementInputs &in);
    void layoutChildren(MindMapNode *node, double marginX, double y, bool leftToRight);
    bool isRemeasured(const MindMapNode *node) const;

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
    // The branch extents are measured on the way back up from each placed topic; whether one
    // of the topics shows a branch border, and whether one carries free texts or pictures
    // (whose places are brought up to date later).
    bool m_extentsAnyBorder = false;
    bool m_extentsContained = false;
    void measureExtent(MindMapNode *node);
};

} // namespace quorvix
