#pragma once

#include <functional>

class QObject;
class QWidget;

namespace quorvix {

// Gives an editing pane (a note, the outline) the base colour of its state in
// every colour group: on a light palette grey while disabled and a lighter grey
// while read-only; a dark palette keeps its own base.
void setEditingPaneBackground(QWidget *pane, bool enabled, bool readOnly, bool darkMode);

// Whether the application's palette is a dark one (the dark appearance, or a
// dark palette of the platform).
bool isApplicationPaletteDark();

// Runs `update` whenever the pane's palette changes from outside, as when the
// appearance chosen in the preferences gives the application another palette,
// while `context` lives: a pane that set its own base colour takes that of the
// new palette then. What `update` sets itself does not call it again.
void followApplicationPalette(QWidget *pane, QObject *context, std::function<void()> update);

} // namespace quorvix
