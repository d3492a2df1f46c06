#include "layout/line_paint_params.h"

#include <QPainter>

#include <algorithm>

#include "layout/drawing_helpers.h"
#include "layout/mind_map_painter.h"
#include "model/mind_map_node.h"
#include "styles/relation_style.h"

namespace quorvix {

void LinePaintParams::setStyle(const RelationStyle *style, MindMapNode *refNode, bool dimmed,
                               double leadOutWidth) {
    m_useFlatten = false;
    bool faded = false;
    if (m_painter->useForcedLineStyle()) {
        m_lineStyle = m_painter->forcedLineStyle();
        m_lineWidth = std::max(4.0, RelationStyle::defaultLineWidth(m_lineStyle));
    } else {
        m_lineStyle = style ? style->lineStyle() : PenSolidThick;
        m_lineWidth = style ? style->lineWidth() : 3.0;
        switch (m_lineStyle) {
        case PenCable:
        case PenWideCable:
        case PenDashedThin:
            // Fine dashes give way to a faded solid line of the same weight.
            if (m_painter->simplifyFineDashes()) {
                m_lineStyle = m_lineStyle == PenDashedThin ? PenSolidThin : PenSolidThick;
                faded = true;
            } else {
                m_useFlatten = m_painter->designing();
            }
            break;
        case PenAutoTapered:
            m_lineWidth = leadOutWidth;
            break;
        default:
            break;
        }
    }
    OptionalColor color = style ? style->color() : std::nullopt;
    Color c = color ? *color : (refNode ? refNode->colorSchemeStrokeColor() : Color::fromRgb(0.5, 0.5, 0.5));
    c = m_painter->getDimmedColor(c, dimmed);
    if (faded && !c.isClear())
        c = Color::fromRgb(c.red(), c.green(), c.blue(), 0.5);
    m_strokeColor = c;
}

QRectF LinePaintParams::paintedArea(const QPainter &painter) const {
    if (m_painter->m_useClipRect)
        return m_painter->m_clipRect;
    // Without a clip: the device, in map units.
    bool invertible = false;
    const QTransform toMap = painter.combinedTransform().inverted(&invertible);
    const QPaintDevice *device = painter.device();
    if (!invertible || !device)
        return QRectF();
    return toMap.mapRect(QRectF(0, 0, device->width(), device->height()));
}

bool LinePaintParams::beyondRasterRange(const QPainter &painter, const QRectF &bounds) {
    // Well inside what the rasteriser keeps exact; outlines below it are filled whole, so that a
    // picture painted in tiles is the same as one painted at once.
    constexpr double kRasterRange = 32768;
    const QRectF onDevice = painter.combinedTransform().mapRect(bounds);
    return onDevice.width() > kRasterRange || onDevice.height() > kRasterRange;
}

void LinePaintParams::strokePath(const QPainterPath &path, bool fill) {
    QPainter &painter = m_painter->painter();
    StrokeParams params;
    params.color = m_strokeColor.toQColor();
    params.width = m_lineWidth;
    switch (m_lineStyle) {
    case PenCable:
        params.dashes = {1.7, 1.7};
        break;
    case PenWideCable:
        params.dashes = {3.06, 3.06};
        break;
    case PenDashedThin:
        params.dashes = {2.21, 2.21};
        break;
    default:
        break;
    }
    if (m_roundCaps)
        params.cap = Qt::RoundCap;
    // A solid line much larger than the area painted is stroked only where it can show (a line
    // from a central theme may span the whole map). The outline of a tapered one is cut too, with
    // or without a clip, once it is too large for the rasteriser: given whole, an outline hundreds
    // of thousands of pixels long loses its width to rounding and shows as a faint hairline.
    QPainterPath clipped;
    const QPainterPath *stroked = &path;
    const QRectF bounds = path.controlPointRect();
    const bool cut = fill ? beyondRasterRange(painter, bounds) : m_painter->m_useClipRect;
    if (cut && params.dashes.isEmpty() && m_lineStyle != PenDashedDouble) {
        const double grow = m_lineWidth * 2 + 10;
        const QRectF reach = paintedArea(painter).adjusted(-grow, -grow, grow, grow);
        if (!reach.isEmpty() && (bounds.width() > 2 * reach.width() || bounds.height() > 2 * reach.height())) {
            clipped = fill ? clipPathForFill(path, reach) : clipPathForStroke(path, reach);
            stroked = &clipped;
        }
    }
    if (fill) {
        params.cap = Qt::RoundCap;
        params.join = Qt::RoundJoin;
        fillPath(painter, *stroked, params.color);
    }
    quorvix::strokePath(painter, *stroked, params);
    m_roundCaps = false;
    if (m_lineStyle == PenDouble || m_lineStyle == PenDashedDouble) {
        StrokeParams core;
        core.color = Qt::white;
        if (m_lineStyle == PenDouble) {
            core.width = 1.0 * m_lineWidth / 4.0;
        } else {
            core.width = 1.5 * m_lineWidth / 4.0;
            core.dashes = {3.06, 3.06};
        }
        quorvix::strokePath(painter, *stroked, core);
    }
}

} // namespace quorvix
