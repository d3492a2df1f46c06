/*
 * Turns the text of vCard and similar content-line files into a tree of components with their
 * properties, parameters and values. readFile() loads a file within the size limit and passes it
 * to parse(), which decodes the bytes, joins folded lines through LogicalLine, splits them with
 * parseLine() and nests them by BEGIN and END on a stack. Quoted-printable is undone on the way,
 * but backslash escapes stay in the values: the caller picks unescapeText() for plain text or
 * splitStructured() for values with separators. The result is handed over only when the whole text
 * is accepted; after a failure the caller's list is empty.
 */
#include "platform/content_line_reader.h"

#include "platform/quorvix_error.h"
#include "platform/string_table.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

namespace quorvix {

void setContentStoreError(QuorvixError *error, int code, const char *key, const QString &argument) {
    QString text = localizedString(QString::fromLatin1(key));
    // A null argument leaves the text as it was looked up; an empty one that is not null is still
    // put into the placeholder.
    if (!argument.isNull())
        text = text.arg(argument);
    setError(error, QuorvixErrorWithDetails(code, text, text));
}

namespace {

QString decodeText(const QByteArray &bytes) {
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    // The choice is made for all the bytes at once: a single invalid UTF-8 sequence makes the
    // whole text Latin-1. That reading cannot fail, since each byte maps to one character.
    if (utf8.hasError())
        text = QString::fromLatin1(bytes);
    // A byte order mark left in place would become part of the first name, and the opening BEGIN
    // would not be recognised.
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    return text;
}

// A logical line while it is unfolded. Whether its value is quoted-printable is decided once, when
// its name and parameters are complete (at its first ":"), so a soft break costs no search.
class LogicalLine {
public:
    void start(QStringView physical) {
        m_text = physical.toString();
        m_colon = -1;
        m_quotedPrintable = false;
        findColon(0);
    }
    void append(QStringView piece) {
        const qsizetype from = m_text.size();
        m_text.append(piece);
        findColon(from);
    }
    // A quoted-printable value ending in "=": the "=" and the line break that follows go.
    bool endsWithSoftBreak() const { return m_quotedPrintable && m_text.endsWith(QLatin1Char('=')); }
    void chopSoftBreak() { m_text.chop(1); }
    const QString &text() const { return m_text; }

private:
    // Earlier pieces held no colon, so the search starts at the new piece and no character is
    // searched twice. The encoding is then looked for in everything before the colon, which also
    // finds it when a fold split the word, as in "QUOTED-" and "PRINTABLE:".
    void findColon(qsizetype from) {
        if (m_colon >= 0)
            return;
        m_colon = m_text.indexOf(QLatin1Char(':'), from);
        if (m_colon >= 0)
            m_quotedPrintable = QStringView(m_text).left(m_colon).contains(QLatin1String("QUOTED-PRINTABLE"),
                                                                           Qt::CaseInsensitive);
    }

