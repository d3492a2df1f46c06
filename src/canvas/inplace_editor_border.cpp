/*
 * Paints a rounded rectangle behind text, first the fill and then an outline that a fully
 * transparent stroke colour leaves out.
 */
#include "canvas/inplace_editor_border.h"

#include <QPainter>
#include <QPainterPath>

namespace quorvix {

InplaceEditorBorder::InplaceEditorBorder(QWidget *parent) : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void InplaceEditorBorder::setFillColor(const QColor &color) {
    m_fillColor = color;
    update();
}

void InplaceEditorBorder::setStrokeColor(const QColor &color) {
    m_strokeColor = color;
    update();
}

void InplaceEditorBorder::setScale(double scale) {
    m_scale = scale;
    update();
}

void InplaceEditorBorder::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The pen is centred on the path, so half its width falls outside. At scale 1 the inset is 4
    // and 2.5 pixels stay clear at the edge.
    const double inset = strokeWidth() + 1.0;
    const QRectF r = QRectF(rect()).adjusted(inset, inset, -inset, -inset);
    QPainterPath path;
    path.addRoundedRect(r, 2 * m_scale, 2 * m_scale);
    painter.fillPath(path, m_fillColor);
    if (m_strokeColor.alpha() > 0) {
        painter.setPen(QPen(m_strokeColor, strokeWidth()));
        painter.drawPath(path);
    }
}

} // namespace quorvix
