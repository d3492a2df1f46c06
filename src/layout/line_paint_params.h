#pragma once

#include <QPainterPath>

#include "base/value_sets.h"
#include "base/color.h"

class QPainter;

namespace quorvix {

class MindMapNode;
class MindMapPainter;
class RelationStyle;

// The stroke of the line being painted; one object per pass, reused for every line.
class LinePaintParams {
public:
    explicit LinePaintParams(MindMapPainter *painter) : m_painter(painter) {}

    // Style, width, colour and flattening for the next stroke. `refNode` supplies the
    // colour-scheme colour when the style has none.
    void setStyle(const RelationStyle *style, MindMapNode *refNode, bool dimmed, double leadOutWidth);
    // Strokes the path with the current parameters (filling it first when asked),
    // dash patterns and the white core of the double styles included.
    void strokePath(const QPainterPath &path, bool fillPath);

    RelationLineStyle lineStyle() const { return m_lineStyle; }
    double lineWidth() const { return m_lineWidth; }
    const Color &strokeColor() const { return m_strokeColor; }
    bool useFlatten() const { return m_useFlatten; }
    // Round caps for the next stroke (reset after it).
    void setRoundCaps(bool round) { m_roundCaps = round; }

private:
    // What the pass paints, in map units: its clip, else the whole device; empty when unknown.
    QRectF paintedArea(const QPainter &painter) const;
    // Whether an outline of these bounds is too large on the device for the rasteriser to fill it
    // as it is.
    static bool beyondRasterRange(const QPainter &painter, const QRectF &bounds);

    MindMapPainter *m_painter;
    RelationLineStyle m_lineStyle = PenSolidThick;
    double m_lineWidth = 1.0;
    Color m_strokeColor;
    bool m_useFlatten = false;
    bool m_roundCaps = false;
};

} // namespace quorvix
