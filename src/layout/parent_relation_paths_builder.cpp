#include "layout/parent_relation_paths_builder.h"

#include <QHash>

#include "base/relation_path.h"
#include "layout/strict_node_layouter.h"
#include "model/mind_map_node.h"
#include "model/mind_map_relation.h"
#include "styles/node_style.h"
#include "styles/relation_style.h"

#include <cmath>
#include <optional>

namespace quorvix {

namespace {

int borderStyleOf(const MindMapNode *node) {
    return node->style() ? node->style()->borderStyle() : BorderHalfRound;
}

// The control offset carried over, limited to half the line's own extent.
double clampedOffset(double carried, double extent) {
    const double half = std::abs(extent / 2);
    if (std::abs(carried) <= half)
        return carried;
    return std::copysign(half, carried);
}

bool sameSign(double a, double b) {
    return (a > 0 && b > 0) || (a < 0 && b < 0);
}

// The first control point of a side route: at least `mco` away from the start.
double firstControl(double m, double sx, double mco) {
    if (mco > 0)
        return qMax(m, sx + mco);
    if (mco < 0)
        return qMin(sx + mco, m);
    return m;
}

// The sum of the x coordinates and the number of topics of every branch below
// a topic, gathered in one pass, so that the side of each line is found in
// constant time: a branch's weight about x0 is its sum minus its count times x0.
class BranchSums {
public:
    explicit BranchSums(MindMapNode *topic) {
        QList<MindMapNode *> order;
        QList<MindMapNode *> stack{topic};
        while (!stack.isEmpty()) {
            MindMapNode *n = stack.takeLast();
            order.append(n);
            for (const MindMapNodePtr &child : n->children())
                stack.append(child.get());
        }
        m_sums.reserve(order.size());
        for (qsizetype i = order.size() - 1; i >= 0; --i) { // children before their parents
            MindMapNode *n = order.at(i);
            Sum sum{n->location().x(), 1};
            for (const MindMapNodePtr &child : n->children()) {
                const Sum &c = m_sums[child.get()];
                sum.x += c.x;
                sum.count += c.count;
            }
            m_sums.insert(n, sum);
        }
    }
    double weight(const MindMapNode *node, double x0) const {
        const Sum sum = m_sums.value(node);
        return sum.x - double(sum.count) * x0;
    }

private:
    struct Sum {
        double x = 0;
        qint64 count = 0;
    };
    QHash<const MindMapNode *, Sum> m_sums;
};

} // namespace

double branchSideWeight(const MindMapNode *node, double x0) {
    // Iterative: a branch may be nested far deeper than the stack allows.
    double weight = 0;
    QList<const MindMapNode *> stack{node};
    while (!stack.isEmpty()) {
        const MindMapNode *n = stack.takeLast();
        weight += n->location().x() - x0;
        for (const MindMapNodePtr &child : n->children())
            stack.append(child.get());
    }
    return weight;
}

void ParentRelationPathsBuilder::updateCenterConnectedPaths(MindMapNode *node, bool freeFormOnly) {
    updateCenterConnectedPaths(node, QPointF(), 0, freeFormOnly);
}

namespace {

// What the line from p to a child at cl hands on to the child's own lines.
bool centeredLineIsHorizontal(QPointF p, QPointF cl, int controlOffset) {
    const QPointF d = cl - p;
    return controlOffset == 2 || (controlOffset != 1 && std::abs(d.x()) >= std::abs(d.y()));
}

void centeredCarried(QPointF p, QPointF cl, int controlOffset, QPointF &nextControl, int &nextOffset) {
    const QPointF d = cl - p;
    if (centeredLineIsHorizontal(p, cl, controlOffset)) {
        nextControl = QPointF(d.x() / 2.001, 0);
        nextOffset = 2;
    } else {
        nextControl = QPointF(0, d.y() / 2.001);
        nextOffset = 1;
    }
}

// Routes a line in the straight or the bezier style from s through the controls
// p1 and p2 to e; false for the orthogonal styles, which each routing places itself.
bool routeStraightOrBezier(ParentRelation *relation, QPointF s, QPointF p1, QPointF p2, QPointF e,
                           bool autoStraighten) {
    RelationPath &path = relation->relationPath();
    switch (relation->style()->relationPathStyle()) {
    case PathStraight:
        relation->setHasCustomPath(false);
        path.setStraightLine(s, e);
        return true;
    case PathBezier:
        if (relation->hasCustomPath()) {
            path.setCustomBezierEndPointsP0(s, e);
        } else {
            path.setBezierP0(s, p1, p2, e);
            path.autoStraighten = autoStraighten;
        }
        return true;
    default:
        return false;
    }
}

bool isOrthogonal(RelationPathStyle style) {
    return style == PathOrtho || style == PathRounded;
}

// An orthogonal line between the facing sides of two topics' bounds.
void routeOrthogonalBetween(ParentRelation *relation, const QRectF &from, const QRectF &to) {
    const bool rounded = relation->style()->relationPathStyle() == PathRounded;
    if (relation->hasCustomPath())
        relation->relationPath().setCustomOrthogonalEndPoints(from, to, rounded);
    else
        relation->relationPath().setOrthogonalEndPoints(from, to, rounded);
}

// Routes the line from n to its child c with what n's own line handed on.
void routeCenteredLine(MindMapNode *n, MindMapNode *c, QPointF bc, int controlOffset) {
    const QPointF p = n->location();
    ParentRelation *relation = c->parentRelation();
    RelationPath &path = relation->relationPath();
    const QPointF cl = c->location();
    const QPointF d = cl - p;
    const double kx = clampedOffset(bc.x(), d.x());
    const double ky = clampedOffset(bc.y(), d.y());
    path.setHasLeadIn(false);
    path.hasLeadOut = false;

    QPointF p1, p2;
    // The divisor 2.001 (not 2) is part of the stored geometry of existing maps.
    if (centeredLineIsHorizontal(p, cl, controlOffset)) {
        const double mX = (p.x() + cl.x()) / 2.001;
        double x1 = mX;
        if (kx != 0 && sameSign(kx, d.x()))
            x1 = d.x() > 0 ? qMin(p.x() + kx, cl.x()) : qMax(p.x() + kx, cl.x());
        p1 = QPointF(x1, p.y() + d.y() / 4);
        p2 = QPointF(mX, cl.y());
        path.layoutDirection = d.x() >= 0 ? PathDirectionLeftToRight : PathDirectionRightToLeft;
    } else {
        const double mY = (p.y() + cl.y()) / 2.001;
        double y1 = mY;
        if (ky != 0 && sameSign(ky, d.y()))
            y1 = d.y() > 0 ? qMin(p.y() + ky, cl.y()) : qMax(p.y() + ky, cl.y());
        p1 = QPointF(p.x() + d.x() / 4, y1);
        p2 = QPointF(cl.x(), mY);
        path.layoutDirection = d.y() >= 0 ? PathDirectionTopToBottom : PathDirectionBottomToTop;
    }

    if (isOrthogonal(relation->style()->relationPathStyle()))
        routeOrthogonalBetween(relation, n->bounds(), c->bounds());
    else
        routeStraightOrBezier(relation, p, p1, p2, cl, true);
}

// Whether the routing walk enters n to route the lines to its children.
bool routesChildren(const MindMapNode *n, bool freeFormOnly) {
    return n && !n->collapsed() && !(freeFormOnly && n->layoutMode() != LayoutFree);
}

} // namespace

void ParentRelationPathsBuilder::updateCenterConnectedPaths(MindMapNode *topic, QPointF carried, int offset,
                                                            bool freeFormOnly) {
    // Each topic's lines depend only on the topic and what its own line hands
    // on, so the branch is walked with a stack of its own, not the call stack.
    struct Work {
        MindMapNode *node;
        QPointF control;
        int offset;
    };
    QList<Work> work{{topic, carried, offset}};
    while (!work.isEmpty()) {
        const Work item = work.takeLast();
        MindMapNode *n = item.node;
        if (!routesChildren(n, freeFormOnly))
            continue;
        for (const MindMapNodePtr &childPtr : n->children()) {
            MindMapNode *c = childPtr.get();
            routeCenteredLine(n, c, item.control, item.offset);
            QPointF nextControl;
            int nextOffset;
            centeredCarried(n->location(), c->location(), item.offset, nextControl, nextOffset);
            work.append({c, nextControl, nextOffset});
        }
    }
}

void ParentRelationPathsBuilder::updateCenterConnectedPathsOfMovedTopic(MindMapNode *node) {
    if (!node)
        return;
    // The chain from the central theme down to the topic's parent; the walk of
    // the whole tree reaches the topic's line only through every one of them.
    QList<MindMapNode *> chain;
    for (MindMapNode *up = node->parent(); up; up = up->parent())
        chain.prepend(up);
    if (chain.isEmpty()) {
        updateCenterConnectedPaths(node, QPointF(), 0, true);
        return;
    }
    QPointF control;
    int offset = 0;
    for (qsizetype i = 0; i < chain.size(); ++i) {
        MindMapNode *n = chain.at(i);
        if (!routesChildren(n, true))
            return; // the walk stops above the topic: its lines stay as they are
        MindMapNode *next = i + 1 < chain.size() ? chain.at(i + 1) : node;
        if (next == node)
            routeCenteredLine(n, node, control, offset);
        QPointF nextControl;
        int nextOffset;
        centeredCarried(n->location(), next->location(), offset, nextControl, nextOffset);
        control = nextControl;
        offset = nextOffset;
    }
    updateCenterConnectedPaths(node, control, offset, true);
}

namespace {

// Where one side line of a free-form branch runs.
struct SideLine {
    QPointF start;   // on the parent
    QPointF end;     // on the near side of the child
    QPointF leadOut; // where the child's own lines start
    bool hasLeadOut = false;
    std::optional<double> orthoX; // the vertical run of an orthogonal line; none: between the bounds
};

// Routes the lines of the free-form branches below a topic, each to the side its
// branch weighs on. place(parent, child, connectAt, controlOffset, right) says
// where a line runs; the child's own lines start at its lead-out.
template <typename Place>
void routeSideLines(MindMapNode *topic, QPointF connectAt, double minControlOffset, Place place) {
    struct Work {
        MindMapNode *node;
        QPointF at;
        double offset;
    };
    if (!topic)
        return;
    const BranchSums sums(topic);
    QList<Work> work{{topic, connectAt, minControlOffset}};
    while (!work.isEmpty()) {
        const Work item = work.takeLast();
        MindMapNode *n = item.node;
        const double mco = item.offset;
        if (!n || n->collapsed() || n->layoutMode() != LayoutFree)
            continue;
        for (const MindMapNodePtr &childPtr : n->children()) {
            MindMapNode *c = childPtr.get();
            ParentRelation *relation = c->parentRelation();
            RelationPath &path = relation->relationPath();
            const bool right = sums.weight(c, item.at.x()) >= 0;
            const SideLine line = place(n, c, item.at, mco, right);
            path.leadOutPoint = line.leadOut;
            path.hasLeadOut = line.hasLeadOut;
            path.setHasLeadIn(false);
            path.layoutDirection = right ? PathDirectionLeftToRight : PathDirectionRightToLeft;
            const QPointF s = line.start, e = line.end;
            const RelationPathStyle style = relation->style()->relationPathStyle();
            if (isOrthogonal(style) && line.orthoX) {
                const double mx = *line.orthoX;
                path.setOrthogonalPoints(s, QPointF(mx, s.y()), QPointF(mx, e.y()), e, style == PathRounded);
            } else if (isOrthogonal(style)) {
                routeOrthogonalBetween(relation, n->bounds(), c->bounds());
            } else {
                const double m = (e.x() + s.x()) / 2;
                const double c2 = right ? qMin(m, e.x() - 20) : qMax(e.x() + 20, m);
                routeStraightOrBezier(relation, s, QPointF(firstControl(m, s.x(), mco), s.y()),
                                      QPointF(c2, e.y()), e, false);
            }
            work.append({c, line.leadOut, right ? 20.0 : -20.0});
        }
    }
}

} // namespace

void ParentRelationPathsBuilder::updateBaselineConnectedPaths(MindMapNode *node) {
    if (node)
        updateBaselineConnectedPaths(node, node->location(), 0.0);
}

void ParentRelationPathsBuilder::updateBaselineConnectedPaths(MindMapNode *topic, QPointF connectAt,
                                                              double minControlOffset) {
    routeSideLines(
        topic, connectAt, minControlOffset,
        [](MindMapNode *n, MindMapNode *c, QPointF a, double mco, bool right) {
            ParentRelation *relation = c->parentRelation();
            const bool underlined = borderStyleOf(c) == BorderNone;
            double yL, nearX, farX;
            if (underlined) {
                const QRectF b = c->bounds();
                yL = b.bottom() + relation->relationPath().leadOutWidth / 2;
                nearX = right ? b.left() : b.right();
                farX = right ? b.right() : b.left();
            } else {
                nearX = farX = c->location().x();
                yL = c->location().y();
            }
            double sx = a.x();
            if (!n->parent() && (connectCTAtEgdes() || borderStyleOf(n) == BorderNone))
                sx = right ? n->bounds().right() : n->bounds().left();
            double mx;
            if (relation->hasCustomPath())
                mx = (nearX + sx) / 2 + relation->relationPath().customOffset().x();
            else if (mco != 0)
                mx = sx + mco;
            else
                mx = right ? sx + 20 : sx - 20;
            return SideLine{QPointF(sx, a.y()), QPointF(nearX, yL), QPointF(farX, yL), underlined, mx};
        });
}

void ParentRelationPathsBuilder::updateLeftRightConnectedPaths(MindMapNode *node) {
    if (node)
        updateLeftRightConnectedPaths(node, node->location(), 0.0);
}

void ParentRelationPathsBuilder::updateLeftRightConnectedPaths(MindMapNode *topic, QPointF connectAt,
                                                               double minControlOffset) {
    routeSideLines(topic, connectAt, minControlOffset,
                   [](MindMapNode *n, MindMapNode *c, QPointF a, double, bool right) {
                       const QRectF b = c->bounds();
                       const double inset = c->borderInset();
                       const QPointF loc = c->location();
                       const double ex = right ? b.left() + inset : b.right() - inset;
                       double xx = loc.x();
                       if (c->childCount() > 0 && !c->collapsed())
                           xx = right ? b.right() - inset : b.left() + inset;
                       double sx = a.x();
                       if (!n->parent()) {
                           const QRectF nb = n->bounds();
                           const double j = n->borderInset();
                           if (ex > nb.right() - j + 20)
                               sx = nb.right() - j;
                           else if (ex < nb.left() + j - 20)
                               sx = nb.left() + j;
                       }
                       return SideLine{QPointF(sx, a.y()), QPointF(ex, loc.y()), QPointF(xx, loc.y()), true,
                                       std::nullopt};
                   });
}

} // namespace quorvix
