#include "layout/drawing_helpers.h"

#include <QTextLayout>
#include <QTextOption>

#include <algorithm>
#include <cmath>
#include <deque>
#include <vector>

#include "base/line_breaks.h"
#include "base/unwrapped_text_layout.h"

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

namespace {

// One pass of a running box average of width 2r + 1 over `count` values
// spaced `stride` apart, edges treated as zero.
void boxBlurLine(const float *in, float *out, int count, int stride, int r) {
    const float scale = 1.0f / float(2 * r + 1);
    float sum = 0;
    for (int i = 0; i <= r && i < count; ++i)
        sum += in[i * stride];
    for (int i = 0; i < count; ++i) {
        out[i * stride] = sum * scale;
        const int add = i + r + 1, drop = i - r;
        if (add < count)
            sum += in[add * stride];
        if (drop >= 0)
            sum -= in[drop * stride];
    }
}

// Three box averages per axis: close to a Gaussian of standard deviation sigma.
void gaussianBlur(std::vector<float> &values, int width, int height, double sigma) {
    if (sigma < 0.5)
        return;
    const int r = std::max(1, int(std::lround((std::sqrt(4.0 * sigma * sigma + 1.0) - 1.0) / 2.0)));
    std::vector<float> scratch(values.size());
    for (int pass = 0; pass < 3; ++pass) {
        for (int y = 0; y < height; ++y)
            boxBlurLine(values.data() + qsizetype(y) * width, scratch.data() + qsizetype(y) * width, width, 1,
                        r);
        for (int x = 0; x < width; ++x)
            boxBlurLine(scratch.data() + x, values.data() + x, height, width, r);
    }
}

bool isFinite(const QTransform &t) {
    for (double v : {t.m11(), t.m12(), t.m13(), t.m21(), t.m22(), t.m23(), t.m31(), t.m32(), t.m33()})
        if (!std::isfinite(v))
            return false;
    return true;
}

// The glow image of paintGlow: the filled shape blurred and coloured.
QImage makeGlow(const QPainterPath &path, const QColor &color, double radius, const QRectF &area, double scale,
                int width, int height) {
    QImage shape(width, height, QImage::Format_Alpha8);
    shape.fill(0);
    {
        QPainter shapePainter(&shape);
        shapePainter.setRenderHint(QPainter::Antialiasing, true);
        shapePainter.scale(scale, scale);
        shapePainter.translate(-area.topLeft());
        shapePainter.fillPath(path, Qt::black);
    }
    std::vector<float> alpha(qsizetype(width) * height);
    for (int y = 0; y < height; ++y) {
        const uchar *line = shape.constScanLine(y);
        for (int x = 0; x < width; ++x)
            alpha[qsizetype(y) * width + x] = line[x] / 255.0f;
    }
    gaussianBlur(alpha, width, height, radius / 2.0 * scale);

    QImage glow(width, height, QImage::Format_ARGB32_Premultiplied);
    const double opacity = color.alphaF();
    for (int y = 0; y < height; ++y) {
        auto *line = reinterpret_cast<QRgb *>(glow.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const double a = std::clamp(double(alpha[qsizetype(y) * width + x]), 0.0, 1.0) * opacity;
            line[x] = qRgba(int(std::lround(color.red() * a)), int(std::lround(color.green() * a)),
                            int(std::lround(color.blue() * a)), int(std::lround(255 * a)));
        }
    }
    return glow;
}

} // namespace

bool isFiniteTransform(const QTransform &transform) {
    return isFinite(transform);
}

