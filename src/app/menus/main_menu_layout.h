#pragma once

class QMenuBar;

namespace quorvix {

// Fills an empty menu bar with the application's menus, each item with its
// English title, the command it sends and its shortcut. MainMenuBuilder then
// finds the menus by those titles, translates them and adds the generated
// submenus.
void buildEnglishMainMenu(QMenuBar *menuBar);

} // namespace quorvix