    QString m_text;
    qsizetype m_colon = -1;
    bool m_quotedPrintable = false;
};

QString decodeQuotedPrintable(const QString &value, const QString &charset) {
    // Bytes are collected first and decoded together at the end, because one character may span
    // several escapes: "=C3=A9" is two bytes but a single "é".
    QByteArray bytes;
    bytes.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value.at(i);
        // Both digits must exist: "=41" has size 3, so at index 0 the test is 2 < 3. An "=" that
        // is not followed by a hexadecimal number is kept as it stands.
        if (c == QLatin1Char('=') && i + 2 < value.size()) {
            bool ok = false;
            const int byte = value.mid(i + 1, 2).toInt(&ok, 16);
            if (ok) {
                bytes.append(char(byte));
                // Skips the two digits; the loop's own increment skips the "=".
                i += 2;
                continue;
            }
        }
        if (c == QLatin1Char('=') && i == value.size() - 1)
            break; // a soft break at the very end
        // Each character becomes one byte here, so one above U+00FF has no byte to stand for it
        // and turns into "?".
        bytes.append(c.unicode() < 0x100 ? char(c.unicode()) : '?');
    }
    if (charset.isEmpty() || charset.compare(QLatin1String("UTF-8"), Qt::CaseInsensitive) == 0)
        return decodeText(bytes);
    // Any other charset is read as Latin-1, so "=E9" with CHARSET=ISO-8859-1 gives "é".
    return QString::fromLatin1(bytes);
}

// Splits "NAME;P=a,b;Q="x:y":value" outside double quotes.
bool parseLine(const QString &line, ContentLine *out) {
    const qsizetype length = line.size();
    qsizetype i = 0;
    while (i < length && line.at(i) != QLatin1Char(';') && line.at(i) != QLatin1Char(':'))
        ++i;
    // Without a ";" or ":" there is no value, and with one in first place there is no name; either
    // way the line is refused.
    if (i == length || i == 0)
        return false;
    QString name = line.left(i).trimmed().toUpper();
    // Drops a group prefix: "item1.TEL" is stored as "TEL", so lookups by name find grouped
    // properties as well.
    if (const qsizetype dot = name.lastIndexOf(QLatin1Char('.')); dot >= 0)
        name = name.mid(dot + 1);
    if (name.isEmpty())
        return false;
    out->name = name;
    // Each round starts on a ";" and stops on the next ";", on the ":" before the value, or at the
    // end of the line.
    while (i < length && line.at(i) == QLatin1Char(';')) {
        ++i;
        const qsizetype start = i;
        while (i < length && line.at(i) != QLatin1Char('=') && line.at(i) != QLatin1Char(';') &&
               line.at(i) != QLatin1Char(':'))
            ++i;
        const QString paramName = line.mid(start, i - start).trimmed().toUpper();
        if (i < length && line.at(i) == QLatin1Char('=')) {
            ++i;
            QStringList values;
            QString current;
            bool quoted = false;
            while (i < length) {
                const QChar c = line.at(i);
                // The quotes themselves are not stored; they only switch off the meaning of ",",
                // ";" and ":". Q="x:y",z gives the two values "x:y" and "z".
                if (c == QLatin1Char('"')) {
                    quoted = !quoted;
                } else if (!quoted && (c == QLatin1Char(';') || c == QLatin1Char(':'))) {
                    break;
                } else if (!quoted && c == QLatin1Char(',')) {
                    values.append(current);
                    current.clear();
                } else {
                    current.append(c);
                }
                ++i;
            }
            // The last value has no comma after it, so it is added here. "P=" therefore yields one
            // empty value, not an empty list.
            values.append(current);
            out->parameters.append({paramName, values});
        } else if (!paramName.isEmpty()) {
            // Older cards write a type without its name: "TEL;CELL:123" is stored as if it read
            // "TEL;TYPE=CELL:123".
            out->parameters.append({QStringLiteral("TYPE"), {paramName}});
        }
    }
    // A quote that is never closed runs to the end of the line, so such a line also ends up here
    // and is refused.
    if (i >= length || line.at(i) != QLatin1Char(':'))
        return false;
    out->value = line.mid(i + 1);
    // Decoding has to wait until the parameters are complete, since they name both the encoding
    // and the charset; a missing CHARSET comes back empty and is taken as UTF-8.
    if (out->hasParameterValue(QStringLiteral("ENCODING"), QStringLiteral("QUOTED-PRINTABLE")))
        out->value = decodeQuotedPrintable(out->value, out->parameter(QStringLiteral("CHARSET")));
    return true;
}

} // namespace

// The name is compared exactly and parseLine() stores names in upper case, so callers must ask in
// upper case.
QString ContentLine::parameter(const QString &parameterName) const {
    for (const auto &[key, values] : parameters)
        if (key == parameterName && !values.isEmpty())
            return values.first();
    return QString();
}

// Looks through each parameter of that name, so both values of "TYPE=HOME;TYPE=FAX" are found.
// Values match in any case, the name only in upper case.
bool ContentLine::hasParameterValue(const QString &parameterName, const QString &wanted) const {
    for (const auto &[key, values] : parameters)
        if (key == parameterName)
            for (const QString &v : values)
                if (v.compare(wanted, Qt::CaseInsensitive) == 0)
                    return true;
    return false;
}

