#pragma once

#include "formats/conversions/custom_mind_map_exporter.h"

namespace quorvix {

// Writes a map as OPML 1.0: the map's title in the head, one "outline" per topic with its plain text
// in "text" (escaped as HTML, which readers take it for) and its note in "_note". No addresses are
// written, so the outline links nowhere.
class OpmlMindMapExporter : public CustomMindMapExporter {
public:
    using CustomMindMapExporter::CustomMindMapExporter;

protected:
    QByteArrayView rootElementName() const override { return "opml"; }
    XmlElement initializeRootElement(XmlElement root) override;
    XmlElement createNodeElement(MindMapNode *node, XmlElement &parent) override;
};

} // namespace quorvix
