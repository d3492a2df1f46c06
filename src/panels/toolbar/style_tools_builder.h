#pragma once

#include <QList>
#include <QMenu>

namespace quorvix {

class EditorWindowController;
class SegmentedControlItem;

// Builds the controls of the style toolbar strip above the map: six segmented
// controls (presets, text, shape and line, colours, line ends and path, style
// clipboard). Segments aimed at the window controller send their command to
// it; those of the editor document's commands go along the window's command
// chain, which ends at the document. A segment with a drop-down opens it;
// its command then only decides whether the segment is enabled.
class StyleToolsBuilder {
public:
    // The six items, in order, their controls children of `parent`.
    static QList<SegmentedControlItem *> buildStyleTools(EditorWindowController *window, QWidget *parent);
    // The font sizes of the text group's size menu, in points: 8 to 16, then every second size to 30.
    static QList<int> fontSizes();
    // The font-size menu: a picked size goes to the window as fontSizeSelected with the size as tag.
    static QMenu *makeFontSizeMenu(EditorWindowController *window, QWidget *parent);
};

} // namespace quorvix
