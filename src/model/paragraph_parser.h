#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include "model/text_paragraph.h"

namespace quorvix {

enum ParagraphLineType : int {
    ParagraphLineBlank = 0,
    ParagraphLineText = 1,
    ParagraphLineUnorderedListStart = 2,
    ParagraphLineOrderedListStart = 3,
};

// Splits a text into paragraphs and list items for word wrapping. Runs of
// blank lines count as one and mark the next paragraph; trailing blank lines
// are dropped; ordinary lines after a list start stay with that item.
class ParagraphParser {
public:
    static QList<TextParagraph> splitParagraphs(const QString &text);
    // "*", "+" or "-", alone or followed by a space or tab.
    static bool isUnorderedListStart(const QString &line);
    // Decimal digits, then ".", then the end or a space or tab ("3. item", "12.").
    static bool isOrderedListStart(const QString &line);

    static ParagraphLineType getLineType(const QString &line);

private:
    void flushParagraph();
    void doSplitParagraphs(const QString &text);

    QList<TextParagraph> m_paragraphs;
    QStringList m_currentParagraph;
    bool m_lfPrefix = false;
    bool m_fixedFirstWord = false;
};

} // namespace quorvix
