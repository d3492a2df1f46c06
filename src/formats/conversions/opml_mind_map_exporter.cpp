#include "formats/conversions/opml_mind_map_exporter.h"

#include "formats/conversions/html_plain_text.h"
#include "model/mind_map.h"

namespace quorvix {

XmlElement OpmlMindMapExporter::initializeRootElement(XmlElement root) {
    root.setAttribute("version", u"1.0");
    XmlElement head = root.addChild("head");
    head.addChild("title", mindMap()->title());
    return root.addChild("body");
}

XmlElement OpmlMindMapExporter::createNodeElement(MindMapNode *node, XmlElement &parent) {
    XmlElement outline = parent.addChild("outline");
    // Readers take "text" as HTML: the plain text is escaped so that it stays text there.
    outline.setAttribute("text", HtmlPlainText::escape(node->textAsPlainText()));
    if (node->hasNote())
        outline.setAttribute("_note", node->noteAsPlainText());
    return outline;
}

} // namespace quorvix
