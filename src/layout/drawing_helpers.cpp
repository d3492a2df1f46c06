#include "layout/drawing_helpers.h"

#include <QTextLayout>
#include <QTextOption>

#include <cmath>

#include "base/line_breaks.h"

namespace quorvix {

QPen makePen(const StrokeParams &params) {
    QPen pen(params.color);
    pen.setWidthF(params.width);
    pen.setCapStyle(params.cap);
    pen.setJoinStyle(params.join);
    if (!params.dashes.isEmpty()) {
        // QPainter measures dashes in pen widths (a hairline counts as width 1).
        const double unit = params.width > 0 ? params.width : 1.0;
        QList<qreal> pattern;
        for (double d : params.dashes)
            pattern.append(std::max(d, 0.001) / unit);
        if (pattern.size() % 2 == 1)
            pattern.append(pattern.last());
        pen.setDashPattern(pattern);
        pen.setDashOffset(params.dashPhase / unit);
    }
    return pen;
}

void strokePath(QPainter &painter, const QPainterPath &path, const StrokeParams &params) {
    if (!params.color.isValid() || params.color.alpha() == 0)
        return;
    painter.strokePath(path, makePen(params));
}

void fillPath(QPainter &painter, const QPainterPath &path, const QColor &color) {
    if (!color.isValid() || color.alpha() == 0)
        return;
    painter.fillPath(path, color);
}

void paintGlow(QPainter &painter, const QPainterPath &path, const QColor &color, double radius) {
    if (radius <= 0)
        return;
    // A Gaussian-like falloff approximated by widening strokes of low opacity.
    const int steps = 10;
    painter.save();
    for (int i = steps; i >= 1; --i) {
        const double width = radius * 2.0 * i / steps;
        QColor c = color;
        c.setAlphaF(std::min(1.0, color.alphaF() * 0.12));
        QPen pen(c, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        painter.strokePath(path, pen);
    }
    painter.restore();
}

void drawImageInRect(QPainter &painter, const QImage &image, const QRectF &rect, double opacity) {
    if (image.isNull() || rect.width() <= 0 || rect.height() <= 0)
        return;
    const double old = painter.opacity();
    painter.setOpacity(old * opacity);
    painter.drawImage(rect, image, QRectF(QPointF(0, 0), QSizeF(image.size())));
    painter.setOpacity(old);
}

bool drawAttributedText(QPainter &painter, const AttributedString &text, const QFont &defaultFont,
                        const QPointF &origin, double containerWidth, Qt::Alignment alignment,
                        const std::optional<Color> &colorOverride) {
    if (text.isEmpty())
        return false;
    // Text less than half a device pixel high leaves no visible mark (a thumbnail
    // of a large map): skip shaping it.
    const double deviceScale = std::sqrt(std::abs(painter.worldTransform().determinant()));
    const double pixelSize = defaultFont.pixelSize() > 0
                                 ? defaultFont.pixelSize()
                                 : defaultFont.pointSizeF() * painter.device()->logicalDpiY() / 72.0;
    if (pixelSize * deviceScale < 0.5)
        return false;
    QString s = normalizeLineBreaks(text.string());
    s.replace(u'\n', QChar::LineSeparator);
    QTextLayout layout(s, defaultFont);
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    option.setFlags(QTextOption::IncludeTrailingSpaces);
    layout.setTextOption(option);
    QList<QTextLayout::FormatRange> formats = text.formatRanges();
    if (colorOverride) {
        for (QTextLayout::FormatRange &range : formats)
            range.format.setForeground(colorOverride->toQColor());
        if (formats.isEmpty()) {
            QTextLayout::FormatRange all;
            all.start = 0;
            all.length = int(s.size());
            all.format.setForeground(colorOverride->toQColor());
            formats.append(all);
        }
    }
    layout.setFormats(formats);
    double y = 0;
    int lines = 0;
    layout.beginLayout();
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLeadingIncluded(true);
        line.setLineWidth(1.0e7);
        const double natural = line.naturalTextWidth();
        double x = 0;
        if (alignment & Qt::AlignHCenter)
            x = (containerWidth - natural) / 2.0;
        else if (alignment & Qt::AlignRight)
            x = containerWidth - natural;
        line.setPosition(QPointF(x, y));
        y += line.height();
        ++lines;
    }
    layout.endLayout();
    if (lines == 0 || layout.glyphRuns().isEmpty())
        return false;
    const QPen old = painter.pen();
    painter.setPen(colorOverride ? colorOverride->toQColor() : QColor(Qt::black));
    layout.draw(&painter, origin);
    painter.setPen(old);
    return true;
}

QColor withAlpha(const QColor &color, double alpha) {
    QColor c = color;
    c.setAlphaF(c.alphaF() * alpha);
    return c;
}

} // namespace quorvix
