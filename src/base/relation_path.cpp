/*
 * Computes the points of a relation line and turns them into painter path segments. The set
 * functions choose a kind and fill in the points; orthogonal routes are derived from the end
 * rectangles, custom shapes also from an offset relative to the midpoint of the ends. applyToPath
 * then dispatches on the kind: curves and straight lines may become tapered outlines, while routes
 * get softened or rounded corners. Derived corners and control points are stored, so after an end
 * or the offset changes they stay as they were until the matching set or update function runs
 * again.
 */
#include "base/relation_path.h"

#include "base/geometry_functions.h"
#include "base/path_operations.h"

#include <cmath>

namespace quorvix {

namespace {

// The taper factors are single-precision constants.
const double kTaperNear = static_cast<double>(0.66f);
const double kTaperFar = static_cast<double>(0.33f);

// Squared and divided by the squared length of a, this gives the squared distance of b from the
// line through the origin along a.
double cross(QPointF a, QPointF b) {
    return a.x() * b.y() - a.y() * b.x();
}
double dot(QPointF a, QPointF b) {
    return a.x() * b.x() + a.y() * b.y();
}

// Appends the cubic as line segments within about 1 unit of the curve.
void appendFlattenedCurve(QPainterPath &path, QPointF P0, QPointF P1, QPointF P2, QPointF P3) {
    const QPointF d = P3 - P0;
    const double L = dot(d, d);
    // L is the squared chord length. A chord this short gives no usable direction for the tests
    // below, so the piece becomes one line.
    if (L < 0.001) {
        path.lineTo(P3);
        return;
    }
    const QPointF a = P1 - P0;
    const QPointF b = P3 - P2;
    const double ca = cross(d, a), cb = cross(d, b);
    const double da = dot(d, a), db = dot(d, b);
    // Since ca * ca / L is the squared distance of P1 from the chord, the first two tests allow 1
    // unit of deviation. The others let a handle point backwards by at most 1 unit and forwards by
    // at most half the chord. With d = (10, 0) and a = (3, 1), ca * ca is 100 and L is 100, so
    // that handle just passes.
    const bool flat = ca * ca <= L && cb * cb <= L && (da >= 0.0 || da * da <= L) &&
                      (db >= 0.0 || db * db <= L) && 2.0 * db <= L && 2.0 * da <= L;
    if (flat) {
        path.lineTo(P3);
        return;
    }
    // Splits the cubic at its parameter 0.5. M is the curve point there and ends the first half
    // and starts the second, so the polyline has no gap.
    const QPointF M = (P0 + 3.0 * P1 + 3.0 * P2 + P3) / 8.0;
    appendFlattenedCurve(path, P0, (P0 + P1) / 2.0, (P0 + 2.0 * P1 + P2) / 4.0, M);
    appendFlattenedCurve(path, M, (P1 + 2.0 * P2 + P3) / 4.0, (P2 + P3) / 2.0, P3);
}

} // namespace

// The radius is reset on each call, so a rounded lead-in needs leadInRadius assigned after this.
void RelationPath::setHasLeadIn(bool hasLeadIn) {
    m_hasLeadIn = hasLeadIn;
    leadInRadius = 0.0;
}

QRectF RelationPath::bounds() const {
    return rectFromPoints(p0, p3);
}

// The point follows the shape: the curve at its middle parameter, the routed-through point of a
// four-segment route, the single corner, the centre of the middle segment, or the midpoint of the
// ends.
QPointF RelationPath::getLocationPoint() const {
    if (!isOrthogonal())
        return value(0.5);
    switch (m_orthoSegments) {
    case 4:
        return m_p12;
    case 2:
        return p1;
    case 3:
        return midVector(p2, p1);
    default:
        return midVector(p0, p3);
    }
}

QPointF RelationPath::value(double t) const {
    if (m_bezierStyle == BezierStraight)
        return p0 + t * (p3 - p0);
    const double u = 1.0 - t;
    return u * u * u * p0 + 3.0 * t * u * u * p1 + 3.0 * t * t * u * p2 + t * t * t * p3;
}

QPointF RelationPath::derivative(double t) const {
    // A straight line has p1 on p0 and p2 on p3, so the cubic formula would give a zero vector at
    // both ends and leave tapers and arrows without a direction.
    if (m_bezierStyle == BezierStraight)
        return p3 - p0;
    const double u = 1.0 - t;
    return 3.0 * u * u * (p1 - p0) + 6.0 * t * u * (p2 - p1) + 3.0 * t * t * (p3 - p2);
}

QRectF RelationPath::unionCustomRelationPath(const QRectF &r) const {
    if (isOrthogonal()) {
        const QPointF c = sumVector(midVector(p0, p3), m_customOffset);
        return r.united(QRectF(c.x() - 1.0, c.y() - 1.0, 2.0, 2.0));
    }
    if (m_bezierStyle != BezierCustomCurve)
        return r;
    QRectF result = r;
    // The same quadratic control point as in updateCustomQuadPath. The curve leaves the span of
    // its ends on an axis only if it turns back there, so the turning point of each axis is looked
    // up and added.
    const QPointF Q = midVector(p0, p3) + 2.0 * m_customOffset;
    const double qs[2] = {Q.x(), Q.y()};
    const double a0[2] = {p0.x(), p0.y()};
    const double a3[2] = {p3.x(), p3.y()};
    for (int axis = 0; axis < 2; ++axis) {
        // The axis derivative is zero at t = (Q - p0) / (2Q - p0 - p3). With p0 = 0, p3 = 10 and Q
        // = 20, k is 30 and t is 2/3, where the curve reaches about 13.3. When k is close to zero
        // the speed along the axis is constant and there is no turn.
        const double k = 2.0 * qs[axis] - a0[axis] - a3[axis];
        if (std::abs(k) < 1e-10)
            continue;
        const double t = (qs[axis] - a0[axis]) / k;
        if (t > 0.0 && t < 1.0) {
            const QPointF e = value(t);
            result = result.united(QRectF(e.x() - 6.0, e.y() - 6.0, 12.0, 12.0));
        }
    }
    return result;
}

double RelationPath::calcRoundRadius(QPointF p, QPointF q) {
    return std::max(std::abs(q.x() - p.x()), std::abs(q.y() - p.y())) / 2.0;
}

// The points are taken as given; the custom offset and the segment count keep their old values and
// play no part in this kind.
void RelationPath::setBezierP0(QPointF a, QPointF b, QPointF c, QPointF d) {
    m_bezierStyle = BezierCubic;
    p0 = a;
    p1 = b;
    p2 = c;
    p3 = d;
}

void RelationPath::setStraightLine(QPointF a, QPointF b) {
    m_bezierStyle = BezierStraight;
    // Putting the control points on the ends keeps the box over all four points, which the hit
    // test uses to reject early, down to the line itself.
    p0 = p1 = a;
    p2 = p3 = b;
}

void RelationPath::setCustomBezierEndPointsP0(QPointF a, QPointF b) {
    m_bezierStyle = BezierCustomCurve;
    p0 = a;
    p3 = b;
    // Uses the stored offset, so a new offset has to be set before this call.
    updateCustomQuadPath();
}

void RelationPath::setOrthogonalPoints(QPointF a, QPointF b, QPointF c, QPointF d, bool rounded) {
    m_bezierStyle = rounded ? BezierOrthogonalRounded : BezierOrthogonal;
    m_orthoSegments = 3;
    p0 = a;
    p1 = b;
    p2 = c;
    p3 = d;
}

void RelationPath::setOrthogonalEndPoints(const QRectF &r0, const QRectF &r3, bool rounded) {
    m_bezierStyle = rounded ? BezierOrthogonalRounded : BezierOrthogonal;
    // The ends are the rectangle centres, so the route begins and ends inside the topics; the
    // arrow functions later search for where it crosses their edges.
    p0 = rectCenter(r0);
    p3 = rectCenter(r3);
    updateOrthogonalPath(r0, r3);
}

void RelationPath::setCustomOrthogonalEndPoints(const QRectF &r0, const QRectF &r3, bool rounded) {
    m_bezierStyle = rounded ? BezierOrthogonalRounded : BezierOrthogonal;
    p0 = rectCenter(r0);
    p3 = rectCenter(r3);
    updateCustomOrthogonalPath(r0, r3);
}

void RelationPath::moveCustomPoint(QPointF q) {
    m_customOffset = diffVector(q, midVector(p0, p3));
}

void RelationPath::updateCustomQuadPath() {
    // Q is chosen so that the curve's middle, p0 / 4 + Q / 2 + p3 / 4, falls exactly on the
    // midpoint plus the offset. The two lines below raise this quadratic curve to the equivalent
    // cubic.
    const QPointF Q = midVector(p0, p3) + 2.0 * m_customOffset;
    p1 = p0 * (1.0 / 3.0) + Q * (2.0 / 3.0);
    p2 = Q * (2.0 / 3.0) + p3 * (1.0 / 3.0);
}

void RelationPath::updateOrthogonalPath(const QRectF &r0, const QRectF &r3) {
    const double dx = std::abs(p3.x() - p0.x());
    const double dy = std::abs(p3.y() - p0.y());
    // Ends almost level on one axis are joined directly. p1 and p2 are not written in this case,
    // so the segment count decides which points are valid.
    if (dx <= 1.0 || dy <= 1.0) {
        m_orthoSegments = 1;
        return;
    }
    // The free space between the facing sides, less 8 units of clearance at each. Centres 200
    // apart with widths 100 and 60 give 200 - (80 + 16) = 104.
    const double gapX = dx - ((r0.width() + r3.width()) / 2.0 + 16.0);
    const double gapY = dy - ((r0.height() + r3.height()) / 2.0 + 16.0);
    if (gapX >= 0.0 || gapY >= 0.0) {
        m_orthoSegments = 3;
        if (gapX >= gapY) {
            // Places the middle line halfway between the facing sides: with a gap of 104 it lies
            // 52 + 8 = 60 beyond the side of r0 and as far from that of r3.
            const double x = p3.x() > p0.x() ? r0.right() + gapX / 2.0 + 8.0 : r0.left() - (gapX / 2.0 + 8.0);
            p1 = QPointF(x, p0.y());
            p2 = QPointF(x, p3.y());
        } else {
            const double y = p0.y() < p3.y() ? r0.bottom() + gapY / 2.0 + 8.0 : r0.top() - (gapY / 2.0 + 8.0);
            p1 = QPointF(p0.x(), y);
            p2 = QPointF(p3.x(), y);
        }
        return;
    }
    // The rectangles are too close for a middle line. One corner is enough if the target centre
    // clears the source rectangle by 8 units; the vertical direction is tried first, and without
    // either clearance the ends are joined directly.
    if (p3.y() <= r0.top() - 8.0 || p3.y() >= r0.bottom() + 8.0) {
        m_orthoSegments = 2;
        p1 = QPointF(p0.x(), p3.y());
    } else if (p3.x() <= r0.left() - 8.0 || p3.x() >= r0.right() + 8.0) {
        m_orthoSegments = 2;
        p1 = QPointF(p3.x(), p0.y());
    } else {
        m_orthoSegments = 1;
    }
}

void RelationPath::updateCustomOrthogonalPath(const QRectF &r0, const QRectF &r3) {
    const QPointF c = sumVector(midVector(p0, p3), m_customOffset);
    const QRectF E0 = insetRect(r0, -8.0, -8.0);
    const QRectF E3 = insetRect(r3, -8.0, -8.0);
    const double uMinX = std::min(E0.left(), E3.left()), uMaxX = std::max(E0.right(), E3.right());
    const double uMinY = std::min(E0.top(), E3.top()), uMaxY = std::max(E0.bottom(), E3.bottom());
    m_orthoSegments = 3;

    // Negative while c lies between the outer limits on that axis, otherwise the distance beyond
    // them. For limits 0 and 100, c at 130 gives 30 and c at 40 gives -60. A point exactly on a
    // limit gives 0 and counts as outside.
    const double ox = uMinX - c.x() >= 0.0 ? uMinX - c.x() : c.x() - uMaxX;
    const double oy = uMinY - c.y() >= 0.0 ? uMinY - c.y() : c.y() - uMaxY;
    auto verticalMiddle = [&] {
        p1 = QPointF(c.x(), p0.y());
        p2 = QPointF(c.x(), p3.y());
    };
    auto horizontalMiddle = [&] {
        p1 = QPointF(p0.x(), c.y());
        p2 = QPointF(p3.x(), c.y());
    };

    if (ox < 0.0 && oy < 0.0) {
        const QPointF e = p3 - p0;
        // The signs tell on which side of each diagonal of the box between p0 and p3 the point c
        // lies. For p0 = (0, 0), p3 = (100, 100) and c = (50, 10) both are -4000, so the middle
        // line is vertical at x = 50; c = (10, 50) gives 4000 and -4000, so it is horizontal at y
        // = 50.
        const double s1 = e.x() * (c.y() - p0.y()) - e.y() * (c.x() - p0.x());
        const double s2 = e.x() * (c.y() - p3.y()) + e.y() * (c.x() - p0.x());
        const bool vertical = (s1 >= 0.0) == (s2 >= 0.0);
        vertical ? verticalMiddle() : horizontalMiddle();
        // A middle line within an end's span (8 points of slack) gives way to one corner: it keeps
        // that end's coordinate along the middle line's axis and takes the other end's across it.
        auto withinSpan = [&](const QRectF &r) {
            return vertical ? r.left() - 8.0 <= c.x() && c.x() <= r.right() + 8.0
                            : r.top() - 8.0 <= c.y() && c.y() <= r.bottom() + 8.0;
        };
        auto cornerBeside = [&](const QPointF &end, const QPointF &other) {
            return vertical ? QPointF(end.x(), other.y()) : QPointF(other.x(), end.y());
        };
        // E0 and E3 already include 8 units of margin, so together with the slack the span reaches
        // 16 beyond a topic's side. If both ends match, the source end decides.
        if (withinSpan(E0)) {
            m_orthoSegments = 2;
            p1 = cornerBeside(p0, p3);
        } else if (withinSpan(E3)) {
            m_orthoSegments = 2;
            p1 = cornerBeside(p3, p0);
        }
        return;
    }
    if (ox < 0.0 || oy < 0.0) {
        // Exactly one value is negative here, so the smaller one names the axis on which c is
        // still within the limits. The middle line runs along that axis and passes outside both
        // rectangles.
        if (ox <= oy)
            horizontalMiddle();
        else
            verticalMiddle();
        return;
    }

    // c lies in a corner region beyond both rectangles: route through it.
    m_orthoSegments = 4;
    m_p12 = c;
    const int q0 = vectorQuadrant(diffVector(p3, p0));
    const int q1 = vectorQuadrant(diffVector(c, midVector(p3, p0)));
    // Counts the quadrant steps from the direction between the ends to the direction of c. The
    // remainder can be negative, hence the second fold: q0 = 3 and q1 = 0 give -3, then 1.
    const int d = ((q1 - q0) % 4 + 4) % 4;
    const bool even = q0 == 0 || q0 == 2;
    const bool xFarther = even ? ox >= oy : ox > oy;
    bool horizontalFirst = false;
    // With c turned by one or three quadrants, the quadrant of p3 settles the first direction.
    // Otherwise the axis on which c lies farther out decides, in opposite ways for 0 and 2.
    switch (d) {
    case 1:
        horizontalFirst = even;
        break;
    case 3:
        horizontalFirst = !even;
        break;
    case 0:
        horizontalFirst = xFarther;
        break;
    default:
        horizontalFirst = !xFarther;
        break;
    }
    // Both variants alternate between the axes, so c is itself a corner. Horizontal first runs
    // along p0's height to c.x, then to c, along c's height to p3.x, and finally to p3.
    if (horizontalFirst) {
        p1 = QPointF(c.x(), p0.y());
        p2 = QPointF(p3.x(), c.y());
    } else {
        p1 = QPointF(p0.x(), c.y());
        p2 = QPointF(c.x(), p3.y());
    }
}

// Half the shortest segment, so two corners sharing a segment cannot overlap. Segments of 100, 40
// and 60 give a radius of 20; a segment of length 0 gives 0, which draws plain corners.
double RelationPath::routeRoundRadius() const {
    switch (m_orthoSegments) {
    case 2:
        return std::min(calcRoundRadius(p0, p1), calcRoundRadius(p1, p3));
    case 3:
        return std::min({calcRoundRadius(p0, p1), calcRoundRadius(p1, p2), calcRoundRadius(p2, p3)});
    case 4:
        return std::min({calcRoundRadius(p0, p1), calcRoundRadius(p1, m_p12), calcRoundRadius(m_p12, p2),
                         calcRoundRadius(p2, p3)});
    default:
        return 0.0;
    }
}

void RelationPath::applyToPath(QPainterPath &path, double flatness) {
    bool filled = false;
    if (m_hasLeadIn) {
        path.moveTo(leadInPoint);
        // With a larger radius p0 becomes a rounded corner, and the path continues from the end of
        // its arc.
        if (leadInRadius < 1.0)
            path.lineTo(p0);
        else
            addRoundedOrthoSegment(path, leadInPoint, p0, p3, leadInRadius);
    } else {
        path.moveTo(p0);
    }

    switch (m_bezierStyle) {
    case BezierCubic:
        // Only the drawing is straightened; the kind stays cubic.
        if (autoStraighten && (std::abs(p3.x() - p0.x()) <= 2.0 || std::abs(p3.y() - p0.y()) <= 2.0))
            filled = appendStraightStep(path);
        else
            filled = appendCurveStep(path, flatness);
        break;
    case BezierCustomCurve:
        filled = appendCurveStep(path, flatness);
        break;
    case BezierStraight:
        filled = appendStraightStep(path);
        break;
    case BezierOrthogonal:
        appendOrthogonalRoute(path, false);
        break;
    case BezierOrthogonalRounded:
        appendOrthogonalRoute(path, true);
        break;
    }
    // Stored only when it changes: export bands build the same line on several
    // threads at once, and then every one of them finds the value already set.
    if (m_fillPath != filled)
        m_fillPath = filled;
}

bool RelationPath::appendCurveStep(QPainterPath &path, double flatness) {
    const QPointF chord = p3 - p0;
    // 10000 is a squared length, so this applies to chords over 100 units. Such a polyline is
    // drawn without a taper and is not filled.
    if (flatness > 1.0 && dot(chord, chord) > 10000.0) {
        appendFlattenedCurve(path, p0, p1, p2, p3);
        return false;
    }
    const double tw = static_cast<double>(taperWidth);
    const QPointF d = taperWidth > 0 ? derivative(0.0) : derivative(1.0);
    const double length = vectorNorm(d);
    if (taperWidth == 0 || length == 0.0) {
        path.cubicTo(p1, p2, p3);
        return false;
    }
    // n is perpendicular to the line at its wide end and as long as the taper width. For d = (30,
    // 40) and width 5 it is (-4, 3), so the outline is 10 units wide there.
    const QPointF n = QPointF(-d.y(), d.x()) * (tw / length);
    if (taperWidth > 0) {
        // The outline runs along one side to the tip at p3 and back along the other. The control
        // points are shifted by shrinking parts of n, so the width fades towards the tip.
        path.moveTo(p0 + n);
        path.cubicTo(p1 + kTaperNear * n, p2 + kTaperFar * n, p3);
        path.cubicTo(p2 - kTaperFar * n, p1 - kTaperNear * n, p0 - n);
    } else {
        path.moveTo(p3 + n);
        path.cubicTo(p2 + kTaperNear * n, p1 + kTaperFar * n, p0);
        path.cubicTo(p1 - kTaperFar * n, p2 - kTaperNear * n, p3 - n);
    }
    return closeTaper(path);
}

bool RelationPath::appendStraightStep(QPainterPath &path) {
    const double tw = static_cast<double>(taperWidth);
    const QPointF d = taperWidth > 0 ? derivative(0.0) : derivative(1.0);
    const double length = vectorNorm(d);
    if (taperWidth == 0 || length == 0.0) {
        path.lineTo(p3);
        return false;
    }
    // The same normal as for the curve; the outline here is a triangle with its base at the wide
    // end.
    const QPointF n = QPointF(-d.y(), d.x()) * (tw / length);
    if (taperWidth > 0) {
        path.moveTo(p0 + n);
        path.lineTo(p3);
        path.lineTo(p0 - n);
    } else {
        path.moveTo(p3 + n);
        path.lineTo(p0);
        path.lineTo(p3 - n);
    }
    return closeTaper(path);
}

bool RelationPath::closeTaper(QPainterPath &path) {
    path.closeSubpath();
    // Closing the outline takes the current point away from the line's end, so it is put back on
    // p3 for whatever is appended next.
    path.moveTo(p3);
    return true;
}

// For one to four segments the count is one more than the segments: two segments give p0, p1, p3.
// The unused points are skipped because they may hold values of an earlier route.
int RelationPath::orthogonalRoute(QPointF route[5]) const {
    int count = 0;
    route[count++] = p0;
    if (m_orthoSegments >= 2)
        route[count++] = p1;
    if (m_orthoSegments == 4)
        route[count++] = m_p12;
    if (m_orthoSegments >= 3)
        route[count++] = p2;
    route[count++] = p3;
    return count;
}

void RelationPath::appendOrthogonalRoute(QPainterPath &path, bool rounded) {
    // Without a computed route nothing follows the initial move.
    if (m_orthoSegments < 1 || m_orthoSegments > 4)
        return;
    QPointF bends[5];
    const int count = orthogonalRoute(bends);
    const double r = rounded ? routeRoundRadius() : 0.0;
    // Visits just the inner corners; a single segment has none and goes straight to the final
    // line.
    for (int i = 1; i + 1 < count; ++i) {
        if (rounded)
            addRoundedOrthoSegment(path, bends[i - 1], bends[i], bends[i + 1], r);
        else
            addOrthoSegment(path, bends[i - 1], bends[i], bends[i + 1]);
    }
    path.lineTo(p3);
}

void RelationPath::addOrthoSegment(QPainterPath &path, QPointF anchor, QPointF p, QPointF next) {
    const QPointF v = p - anchor;
    if (std::abs(v.x()) > std::abs(v.y())) {
        // The corner takes at most 2.25 units, and at most half of either adjoining segment.
        // Coming in over 20 units and leaving over 3 gives r = 1.5, so the softened part begins
        // 1.5 before the corner and ends 1.5 after it.
        const double r = 0.5 * std::min({4.5, std::abs(v.x()), std::abs(next.y() - p.y())});
        path.lineTo(p.x() - sign(v.x()) * r, p.y());
        quadCurveTo(path, QPointF(p.x(), p.y() + sign(next.y() - p.y()) * r), p);
    } else {
        const double r = 0.5 * std::min({4.5, std::abs(v.y()), std::abs(next.x() - p.x())});
        path.lineTo(p.x(), p.y() - sign(v.y()) * r);
        quadCurveTo(path, QPointF(p.x() + sign(next.x() - p.x()) * r, p.y()), p);
    }
}

void RelationPath::addRoundedOrthoSegment(QPainterPath &path, QPointF anchor, QPointF p, QPointF next,
                                          double radius) {
    // So small a radius is drawn as a sharp corner.
    if (radius <= 0.5) {
        path.lineTo(p);
        return;
    }
    const QPointF v = p - anchor;
    QPointF first, second;
    // The longer axis of the incoming segment tells its direction; the arc starts a radius before
    // the corner on that axis and ends a radius after it on the other.
    if (std::abs(v.x()) > std::abs(v.y())) {
        first = QPointF(p.x() - sign(v.x()) * radius, p.y());
        second = QPointF(p.x(), p.y() + sign(next.y() - p.y()) * radius);
    } else {
        first = QPointF(p.x(), p.y() - sign(v.y()) * radius);
        second = QPointF(p.x() + sign(next.x() - p.x()) * radius, p.y());
    }
    path.lineTo(first);
    appendArcFromPoint(path, p, second, radius);
}

} // namespace quorvix
