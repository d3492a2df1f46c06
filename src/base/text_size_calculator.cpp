#include "base/text_size_calculator.h"

#include <QTextLayout>
#include <QTextOption>

#include "base/line_breaks.h"

namespace quorvix {

namespace {

// QTextLayout breaks lines only at U+2028; every other line break becomes one.
QString layoutText(const QString &text) {
    QString result = normalizeLineBreaks(text);
    result.replace(u'\n', QChar::LineSeparator);
    return result;
}

QSizeF measure(const QString &text, const QFont &font, const QList<QTextLayout::FormatRange> &formats) {
    QTextLayout layout(layoutText(text), font);
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    option.setFlags(QTextOption::IncludeTrailingSpaces);
    layout.setTextOption(option);
    if (!formats.isEmpty())
        layout.setFormats(formats);
    qreal width = 0;
    qreal height = 0;
    layout.beginLayout();
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLeadingIncluded(true);
        line.setLineWidth(1.0e7);
        line.setPosition(QPointF(0, height));
        height += line.height();
        width = qMax(width, line.naturalTextWidth());
    }
    layout.endLayout();
    return QSizeF(width, height);
}

} // namespace

TextSizeCalculator &TextSizeCalculator::instance() {
    static TextSizeCalculator *calculator = new TextSizeCalculator(); // lives for the process
    return *calculator;
}

QSizeF TextSizeCalculator::sizeForText(const QString &text, const QFont &font) const {
    return measure(text, font, {});
}

QSizeF TextSizeCalculator::sizeForAttributedString(const AttributedString &text,
                                                   const QFont &defaultFont) const {
    return measure(text.string(), defaultFont, text.formatRanges());
}

} // namespace quorvix
