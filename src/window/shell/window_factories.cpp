#include "window/shell/window_factories.h"

#include "styles/style_preset.h"
#include "window/shell/color_popover.h"

namespace quorvix {

namespace {

std::shared_ptr<WindowPanelFactory> &panelFactory() {
    static std::shared_ptr<WindowPanelFactory> factory = std::make_shared<WindowPanelFactory>();
    return factory;
}

std::shared_ptr<SidebarEntryFactory> &entryFactory() {
    static std::shared_ptr<SidebarEntryFactory> factory = std::make_shared<SidebarEntryFactory>();
    return factory;
}

} // namespace

WindowPanelFactory &WindowPanelFactory::instance() {
    return *panelFactory();
}

void WindowPanelFactory::install(std::shared_ptr<WindowPanelFactory> factory) {
    panelFactory() = factory ? std::move(factory) : std::make_shared<WindowPanelFactory>();
}

InspectorPanel *WindowPanelFactory::makeInspectorPanel(const QString &, EditorWindowController *) {
    return nullptr;
}

QList<SegmentedControlItem *> WindowPanelFactory::makeStyleToolbarItems(EditorWindowController *, QWidget *) {
    return {};
}

ColorPopover *WindowPanelFactory::makeColorPopover(EditorWindowController *, QWidget *) {
    return nullptr;
}

std::shared_ptr<StylePreset> WindowPanelFactory::pickStylePresetForElement(EditorWindowController *,
                                                                           MindMapElement *) {
    return nullptr;
}

MindMapDialogs *WindowPanelFactory::styleDialogs(EditorWindowController *) {
    return nullptr;
}

SidebarEntryFactory &SidebarEntryFactory::instance() {
    return *entryFactory();
}

void SidebarEntryFactory::install(std::shared_ptr<SidebarEntryFactory> factory) {
    entryFactory() = factory ? std::move(factory) : std::make_shared<SidebarEntryFactory>();
}

} // namespace quorvix
