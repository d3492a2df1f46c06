/*
 * Computes the course of a free line between two topics from their positions, the map's connection
 * style and the line's own path style. updatePath() first settles the two end points, then hands
 * them to an orthogonal, straight or custom path, or works out the two control points of a Bezier
 * curve. A line flagged as hierarchy takes its ends and directions from the parent lines of its
 * topics, so those lines must be routed before it. In baseline maps underlineEnd() moves the ends
 * of other lines onto the underline of borderless topics.
 */
#include "model/cross_link.h"

#include <cmath>

#include "base/geometry_functions.h"
#include "model/mind_map.h"
#include "model/mind_map_node.h"
#include "styles/mind_map_style.h"
#include "styles/node_style.h"
#include "styles/relation_style.h"

namespace quorvix {

namespace {

// A strong reference to a topic held by the map; a topic that nothing owns through
// a shared pointer is referenced without ownership.
std::shared_ptr<MindMapNode> holdNode(MindMapNode *node) {
    if (!node)
        return nullptr;
    if (auto owned = std::static_pointer_cast<MindMapNode>(node->weak_from_this().lock()))
        return owned;
    // The aliasing constructor pairs an empty owner with the raw pointer: get() returns the topic
    // and the pointer tests true, but its use count is 0, so the topic has to outlive this
    // reference.
    return std::shared_ptr<MindMapNode>(std::shared_ptr<MindMapNode>(), node);
}

// The share of the run a control point reaches along the dominant axis, and across
// it where an end was moved onto an underline.
constexpr double kAlong = 0.401;
constexpr double kAcross = 0.2005;

} // namespace

CrossLink::CrossLink(MindMap *map) : MindMapRelation(map, true) {}

CrossLink::~CrossLink() = default;

MindMapNode *CrossLink::styleReferenceNode() const {
    return m_asHierarchy ? m_source.get() : m_target.get();
}

void CrossLink::setSourceNode(MindMapNode *node) {
    m_source = holdNode(node);
}

void CrossLink::setTargetNode(MindMapNode *node) {
    m_target = holdNode(node);
}

bool CrossLink::isVisible() const {
    return m_source && m_target && m_source->isVisible() && m_target->isVisible();
}

// Compares identities in both directions, so the order of a and b does not matter.
bool CrossLink::connects(const MindMapNode *a, const MindMapNode *b) const {
    const MindMapNode *s = m_source.get(), *t = m_target.get();
    return (s == a && t == b) || (s == b && t == a);
}

void CrossLink::setAsHierarchy(bool asHierarchy) {
    if (asHierarchy == m_asHierarchy)
        return;
    m_asHierarchy = asHierarchy;
    MindMap *map = mindMap();
    if (map && map->style()) {
        if (asHierarchy)
            style()->setParentStyle(map->style()->parentRelationStyleBase());
        else
            style()->setParentStyle(map->style()->crossLinkStyle());
    }
    // Reported even when the map has no style, because the flag also changes the ends and
    // directions that updatePath() chooses.
    if (map)
        map->elementBoundsChanged(this);
}

bool CrossLink::underlineEnd(MindMapNode *node, QPointF anchor, bool sourceEnd, QPointF *moved) const {
    if (!node->parent() || node->style()->borderStyle() != BorderNone)
        return false;
    // The exit point is read from the path as it stands, so the path must already run between the
    // two topics. Only a line leaving through the lower edge of the box meets the underline; other
    // exits keep their end.
    const RelationPath &path = relationPath();
    const QRectF box = node->bounds();
    const QPointF exit =
        sourceEnd ? path.calcSourceArrowPosition(box).point : path.calcTargetArrowPosition(box).point;
    if (exit.y() < box.bottom() || exit.x() < box.left() || exit.x() > box.right())
        return false;
    // Shrink the box so that its lower edge is the lower edge of the underline.
    const RelationPath &parentLine = node->parentRelation()->relationPath();
    const double y = parentLine.leadOutPoint.y();
    const double w = parentLine.leadOutWidth;
    // With a box 40 high centred on anchor.y = 100, an underline at y = 115 and a width of 2, d is
    // 20 - (1 + 15) = 4. The lower edge moves from 120 to 116, which is 115 plus half the width.
    const double d = box.height() / 2 - (w / 2 + y - anchor.y());
    const QRectF underline = insetRect(box, 0, d);
    *moved = sourceEnd ? path.calcSourceArrowPosition(underline).point
                       : path.calcTargetArrowPosition(underline).point;
    return true;
}

void CrossLink::updatePath() {
    if (!isValid())
        return;
    MindMapNode *source = m_source.get();
    MindMapNode *target = m_target.get();
    RelationPath &path = relationPath();
    RelationStyle *own = style();
    MindMap *map = mindMap();
    const ConnectionStyle connection = map ? map->connectionStyle() : ConnectionCentered;

    // The style level follows the deeper of the two topics.
    own->assignNodeLevel(qMax(source->style()->level(), target->style()->level()) + 1);

    QPointF s = source->location();
    QPointF t = target->location();
    bool adjustEnds = false, sourceMoved = false, targetMoved = false;

    // Baseline maps: ends leave borderless topics through their underline.
    if (!m_asHierarchy && connection == ConnectionBaseline) {
        adjustEnds = true;
        // underlineEnd() needs a course to measure, so the path is first laid between the unmoved
        // locations. Both ends are tested against that same course, whether or not the first one
        // moved.
        if (!path.isOrthogonal()) {
            if (hasCustomPath())
                path.setCustomBezierEndPointsP0(s, t);
            else
                path.setStraightLine(s, t);
            QPointF moved;
            if (underlineEnd(source, s, true, &moved)) {
                s = moved;
                sourceMoved = true;
            }
            if (underlineEnd(target, t, false, &moved)) {
                t = moved;
                targetMoved = true;
            }
        }
    }

    // A hierarchy link starts and ends where the parent lines of its topics do.
    quint64 sourceDirection = PathDirectionNone, targetDirection = PathDirectionNone;
    // A topic without a parent has no line to borrow from: its end stays at its location with no
    // direction and gets the free curve below.
    if (m_asHierarchy) {
        if (source->parent()) {
            const RelationPath &line = source->parentRelation()->relationPath();
            s = line.hasLeadOut ? line.leadOutPoint : line.p3;
            sourceDirection = line.layoutDirection;
        }
        if (target->parent()) {
            const RelationPath &line = target->parentRelation()->relationPath();
            t = line.p3;
            targetDirection = line.layoutDirection;
        }
    }

    const RelationPathStyle pathStyle = own->relationPathStyle();
    switch (pathStyle) {
    case PathOrtho:
    case PathRounded: {
        const bool rounded = pathStyle == PathRounded;
        if (hasCustomPath())
            path.setCustomOrthogonalEndPoints(source->bounds(), target->bounds(), rounded);
        else
            path.setOrthogonalEndPoints(source->bounds(), target->bounds(), rounded);
        // The orthogonal route has just been laid, so its ends can be measured now and replaced in
        // place.
        if (adjustEnds) {
            QPointF moved;
            if (underlineEnd(source, s, true, &moved))
                path.p0 = moved;
            if (underlineEnd(target, t, false, &moved))
                path.p3 = moved;
        }
        return;
    }
    case PathStraight:
        // A straight line has no shape to keep, so going back to a curve later starts from the
        // automatic one.
        setHasCustomPath(false);
        path.setStraightLine(s, t);
        return;
    case PathBezier:
        break;
    default:
        return;
    }
    if (hasCustomPath()) {
        path.setCustomBezierEndPointsP0(s, t);
        return;
    }

    const double dx = t.x() - s.x(), dy = t.y() - s.y();
    // The least reach of a control point at an end with a direction: 20 for level ends, 40 when dy
    // is 100, 80 when it is 300. It makes the curve set out the right way even if the other topic
    // lies behind: with s.x = 0, dx = -100 and dy = 100, c1.x is max(-40.1, 40) = 40.
    const double k = (std::abs(dy) / 100 + 1) * 20;
    const bool vertical = std::abs(dx) <= std::abs(dy);
    const bool leftRight = connection == ConnectionLeftRight;

    QPointF p0 = s, c1 = s;
    switch (sourceDirection) {
    case PathDirectionNone:
        // For s = (0, 0) and t = (200, 100) the run is horizontal, so c1 is (80.2, 0), or (80.2,
        // 20.05) when the source end was moved onto its underline. Equal distances count as
        // vertical.
        if (vertical)
            c1 = QPointF(sourceMoved ? s.x() + kAcross * dx : s.x(), s.y() + kAlong * dy);
        else
            c1 = QPointF(s.x() + kAlong * dx, sourceMoved ? s.y() + kAcross * dy : s.y());
        break;
    case PathDirectionLeftToRight: {
        // In left-right maps the curve starts at the topic's edge, less the border inset, but not
        // to the left of s. dx is still measured from s, not from x0.
        const double x0 = leftRight ? qMax(s.x(), source->bounds().right() - source->borderInset()) : s.x();
        p0 = QPointF(x0, s.y());
        c1 = QPointF(qMax(x0 + kAlong * dx, x0 + k), s.y());
        break;
    }
    case PathDirectionRightToLeft: {
        const double x0 = leftRight ? qMin(s.x(), source->bounds().left() + source->borderInset()) : s.x();
        p0 = QPointF(x0, s.y());
        c1 = QPointF(qMin(x0 + kAlong * dx, x0 - k), s.y());
        break;
    }
    case PathDirectionTopToBottom:
        c1 = QPointF(s.x(), qMax(s.y() + kAlong * dy, s.y() + k));
        break;
    case PathDirectionBottomToTop:
        c1 = QPointF(s.x(), qMin(s.y() + kAlong * dy, s.y() - k));
        break;
    default:
        break;
    }

    QPointF p3 = t, c2 = t;
    switch (targetDirection) {
    case PathDirectionNone:
        if (vertical)
            c2 = QPointF(targetMoved ? t.x() - kAcross * dx : t.x(), t.y() - kAlong * dy);
        else
            c2 = QPointF(t.x() - kAlong * dx, targetMoved ? t.y() - kAcross * dy : t.y());
        break;
    case PathDirectionLeftToRight: {
        // The direction is that of travel, so a left-to-right line arrives at the left edge and c2
        // lies to the left of p3. The signs are therefore the reverse of those at the source.
        const double x3 = leftRight ? qMin(t.x(), target->bounds().left() + target->borderInset()) : t.x();
        p3 = QPointF(x3, t.y());
        c2 = QPointF(qMin(x3 - kAlong * dx, x3 - k), t.y());
        break;
    }
    case PathDirectionRightToLeft: {
        const double x3 = leftRight ? qMax(t.x(), target->bounds().right() - target->borderInset()) : t.x();
        p3 = QPointF(x3, t.y());
        c2 = QPointF(qMax(x3 - kAlong * dx, x3 + k), t.y());
        break;
    }
    case PathDirectionTopToBottom:
        c2 = QPointF(t.x(), qMin(t.y() - kAlong * dy, t.y() - k));
        break;
    case PathDirectionBottomToTop:
        c2 = QPointF(t.x(), qMax(t.y() - kAlong * dy, t.y() + k));
        break;
    default:
        break;
    }
    path.setBezierP0(p0, c1, c2, p3);
}

} // namespace quorvix
