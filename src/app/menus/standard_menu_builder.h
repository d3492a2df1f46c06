#pragma once

class QMenu;

namespace quorvix {

// The submenus that appear in several places (main menu, context menus,
// toolbars): their items are appended to the given menu, titled from the
// string tables and sending their commands to whoever answers them first.
class StandardMenuBuilder {
public:
    static void buildLinkMenu(QMenu *menu);
    static void buildImageMenu(QMenu *menu, bool addTools);
    static void buildHullMenu(QMenu *menu);
    static void buildCalendarMenu(QMenu *menu);
};

} // namespace quorvix
