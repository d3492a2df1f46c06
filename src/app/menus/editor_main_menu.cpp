#include "app/menus/editor_main_menu.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

#include "app/menus/application_commands.h"
#include "app/menus/editor_document_actions.h"
#include "app/menus/main_menu_builder.h"
#include "app/menus/main_menu_layout.h"
#include "app/menus/window_actions.h"
#include "app/qvr_document_controller.h"
#include "window/kit/menu_action.h"

namespace quorvix {

EditorMainMenu::EditorMainMenu(QMenuBar *menuBar, HostEditorWindow *window, QV1EditorDocument *document,
                               MindMapViewer *canvas)
    : QObject(menuBar), m_menuBar(menuBar) {
    buildEnglishMainMenu(menuBar);
    m_builder = std::make_unique<MainMenuBuilder>(menuBar);
    m_canvasActions = std::make_unique<CanvasActions>(canvas, window);
    m_windowActions = std::make_unique<EditorWindowActions>(window);
    m_documentActions = std::make_unique<EditorDocumentActions>(document, canvas);
    m_router = new ActionRouter(
        [this]() -> QList<ActionResponder *> {
            ApplicationCommands &application = ApplicationCommands::shared();
            QvrDocumentController *controller = QvrDocumentController::sharedDocumentController();
            application.setController(controller);
            // While the application quits, no command is offered.
            if (controller && (controller->isShuttingDown() || controller->isTerminated()))
                return {};
            return {m_canvasActions.get(), m_windowActions.get(), m_documentActions.get(), &application};
        },
        this);
    m_router->attachMenuBar(menuBar);
}

EditorMainMenu::~EditorMainMenu() = default;

namespace {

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
    m_router->validateAll();
}

} // namespace quorvix
