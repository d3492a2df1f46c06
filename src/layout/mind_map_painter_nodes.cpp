// Topic painting: the border in every style with its fill, stroke and glow, then
// the topic's pictures, markers and text, in their fixed layers.
#include <QUrl>

#include <cmath>

#include "base/node_shapes.h"
#include "base/path_operations.h"
#include "layout/drawing_helpers.h"
#include "layout/image_utils.h"
#include "layout/mind_map_painter.h"
#include "layout/painting_canvas_state.h"
#include "layout/simple_text_painter.h"
#include "model/custom_image_store.h"
#include "model/diagram_link.h"
#include "model/mind_map.h"
#include "model/mind_map_node.h"
#include "model/node_icon.h"
#include "model/stock_icons.h"
#include "platform/link_opener.h"
#include "platform/resource_images.h"
#include "styles/mind_map_style.h"
#include "styles/node_style.h"
#include "styles/rgb_normalization.h"
#include "styles/style_sheet.h"

namespace quorvix {

// Paints a single topic in fixed layers. paintMindMapNode starts with paintNodeBorder, which draws
// glow, fill, stroke, note marker and badge; if it returns false, the topic's own content is
// skipped. Then come pictures, markers, text, the collapse and layout markers, and at last the
// contained texts and pictures. A highlight pass stops after the border shape. Pictures are
// requested at the pixel size the painter's current transform calls for, and the topic's hull
// colour must already be set by the background passes.
double MindMapPainter::deviceScale() const {
    const QTransform t = m_painter.deviceTransform();
    // The determinant is the factor by which areas grow, so its root is the scale even under
    // rotation: doubling both axes gives 4 and a zoom of 2. A collapsed transform falls back to 1,
    // keeping the sizes derived from it usable.
    const double zoom = std::sqrt(std::abs(t.determinant()));
    return zoom > 0 ? zoom : 1.0;
}

QSize MindMapPainter::devicePixelSize(const QSizeF &points) const {
    const double s = deviceScale();
    // Rounds up so that a picture is not too coarse, but first takes off 0.01 so that
    // floating-point noise adds no extra pixel: 16 points at 1.5 give 24, not 25. Each side is at
    // least 1.
    return QSize(std::max(1, int(std::ceil(points.width() * s - 0.01))),
                 std::max(1, int(std::ceil(points.height() * s - 0.01))));
}

QImage MindMapPainter::iconImage(MindMapNode *node, bool embedded) const {
    // Without an icon the result is a null image, which the callers test before they draw.
    NodeIcon *icon = embedded ? node->embeddedImage() : node->icon();
    if (!icon)
        return QImage();
    if (icon->isCustomIcon()) {
        auto *custom = static_cast<CustomIcon *>(icon);
        // The map's store is asked first by hash; the image kept in the icon itself serves only
        // when there is no store or it has no such picture.
        const std::shared_ptr<CustomImageStore> &store = m_mindMap->imageStore();
        const QImage stored = store ? store->customImageWithHash(custom->imageHash()) : QImage();
        return stored.isNull() ? icon->image() : stored;
    }
    // Stock icons are drawn from their vector pictures at the resolution they appear at.
    const QSize pixels = devicePixelSize(icon->size());
    QImage image = StockIcons::instance().iconNamed(icon->imageName(), pixels);
    if (image.isNull())
        image = ResourceImages::imageNamed(QStringLiteral("missing_32"), pixels);
    return image;
}

QImage MindMapPainter::linkIconImage(NodeIcon *icon, const QSizeF &points) const {
    if (!icon)
        return QImage();
    if (auto *custom = dynamic_cast<CustomIcon *>(icon)) {
        const std::shared_ptr<CustomImageStore> &store = m_mindMap->imageStore();
        const QImage stored = store ? store->customImageWithHash(custom->imageHash()) : QImage();
        return stored.isNull() ? icon->image() : stored;
    }
    return ResourceImages::imageNamed(icon->imageName(), devicePixelSize(points));
}

void MindMapPainter::applyBorderStrokeStyle(BorderStrokeStyle style, double lineWidth, QList<double> &dashes,
                                            Qt::PenCapStyle &cap) {
    // The gap is half a dash plus one line width, because round caps lengthen each dash by half a
    // width at both ends. For width 2, StrokeDashM gives a dash of 4 and a gap of 4, of which 2
    // stay visible. Other styles return early and leave the caller's dashes and cap alone, so a
    // hidden topic keeps its 5, 5 pattern.
    double d = 0;
    switch (style) {
    case StrokeDashS:
        d = lineWidth;
        break;
    case StrokeDashM:
        d = 2 * lineWidth;
        break;
    case StrokeDashL:
        d = 4 * lineWidth;
        break;
    default:
        return;
    }
    dashes = {d, d / 2.0 + lineWidth};
    cap = Qt::RoundCap;
}

void MindMapPainter::paintMindMapNode(MindMapNode *node) {
    // A hidden topic shows at most its dashed outline, and only while selected and not in
    // automatic layout. Its contained elements are left out as well.
    if (!node->isVisible()) {
        if (node->isSelected() && !node->isAutoLayout())
            paintNodeBorder(node);
        return;
    }
    // The border comes first because its fill would cover anything drawn before it. False means
    // the topic is being edited, culled or suppressed, so none of its content is drawn.
    const bool painted = paintNodeBorder(node);
    if (painted && !m_highlightPainting) {
        const bool dimmed = isNodeDimmed(node);
        const double opacity = dimmed ? 0.35 : 1.0;
        // pictures
        if (node->hasEmbeddedImage()) {
            const QImage image = iconImage(node, true);
            if (!image.isNull())
                paintNodeIcon(image, node->embeddedImageOrigin(), node->embeddedImage()->size(), opacity);
        }
        // Thumbnails leave the icon out unless they are high resolution, whereas the embedded
        // picture above is drawn in every size.
        if ((!m_thumbnailPainting || m_highResThumbnail) && node->icon()) {
            const QImage image = iconImage(node, false);
            if (!image.isNull())
                paintNodeIcon(image, node->iconOrigin(), node->icon()->size(), opacity);
        }
        if (!m_thumbnailPainting) {
            if (node->showCheckbox())
                paintCheckBox(node, dimmed);
            if (DiagramLink *link = node->diagramLink()) {
                const QSizeF size = node->diagramLinkIconSize();
                const QSizeF margins = node->diagramLinkIconMargins();
                if (size.width() > 0 && size.height() > 0) {
                    QRectF bounds(node->diagramLinkOrigin(), size);
                    bounds = bounds.adjusted(margins.width(), margins.height(), -margins.width(),
                                             -margins.height());
                    // The clickable area is noted along with the drawing, mapped through
                    // m_urlTransform from the same rectangle the link icon gets. Only valid web
                    // links with an active address are added.
                    if (m_insertHyperlinkUrls && link->isValid() && link->linkType() == LinkURL) {
                        const QUrl url = LinkOpener::addressOfLinkText(link->linkID());
                        if (isActivePdfLinkUrl(url))
                            m_pdfLinkAreas.append({m_urlTransform.mapRect(bounds), url});
                    }
                    switch (link->linkType()) {
                    case LinkLocalMap:
                    case LinkCloudMap:
                        paintMindMapLink(node, bounds, dimmed);
                        break;
                    case LinkURL:
                    case LinkCloudDocument:
                        paintExternalLink(node, bounds, dimmed);
                        break;
                    default:
                        // Contacts: the contact's picture, the card, or the invalid-link picture.
                        drawImageInRect(m_painter, linkIconImage(link->icon(), bounds.size()), bounds, opacity);
                        break;
                    }
                }
            }
            if (node->hasVoiceMemo())
                paintNodeIcon(ImageUtils::imageNamed(QStringLiteral("voice_memo_icon"), QString()),
                              node->voiceMemoOrigin(), QSizeF(16, 16), opacity);
            // Here the number stands inside the topic without a box. The style that puts it below
            // is handled in paintNodeBorder, which knows the border width the badge's place
            // depends on.
            if (m_mindMap->autoNumberStyle() == AutoNumberInside && node->hasAutoNumberPath())
                paintAutoNumberIcon(node, node->autoNumberIconOrigin(), false, dimmed);
            if (node->hasDate())
                paintDateIcon(node, dimmed);
        }
        // text
        const AttributedString &text = node->displayText();
        if (!text.isEmpty()) {
            // Stays empty for an undimmed topic, so no colour is forced on its text.
            std::optional<Color> override;
            if (dimmed)
                override = getDimmedColor(node->textColor(), true);
            drawAttributedText(m_painter, text, node->font().value_or(QFont()), node->textOrigin(),
                               node->textSize().width(), node->displayTextAlignment(), override);
        }
        paintCollapseMarker(node, dimmed);
        if (m_designing && !m_thumbnailPainting && !m_mindMap->readOnly() &&
            node->layoutMode() != LayoutFree && !node->isAutoLayout())
            paintLayoutMarker(node);
    }
    // Runs even when the border was not painted: a free text can be in view while its topic is
    // culled, and each contained element does its own culling.
    if (!m_highlightPainting && node->hasContainedElements())
        paintContainedElements(node);
}

// Returns false without drawing if the topic is being edited, suppressed or culled, and true
// otherwise, even if no line was needed. The width is settled first, since shape rectangle, badge
// position and dash lengths all follow from it.
bool MindMapPainter::paintNodeBorder(MindMapNode *node) {
    if (node->isEditing())
        return false;
    const bool dimmed = isNodeDimmed(node);
    if (dimmed && m_suppressDimmed)
        return false;
    const QRectF bounds = node->bounds();
    if (culled(bounds))
        return false;
    NodeStyle *style = node->style();
    const NodeBorderStyle s = style ? style->borderStyle() : BorderRoundRect;
    const bool visible = node->isVisible();
    const bool multi = m_designing && m_mindMap->hasMultipleSelection();

    // A topic without a border still has a nominal width for the frame it may get: 1 normally, 0
    // in a multiple selection, where 3 is added below, and 2 for a hidden topic.
    double w;
    if (s == BorderNone) {
        w = multi ? 0.0 : 1.0;
        if (!visible)
            w = 2.0;
    } else {
        w = node->borderWidth();
    }
    // framed makes a topic without a border get a line after all, when it is selected while
    // designing or has neither text nor embedded picture and would otherwise be invisible.
    bool framed = false;
    if (m_designing && node->isSelected()) {
        framed = true;
        if (multi)
            w += 3.0;
    } else if (s == BorderNone && node->displayText().isEmpty() && !node->hasEmbeddedImage()) {
        framed = true;
        w = 1.0;
    }

    StrokeParams stroke;
    stroke.width = w;
    if (!visible)
        stroke.dashes = {5.0, 5.0};
    const QRectF rect = nodeBorderShapeRect(bounds, s, w);
    const QPointF badgeOrigin = node->belowAutoNumberBadgeRect(w).topLeft();

    QPainterPath path;
    NodeShapeMetrics metrics;
    metrics.halfRoundArcRadius = node->halfRoundArcRadius();
    metrics.shapeInset = node->borderShapeInset();
    metrics.framed = framed;
    addNodeBorderShape(path, rect, s, metrics);
    applyCurveFlatness(path);

    // The glow goes under the fill, so only the part outside the shape stays in sight.
    if (m_designing && m_highlightPainting && node->isDropTarget())
        paintGlow(m_painter, path, QColor(0, 0, 255), 40.0);

    Color fill;
    if (!visible) {
        stroke.color = QColor(170, 170, 170);
    } else {
        stroke.color = getDimmedColor(node->strokeColor(), dimmed).toQColor();
        Color own = node->fillColor();
        bool hasFill = !isNormalizedClearColor(own);
        // On a topic without a border, a fill that merely equals the map background and was not
        // set in the style counts as no fill. This lets the hull colour below take its place.
        if (hasFill && s == BorderNone && style && !style->isPropDefined(NodeStyle::FillColorBit) &&
            own == m_backgroundColor)
            hasFill = false;
        if (hasFill) {
            fill = getDimmedColor(own, dimmed);
        } else if (!node->isTextCollapsed() || node->hasDate() || node->isDropTarget()) {
            // The topic takes on the colour of the hull or group it lies in, so lines running
            // behind it stay covered without a patch of a different colour.
            fill =
                !node->hullColor().isClear() ? getDimmedColor(node->hullColor(), dimmed) : m_backgroundColor;
        }
        fillPath(m_painter, path, fill.toQColor());
    }
    if (w > 0 && (s != BorderNone || framed)) {
        // Uses the final width, including the 3 added in a multiple selection, so dashes grow with
        // the line. Without a border the frame stays solid.
        if (s != BorderNone && style)
            applyBorderStrokeStyle(style->strokeStyle(), w, stroke.dashes, stroke.cap);
        if (s == BorderCloud)
            stroke.join = Qt::RoundJoin;
        strokePath(m_painter, path, stroke);
    }
    if (!m_highlightPainting) {
        if (!m_thumbnailPainting && node->hasNote() && !m_slideshow)
            paintNoteMarker(node, dimmed);
        if (!m_thumbnailPainting && m_mindMap->autoNumberStyle() == AutoNumberBelow &&
            node->hasAutoNumberPath())
            paintAutoNumberIcon(node, badgeOrigin, true, dimmed);
    }
    return true;
}

// ---- markers ------------------------------------------------------------------

QPointF MindMapPainter::noteMarkerCenter(MindMapNode *node) {
    const double inset = node->borderInset();
    const QRectF r = node->bounds().adjusted(inset, inset, -inset, -inset);
    const double right = r.x() + r.width();
    double y = r.y();
    double x = right;
    const NodeBorderStyle s = node->style() ? node->style()->borderStyle() : BorderRoundRect;
    // Finds a point on the top edge that suits the shape. For a rectangle from x = 100 to 200 the
    // centre is at 189 with rounded corners and at 192 with square ones. Shapes whose top edge
    // narrows to the middle, such as the ellipse, put it 8 right of the middle, at 158.
    switch (s) {
    case BorderRoundRect:
    case BorderDropRoundRect:
        x = right - 11;
        break;
    case BorderHalfRound:
        x = right - std::min(r.height() / 2.0, node->halfRoundArcRadius());
        break;
    case BorderEllipse:
    case BorderCircle:
    case BorderDiamond:
        x = r.x() + r.width() / 2.0 + 8;
        break;
    case BorderRectangle:
    case BorderLeftArrow:
    case BorderParallelogram:
        x = right - 8;
        break;
    case BorderCloud:
        x = cloudNoteMarkerPositionX(r);
        break;
    case BorderRightArrow:
        x = right - (node->borderShapeInset() + 8);
        break;
    case BorderNone:
        x = right - 8;
        y = r.y() - 2;
        break;
    }
    return QPointF(x, y);
}

void MindMapPainter::paintNoteMarker(MindMapNode *node, bool dimmed) {
    // During a search a note that matches gets a larger dot, while all others keep the usual
    // radius of 4.
    double r = 4;
    if (m_searching)
        r = node->noteSearchMatch ? 7 : 4;
    const QPointF c = noteMarkerCenter(node);
    QPainterPath path;
    path.addEllipse(c, r, r);
    const Color fill = getDimmedColor(m_noteFillColor, dimmed);
    const Color stroke = getDimmedColor(m_noteStrokeColor, dimmed);
    fillAndStroke(path, &fill, &stroke, 1.0);
}

void MindMapPainter::paintAutoNumberIcon(MindMapNode *node, const QPointF &origin, bool boxed, bool dimmed) {
    double w = node->autoNumberIconSize().width();
    const double h = node->autoNumberIconSize().height();
    if (boxed) {
        // The box adds 6 to the width, and the text is then centred in the widened area: a number
        // 18 wide in an icon 20 wide makes a box of 26 and starts 4 from its left edge.
        w += 6;
        const QRectF box(origin, QSizeF(w, h));
        // Painting writes to the topic here, which a pass that only reads the map must not do.
        if (!m_readOnlyPass)
            node->belowAutoNumberIcon = box; // the canvas hit-tests the badge
        QPainterPath path;
        path.addRoundedRect(box, 2, 2);
        const Color fill = getDimmedColor(m_backgroundColor, dimmed);
        const Color stroke = getDimmedColor(m_autoNumberStrokeColor, dimmed);
        fillAndStroke(path, &fill, &stroke, 1.0);
    }
    w = std::round(w);
    const QSizeF textSize = node->autoNumberTextSize();
    const QPointF textOrigin = origin + QPointF((w - textSize.width()) / 2.0, (h - textSize.height()) / 2.0);
    SimpleTextPainter::instance().paintText(m_painter, node->autoNumberPath(), StyleSheet::autoNumberFont(),
                                            getDimmedColor(node->textColor(), dimmed),
                                            QRectF(textOrigin, QSizeF(w, h)));
}

void MindMapPainter::paintDateIcon(MindMapNode *node, bool dimmed) {
    const QRectF d = node->dateTextBounds();
    const double h = d.height();
    paintNodeIcon(StockIcons::instance().iconNamed(QStringLiteral("ic8_48_calendar"), devicePixelSize(QSizeF(h, h))),
                  d.topLeft(), QSizeF(h, h), dimmed ? 0.35 : 1.0);
    // The calendar picture is a square as high as the date, followed by a gap of 4. With bounds 70
    // wide and 12 high the text starts 16 in and gets round(54) + 4 = 58; the extra 4 makes up for
    // any width lost in rounding.
    const double x = d.x() + h + 4;
    const double w = std::round(d.width() - (h + 4)) + 4;
    SimpleTextPainter::instance().paintText(m_painter, node->dateText(), StyleSheet::autoNumberFont(),
                                            getDimmedColor(node->textColor(), dimmed),
                                            QRectF(x, d.y(), w, h));
}

void MindMapPainter::paintNodeIcon(const QImage &image, const QPointF &origin, const QSizeF &size,
                                   double alpha) {
    drawImageInRect(m_painter, image, QRectF(origin, size), alpha);
}

namespace {

// Link icons share the checkbox colours: the topic's stroke colour when the map tints its
// checkboxes, otherwise the map's checkbox colour, and black without a map style.
Color linkIconColor(MindMap *map, MindMapNode *node) {
    if (map->style() && map->style()->tintedCheckboxColor())
        return node->strokeColor();
    return map->style() ? map->style()->checkboxColor() : Color::fromRgb(0, 0, 0);
}

} // namespace

void MindMapPainter::paintCheckBox(MindMapNode *node, bool dimmed) {
    const bool tinted = m_mindMap->style() && m_mindMap->style()->tintedCheckboxColor();
    const Color c = m_mindMap->style() ? m_mindMap->style()->checkboxColor() : Color();
    // An untinted checkbox colour counts as white when every channel is at least 250 of 255, and
    // the icon is then drawn in gray scale.
    const bool gray = !tinted && !c.isClear() && c.red() >= 250.0 / 255 && c.green() >= 250.0 / 255 &&
                      c.blue() >= 250.0 / 255;
    // The icon painter is a member reused for every topic, so each setting has to be made again
    // before drawing, or the previous topic's values would carry over.
    m_progressIconPainter.setTinted(tinted);
    m_progressIconPainter.setGrayScale(gray);
    m_progressIconPainter.setTintColor(tinted ? node->strokeColor() : c);
    m_progressIconPainter.setDimmed(dimmed);
    m_progressIconPainter.setCheckboxMode(node->checkboxMode());
    m_progressIconPainter.setProgress(node->progress());
    m_progressIconPainter.draw(m_painter, QRectF(node->checkboxOrigin(), QSizeF(16, 16)));
}

void MindMapPainter::paintMindMapLink(MindMapNode *node, const QRectF &bounds, bool dimmed) {
    if (bounds.width() == 0)
        return;
    // The icon is laid out on a 32 by 32 grid and shrunk to the shorter side. At 16 by 16, s is
    // 0.5 and a 13 by 7 box becomes 6.5 by 3.5. The corner radius is divided by s beforehand, so
    // it comes out as 1.5 at any size; that needs s above 0.
    const double s = std::min(bounds.width(), bounds.height()) / 32.0;
    if (s <= 0)
        return;
    QPainterPath path;
    for (const QPointF &at : {QPointF(2, 1), QPointF(2, 22), QPointF(17, 10.5)})
        path.addRoundedRect(QRectF(at, QSizeF(13, 7)), 1.5 / s, 1.5 / s);
    // One line joins the two boxes on the left, the other runs from the box on the right down to
    // the lower left one.
    path.moveTo(8.5, 9);
    path.lineTo(8.5, 22);
    path.moveTo(20, 17);
    path.lineTo(14, 23);
    QTransform t;
    t.translate(bounds.x(), bounds.y());
    t.scale(s, s);
    StrokeParams params;
    params.color = getDimmedColor(linkIconColor(m_mindMap, node), dimmed).toQColor();
    params.width = 1.5; // in the device after scaling: drawn on the mapped path
    strokePath(m_painter, t.map(path), params);
}

void MindMapPainter::paintExternalLink(MindMapNode *node, const QRectF &bounds, bool dimmed) {
    const QRectF r = bounds.adjusted(1, 1, -1, -1);
    const double s = std::min(r.width(), r.height());
    if (s <= 0)
        return;
    // The box takes four fifths of the square, at its lower left. With s = 20 it is 16 wide, and
    // both the right and the top edge stop after 11, which leaves the upper right corner open for
    // the arrow.
    const double left = r.x(), right = left + 0.8 * s, bottom = r.y() + s, top = bottom - 0.8 * s;
    QPainterPath box;
    box.moveTo(right, bottom - 0.55 * s);
    appendArcWithCenter(box, QPointF(right - 2, bottom - 2), 2, 0, 90);
    appendArcWithCenter(box, QPointF(left + 2, bottom - 2), 2, 90, 180);
    appendArcWithCenter(box, QPointF(left + 2, top + 2), 2, 180, 270);
    box.lineTo(left + 0.55 * s, top);
    const QColor color = getDimmedColor(linkIconColor(m_mindMap, node), dimmed).toQColor();
    StrokeParams params;
    params.color = color;
    params.width = 1.5;
    strokePath(m_painter, box, params);
    const double a = 0.45 * s;
    QPainterPath arrow;
    // The arrow runs from the middle of the box to the square's upper right corner, where two legs
    // of 0.45 * s form its head.
    arrow.moveTo((left + right) / 2, (top + bottom) / 2);
    arrow.lineTo(r.x() + s, r.y());
    arrow.moveTo(r.x() + s - a, r.y());
    arrow.lineTo(r.x() + s, r.y());
    arrow.lineTo(r.x() + s, r.y() + a);
    params.width = 2.0;
    params.cap = Qt::RoundCap;
    params.join = Qt::RoundJoin;
    strokePath(m_painter, arrow, params);
}

void MindMapPainter::paintLayoutMarker(MindMapNode *node) {
    const QRectF b = node->bounds();
    // The 12-point picture grown to the width of the round tool handles, about its left end.
    const double k = 2 * nodeToolsRadius / 12;
    // The marker starts 16 left of the topic's right edge and is centred half a point below its
    // bottom edge.
    const double x0 = b.x() + b.width() - 16, cy = b.y() + b.height() + 0.5;
    QPainterPath path;
    path.moveTo(x0, cy);
    path.lineTo(x0 + 12 * k, cy);
    path.moveTo(x0 + 12 * k, cy - 3.5 * k);
    // Two quarter arcs through decreasing angles: the bracket open to the right.
    path.lineTo(x0 + 8 * k, cy - 3.5 * k);
    // Each arc begins exactly where the line before it ends, so arcTo adds no joining line. The
    // first turns from the top edge into the left side, the second from the left side into the
    // bottom edge.
    path.arcTo(QRectF(x0 + 6 * k, cy - 3.5 * k, 4 * k, 4 * k), 90, 90);
    path.lineTo(x0 + 6 * k, cy + 1.5 * k);
    path.arcTo(QRectF(x0 + 6 * k, cy - 0.5 * k, 4 * k, 4 * k), 180, 90);
    path.lineTo(x0 + 12 * k, cy + 3.5 * k);
    StrokeParams params;
    const double level = m_darkBackground ? 0.8 : 0.2;
    params.color = QColor::fromRgbF(level, level, level, 0.8);
    params.width = 1.5;
    strokePath(m_painter, path, params);
}

Color MindMapPainter::nodeMarkerColor(MindMapNode *node) const {
    // The colour set on the line to the parent wins, so the marker matches its branch. Without a
    // line, a style or a colour the topic's scheme colour is used.
    if (ParentRelation *line = node->parentRelation())
        if (line->style())
            if (OptionalColor c = line->style()->color())
                return *c;
    return node->colorSchemeStrokeColor();
}

void MindMapPainter::paintCollapseMarker(MindMapNode *node, bool dimmed) {
    // Left out while the topic is selected in the designer; selectedLookRect includes its area for
    // that reason.
    if (m_thumbnailPainting || !node->collapsed() || (m_designing && node->isSelected()))
        return;
    const QRectF m = node->getCollapseMarkerBounds().adjusted(2, 2, -2, -2);
    const double r = m.width() / 2;
    QPainterPath circle;
    circle.addEllipse(m.center(), r, r);
    // Filling with the background first hides any line beneath the marker. This fill is not
    // dimmed, so nothing shows through on a dimmed topic either.
    fillPath(m_painter, circle, m_backgroundColor.toQColor());
    QPainterPath path = circle;
    // A triangle pointing right, only outlined, and stroked together with the circle. In a marker
    // 16 wide r is 8, and the corners are (5.6, 3.2), (12.8, 8) and (5.6, 12.8) from its upper
    // left.
    path.moveTo(m.x() + 0.7 * r, m.y() + 0.4 * r);
    path.lineTo(m.x() + m.width() - 0.4 * r, m.y() + r);
    path.lineTo(m.x() + 0.7 * r, m.y() + m.width() - 0.4 * r);
    path.closeSubpath();
    StrokeParams params;
    params.color = getDimmedColor(nodeMarkerColor(node), dimmed).toQColor();
    params.width = 1;
    strokePath(m_painter, path, params);
}

void MindMapPainter::paintUnhideMarker(MindMapNode *node, bool dimmed) {
    const QRectF m = node->getUnhideMarkerBounds().adjusted(4, 4, -4, -4);
    QPainterPath path;
    path.addRect(m);
    // The square is filled before the plus sign is added to the same path, so the later stroke
    // draws the outline and the sign together. For a square 16 wide the arms run from 3.2 to 12.8,
    // crossing at 8.
    fillPath(m_painter, path, m_backgroundColor.toQColor());
    const double half = m.width() / 2, a = 0.4 * half;
    path.moveTo(m.x() + a, m.y() + half);
    path.lineTo(m.x() + m.width() - a, m.y() + half);
    path.moveTo(m.x() + half, m.y() + a);
    path.lineTo(m.x() + half, m.y() + m.width() - a);
    StrokeParams params;
    params.color = getDimmedColor(nodeMarkerColor(node), dimmed).toQColor();
    params.width = 1;
    strokePath(m_painter, path, params);
}

} // namespace quorvix
