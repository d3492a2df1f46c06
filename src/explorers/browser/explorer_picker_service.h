#pragma once

namespace quorvix {

// Lets the editor window's link and picture commands reach the picker
// window (installed with the explorers' services).
void installExplorerPickerHook();

} // namespace quorvix
