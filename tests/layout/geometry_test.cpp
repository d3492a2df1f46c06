/*
 * Checks the geometry under the map's outlines, from plain point, angle and rectangle functions up
 * to convex hulls and hit tests. Points given to a GrahamScan are padded, rounded to whole
 * coordinates as GrahamPoints and reduced by calcHull to the corners of their outline, which a
 * MapHull then copies to answer hit tests. Hull results are compared as exact lists, so the
 * starting corner and the direction of travel are part of what is checked. The y axis grows
 * downward, as on screen.
 */
#include "base/geometry_functions.h"
#include "base/graham_scan.h"
#include "base/map_hull.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace quorvix;

namespace {

// Turns integer hull points into QPointF lists, so that one comparison covers the number of
// corners, their places and their order.
QList<QPointF> hullPoints(const QList<GrahamPoint> &hull) {
    QList<QPointF> out;
    for (const GrahamPoint &p : hull)
        out.append(p.point());
    return out;
}

} // namespace

// Angles run from -pi/2 up to 3*pi/2: a point to the left gets pi added to its arc tangent, so
// (-1, -1) gives pi/4 + pi = 5*pi/4 and not -3*pi/4. Two equal points have no direction and get
// -pi/2, the same as straight up.
TEST(GeometryFunctions, AnglesCarryFloatPrecision) {
    EXPECT_DOUBLE_EQ(getPointsAngle({0, 0}, {0, 0}), -M_PI_2);
    EXPECT_DOUBLE_EQ(getPointsAngle({0, 0}, {0, 5}), M_PI_2);
    EXPECT_DOUBLE_EQ(getPointsAngle({0, 0}, {0, -5}), -M_PI_2);
    EXPECT_DOUBLE_EQ(getPointsAngle({0, 0}, {-1, 0}), M_PI);
    EXPECT_NEAR(getPointsAngle({0, 0}, {-1, -1}), 5 * M_PI / 4, 1e-6);
    EXPECT_NEAR(getPointsAngle({0, 0}, {1, -1}), -M_PI / 4, 1e-6);
    // The arc tangent is taken in single precision: the result is exactly a float widened.
    const double a = getPointsAngle({0, 0}, {3, 1});
    EXPECT_EQ(a, static_cast<double>(std::atan(static_cast<float>(1.0 / 3.0))));

    const QPointF p = angleDistanceToLocation({10, 20}, M_PI_2, 100);
    EXPECT_EQ(p.x(), 10 + 100 * static_cast<double>(std::cos(static_cast<float>(M_PI_2))));
    EXPECT_NEAR(p.y(), 120, 1e-5);
    EXPECT_NE(p.x(), 10.0); // float cosine of pi/2 is not exactly 0
}

// Zero counts as positive, negative zero included. The quadrants follow from that: 0 for x and y
// both at least 0, 1 for negative x alone, 2 for both negative, 3 for negative y alone.
TEST(GeometryFunctions, VectorsAndRectangles) {
    EXPECT_EQ(sign(0.0), 1.0);
    EXPECT_EQ(sign(-0.0), 1.0);
    EXPECT_EQ(sign(-1e-300), -1.0);
    EXPECT_EQ(vectorQuadrant({0, 0}), 0);
    EXPECT_EQ(vectorQuadrant({0, -1}), 3);
    EXPECT_EQ(vectorQuadrant({-1, 0}), 1);
    EXPECT_EQ(vectorQuadrant({-1, -1}), 2);
    // The centre (5, 5) stays where it is: a 4 by 2 size starts at (5 - 2, 5 - 1) = (3, 4), and a
    // size larger than the rectangle gives a negative origin.
    EXPECT_EQ(rectCenterResize(QRectF(0, 0, 10, 10), QSizeF(4, 2)), QRectF(3, 4, 4, 2));
    EXPECT_EQ(rectCenterResize(QRectF(0, 0, 10, 10), QSizeF(20, 20)), QRectF(-5, -5, 20, 20));
    EXPECT_EQ(rectFromPoints({5, 1}, {2, 7}), QRectF(2, 1, 3, 6));
    EXPECT_EQ(rectCenter(QRectF(2, 1, 3, 6)), QPointF(3.5, 4));
    EXPECT_DOUBLE_EQ(pointsDistance({0, 0}, {3, 4}), 5.0);
    EXPECT_DOUBLE_EQ(pointsDistanceSquare({1, 1}, {4, 5}), 25.0);
    EXPECT_DOUBLE_EQ(sizeNorm(QSizeF(6, 8)), 10.0);
    EXPECT_EQ(diffVector({5, 5}, {2, 1}), QPointF(3, 4));
    EXPECT_EQ(midVector({0, 0}, {3, 5}), QPointF(1.5, 2.5));
}

