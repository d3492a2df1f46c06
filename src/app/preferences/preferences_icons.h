#pragma once

#include <QIcon>
#include <QString>

namespace quorvix {

// The toolbar pictures of the preferences panes, drawn by the program:
// "general_options" (a gear), "grid", "font_options" (a sample of letters),
// "pictures" (a framed landscape) and "folder_wrench" (a folder with a wrench).
// An unknown name gives an empty icon.
QIcon preferencesPaneIcon(const QString &name);

} // namespace quorvix
