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
        applyStyleToDiagram(map->styleSheet().get(), map);
    map->validateElementStates();
    for (const MindMapNodePtr &node : map->nodes())
        node->applyDefaultWrap();
    map->validateElementStates();
    StrictNodeLayouter::layoutMindMapStrictHorizontal(map);
    for (const MindMapNodePtr &theme : map->centralThemes())
        theme->setDefaultLayoutMode(LayoutStrictHorizontal);
    map->validateElementStates();
}

} // namespace quorvix
