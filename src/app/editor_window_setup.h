#pragma once

namespace quorvix {

class EditorWindowController;
class QV1EditorDocument;

// Makes the window of an editor document: the main editor window for the
// main document, an assistant window for the others, with the main menu in
// its menu bar routed through the window's command chain, the canvas's
// context menus and checkbox menu taken from that menu, and the window
// following the document's state.
EditorWindowController *makeEditorWindow(QV1EditorDocument *document);

// The shell's services the editor window uses (the generated submenus of its
// toolbar), installed once.
void installWindowServices();

} // namespace quorvix
