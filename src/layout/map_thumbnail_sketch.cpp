/*
 * Reduces a map to plain boxes, lines and colours, then paints them into an image without touching
 * the map again. The capture step copies what it needs by value, so the sketch holds no pointer
 * into the map and drawing can happen later or elsewhere. Both steps use a packed colour of 0 to
 * mean that nothing is drawn.
 */
#include "layout/map_thumbnail_sketch.h"

#include <QPainter>

#include <cmath>

#include "layout/mind_map_painter.h"
#include "model/mind_map.h"
#include "model/mind_map_node.h"
#include "model/mind_map_relation.h"
#include "styles/mind_map_style.h"

namespace quorvix {

namespace {

QRgb rgbOf(const Color &color) {
    if (color.isClear())
        return 0;
    // An alpha of 0 with other channels set would be a non-zero number, and the drawing loops
    // would take it for a colour to paint.
    const QRgb rgb = color.toQColor().rgba();
    // Fully transparent draws nothing; 0 says the same.
    return qAlpha(rgb) == 0 ? 0 : rgb;
}

} // namespace

MapThumbnailSketch MapThumbnailSketch::capture(MindMap *map) {
    MapThumbnailSketch sketch;
    if (!map)
        return sketch;
    // Without a style, or with a clear background, the sketch stays on its default white.
    if (map->style()) {
        const Color background = map->style()->backgroundColor();
        if (!background.isClear())
            sketch.m_background = background.toQColor();
    }
    sketch.m_area = map->getVisualArea(false);
    sketch.m_topics.reserve(size_t(map->nodes().size()));
    for (const MindMapNodePtr &node : map->nodes()) {
        if (!node->isVisible())
            continue;
        Topic topic;
        topic.box = node->bounds();
        topic.fill = rgbOf(node->fillColor());
        topic.stroke = rgbOf(node->strokeColor());
        // A topic without a parent keeps a line colour of 0, which makes the line loop skip it.
        if (MindMapNode *parent = node->parent()) {
            topic.parent = parent->location();
            topic.line = node->parentRelation() ? rgbOf(node->parentRelation()->strokeColor()) : topic.stroke;
        }
        sketch.m_topics.push_back(topic);
    }
    return sketch;
}

QImage MapThumbnailSketch::draw(const QSize &size, bool framed) const {
    // At least one pixel each way, as QPainter cannot begin on a null image.
    QImage image(size.expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
    image.fill(m_background);
    QPainter painter(&image);
    // Fitted as the painter fits its thumbnails: the area with its margin, centred.
    const QRectF bounds = MindMapPainter::visualAreaToImageBounds(m_area);
    const double width = std::round(bounds.width()), height = std::round(bounds.height());
    // An empty or non-finite area leaves just the background; dividing by it would give a useless
    // scale.
    if (!m_topics.empty() && width > 0 && height > 0 && std::isfinite(width) && std::isfinite(height)) {
        // The smaller ratio fits the whole area, and the spare room on the other axis is halved.
        // An area of 400 x 100 in a 200 x 100 picture gives sx 0.5, sy 1 and s 0.5, so dy is (200
        // - 100) / 2 = 50 map units, or 25 pixels above and below.
        const double sx = size.width() / width, sy = size.height() / height;
        const double s = std::min(sx, sy);
        const double dx = sy <= sx ? (size.width() / s - width) / 2 : 0;
        const double dy = sy <= sx ? 0 : (size.height() / s - height) / 2;
        painter.setRenderHint(QPainter::Antialiasing, true);
        painter.translate((dx - bounds.x()) * s, (dy - bounds.y()) * s);
        painter.scale(s, s);
        QPen pen;
        // Cosmetic keeps the pen's width in pixels; otherwise the map's scale would thin it away.
        pen.setCosmetic(true);
        pen.setWidthF(0.5);
        // Lines come first, so that the boxes cover their ends, which run to the topic centres.
        for (const Topic &topic : m_topics) {
            if (!topic.line)
                continue;
            pen.setColor(QColor::fromRgba(topic.line));
            painter.setPen(pen);
            painter.drawLine(topic.parent, topic.box.center());
        }
        for (const Topic &topic : m_topics) {
            if (!topic.fill && !topic.stroke)
                continue;
            if (topic.stroke) {
                pen.setColor(QColor::fromRgba(topic.stroke));
                painter.setPen(pen);
            } else {
                painter.setPen(Qt::NoPen);
            }
            painter.setBrush(topic.fill ? QBrush(QColor::fromRgba(topic.fill)) : QBrush(Qt::NoBrush));
            painter.drawRect(topic.box);
        }
        // The frame is laid out in image pixels, not map units.
        painter.resetTransform();
    }
    if (framed) {
        // The frame of every map thumbnail.
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(QColor::fromRgbF(0, 122.0 / 255, 1.0), 1.0));
        painter.drawRect(QRectF(0, 0, size.width() - 1.0, size.height() - 1.0));
    }
    painter.end();
    return image;
}

} // namespace quorvix
