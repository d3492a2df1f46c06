#pragma once

class QSplitter;

namespace quorvix {

// Gives pane `index` of the splitter `size` points (width or height), taken
// from or given to pane `giving`; the other panes keep theirs. The size is
// clamped so that the giving pane keeps its minimum.
void setSplitterPaneSize(QSplitter *splitter, int index, int size, int giving);
// Shows a hidden or shut pane: when it has no size it gets `size`, taken from pane `giving`.
void revealSplitterPane(QSplitter *splitter, int index, int size, int giving);
// Whether the pane counts as collapsed: hidden, or without width (height).
bool isSplitterPaneCollapsed(const QSplitter *splitter, int index);

} // namespace quorvix
