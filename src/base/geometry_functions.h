#pragma once

#include <QList>
#include <QPoint>
#include <QPointF>
#include <QRect>
#include <QRectF>
#include <QSize>
#include <QSizeF>

// The shared library of point, vector, size, rectangle, angle and hit-test
// functions. Plain value functions: no state, no allocation, no failure.
// Map coordinates have y growing downward; angles are radians measured from
// the positive x axis towards the positive y axis.
namespace quorvix {

// The rectangle spanned by two points (origin at the smaller coordinates).
QRectF rectFromPoints(QPointF p1, QPointF p2);
// The rectangle at (0, 0) with the given size.
QRectF rectWithSize(QSizeF size);
// A rectangle of the given size with the same centre as r (a larger size grows it).
QRectF rectCenterResize(const QRectF &r, QSizeF size);
QPointF rectCenter(const QRectF &r);

double pointsDistance(QPointF a, QPointF b);
double pointsDistanceSquare(QPointF a, QPointF b);
double vectorNorm(QPointF v);
double sizeNorm(QSizeF s);
QPointF diffVector(QPointF a, QPointF b);
QPointF sumVector(QPointF a, QPointF b);
QPointF midVector(QPointF a, QPointF b);
QPointF scalePoint(QPointF p, double factor);
// 0: x >= 0 and y >= 0; 1: x < 0 and y >= 0; 2: x < 0 and y < 0; 3: x >= 0 and y < 0.
int vectorQuadrant(QPointF v);
// 1.0 for v >= 0 (either zero included), else -1.0.
double sign(double v);

// Direction angle from p1 to p2 in (-pi/2, 3pi/2), computed at float precision.
double getPointsAngle(QPointF p1, QPointF p2);
// The point at the given angle and distance from p (sine and cosine at float precision).
QPointF angleDistanceToLocation(QPointF p, double angle, double distance);

bool ellipseHitTest(QPointF p, const QRectF &r);
bool diamondHitTest(QPointF p, const QRectF &r);
// Crossing-number test of p against the closed polygon through n points.
bool pointInPolygon(QPointF p, const QPointF *points, qsizetype n);
bool pointInPolygon(QPointF p, const QList<QPointF> &points);

// Rectangle helpers with the drawing model's conventions.
// Inside test where the edges at the origin are inside and the far edges outside.
inline bool pointInRect(QPointF p, const QRectF &r) {
    return p.x() >= r.x() && p.y() >= r.y() && p.x() < r.x() + r.width() && p.y() < r.y() + r.height();
}
// r shrunk by dx on the left and right and dy at the top and bottom (negative values grow it).
inline QRectF insetRect(const QRectF &r, double dx, double dy) {
    return QRectF(r.x() + dx, r.y() + dy, r.width() - 2.0 * dx, r.height() - 2.0 * dy);
}

// Where a popup of `size` goes next to `anchor` (both in screen coordinates) so that it stays
// inside `screen` (the screen's available area): on the preferred side of the anchor (above or
// below, `gap` away), on the other side when the preferred one has no room, centred on the anchor
// horizontally, and moved inside the area when it still sticks out.
QPoint popupPlacement(QSize size, const QRect &anchor, const QRect &screen, bool preferAbove, int gap);

} // namespace quorvix
