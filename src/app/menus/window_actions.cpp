/*
 * Answers menu and toolbar commands by name for an editor window and its canvas. Each responder
 * says whether it knows a name, validates an item, setting ticks or titles as it goes, and
 * performs the command. CanvasActions covers view, auto-focus, spelling and cross-link commands,
 * while EditorWindowActions covers documents, undo and the window itself. Both hold QPointers, so
 * they find null instead of a dangling pointer once the window or canvas is destroyed. Performing
 * does not repeat the enabling checks of validation, so an item should be validated first.
 */
#include "app/menus/window_actions.h"

#include <QAction>
#include <QApplication>
#include <QToolBar>

#include "app/host_editor_window.h"
#include "store/ui/templates_manager_source.h"
#include "app/qv1_editor_document.h"
#include "canvas/auto_focusser.h"
#include "canvas/mind_map_editor.h"
#include "canvas/mind_map_viewer.h"
#include "canvas/text_view_spell_options.h"
#include "model/mind_map.h"
#include "platform/string_table.h"
#include "store/mind_map_provider.h"
#include "store/ui/templates_window_controller.h"

namespace quorvix {

namespace {

QString text(const char *key) {
    return localizedString(QString::fromLatin1(key));
}

// Serves both as a test and as a lookup: with a null command it only reports whether the name is
// known, as respondsToAction uses it. On false, *command is left untouched.
bool viewCommand(const QString &action, MindMapViewer::ViewCommand *command) {
    using C = MindMapViewer::ViewCommand;
    static const QHash<QString, C> table = {
        {QStringLiteral("zoomIn"), C::ZoomIn},
        {QStringLiteral("zoomOut"), C::ZoomOut},
        {QStringLiteral("zoomActualSize"), C::ZoomActualSize},
        {QStringLiteral("zoomContents"), C::ZoomContents},
        {QStringLiteral("centerMindMap"), C::ScrollMapToCenter},
        {QStringLiteral("centerSelectedElement"), C::ScrollSelectedToCenter},
    };
    const auto found = table.constFind(action);
    if (found == table.constEnd())
        return false;
    if (command)
        *command = *found;
    return true;
}

// respondsToAction reads this list and performAction has its own chain of names, so a new command
// has to be added to both; one missing here is not claimed by the responder.
const QStringList &windowCommands() {
    static const QStringList names = {QStringLiteral("newDocument"),
                                      QStringLiteral("openDocument"),
                                      QStringLiteral("newDocumentFromTemplate"),
                                      QStringLiteral("undo"),
                                      QStringLiteral("redo"),
                                      QStringLiteral("performClose"),
                                      QStringLiteral("performZoom"),
                                      QStringLiteral("performMiniaturize"),
                                      QStringLiteral("arrangeInFront"),
                                      QStringLiteral("bringAllToFront"),
                                      QStringLiteral("toggleFullScreen"),
                                      QStringLiteral("toggleToolbarShown"),
                                      QStringLiteral("focusEditor")};
    return names;
}

// The Edit menu's spelling items, answered by the editing canvas.
bool spellingCommand(const QString &action) {
    return action == QLatin1String("checkSpellingOfMindMap") ||
           action == QLatin1String("toggleContinuousSpellChecking") ||
           action == QLatin1String("toggleAutomaticSpellingCorrection");
}

// The Zoom menu's auto-focus items: the modes (tag 0 to 3), the lock and the cross-link option.
bool autoFocusCommand(const QString &action) {
    return action == QLatin1String("changeAutoFocusMode") || action == QLatin1String("toggleAutoFocusLock") ||
           action == QLatin1String("toggleAutoFocusIncludeCrossLinks");
}

// The tag the window's auto-focus command takes: the mode, 4 for the lock, 5 for the option.
int autoFocusTag(const QString &action, qint64 tag) {
    if (action == QLatin1String("toggleAutoFocusLock"))
        return AutoFocusLocked;
    if (action == QLatin1String("toggleAutoFocusIncludeCrossLinks"))
        return 5;
    // A mode item carries its mode as its tag, so changeAutoFocusMode with tag 2 gives 2; the two
    // toggles ignore their item's tag.
    return int(tag);
}

// The tick of a spelling option's menu item follows the shared option.
bool spellingOptionOn(const QString &action) {
    const TextViewSpellOptions &options = TextViewSpellOptions::instance();
    // Names other than toggleContinuousSpellChecking fall to the correction option, so
    // checkSpellingOfMindMap has to be dealt with before this is called.
    return action == QLatin1String("toggleContinuousSpellChecking") ? options.continuousSpellCheckEnabled()
                                                                     : options.automaticSpellingCorrectionEnabled();
}

} // namespace

CanvasActions::CanvasActions(MindMapViewer *canvas, HostEditorWindow *window)
    : m_canvas(canvas), m_window(window) {}

bool CanvasActions::respondsToAction(const QString &action) const {
    return viewCommand(action, nullptr) || action == QLatin1String("addCrossLink") || spellingCommand(action) ||
           autoFocusCommand(action);
}

bool CanvasActions::validateUserInterfaceItem(UIValidator &item) {
    MindMapViewer::ViewCommand command;
    QV1EditorDocument *document = m_window ? m_window->document() : nullptr;
    // Without a window, or once its document is missing or terminated, each canvas item is
    // disabled before its state is looked at, so its tick is left as it was.
    if (!m_canvas || !document || document->isTerminated())
        return false;
    if (autoFocusCommand(item.action())) {
        const int tag = autoFocusTag(item.action(), item.tag());
        AutoFocusser *focusser = m_canvas->autoFocusser();
        // The tick is set even when the item ends up disabled. Tag 5 reads the cross-link option;
        // other tags are ticked when they equal the current mode, so in mode 2 the item with tag 2
        // is ticked and the one with tag 3 is not.
        item.setState(tag == 5 ? AutoFocusser::includeCrossLinkedNodes() : focusser && focusser->autoFocusMode() == tag);
        return focusser && m_canvas->enabled() && (tag != AutoFocusLocked || m_canvas->mindMap()->selectedNode());
    }
    if (spellingCommand(item.action())) {
        // Spelling belongs to the editing canvas, so a plain viewer disables these items.
        auto *editor = qobject_cast<MindMapEditor *>(m_canvas.data());
        if (!editor)
            return false;
        if (item.action() == QLatin1String("checkSpellingOfMindMap")) {
            // The editor validates its own checkSpelling: action, so the menu item is enabled
            // under the editor's rule and not a second one kept here.
            UserInterfaceItem check{QStringLiteral("checkSpelling:")};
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
    // The order matters: command has no value until viewCommand returns true, and only then is it
    // passed to validateCommand.
    return viewCommand(item.action(), &command) && m_canvas->validateCommand(command);
}

void CanvasActions::performAction(const QString &action, qint64 tag, QAction *) {
    MindMapViewer::ViewCommand command;
    if (!m_canvas)
        return;
    if (autoFocusCommand(action)) {
        if (m_window)
            m_window->performAutoFocusCommand(autoFocusTag(action, tag));
    } else if (action == QLatin1String("checkSpellingOfMindMap")) {
        if (auto *editor = qobject_cast<MindMapEditor *>(m_canvas.data()))
            editor->checkSpelling();
    } else if (action == QLatin1String("toggleContinuousSpellChecking")) {
        TextViewSpellOptions &options = TextViewSpellOptions::instance();
        options.setContinuousSpellCheckEnabled(!options.continuousSpellCheckEnabled());
    } else if (action == QLatin1String("toggleAutomaticSpellingCorrection")) {
        TextViewSpellOptions &options = TextViewSpellOptions::instance();
        options.setAutomaticSpellingCorrectionEnabled(!options.automaticSpellingCorrectionEnabled());
    } else if (action == QLatin1String("addCrossLink"))
        m_canvas->addCrossLink();
    else if (viewCommand(action, &command))
        m_canvas->performCommand(command);
}

EditorWindowActions::EditorWindowActions(HostEditorWindow *window) : m_window(window) {}

bool EditorWindowActions::respondsToAction(const QString &action) const {
    return windowCommands().contains(action);
}

bool EditorWindowActions::validateUserInterfaceItem(UIValidator &item) {
    if (!m_window)
        return false;
    QV1EditorDocument *document = m_window->document();
    // Guards the document commands; the window commands that reach the end of this method do not
    // depend on it.
    const bool live = document && !document->isTerminated();
    const QString &action = item.action();
    if (action == QLatin1String("newDocument") || action == QLatin1String("newDocumentFromTemplate"))
        return live && m_window->canMakeNewMap();
    if (action == QLatin1String("openDocument"))
        return live && m_window->canOpenFiles();
    if (action == QLatin1String("undo") || action == QLatin1String("redo")) {
        if (!document) {
            return false;
        }
        QmUndoManager &undo = document->qmUndoManager();
        const bool isUndo = action == QLatin1String("undo");
        // Both conditions count: a terminated document offers no undo even when its undo manager
        // still has steps.
        const bool can = live && (isUndo ? undo.canUndo() : undo.canRedo());
        const QString name = isUndo ? undo.undoActionName() : undo.redoActionName();
        const QString base = text(isUndo ? "editor_menu_undo" : "editor_menu_redo");
        // Only a menu item is retitled. With base "Undo" and action name "Typing" it reads "Undo
        // Typing"; when nothing can be undone, or the action has no name, it goes back to the base
        // text, which clears an earlier name.
        if (item.isMenuItem())
            item.setTitle(can && !name.isEmpty() ? base + QLatin1Char(' ') + name : base);
        return can;
    }
    // Window commands such as performClose or toggleFullScreen stay enabled as long as the window
    // exists.
    return true;
}

void EditorWindowActions::performAction(const QString &action, qint64, QAction *) {
    HostEditorWindow *window = m_window;
    if (!window)
        return;
    QV1EditorDocument *document = window->document();
    if (action == QLatin1String("newDocument"))
        window->newDocument();
    else if (action == QLatin1String("openDocument"))
        window->openDocument();
    else if (action == QLatin1String("newDocumentFromTemplate"))
        newDocumentFromTemplate();
    else if (action == QLatin1String("undo") && document)
        document->qmUndoManager().undo();
    else if (action == QLatin1String("redo") && document)
        document->qmUndoManager().redo();
    else if (action == QLatin1String("performClose"))
        window->close();
    else if (action == QLatin1String("performZoom"))
        window->isMaximized() ? window->showNormal() : window->showMaximized();
    else if (action == QLatin1String("performMiniaturize"))
        window->showMinimized();
    else if (action == QLatin1String("arrangeInFront") || action == QLatin1String("bringAllToFront")) {
        // Visible editor windows are raised first and this one last, so it ends above them and
        // then takes the activation. Other kinds of top-level window are not raised here.
        for (QWidget *top : QApplication::topLevelWidgets())
            if (top->isVisible() && top->isWindow() && qobject_cast<HostEditorWindow *>(top))
                top->raise();
        window->raise();
        window->activateWindow();
    } else if (action == QLatin1String("toggleFullScreen"))
        window->isFullScreen() ? window->showNormal() : window->showFullScreen();
    else if (action == QLatin1String("toggleToolbarShown")) {
        for (QToolBar *toolbar : window->findChildren<QToolBar *>())
            toolbar->setVisible(!toolbar->isVisible());
    } else if (action == QLatin1String("focusEditor"))
        window->canvas()->setFocus(Qt::ShortcutFocusReason);
    // Reached after each branch above, so the window can bring its actions in line with what the
    // command changed.
    window->updateActions();
}

void EditorWindowActions::newDocumentFromTemplate() {
    HostEditorWindow *window = m_window;
    QV1EditorDocument *document = window ? window->document() : nullptr;
    MindMapProvider *provider = window ? window->newMapProvider() : nullptr;
    // Checked before the picker opens, so the user is not asked to choose a template that could
    // not be used.
    if (!document || !provider)
        return;
    TemplatesManagerSource source;
    const std::optional<TemplateInfo> chosen = TemplatesWindowController::pickMindMapTemplate(&source);
    if (!chosen)
        return;
    const QString title = chosen->title.isEmpty() ? text("action_new_mindmap") : chosen->title;
    const QString id =
        provider->createNewMindMapWithReference(document->currentStorage(), chosen->fileName, title);
    // An empty id means creation failed; the error is shown and the document keeps the storage it
    // had, since openStorage is not reached.
    if (id.isEmpty()) {
        window->presentError(localizedError(NewMindMapFailedError, "new_mindmap_failed_error"));
        return;
    }
    document->openStorage(provider, id, QVariant());
}

} // namespace quorvix
