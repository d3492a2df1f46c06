#include "formats/conversions/freemind_mind_map_importer.h"

#include "model/feedback_center.h"
#include "model/feedback_item.h"
#include "model/mind_map.h"
#include "platform/string_table.h"

#include <vector>

namespace quorvix {

namespace {

bool isInlineElement(const XmlElement &element) {
    static const char *const inlineNames[] = {
        "a", "abbr", "b",     "big",  "cite",   "code",   "em",  "font", "i",  "kbd", "mark", "q",
        "s", "samp", "small", "span", "strike", "strong", "sub", "sup",  "tt", "u",   "var"};
    const QString name = element.localName().toLower();
    for (const char *inlineName : inlineNames)
        if (name == QLatin1String(inlineName))
            return true;
    return false;
}

void endLine(QStringList &lines, QString &line) {
    const QString trimmed = line.trimmed();
    if (!trimmed.isEmpty())
        lines.append(trimmed);
    line.clear();
}

// The plain lines of a page: those of its body, or of the whole page when it has none.
QString pageText(const XmlElement &html) {
    XmlElement source = html;
    if (const XmlElement body = html.firstChildElement("body"); !body.isNull())
        source = body;
    QStringList lines;
    QString line;
    FreemindMindMapImporter::collectStrings(source, lines, line);
    endLine(lines, line);
    while (!lines.isEmpty() && lines.constLast().isEmpty())
        lines.removeLast();
    return lines.join(u'\n');
}

} // namespace

bool FreemindMindMapImporter::handleRootElement(const XmlElement &root) {
    if (root.isNull() || !root.hasName("map"))
        return false;
    for (const XmlElement node : root.children("node"))
        handleNodeElement(node, nullptr);
    reportLeftOut();
    return true;
}

void FreemindMindMapImporter::countLeftOut(const XmlElement &child) {
    if (child.hasName("icon"))
        ++m_leftOutIcons;
    else if (child.hasName("arrowlink"))
        ++m_leftOutCrossLinks;
    else if (child.hasName("cloud"))
        ++m_leftOutClouds;
}

// The map came in without part of what its author made: the activity pane says what.
void FreemindMindMapImporter::reportLeftOut() const {
    QStringList parts;
    auto add = [&parts](int count, const char *key) {
        if (count > 0)
            parts << localizedString(QString::fromLatin1(key)).arg(count);
    };
    add(m_leftOutIcons, "import_freemind_left_out_icons");
    add(m_leftOutLinks, "import_freemind_left_out_links");
    add(m_leftOutCrossLinks, "import_freemind_left_out_cross_links");
    add(m_leftOutClouds, "import_freemind_left_out_clouds");
    add(m_leftOutFolds, "import_freemind_left_out_folds");
    if (parts.isEmpty())
        return;
    FeedbackCenter::feedbackCenter().addItemWithTitle(
        localizedString(QStringLiteral("import_freemind_left_out_title")),
        localizedString(QStringLiteral("import_freemind_left_out_message")).arg(parts.join(QStringLiteral(", "))),
        FeedbackStateWarning);
}

void FreemindMindMapImporter::handleNodeElement(const XmlElement &element, MindMapNode *parent) {
    // A branch may nest as deep as a map can: its topics are walked with a stack of their own. Each
    // topic's children are read in document order, a nested "node" being finished before the
    // children after it.
    struct Open {
        MindMapNode *node;
        XmlElement next; // the child element read next
        bool hasText;
    };
    std::vector<Open> open;
    auto start = [&](const XmlElement &nodeElement, MindMapNode *under) {
        MindMapNode *node = addImportedNode(under);
        if (!node)
            return;
        QString text = nodeElement.attribute("TEXT");
        if (isHtmlPage(text))
            text = htmlPageText(text);
        node->setText(text.isNull() ? QStringLiteral("unnamed") : text, TextFormatPlain);
        if (!nodeElement.attribute("LINK").isEmpty())
            ++m_leftOutLinks;
        if (nodeElement.attribute("FOLDED") == QLatin1String("true"))
            ++m_leftOutFolds;
        open.push_back(Open{node, nodeElement.firstChildElement(), !text.isEmpty()});
    };
    start(element, parent);
    while (!open.empty()) {
        Open &top = open.back();
        if (top.next.isNull()) {
            measureAhead(top.node);
            open.pop_back();
            continue;
        }
        const XmlElement child = top.next;
        top.next = child.nextSiblingElement();
        if (child.hasName("node"))
            start(child, top.node); // may move `top`
        else if (child.hasName("richcontent"))
            handleRichContent(child, top.node, top.hasText);
        else
            countLeftOut(child);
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
    const XmlElement html = element.firstChildElement("html");
    return pageText(html.isNull() ? element : html);
}

bool FreemindMindMapImporter::isHtmlPage(QStringView text) {
    text = text.trimmed();
    if (!text.startsWith(u"<html", Qt::CaseInsensitive))
        return false;
    if (text.size() == 5)
        return true;
    const QChar next = text.at(5);
    return next == u'>' || next == u'/' || next.isSpace();
}

QString FreemindMindMapImporter::htmlPageText(const QString &text) {
    // Pages in attributes were written by hand or by editors that did not keep to XML: read them
    // as a browser would (unclosed elements, named entities).
    const XmlDocument page = XmlDocument::fromHtmlData(text.trimmed().toUtf8());
    const XmlElement root = page.rootElement();
    const QString plain = root.isNull() ? QString() : pageText(root);
    return plain.isNull() ? QStringLiteral("") : plain; // a page without text is an empty text
}

void FreemindMindMapImporter::collectStrings(const XmlElement &element, QStringList &lines, QString &line) {
    for (const XmlChildNode &child : element.childNodes()) {
        if (child.element.isNull()) {
            // White space (line breaks included) collapses to single spaces.
            bool space = !line.isEmpty() && line.back().isSpace();
            for (const QChar c : child.text) {
                if (c.isSpace()) {
                    if (!space)
                        line += u' ';
                    space = true;
                } else {
                    line += c;
                    space = false;
                }
            }
            continue;
        }
        const XmlElement &sub = child.element;
        const QString name = sub.localName().toLower();
        if (name == u"head" || name == u"style" || name == u"script")
            continue;
        if (name == u"br") {
            endLine(lines, line);
        } else if (isInlineElement(sub)) {
            collectStrings(sub, lines, line);
        } else {
            endLine(lines, line);
            const qsizetype before = lines.size();
            collectStrings(sub, lines, line);
            endLine(lines, line);
            // An empty paragraph after text is an empty line, as writers of the format make one.
            if (name == u"p" && lines.size() == before && !lines.isEmpty())
                lines.append(QString());
        }
    }
}

} // namespace quorvix
