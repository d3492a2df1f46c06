/*
 * Expands a format in one left-to-right pass into a new string, so text that came from an argument
 * is never scanned for placeholders.
 */
#include "store/object_format.h"

namespace quorvix {

QString stringWithObjectFormat(const QString &format, const QStringList &arguments) {
    QString result;
    result.reserve(format.size() + 32);
    qsizetype next = 0;
    const qsizetype n = format.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = format.at(i);
        if (c != QLatin1Char('%') || i + 1 >= n) {
            result.append(c);
            continue;
        }
        const QChar d = format.at(i + 1);
        if (d == QLatin1Char('%')) {
            result.append(QLatin1Char('%'));
            ++i;
        } else if (d == QLatin1Char('@')) {
            // The counter moves on even when the arguments have run out. The positional form
            // leaves it alone: "%2$@ %@" with a and b gives "b a".
            if (next < arguments.size())
                result.append(arguments.at(next));
            ++next;
            ++i;
        } else if (d.isDigit()) {
            // positional form "%N$@"
            qsizetype j = i + 1;
            while (j < n && format.at(j).isDigit())
                ++j;
            if (j + 1 < n && format.at(j) == QLatin1Char('$') && format.at(j + 1) == QLatin1Char('@')) {
                bool ok = false;
                const qsizetype position = format.mid(i + 1, j - i - 1).toLongLong(&ok);
                if (ok && position >= 1 && position <= arguments.size())
                    result.append(arguments.at(position - 1));
                // Lands on the "@", which the loop's own step then passes: for "%12$@" at i = 0, j
                // is 3 and i becomes 4. A number out of range or too large is swallowed the same
                // way.
                i = j + 1;
            } else {
                result.append(c);
            }
        } else {
            result.append(c);
        }
    }
    return result;
}

} // namespace quorvix
