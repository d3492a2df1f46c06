#include "layout/parent_relation_paths_builder.h"

#include "base/relation_path.h"
#include "layout/strict_node_layouter.h"
#include "model/mind_map_node.h"
#include "model/mind_map_relation.h"
#include "styles/node_style.h"
#include "styles/relation_style.h"

#include <cmath>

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

} // namespace

double branchSideWeight(const MindMapNode *node, double x0) {
    double weight = node->location().x() - x0;
    for (const MindMapNodePtr &child : node->children())
        weight += branchSideWeight(child.get(), x0);
    return weight;
}

void ParentRelationPathsBuilder::updateCenterConnectedPaths(MindMapNode *node, bool freeFormOnly) {
    updateCenterConnectedPaths(node, QPointF(), 0, freeFormOnly);
}

void ParentRelationPathsBuilder::updateCenterConnectedPaths(MindMapNode *n, QPointF bc, int controlOffset,
                                                            bool freeFormOnly) {
    if (!n || n->collapsed() || (freeFormOnly && n->layoutMode() != LayoutFree))
        return;
    const QPointF p = n->location();
    for (const MindMapNodePtr &childPtr : n->children()) {
        MindMapNode *c = childPtr.get();
        ParentRelation *relation = c->parentRelation();
        RelationPath &path = relation->relationPath();
        const QPointF cl = c->location();
        const QPointF d = cl - p;
        const double kx = clampedOffset(bc.x(), d.x());
        const double ky = clampedOffset(bc.y(), d.y());
        path.setHasLeadIn(false);
        path.hasLeadOut = false;

        const bool horizontal =
            controlOffset == 2 || (controlOffset != 1 && std::abs(d.x()) >= std::abs(d.y()));
        QPointF p1, p2, nextControl;
        int nextOffset;
        // The divisor 2.001 (not 2) is part of the stored geometry of existing maps.
        if (horizontal) {
            const double mX = (p.x() + cl.x()) / 2.001;
            double x1 = mX;
            if (kx != 0 && sameSign(kx, d.x()))
                x1 = d.x() > 0 ? qMin(p.x() + kx, cl.x()) : qMax(p.x() + kx, cl.x());
            p1 = QPointF(x1, p.y() + d.y() / 4);
            p2 = QPointF(mX, cl.y());
            path.layoutDirection = d.x() >= 0 ? PathDirectionLeftToRight : PathDirectionRightToLeft;
            nextControl = QPointF(d.x() / 2.001, 0);
            nextOffset = 2;
        } else {
            const double mY = (p.y() + cl.y()) / 2.001;
            double y1 = mY;
            if (ky != 0 && sameSign(ky, d.y()))
                y1 = d.y() > 0 ? qMin(p.y() + ky, cl.y()) : qMax(p.y() + ky, cl.y());
            p1 = QPointF(p.x() + d.x() / 4, y1);
            p2 = QPointF(cl.x(), mY);
            path.layoutDirection = d.y() >= 0 ? PathDirectionTopToBottom : PathDirectionBottomToTop;
            nextControl = QPointF(0, d.y() / 2.001);
            nextOffset = 1;
        }

        const RelationPathStyle style = relation->style()->relationPathStyle();
        switch (style) {
        case PathOrtho:
        case PathRounded:
            if (relation->hasCustomPath())
                path.setCustomOrthogonalEndPoints(n->bounds(), c->bounds(), style == PathRounded);
            else
                path.setOrthogonalEndPoints(n->bounds(), c->bounds(), style == PathRounded);
            break;
        case PathStraight:
            relation->setHasCustomPath(false);
            path.setStraightLine(p, cl);
            break;
        case PathBezier:
            if (relation->hasCustomPath()) {
                path.setCustomBezierEndPointsP0(p, cl);
            } else {
                path.setBezierP0(p, p1, p2, cl);
                path.autoStraighten = true;
            }
            break;
        default:
            break;
        }
        updateCenterConnectedPaths(c, nextControl, nextOffset, freeFormOnly);
    }
}

void ParentRelationPathsBuilder::updateBaselineConnectedPaths(MindMapNode *node) {
    if (node)
        updateBaselineConnectedPaths(node, node->location(), 0.0);
}

