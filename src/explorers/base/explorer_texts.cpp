/*
 * Looks up the explorers' localized texts, fills in their arguments and makes titles fit for
 * display. Formatting is one pass from left to right, and the title helpers build on each other: a
 * menu title is a display title with its ampersands doubled.
 */
#include "explorers/base/explorer_texts.h"

#include <QRegularExpression>

#include <algorithm>

#include "platform/string_table.h"

namespace quorvix {

QString explorerText(const char *key) {
    return localizedString(QString::fromLatin1(key));
}

QString formatExplorerText(QString format, const QStringList &arguments) {
    static const QRegularExpression placeholder(QStringLiteral("%(?:(\\d+)\\$)?(?:@|s|d|ld|lu|u|i)"));
    QString result;
    int next = 0;
    qsizetype from = 0;
    QRegularExpressionMatchIterator it = placeholder.globalMatch(format);
    while (it.hasNext()) {
        const QRegularExpressionMatch match = it.next();
        result += QStringView(format).mid(from, match.capturedStart() - from);
        // Unnumbered placeholders have their own counter, which numbered ones don't advance:
        // "%2$@: %@" with {"a", "b"} gives "b: a".
        const int index = match.captured(1).isEmpty() ? next++ : match.captured(1).toInt() - 1;
        // value() gives an empty string for an index out of range, so a missing argument leaves a
        // gap. Inserted text isn't scanned again, and a title containing "%@" stays as it is.
        result += arguments.value(index);
        from = match.capturedEnd();
    }
    result += QStringView(format).mid(from);
    return result;
}

QString explorerFormat(const char *key, const QStringList &arguments) {
    return formatExplorerText(explorerText(key), arguments);
}

namespace {

bool explorerTextBreaksLine(QChar c) {
    // Printable ASCII, the usual case, needs no look at its category.
    if (c.unicode() >= 0x20 && c.unicode() < 0x7f)
        return false;
    return c.category() == QChar::Other_Control || c == QChar::LineSeparator ||
           c == QChar::ParagraphSeparator;
}

} // namespace

QString displayTitle(const QString &title) {
    // Most titles hold no control: they are shared as they are.
    const auto first = std::find_if(title.cbegin(), title.cend(), explorerTextBreaksLine);
    if (first == title.cend())
        return title;
    QString shown = title;
    for (qsizetype i = first - title.cbegin(); i < shown.size(); ++i)
        if (explorerTextBreaksLine(shown.at(i)))
            shown[i] = QLatin1Char(' ');
    return shown;
}

QString menuTitle(const QString &title) {
    QString shown = displayTitle(title);
    // Qt menus take a single "&" as the mark of a shortcut letter and would not show it.
    shown.replace(QLatin1Char('&'), QLatin1String("&&"));
    return shown;
}

} // namespace quorvix
