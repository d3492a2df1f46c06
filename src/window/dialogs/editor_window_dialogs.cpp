/*
 * Answers the map's requests for dialogs on behalf of one editor window. The delete confirmation
 * and the layout dialog are run here, with the window as parent. The other requests go to the
 * style panels' dialogs if the panel factory supplies them, and otherwise to the base class's own
 * answer.
 */
#include "window/dialogs/editor_window_dialogs.h"

#include <QMainWindow>
#include <QMessageBox>

#include "model/mind_map.h"
#include "window/dialogs/layout_mode_panel_controller.h"
#include "window/kit/plain_text.h"
#include "window/shell/editor_window_controller.h"
#include "window/shell/window_factories.h"

namespace quorvix {

// Asked anew for each request and may return null, so callers test the result before using it.
MindMapDialogs *EditorWindowDialogs::styleDialogs() const {
    return WindowPanelFactory::instance().styleDialogs(m_window);
}

bool EditorWindowDialogs::confirmDeletion(MindMap *, const QString &message, const QString &informativeText) {
    // Without a window the box still opens, with an empty title and no parent.
    QWidget *window = m_window->window();
    QMessageBox box(QMessageBox::Warning, window ? window->windowTitle() : QString(), message,
                    QMessageBox::Ok | QMessageBox::Cancel, window);
    box.setTextFormat(Qt::PlainText);
    box.setInformativeText(plainTextForDisplay(informativeText));
    // Return therefore confirms the deletion; Escape or closing the box counts as Cancel and gives
    // false.
    box.setDefaultButton(QMessageBox::Ok);
    box.setWindowModality(Qt::WindowModal);
    return box.exec() == QMessageBox::Ok;
}

bool EditorWindowDialogs::editNodeGroupStyle(MindMap *map, NodeGroupStyle *style, NodeGroupDialogMode mode) {
    MindMapDialogs *dialogs = styleDialogs();
    // The base class is named explicitly in the fallback; a plain call would be virtual and come
    // straight back to this method.
    return dialogs ? dialogs->editNodeGroupStyle(map, style, mode)
                   : MindMapDialogs::editNodeGroupStyle(map, style, mode);
}

void EditorWindowDialogs::showLayoutModeDialog(MindMap *map, const NodeLayoutParams &params) {
    if (!map)
        return;
    // The lambda runs, if at all, before this call returns, and only when a layout was chosen. It
    // holds the bare map pointer, so the map must outlive the open dialog.
    LayoutModePanelController::selectLayoutModeWithDelegate(
        [map](const NodeLayoutParams &chosen) { map->layoutModeSelected(chosen); }, params, m_window->window());
}

bool EditorWindowDialogs::editImageLink(MindMap *map, const QString &link, QString *edited) {
    MindMapDialogs *dialogs = styleDialogs();
    return dialogs ? dialogs->editImageLink(map, link, edited)
                   : MindMapDialogs::editImageLink(map, link, edited);
}

void EditorWindowDialogs::editMindMapStyle(MindMap *map) {
    if (MindMapDialogs *dialogs = styleDialogs())
        dialogs->editMindMapStyle(map);
    else
        MindMapDialogs::editMindMapStyle(map);
}

void EditorWindowDialogs::editNodeNote(MindMap *map, MindMapNode *node) {
    if (MindMapDialogs *dialogs = styleDialogs())
        dialogs->editNodeNote(map, node);
    else
        MindMapDialogs::editNodeNote(map, node);
}

void EditorWindowDialogs::editNodeProperties(MindMap *map, MindMapNode *node) {
    if (MindMapDialogs *dialogs = styleDialogs())
        dialogs->editNodeProperties(map, node);
    else
        MindMapDialogs::editNodeProperties(map, node);
}

void EditorWindowDialogs::editTextProperties(MindMap *map, MindMapText *text) {
    if (MindMapDialogs *dialogs = styleDialogs())
        dialogs->editTextProperties(map, text);
    else
        MindMapDialogs::editTextProperties(map, text);
}

} // namespace quorvix