TEST(GeometryFunctions, HitTests) {
    const QRectF r(0, 0, 10, 4);
    EXPECT_FALSE(ellipseHitTest({0, 2}, QRectF(0, 0, 0, 4)));
    EXPECT_TRUE(ellipseHitTest({5, 2}, r));
    EXPECT_FALSE(ellipseHitTest({10, 2}, r));  // far edge is outside the rectangle
    EXPECT_TRUE(ellipseHitTest({0, 2}, r));    // origin edge is inside and on the ellipse
    // Measured from the centre (5, 2) with half axes 5 and 2: (4/5)² + (1.5/2)² = 0.64 + 0.5625,
    // which is above 1.
    EXPECT_FALSE(ellipseHitTest({1, 0.5}, r)); // in the rectangle, outside the ellipse

    EXPECT_FALSE(diamondHitTest({0, 0}, r));
    EXPECT_TRUE(diamondHitTest({5, 2}, r));
    // A diamond adds the plain ratios instead of their squares: 4/5 + 1.5/2 = 1.55, above 1.
    EXPECT_FALSE(diamondHitTest({9, 0.5}, r));

    const QPointF two[2] = {{0, 0}, {10, 10}};
    // Fewer than three points enclose nothing, even when the tested point lies on the line between
    // them.
    EXPECT_FALSE(pointInPolygon({5, 5}, two, 2));
    // A concave polygon: the notch is outside.
    const QList<QPointF> notch = {{0, 0}, {10, 0}, {10, 10}, {5, 5}, {0, 10}};
    EXPECT_TRUE(pointInPolygon({5, 2}, notch));
    // At height 8 the two notch edges pass through x = 2 and x = 8, so x = 5 falls in the gap
    // between them.
    EXPECT_FALSE(pointInPolygon({5, 8}, notch));
    EXPECT_FALSE(pointInPolygon({11, 2}, notch));
}

// Negative halves are the telling case: rounding by floor(x + 0.5) would turn -10.5 into -10, and
// rounding to even would turn 2.5 into 2.
TEST(GrahamPoint, RoundsHalvesAwayFromZero) {
    EXPECT_EQ(GrahamPoint(10.5, -10.5).x(), 11);
    EXPECT_EQ(GrahamPoint(10.5, -10.5).y(), -11);
    EXPECT_EQ(GrahamPoint(10.49, 2.5).x(), 10);
    EXPECT_EQ(GrahamPoint(10.49, 2.5).y(), 3);
}

// The result is -1 when the first point comes earlier around the pivot. (2, 2) and (5, 5) share
// one angle, so the nearer one comes first; only equal points compare as 0.
TEST(GrahamPoint, ThetaCompareOrdersByAngleThenDistance) {
    const GrahamPoint pivot(0, 0);
    EXPECT_EQ(pivot.thetaCompare(GrahamPoint(5, 0), GrahamPoint(5, 5)), -1);
    EXPECT_EQ(pivot.thetaCompare(GrahamPoint(-5, 5), GrahamPoint(5, 5)), 1);
    EXPECT_EQ(pivot.thetaCompare(GrahamPoint(2, 2), GrahamPoint(5, 5)), -1);
    EXPECT_EQ(pivot.thetaCompare(GrahamPoint(5, 5), GrahamPoint(5, 5)), 0);
    EXPECT_DOUBLE_EQ(pivot.pseudoAngle(GrahamPoint(0, -3)), 270.0);
    EXPECT_DOUBLE_EQ(pivot.pseudoAngle(GrahamPoint(-3, 0)), 180.0);
}

