/*
 * Checks a single connecting line between two topics, from its geometry to drawing, hit testing
 * and arrow placement. The line is held as points p0 to p3, and the setter used decides whether
 * they are read as a straight line, a Bezier curve or an orthogonal route. A bend placed by the
 * user is kept as an offset from the middle between the ends; it is set before the end points,
 * because setting those computes the inner points. Drawing is checked through the elements that
 * applyToPath() adds to a QPainterPath. Hit tests allow roughly 4 units around the line.
 */
#include "base/relation_path.h"

#include <gtest/gtest.h>

#include "support/test_support.h"

#include <QPainterPath>

#include <cmath>

using namespace quorvix;

namespace {

// QPainterPath stores a cubic as one CurveToElement followed by two data elements, so looking for
// the first kind is enough. An empty path passes as well.
bool onlyLines(const QPainterPath &path) {
    for (int i = 0; i < path.elementCount(); ++i)
        if (path.elementAt(i).type == QPainterPath::CurveToElement)
            return false;
    return true;
}

RelationPath straight(QPointF a, QPointF b) {
    RelationPath path;
    path.setStraightLine(a, b);
    return path;
}

// The offset has to be in place before the end points are set, since the controls are derived from
// it at that moment.
RelationPath customCurve(QPointF a, QPointF b, QPointF offset) {
    RelationPath path;
    path.setCustomOffset(offset);
    path.setCustomBezierEndPointsP0(a, b);
    return path;
}

} // namespace

TEST(RelationPath, NewAndStraightPaths) {
    RelationPath fresh;
    EXPECT_TRUE(fresh.isNull());
    EXPECT_FALSE(fresh.hasLeadIn());
    EXPECT_EQ(fresh.taperWidth, 0);
    EXPECT_EQ(fresh.layoutDirection, PathDirectionNone);
    // A line whose ends coincide counts as null, the same as a path that was never set.
    EXPECT_TRUE(straight({0, 0}, {0, 0}).isNull());

    RelationPath line = straight({0, 0}, {10, 0});
    EXPECT_FALSE(line.isNull());
    EXPECT_TRUE(line.isStraightLine());
    // A straight line keeps its controls on its ends, p1 on p0 and p2 on p3.
    EXPECT_EQ(line.p1, QPointF(0, 0));
    EXPECT_EQ(line.p2, QPointF(10, 0));
    EXPECT_EQ(line.value(0.5), QPointF(5, 0));
    // With p1 on p0 the plain cubic derivative would be zero at the start. A straight line returns
    // p3 - p0 instead, so its direction is usable at both ends.
    EXPECT_EQ(line.derivative(0.0), QPointF(10, 0));
    EXPECT_EQ(line.derivative(0.7), QPointF(10, 0));
    EXPECT_EQ(line.getLocationPoint(), QPointF(5, 0));
    EXPECT_EQ(line.bounds(), QRectF(0, 0, 10, 0));
}

TEST(RelationPath, CustomCurvePassesThroughTheUserPoint) {
    RelationPath path = customCurve({0, 0}, {90, 0}, {0, 30});
    EXPECT_EQ(path.bezierStyle(), BezierCustomCurve);
    // The controls sit at one and two thirds of the chord, shifted by 4/3 of the offset: 30 * 4/3
    // = 40. At t = 0.5 the curve takes 3/8 of each control, so y = (3 * 40 + 3 * 40) / 8 = 30,
    // exactly the user's point.
    EXPECT_TRUE(test::pointsNear(path.p1, QPointF(30, 40)));
    EXPECT_TRUE(test::pointsNear(path.p2, QPointF(60, 40)));
    EXPECT_TRUE(test::pointsNear(path.value(0.5), QPointF(45, 30)));
    EXPECT_TRUE(test::pointsNear(path.getLocationPoint(), QPointF(45, 30)));

    // The argument is a position, while the stored value is relative to the middle of the chord:
    // (45, -15) - (45, 0) = (0, -15).
    path.moveCustomPoint({45, -15});
    EXPECT_EQ(path.customOffset(), QPointF(0, -15));

    RelationPath wide = customCurve({0, 0}, {100, 0}, {0, 30});
    // A custom curve adds a 12 by 12 box around the user's point (50, 30), which spans y from 24
    // to 36. United with a rectangle starting at -1 this gives a height of 37; a null rectangle
    // leaves just the box.
    EXPECT_EQ(wide.unionCustomRelationPath(QRectF(0, -1, 100, 2)), QRectF(0, -1, 100, 37));
    EXPECT_EQ(wide.unionCustomRelationPath(QRectF()), QRectF(44, 24, 12, 12));
    // Plain curves and straight lines add nothing.
    EXPECT_EQ(straight({0, 0}, {100, 0}).unionCustomRelationPath(QRectF(0, 0, 5, 5)), QRectF(0, 0, 5, 5));
}