// The pointer leads into this component's own list: it holds only while the component lives and
// its properties are not changed. The same goes for propertiesNamed().
const ContentLine *ContentComponent::property(const QString &wanted) const {
    for (const ContentLine &line : properties)
        if (line.name == wanted)
            return &line;
    return nullptr;
}

QList<const ContentLine *> ContentComponent::propertiesNamed(const QString &wanted) const {
    QList<const ContentLine *> found;
    for (const ContentLine &line : properties)
        if (line.name == wanted)
            found.append(&line);
    return found;
}

bool ContentLineReader::parse(const QByteArray &data, QList<ContentComponent> *components,
                              QuorvixError *error, const ContentLineLimits &limits) {
    // Cleared before the first check, so no early return leaves old results behind. Without a list
    // the text is only checked.
    if (components)
        components->clear();
    if (data.size() > limits.maximumBytes) {
        setContentStoreError(error, ContentLineErrorTooLarge, "content_line_error_too_large",
             QString::number(limits.maximumBytes));
        return false;
    }
    const QString text = decodeText(data);

    // Unfold into logical lines.
    QStringList lines;
    LogicalLine current;
    bool haveCurrent = false;
    qsizetype pos = 0;
    const qsizetype length = text.size();
    // The round at pos == length is intended: "A:1\n" has length 4, and its second round sees an
    // empty line that closes "A:1". After it pos is 5 and the loop ends.
    while (pos <= length) {
        qsizetype end = text.indexOf(QLatin1Char('\n'), pos);
        if (end < 0)
            end = length;
        QStringView physical = QStringView(text).mid(pos, end - pos);
        if (physical.endsWith(QLatin1Char('\r')))
            physical.chop(1);
        pos = end + 1;
        if (haveCurrent && !physical.isEmpty() &&
            (physical.front() == QLatin1Char(' ') || physical.front() == QLatin1Char('\t'))) {
            // Only one blank marks the fold; further ones belong to the value, so "NOTE:ab"
            // followed by "  c" gives "NOTE:ab c".
            current.append(physical.mid(1));
            continue;
        }
        if (haveCurrent && current.endsWithSoftBreak()) {
            // The "=" goes before the next line is joined, so "ab=" and "cd" become "abcd".
            // Nothing is cut from the next line, as it carries no fold mark.
            current.chopSoftBreak();
            current.append(physical);
            continue;
        }
        if (haveCurrent) {
            lines.append(current.text());
            // Checked while lines are added, so a text with too many is given up early. Folded
            // pieces count as one line.
            if (lines.size() > limits.maximumLines) {
                setContentStoreError(error, ContentLineErrorTooLarge, "content_line_error_too_many_lines",
                     QString::number(limits.maximumLines));
                return false;
            }
        }
        // A blank line closes the current line and opens none, so an indented line after it is not
        // taken as a continuation.
        haveCurrent = !physical.trimmed().isEmpty();
        current.start(haveCurrent ? physical : QStringView());
    }
    if (haveCurrent)
        lines.append(current.text());
    // The last line is added after the loop and needs its own check.
    if (lines.size() > limits.maximumLines) {
        setContentStoreError(error, ContentLineErrorTooLarge, "content_line_error_too_many_lines",
             QString::number(limits.maximumLines));
        return false;
    }

    // Open components, outermost first; a property goes to the last one.
    QList<ContentComponent> stack;
    QList<ContentComponent> top;
    for (const QString &line : std::as_const(lines)) {
        ContentLine parsed;
        if (!parseLine(line, &parsed))
            continue; // a line without name or value is skipped, as readers of these files do
        if (parsed.name == QLatin1String("BEGIN")) {
            // With a maximum depth of 3, a third nested BEGIN is accepted and a fourth refused.
            if (stack.size() >= limits.maximumDepth) {
                setContentStoreError(error, ContentLineErrorMalformed, "content_line_error_nested_too_deeply");
                return false;
            }
            ContentComponent component;
            component.name = parsed.value.trimmed().toUpper();
            stack.append(component);
        } else if (parsed.name == QLatin1String("END")) {
            // END must name the innermost open component, ignoring case and outer blanks, so
            // overlapping blocks are refused.
            if (stack.isEmpty() || stack.last().name != parsed.value.trimmed().toUpper()) {
                setContentStoreError(error, ContentLineErrorMalformed, "content_line_error_unbalanced",
                     parsed.value.trimmed());
                return false;
            }
            // Taken off the stack first, so that last() below is its parent.
            ContentComponent done = stack.takeLast();
            if (stack.isEmpty())
                top.append(std::move(done));
            else
                stack.last().components.append(std::move(done));
        } else if (!stack.isEmpty()) {
            // A property outside any component has no owner and is dropped.
            stack.last().properties.append(std::move(parsed));
        }
    }
    // A text cut off before its last END is refused as a whole, not returned in part.
    if (!stack.isEmpty()) {
        setContentStoreError(error, ContentLineErrorMalformed, "content_line_error_unbalanced", stack.last().name);
        return false;
    }
    if (components)
        *components = std::move(top);
    return true;
}

