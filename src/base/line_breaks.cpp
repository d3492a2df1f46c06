/*
 * Copies the text run by run between breaks, writing one line feed for each break, and returns the
 * input itself when it holds none.
 */
#include "base/line_breaks.h"

namespace quorvix {

namespace {
bool isNewline(char16_t c) {
    return (c >= 0x0A && c <= 0x0D) || c == 0x85 || c == 0x2028 || c == 0x2029;
}
} // namespace

QString normalizeLineBreaks(const QString &text) {
    if (text.isEmpty())
        return text;
    const qsizetype length = text.size();
    const QChar *chars = text.constData();
    qsizetype i = 0;
    while (i < length && !isNewline(chars[i].unicode()))
        ++i;
    if (i == length)
        return text; // nothing to change
    QString result;
    result.reserve(length);
    qsizetype runStart = 0;
    while (i < length) {
        result.append(chars + runStart, i - runStart);
        result.append(u'\n');
        // Steps over the line feed of a CR LF pair so that it counts once; LF followed by CR still
        // gives two breaks.
        if (chars[i] == u'\r' && i + 1 < length && chars[i + 1] == u'\n')
            ++i;
        ++i;
        runStart = i;
        while (i < length && !isNewline(chars[i].unicode()))
            ++i;
    }
    result.append(chars + runStart, length - runStart);
    return result;
}

} // namespace quorvix
