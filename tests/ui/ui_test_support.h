#pragma once

#include <QImage>
#include <QString>
#include <QWidget>

namespace quorvix::test {

// Lays the widget out at its size hint (or the size given) and draws it into
// an image; with QUORVIX_UI_GRAB_DIR set, the picture is also saved there as
// NAME.png to look at.
QImage grabWidget(QWidget *widget, const QString &name, const QSize &size = QSize());

// Resets every user default a view of this library reads.
void clearUserDefaults();

} // namespace quorvix::test
