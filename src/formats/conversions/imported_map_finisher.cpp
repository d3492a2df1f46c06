#include "formats/conversions/imported_map_finisher.h"

#include "base/value_sets.h"
#include "layout/strict_node_layouter.h"
#include "model/mind_map.h"
#include "model/style_sheet_application.h"
#include "styles/style_sheet.h"

namespace quorvix {

void ImportedMapFinisher::finishImportedMap(MindMap *map, bool applyStyleSheet) {
    if (!map)
        return;
    map->rethinkCentralThemes();
    map->nodesLoadedFromIndex(0);
    if (applyStyleSheet && map->styleSheet())
        applyStyleToReadDiagram(map->styleSheet().get(), map);
    // Each topic is measured once and wraps a long single-line text.
    for (const MindMapNodePtr &node : map->nodes())
        node->applyDefaultWrap();
    for (const MindMapNodePtr &theme : map->centralThemes())
        theme->setDefaultLayoutMode(LayoutStrictHorizontal);
    // Several central themes are first stacked apart by the horizontal layout of the whole map;
    // a single one stays at the origin, where that layout would put it. Every branch is then laid
    // out from its central theme by the validation (the map's loading completion validates once
    // more, which finds nothing left to do).
    if (map->centralThemes().size() > 1) {
        for (const MindMapNodePtr &node : map->nodes())
            node->validateNodeState();
        StrictNodeLayouter::layoutMindMapStrictHorizontal(map);
    }
    map->validateElementStates();
}

} // namespace quorvix
