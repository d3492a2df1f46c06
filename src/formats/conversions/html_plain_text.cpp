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
    // The HTML parser drops the blanks before the first character data; they
    // are part of the text, as they are of a text without markup.
    qsizetype blanks = 0;
    while (blanks < html.size() && (html.at(blanks) == u' ' || html.at(blanks) == u'\t' ||
                                    html.at(blanks) == u'\n' || html.at(blanks) == u'\r'))
        ++blanks;
    const XmlDocument document = XmlDocument::fromHtmlData(html.sliced(blanks).toUtf8());
    if (document.isNull())
        return html;
    return html.first(blanks) + document.rootElement().text();
}

} // namespace quorvix
