/*
 * Turns a wrap width into line breaks in an element's text. The constructor splits the text once
 * and records the range of useful widths; each later width is clamped, then the text is joined
 * anew from those same paragraphs and handed to the element. Measuring goes back through the
 * element.
 */
#include "model/word_wrap_state.h"

#include <QStringList>

#include <cmath>

#include "model/paragraph_parser.h"

namespace quorvix {

bool WordWrapState::isTextWrappable(const QString &text) {
    if (text.size() < 6)
        return false;
    for (QChar c : text) {
        switch (c.unicode()) {
        case u'\n':
        case u' ':
        case u',':
        case u'.':
        case u';':
            return true;
        default:
            if (isFullWidthOrIdeographicMark(c))
                return true;
        }
    }
    return false;
}

WordWrapState::WordWrapState(WordWrappableElement *element) : m_element(element) {
    // The minimum is rounded, the current width is cut: 40.6 gives 41 here but 40 on the next
    // line.
    m_minTextWidth = std::llround(element->minTextSize().width());
    m_wrapWidth = qint64(element->textSize().width());
    initParagraphs();
}

void WordWrapState::initParagraphs() {
    m_paragraphs = ParagraphParser::splitParagraphs(m_element->text());
    m_maxWrapWidth = m_minTextWidth;
    m_minWrapWidth = m_minTextWidth;
    for (TextParagraph &paragraph : m_paragraphs) {
        paragraph.setTextSizeProvider(this);
        paragraph.calculateWrapRange();
        // Both limits start at the element's minimum and can only grow, so the paragraph with the
        // largest demand decides each.
        m_maxWrapWidth = qMax(m_maxWrapWidth, paragraph.maxWrapWidth());
        m_minWrapWidth = qMax(m_minWrapWidth, paragraph.minWrapWidth());
    }
}

void WordWrapState::setWrapWidth(qint64 width) {
    if (width < 0) {
        m_wrapWidth = -1;
        return;
    }
    width = qMax(width, m_minTextWidth);
    // Compared after clamping: with a minimum of 40, widths 30 and then 20 both count as 40, and
    // the second rewrites nothing.
    if (width == m_wrapWidth)
        return;
    m_wrapWidth = width;
    const QString wrapped = convertWrapWidthToBreaks();
    if (wrapped != m_element->text())
        m_element->applyWrappedText(wrapped);
}

QString WordWrapState::convertWrapWidthToBreaks() const {
    QStringList parts;
    for (const TextParagraph &paragraph : m_paragraphs) {
        if (!paragraph.isEmpty())
            parts.append(paragraph.convertWrapWidthToBreaks(m_wrapWidth));
    }
    return parts.join(u'\n');
}

QSizeF WordWrapState::calcTextSize(const QString &text) {
    return m_element->calcTextSize(text);
}

} // namespace quorvix
