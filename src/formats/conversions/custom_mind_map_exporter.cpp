#include "formats/conversions/custom_mind_map_exporter.h"

#include "model/mind_map.h"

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
    XmlElement element = createNodeElement(node, parent);
    if (element.isNull())
        return;
    for (const MindMapNodePtr &child : node->children())
        insertMindMapNode(child.get(), element);
}

} // namespace quorvix
