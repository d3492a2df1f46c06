#pragma once

#include <QStringList>

#include "model/node_text_measurer.h"

namespace quorvix::test {

// Fixed metrics for topic sizing: every character is 8 wide, every line 17
// high, and the minimum text box is 30 x 17 whatever the font. Installed for
// the lifetime of the object.
class FixedTextMeasurer : public NodeTextMeasurer {
public:
    static constexpr double charWidth = 8;
    static constexpr double lineHeight = 17;

    FixedTextMeasurer() { NodeTextMeasurer::setInstance(this); }
    ~FixedTextMeasurer() override { NodeTextMeasurer::setInstance(nullptr); }

    QSizeF sizeForText(const QString &text, const QFont &) override {
        if (text.isEmpty())
            return QSizeF(0, 0);
        const QStringList lines = text.split(QLatin1Char('\n'));
        qsizetype widest = 0;
        for (const QString &line : lines)
            widest = qMax(widest, line.size());
        return QSizeF(widest * charWidth, lines.size() * lineHeight);
    }
    QSizeF sizeForAttributedString(const AttributedString &text, const QFont &font) override {
        return sizeForText(text.string(), font);
    }
    QSizeF minTextSizeForFont(const QFont &) override { return QSizeF(30, 17); }
};

} // namespace quorvix::test