void ParentRelationPathsBuilder::updateBaselineConnectedPaths(MindMapNode *n, QPointF a, double mco) {
    if (!n || n->collapsed() || n->layoutMode() != LayoutFree)
        return;
    for (const MindMapNodePtr &childPtr : n->children()) {
        MindMapNode *c = childPtr.get();
        ParentRelation *relation = c->parentRelation();
        RelationPath &path = relation->relationPath();
        const bool right = branchSideWeight(c, a.x()) >= 0;
        const bool underlined = borderStyleOf(c) == BorderNone;
        double yL, nearX, farX;
        if (underlined) {
            const QRectF b = c->bounds();
            yL = b.bottom() + path.leadOutWidth / 2;
            nearX = right ? b.left() : b.right();
            farX = right ? b.right() : b.left();
        } else {
            nearX = farX = c->location().x();
            yL = c->location().y();
        }
        double sx = a.x();
        if (!n->parent() && (connectCTAtEgdes() || borderStyleOf(n) == BorderNone))
            sx = right ? n->bounds().right() : n->bounds().left();

        path.leadOutPoint = QPointF(farX, yL);
        path.hasLeadOut = underlined;
        path.setHasLeadIn(false);
        path.layoutDirection = right ? PathDirectionLeftToRight : PathDirectionRightToLeft;
        const QPointF s(sx, a.y()), e(nearX, yL);
        const RelationPathStyle style = relation->style()->relationPathStyle();
        switch (style) {
        case PathOrtho:
        case PathRounded: {
            double mx;
            if (relation->hasCustomPath())
                mx = (nearX + sx) / 2 + path.customOffset().x();
            else if (mco != 0)
                mx = sx + mco;
            else
                mx = right ? sx + 20 : sx - 20;
            path.setOrthogonalPoints(s, QPointF(mx, a.y()), QPointF(mx, yL), e, style == PathRounded);
            break;
        }
        case PathStraight:
            relation->setHasCustomPath(false);
            path.setStraightLine(s, e);
            break;
        case PathBezier:
            if (relation->hasCustomPath()) {
                path.setCustomBezierEndPointsP0(s, e);
            } else {
                const double m = (nearX + sx) / 2;
                const double c2 = right ? qMin(m, nearX - 20) : qMax(nearX + 20, m);
                path.setBezierP0(s, QPointF(firstControl(m, sx, mco), a.y()), QPointF(c2, yL), e);
                path.autoStraighten = false;
            }
            break;
        default:
            break;
        }
        updateBaselineConnectedPaths(c, QPointF(farX, yL), right ? 20 : -20);
    }
}

void ParentRelationPathsBuilder::updateLeftRightConnectedPaths(MindMapNode *node) {
    if (node)
        updateLeftRightConnectedPaths(node, node->location(), 0.0);
}

void ParentRelationPathsBuilder::updateLeftRightConnectedPaths(MindMapNode *n, QPointF a, double mco) {
    if (!n || n->collapsed() || n->layoutMode() != LayoutFree)
        return;
    for (const MindMapNodePtr &childPtr : n->children()) {
        MindMapNode *c = childPtr.get();
        ParentRelation *relation = c->parentRelation();
        RelationPath &path = relation->relationPath();
        const bool right = branchSideWeight(c, a.x()) >= 0;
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

        path.leadOutPoint = QPointF(xx, loc.y());
        path.hasLeadOut = true;
        path.setHasLeadIn(false);
        path.layoutDirection = right ? PathDirectionLeftToRight : PathDirectionRightToLeft;
        const QPointF s(sx, a.y()), e(ex, loc.y());
        const RelationPathStyle style = relation->style()->relationPathStyle();
        switch (style) {
        case PathOrtho:
        case PathRounded:
            if (relation->hasCustomPath())
                path.setCustomOrthogonalEndPoints(n->bounds(), b, style == PathRounded);
            else
                path.setOrthogonalEndPoints(n->bounds(), b, style == PathRounded);
            break;
        case PathStraight:
            relation->setHasCustomPath(false);
            path.setStraightLine(s, e);
            break;
        case PathBezier:
            if (relation->hasCustomPath()) {
                path.setCustomBezierEndPointsP0(s, e);
            } else {
                const double m = (ex + sx) / 2;
                const double c2 = right ? qMin(m, ex - 20) : qMax(ex + 20, m);
                path.setBezierP0(s, QPointF(firstControl(m, sx, mco), a.y()), QPointF(c2, loc.y()), e);
                path.autoStraighten = false;
            }
            break;
        default:
            break;
        }
        updateLeftRightConnectedPaths(c, QPointF(xx, loc.y()), right ? 20 : -20);
    }
}

} // namespace quorvix
