#pragma once

#include <QByteArray>

#include "formats/document/mind_map_filer_base.h"
#include "platform/xml_document.h"

namespace quorvix {

class MindMapNode;

// The walk shared by the XML outline exports (OPML, FreeMind): a root made by the subclass, one
// element per topic in the element the subclass answers for the top level, children in order.
// Only the topic tree with texts and notes is written.
class CustomMindMapExporter : public MindMapFilerBase {
public:
    using MindMapFilerBase::MindMapFilerBase;

    // The whole map's document in UTF-8, pretty-printed, without byte order mark.
    QByteArray getMindMapAsData();

protected:
    // The root element's name; the document is made on it.
    virtual QByteArrayView rootElementName() const = 0;
    // Fills the root and answers the element that receives the top-level topics (the root itself
    // by default).
    virtual XmlElement initializeRootElement(XmlElement root);
    // Makes the element of one topic in `parent` and answers it.
    virtual XmlElement createNodeElement(MindMapNode *node, XmlElement &parent) = 0;
    // Whether the output begins with an XML declaration.
    virtual bool emitXMLHeader() const { return true; }

private:
    void insertMindMapNode(MindMapNode *node, XmlElement &parent);
};

} // namespace quorvix
