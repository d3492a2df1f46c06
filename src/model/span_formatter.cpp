/*
 * Turns spans and their start and end tokens into attributes of an AttributedString. Fonts and
 * script levels come from walking the tokens while carrying the state in force, so the tokens must
 * be sorted by position. Underline and strike-through are set straight from the spans. Text
 * without spans can go through plainAttributedString() instead.
 */
#include "model/span_formatter.h"

namespace quorvix {

bool fontHasBoldTrait(const QFont &font) {
    return font.weight() >= QFont::DemiBold;
}

bool fontHasItalicTrait(const QFont &font) {
    // Oblique counts as italic too, so convertFontItalic() leaves an oblique font alone when
    // italic is asked for.
    return font.style() != QFont::StyleNormal;
}

QFont convertFontBold(const QFont &font, bool bold) {
    // Returning early keeps the exact weight: a Black font asked to be bold stays Black instead of
    // dropping to Bold.
    if (fontHasBoldTrait(font) == bold)
        return font;
    QFont converted(font);
    converted.setWeight(bold ? QFont::Bold : QFont::Normal);
    return converted;
}

QFont convertFontItalic(const QFont &font, bool italic) {
    if (fontHasItalicTrait(font) == italic)
        return font;
    QFont converted(font);
    converted.setStyle(italic ? QFont::StyleItalic : QFont::StyleNormal);
    return converted;
}

namespace {

int tokenPosition(const QList<FormatSpan> &spans, const FormatToken &token) {
    // The token holds an index into this list, so the spans must not be reordered after the tokens
    // were made.
    const FormatSpan &span = spans[token.span];
    return token.isStart ? span.start : span.end;
}

void insertFontAttributes(AttributedString &string, const QList<FormatSpan> &spans,
                          const QList<FormatToken> &tokens, QFont font) {
    // A bold span 2..5 in eight characters gives three stretches: 0..2 plain, 2..5 bold and 5..8
    // plain.
    int last = 0;
    for (const FormatToken &token : tokens) {
        const FormatSpan &span = spans[token.span];
        if (!span.isFontSpanType() || span.isEmpty())
            continue;
        const int position = tokenPosition(spans, token);
        // Tokens at the same position all change the font before the next stretch is written.
        if (position != last) {
            string.setFont(font, last, position - last);
            last = position;
        }
        // Bold and italic switch separately, so overlapping spans of the two combine. Two
        // overlapping spans of one type would not work: the first end switches the trait off.
        if (span.type == RichTextSpanBold)
            font = convertFontBold(font, token.isStart);
        else
            font = convertFontItalic(font, token.isStart);
    }
    // Without font tokens this covers the whole string and gives it the base font.
    string.setFont(font, last, string.length() - last);
}

void insertSuperscriptAttributes(AttributedString &string, const QList<FormatSpan> &spans,
                                 const QList<FormatToken> &tokens) {
    int level = 0;
    int last = 0;
    for (const FormatToken &token : tokens) {
        const FormatSpan &span = spans[token.span];
        if (!span.isScriptSpanType() || span.isEmpty())
            continue;
        const int position = tokenPosition(spans, token);
        if (level != 0 && position > last)
            string.setSuperscript(level, last, position - last);
        last = position;
        // A superscript start and a subscript end raise the level, the other two lower it.
        // Superscript 0..4 with subscript 2..6 gives 1 over 0..2, nothing over 2..4 and -1 over
        // 4..6.
        const bool raise = (span.type == RichTextSpanSuperscript) == token.isStart;
        level += raise ? 1 : -1;
    }
}

} // namespace

void SpanFormatter::applySpans(AttributedString &string, const QList<FormatSpan> &spans,
                               const QList<FormatToken> &tokens, const QFont &baseFont,
                               FontStyle baseEffects) {
    bool usesBold = false, usesItalic = false, usesUnderline = false, usesStrike = false;
    for (const FormatSpan &span : spans) {
        if (span.isEmpty())
            continue;
        usesBold |= span.type == RichTextSpanBold;
        usesItalic |= span.type == RichTextSpanItalic;
        usesUnderline |= span.type == RichTextSpanUnderline;
        usesStrike |= span.type == RichTextSpanStrikeThrough;
    }
    QFont startFont(baseFont);
    // Bold spans replace the base font's boldness: with a bold base and a bold span 2..5, only
    // 2..5 ends up bold. Without such spans the whole text keeps the base weight. Italic works the
    // same way.
    if (usesBold)
        startFont = convertFontBold(startFont, false);
    if (usesItalic)
        startFont = convertFontItalic(startFont, false);
    insertFontAttributes(string, spans, tokens, startFont);
    insertSuperscriptAttributes(string, spans, tokens);

    // A base effect covers the whole string only when no span of its kind exists; otherwise the
    // spans alone decide where it shows.
    if (((baseEffects & FontStyleStrikeThrough) != 0) && !usesStrike)
        string.setStrikethroughStyle(1, 0, string.length());
    if (((baseEffects & FontStyleUnderline) != 0) && !usesUnderline)
        string.setUnderlineStyle(1, 0, string.length());

    for (const FormatSpan &span : spans) {
        if (span.isEmpty())
            continue;
        if (span.type == RichTextSpanUnderline)
            string.setUnderlineStyle(1, span.start, span.end - span.start);
        else if (span.type == RichTextSpanStrikeThrough)
            string.setStrikethroughStyle(1, span.start, span.end - span.start);
    }
}

AttributedString SpanFormatter::plainAttributedString(const QString &text, const QFont &font,
                                                      FontStyle effects, const Color &textColor) {
    // Bold and italic in the effects are ignored here; they come from the font.
    TextAttributes attributes;
    attributes.font = font;
    attributes.foregroundColor = textColor;
    if (((effects & FontStyleUnderline) != 0))
        attributes.underlineStyle = 1;
    if (((effects & FontStyleStrikeThrough) != 0))
        attributes.strikethroughStyle = 1;
    return AttributedString(text, attributes);
}

} // namespace quorvix
