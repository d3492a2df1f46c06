#pragma once

#include <QApplication>
#include <QColorDialog>
#include <QTest>

#include "panels/style/color_well.h"

namespace quorvix::test {

// Whether a window takes the user's input while the modal dialog that runs now (if any) is
// up: it is that dialog or one of its children.
inline bool reachableOverModal(const QWidget *window) {
    const QWidget *modal = QApplication::activeModalWidget();
    for (const QWidget *w = window; w; w = w->parentWidget())
        if (w == modal)
            return true;
    return !modal;
}

// The first shown well of that name in a window.
inline ColorWell *shownWell(const QWidget *window, const QString &name) {
    for (ColorWell *well : window->findChildren<ColorWell *>(name))
        if (well->isVisible())
            return well;
    return nullptr;
}

// Clicks the well as a user does and picks `color` in the colour dialog it opens. Fails when
// the dialog does not show, or shows where the running modal dialog keeps the user from it.
inline ::testing::AssertionResult pickThroughWell(ColorWell *well, const QColor &color) {
    if (!well || !well->isVisible())
        return ::testing::AssertionFailure() << "no well shown";
    QTest::mouseClick(well, Qt::LeftButton);
    QColorDialog *dialog = ColorWell::sharedColorDialog();
    if (!well->isActive() || !dialog->isVisible())
        return ::testing::AssertionFailure() << "the colour dialog did not open";
    if (!reachableOverModal(dialog))
        return ::testing::AssertionFailure() << "the colour dialog opened under the modal dialog";
    if (dialog->parentWidget() != well->window())
        return ::testing::AssertionFailure() << "the colour dialog is not the well's window's child";
    dialog->setCurrentColor(color);
    return well->color().toQColor().name() == color.name()
               ? ::testing::AssertionSuccess()
               : ::testing::AssertionFailure() << "the well shows " << well->color().toQColor().name().toStdString();
}

} // namespace quorvix::test
