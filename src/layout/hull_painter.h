#pragma once

#include <QPainterPath>
#include <QPointF>

namespace quorvix {

class MapHull;
class MindMapPainter;

// Draws one convex hull of a pass: smooth (rounded corners), cloud (edges bulged
// outward) or simplified (straight edges).
class HullPainter {
public:
    HullPainter(MindMapPainter *painter, bool dimmed) : m_painter(painter), m_dimmed(dimmed) {}

    void paintHull(const MapHull &hull);
    void paintCloudHull(const MapHull &hull);
    void paintHullSimplified(const MapHull &hull);
    void paintSegmentFrom(QPointF p, QPointF q);
    void paintCloudSegmentFrom(QPointF p, QPointF q);
    void drawHullPath(const MapHull &hull, bool hasFill, bool hasStroke);
    const QPainterPath &path() const { return m_path; }

private:
    // The outline closed, drawn with the hull's fill and stroke, and let go.
    void drawClosedPath(const MapHull &hull);

    MindMapPainter *m_painter;
    QPainterPath m_path;
    bool m_dimmed;
};

} // namespace quorvix
