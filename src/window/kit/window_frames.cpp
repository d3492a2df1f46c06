/*
 * Stores window frames as text, reads them back, and finds places for them on the screens. A
 * stored frame goes through frameFromString, which checks its form, and then needs
 * frameFittingScreens, which checks it against the screens present now. cascadedFrame works purely
 * on the rectangles it is given. None of the functions moves a window; each returns a value for
 * the caller to apply.
 */
#include "window/kit/window_frames.h"

#include <QGuiApplication>
#include <QScreen>
#include <QStringList>

#include <algorithm>
#include <cstdlib>

namespace quorvix {

QString frameString(const QRect &frame) {
    return QStringLiteral("%1 %2 %3 %4").arg(frame.x()).arg(frame.y()).arg(frame.width()).arg(frame.height());
}

std::optional<QRect> frameFromString(const QString &text) {
    const QStringList parts = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (parts.size() != 4)
        return std::nullopt;
    int values[4];
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        values[i] = parts[i].toInt(&ok);
        if (!ok)
            return std::nullopt;
    }
    // "10 20 0 200" gives no frame because its width is below 1, while negative x and y are
    // accepted, as a screen may lie left of or above the primary one.
    if (values[2] < 1 || values[3] < 1)
        return std::nullopt;
    return QRect(values[0], values[1], values[2], values[3]);
}

QRect frameFittingScreens(const QRect &frame) {
    const QScreen *best = QGuiApplication::primaryScreen();
    qint64 bestArea = 0;
    for (const QScreen *screen : QGuiApplication::screens()) {
        const QRect overlap = screen->availableGeometry().intersected(frame);
        const qint64 area = qint64(overlap.width()) * overlap.height();
        // The strict comparison keeps the primary screen when nothing overlaps, and the earlier
        // screen in the list on a tie.
        if (area > bestArea) {
            bestArea = area;
            best = screen;
        }
    }
    if (!best)
        return frame;
    const QRect area = best->availableGeometry();
    // The size is bounded before the position, so that the upper limits of the clamps below never
    // fall under the lower ones. In an area from 0 to 1919, a frame 800 wide can have its left
    // edge at 1120 at most.
    QRect fitted(frame.topLeft(), frame.size().boundedTo(area.size()));
    fitted.moveLeft(std::clamp(fitted.left(), area.left(), area.right() + 1 - fitted.width()));
    fitted.moveTop(std::clamp(fitted.top(), area.top(), area.bottom() + 1 - fitted.height()));
    return fitted;
}

QRect cascadedFrame(const QRect &frame, const QList<QRect> &shown, const QRect &area) {
    const auto taken = [&shown](const QPoint &corner) {
        return std::any_of(shown.begin(), shown.end(), [&corner](const QRect &other) {
            // Both distances must be under 12: beside a corner at x 100 and equal y, 111 counts as
            // taken and 112 as free.
            return std::abs(other.left() - corner.x()) < CascadeStep / 2 &&
                   std::abs(other.top() - corner.y()) < CascadeStep / 2;
        });
    };
    QRect placed = frame;
    // Done at the first free corner, or after a step for each window shown.
    for (qsizetype step = 0; step <= shown.size() && taken(placed.topLeft()); ++step) {
        QRect next = placed.translated(CascadeStep, CascadeStep);
        if (!area.isEmpty() && (next.right() > area.right() || next.bottom() > area.bottom())) {
            // Made smaller to stay in the area while it keeps most of its size (a window
            // as large as the screen), else back at the area's corner in its own size.
            next.setRight(std::min(next.right(), area.right()));
            next.setBottom(std::min(next.bottom(), area.bottom()));
            // The limit is taken from the original frame, not the last step, so repeated shrinking
            // cannot go on unnoticed: a frame 900 wide may narrow to 600, and below that it
            // restarts at the area's corner.
            if (next.width() < frame.width() * 2 / 3 || next.height() < frame.height() * 2 / 3)
                next = QRect(area.topLeft(), frame.size().boundedTo(area.size()));
        }
        placed = next;
    }
    return placed;
}

} // namespace quorvix
