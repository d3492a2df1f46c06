#pragma once

#include "layout/strict_node_layouter.h"

namespace quorvix {

// LayoutMode 3: an indented outline. The root's children form a column just below
// (or above) it, each topic's own children a further column indented 30 points,
// each joined to its parent by a horizontal connector leaving a vertical spine.
// The list step is also what the top-down and horizontal linear layouts use below
// their first level; they derive from this class and pick their variant.
// measuredSize is the block (width, height) of the topic and its visible descendants.
class TreeListLayouter : public StrictNodeLayouter {
public:
    explicit TreeListLayouter(MindMap *mindMap) : StrictNodeLayouter(mindMap) {}

    int getLayoutMode() const override { return 3; }
    void doLayoutBranch(MindMapNode *node) override;
    void layoutCentralTheme(MindMapNode *node, double x, double y, bool positionTheme) override;
    // Places the first column under the topic from x; never moves the topic.
    void doLayoutCentralTheme(MindMapNode *node, double x, double y, bool positionTheme, bool topDown,
                              bool leftToRight);
    void measureNode(MindMapNode *node, qint64 layoutLevel) override;

protected:
    enum class Variant { List, TopDown, HLinear };
    TreeListLayouter(MindMap *mindMap, Variant variant) : StrictNodeLayouter(mindMap), m_variant(variant) {}

    // The list step: places one topic with the near corner of its slot on
    // `cellAnchor`, builds its connector from the spine at `anchorY` and places its
    // own children. `firstLevel` selects the first-level rules of the top-down and
    // horizontal linear layouts.
    void layoutNode(MindMapNode *node, QPointF cellAnchor, double anchorY, bool topDown, bool leftToRight,
                    bool firstLevel);

private:
    Variant m_variant = Variant::List;
};

} // namespace quorvix
