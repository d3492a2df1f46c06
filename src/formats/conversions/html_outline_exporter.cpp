#include "formats/conversions/html_outline_exporter.h"

#include "layout/mind_map_paint_selection.h"
#include "model/diagram_link.h"
#include "model/mind_map.h"
#include "platform/link_opener.h"
#include "platform/string_table.h"
#include "platform/xml_document.h"

#include <QUrl>

namespace quorvix {

HtmlOutlineExporter::HtmlOutlineExporter(MindMap *mindMap)
    : MindMapFilerBase(mindMap), m_linkText(localizedString(QStringLiteral("html_outline_link")) + u' ') {}

QUrl HtmlOutlineExporter::activeLinkAddress(const QString &address) {
    const QUrl url = LinkOpener::addressForDesktop(QUrl(address.trimmed(), QUrl::StrictMode));
    if (url.scheme() == u"mailto" && url.path().isEmpty())
        return QUrl();
    return url;
}

QByteArray HtmlOutlineExporter::getMindMapAsData(bool selectionOnly) {
    MindMap *map = mindMap();
    if (!map)
        return QByteArray();
    XmlDocument document = XmlDocument::newHtmlDocument();
    XmlElement html = document.rootElement();
    XmlElement head = html.addChild("head");
    head.addChild("title", map->title());
    XmlElement body = html.addChild("body");
    XmlElement list = body.addChild("ol");
    const std::unique_ptr<MindMapPaintSelection> selection =
        MindMapPaintSelection::mindMapPaintSelection(map, selectionOnly);
    for (MindMapNode *root : selection->roots())
        insertNode(root, list);
    return document.toHtmlData();
}

void HtmlOutlineExporter::insertNode(MindMapNode *node, XmlElement &list) {
    XmlElement item = list.addChild("li");
    item.addText(node->textAsPlainText());
    if (const DiagramLink *link = node->diagramLink(); link && link->linkType() == LinkURL) {
        const QString &address = link->linkID();
        item.addChild("br");
        item.addText(m_linkText);
        if (const QUrl target = activeLinkAddress(address); target.isValid()) {
            XmlElement anchor = item.addChild("a", address);
            anchor.setAttribute("href", target.toString(QUrl::FullyEncoded));
        } else {
            item.addText(address);
        }
    }
    if (node->hasNote())
        item.addChild("p", node->noteAsPlainText());
    if (node->childCount() > 0) {
        XmlElement children = item.addChild("ol");
        for (const MindMapNodePtr &child : node->children())
            insertNode(child.get(), children);
    }
}

} // namespace quorvix
