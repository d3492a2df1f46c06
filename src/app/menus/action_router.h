#pragma once

#include <QList>
#include <QObject>
#include <QPointer>

#include <functional>

#include "app/menus/ui_validator.h"

class QAction;
class QMenu;
class QMenuBar;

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
// item whose command nobody answers stays disabled.
class ActionRouter : public QObject {
    Q_OBJECT
public:
    // The chain as it is now, first link first (null links are skipped).
    using Chain = std::function<QList<ActionResponder *>()>;
    explicit ActionRouter(Chain chain, QObject *parent = nullptr);

    ActionResponder *targetForAction(const QString &action) const;
    bool validateItem(UIValidator &item) const;
    // Performs the command when it is enabled; answers whether it ran.
    bool sendAction(const QString &action, qint64 tag = 0, QAction *sender = nullptr);

    // Routes the items of the bar and of its menus (also items added later to
    // a menu that opens) and validates a menu before it opens.
    void attachMenuBar(QMenuBar *menuBar);
    void attachMenu(QMenu *menu);
    // Enables the menu's own items (and titles) as the chain says.
    void validateMenu(QMenu *menu);
    // Every item of every attached menu.
    void validateAll();
    // Menus whose items always stay enabled (the checkbox menu).
    static bool isAutoValidationOff(const QMenu *menu);

private:
    void routeAction(QAction *item);
    void validateAction(QAction *item);

    Chain m_chain;
    QList<QPointer<QMenu>> m_menus;
};

} // namespace quorvix
