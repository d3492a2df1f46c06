#pragma once

#include <QPainterPath>
#include <QPointF>

// Path building steps in the drawing model the layout code is written for,
// expressed on QPainterPath: angles in degrees from the positive x axis
// towards the positive y axis (clockwise on a y-down screen), arcs joined to
// the current point by a straight line, and tangent arcs between two lines.
namespace quorvix {

// Appends the quadratic curve from the current point to `end` around `control`,
// as its exact cubic form (controls two thirds of the way towards `control`).
void quadCurveTo(QPainterPath &path, QPointF end, QPointF control);

// Appends an arc around `center` from `startAngle` to `endAngle` (degrees), running
// through increasing angles. A line joins the current point to the arc's start; on an
// empty path the arc's start becomes the first point.
void appendArcWithCenter(QPainterPath &path, QPointF center, double radius, double startAngle,
                         double endAngle);

// Appends the arc of the given radius tangent to the line from the current point to
// `corner` and to the line from `corner` to `toward`, preceded by a line to its first
// tangent point. Collinear or degenerate input appends a line to `corner`.
void appendArcFromPoint(QPainterPath &path, QPointF corner, QPointF toward, double radius);

} // namespace quorvix