TEST(RelationPath, AutomaticOrthogonalRoutes) {
    RelationPath path;
    // The route joins the centres (50, 20) and (350, 220). The horizontal gap, 100 to 300, is
    // larger than the vertical one, 40 to 200, so the middle segment is vertical and stands at x =
    // 200.
    path.setOrthogonalEndPoints(QRectF(0, 0, 100, 40), QRectF(300, 200, 100, 40), false);
    EXPECT_TRUE(path.isOrthogonal());
    EXPECT_EQ(path.orthoSegments(), 3);
    EXPECT_EQ(path.p1, QPointF(200, 20));
    EXPECT_EQ(path.p2, QPointF(200, 220));
    EXPECT_EQ(path.getLocationPoint(), QPointF(200, 120));
    EXPECT_EQ(path.unionCustomRelationPath(QRectF(50, 20, 300, 200)), QRectF(50, 20, 300, 200));

    // The horizontal middle when the vertical gap is the larger one.
    path.setOrthogonalEndPoints(QRectF(0, 0, 100, 40), QRectF(50, 300, 100, 40), false);
    EXPECT_EQ(path.orthoSegments(), 3);
    // This is the middle of the vertical gap from 40 to 300: 40 + 122 + 8 = 170.
    EXPECT_EQ(path.p1, QPointF(50, 40 + (300 - 56) / 2.0 + 8));

    // The rectangles overlap in x and are 10 apart in y, which leaves no room for a middle
    // segment. The route goes down from the first centre and across to the second, with its bend
    // at (50, 70).
    path.setOrthogonalEndPoints(QRectF(0, 0, 100, 40), QRectF(60, 50, 100, 40), true);
    EXPECT_EQ(path.bezierStyle(), BezierOrthogonalRounded);
    EXPECT_EQ(path.orthoSegments(), 2);
    EXPECT_EQ(path.p1, QPointF(50, 70));
    EXPECT_EQ(path.getLocationPoint(), QPointF(50, 70));

    // The centres differ by 1 in y, so the route shrinks to one direct segment without bends.
    path.setOrthogonalEndPoints(QRectF(0, 0, 100, 40), QRectF(300, 1, 100, 40), false);
    EXPECT_EQ(path.orthoSegments(), 1);
    QPainterPath outline;
    path.applyToPath(outline);
    EXPECT_EQ(test::elementPoints(outline), (QList<QPointF>{{50, 20}, {350, 21}}));
}

