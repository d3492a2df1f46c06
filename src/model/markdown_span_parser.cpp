/*
 * Finds paired marker characters in a text and yields the text without them, either plain or as a
 * formatted string. parseText() makes one pass and records the closed spans, then
 * buildFilteredText() copies the text between markers and notes where each span lands, so it has
 * to run second. The user setting is checked by the callers of parseText(), not in it. When no
 * span is found, the source text is used and the filtered text is not built.
 */
#include "model/markdown_span_parser.h"

#include "model/markdown_settings_nexus.h"

namespace quorvix {

namespace {

// The platform's whitespace-and-newline set: separators, tab to carriage
// return, next line.
bool isWhitespaceOrNewline(QChar c) {
    return c.isSpace();
}

// The marker characters: the span a character opens or closes alone, and the one it does doubled
// (0: none). A doubled character that has no span of its own doubled is two single markers.
struct Marker {
    char16_t character;
    int single;
    int doubled;
};
constexpr Marker kMarkers[] = {{u'*', RichTextSpanBold, 0},
                               {u'_', RichTextSpanItalic, 0},
                               {u'~', RichTextSpanUnderline, RichTextSpanStrikeThrough},
                               {u'^', 0, RichTextSpanSuperscript},
                               {u',', 0, RichTextSpanSubscript}};

// The span type of a marker at c (0: no marker) and the marker's length.
std::pair<int, int> markerAt(QChar c, QChar next) {
    for (const Marker &marker : kMarkers) {
        if (c != marker.character)
            continue;
        // The doubled form is tried first: "~~" is one strike-through marker of length 2 and "~a"
        // an underline marker of length 1. "**" falls through to bold with length 1, so its second
        // star is looked at separately, and a lone "^" yields type 0, ordinary text.
        if (marker.doubled && next == marker.character)
            return {marker.doubled, 2};
        return {marker.single, 1};
    }
    return {0, 1};
}

} // namespace

void MarkdownSpanParser::initMarkdownSupport() {
    MarkdownSettingsNexus::instance();
}

MarkdownSpanParser::MarkdownSpanParser(const QString &text, const std::optional<QFont> &baseFont,
                                       FontStyle baseEffects, const Color &textColor)
    : m_text(text), m_baseFont(baseFont), m_baseEffects(baseEffects), m_textColor(textColor) {}

void MarkdownSpanParser::parseText() {
    m_spanNodes.clear();
    m_tokens.clear();
    // The source index of the pending opening marker per span type, -1 for none. It is indexed by
    // the type value, so a type added to kMarkers must stay below 7.
    qint64 open[7] = {-1, -1, -1, -1, -1, -1, -1};
    const qsizetype length = m_text.size();
    const QChar *chars = m_text.constData();
    QChar previous;
    qsizetype i = 0;
    while (i < length) {
        const QChar c = chars[i];
        const QChar next = i + 1 < length ? chars[i + 1] : QChar();
        const auto [type, markerLength] = markerAt(c, next);
        if (type == 0) {
            previous = c;
            ++i;
            continue;
        }
        const bool followsWhitespace = i == 0 || isWhitespaceOrNewline(previous);
        const bool precedesWhitespace =
            i + markerLength >= length || isWhitespaceOrNewline(chars[i + markerLength]);
        // Closing is tried before opening and needs a non-blank before the marker; opening needs a
        // non-blank after it. Word boundaries are not required: "2*3*4" makes the 3 bold. In "a*
        // b" with nothing open the star matches no branch and stays in the text.
        if (followsWhitespace && precedesWhitespace) {
            // ordinary text
        } else if (!followsWhitespace && open[type] != -1) {
            MarkdownSpanNode node{RichTextSpanType(type)};
            node.startPos = open[type];
            node.endPos = i;
            m_spanNodes.push_back(node);
            open[type] = -1;
        } else if (!precedesWhitespace) {
            open[type] = i; // an earlier unclosed opening of this type stays in the text
        }
        // A marker counts as non-blank for the next one, which lets "*_a_*" nest.
        previous = chars[i + markerLength - 1];
        i += markerLength;
    }
    if (m_spanNodes.empty())
        return;
    // Made only after the last push_back: buildFilteredText() writes through the node pointers the
    // tokens give out, and a growing vector would move the nodes.
    m_tokens = spanTokensByPosition<MarkdownSpanToken>(m_spanNodes);
}

void MarkdownSpanParser::buildFilteredText() {
    m_filteredText.clear();
    m_filteredText.reserve(m_text.size());
    qsizetype copyStart = 0;
    // Spans may cross, as tokens are handled by position and not by nesting. "*a _b* c_" has
    // tokens at 0, 3, 5 and 8; the result is "a b c" with bold from 0 to 2+1 = 3 and italic from 2
    // to 5.
    for (const MarkdownSpanToken &token : std::as_const(m_tokens)) {
        MarkdownSpanNode *node = token.spanNode();
        const qsizetype position = token.position();
        m_filteredText.append(m_text.constData() + copyStart, position - copyStart);
        if (token.isStartToken())
            node->resultStartPos = m_filteredText.size();
        else
            node->resultEndPos = m_filteredText.size();
        copyStart = position + node->markerLength();
    }
    m_filteredText.append(m_text.constData() + copyStart, m_text.size() - copyStart);
}

AttributedString MarkdownSpanParser::parseAndConvert() {
    if (MarkdownSettingsNexus::isSyntaxEnabled())
        parseText();
    const QFont baseFont = m_baseFont.value_or(QFont());
    // Also the path taken with the setting off, where parseText() was not run and the list is
    // still empty.
    if (m_spanNodes.empty())
        return plainTextAsAttributedString(m_text, baseFont, m_baseEffects, m_textColor);

    buildFilteredText();
    return SpanFormatter::formattedString(
        m_filteredText, m_textColor, m_spanNodes, m_tokens,
        [](const MarkdownSpanNode &node) { return std::pair(node.resultStartPos, node.resultEndPos); },
        baseFont, m_baseEffects);
}

QString MarkdownSpanParser::parseAndFilter() {
    if (!MarkdownSettingsNexus::isSyntaxEnabled())
        return m_text;
    parseText();
    if (m_spanNodes.empty())
        return m_text;
    buildFilteredText();
    return m_filteredText;
}

AttributedString MarkdownSpanParser::markdownToAttributedString(const QString &text, const QFont &baseFont,
                                                                FontStyle baseEffects,
                                                                const Color &textColor) {
    MarkdownSpanParser parser(text, baseFont, baseEffects, textColor);
    return parser.parseAndConvert();
}

AttributedString MarkdownSpanParser::plainTextAsAttributedString(const QString &text, const QFont &font,
                                                                 FontStyle effects, const Color &textColor) {
    return SpanFormatter::plainAttributedString(text, font, effects, textColor);
}

QString MarkdownSpanParser::markdownFilteredString(const QString &text) {
    MarkdownSpanParser parser(text, std::nullopt, FontStyle());
    return parser.parseAndFilter();
}

bool MarkdownSpanParser::isPlainText(const QString &text) {
    if (!MarkdownSettingsNexus::isSyntaxEnabled())
        return true;
    MarkdownSpanParser parser(text, std::nullopt, FontStyle());
    // Parsing is enough for the answer: "2 * 3" has no closed span and counts as plain.
    parser.parseText();
    return parser.m_spanNodes.empty();
}

} // namespace quorvix
