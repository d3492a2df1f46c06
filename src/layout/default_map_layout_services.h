#pragma once

#include "model/map_layout_services.h"

namespace quorvix {

// The layout library's answer to the map's layout requests: the automatic
// layouters for branches with a mode, and the parent-line routing of free-form
// branches.
class DefaultMapLayoutServices : public MapLayoutServices {
public:
    void layoutBranch(MindMapNode *node, LayoutMode mode) override;
    void updateCenterConnectedPaths(MindMapNode *centralTheme, bool freeFormOnly) override;
    void updateBaselineConnectedPaths(MindMapNode *centralTheme) override;
    void updateLeftRightConnectedPaths(MindMapNode *centralTheme) override;
    QPointF newCentralThemeLocation(MindMap *map) override;

    static DefaultMapLayoutServices *sharedServices();
};

// Makes the shared default services the map's layout services.
void installDefaultLayoutServices();

} // namespace quorvix
