#pragma once

#include <QFont>
#include <QList>

#include <algorithm>
#include <utility>
#include <vector>

#include "base/attributed_string.h"
#include "base/font_style.h"

namespace quorvix {

// The formatting a span marker toggles; the same values serve the rich-text
// markup and the markdown subset.
enum RichTextSpanType : quint64 {
    RichTextSpanBold = 1,
    RichTextSpanItalic = 2,
    RichTextSpanUnderline = 3,
    RichTextSpanStrikeThrough = 4,
    RichTextSpanSuperscript = 5,
    RichTextSpanSubscript = 6,
};

// A span's type, and which part of the text's look a span of that type changes.
struct SpanKind {
    RichTextSpanType type = RichTextSpanBold;
    RichTextSpanType spanType() const { return type; }
    bool isFontSpanType() const { return type == RichTextSpanBold || type == RichTextSpanItalic; }
    bool isFontEffectSpanType() const {
        return type == RichTextSpanUnderline || type == RichTextSpanStrikeThrough;
    }
    bool isScriptSpanType() const { return type == RichTextSpanSuperscript || type == RichTextSpanSubscript; }
};

// A parser's span by its start and end, end exclusive; each parser says in which text they count.
struct MarkedSpan : SpanKind {
    explicit MarkedSpan(RichTextSpanType type) : SpanKind{type} {}
    qint64 startPos = 0;
    qint64 endPos = 0;
};

// One closed span in the filtered text, end exclusive.
struct FormatSpan : SpanKind {
    int start = 0;
    int end = 0;
    bool isEmpty() const { return end <= start; }
};

// One end of a parser's span (a MarkedSpan); the node belongs to the parser's span list.
template <typename Node> class SpanToken {
public:
    SpanToken(Node *node, bool isStartToken) : m_isStartToken(isStartToken), m_spanNode(node) {}
    bool isStartToken() const { return m_isStartToken; }
    Node *spanNode() const { return m_spanNode; }
    qint64 position() const { return m_isStartToken ? m_spanNode->startPos : m_spanNode->endPos; }

private:
    bool m_isStartToken;
    Node *m_spanNode;
};

// Both ends of every span of a parser, in position order. Stable: where one span ends exactly where
// another of its type begins, the end comes first and the second span keeps its formatting.
template <typename Token, typename Nodes> QList<Token> spanTokensByPosition(Nodes &nodes) {
    QList<Token> tokens;
    tokens.reserve(qsizetype(nodes.size()) * 2);
    for (auto &node : nodes) {
        tokens.append(Token(&node, true));
        tokens.append(Token(&node, false));
    }
    std::stable_sort(tokens.begin(), tokens.end(),
                     [](const Token &a, const Token &b) { return a.position() < b.position(); });
    return tokens;
}

// One end of a span: an index into the span list and which end it is.
struct FormatToken {
    int span = 0;
    bool isStart = true;
};

// Font traits as the markup sees them: bold is a weight of DemiBold or more,
// italic any slanted style.
bool fontHasBoldTrait(const QFont &font);
bool fontHasItalicTrait(const QFont &font);
QFont convertFontBold(const QFont &font, bool bold);
QFont convertFontItalic(const QFont &font, bool italic);

// Lays span formatting over an attributed string of the filtered text; shared
// by the rich-text and markdown converters. tokens must be sorted by position.
// Fonts: the base font, stripped of bold/italic when a span of that kind
// exists, toggled at every font span token. Script levels add up. Underline
// and strike-through of the base apply to the whole text unless a span of
// that kind exists, in which case only the spans carry it. Empty spans are
// ignored throughout.
class SpanFormatter {
public:
    static void applySpans(AttributedString &string, const QList<FormatSpan> &spans,
                           const QList<FormatToken> &tokens, const QFont &baseFont, FontStyle baseEffects);

    // The text in the base font with the base effects and colour, no spans.
    static AttributedString plainAttributedString(const QString &text, const QFont &font, FontStyle effects,
                                                  const Color &textColor);

    // The filtered text of a parser in the text colour with its spans laid over it:
    // `nodes` are the parser's spans, `tokens` their ends sorted by position (each
    // pointing into `nodes`), `place(node)` the span's start and end in the filtered text.
    template <typename Node, typename Token, typename Place>
    static AttributedString formattedString(const QString &filtered, const Color &textColor,
                                            const std::vector<Node> &nodes, const QList<Token> &tokens,
                                            Place place, const QFont &baseFont, FontStyle baseEffects) {
        TextAttributes attributes;
        attributes.foregroundColor = textColor;
        AttributedString result(filtered, attributes);
        QList<FormatSpan> spans;
        spans.reserve(qsizetype(nodes.size()));
        for (const Node &node : nodes) {
            const auto [start, end] = place(node);
            spans.append(FormatSpan{node.spanType(), int(start), int(end)});
        }
        QList<FormatToken> formatTokens;
        formatTokens.reserve(tokens.size());
        const Node *first = nodes.data();
        for (const Token &token : tokens)
            formatTokens.append(FormatToken{int(token.spanNode() - first), token.isStartToken()});
        applySpans(result, spans, formatTokens, baseFont, baseEffects);
        return result;
    }
};

} // namespace quorvix
