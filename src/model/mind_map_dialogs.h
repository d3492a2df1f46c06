#pragma once

#include <QString>

namespace quorvix {

class MindMap;
class MindMapNode;
class MindMapText;
class NodeGroupStyle;
class NodeLayoutParams;

// The questions a map's commands ask the user. The document that shows the
// map (later: its window) provides them, so two windows never answer each
// other's questions. A map without dialogs takes each command's default:
// deletions proceed (they can be undone), a new group border gets the default
// style, and the layout-mode and picture-link commands do nothing.
class MindMapDialogs {
public:
    enum NodeGroupDialogMode { NodeGroupDialogAdd = 0, NodeGroupDialogEdit = 1 };

    virtual ~MindMapDialogs() = default;

    // Asks before a deletion that would empty the map: an alert with this
    // message and informative text, OK first and Cancel; true for OK.
    virtual bool confirmDeletion(MindMap *map, const QString &message, const QString &informativeText);
    // The group-border dialog for `style`; the dialog writes the user's choices
    // into it and answers whether the user accepted.
    virtual bool editNodeGroupStyle(MindMap *map, NodeGroupStyle *style, NodeGroupDialogMode mode);
    // Opens the layout-mode dialog with the focused topic's layout; the dialog
    // answers through MindMap::layoutModeSelected().
    virtual void showLayoutModeDialog(MindMap *map, const NodeLayoutParams &params);
    // Asks for a free picture's link: an alert with the message "image_edit_link",
    // the information "image_hyperlink" and a field holding `link`; true for OK
    // with the field's text in *edited. Without dialogs nothing is changed.
    virtual bool editImageLink(MindMap *map, const QString &link, QString *edited);
    // The property dialogs the edit commands open; they change the map through
    // its own commands. A map without dialogs opens none.
    // The note dialog of a topic (read-only maps show only the note).
    virtual void editNodeNote(MindMap *map, MindMapNode *node);
    // The topic properties dialog.
    virtual void editNodeProperties(MindMap *map, MindMapNode *node);
    // The free text properties dialog.
    virtual void editTextProperties(MindMap *map, MindMapText *text);
    // The map style dialog.
    virtual void editMindMapStyle(MindMap *map);
};

// Gives a map its dialogs for as long as the guard lives; the map's earlier
// dialogs come back when it ends, also when a test fails half-way.
class ScopedMindMapDialogs {
public:
    ScopedMindMapDialogs(MindMap *map, MindMapDialogs *dialogs);
    ~ScopedMindMapDialogs();
    ScopedMindMapDialogs(const ScopedMindMapDialogs &) = delete;
    ScopedMindMapDialogs &operator=(const ScopedMindMapDialogs &) = delete;

private:
    MindMap *m_map;
    MindMapDialogs *m_previous;
};

} // namespace quorvix
