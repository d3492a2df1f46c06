#pragma once

#include "layout/strict_tree_layouter.h"

namespace quorvix {

// LayoutMode 2: the strict tree turned by a quarter. Children stand in a row 60
// points below (or above) their parent; a central theme's children split between a
// row above and a row below it. measuredSize is (width of the topic's vertical
// slice, own box height).
class StrictVerticalNodeLayouter : public StrictTreeLayouter<VerticalTreeAxis> {
public:
    using StrictTreeLayouter::StrictTreeLayouter;

    int getLayoutMode() const override { return 2; }

    // Summed slice width of the first `count` children (count taken as unsigned).
    static double calcBranchWidth(const MindMapNode *node, qint64 count) {
        return calcBranchSlices(node, count);
    }
};

} // namespace quorvix
