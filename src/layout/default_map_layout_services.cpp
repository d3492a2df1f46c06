/*
 * Passes each layout request on to a static function of the class that does the work: branch
 * layout by mode, line routing, placing of topics, or finding room for a central theme. The object
 * has no fields of its own, so one shared instance serves every map. Arguments go through
 * unchecked.
 */
#include "layout/default_map_layout_services.h"

#include "layout/central_theme_location_calculator.h"
#include "layout/node_layouter.h"
#include "layout/parent_relation_paths_builder.h"
#include "base/relation_path.h"
#include "layout/strict_node_layouter.h"
#include "model/mind_map_node.h"
#include "model/mind_map_relation.h"

namespace quorvix {

void DefaultMapLayoutServices::layoutBranch(MindMapNode *node, LayoutMode mode) {
    StrictNodeLayouter::layoutBranch(node, mode);
}

void DefaultMapLayoutServices::updateCenterConnectedPaths(MindMapNode *centralTheme, bool freeFormOnly) {
    ParentRelationPathsBuilder::updateCenterConnectedPaths(centralTheme, freeFormOnly);
}

bool DefaultMapLayoutServices::updateCenterConnectedPathsOfMovedTopic(MindMapNode *node) {
    ParentRelationPathsBuilder::updateCenterConnectedPathsOfMovedTopic(node);
    // The answer is a fixed true and does not depend on what the path builder did.
    return true;
}

void DefaultMapLayoutServices::updateBaselineConnectedPaths(MindMapNode *centralTheme) {
    ParentRelationPathsBuilder::updateBaselineConnectedPaths(centralTheme);
}

void DefaultMapLayoutServices::updateLeftRightConnectedPaths(MindMapNode *centralTheme) {
    ParentRelationPathsBuilder::updateLeftRightConnectedPaths(centralTheme);
}

QPointF DefaultMapLayoutServices::newCentralThemeLocation(MindMap *map) {
    // Copes with a null map, which gets the fixed point (400, 400).
    return CentralThemeLocationCalculator::newCentralThemeLocation(map);
}

void DefaultMapLayoutServices::assignDefaultNodeLocation(MindMapNode *node) {
    NodeLayouter::assignDefaultNodeLocation(node);
}

void DefaultMapLayoutServices::assignBrainstormNodeLocation(MindMapNode *node) {
    NodeLayouter::assignBrainstormNodeLocation(node);
}

void DefaultMapLayoutServices::avoidOverlap(MindMapNode *node) {
    NodeLayouter::avoidOverlap(node);
}

void DefaultMapLayoutServices::layoutSubTree(MindMapNode *node, bool includeNode) {
    NodeLayouter::layoutSubTree(node, includeNode);
}

void DefaultMapLayoutServices::positionBranch(MindMapNode *node) {
    NodeLayouter::positionBranch(node);
}

// The instance is built on the first call and lives until the program ends. Callers get a pointer
// they do not own and must not delete.
DefaultMapLayoutServices *DefaultMapLayoutServices::sharedServices() {
    static DefaultMapLayoutServices services;
    return &services;
}

// Calling this again is harmless to the instance, as the same pointer is handed over each time.
void installDefaultLayoutServices() {
    MapLayoutServices::setInstance(DefaultMapLayoutServices::sharedServices());
}

} // namespace quorvix
