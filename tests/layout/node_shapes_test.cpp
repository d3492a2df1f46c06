/*
 * Checks the outlines drawn around topics, from the curve and arc helpers up to the choice of a
 * shape by border style. Simple polygons are compared point by point. Curved shapes are probed
 * with points that have to lie inside or outside the path, which leaves the exact curve elements
 * open. The cloud is built from a table of points that must be initialised first, so tests that
 * draw it use the NodeShapes fixture. Coordinates follow the screen, with y growing downwards.
 */
#include "base/node_shapes.h"
#include "base/path_operations.h"

#include <gtest/gtest.h>

#include <cmath>

#include "support/test_support.h"

#include <QPainterPath>
#include <QStringList>

using namespace quorvix;

namespace {

// Qt's message handler is a plain function pointer and cannot carry state, so the collected texts
// live in a global that the test clears before use.
QStringList g_warnings;
void collectWarning(QtMsgType type, const QMessageLogContext &, const QString &message) {
    if (type == QtWarningMsg)
        g_warnings.append(message);
}

class NodeShapes : public ::testing::Test {
protected:
    // Runs once before the first test of this suite. Both the cloud test and the table of border
    // styles draw from the points set up here.
    static void SetUpTestSuite() { initCloudShapePoints(); }
};

} // namespace

TEST(PathOperations, QuadCurveIsItsExactCubicForm) {
    QPainterPath path;
    path.moveTo(0, 0);
    // The end point comes first, then the control point. Each cubic control point lies two thirds
    // of the way from an end to (0, 3): from (0, 0) that is (0, 2), and from (3, 0) it is (1, 2).
    quadCurveTo(path, {3, 0}, {0, 3});
    ASSERT_EQ(path.elementCount(), 4);
    EXPECT_EQ(path.elementAt(1).type, QPainterPath::CurveToElement);
    EXPECT_EQ(test::elementPoints(path).mid(1), (QList<QPointF>{{0, 2}, {1, 2}, {3, 0}}));
}

TEST(PathOperations, ArcsRunThroughIncreasingAnglesTowardsPositiveY) {
    QPainterPath path;
    appendArcWithCenter(path, {0, 0}, 10, 0, 90); // from (10, 0) down to (0, 10) on screen
    EXPECT_TRUE(test::pointsNear(path.elementAt(0), QPointF(10, 0)));
    EXPECT_TRUE(test::pointsNear(path.currentPosition(), QPointF(0, 10), 1e-6));
    EXPECT_TRUE(test::pointsNear(path.pointAtPercent(0.5), QPointF(7.0710678, 7.0710678), 1e-3));

    // An end angle below the start goes the long way round, as the drawing model does.
    QPainterPath longWay;
    // From 90 up to 360 is a sweep of 270 degrees, so the halfway point is at 90 + 135 = 225
    // degrees, with both coordinates negative.
    appendArcWithCenter(longWay, {0, 0}, 10, 90, 0);
    EXPECT_TRUE(test::pointsNear(longWay.pointAtPercent(0.5), QPointF(-7.0710678, -7.0710678), 1e-2));

    // A tangent arc between two legs, joined by a line to its first tangent point.
    QPainterPath corner;
    corner.moveTo(0, 0);
    // The legs meet at a right angle in (20, 0), so each tangent point lies exactly one radius
    // from the corner: (15, 0) on the way in and (20, 5) on the way out.
    appendArcFromPoint(corner, {20, 0}, {20, 20}, 5);
    EXPECT_TRUE(test::pointsNear(corner.elementAt(1), QPointF(15, 0), 1e-9));
    EXPECT_TRUE(test::pointsNear(corner.currentPosition(), QPointF(20, 5), 1e-6));
    EXPECT_TRUE(test::pointsNear(corner.pointAtPercent(1.0), QPointF(20, 5), 1e-6));
    // Collinear legs: only a line to the corner.
    QPainterPath straight;
    straight.moveTo(0, 0);
    // Legs on one straight line have no corner to round, so the radius of 5 has no effect.
    appendArcFromPoint(straight, {10, 0}, {20, 0}, 5);
    EXPECT_EQ(test::elementPoints(straight), (QList<QPointF>{{0, 0}, {10, 0}}));
}

