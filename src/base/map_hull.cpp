/*
 * Keeps its own converted copy of the hull corners, so a later scan leaves the outline and its hit
 * test unchanged.
 */
#include "base/map_hull.h"

#include "base/geometry_functions.h"

namespace quorvix {

void MapHull::copyPoints(const QList<GrahamPoint> &points) {
    m_points.clear();
    m_points.reserve(points.size());
    for (const GrahamPoint &p : points)
        m_points.append(p.point());
}

bool MapHull::hitTest(QPointF p) const {
    return pointInPolygon(p, m_points);
}

} // namespace quorvix
