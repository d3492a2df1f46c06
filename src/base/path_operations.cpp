/*
 * Adds curves and arcs to a QPainterPath in a model where angles grow from the x axis towards the
 * y axis. The two arc builders work out a start angle and a sweep, and qtArc converts both to Qt's
 * direction. quadCurveTo and appendArcFromPoint take the path's current position as their first
 * point, so the path must already stand there.
 */
#include "base/path_operations.h"

#include <QRectF>
#include <cmath>

namespace quorvix {

namespace {

constexpr double kDegreesPerRadian = 180.0 / M_PI;

// QPainterPath measures angles counter-clockwise on a y-down screen, the opposite
// turn of ours: both the start and the sweep change sign.
void qtArc(QPainterPath &path, QPointF center, double radius, double startDegrees, double sweepDegrees) {
    const QRectF box(center.x() - radius, center.y() - radius, 2.0 * radius, 2.0 * radius);
    path.arcTo(box, -startDegrees, -sweepDegrees);
}

QPointF pointOnCircle(QPointF center, double radius, double degrees) {
    const double a = degrees / kDegreesPerRadian;
    return QPointF(center.x() + radius * std::cos(a), center.y() + radius * std::sin(a));
}

} // namespace

void quadCurveTo(QPainterPath &path, QPointF end, QPointF control) {
    const QPointF start = path.currentPosition();
    const QPointF c1 = start / 3.0 + control * (2.0 / 3.0);
    const QPointF c2 = end / 3.0 + control * (2.0 / 3.0);
    path.cubicTo(c1, c2, end);
}

void appendArcWithCenter(QPainterPath &path, QPointF center, double radius, double startAngle,
                         double endAngle) {
    double sweep = endAngle - startAngle;
    // Brings a falling range into increasing angles: 350 to 10 gives -340, then 20. A difference
    // of exactly -360 becomes a full circle, while equal angles give no sweep.
    if (sweep < 0.0)
        sweep = std::fmod(sweep, 360.0) + 360.0;
    const QPointF start = pointOnCircle(center, radius, startAngle);
    if (path.elementCount() == 0)
        path.moveTo(start);
    else
        path.lineTo(start);
    qtArc(path, center, radius, startAngle, sweep);
}

void appendArcFromPoint(QPainterPath &path, QPointF corner, QPointF toward, double radius) {
    const QPointF from = path.currentPosition();
    const QPointF a = from - corner;
    const QPointF b = toward - corner;
    const double la = std::hypot(a.x(), a.y());
    const double lb = std::hypot(b.x(), b.y());
    if (la == 0.0 || lb == 0.0 || radius <= 0.0) {
        path.lineTo(corner);
        return;
    }
    const QPointF u = a / la;
    const QPointF v = b / lb;
    const double cross = u.x() * v.y() - u.y() * v.x();
    const double dot = u.x() * v.x() + u.y() * v.y();
    const double theta = std::atan2(std::abs(cross), dot); // angle between the two legs
    // Near 0 the tangent distance grows without bound, and near pi the two unit vectors cancel, so
    // the bisector could not be normalized.
    if (theta < 1e-9 || M_PI - theta < 1e-9) {
        path.lineTo(corner);
        return;
    }
    // For corner (0, 0), legs towards (10, 0) and (0, 10) and radius 5, the tangent points are (5,
    // 0) and (0, 5) and the centre is (5, 5). The distance is not capped at the leg lengths.
    const double tangentDistance = radius / std::tan(theta / 2.0);
    const QPointF t1 = corner + u * tangentDistance;
    const QPointF t2 = corner + v * tangentDistance;
    QPointF bisector = u + v;
    bisector /= std::hypot(bisector.x(), bisector.y());
    const QPointF center = corner + bisector * (radius / std::sin(theta / 2.0));
    const double startDegrees = std::atan2(t1.y() - center.y(), t1.x() - center.x()) * kDegreesPerRadian;
    const double endDegrees = std::atan2(t2.y() - center.y(), t2.x() - center.x()) * kDegreesPerRadian;
    double sweep = endDegrees - startDegrees;
    // Takes the short way round: in the same example the angles -90 and 180 differ by 270, which
    // becomes -90.
    while (sweep > 180.0)
        sweep -= 360.0;
    while (sweep < -180.0)
        sweep += 360.0;
    path.lineTo(t1);
    qtArc(path, center, radius, startDegrees, sweep);
}

} // namespace quorvix
