#pragma once

#include <QIcon>
#include <QString>

namespace quorvix {

// A picture of the window's buttons: the desktop icon theme's symbol for
// `systemName` (the Parts' symbol names, mapped to the icon-naming
// specification's) when the theme has one, else the program's own drawing
// named `name` in the resources (ResourceImages). A null icon when neither exists.
QIcon windowImage(const QString &name, const QString &systemName = QString());

} // namespace quorvix
