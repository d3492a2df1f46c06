#include "formats/conversions/html_plain_text.h"

#include "platform/xml_document.h"

namespace quorvix {

QString HtmlPlainText::escape(const QString &plainText) {
    if (!plainText.contains(u'&') && !plainText.contains(u'<') && !plainText.contains(u'>'))
        return plainText;
    QString escaped;
    escaped.reserve(plainText.size() + 16);
    for (const QChar c : plainText) {
        if (c == u'&')
            escaped += QStringLiteral("&amp;");
        else if (c == u'<')
            escaped += QStringLiteral("&lt;");
        else if (c == u'>')
            escaped += QStringLiteral("&gt;");
        else
            escaped += c;
    }
    return escaped;
}

QString HtmlPlainText::toPlainText(const QString &html) {
    if (!html.contains(u'<') && !html.contains(u'&'))
        return html;
    const XmlDocument document = XmlDocument::fromHtmlData(html.toUtf8());
    if (document.isNull())
        return html;
    return document.rootElement().text();
}

} // namespace quorvix
