#pragma once

#include <functional>

class QMenu;

namespace quorvix {

class UIValidator;

// Enables each item of the menu that names a command in its property `nameProperty` as
// `validate` answers for it as a menu item; items without a name are left as they are.
void validateNamedMenuItems(QMenu *menu, const char *nameProperty,
                            const std::function<bool(UIValidator &)> &validate);

} // namespace quorvix
