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

// One closed markdown span: marker indexes in the source and the span's
// place in the filtered text (end exclusive).
class MarkdownSpanNode : public MarkedSpan {
public:
    using MarkedSpan::MarkedSpan;
    qint64 resultStartPos = 0;
    qint64 resultEndPos = 0;
    bool isEmptyResultSpan() const { return resultEndPos <= resultStartPos; }
    int markerLength() const { return type >= RichTextSpanStrikeThrough ? 2 : 1; }
};

using MarkdownSpanToken = SpanToken<MarkdownSpanNode>;

// The markdown subset typed into plain text: *bold*, _italic_, ~underline~,
// ~~strike-through~~, ^^superscript^^, ,,subscript,,. A marker between two
// whitespace characters, or never paired, is ordinary text; there is no
// escape. With the user setting off every text converts as plain text.
class MarkdownSpanParser {
public:
    // Makes the settings object; called once at start-up.
    static void initMarkdownSupport();

    static AttributedString markdownToAttributedString(const QString &text, const QFont &baseFont,
                                                       FontStyle baseEffects,
                                                       const Color &textColor = Color());
    // The text in one font; effects 8 underline it, 4 strike it through.
    static AttributedString plainTextAsAttributedString(const QString &text, const QFont &font,
                                                        FontStyle effects, const Color &textColor = Color());
    // The filtered text, or the text itself when it holds no span or the setting is off.
    static QString markdownFilteredString(const QString &text);
    static bool isPlainText(const QString &text);

    // The base font may be absent when only the filtered text is wanted.
    MarkdownSpanParser(const QString &text, const std::optional<QFont> &baseFont, FontStyle baseEffects,
                       const Color &textColor = Color());

    void parseText();
    void buildFilteredText();
    AttributedString parseAndConvert();
    QString parseAndFilter();

    const Color &textColor() const { return m_textColor; }
    void setTextColor(const Color &color) { m_textColor = color; }
    const std::vector<MarkdownSpanNode> &spanNodes() const { return m_spanNodes; }
    const QString &filteredText() const { return m_filteredText; }

private:
    QString m_text;
    std::optional<QFont> m_baseFont;
    FontStyle m_baseEffects;
    std::vector<MarkdownSpanNode> m_spanNodes; // in the order they close
    QList<MarkdownSpanToken> m_tokens;         // two per span, sorted by source position
    QString m_filteredText;
    Color m_textColor;
};

} // namespace quorvix
