#pragma once

#include "model/mind_map_dialogs.h"

namespace quorvix {

class EditorWindowController;

// The map's questions asked in its editor window: the delete confirmation as
// a window-modal alert with OK first and Cancel; the map style, group-border
// and picture-link dialogs of the style panels when those are installed. The
// window's own property dialogs come here as they are built; until then the
// map keeps its defaults for them.
class EditorWindowDialogs : public MindMapDialogs {
public:
    explicit EditorWindowDialogs(EditorWindowController *window) : m_window(window) {}

    bool confirmDeletion(MindMap *map, const QString &message, const QString &informativeText) override;
    bool editNodeGroupStyle(MindMap *map, NodeGroupStyle *style, NodeGroupDialogMode mode) override;
    bool editImageLink(MindMap *map, const QString &link, QString *edited) override;
    // The layout dialog; its choice goes to the map once the dialog has closed.
    void showLayoutModeDialog(MindMap *map, const NodeLayoutParams &params) override;
    void editMindMapStyle(MindMap *map) override;
    void editNodeNote(MindMap *map, MindMapNode *node) override;
    void editNodeProperties(MindMap *map, MindMapNode *node) override;
    void editTextProperties(MindMap *map, MindMapText *text) override;

private:
    MindMapDialogs *styleDialogs() const;

    EditorWindowController *m_window;
};

} // namespace quorvix