TEST(RelationPath, OrthogonalRoutesThroughTheUserPoint) {
    const QRectF r0(0, 0, 100, 40), r3(300, 200, 100, 40); // p0 (50, 20), p3 (350, 220), middle (200, 120)
    struct Case {
        const char *name;
        // Relative to the middle (200, 120): an offset of (0, 200) puts the user's point at (200,
        // 320).
        QPointF offset;
        qint64 segments;
        QPointF p1, p2;
    };
    // For example, (-100, -100) puts the point at (100, 20). A vertical middle at x = 100 would
    // still touch the source, so the route leaves downwards from its centre instead. With (-180,
    // -80) the point is (20, 40), level with the source, and the route leaves sideways.
    const Case cases[] = {
        // Inside the span, in the wedge above or below the middle: a vertical middle through the point.
        {"vertical middle", {0, -100}, 3, {200, 20}, {200, 220}},
        // In the left or right wedge: a horizontal middle.
        {"horizontal middle", {-20, 0}, 3, {50, 120}, {350, 120}},
        // A vertical middle over the source rectangle gives two segments, down then across.
        {"over source", {-100, -100}, 2, {50, 220}, {}},
        // A horizontal middle beside the source rectangle: across then down.
        {"beside source", {-180, -80}, 2, {350, 20}, {}},
        // Beyond the union box on one axis only.
        {"beyond on y", {0, 200}, 3, {50, 320}, {350, 320}},
        {"beyond on x", {300, 0}, 3, {500, 20}, {500, 220}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        RelationPath path;
        path.setCustomOffset(c.offset);
        path.setCustomOrthogonalEndPoints(r0, r3, false);
        EXPECT_EQ(path.orthoSegments(), c.segments);
        EXPECT_EQ(path.p1, c.p1);
        // A two-segment route has its single bend in p1, so p2 has no expected value there.
        if (c.segments == 3) {
            EXPECT_EQ(path.p2, c.p2);
        }
    }

    // A corner region: four segments through the point.
    RelationPath corner;
    corner.setCustomOffset({300, -200}); // c = (500, -80), up and right
    corner.setCustomOrthogonalEndPoints(r0, r3, true);
    EXPECT_EQ(corner.orthoSegments(), 4);
    // Four segments need three bends, and p12() is the one between p1 and p2, on the user's point.
    // The whole route is (50, 20), (50, -80), (500, -80), (500, 220), (350, 220).
    EXPECT_EQ(corner.p12(), QPointF(500, -80));
    EXPECT_EQ(corner.getLocationPoint(), QPointF(500, -80));
    // q0 = 0, q1 = 3 -> d = 3 -> vertical first.
    EXPECT_EQ(corner.p1, QPointF(50, -80));
    EXPECT_EQ(corner.p2, QPointF(500, 220));
    // The user's point enters with a margin of 1, which moves the top to -81 and the right side to
    // 501.
    EXPECT_EQ(corner.unionCustomRelationPath(QRectF(50, 20, 300, 200)), QRectF(50, -81, 451, 301));
    EXPECT_TRUE(corner.hitTest({300, -80}));
    EXPECT_TRUE(corner.hitTest({500, 100}));
    // The middle between the topics is no longer on the route once the user has dragged it to a
    // corner.
    EXPECT_FALSE(corner.hitTest({200, 120}));
}

TEST(RelationPath, OrthogonalCornerRadii) {
    RelationPath path;
    path.setOrthogonalPoints({0, 0}, {3, 0}, {3, 100}, {103, 100}, false);
    QPainterPath outline;
    path.applyToPath(outline);
    // After a 3-unit segment the corner has radius 1.5; after long segments 2.25.
    EXPECT_EQ(outline.elementAt(1), QPointF(1.5, 0));
    // Element 1 ends the first line and elements 2 to 4 are the corner's cubic, so 4 is where the
    // first corner ends. The second corner takes its own radius: it starts at 100 - 2.25 = 97.75
    // and ends at 3 + 2.25 = 5.25.
    EXPECT_EQ(outline.elementAt(4), QPointF(3, 1.5));
    EXPECT_EQ(outline.elementAt(5), QPointF(3, 97.75));
    EXPECT_EQ(outline.elementAt(8), QPointF(5.25, 100));
    EXPECT_EQ(outline.currentPosition(), QPointF(103, 100));

    // Rounded: one radius for the whole route, sharp when it is 0.5 or less.
    RelationPath rounded;
    // Half of the 1-unit segment is 0.5, which is at the limit, so the long segments do not get
    // rounded corners either.
    rounded.setOrthogonalPoints({0, 0}, {1, 0}, {1, 100}, {101, 100}, true);
    QPainterPath sharp;
    rounded.applyToPath(sharp);
    EXPECT_EQ(test::elementPoints(sharp), (QList<QPointF>{{0, 0}, {1, 0}, {1, 100}, {101, 100}}));

    rounded.setOrthogonalPoints({0, 0}, {40, 0}, {40, 100}, {80, 100}, true);
    QPainterPath arcs;
    rounded.applyToPath(arcs);
    EXPECT_EQ(arcs.elementAt(1), QPointF(20, 0)); // r = min(20, 50, 20)
    EXPECT_TRUE(test::pointsNear(arcs.pointAtPercent(1.0), QPointF(80, 100)));
    // The arc's centre is (20, 20), so its middle lies near (34.1, 5.9). A flat cut from (20, 0)
    // to (40, 20) would pass through (30, 10) and miss this box.
    EXPECT_TRUE(arcs.intersects(QRectF(40 - 20 + 20 * M_SQRT1_2 - 0.5, 20 - 20 * M_SQRT1_2 - 0.5, 1, 1)));
}

TEST(RelationPath, TaperShapes) {
    RelationPath line = straight({0, 0}, {100, 0});
    line.taperWidth = 4;
    QPainterPath wide;
    line.applyToPath(wide);
    EXPECT_TRUE(line.pathShouldBeFilled());
    // A positive taper is widest at p0, 4 to either side, and runs to a point at p3. After closing
    // the outline the path goes on to p3, so currentPosition() is the line's end just as for a
    // plain line.
    EXPECT_EQ(test::elementPoints(wide), (QList<QPointF>{{0, 4}, {100, 0}, {0, -4}, {0, 4}, {100, 0}}));
    EXPECT_EQ(wide.currentPosition(), QPointF(100, 0));

    line.taperWidth = -4;
    QPainterPath reverse;
    line.applyToPath(reverse);
    // A negative taper turns the shape round: the point is at p0 and the wide side at p3.
    EXPECT_EQ(test::elementPoints(reverse).mid(0, 3), (QList<QPointF>{{100, -4}, {0, 0}, {100, 4}}));

    line.taperWidth = 0;
    QPainterPath plain;
    line.applyToPath(plain);
    EXPECT_FALSE(line.pathShouldBeFilled());

    // Curved taper: controls shifted by the single-precision factors.
    RelationPath curve;
    curve.setBezierP0({0, 0}, {0, 50}, {100, 50}, {100, 0});
    curve.taperWidth = 5;
    QPainterPath tapered;
    curve.applyToPath(tapered);
    const QPointF n(-5, 0); // normal of the start tangent (0, 150)
    EXPECT_EQ(tapered.elementAt(0), QPointF(0, 0) + n);
    // The shift fades from the full normal at p0 to 0.66 and 0.33 of it at the controls, giving x
    // = -3.3 and 98.35. The factors have to be floats here: a double 0.66 differs from 0.66f by
    // more than the comparison tolerates.
    EXPECT_EQ(tapered.elementAt(1), QPointF(0, 50) + static_cast<double>(0.66f) * n);
    EXPECT_EQ(tapered.elementAt(2), QPointF(100, 50) + static_cast<double>(0.33f) * n);
    EXPECT_TRUE(curve.pathShouldBeFilled());
}

TEST(RelationPath, AutoStraightenAndFlattening) {
    RelationPath curve;
    // The ends differ by 1.5 in y, close enough to level for autoStraighten to replace the whole
    // curve with one line.
    curve.setBezierP0({0, 0}, {30, 40}, {70, 40}, {100, 1.5});
    curve.autoStraighten = true;
    QPainterPath straightened;
    curve.applyToPath(straightened);
    EXPECT_TRUE(onlyLines(straightened));
    EXPECT_EQ(straightened.elementCount(), 2);

    RelationPath custom = customCurve({0, 0}, {100, 1.5}, {0, 30});
    // The flag has no effect on a custom curve, since straightening would lose the user's bend.
    custom.autoStraighten = true;
    QPainterPath curved;
    custom.applyToPath(curved);
    EXPECT_FALSE(onlyLines(curved));

    RelationPath longCurve;
    longCurve.setBezierP0({0, 0}, {50, 80}, {100, 80}, {150, 0});
    longCurve.taperWidth = 3;
    QPainterPath flattened;
    // Flattening needs both a large second argument and a long curve: 0.9 keeps this one curved,
    // and the 90-unit curve below stays curved even at 2.0.
    longCurve.applyToPath(flattened, 2.0);
    EXPECT_TRUE(onlyLines(flattened));
    // The flattened line is open and has no tapered outline, so it is not to be filled although
    // taperWidth is 3.
    EXPECT_FALSE(longCurve.pathShouldBeFilled());
    EXPECT_GT(flattened.elementCount(), 8);
    for (int i = 0; i <= 20; ++i) { // the polyline stays within 1 unit of the curve
        const QPointF p = longCurve.value(i / 20.0);
        EXPECT_TRUE(flattened.intersects(QRectF(p.x() - 1.05, p.y() - 1.05, 2.1, 2.1))) << i;
    }
    QPainterPath fine;
    longCurve.applyToPath(fine, 0.9);
    EXPECT_FALSE(onlyLines(fine));

    RelationPath shortCurve;
    shortCurve.setBezierP0({0, 0}, {30, 80}, {60, 80}, {90, 0});
    QPainterPath shortPath;
    shortCurve.applyToPath(shortPath, 2.0);
    EXPECT_FALSE(onlyLines(shortPath));
}

TEST(RelationPath, LeadIn) {
    RelationPath path = straight({0, 0}, {0, 100});
    path.leadInPoint = QPointF(-30, 0);
    path.setHasLeadIn(true);
    // Set after setHasLeadIn(), which resets the radius to 0. At 0.5 the corner between lead-in
    // and line is still sharp.
    path.leadInRadius = 0.5;
    QPainterPath sharp;
    path.applyToPath(sharp);
    EXPECT_EQ(test::elementPoints(sharp), (QList<QPointF>{{-30, 0}, {0, 0}, {0, 100}}));

    path.leadInRadius = 8;
    QPainterPath rounded;
    path.applyToPath(rounded);
    // The rounding starts 8 units before p0, on the lead-in that comes from (-30, 0).
    EXPECT_EQ(rounded.elementAt(1), QPointF(-8, 0));
    EXPECT_FALSE(onlyLines(rounded));
    EXPECT_TRUE(test::pointsNear(rounded.pointAtPercent(1.0), QPointF(0, 100)));

    path.setHasLeadIn(true);
    EXPECT_EQ(path.leadInRadius, 0.0);
    // The lead-in can be hit like the line itself: 2 units away counts, 5 do not.
    EXPECT_TRUE(path.hitTest({-15, 2}));
    EXPECT_FALSE(path.hitTest({-15, 5}));
}

TEST(RelationPathHitTest, StraightLineTolerance) {
    const RelationPath line = straight({0, 0}, {100, 0});
    struct Case {
        QPointF q;
        bool hit;
    };
    // The tolerance applies across the line and not beyond its ends, so (-3, 0) misses though it
    // is 3 away. Exactly 4 units counts on the negative side and not on the positive one.
    const Case cases[] = {{{50, 3.9}, true}, {{50, -4}, true},  {{50, 4}, false},
                          {{-3, 0}, false},  {{103, 0}, false}, {{0, 0}, true}};
    for (const Case &c : cases)
        EXPECT_EQ(line.hitTest(c.q), c.hit) << c.q.x() << "," << c.q.y();
    // A line without length cannot be hit, even on its own point.
    EXPECT_FALSE(straight({5, 5}, {5, 5}).hitTest({5, 5}));
}

TEST(RelationPathHitTest, Curves) {
    RelationPath hump;
    hump.setBezierP0({0, 0}, {0, 80}, {100, 80}, {100, 0});
    // The top of the curve is at t = 0.5, where y = (3 * 80 + 3 * 80) / 8 = 60. A point 3 below it
    // still hits.
    EXPECT_TRUE(hump.hitTest({50, 60}));
    EXPECT_TRUE(hump.hitTest({50, 57}));
    EXPECT_FALSE(hump.hitTest({50, 30}));
    EXPECT_TRUE(hump.hitTest({103, 3}));  // end box
    EXPECT_FALSE(hump.hitTest({105, 0})); // beyond the end box

    RelationPath flat;
    flat.setBezierP0({0, 0}, {30, 10}, {70, -10}, {100, 0});
    for (int i = 1; i < 10; ++i) {
        const QPointF p = flat.value(i / 10.0);
        EXPECT_TRUE(flat.hitTest(p + QPointF(0, 2))) << i;
        EXPECT_FALSE(flat.hitTest(p + QPointF(0, 9))) << i;
    }

    RelationPath loop;
    // Both ends coincide, but the controls give the curve an extent, so it can be hit, unlike a
    // straight line without length.
    loop.setBezierP0({5, 5}, {60, 60}, {-60, 60}, {5, 5});
    EXPECT_TRUE(loop.hitTest({8, 8}));

    const RelationPath custom = customCurve({0, 0}, {100, 0}, {0, 30});
    EXPECT_TRUE(custom.hitTest({50, 30}));
    EXPECT_TRUE(custom.hitTest({50, 33}));
    EXPECT_FALSE(custom.hitTest({50, 15}));
    EXPECT_TRUE(subdividedCurveHitTest({0, 0}, {0, 80}, {100, 80}, {100, 0}, 0, {50, 60}));
    // The box of the four points is grown by 4 on each side. A Bezier curve stays within the hull
    // of its points, so a position outside this box cannot be near the curve.
    EXPECT_EQ(controlPointsBox({0, 0}, {0, 80}, {100, 80}, {100, 0}), QRectF(-4, -4, 108, 88));
    EXPECT_EQ(segmentDistanceSquare({0, 0}, {10, 0}, {5, 3}), 9.0);
    // Beyond the ends of the segment the result is a fixed large value and not the real squared
    // distance, which would be 1 here.
    EXPECT_EQ(segmentDistanceSquare({0, 0}, {10, 0}, {-1, 0}), 1000000.0);
}

TEST(RelationPathHitTest, RoundedCorners) {
    QPointF exit;
    // Radius 20 at bend (100, 0) coming from the left and turning down: centre (80, 20).
    const QPointF onArc(80 + 20 * M_SQRT1_2, 20 - 20 * M_SQRT1_2);
    EXPECT_TRUE(roundedCornerHitTest(onArc, {0, 0}, {100, 0}, {100, 100}, 20, &exit));
    // The exit point is where the arc joins the outgoing leg, one radius past the bend.
    EXPECT_EQ(exit, QPointF(100, 20));
    EXPECT_FALSE(roundedCornerHitTest({80, 20}, {0, 0}, {100, 0}, {100, 100}, 20, &exit));
    // The straight part of the incoming leg is tested too, not just the arc.
    EXPECT_TRUE(roundedCornerHitTest({40, 3}, {0, 0}, {100, 0}, {100, 100}, 20, &exit));
    // Radius 2: anything within 6 of the centre (98, 2) inside the corner square grown by 4.
    EXPECT_TRUE(roundedCornerHitTest({98, 2}, {0, 0}, {100, 0}, {100, 100}, 2, &exit));
    // The distance to (98, 2) is 5, below the limit of radius 2 plus tolerance 4. The next point
    // is 7 away and misses.
    EXPECT_TRUE(roundedCornerHitTest({102, 5}, {0, 0}, {100, 0}, {100, 100}, 2, &exit));
    EXPECT_FALSE(roundedCornerHitTest({105, 2}, {0, 0}, {100, 0}, {100, 100}, 2, &exit));

    RelationPath route;
    route.setOrthogonalPoints({0, 0}, {100, 0}, {100, 100}, {200, 100}, true);
    EXPECT_TRUE(route.hitTest({50, 2}));
    EXPECT_TRUE(route.hitTest({102, 50}));
    EXPECT_TRUE(route.hitTest({150, 97}));
    EXPECT_FALSE(route.hitTest({50, 50}));
    // With sharp corners this would hit, being about 1.4 from the bend at (100, 0).
    EXPECT_FALSE(route.hitTest({99, 1})); // inside the cut corner, away from the arc
}

TEST(RelationPathArrows, StraightLineAgainstItsTopics) {
    const RelationPath line = straight({0, 0}, {100, 0});
    const ArrowPosition target = line.calcTargetArrowPosition(QRectF(80, -10, 40, 20));
    // The tip lands on the outer side of the edge at x = 80, less than sqrt(2) away, so a range is
    // checked. The direction is p3 - p0 without normalising.
    EXPECT_LT(target.point.x(), 80.0);
    EXPECT_GT(target.point.x(), 80.0 - M_SQRT2);
    EXPECT_EQ(target.direction, QPointF(100, 0));

    const ArrowPosition source = line.calcSourceArrowPosition(QRectF(-20, -10, 40, 20));
    EXPECT_GE(source.point.x(), 20.0);
    EXPECT_LT(source.point.x(), 20.0 + M_SQRT2);
    // The source arrow points back towards its topic, against the line's direction.
    EXPECT_EQ(source.direction, QPointF(-100, 0));

    // Ends outside their rectangles: the tip is the end point itself.
    EXPECT_EQ(line.calcTargetArrowPosition(QRectF()).point, QPointF(100, 0));
    EXPECT_EQ(line.calcSourceArrowPosition(QRectF()).point, QPointF(0, 0));
}

TEST(RelationPathArrows, SpecialCases) {
    RelationPath curve;
    curve.setBezierP0({10, 10}, {20, 60}, {40, 60}, {50, 10});
    const QRectF both(0, 0, 60, 20);
    const ArrowPosition target = curve.calcTargetArrowPosition(both);
    // With both ends inside the rectangle the curve does not cross its edge on the way to p3. The
    // target arrow then sits at p0 and the source arrow at p3, so the two change places.
    EXPECT_EQ(target.point, QPointF(10, 10));
    EXPECT_EQ(target.direction, curve.derivative(0));
    const ArrowPosition source = curve.calcSourceArrowPosition(both);
    EXPECT_EQ(source.point, QPointF(50, 10));
    EXPECT_EQ(source.direction, -curve.derivative(1));

    curve.hasLeadOut = true;
    // With a lead-out the tip stays at p3, even though p3 lies inside the rectangle.
    EXPECT_EQ(curve.calcTargetArrowPosition(QRectF(45, 0, 20, 20)).point, QPointF(50, 10));

    // A curve crossing into its target: the tip lies just outside the rectangle, on the curve.
    RelationPath crossing;
    crossing.setBezierP0({0, 0}, {50, 0}, {100, 50}, {100, 100});
    const QRectF topic(80, 80, 40, 40);
    const ArrowPosition a = crossing.calcTargetArrowPosition(topic);
    EXPECT_LT(a.point.y(), 80.0);
    EXPECT_GT(a.point.y(), 78.0);
    EXPECT_GT(a.point.x(), 90.0);
    EXPECT_GT(a.direction.y(), 0.0);

    // Orthogonal route whose last bend lies inside the target.
    RelationPath route;
    route.setOrthogonalPoints({0, 0}, {50, 0}, {50, 100}, {60, 100}, false);
    const ArrowPosition ortho = route.calcTargetArrowPosition(QRectF(40, 80, 40, 40));
    // The bend at (50, 100) is already inside the topic, so the last segment has no crossing to
    // find and the tip falls back to p3.
    EXPECT_EQ(ortho.point, QPointF(60, 100));
    EXPECT_EQ(ortho.direction, QPointF(10, 0));
    // Last bend outside: bisection along the last segment.
    const ArrowPosition along = route.calcTargetArrowPosition(QRectF(55, 90, 20, 20));
    EXPECT_LT(along.point.x(), 55.0);
    EXPECT_GT(along.point.x(), 55.0 - M_SQRT2);
    EXPECT_EQ(along.direction, QPointF(10, 0));
    const ArrowPosition first = route.calcSourceArrowPosition(QRectF(-10, -10, 30, 20));
    EXPECT_GE(first.point.x(), 20.0);
    EXPECT_LT(first.point.x(), 20.0 + M_SQRT2);
    // The first segment reversed: p0 - p1 = (-50, 0).
    EXPECT_EQ(first.direction, QPointF(-50, 0));
    // The anchors are the bends next to the ends, p2 for the target and p1 for the source.
    EXPECT_EQ(route.orthogonalTargetArrowAnchor(), QPointF(50, 100));
    EXPECT_EQ(route.orthogonalSourceArrowAnchor(), QPointF(50, 0));
}
