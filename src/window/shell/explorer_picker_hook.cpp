/*
 * Gives the base hook its five empty pickers: a request made before another hook is installed
 * opens nothing, and its completion is never called.
 */
#include "window/shell/explorer_picker_hook.h"

namespace quorvix {

void ExplorerPickerHook::selectMindMapHyperLink(ProviderType, const QString &, Completion) {}

void ExplorerPickerHook::selectCloudDocLink(ProviderType, const QString &, Completion) {}

void ExplorerPickerHook::selectImageInCloud(ProviderType, Completion) {}

void ExplorerPickerHook::selectCopyToCloudTarget(ProviderType, Completion) {}

void ExplorerPickerHook::selectMoveToCloudTarget(ProviderType, Completion) {}

} // namespace quorvix