// Each outline repeats its first point at the end, so a closed path has one element more than the
// shape has points.
TEST(NodeShapeOperations, PolygonOutlines) {
    QPainterPath parallelogram;
    addParallelogram(parallelogram, QRectF(0, 0, 100, 40), 10);
    EXPECT_EQ(test::elementPoints(parallelogram), (QList<QPointF>{{10, 0}, {100, 0}, {90, 40}, {0, 40}, {10, 0}}));

    QPainterPath diamond;
    addDiamond(diamond, QRectF(0, 0, 100, 40));
    EXPECT_EQ(test::elementPoints(diamond), (QList<QPointF>{{0, 20}, {50, 0}, {100, 20}, {50, 40}, {0, 20}}));

    // With inset 0 the right arrow is a rectangle whose middle points lie on its sides.
    QPainterPath arrow;
    addRightArrow(arrow, QRectF(0, 0, 100, 40), 0);
    EXPECT_EQ(test::elementPoints(arrow),
              (QList<QPointF>{{0, 0}, {100, 0}, {100, 20}, {100, 40}, {0, 40}, {0, 20}, {0, 0}}));

    QPainterPath left;
    // The inset of 10 sets both the depth of the tip, from x = 10 to 0, and that of the notch on
    // the other side, from 100 to 90.
    addLeftArrow(left, QRectF(0, 0, 100, 40), 10);
    EXPECT_EQ(test::elementPoints(left),
              (QList<QPointF>{{10, 0}, {100, 0}, {90, 20}, {100, 40}, {10, 40}, {0, 20}, {10, 0}}));
}

TEST(NodeShapeOperations, DropRoundRectKeepsTheOriginCornerSquare) {
    QPainterPath path;
    addDropRoundRect(path, QRectF(0, 0, 100, 40), 7);
    const QList<QPointF> points = test::elementPoints(path);
    ASSERT_GE(points.size(), 4);
    // The path starts one radius above the bottom left corner, 40 - 7 = 33, and runs straight up
    // to the origin without an arc.
    EXPECT_EQ(points[0], QPointF(0, 33));
    EXPECT_EQ(points[1], QPointF(0, 0));
    EXPECT_TRUE(test::pointsNear(points[2], QPointF(93, 0)));
    EXPECT_TRUE(test::pointsNear(path.elementAt(path.elementCount() - 1), QPointF(0, 33), 1e-6));
    EXPECT_TRUE(path.contains(QPointF(0.5, 0.5)));
    // Half a unit from a corner is 6.5 by 6.5 from the arc's centre, a distance of about 9.2
    // against a radius of 7, so a rounded corner leaves this point out and a square one contains
    // it.
    EXPECT_FALSE(path.contains(QPointF(99.5, 0.5)));
    EXPECT_FALSE(path.contains(QPointF(99.5, 39.5)));
    EXPECT_FALSE(path.contains(QPointF(0.5, 39.5)));
    EXPECT_TRUE(path.contains(QPointF(99.5, 20)));
    EXPECT_TRUE(test::pointsNear(path.boundingRect().topLeft(), QPointF(0, 0), 1e-6));
    EXPECT_TRUE(test::pointsNear(path.boundingRect().bottomRight(), QPointF(100, 40), 1e-6));
}

TEST(CloudShape, ParsingReportsBadLinesAndFillsMissingEntries) {
    g_warnings.clear();
    const QtMessageHandler previous = qInstallMessageHandler(collectWarning);
    // Table values are stored relative to (222, 163), divided by 366 and 208, with y flipped, so
    // the first line becomes (0, 0). The empty line is skipped without a warning, while the line
    // with three numbers is reported. Entries without a usable line get a fixed fallback point.
    const CloudShapePoints points = parseCloudShapePoints(QStringLiteral("222,163\r\n\r\n1,2,3\n"));
    // The previous handler is restored before the checks, so later messages no longer end up in
    // the list.
    qInstallMessageHandler(previous);
    EXPECT_EQ(points[0], QPointF(0, 0));
    for (int i = 1; i < cloudShapePointCount; ++i)
        EXPECT_EQ(points[i], QPointF(-0.3907103825136612, -0.2932692307692308)) << i;
    EXPECT_EQ(g_warnings, QStringList{QStringLiteral("Invalid line: 1,2,3")});

    QString thirty;
    // The last two lines carry a different y, 59, which would give 0.5 instead of 0 if they were
    // taken into the table.
    for (int i = 0; i < 30; ++i)
        thirty += QStringLiteral("%1, %2\n").arg(222 + i).arg(i < 28 ? 163 : 59);
    const CloudShapePoints many = parseCloudShapePoints(thirty);
    EXPECT_DOUBLE_EQ(many[27].x(), 27.0 / 366.0);
    EXPECT_EQ(many[27].y(), 0.0); // lines 29 and 30 were ignored

    // Spaces, a plus sign and trailing letters are tolerated: 405 gives (405 - 222) / 366 = 0.5,
    // and 59 gives (163 - 59) / 208 = 0.5.
    const CloudShapePoints lenient = parseCloudShapePoints(QStringLiteral(" 405x, +59\nabc,-\n"));
    EXPECT_EQ(lenient[0], QPointF(0.5, 0.5));
    EXPECT_EQ(lenient[1], QPointF(-222.0 / 366.0, 163.0 / 208.0)); // no digits read as 0
    EXPECT_EQ(parseCloudShapePoints(QString())[0], QPointF(-0.3907103825136612, -0.2932692307692308));
}

