/*
 * Splits text at line feeds and groups the lines into paragraphs in one pass. Lines are classified
 * one by one and collected until a list start, a blank line or the end of the text turns them into
 * a TextParagraph. The two flags describe the paragraph still being collected.
 */
#include "model/paragraph_parser.h"

namespace quorvix {

namespace {

// The platform's whitespace set: spaces and tabs, not line breaks.
bool isWhitespace(QChar c) {
    // The category also covers the no-break space, so a dash followed by one starts a list item.
    return c == u'\t' || c.category() == QChar::Separator_Space;
}

} // namespace

bool ParagraphParser::isUnorderedListStart(const QString &line) {
    if (line.isEmpty())
        return false;
    const QChar first = line[0];
    if (first != u'*' && first != u'+' && first != u'-')
        return false;
    return line.size() == 1 || isWhitespace(line[1]);
}

bool ParagraphParser::isOrderedListStart(const QString &line) {
    qsizetype i = 0;
    while (i < line.size() && line[i].isDigit())
        ++i;
    // "12. x" passes with i = 2; ". x" fails with i = 0, and "12" fails because the line ends
    // before a period.
    if (i == 0 || i >= line.size() || line[i] != u'.')
        return false;
    ++i;
    return i == line.size() || isWhitespace(line[i]);
}

ParagraphLineType ParagraphParser::getLineType(const QString &line) {
    bool blank = true;
    for (QChar c : line) {
        if (!c.isSpace()) {
            blank = false;
            break;
        }
    }
    if (blank)
        return ParagraphLineBlank;
    // An indented "  - x" begins with a space, so neither list test accepts it and it counts as
    // text.
    if (isUnorderedListStart(line))
        return ParagraphLineUnorderedListStart;
    if (isOrderedListStart(line))
        return ParagraphLineOrderedListStart;
    return ParagraphLineText;
}

void ParagraphParser::flushParagraph() {
    // With nothing collected the flags stay as they are: in "a\n\n\nb" the second blank line
    // stores nothing, and "b" still gets the prefix flag.
    if (m_currentParagraph.isEmpty())
        return;
    TextParagraph paragraph(m_currentParagraph.join(u'\n'));
    paragraph.setLfPrefix(m_lfPrefix);
    paragraph.setFixedFirstWord(m_fixedFirstWord);
    m_paragraphs.append(paragraph);
    m_currentParagraph.clear();
    m_lfPrefix = false;
    m_fixedFirstWord = false;
}

void ParagraphParser::doSplitParagraphs(const QString &text) {
    const QStringList lines = text.split(u'\n');
    for (const QString &line : lines) {
        switch (getLineType(line)) {
        case ParagraphLineUnorderedListStart:
        case ParagraphLineOrderedListStart:
            flushParagraph();
            m_currentParagraph.append(line);
            // Set after the flush, which would otherwise give the flag to the previous paragraph
            // and then clear it.
            m_fixedFirstWord = true;
            break;
        case ParagraphLineText:
            m_currentParagraph.append(line);
            break;
        case ParagraphLineBlank:
            flushParagraph();
            m_lfPrefix = true;
            break;
        }
    }
    flushParagraph();
}

QList<TextParagraph> ParagraphParser::splitParagraphs(const QString &text) {
    ParagraphParser parser;
    parser.doSplitParagraphs(text);
    return parser.m_paragraphs;
}

} // namespace quorvix
