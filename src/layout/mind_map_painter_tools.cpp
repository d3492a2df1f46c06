// The editing aids of the canvas: tool handles, tool relations, guide lines, the
// drag selector and the rearrange marker.
#include <QLinearGradient>

#include <algorithm>

#include "base/path_operations.h"
#include "layout/drawing_helpers.h"
#include "layout/mind_map_painter.h"
#include "layout/painting_canvas_state.h"
#include "model/mind_map.h"
#include "model/mind_map_image.h"
#include "model/mind_map_node.h"
#include "model/mind_map_relation.h"
#include "model/node_icon.h"

namespace quorvix {

namespace {

// The gradient runs between absolute points of the given square, so a brush fits only the handle
// it was made for. The two equal stops keep the lower half a flat grey.
QBrush toolsGradient(const QRectF &square) {
    // From white 180/255 at the top to white 0.4 half way down (an angle of 90 degrees).
    QLinearGradient gradient(square.topLeft(), square.bottomLeft());
    gradient.setColorAt(0.0, QColor(180, 180, 180));
    gradient.setColorAt(0.5, QColor::fromRgbF(0.4, 0.4, 0.4));
    gradient.setColorAt(1.0, QColor::fromRgbF(0.4, 0.4, 0.4));
    return QBrush(gradient);
}

// A dashed accent line over a wider band of the background, so that it shows on
// any topic it crosses; u is one screen pixel in map units.
void strokeHaloedDashes(QPainter &painter, const QPainterPath &path, const QColor &background,
                        const QColor &accent, double u) {
    // The band is stroked first and is 5u wide under a line of u, which leaves 2u of background on
    // either side. Both are stroked from the whole path, so where lines cross, no band covers
    // another line's dashes.
    StrokeParams under;
    under.color = background;
    under.width = 5 * u;
    strokePath(painter, path, under);
    StrokeParams over;
    over.color = accent;
    over.width = u;
    over.dashes = {5 * u, 1.5 * u};
    strokePath(painter, path, over);
}

} // namespace

// A tool's offset is relative to the element's location. Without an element the result is the
// origin, which cannot be told apart from a real position there.
QPointF getElementToolLocation(const ElementToolState &tool, MindMapElement *element) {
    return element ? element->location() + tool.offset : QPointF();
}

// The square around the round handle, with sides of twice nodeToolsRadius. A null element yields a
// square around the origin, not an empty one.
QRectF getElementToolBounds(const ElementToolState &tool, MindMapElement *element) {
    const QPointF c = getElementToolLocation(tool, element);
    return QRectF(c.x() - nodeToolsRadius, c.y() - nodeToolsRadius, 2 * nodeToolsRadius, 2 * nodeToolsRadius);
}

// Paints the common face of the round handles. The bounds are optional and hold the circle's
// square without the outline, half of whose 0.75 width falls outside; callers place their glyphs
// relative to it.
void MindMapPainter::paintNodeToolCircleAt(const QPointF &center, QRectF *toolBounds, double radius) {
    const QRectF square(center.x() - radius, center.y() - radius, 2 * radius, 2 * radius);
    if (toolBounds)
        *toolBounds = square;
    QPainterPath path;
    path.addEllipse(square);
    m_painter.fillPath(path, toolsGradient(square));
    fillAndStroke(path, nullptr, &m_toolStrokeColor, 0.75);
}

// Same face as the other handles, but with a fixed radius of 5 that does not follow
// nodeToolsRadius.
void MindMapPainter::paintReconnectToolAt(const QPointF &point) {
    const QRectF square(point.x() - 5, point.y() - 5, 10, 10);
    QPainterPath path;
    path.addEllipse(square);
    m_painter.fillPath(path, toolsGradient(square));
    fillAndStroke(path, nullptr, &m_toolStrokeColor, 0.75);
}

// Draws two filled triangles in opposite corners of the handle, separated by a diagonal gap.
// Without a canvas the tool's offset is taken as the position itself.
void MindMapPainter::paintResizeTool(const ElementToolState &tool, MindMapElement *, bool mirrored) {
    PaintingCanvasState *canvas = canvasState();
    const QPointF l = canvas ? canvas->getElementToolLocation(tool) : tool.offset;
    QRectF b;
    paintNodeToolCircleAt(l, &b, nodeToolsRadius);
    const QRectF r = b.adjusted(3, 3, -3, -3);
    // Mirroring starts at the right edge and runs every x offset backwards, so one set of points
    // serves both diagonals. For a square from 10 to 22 the first point is at 11.8, or at 20.2
    // when mirrored.
    const double s = mirrored ? -1 : 1;
    const double x0 = mirrored ? r.x() + r.width() : r.x();
    QPainterPath path;
    path.moveTo(x0 + 1.8 * s, r.y());
    path.lineTo(x0 + r.width() * s, r.y());
    path.lineTo(x0 + r.width() * s, r.y() + r.height() - 1.8);
    path.closeSubpath();
    path.moveTo(x0, r.y() + 1.8);
    path.lineTo(x0, r.y() + r.height());
    path.lineTo(x0 + (r.width() - 1.8) * s, r.y() + r.height());
    path.closeSubpath();
    fillPath(m_painter, path, m_toolTextColor.toQColor());
}

// Paints each visible handle of the selected element, face first and glyph on top. Handles painted
// later cover earlier ones where they overlap. Nothing is drawn while the element is being edited
// or the tools are hidden.
void MindMapPainter::paintNodeTools() {
    PaintingCanvasState *canvas = canvasState();
    INodeCreatorToolsAccess *tools = canvas ? canvas->elementTools() : nullptr;
    MindMapElement *selected = m_mindMap->selectedElement();
    if (!tools || !tools->visible() || !selected || selected->isEditing())
        return;
    const double R = nodeToolsRadius;
    const QColor text = m_toolTextColor.toQColor();
    StrokeParams glyph;
    glyph.color = text;
    glyph.width = 1.5;
    auto locationOf = [&](const ElementToolState &t) { return canvas->getElementToolLocation(t); };
    // Calling this paints the face as well as returning its square, so each handle must call it
    // once and before its glyph.
    auto circle = [&](const ElementToolState &t) {
        QRectF b;
        paintNodeToolCircleAt(locationOf(t), &b, R);
        return b;
    };
    auto line = [](QPainterPath &p, double x1, double y1, double x2, double y2) {
        p.moveTo(x1, y1);
        p.lineTo(x2, y2);
    };
    // Stays null when something other than a node is selected; the collapse handle is then
    // skipped, since its glyph depends on the node's state.
    MindMapNode *node =
        selected->elementType() == ElementTypeNode ? static_cast<MindMapNode *>(selected) : nullptr;

    if (ElementToolState t = tools->getCreatorTool(); t.visible) {
        const QRectF b = circle(t);
        QPainterPath p;
        // The square is 2R wide, so an inset of 0.4R at both ends leaves arms of 1.2R for the plus
        // sign.
        line(p, b.x() + 0.4 * R, b.y() + R, b.right() - 0.4 * R, b.y() + R);
        line(p, b.x() + R, b.y() + 0.4 * R, b.x() + R, b.bottom() - 0.4 * R);
        strokePath(m_painter, p, glyph);
    }
    if (ElementToolState t = tools->getAddSiblingTool(); t.visible) {
        const QRectF b = circle(t);
        QPainterPath p;
        line(p, b.x() + R, b.y() + 0.4 * R, b.x() + R, b.bottom() - 0.4 * R);
        // The two diagonals span 1.1R by 0.66R, about 1.28R long, and turn the upright stroke into
        // a six-armed star that sets this handle apart from the plus.
        line(p, b.x() + 0.45 * R, b.y() + 0.67 * R, b.right() - 0.45 * R, b.bottom() - 0.67 * R);
        line(p, b.x() + 0.45 * R, b.bottom() - 0.67 * R, b.right() - 0.45 * R, b.y() + 0.67 * R);
        strokePath(m_painter, p, glyph);
    }
    if (ElementToolState t = tools->getCollapseTool(); t.visible && node) {
        const QRectF b = circle(t);
        QPainterPath p;
        // The triangle points down while the children are shown and to the right when the node is
        // collapsed.
        if (!node->collapsed()) {
            p.moveTo(b.x() + 0.4 * R, b.y() + 0.6 * R);
            p.lineTo(b.right() - 0.4 * R, b.y() + 0.6 * R);
            p.lineTo(b.x() + R, b.bottom() - 0.4 * R);
        } else {
            p.moveTo(b.x() + 0.6 * R, b.y() + 0.4 * R);
            p.lineTo(b.right() - 0.4 * R, b.y() + R);
            p.lineTo(b.x() + 0.6 * R, b.bottom() - 0.4 * R);
        }
        p.closeSubpath();
        fillPath(m_painter, p, text);
    }
    if (ElementToolState t = tools->getActionBarTool(); t.visible) {
        circle(t);
        const QPointF l = locationOf(t);
        // Each dot is 2 wide, so left edges at -5, -1 and 3 put the centres at -4, 0 and 4, evenly
        // around the handle's centre.
        for (double dx : {-5.0, -1.0, 3.0})
            m_painter.fillRect(QRectF(l.x() + dx, l.y() - 1, 2, 2), text);
    }
    if (ElementToolState t = tools->getNoteTool(); t.visible) {
        const QRectF b = circle(t);
        QPainterPath p;
        line(p, b.x() + b.width() / 2, b.bottom() - 0.4 * R, b.x() + b.width() / 2, b.y() + 0.6 * R);
        line(p, b.x() + 0.4 * R, b.y() + 0.6 * R, b.right() - 0.4 * R, b.y() + 0.6 * R);
        strokePath(m_painter, p, glyph);
    }
    if (ElementToolState t = tools->getWordWrapTool(); t.visible) {
        // The pentagon of an 8-point square, grown to the round handles' 2R square, which is
        // also where the handle is hit.
        const QPointF l = locationOf(t);
        // Eight units of k make 2R, so the points below can be read on an 8 by 8 grid. The shape
        // is square on the right and comes to a point at the middle of the left side.
        const double k = R / 4;
        const double px = l.x() - R, qy = l.y() - R;
        QPainterPath p;
        p.moveTo(px + 4 * k, qy);
        p.lineTo(px + 8 * k, qy);
        p.lineTo(px + 8 * k, qy + 8 * k);
        p.lineTo(px + 4 * k, qy + 8 * k);
        p.lineTo(px, qy + 4 * k);
        p.closeSubpath();
        m_painter.fillPath(p, toolsGradient(p.boundingRect()));
        fillAndStroke(p, nullptr, &m_toolStrokeColor, 0.75);
        if (t.active) {
            // The wrap edge: the text's right end, 4 points right of the handle's centre.
            QPainterPath guide;
            // The guide runs from the top reported by the tools down to the lower edge of the
            // handle, and is drawn over the handle's face.
            line(guide, l.x() + 4, tools->wrapToolTop(), l.x() + 4, qy + 8 * k);
            fillAndStroke(guide, nullptr, &m_toolStrokeColor, 1.5);
        }
    }
    if (ElementToolState t = tools->getResizeTool(); t.visible) {
        // While an image is resized, a translucent frame marks it. A separately attached image
        // takes precedence over one embedded in the attached node; if neither gives bounds, the
        // frame is left out but the handle is still painted.
        if (tools->isResizingImage()) {
            QRectF r;
            if (tools->attachedImage())
                r = tools->attachedImage()->bounds();
            else if (tools->attachedNode() && tools->attachedNode()->hasEmbeddedImage())
                r = tools->attachedNode()->embeddedImageBounds();
            if (!r.isNull()) {
                QPainterPath p;
                // The frame's centre line is 3 outside the image and the stroke is 7 wide, so it
                // covers from 0.5 inside the edge to 6.5 outside it.
                p.addRoundedRect(r.adjusted(-3, -3, 3, 3), 3.5, 3.5);
                StrokeParams params;
                params.width = 7.0;
                params.color = m_darkBackground ? QColor::fromRgbF(0.8, 0.8, 1.0, 0.5)
                                                : QColor::fromRgbF(0, 0, 0.8, 0.3);
                strokePath(m_painter, p, params);
            }
        }
        paintResizeTool(t, selected, false);
    }
    // A negative offset puts the handle left of the topic's location, where the glyph has to lean
    // the other way.
    if (ElementToolState t = tools->getResizeTopicTool(); t.visible)
        paintResizeTool(t, selected, t.offset.x() < 0);
    if (ElementToolState t = tools->getRelinkRelationSourceTool(); t.visible)
        paintReconnectToolAt(locationOf(t));
    if (ElementToolState t = tools->getRelinkRelationTargetTool(); t.visible)
        paintReconnectToolAt(locationOf(t));
    if (ElementToolState t = tools->getHideTopicTool(); t.visible) {
        circle(t);
        const QPointF l = locationOf(t);
        QPainterPath p;
        line(p, l.x() - 3.5, l.y(), l.x() + 3.5, l.y());
        // The topic concerned is the selected node or, when its parent line is selected, the node
        // at that line's target end. If it is hidden, a second stroke turns the minus into a plus.
        MindMapNode *subject = node;
        if (!subject && selected->elementType() == ElementTypeParentRelation)
            subject = static_cast<MindMapRelation *>(selected)->targetNode();
        if (subject && subject->isHidden())
            line(p, l.x(), l.y() - 3.5, l.x(), l.y() + 3.5);
        strokePath(m_painter, p, glyph);
    }
    if (ElementToolState t = tools->getRotateTool(); t.visible) {
        const QPointF l = locationOf(t);
        // The line to the element is drawn before the face so that the handle covers its end.
        if (t.active) {
            QPainterPath p;
            line(p, l.x(), l.y(), selected->location().x(), selected->location().y());
            fillAndStroke(p, nullptr, &m_toolStrokeColor, 1.5);
        }
        // circle() paints the face here too, so this line cannot move below the glyph's strokes.
        const QRectF r = circle(t).adjusted(3, 3, -3, -3);
        QPainterPath p;
        // The arc leaves a gap of 70 degrees, and the three points that follow form the arrowhead
        // of the rotation sign.
        appendArcWithCenter(p, l, R / 2, -20, 270);
        p.moveTo(r.x(), r.y());
        p.lineTo(l.x(), r.y());
        p.lineTo(l.x() - 1, l.y());
        strokePath(m_painter, p, glyph);
    }
    if (ElementToolState t = tools->getUnlockPositionTool(); t.visible) {
        const QPointF l = locationOf(t);
        const QRectF r = circle(t).adjusted(3, 3, -3, -3);
        QPainterPath shackle;
        // The shackle is a little more than a half circle, 200 degrees, centred 1.5 above the
        // handle's centre so that its ends meet the body.
        appendArcWithCenter(shackle, QPointF(l.x(), l.y() - 1.5), R / 2.5, 170, 370);
        strokePath(m_painter, shackle, glyph);
        QPainterPath body;
        // The body starts at the handle's centre and fills the lower half of the inset square. It
        // is solid only for an image whose position is locked; otherwise just the outline shows.
        body.addRect(QRectF(r.x(), l.y(), r.width(), r.height() / 2));
        MindMapImage *image = m_mindMap->selectedImage();
        if (image && image->positionLocked())
            fillPath(m_painter, body, text);
        strokePath(m_painter, body, glyph);
    }
}

// A straight grey preview line. It bypasses m_linePaintParams, so relation styles and dimming do
// not affect it.
void MindMapPainter::paintToolRelation(const QPointF &from, const QPointF &to) {
    QPainterPath p;
    p.moveTo(from);
    p.lineTo(to);
    StrokeParams params;
    params.color = QColor::fromRgbF(1.0 / 3, 1.0 / 3, 1.0 / 3);
    params.width = 1.5;
    strokePath(m_painter, p, params);
}

// Shows, while a handle is active, the line it would create or move, running from the fixed end to
// the handle. It uses the same guards as paintNodeTools, so no line appears without its handles.
// The element type is checked before each cast to a node or relation.
void MindMapPainter::paintNodeToolRelations() {
    PaintingCanvasState *canvas = canvasState();
    INodeCreatorToolsAccess *tools = canvas ? canvas->elementTools() : nullptr;
    MindMapElement *selected = m_mindMap->selectedElement();
    if (!tools || !tools->visible() || !selected || selected->isEditing())
        return;
    auto active = [](const ElementToolState &t) { return t.visible && t.active; };
    if (ElementToolState t = tools->getCreatorTool(); active(t))
        paintToolRelation(selected->location(), canvas->getElementToolLocation(t));
    if (ElementToolState t = tools->getAddSiblingTool(); active(t) && selected->elementType() == ElementTypeNode) {
        // A sibling hangs from the same parent, so the line starts there; a root has no parent and
        // gets no line.
        if (MindMapNode *parent = static_cast<MindMapNode *>(selected)->parent())
            paintToolRelation(parent->location(), canvas->getElementToolLocation(t));
    }
    // Moving the source leaves the target in place, so the line is anchored at the target. The
    // handle for the other end does the reverse, and only for cross links.
    if (ElementToolState t = tools->getRelinkRelationSourceTool(); active(t) && selected->isLinkType()) {
        if (MindMapNode *target = static_cast<MindMapRelation *>(selected)->targetNode())
            paintToolRelation(target->location(), canvas->getElementToolLocation(t));
    }
    if (ElementToolState t = tools->getRelinkRelationTargetTool();
        active(t) && selected->elementType() == ElementTypeCrossLink) {
        if (MindMapNode *source = static_cast<MindMapRelation *>(selected)->sourceNode())
            paintToolRelation(source->location(), canvas->getElementToolLocation(t));
    }
}

void MindMapPainter::paintGuideLines() {
    PaintingCanvasState *canvas = canvasState();
    IEditorSnapEngineAccess *snap = canvas ? canvas->getSnapEngine() : nullptr;
    const qint64 count = snap ? snap->getGuideLineCount() : 0;
    if (count <= 0)
        return;
    // All guides are gathered into one path so that the background bands are laid down together
    // before any dashes.
    QPainterPath path;
    for (qint64 i = 0; i < count; ++i) {
        const GuideLine g = snap->getGuideLineAtIndex(i);
        path.moveTo(g.endPoint);
        path.lineTo(g.anchor);
    }
    // Zoomed out, the line keeps a width of one screen pixel: at scale 0.5, u is 2 map units.
    // Above scale 1, u stays at 1, so guides grow with the map. The floor of 0.01 avoids dividing
    // by zero and limits u to 100.
    const double u = 1.0 / std::max(std::min(m_scaleFactor, 1.0), 0.01);
    strokeHaloedDashes(m_painter, path, m_backgroundColor.toQColor(), accentBlue().toQColor(), u);
}

void MindMapPainter::paintDragSelector() {
    PaintingCanvasState *canvas = canvasState();
    if (!canvas)
        return;
    const QPainterPath path = canvas->buildDragSelectorPath();
    if (path.isEmpty())
        return;
    // Unlike the guide lines, the selector has no upper limit on the scale, so it stays one pixel
    // wide when zoomed in as well: at scale 4, u is 0.25.
    const double u = 1.0 / std::max(m_scaleFactor, 0.01);
    strokeHaloedDashes(m_painter, path, m_backgroundColor.toQColor(), accentBlue().toQColor(), u);
}

// Turns the marker's band and its info code into one shape and strokes it once. Codes 0 to 4 draw
// a line across the band, while 5 and 6 draw a single triangle. An unknown code draws nothing.
void MindMapPainter::paintRearrangeMarker() {
    RearrangeMarker &marker = m_mindMap->rearrangeMarker();
    if (!marker.visible() || !marker.refNode())
        return;
    // The band the hit test found: beside or between the children, never over
    // the reference topic itself.
    QRectF r = marker.bounds();
    if (r.isNull())
        return;
    const bool horizontal = marker.isHorizontal();
    // A short vertical band is grown to 30 around its centre, which leaves room for both end
    // pieces. A band from 100 to 110 becomes 90 to 120. This must precede the coordinates taken
    // from r below.
    if (!horizontal && r.height() < 30)
        r = QRectF(r.x(), r.center().y() - 15, r.width(), 30);
    const double x = r.x(), y = r.y(), w = r.width(), h = r.height(), cx = r.center().x(),
                 cy = r.center().y();
    QPainterPath p;
    // Appends one run of points to the shared path. The list must not be empty, since the first
    // point is read unconditionally.
    auto poly = [&](std::initializer_list<QPointF> pts, bool close) {
        auto it = pts.begin();
        p.moveTo(*it);
        for (++it; it != pts.end(); ++it)
            p.lineTo(*it);
        if (close)
            p.closeSubpath();
    };
    switch (marker.info()) {
    case 0:
        if (horizontal) {
            // The circles have a radius of 5 and touch the ends of the band, so the connecting
            // line starts and stops 10 in, exactly at their rims.
            p.addEllipse(QPointF(x + 5, cy), 5, 5);
            p.addEllipse(QPointF(x + w - 5, cy), 5, 5);
            poly({QPointF(x + 10, cy), QPointF(x + w - 10, cy)}, false);
        } else {
            p.addEllipse(QPointF(cx, y + 5), 5, 5);
            p.addEllipse(QPointF(cx, y + h - 5), 5, 5);
            poly({QPointF(cx, y + 10), QPointF(cx, y + h - 10)}, false);
        }
        break;
    case 1:
    case 2:
        // One unbroken stroke draws a tooth at each end and the line between them. The teeth are
        // 10 wide and 8.65 high, nearly equilateral. The line follows the bottom edge with teeth
        // pointing up, or the right edge with teeth pointing left.
        if (horizontal)
            poly({{x + 10, y + h},
                  {x + 5, y + h - 8.65},
                  {x, y + h},
                  {x + w, y + h},
                  {x + w - 5, y + h - 8.65},
                  {x + w - 10, y + h}},
                 false);
        else
            poly({{x + w, y + h - 10},
                  {x + w - 8.65, y + h - 5},
                  {x + w, y + h},
                  {x + w, y},
                  {x + w - 8.65, y + 5},
                  {x + w, y + 10}},
                 false);
        break;
    case 3:
    case 4:
        // The mirror image of the previous pair: along the top edge with teeth pointing down, or
        // along the left edge with teeth pointing right.
        if (horizontal)
            poly({{x + 10, y}, {x + 5, y + 8.65}, {x, y}, {x + w, y}, {x + w - 5, y + 8.65}, {x + w - 10, y}},
                 false);
        else
            poly({{x, y + 10}, {x + 8.65, y + 5}, {x, y}, {x, y + h}, {x + 8.65, y + h - 5}, {x, y + h - 10}},
                 false);
        break;
    case 5:
        // The triangle has a base of 40 and a depth of 20. When horizontal it points left from the
        // right edge; otherwise it hangs below the bottom edge, so it is painted outside the
        // marker's bounds.
        if (horizontal)
            poly({{x + w, cy - 20}, {x + w - 20, cy}, {x + w, cy + 20}}, true);
        else
            poly({{cx - 20, y + h}, {cx, y + h + 20}, {cx + 20, y + h}}, true);
        break;
    case 6:
        // The opposite of code 5: pointing right from the left edge, or upwards from the top edge
        // and again outside the bounds.
        if (horizontal)
            poly({{x, cy - 20}, {x + 20, cy}, {x, cy + 20}}, true);
        else
            poly({{cx - 20, y}, {cx, y - 20}, {cx + 20, y}}, true);
        break;
    default:
        return;
    }
    StrokeParams params;
    params.color = QColor::fromRgbF(0.2, 0.2, 1.0, 0.7);
    params.width = 3.0;
    strokePath(m_painter, p, params);
}

} // namespace quorvix
