/*
 * Converts backslash markup to an attributed string or to filtered text, and passes the way back
 * to AttributedStringParser. The scan in parseText() fills the unescaped text, the spans and then
 * the tokens; span positions count in the unescaped text, not in the markup. The static functions
 * build a parser for a single call, while parseAndConvert() and parseAndFilter() each run the scan
 * themselves before using its results.
 */
#include "model/rich_text_span_parser.h"
#include "platform/quorvix_error.h"

#include <QDebug>

#include "model/attributed_string_parser.h"

namespace quorvix {

namespace {

int markerSpanType(QChar c) {
    switch (c.unicode()) {
    case u'*':
        return RichTextSpanBold;
    case u'/':
        return RichTextSpanItalic;
    case u'_':
        return RichTextSpanUnderline;
    case u'~':
        return RichTextSpanStrikeThrough;
    case u'^':
        return RichTextSpanSuperscript;
    case u'`':
        return RichTextSpanSubscript;
    default:
        return 0;
    }
}

} // namespace

RichTextSpanParser::RichTextSpanParser(const QString &text, const std::optional<QFont> &baseFont,
                                       FontStyle baseEffects, const Color &textColor)
    : m_text(text), m_baseFont(baseFont), m_textColor(textColor), m_baseEffects(baseEffects) {
    m_unescapedText.reserve(text.size());
}

void RichTextSpanParser::parseText() {
    // Span positions are taken from the length of this text, so anything left from an earlier scan
    // would shift them.
    if (!QUORVIX_SOFT_ASSERT(m_unescapedText.isEmpty(), "unescaped text should have been empty")) {
        m_unescapedText.clear();
    }
    // Cleared ahead of the early returns, so that an empty text or one without spans keeps no
    // earlier results.
    m_spanNodes.clear();
    m_tokens.clear();
    const qsizetype length = m_text.size();
    if (length == 0)
        return;

    // Where the open span of each type starts, indexed by the type's value, or -1 when none is
    // open. Slot 0 stays unused because 0 means no marker; types must lie within 1 to 6.
    qint64 open[7] = {-1, -1, -1, -1, -1, -1, -1};
    qsizetype copyStart = 0;
    qsizetype i = 0;
    const QChar *chars = m_text.constData();
    while (i < length) {
        // A final backslash has nothing after it to read and stays literal. Ordinary characters
        // are only stepped over here; the run from copyStart is appended when a marker, a doubled
        // backslash or the end is reached.
        if (chars[i] != u'\\' || i == length - 1) {
            ++i;
            continue;
        }
        const QChar next = chars[i + 1];
        if (next == u'\\') {
            m_unescapedText.append(chars + copyStart, i - copyStart);
            copyStart = i + 1; // the second backslash is copied as a literal
            // Stepping over both keeps the second backslash from forming a marker with what
            // follows: \\* gives a literal \*.
            i += 2;
            continue;
        }
        const int type = markerSpanType(next);
        if (type == 0) {
            ++i;
            continue;
        }
        m_unescapedText.append(chars + copyStart, i - copyStart);
        const qint64 filteredLength = m_unescapedText.size();
        // Each type toggles on its own, so spans of different types may overlap without nesting.
        // In a\*b\*c the markers are met at filtered lengths 1 and 2, which gives a bold span 1..2
        // over "abc".
        if (open[type] == -1) {
            open[type] = filteredLength;
        } else {
            if (filteredLength > open[type]) {
                RichTextSpanNode node{RichTextSpanType(type)};
                node.startPos = open[type];
                node.endPos = filteredLength;
                m_spanNodes.push_back(node);
            }
            open[type] = -1;
        }
        copyStart = i + 2;
        i += 2;
    }
    m_unescapedText.append(chars + copyStart, length - copyStart);

    if (m_spanNodes.empty())
        return;
    m_tokens = spanTokensByPosition<RichTextSpanToken>(m_spanNodes);
}

AttributedString RichTextSpanParser::parseAndConvert() {
    parseText();
    // Without a base font, a default QFont stands in, which is the application's font.
    const QFont baseFont = m_baseFont.value_or(QFont());
    if (m_spanNodes.empty())
        return SpanFormatter::plainAttributedString(m_unescapedText, baseFont, m_baseEffects, m_textColor);

    return SpanFormatter::formattedString(
        m_unescapedText, m_textColor, m_spanNodes, m_tokens,
        [](const RichTextSpanNode &node) { return std::pair(node.startPos, node.endPos); }, baseFont,
        m_baseEffects);
}

QString RichTextSpanParser::parseAndFilter() {
    parseText();
    return m_unescapedText;
}

AttributedString RichTextSpanParser::markupToAttributedString(const QString &markup, const QFont &baseFont,
                                                              FontStyle baseEffects, const Color &textColor) {
    RichTextSpanParser parser(markup, baseFont, baseEffects, textColor);
    return parser.parseAndConvert();
}

QString RichTextSpanParser::markupFilteredString(const QString &markup) {
    // The scan uses neither font, effects nor colour, so these arguments do not affect the
    // filtered text.
    RichTextSpanParser parser(markup, std::nullopt, FontStyle(), Color());
    return parser.parseAndFilter();
}

QString RichTextSpanParser::attributedStringToMarkup(const AttributedString &text,
                                                     const std::optional<QFont> &baseFont,
                                                     FontStyle baseEffects, bool *isPlainText) {
    AttributedStringParser parser(text, baseFont, baseEffects);
    bool plain = false;
    QString markup = parser.convertToRichTextMarkup(&plain);
    if (isPlainText)
        *isPlainText = plain;
    return markup;
}

} // namespace quorvix
