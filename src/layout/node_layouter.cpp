/*
 * Places free-form topics by trying candidate spots around an anchor topic and writing the first
 * accepted one into the topic's location. The static entry points each build a short-lived
 * layouter for the topic's map, and they or the methods they call fill the obstacle list before
 * searching. That order matters, because an empty obstacle list accepts every spot. Level 1 topics
 * try fixed slots beside the central topic first, then rings of growing distance; deeper topics
 * start with rings fanned around their parent's outward direction. When these fail, a wider ring
 * search starts from a distance derived from the map's visual area.
 */
#include "layout/node_layouter.h"

#include "base/geometry_functions.h"
#include "model/mind_map.h"

#include <QSet>

#include <cmath>

namespace quorvix {

namespace {
// The most distances a free placement search tries; far more than a map needs.
constexpr int kMaximumSearchSteps = 5000;
} // namespace

namespace {

// One degree in radians, the tolerance within which two directions count as the same.
constexpr double kDegree = 0.017453292519943295;

double radians(double degrees) {
    return degrees * M_PI / 180.0;
}

} // namespace

// ---- AngleList ----------------------------------------------------------------

bool AngleList::containsAngle(double angle) const {
    for (float stored : m_angles)
        if (std::fabs(double(stored) - angle) < kDegree)
            return true;
    return false;
}

void AngleList::addAnglesStep(double step, double maxAngle) {
    // A step of zero or less would keep the loop below from ever ending.
    if (maxAngle < 0 || step <= 0)
        return;
    // Directions closest to zero come first, alternating sides. At zero the second check finds the
    // value just added, so it is stored once.
    for (double a = 0; a <= maxAngle; a += step) {
        if (!containsAngle(a))
            add(a);
        if (!containsAngle(-a))
            add(-a);
    }
}

void AngleList::addBranchAngles() {
    // The coarse pass gives 0, 30, -30 degrees; the fine pass then appends 5, -5, 10, -10 and so
    // on, skipping those already present. Wide spacing is thus preferred over tight gaps.
    addAnglesStep(radians(30), radians(45));
    addAnglesStep(radians(5), radians(45));
}

void AngleList::addRootAngles() {
    addAnglesStep(radians(30), radians(180));
    addAnglesStep(radians(10), radians(180));
}

void AngleList::addDefaultRootAngles() {
    const double seventh = 180.0 / 7.0;
    // With y growing downwards, the first five directions run down the right side and the last
    // five run up the left side, so main branches fill the right side first.
    for (double degrees :
         {-60.0, -seventh, 0.0, seventh, 60.0, 120.0, 180.0 - seventh, 180.0, 180.0 + seventh, -120.0})
        add(radians(degrees));
}

// ---- ellipse helpers ------------------------------------------------------------

QPointF ellipseBorderPoint(QPointF p, const QRectF &r) {
    const QPointF c = r.center();
    const double dx = p.x() - c.x();
    const double dy = p.y() - c.y();
    // There is no direction to follow from the centre itself, and a flat rectangle would divide by
    // zero below, so p is returned unchanged.
    if ((dx == 0 && dy == 0) || r.width() == 0 || r.height() == 0)
        return p;
    const double a = r.width() / 2;
    const double b = r.height() / 2;
    double x, y;
    // Dividing by the larger component keeps q within -1 and 1 and its divisor nonzero. For a 100
    // by 50 rectangle and p offset by (30, 40) from the centre, q is 0.75 and the result lies
    // about (17.6, 23.4) from the centre.
    if (std::fabs(dy) > std::fabs(dx)) {
        const double q = dx / dy;
        y = sign(dy) * std::sqrt(1.0 / (1.0 / (b * b) + q * q / (a * a)));
        x = sign(dx) * std::fabs(q) * std::fabs(y);
    } else {
        const double q = dy / dx;
        x = sign(dx) * std::sqrt(1.0 / (1.0 / (a * a) + q * q / (b * b)));
        y = sign(dy) * std::fabs(q) * std::fabs(x);
    }
    return QPointF(c.x() + x, c.y() + y);
}

double ellipseRadiusAtAngle(double angle, const QRectF &r) {
    const QPointF c = r.center();
    float s = 0, co = 0;
    sincosf(float(angle), &s, &co);
    // Only the direction of this point counts, so 1000 puts no limit on the size of the ellipse.
    const QPointF far(c.x() + 1000.0 * double(co), c.y() + 1000.0 * double(s));
    return pointsDistance(c, ellipseBorderPoint(far, r));
}

// ---- NodeLayouter ---------------------------------------------------------------

NodeLayouter::NodeLayouter(MindMap *mindMap) : m_mindMap(mindMap) {
    m_defaultRootAngles.addDefaultRootAngles();
    m_rootAngles.addRootAngles();
    m_branchAngles.addBranchAngles();
}

QList<MindMapNode *> NodeLayouter::allNodesExcept(const QList<MindMapNode *> &excluded) const {
    QList<MindMapNode *> result;
    if (!m_mindMap)
        return result;
    // A set keeps each lookup constant on average, which matters when a large branch is excluded
    // from a large map.
    const QSet<MindMapNode *> skip(excluded.cbegin(), excluded.cend());
    result.reserve(m_mindMap->nodes().size());
    for (const MindMapNodePtr &node : m_mindMap->nodes())
        if (!skip.contains(node.get()))
            result.append(node.get());
    return result;
}

void NodeLayouter::assignDefaultNodeLocation(MindMapNode *node) {
    if (!node || !node->mindMap())
        return;
    NodeLayouter layouter(node->mindMap());
    // The list includes the topic itself; isAcceptedCenter skips it, so its old place does not
    // block the search.
    layouter.setObstacles(layouter.allNodesExcept({}));
    layouter.internalAssignDefaultNodeLocation(node);
}

void NodeLayouter::assignBrainstormNodeLocation(MindMapNode *node) {
    if (!node || !node->mindMap())
        return;
    NodeLayouter layouter(node->mindMap());
    // Must be set before the search: it is the gap isAcceptedCenter demands, and it also widens
    // the columns in findMainBranchLocation.
    layouter.m_minNodeDistance = 80;
    layouter.setObstacles(layouter.allNodesExcept({}));
    layouter.internalAssignBrainstormNodeLocation(node);
}

void NodeLayouter::layoutSubTree(MindMapNode *node, bool includeNode) {
    if (!node || !node->mindMap())
        return;
    NodeLayouter(node->mindMap()).doLayoutSubTree(node, includeNode);
}

void NodeLayouter::positionBranch(MindMapNode *node) {
    if (!node || !node->mindMap())
        return;
    NodeLayouter(node->mindMap()).doPositionBranch(node);
}

void NodeLayouter::avoidOverlap(MindMapNode *node) {
    if (!node || !node->mindMap())
        return;
    NodeLayouter(node->mindMap()).doAvoidOverlap(node);
}

bool NodeLayouter::isAcceptedCenter(QPointF center, MindMapNode *node) const {
    if (m_nodes.isEmpty())
        return true;
    QRectF candidate(QPointF(), node->size());
    candidate.moveCenter(center);
    // The parent is no obstacle here; the distance to it comes from how the caller builds the
    // spot.
    MindMapNode *parent = node->parent();
    for (MindMapNode *other : m_nodes) {
        if (other == node || other == parent)
            continue;
        const QRectF bounds = other->bounds();
        // Overlapping rectangles keep a gap of 0. Otherwise the gap is measured between the
        // inscribed ellipses along the line joining the centres: two 100-wide topics side by side
        // with centres 150 apart have a gap of 50, enough for a minimum of 30 but not for 80.
        double gap = 0;
        if (!bounds.intersects(candidate))
            gap = pointsDistance(ellipseBorderPoint(candidate.center(), bounds),
                                 ellipseBorderPoint(bounds.center(), candidate));
        if (gap < m_minNodeDistance)
            return false;
    }
    return true;
}

// Tries every direction at one distance before moving outwards, so a near spot in a late direction
// beats a far one in the first. The location changes only on success.
bool NodeLayouter::findNodeLocation(MindMapNode *node, MindMapNode *anchor, const AngleList &angles,
                                    double rotation, double startDist, double maxDist) {
    if (!node || !anchor || maxDist < startDist)
        return false;
    const QRectF anchorBounds = anchor->bounds();
    const QRectF nodeBounds = node->bounds();
    // Counted steps: far from the origin a 20-point step may no longer change
    // the distance, and the search must end all the same.
    for (int step = 0; step <= kMaximumSearchSteps; ++step) {
        const double d = startDist + 20.0 * step;
        // Written as a negation so that a NaN distance also ends the search.
        if (!(d <= maxDist))
            break;
        for (int i = 0; i < angles.count(); ++i) {
            const double a = angles.getAngle(i) + rotation;
            // Adding both radii makes d the gap along the ray: radii of 50 and 40 with d at 30
            // give a distance of 120.
            const double distance =
                ellipseRadiusAtAngle(a, anchorBounds) + d + ellipseRadiusAtAngle(a, nodeBounds);
            const QPointF spot = angleDistanceToLocation(anchor->location(), a, distance);
            if (isAcceptedCenter(spot, node)) {
                node->setLocation(spot);
                return true;
            }
        }
    }
    return false;
}

bool NodeLayouter::findMainBranchLocation(MindMapNode *node, MindMapNode *anchor) {
    if (!node || !anchor)
        return false;
    // The horizontal distance at which the two topics, side by side, keep the minimum gap plus 2.
    const double base = (node->bounds().width() + anchor->bounds().width()) / 2 + 2 + m_minNodeDistance;
    const double f = qMin(1.6, m_minNodeDistance / 30);
    // The 100 taken off returns through the cosine term below. Widths of 200 and 120 with a
    // minimum of 30 give base 192 and x 92, so the spot at 0 degrees is 192 to the side, while the
    // one at -60 degrees is 142 to the side and about 260 up.
    const double x = qMax(base - 100, 70 * f);
    for (int i = 0; i < m_defaultRootAngles.count(); ++i) {
        const double a = m_defaultRootAngles.getAngle(i);
        const QPointF spot =
            anchor->location() + QPointF(sign(std::cos(a)) * x + 100 * std::cos(a), 300 * std::sin(a));
        if (isAcceptedCenter(spot, node)) {
            node->setLocation(spot);
            return true;
        }
    }
    return false;
}

// Nothing here is random: the ring search starts at the distance from the topic's current location
// to the nearest corner of the visual area. If it fails, or the topic has no parent, the topic
// stays where it is.
void NodeLayouter::assignRandomLocation(MindMapNode *node) {
    const QRectF area = m_mindMap ? m_mindMap->getVisualArea(true) : QRectF();
    const QPointF p = node->location();
    double dmin = pointsDistance(p, area.topLeft());
    for (const QPointF &corner : {area.topRight(), area.bottomLeft(), area.bottomRight()})
        dmin = qMin(dmin, pointsDistance(p, corner));
    AngleList angles;
    angles.addAnglesStep(radians(90), radians(180));
    angles.addAnglesStep(radians(45), radians(180));
    angles.addAnglesStep(radians(22.5), radians(180));
    const QRectF bounds = node->bounds();
    findNodeLocation(node, node->parent(), angles, 0, dmin,
                     2 * dmin + m_minNodeDistance + qMax(bounds.width(), bounds.height()));
}

void NodeLayouter::internalAssignDefaultNodeLocation(MindMapNode *node) {
    const int level = node->nodeLevel();
    if (level == 0 || !node->isVisible())
        return;
    MindMapNode *parent = node->parent();
    if (level == 1 && findMainBranchLocation(node, parent))
        return;
    bool found = false;
    // Rotating by the direction from grandparent to parent makes the children continue outwards
    // instead of turning back.
    if (level >= 2 && parent->parent())
        found = findNodeLocation(node, parent, m_branchAngles,
                                 getPointsAngle(parent->parent()->location(), parent->location()),
                                 m_minNodeDistance, 1000);
    else
        found = findNodeLocation(node, parent, m_rootAngles, 0, m_minNodeDistance, 1000);
    if (!found)
        assignRandomLocation(node);
}

// Searches around the main central theme whatever the topic's parent is; only the last fallback
// uses the parent.
void NodeLayouter::internalAssignBrainstormNodeLocation(MindMapNode *node) {
    MindMapNode *anchor = m_mindMap ? m_mindMap->mainCentralTheme() : nullptr;
    if (!anchor)
        return;
    if (findMainBranchLocation(node, anchor))
        return;
    if (findNodeLocation(node, anchor, m_rootAngles, 0, 80, 1000))
        return;
    assignRandomLocation(node);
}

// Swaps in the given obstacles for one placement and restores the previous ones afterwards.
void NodeLayouter::assignDefaultNodeLocation(MindMapNode *node, const QList<MindMapNode *> &nodes) {
    const QList<MindMapNode *> saved = m_nodes;
    m_nodes = nodes;
    internalAssignDefaultNodeLocation(node);
    m_nodes = saved;
}

void NodeLayouter::doLayoutSubTree(MindMapNode *node, bool includeNode) {
    QList<MindMapNode *> list;
    node->collectNodeAndChildrenInArray(list);
    // Relies on the topic being first in the list. Once removed, it counts among the obstacles and
    // keeps its place.
    if (!includeNode)
        list.removeFirst();
    QList<MindMapNode *> obstacles = allNodesExcept(list);
    m_mindMap->beginUpdate();
    // Topics still waiting are not obstacles; each becomes one once handled. Parents have to
    // precede their children in the list, since a child is placed relative to its parent's
    // location.
    for (MindMapNode *each : std::as_const(list)) {
        assignDefaultNodeLocation(each, obstacles);
        obstacles.append(each);
    }
    m_mindMap->endUpdate();
}

void NodeLayouter::doPositionBranch(MindMapNode *node) {
    QList<MindMapNode *> subtree;
    node->collectNodeAndChildrenInArray(subtree);
    // Offsets must be recorded before the topic moves. A child at (150, 40) under a topic at (100,
    // 0) stores (50, 40) and lands at (350, 20) when the topic goes to (300, -20).
    for (MindMapNode *each : std::as_const(subtree))
        each->setDragOffset(each->location() - node->location());
    m_nodes = allNodesExcept(subtree);
    m_mindMap->beginUpdate();
    internalAssignDefaultNodeLocation(node);
    // Index 0 is the topic itself, which has already been placed.
    for (qsizetype i = 1; i < subtree.size(); ++i)
        subtree.at(i)->setLocation(node->location() + subtree.at(i)->dragOffset());
    m_mindMap->endUpdate();
    m_nodes.clear();
}

bool NodeLayouter::nodeOverlaps(MindMapNode *node) const {
    // Only this topic is grown, so neighbours less than 8 apart sideways or 2 apart vertically
    // already count as overlapping.
    const QRectF grown = node->bounds().adjusted(-8, -2, 8, 2);
    for (MindMapNode *other : m_nodes)
        if (other != node && grown.intersects(other->bounds()))
            return true;
    return false;
}

// Slides the topic outwards along the ray from its parent, keeping its direction.
bool NodeLayouter::moveAway(MindMapNode *node) {
    MindMapNode *parent = node->parent();
    if (!parent)
        return false;
    const QPointF original = node->location();
    const QPointF p = parent->location();
    double d = pointsDistance(p, original);
    const double a = getPointsAngle(p, original);
    // From 80 away the tries run 90, 100 and so on up to 300; from 200 away they run up to 600.
    const double dmax = qMax(3 * d, 300.0);
    const double start = d;
    for (int step = 1; step <= kMaximumSearchSteps; ++step) {
        d = start + 10.0 * step;
        if (!(d < dmax + 10))
            break;
        // Each try really moves the topic, because nodeOverlaps reads its current bounds.
        node->setLocation(angleDistanceToLocation(p, a, d));
        if (!nodeOverlaps(node))
            return true;
    }
    // Undoes the tries, so the fallback in doAvoidOverlap starts from the original location.
    node->setLocation(original);
    return false;
}

void NodeLayouter::doAvoidOverlap(MindMapNode *node) {
    if (!node || !node->parent())
        return;
    m_mindMap->validateElementStates();
    m_nodes = allNodesExcept({node});
    // A topic that overlaps nothing is left untouched; a full new placement happens only when
    // sliding outwards fails.
    if (nodeOverlaps(node)) {
        m_mindMap->beginUpdate();
        if (!moveAway(node))
            internalAssignDefaultNodeLocation(node);
        m_mindMap->endUpdate();
    }
    m_nodes.clear();
}

} // namespace quorvix
