#pragma once

#include <QRectF>

namespace quorvix {

class MindMap;
class MindMapNode;
class MindMapRelation;

// Measures, once per geometry generation of a map, how far painting each branch
// may reach: the topics' bounds, their free texts and pictures, the lines to
// the children with what those lines carry, unhide markers and top-down
// connectors. The painter skips a branch whose extent lies outside its clip.
// The same walk tells whether any topic shows a branch border; when none does,
// it leaves every topic without a border colour, as the border pass would.
class BranchPaintExtents {
public:
    // Brings the extents kept on the map's topics up to date, if they are not.
    static void update(MindMap *map);
    // The rectangle a line is tested against the clip with before it is painted.
    static QRectF relationTestRect(MindMapRelation *relation);
    // One topic's extent from its own parts and its children's extents, as kept on the topic
    // (a layout that placed a whole tree measures them on its way back up).
    static QRectF branchExtent(MindMap *map, MindMapNode *node);
};

} // namespace quorvix
