#include "formats/conversions/freemind_mind_map_importer.h"

#include "model/mind_map.h"

#include <QRegularExpression>

namespace quorvix {

bool FreemindMindMapImporter::handleRootElement(const XmlElement &root) {
    if (root.isNull() || !root.hasName("map"))
        return false;
    for (const XmlElement node : root.children("node"))
        handleNodeElement(node, nullptr);
    return true;
}

void FreemindMindMapImporter::handleNodeElement(const XmlElement &element, MindMapNode *parent) {
    MindMapNode *node = addImportedNode(parent);
    const QString text = element.attribute("TEXT");
    node->setText(text.isNull() ? QStringLiteral("unnamed") : text, TextFormatPlain);
    for (const XmlElement child : element.children()) {
        if (child.hasName("node"))
            handleNodeElement(child, node);
        else if (child.hasName("richcontent"))
            handleRichContent(child, node, !text.isEmpty());
    }
}

void FreemindMindMapImporter::handleRichContent(const XmlElement &element, MindMapNode *node, bool hasText) {
    const std::optional<QUtf8StringView> type = element.attributeView("TYPE");
    if (!type)
        return;
    const QString content = extractRichContent(element);
    if (*type == QUtf8StringView("NODE")) {
        // Rich text replaces the topic's text; rich content without any text leaves a text the
        // topic has.
        if (!content.isEmpty() || !hasText)
            node->setText(content, TextFormatPlain);
    } else if (*type == QUtf8StringView("NOTE")) {
        node->setNote(content, TextFormatPlain);
    }
}

QString FreemindMindMapImporter::extractRichContent(const XmlElement &element) {
    // The body of the embedded page; writers that leave out "body" or "html" still have their text
    // read from the nearest enclosing element.
    XmlElement source = element;
    if (const XmlElement html = element.firstChildElement("html"); !html.isNull()) {
        source = html;
        if (const XmlElement body = html.firstChildElement("body"); !body.isNull())
            source = body;
    }
    QStringList lines;
    collectStrings(source, lines);
    return lines.join(u'\n');
}

void FreemindMindMapImporter::collectStrings(const XmlElement &element, QStringList &lines) {
    static const QRegularExpression lineBreaks(QStringLiteral("\r\n|[\r\n\u2028\u2029]"));
    for (const XmlChildNode &child : element.childNodes()) {
        if (!child.element.isNull()) {
            if (!child.element.hasName("head") && !child.element.hasName("style") &&
                !child.element.hasName("script"))
                collectStrings(child.element, lines);
            continue;
        }
        QStringList pieces;
        for (const QString &piece : child.text.split(lineBreaks)) {
            const QString trimmed = piece.trimmed();
            if (!trimmed.isEmpty())
                pieces.append(trimmed);
        }
        if (!pieces.isEmpty())
            lines.append(pieces.join(u' '));
    }
}

} // namespace quorvix
