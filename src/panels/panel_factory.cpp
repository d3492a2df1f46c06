#include "panels/panel_factory.h"

#include "canvas/picture_handler.h"
#include "panels/icons/icon_picker_panel.h"
#include "panels/pictures/custom_image_handler.h"
#include "panels/style/style_inspector.h"
#include "window/shell/window_factories.h"

namespace quorvix {

namespace {

class PanelFactory : public WindowPanelFactory {
public:
    InspectorPanel *makeInspectorPanel(const QString &identifier, EditorWindowController *window) override {
        if (identifier == InspectorTabIdentifier::Style)
            return new StyleInspectorViewController(window);
        if (identifier == InspectorTabIdentifier::Icon)
            return new EmbeddedIconPickerController(window);
        return WindowPanelFactory::makeInspectorPanel(identifier, window);
    }
};

} // namespace

void installPanelServices() {
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    WindowPanelFactory::install(std::make_shared<PanelFactory>());
    PictureHandler::install(std::make_shared<CustomImagePictureHandler>());
}

} // namespace quorvix
