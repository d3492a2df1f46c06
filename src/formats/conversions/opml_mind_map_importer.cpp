#include "formats/conversions/opml_mind_map_importer.h"

#include "formats/conversions/html_plain_text.h"
#include "model/mind_map.h"

#include <vector>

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
    // An outline may nest as deep as a map can: its topics are walked with a stack of their own,
    // each outline's children in document order, a nested one finished before those after it.
    struct Open {
        MindMapNode *node;
        XmlElement next; // the child outline read next
    };
    std::vector<Open> open;
    auto start = [&](const XmlElement &outline, MindMapNode *under) {
        MindMapNode *node = addImportedNode(under);
        if (!node)
            return;
        // "text" may hold HTML markup and character references: its characters make the topic's text.
        const QString text = outline.attribute("text");
        node->setText(text.isNull() ? QStringLiteral("unnamed") : HtmlPlainText::toPlainText(text),
                      TextFormatPlain);
        const QString note = outline.attribute("_note");
        if (!note.isEmpty())
            node->setNote(note, TextFormatPlain);
        measureAhead(node);
        open.push_back(Open{node, outline.firstChildElement("outline")});
    };
    start(element, parent);
    while (!open.empty()) {
        Open &top = open.back();
        if (top.next.isNull()) {
            open.pop_back();
            continue;
        }
        const XmlElement child = top.next;
        top.next = child.nextSiblingElement("outline");
        start(child, top.node); // may move `top`
    }
}

} // namespace quorvix
