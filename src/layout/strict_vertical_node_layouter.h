#pragma once

#include "layout/strict_node_layouter.h"

namespace quorvix {

// LayoutMode 2: the strict tree turned by a quarter. Children stand in a row 60
// points below (or above) their parent; a central theme's children split between a
// row above and a row below it. measuredSize is (width of the topic's vertical
// slice, own box height).
class StrictVerticalNodeLayouter : public StrictNodeLayouter {
public:
    using StrictNodeLayouter::StrictNodeLayouter;

    int getLayoutMode() const override { return 2; }
    void doLayoutBranch(MindMapNode *node) override;
    void layoutCentralTheme(MindMapNode *node, double x, double y, bool positionTheme) override;
    void measureNode(MindMapNode *node, qint64 layoutLevel) override;

    // Summed slice width of the first `count` children (count taken as unsigned).
    static double calcBranchWidth(const MindMapNode *node, qint64 count);

private:
    void layoutNode(MindMapNode *node, double x, double marginY, bool topToBottom);
    void layoutChildren(MindMapNode *node, double x, double marginY, bool topToBottom);
};

} // namespace quorvix
