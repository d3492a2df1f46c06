/*
 * Builds the XML document in memory and returns its bytes. The element that initializeRootElement
 * answers, which need not be the root, receives each central theme; insertMindMapNode then writes
 * the theme's branch below it. Serialising comes last, once the whole tree stands.
 */
#include "formats/conversions/custom_mind_map_exporter.h"

#include "model/branch_walk.h"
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
    // Commands can deepen a map without end: the branch is walked without recursion.
    XmlElement element = createNodeElement(node, parent);
    // Without an element for the theme there is nothing to hang its children in, so the whole
    // branch is left out.
    if (element.isNull())
        return;
    walkBranchBelow(node, element,
                    [this](MindMapNode *child, XmlElement &above) -> std::optional<XmlElement> {
                        XmlElement childElement = createNodeElement(child, above);
                        if (childElement.isNull())
                            return std::nullopt;
                        return childElement;
                    });
}

} // namespace quorvix
