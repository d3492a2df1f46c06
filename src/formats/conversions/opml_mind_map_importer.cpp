#include "formats/conversions/opml_mind_map_importer.h"

#include "formats/conversions/html_plain_text.h"
#include "model/mind_map.h"

namespace quorvix {

bool OpmlMindMapImporter::handleRootElement(const XmlElement &root) {
    const XmlElement body = root.firstChildElement("body");
    if (body.isNull())
        return false;
    for (const XmlElement outline : body.children("outline"))
        handleNodeElement(outline, nullptr);
    return true;
}

void OpmlMindMapImporter::handleNodeElement(const XmlElement &element, MindMapNode *parent) {
    MindMapNode *node = addImportedNode(parent);
    if (!node)
        return;
    // "text" may hold HTML markup and character references: its characters make the topic's text.
    const QString text = element.attribute("text");
    node->setText(text.isNull() ? QStringLiteral("unnamed") : HtmlPlainText::toPlainText(text),
                  TextFormatPlain);
    const QString note = element.attribute("_note");
    if (!note.isEmpty())
        node->setNote(note, TextFormatPlain);
    measureAhead(node);
    for (const XmlElement child : element.children("outline"))
        handleNodeElement(child, node);
}

} // namespace quorvix