TEST_F(NodeShapes, CloudFillsItsRectangleAndLeavesRoomForTheContents) {
    const QRectF rect(0, 0, 366, 208);
    QPainterPath path;
    addCloud(path, rect);
    // One move to the start, then three elements for each cubic segment: two control points and
    // the end.
    EXPECT_EQ(path.elementCount(), 1 + 3 * cloudShapeSegmentCount);
    EXPECT_EQ(path.elementAt(0).x, path.elementAt(path.elementCount() - 1).x);
    // The outline (not its control points) stays inside the rectangle and
    // reaches every side of it.
    const QRectF box = path.boundingRect();
    EXPECT_GE(box.left(), 0);
    EXPECT_GE(box.top(), 0);
    EXPECT_LE(box.right(), 366);
    EXPECT_LE(box.bottom(), 208);
    EXPECT_LT(box.left(), 1);
    EXPECT_LT(box.top(), 1);
    EXPECT_GT(box.right(), 365);
    EXPECT_GT(box.bottom(), 207);
    EXPECT_DOUBLE_EQ(cloudNoteMarkerPositionX(rect), 316.0);
    EXPECT_TRUE(path.contains(QPointF(316, 0.5))); // the outline reaches the top edge there

    // A cloud of arcs: every segment bulges outward, away from the centre, by
    // a good part of its chord (no straight sides), and neighbouring arcs meet
    // in a cusp (no square corners).
    auto fromCentre = [](QPointF p) { return std::hypot((p.x() - 183) / 183, (p.y() - 104) / 104); };
    auto angle = [](QPointF a, QPointF b) {
        const double dot = a.x() * b.x() + a.y() * b.y();
        return std::acos(dot / (std::hypot(a.x(), a.y()) * std::hypot(b.x(), b.y()))) * 180 / M_PI;
    };
    for (int i = 0; i < cloudShapeSegmentCount; ++i) {
        SCOPED_TRACE(i);
        // Segment i starts at element 3i, and its end is also the start of the next segment.
        const QPointF start = path.elementAt(3 * i), c1 = path.elementAt(3 * i + 1),
                      c2 = path.elementAt(3 * i + 2), end = path.elementAt(3 * i + 3);
        // The cubic at its halfway parameter, where the four points weigh 1/8, 3/8, 3/8 and 1/8.
        const QPointF middle = 0.125 * start + 0.375 * c1 + 0.375 * c2 + 0.125 * end;
        const QPointF chordMiddle = 0.5 * (start + end);
        EXPECT_GT(fromCentre(middle), fromCentre(chordMiddle));
        const QPointF chord = end - start, sagitta = middle - chordMiddle;
        EXPECT_GT(std::hypot(sagitta.x(), sagitta.y()), 0.12 * std::hypot(chord.x(), chord.y()));
        // Wraps around, so the join between the last segment and the first is tested as well.
        const int next = (i + 1) % cloudShapeSegmentCount;
        const QPointF incoming = end - c2, outgoing = QPointF(path.elementAt(3 * next + 1)) - end;
        // The angle between the two tangents: 0 would be a smooth join and 90 a square corner.
        EXPECT_GT(angle(incoming, outgoing), 110.0);
    }

    // The contents box (scaled back by the cloud factors) lies wholly inside the outline.
    const QRectF contents(183 - 183 / cCloudShapeWidthFactor, 104 - 104 / cCloudShapeHeightFactor,
                          366 / cCloudShapeWidthFactor, 208 / cCloudShapeHeightFactor);
    // Takes 21 evenly spaced points on each side, corners included, because the outline could dip
    // inwards between the corners.
    for (int i = 0; i <= 20; ++i) {
        const double f = i / 20.0;
        for (const QPointF &p : {QPointF(contents.left() + f * contents.width(), contents.top()),
                                 QPointF(contents.left() + f * contents.width(), contents.bottom()),
                                 QPointF(contents.left(), contents.top() + f * contents.height()),
                                 QPointF(contents.right(), contents.top() + f * contents.height())})
            EXPECT_TRUE(path.contains(p)) << p.x() << "," << p.y();
    }

    QPointF points[cloudShapePointCount];
    calculateCloudPoints(points, QRectF(10, 20, 366, 208));
    // The rectangle has the table's own size, so offsets are not scaled. The centre is (193, 124)
    // and the entry lies at (-156, -51) from the table's origin; with y flipped that gives (37,
    // 175).
    EXPECT_TRUE(test::pointsNear(points[0], QPointF(10 + 183 + (66 - 222.0), 20 + 104 - (112 - 163.0)), 1e-9));
}

