#pragma once

#include <QByteArray>
#include <QString>

#include "formats/document/mind_map_filer_base.h"

namespace quorvix {

class MindMapNode;
class XmlElement;

// Writes a map as an HTML page of nested ordered lists: the map's title as the page title, one list
// item per topic with its plain text, its web address and its note, children in a nested list.
// Only http, https and mailto addresses become links; any other address is written as text.
class HtmlOutlineExporter : public MindMapFilerBase {
public:
    explicit HtmlOutlineExporter(MindMap *mindMap);

    // The page of the whole map or of the selected branches, UTF-8 without byte order mark.
    QByteArray getMindMapAsData(bool selectionOnly);

private:
    // Adds the item of the topic's branch to the list.
    void insertNode(MindMapNode *node, XmlElement &list);
    // Adds the topic's own item (text, address and note) to the list.
    XmlElement insertItem(MindMapNode *node, XmlElement &list);

    QString m_linkText;
};

} // namespace quorvix
