#include "panels/panel_factory.h"

#include "panels/dialogs/panel_dialogs.h"
#include "panels/style/style_inspector.h"
#include "window/shell/window_factories.h"

namespace quorvix {

namespace {

class PanelFactory : public WindowPanelFactory {
public:
    InspectorPanel *makeInspectorPanel(const QString &identifier, EditorWindowController *window) override {
        if (identifier == InspectorTabIdentifier::Style)
            return new StyleInspectorViewController(window);
        return WindowPanelFactory::makeInspectorPanel(identifier, window);
    }
    MindMapDialogs *styleDialogs(EditorWindowController *) override { return &PanelDialogs::instance(); }
};

} // namespace

void installPanelServices() {
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    WindowPanelFactory::install(std::make_shared<PanelFactory>());
}

} // namespace quorvix
