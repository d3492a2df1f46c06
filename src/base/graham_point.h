#pragma once

#include <QPointF>
#include <QtGlobal>

namespace quorvix {

// An integer point of the convex hull scan. Coordinates are rounded to the nearest
// integer, halves away from zero.
class GrahamPoint {
public:
    GrahamPoint() = default;
    GrahamPoint(double x, double y);
    static GrahamPoint pointX(double x, double y) { return GrahamPoint(x, y); }
    static GrahamPoint fromPoint(QPointF p) { return GrahamPoint(p.x(), p.y()); }

    QPointF point() const { return QPointF(static_cast<double>(m_x), static_cast<double>(m_y)); }
    qint64 x() const { return m_x; }
    void setX(qint64 x) { m_x = x; }
    qint64 y() const { return m_y; }
    void setY(qint64 y) { m_y = y; }
    bool isEqualToPoint(const GrahamPoint &other) const { return m_x == other.m_x && m_y == other.m_y; }
    bool operator==(const GrahamPoint &other) const { return isEqualToPoint(other); }

    // With this point as the pivot: orders p1 and p2 by their angle around it, then by
    // their distance from it. Answers -1, 0 or +1.
    int thetaCompare(const GrahamPoint &p1, const GrahamPoint &p2) const;
    // The pseudo-angle of p seen from this point, in [0, 360), without trigonometry.
    double pseudoAngle(const GrahamPoint &p) const;

private:
    qint64 m_x = 0;
    qint64 m_y = 0;
};

} // namespace quorvix
