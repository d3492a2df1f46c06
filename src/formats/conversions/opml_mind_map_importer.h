#pragma once

#include "formats/conversions/custom_mind_map_importer.h"

namespace quorvix {

// Reads OPML: every "outline" of the document's "body" (whatever the root is called) becomes a
// central theme, nested outlines its branch; "text" gives a topic's text ("unnamed" without one),
// reduced to plain characters when it holds HTML, "_note" its note as plain text.
class OpmlMindMapImporter : public CustomMindMapImporter {
public:
    using CustomMindMapImporter::CustomMindMapImporter;

    void handleNodeElement(const XmlElement &element, MindMapNode *parent);

protected:
    bool handleRootElement(const XmlElement &root) override;
    QString formatName() const override { return QStringLiteral("OPML"); }
};

} // namespace quorvix
