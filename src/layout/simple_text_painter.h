#pragma once

#include <QFont>
#include <QPainter>
#include <QRectF>
#include <QString>

#include "base/color.h"

namespace quorvix {

// Draws the short plain texts of the topic markers (outline numbers, dates).
class SimpleTextPainter {
public:
    static SimpleTextPainter &instance();
    // Lays the string out in the font and colour in a container the size of the
    // rectangle and draws it at the rectangle's origin; nothing for no glyphs.
    void paintText(QPainter &painter, const QString &text, const QFont &font, const Color &color,
                   const QRectF &rect);

private:
    SimpleTextPainter() = default;
};

} // namespace quorvix
