/*
 * Supplies the editor window with the concrete panels, dialogs and toolbar items behind the
 * WindowPanelFactory interface. The factory keeps no state of its own: each request carries its
 * window, and the answer is either a new object or something shared. installPanelServices
 * registers this factory together with the picture handler and the style sheet editor callback, so
 * it has to run before a window asks for any of them.
 */
#include "panels/panel_factory.h"

#include "canvas/picture_handler.h"
#include "model/mind_map.h"
#include "panels/dialogs/panel_dialogs.h"
#include "panels/icons/icon_picker_panel.h"
#include "panels/pictures/custom_image_handler.h"
#include "panels/presets/style_presets_window.h"
#include "panels/style/style_inspector.h"
#include "panels/stylesheets/custom_style_editor.h"
#include "panels/stylesheets/style_selector_view_controller.h"
#include "panels/toolbar/popover_color_picker.h"
#include "panels/toolbar/style_tools_builder.h"
#include "styles/style_preset.h"
#include "window/shell/editor_window_controller.h"
#include "window/shell/window_factories.h"

namespace quorvix {

namespace {

class PanelFactory : public WindowPanelFactory {
public:
    InspectorPanel *makeInspectorPanel(const QString &identifier, EditorWindowController *window) override {
        if (identifier == InspectorTabIdentifier::Style)
            return new StyleInspectorViewController(window);
        if (identifier == InspectorTabIdentifier::Stylesheet) {
            // Without a window or an active map the panel is still made, just with a null style
            // sheet.
            MindMap *map = window ? window->getActiveMindMap() : nullptr;
            return new StyleSelectorViewController(window, map ? map->styleSheet() : nullptr);
        }
        if (identifier == InspectorTabIdentifier::Icon)
            return new EmbeddedIconPickerController(window);
        // An identifier that matches none of the three tabs above is left to the base class.
        return WindowPanelFactory::makeInspectorPanel(identifier, window);
    }
    // Unlike the panels, this is the address of one shared instance, so the caller must not delete
    // it.
    MindMapDialogs *styleDialogs(EditorWindowController *) override { return &PanelDialogs::instance(); }
    QList<SegmentedControlItem *> makeStyleToolbarItems(EditorWindowController *window,
                                                        QWidget *parent) override {
        return StyleToolsBuilder::buildStyleTools(window, parent);
    }
    ColorPopover *makeColorPopover(EditorWindowController *, QWidget *parent) override {
        return new PopoverColorPicker(parent);
    }
    std::shared_ptr<StylePreset> pickStylePresetForElement(EditorWindowController *window,
                                                           MindMapElement *element) override {
        return StylePresetsWindow::pickStylePresetForElement(element, window ? window->window() : nullptr);
    }
};

} // namespace

void installPanelServices() {
    static bool installed = false;
    if (installed)
        return;
    // Set before the installs, so a call that came back in during them would return at once
    // instead of registering everything twice.
    installed = true;
    WindowPanelFactory::install(std::make_shared<PanelFactory>());
    PictureHandler::install(std::make_shared<CustomImagePictureHandler>());
    StyleSelectorViewController::setStyleSheetEditor(
        [](const std::shared_ptr<StyleSheet> &sheet) { openStyleSheetEditor(nullptr, sheet); });
}

} // namespace quorvix
