#include "window/kit/plain_text.h"

#include <QTextDocument>

namespace quorvix {

QString plainTextForDisplay(const QString &text) {
    if (!Qt::mightBeRichText(text))
        return text;
    // Escaped markup inside a rich-text frame reads as the characters themselves.
    QString escaped = text.toHtmlEscaped();
    escaped.replace(QLatin1Char('\n'), QStringLiteral("<br>"));
    return QStringLiteral("<qt>") + escaped + QStringLiteral("</qt>");
}

} // namespace quorvix
