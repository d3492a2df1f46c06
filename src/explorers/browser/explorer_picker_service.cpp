#include "explorers/browser/explorer_picker_service.h"

namespace quorvix {

void installExplorerPickerHook() {}

} // namespace quorvix
