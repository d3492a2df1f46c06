/*
 * Puts an editor window's menu bar together and finds its items by command. Construction runs in a
 * fixed order: the tree is built in English, the builder captures and translates it, the command
 * links are installed, and the window's router is attached to the bar. Validation stays with that
 * router.
 */
#include "app/menus/editor_main_menu.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

#include "app/menus/application_commands.h"
#include "app/menus/editor_document_actions.h"
#include "app/menus/main_menu_builder.h"
#include "app/menus/main_menu_layout.h"
#include "app/menus/shell_window_actions.h"
#include "app/qv1_editor_document.h"
#include "app/qvr_document_controller.h"
#include "window/kit/menu_action.h"
#include "window/shell/editor_window_controller.h"

namespace quorvix {

EditorMainMenu::EditorMainMenu(QMenuBar *menuBar, EditorWindowController *window, QV1EditorDocument *document)
    : QObject(menuBar), m_menuBar(menuBar), m_window(window) {
    buildEnglishMainMenu(menuBar);
    m_builder = std::make_unique<MainMenuBuilder>(menuBar);
    m_shellActions = std::make_unique<ShellWindowActions>(window, document);
    m_documentActions = std::make_unique<EditorDocumentActions>(document, window->mindMapView());
    // Plain pointers are handed over: this object owns the first two links, so the window must not
    // use them after this object is gone.
    window->setCommandLinks({m_shellActions.get(), m_documentActions.get(), &ApplicationCommands::shared()});
    // The controller is looked up on each call, so one that appears after construction is picked
    // up. With no controller, commands are offered.
    window->setCommandsOffered([] {
        QvrDocumentController *controller = QvrDocumentController::sharedDocumentController();
        ApplicationCommands::shared().setController(controller);
        // While the application quits, no command is offered.
        return !controller || (!controller->isShuttingDown() && !controller->isTerminated());
    });
    window->router().attachMenuBar(menuBar);
    // Found by object name, since the title may be translated by now.
    if (QMenu *recent = menuBar->findChild<QMenu *>(QStringLiteral("recentFilesMenu")))
        connect(recent, &QMenu::aboutToShow, this,
                [this, recent] { m_shellActions->fillRecentMenu(recent); });
}

EditorMainMenu::~EditorMainMenu() = default;

ActionRouter &EditorMainMenu::router() const {
    return m_window->router();
}

namespace {

// Depth first, an item before its own submenu. Tag -1000 matches any tag: toggleFontStyleAspect
// alone gives Bold, with tag 2 Italic.
QAction *findAction(const QMenu *menu, const QString &action, qint64 tag) {
    for (QAction *item : menu->actions()) {
        if (menuActionName(item) == action && (tag == -1000 || menuActionTag(item) == tag))
            return item;
        if (item->menu())
            if (QAction *found = findAction(item->menu(), action, tag))
                return found;
    }
    return nullptr;
}

} // namespace

QAction *EditorMainMenu::actionNamed(const QString &action, qint64 tag) const {
    for (QAction *top : m_menuBar->actions())
        if (top->menu())
            if (QAction *found = findAction(top->menu(), action, tag))
                return found;
    return nullptr;
}

void EditorMainMenu::validateAll() {
    router().validateAll();
}

} // namespace quorvix
