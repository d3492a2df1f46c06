#pragma once

#include <QList>
#include <QString>

#include "model/text_paragraph.h"
#include "model/word_wrappable_element.h"

namespace quorvix {

// The state of one wrap drag on a topic or free text: the paragraphs of the
// text the element had when the drag began, and the current wrap width. Each
// new width rebuilds the text from those paragraphs, so widening after
// narrowing restores the longer lines.
class WordWrapState : public TextSizeProvider {
public:
    // Texts of at least six characters holding a line feed, space, comma,
    // full stop, semicolon, full-width or ideographic mark.
    static bool isTextWrappable(const QString &text);

    explicit WordWrapState(WordWrappableElement *element);
    WordWrapState(const WordWrapState &) = delete; // paragraphs point back at this state
    WordWrapState &operator=(const WordWrapState &) = delete;

    // A negative width clears the wrap width; a width below the element's
    // minimum text width counts as that minimum. Rewrites the element's text
    // when the wrapped text differs from it.
    void setWrapWidth(qint64 width);
    qint64 wrapWidth() const { return m_wrapWidth; }
    qint64 maxWrapWith() const { return m_maxWrapWidth; }
    qint64 minWrapWith() const { return m_minWrapWidth; }
    qint64 minTextWidth() const { return m_minTextWidth; }
    const QList<TextParagraph> &paragraphs() const { return m_paragraphs; }

    QString convertWrapWidthToBreaks() const;

    QSizeF calcTextSize(const QString &text) override;

private:
    void initParagraphs();

    WordWrappableElement *m_element; // not owned; the element owns the state
    QList<TextParagraph> m_paragraphs;
    qint64 m_wrapWidth = -1;
    qint64 m_maxWrapWidth = 0;
    qint64 m_minWrapWidth = 0;
    qint64 m_minTextWidth = 0;
};

} // namespace quorvix
