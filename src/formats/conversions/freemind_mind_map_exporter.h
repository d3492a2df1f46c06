#pragma once

#include "formats/conversions/custom_mind_map_exporter.h"

namespace quorvix {

// Writes a map as a FreeMind 0.9.0 document: one "node" per topic with its plain text in "TEXT"
// (or, when it begins like a page, as a "richcontent" of type "NODE") and its note as a
// "richcontent" of type "NOTE", each with one paragraph per line. The root element alone, without
// XML declaration.
class FreemindMindMapExporter : public CustomMindMapExporter {
public:
    using CustomMindMapExporter::CustomMindMapExporter;

protected:
    QByteArrayView rootElementName() const override { return "map"; }
    XmlElement initializeRootElement(XmlElement root) override;
    XmlElement createNodeElement(MindMapNode *node, XmlElement &parent) override;
    bool emitXMLHeader() const override { return false; }
};

} // namespace quorvix
