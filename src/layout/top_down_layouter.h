#pragma once

#include "layout/tree_list_layouter.h"

namespace quorvix {

// LayoutMode 4: an organisation chart. The root's children stand side by side in a
// row 60 points below (or above) it, centred on it; each carries its descendants as
// an indented list column.
class TopDownLayouter : public TreeListLayouter {
public:
    explicit TopDownLayouter(MindMap *mindMap) : TreeListLayouter(mindMap, Variant::TopDown) {}

    int getLayoutMode() const override { return 4; }
    void layoutCentralTheme(MindMapNode *node, double x, double y, bool positionTheme) override;
    void layoutCentralTheme(MindMapNode *node, double x, double y, bool positionTheme, bool topDown,
                            bool leftToRight);
};

} // namespace quorvix
