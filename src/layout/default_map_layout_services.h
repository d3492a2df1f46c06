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
    bool updateCenterConnectedPathsOfMovedTopic(MindMapNode *node) override;
    void updateBaselineConnectedPaths(MindMapNode *centralTheme) override;
    void updateLeftRightConnectedPaths(MindMapNode *centralTheme) override;
    QPointF newCentralThemeLocation(MindMap *map) override;
    void assignDefaultNodeLocation(MindMapNode *node) override;
    void assignBrainstormNodeLocation(MindMapNode *node) override;
    void avoidOverlap(MindMapNode *node) override;
    void layoutSubTree(MindMapNode *node, bool includeNode) override;
    void positionBranch(MindMapNode *node) override;

    static DefaultMapLayoutServices *sharedServices();
};

// Makes the shared default services the map's layout services.
void installDefaultLayoutServices();

} // namespace quorvix
