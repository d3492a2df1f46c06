#pragma once

#include <initializer_list>

class QAbstractButton;
class QHBoxLayout;
class QPushButton;
class QWidget;

namespace quorvix {

// Places `view` inside `container`: at least 20 points from the container's
// sides and bottom, centred across, and with `top` 12 points below the
// container's top (without it the view keeps the top of its frame). The
// container is laid out at once.
void embedViewWithMargins(QWidget *view, QWidget *container, bool top);

// The row of a dialog's buttons: `leading` (such as Apply or Clear) on the
// left, then a stretch, then `cancel` and `ok` on the right.
QHBoxLayout *dialogButtonRow(QPushButton *cancel, QPushButton *ok,
                             std::initializer_list<QWidget *> leading = {});

// Whether the widget is laid out right to left.
bool hasRtlLayout(const QWidget *view);

// Where a button shows its image beside its title, as the helpers below read
// and set it. Qt mirrors a right-to-left layout by itself; the position is
// kept on the button so that the panels that lay buttons out by hand can
// follow it.
enum ButtonImagePosition { ButtonImageOnly = 1, ButtonImageLeft = 2, ButtonImageRight = 3 };
ButtonImagePosition buttonImagePosition(const QAbstractButton *button);

// In a right-to-left layout, every direct child button that does not show its
// image only gets its image on the right; with `recursive`, the same for every
// child widget's own children (each checking its own direction).
void updateButtonImagePositionsRecursive(QWidget *view, bool recursive);
// The same without recursion.
void updateButtonImagePositions(QWidget *view);

} // namespace quorvix
