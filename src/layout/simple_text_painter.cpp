/*
 * Draws a plain string in a single font and colour by wrapping it in an attributed string for the
 * shared text drawing.
 */
#include "layout/simple_text_painter.h"

#include "layout/drawing_helpers.h"
#include "base/attributed_string.h"

namespace quorvix {

SimpleTextPainter &SimpleTextPainter::instance() {
    static SimpleTextPainter *painter = new SimpleTextPainter(); // lives for the process
    return *painter;
}

void SimpleTextPainter::paintText(QPainter &painter, const QString &text, const QFont &font,
                                  const Color &color, const QRectF &rect) {
    if (text.isEmpty())
        return;
    TextAttributes attributes;
    attributes.font = font;
    attributes.foregroundColor = color;
    // Only the origin and the width of the rectangle are passed on; its height sets no limit here.
    drawAttributedText(painter, AttributedString(text, attributes), font, rect.topLeft(), rect.width(),
                       Qt::AlignLeft, color);
}

} // namespace quorvix
