#include "window/shell/explorer_picker_hook.h"

namespace quorvix {

namespace {

std::shared_ptr<ExplorerPickerHook> &pickerHook() {
    static std::shared_ptr<ExplorerPickerHook> hook = std::make_shared<ExplorerPickerHook>();
    return hook;
}

} // namespace

ExplorerPickerHook &ExplorerPickerHook::instance() {
    return *pickerHook();
}

void ExplorerPickerHook::install(std::shared_ptr<ExplorerPickerHook> hook) {
    pickerHook() = hook ? std::move(hook) : std::make_shared<ExplorerPickerHook>();
}

void ExplorerPickerHook::selectMindMapHyperLink(ProviderType, const QString &, Completion) {}

void ExplorerPickerHook::selectCloudDocLink(ProviderType, const QString &, Completion) {}

void ExplorerPickerHook::selectImageInCloud(ProviderType, Completion) {}

void ExplorerPickerHook::selectCopyToCloudTarget(ProviderType, Completion) {}

void ExplorerPickerHook::selectMoveToCloudTarget(ProviderType, Completion) {}

} // namespace quorvix
