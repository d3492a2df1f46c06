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
            if (m_painter->simplifyFineDashes()) {
                m_lineStyle = PenSolidThick;
                faded = true;
            } else {
                m_useFlatten = m_painter->designing();
            }
            break;
        case PenDashedThin:
            if (m_painter->simplifyFineDashes()) {
                m_lineStyle = PenSolidThin;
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
    if (fill) {
        params.cap = Qt::RoundCap;
        params.join = Qt::RoundJoin;
        fillPath(painter, path, params.color);
    }
    // With a clip, a solid line much larger than it is stroked only where it can
    // show (a line from a central theme may span the whole map).
    QPainterPath clipped;
    const QPainterPath *stroked = &path;
    if (m_painter->m_useClipRect && !fill && params.dashes.isEmpty() && m_lineStyle != PenDashedDouble) {
        const double grow = m_lineWidth * 2 + 10;
        const QRectF reach = m_painter->m_clipRect.adjusted(-grow, -grow, grow, grow);
        const QRectF bounds = path.controlPointRect();
        if (bounds.width() > 2 * reach.width() || bounds.height() > 2 * reach.height()) {
            clipped = clipPathForStroke(path, reach);
            stroked = &clipped;
        }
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
