/*
 * Turns a menu bar built with English titles into the finished one in two passes. The first walks
 * the tree and keeps pointers to menus by title; the second translates the tree, then renames,
 * removes and generates items through those pointers. A menu that was not found stays null, and
 * the later steps check for that. The pointers also turn null when a menu is deleted elsewhere.
 */
#include "app/menus/main_menu_builder.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QtDebug>

#include "app/menus/checkbox_menu_handler.h"
#include "app/menus/menu_translator.h"
#include "app/menus/standard_menu_builder.h"
#include "app/menus/version_info_utils.h"
#include "window/kit/menu_action.h"

namespace quorvix {

MainMenuBuilder::MainMenuBuilder(QMenuBar *mainMenu, bool complete) : m_mainMenu(mainMenu) {
    if (!complete)
        return;
    captureOutlets();
    updateMenu();
}

// Walks the tree depth first. An insert replaces, so of two submenus with the same title the one
// visited later is kept.
void MainMenuBuilder::indexSubmenus(QMenu *menu) {
    for (QAction *item : menu->actions())
        if (QMenu *submenu = item->menu()) {
            m_submenus.insert(item->text(), submenu);
            indexSubmenus(submenu);
        }
}

void MainMenuBuilder::captureOutlets() {
    if (!m_mainMenu)
        return;
    // Each title is paired with a pointer to the field it fills, so one loop serves all nine
    // menus. The match is exact: "file" would not hook File.
    const struct {
        const char *title;
        QPointer<QMenu> MainMenuBuilder::*field;
    } topLevel[] = {
        {"Quorvix", &MainMenuBuilder::m_quorvixMenu},  {"File", &MainMenuBuilder::m_fileMenu},
        {"Mind Map", &MainMenuBuilder::m_mindMapMenu}, {"Edit", &MainMenuBuilder::m_editMenu},
        {"Style", &MainMenuBuilder::m_styleMenu},      {"Select", &MainMenuBuilder::m_selectMenu},
        {"View", &MainMenuBuilder::m_viewMenu},        {"Zoom", &MainMenuBuilder::m_zoomMenu},
        {"Window", &MainMenuBuilder::m_windowsMenu},
    };
    for (QAction *item : m_mainMenu->actions()) {
        const QString title = item->text();
        QMenu *submenu = item->menu();
        if (!submenu) {
            qWarning().noquote() << QStringLiteral("MENU ERROR: expected submenu: %1").arg(title);
            continue;
        }
        m_submenus.insert(title, submenu);
        indexSubmenus(submenu);
        bool hooked = false;
        for (const auto &entry : topLevel)
            if (title == QLatin1String(entry.title)) {
                this->*entry.field = submenu;
                hooked = true;
            }
        // Help has no field of its own, so it passes without a warning; submenu("Help") still
        // returns it.
        if (!hooked && title != QLatin1String("Help"))
            qWarning().noquote() << QStringLiteral("Unhooked submenu: %1").arg(title);
    }
    if (m_editMenu)
        for (QAction *item : m_editMenu->actions()) {
            QMenu *submenu = item->menu();
            if (!submenu)
                continue;
            const QString title = item->text();
            if (title == QLatin1String("Link Topic"))
                m_linkMenu = submenu;
            else if (title == QLatin1String("Image"))
                m_imageMenu = submenu;
            else if (title == QLatin1String("Collapse / Expand"))
                m_expansionMenu = submenu;
        }
    if (!m_linkMenu)
        qWarning().noquote() << "MENU ERROR: linkMenu not found";
    if (!m_imageMenu)
        qWarning().noquote() << "MENU ERROR: imageMenu not found";
    if (!m_expansionMenu)
        qWarning().noquote() << "MENU ERROR: expansionMenu not found";
    // File is searched only when there is no Mind Map menu, not when that menu lacks a Calendar
    // item.
    QMenu *calendarParent = m_mindMapMenu ? m_mindMapMenu.data() : m_fileMenu.data();
    if (calendarParent)
        for (QAction *item : calendarParent->actions())
            if (item->menu() && item->text() == QLatin1String("Calendar")) {
                m_calendarMenu = item->menu();
                break;
            }
    if (!m_calendarMenu)
        qWarning().noquote() << "MENU ERROR: calendarMenu not found";
}

void MainMenuBuilder::updateMenu() {
    if (!m_mainMenu)
        return;
    // From here on items are found by command name or through captured pointers, since titles may
    // have changed.
    MenuTranslator::translateMainMenu(m_mainMenu);
    substituteAppNameInMenu();
    removeAction(QStringLiteral("orderFrontColorPanel"), m_styleMenu);
    // Only the Style menu is touched, so the Edit menu's item with this same command stays.
    removeAction(QStringLiteral("clearStyleCustomization"), m_styleMenu);
    if (m_imageMenu)
        StandardMenuBuilder::buildImageMenu(m_imageMenu, true);
    if (m_linkMenu)
        StandardMenuBuilder::buildLinkMenu(m_linkMenu);
    if (m_calendarMenu)
        StandardMenuBuilder::buildCalendarMenu(m_calendarMenu);
    initCheckboxSetupMenu();
    if (!SystemVersion::isAtLeast(10, 13, 0))
        removeAction(QStringLiteral("addToTemplates"), m_mindMapMenu);
}

void MainMenuBuilder::substituteAppNameInMenu() {
    if (!m_quorvixMenu)
        return;
    const QString name = VersionInfoUtils::infoEntry(QStringLiteral("CFBundleName"));
    for (QAction *item : m_quorvixMenu->actions()) {
        if (item->isSeparator())
            continue;
        QString title = item->text();
        if (title.contains(QLatin1String("Quorvix")))
            item->setText(title.replace(QLatin1String("Quorvix"), name));
    }
}

void MainMenuBuilder::initCheckboxSetupMenu() {
    if (!m_editMenu)
        return;
    for (QAction *item : m_editMenu->actions()) {
        if (menuActionName(item) != QLatin1String("setupCheckboxes"))
            continue;
        // Null when the item had no submenu yet. The old menu is deleted only after the item has
        // its new one, so the item never refers to a deleted menu.
        QMenu *old = item->menu();
        auto *menu = new QMenu(item->text(), m_editMenu);
        item->setMenu(menu);
        delete old;
        CheckboxMenuHandler::initCheckboxSetupMenu(menu);
        // The English key is written out because the item's text may be translated by now, and
        // capture found no submenu on this item to index.
        m_submenus.insert(QStringLiteral("Topic Check boxes"), menu);
        return;
    }
}

bool MainMenuBuilder::removeAction(const QString &action, QMenu *menu) {
    return removeAction(action, menu, false);
}

bool MainMenuBuilder::removeAction(const QString &action, QMenu *menu, bool recurse) {
    if (!menu)
        return false;
    for (QAction *item : menu->actions()) {
        if (menuActionName(item) == action) {
            // This only detaches the item. It is deleted just when this menu is its parent, so an
            // item owned elsewhere lives on; deleteLater keeps the pointer valid until control
            // returns to the event loop.
            menu->removeAction(item);
            if (item->parent() == menu)
                item->deleteLater();
            return true;
        }
        // Passing false ends the search one level down: items in a submenu's submenu are not
        // reached.
        if (recurse && item->menu() && removeAction(action, item->menu(), false))
            return true;
    }
    return false;
}

QMenu *MainMenuBuilder::submenu(const QString &englishTitle) const {
    return m_submenus.value(englishTitle).data();
}

QMenu *MainMenuBuilder::copySubmenu(const QString &englishTitle, QWidget *parent) const {
    QMenu *source = submenu(englishTitle);
    if (!source)
        return nullptr;
    // The copy holds the items present now; items added to the source later do not show up in it.
    auto *copy = new QMenu(source->title(), parent);
    copy->addActions(source->actions());
    // The items are validated as the original menu is before it opens.
    QObject::connect(copy, &QMenu::aboutToShow, source, &QMenu::aboutToShow);
    return copy;
}

} // namespace quorvix
