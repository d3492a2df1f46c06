#include "model/mind_map_relation.h"

#include "model/contained_element.h"
#include "model/mind_map.h"
#include "model/mind_map_node.h"
#include "styles/mind_map_style.h"
#include "styles/relation_style.h"

namespace quorvix {

MindMapRelation::MindMapRelation(MindMap *map, bool crossLink) : CompositeElement(map) {
    std::shared_ptr<RelationStyleBase> parent;
    if (map)
        parent = crossLink ? std::shared_ptr<RelationStyleBase>(map->style()->crossLinkStyle())
                           : map->style()->parentRelationStyleBase();
    m_style = std::make_shared<RelationStyle>(parent);
    m_style->setListener(this);
}

MindMapRelation::~MindMapRelation() {
    m_style->setListener(nullptr);
}

void MindMapRelation::styleChanged(ElementStyle *) {
    if (MindMap *map = mindMap())
        map->elementBoundsChanged(this);
}

Color MindMapRelation::strokeColor() const {
    if (const OptionalColor own = m_style->color())
        return *own;
    if (MindMapNode *reference = styleReferenceNode())
        return reference->colorSchemeStrokeColor();
    return Color::fromRgb(0.5, 0.5, 0.5);
}

QRectF MindMapRelation::bounds() {
    MindMapNode *source = sourceNode();
    MindMapNode *target = targetNode();
    if (source && target) {
        const QPointF a = source->location(), b = target->location();
        return QRectF(QPointF(qMin(a.x(), b.x()), qMin(a.y(), b.y())),
                      QPointF(qMax(a.x(), b.x()), qMax(a.y(), b.y())))
            .adjusted(-1, -1, 1, 1);
    }
    if (source)
        return source->bounds();
    if (target)
        return target->bounds();
    return QRectF();
}

QPointF MindMapRelation::location() const {
    MindMapNode *source = sourceNode();
    MindMapNode *target = targetNode();
    if (source && target)
        return (source->location() + target->location()) / 2;
    if (source)
        return source->location();
    if (target)
        return target->location();
    return QPointF();
}

bool MindMapRelation::hitTest(const QPointF &point) {
    MindMapNode *source = sourceNode();
    MindMapNode *target = targetNode();
    if (!source || !target)
        return false;
    // Distance to the straight line between the two topics, 4 points of slack.
    const QPointF a = source->location(), b = target->location();
    const QPointF ab = b - a;
    const double length2 = QPointF::dotProduct(ab, ab);
    double t = length2 > 0 ? QPointF::dotProduct(point - a, ab) / length2 : 0;
    t = qBound(0.0, t, 1.0);
    const QPointF d = point - (a + t * ab);
    return QPointF::dotProduct(d, d) <= 16.0;
}

MindMapElement *MindMapRelation::performHitTest(const QPointF &point) {
    if (!isVisible())
        return nullptr;
    if (ContainedElement *contained = hitTestContainedElements(point))
        return contained;
    return hitTest(point) ? this : nullptr;
}

void MindMapRelation::setHasCustomPath(bool custom) {
    if (custom == m_hasCustomPath)
        return;
    m_hasCustomPath = custom;
    if (MindMap *map = mindMap())
        map->elementBoundsChanged(this);
}

ParentRelation::ParentRelation(MindMapNode *node)
    : MindMapRelation(node ? node->mindMap() : nullptr, false), m_node(node) {}

MindMapNode *ParentRelation::sourceNode() const {
    return m_node ? m_node->parent() : nullptr;
}

bool ParentRelation::isVisible() const {
    MindMapNode *source = sourceNode();
    return source && source->isVisible() && !source->collapsed() && m_node;
}

} // namespace quorvix
