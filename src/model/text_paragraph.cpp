/*
 * Cuts a paragraph into chunks at spaces and punctuation, then refits them into lines of a given
 * width. The constructor turns line breaks into spaces and fills the chunk list; wrapping joins
 * chunks back without separators, as each carries its own trailing spaces. Widths come from the
 * text size provider, which has to be set before the wrap range or the lines are computed: without
 * one every width is 0.
 */
#include "model/text_paragraph.h"

#include <cmath>

namespace quorvix {

bool isFullWidthOrIdeographicMark(QChar c) {
    switch (c.unicode()) {
    case 0xFF01: // full-width exclamation mark
    case 0xFF0C: // full-width comma
    case 0xFF1A: // full-width colon
    case 0xFF1B: // full-width semicolon
    case 0xFF1F: // full-width question mark
    case 0x3000: // ideographic space
    case 0x3001: // ideographic comma
    case 0x3002: // ideographic full stop
        return true;
    default:
        return false;
    }
}

// The apostrophe and full stop count even inside a word or number: "don't" splits after the
// apostrophe, "3.14" after the point.
bool isChunkBreakCharacter(QChar c) {
    switch (c.unicode()) {
    case u' ':
    case u'"':
    case u'\'':
    case u',':
    case u'.':
    case u';':
        return true;
    default:
        return isFullWidthOrIdeographicMark(c);
    }
}

namespace {

bool isBlank(const QString &text) {
    for (QChar c : text) {
        if (!c.isSpace())
            return false;
    }
    return true;
}

QString trimSpacesAndTabs(const QString &text) {
    qsizetype start = 0, end = text.size();
    while (start < end && (text[start] == u' ' || text[start] == u'\t'))
        ++start;
    while (end > start && (text[end - 1] == u' ' || text[end - 1] == u'\t'))
        --end;
    return text.mid(start, end - start);
}

} // namespace

TextParagraph::TextParagraph(const QString &text) {
    buildPunctuationBasedWordList(text);
}

// A break after a full-width or ideographic mark vanishes, any other becomes a space. The test
// looks at the source text, so of two breaks after such a mark the second still leaves a space.
QString TextParagraph::replaceLineBreaks(const QString &text) {
    if (!text.contains(u'\n'))
        return text;
    QString result;
    result.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != u'\n') {
            result.append(text[i]);
        } else if (!(i > 0 && isFullWidthOrIdeographicMark(text[i - 1]))) {
            result.append(u' ');
        }
    }
    return result;
}

// "Hi, you." becomes "Hi, " and "you.": the break character and the plain spaces after it stay
// with the chunk they end. Blank chunks, such as a lone ideographic space, are dropped.
void TextParagraph::buildPunctuationBasedWordList(const QString &source) {
    const QString text = replaceLineBreaks(source).trimmed();
    const qsizetype length = text.size();
    qsizetype chunkStart = 0;
    qsizetype i = 0;
    while (i < length) {
        if (!isChunkBreakCharacter(text[i])) {
            ++i;
            continue;
        }
        ++i;
        while (i < length && text[i] == u' ')
            ++i;
        const QString chunk = text.mid(chunkStart, i - chunkStart);
        if (!isBlank(chunk))
            m_words.append(chunk);
        chunkStart = i;
    }
    if (chunkStart < length) {
        const QString rest = text.mid(chunkStart);
        if (!isBlank(rest))
            m_words.append(rest);
    }
}

qreal TextParagraph::measure(const QString &text) const {
    return m_textSizeProvider ? m_textSizeProvider->calcTextSize(text).width() : 0;
}

// Widths are rounded to whole units; an empty paragraph keeps the range it had.
void TextParagraph::calculateWrapRange() {
    if (m_words.isEmpty())
        return;
    const qint64 whole = std::llround(measure(m_words.join(u' ')));
    m_maxWrapWidth = whole;
    m_minWrapWidth = whole;
    for (const QString &word : m_words) {
        const qint64 width = std::llround(measure(word));
        if (width < m_minWrapWidth)
            m_minWrapWidth = width;
    }
}

// Trimming the ends keeps a chunk's trailing space from pushing a line over the width.
QString TextParagraph::buildLineFromWords(int start, int endIndex) const {
    QString line;
    for (int i = start; i <= endIndex; ++i)
        line.append(m_words[i]);
    return trimSpacesAndTabs(line);
}

QString TextParagraph::convertWrapWidthToBreaks(qint64 width) const {
    const int count = int(m_words.size());
    if (count == 0)
        return QString();
    // A single chunk is returned unmeasured. Past this point there are at least two, so the first
    // line can be forced to end at index 1.
    if (count == 1)
        return m_lfPrefix ? QStringLiteral("\n") + m_words.first() : m_words.first();

    QStringList lines;
    if (m_lfPrefix)
        lines.append(QString());
    int start = 0;
    while (start < count) {
        int end = count - 1;
        for (int k = start; k < count; ++k) {
            if (measure(buildLineFromWords(start, k)) > qreal(width)) {
                // With chunks 30 wide and a width of 70, the third overflows and the line ends at
                // the second. A chunk too wide by itself still gets a line; without qMax, start
                // would never advance.
                end = qMax(start, k - 1);
                break;
            }
        }
        // A list item's bullet or number never stands alone.
        if (m_fixedFirstWord && start == 0 && end == 0)
            end = 1;
        lines.append(buildLineFromWords(start, end));
        start = end + 1;
    }
    return lines.join(u'\n');
}

} // namespace quorvix
