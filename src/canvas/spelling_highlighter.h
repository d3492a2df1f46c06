#pragma once

#include <QSyntaxHighlighter>

namespace quorvix {

// Marks misspelled words of a text view with a red wavy underline while the
// user types; switched off, it marks nothing.
class SpellingHighlighter : public QSyntaxHighlighter {
    Q_OBJECT
public:
    explicit SpellingHighlighter(QTextDocument *document);
    bool isChecking() const { return m_checking; }
    void setChecking(bool checking);

protected:
    void highlightBlock(const QString &text) override;

private:
    bool m_checking = false;
    bool m_waitingForDictionary = false;
};

} // namespace quorvix
