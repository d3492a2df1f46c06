/*
 * Forwards the map's requests for dialogs to the controllers that run them, through one shared
 * object without state of its own. Most calls ignore the map and pass on just the edited item.
 */
#include "panels/dialogs/panel_dialogs.h"

#include "model/mind_map.h"
#include "panels/dialogs/map_style_dialogs.h"
#include "panels/dialogs/property_dialogs.h"

namespace quorvix {

PanelDialogs &PanelDialogs::instance() {
    static PanelDialogs dialogs;
    return dialogs;
}

bool PanelDialogs::editNodeGroupStyle(MindMap *, NodeGroupStyle *style, NodeGroupDialogMode mode) {
    // The number picks the title: 0 is for adding a border.
    return NodeGroupWindowController::editNodeGroupStyle(style, int(mode));
}

void PanelDialogs::editNodeNote(MindMap *, MindMapNode *node) {
    NotePanelController::editNodeProperties(node);
}

void PanelDialogs::editNodeProperties(MindMap *, MindMapNode *node) {
    NodePropertiesPanelController::editNodeProperties(node);
}

void PanelDialogs::editTextProperties(MindMap *map, MindMapText *text) {
    // A read-only map opens no label dialog; a null map doesn't block it.
    if (map && map->readOnly())
        return;
    TextPanelController::editTextProperties(text);
}

void PanelDialogs::editMindMapStyle(MindMap *map) {
    MapStyleController::editMindMapStyle(map);
}

} // namespace quorvix
