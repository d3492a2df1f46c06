/*
 * Holds the one shared menu builder, created on first use with builders that do nothing;
 * installing null puts such an empty one back.
 */
#include "window/kit/standard_menus.h"

namespace quorvix {

namespace {

std::shared_ptr<StandardMenus> &installed() {
    static std::shared_ptr<StandardMenus> menus = std::make_shared<StandardMenus>();
    return menus;
}

} // namespace

// The reference does not keep the object alive: after install() it may dangle, so fetch it anew
// for each use.
StandardMenus &StandardMenus::instance() {
    return *installed();
}

void StandardMenus::install(std::shared_ptr<StandardMenus> menus) {
    installed() = menus ? std::move(menus) : std::make_shared<StandardMenus>();
}

} // namespace quorvix
