/*
 * Carries named actions from menus and shortcuts to the first responder in a chain that claims
 * them, and keeps the menu items' state in line with what that responder allows. attachMenu()
 * connects the items; when one triggers, sendAction() finds the target, asks it for permission and
 * then performs the action. Validation looks up targets the same way but writes the answers into
 * the items, with one copy of the chain shared by a whole pass. Menus are validated when they
 * open, and before a key press that may be a shortcut if their state is stale.
 */
#include "window/kit/action_router.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>

#include <algorithm>

#include "window/kit/menu_action.h"

namespace quorvix {

namespace {

// Every router that carries a window, to find a control's router by its window.
QList<QPointer<ActionRouter>> &windowRouters() {
    // The pointers are guarded, so a deleted router leaves a null entry; setWindow() clears such
    // entries out and routerForWidget() skips them.
    static QList<QPointer<ActionRouter>> routers;
    return routers;
}

} // namespace

ActionRouter::ActionRouter(Chain chain, QObject *parent) : QObject(parent), m_chain(std::move(chain)) {}

void ActionRouter::setWindow(QWidget *window) {
    m_window = window;
    QList<QPointer<ActionRouter>> &routers = windowRouters();
    routers.removeAll(QPointer<ActionRouter>());
    // A router changing windows keeps its single entry. One set to a null window may stay listed,
    // but is passed over in the search.
    if (window && !routers.contains(this))
        routers.append(this);
}

QWidget *ActionRouter::window() const {
    return m_window;
}

// A router whose window holds the widget wins at once. Otherwise the router of the active window
// answers, also for a null widget, and the result is null when neither exists.
ActionRouter *ActionRouter::routerForWidget(const QWidget *widget) {
    const QWidget *top = widget ? widget->window() : nullptr;
    ActionRouter *active = nullptr;
    for (const QPointer<ActionRouter> &router : std::as_const(windowRouters())) {
        if (!router || !router->m_window)
            continue;
        if (top && router->m_window == top)
            return router;
        if (router->m_window == QApplication::activeWindow())
            active = router;
    }
    return active;
}

// During a validation pass this is the copy taken at its start; outside one the chain is asked for
// anew at each call, so it follows the current focus or selection as far as the chain function
// does.
QList<ActionResponder *> ActionRouter::currentChain() const {
    if (m_passChain)
        return *m_passChain;
    return m_chain ? m_chain() : QList<ActionResponder *>();
}

// Finds who comes after a responder that wants to pass an action on. In a chain A, B, C with from
// = A, B is asked first and then C. A responder that is not in the chain has no successor, so the
// result is null.
ActionResponder *ActionRouter::nextTargetForAction(const ActionResponder *from, const QString &action) const {
    if (action.isEmpty() || !m_chain)
        return nullptr;
    bool after = false;
    for (ActionResponder *responder : currentChain()) {
        if (!responder)
            continue;
        // Tested before the comparison with from below, so the responder passing the action on is
        // not handed it straight back, which would loop.
        if (after && responder->respondsToAction(action))
            return responder;
        if (responder == from)
            after = true;
    }
    return nullptr;
}

bool ActionRouter::forwardAction(const ActionResponder *from, const QString &action, qint64 tag,
                                 QAction *sender) {
    ActionResponder *target = nextTargetForAction(from, action);
    if (!target)
        return false;
    // Performed without asking for validation; sendAction() does that for the first target only.
    target->performAction(action, tag, sender);
    return true;
}

// The first responder that claims the action decides alone: if it then refuses validation, later
// ones are not tried.
ActionResponder *ActionRouter::targetForAction(const QString &action) const {
    if (action.isEmpty() || !m_chain)
        return nullptr;
    for (ActionResponder *responder : currentChain())
        if (responder && responder->respondsToAction(action))
            return responder;
    return nullptr;
}

bool ActionRouter::validateItem(UIValidator &item) const {
    ActionResponder *target = targetForAction(item.action());
    // An action nobody claims counts as not valid, which is what greys out its menu item.
    return target && target->validateUserInterfaceItem(item);
}

// False means nothing was performed, either for want of a target or because the target refused.
// The same target is used for the question and the action, so both see one responder.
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

// Unnamed items are skipped without a mark, so one that gets its name later is connected the next
// time its menu opens.
void ActionRouter::routeAction(QAction *item) {
    if (menuActionName(item).isEmpty() || item->property("quorvixRouted").toBool())
        return;
    item->setProperty("quorvixRouted", true);
    // Name and tag are read when the item triggers, not now, so later changes to them take effect
    // without a new connection.
    connect(item, &QAction::triggered, this,
            [this, item] { sendAction(menuActionName(item), menuActionTag(item), item); });
}

void ActionRouter::attachMenuBar(QMenuBar *menuBar) {
    for (QAction *item : menuBar->actions())
        if (QMenu *menu = item->menu())
            attachMenu(menu);
}

// Attaches a menu and, through its items, all submenus. Pop-up menus are kept in a list of their
// own: they are validated when they open, but take no part in validateAll() or the shortcut key
// list.
void ActionRouter::attachMenu(QMenu *menu, bool popUp) {
    // Makes repeated calls harmless: the menu is walked again at each opening, and a second
    // connection would validate it twice.
    if (!menu || m_menus.contains(menu) || m_popUpMenus.contains(menu))
        return;
    (popUp ? m_popUpMenus : m_menus).append(menu);
    if (!popUp) {
        m_shortcutKeysKnown = false;
        menu->installEventFilter(this);
    }
    connect(menu, &QMenu::aboutToShow, this, [this, menu, popUp] {
        // Generated menus may have gained items since.
        for (QAction *item : menu->actions()) {
            routeAction(item);
            if (item->menu())
                attachMenu(item->menu(), popUp);
        }
        // Comes after the loop so that items and submenus added since the last opening are already
        // routed.
        validateMenu(menu);
    });
    for (QAction *item : menu->actions()) {
        routeAction(item);
        if (item->menu())
            attachMenu(item->menu(), popUp);
    }
}

// Asks the target about one item and writes back only what differs, since each change to an action
// sends its menu an ActionChanged event, which makes eventFilter() drop the shortcut key list.
void ActionRouter::validateAction(QAction *item, const QString &name, qint64 tag) {
    UIValidator validator = UIValidator::forMenuAction(item, name, tag);
    const bool enabled = validateItem(validator);
    if (item->isEnabled() != enabled)
        item->setEnabled(enabled);
    if (validator.title() != item->text())
        item->setText(validator.title());
    // Without a state the item keeps its check mark and checkability as they are.
    if (validator.state()) {
        item->setCheckable(true);
        item->setChecked(*validator.state());
    }
    // Equal values mean a mismatch here, as one says visible and the other hidden: visible = true
    // with hidden = true leads to setVisible(false).
    if (validator.hidden() && item->isVisible() == *validator.hidden())
        item->setVisible(!*validator.hidden());
}

void ActionRouter::validateMenu(QMenu *menu) {
    if (!menu || isAutoValidationOff(menu) || !m_validationEnabled)
        return;
    // Only the call that started the pass takes the chain and drops it again. Inside validateAll()
    // it is already set, so all menus share one chain.
    const bool outermost = !m_passChain;
    if (outermost && m_chain)
        m_passChain = m_chain();
    // The names and tags are read again only when the menu's items changed (the kept list is
    // shared with the menu's until then) or an item was named or tagged since.
    const QList<QAction *> items = menu->actions();
    NamedItems &known = m_namedItems[menu];
    // The kept list holds on to its data, so that memory cannot be reused for another list; an
    // equal address and size therefore mean the same items.
    if (known.items.constData() != items.constData() || known.items.size() != items.size() ||
        known.namesGeneration != menuActionNamesGeneration()) {
        known.items = items;
        known.namesGeneration = menuActionNamesGeneration();
        known.named.clear();
        for (QAction *item : items)
            if (!item->isSeparator())
                if (QString name = menuActionName(item); !name.isEmpty())
                    known.named.append({item, std::move(name), menuActionTag(item)});
    }
    // Validating an item may change the menu (a generated one): the list of this pass is kept.
    const QList<NamedItems::Named> named = known.named;
    for (const NamedItems::Named &entry : named)
        validateAction(entry.item, entry.name, entry.tag);
    if (outermost)
        m_passChain.reset();
}

// Validates the attached menus, not the pop-ups, in one pass. With validation switched off it
// returns early and leaves the stale mark, so the work is still due once it is switched on.
void ActionRouter::validateAll() {
    if (!m_validationEnabled)
        return;
    const bool outermost = !m_passChain;
    if (outermost && m_chain)
        m_passChain = m_chain();
    for (const QPointer<QMenu> &menu : std::as_const(m_menus))
        validateMenu(menu);
    if (outermost)
        m_passChain.reset();
    // Until something marks the menus stale again, validateBeforeShortcut() returns at once.
    m_menusStale = false;
}

bool ActionRouter::eventFilter(QObject *watched, QEvent *event) {
    switch (event->type()) {
    case QEvent::ActionAdded:
    case QEvent::ActionChanged:
    case QEvent::ActionRemoved:
        // Any of these may add, change or remove a shortcut. The list is only marked here and
        // rebuilt at the next plain key press that needs it, so a burst of changes costs one
        // rebuild.
        m_shortcutKeysKnown = false;
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

// Brings item states up to date just before a key is matched, because a disabled item's shortcut
// would not fire. Ordinary typing is kept cheap by skipping the pass for keys that no shortcut
// starts with.
void ActionRouter::validateBeforeShortcut(const QKeyEvent *key) {
    if (!m_menusStale || !m_validationEnabled)
        return;
    // With a modifier (Shift included: the key may arrive as its shifted symbol) any shortcut may
    // match. A key alone matches only a shortcut of that key alone.
    const Qt::KeyboardModifiers held = key->modifiers() & ~Qt::KeypadModifier;
    if (held == Qt::NoModifier) {
        // Used for the stored keys and the pressed one alike, so that Tab and Backtab compare as
        // equal.
        const auto normalized = [](int code) { return code == Qt::Key_Backtab ? int(Qt::Key_Tab) : code; };
        if (!m_shortcutKeysKnown) {
            m_shortcutKeys.clear();
            for (const QPointer<QMenu> &menu : std::as_const(m_menus))
                if (menu)
                    for (const QAction *item : menu->actions())
                        for (const QKeySequence &shortcut : item->shortcuts())
                            if (!shortcut.isEmpty())
                                m_shortcutKeys.append(normalized(shortcut[0].key()));
            // The binary search below relies on this order.
            std::sort(m_shortcutKeys.begin(), m_shortcutKeys.end());
            m_shortcutKeysKnown = true;
        }
        if (!std::binary_search(m_shortcutKeys.cbegin(), m_shortcutKeys.cend(), normalized(key->key())))
            return;
    }
    validateAll();
}
} // namespace quorvix
