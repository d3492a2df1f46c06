/*
 * Does plane geometry on points, sizes and rectangles, tests hits in shapes and places popups.
 * Plain distance is the root of the squared form, and resizing about a centre is an inset by half
 * the size difference. The ellipse test starts from the rectangle test, while the diamond test
 * builds four corners and hands them to the polygon test.
 */
#include "base/geometry_functions.h"

#include <algorithm>
#include <cmath>

namespace quorvix {

QRectF rectFromPoints(QPointF p1, QPointF p2) {
    return QRectF(std::min(p1.x(), p2.x()), std::min(p1.y(), p2.y()), std::abs(p2.x() - p1.x()),
                  std::abs(p2.y() - p1.y()));
}

QRectF rectWithSize(QSizeF size) {
    return QRectF(0.0, 0.0, size.width(), size.height());
}

QRectF rectCenterResize(const QRectF &r, QSizeF size) {
    // Growing a width of 10 to 16 gives an inset of -3: the origin moves 3 left and the width
    // gains 6.
    return insetRect(r, (r.width() - size.width()) / 2.0, (r.height() - size.height()) / 2.0);
}

QPointF rectCenter(const QRectF &r) {
    return QPointF(r.x() + r.width() / 2.0, r.y() + r.height() / 2.0);
}

double pointsDistance(QPointF a, QPointF b) {
    return std::sqrt(pointsDistanceSquare(a, b));
}

double pointsDistanceSquare(QPointF a, QPointF b) {
    const double dx = b.x() - a.x();
    const double dy = b.y() - a.y();
    return dx * dx + dy * dy;
}

double vectorNorm(QPointF v) {
    return std::sqrt(v.x() * v.x() + v.y() * v.y());
}

double sizeNorm(QSizeF s) {
    return std::sqrt(s.width() * s.width() + s.height() * s.height());
}

QPointF diffVector(QPointF a, QPointF b) {
    return QPointF(a.x() - b.x(), a.y() - b.y());
}

QPointF sumVector(QPointF a, QPointF b) {
    return QPointF(a.x() + b.x(), a.y() + b.y());
}

QPointF midVector(QPointF a, QPointF b) {
    return QPointF((a.x() + b.x()) / 2.0, (a.y() + b.y()) / 2.0);
}

QPointF scalePoint(QPointF p, double factor) {
    return QPointF(p.x() * factor, p.y() * factor);
}

int vectorQuadrant(QPointF v) {
    if (v.y() >= 0.0)
        return v.x() >= 0.0 ? 0 : 1;
    return v.x() < 0.0 ? 2 : 3;
}

double sign(double v) {
    return v >= 0.0 ? 1.0 : -1.0;
}

double getPointsAngle(QPointF p1, QPointF p2) {
    const double dx = p2.x() - p1.x();
    const double dy = p2.y() - p1.y();
    // Handles vertical directions before the division by dx. Equal points land here too and give
    // -pi/2.
    if (dx == 0.0)
        return dy > 0.0 ? M_PI_2 : -M_PI_2;
    double angle = static_cast<double>(std::atan(static_cast<float>(dy / dx)));
    // atan() covers only directions with positive dx, so the others are turned by pi. From (0, 0)
    // to (-1, 1) it gives -pi/4, and the sum is 3pi/4.
    if (dx < 0.0)
        angle += 3.141592653589793;
    return angle;
}

QPointF angleDistanceToLocation(QPointF p, double angle, double distance) {
    const float a = static_cast<float>(angle);
    const double c = static_cast<double>(std::cos(a));
    const double s = static_cast<double>(std::sin(a));
    return QPointF(p.x() + distance * c, p.y() + distance * s);
}

bool ellipseHitTest(QPointF p, const QRectF &r) {
    if (!pointInRect(p, r))
        return false;
    const double rx = r.width() / 2.0;
    const double ry = r.height() / 2.0;
    if (rx == 0.0 || ry == 0.0)
        return false;
    const double dx = p.x() - (r.x() + rx);
    const double dy = p.y() - (r.y() + ry);
    // In a 10 by 6 rectangle at the origin the radii are 5 and 3. Point (8, 5) gives 9/25 + 4/9,
    // about 0.80, and is inside; (9, 5) gives about 1.08 and is outside.
    return (dx * dx) / (rx * rx) + (dy * dy) / (ry * ry) <= 1.0;
}

bool diamondHitTest(QPointF p, const QRectF &r) {
    const QPointF c = rectCenter(r);
    const QPointF corners[4] = {QPointF(r.x(), c.y()), QPointF(c.x(), r.y()),
                                QPointF(r.x() + r.width(), c.y()), QPointF(c.x(), r.y() + r.height())};
    return pointInPolygon(p, corners, 4);
}

bool pointInPolygon(QPointF p, const QPointF *points, qsizetype n) {
    if (points == nullptr || n < 3)
        return false;
    bool inside = false;
    for (qsizetype i = 0; i < n; ++i) {
        const QPointF &pi = points[i];
        const QPointF &pj = points[i + 1 < n ? i + 1 : 0];
        // An edge leaves out its smaller y and includes its larger one, so an outline passing
        // through p's height at a vertex is counted once. A horizontal edge never straddles, which
        // keeps the divisor below from being zero.
        const bool straddles = (pi.y() < p.y() && p.y() <= pj.y()) || (p.y() <= pi.y() && pj.y() < p.y());
        // Counts the crossings at larger x than p; an odd number means inside.
        if (straddles && p.x() < pi.x() + (p.y() - pi.y()) * (pj.x() - pi.x()) / (pj.y() - pi.y()))
            inside = !inside;
    }
    return inside;
}

bool pointInPolygon(QPointF p, const QList<QPointF> &points) {
    return pointInPolygon(p, points.constData(), points.size());
}

QPoint popupPlacement(QSize size, const QRect &anchor, const QRect &screen, bool preferAbove, int gap) {
    const int above = anchor.top() - gap - size.height();
    // QRect::bottom() is top + height - 1, hence the + 1. An anchor with top 100, height 20 and
    // gap 4 gives 124.
    const int below = anchor.bottom() + 1 + gap;
    const bool fitsAbove = above >= screen.top();
    const bool fitsBelow = below + size.height() <= screen.bottom() + 1;
    int y = preferAbove ? above : below;
    // The side changes only if the other one fits; when neither does, the preferred side stays and
    // the clamp below moves it.
    if (preferAbove && !fitsAbove && fitsBelow)
        y = below;
    else if (!preferAbove && !fitsBelow && fitsAbove)
        y = above;
    int x = anchor.center().x() - size.width() / 2;
    // The inner max() keeps the upper bound from dropping under the lower one, as std::clamp()
    // requires. A popup wider than the screen starts at its left edge.
    x = std::clamp(x, screen.left(), std::max(screen.left(), screen.right() + 1 - size.width()));
    y = std::clamp(y, screen.top(), std::max(screen.top(), screen.bottom() + 1 - size.height()));
    return {x, y};
}

} // namespace quorvix
