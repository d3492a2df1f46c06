#include "formats/conversions/freemind_mind_map_importer.h"

#include "model/feedback_center.h"
#include "model/feedback_item.h"
#include "model/mind_map.h"
#include "platform/string_table.h"

#include <QRegularExpression>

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

// The white space a browser collapses: ASCII blanks and line breaks alone. A no-break space or a
// wider space is a character of the text.
bool isCollapsible(QChar c) {
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f';
}

// Ends the line at a block's edge or a "br", where an empty line is no line, or at a line break
// the page keeps, where one that follows another such break is an empty line.
void endLine(QStringList &lines, FreemindMindMapImporter::Line &line, bool atKeptBreak = false) {
    if (!line.text.isEmpty() || (atKeptBreak && line.kept))
        lines.append(line.text);
    line = FreemindMindMapImporter::Line();
}

// How an element's text keeps its white space: as its parent's unless its style or name says.
FreemindMindMapImporter::Spaces spacesOf(const XmlElement &element,
                                         FreemindMindMapImporter::Spaces inherited) {
    using Spaces = FreemindMindMapImporter::Spaces;
    const QString style = element.attribute("style");
    if (!style.isEmpty()) {
        static const QRegularExpression whiteSpace(QStringLiteral("(?:^|;)\\s*white-space\\s*:\\s*([a-z-]+)"),
                                                   QRegularExpression::CaseInsensitiveOption);
        const QString value = whiteSpace.match(style).captured(1).toLower();
        if (value == u"pre" || value == u"pre-wrap" || value == u"break-spaces")
            return Spaces::Kept;
        if (value == u"pre-line")
            return Spaces::LinesKept;
        if (value == u"normal" || value == u"nowrap")
            return Spaces::Collapsed;
    }
    if (element.localName().toLower() == u"pre")
        return Spaces::Kept;
    return inherited;
}

// The plain lines of a page: those of its body, or of the whole page when it has none.
QString pageText(const XmlElement &html) {
    XmlElement source = html;
    if (const XmlElement body = html.firstChildElement("body"); !body.isNull())
        source = body;
    QStringList lines;
    FreemindMindMapImporter::Line line;
    FreemindMindMapImporter::collectStrings(source, lines, line, spacesOf(source, {}));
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
        localizedString(QStringLiteral("import_freemind_left_out_message"))
            .arg(parts.join(QStringLiteral(", "))),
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

void FreemindMindMapImporter::collectStrings(const XmlElement &element, QStringList &lines, Line &line,
                                             Spaces spaces) {
    for (const XmlChildNode &child : element.childNodes()) {
        if (child.element.isNull()) {
            for (const QChar c : child.text) {
                if (spaces != Spaces::Collapsed && (c == u'\n' || c == u'\r')) {
                    // A line break the page keeps ends the line; a line left empty between two is
                    // an empty line. A CR LF pair is one break.
                    if (c == u'\n' && line.afterReturn) {
                        line.afterReturn = false;
                        continue;
                    }
                    endLine(lines, line, true);
                    line.kept = true;
                    line.afterReturn = c == u'\r';
                    continue;
                }
                line.afterReturn = false;
                if (spaces != Spaces::Kept && isCollapsible(c)) {
                    // Runs of white space collapse to one space, none at the ends of a line.
                    line.spacePending = !line.text.isEmpty();
                    continue;
                }
                if (line.spacePending)
                    line.text += u' ';
                line.spacePending = false;
                line.text += c;
            }
            continue;
        }
        const XmlElement &sub = child.element;
        const QString name = sub.localName().toLower();
        if (name == u"head" || name == u"style" || name == u"script")
            continue;
        const Spaces inner = spacesOf(sub, spaces);
        if (name == u"br") {
            endLine(lines, line);
        } else if (isInlineElement(sub)) {
            collectStrings(sub, lines, line, inner);
        } else {
            endLine(lines, line);
            const qsizetype before = lines.size();
            collectStrings(sub, lines, line, inner);
            endLine(lines, line);
            // An empty paragraph after text is an empty line, as writers of the format make one.
            if (name == u"p" && lines.size() == before && !lines.isEmpty())
                lines.append(QString());
        }
    }
}

} // namespace quorvix
