#include "formats/conversions/freemind_mind_map_exporter.h"

#include "model/mind_map.h"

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
        html.addChild("body").addChild("p", node->noteAsPlainText());
    }
    return element;
}

} // namespace quorvix
