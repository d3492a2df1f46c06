#pragma once

#include <QPointer>
#include <QWidget>

#include "model/mind_map_dialogs.h"

namespace quorvix {

// The map's questions asked in its editor window: the delete confirmation as
// a window-modal alert with OK first and Cancel. The other dialogs belong to
// the window's panels and keep the map's defaults until those exist.
class EditorMindMapDialogs : public MindMapDialogs {
public:
    explicit EditorMindMapDialogs(QWidget *window) : m_window(window) {}
    bool confirmDeletion(MindMap *map, const QString &message, const QString &informativeText) override;

private:
    QPointer<QWidget> m_window;
};

} // namespace quorvix
