#include "layout/drawing_helpers.h"

#include <QTextLayout>
#include <QTextOption>

#include <algorithm>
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

namespace {

struct StrokeClipper {
    const QRectF &rect;
    double pieceLimit;
    QPainterPath out;
    bool penAt = false; // the output's current point is the input's current point

    static QRectF hull(std::initializer_list<QPointF> points) {
        double x0 = 1.0e300, y0 = 1.0e300, x1 = -1.0e300, y1 = -1.0e300;
        for (const QPointF &p : points) {
            x0 = std::min(x0, p.x());
            y0 = std::min(y0, p.y());
            x1 = std::max(x1, p.x());
            y1 = std::max(y1, p.y());
        }
        return QRectF(QPointF(x0, y0), QPointF(x1, y1));
    }
    // Closed intersection: a hull of zero width still counts.
    bool reaches(const QRectF &h) const {
        return h.left() <= rect.right() && h.right() >= rect.left() && h.top() <= rect.bottom() &&
               h.bottom() >= rect.top();
    }
    void line(QPointF from, QPointF to) {
        if (!reaches(hull({from, to}))) {
            penAt = false;
            return;
        }
        if (!penAt)
            out.moveTo(from);
        out.lineTo(to);
        penAt = true;
    }
    void cubic(QPointF p0, QPointF c1, QPointF c2, QPointF p3, int depth) {
        const QRectF h = hull({p0, c1, c2, p3});
        if (!reaches(h)) {
            penAt = false;
            return;
        }
        if (depth == 0 || std::max(h.width(), h.height()) <= pieceLimit) {
            if (!penAt)
                out.moveTo(p0);
            out.cubicTo(c1, c2, p3);
            penAt = true;
            return;
        }
        // de Casteljau at t = 0.5
        const QPointF a = (p0 + c1) / 2, b = (c1 + c2) / 2, c = (c2 + p3) / 2;
        const QPointF d = (a + b) / 2, e = (b + c) / 2, m = (d + e) / 2;
        cubic(p0, a, d, m, depth - 1);
        cubic(m, e, c, p3, depth - 1);
    }
};

} // namespace

QPainterPath clipPathForStroke(const QPainterPath &path, const QRectF &rect) {
    StrokeClipper clipper{rect, std::max({rect.width(), rect.height(), 1.0}), QPainterPath(), false};
    QPointF current;
    for (int i = 0; i < path.elementCount(); ++i) {
        const QPainterPath::Element &e = path.elementAt(i);
        switch (e.type) {
        case QPainterPath::MoveToElement:
            current = e;
            clipper.penAt = false;
            break;
        case QPainterPath::LineToElement:
            clipper.line(current, e);
            current = e;
            break;
        case QPainterPath::CurveToElement: {
            if (i + 2 >= path.elementCount())
                return path; // malformed: leave it whole
            const QPointF c1 = e, c2 = path.elementAt(i + 1), end = path.elementAt(i + 2);
            clipper.cubic(current, c1, c2, end, 24);
            current = end;
            i += 2;
            break;
        }
        case QPainterPath::CurveToDataElement:
            break;
        }
    }
    return clipper.out;
}

} // namespace quorvix
