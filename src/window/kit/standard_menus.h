#pragma once

#include <memory>

#include "window/kit/installed_service.h"

class QMenu;

namespace quorvix {

// The generated submenus the window's toolbar and bars carry (link, image,
// branch border, calendar, checkbox set-up). They belong to the application
// shell, which installs its builders at start-up; without them the menus stay
// empty.
class StandardMenus : public InstalledService<StandardMenus> {
public:
    virtual ~StandardMenus() = default;

    virtual void buildLinkMenu(QMenu *menu) { (void)menu; }
    virtual void buildImageMenu(QMenu *menu, bool addTools) { (void)menu, (void)addTools; }
    virtual void buildHullMenu(QMenu *menu) { (void)menu; }
    virtual void buildCalendarMenu(QMenu *menu) { (void)menu; }
    virtual void initCheckboxSetupMenu(QMenu *menu) { (void)menu; }
};

} // namespace quorvix
