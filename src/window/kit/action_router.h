#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>

#include <functional>
#include <optional>
#include <utility>

#include "window/kit/ui_validator.h"

class QAction;
class QKeyEvent;
class QMenu;
class QMenuBar;
class QWidget;

namespace quorvix {

// One link of the chain that menu commands travel along: the focused canvas,
// the editor window, the editor document, the document controller. The first
// link that answers an action both validates and performs it.
class ActionResponder {
public:
    virtual ~ActionResponder() = default;
    virtual bool respondsToAction(const QString &action) const = 0;
    // Whether the item's command is enabled now; may change a menu item's title.
    virtual bool validateUserInterfaceItem(UIValidator &item) = 0;
    virtual void performAction(const QString &action, qint64 tag, QAction *sender) = 0;
};

// Sends menu commands along the chain and enables the items through the same
// walk: before a menu opens and whenever the window asks (validateAll). An
// item whose command nobody answers stays disabled. Validation may also tick,
// retitle or hide a menu item. Each editor window has one router; controls
// that are not menu items (toolbar segments, action bars) find the router of
// their window with routerForWidget() and validate through the same walk.
class ActionRouter : public QObject {
    Q_OBJECT
public:
    // The chain as it is now, first link first (null links are skipped).
    using Chain = std::function<QList<ActionResponder *>()>;
    explicit ActionRouter(Chain chain, QObject *parent = nullptr);

    // The window whose commands the router carries (routerForWidget finds it by it).
    void setWindow(QWidget *window);
    QWidget *window() const;
    // The router of the widget's window; else the router of the active window; else null.
    static ActionRouter *routerForWidget(const QWidget *widget);

    ActionResponder *targetForAction(const QString &action) const;
    // The first link after `from` that answers the action (a link that
    // validates a command it leaves to the links behind it passes it on).
    ActionResponder *nextTargetForAction(const ActionResponder *from, const QString &action) const;
    bool forwardAction(const ActionResponder *from, const QString &action, qint64 tag, QAction *sender);
    bool validateItem(UIValidator &item) const;
    // Performs the command when it is enabled; answers whether it ran.
    bool sendAction(const QString &action, qint64 tag = 0, QAction *sender = nullptr);

    // Routes the items of the bar and of its menus (also items added later to
    // a menu that opens) and validates a menu before it opens.
    void attachMenuBar(QMenuBar *menuBar);
    // A menu that is validated before it opens and, unless it is a pop-up
    // menu (of a toolbar button), by validateAll as well.
    void attachMenu(QMenu *menu, bool popUp = false);
    // Enables the menu's own items (and titles) as the chain says.
    void validateMenu(QMenu *menu);
    // Every item of every attached menu.
    void validateAll();
    // Leaves the attached menus to be validated when next needed: before one of them opens (as
    // always) or before a key that may be the shortcut of one of their items is matched
    // (validateBeforeShortcut). Until then their items keep the state of the last validation.
    void invalidateMenus() { m_menusStale = true; }
    bool menusStale() const { return m_menusStale; }
    // With the menus left stale: validates them all if the key pressed (a shortcut override,
    // sent before the shortcuts are matched) may be the shortcut of one of their items, so that
    // the shortcut finds its item enabled or disabled as the state is now.
    void validateBeforeShortcut(const QKeyEvent *key);
    // Menus whose items always stay enabled (the checkbox menu).
    static bool isAutoValidationOff(const QMenu *menu);
    // While off, nothing is validated (a window that closes stops here).
    void setValidationEnabled(bool enabled) { m_validationEnabled = enabled; }
    bool isValidationEnabled() const { return m_validationEnabled; }

private:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void routeAction(QAction *item);
    void validateAction(QAction *item, const QString &name, qint64 tag);
    // The chain now, or the one read at the start of the running validation pass.
    QList<ActionResponder *> currentChain() const;

    Chain m_chain;
    // While a pass validates many items: the chain read once for all of them (no
    // item's validation moves the focus or the links).
    std::optional<QList<ActionResponder *>> m_passChain;
    QList<QPointer<QMenu>> m_menus;
    QList<QPointer<QMenu>> m_popUpMenus;
    // The items of a menu that send a command, with the command's name, as read from the
    // menu's list of items (kept, so that a change of the list is seen) at a generation of
    // the names.
    struct NamedItems {
        QList<QAction *> items;
        quint64 namesGeneration = 0;
        struct Named {
            QAction *item;
            QString name;
            qint64 tag;
        };
        QList<Named> named;
    };
    QHash<const QMenu *, NamedItems> m_namedItems;
    QPointer<QWidget> m_window;
    bool m_validationEnabled = true;
    bool m_menusStale = false;
    // The first keys of the shortcuts of the attached menus' items, sorted; read again after an
    // item of theirs was added, removed or changed.
    QList<int> m_shortcutKeys;
    bool m_shortcutKeysKnown = false;
};

} // namespace quorvix
