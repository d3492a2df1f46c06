#include "formats/conversions/freemind_mind_map_exporter.h"

#include "formats/conversions/freemind_mind_map_importer.h"
#include "model/mind_map.h"

#include <QRegularExpression>

namespace quorvix {

XmlElement FreemindMindMapExporter::initializeRootElement(XmlElement root) {
    root.setAttribute("version", u"0.9.0");
    return root;
}

namespace {

// Whether a browser would change the line's white space: a blank at either end, a run of blanks,
// or a blank other than a space.
bool whiteSpaceCollapses(const QString &line) {
    const auto blank = [](QChar c) { return c == u' ' || c == u'\t' || c == u'\f'; };
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line.at(i);
        if (!blank(c))
            continue;
        if (c != u' ' || i == 0 || i + 1 == line.size() || blank(line.at(i + 1)))
            return true;
    }
    return false;
}

// A page of one paragraph per line, as the format's own writers do, so that the lines come back;
// a line whose blanks a browser would collapse (indentation, runs of spaces, tabs) says that its
// white space is kept.
void addRichContent(XmlElement &element, const char16_t *type, const QString &text) {
    XmlElement rich = element.addChild("richcontent");
    rich.setAttribute("TYPE", type);
    XmlElement html = rich.addChild("html");
    html.addChild("head");
    XmlElement body = html.addChild("body");
    static const QRegularExpression lineBreaks(QStringLiteral("\r\n|[\r\n\u2028\u2029]"));
    for (const QString &line : text.split(lineBreaks)) {
        XmlElement paragraph = body.addChild("p", line);
        if (whiteSpaceCollapses(line))
            paragraph.setAttribute("style", u"white-space: pre-wrap");
    }
}

} // namespace

XmlElement FreemindMindMapExporter::createNodeElement(MindMapNode *node, XmlElement &parent) {
    XmlElement element = parent.addChild("node");
    const QString text = node->textAsPlainText();
    // Readers take a text that begins like a page for a page: such a text goes as rich content.
    if (FreemindMindMapImporter::isHtmlPage(text))
        addRichContent(element, u"NODE", text);
    else
        element.setAttribute("TEXT", text);
    if (node->hasNote())
        addRichContent(element, u"NOTE", node->noteAsPlainText());
    return element;
}

} // namespace quorvix
