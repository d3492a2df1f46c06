#pragma once

#include <QString>

class QWidget;

namespace quorvix {

class ActionResponder;
class MindMap;
class MindMapElement;

// The six tabs of the inspector, in their order.
namespace InspectorTabIdentifier {
inline const QString Outline = QStringLiteral("Outline");
inline const QString Note = QStringLiteral("Note");
inline const QString Icon = QStringLiteral("Icon");
inline const QString Stylesheet = QStringLiteral("Stylesheet");
inline const QString Style = QStringLiteral("Style");
inline const QString Slides = QStringLiteral("Slides");
} // namespace InspectorTabIdentifier

// The controller of one inspector tab. The window tells it whether it is
// hidden (a hidden panel does no work), whether the map is read-only, and
// what it needs of the map; every operation but view() does nothing by default.
class InspectorPanel {
public:
    virtual ~InspectorPanel() = default;
    // The tab's view; the window owns it from the moment it is added to a tab.
    virtual QWidget *view() = 0;
    virtual void setHidden(bool hidden) { (void)hidden; }
    virtual void setReadOnly(bool readOnly) { (void)readOnly; }
    // The style inspector: the map's focused element after every window update.
    virtual void selectionChanged(MindMapElement *element) { (void)element; }
    // The icon panel: shown again, it shows the map's icons.
    virtual void mindMapChanged(MindMap *map) { (void)map; }
    // Whether the panel can be used now (the icon panel is enabled for a writable topic).
    virtual void setEnabled(bool enabled) { (void)enabled; }
    // The style-sheet selector: the map's sheet changed.
    virtual void mindMapStylesheetChanged(MindMap *map) { (void)map; }
    // The window closes: release what the panel holds of the map.
    virtual void windowWillClose() {}
    // The widget that takes the keyboard when the tab is shown by its command
    // (the note's text, the slides' list); null for none.
    virtual QWidget *firstResponder() { return nullptr; }
    // While the tab's own view has the keyboard focus, the link of the window's
    // command chain that answers first (the outliner's commands); null otherwise.
    virtual ActionResponder *focusedResponder() { return nullptr; }
};

} // namespace quorvix
