/*
 * Builds the outlines of topic borders on a QPainterPath. addNodeBorderShape picks the outline by
 * style, for a rectangle that nodeBorderShapeRect has already inset. The cloud is the one shape
 * that depends on shared state: initCloudShapePoints fills a table of unit points, and
 * calculateCloudPoints scales it into the rectangle. Before that table is filled, its points are
 * zero and a cloud collapses to the rectangle's centre.
 */
#include "base/node_shapes.h"

#include "base/geometry_functions.h"
#include "base/path_operations.h"
#include "platform/string_table.h"

#include <QFile>
#include <QStringList>
#include <QtDebug>
#include <algorithm>
#include <limits>

namespace quorvix {

namespace {

CloudShapePoints g_cloudShapePoints{}; // written once at start-up, read-only afterwards

// A resource point (x, y) in the 366 x 208 box around (222, 163), y upward.
QPointF unitCloudPoint(int x, int y) {
    // The negative divisor turns y downward. The point (79, 224) becomes (-143 / 366, 61 / -208),
    // about (-0.39, -0.29), which is left of and above the centre.
    return QPointF((x - 222) / 366.0, (y - 163) / -208.0);
}

// Leading white space, an optional sign, then the leading run of digits; 0 without digits.
int leadingInteger(const QString &text) {
    qsizetype i = 0;
    while (i < text.size() && text.at(i).isSpace())
        ++i;
    bool negative = false;
    if (i < text.size() && (text.at(i) == QLatin1Char('-') || text.at(i) == QLatin1Char('+'))) {
        negative = text.at(i) == QLatin1Char('-');
        ++i;
    }
    qint64 value = 0;
    while (i < text.size() && text.at(i) >= QLatin1Char('0') && text.at(i) <= QLatin1Char('9')) {
        // Capping at the largest int after each digit keeps the 64-bit product from overflowing
        // however long the run is; a negative number therefore stops at -2147483647.
        value = std::min<qint64>(value * 10 + (text.at(i).unicode() - '0'), std::numeric_limits<int>::max());
        ++i;
    }
    return static_cast<int>(negative ? -value : value);
}

// Needs at least one corner, because the first is read without a check. The last edge comes from
// closeSubpath, so callers do not repeat the first corner.
void closedPolygon(QPainterPath &path, std::initializer_list<QPointF> corners) {
    auto it = corners.begin();
    path.moveTo(*it);
    for (++it; it != corners.end(); ++it)
        path.lineTo(*it);
    path.closeSubpath();
}

} // namespace

void addDropRoundRect(QPainterPath &path, const QRectF &rect, double radius) {
    const double x = rect.x(), y = rect.y(), w = rect.width(), h = rect.height(), r = radius;
    path.moveTo(x, y + h - r);
    path.lineTo(x, y);
    // Each arc call first draws a line from the current point to its start, which supplies the
    // straight edges. For a 100 x 40 rectangle at the origin and radius 7, this arc runs from (93,
    // 0) to (100, 7). The radius is not limited here, so it must fit within half of the width and
    // height.
    appendArcWithCenter(path, QPointF(x + w - r, y + r), r, -90.0, 0.0);
    appendArcWithCenter(path, QPointF(x + w - r, y + h - r), r, 0.0, 90.0);
    appendArcWithCenter(path, QPointF(x + r, y + h - r), r, 90.0, 180.0);
    path.closeSubpath();
}

void addDiamond(QPainterPath &path, const QRectF &rect) {
    const double x = rect.x(), y = rect.y(), w = rect.width(), h = rect.height();
    closedPolygon(path, {{x, y + h / 2}, {x + w / 2, y}, {x + w, y + h / 2}, {x + w / 2, y + h}});
}

void addRightArrow(QPainterPath &path, const QRectF &rect, double inset) {
    const double x = rect.x(), y = rect.y(), w = rect.width(), h = rect.height(), d = inset;
    // For a 100 x 40 rectangle at the origin and inset 10, the tip is (100, 20), the shoulders are
    // at x = 90 and the notch is (10, 20). An inset of 0 gives a plain rectangle.
    closedPolygon(
        path,
        {{x, y}, {x + w - d, y}, {x + w, y + h / 2}, {x + w - d, y + h}, {x, y + h}, {x + d, y + h / 2}});
}

void addLeftArrow(QPainterPath &path, const QRectF &rect, double inset) {
    const double x = rect.x(), y = rect.y(), w = rect.width(), h = rect.height(), d = inset;
    closedPolygon(
        path,
        {{x + d, y}, {x + w, y}, {x + w - d, y + h / 2}, {x + w, y + h}, {x + d, y + h}, {x, y + h / 2}});
}

void addParallelogram(QPainterPath &path, const QRectF &rect, double inset) {
    const double x = rect.x(), y = rect.y(), w = rect.width(), h = rect.height(), d = inset;
    closedPolygon(path, {{x + d, y}, {x + w, y}, {x + w - d, y + h}, {x, y + h}});
}

void addCloud(QPainterPath &path, const QRectF &rect) {
    addCloudToPath(path, rect);
}

const CloudShapePoints &cloudShapePoints() {
    return g_cloudShapePoints;
}

CloudShapePoints parseCloudShapePoints(const QString &text) {
    CloudShapePoints points;
    QString normalized = text;
    normalized.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    int n = 0;
    for (const QString &line : normalized.split(QLatin1Char('\n'))) {
        if (n >= cloudShapePointCount)
            break;
        if (line.isEmpty())
            continue;
        const QStringList parts = line.split(QLatin1Char(','));
        if (parts.size() != 2) {
            qWarning().noquote() << QStringLiteral("Invalid line: %1").arg(line);
            continue;
        }
        // n advances only for an accepted line, so the points after a skipped line move up one
        // place. A part without leading digits is accepted as 0.
        points[n++] = unitCloudPoint(leadingInteger(parts.at(0)), leadingInteger(parts.at(1)));
    }
    for (; n < cloudShapePointCount; ++n)
        points[n] = unitCloudPoint(79, 224);
    return points;
}

void initCloudShapePoints() {
    QFile file(resourceDirectory() + QStringLiteral("/cloud_shape_points.txt"));
    QString text;
    // If the file cannot be opened, the text stays empty and the parser fills the table with its
    // fallback point.
    if (file.open(QIODevice::ReadOnly))
        text = QString::fromUtf8(file.readAll());
    g_cloudShapePoints = parseCloudShapePoints(text);
}

// The caller's array must have room for cloudShapePointCount points. In a 366 x 208 rectangle at
// the origin, the unit point made from (79, 224) lands at (183 - 143, 104 - 61) = (40, 43).
void calculateCloudPoints(QPointF *points, const QRectF &rect) {
    const double cx = rect.x() + rect.width() / 2.0;
    const double cy = rect.y() + rect.height() / 2.0;
    for (int i = 0; i < cloudShapePointCount; ++i) {
        const QPointF &u = g_cloudShapePoints[i];
        points[i] = QPointF(cx + u.x() * rect.width(), cy + u.y() * rect.height());
    }
}

void addCloudToPath(QPainterPath &path, const QRectF &rect) {
    QPointF points[cloudShapePointCount];
    calculateCloudPoints(points, rect);
    path.moveTo(points[0]);
    // Neighbouring segments share an end point, so 1 + 3 * 9 = 28 points are used and the last
    // index is 27.
    for (int i = 0; i < cloudShapeSegmentCount; ++i)
        path.cubicTo(points[3 * i + 1], points[3 * i + 2], points[3 * i + 3]);
    path.closeSubpath();
}

double cloudNoteMarkerPositionX(const QRectF &rect) {
    return rect.x() + rect.width() / 2.0 + rect.width() * (133.0 / 366.0);
}

QRectF nodeBorderShapeRect(const QRectF &bounds, NodeBorderStyle style, double lineWidth) {
    // With a border, the inner edge of the stroke stays 5 units inside the bounds at any line
    // width: width 2 gives inset 4 and a stroke from 3 to 5. Without one, a stroke of that width
    // would just touch the bounds.
    const double inset = style == BorderNone ? lineWidth / 2.0 : 5.0 - lineWidth / 2.0;
    return insetRect(bounds, inset, inset);
}

void addNodeBorderShape(QPainterPath &path, const QRectF &rect, NodeBorderStyle style,
                        const NodeShapeMetrics &metrics) {
    switch (style) {
    case BorderRoundRect:
        path.addRoundedRect(rect, 7.0, 7.0);
        break;
    case BorderHalfRound: {
        // Half the height is the largest radius that fits vertically: height 16 gives 8, while
        // height 40 keeps the default 10.
        const double r = std::min(rect.height() / 2.0, metrics.halfRoundArcRadius);
        path.addRoundedRect(rect, r, r);
        break;
    }
    case BorderDropRoundRect:
        addDropRoundRect(path, rect, 7.0);
        break;
    case BorderEllipse:
    // Drawn as an ellipse, so it is round only if the caller passes a square.
    case BorderCircle:
        path.addEllipse(rect);
        break;
    case BorderRectangle:
        path.addRoundedRect(rect, 1.0, 1.0);
        break;
    case BorderDiamond:
        addDiamond(path, rect);
        break;
    case BorderCloud:
        addCloud(path, rect);
        break;
    case BorderRightArrow:
        addRightArrow(path, rect, metrics.shapeInset);
        break;
    case BorderLeftArrow:
        addLeftArrow(path, rect, metrics.shapeInset);
        break;
    case BorderParallelogram:
        addParallelogram(path, rect, metrics.shapeInset);
        break;
    case BorderNone:
        // A borderless topic still gets an outline: slightly rounded when framed, else a rectangle
        // half a unit further in.
        if (metrics.framed)
            path.addRoundedRect(rect, 2.0, 2.0);
        else
            path.addRect(rect.adjusted(0.5, 0.5, -0.5, -0.5));
        break;
    }
}

} // namespace quorvix
