#pragma once

#include <QPainter>
#include <QRectF>

#include "base/value_sets.h"
#include "base/color.h"

namespace quorvix {

// Draws a topic's checkbox or progress icon into a square: a rounded box with a
// tick, or a circle filled by a pie. Sizes are given for a 16-point icon and scaled.
class ProgressIconPainter {
public:
    ProgressIconPainter();

    bool checked() const { return m_progress == 100; }
    // The colour passed through the dimming rule when dimmed; an absent colour
    // (clear) gives the background colour.
    Color getDimmedColor(const Color &color) const;
    // Draws by mode into the square at the rectangle's origin whose side is the
    // rectangle's shorter side.
    void draw(QPainter &painter, const QRectF &rect);
    void drawCheckBox(QPainter &painter);
    void drawCheckboxTick(QPainter &painter, const Color &color);
    void drawProgressBar(QPainter &painter);

    qint64 progress() const { return m_progress; }
    void setProgress(qint64 progress) { m_progress = progress; }
    CheckboxMode checkboxMode() const { return m_checkboxMode; }
    void setCheckboxMode(CheckboxMode mode) { m_checkboxMode = mode; }
    bool grayScale() const { return m_grayScale; }
    void setGrayScale(bool grayScale) { m_grayScale = grayScale; }
    const Color &tintColor() const { return m_tintColor; }
    void setTintColor(const Color &color) { m_tintColor = color; }
    const Color &backgroundColor() const { return m_backgroundColor; }
    void setBackgroundColor(const Color &color) { m_backgroundColor = color; }
    bool tinted() const { return m_tinted; }
    void setTinted(bool tinted) { m_tinted = tinted; }
    bool dimmed() const { return m_dimmed; }
    void setDimmed(bool dimmed) { m_dimmed = dimmed; }
    bool darkBackground() const { return m_darkBackground; }
    void setDarkBackground(bool dark) { m_darkBackground = dark; }
    QRectF bounds() const { return m_bounds; }
    double scale() const { return m_scale; }

private:
    void strokeAndFill(QPainter &painter, const QPainterPath &path, const Color *fill, const Color *stroke,
                       double width);

    QRectF m_bounds;
    double m_size = 0;
    double m_scale = 0;
    bool m_grayScale = false;
    bool m_tinted = true;
    bool m_dimmed = false;
    bool m_darkBackground = false;
    CheckboxMode m_checkboxMode = CheckboxNone;
    qint64 m_progress = 0;
    Color m_tintColor;
    Color m_backgroundColor;
};

// The dimming rule shared by every painter: on a light background saturation
// x 0.7 and lightness moved 80 % towards white, on a dark one saturation x 0.6
// and lightness x 0.5; the result is opaque.
Color dimmedColor(const Color &color, bool darkBackground);

} // namespace quorvix
