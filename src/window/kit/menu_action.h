#pragma once

#include <QKeySequence>
#include <QString>
#include <QtGlobal>

class QAction;
class QMenu;

namespace quorvix {

// Menu items name the command they send ("saveDocument", "rotate90CW") and
// carry a tag, as properties of their QAction; the action router reads both.
namespace MenuActionProperty {
inline constexpr const char *Action = "quorvixAction";
inline constexpr const char *Tag = "quorvixTag";
} // namespace MenuActionProperty

// Appends an item titled `title` that sends `action` with `tag`.
QAction *addMenuAction(QMenu *menu, const QString &title, const QString &action,
                       const QKeySequence &keys = QKeySequence(), qint64 tag = 0);
void setMenuAction(QAction *item, const QString &action, qint64 tag = 0);
// Gives an item a tag (with or without a command).
void setMenuActionTag(QAction *item, qint64 tag);
// The command an item sends; empty for items that send none (submenus, separators).
QString menuActionName(const QAction *item);
// Grows whenever setMenuAction() or setMenuActionTag() names or tags an item: what was read of
// items' names and tags before is stale.
quint64 menuActionNamesGeneration();
qint64 menuActionTag(const QAction *item);

} // namespace quorvix