// One border style and whether its outline contains each of five probe points. The points lie
// slightly inside the rectangle, not on its edge.
struct ShapeCase {
    NodeBorderStyle style;
    bool center, topLeft, leftMiddle, rightMiddle, bottomRight;
};

TEST_F(NodeShapes, OutlinesContainTheExpectedPoints) {
    // Drawn into (0, 0, 100, 40) with a half-round radius of 10 and a side inset of 10.
    const ShapeCase cases[] = {
        {BorderRoundRect, true, false, true, true, false},
        {BorderHalfRound, true, false, true, true, false},
        {BorderDropRoundRect, true, true, true, true, false},
        {BorderEllipse, true, false, true, true, false},
        {BorderCircle, true, false, true, true, false},
        {BorderRectangle, true, true, true, true, true},
        {BorderDiamond, true, false, true, true, false},
        {BorderCloud, true, false, true, true, false},
        {BorderRightArrow, true, true, false, true, false},
        {BorderLeftArrow, true, false, true, false, true},
        {BorderParallelogram, true, false, false, false, false},
        {BorderNone, true, true, true, true, true},
    };
    // The inset explains the less obvious rows. The right arrow's notch reaches 10 in, so the left
    // middle is outside. The parallelogram's slanted sides are at x = 5 and 95 at half height, so
    // both middles are outside. The circle contains x = 1, so it stretches with the wide
    // rectangle.
    NodeShapeMetrics metrics;
    metrics.halfRoundArcRadius = 10;
    metrics.shapeInset = 10;
    const QRectF rect(0, 0, 100, 40);
    for (const ShapeCase &c : cases) {
        SCOPED_TRACE(static_cast<int>(c.style));
        QPainterPath path;
        addNodeBorderShape(path, rect, c.style, metrics);
        EXPECT_EQ(path.contains(QPointF(50, 20)), c.center);
        EXPECT_EQ(path.contains(QPointF(1.5, 1.5)), c.topLeft);
        EXPECT_EQ(path.contains(QPointF(1, 20)), c.leftMiddle);
        EXPECT_EQ(path.contains(QPointF(99, 20)), c.rightMiddle);
        EXPECT_EQ(path.contains(QPointF(98.5, 38.5)), c.bottomRight);
        EXPECT_FALSE(path.contains(QPointF(101, 20)));
        EXPECT_FALSE(path.contains(QPointF(50, -1)));
    }
}

TEST(NodeShapeRect, InsetAndHalfRoundRadius) {
    const QRectF bounds(0, 0, 100, 40);
    // A border of width 2 moves each side in by 4: 100 - 8 = 92 and 40 - 8 = 32.
    EXPECT_EQ(nodeBorderShapeRect(bounds, BorderRoundRect, 2), QRectF(4, 4, 92, 32));
    EXPECT_EQ(nodeBorderShapeRect(bounds, BorderNone, 1), QRectF(0.5, 0.5, 99, 39));

    // The half-round radius is capped by half the height: a pill shape.
    NodeShapeMetrics metrics;
    // Capped to 20, half the height, the arc is centred on (20, 20). The point (3, 3) is about 24
    // away and falls outside, while (20, 3) is 17 away and inside.
    metrics.halfRoundArcRadius = 50;
    QPainterPath pill;
    addNodeBorderShape(pill, bounds, BorderHalfRound, metrics);
    EXPECT_FALSE(pill.contains(QPointF(3, 3)));
    EXPECT_TRUE(pill.contains(QPointF(20, 3)));

    // Without border: a thin framed rounded rectangle, or the rectangle inset by 0.5.
    NodeShapeMetrics framed;
    framed.framed = true;
    QPainterPath frame;
    addNodeBorderShape(frame, bounds, BorderNone, framed);
    EXPECT_FALSE(frame.contains(QPointF(0.1, 0.1)));
    QPainterPath plain;
    // Default metrics are not framed, so the sides move in by 0.5 and the corners stay square.
    addNodeBorderShape(plain, bounds, BorderNone, NodeShapeMetrics());
    EXPECT_EQ(plain.boundingRect(), QRectF(0.5, 0.5, 99, 39));
}
