#pragma once

#include <QFont>
#include <QList>
#include <QPainter>
#include <QPainterPath>
#include <QPointF>
#include <QRectF>

#include <optional>

#include "base/attributed_string.h"
#include "base/color.h"

// The few places where the painters' drawing model and QPainter differ, settled
// once: dash lengths in map units (QPainter counts them in pen widths), strokes
// with explicit caps and joins, the soft glow that stands in for a shadow, images
// drawn with an opacity, and formatted text drawn into a container.
namespace quorvix {

// How one path is stroked.
struct StrokeParams {
    QColor color;
    double width = 1.0;
    QList<double> dashes; // absolute lengths, on and off alternately; empty for solid
    double dashPhase = 0.0;
    Qt::PenCapStyle cap = Qt::FlatCap;
    Qt::PenJoinStyle join = Qt::MiterJoin;
};

// A pen for the stroke; dash lengths are converted from map units to pen widths.
// A width of 0 gives a hairline of one device pixel.
QPen makePen(const StrokeParams &params);
void strokePath(QPainter &painter, const QPainterPath &path, const StrokeParams &params);
void fillPath(QPainter &painter, const QPainterPath &path, const QColor &color);

// A soft shadow of the filled path in the colour, blurred like a shadow of
// that blur radius (a Gaussian of half the radius), drawn where the path lies.
void paintGlow(QPainter &painter, const QPainterPath &path, const QColor &color, double radius);
// Whether every coefficient of the transform is a finite number.
bool isFiniteTransform(const QTransform &transform);

// Draws the image stretched into the rectangle with the opacity (source-over).
void drawImageInRect(QPainter &painter, const QImage &image, const QRectF &rect, double opacity);

// Draws formatted text laid out without wrapping in a container of `containerWidth`
// starting at `origin`; lines are aligned inside the container. Runs without a font
// take `defaultFont`; `colorOverride` replaces every run's colour. Answers whether
// any glyphs were drawn.
bool drawAttributedText(QPainter &painter, const AttributedString &text, const QFont &defaultFont,
                        const QPointF &origin, double containerWidth, Qt::Alignment alignment,
                        const std::optional<Color> &colorOverride = std::nullopt);

// True when a rectangle to be painted misses the clip rectangle (a null clip misses nothing).
inline bool outsideClip(const QRectF &rect, const QRectF &clip) {
    return !clip.isNull() && !rect.intersects(clip) &&
           !(rect.width() <= 0 && rect.height() <= 0 && clip.contains(rect.topLeft()));
}

// The colour with its alpha multiplied by `alpha`.
QColor withAlpha(const QColor &color, double alpha);

// The parts of a path to be stroked solid that can reach `rect`: segments whose
// control points lie wholly outside it are dropped (the pen moves past them),
// straight segments are cut at its edges and long curves are split until their
// pieces are small against the rectangle. A
// line that spans a whole large picture then costs a band of it only the piece
// that crosses the band. Not for filled or dashed paths: the fill and the dash
// phase need the whole outline.
QPainterPath clipPathForStroke(const QPainterPath &path, const QRectF &rect);

// The same for a filled outline, such as a tapered line: every piece of its outline that cannot
// reach `rect` becomes the straight line between its ends (which changes the filled area only
// outside `rect`), and long curves are split into pieces near it. The outline of a line
// hundreds of thousands of units long then fills inside `rect` as the whole one would, where
// the rasteriser, given the whole, loses it to rounding.
QPainterPath clipPathForFill(const QPainterPath &path, const QRectF &rect);

} // namespace quorvix
