#pragma once

#include "model/value_sets.h"

namespace quorvix {

class MindMap;
class MindMapNode;

// What the map needs of the automatic layouters and the parent-line routing.
// The layout library installs its implementation at start-up; a map without
// one simply skips layout and routing.
class MapLayoutServices {
public:
    virtual ~MapLayoutServices() = default;

    // Lays out the whole branch below `node` with the layouter of `mode`.
    virtual void layoutBranch(MindMapNode *node, LayoutMode mode) = 0;
    // Route the parent lines of a central theme's branch for each connection style.
    virtual void updateCenterConnectedPaths(MindMapNode *centralTheme, bool freeFormOnly) = 0;
    virtual void updateBaselineConnectedPaths(MindMapNode *centralTheme) = 0;
    virtual void updateLeftRightConnectedPaths(MindMapNode *centralTheme) = 0;

    static MapLayoutServices *instance();
    static void setInstance(MapLayoutServices *services);
};

} // namespace quorvix
