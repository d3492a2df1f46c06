#include "canvas/pasted_html.h"

#include <QList>

#include <algorithm>

namespace quorvix {

namespace {

// One change to the HTML: the characters from `start` to `end` replaced.
struct Edit {
    qsizetype start;
    qsizetype end;
    QString replacement;
};

// Walks HTML the way QTextDocument's reader does (text, tags, comments, attributes, quoted and
// unquoted words, character references), so that every element Qt would make is seen here too.
class PastedHtmlScanner {
public:
    explicit PastedHtmlScanner(const QString &html) : m_text(html), m_length(html.size()) {}

    QList<Edit> scan() {
        while (m_pos < m_length) {
            if (m_text.at(m_pos++) == u'<')
                tag(m_pos - 1);
            // A character reference in text never holds a "<": no need to read it here.
        }
        return m_edits;
    }

private:
    struct Word {
        QString text;        // as the parser reads it
        qsizetype start = 0; // the word's characters in the HTML, without quotes
        qsizetype end = 0;
    };

    bool has(QChar c, qsizetype offset = 0) const {
        return m_pos + offset < m_length && m_text.at(m_pos + offset) == c;
    }

    void eatSpace() {
        while (m_pos < m_length && m_text.at(m_pos).isSpace() &&
               m_text.at(m_pos) != QChar::ParagraphSeparator)
            ++m_pos;
    }

    // After "&": a numeric reference is read as its character; any other text is left as it
    // stands (named references give no ASCII letter or digit, which is all that matters here).
    QString reference() {
        const qsizetype recover = m_pos;
        qsizetype length = 0;
        bool failed = false;
        while (m_pos < m_length) {
            const QChar c = m_text.at(m_pos++);
            if (c.isSpace() || m_pos - recover > 9) {
                failed = true;
                break;
            }
            if (c == u';')
                break;
            ++length;
        }
        if (!failed && length > 1 && m_text.at(recover) == u'#') {
            QStringView number = QStringView(m_text).mid(recover + 1, length - 1);
            int base = 10;
            if (number.at(0).toLower() == u'x') {
                number = number.mid(1);
                base = 16;
            }
            bool ok = false;
            const uint code = number.toUInt(&ok, base);
            if (ok)
                return code < 0x80 ? QString(QChar(char16_t(code))) : QString(QChar::ReplacementCharacter);
        }
        m_pos = recover;
        return QStringLiteral("&");
    }

    Word word() {
        Word word;
        if (has(u'"')) {
            word.start = ++m_pos;
            word.end = m_length;
            while (m_pos < m_length) {
                const QChar c = m_text.at(m_pos++);
                if (c == u'"') {
                    word.end = m_pos - 1;
                    break;
                }
                if (c == u'&')
                    word.text += reference();
                else
                    word.text += c;
            }
        } else if (has(u'\'')) {
            word.start = ++m_pos;
            word.end = m_length;
            while (m_pos < m_length) {
                const QChar c = m_text.at(m_pos++);
                // An escaped quote belongs to the word.
                if (c == u'\'' && m_length > 1 && m_text.at(m_pos - 2) != u'\\') {
                    word.end = m_pos - 1;
                    break;
                }
                word.text += c;
            }
        } else {
            word.start = m_pos;
            while (m_pos < m_length) {
                const QChar c = m_text.at(m_pos++);
                if (c == u'>' || (c == u'/' && has(u'>')) || c == u'<' || c == u'=' || c.isSpace()) {
                    --m_pos;
                    break;
                }
                if (c == u'&')
                    word.text += reference();
                else
                    word.text += c;
            }
            word.end = m_pos;
        }
        return word;
    }

    void skipPast(QChar end) {
        while (m_pos < m_length) {
            if (m_text.at(m_pos++) == end)
                break;
        }
    }

    // Table elements become divisions and style sheets hidden scripts, in start and end tags.
    void rename(const Word &name) {
        static const char *const tableNames[] = {"table", "tr",    "td",    "th",
                                                 "thead", "tbody", "tfoot", "caption"};
        const QString lower = name.text.toLower();
        for (const char *table : tableNames) {
            if (lower == QLatin1String(table)) {
                m_edits.append({name.start, name.end, QStringLiteral("div")});
                return;
            }
        }
        if (lower == QLatin1String("style"))
            m_edits.append({name.start, name.end, QStringLiteral("script")});
    }

    // After "<" at `start`.
    void tag(qsizetype start) {
        eatSpace();
        if (has(u'!')) {
            ++m_pos;
            if (has(u'-') && has(u'-', 1)) {
                m_pos += 2;
                const qsizetype end = m_text.indexOf(QLatin1String("-->"), m_pos);
                m_pos = end >= 0 ? end + 3 : m_length;
            } else {
                skipPast(u'>');
            }
            return;
        }
        if (has(u'/')) {
            ++m_pos;
            rename(word());
            skipPast(u'>');
            return;
        }
        const Word name = word();
        if (m_pos < m_length && m_text.at(m_pos).isSpace())
            attributes();
        while (m_pos < m_length && m_text.at(m_pos) != u'>')
            ++m_pos;
        ++m_pos;
        if (++m_elements > MaximumPastedHtmlElements)
            m_edits.append({start, std::min(m_pos, m_length), QString()});
        else
            rename(name);
    }

    // Read only to find where the tag ends, as Qt finds it.
    void attributes() {
        while (m_pos < m_length) {
            eatSpace();
            if (has(u'>') || has(u'/'))
                break;
            if (word().text.isEmpty())
                break;
            eatSpace();
            if (!has(u'='))
                continue;
            ++m_pos;
            eatSpace();
            word();
        }
    }

    const QString &m_text;
    const qsizetype m_length;
    qsizetype m_pos = 0;
    int m_elements = 0;
    QList<Edit> m_edits;
};

} // namespace

QString boundedPastedHtml(const QString &html) {
    if (html.size() > MaximumPastedHtmlLength)
        return QString();
    const QList<Edit> edits = PastedHtmlScanner(html).scan();
    if (edits.isEmpty())
        return html;
    QString bounded;
    bounded.reserve(html.size());
    qsizetype from = 0;
    for (const Edit &edit : edits) {
        bounded += QStringView(html).mid(from, edit.start - from);
        bounded += edit.replacement;
        from = edit.end;
    }
    bounded += QStringView(html).mid(from);
    return bounded;
}

} // namespace quorvix
