/*
 * Paints a topic's checkbox or progress icon from vector paths. draw() sets the square, its side
 * and its scale, then picks a drawing method by mode; those methods read that state, so it must be
 * set before they run. Colours are chosen undimmed, with contrast judged by luminance or channel
 * distance, and go through getDimmedColor only on their way to a fill or stroke. Both kinds of
 * icon share the tick.
 */
#include "layout/progress_icon_painter.h"

#include <QPainterPath>

#include <cmath>

#include "layout/drawing_helpers.h"
#include "base/path_operations.h"
#include "styles/hsl_transformer.h"
#include "styles/rgb_normalization.h"

namespace quorvix {

Color dimmedColor(const Color &color, bool darkBackground) {
    // A clear colour goes back unchanged, because the way through HSL would make it opaque.
    if (color.isClear())
        return color;
    HSL hsl = HSLTransformer::colorToHSL(color);
    if (darkBackground) {
        hsl.saturation *= 0.6;
        hsl.lightness *= 0.5;
    } else {
        hsl.saturation *= 0.7;
        // Covers 80 % of the remaining way to white: a lightness of 0.5 becomes 0.9.
        hsl.lightness = hsl.lightness + (1.0 - hsl.lightness) * 0.8;
    }
    return HSLTransformer::hslToColor(hsl);
}

namespace {

// The system blue of the platform's control accents.
Color systemBlue() {
    return Color::fromRgb255(0, 122, 255);
}

// Sums the channel differences: two greys 8/255 apart in each channel give 24/255, just under the
// limit in drawCheckBox.
double rgbDistance(const Color &a, const Color &b) {
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
}

} // namespace

ProgressIconPainter::ProgressIconPainter()
    : m_tintColor(systemBlue()), m_backgroundColor(Color::fromRgb(1, 1, 1)) {}

Color ProgressIconPainter::getDimmedColor(const Color &color) const {
    const Color c = color.isClear() ? m_backgroundColor : color;
    return m_dimmed ? dimmedColor(c, m_darkBackground) : c;
}

void ProgressIconPainter::strokeAndFill(QPainter &painter, const QPainterPath &path, const Color *fill,
                                        const Color *stroke, double width) {
    // Filling goes first so that the outline stays on top; a null colour skips its step.
    if (fill)
        fillPath(painter, path, getDimmedColor(*fill).toQColor());
    if (stroke) {
        StrokeParams params;
        params.color = getDimmedColor(*stroke).toQColor();
        params.width = width;
        strokePath(painter, path, params);
    }
}

void ProgressIconPainter::draw(QPainter &painter, const QRectF &rect) {
    m_size = std::min(rect.width(), rect.height());
    // A rectangle of 32 x 20 gives a square of side 20 at its top left corner, not centred, and a
    // scale of 1.25.
    m_bounds = QRectF(rect.topLeft(), QSizeF(m_size, m_size));
    m_scale = m_size / 16.0;
    switch (m_checkboxMode) {
    case CheckboxCheck:
        drawCheckBox(painter);
        break;
    case CheckboxProgress:
    case CheckboxRollUpProgress:
        drawProgressBar(painter);
        break;
    default:
        break;
    }
}

void ProgressIconPainter::drawCheckBox(QPainter &painter) {
    const double s = m_scale;
    const bool isChecked = checked();
    const Color white = Color::fromRgb(1, 1, 1);
    Color fill;
    double width = 1.5 * s;
    if (m_grayScale) {
        fill = white;
    } else if (isChecked) {
        fill = m_tintColor;
        width = s;
    } else {
        fill = m_backgroundColor;
    }
    // Settled before the luminance is taken, so that the outline and tick are matched to the fill
    // in use.
    if (fill.isClear())
        fill = white;
    QPainterPath box;
    box.addRoundedRect(m_bounds, 2 * s, 2 * s);
    fillPath(painter, box, getDimmedColor(fill).toQColor());
    const double lum = HSLTransformer::colorToLuminance(fill);

    Color outline;
    if (m_grayScale) {
        outline = materialColor(QStringLiteral("Grey500"));
        width = 1.5 * s;
    } else if (isChecked) {
        outline = fill;
    } else {
        outline = m_tinted ? m_tintColor : materialColor(QStringLiteral("Grey500"));
        // An outline this close to the fill would hardly show, so it turns white on a darker fill
        // and dark grey on a light one.
        if (rgbDistance(outline, fill) < 25.0 / 255.0)
            outline = lum < 0.75 ? white : materialColor(QStringLiteral("Grey700"));
    }
    strokeAndFill(painter, box, nullptr, &outline, width);
    if (isChecked) {
        Color tick = m_grayScale ? materialColor(QStringLiteral("Grey800"))
                                 : (lum < 0.75 ? white : materialColor(QStringLiteral("Grey700")));
        drawCheckboxTick(painter, tick);
    }
}

void ProgressIconPainter::drawCheckboxTick(QPainter &painter, const Color &color) {
    // The tick's points lie on a 24-unit grid, but its width follows the 16-point scale: a side of
    // 48 gives k = 2 and a width of 5.4.
    const double k = m_size / 24.0;
    const QPointF o = m_bounds.topLeft();
    QPainterPath tick;
    tick.moveTo(o + QPointF(3.5 * k, 11.5 * k));
    tick.lineTo(o + QPointF(9.5 * k, 17.5 * k));
    tick.lineTo(o + QPointF(20.5 * k, 5.5 * k));
    StrokeParams params;
    params.color = getDimmedColor(color).toQColor();
    params.width = 1.8 * m_scale;
    strokePath(painter, tick, params);
}

void ProgressIconPainter::drawProgressBar(QPainter &painter) {
    const double s = m_scale;
    const bool isChecked = checked();
    const bool rollUp = m_checkboxMode == CheckboxRollUpProgress;
    const Color white = Color::fromRgb(1, 1, 1);
    Color light, frame, outline, pie, tick;
    if (m_grayScale) {
        light = white;
        frame = outline = materialColor(QStringLiteral("Grey500"));
        pie = tick = materialColor(QStringLiteral("Grey700"));
    } else {
        light = m_backgroundColor.isClear() ? white : m_backgroundColor;
        frame = outline = pie = m_tintColor;
        tick = HSLTransformer::colorToLuminance(m_tintColor) > 0.75 ? materialColor(QStringLiteral("Grey700"))
                                                                    : white;
    }
    const double w = 1.5 * s;
    // The layers go from back to front: roll-up box, circle, tick or pie, and last the inner ring
    // of a coloured roll-up.
    if (rollUp) {
        QPainterPath box;
        box.addRoundedRect(m_bounds, 2 * s, 2 * s);
        if (m_grayScale)
            strokeAndFill(painter, box, &light, &outline, w);
        else
            strokeAndFill(painter, box, &m_tintColor, &m_tintColor, w);
    }
    QPainterPath circle;
    circle.addEllipse(m_bounds);
    if (!rollUp) {
        const Color &circleFill = isChecked ? (m_grayScale ? light : m_tintColor) : light;
        strokeAndFill(painter, circle, &circleFill, &outline, w);
    } else if (m_grayScale) {
        if (isChecked || m_progress < 10)
            strokeAndFill(painter, circle, isChecked ? nullptr : nullptr, &outline, w);
    } else if (!isChecked) {
        strokeAndFill(painter, circle, &light, &outline, w);
    }
    if (isChecked) {
        drawCheckboxTick(painter, tick);
    } else if (m_progress > 0) {
        // The pie sweeps 3.6 degrees per percent from -90, so 25 ends at 0 and 50 at 90.
        const QPointF c = m_bounds.center();
        QPainterPath sector;
        sector.moveTo(c);
        appendArcWithCenter(sector, c, 0.375 * m_size, -90.0, m_progress * 360.0 / 100.0 - 90.0);
        sector.closeSubpath();
        fillPath(painter, sector, getDimmedColor(pie).toQColor());
    }
    if (rollUp && !m_grayScale) {
        QPainterPath ring;
        // With a side of 16 the ring's radius is 6.8, just outside the pie's 6.
        const double inset = 0.075 * m_size;
        ring.addEllipse(m_bounds.adjusted(inset, inset, -inset, -inset));
        const Color &ringColor = isChecked ? tick : light;
        strokeAndFill(painter, ring, nullptr, &ringColor, w);
    }
}

} // namespace quorvix
