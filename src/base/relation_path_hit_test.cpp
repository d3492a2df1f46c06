/*
 * Decides whether a point touches a drawn relation line and where arrowheads sit at its ends.
 * hitTest checks the lead-in, rejects distant points by a box and then dispatches on the kind to
 * segment, rounded-corner or curve tests, the latter narrowing the curve by halving. The arrow
 * functions take an end that lies inside its topic rectangle and bisect towards the other end to
 * find a point just outside the edge. They read the stored points as they are, so the path must be
 * up to date first.
 */
#include "base/geometry_functions.h"
#include "base/relation_path.h"

#include <cmath>

namespace quorvix {

namespace {

constexpr double kTolerance = 4.0;
// Starting from a parameter range of 1, this many halvings leave 1/8192 of the line.
constexpr int kArrowBisectionRounds = 13;

double hitDot(QPointF a, QPointF b) {
    return a.x() * b.x() + a.y() * b.y();
}

bool inGrownRect(QPointF q, QPointF a, QPointF b) {
    return pointInRect(q, insetRect(rectFromPoints(a, b), -kTolerance, -kTolerance));
}

bool inEndBox(QPointF q, QPointF e) {
    return std::abs(q.x() - e.x()) <= kTolerance && std::abs(q.y() - e.y()) <= kTolerance;
}

// Bisects between the parameter `in`, whose point lies inside the rectangle, and `out`, whose
// point lies outside, until the two points are close: the last point found outside and its
// parameter.
struct PointOutside {
    QPointF point;
    double t;
};
template <typename PointAt>
PointOutside bisectToRectEdge(const QRectF &rect, double in, QPointF inPoint, double out, QPointF outPoint,
                              PointAt pointAt) {
    // The limit is a squared distance, so the search stops once the two points are about 1.4 units
    // apart. Only the middle of the range is used, so `in` may be larger or smaller than `out`.
    for (int round = 0; round < kArrowBisectionRounds && pointsDistanceSquare(outPoint, inPoint) > 2.0; ++round) {
        const double tm = (in + out) / 2.0;
        const QPointF m = pointAt(tm);
        if (pointInRect(m, rect)) {
            in = tm;
            inPoint = m;
        } else {
            out = tm;
            outPoint = m;
        }
    }
    // The outside point is returned so that the arrow does not start inside the rectangle.
    return {outPoint, out};
}

// Finds where the straight piece from `from` to `to`, one end inside the rectangle, crosses it:
// the last point found outside it.
QPointF bisectSegment(QPointF from, QPointF to, bool fromInside, const QRectF &rect) {
    const auto pointAt = [&](double t) { return from + t * (to - from); };
    return fromInside ? bisectToRectEdge(rect, 0.0, from, 1.0, to, pointAt).point
                      : bisectToRectEdge(rect, 1.0, to, 0.0, from, pointAt).point;
}

} // namespace

bool segmentHitTest(QPointF q, QPointF a, QPointF b) {
    if (!inGrownRect(q, a, b))
        return false;
    const QPointF v = b - a;
    const double vv = hitDot(v, v);
    // A segment without length has no direction to project on and would divide by zero.
    if (vv == 0.0)
        return false;
    // Position of the nearest point along the segment, 0 at a and 1 at b. For a = (0, 0) and b =
    // (10, 0), q = (5, 3) gives 0.5 and a distance of 3, a hit; q = (12, 0) gives 1.2 and misses
    // although it is only 2 units from b.
    const double t = hitDot(q - a, v) / vv;
    if (t < 0.0 || t > 1.0)
        return false;
    const QPointF foot = a + t * v;
    return pointsDistanceSquare(q, foot) <= kTolerance * kTolerance;
}

double segmentDistanceSquare(QPointF a, QPointF b, QPointF q) {
    const QPointF v = b - a;
    const double vv = hitDot(v, v);
    // A large value rather than a failure, so that callers can simply compare two segments.
    if (vv == 0.0)
        return 1000000.0;
    const double t = hitDot(q - a, v) / vv;
    if (t < 0.0 || t > 1.0)
        return 1000000.0;
    return pointsDistanceSquare(q, a + t * v);
}

QRectF controlPointsBox(QPointF p0, QPointF p1, QPointF p2, QPointF p3) {
    const double minX = std::min({p0.x(), p1.x(), p2.x(), p3.x()});
    const double maxX = std::max({p0.x(), p1.x(), p2.x(), p3.x()});
    const double minY = std::min({p0.y(), p1.y(), p2.y(), p3.y()});
    const double maxY = std::max({p0.y(), p1.y(), p2.y(), p3.y()});
    return QRectF(minX - kTolerance, minY - kTolerance, maxX - minX + 2.0 * kTolerance,
                  maxY - minY + 2.0 * kTolerance);
}

bool roundedCornerHitTest(QPointF q, QPointF a, QPointF p, QPointF next, double r, QPointF *exit) {
    const QPointF v = p - a;
    QPointF s, e, c;
    if (std::abs(v.x()) >= std::abs(v.y())) {
        s = QPointF(p.x() - sign(v.x()) * r, p.y());
        e = QPointF(p.x(), p.y() + sign(next.y() - p.y()) * r);
        // The centre of the arc lies diagonally opposite the bend. For p = (100, 0) reached from
        // the left, next below it and r = 20, s is (80, 0), e is (100, 20) and c is (80, 20).
        c = QPointF(s.x(), e.y());
    } else {
        s = QPointF(p.x(), p.y() - sign(v.y()) * r);
        e = QPointF(p.x() + sign(next.x() - p.x()) * r, p.y());
        c = QPointF(e.x(), s.y());
    }
    // Set before the first return, so the caller can go on from here after a miss.
    if (exit)
        *exit = e;
    if (segmentHitTest(q, a, s))
        return true;
    // Limits the ring tested below to the quarter that faces the bend.
    if (!inGrownRect(q, p, c))
        return false;
    const double d2 = pointsDistanceSquare(q, c);
    // For radii under 4 the ring becomes a full disc; without the limit at 0 a negative value
    // would turn positive when squared.
    const double inner = std::max(r - kTolerance, 0.0);
    return inner * inner <= d2 && d2 <= (r + kTolerance) * (r + kTolerance);
}

bool subdividedCurveHitTest(QPointF p0, QPointF p1, QPointF p2, QPointF p3, int depth, QPointF q) {
    // The segment test misses points beyond a segment's ends, so the joints between pieces are
    // covered by these boxes.
    if (inEndBox(q, p0) || inEndBox(q, p3))
        return true;
    // A cubic stays inside the box of its control points, so a miss here rules out the whole piece
    // and its halves.
    if (!pointInRect(q, controlPointsBox(p0, p1, p2, p3)))
        return false;
    // Five levels split the curve into at most 32 pieces; one whose ends are less than 4 units
    // apart is treated as straight sooner.
    if (depth >= 5 || pointsDistanceSquare(p0, p3) < 16.0)
        return segmentHitTest(q, p0, p3);
    const QPointF m = (p0 + 3.0 * p1 + 3.0 * p2 + p3) / 8.0;
    if (subdividedCurveHitTest(p0, (p0 + p1) / 2.0, (p0 + 2.0 * p1 + p2) / 4.0, m, depth + 1, q))
        return true;
    return subdividedCurveHitTest(m, (p1 + 2.0 * p2 + p3) / 4.0, (p2 + p3) / 2.0, p3, depth + 1, q);
}

bool RelationPath::hitTest(QPointF q) const {
    // Tested before the box below, which does not include the lead-in point.
    if (m_hasLeadIn && segmentHitTest(q, leadInPoint, p0))
        return true;
    // Every test below stays within the box of the path's points grown by the
    // tolerance (and, for rounded routes, by the corner radius): reject early.
    double minX = std::min({p0.x(), p1.x(), p2.x(), p3.x()});
    double maxX = std::max({p0.x(), p1.x(), p2.x(), p3.x()});
    double minY = std::min({p0.y(), p1.y(), p2.y(), p3.y()});
    double maxY = std::max({p0.y(), p1.y(), p2.y(), p3.y()});
    // m_p12 belongs to four-segment routes only and may be left over from an earlier one
    // otherwise.
    if (m_orthoSegments == 4 && isOrthogonal()) {
        minX = std::min(minX, m_p12.x());
        maxX = std::max(maxX, m_p12.x());
        minY = std::min(minY, m_p12.y());
        maxY = std::max(maxY, m_p12.y());
    }
    if (q.x() < minX - kTolerance || q.x() > maxX + kTolerance || q.y() < minY - kTolerance ||
        q.y() > maxY + kTolerance) {
        if (m_bezierStyle != BezierOrthogonalRounded)
            return false;
        const double grow = kTolerance + routeRoundRadius();
        if (q.x() < minX - grow || q.x() > maxX + grow || q.y() < minY - grow || q.y() > maxY + grow)
            return false;
    }
    switch (m_bezierStyle) {
    case BezierCubic:
        return cubicHitTest(q);
    case BezierCustomCurve:
        return customBezierHitTest(q);
    case BezierStraight:
        return segmentHitTest(q, p0, p3);
    case BezierOrthogonal:
        switch (m_orthoSegments) {
        case 1:
            return segmentHitTest(q, p0, p3);
        case 2:
            return segmentHitTest(q, p0, p1) || segmentHitTest(q, p1, p3);
        case 3:
            return segmentHitTest(q, p0, p1) || segmentHitTest(q, p1, p2) || segmentHitTest(q, p2, p3);
        case 4:
            return segmentHitTest(q, p0, p1) || segmentHitTest(q, p1, m_p12) ||
                   segmentHitTest(q, m_p12, p2) || segmentHitTest(q, p2, p3);
        default:
            return false;
        }
    case BezierOrthogonalRounded: {
        if (m_orthoSegments == 1)
            return segmentHitTest(q, p0, p3);
        QPointF route[5];
        const int count = orthogonalRoute(route);
        // Without an inner corner there is no route to follow.
        if (count < 3)
            return false;
        const double r = routeRoundRadius();
        QPointF from = p0;
        // Each step covers the straight run up to a bend and the bend's arc; the next run starts
        // where that arc ended.
        for (int i = 1; i + 1 < count; ++i) {
            QPointF exit;
            if (roundedCornerHitTest(q, from, route[i], route[i + 1], r, &exit))
                return true;
            from = exit;
        }
        return segmentHitTest(q, from, p3);
    }
    }
    return false;
}

bool RelationPath::cubicHitTest(QPointF q) const {
    if (inEndBox(q, p0) || inEndBox(q, p3))
        return true;
    // Outside the box of the two ends only a bulge of the curve can be hit, which the recursive
    // test handles.
    if (!inGrownRect(q, p0, p3))
        return pointInRect(q, controlPointsBox(p0, p1, p2, p3)) && customBezierHitTest(q);
    QPointF a = p0, b = p3;
    double ta = 0.0, tb = 1.0;
    if (pointsDistanceSquare(a, b) < 8.0)
        return false;
    while (true) {
        // Keeps the half whose box contains q until a midpoint comes within 4 units on both axes
        // or the ends are less than about 2.8 apart.
        const double tm = (ta + tb) / 2.0;
        const QPointF m = value(tm);
        if (inEndBox(q, m))
            return true;
        const bool inA = inGrownRect(q, a, m);
        const bool inB = inGrownRect(q, m, b);
        if (inA && inB) {
            // With q in both boxes the half with the nearer chord is kept. On a tie, also when q
            // projects outside both chords, it is the first half.
            if (segmentDistanceSquare(b, m, q) < segmentDistanceSquare(a, m, q)) {
                a = m;
                ta = tm;
            } else {
                b = m;
                tb = tm;
            }
        } else if (inA) {
            b = m;
            tb = tm;
        } else if (inB) {
            a = m;
            ta = tm;
        } else {
            return false;
        }
        if (pointsDistanceSquare(a, b) < 8.0)
            return false;
    }
}

bool RelationPath::customBezierHitTest(QPointF q) const {
    return subdividedCurveHitTest(p0, p1, p2, p3, 0, q);
}

// The last route point before p3, from which the final segment sets the arrow's direction.
QPointF RelationPath::orthogonalTargetArrowAnchor() const {
    switch (m_orthoSegments) {
    case 1:
        return p0;
    case 2:
        return p1;
    default:
        return p2;
    }
}

QPointF RelationPath::orthogonalSourceArrowAnchor() const {
    return m_orthoSegments == 1 ? p3 : p1;
}

ArrowPosition RelationPath::calcTargetArrowPosition(const QRectF &target) const {
    // An end that does not reach into its rectangle keeps the arrow. The direction is taken
    // slightly before the end, as the derivative at 1 is zero where p2 coincides with p3.
    if (!pointInRect(p3, target))
        return {p3, isOrthogonal() ? p3 - orthogonalTargetArrowAnchor() : derivative(0.95)};
    if (isOrthogonal())
        return calcOrthoTargetArrowPosition(target);
    // With a lead-out the arrow stays on p3 and no edge is searched for.
    if (hasLeadOut)
        return {p3, derivative(0.95)};
    // Both ends are inside, so there is no outside point to bisect towards.
    if (pointInRect(p0, target))
        return {p0, derivative(0.0)};
    const PointOutside edge = bisectToRectEdge(target, 1.0, p3, 0.0, p0, [this](double t) { return value(t); });
    return {edge.point, derivative(edge.t)};
}

// Mirrors the target case from the other end; derivatives are negated because they run from p0 to
// p3 while this arrow points at the source.
ArrowPosition RelationPath::calcSourceArrowPosition(const QRectF &source) const {
    if (!pointInRect(p0, source))
        return {p0, isOrthogonal() ? p0 - orthogonalSourceArrowAnchor() : -derivative(0.05)};
    if (isOrthogonal())
        return calcOrthoSourceArrowPosition(source);
    if (m_hasLeadIn)
        return {p0, -derivative(0.05)};
    if (pointInRect(p3, source))
        return {p3, -derivative(1.0)};
    const PointOutside edge = bisectToRectEdge(source, 0.0, p0, 1.0, p3, [this](double t) { return value(t); });
    return {edge.point, -derivative(edge.t)};
}

ArrowPosition RelationPath::calcOrthoTargetArrowPosition(const QRectF &target) const {
    const QPointF anchor = orthogonalTargetArrowAnchor();
    const QPointF direction = p3 - anchor;
    // The whole final segment lies inside the rectangle. Earlier segments are not searched, and
    // the arrow stays at the end.
    if (pointInRect(anchor, target))
        return {p3, direction};
    return {bisectSegment(anchor, p3, false, target), direction};
}

ArrowPosition RelationPath::calcOrthoSourceArrowPosition(const QRectF &source) const {
    const QPointF anchor = orthogonalSourceArrowAnchor();
    const QPointF direction = p0 - anchor;
    if (pointInRect(anchor, source))
        return {p0, direction};
    // p0 is the inside end here, the reverse of the target case, hence the flag true.
    return {bisectSegment(p0, anchor, true, source), direction};
}

} // namespace quorvix
