/*
 * Finds the text editor that should receive the editing commands of a window and carries them out
 * on it. focusedTextEditor() picks the widget; the other functions take that widget and sort out
 * by cast whether it is a line edit, a rich text view or a plain text view, since these share no
 * base class with the needed calls. Any other widget, null included, can do nothing and is left
 * alone.
 */
#include "window/kit/text_editing.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QTextEdit>

#include <type_traits>
#include <utility>

namespace quorvix {

namespace {

// The text field inside a spin box or an editable combo box.
QLineEdit *valueControlText(const QWidget *widget) {
    // A spin box's accessor for its line edit is protected, so the field is looked up among its
    // direct children.
    if (auto *spin = qobject_cast<const QAbstractSpinBox *>(widget))
        return spin->findChild<QLineEdit *>(QString(), Qt::FindDirectChildrenOnly);
    if (auto *combo = qobject_cast<const QComboBox *>(widget))
        return combo->isEditable() ? combo->lineEdit() : nullptr;
    return nullptr;
}

// A step to redo counts as well: once the only typing step is undone, the field must still be
// found for Redo to reach it.
bool hasTypingStep(const QLineEdit *line) {
    return line && (line->isUndoAvailable() || line->isRedoAvailable());
}

} // namespace

bool isValueControl(const QWidget *widget) {
    return valueControlText(widget) != nullptr;
}

QWidget *focusedTextEditor(const QWidget *window) {
    // This is the window's own focus child, which it remembers even while another window is
    // active.
    QWidget *focus = window ? window->focusWidget() : nullptr;
    if (!focus)
        return nullptr;
    if (auto *line = qobject_cast<QLineEdit *>(focus)) {
        // The focus may be on the inner field or on the box around it. This handles the field,
        // whose parent is then the box; the end of the function handles the box. Both need a
        // typing step, while a free-standing field only has to be writable.
        if (valueControlText(line->parentWidget()) == line)
            return hasTypingStep(line) ? line : nullptr;
        return line->isReadOnly() ? nullptr : line;
    }
    if (auto *text = qobject_cast<QTextEdit *>(focus))
        return text->isReadOnly() ? nullptr : text;
    if (auto *plain = qobject_cast<QPlainTextEdit *>(focus))
        return plain->isReadOnly() ? nullptr : plain;
    QLineEdit *inside = valueControlText(focus);
    return hasTypingStep(inside) ? inside : nullptr;
}

bool textEditorCanUndo(const QWidget *editor, bool redo) {
    if (auto *line = qobject_cast<const QLineEdit *>(editor))
        return redo ? line->isRedoAvailable() : line->isUndoAvailable();
    // Both text views keep their undo history in their document, so one test serves them; with no
    // document the answer is false.
    const QTextDocument *document = nullptr;
    if (auto *text = qobject_cast<const QTextEdit *>(editor))
        document = text->document();
    else if (auto *plain = qobject_cast<const QPlainTextEdit *>(editor))
        document = plain->document();
    return document && (redo ? document->isRedoAvailable() : document->isUndoAvailable());
}

void textEditorUndo(QWidget *editor, bool redo) {
    if (auto *line = qobject_cast<QLineEdit *>(editor))
        redo ? line->redo() : line->undo();
    else if (auto *text = qobject_cast<QTextEdit *>(editor))
        redo ? text->redo() : text->undo();
    else if (auto *plain = qobject_cast<QPlainTextEdit *>(editor))
        redo ? plain->redo() : plain->undo();
}

std::optional<TextEditorCommand> textEditorCommand(const QString &action) {
    static const std::pair<const char *, TextEditorCommand> names[] = {{"cut", TextEditorCommand::Cut},
                                                                       {"copy", TextEditorCommand::Copy},
                                                                       {"paste", TextEditorCommand::Paste},
                                                                       {"delete", TextEditorCommand::Delete}};
    // The match is exact and case-sensitive: "cut" gives Cut, while "Cut" gives no command.
    for (const auto &[name, command] : names)
        if (action == QLatin1String(name))
            return command;
    return std::nullopt;
}

bool textEditorCanPerform(const QWidget *editor, TextEditorCommand command) {
    bool selected = false;
    bool canPaste = false;
    if (auto *line = qobject_cast<const QLineEdit *>(editor)) {
        selected = line->hasSelectedText();
        // QLineEdit has no canPaste(), so the clipboard's text is tested directly; the text views
        // judge the clipboard's content themselves.
        canPaste = !line->isReadOnly() && !QApplication::clipboard()->text().isEmpty();
    } else if (auto *text = qobject_cast<const QTextEdit *>(editor)) {
        selected = text->textCursor().hasSelection();
        canPaste = !text->isReadOnly() && text->canPaste();
    } else if (auto *plain = qobject_cast<const QPlainTextEdit *>(editor)) {
        selected = plain->textCursor().hasSelection();
        canPaste = !plain->isReadOnly() && plain->canPaste();
    } else {
        return false;
    }
    // Paste needs no selection; the other three depend on nothing else.
    return command == TextEditorCommand::Paste ? canPaste : selected;
}

void textEditorPerform(QWidget *editor, TextEditorCommand command) {
    // Besides skipping useless calls, this guarantees a selection for Delete, since del() without
    // one would remove the character after the cursor.
    if (!textEditorCanPerform(editor, command))
        return;
    // A field, a text view and a plain text view share these commands' names, not a base class.
    auto run = [command](auto *view) {
        switch (command) {
        case TextEditorCommand::Cut:
            view->cut();
            break;
        case TextEditorCommand::Copy:
            view->copy();
            break;
        case TextEditorCommand::Paste:
            view->paste();
            break;
        case TextEditorCommand::Delete:
            // The choice must be made at compile time: the lambda is built for each view type, and
            // the text views have no del() just as a line edit has no text cursor.
            if constexpr (std::is_same_v<decltype(view), QLineEdit *>) {
                view->del();
            } else {
                // textCursor() hands out a copy. Removing through it edits the document as one
                // undo step, and setting it back puts the view's own cursor where the text was.
                QTextCursor cursor = view->textCursor();
                cursor.removeSelectedText();
                view->setTextCursor(cursor);
            }
            break;
        }
    };
    if (auto *line = qobject_cast<QLineEdit *>(editor))
        run(line);
    else if (auto *text = qobject_cast<QTextEdit *>(editor))
        run(text);
    else if (auto *plain = qobject_cast<QPlainTextEdit *>(editor))
        run(plain);
}

} // namespace quorvix
