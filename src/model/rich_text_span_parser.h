#pragma once

#include <QFont>
#include <QList>
#include <QString>

#include <optional>
#include <vector>

#include "base/attributed_string.h"
#include "base/font_style.h"
#include "model/span_formatter.h"
#include "base/color.h"

namespace quorvix {

// One formatted stretch of the filtered text, in UTF-16 units, end exclusive.
class RichTextSpanNode : public MarkedSpan {
public:
    using MarkedSpan::MarkedSpan;
    bool isEmptySpan() const { return endPos <= startPos; }
};

using RichTextSpanToken = SpanToken<const RichTextSpanNode>;

// The program's rich-text markup: a backslash before one of * / _ ~ ^ ` toggles
// bold, italic, underline, strike-through, superscript or subscript; a doubled
// backslash is one literal backslash; any other backslash is ordinary text.
// Unclosed and empty spans vanish; there is no invalid markup.
class RichTextSpanParser {
public:
    // Markup to an attributed string on the base font; only strike-through (4)
    // and underline (8) of baseEffects are used, bold and italic come from the font.
    static AttributedString markupToAttributedString(const QString &markup, const QFont &baseFont,
                                                     FontStyle baseEffects, const Color &textColor = Color());
    // The text with markers removed and escapes resolved.
    static QString markupFilteredString(const QString &markup);
    // An edited attributed string back to markup. *isPlainText is set when no
    // markup is needed; the result is then the plain string unchanged.
    static QString attributedStringToMarkup(const AttributedString &text,
                                            const std::optional<QFont> &baseFont, FontStyle baseEffects,
                                            bool *isPlainText);

    RichTextSpanParser(const QString &text, const std::optional<QFont> &baseFont, FontStyle baseEffects,
                       const Color &textColor);

    void parseText();
    AttributedString parseAndConvert();
    QString parseAndFilter();

    const std::vector<RichTextSpanNode> &spanNodes() const { return m_spanNodes; }
    const QList<RichTextSpanToken> &tokens() const { return m_tokens; }
    const QString &unescapedText() const { return m_unescapedText; }

private:
    QString m_text;
    std::optional<QFont> m_baseFont;
    Color m_textColor;
    FontStyle m_baseEffects;
    std::vector<RichTextSpanNode> m_spanNodes; // in the order their closing markers occur
    QList<RichTextSpanToken> m_tokens;         // two per span, sorted by position
    QString m_unescapedText;
};

} // namespace quorvix
