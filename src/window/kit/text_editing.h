#pragma once

#include <optional>

class QString;
class QWidget;

namespace quorvix {

// The text field or text view of `window` that has the keyboard focus and takes typing (the
// canvas's in-place editor, the note editor, a search or name field); null when the focus is
// anywhere else. While one has the focus, Undo and Redo are its own. A spin box or an editable
// combo box counts only while its text has a step of its own: a value chosen with its arrows or
// from its list is a change of the map.
QWidget *focusedTextEditor(const QWidget *window);
// A spin box or an editable combo box: its typing is the only text it edits.
bool isValueControl(const QWidget *widget);
// Whether the editor has a typing step to undo (to redo), and taking it.
bool textEditorCanUndo(const QWidget *editor, bool redo);
void textEditorUndo(QWidget *editor, bool redo);

// The Edit menu's commands that a text editor with the focus takes for its selected characters,
// by the name menu items send ("cut", "copy", "paste", "delete"); none for any other name.
enum class TextEditorCommand { Cut, Copy, Paste, Delete };
std::optional<TextEditorCommand> textEditorCommand(const QString &action);
// Whether the editor can take the command now (a selection to cut, copy or delete, text on the
// clipboard to paste), and taking it as one typing step of its own.
bool textEditorCanPerform(const QWidget *editor, TextEditorCommand command);
void textEditorPerform(QWidget *editor, TextEditorCommand command);

} // namespace quorvix
