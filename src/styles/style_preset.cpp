/*
 * Implements the presets for free texts, topics, lines and group borders: how their styles go to
 * and from XML and how their small preview pictures are drawn. The XML methods hand the preset's
 * style to the shared StyleXmlFiler and do nothing while there is none. updateImage() works out
 * the properties to show, paints them into a fresh image and stores it. Text, topic and line
 * previews take what the preset leaves open from a reference style, while group borders use their
 * own values alone.
 */
#include "styles/style_preset.h"

#include "base/data_helpers.h"
#include "base/node_shapes.h"
#include "base/text_size_calculator.h"
#include "styles/i_text_style.h"
#include "styles/node_group_style.h"
#include "styles/node_style.h"
#include "styles/relation_style.h"
#include "styles/rgb_normalization.h"
#include "styles/style_xml_filer.h"
#include "styles/text_style.h"

#include <QPainter>

namespace quorvix {

namespace {

constexpr double kSide = StylePreset::cPreviewSize;

// The style that decides a property: the preset's own when it customises it (or there is no
// reference of its kind), else the reference.
template <class S> const S *decider(const S *own, const ElementStyle *reference, CustomizedProps bit) {
    // A null reference or one of another kind makes the cast answer null, and the preset's own
    // value is used. The choice is made per property, so one preview can mix its own fill with the
    // font of the reference.
    const auto *ref = dynamic_cast<const S *>(reference);
    return own->isPropCustomized(bit) || !ref ? own : ref;
}

QColor drawingColor(const OptionalColor &color) {
    // A missing colour becomes fully transparent, so drawing with it leaves no mark.
    return color ? color->toQColor() : QColor(Qt::transparent);
}

void ensureCloudShape() {
    const CloudShapePoints &points = cloudShapePoints();
    // Three null points are taken to mean that the shared cloud shape has not been set up yet. The
    // cloud cases below call this before addCloud().
    if (points[0].isNull() && points[1].isNull() && points[2].isNull())
        initCloudShapePoints();
}

// The letter "T" centred in the square, in the resolved text colour, style and 4/3 of the size.
void drawSampleLetter(QPainter &painter, const ITextStyle *fontSource, const ITextStyle *colorSource) {
    QFont base(QStringLiteral("Tahoma"));
    base.setPointSizeF(9);
    const FontStyle style = fontSource->fontStyle();
    const double size = fontSource->fontSize() * 4.0 / 3.0;
    QFont font = getDerivedFont(base, style, size).value_or(base);
    // When no derived font is available, the base font gets its attributes by hand: bit 0 of the
    // style is bold and bit 1 italic, so a style of 3 gives both.
    if (!getDerivedFont(base, style, size)) {
        font.setBold(style & 1);
        font.setItalic(style & 2);
        font.setPointSizeF(size);
    }
    const QString letter = QStringLiteral("T");
    const QSizeF used = TextSizeCalculator::instance().sizeForText(letter, font);
    painter.setFont(font);
    painter.setPen(drawingColor(colorSource->textColor()));
    // Centring uses the measured size of the letter. TextDontClip keeps parts of the glyph that
    // reach past the measured box.
    const QRectF box((kSide - used.width()) / 2, (kSide - used.height()) / 2, used.width(), used.height());
    painter.drawText(box, Qt::AlignLeft | Qt::AlignTop | Qt::TextDontClip, letter);
}

// The 16-point call-out marks of the text presets: a speech bubble whose tail is a wedge
// (tapered) or a single line.
void drawCallOutImage(QPainter &painter, CallOutStyle style, const QRectF &rect) {
    painter.save();
    painter.translate(rect.topLeft());
    // Maps a grid of 16 by 16 onto rect, so the numbers below are grid units and the pen width
    // scales with them. The surrounding save and restore keep this from the caller's later
    // drawing.
    painter.scale(rect.width() / 16.0, rect.height() / 16.0);
    QPen pen(QColor(60, 60, 60), 1.2);
    pen.setJoinStyle(Qt::RoundJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::white);
    painter.drawRoundedRect(QRectF(1.5, 1.5, 13, 9), 2.5, 2.5);
    if (style == CallOutTapered) {
        QPainterPath tail;
        tail.moveTo(4, 10.5);
        tail.lineTo(3, 15);
        tail.lineTo(8, 10.5);
        painter.drawPath(tail);
        painter.setPen(Qt::NoPen);
        // The tail path is left open, so it has no line along its top. This white strip without a
        // pen hides the bubble's lower edge at y = 10.5 between x = 4.2 and 7.6, so bubble and
        // tail read as one shape.
        painter.drawRect(QRectF(4.2, 9.6, 3.4, 1.2));
    } else {
        painter.drawLine(QPointF(5, 10.5), QPointF(2.5, 15));
    }
    painter.restore();
}

void fillAndStroke(QPainter &painter, const QPainterPath &outline, const QColor &fill, bool stroke,
                   double lineWidth, const QColor &strokeColor, const QList<qreal> &dashes) {
    // Filling comes first, because the inner half of the stroke lies over the filled area and
    // would otherwise be covered.
    painter.fillPath(outline, fill);
    if (!stroke)
        return;
    QPen pen(strokeColor, lineWidth);
    pen.setJoinStyle(Qt::RoundJoin);
    // The width test also prevents a division by zero when the dashes are converted.
    if (!dashes.isEmpty() && lineWidth > 0) {
        // Qt's dash lengths count in line widths.
        QList<qreal> pattern;
        for (const qreal d : dashes)
            pattern << d / lineWidth;
        pen.setDashPattern(pattern);
        pen.setDashOffset(0);
    }
    painter.strokePath(outline, pen);
}

} // namespace

// ---- base ----

void StylePreset::updateImage(const ElementStyle *) {}
void StylePreset::assignStyle(const ElementStyle *) {}
void StylePreset::writeToElement(XmlElement) const {}
void StylePreset::readFromElement(XmlElement) {}

QString StylePreset::UID() const {
    // The id is created on the first request and then kept, so repeated calls return the same one.
    if (m_uid.isEmpty())
        m_uid = createGUIDString();
    return m_uid;
}

QImage StylePreset::newPreviewImage() {
    const qreal ratio = previewPixelRatio();
    // The image has ratio times as many pixels per side; at a ratio of 2 that is four times the
    // pixels. Setting the ratio on the image lets the drawing code keep to logical units.
    QImage image(QSize(cPreviewSize, cPreviewSize) * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    // A new QImage has undefined pixels, so it must be filled before something is painted on it.
    image.fill(Qt::transparent);
    return image;
}

template <class Style> StylePresetOf<Style>::StylePresetOf() : StylePreset(std::make_shared<Style>()) {}

template <class Style> Style *StylePresetOf<Style>::kindStyle() const {
    // The cast is unchecked. It relies on m_style still holding the kind of style that the
    // constructor created.
    return static_cast<Style *>(m_style.get());
}

template <class Style> void StylePresetOf<Style>::assignStyle(const ElementStyle *style) {
    // A null style or one of another kind is ignored, and the preset stays as it was.
    if (const auto *sameKind = dynamic_cast<const Style *>(style))
        kindStyle()->assign(sameKind);
}

// The template bodies are in this source file, so other files can link only against the kinds
// instantiated here. A new kind needs its own line.
template class StylePresetOf<TextStyle>;
template class StylePresetOf<NodeStyle>;
template class StylePresetOf<RelationStyle>;
template class StylePresetOf<NodeGroupStyle>;

// ---- free texts ----

void TextStylePreset::writeToElement(XmlElement preset) const {
    if (StyleXmlFiler *filer = StyleXmlFiler::instance())
        filer->writeTextStyle(textStyle(), preset, "style");
}

void TextStylePreset::readFromElement(XmlElement preset) {
    if (StyleXmlFiler *filer = StyleXmlFiler::instance())
        filer->readTextStyle(textStyle(), preset, "style");
}

void TextStylePreset::updateImage(const ElementStyle *reference) {
    const TextStyle *own = textStyle();
    QImage image = newPreviewImage();
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const OptionalColor fill = decider(own, reference, TextStyle::FillColorBit)->fillColor();
    // A missing or clear fill is shown as white. A topic preview differs: without a fill it stays
    // see-through.
    painter.fillRect(QRectF(0, 0, kSide, kSide),
                     fill && !isNormalizedClearColor(*fill) ? fill->toQColor() : QColor(Qt::white));
    drawSampleLetter(painter, decider(own, reference, TextStyle::FontBit),
                     decider(own, reference, TextStyle::TextColorBit));
    const CallOutStyle callOut = decider(own, reference, TextStyle::CallOutBit)->callOut();
    if (callOut != CallOutNone)
        drawCallOutImage(painter, callOut, QRectF(22, 22, 16, 16));
    // Painting has to end before the image is handed over, since Qt can't share the data of an
    // image that is still being painted on.
    painter.end();
    setImage(image);
}

// ---- topics ----

void NodeStylePreset::writeToElement(XmlElement preset) const {
    if (StyleXmlFiler *filer = StyleXmlFiler::instance())
        filer->writeNodeStyle(nodeStyle(), preset, "style");
}

void NodeStylePreset::readFromElement(XmlElement preset) {
    if (StyleXmlFiler *filer = StyleXmlFiler::instance())
        filer->readNodeStyle(nodeStyle(), preset, "style");
}

void NodeStylePreset::updateImage(const ElementStyle *reference) {
    const NodeStyle *own = nodeStyle();
    NodeBorderStyle border = decider(own, reference, NodeStyle::BorderStyleBit)->borderStyle();
    // A border width the preset sets shows a border, as applying the preset gives one.
    if (own->isPropCustomized(NodeStyle::BorderWidthBit) && own->borderWidth() > 0 &&
        !own->isPropCustomized(NodeStyle::BorderStyleBit) && border == BorderNone)
        border = BorderRoundRect;

    const QRectF rect(4, 4, 32, 32);
    // A quarter of the 32-unit height, so 8 units, for the arrows and the parallelogram.
    const double inset = rect.height() / 4;
    QPainterPath outline;
    switch (border) {
    case BorderRoundRect:
        outline.addRoundedRect(rect, 5, 5);
        break;
    case BorderHalfRound:
        outline.addRoundedRect(rect, 12, 12);
        break;
    case BorderDropRoundRect:
        addDropRoundRect(outline, rect, 5);
        break;
    case BorderEllipse:
    // The area is square, so both styles come out as a circle here.
    case BorderCircle:
        outline.addEllipse(rect);
        break;
    case BorderRectangle:
    // Without a border the rectangle is still needed as the area to fill; the stroke is left out
    // further down.
    case BorderNone:
        outline.addRect(rect);
        break;
    case BorderDiamond:
        addDiamond(outline, rect);
        break;
    case BorderCloud:
        ensureCloudShape();
        // Four units come off the top and the bottom, which makes the cloud 32 wide and 24 high.
        addCloud(outline, rect.adjusted(0, 4, 0, -4));
        break;
    case BorderRightArrow:
        addRightArrow(outline, rect, inset);
        break;
    case BorderLeftArrow:
        addLeftArrow(outline, rect, inset);
        break;
    case BorderParallelogram:
        addParallelogram(outline, rect, inset);
        break;
    }

    QImage image = newPreviewImage();
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const double width = decider(own, reference, NodeStyle::BorderWidthBit)->borderWidth();
    QList<qreal> dashes;
    if (decider(own, reference, NodeStyle::StrokeStyleBit)->strokeStyle() != StrokeSolid)
        dashes = {2 * width, width};
    fillAndStroke(painter, outline,
                  drawingColor(decider(own, reference, NodeStyle::FillColorBit)->fillColor()),
                  border != BorderNone, width,
                  drawingColor(decider(own, reference, NodeStyle::StrokeColorBit)->strokeColor()), dashes);
    drawSampleLetter(painter, decider(own, reference, NodeStyle::FontBit),
                     decider(own, reference, NodeStyle::TextColorBit));
    painter.end();
    setImage(image);
}

// ---- lines ----

void RelationStylePreset::writeToElement(XmlElement preset) const {
    if (StyleXmlFiler *filer = StyleXmlFiler::instance())
        filer->writeRelationStyle(relationStyle(), preset, "style");
}

void RelationStylePreset::readFromElement(XmlElement preset) {
    if (StyleXmlFiler *filer = StyleXmlFiler::instance())
        filer->readRelationStyle(relationStyle(), preset, "style");
}

void RelationStylePreset::updateImage(const ElementStyle *reference) {
    const RelationStyle *own = relationStyle();
    QPainterPath path;
    // Heights of the line's two ends, at x = 5 and x = 35. The arrowheads are placed by them, so
    // they must match the path chosen below.
    double start = 27.5, end = 12.5;
    switch (decider(own, reference, RelationStyle::PathStyleBit)->relationPathStyle()) {
    case PathOrtho:
    // Rounded lines are previewed with the same step as orthogonal ones.
    case PathRounded:
        start = 25;
        end = 15;
        path.moveTo(5, 25);
        path.lineTo(20, 25);
        path.lineTo(20, 15);
        path.lineTo(35, 15);
        break;
    case PathStraight:
        start = end = 20;
        path.moveTo(5, 20);
        path.lineTo(35, 20);
        break;
    default:
        path.moveTo(5, 27.5);
        // Each control point has the height of its end point, so the curve leaves and arrives
        // horizontally, in line with the arrowheads.
        path.cubicTo(17, 27.5, 23, 12.5, 35, 12.5);
        break;
    }
    const double width = decider(own, reference, RelationStyle::LineWidthBit)->lineWidth();
    const QColor color = drawingColor(decider(own, reference, RelationStyle::ColorBit)->color());
    const RelationLineStyle lineStyle = decider(own, reference, RelationStyle::LineStyleBit)->lineStyle();

    QImage image = newPreviewImage();
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(color, width);
    if (lineStyle != PenSolidThick && lineStyle != PenSolidThin && width > 0)
        pen.setDashPattern({2 / width, 2 / width});
    painter.strokePath(path, pen);

    QPainterPath arrows;
    if (decider(own, reference, RelationStyle::SourceArrowBit)->sourceArrowStyle() != ArrowNone) {
        // The tip lies on the line's end and the arms reach 5 units back. With start at 20 the
        // points are (10, 15), (5, 20) and (10, 25); the target arrow mirrors this at x = 35.
        arrows.moveTo(10, start - 5);
        arrows.lineTo(5, start);
        arrows.lineTo(10, start + 5);
    }
    if (decider(own, reference, RelationStyle::TargetArrowBit)->targetArrowStyle() != ArrowNone) {
        arrows.moveTo(30, end - 5);
        arrows.lineTo(35, end);
        arrows.lineTo(30, end + 5);
    }
    if (!arrows.isEmpty())
        painter.strokePath(arrows, QPen(color, width));
    painter.end();
    setImage(image);
}

// ---- group borders ----

void NodeGroupStylePreset::writeToElement(XmlElement preset) const {
    // This filer call takes the style element itself, so the element is created here. The other
    // kinds pass the parent and the child's name.
    if (StyleXmlFiler *filer = StyleXmlFiler::instance())
        filer->writeNodeGroupStyle(nodeGroupStyle(), preset.addChild("style"));
}

void NodeGroupStylePreset::readFromElement(XmlElement preset) {
    const XmlElement style = preset.firstChildElement("style");
    // A preset without a style element leaves the current style untouched.
    if (StyleXmlFiler *filer = StyleXmlFiler::instance(); filer && !style.isNull())
        filer->readNodeGroupStyle(nodeGroupStyle(), style);
}

void addHullToPath(QPainterPath &path, const QRectF &bounds) {
    // The points lie on a grid of ten steps across the width, and the same step is used downwards,
    // so bounds should be square. A width of 34 gives a step of 3.4 and puts the first point 22.1
    // below the top.
    const double u = bounds.width() / 10;
    const QPointF points[] = {{0, 6.5}, {4, 9}, {8.5, 9}, {10, 7.5}, {10, 2.5}, {8.5, 1}, {4, 1}, {0, 3.5}};
    path.moveTo(bounds.topLeft() + points[0] * u);
    for (int i = 1; i < 8; ++i)
        path.lineTo(bounds.topLeft() + points[i] * u);
    path.closeSubpath();
}

void addCloudHullToPath(QPainterPath &path, const QRectF &bounds) {
    const double u = bounds.width() / 10;
    const QPointF o = bounds.topLeft();
    path.moveTo(o + QPointF(0, 6.5) * u);
    // The first point of each pair is a control point that pulls the curve without lying on it.
    // The four pieces join end to end, and the last one returns to the start.
    path.quadTo(o + QPointF(1, 2.5) * u, o + QPointF(4, 3) * u);
    path.quadTo(o + QPointF(8.5, 0) * u, o + QPointF(9.5, 3.5) * u);
    path.quadTo(o + QPointF(9, 10) * u, o + QPointF(4, 7.5) * u);
    path.quadTo(o + QPointF(0.5, 10) * u, o + QPointF(0, 6.5) * u);
    path.closeSubpath();
}

void NodeGroupStylePreset::updateImage(const ElementStyle *) {
    const NodeGroupStyle *style = nodeGroupStyle();
    const QRectF rect(3, 3, 34, 34);
    QPainterPath outline;
    switch (style->borderStyle()) {
    case GroupRoundRect:
        outline.addRoundedRect(rect, 5, 5);
        break;
    case GroupRectangle:
        outline.addRoundedRect(rect, 0.5, 0.5);
        break;
    case GroupEllipse:
        // Three units come off the top and the bottom, giving 34 by 28, so the ellipse can be told
        // from the circle.
        outline.addEllipse(rect.adjusted(0, 3, 0, -3));
        break;
    case GroupCircle:
        outline.addEllipse(rect);
        break;
    case GroupDiamond:
        addDiamond(outline, rect);
        break;
    case GroupCloud:
        ensureCloudShape();
        addCloud(outline, rect.adjusted(0, 4, 0, -4));
        break;
    case GroupHull:
        addHullToPath(outline, rect);
        break;
    case GroupCloudHull:
        addCloudHullToPath(outline, rect);
        break;
    }

    QImage image = newPreviewImage();
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // The fill goes under the border, and the two are independent: a style may show either, both
    // or neither.
    if (style->isFilled())
        painter.fillPath(outline, style->fillColor().toQColor());
    if (style->isBorderVisible()) {
        const double w = style->borderWidth();
        // Widths up to 2 are drawn as they are, and larger ones grow more slowly to fit the small
        // picture: 3 gives 2.4, 5 gives 3.2, and from 7 on the cap of 4 holds. At 2 the formula
        // also gives 2, so there is no jump.
        const double width = w <= 2 ? w : qMin(0.4 * w + 1.2, 4.0);
        QPen pen(style->strokeColor().toQColor(), width);
        if (style->strokeStyle() != StrokeSolid)
            pen.setDashPattern({1.0, 0.5}); // one line width on, half a line width off
        painter.strokePath(outline, pen);
    }
    painter.end();
    setImage(image);
}

} // namespace quorvix
