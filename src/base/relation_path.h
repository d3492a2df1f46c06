#pragma once

#include "base/value_sets.h"

#include <QPainterPath>
#include <QPointF>
#include <QRectF>
#include <QtGlobal>

namespace quorvix {

// The kind of a relation path. Values 0 to 3 equal the RelationPathStyle values.
enum BezierStyle : qint64 {
    BezierCubic = 0,
    BezierOrthogonal = 1,
    BezierOrthogonalRounded = 2,
    BezierStraight = 3,
    BezierCustomCurve = 4,
};

// Where an arrowhead sits on a line and the direction the line runs there (towards
// the tip; not normalised, possibly of length 0).
struct ArrowPosition {
    QPointF point;
    QPointF direction;
};

// The computed geometry of one drawn line: a parent line, a cross link or a call-out
// pointer. p0 is the source end, p3 the target end; map coordinates, y down.
class RelationPath {
public:
    // Written directly by the layouters, the parent-line routing and the taper update.
    QPointF p0;
    QPointF p1;
    QPointF p2;
    QPointF p3;
    // Next to the ends: a layout moving a branch shifts these five on every line of it.
    QPointF leadOutPoint;
    bool autoStraighten = false; // a cubic whose ends differ by <= 2 in x or y is drawn straight
    QPointF leadInPoint;
    bool hasLeadOut = false;
    double leadInRadius = 0.0;
    PathLayoutDirection layoutDirection = PathDirectionNone;
    qint64 taperWidth = 0; // > 0 wide at p0, < 0 wide at p3, 0 not tapered
    double leadOutWidth = 0.0;

    RelationPath() = default;

    // Queries.
    bool isNull() const { return p0.x() == 0.0 && p0.y() == 0.0 && p3.x() == 0.0 && p3.y() == 0.0; }
    bool isStraightLine() const { return m_bezierStyle == BezierStraight; }
    bool isOrthogonal() const {
        return m_bezierStyle == BezierOrthogonal || m_bezierStyle == BezierOrthogonalRounded;
    }
    bool hasLeadIn() const { return m_hasLeadIn; }
    void setHasLeadIn(bool hasLeadIn);
    bool pathShouldBeFilled() const { return m_fillPath; }
    QPointF p0Point() const { return p0; }
    QPointF endPoint() const { return p3; }
    BezierStyle bezierStyle() const { return m_bezierStyle; }
    qint64 orthoSegments() const { return m_orthoSegments; }
    QPointF p12() const { return m_p12; }
    // The rectangle spanned by the two end points.
    QRectF bounds() const;
    QPointF customOffset() const { return m_customOffset; }
    void setCustomOffset(QPointF offset) { m_customOffset = offset; }
    // The anchor of the line's free images and texts.
    QPointF getLocationPoint() const;
    QPointF value(double t) const;
    QPointF derivative(double t) const;
    // r united with the area a user-shaped path can reach beyond its end points.
    QRectF unionCustomRelationPath(const QRectF &r) const;
    // Half the larger axis distance between the two points.
    static double calcRoundRadius(QPointF p, QPointF q);

    // Set operations: each replaces the kind and the points it names.
    void setBezierP0(QPointF a, QPointF b, QPointF c, QPointF d);
    void setStraightLine(QPointF a, QPointF b);
    void setCustomBezierEndPointsP0(QPointF a, QPointF b);
    void setOrthogonalPoints(QPointF a, QPointF b, QPointF c, QPointF d, bool rounded);
    void setOrthogonalEndPoints(const QRectF &r0, const QRectF &r3, bool rounded);
    void setCustomOrthogonalEndPoints(const QRectF &r0, const QRectF &r3, bool rounded);
    // Keeps q as the custom offset from the midpoint of the end points; rebuilds nothing.
    void moveCustomPoint(QPointF q);

    // Appends the line's outline. `flatness` is the drawing flatness of the path's
    // stroke; above 1.0 long curves are appended as polylines.
    void applyToPath(QPainterPath &path, double flatness = 0.6);
    static void addOrthoSegment(QPainterPath &path, QPointF anchor, QPointF p, QPointF next);
    static void addRoundedOrthoSegment(QPainterPath &path, QPointF anchor, QPointF p, QPointF next,
                                       double radius);

    void updateCustomQuadPath();
    void updateOrthogonalPath(const QRectF &r0, const QRectF &r3);
    void updateCustomOrthogonalPath(const QRectF &r0, const QRectF &r3);

    // Hit testing: whether q lies on or near (4 units) the drawn line.
    bool hitTest(QPointF q) const;
    bool cubicHitTest(QPointF q) const;
    bool customBezierHitTest(QPointF q) const;

    // Arrow positions against the end topics' rectangles.
    ArrowPosition calcTargetArrowPosition(const QRectF &target) const;
    ArrowPosition calcSourceArrowPosition(const QRectF &source) const;
    ArrowPosition calcOrthoTargetArrowPosition(const QRectF &target) const;
    ArrowPosition calcOrthoSourceArrowPosition(const QRectF &source) const;
    QPointF orthogonalTargetArrowAnchor() const;
    QPointF orthogonalSourceArrowAnchor() const;

private:
    // The smallest corner radius over the segments of an orthogonal route.
    double routeRoundRadius() const;
    // Each answers whether it closed a tapered outline that is to be filled.
    bool appendCurveStep(QPainterPath &path, double flatness);
    bool appendStraightStep(QPainterPath &path);
    void appendOrthogonalRoute(QPainterPath &path, bool rounded);
    // The right-angled route's corners, p0 first and p3 last; answers how many there are.
    int orthogonalRoute(QPointF route[5]) const;
    bool closeTaper(QPainterPath &path);

    QPointF m_customOffset;
    QPointF m_p12;
    BezierStyle m_bezierStyle = BezierCubic;
    qint64 m_orthoSegments = 0;
    bool m_fillPath = false;
    bool m_hasLeadIn = false;
};

// Hit-test steps shared by the relation paths (tolerance 4 units).
bool segmentHitTest(QPointF q, QPointF a, QPointF b);
// Squared distance from q to the segment a-b; 1000000 when the foot falls outside it.
double segmentDistanceSquare(QPointF a, QPointF b, QPointF q);
// The box around four control points, grown by 4.
QRectF controlPointsBox(QPointF p0, QPointF p1, QPointF p2, QPointF p3);
// The rounded corner at bend p of a route from a towards next; `exit` receives the
// corner's end point.
bool roundedCornerHitTest(QPointF q, QPointF a, QPointF p, QPointF next, double r, QPointF *exit);
bool subdividedCurveHitTest(QPointF p0, QPointF p1, QPointF p2, QPointF p3, int depth, QPointF q);

} // namespace quorvix
