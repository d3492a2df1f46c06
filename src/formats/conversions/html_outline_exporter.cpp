#include "formats/conversions/html_outline_exporter.h"

#include "layout/mind_map_paint_selection.h"
#include "model/branch_walk.h"
#include "model/diagram_link.h"
#include "model/mind_map.h"
#include "platform/link_opener.h"
#include "platform/string_table.h"
#include "platform/xml_document.h"

#include <QRegularExpression>
#include <QUrl>

namespace quorvix {

namespace {

// The line with the spaces a browser would drop or run together, those that begin the line or
// follow another space, as no-break spaces: indentation and runs of spaces show as they are, and
// the line still wraps at its first space of a run.
QString withSpacesKept(const QString &line) {
    QString kept = line;
    for (qsizetype i = 0; i < kept.size(); ++i)
        if (kept.at(i) == u' ' && (i == 0 || line.at(i - 1) == u' '))
            kept[i] = QChar(0x00A0);
    return kept;
}

// Adds the text with a line break element where each of its lines ends: a browser runs the lines
// of an element's text together.
void addLines(XmlElement &element, const QString &text) {
    static const QRegularExpression lineBreaks(QStringLiteral("\r\n|[\r\n\u2028\u2029]"));
    const QStringList lines = text.split(lineBreaks);
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (i > 0)
            element.addChild("br");
        const QString line = withSpacesKept(lines.at(i));
        element.addText(i > 0 ? u'\n' + line : line);
    }
}

} // namespace

HtmlOutlineExporter::HtmlOutlineExporter(MindMap *mindMap)
    : MindMapFilerBase(mindMap), m_linkText(localizedString(QStringLiteral("html_outline_link")) + u' ') {}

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
    // A branch may be deeper than the thread's stack would take by recursion: it is walked
    // without, each topic's item made before those of its children, whose list the first of them
    // makes.
    struct Item {
        XmlElement item;
        XmlElement children;
    };
    walkBranchBelow(node, Item{insertItem(node, list), XmlElement()},
                    [this](MindMapNode *child, Item &above) -> std::optional<Item> {
                        if (above.children.isNull())
                            above.children = above.item.addChild("ol");
                        return Item{insertItem(child, above.children), XmlElement()};
                    });
}

XmlElement HtmlOutlineExporter::insertItem(MindMapNode *node, XmlElement &list) {
    XmlElement item = list.addChild("li");
    addLines(item, node->textAsPlainText());
    if (const DiagramLink *link = node->diagramLink(); link && link->linkType() == LinkURL) {
        const QString &address = link->linkID();
        item.addChild("br");
        item.addText(m_linkText);
        if (const QUrl target = LinkOpener::addressOfLinkText(address); target.isValid()) {
            XmlElement anchor = item.addChild("a", address);
            anchor.setAttribute("href", target.toString(QUrl::FullyEncoded));
        } else {
            item.addText(address);
        }
    }
    if (node->hasNote()) {
        XmlElement note = item.addChild("p");
        addLines(note, node->noteAsPlainText());
    }
    return item;
}

} // namespace quorvix
