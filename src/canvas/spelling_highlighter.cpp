#include "canvas/spelling_highlighter.h"

#include <QCoreApplication>
#include <QPointer>

#include "canvas/spelling_service.h"

#include <algorithm>

namespace quorvix {

SpellingHighlighter::SpellingHighlighter(QTextDocument *document) : QSyntaxHighlighter(document) {}

void SpellingHighlighter::setChecking(bool checking) {
    if (checking == m_checking)
        return;
    m_checking = checking;
    rehighlight();
}

void SpellingHighlighter::highlightBlock(const QString &text) {
    if (!m_checking || std::none_of(text.cbegin(), text.cend(), [](QChar c) { return c.isLetter(); }))
        return;
    if (!SpellingService::isReady()) {
        // The dictionary loads on a thread of its own; the text is marked again once it is there, so
        // that a window does not wait for it before it shows.
        if (!m_waitingForDictionary) {
            m_waitingForDictionary = true;
            QPointer<SpellingHighlighter> self(this);
            SpellingService::prepareInBackground([self] {
                QCoreApplication *application = QCoreApplication::instance();
                if (!application)
                    return;
                QMetaObject::invokeMethod(
                    application,
                    [self] {
                        if (!self)
                            return;
                        self->m_waitingForDictionary = false;
                        if (self->m_checking)
                            self->rehighlight();
                    },
                    Qt::QueuedConnection);
            });
        }
        return;
    }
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
