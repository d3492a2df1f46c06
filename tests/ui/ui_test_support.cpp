/*
 * Draws a widget into an image for the tests, saving a copy when the environment names a folder,
 * and points the user defaults at a new storage file on each call.
 */
#include "ui_test_support.h"

#include <QApplication>
#include <QDir>
#include <QLayout>
#include <QTemporaryDir>

#include "platform/user_defaults.h"

namespace quorvix::test {

QImage grabWidget(QWidget *widget, const QString &name, const QSize &size) {
    if (widget->layout())
        widget->layout()->activate();
    widget->resize(size.isValid() ? size : widget->sizeHint().expandedTo(widget->minimumSizeHint()));
    widget->show();
    QApplication::processEvents();
    const QImage image = widget->grab().toImage();
    const QString dir = qEnvironmentVariable("QUORVIX_UI_GRAB_DIR");
    if (!dir.isEmpty()) {
        QDir().mkpath(dir);
        image.save(QDir(dir).filePath(name + QStringLiteral(".png")));
    }
    return image;
}

void clearUserDefaults() {
    static QTemporaryDir dir;
    // The count gives each call its own name, defaults-1.ini and then defaults-2.ini, so values
    // stored earlier are not read back.
    static int count = 0;
    UserDefaults::standardUserDefaults().setStorageFile(
        dir.filePath(QStringLiteral("defaults-%1.ini").arg(++count)));
}

} // namespace quorvix::test
