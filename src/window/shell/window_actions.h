#pragma once

#include <QPointer>

#include "window/kit/action_router.h"

namespace quorvix {

class EditorWindowController;
class MindMapViewer;
class TextViewEx;

// The link of the text being typed. While a text field or text view has the keyboard focus (a
// topic's text in the canvas, the note, a row of the outline, a search field), the Edit menu's
// Cut, Copy, Paste and Delete act on its selected characters, as their keys do, and never on the
// map's topics. While a rich text view has it, the Font menu's bold, italic, strike-through,
// underline, superscript, subscript and remove-formatting items act on its selected text.
class TextViewActions : public ActionResponder {
public:
    explicit TextViewActions(EditorWindowController *window);
    bool respondsToAction(const QString &action) const override;
    bool validateUserInterfaceItem(UIValidator &item) override;
    void performAction(const QString &action, qint64 tag, QAction *sender) override;

private:
    TextViewEx *focusedView() const;
    EditorWindowController *m_window;
};

// The canvas's link of the command chain: zooming, centring, the cross-link
// mode and the spell check.
class CanvasActions : public ActionResponder {
public:
    CanvasActions(MindMapViewer *canvas, EditorWindowController *window);
    bool respondsToAction(const QString &action) const override;
    bool validateUserInterfaceItem(UIValidator &item) override;
    void performAction(const QString &action, qint64 tag, QAction *sender) override;

private:
    QPointer<MindMapViewer> m_canvas;
    EditorWindowController *m_window;
};

// The window's own link, in front of its controller: close, zoom, minimise
// and raise the window, show the toolbar or its customisation, and undo and
// redo through the document's focus-gated undo.
class EditorWindowActions : public ActionResponder {
public:
    explicit EditorWindowActions(EditorWindowController *window);
    bool respondsToAction(const QString &action) const override;
    bool validateUserInterfaceItem(UIValidator &item) override;
    void performAction(const QString &action, qint64 tag, QAction *sender) override;

private:
    EditorWindowController *m_window;
};

} // namespace quorvix
