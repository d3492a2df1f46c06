#pragma once

class QMessageBox;
class QWidget;

namespace quorvix {

// The width a window needs for the desktop's title bar to show its whole
// title: the title as the platform hands it to the window manager (with the
// application's name after it), in the bold face title bars use, beside the
// bar's icon and buttons.
int windowTitleFittingWidth(const QWidget *window);

// A message box sizes itself to its texts and to its bare title, which the
// window manager then shows cut; this widens it to its whole title. Call it
// after the title is set.
void fitMessageBoxToWindowTitle(QMessageBox *box);

} // namespace quorvix
