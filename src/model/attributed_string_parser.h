#pragma once

#include <QFont>
#include <QString>

#include <optional>

#include "base/attributed_string.h"
#include "base/font_style.h"

namespace quorvix {

// Formatting of a run of text as the markup writer sees it. Bit b belongs to
// the rich-text span type b+1 and its marker. Underline and strike-through are
// swapped relative to FontStyle.
enum RichTextStateBit : quint32 {
    RichTextStateBold = 1,
    RichTextStateItalic = 2,
    RichTextStateUnderline = 4,
    RichTextStateStrikeThrough = 8,
    RichTextStateSuperscript = 16,
    RichTextStateSubscript = 32,
};
using RichTextState = quint32;

// Writes an edited attributed string back as rich-text markup. Only
// formatting that varies within the text, or differs from the base, gets
// markers; a stretch never carries markers for what the whole text shares
// with the base.
//
// Known limit: a text that uniformly lacks a trait of the base (all regular
// on a bold base font, nothing underlined on an underlined base) cannot be
// written in the markup, since a span only ever switches a formatting on and
// the base applies whenever no span of its kind exists. Such text comes back
// without markers (plain-text answer NO) and reads back with the base's trait.
class AttributedStringParser {
public:
    AttributedStringParser(const AttributedString &text, const std::optional<QFont> &baseFont,
                           FontStyle baseEffects);

    static RichTextState getStateFromAttributes(const TextAttributes &attributes);
    // The bits that need markers; also decides whether the text is plain.
    void scanUsedEffects();
    QString convertToRichTextMarkup(bool *isPlainText);

    const AttributedString &text() const { return m_text; }
    void setText(const AttributedString &text) { m_text = text; }
    RichTextState baseEffects() const { return m_baseEffects; }
    RichTextState emittedEffects() const { return m_emittedEffects; }

private:
    RichTextState m_baseEffects = 0;
    RichTextState m_emittedEffects = 0;
    bool m_isPlainText = false;
    AttributedString m_text;
};

} // namespace quorvix
