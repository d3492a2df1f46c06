#pragma once

#include <QString>
#include <QStringList>

#include "model/word_wrappable_element.h"

namespace quorvix {

// Chunk-break characters, full-width and ideographic marks of word wrapping.
bool isFullWidthOrIdeographicMark(QChar c);
bool isChunkBreakCharacter(QChar c);

// One paragraph of a wrapped text, cut into chunks that each end with a
// break character and the spaces after it (except the last chunk).
class TextParagraph {
public:
    explicit TextParagraph(const QString &text);

    const QStringList &words() const { return m_words; }
    bool isEmpty() const { return m_words.isEmpty(); }

    bool lfPrefix() const { return m_lfPrefix; }
    void setLfPrefix(bool value) { m_lfPrefix = value; }
    bool fixedFirstWord() const { return m_fixedFirstWord; }
    void setFixedFirstWord(bool value) { m_fixedFirstWord = value; }
    qint64 maxWrapWidth() const { return m_maxWrapWidth; }
    void setMaxWrapWidth(qint64 value) { m_maxWrapWidth = value; }
    qint64 minWrapWidth() const { return m_minWrapWidth; }
    void setMinWrapWidth(qint64 value) { m_minWrapWidth = value; }
    TextSizeProvider *textSizeProvider() const { return m_textSizeProvider; }
    void setTextSizeProvider(TextSizeProvider *provider) { m_textSizeProvider = provider; }

    // Widest: the whole paragraph on one line; narrowest: its narrowest chunk.
    void calculateWrapRange();
    // The paragraph as lines no wider than width (a line keeps at least one chunk).
    QString convertWrapWidthToBreaks(qint64 width) const;

    static QString replaceLineBreaks(const QString &text);

private:
    void buildPunctuationBasedWordList(const QString &text);
    QString buildLineFromWords(int start, int endIndex) const;
    qreal measure(const QString &text) const;

    QStringList m_words;
    bool m_lfPrefix = false;
    bool m_fixedFirstWord = false;
    qint64 m_maxWrapWidth = 0;
    qint64 m_minWrapWidth = 0;
    TextSizeProvider *m_textSizeProvider = nullptr; // not owned
};

} // namespace quorvix
