/*
 * Measures the wrapped text and paints it itself, in place of QLabel's own painting, to centre it
 * vertically.
 */
#include "app/preferences/vertical_aligned_label.h"

#include <QPainter>
#include <QStyle>

namespace quorvix {

namespace {

// Shared by measuring and drawing, so both wrap the lines alike.
constexpr int TextFlags = Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap;

} // namespace

QRect VerticalAlignedLabel::titleRectForBounds(const QRect &bounds) const {
    QRect r = bounds.marginsRemoved(contentsMargins());
    const int h =
        text().isEmpty()
            ? 0
            : fontMetrics().boundingRect(QRect(0, 0, r.width(), 1 << 20), TextFlags, text()).height();
    // In bounds 60 high, a text 20 high starts 20 below the top. The full height counts here, so
    // top and bottom margins do not shift the centre.
    if (bounds.height() > h) {
        r.setTop(bounds.top() + (bounds.height() - h) / 2);
        r.setHeight(h);
    }
    return r;
}

void VerticalAlignedLabel::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, foregroundRole()));
    painter.setFont(font());
    const QRect r = titleRectForBounds(rect());
    // The last visible line is cut at the rectangle's bottom.
    painter.setClipRect(r);
    painter.drawText(r, TextFlags, text());
}

} // namespace quorvix
