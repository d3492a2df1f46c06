#pragma once

#include <QString>
#include <QStringList>

namespace quorvix {

// The localized text of a key.
QString explorerText(const char *key);
// The localized text of a key with "%s" read as "%@", each "%@" (or "%n$@",
// "%n$s", "%d", "%ld") taking the next argument, or the numbered one.
QString explorerFormat(const char *key, const QStringList &arguments);
QString formatExplorerText(QString format, const QStringList &arguments);
// Titles of maps other people made, ready for a label or a message: line
// breaks and other control characters shown as spaces.
QString displayTitle(const QString &title);
// The same for a menu item's title, with "&" escaped.
QString menuTitle(const QString &title);

} // namespace quorvix
