#include "explorers/base/explorer_texts.h"

#include <QRegularExpression>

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
        const int index = match.captured(1).isEmpty() ? next++ : match.captured(1).toInt() - 1;
        result += arguments.value(index);
        from = match.capturedEnd();
    }
    result += QStringView(format).mid(from);
    return result;
}

QString explorerFormat(const char *key, const QStringList &arguments) {
    return formatExplorerText(explorerText(key), arguments);
}

QString displayTitle(const QString &title) {
    QString shown = title;
    for (QChar &c : shown)
        if (c.category() == QChar::Other_Control || c == QChar::LineSeparator ||
            c == QChar::ParagraphSeparator)
            c = QLatin1Char(' ');
    return shown;
}

QString menuTitle(const QString &title) {
    QString shown = displayTitle(title);
    shown.replace(QLatin1Char('&'), QLatin1String("&&"));
    return shown;
}

} // namespace quorvix
