#pragma once

namespace quorvix {

// Installs the style, icon and image panels into the editor window's
// factories (the inspector's Style tab, ...). Called once at start-up.
void installPanelServices();

} // namespace quorvix
