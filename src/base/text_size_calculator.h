#pragma once

#include <QFont>
#include <QSizeF>
#include <QString>

#include "base/attributed_string.h"

namespace quorvix {

// The one text measurer of the program: canvas, export and thumbnails all
// measure through it, so a text takes the same room everywhere. Text is laid
// out without wrapping; "\n" (and the other line breaks) start new lines.
// Main thread only.
class TextSizeCalculator {
public:
    static TextSizeCalculator &instance();

    // The used rectangle of the text laid out in the font: the widest line
    // (trailing spaces included) by the sum of the line heights.
    QSizeF sizeForText(const QString &text, const QFont &font) const;
    // The same for formatted text; runs without a font use defaultFont.
    QSizeF sizeForAttributedString(const AttributedString &text, const QFont &defaultFont) const;

private:
    TextSizeCalculator() = default;
};

} // namespace quorvix