bool ContentLineReader::readFile(const QString &path, QList<ContentComponent> *components,
                                 QuorvixError *error, const ContentLineLimits &limits) {
    if (components)
        components->clear();
    QFile file(path);
    // isFile() is asked first, so a directory or a pipe is never opened.
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly)) {
        setContentStoreError(error, ContentLineErrorReadFailed, "content_line_error_read_failed", path);
        return false;
    }
    if (file.size() > limits.maximumBytes) {
        setContentStoreError(error, ContentLineErrorTooLarge, "content_line_error_too_large",
             QString::number(limits.maximumBytes));
        return false;
    }
    // Read one byte beyond the limit, so a file that grew meanwhile is still refused.
    const QByteArray data = file.read(limits.maximumBytes + 1);
    // A failed read returns fewer bytes or none, which would otherwise pass for a shorter file.
    if (file.error() != QFileDevice::NoError) {
        setContentStoreError(error, ContentLineErrorReadFailed, "content_line_error_read_failed", path);
        return false;
    }
    // parse() checks the size again, on the bytes really read; the extra byte is what makes it
    // refuse a grown file.
    return parse(data, components, error, limits);
}

QString ContentLineReader::unescapeText(const QString &value) {
    if (!value.contains(QLatin1Char('\\')))
        return value;
    QString out;
    out.reserve(value.size());
    // A single pass consumes each escape whole, so an escaped backslash followed by "n" stays a
    // backslash and an "n" and does not become a line break. A backslash at the very end is kept.
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value.at(i);
        if (c != QLatin1Char('\\') || i + 1 == value.size()) {
            out.append(c);
            continue;
        }
        const QChar next = value.at(i + 1);
        if (next == QLatin1Char('n') || next == QLatin1Char('N')) {
            out.append(QLatin1Char('\n'));
        } else if (next == QLatin1Char(',') || next == QLatin1Char(';') || next == QLatin1Char('\\')) {
            out.append(next);
        } else {
            // An unknown escape keeps its backslash, so no text is lost.
            out.append(c);
            out.append(next);
        }
        ++i;
    }
    return out;
}

// Separators are searched in the raw value and the parts unescaped afterwards; the other way
// round, an escaped ";" would split: "a\;b;c" gives "a;b" and "c". There is always at least one
// part, an empty one for an empty value.
QStringList ContentLineReader::splitStructured(const QString &value, QChar separator) {
    QStringList parts;
    qsizetype start = 0;
    for (qsizetype i = 0; i < value.size(); ++i) {
        if (value.at(i) == QLatin1Char('\\')) {
            // Steps over the escaped character, so it is not tested as a separator.
            ++i;
        } else if (value.at(i) == separator) {
            parts.append(unescapeText(value.mid(start, i - start)));
            start = i + 1;
        }
    }
    parts.append(unescapeText(value.mid(start)));
    return parts;
}

} // namespace quorvix
