#pragma once

#include "layout/strict_tree_layouter.h"

namespace quorvix {

// LayoutMode 1: the classic tree. Children stand in a column 50 points beside their
// parent; a central theme's children split between its right and left side.
// measuredSize is (own box width, height of the topic's horizontal slice).
class StrictHorizontalNodeLayouter : public StrictTreeLayouter<HorizontalTreeAxis> {
public:
    using StrictTreeLayouter::StrictTreeLayouter;

    int getLayoutMode() const override { return 1; }

    // Summed slice height of the first `count` children (count taken as unsigned).
    static double calcBranchHeight(const MindMapNode *node, qint64 count) {
        return calcBranchSlices(node, count);
    }
    // How many branches layouts have moved as a whole so far, instead of placing each topic.
    static quint64 branchesMovedWhole() { return s_branchesMovedWhole; }
};

} // namespace quorvix
