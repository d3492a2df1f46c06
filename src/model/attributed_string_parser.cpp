/*
 * Turns runs of formatted text into a string with inline markers, each a backslash and one
 * character. The constructor gathers the base formatting into bits, and a scan then finds the bits
 * that vary between runs or differ from the base. The conversion writes markers for those bits
 * alone, at the run borders where they switch.
 */
#include "model/attributed_string_parser.h"

#include "model/span_formatter.h"

namespace quorvix {

namespace {

constexpr int StateBitCount = 6;
// The position in this table is the bit number of RichTextStateBit: index 2 is underline, value 4.
// Reordering either one alone would write the wrong markers.
constexpr char16_t MarkerChars[StateBitCount] = {u'*', u'/', u'_', u'~', u'^', u'`'};

void appendMarker(QString &out, int bit) {
    out.append(u'\\');
    out.append(QChar(MarkerChars[bit]));
}

} // namespace

AttributedStringParser::AttributedStringParser(const AttributedString &text,
                                               const std::optional<QFont> &baseFont, FontStyle baseEffects)
    : m_text(text) {
    if (((baseEffects & FontStyleBold) != 0))
        m_baseEffects |= RichTextStateBold;
    if (((baseEffects & FontStyleItalic) != 0))
        m_baseEffects |= RichTextStateItalic;
    if (((baseEffects & FontStyleUnderline) != 0))
        m_baseEffects |= RichTextStateUnderline;
    if (((baseEffects & FontStyleStrikeThrough) != 0))
        m_baseEffects |= RichTextStateStrikeThrough;
    // The font can only add bold or italic to the base; a regular font does not clear what
    // baseEffects has set.
    if (baseFont) {
        if (fontHasBoldTrait(*baseFont))
            m_baseEffects |= RichTextStateBold;
        if (fontHasItalicTrait(*baseFont))
            m_baseEffects |= RichTextStateItalic;
    }
}

RichTextState AttributedStringParser::getStateFromAttributes(const TextAttributes &attributes) {
    RichTextState state = 0;
    if (attributes.font) {
        if (fontHasBoldTrait(*attributes.font))
            state |= RichTextStateBold;
        if (fontHasItalicTrait(*attributes.font))
            state |= RichTextStateItalic;
    }
    if (attributes.strikethroughStyle != 0)
        state |= RichTextStateStrikeThrough;
    if (attributes.underlineStyle != 0)
        state |= RichTextStateUnderline;
    if (attributes.superscript > 0)
        state |= RichTextStateSuperscript;
    else if (attributes.superscript < 0)
        state |= RichTextStateSubscript;
    return state;
}

void AttributedStringParser::scanUsedEffects() {
    m_emittedEffects = 0;
    const QList<AttributedRun> &runs = m_text.runs();
    if (runs.isEmpty()) {
        m_isPlainText = true;
        return;
    }
    const RichTextState first = getStateFromAttributes(runs.first().attributes);
    // On a bold base (1), a bold italic first run (3) gives 3 ^ 1 = 2. A merely bold second run
    // adds 1 ^ 3 = 2, so only italic needs markers and the shared bold gets none.
    m_emittedEffects = first ^ m_baseEffects;
    for (qsizetype i = 1; i < runs.size(); ++i)
        m_emittedEffects |= getStateFromAttributes(runs[i].attributes) ^ first;
    m_isPlainText = m_emittedEffects == 0;
}

QString AttributedStringParser::convertToRichTextMarkup(bool *isPlainText) {
    scanUsedEffects();
    if (isPlainText)
        *isPlainText = m_isPlainText;
    // Here backslashes are not doubled, unlike in the markup below, so the caller needs the flag
    // to tell the two forms apart.
    if (m_isPlainText)
        return m_text.string();

    const QString &source = m_text.string();
    QString out;
    out.reserve(source.size() + source.size() / 2);
    RichTextState previous = 0;
    for (const AttributedRun &run : m_text.runs()) {
        const RichTextState state = getStateFromAttributes(run.attributes) & m_emittedEffects;
        // Bits are closed from low to high and opened from high to low, so those that switch
        // together nest: bold italic text opens with italic, then bold, and closes bold first. The
        // same marker serves for on and off.
        for (int bit = 0; bit < StateBitCount; ++bit) {
            const RichTextState mask = 1u << bit;
            if ((previous & mask) && !(state & mask))
                appendMarker(out, bit);
        }
        for (int bit = StateBitCount - 1; bit >= 0; --bit) {
            const RichTextState mask = 1u << bit;
            if ((state & mask) && !(previous & mask))
                appendMarker(out, bit);
        }
        for (qsizetype i = run.start; i < run.end(); ++i) {
            const QChar c = source.at(i);
            out.append(c);
            // A backslash in the text is doubled so that it is not taken for the start of a
            // marker.
            if (c == u'\\')
                out.append(c);
        }
        previous = state;
    }
    // No further run follows to switch off what the last one left on.
    for (int bit = 0; bit < StateBitCount; ++bit) {
        if (previous & (1u << bit))
            appendMarker(out, bit);
    }
    return out;
}

} // namespace quorvix
