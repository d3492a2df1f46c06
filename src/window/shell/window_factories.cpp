/*
 * Gives the base panel factory's answers: null for a panel, popover, preset or dialogs, and an
 * empty list of toolbar items. Callers must cope with each of these, as they hold until an
 * installed factory overrides the methods.
 */
#include "window/shell/window_factories.h"

#include "styles/style_preset.h"
#include "window/shell/color_popover.h"

namespace quorvix {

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

} // namespace quorvix
