// Thumbnails and slide images: a selection fitted into a new bitmap.
#include <cmath>

#include "layout/drawing_helpers.h"
#include "layout/map_slide_auto_focusser.h"
#include "layout/mind_map_paint_selection.h"
#include "layout/mind_map_painter.h"
#include "model/mind_map.h"
#include "styles/mind_map_style.h"

namespace quorvix {

namespace {

// Renders a whole map or chosen topics into a new bitmap filled with the map's background. Each
// creating method sets up a paint selection, opens a painter on the image and hands both to a
// MindMapPainter pass, which fitAndPaint scales, centres and runs. The slide methods also call the
// auto focusser after building the pass and before painting. Thumbnails get their frame last, so
// it lies over the map.
const QColor frameColor = QColor::fromRgbF(0, 122.0 / 255, 1.0);

QImage newImage(const QSize &size, const QColor &background) {
    // At least 1 by 1, because an empty size would give a null image that no painter can open.
    QImage image(size.expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
    image.fill(background);
    return image;
}

QColor mapBackground(MindMap *map) {
    Color c = map && map->style() ? map->style()->backgroundColor() : Color::fromRgb(1, 1, 1);
    return c.isClear() ? QColor(Qt::white) : c.toQColor();
}

void drawFrame(QPainter &painter, const QSize &size) {
    QPainterPath path;
    path.addRect(QRectF(0.5, 0.5, size.width() - 1.0, size.height() - 1.0));
    StrokeParams params;
    params.color = frameColor;
    params.width = 1.0;
    strokePath(painter, path, params);
}

// Fits the image bounds of the visual area into an image of `size` and runs the pass.
void fitAndPaint(QPainter &painter, MindMapPainter &pass, const QRectF &visualArea, const QSizeF &size) {
    const QRectF b = MindMapPainter::visualAreaToImageBounds(visualArea);
    const double width = std::round(b.width()), height = std::round(b.height());
    // Written as a negated comparison so that a NaN size is turned away together with zero and
    // negative ones.
    if (!(width > 0) || !(height > 0) || !std::isfinite(width) || !std::isfinite(height) ||
        !std::isfinite(b.x()) || !std::isfinite(b.y()))
        return;
    // The smaller scale makes the whole area fit, and the spare room is split evenly on the other
    // axis, in map units. A 300 by 100 area in a 108 by 72 image gives scales 0.36 and 0.72, so s
    // is 0.36 and dy is (72 / 0.36 - 100) / 2 = 50.
    const double sx = size.width() / width, sy = size.height() / height;
    const double s = std::min(sx, sy);
    if (!(s > 0) || !std::isfinite(s))
        return;
    double dx = 0, dy = 0;
    if (sy <= sx)
        dx = (size.width() / s - width) / 2;
    else
        dy = (size.height() / s - height) / 2;
    painter.save();
    // The translation comes before the scaling and is therefore in image units, hence the factor
    // s. The area's left edge lands at dx * s.
    painter.translate((dx - b.x()) * s, (dy - b.y()) * s);
    painter.scale(s, s);
    pass.paintStructure();
    painter.restore();
}

} // namespace

// Leaves 30 map units around the content. createSlideExport sizes its image from this same
// rectangle, so the export has the proportions fitAndPaint works with.
QRectF MindMapPainter::visualAreaToImageBounds(const QRectF &visualArea) {
    return visualArea.adjusted(-30, -30, 30, 30);
}

QImage MindMapPainter::createThumbnailImage(MindMap *map) {
    return createThumbnailImage(map, QSize(108, 72), 0);
}

QImage MindMapPainter::createThumbnailImage(MindMap *map, const QSize &thumbnailSize, quint32 options) {
    QImage image = newImage(thumbnailSize, mapBackground(map));
    if (!map)
        return image;
    MindMapPaintSelection selection(map);
    selection.setToMindMap();
    QPainter painter(&image);
    // Only the two bits in the mask are taken over from the caller's options; the bits of 0x46 are
    // always set.
    MindMapPainter pass(painter, &selection, (options & 0x808) | 0x46, QRectF());
    fitAndPaint(painter, pass, selection.visualArea(), QSizeF(thumbnailSize));
    if (!(options & ThumbnailNoFrame))
        drawFrame(painter, thumbnailSize);
    painter.end();
    return image;
}

const QImage &MindMapPainter::emptyMindMapThumbnail() {
    // Built at the first call and shared by reference from then on.
    static const QImage placeholder = [] {
        QImage image = newImage(QSize(108, 72), Qt::white);
        QPainter painter(&image);
        drawFrame(painter, image.size());
        return image;
    }();
    return placeholder;
}

QImage MindMapPainter::createSlideThumbnail(MindMap *map, const QList<MindMapNode *> &nodes,
                                            const QSize &imageSize, bool suppressDimmed, qreal pixelRatio) {
    // The bitmap is sized in pixels while everything below works in points: 100 by 75 at a ratio
    // of 2 gives 200 by 150 pixels. The ratio has to be set before the painter opens on the image.
    QImage image = newImage(imageSize * pixelRatio, mapBackground(map));
    image.setDevicePixelRatio(pixelRatio); // the drawing below is in points
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, true);
    if (nodes.isEmpty() || !map) {
        // With no topics or no map a cross marks the empty slide. It spans half of the shorter
        // side, a quarter to each side of the centre.
        const double d = std::min(imageSize.width(), imageSize.height()) * 0.25;
        const QPointF c(imageSize.width() / 2.0, imageSize.height() / 2.0);
        QPainterPath cross;
        cross.moveTo(c + QPointF(-d, -d));
        cross.lineTo(c + QPointF(d, d));
        cross.moveTo(c + QPointF(-d, d));
        cross.lineTo(c + QPointF(d, -d));
        StrokeParams params;
        params.color = QColor(255, 59, 48); // system red
        params.width = 2.0;
        strokePath(painter, cross, params);
    } else {
        MindMapPaintSelection selection(map);
        selection.setToNodes(nodes);
        MindMapPainter pass(painter, &selection, 0x48C | (suppressDimmed ? 0x100 : 0), QRectF());
        MapSlideAutoFocusser::updateMindMap(map, nodes);
        fitAndPaint(painter, pass, selection.visualArea(), QSizeF(imageSize));
    }
    drawFrame(painter, imageSize);
    painter.end();
    return image;
}

QImage MindMapPainter::createSlideExport(MindMap *map, const QList<MindMapNode *> &nodes,
                                         double imageScaleFactor, bool suppressDimmed) {
    if (!map || nodes.isEmpty())
        return QImage();
    MindMapPaintSelection selection(map);
    selection.setToNodes(nodes);
    const QRectF b = visualAreaToImageBounds(selection.visualArea());
    const double width = std::round(b.width()), height = std::round(b.height());
    if (!std::isfinite(width) || !std::isfinite(height) || !std::isfinite(imageScaleFactor))
        return QImage();
    double factor = imageScaleFactor;
    // The longer side is limited to 5000 pixels with the proportions kept: 4000 by 1000 at factor
    // 2 would be 8000 wide, so the factor drops to 1.25 and the image is 5000 by 1250.
    if (std::max(width, height) * factor > 5000)
        factor = 5000 / std::max(width, height);
    const QSize size(int(std::round(width * factor)), int(std::round(height * factor)));
    // A zero or negative factor, or one so small that a side rounds to nothing, ends here with a
    // null image.
    if (size.width() <= 0 || size.height() <= 0)
        return QImage();
    QImage image = newImage(size, mapBackground(map));
    QPainter painter(&image);
    MindMapPainter pass(painter, &selection, 0x480 | (suppressDimmed ? 0x100 : 0), QRectF());
    MapSlideAutoFocusser::updateMindMap(map, nodes);
    fitAndPaint(painter, pass, selection.visualArea(), QSizeF(size));
    painter.end();
    return image;
}

} // namespace quorvix
