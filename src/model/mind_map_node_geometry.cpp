// Topic geometry: where the text, adornments, picture and date line sit inside
// the topic, the collapse and unhide markers, and what lies under a point.
#include "base/geometry_functions.h"
#include "base/node_shapes.h"
#include "model/contained_element.h"
#include "model/mind_map.h"
#include "model/mind_map_node.h"
#include "model/mind_map_relation.h"
#include "model/node_icon.h"
#include "styles/node_style.h"

namespace quorvix {

namespace {

// Works out positions inside a topic from m_location, which is its centre, and from sizes measured
// beforehand, so those sizes must be current when these methods are called. textBounds places the
// text first; the number, checkbox, icon, link and voice memo are then measured outward from that
// rectangle. The picture and the date line instead work from the topic's centre, so the row
// heights and gaps must agree across the three calculations. The hit tests reuse the same
// rectangles, which ties what can be clicked to this layout.
constexpr double cRowGap = 4;
// The literals 23 and 11.5 further down depend on this: 16 plus a gap of 7 is the room a checkbox
// takes, and half of that is the text's shift. Change them together.
constexpr double cCheckboxSide = 16;
// With a gap of 5 the memo takes 21, and textBounds shifts the text by half of that, 10.5.
constexpr double cVoiceMemoSide = 16;
constexpr double cMarkerSide = 16;

// One flag for all topics, not one per topic or map; collapseMarkerDirection reads it on each
// call.
bool topicHasCollapseHideToolsFlag = false;

// The topic whose layout mode decides the flow: the topic itself or its
// nearest ancestor with a mode; nullptr when none has one.
const MindMapNode *layoutFlowOwner(const MindMapNode *node) {
    for (const MindMapNode *n = node; n; n = n->parent())
        if (n->layoutMode() != LayoutFree)
            return n;
    return nullptr;
}

// An explicit flow on the owner wins. Otherwise the owner's side of its own parent decides: left
// of the parent reads right to left, while equal x or no parent reads left to right.
bool isListLayoutLeftToRight(const MindMapNode *node) {
    const MindMapNode *owner = layoutFlowOwner(node);
    if (!owner)
        return true;
    if (owner->layoutFlow() == FlowLtr)
        return true;
    if (owner->layoutFlow() == FlowRtl)
        return false;
    return !owner->parent() || !(owner->location().x() < owner->parent()->location().x());
}

// Unlike the list case, position plays no part: any flow other than FlowRtl counts as left to
// right.
bool isTopDownLayoutLeftToRight(const MindMapNode *node) {
    const MindMapNode *owner = layoutFlowOwner(node);
    return !owner || owner->layoutFlow() != FlowRtl;
}

QRectF squareAround(QPointF centre, double side) {
    return QRectF(centre.x() - side / 2, centre.y() - side / 2, side, side);
}

} // namespace

bool MindMapNode::topicHasCollapseHideTools() {
    return topicHasCollapseHideToolsFlag;
}

void MindMapNode::setTopicHasCollapseHideTools(bool shown) {
    topicHasCollapseHideToolsFlag = shown;
}

// ---- boxes ----------------------------------------------------------------

QRectF MindMapNode::bounds() {
    // The location is the centre, not the corner: a topic at (100, 50) sized 80 x 20 yields x 60,
    // y 40.
    return QRectF(m_location.x() - m_size.width() / 2, m_location.y() - m_size.height() / 2, m_size.width(),
                  m_size.height());
}

// Each adornment moves the text by half the room it takes, right for those on the left and left
// for those on the right, which keeps the whole row centred. Text 100 wide at centre x 0 with a
// checkbox starts at -38.5 and ends at 61.5; the checkbox starts at -61.5, so both sides match.
QRectF MindMapNode::textBounds() const {
    double x = m_location.x() - m_textSize.width() / 2;
    double y = m_location.y() - m_textSize.height() / 2;
    MindMap *map = mindMap();
    if (showCheckbox())
        x += 11.5;
    if (map && map->autoNumberStyle() == AutoNumberInside && m_autoNumberIconSize.width() > 0)
        x += (m_autoNumberIconSize.width() + 5) / 2;
    if (m_icon)
        x += (m_icon->size().width() + 5) / 2;
    if (m_diagramLink)
        x -= (diagramLinkIconSize().width() + 5) / 2;
    if (hasVoiceMemo())
        x -= 10.5;
    if (m_embeddedImage) {
        y += m_embeddedImage->size().height() / 2;
        // Half of cRowGap. With the text collapsed there is no row below the picture to keep apart
        // from it.
        if (!isTextCollapsed())
            y += 2;
    }
    if (hasDate())
        y -= (m_dateTextSize.height() + cRowGap) / 2;
    return QRectF(x, y, m_textSize.width(), m_textSize.height());
}

QPointF MindMapNode::autoNumberIconOrigin() const {
    const QRectF text = textBounds();
    return QPointF(text.x() - (m_autoNumberIconSize.width() + 5),
                   text.center().y() - m_autoNumberIconSize.height() / 2);
}

// A negative lineWidth means use the topic's own border width, or 1 when the style has no border.
// Half the line width is added below the shape because a stroke straddles its outline: a bottom of
// 40 and a width of 2 put the badge at 42.
QRectF MindMapNode::belowAutoNumberBadgeRect(double lineWidth) {
    const NodeBorderStyle style = m_style ? m_style->borderStyle() : BorderRoundRect;
    const double w = lineWidth >= 0 ? lineWidth : (style == BorderNone ? 1.0 : borderWidth());
    const QRectF b = bounds();
    const QRectF shape = nodeBorderShapeRect(b, style, w);
    return QRectF(b.x() + 8, shape.bottom() + w / 2 + 1, m_autoNumberIconSize.width() + 6,
                  m_autoNumberIconSize.height());
}

// From the left the row reads icon, checkbox, number, text, so an inside number pushes the
// checkbox further out. The conditions here must match those in textBounds, or the adornments
// drift from the room left for them.
QPointF MindMapNode::checkboxOrigin() const {
    const QRectF text = textBounds();
    double x = text.x() - 23;
    MindMap *map = mindMap();
    if (map && map->autoNumberStyle() == AutoNumberInside && m_autoNumberIconSize.width() > 0)
        x -= m_autoNumberIconSize.width() + 5;
    return QPointF(x, text.center().y() - cCheckboxSide / 2);
}

QPointF MindMapNode::iconOrigin() const {
    const QRectF text = textBounds();
    double x = text.x();
    MindMap *map = mindMap();
    if (map && map->autoNumberStyle() == AutoNumberInside && m_autoNumberIconSize.width() > 0)
        x -= m_autoNumberIconSize.width() + 5;
    if (showCheckbox())
        x -= 23;
    const QSizeF icon = m_icon ? m_icon->size() : QSizeF(0, 0);
    // The icon is outermost on the left, so its own width comes off after the number and the
    // checkbox.
    x -= icon.width() + 5;
    return QPointF(x, text.center().y() - icon.height() / 2);
}

QPointF MindMapNode::diagramLinkOrigin() const {
    const QRectF text = textBounds();
    return QPointF(text.right() + 5, text.center().y() - diagramLinkIconSize().height() / 2);
}

QPointF MindMapNode::voiceMemoOrigin() const {
    const QRectF text = textBounds();
    double x = text.right() + 5;
    // The link sits next to the text, and the memo moves out past it when there is one.
    if (m_diagramLink)
        x += diagramLinkIconSize().width() + 5;
    return QPointF(x, text.center().y() - cVoiceMemoSide / 2);
}

QPointF MindMapNode::embeddedImageOrigin() const {
    if (!m_embeddedImage)
        return textOrigin();
    const QSizeF picture = m_embeddedImage->size();
    // Picture, text and date form one column centred on the topic. Heights 60, 20 and 12 with two
    // gaps of 4 make 100, so the picture starts 50 above the centre, the text 14 below it and the
    // date 38 below it.
    double stack = picture.height();
    const double textRow = calculateTextContentSize().height();
    if (!isTextCollapsed() && textRow > 0)
        stack += textRow + cRowGap;
    if (hasDate())
        stack += m_dateTextSize.height() + cRowGap;
    return QPointF(m_location.x() - picture.width() / 2, m_location.y() - stack / 2);
}

QRectF MindMapNode::embeddedImageBounds() const {
    if (!m_embeddedImage)
        return QRectF();
    return QRectF(embeddedImageOrigin(), m_embeddedImage->size());
}

QPointF MindMapNode::dateTextOrigin() const {
    // Starts centred and moves down by half of each row above it plus half its gap. An empty text
    // row adds no gap.
    double y = m_location.y() - m_dateTextSize.height() / 2;
    const double textRow = calculateTextContentSize().height();
    if (textRow > 0)
        y += (textRow + cRowGap) / 2;
    if (m_embeddedImage)
        y += (m_embeddedImage->size().height() + cRowGap) / 2;
    return QPointF(m_location.x() - m_dateTextSize.width() / 2, y);
}

QRectF MindMapNode::dateTextBounds() const {
    return QRectF(dateTextOrigin(), m_dateTextSize);
}

QRectF MindMapNode::boundsIncludingContainedElements() {
    return unionContainedElementBounds(bounds());
}

void MindMapNode::assignDefaultLocation(ContainedElement *element) {
    if (!element)
        return;
    // Centred above the topic with a gap of 5.
    const double height = element->bounds().height();
    // The offset is between centres: an element 20 high over a topic 40 high gets -35, so it ends
    // 25 above the centre, 5 clear of the topic's top edge.
    element->setRelLocation(QPointF(0, -((height + m_size.height()) / 2 + 5)));
}

// ---- markers --------------------------------------------------------------

int MindMapNode::collapseMarkerDirection() const {
    int direction;
    switch (effectiveLayoutMode()) {
    case LayoutStrictVertical:
        direction = 1;
        break;
    case LayoutList:
        direction = isListLayoutLeftToRight(this) ? 1 : -1;
        break;
    case LayoutTopDown:
    case LayoutHLinear:
        direction = isTopDownLayoutLeftToRight(this) ? 1 : -1;
        break;
    default:
        // A parent to the right gives -1. Since the marker goes on the side opposite the
        // direction, it then lies on the side facing the parent.
        direction = m_parent && m_parent->m_location.x() > m_location.x() ? -1 : 1;
        break;
    }
    // The flag moves the marker to the other side of the topic in every layout mode.
    return topicHasCollapseHideToolsFlag ? -direction : direction;
}

QRectF MindMapNode::getCollapseMarkerBounds() const {
    // The extra 8 is half of cMarkerSide, so the marker touches the topic's edge from outside.
    // Width 100 at x 0 with direction 1 centres it at -58, covering -66 to -50.
    const double dx = collapseMarkerDirection() * (m_size.width() / 2 + 8);
    return squareAround(QPointF(m_location.x() - dx, m_location.y()), cMarkerSide);
}

QRectF MindMapNode::getUnhideMarkerBounds() const {
    // The marker is placed by the relation to the parent, so m_parentRelation must be set; the
    // topic's own location is not used.
    return squareAround(m_parentRelation->relationPath().endPoint(), cMarkerSide);
}

// ---- hit tests ------------------------------------------------------------

bool MindMapNode::hitTest(const QPointF &point) {
    if (!m_visible)
        return false;
    const QRectF box = bounds();
    if (pointInRect(point, box)) {
        // A point in a corner of the box but outside the ellipse or diamond is not yet a miss: it
        // falls through to the badge test below.
        switch (m_style->borderStyle()) {
        case BorderEllipse:
        case BorderCircle:
            if (ellipseHitTest(point, box))
                return true;
            break;
        case BorderDiamond:
            if (diamondHitTest(point, box))
                return true;
            break;
        default:
            return true;
        }
    }
    MindMap *map = mindMap();
    if (map && map->autoNumberStyle() == AutoNumberBelow && pointInRect(point, belowAutoNumberIcon))
        return hasAutoNumberPath();
    return false;
}

MindMapElement *MindMapNode::performHitTest(const QPointF &point, MindMapElement *excluded,
                                            bool includeContainedElements) {
    // Children from the last to the first, each branch before its own topic;
    // an explicit stack keeps deep branches off the call stack.
    struct Frame {
        MindMapNode *node;
        qsizetype next; // the next child to ask, counting down
    };
    if (!m_visible)
        return nullptr;
    // Where the painter measured the branches for the map as it is, a branch whose extent (its
    // topics, their free texts and pictures, its lines) misses the point holds no hit. A badge
    // below the topics lies outside the topics' bounds.
    MindMap *map = mindMap();
    // Extents measured for an older geometry could rule out a branch that has since moved under
    // the point, so they count only while both generations agree.
    const bool extentsCurrent = map && map->paintExtentsGeneration() == map->geometryGeneration() &&
                                map->autoNumberStyle() != AutoNumberBelow;
    const auto misses = [&](const MindMapNode *node) {
        const QRectF &extent = node->m_branchPaintBounds;
        // A null extent says nothing about the branch, so it is searched rather than skipped.
        return extentsCurrent && !extent.isNull() && !extent.contains(point);
    };
    if (misses(this))
        return nullptr;
    QList<Frame> stack{{this, m_children.size() - 1}};
    while (!stack.isEmpty()) {
        Frame &top = stack.last();
        if (top.next >= 0) {
            // The counter must drop before the append below, which may reallocate the stack and
            // leave top dangling. An invisible child is not pushed, so its whole branch is
            // skipped.
            MindMapNode *child = top.node->m_children.at(top.next--).get();
            if (child->m_visible && !misses(child))
                stack.append({child, child->m_children.size() - 1});
            continue;
        }
        MindMapNode *node = top.node;
        stack.removeLast();
        // Only this topic is passed over; its descendants have already been asked.
        if (node == excluded)
            continue;
        // Contained elements are asked before their topic, so they win where the two overlap.
        if (includeContainedElements)
            if (ContainedElement *hit = node->hitTestContainedElements(point))
                return hit;
        if (node->hitTest(point))
            return node;
    }
    return nullptr;
}

NodeHitTestInfo MindMapNode::getHitTestInfo(const QPointF &point) {
    // Uses the plain box, whatever the border shape, and does not look at visibility. Parts are
    // then tried in order and the first match wins; a point on none of them gives NodeHitOther.
    if (!pointInRect(point, bounds()))
        return NodeHitNone;
    if (showCheckbox() && pointInRect(point, QRectF(checkboxOrigin(), QSizeF(cCheckboxSide, cCheckboxSide))))
        return NodeHitCheckbox;
    if (m_icon && pointInRect(point, QRectF(iconOrigin(), m_icon->size())))
        return NodeHitIcon;
    if (m_diagramLink) {
        const QSizeF margins = diagramLinkIconMargins();
        const QRectF link =
            insetRect(QRectF(diagramLinkOrigin(), diagramLinkIconSize()), margins.width(), margins.height());
        if (pointInRect(point, link))
            return NodeHitHyperlink;
    }
    if (hasVoiceMemo() &&
        pointInRect(point, QRectF(voiceMemoOrigin(), QSizeF(cVoiceMemoSide, cVoiceMemoSide))))
        return NodeHitVoiceMemo;
    if (m_embeddedImage && pointInRect(point, embeddedImageBounds()))
        return NodeHitEmbeddedImage;
    if (hasDate()) {
        const QRectF date = dateTextBounds();
        // The leftmost square of the date line, as wide as the line is high, counts as the
        // calendar icon: with x 100 and height 14, points left of 114 hit it.
        if (pointInRect(point, date))
            return point.x() < date.x() + date.height() ? NodeHitCalendarIcon : NodeHitDateText;
    }
    return NodeHitOther;
}

MindMapNode *MindMapNode::performMarkerHitTest(const QPointF &point) {
    // Depth first, children from the last to the first; only expanded visible
    // topics are entered, and they do not test a marker of their own.
    QList<MindMapNode *> stack{this};
    while (!stack.isEmpty()) {
        MindMapNode *node = stack.takeLast();
        if (node->m_visible && !node->m_collapsed) {
            for (const MindMapNodePtr &child : std::as_const(node->m_children))
                stack.append(child.get());
        } else if (node->m_visible) {
            // Collapsed visible topics test the collapse marker and hidden ones the unhide marker.
            // Neither has its children entered, and a selected topic or relation is passed over.
            if (!node->isSelected() && pointInRect(point, node->getCollapseMarkerBounds()))
                return node;
        } else if (!node->m_parentRelation->isSelected() &&
                   pointInRect(point, node->getUnhideMarkerBounds())) {
            return node;
        }
    }
    return nullptr;
}

// ---- sets of topics -------------------------------------------------------

void MindMapNode::translateMindMapNodes(const QList<MindMapNode *> &nodes, double dx, double dy) {
    // Null entries are skipped, but a topic listed twice gets the offset twice.
    for (MindMapNode *node : nodes)
        if (node)
            node->setLocation(node->location() + QPointF(dx, dy));
}

QRectF MindMapNode::boundsOfMindMapNodes(const QList<MindMapNodePtr> &nodes, bool includeHidden,
                                         bool includeRelations) {
    // An empty rectangle contributes nothing to the union.
    QRectF result;
    auto unite = [&result](const QRectF &r) {
        if (!r.isEmpty())
            result = result.isEmpty() ? r : result.united(r);
    };
    for (const MindMapNodePtr &node : nodes) {
        // Skipping a hidden topic also leaves out its relation's elements and path.
        if (!includeHidden && !node->isVisible())
            continue;
        unite(node->boundsIncludingContainedElements());
        if (includeRelations) {
            ParentRelation *relation = node->parentRelation();
            unite(relation->unionContainedElementBounds(QRectF()));
            // The custom path only extends an existing rectangle, so it has to come after the
            // topic and the relation's elements have been united.
            if (relation->hasCustomPath() && !result.isEmpty())
                result = relation->relationPath().unionCustomRelationPath(result);
        }
    }
    return result;
}

} // namespace quorvix
