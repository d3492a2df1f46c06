#pragma once

class QWidget;

namespace quorvix {

// Gives an editing pane (a note, the outline) the base colour of its state in
// every colour group: on a light palette grey while disabled and a lighter grey
// while read-only; a dark palette keeps its own base.
void setEditingPaneBackground(QWidget *pane, bool enabled, bool readOnly, bool darkMode);

} // namespace quorvix
