/*
 * Turns the points of a hull into a closed outline in m_path and draws it with the hull's fill and
 * stroke, dimmed where asked. The paint methods start the path themselves and empty it after
 * drawing, so one object can serve several hulls in turn. The segment methods only append, and
 * continue from wherever the path stands.
 */
#include "layout/hull_painter.h"

#include <cmath>

#include "layout/drawing_helpers.h"
#include "base/map_hull.h"
#include "layout/mind_map_painter.h"
#include "base/path_operations.h"
#include "styles/rgb_normalization.h"

namespace quorvix {

namespace {

bool hasFill(const MapHull &hull) {
    return !isNormalizedClearColor(hull.fillColor());
}
bool hasStroke(const MapHull &hull) {
    return hull.strokeWidth() > 0 && !isNormalizedClearColor(hull.strokeColor());
}
// The paint methods index the first and last points without further checks and rely on this test.
bool drawable(const MapHull &hull) {
    return hull.pointCount() >= 3 && hull.points() && (hasFill(hull) || hasStroke(hull));
}

// The rounding points of the edge P-Q: 5 past P and 5 before Q, or its midpoint.
void cornerPoints(QPointF p, QPointF q, QPointF *a, QPointF *b) {
    const QPointF d = q - p;
    const double l2 = d.x() * d.x() + d.y() * d.y();
    // Only edges longer than 10 have room for two separate points: one of length 20 gets them at 5
    // and 15, one of length 8 gets both at 4.
    if (l2 > 100.0) {
        const double l = std::sqrt(l2);
        *a = p + d * (5.0 / l);
        *b = p + d * ((l - 5.0) / l);
    } else {
        *a = *b = (p + q) / 2.0;
    }
}

// Each edge of the closed outline in turn, the closing one last.
template <class Edge> void forEachEdge(const MapHull &hull, Edge edge) {
    const QPointF *pts = hull.points();
    const int n = int(hull.pointCount());
    for (int i = 0; i + 1 < n; ++i)
        edge(pts[i], pts[i + 1]);
    edge(pts[n - 1], pts[0]);
}

} // namespace

// Rounds the corner at `p`, using it as the control point, then runs straight along the edge. The
// path must already stand at the second rounding point of the edge before.
void HullPainter::paintSegmentFrom(QPointF p, QPointF q) {
    QPointF a, b;
    cornerPoints(p, q, &a, &b);
    quadCurveTo(m_path, a, p);
    const QPointF d = q - p;
    // The same limit as in cornerPoints: on shorter edges both points coincide and no straight
    // part is left.
    if (d.x() * d.x() + d.y() * d.y() > 100.0)
        m_path.lineTo(b);
}

void HullPainter::paintHull(const MapHull &hull) {
    if (!drawable(hull))
        return;
    QPointF a, b;
    // Starting on the closing edge lets the corner at point 0 be rounded like the others, and the
    // last segment ends exactly here.
    cornerPoints(hull.points()[hull.pointCount() - 1], hull.points()[0], &a, &b);
    m_path.moveTo(b);
    forEachEdge(hull, [this](QPointF p, QPointF q) { paintSegmentFrom(p, q); });
    drawClosedPath(hull);
}

void HullPainter::paintCloudSegmentFrom(QPointF p, QPointF q) {
    const QPointF d = q - p;
    const double l2 = d.x() * d.x() + d.y() * d.y();
    // The control point's offset is 0.3 of the edge length up to length 100 and stays at 30
    // beyond: for length 200 the factor is 0.15. The offset points outward only if the points run
    // clockwise with y growing downward.
    const double f = l2 <= 10000.0 ? 0.3 : 0.3 * std::sqrt(10000.0 / l2);
    const QPointF c = p + d / 2.0 + QPointF(d.y() * f, -d.x() * f);
    quadCurveTo(m_path, q, c);
}

void HullPainter::paintCloudHull(const MapHull &hull) {
    if (!drawable(hull))
        return;
    m_path.moveTo(hull.points()[0]);
    forEachEdge(hull, [this](QPointF p, QPointF q) { paintCloudSegmentFrom(p, q); });
    drawClosedPath(hull);
}

void HullPainter::drawClosedPath(const MapHull &hull) {
    m_path.closeSubpath();
    drawHullPath(hull, hasFill(hull), hasStroke(hull));
    // Without this reset the next hull would be drawn together with this outline.
    m_path = QPainterPath();
}

void HullPainter::drawHullPath(const MapHull &hull, bool fill, bool stroke) {
    QPainter &painter = m_painter->painter();
    if (fill)
        fillPath(painter, m_path, m_painter->getDimmedColor(hull.fillColor(), m_dimmed).toQColor());
    if (stroke) {
        StrokeParams params;
        params.width = hull.strokeWidth();
        params.color = m_painter->getDimmedColor(hull.strokeColor(), m_dimmed).toQColor();
        MindMapPainter::applyBorderStrokeStyle(hull.strokeStyle(), params.width, params.dashes, params.cap);
        strokePath(painter, m_path, params);
    }
}

void HullPainter::paintHullSimplified(const MapHull &hull) {
    if (!drawable(hull))
        return;
    const QPointF *pts = hull.points();
    const int n = int(hull.pointCount());
    m_path.moveTo(pts[0]);
    for (int i = 1; i < n; ++i)
        m_path.lineTo(pts[i]);
    m_path.closeSubpath();
    QPainter &painter = m_painter->painter();
    // A filled hull gets no border here. Without a fill, drawable() has ensured a visible stroke,
    // which is drawn solid whatever the hull's stroke style.
    if (hasFill(hull)) {
        fillPath(painter, m_path, m_painter->getDimmedColor(hull.fillColor(), m_dimmed).toQColor());
    } else {
        StrokeParams params;
        params.width = hull.strokeWidth();
        params.color = m_painter->getDimmedColor(hull.strokeColor(), m_dimmed).toQColor();
        strokePath(painter, m_path, params);
    }
    m_path = QPainterPath();
}

} // namespace quorvix
