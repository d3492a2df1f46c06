#include "window/kit/menu_action.h"

#include <QAction>
#include <QMenu>

#include "window/kit/ui_validator.h"

namespace quorvix {

QAction *addMenuAction(QMenu *menu, const QString &title, const QString &action, const QKeySequence &keys,
                       qint64 tag) {
    QAction *item = menu->addAction(title);
    setMenuAction(item, action, tag);
    if (!keys.isEmpty())
        item->setShortcut(keys);
    return item;
}

void setMenuAction(QAction *item, const QString &action, qint64 tag) {
    item->setProperty(MenuActionProperty::Action, action);
    item->setProperty(MenuActionProperty::Tag, tag);
}

QString menuActionName(const QAction *item) {
    return item ? item->property(MenuActionProperty::Action).toString() : QString();
}

qint64 menuActionTag(const QAction *item) {
    return item ? item->property(MenuActionProperty::Tag).toLongLong() : 0;
}

UIValidator UIValidator::forMenuAction(const QAction *action) {
    UIValidator item(menuActionName(action), menuActionTag(action));
    item.setIsMenuItem(true);
    if (action)
        item.setTitle(action->text());
    return item;
}

} // namespace quorvix
