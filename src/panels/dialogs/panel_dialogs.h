#pragma once

#include "model/mind_map_dialogs.h"

namespace quorvix {

// The map's property and style dialogs as the panels build them: the topic,
// note and label property dialogs, the map style dialog and the group-border
// dialog. The window hands the map's questions for them here.
class PanelDialogs : public MindMapDialogs {
public:
    static PanelDialogs &instance();

    bool editNodeGroupStyle(MindMap *map, NodeGroupStyle *style, NodeGroupDialogMode mode) override;
    void editNodeNote(MindMap *map, MindMapNode *node) override;
    void editNodeProperties(MindMap *map, MindMapNode *node) override;
    void editTextProperties(MindMap *map, MindMapText *text) override;
    void editMindMapStyle(MindMap *map) override;
};

} // namespace quorvix
