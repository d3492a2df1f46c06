#include "window/kit/window_titles.h"

#include <QFontMetrics>
#include <QGridLayout>
#include <QGuiApplication>
#include <QMessageBox>
#include <QSpacerItem>

namespace quorvix {

namespace {

// The title bar's icon and its minimise, maximise and close buttons, with the
// bar's padding and the frame's borders: about nine lines' height beside the
// title (a title bar's own face may be drawn wider than ours).
constexpr int TitleBarButtonLines = 9;

QString titleAsShown(const QWidget *window) {
    QString title = window->windowTitle();
    title.remove(QStringLiteral("[*]"));
    const QString application = QGuiApplication::applicationDisplayName();
    if (application.isEmpty() || title.endsWith(application))
        return title.isEmpty() ? application : title;
    return title.isEmpty() ? application : title + QStringLiteral(" \u2014 ") + application;
}

} // namespace

int windowTitleFittingWidth(const QWidget *window) {
    if (!window)
        return 0;
    QFont bold = window->font();
    bold.setBold(true);
    const QFontMetrics metrics(bold);
    return metrics.horizontalAdvance(titleAsShown(window)) + TitleBarButtonLines * metrics.height();
}

void fitMessageBoxToWindowTitle(QMessageBox *box) {
    auto *grid = box ? qobject_cast<QGridLayout *>(box->layout()) : nullptr;
    if (!grid)
        return;
    // The box takes its layout's minimum width before its own guess from the
    // title; a spacer row across the grid carries the title's width.
    const int margins = grid->contentsMargins().left() + grid->contentsMargins().right();
    const int width = std::max(0, windowTitleFittingWidth(box) - margins);
    grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Fixed, QSizePolicy::Fixed), grid->rowCount(), 0, 1,
                  std::max(1, grid->columnCount()));
}

} // namespace quorvix
