#include "formats/conversions/custom_mind_map_exporter.h"

#include "model/mind_map.h"

#include <vector>

namespace quorvix {

XmlElement CustomMindMapExporter::initializeRootElement(XmlElement root) {
    return root;
}

QByteArray CustomMindMapExporter::getMindMapAsData() {
    MindMap *map = mindMap();
    if (!map)
        return QByteArray();
    XmlDocument document(rootElementName());
    XmlElement top = initializeRootElement(document.rootElement());
    for (const MindMapNodePtr &theme : map->centralThemes())
        insertMindMapNode(theme.get(), top);
    XmlWriteOptions options;
    options.declaration = emitXMLHeader();
    options.indent = true;
    return document.toData(options);
}

void CustomMindMapExporter::insertMindMapNode(MindMapNode *node, XmlElement &parent) {
    // A branch may be deeper than the thread's stack would take by recursion (commands can deepen
    // a map without end): its topics are walked with a stack of their own, each topic's element
    // made before those of its children, in order.
    struct Open {
        MindMapNode *node;
        XmlElement element;
        qsizetype next; // the child written next
    };
    std::vector<Open> open;
    XmlElement element = createNodeElement(node, parent);
    if (element.isNull())
        return;
    open.push_back(Open{node, element, 0});
    while (!open.empty()) {
        Open &top = open.back();
        const QList<MindMapNodePtr> &children = top.node->children();
        if (top.next >= children.size()) {
            open.pop_back();
            continue;
        }
        MindMapNode *child = children.at(top.next++).get();
        XmlElement childElement = createNodeElement(child, top.element);
        if (!childElement.isNull())
            open.push_back(Open{child, childElement, 0}); // `top` is not used after this
    }
}

} // namespace quorvix
