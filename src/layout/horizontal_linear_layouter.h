#pragma once

#include "layout/tree_list_layouter.h"

namespace quorvix {

class MindMapRelation;

// LayoutMode 5: a time line. The first-level topics stand one after another along a
// horizontal axis through the root, above or below it by the root's direction; each
// carries its descendants as an indented list hanging from its middle.
class HorizontalLinearLayouter : public TreeListLayouter {
public:
    explicit HorizontalLinearLayouter(MindMap *mindMap) : TreeListLayouter(mindMap, Variant::HLinear) {}

    // Whether the branch holding `node` hangs below the axis.
    static bool isTopDown(const MindMapNode *node);
    // The lead-in radius of a line placed here: 0 when tapered, else
    // min(lead-out width + 3, 7).
    static double leadInRadiusFor(const MindMapRelation *relation);
    // Whether the line is drawn tapered.
    static bool isTapered(const MindMapRelation *relation);

    int getLayoutMode() const override { return 5; }
    void layoutCentralTheme(MindMapNode *node, double x, double y, bool positionTheme) override;
    void layoutCentralTheme(MindMapNode *node, double x, double y);
};

} // namespace quorvix
