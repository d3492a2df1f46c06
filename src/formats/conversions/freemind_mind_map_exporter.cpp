#include "formats/conversions/freemind_mind_map_exporter.h"

#include "model/mind_map.h"

#include <QRegularExpression>

namespace quorvix {

XmlElement FreemindMindMapExporter::initializeRootElement(XmlElement root) {
    root.setAttribute("version", u"0.9.0");
    return root;
}

XmlElement FreemindMindMapExporter::createNodeElement(MindMapNode *node, XmlElement &parent) {
    XmlElement element = parent.addChild("node");
    element.setAttribute("TEXT", node->textAsPlainText());
    if (node->hasNote()) {
        XmlElement rich = element.addChild("richcontent");
        rich.setAttribute("TYPE", u"NOTE");
        XmlElement html = rich.addChild("html");
        html.addChild("head");
        // One paragraph per line, as the format's own writers do, so that the lines come back.
        XmlElement body = html.addChild("body");
        static const QRegularExpression lineBreaks(QStringLiteral("\r\n|[\r\n\u2028\u2029]"));
        for (const QString &line : node->noteAsPlainText().split(lineBreaks))
            body.addChild("p", line);
    }
    return element;
}

} // namespace quorvix
