#include "layout/default_map_layout_services.h"

#include "layout/parent_relation_paths_builder.h"
#include "layout/relation_path.h"
#include "layout/strict_node_layouter.h"
#include "model/mind_map_node.h"
#include "model/mind_map_relation.h"

namespace quorvix {

namespace {

// A central theme's own parent line has no direction; routing starts afresh.
void resetThemeDirection(MindMapNode *theme) {
    if (theme && !theme->parent())
        theme->parentRelation()->relationPath().layoutDirection = PathDirectionNone;
}

} // namespace

void DefaultMapLayoutServices::layoutBranch(MindMapNode *node, LayoutMode mode) {
    StrictNodeLayouter::layoutBranch(node, mode);
}

void DefaultMapLayoutServices::updateCenterConnectedPaths(MindMapNode *centralTheme, bool freeFormOnly) {
    resetThemeDirection(centralTheme);
    ParentRelationPathsBuilder::updateCenterConnectedPaths(centralTheme, freeFormOnly);
}

void DefaultMapLayoutServices::updateBaselineConnectedPaths(MindMapNode *centralTheme) {
    resetThemeDirection(centralTheme);
    ParentRelationPathsBuilder::updateBaselineConnectedPaths(centralTheme);
}

void DefaultMapLayoutServices::updateLeftRightConnectedPaths(MindMapNode *centralTheme) {
    resetThemeDirection(centralTheme);
    ParentRelationPathsBuilder::updateLeftRightConnectedPaths(centralTheme);
}

DefaultMapLayoutServices *DefaultMapLayoutServices::sharedServices() {
    static DefaultMapLayoutServices services;
    return &services;
}

void installDefaultLayoutServices() {
    MapLayoutServices::setInstance(DefaultMapLayoutServices::sharedServices());
}

} // namespace quorvix
