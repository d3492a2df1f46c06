#include "app/editor_window_setup.h"

#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>

#include <array>
#include <memory>

#include "app/menus/checkbox_menu_handler.h"
#include "app/menus/editor_main_menu.h"
#include "app/menus/main_menu_builder.h"
#include "app/menus/shell_window_actions.h"
#include "app/menus/standard_menu_builder.h"
#include "app/menus/url_redirector.h"
#include "app/qv1_editor_document.h"
#include "app/qvr_document_controller.h"
#include "app/window_file_drops.h"
#include "canvas/mind_map_editor.h"
#include "explorers/base/explorer_shell_services.h"
#include "explorers/sidebar/navigation_items.h"
#include "panels/panel_factory.h"
#include "platform/string_table.h"
#include "window/kit/action_router.h"
#include "window/kit/standard_menus.h"
#include "window/shell/main_editor_window_controller.h"

namespace quorvix {

namespace {

class ShellStandardMenus : public StandardMenus {
public:
    void buildLinkMenu(QMenu *menu) override { StandardMenuBuilder::buildLinkMenu(menu); }
    void buildImageMenu(QMenu *menu, bool addTools) override {
        StandardMenuBuilder::buildImageMenu(menu, addTools);
    }
    void buildHullMenu(QMenu *menu) override { StandardMenuBuilder::buildHullMenu(menu); }
    void buildCalendarMenu(QMenu *menu) override { StandardMenuBuilder::buildCalendarMenu(menu); }
    void initCheckboxSetupMenu(QMenu *menu) override { CheckboxMenuHandler::initCheckboxSetupMenu(menu); }
};

// The editing canvas's context menus copy the main menu's submenus, and its
// checkbox menu is the one the menu bar builds.
void connectEditorToMenus(MindMapEditor *editor, EditorMainMenu *menu) {
    editor->setSubmenuProvider([menu](EditorSubmenu which, QWidget *parent) -> QMenu * {
        QString title;
        switch (which) {
        case EditorSubmenu::Edit:
            title = QStringLiteral("Edit");
            break;
        case EditorSubmenu::Style:
            title = QStringLiteral("Style");
            break;
        case EditorSubmenu::CollapseExpand:
            title = QStringLiteral("Collapse / Expand");
            break;
        case EditorSubmenu::Zoom:
            title = QStringLiteral("Zoom");
            break;
        }
        return menu->builder().copySubmenu(title, parent);
    });
    editor->setCheckboxMenuFiller(
        [](QMenu *menu, MindMap *) { CheckboxMenuHandler::initCheckboxSetupMenu(menu); });
}

// What the explorers ask of the shell: assistant windows through the
// document controller, the import and the store's settings through the
// command chain of the explorer's window.
class ShellExplorerServices : public ExplorerShellServices {
public:
    void openInAssistantEditor(MindMapProvider *provider, const QString &storageId) override {
        if (QvrDocumentController *controller = QvrDocumentController::sharedDocumentController())
            controller->openInAssistantEditor(provider, storageId);
    }
    void importLocalMindMap(QWidget *sender) override {
        if (ActionRouter *router = ActionRouter::routerForWidget(sender))
            router->sendAction(QStringLiteral("importLocalMindMap"));
    }
    void invokeImportMindMapStore(QWidget *sender) override {
        if (ActionRouter *router = ActionRouter::routerForWidget(sender))
            router->sendAction(QStringLiteral("invokeImportMindMapStore"));
    }
};

} // namespace

void installWindowServices() {
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    StandardMenus::install(std::make_shared<ShellStandardMenus>());
    // A shared map names the viewer's download page of the link map (https only).
    EditorWindowController::setViewerAddressLookup(
        [] { return UrlRedirector::instance().syncedUrlByKey(QStringLiteral("download-viewer")); });
    installPanelServices();
    ExplorerShellServices::install(std::make_shared<ShellExplorerServices>());
    installExplorerServices();
}

EditorWindowController *makeEditorWindow(QV1EditorDocument *document) {
    installWindowServices();
    EditorWindowController *controller =
        document && document->isAssistantEditor()
            ? static_cast<EditorWindowController *>(new AssistantEditorWindowController(document))
            : new MainEditorWindowController(document);
    QMainWindow *window = controller->window();
    auto *menu = new EditorMainMenu(window->menuBar(), controller, document);
    connectEditorToMenus(controller->mindMapView(), menu);
    ShellWindowActions *actions = &menu->shellActions();
    WindowFileDrops::install(window, [actions](const QString &path) { actions->openFile(path); });
    if (document && !document->isAssistantEditor()) {
        // Closing the main window quits: it stays open while a map can be kept
        // neither by its save nor in a recovery copy, as the quit does.
        controller->setCloseCheck([document] {
            return !document->controller() || document->controller()->mainWindowShouldClose();
        });
    }
    if (document) {
        QObject::connect(document, &QuorvixDocument::editedChanged, controller,
                         &EditorWindowController::setNeedsUpdate);
        QObject::connect(document, &QV1EditorDocument::mindMapSwitched, controller,
                         &EditorWindowController::setNeedsUpdate);
        // Queued: the step's name is set right after it is registered.
        QObject::connect(document, &EditorDocument::undoStateChanged, controller,
                         &EditorWindowController::setNeedsUpdate, Qt::QueuedConnection);
    }
    // The empty canvas says what the window offers to open a map.
    // The two items are looked up in the menus once (again once an item is gone).
    auto items = std::make_shared<std::array<QPointer<QAction>, 2>>();
    QObject::connect(controller, &EditorWindowController::windowUpdated, menu, [controller, menu, items] {
        // Asked of the chain now: the menus themselves are validated only when needed.
        const auto enabled = [menu](QPointer<QAction> &item, const QString &name) {
            if (!item)
                item = menu->actionNamed(name);
            if (!item)
                return false;
            UIValidator validator = UIValidator::forMenuAction(item);
            return menu->router().validateItem(validator);
        };
        const bool offered = enabled((*items)[0], QStringLiteral("newDocument")) ||
                             enabled((*items)[1], QStringLiteral("openDocument"));
        controller->mindMapView()->setEmptyHint(
            localizedString(offered ? QStringLiteral("editor_no_mindmap_hint")
                                    : QStringLiteral("editor_no_mindmap_hint_unavailable")));
    });
    return controller;
}

} // namespace quorvix
