#include "canvas/spelling_highlighter.h"

#include "canvas/spelling_service.h"

namespace quorvix {

SpellingHighlighter::SpellingHighlighter(QTextDocument *document) : QSyntaxHighlighter(document) {}

void SpellingHighlighter::setChecking(bool checking) {
    if (checking == m_checking)
        return;
    m_checking = checking;
    rehighlight();
}

void SpellingHighlighter::highlightBlock(const QString &text) {
    if (!m_checking)
        return;
    for (const auto &[start, length] : SpellingService::instance().misspellings(text)) {
        // Merged into each character's own format so that bold and fonts stay.
        for (int i = start; i < start + length; ++i) {
            QTextCharFormat f = format(i);
            f.setUnderlineStyle(QTextCharFormat::WaveUnderline);
            f.setUnderlineColor(Qt::red);
            setFormat(i, 1, f);
        }
    }
}

} // namespace quorvix
