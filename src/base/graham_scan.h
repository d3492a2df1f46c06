#pragma once

#include "base/graham_point.h"

#include <QList>
#include <QRectF>

namespace quorvix {

// Collects padded input points and computes their convex hull by the Graham scan.
class GrahamScan {
public:
    GrahamScan() = default;

    double padding() const { return m_padding; }
    // Applies to points added after the change.
    void setPadding(double padding) { m_padding = padding; }

    // Adds the four corners of the rectangle grown by the padding.
    void addInputRect(const QRectF &rect);
    // Adds the four corners of a square of side twice the padding around the point.
    void addInputX(double x, double y);
    void addInputPoint(QPointF p) { addInputX(p.x(), p.y()); }
    // Replaces the input (of 2 or more points) by the corners of its bounding box.
    void replaceWithBoundingBox();

    // The hull of the current input in order of increasing angle around the pivot
    // (the point of smallest y, then smallest x). Empty for fewer than 3 input points or
    // when all points are equal; two points when they all lie on one ray from the pivot.
    // The list belongs to the scan and is refilled by the next call.
    const QList<GrahamPoint> &calcHull(bool logSortedPoints = false);

    const QList<GrahamPoint> &input() const { return m_input; }
    const QList<GrahamPoint> &hull() const { return m_hull; }

    void pushHullPoint(const GrahamPoint &p) { m_hull.append(p); }
    // Both answer false on an empty stack.
    bool popHullPoint(GrahamPoint *p = nullptr);
    bool peekHullPoint(GrahamPoint *p) const;

private:
    QList<GrahamPoint> m_hull;
    QList<GrahamPoint> m_input;
    double m_padding = 4.0;
};

} // namespace quorvix
