#pragma once

#include <QHash>
#include <QPointer>
#include <QString>

class QMenu;
class QMenuBar;
class QWidget;

namespace quorvix {

// Completes the main menu once it has been built with English titles: finds
// the top-level menus and a few submenus by those titles, translates the whole
// tree (MenuTranslator), puts the application's name into the application
// menu's items, removes the items the editor does not offer from the Style
// menu and fills the generated submenus (image, link, calendar, checkboxes).
// Capture must come before translation: after it no English title is left.
class MainMenuBuilder {
public:
    // Captures and completes the menu at once (unless `complete` is false: then
    // nothing is done until the steps are called).
    explicit MainMenuBuilder(QMenuBar *mainMenu, bool complete = true);

    void captureOutlets();
    void updateMenu();
    void substituteAppNameInMenu();
    void initCheckboxSetupMenu();

    // Removes the first of the menu's own items that sends `action`.
    static bool removeAction(const QString &action, QMenu *menu);
    // The same, also looking into the submenus' own items when `recurse`.
    static bool removeAction(const QString &action, QMenu *menu, bool recurse);

    // Every submenu of the bar by its English title, as captured ("Edit",
    // "Collapse / Expand", "Rotate / Flip"); null for an unknown title.
    QMenu *submenu(const QString &englishTitle) const;
    // A new menu, owned by `parent`, holding the same items as the captured
    // submenu (the items themselves are shared, so they validate and send
    // their commands as in the main menu); null for an unknown title.
    QMenu *copySubmenu(const QString &englishTitle, QWidget *parent) const;

    QMenuBar *mainMenu() const { return m_mainMenu; }
    QMenu *editMenu() const { return m_editMenu; }
    QMenu *styleMenu() const { return m_styleMenu; }
    QMenu *zoomMenu() const { return m_zoomMenu; }
    QMenu *expansionMenu() const { return m_expansionMenu; }
    QMenu *windowsMenu() const { return m_windowsMenu; }
    QMenu *quorvixMenu() const { return m_quorvixMenu; }
    QMenu *fileMenu() const { return m_fileMenu; }
    QMenu *mindMapMenu() const { return m_mindMapMenu; }
    QMenu *selectMenu() const { return m_selectMenu; }
    QMenu *viewMenu() const { return m_viewMenu; }
    QMenu *imageMenu() const { return m_imageMenu; }
    QMenu *linkMenu() const { return m_linkMenu; }
    QMenu *calendarMenu() const { return m_calendarMenu; }

private:
    void indexSubmenus(QMenu *menu);

    QPointer<QMenuBar> m_mainMenu;
    QPointer<QMenu> m_editMenu;
    QPointer<QMenu> m_styleMenu;
    QPointer<QMenu> m_zoomMenu;
    QPointer<QMenu> m_expansionMenu;
    QPointer<QMenu> m_windowsMenu;
    QPointer<QMenu> m_quorvixMenu;
    QPointer<QMenu> m_fileMenu;
    QPointer<QMenu> m_mindMapMenu;
    QPointer<QMenu> m_selectMenu;
    QPointer<QMenu> m_viewMenu;
    QPointer<QMenu> m_imageMenu;
    QPointer<QMenu> m_linkMenu;
    QPointer<QMenu> m_calendarMenu;
    QHash<QString, QPointer<QMenu>> m_submenus;
};

} // namespace quorvix
