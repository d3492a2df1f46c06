/*
 * Gives the lines between topics their colour, bounds, hit testing, user-shaped path and taper,
 * all worked out from one path and one style per line. Geometry queries read the path and first
 * fill it with a straight line if nothing has written it yet, which needs a topic at both ends.
 * The constructor registers the line as its style's listener, so style changes reach the map as
 * bounds changes. The parent line adds its two ends and its visibility, both read from the topic's
 * current parent.
 */
#include "model/mind_map_relation.h"

#include <cmath>

#include "base/pooled_allocator.h"
#include "model/contained_element.h"
#include "model/mind_map.h"
#include "model/mind_map_node.h"
#include "styles/mind_map_style.h"
#include "styles/relation_style.h"

namespace quorvix {

MindMapRelation::MindMapRelation(MindMap *map, bool crossLink) : CompositeElement(map) {
    std::shared_ptr<RelationStyleBase> parent;
    // The kind comes in as a flag because a virtual call such as elementType() does not reach the
    // derived class from a base constructor. Without a map the style has no parent style.
    if (map)
        parent = crossLink ? std::shared_ptr<RelationStyleBase>(map->style()->crossLinkStyle())
                           : map->style()->parentRelationStyleBase();
    m_style = std::allocate_shared<RelationStyle>(PooledAllocator<RelationStyle>(), parent); // one per topic
    m_style->setListener(this);
}

MindMapRelation::~MindMapRelation() {
    // The style is held by a shared pointer and may outlive the line, so it must not keep pointing
    // at it.
    m_style->setListener(nullptr);
}

// ---- style ------------------------------------------------------------------

void MindMapRelation::styleChanged(ElementStyle *) {
    if (MindMap *map = mindMap())
        map->elementBoundsChanged(this);
}

Color MindMapRelation::strokeColor() const {
    if (const OptionalColor own = m_style->color())
        return *own;
    // This takes the topic's colour-scheme stroke, not its strokeColor(), so a stroke colour
    // customised on the topic does not pass to the line.
    if (MindMapNode *reference = styleReferenceNode())
        return reference->colorSchemeStrokeColor();
    return Color::fromRgb(0.5, 0.5, 0.5);
}

void MindMapRelation::setColor(const Color &color) {
    StyleUpdateBatch batch(m_style.get());
    m_style->setPropCustomized(RelationStyle::ColorBit, true);
    m_style->setColor(color);
}

void MindMapRelation::applyPreset(ElementStyle *preset) {
    if (auto *relationPreset = dynamic_cast<RelationStyle *>(preset))
        m_style->merge(relationPreset);
}

void MindMapRelation::assignToStyle(RelationStyle *target) const {
    if (!target)
        return;
    target->assign(m_style.get());
    if (!m_style->color())
        target->setColor(strokeColor());
}

void MindMapRelation::clearStyleCustomization() {
    // Drops all customisation flags at once; unlike the topic's version, no style sheet is applied
    // again here.
    m_style->setCustomizedProps(0);
}

void MindMapRelation::clearStyleCustomizationAspects(quint64 customizedProps) {
    m_style->setCustomizedProps(m_style->customizedProps() & ~CustomizedProps(customizedProps));
}

// ---- geometry and hit testing -------------------------------------------------

void MindMapRelation::ensureProvisionalPath() const {
    // Both ends are dereferenced unchecked, so callers must first make sure that they exist. A
    // path that already has geometry is left alone, even if the topics have moved since.
    if (m_relationPath.isNull())
        m_relationPath.setStraightLine(sourceNode()->location(), targetNode()->location());
}

QRectF MindMapRelation::bounds() {
    MindMapNode *source = sourceNode();
    MindMapNode *target = targetNode();
    if (source && target) {
        ensureProvisionalPath();
        return m_relationPath.bounds().adjusted(-1, -1, 1, 1);
    }
    // With one end missing, the line borrows the bounds of the remaining topic; location() falls
    // back in the same way.
    if (source)
        return source->bounds();
    if (target)
        return target->bounds();
    return QRectF();
}

QPointF MindMapRelation::location() const {
    MindMapNode *source = sourceNode();
    MindMapNode *target = targetNode();
    if (source && target) {
        ensureProvisionalPath();
        return m_relationPath.getLocationPoint();
    }
    if (source)
        return source->location();
    if (target)
        return target->location();
    return QPointF();
}

bool MindMapRelation::hitTest(const QPointF &point) {
    if (!isVisible())
        return false;
    if (isValid())
        ensureProvisionalPath();
    // The point is tested 1 higher than given, y = 10 as y = 9, whereas performHitTest() uses it
    // unshifted.
    return m_relationPath.hitTest(QPointF(point.x(), point.y() - 1));
}

MindMapElement *MindMapRelation::performHitTest(const QPointF &point) {
    if (!isVisible())
        return nullptr;
    if (ContainedElement *contained = hitTestContainedElements(point))
        return contained;
    if (isValid())
        ensureProvisionalPath(); // not routed yet: the straight line it is drawn as
    return m_relationPath.hitTest(point) ? this : nullptr;
}

QRectF MindMapRelation::unionCustomRelationPath(const QRectF &rect) const {
    return m_relationPath.unionCustomRelationPath(rect);
}

// ---- user-shaped path ---------------------------------------------------------

bool MindMapRelation::allowsCustomPath() const {
    if (elementType() == ElementTypeCrossLink)
        return true;
    // Other lines can be shaped only when their target topic is placed outside the automatic
    // layout; a line without a target cannot.
    MindMapNode *target = targetNode();
    return target && !target->isAutoLayout();
}

void MindMapRelation::setHasCustomPath(bool custom) {
    // An unchanged flag returns early and spares the map a bounds change.
    if (custom == m_hasCustomPath)
        return;
    m_hasCustomPath = custom;
    if (MindMap *map = mindMap())
        map->elementBoundsChanged(this);
}

void MindMapRelation::moveCustomPoint(const QPointF &point) {
    // Set directly rather than through setHasCustomPath(), since the map is told below in any
    // case, once the point has been stored.
    m_hasCustomPath = true;
    if (m_style->relationPathStyle() == PathStraight) {
        // A straight line cannot keep a moved point.
        StyleUpdateBatch batch(m_style.get());
        m_style->setPropCustomized(RelationStyle::PathStyleBit, true);
        m_style->setRelationPathStyle(PathOrtho);
    }
    m_relationPath.moveCustomPoint(point);
    if (MindMap *map = mindMap())
        map->elementBoundsChanged(this);
}

// ---- tapers -------------------------------------------------------------------

bool MindMapRelation::isTapered() const {
    const RelationLineStyle lineStyle = m_style->lineStyle();
    if (lineStyle == PenAutoTapered)
        return true;
    if (lineStyle != PenTapered && lineStyle != PenReverseTapered)
        return false;
    // A taper customised on this line holds whatever the layout; an inherited one still depends on
    // the source topic below.
    if (m_style->isPropCustomized(RelationStyle::LineStyleBit))
        return true;
    MindMapNode *source = sourceNode();
    if (!source || source->parent())
        return true;
    // A line leaving a central theme laid out as a list, top-down or linear is not tapered.
    const int mode = source->layoutMode();
    return mode != LayoutList && mode != LayoutTopDown && mode != LayoutHLinear;
}

void MindMapRelation::updatePathTaper() {
    const double width = m_style->lineWidth();
    const RelationPathStyle pathStyle = m_style->relationPathStyle();
    qint64 taper = 0;
    double leadOut = width;
    if (pathStyle != PathOrtho && pathStyle != PathRounded && isTapered()) {
        const RelationLineStyle lineStyle = m_style->lineStyle();
        // At least 4, and growing with the line: width 1 gives 4, width 3 gives round(5.5) = 6.
        const qint64 n = qMax<qint64>(qint64(std::round(width + 2.5)), 4);
        if (lineStyle == PenTapered) {
            taper = n;
        } else if (lineStyle == PenReverseTapered) {
            // The negative sign marks the reverse direction, and the lead-out widens by n on both
            // sides: width 3 gives taper -6 and lead-out 15.
            taper = -n;
            leadOut = width + 2.0 * double(n);
        } else {
            MindMapNode *source = sourceNode();
            MindMapNode *target = targetNode();
            int level = target ? target->nodeLevel() : 0;
            if (elementType() == ElementTypeCrossLink && source) {
                const int sourceLevel = source->nodeLevel();
                // A cross link counts as at least one level below its source: from level 2 to
                // level 1 it is treated as level 3.
                if (level <= sourceLevel)
                    level = sourceLevel + 1;
            }
            // The automatic taper fades with depth: level 1 adds 6 to the lead-out with taper 3,
            // level 3 adds 2 with taper 1, level 4 adds nothing, and from level 5 there is no
            // taper.
            if (level < 5) {
                leadOut = width + (8 - 2 * level);
                taper = level == 1 ? 3 : 1;
            }
        }
    }
    m_relationPath.taperWidth = taper;
    m_relationPath.leadOutWidth = leadOut;
}

// ---- ParentRelation -------------------------------------------------------------

ParentRelation::ParentRelation(MindMapNode *node)
    : MindMapRelation(node ? node->mindMap() : nullptr, false), m_node(node) {}

MindMapNode *ParentRelation::sourceNode() const {
    // Looked up on each call, so the line follows its topic to a new parent; after detachNode()
    // there is no source.
    return m_node ? m_node->parent() : nullptr;
}

bool ParentRelation::isVisible() const {
    MindMapNode *source = sourceNode();
    // A topic without a parent shows no line, and a collapsed parent hides the lines to its
    // children.
    return source && source->isVisible() && !source->collapsed() && m_node;
}

} // namespace quorvix
