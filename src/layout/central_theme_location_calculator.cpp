/*
 * Picks a spot for a new central theme from the outline around what the map already holds. The
 * static entry point handles a missing or empty map itself and otherwise runs a short-lived
 * calculator. That calculator first fills m_points with the hull corners, then measures every
 * outline edge against the centre of the existing themes and keeps the nearest point. The edge
 * measurement reads m_points, so buildScan has to run before it.
 */
#include "layout/central_theme_location_calculator.h"

#include "base/geometry_functions.h"
#include "base/graham_scan.h"
#include "model/contained_element.h"
#include "model/cross_link.h"
#include "model/mind_map.h"
#include "model/mind_map_node.h"
#include "model/mind_map_relation.h"

#include <cmath>

namespace quorvix {

QPointF CentralThemeLocationCalculator::newCentralThemeLocation(MindMap *mindMap) {
    if (!mindMap)
        return QPointF(400, 400);
    if (mindMap->nodes().isEmpty())
        return mindMap->center();
    CentralThemeLocationCalculator calculator(mindMap);
    return calculator.calcCentralThemeLocation();
}

void CentralThemeLocationCalculator::addContainedElements(GrahamScan &scan, CompositeElement *composite) {
    if (!composite || !composite->hasContainedElements())
        return;
    for (const ContainedElementPtr &element : composite->containedElements())
        scan.addInputRect(element->bounds());
}

void CentralThemeLocationCalculator::buildScan() {
    m_points.clear();
    GrahamScan scan;
    scan.setPadding(75);
    for (const MindMapNodePtr &node : m_mindMap->nodes()) {
        scan.addInputRect(node->bounds());
        addContainedElements(scan, node.get());
        // A topic may have no parent relation; the helper ignores null, so no check is needed
        // here.
        addContainedElements(scan, node->parentRelation());
    }
    for (const CrossLinkPtr &link : m_mindMap->crossLinks())
        addContainedElements(scan, link.get());
    const QList<GrahamPoint> &hull = scan.calcHull();
    m_points.reserve(hull.size());
    for (const GrahamPoint &corner : hull)
        m_points.append(corner.point());
}

// Takes the middle of the extremes, not the average: themes at x = 0, 0 and 100 give 50. Topic
// sizes play no part.
QPointF CentralThemeLocationCalculator::getCenterPoint() {
    const QList<MindMapNodePtr> &themes = m_mindMap->centralThemes();
    if (themes.isEmpty())
        return m_mindMap->center();
    double minX = themes.first()->location().x(), maxX = minX;
    double minY = themes.first()->location().y(), maxY = minY;
    for (const MindMapNodePtr &theme : themes) {
        const QPointF p = theme->location();
        minX = qMin(minX, p.x());
        maxX = qMax(maxX, p.x());
        minY = qMin(minY, p.y());
        maxY = qMax(maxY, p.y());
    }
    return QPointF((minX + maxX) / 2, (minY + maxY) / 2);
}

double CentralThemeLocationCalculator::segmentDistance(qsizetype index, QPointF c,
                                                       QPointF *intersection) const {
    const QPointF start = m_points.at(index);
    const QPointF end = m_points.at(index + 1 < m_points.size() ? index + 1 : 0);
    const QPointF v = end - start;
    if (v.x() == 0 && v.y() == 0) {
        if (intersection)
            *intersection = start;
        // The start point is still handed back, so an outline of one corner yields that corner.
        return 1e50; // a degenerate edge never wins
    }
    const QPointF w = c - start;
    const double along = (w.x() * v.x() + w.y() * v.y()) / (v.x() * v.x() + v.y() * v.y());
    const QPointF foot = start + along * v;
    // Dividing along the longer axis keeps the divisor away from zero on upright or level edges.
    // For an edge from (0, 0) to (10, 0), c = (4, 3) gives t = 0.4 and 9; c = (14, 3) gives t =
    // 1.4, so the end is nearest, and 25.
    const double t =
        std::abs(v.x()) >= std::abs(v.y()) ? (foot.x() - start.x()) / v.x() : (foot.y() - start.y()) / v.y();
    const QPointF nearest = t < 0 ? start : (t > 1 ? end : foot);
    if (intersection)
        *intersection = nearest;
    return pointsDistanceSquare(c, nearest);
}

QPointF CentralThemeLocationCalculator::calcCentralThemeLocation() {
    buildScan();
    if (m_points.isEmpty())
        return m_mindMap->center();
    const QPointF c = getCenterPoint();
    QPointF best;
    double bestDistance = segmentDistance(0, c, &best);
    for (qsizetype i = 1; i < m_points.size(); ++i) {
        QPointF candidate;
        const double d = segmentDistance(i, c, &candidate);
        // On a tie the earlier edge stays, so equal distances give a repeatable result.
        if (d < bestDistance) {
            bestDistance = d;
            best = candidate;
        }
    }
    return best;
}

} // namespace quorvix
