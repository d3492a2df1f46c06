#include "base/graham_point.h"

#include <algorithm>
#include <cmath>

namespace quorvix {

namespace {

// Coordinates are held to 2^50 either way before rounding: beyond the integer
// range rounding is undefined, and within 2^50 every difference and product
// the scan forms stays exact or finite.
qint64 roundedCoordinate(double v) {
    constexpr double kLimit = double(qint64(1) << 50);
    if (!(v == v)) // not a number
        return 0;
    return std::llround(std::clamp(v, -kLimit, kLimit));
}

} // namespace

GrahamPoint::GrahamPoint(double x, double y) : m_x(roundedCoordinate(x)), m_y(roundedCoordinate(y)) {}

double GrahamPoint::pseudoAngle(const GrahamPoint &p) const {
    const qint64 dx = p.m_x - m_x;
    const qint64 dy = p.m_y - m_y;
    double t = 0.0;
    if (dx != 0 || dy != 0)
        t = static_cast<double>(dy) / static_cast<double>(std::llabs(dx) + std::llabs(dy));
    if (dx < 0)
        t = 2.0 - t;
    else if (dy < 0)
        t = 4.0 + t;
    return t * 90.0;
}

int GrahamPoint::thetaCompare(const GrahamPoint &p1, const GrahamPoint &p2) const {
    if (p1.isEqualToPoint(p2))
        return 0;
    const double a1 = pseudoAngle(p1);
    const double a2 = pseudoAngle(p2);
    if (a1 < a2)
        return -1;
    if (a1 > a2)
        return 1;
    const double dx1 = static_cast<double>(p1.m_x - m_x), dy1 = static_cast<double>(p1.m_y - m_y);
    const double dx2 = static_cast<double>(p2.m_x - m_x), dy2 = static_cast<double>(p2.m_y - m_y);
    const double d1 = dx1 * dx1 + dy1 * dy1;
    const double d2 = dx2 * dx2 + dy2 * dy2;
    if (d1 < d2)
        return -1;
    if (d1 > d2)
        return 1;
    return 0;
}

} // namespace quorvix
