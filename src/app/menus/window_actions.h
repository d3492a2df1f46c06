#pragma once

#include <QPointer>

#include "window/kit/action_router.h"

namespace quorvix {

class HostEditorWindow;
class MindMapViewer;

// The canvas's link of the command chain: zooming, centring and the cross-link mode.
class CanvasActions : public ActionResponder {
public:
    explicit CanvasActions(MindMapViewer *canvas, HostEditorWindow *window);
    bool respondsToAction(const QString &action) const override;
    bool validateUserInterfaceItem(UIValidator &item) override;
    void performAction(const QString &action, qint64 tag, QAction *sender) override;

private:
    QPointer<MindMapViewer> m_canvas;
    QPointer<HostEditorWindow> m_window;
};

// The editor window's link: new and open, a new map from a template, undo and
// redo, and the window commands (maximise, minimise, close, raise, full
// screen, the toolbar, focus on the canvas).
class EditorWindowActions : public ActionResponder {
public:
    explicit EditorWindowActions(HostEditorWindow *window);
    bool respondsToAction(const QString &action) const override;
    bool validateUserInterfaceItem(UIValidator &item) override;
    void performAction(const QString &action, qint64 tag, QAction *sender) override;

    // Asks for a template and opens a new map made from it.
    void newDocumentFromTemplate();

private:
    QPointer<HostEditorWindow> m_window;
};

} // namespace quorvix
