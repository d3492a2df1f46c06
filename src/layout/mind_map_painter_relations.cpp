// The lines pass: parent lines, cross links, top-down connectors, arrowheads and
// anchor lines.
#include <algorithm>
#include <cmath>

#include "layout/branch_paint_extents.h"
#include "layout/drawing_helpers.h"
#include "base/geometry_functions.h"
#include "layout/line_paint_params.h"
#include "layout/mind_map_paint_selection.h"
#include "layout/mind_map_painter.h"
#include "model/cross_link.h"
#include "model/mind_map.h"
#include "model/mind_map_node.h"
#include "model/mind_map_relation.h"
#include "model/mind_map_text.h"
#include "styles/mind_map_style.h"
#include "styles/relation_style.h"
#include "styles/style_sheet.h"
#include "styles/text_style.h"

namespace quorvix {

// Draws the lines in layers: hierarchy cross links first, then the parent lines, then the
// remaining cross links. Elements contained by lines follow only after every line pass, so a line
// painted later cannot run across them. Changing the order of the loops changes what covers what.
// The roots and cross links come from m_selection, and a culled root drops its whole branch from
// both tree walks.
void MindMapPainter::paintRelations() {
    const std::shared_ptr<StyleSheet> &sheet = m_mindMap->styleSheet();
    const RelationLineStyle sheetStyle = sheet ? sheet->lineStyle() : PenSolidThick;
    // Only a low-resolution thumbnail forces a style, the thin solid one. A high-resolution
    // thumbnail and normal painting both leave the flag off and carry the sheet's style, or
    // PenSolidThick when there is no sheet.
    if (m_thumbnailPainting) {
        m_useForcedLineStyle = !m_highResThumbnail;
        m_forcedLineStyle = m_highResThumbnail ? sheetStyle : PenSolidThin;
    } else {
        m_useForcedLineStyle = false;
        m_forcedLineStyle = sheetStyle;
    }
    for (CrossLink *link : m_selection->crossLinks())
        if (link->asHierarchy())
            paintRelation(link);
    for (MindMapNode *root : m_selection->roots())
        if (!branchCulled(root))
            paintParentRelations(root);
    for (CrossLink *link : m_selection->crossLinks())
        if (!link->asHierarchy())
            paintRelation(link);
    for (MindMapNode *root : m_selection->roots())
        if (!branchCulled(root))
            paintElementsContainedByParentRelations(root);
    for (CrossLink *link : m_selection->crossLinks())
        if (link->hasContainedElements())
            paintContainedElements(link);
    // Editing aids come last so that they lie above the lines and their contained elements.
    if (m_designing) {
        if (m_showAnchors)
            paintAnchorRelations();
        paintNodeToolRelations();
        paintGuideLines();
    }
}

// Paints one line in a fixed order: selection halo, the line itself, the lead-out of a tapered
// line, then the arrowheads. Hidden, suppressed and clipped lines return before m_linePaintParams
// is touched. That object is shared with the top-down connector, so its style has to be set again
// for each line.
void MindMapPainter::paintRelation(MindMapRelation *relation) {
    if (!relation->isVisible())
        return;
    // A search dims every line, while auto focus dims only those outside the focus. With
    // m_suppressDimmed such lines are left out instead of painted faintly.
    const bool dimmed = m_searching || (m_autoFocus && !relation->isAutoFocused());
    if (dimmed && m_suppressDimmed)
        return;
    RelationPath &path = relation->relationPath();
    if (m_useClipRect && !BranchPaintExtents::relationTestRect(relation).intersects(m_clipRect))
        return;
    RelationStyle *style = relation->style();
    m_linePaintParams->setStyle(style, relation->styleReferenceNode(), dimmed, path.leadOutWidth);
    // A larger flatness means a coarser curve. Simplified lines while designing use 2.0 whatever
    // the style asks for.
    double flatness = m_linePaintParams->useFlatten() ? 2.0 : 0.9;
    if (m_designing && m_simplifyLines)
        flatness = 2.0;
    QPainterPath line;
    path.applyToPath(line, flatness);
    const double width = m_linePaintParams->lineWidth();
    if (m_designing && relation->isSelected()) {
        StrokeParams halo;
        halo.color = m_lineSelectionColor.toQColor();
        halo.width = std::max(width + 6, 12.0);
        strokePath(m_painter, line, halo);
    }
    MindMapNode *target = relation->targetNode();
    const bool tapered = relation->isTapered();
    const bool leadOut = path.hasLeadOut && target && !target->isHidden();
    // An untapered line simply continues to the lead-out point within the same stroke. A tapered
    // one must not be extended here, because its lead-out has a constant width and is stroked
    // separately below, starting from the path's current position.
    if (!tapered && leadOut)
        line.lineTo(path.leadOutPoint);
    if (relation->elementType() == ElementTypeCrossLink &&
        !static_cast<CrossLink *>(relation)->asHierarchy()) {
        // Round caps are limited to the two solid styles of cross links that do not act as
        // hierarchy. This has to come after setStyle, which supplies the line style read here.
        const RelationLineStyle ls = m_linePaintParams->lineStyle();
        if (ls == PenSolidThick || ls == PenSolidThin)
            m_linePaintParams->setRoundCaps(true);
    }
    m_linePaintParams->strokePath(line, path.pathShouldBeFilled());
    if (tapered && leadOut && target->isVisible()) {
        QPainterPath tail;
        tail.moveTo(line.currentPosition());
        tail.lineTo(path.leadOutPoint);
        StrokeParams params;
        params.color = m_linePaintParams->strokeColor().toQColor();
        params.width = path.leadOutWidth;
        strokePath(m_painter, tail, params);
    }
    // Thumbnails carry no arrowheads, and without a style there is no arrow to choose.
    if (m_thumbnailPainting || !style)
        return;
    const double k = width / 3.0;
    const Color color = m_linePaintParams->strokeColor();
    if (style->sourceArrowStyle() != ArrowNone) {
        MindMapNode *source = relation->sourceNode();
        paintArrow(path.calcSourceArrowPosition(source ? source->bounds() : QRectF()),
                   style->sourceArrowStyle(), color, k);
    }
    if (style->targetArrowStyle() != ArrowNone) {
        // For a hidden target the arrow is aimed at its unhide marker, inset by 3 on each side,
        // instead of at the topic's bounds. A missing target leaves the rectangle null.
        QRectF targetRect;
        if (target)
            targetRect = target->isHidden() ? target->getUnhideMarkerBounds().adjusted(3, 3, -3, -3)
                                            : target->bounds();
        paintArrow(path.calcTargetArrowPosition(targetRect), style->targetArrowStyle(), color, k);
    }
}

// Builds the head from a unit vector along the line and a perpendicular one, so a single set of
// proportions serves every angle. The direction must point towards the tip; a zero direction has
// no angle and would divide by zero, so nothing is drawn.
void MindMapPainter::paintArrow(const ArrowPosition &position, RelationArrowStyle style, const Color &color,
                                double lineScale) {
    const double len = vectorNorm(position.direction);
    if (len == 0)
        return;
    const QPointF u = position.direction / len;
    const QPointF p = position.point;
    double f = (style == ArrowFilled || style == ArrowFilledDiamond) ? 1.2 : 1.0;
    double w = 2.0;
    // Heads grow at a quarter of the line's rate and never shrink for thin lines. With lineScale
    // 3, m is 1.5, so a filled head gets f = 1.2 * 1.5 = 1.8, while the outline only goes from 2
    // to 2.125.
    if (lineScale > 1) {
        const double m = 1 + (lineScale - 1) * 0.25;
        f *= m;
        w = 2 * (1 + (m - 1) * 0.125);
    }
    // The base lies 7f behind the tip and q reaches 5f to one side, which makes a plain head 7
    // long and 10 wide at f = 1.
    const QPointF base = p - 7 * f * u;
    const QPointF q = 5 * f * QPointF(-u.y(), u.x());
    // The head's outline first, then its paint: the line alone, filled with the line's colour, or
    // open (the background inside the line).
    QPainterPath path;
    switch (style) {
    case ArrowSingle:
    case ArrowFilled:
    case ArrowOpen:
        path.moveTo(base + q);
        path.lineTo(p);
        path.lineTo(base - q);
        if (style != ArrowSingle)
            path.closeSubpath();
        break;
    case ArrowInhibit:
        // The inhibit bar crosses the line at the base, not at the tip, and is 15f long.
        path.moveTo(base + 1.5 * q);
        path.lineTo(base - 1.5 * q);
        break;
    case ArrowOpenCircle:
        path.addEllipse(base, 5 * f, 5 * f);
        break;
    case ArrowFilledCircle:
        path.addEllipse(base, 6 * f, 6 * f);
        break;
    case ArrowOpenDiamond:
    case ArrowFilledDiamond:
        path.moveTo(base + q);
        path.lineTo(p);
        path.lineTo(base - q);
        // The back corner is 14f behind the tip, twice the distance of the base, so the diamond is
        // symmetric about its side corners.
        path.lineTo(p - 14 * f * u);
        path.closeSubpath();
        break;
    default:
        return;
    }
    // Open heads are filled with the background to hide the end of the line already painted
    // beneath them.
    const Color bg = m_backgroundColor;
    if (style == ArrowSingle || style == ArrowInhibit)
        fillAndStroke(path, nullptr, &color, w);
    else if (style == ArrowFilled || style == ArrowFilledCircle || style == ArrowFilledDiamond)
        fillAndStroke(path, &color, nullptr, 0);
    else
        fillAndStroke(path, &bg, &color, w);
}

// Walks the branch from the top down, painting a node's connector before its children's lines,
// which therefore lie over it. A collapsed node ends the walk, and a culled child takes its whole
// subtree with it.
void MindMapPainter::paintParentRelations(MindMapNode *node) {
    if (!node || node->collapsed())
        return;
    if (node->layoutMode() == LayoutTopDown)
        paintTopDownConnector(node);
    for (const MindMapNodePtr &childPtr : node->children()) {
        MindMapNode *child = childPtr.get();
        if (branchCulled(child))
            continue;
        ParentRelation *line = child->parentRelation();
        paintRelation(line);
        // The marker is left out while the child or its line is selected. Its dimming follows the
        // child's own focus, not that of the line.
        if (child->isHidden() && !child->isSelected() && !line->isSelected()) {
            const bool dimmed = m_searching || (m_autoFocus && !child->isAutoFocused());
            if (!(dimmed && m_suppressDimmed))
                paintUnhideMarker(child, dimmed);
        }
        if (child->isVisible())
            paintParentRelations(child);
    }
}

// Draws the part shared by all children of a top-down node: a trunk from the node to y0 and a bar
// across the children. It reads the first child's relation path, so those paths must be laid out
// beforehand.
void MindMapPainter::paintTopDownConnector(MindMapNode *node) {
    if (node->childCount() == 0)
        return;
    // The connector looks like the node's own parent line; a root has none and falls back to the
    // map style's parent relation style.
    const RelationStyle *style = nullptr;
    if (node->parent())
        style = node->parentRelation()->style();
    else if (m_mindMap->style())
        style = m_mindMap->style()->parentRelationStyle().get();
    bool dimmed = m_searching;
    // Under auto focus the connector keeps full strength only if the node and at least one of its
    // children are focused.
    if (!dimmed && m_autoFocus) {
        bool focusedChild = false;
        for (const MindMapNodePtr &child : node->children())
            focusedChild = focusedChild || child->isAutoFocused();
        dimmed = !(node->isAutoFocused() && (node->childCount() == 0 || focusedChild));
    }
    if (dimmed && m_suppressDimmed)
        return;
    m_linePaintParams->setStyle(style, node, dimmed, style ? style->lineWidth() : 3.0);
    const double w = m_linePaintParams->lineWidth();
    QPointF s = node->location();
    // With baseline connections the trunk starts where the node's incoming line leads out, raised
    // by half the line width, instead of at the node's location.
    if (m_mindMap->connectionStyle() == ConnectionBaseline && node->parent() &&
        node->layoutDirection() != DirectionTop)
        s = node->parentRelation()->relationPath().leadOutPoint - QPointF(0, w / 2);
    const double y0 = node->children().first()->parentRelation()->relationPath().p0.y();
    // Starting from the trunk's own edges makes the bar meet the full trunk even when all children
    // lie to one side.
    double minX = s.x() - w / 2, maxX = s.x() + w / 2;
    for (const MindMapNodePtr &child : node->children()) {
        minX = std::min(minX, child->location().x());
        maxX = std::max(maxX, child->location().x());
    }
    // The bar is shifted by half its width so that one edge sits on y0. With y0 = 100 and w = 4 it
    // covers 100 to 104, or 96 to 100 for DirectionTop.
    const double barY = node->layoutDirection() == DirectionTop ? y0 - w / 2 : y0 + w / 2;
    QPainterPath path;
    path.moveTo(s);
    path.lineTo(s.x(), y0);
    path.moveTo(minX, barY);
    path.lineTo(maxX, barY);
    m_linePaintParams->strokePath(path, false);
}

// Follows the same tree as paintParentRelations, but as a second pass, so that contained elements
// end up above the lines of all branches. A child that is not visible is skipped together with
// everything below it.
void MindMapPainter::paintElementsContainedByParentRelations(MindMapNode *node) {
    if (!node || node->collapsed())
        return;
    for (const MindMapNodePtr &child : node->children()) {
        if (!child->isVisible() || branchCulled(child.get()))
            continue;
        if (child->parentRelation()->hasContainedElements())
            paintContainedElements(child->parentRelation());
        paintElementsContainedByParentRelations(child.get());
    }
}

// Joins each selected image or text to its container with a dashed line between their locations.
// Elements without a container are skipped, and so are texts with a call-out style.
void MindMapPainter::paintAnchorRelations() {
    const QList<MindMapElementPtr> &selection = m_mindMap->selection(ElementTypeImage | ElementTypeText);
    if (selection.isEmpty())
        return;
    QPainterPath path;
    for (const MindMapElementPtr &element : selection) {
        auto *contained = dynamic_cast<ContainedElement *>(element.get());
        if (!contained || !contained->container())
            continue;
        if (element->elementType() == ElementTypeText) {
            TextStyle *style = static_cast<MindMapText *>(element.get())->style();
            if (style && style->callOut() != CallOutNone)
                continue;
        }
        path.moveTo(contained->location());
        path.lineTo(contained->container()->location());
    }
    StrokeParams params;
    params.color = m_toolStrokeColor.toQColor();
    params.width = 1.0;
    params.dashes = {3.06, 3.06};
    strokePath(m_painter, path, params);
}

} // namespace quorvix
