#pragma once

#include <QString>

class QWidget;

namespace quorvix {

struct QuorvixError;

// Asks, with a warning over the window of `near`, whether to go on with a
// step that cannot be undone (deleting files or maps): `goTitle` goes on and
// is the default, Cancel and Escape step back. Every text is shown as plain
// text, as titles and names in it come from outside. True when the user chose
// to go on.
bool confirmDestructiveStep(QWidget *near, const QString &objectName, const QString &text,
                            const QString &informative, const QString &goTitle);

// Shows a step that failed as an error notification: `what` (which step, on
// which map), then the error's description and reason, each on a line.
void showExplorerFailure(const QString &what, const QuorvixError &error);

} // namespace quorvix