TEST(GrahamScan, DegenerateInputsGiveEmptyOrSegmentHulls) {
    GrahamScan empty;
    EXPECT_TRUE(empty.calcHull().isEmpty());

    GrahamScan zero;
    // Without this the default padding would spread the four equal points into a real square.
    zero.setPadding(0);
    zero.addInputRect(QRectF(3, 3, 0, 0)); // four equal points
    EXPECT_TRUE(zero.calcHull().isEmpty());

    GrahamScan line;
    line.setPadding(0);
    for (int i = 0; i < 5; ++i)
        line.addInputX(i * 10, i * 5);
    const QList<QPointF> seg = hullPoints(line.calcHull());
    EXPECT_EQ(seg, (QList<QPointF>{{0, 0}, {40, 20}}));
    MapHull hull;
    // hull() gives the result of the calcHull call above, so the scan has to run before its points
    // are copied.
    hull.copyPoints(line.hull());
    EXPECT_EQ(hull.pointCount(), 2u);
    EXPECT_FALSE(hull.hitTest({20, 10}));
}

TEST(GrahamScan, PaddedRectangleYieldsItsGrownCorners) {
    GrahamScan scan;
    scan.addInputRect(QRectF(0, 0, 10, 10));
    // The default padding is 4 on each side. The list starts at the top left corner and goes along
    // the top edge first.
    EXPECT_EQ(hullPoints(scan.calcHull()), (QList<QPointF>{{-4, -4}, {14, -4}, {14, 14}, {-4, 14}}));
}

TEST(GrahamScan, DropsEdgePointsDuplicatesAndInnerPoints) {
    GrahamScan scan;
    scan.setPadding(0);
    // Besides the four corners, the input holds the middle of each edge, the centre, and (0, 0)
    // and (10, 10) a second time.
    const QList<QPointF> input = {{0, 0}, {10, 0}, {5, 0}, {10, 10}, {0, 10}, {10, 5},
                                  {5, 5}, {0, 0},  {0, 5}, {10, 10}, {5, 10}};
    for (const QPointF &p : input)
        scan.addInputPoint(p);
    EXPECT_EQ(hullPoints(scan.calcHull()), (QList<QPointF>{{0, 0}, {10, 0}, {10, 10}, {0, 10}}));
}

TEST(GrahamScan, HullOfScatteredPointsIsConvexAndEnclosesAll) {
    GrahamScan scan;
    scan.setPadding(0);
    QList<QPointF> input;
    // The remainders scatter 200 distinct whole points over -50..50 by -44..44, the same in each
    // run, and rounding does not move them.
    for (int i = 0; i < 200; ++i) {
        const QPointF p((i * 37) % 101 - 50, (i * 61) % 89 - 44);
        input.append(p);
        scan.addInputPoint(p);
    }
    const QList<QPointF> hull = hullPoints(scan.calcHull());
    ASSERT_GE(hull.size(), 3);
    for (qsizetype i = 0; i < hull.size(); ++i) {
        const QPointF a = hull[i], b = hull[(i + 1) % hull.size()], c = hull[(i + 2) % hull.size()];
        // The cross product of three corners in a row must be strictly positive: zero would mean a
        // corner left on a straight edge. Input points may lie on an edge, so the check for them
        // allows zero.
        EXPECT_GT((b.x() - a.x()) * (c.y() - a.y()) - (b.y() - a.y()) * (c.x() - a.x()), 0.0) << i;
        for (const QPointF &p : input) // every input point lies on the inner side of every edge
            EXPECT_GE((b.x() - a.x()) * (p.y() - a.y()) - (b.y() - a.y()) * (p.x() - a.x()), 0.0);
    }
}

