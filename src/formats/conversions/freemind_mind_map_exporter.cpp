#include "formats/conversions/freemind_mind_map_exporter.h"

#include "formats/conversions/freemind_mind_map_importer.h"
#include "model/mind_map.h"

#include <QRegularExpression>

namespace quorvix {

XmlElement FreemindMindMapExporter::initializeRootElement(XmlElement root) {
    root.setAttribute("version", u"0.9.0");
    return root;
}

namespace {

// A page of one paragraph per line, as the format's own writers do, so that the lines come back.
void addRichContent(XmlElement &element, const char16_t *type, const QString &text) {
    XmlElement rich = element.addChild("richcontent");
    rich.setAttribute("TYPE", type);
    XmlElement html = rich.addChild("html");
    html.addChild("head");
    XmlElement body = html.addChild("body");
    static const QRegularExpression lineBreaks(QStringLiteral("\r\n|[\r\n\u2028\u2029]"));
    for (const QString &line : text.split(lineBreaks))
        body.addChild("p", line);
}

} // namespace

XmlElement FreemindMindMapExporter::createNodeElement(MindMapNode *node, XmlElement &parent) {
    XmlElement element = parent.addChild("node");
    const QString text = node->textAsPlainText();
    // Readers take a text that begins like a page for a page: such a text goes as rich content.
    if (FreemindMindMapImporter::isHtmlPage(text))
        addRichContent(element, u"NODE", text);
    else
        element.setAttribute("TEXT", text);
    if (node->hasNote())
        addRichContent(element, u"NOTE", node->noteAsPlainText());
    return element;
}

} // namespace quorvix
