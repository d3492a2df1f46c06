#pragma once

#include "base/value_sets.h"

#include <QPainterPath>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <array>

// Outlines of topic borders and group borders, appended to a path as closed
// sub-paths. Rectangles are in map coordinates (y down), so the edge at the
// rectangle's minimum y is the top edge on screen.
namespace quorvix {

// Closed outline whose corner at the rectangle's origin is square and whose three
// other corners are quarter arcs of the given radius.
void addDropRoundRect(QPainterPath &path, const QRectF &rect, double radius);
// Closed diamond through the midpoints of the rectangle's four edges.
void addDiamond(QPainterPath &path, const QRectF &rect);
// Closed chevron pointing right, its left side notched `inset` deep.
void addRightArrow(QPainterPath &path, const QRectF &rect, double inset);
// The mirror image of addRightArrow: pointing left, notched on the right.
void addLeftArrow(QPainterPath &path, const QRectF &rect, double inset);
// Closed parallelogram: top edge shifted right and bottom edge shifted left by `inset`.
void addParallelogram(QPainterPath &path, const QRectF &rect, double inset);
// Closed cloud outline fitted into the rectangle. Stroke it with round joins.
void addCloud(QPainterPath &path, const QRectF &rect);

// The cloud outline: 28 points in unit coordinates (outline box 1 x 1 centred on the
// origin), 9 cubic segments, segment i ending at point 3i + 3 with controls 3i + 1, 3i + 2.
constexpr int cloudShapeSegmentCount = 9;
constexpr int cloudShapePointCount = 28;
using CloudShapePoints = std::array<QPointF, cloudShapePointCount>;
// Size of the cloud's outline box over the box that holds the topic's contents.
constexpr double cCloudShapeWidthFactor = 366.0 / 274.0;
constexpr double cCloudShapeHeightFactor = 208.0 / 140.0;

// The process-wide cloud table; all zero until initCloudShapePoints has run.
const CloudShapePoints &cloudShapePoints();
// Reads the table from the resource "cloud_shape_points.txt". Call once at start-up,
// before anything is drawn.
void initCloudShapePoints();
// Converts the resource text (one "x,y" pair of integers per line, in a box of
// 366 x 208 around (222, 163) with y growing upward) to unit points. Invalid lines
// are reported and skipped; missing entries get the fallback point.
CloudShapePoints parseCloudShapePoints(const QString &text);
// The 28 cloud points scaled into the rectangle.
void calculateCloudPoints(QPointF *points, const QRectF &rect);
// Moves to point 0 and appends the 9 cubic segments, then closes the sub-path.
void addCloudToPath(QPainterPath &path, const QRectF &rect);
// The x at which a cloud drawn into the rectangle meets its top edge.
double cloudNoteMarkerPositionX(const QRectF &rect);

// What a topic border outline needs besides its rectangle and style.
struct NodeShapeMetrics {
    double halfRoundArcRadius = 10.0; // end radius of the half-round border
    double shapeInset = 0.0;          // side inset of the arrow and parallelogram borders
    bool framed = false;              // a borderless topic still shows a thin frame
};

// The rectangle a topic border is drawn into: the topic's bounds inset by half the
// line width without border, else by 5 minus half the line width.
QRectF nodeBorderShapeRect(const QRectF &bounds, NodeBorderStyle style, double lineWidth);
// Appends the outline of the border style into the (already inset) rectangle.
// Unknown styles append nothing.
void addNodeBorderShape(QPainterPath &path, const QRectF &rect, NodeBorderStyle style,
                        const NodeShapeMetrics &metrics);

} // namespace quorvix
