#pragma once

#include "base/graham_point.h"
#include "base/value_sets.h"
#include "base/color.h"

#include <QList>
#include <QPointF>

namespace quorvix {

// A finished convex outline (implicitly closed) with the colours and stroke the hull
// painter uses.
class MapHull {
public:
    MapHull() = default;

    // Replaces the corners with those of the list (normally GrahamScan::calcHull's).
    void copyPoints(const QList<GrahamPoint> &points);
    const QPointF *points() const { return m_points.constData(); }
    quint64 pointCount() const { return static_cast<quint64>(m_points.size()); }
    const QList<QPointF> &pointList() const { return m_points; }
    // (0, 0) without corners.
    QPointF firstPoint() const { return m_points.isEmpty() ? QPointF() : m_points.first(); }
    QPointF lastPoint() const { return m_points.isEmpty() ? QPointF() : m_points.last(); }
    // Even-odd test against the polygon; false for fewer than 3 corners.
    bool hitTest(QPointF p) const;

    const Color &fillColor() const { return m_fillColor; }
    void setFillColor(const Color &color) { m_fillColor = color; }
    const Color &strokeColor() const { return m_strokeColor; }
    void setStrokeColor(const Color &color) { m_strokeColor = color; }
    double strokeWidth() const { return m_strokeWidth; }
    void setStrokeWidth(double width) { m_strokeWidth = width; }
    BorderStrokeStyle strokeStyle() const { return m_strokeStyle; }
    void setStrokeStyle(BorderStrokeStyle style) { m_strokeStyle = style; }

private:
    Color m_fillColor;
    Color m_strokeColor;
    double m_strokeWidth = 0.5;
    BorderStrokeStyle m_strokeStyle = StrokeSolid;
    QList<QPointF> m_points;
};

} // namespace quorvix
