#pragma once

#include <QPointF>
#include <QString>
#include <QTextLayout>
#include <QTextOption>

#include "base/line_breaks.h"

namespace quorvix {

// Text as QTextLayout wants it: the layout breaks lines only at U+2028, so every other line break
// becomes one.
inline QString textForLineLayout(const QString &text) {
    QString result = normalizeLineBreaks(text);
    result.replace(u'\n', QChar::LineSeparator);
    return result;
}

// Lays the text out as every text of a map is laid out, measured and drawn alike: never wrapped,
// trailing spaces counted, each line's leading included and the lines one below the other.
// `xOfLine(naturalWidth)` places each line across; the layout is ended when this returns.
struct UnwrappedLines {
    double width = 0; // the widest line's natural width
    double height = 0;
    int count = 0;
};
template <typename XOfLine> UnwrappedLines layOutUnwrapped(QTextLayout &layout, XOfLine xOfLine) {
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    option.setFlags(QTextOption::IncludeTrailingSpaces);
    layout.setTextOption(option);
    UnwrappedLines lines;
    layout.beginLayout();
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLeadingIncluded(true);
        line.setLineWidth(1.0e7);
        const double natural = line.naturalTextWidth();
        line.setPosition(QPointF(xOfLine(natural), lines.height));
        lines.height += line.height();
        lines.width = qMax(lines.width, natural);
        ++lines.count;
    }
    layout.endLayout();
    return lines;
}

} // namespace quorvix
