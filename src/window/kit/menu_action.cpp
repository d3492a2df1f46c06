/*
 * Keeps a command name and an integer tag on each menu item as dynamic properties, and reads them
 * back to build the validator that decides whether the item is enabled. Both setters raise one
 * counter shared by all items, so code that remembers names or tags can compare its saved count
 * with the current one and read again when they differ. The shorter forMenuAction overloads take
 * the missing name or tag from the item and pass on to the longest, which builds the validator.
 */
#include "window/kit/menu_action.h"
#include "window/kit/menu_validation.h"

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

namespace {
quint64 g_menuActionNames = 0;
} // namespace

quint64 menuActionNamesGeneration() {
    return g_menuActionNames;
}

void setMenuAction(QAction *item, const QString &action, qint64 tag) {
    // Counts calls, not changes: setting the same name again raises it too.
    ++g_menuActionNames;
    item->setProperty(MenuActionProperty::Action, action);
    // The tag is always written, so a call that leaves it out resets an earlier tag to 0.
    item->setProperty(MenuActionProperty::Tag, tag);
}

void setMenuActionTag(QAction *item, qint64 tag) {
    ++g_menuActionNames;
    item->setProperty(MenuActionProperty::Tag, tag);
}

QString menuActionName(const QAction *item) {
    return item ? item->property(MenuActionProperty::Action).toString() : QString();
}

qint64 menuActionTag(const QAction *item) {
    return item ? item->property(MenuActionProperty::Tag).toLongLong() : 0;
}

void validateNamedMenuItems(QMenu *menu, const char *nameProperty,
                            const std::function<bool(UIValidator &)> &validate) {
    for (QAction *item : menu->actions()) {
        const QString name = item->property(nameProperty).toString();
        // An item without the property reads as an empty string and keeps its enabled state.
        if (name.isEmpty())
            continue;
        UIValidator validator(name);
        validator.setIsMenuItem(true);
        item->setEnabled(validate(validator));
    }
}

UIValidator UIValidator::forMenuAction(const QAction *action) {
    return forMenuAction(action, menuActionName(action));
}

UIValidator UIValidator::forMenuAction(const QAction *action, const QString &name) {
    return forMenuAction(action, name, menuActionTag(action));
}

UIValidator UIValidator::forMenuAction(const QAction *action, const QString &name, qint64 tag) {
    UIValidator item(name, tag);
    item.setIsMenuItem(true);
    // A null action still gives a validator, with an empty title.
    if (action)
        item.setTitle(action->text());
    return item;
}

} // namespace quorvix