void paintGlow(QPainter &painter, const QPainterPath &path, const QColor &color, double radius) {
    if (radius <= 0 || path.isEmpty() || !color.isValid())
        return;
    // A soft shadow of the shape: the filled shape blurred with a Gaussian of
    // half the radius, drawn under it. It is made offscreen at (at most) the
    // device's resolution; a blur needs no more.
    const QTransform device = painter.combinedTransform();
    if (!isFinite(device))
        return;
    const double deviceScale = std::sqrt(std::abs(device.determinant()));
    const QRectF area =
        path.boundingRect().adjusted(-1.5 * radius, -1.5 * radius, 1.5 * radius, 1.5 * radius);
    if (!(deviceScale > 0) || area.isEmpty() || !std::isfinite(area.width()) || !std::isfinite(area.height()))
        return;
    constexpr double kMaximumSide = 768;
    const double scale = std::min(deviceScale, kMaximumSide / std::max(area.width(), area.height()));
    const int width = std::max(1, int(std::ceil(area.width() * scale)));
    const int height = std::max(1, int(std::ceil(area.height() * scale)));

    // A glow drawn again unchanged (the drop target's, on every frame of a drag
    // over it or back and forth between neighbours) is taken from the few this
    // thread made last.
    struct MadeGlow {
        QPainterPath path;
        QRectF area;
        QRgb color = 0;
        double radius = 0, scale = 0;
        QImage image;
    };
    thread_local std::deque<MadeGlow> made;
    const auto same = [&](const MadeGlow &g) {
        // Path comparison is fuzzy; the place is compared exactly.
        return g.color == color.rgba() && g.radius == radius && g.scale == scale && g.image.width() == width &&
               g.image.height() == height && g.area.x() == area.x() && g.area.y() == area.y() &&
               g.area.width() == area.width() && g.area.height() == area.height() && g.path == path;
    };
    auto found = std::find_if(made.begin(), made.end(), same);
    if (found == made.end()) {
        constexpr std::size_t kKept = 4;
        if (made.size() == kKept)
            made.pop_back();
        made.push_front({path, area, color.rgba(), radius, scale,
                         makeGlow(path, color, radius, area, scale, width, height)});
        found = made.begin();
    }
    const QImage glow = found->image;
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    painter.drawImage(QRectF(area.topLeft(), QSizeF(width / scale, height / scale)), glow);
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
    const QString s = textForLineLayout(text.string());
    QTextLayout layout(s, defaultFont);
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
    const int lines = layOutUnwrapped(layout, [&](double natural) {
                          if (alignment & Qt::AlignHCenter)
                              return (containerWidth - natural) / 2.0;
                          if (alignment & Qt::AlignRight)
                              return containerWidth - natural;
                          return 0.0;
                      }).count;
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
    // For a filled outline: a curve piece that cannot reach the rectangle becomes its chord, which
    // lies inside the piece's hull, so no point of the rectangle changes sides.
    bool keepClosed = false;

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
    // The part of the segment inside the rectangle (Liang-Barsky); false when none is.
    bool cut(QPointF &from, QPointF &to) const {
        double t0 = 0, t1 = 1;
        const double dx = to.x() - from.x(), dy = to.y() - from.y();
        const double p[4] = {-dx, dx, -dy, dy};
        const double q[4] = {from.x() - rect.left(), rect.right() - from.x(), from.y() - rect.top(),
                             rect.bottom() - from.y()};
        for (int i = 0; i < 4; ++i) {
            if (p[i] == 0) {
                if (q[i] < 0)
                    return false;
                continue;
            }
            const double t = q[i] / p[i];
            if (p[i] < 0)
                t0 = std::max(t0, t);
            else
                t1 = std::min(t1, t);
            if (t0 > t1)
                return false;
        }
        const QPointF start = from;
        if (t0 > 0)
            from = start + QPointF(dx, dy) * t0;
        if (t1 < 1)
            to = start + QPointF(dx, dy) * t1;
        return true;
    }
    void line(QPointF from, QPointF to) {
        if (keepClosed) {
            out.lineTo(to);
            return;
        }
        const QPointF end = to;
        if (!reaches(hull({from, to})) || !cut(from, to)) {
            penAt = false;
            return;
        }
        if (!penAt)
            out.moveTo(from);
        out.lineTo(to);
        penAt = to == end; // a segment cut short leaves the pen behind
    }
    void cubic(QPointF p0, QPointF c1, QPointF c2, QPointF p3, int depth) {
        const QRectF h = hull({p0, c1, c2, p3});
        if (!reaches(h)) {
            if (keepClosed)
                out.lineTo(p3);
            penAt = false;
            return;
        }
        if (depth == 0 || std::max(h.width(), h.height()) <= pieceLimit) {
            if (!penAt && !keepClosed)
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

QPainterPath clipPathTo(const QPainterPath &path, const QRectF &rect, bool keepClosed) {
    // Curves are split until their pieces are small against the rectangle, so that what is
    // painted of a long curve stays close to the rectangle.
    StrokeClipper clipper{rect, std::max({rect.width(), rect.height(), 16.0}) / 16, QPainterPath(), false,
                          keepClosed};
    clipper.out.setFillRule(path.fillRule());
    QPointF current;
    for (int i = 0; i < path.elementCount(); ++i) {
        const QPainterPath::Element &e = path.elementAt(i);
        switch (e.type) {
        case QPainterPath::MoveToElement:
            current = e;
            if (keepClosed)
                clipper.out.moveTo(e);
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

} // namespace

QPainterPath clipPathForStroke(const QPainterPath &path, const QRectF &rect) {
    return clipPathTo(path, rect, false);
}

QPainterPath clipPathForFill(const QPainterPath &path, const QRectF &rect) {
    return clipPathTo(path, rect, true);
}

} // namespace quorvix
