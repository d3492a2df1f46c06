/*
 * Places the open branches below a topic on rings around it, giving each child a share of its
 * parent's sector. Measuring comes first and leaves an angular weight and a diameter in
 * measuredSize, which all later steps read. The normal flow then sizes the rings for the whole
 * branch, places the topics and widens rings where neighbours crowd. The compact flow sizes each
 * family's ring while it walks down. Both share m_origin and m_radii, which doLayoutBranch resets
 * on each run, and the connecting lines are routed once the places are final.
 */
#include "layout/radial_layouter.h"

#include "base/geometry_functions.h"
#include "layout/parent_relation_paths_builder.h"
#include "model/mind_map.h"
#include "model/mind_map_node.h"

#include <QVarLengthArray>

#include <cmath>
#include <utility>
#include <vector>

namespace quorvix {

namespace {

constexpr double maxSiblingMargin = 0.06981317007977318; // 4 degrees
constexpr double hiddenSize = 24;

// After measureNode, measuredSize is not a box: its height is the topic's diameter and its width
// the weight that decides its share of the sector.
double diameterOf(const MindMapNode *n) {
    return n->measuredSize.height();
}
double weightOf(const MindMapNode *n) {
    return n->measuredSize.width();
}

// The factor by which neighbours at these points must move apart to stand 12
// points clear of each other; 0 when none are too close. Coincident neighbours are
// skipped: they can not be pulled apart by widening the ring.
double crowdingFactor(const QPointF *points, const double *diameters, qsizetype count, bool wrap) {
    double f = 0;
    auto test = [&](qsizetype a, qsizetype b) {
        const double d = pointsDistance(points[a], points[b]);
        // Diameters of 40 and 60 need 62 points between centres; at a distance of 50 the factor is
        // 1.24.
        const double need = (diameters[a] + diameters[b]) / 2 + 12;
        if (need > d && d > 0)
            f = qMax(f, need / d);
    };
    for (qsizetype j = 1; j < count; ++j)
        test(j - 1, j);
    if (wrap && count > 1)
        test(count - 1, 0);
    return f;
}

// A topic whose children are yet to be placed, with its ring and the angles of its sector.
struct Sector {
    MindMapNode *node;
    qsizetype level;
    double a0, a1;
};

} // namespace

RadialLayouter::RadialLayouter(MindMap *mindMap) : StrictNodeLayouter(mindMap) {}

// The walks below keep their own stacks: a chain of topics may be deeper than a thread's stack could
// follow by recursion. Each visits the topics in the order a depth-first recursion would.
void RadialLayouter::measureNode(MindMapNode *t, qint64) {
    // `next` is the index of the child to measure next, and `childWeights` the sum over the
    // children already finished.
    struct Pending {
        MindMapNode *node;
        double childWeights;
        qsizetype next;
    };
    std::vector<Pending> stack{{t, 0, 0}};
    while (!stack.empty()) {
        Pending &p = stack.back();
        MindMapNode *node = p.node;
        if (node->isHidden()) {
            // A hidden topic still takes up room, with this size as both weight and diameter, but
            // its children are not measured.
            node->measuredSize = QSizeF(hiddenSize, hiddenSize);
            stack.pop_back();
            continue;
        }
        // Back from a child, whose measured weight can now be added; on the first visit `next` is
        // 0 and there is nothing to add.
        if (p.next > 0)
            p.childWeights += weightOf(node->childAtIndex(p.next - 1));
        if (!node->collapsed() && p.next < node->childCount()) {
            MindMapNode *child = node->childAtIndex(p.next++);
            stack.push_back({child, 0, 0}); // `p` may move
            continue;
        }
        const int border = borderStyleOf(node);
        const QSizeF size = node->size();
        const double diameter = (border == BorderEllipse || border == BorderCircle || border == BorderDiamond)
                                    ? qMax(size.width(), size.height())
                                    : sizeNorm(size);
        // A topic of diameter 50 with three children of weight 30 weighs 90, and a leaf weighs its
        // own diameter. So does a collapsed topic, since its children were skipped.
        node->measuredSize = QSizeF(qMax(diameter, p.childWeights), diameter);
        stack.pop_back();
    }
}

void RadialLayouter::layoutCentralTheme(MindMapNode *node, double, double, bool) {
    doLayoutBranch(node);
}

void RadialLayouter::doLayoutBranch(MindMapNode *root) {
    if (!m_mindMap || !root || root->collapsed() || root->isHidden())
        return;
    // An early return must stay above this line, or the matching endUpdate would be missed.
    m_mindMap->beginUpdate();
    measureNode(root, 0);
    // Has to follow measureNode, which would overwrite the widths. Only the root's own children
    // get equal shares; deeper topics keep their measured weights.
    if (root->layoutDirection() == DirectionEqualAngles)
        for (const MindMapNodePtr &child : root->children())
            child->measuredSize.setWidth(1.0);
    m_origin = root->location();
    m_radii = {0.0};
    const bool compact = root->layoutFlow() == FlowCompact;
    if (!compact) {
        // calculateRadii leaves the step from each ring to the next, and the loop turns steps into
        // distances from the centre: 0, 80, 60 becomes 0, 80, 140.
        calculateRadii(root, 1);
        for (qsizetype i = 1; i < m_radii.size(); ++i)
            m_radii[i] += m_radii[i - 1];
    }
    double a0, a1;
    // A root without a parent spreads two or more children over the full circle. Otherwise the
    // sector is a half circle about the parent's direction angle, or about 0 without a parent,
    // which puts a lone child straight to the right.
    if (!root->parent() && root->childCount() > 1) {
        a0 = -M_PI / 2;
        a1 = 3 * M_PI / 2;
    } else {
        const double a = root->parent() ? getPointsAngle(root->parent()->location(), root->location()) : 0.0;
        a0 = a - M_PI / 2;
        a1 = a + M_PI / 2;
    }
    if (compact) {
        // The level passed here is the ring of the topic's children, whereas layoutNode takes the
        // ring of the topic itself, hence 1 and 0.
        layoutNodeCompact(root, 1, a0, a1);
    } else {
        layoutNode(root, 0, a0, a1);
        checkTangentialOverlap(root, a0, a1);
    }
    ParentRelationPathsBuilder::updateCenterConnectedPaths(root, false);
    m_mindMap->endUpdate();
}

void RadialLayouter::setRadius(qsizetype level, double radius) {
    while (m_radii.size() < level)
        m_radii.append(0.0);
    if (m_radii.size() == level)
        m_radii.append(radius);
    else
        m_radii[level] = radius;
}

// `level` is the ring of the topic's children, so even a leaf adds an entry for the ring beyond
// its own.
void RadialLayouter::calculateRadii(MindMapNode *top, qsizetype topLevel) {
    std::vector<std::pair<MindMapNode *, qsizetype>> stack{{top, topLevel}};
    while (!stack.empty()) {
        const auto [t, level] = stack.back();
        stack.pop_back();
        double gap = 12;
        if (!t->isHidden()) {
            double widestChild = 0;
            if (!t->collapsed())
                for (const MindMapNodePtr &child : t->children())
                    widestChild = qMax(widestChild, diameterOf(child.get()));
            // Half of both diameters plus 24 points of clearance: a topic of 40 whose widest child
            // is 60 asks for a step of 74.
            gap = (widestChild + diameterOf(t)) / 2 + 24;
        }
        // The ring keeps the largest step that a topic on the ring inside it asks for.
        setRadius(level, level < m_radii.size() ? qMax(m_radii.at(level), gap) : gap);
        if (t->collapsed() || t->isHidden())
            continue;
        for (qsizetype i = t->childCount() - 1; i >= 0; --i)
            stack.push_back({t->childAtIndex(i), level + 1});
    }
}

QPointF RadialLayouter::ringPoint(double radius, double alpha) const {
    return m_origin + QPointF(radius * std::cos(alpha), radius * std::sin(alpha));
}

void RadialLayouter::layoutNode(MindMapNode *top, qsizetype topLevel, double minAlpha, double maxAlpha) {
    std::vector<Sector> stack{{top, topLevel, minAlpha, maxAlpha}};
    QVarLengthArray<Sector, 32> children;
    while (!stack.empty()) {
        const Sector s = stack.back();
        stack.pop_back();
        MindMapNode *t = s.node;
        // Level 0 is the root, which stays where it is as the centre of the rings.
        if (s.level > 0)
            t->setLocation(
                ringPoint(s.level < m_radii.size() ? m_radii.at(s.level) : m_radii.last(), (s.a0 + s.a1) / 2));
        if (t->childCount() == 0 || t->collapsed() || t->isHidden())
            continue;
        double total = 0;
        for (const MindMapNodePtr &child : t->children())
            total += weightOf(child.get());
        total = qMax(total, 1.0);
        double margin = 0;
        // Keeps cousins apart by trimming both ends of the sector: 60 degrees lose 3 on each side,
        // while 100 lose only 4 because of the cap.
        if (s.level > 0 && t->parent() && t->parent()->childCount() >= 2)
            margin = qMin(0.05 * (s.a1 - s.a0), maxSiblingMargin);
        const double span = (s.a1 - margin) - (s.a0 + margin);
        double alpha = s.a0 + margin;
        children.clear();
        for (const MindMapNodePtr &child : t->children()) {
            // A span of 90 degrees shared by weights 30 and 60 is cut into 30 and 60 degrees.
            const double part = span * weightOf(child.get()) / total;
            children.append({child.get(), s.level + 1, alpha, alpha + part});
            alpha += part;
        }
        for (qsizetype i = children.size() - 1; i >= 0; --i)
            stack.push_back(children.at(i));
    }
}

void RadialLayouter::collectNodesAtLevel(MindMapNode *t, qsizetype levelToCollect, qsizetype level) {
    if (level == levelToCollect) {
        m_nodesAtLevel.append(t);
        return;
    }
    if (levelToCollect > level && !t->collapsed() && !t->isHidden())
        for (const MindMapNodePtr &child : t->children())
            collectNodesAtLevel(child.get(), levelToCollect, level + 1);
}

void RadialLayouter::checkTangentialOverlap(MindMapNode *root, double a0, double a1) {
    QList<QPointF> points;
    QList<double> diameters;
    // The shown topics of every ring, gathered in one walk: the structure does not
    // change below, only the places (read afresh on every ring).
    QList<QList<MindMapNode *>> rings(m_radii.size());
    {
        QList<QPair<MindMapNode *, qsizetype>> stack{{root, 0}};
        while (!stack.isEmpty()) {
            const auto [t, level] = stack.takeLast();
            if (level < rings.size())
                rings[level].append(t);
            if (level + 1 < rings.size() && !t->collapsed() && !t->isHidden())
                for (qsizetype i = t->childCount() - 1; i >= 0; --i)
                    stack.append({t->childAtIndex(i), level + 1});
        }
    }
    // Works outwards, because widening a ring also moves the rings beyond it, which are then
    // tested at their new places.
    for (qsizetype level = 1; level < m_radii.size(); ++level) {
        m_nodesAtLevel = rings.at(level);
        if (m_nodesAtLevel.size() < 2)
            continue;
        points.clear();
        diameters.clear();
        for (MindMapNode *n : std::as_const(m_nodesAtLevel)) {
            points.append(n->location());
            diameters.append(diameterOf(n));
        }
        const double f = crowdingFactor(points.constData(), diameters.constData(), points.size(), level == 1);
        if (f > 1.05) {
            // The angles stay the same, so distances on the ring grow with its radius. At radius
            // 100 a factor of 1.3 adds 30 to this ring and those outside it, which keeps the steps
            // between them.
            const double grow = (f - 1) * m_radii.at(level);
            for (qsizetype i = level; i < m_radii.size(); ++i)
                m_radii[i] += grow;
            layoutNode(root, 0, a0, a1);
        }
    }
}

void RadialLayouter::layoutNodeCompact(MindMapNode *top, qsizetype topLevel, double minAlpha, double maxAlpha) {
    std::vector<Sector> stack{{top, topLevel, minAlpha, maxAlpha}};
    while (!stack.empty()) {
        const auto [t, level, a0, a1] = stack.back();
        stack.pop_back();
        const qsizetype n = t->childCount();
        if (n == 0 || t->collapsed() || t->isHidden())
            continue;
        double spread = 0, widest = 0, total = 0;
        for (const MindMapNodePtr &child : t->children()) {
            spread += diameterOf(child.get()) + 12;
            widest = qMax(widest, diameterOf(child.get()));
            total += weightOf(child.get());
        }
        total = qMax(total, 1.0);
        // The walk finishes one child's branch before the next, and a branch only sets rings
        // further out, so this entry still holds the radius at which `t` itself was placed.
        const double innerRing = level - 1 < m_radii.size() ? m_radii.at(level - 1) : 0.0;
        const double smallest = innerRing + (widest + diameterOf(t)) / 2 + 24;
        const double range = std::abs(a1 - a0);
        // The radius at which the children's diameters, with 12 points each, fill the arc: a
        // spread of 300 over a half circle gives about 95.
        const double arcRadius = range > 0 ? spread / range : 0.0;
        double margin = 0;
        if (level >= 2 && t->parent() && t->parent()->childCount() >= 2)
            margin = qMin(0.05 * (a1 - a0), maxSiblingMargin);
        double radius = qMax(arcRadius, smallest);

        const double span = (a1 - margin) - (a0 + margin);
        QVarLengthArray<double, 32> from(n), to(n), diameters(n);
        QVarLengthArray<QPointF, 32> points(n);
        double alpha = a0 + margin;
        for (qsizetype i = 0; i < n; ++i) {
            const MindMapNode *child = t->childAtIndex(i);
            from[i] = alpha;
            alpha += span * weightOf(child) / total;
            to[i] = alpha;
            diameters[i] = diameterOf(child);
            points[i] = ringPoint(radius, (from[i] + to[i]) / 2);
        }
        // With two children the closing test would only repeat the same pair.
        const double f = crowdingFactor(points.constData(), diameters.constData(), n, level == 1 && n >= 3);
        if (f > 1.05)
            radius *= f;
        // Must be stored before the children are taken from the stack, as they read it as their
        // inner ring.
        setRadius(level, radius);
        // The children's places depend on nothing their branches set; their rings are sized in the
        // order of the walk.
        for (qsizetype i = 0; i < n; ++i)
            t->childAtIndex(i)->setLocation(ringPoint(radius, (from[i] + to[i]) / 2));
        for (qsizetype i = n - 1; i >= 0; --i)
            stack.push_back({t->childAtIndex(i), level + 1, from[i], to[i]});
    }
}

} // namespace quorvix
