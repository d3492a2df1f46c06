/*
 * Keeps a list of member topics and works out the shape that surrounds those currently in view.
 * Changes of membership through includeNode() and excludeNode(), and changes of style, are
 * reported to the map with elementBoundsChanged(). updateBounds() then derives m_visible, m_bounds
 * and, for the hull styles, m_hull. Hit testing reads only these results and the style, so it is
 * right only after updateBounds() has run. Members are plain pointers, so a deleted topic must be
 * taken out through nodeDeleted() or nodesDeleted().
 */
#include "model/node_group.h"

#include <cmath>

#include "base/geometry_functions.h"
#include "base/graham_scan.h"
#include "base/map_hull.h"
#include "model/contained_element.h"
#include "model/mind_map.h"
#include "model/mind_map_node.h"
#include "model/mind_map_relation.h"
#include "styles/node_group_style.h"
#include "styles/qm_color_scheme.h"

namespace quorvix {

namespace {

// tan(30 degrees): the slope of the diamond's sides.
constexpr double kDiamondSlope = 0.5773502588272095;
constexpr double kEllipseWidth = 1.3, kEllipseHeight = 1.41;
constexpr double kCloudWidth = 1.3357664233576643, kCloudHeight = 1.4857142857142858;
constexpr double kRoundRectMargin = 7.0;

} // namespace

NodeGroup::NodeGroup(MindMap *map) : MindMapElement(map), m_style(std::make_shared<NodeGroupStyle>()) {
    m_style->setListener(this);
}

// The style is held by a shared pointer and may outlive the group, so it must not keep a listener
// that is gone.
NodeGroup::~NodeGroup() {
    m_style->setListener(nullptr);
}

QPointF NodeGroup::location() const {
    return rectCenter(m_bounds);
}

// ---- members ------------------------------------------------------------------

bool NodeGroup::containsNode(const MindMapNode *node) const {
    // The cast only matches the list's element type; the topic is not changed.
    return node && m_nodes.contains(const_cast<MindMapNode *>(node));
}

bool NodeGroup::containsAnyOfNodes(const QList<MindMapNode *> &nodes) const {
    for (const MindMapNode *node : nodes)
        if (containsNode(node))
            return true;
    return false;
}

// A null or already present topic returns early, so the map is notified only when the membership
// really changes.
void NodeGroup::includeNode(MindMapNode *node) {
    if (!node || containsNode(node))
        return;
    m_nodes.append(node);
    if (MindMap *map = mindMap())
        map->elementBoundsChanged(this);
}

void NodeGroup::excludeNode(MindMapNode *node) {
    if (!containsNode(node))
        return;
    m_nodes.removeAll(node);
    if (MindMap *map = mindMap())
        map->elementBoundsChanged(this);
}

// Unlike includeNode(), this does not notify the map, so the bounds stay as they were until they
// are next updated.
void NodeGroup::addNodes(const QList<MindMapNode *> &nodes) {
    // A topic is a member once: a second entry would survive its exclusion.
    for (MindMapNode *node : nodes)
        if (node && !m_nodes.contains(node))
            m_nodes.append(node);
}

void NodeGroup::nodeDeleted(MindMapNode *node) {
    m_nodes.removeAll(node);
}

// Takes out a whole set in one pass, comparing addresses only and never looking into the removed
// topics.
void NodeGroup::nodesDeleted(const QSet<const MindMapElement *> &removed) {
    m_nodes.removeIf([&removed](MindMapNode *node) { return removed.contains(node); });
}

// A hidden topic still counts while its parent is visible and unfolded, as the end of its parent
// line then marks its place. A topic inside a folded branch does not count.
bool NodeGroup::isNodeIncluded(const MindMapNode *node) const {
    if (!node)
        return false;
    if (node->isVisible())
        return true;
    const MindMapNode *parent = node->parent();
    return node->isHidden() && parent && parent->isVisible() && !parent->collapsed();
}

// ---- geometry -------------------------------------------------------------------

QRectF NodeGroup::memberRect(MindMapNode *node) const {
    // Call this only for topics isNodeIncluded() accepts, which ensures that an invisible one has
    // a parent. The size is 1 by 1 because QRectF::united() ignores a rectangle of zero width and
    // height.
    if (!node->isVisible())
        return QRectF(node->parentRelation()->relationPath().endPoint(), QSizeF(1, 1));
    return node->unionContainedElementBounds(node->bounds());
}

void NodeGroup::updateBounds() {
    m_visible = false;
    m_bounds = QRectF();
    for (MindMapNode *node : std::as_const(m_nodes)) {
        if (!isNodeIncluded(node))
            continue;
        const QRectF r = memberRect(node);
        // m_visible also marks whether a first rectangle has been taken; that one is used as it
        // is.
        m_bounds = m_visible ? m_bounds.united(r) : r;
        m_visible = true;
    }
    if (!m_visible)
        return;
    const double padding = double(m_style->padding());
    m_bounds.adjust(-padding, -padding, padding, padding);
    m_hull.reset();
    // Measured after the padding and before the shape grows, so the factors below apply to the
    // padded box.
    const double w = m_bounds.width(), h = m_bounds.height();
    switch (m_style->borderStyle()) {
    case GroupRoundRect:
        m_bounds.adjust(-kRoundRectMargin, -kRoundRectMargin, kRoundRectMargin, kRoundRectMargin);
        break;
    case GroupEllipse:
        m_bounds = rectCenterResize(m_bounds, QSizeF(w * kEllipseWidth, h * kEllipseHeight));
        break;
    case GroupCircle: {
        // The diameter is the box's diagonal, so the corners lie on the circle: 30 by 40 gives 50.
        const double side = std::sqrt(w * w + h * h);
        m_bounds = rectCenterResize(m_bounds, QSizeF(side, side));
        break;
    }
    case GroupDiamond: {
        // The smallest diamond of this slope whose sides touch the box's corners: 100 by 50 gives
        // about 186.6 by 107.7.
        const double width = h / kDiamondSlope + w;
        m_bounds = rectCenterResize(m_bounds, QSizeF(width, width * kDiamondSlope));
        break;
    }
    case GroupCloud:
        m_bounds = rectCenterResize(m_bounds, QSizeF(w * kCloudWidth, h * kCloudHeight));
        break;
    case GroupHull:
    case GroupCloudHull:
        buildHull();
        break;
    // Other styles, such as the plain rectangle, keep the padded box.
    default:
        break;
    }
}

void NodeGroup::buildHull() {
    m_hull = std::make_unique<MapHull>();
    GrahamScan scan;
    const double padding = double(m_style->padding());
    scan.setPadding(padding);
    auto addContained = [&scan](const CompositeElement *container) {
        for (const ContainedElementPtr &element : container->containedElements())
            scan.addInputRect(element->bounds());
    };
    for (MindMapNode *node : std::as_const(m_nodes)) {
        if (!isNodeIncluded(node))
            continue;
        if (!node->isVisible()) {
            // The end of the parent line, as it is.
            scan.setPadding(0);
            scan.addInputPoint(node->parentRelation()->relationPath().endPoint());
            scan.setPadding(padding);
        } else {
            scan.addInputRect(node->bounds());
            addContained(node);
        }
        // Elements on the parent line belong to the outline only if both of its ends are members.
        // A central theme has a null parent, which containsNode() rejects, so its parent line is
        // never touched.
        if (containsNode(node->parent()))
            addContained(node->parentRelation());
    }
    m_hull->copyPoints(scan.calcHull());
}

MindMapElement *NodeGroup::performHitTest(const QPointF &point) {
    if (!m_visible)
        return nullptr;
    QRectF r = m_bounds;
    if (m_style->isBorderVisible()) {
        // The stroke is centred on the edge, so half its width lies outside the bounds and should
        // still be hit.
        const double half = m_style->borderWidth() / 2;
        r.adjust(-half, -half, half, half);
    }
    bool hit = false;
    switch (m_style->borderStyle()) {
    case GroupRoundRect:
    case GroupRectangle:
    case GroupCloud:
        hit = pointInRect(point, r);
        break;
    case GroupEllipse:
    case GroupCircle:
        hit = ellipseHitTest(point, r);
        break;
    case GroupDiamond:
        hit = pointInRect(point, r) && diamondHitTest(point, r);
        break;
    case GroupHull:
    case GroupCloudHull:
        // The rectangle test comes first as a cheap way to rule out distant points before the hull
        // is searched.
        hit = pointInRect(point, r) && m_hull && m_hull->hitTest(point);
        break;
    default:
        return nullptr;
    }
    return hit ? this : nullptr;
}

bool NodeGroup::hitTest(const QPointF &point) {
    return performHitTest(point) == this;
}

// ---- style ----------------------------------------------------------------------

void NodeGroup::setColor(const Color &color) {
    StyleUpdateBatch batch(m_style.get());
    m_style->setFillColor(color);
    m_style->setStrokeColor(QmColorScheme::getReducedLuminanceStrokeColor(color));
}

void NodeGroup::applyPreset(ElementStyle *preset) {
    // A null preset or one for another kind of element fails the cast and leaves the style alone.
    if (auto *groupPreset = dynamic_cast<NodeGroupStyle *>(preset))
        m_style->assign(groupPreset);
}

// Padding and border style feed into updateBounds(), so a style change is reported just like a
// change of members.
void NodeGroup::styleChanged(ElementStyle *) {
    if (MindMap *map = mindMap())
        map->elementBoundsChanged(this);
}

} // namespace quorvix
