/*
 * Connects the editor window's picker commands to the picker window. Each method of the hook
 * forwards its arguments to the class operation of the same name, and the result comes back
 * through the completion alone.
 */
#include "explorers/browser/explorer_picker_service.h"

#include "explorers/browser/explorer_browser_controller.h"
#include "window/shell/explorer_picker_hook.h"

namespace quorvix {

namespace {

// The editor window's link and picture commands open the picker windows.
class BrowserPickerHook : public ExplorerPickerHook {
public:
    // The returned controller is dropped, here and below. A type without an explorer therefore
    // opens nothing and its completion never runs, while Files have already called theirs by the
    // time null comes back.
    void selectMindMapHyperLink(ProviderType type, const QString &currentLink,
                                Completion onSelected) override {
        ExplorerBrowserController::selectMindMapHyperLink(type, currentLink, std::move(onSelected));
    }
    void selectCloudDocLink(ProviderType type, const QString &currentLink, Completion onSelected) override {
        ExplorerBrowserController::selectCloudDocLink(type, currentLink, std::move(onSelected));
    }
    void selectImageInCloud(ProviderType type, Completion onSelected) override {
        ExplorerBrowserController::selectImageInCloud(type, std::move(onSelected));
    }
    void selectCopyToCloudTarget(ProviderType type, Completion onSelected) override {
        ExplorerBrowserController::selectCopyToCloudTarget(type, std::move(onSelected));
    }
    void selectMoveToCloudTarget(ProviderType type, Completion onSelected) override {
        ExplorerBrowserController::selectMoveToCloudTarget(type, std::move(onSelected));
    }
};

} // namespace

void installExplorerPickerHook() {
    ExplorerPickerHook::install(std::make_shared<BrowserPickerHook>());
}

} // namespace quorvix