TEST(GrahamScan, PaddingAppliesToLaterPointsOnly) {
    GrahamScan scan;
    scan.setPadding(0);
    scan.addInputPoint({0, 0});
    scan.setPadding(2);
    scan.addInputPoint({10, 0});
    // Each input point is stored as four corners even with a padding of 0, so the second point
    // starts at index 4. Its corners go from top left to bottom left: (10 - 2, 0 - 2), then (10 -
    // 2, 0 + 2).
    EXPECT_EQ(scan.input().at(0).point(), QPointF(0, 0));
    EXPECT_EQ(scan.input().at(4).point(), QPointF(8, -2));
    EXPECT_EQ(scan.input().at(5).point(), QPointF(8, 2));
}

TEST(GrahamScan, ReplaceWithBoundingBox) {
    GrahamScan empty;
    empty.replaceWithBoundingBox();
    EXPECT_TRUE(empty.input().isEmpty());
    GrahamScan two;
    two.setPadding(0);
    two.addInputRect(QRectF(0, 0, 10, 10));
    two.addInputRect(QRectF(20, -5, 10, 10));
    two.replaceWithBoundingBox();
    QList<QPointF> corners;
    for (const GrahamPoint &p : two.input())
        corners.append(p.point());
    // The box spans x from 0 to 30 and y from -5, the top of the second rectangle, to 10, the
    // bottom of the first.
    EXPECT_EQ(corners, (QList<QPointF>{{0, -5}, {0, 10}, {30, 10}, {30, -5}}));
}

TEST(MapHull, CornersAndHitTest) {
    MapHull hull;
    // An empty hull answers with default points and misses every hit test here instead of failing.
    EXPECT_EQ(hull.pointCount(), 0u);
    EXPECT_EQ(hull.firstPoint(), QPointF());
    EXPECT_EQ(hull.lastPoint(), QPointF());
    EXPECT_FALSE(hull.hitTest({0, 0}));
    EXPECT_TRUE(hull.fillColor().isClear());
    EXPECT_DOUBLE_EQ(hull.strokeWidth(), 0.5);
    EXPECT_EQ(hull.strokeStyle(), StrokeSolid);

    GrahamScan scan;
    scan.addInputRect(QRectF(0, 0, 100, 40));
    scan.addInputPoint({50, 100});
    hull.copyPoints(scan.calcHull());
    EXPECT_EQ(hull.firstPoint(), QPointF(-4, -4));
    EXPECT_TRUE(hull.hitTest({50, 20}));
    EXPECT_TRUE(hull.hitTest({50, 100}));
    // The left edge runs from (-4, 44) to (46, 104), so at height 100 the outline only begins near
    // x = 42.7.
    EXPECT_FALSE(hull.hitTest({5, 100})); // beside the padded point
    EXPECT_FALSE(hull.hitTest({-5, 20})); // left of the padded rectangle
    // Copying replaces the earlier points, so an empty list empties the hull.
    hull.copyPoints({});
    EXPECT_EQ(hull.pointCount(), 0u);
}

// Hull points far beyond any map are held to a range whose differences still
// fit the integer arithmetic, keeping their signs, instead of overflowing.
TEST(GrahamPoint, CoordinatesBeyondTheIntegerRangeAreHeldInRange) {
    const GrahamPoint far(1e19, -1e19);
    EXPECT_GT(far.x(), 0);
    EXPECT_LT(far.y(), 0);
    EXPECT_LE(far.x(), qint64(1) << 52);
    // NaN has no place in an integer range and becomes 0.
    EXPECT_EQ(GrahamPoint(std::nan(""), 5).x(), 0);
    GrahamScan scan;
    for (const QPointF &p : {QPointF(1e19, 0), QPointF(-1e19, 0), QPointF(0, 1e300), QPointF(0, -3)})
        scan.addInputPoint(p);
    const QList<GrahamPoint> &hull = scan.calcHull();
    ASSERT_GE(hull.size(), 3);
    qint64 right = 0, left = 0;
    for (const GrahamPoint &p : hull) {
        right = std::max(right, p.x());
        left = std::min(left, p.x());
    }
    EXPECT_GT(right, 0);
    EXPECT_LT(left, 0);
    // Both ends are held at the same distance from zero, so the limits are symmetric.
    EXPECT_EQ(right, -left);
}
