/*
 * Connects menu items to the responders that carry out their named actions. An attached menu has
 * its items wired to sendAction and is validated each time it opens; both paths find their target
 * through targetForAction. The chain is a function called anew for each lookup, so the target can
 * change between two uses of the same item.
 */
#include "app/menus/action_router.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

#include "app/menus/menu_action.h"

namespace quorvix {

ActionRouter::ActionRouter(Chain chain, QObject *parent) : QObject(parent), m_chain(std::move(chain)) {}

// The first responder that knows the action wins, even if it then refuses it in validation: with
// two that both know it, the second is not asked. Null entries are skipped.
ActionResponder *ActionRouter::targetForAction(const QString &action) const {
    if (action.isEmpty() || !m_chain)
        return nullptr;
    for (ActionResponder *responder : m_chain())
        if (responder && responder->respondsToAction(action))
            return responder;
    return nullptr;
}

// The item is passed by reference because the responder may change its title and state, which
// validateAction reads back.
bool ActionRouter::validateItem(UIValidator &item) const {
    ActionResponder *target = targetForAction(item.action());
    return target && target->validateUserInterfaceItem(item);
}

bool ActionRouter::sendAction(const QString &action, qint64 tag, QAction *sender) {
    ActionResponder *target = targetForAction(action);
    if (!target)
        return false;
    UIValidator item(action, tag);
    item.setIsMenuItem(sender != nullptr);
    if (sender)
        item.setTitle(sender->text());
    // A shortcut may come before the menu was validated again.
    if (!target->validateUserInterfaceItem(item))
        return false;
    target->performAction(action, tag, sender);
    return true;
}

bool ActionRouter::isAutoValidationOff(const QMenu *menu) {
    return menu && menu->property("quorvixNoAutoValidation").toBool();
}

void ActionRouter::routeAction(QAction *item) {
    // Runs again at each opening of the menu; without the mark a second connection would perform
    // the command twice per click.
    if (menuActionName(item).isEmpty() || item->property("quorvixRouted").toBool())
        return;
    item->setProperty("quorvixRouted", true);
    // Name and tag are read when the item is triggered, so later changes to them count.
    connect(item, &QAction::triggered, this,
            [this, item] { sendAction(menuActionName(item), menuActionTag(item), item); });
}

void ActionRouter::attachMenuBar(QMenuBar *menuBar) {
    for (QAction *item : menuBar->actions())
        if (QMenu *menu = item->menu())
            attachMenu(menu);
}

void ActionRouter::attachMenu(QMenu *menu) {
    // A menu already attached is skipped, which also ends the recursion through submenus.
    if (!menu || m_menus.contains(menu))
        return;
    m_menus.append(menu);
    connect(menu, &QMenu::aboutToShow, this, [this, menu] {
        // Generated menus may have gained items since.
        for (QAction *item : menu->actions()) {
            routeAction(item);
            if (item->menu())
                attachMenu(item->menu());
        }
        validateMenu(menu);
    });
    // Items are wired now as well, so their shortcuts work before the menu is first opened.
    for (QAction *item : menu->actions()) {
        routeAction(item);
        if (item->menu())
            attachMenu(item->menu());
    }
}

void ActionRouter::validateAction(QAction *item) {
    UIValidator validator = UIValidator::forMenuAction(item);
    const bool enabled = validateItem(validator);
    if (item->isEnabled() != enabled)
        item->setEnabled(enabled);
    if (validator.title() != item->text())
        item->setText(validator.title());
    // An unset state leaves the item's check mark as it was; a false one makes it checkable but
    // unchecked.
    if (validator.state()) {
        item->setCheckable(true);
        item->setChecked(*validator.state());
    }
}

void ActionRouter::validateMenu(QMenu *menu) {
    if (!menu || isAutoValidationOff(menu))
        return;
    // Items without an action name keep the enabled state they were given elsewhere.
    for (QAction *item : menu->actions())
        if (!item->isSeparator() && !menuActionName(item).isEmpty())
            validateAction(item);
}

void ActionRouter::validateAll() {
    // A menu destroyed since it was attached reads as null here, and validateMenu skips it.
    for (const QPointer<QMenu> &menu : std::as_const(m_menus))
        validateMenu(menu);
}

} // namespace quorvix
