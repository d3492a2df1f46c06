/*
 * Answers menu and toolbar commands through three responders: one for the focused text editor, one
 * for the canvas and one for the window itself. Each tells by name whether it knows an action,
 * validates the item (enabled state, and for some items tick or title) and performs the command,
 * reading focus, document and canvas afresh at each call. For the text and view commands one
 * lookup from name to command serves all three steps, so that they agree. Undo and redo belong to
 * the window's responder, yet there too a text editor with the focus goes before the map.
 */
#include "window/shell/window_actions.h"

#include <QApplication>
#include <QHash>
#include <QMainWindow>

#include "canvas/mind_map_editor.h"
#include "canvas/mind_map_viewer.h"
#include "canvas/text_view_ex.h"
#include "canvas/text_view_spell_options.h"
#include "model/mind_map.h"
#include "model/user_interface_item.h"
#include "platform/string_table.h"
#include "window/kit/text_editing.h"
#include "window/shell/editor_window_controller.h"
#include "window/shell/editor_window_document.h"
#include "window/toolbar/qv_toolbar.h"

namespace quorvix {

namespace {

// Looks the action up in a table built on the first call. A null command only asks whether the
// name is known, as respondsToAction does. On a miss the output is left untouched, so callers must
// test the result before reading it.
bool viewCommand(const QString &action, MindMapViewer::ViewCommand *command) {
    using C = MindMapViewer::ViewCommand;
    static const QHash<QString, C> table = {
        {QStringLiteral("zoomIn"), C::ZoomIn},
        {QStringLiteral("zoomOut"), C::ZoomOut},
        {QStringLiteral("zoomActualSize"), C::ZoomActualSize},
        {QStringLiteral("zoomContents"), C::ZoomContents},
        {QStringLiteral("scrollMapToCenter"), C::ScrollMapToCenter},
        {QStringLiteral("scrollSelectedElementToCenter"), C::ScrollSelectedToCenter},
    };
    const auto found = table.constFind(action);
    if (found == table.constEnd())
        return false;
    if (command)
        *command = *found;
    return true;
}

// The Edit menu's spelling items, answered by the editing canvas.
bool spellingCommand(const QString &action) {
    return action == QLatin1String("checkSpellingOfMindMap") ||
           action == QLatin1String("toggleContinuousSpellChecking") ||
           action == QLatin1String("toggleAutomaticSpellingCorrection");
}

// The tick of a spelling option's menu item follows the shared option.
bool spellingOptionOn(const QString &action) {
    const TextViewSpellOptions &options = TextViewSpellOptions::instance();
    // Any name but the first gets the correction option, so callers must have ruled out other
    // actions beforehand.
    return action == QLatin1String("toggleContinuousSpellChecking")
               ? options.continuousSpellCheckEnabled()
               : options.automaticSpellingCorrectionEnabled();
}

// EditorWindowActions::respondsToAction answers from this list alone, so a command added to
// performAction needs its name here too, or the responder denies knowing it.
const QStringList &windowCommands() {
    static const QStringList names = {QStringLiteral("performClose"),
                                      QStringLiteral("performZoom"),
                                      QStringLiteral("performMiniaturize"),
                                      QStringLiteral("arrangeInFront"),
                                      QStringLiteral("bringAllToFront"),
                                      QStringLiteral("toggleToolbarShown"),
                                      QStringLiteral("runCustomizationPalette"),
                                      QStringLiteral("undo"),
                                      QStringLiteral("redo")};
    return names;
}

// The text view's command of a Font menu item (the item's action, with a font-style bit as the
// tag of the four style items): the view's name of it, which the view validates, and the command.
struct TextViewCommand {
    // Both members stay null for an action the view doesn't have; callers test run before they use
    // either.
    const char *name = nullptr;
    void (TextViewEx::*run)() = nullptr;
};

// The tag counts only for toggleFontStyleAspect, where one action name serves four menu items; the
// other actions ignore it.
TextViewCommand textViewCommand(const QString &action, qint64 tag) {
    if (action == QLatin1String("toggleFontStyleAspect")) {
        switch (tag) {
        case FontStyleBold:
            return {"toggleBoldFontStyle:", &TextViewEx::toggleBoldFontStyle};
        case FontStyleItalic:
            return {"toggleItalicFontStyle:", &TextViewEx::toggleItalicFontStyle};
        case FontStyleStrikeThrough:
            return {"toggleStrikeThroughFontStyle:", &TextViewEx::toggleStrikeThroughFontStyle};
        case FontStyleUnderline:
            return {"toggleUnderlineFontStyle:", &TextViewEx::toggleUnderlineFontStyle};
        // The tag is compared as a whole, so one that equals none of the four styles gives an
        // empty command, which validates as disabled and performs nothing.
        default:
            return {};
        }
    }
    if (action == QLatin1String("superscript"))
        return {"toggleSuperscriptFontStyle:", &TextViewEx::toggleSuperscriptFontStyle};
    if (action == QLatin1String("subscript"))
        return {"toggleSubscriptFontStyle:", &TextViewEx::toggleSubscriptFontStyle};
    // The cast selects the overload without parameters, the only signature run can hold.
    if (action == QLatin1String("removeFormatting"))
        return {"removeFormatting:", static_cast<void (TextViewEx::*)()>(&TextViewEx::removeFormatting)};
    return {};
}

} // namespace

// ---- TextViewActions --------------------------------------------------------------------------

TextViewActions::TextViewActions(EditorWindowController *window) : m_window(window) {}

// Null when no text editor has the focus and also when the focused one is not a TextViewEx; a
// plain field can thus take Cut and Paste while the font items stay off.
TextViewEx *TextViewActions::focusedView() const {
    return qobject_cast<TextViewEx *>(focusedTextEditor(m_window->window()));
}

bool TextViewActions::respondsToAction(const QString &action) const {
    if (textEditorCommand(action))
        return focusedTextEditor(m_window->window()) != nullptr;
    // No tag is passed to this method, so FontStyleBold is used to let toggleFontStyleAspect be
    // found. The item's real tag is looked at in validation and when the command is performed.
    return textViewCommand(action, FontStyleBold).run && focusedView();
}

bool TextViewActions::validateUserInterfaceItem(UIValidator &item) {
    if (const std::optional<TextEditorCommand> edit = textEditorCommand(item.action()))
        return textEditorCanPerform(focusedTextEditor(m_window->window()), *edit);
    TextViewEx *view = focusedView();
    // The view validates its own command names, so the item is translated first:
    // toggleFontStyleAspect with the tag FontStyleItalic is asked as "toggleItalicFontStyle:".
    const TextViewCommand command = textViewCommand(item.action(), item.tag());
    return view && command.run && view->validateUserInterfaceItem(QString::fromLatin1(command.name));
}

void TextViewActions::performAction(const QString &action, qint64 tag, QAction *) {
    if (const std::optional<TextEditorCommand> edit = textEditorCommand(action)) {
        if (QWidget *editor = focusedTextEditor(m_window->window()))
            textEditorPerform(editor, *edit);
        // Returns even when no editor has the focus, so an editing command never goes on to the
        // font lookup below.
        return;
    }
    TextViewEx *view = focusedView();
    const TextViewCommand command = textViewCommand(action, tag);
    if (view && command.run)
        (view->*command.run)();
}

// ---- CanvasActions ----------------------------------------------------------------------------

CanvasActions::CanvasActions(MindMapViewer *canvas, EditorWindowController *window)
    : m_canvas(canvas), m_window(window) {}

// Goes by the name alone; whether the canvas still exists and the map can be edited is left to
// validation.
bool CanvasActions::respondsToAction(const QString &action) const {
    return viewCommand(action, nullptr) || action == QLatin1String("addCrossLink") || spellingCommand(action);
}

bool CanvasActions::validateUserInterfaceItem(UIValidator &item) {
    // The canvas is held by a QPointer, which turns null when the widget is destroyed. The
    // controller is a plain pointer, so it must outlive this responder.
    EditorWindowDocument *document = m_window ? m_window->editorDocument() : nullptr;
    if (!m_canvas || !document || document->isDocumentTerminated())
        return false;
    if (spellingCommand(item.action())) {
        // Spelling works only in the editing canvas; a viewer that is not a MindMapEditor fails
        // the cast and its spelling items are disabled.
        auto *editor = qobject_cast<MindMapEditor *>(m_canvas.data());
        if (!editor)
            return false;
        // The editor decides whether a check can run, and is asked through a temporary item under
        // its own action name. The two options below are plain switches, enabled whether they are
        // on or off.
        if (item.action() == QLatin1String("checkSpellingOfMindMap")) {
            UserInterfaceItem check{QStringLiteral("checkSpelling:"), false, QString()};
            return editor->validateUserInterfaceItem(check);
        }
        item.setState(spellingOptionOn(item.action()));
        return true;
    }
    if (item.action() == QLatin1String("addCrossLink")) {
        // The cross-link mode starts from the one selected topic of an editable map.
        MindMap *map = m_canvas->mindMap();
        return map && map->enabled() && !map->readOnly() && !m_canvas->isReadOnly() && map->selectedNode();
    }
    MindMapViewer::ViewCommand command;
    // The order matters: viewCommand fills command, and the && keeps validateCommand from reading
    // it unset when the action is unknown.
    return viewCommand(item.action(), &command) && m_canvas->validateCommand(command);
}

void CanvasActions::performAction(const QString &action, qint64, QAction *) {
    MindMapViewer::ViewCommand command;
    if (!m_canvas)
        return;
    if (action == QLatin1String("checkSpellingOfMindMap")) {
        if (auto *editor = qobject_cast<MindMapEditor *>(m_canvas.data()))
            editor->checkSpelling();
    } else if (action == QLatin1String("toggleContinuousSpellChecking")) {
        // The option lives in one shared object, so the new value holds for each reader of it, and
        // spellingOptionOn shows it as the tick at the next validation.
        TextViewSpellOptions &options = TextViewSpellOptions::instance();
        options.setContinuousSpellCheckEnabled(!options.continuousSpellCheckEnabled());
    } else if (action == QLatin1String("toggleAutomaticSpellingCorrection")) {
        TextViewSpellOptions &options = TextViewSpellOptions::instance();
        options.setAutomaticSpellingCorrectionEnabled(!options.automaticSpellingCorrectionEnabled());
    } else if (action == QLatin1String("addCrossLink")) {
        m_canvas->addCrossLink();
    } else if (viewCommand(action, &command)) {
        m_canvas->performCommand(command);
    }
}

// ---- EditorWindowActions ----------------------------------------------------------------------

EditorWindowActions::EditorWindowActions(EditorWindowController *window) : m_window(window) {}

bool EditorWindowActions::respondsToAction(const QString &action) const {
    return windowCommands().contains(action);
}

bool EditorWindowActions::validateUserInterfaceItem(UIValidator &item) {
    EditorWindowDocument *document = m_window->editorDocument();
    // A terminated document counts as none: its undo state and step names are not asked for.
    const bool live = document && !document->isDocumentTerminated();
    const QString &action = item.action();
    if (action == QLatin1String("undo") || action == QLatin1String("redo")) {
        const bool isUndo = action == QLatin1String("undo");
        // A text editor with the focus undoes its own typing; else the map's steps are offered.
        if (QWidget *editor = focusedTextEditor(m_window->window())) {
            // Sets the plain title again, since an earlier validation may have left the name of a
            // map step in it.
            if (item.isMenuItem())
                item.setTitle(text(isUndo ? "editor_menu_undo" : "editor_menu_redo"));
            // The flag means redo, as it does for textEditorUndo, hence the negation.
            return textEditorCanUndo(editor, !isUndo);
        }
        const bool can = live && (isUndo ? document->canUndo() : document->canRedo());
        const QString name = !live    ? QString()
                             : isUndo ? document->undoActionName()
                                      : document->redoActionName();
        const QString base = text(isUndo ? "editor_menu_undo" : "editor_menu_redo");
        // With the base title "Undo" and a step named "Move", the menu reads "Undo Move". Without
        // a step, or with an unnamed one, the bare title is put back, so no old name lingers.
        if (item.isMenuItem())
            item.setTitle(can && !name.isEmpty() ? base + QLatin1Char(' ') + name : base);
        return can;
    }
    if (action == QLatin1String("runCustomizationPalette"))
        return m_window->toolbar() != nullptr;
    // The other window commands need no document, so they stay enabled when the map is gone.
    return true;
}

void EditorWindowActions::performAction(const QString &action, qint64, QAction *) {
    QMainWindow *window = m_window->window();
    EditorWindowDocument *document = m_window->editorDocument();
    QWidget *editor = focusedTextEditor(window);
    // The focused editor is tried first, in the same order as in validation, so the step undone is
    // the one the menu offered.
    if ((action == QLatin1String("undo") || action == QLatin1String("redo")) && editor)
        textEditorUndo(editor, action == QLatin1String("redo"));
    else if (action == QLatin1String("undo") && document)
        document->undo();
    else if (action == QLatin1String("redo") && document)
        document->redo();
    else if (action == QLatin1String("performClose"))
        window->close();
    else if (action == QLatin1String("performZoom"))
        window->isMaximized() ? window->showNormal() : window->showMaximized();
    else if (action == QLatin1String("performMiniaturize"))
        window->showMinimized();
    else if (action == QLatin1String("arrangeInFront") || action == QLatin1String("bringAllToFront")) {
        for (QWidget *top : QApplication::topLevelWidgets())
            if (top->isVisible() && qobject_cast<EditorWindow *>(top))
                top->raise();
        // Raised once more after the loop so that this window ends on top, whatever order
        // topLevelWidgets lists them in.
        window->raise();
        window->activateWindow();
    } else if (action == QLatin1String("toggleToolbarShown")) {
        m_window->toggleToolbarShown();
    } else if (action == QLatin1String("runCustomizationPalette")) {
        if (QvToolbar *toolbar = m_window->toolbar())
            toolbar->runCustomizationPalette();
    }
    // Reached after each branch, performClose included, so the controller has to survive
    // window->close().
    m_window->setNeedsUpdate();
}

} // namespace quorvix
