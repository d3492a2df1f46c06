// Text, HTML, OPML and FreeMind outlines: what the exports write, what the imports read, outside
// programs (pandoc, xmllint) judging our files, and hostile files refused whole.
#include <gtest/gtest.h>

#include <functional>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "base/value_sets.h"
#include "conversion_fixtures.h"
#include "formats/conversions/conversion_errors.h"
#include "formats/conversions/mind_map_converter.h"
#include "formats/conversions/opml_mind_map_importer.h"
#include "formats/conversions/plain_text_importer.h"
#include "formats/document/export_formats.h"
#include "formats/document/qvrx_mind_map_reader.h"
#include "model/diagram_link.h"
#include "model/feedback_center.h"
#include "model/feedback_item.h"
#include "model/mind_map.h"
#include "model/mind_map_format.h"
#include "platform/xml_document.h"
#include "support/test_support.h"

using namespace quorvix;
using quorvix::test::outlineOf;

namespace {

// The UTF-8 byte order mark that the text, HTML, OPML and FreeMind exports begin with. It is three
// bytes long, which is why tests drop it with mid(3) before they parse a page.
const QByteArray kBom("\xEF\xBB\xBF");

// Two central themes; texts with markup, characters that XML and HTML escape, notes, a web link.
void buildOutlineMap(MindMap &map) {
    // Builds six topics: two central themes, two children and a grandchild below the first, one
    // child below the second. One topic has a note and one has a link. Tests count on these
    // numbers, and kPlainOutline repeats the tree line by line, so a change here has to be made
    // there and in the counts as well.
    map.newMindMap(QString(), true, QStringLiteral("Plans & <ideas>"));
    MindMapNode *theme = map.centralThemes().first().get();
    MindMapNode *a = map.addNode(theme, QPointF());
    // Markdown on purpose: the outlines have to carry the plain reading "First topic", without the
    // asterisks.
    a->setText(QStringLiteral("First *topic*"), TextFormatMarkdown);
    a->setNote(QStringLiteral("Note one\nNote two"), TextFormatPlain);
    // The "&" in the address makes the HTML export escape it inside an attribute.
    a->linkToURL(QStringLiteral("https://example.org/a?b=c&d=e"));
    MindMapNode *b = map.addNode(a, QPointF());
    b->setText(QStringLiteral("Child \"quoted\" 'single'"), TextFormatPlain);
    MindMapNode *c = map.addNode(theme, QPointF());
    c->setText(QStringLiteral("Caf\u00e9 \u2014 \u65e5\u672c"), TextFormatPlain);
    // Without a parent the new topic becomes a central theme, here the second one of the map.
    MindMapNode *second = map.addNode(nullptr, QPointF(0, 300));
    second->setText(QStringLiteral("Second theme"), TextFormatPlain);
    map.addNode(second, QPointF())->setText(QStringLiteral("Leaf"), TextFormatPlain);
}

// What the outline of buildOutlineMap reads back as plain text.
const QStringList kPlainOutline = {
    QStringLiteral("Plans & <ideas>"),
    QStringLiteral("  First topic [Note one/Note two]"),
    QStringLiteral("    Child \"quoted\" 'single'"),
    QStringLiteral("  Caf\u00e9 \u2014 \u65e5\u672c"),
    QStringLiteral("Second theme"),
    QStringLiteral("  Leaf"),
};

// xmllint judges the bytes, written as a file of that name, well-formed XML.
void expectWellFormedXml(const QByteArray &data, const QString &name, const QStringList &options = {}) {
    // The directory has to outlive the xmllint run, since its file is deleted together with it.
    // The ASSERT below returns from this helper only; the calling test goes on.
    QTemporaryDir dir;
    const QString path = dir.filePath(name);
    ASSERT_TRUE(test::writeBytes(path, data));
    // With --noout xmllint does not print the parsed document, so its exit code and its messages
    // are the whole result. Further options such as --huge go before it.
    const test::ToolResult lint =
        test::runTool(QStringLiteral("xmllint"), options + QStringList{QStringLiteral("--noout"), path});
    EXPECT_EQ(lint.exitCode, 0) << lint.err.constData();
}

// Reads with an empty GUID, as most tests here care about the topics and not about the identity of
// the map.
bool readInto(MindMap &map, const QByteArray &data, int format, QuorvixError *error = nullptr) {
    return map.readFromData(data, QString(), format, error);
}

// Pandoc's document model as (kind, text) pairs: headers as "h<level>", paragraphs as "p"; soft
// breaks become line breaks, quoted text gets its quotes back.
QString inlineText(const QJsonValue &value) {
    // A list of inlines gives the joined texts of its items: Str "Note", Space, Str "one" becomes
    // "Note one". The recursion ends at the kinds handled below.
    if (value.isArray()) {
        QString text;
        for (const QJsonValue &item : value.toArray())
            text += inlineText(item);
        return text;
    }
    // Inside an array a bare string or number is no object; toObject() turns it into an empty one,
    // which adds nothing. Characters therefore come from Str items, the blanks and line breaks,
    // and the quotes added below.
    const QJsonObject item = value.toObject();
    const QString kind = item.value(QStringLiteral("t")).toString();
    const QJsonValue content = item.value(QStringLiteral("c"));
    if (kind == u"Str")
        return content.toString();
    if (kind == u"Space")
        return QStringLiteral(" ");
    if (kind == u"SoftBreak" || kind == u"LineBreak")
        return QStringLiteral("\n");
    // The content of a Quoted item is a pair of the quote type and the quoted inlines. Pandoc
    // drops the quote characters themselves, so they are put back here to compare with the text of
    // the topic.
    if (kind == u"Quoted") {
        const QString quote =
            content.toArray().at(0).toObject().value(QStringLiteral("t")).toString() == u"DoubleQuote"
                ? QStringLiteral("\"")
                : QStringLiteral("'");
        return quote + inlineText(content.toArray().at(1)) + quote;
    }
    // Wrapping kinds such as emphasis hold their inlines as an array and give the text inside
    // them; an item without an array adds nothing.
    return content.isArray() ? inlineText(content) : QString();
}

// Walks the top-level blocks only, in document order. Blocks of other kinds than headers and
// paragraphs leave no entry, and JSON that does not parse gives an empty list.
QStringList pandocBlocks(const QByteArray &json) {
    QStringList blocks;
    const QJsonArray all = QJsonDocument::fromJson(json).object().value(QStringLiteral("blocks")).toArray();
    for (const QJsonValue &value : all) {
        const QJsonObject block = value.toObject();
        const QString kind = block.value(QStringLiteral("t")).toString();
        const QJsonArray content = block.value(QStringLiteral("c")).toArray();
        // A header holds its level, its attributes and its inlines, in this order, hence the
        // indices 0 and 2. A level 2 header "Leaf" becomes "h2 Leaf".
        if (kind == u"Header")
            blocks << QStringLiteral("h%1 %2").arg(content.at(0).toInt()).arg(inlineText(content.at(2)));
        else if (kind == u"Para" || kind == u"Plain")
            blocks << QStringLiteral("p ") + inlineText(content);
    }
    return blocks;
}

} // namespace

// ---- text outlines ---------------------------------------------------------------------------

TEST(TextOutline, ExportWritesOneLinePerTopicWithNotesAndSelectionLevels) {
    // Follows one branch, Root with a topic, "Deep" and "Deeper" below each other, through an
    // export of the whole map, of one selected branch and of two branches from different levels.
    MindMap map;
    map.newMindMap(QString(), true, QStringLiteral("Root"));
    MindMapNode *root = map.centralThemes().first().get();
    MindMapNode *a = map.addNode(root, QPointF());
    // A topic gets exactly one line of the outline, so its line break has to become a space, and
    // the blanks at both ends must not reach the file, where leading white space would look like
    // indentation.
    a->setText(QStringLiteral("  Two\nlines  "), TextFormatPlain);
    a->setNote(QStringLiteral("top\n\nbottom"), TextFormatPlain);
    MindMapNode *b = map.addNode(a, QPointF());
    b->setText(QStringLiteral("Deep"), TextFormatPlain);
    map.addNode(b, QPointF())->setText(QStringLiteral("Deeper"), TextFormatPlain);

    // The note stands between bracket lines that are indented as far as their topic, not as its
    // children, and every note line gets the same tab, the empty one included. Child topics follow
    // after the closing bracket, one tab deeper.
    EXPECT_EQ(MindMapConverter::exportToText(&map, false),
              kBom + "Root\n\tTwo lines\n\t[\n\ttop\n\t\n\tbottom\n\t]\n\t\tDeep\n\t\t\tDeeper\n");
    // A selection whose top topic lies at level 2 starts without indentation.
    map.selectElement(b);
    // Only "Deep" is selected, yet its child comes along: a selected topic stands for its whole
    // branch. Both lines lose the two tabs they have in the full export.
    EXPECT_EQ(map.exportDataOfFormat(ExportFormatTxt, MindMapExportOptions::exportOptionsSelectionOnly(true)),
              kBom + "Deep\n\tDeeper\n");
    // Branches selected at different levels each start without indentation: none of them is read
    // back as a child of another.
    MindMapNode *side = map.addNode(root, QPointF());
    side->setText(QStringLiteral("Side"), TextFormatPlain);
    map.selectElement(side);
    // The second argument adds to the selection instead of replacing it, so both branches are
    // exported.
    map.selectElement(b, true);
    const QByteArray both =
        map.exportDataOfFormat(ExportFormatTxt, MindMapExportOptions::exportOptionsSelectionOnly(true));
    // With their own levels kept, "Deep" would have two tabs below the one of "Side" and would be
    // read as its child.
    EXPECT_EQ(both, kBom + "Side\nDeep\n\tDeeper\n");
    MindMap back;
    ASSERT_TRUE(readInto(back, both, MindMapFormatText));
    // Both branches return as central themes. The list is not flat, because "Deeper" is indented,
    // so the import puts no theme of its own above them.
    EXPECT_EQ(outlineOf(back), (QStringList{"Side", "Deep", "  Deeper"}));
}

// Writes the shared map as text and reads it into a second map, which has to show the same tree
// and notes, with the markdown topic turned into plain text.
TEST(TextOutline, ExportedOutlinesReadBackWithTheSameTreeAndNotes) {
    MindMap original;
    buildOutlineMap(original);
    const QByteArray text = original.exportDataOfFormat(ExportFormatTxt);
    ASSERT_TRUE(text.startsWith(kBom));
    MindMap imported;
    ASSERT_TRUE(readInto(imported, text, MindMapFormatText));
    EXPECT_TRUE(imported.enabled());
    EXPECT_EQ(outlineOf(imported), kPlainOutline);
    // Imported topics are plain text, laid out horizontally from their central themes.
    for (const MindMapNodePtr &theme : imported.centralThemes()) {
        EXPECT_EQ(theme->layoutMode(), LayoutStrictHorizontal);
        EXPECT_EQ(theme->textFormat(), TextFormatPlain);
    }
    // The text holds no positions, so the import lays the topics out itself. The two central
    // themes must not end up at the same height.
    EXPECT_NE(imported.centralThemes().at(0)->location().y(), imported.centralThemes().at(1)->location().y());
    const MindMapNode *first = test::topicWithText(imported, QStringLiteral("First topic"));
    ASSERT_TRUE(first);
    EXPECT_GT(first->location().x(), first->parent()->location().x());
}

// Shows the rules of the text import one at a time: tabs give the level, a block of bracket lines
// gives a note, and line breaks may be of any of the three kinds.
TEST(TextOutline, ImportCases) {
    struct Case {
        const char *what;
        QByteArray text;
        QStringList outline;
    };
    // The text of the central theme that the import adds above a flat list of several topics. A
    // single line becomes the central theme itself and does not get one.
    const QString theme = QStringLiteral("Imported Text");
    // A note block opens with "[" and closes with "]" at the depth of the topic before it. Its
    // lines are trimmed and empty ones are kept, so "  one ", "" and " two" show as [one//two].
    // Brackets at another depth, or without a closing one, are ordinary topics. A line three tabs
    // deep after "a" still becomes its direct child.
    const QList<Case> cases = {
        {"a flat list gets a central theme", "a\nb\nc", {theme, "  a", "  b", "  c"}},
        {"one line is one central theme", "only", {"only"}},
        {"an unclosed bracket is a topic", "a\n[\nb", {theme, "  a", "  [", "  b"}},
        {"a bracket one tab deeper is a topic", "a\n\t[\n\tx\n\t]", {"a", "  [", "  x", "  ]"}},
        {"a note block with an empty line", "a\n[\n  one \n\n two\n]\n\tb", {"a [one//two]", "  b"}},
        {"a topic that begins with a bracket stays a topic before the next note",
         "a\n[draft] plan\n[\nnote\n]",
         {theme, "  a", "  [draft] plan [note]"}},
        {"empty lines are skipped, blank lines are topics", "a\n\n   \nb", {theme, "  a", "  ", "  b"}},
        {"CR LF and CR line breaks", "a\r\n\tb\r\tc", {"a", "  b", "  c"}},
        {"skipped levels attach to the nearest shallower topic",
         "a\n\t\t\tb\n\tc\nd",
         {"a", "  b", "  c", "d"}},
    };
    // A fresh map for every case, as an import starts only on an empty one.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        MindMap map;
        ASSERT_TRUE(readInto(map, c.text, MindMapFormatText));
        EXPECT_EQ(outlineOf(map), c.outline);
    }
}

// The same short text goes in under five encodings and has to come out equal each time; data that
// decodes under none of them has to be refused rather than turned into odd characters.
TEST(TextOutline, EncodingsAreFoundAndBinaryDataIsNoText) {
    struct Case {
        const char *what;
        QByteArray data;
        QString firstTopic;
    };
    const QString text = QStringLiteral("\u20ac caf\u00e9");
    QByteArray utf16le("\xFF\xFE", 2);
    QByteArray utf16be("\xFE\xFF", 2);
    // Writes every UTF-16 unit in both byte orders. The euro sign U+20AC goes as AC 20 into the
    // little-endian data and as 20 AC into the big-endian data.
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        utf16le.append(char(u & 0xFF)).append(char(u >> 8));
        utf16be.append(char(u >> 8)).append(char(u & 0xFF));
    }
    // The last case has no mark and is no valid UTF-8, since a sequence cannot begin with 0x80. It
    // has to be read as windows-1252, where 0x80 is the euro sign and 0xE9 the e with acute.
    const QList<Case> cases = {
        {"UTF-8", text.toUtf8(), text},
        {"UTF-8 with byte order mark", kBom + text.toUtf8(), text},
        {"UTF-16 little endian with mark", utf16le, text},
        {"UTF-16 big endian with mark", utf16be, text},
        {"legacy windows-1252", QByteArray("\x80 caf\xe9"), text},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        MindMap map;
        ASSERT_TRUE(readInto(map, c.data, MindMapFormatText));
        // One line gives one central theme and nothing else, so the first topic holds the whole
        // decoded text.
        ASSERT_EQ(map.nodes().size(), 1);
        EXPECT_EQ(map.nodes().first()->text(), c.firstTopic);
    }
    MindMap map;
    QuorvixError error;
    // The length is given because the data contains zero bytes, at which a plain string literal
    // would end. These are the first 16 bytes of a PNG picture.
    EXPECT_FALSE(readInto(map, QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16), MindMapFormatText, &error));
    EXPECT_EQ(error.code, ConversionErrorNotDecodable);
    // After the little-endian mark the bytes 00 D8 form the unit 0xD800, the first half of a
    // surrogate pair whose second half never comes.
    EXPECT_FALSE(readInto(map, QByteArray("\xFF\xFE\x00\xD8", 4), MindMapFormatText)) << "a lone surrogate";
    EXPECT_TRUE(map.nodes().isEmpty());
}

// ---- HTML outlines ---------------------------------------------------------------------------

TEST(HtmlOutline, PageIsWellFormedHtmlWithNestedListsAndOnlyWebLinksActive) {
    // Two parsers look at the page: xmllint reports on its markup, and the XmlDocument queries
    // below check which topics, notes and links it holds.
    ASSERT_TRUE(test::toolAvailable(QStringLiteral("xmllint")));
    MindMap map;
    buildOutlineMap(map);
    MindMapNode *leaf = test::topicWithText(map, QStringLiteral("Leaf"));
    MindMapNode *child = test::topicWithText(map, QStringLiteral("Child \"quoted\" 'single'"));
    // Three links are now in the map: https, mailto and javascript. Only the first two may become
    // anchors. The topic added below "Leaf" has a text that looks like a script element and must
    // stay text.
    leaf->linkToURL(QStringLiteral("javascript:alert(1)"));
    child->linkToURL(QStringLiteral("mailto:ann@example.org"));
    map.addNode(leaf, QPointF())->setText(QStringLiteral("<script>alert(2)</script>"), TextFormatPlain);

    const QByteArray page = map.exportDataOfFormat(ExportFormatHtml);
    ASSERT_TRUE(page.startsWith(kBom));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("outline.html"));
    ASSERT_TRUE(test::writeBytes(path, page));
    const test::ToolResult lint =
        test::runTool(QStringLiteral("xmllint"), {QStringLiteral("--html"), QStringLiteral("--noout"), path});
    EXPECT_EQ(lint.exitCode, 0) << lint.err.constData();
    // The HTML parser of xmllint recovers from many mistakes and only reports them, so the exit
    // code alone proves little; there must be no message either.
    EXPECT_TRUE(lint.err.isEmpty()) << lint.err.constData();
    EXPECT_TRUE(page.contains("charset=UTF-8"));

    // mid(3) skips the byte order mark checked above.
    const XmlDocument html = XmlDocument::fromHtmlData(page.mid(3));
    ASSERT_FALSE(html.isNull());
    EXPECT_EQ(html.selectElements("/html/head/title").value(0).text(), QStringLiteral("Plans & <ideas>"));
    EXPECT_EQ(html.selectElements("/html/body/ol/li").size(), 2);
    // Collects address and visible text of every anchor. The parser has already undone the
    // escapes, so the "&" in the address compares as a plain character.
    QStringList anchors;
    for (const XmlElement &a : html.selectElements("//a"))
        anchors << a.attribute("href") + QStringLiteral(" = ") + a.text();
    EXPECT_EQ(anchors, (QStringList{"https://example.org/a?b=c&d=e = https://example.org/a?b=c&d=e",
                                    "mailto:ann@example.org = mailto:ann@example.org"}));
    // Checked together with the text of the "Leaf" item below: the topic's tag characters are
    // there as text, and no element was made of them.
    EXPECT_TRUE(html.selectElements("//script").isEmpty());
    // In XPath, contains() looks at the first text node of an item only. This finds the item of
    // the topic itself and not the items around it, whose nested lists contain the same word.
    const XmlElement leafItem = html.selectElements("//li[contains(text(), 'Leaf')]").value(0);
    EXPECT_TRUE(leafItem.text().contains(QStringLiteral("Link: javascript:alert(1)")))
        << "an address of another scheme stays text";
    // This text belongs to the child topic. It is found on the item of "Leaf" because text()
    // includes the nested list.
    EXPECT_TRUE(leafItem.text().contains(QStringLiteral("<script>alert(2)</script>")));
    const XmlElement first = html.selectElements("//li[contains(text(), 'First topic')]").value(0);
    EXPECT_EQ(first.firstChildElement("p").text(), QStringLiteral("Note one\nNote two"));
    // The children of a topic are a list inside its own item; "First topic" has one child.
    EXPECT_EQ(first.firstChildElement("ol").childElementCount("li"), 1);
}

// A browser runs the lines of an element's text together: the page breaks a topic's and a note's
// lines where they break, as pandoc, reading the page as a browser does, shows.
TEST(HtmlOutline, LinesOfTopicsAndNotesStayLines) {
    // Checks the line breaks twice: by counting the br elements in the page and by the lines that
    // pandoc makes of them.
    ASSERT_TRUE(test::toolAvailable(QStringLiteral("pandoc")));
    MindMap map;
    map.newMindMap(QString(), true, QStringLiteral("Two\nlines"));
    map.centralThemes().first()->setNote(QStringLiteral("Part one\n\nPart two"), TextFormatPlain);
    const QByteArray page = map.exportDataOfFormat(ExportFormatHtml);
    const XmlDocument html = XmlDocument::fromHtmlData(page.mid(3));
    const XmlElement item = html.selectElements("/html/body/ol/li").value(0);
    // Only direct children count here: one break for the two lines of the topic. The two breaks of
    // the note lie inside its paragraph, one for each line break around the empty line.
    EXPECT_EQ(item.childElementCount("br"), 1);
    EXPECT_EQ(item.firstChildElement("p").childElementCount("br"), 2);
    EXPECT_EQ(item.firstChildElement("p").text(), QStringLiteral("Part one\n\nPart two"));

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("outline.html"));
    ASSERT_TRUE(test::writeBytes(path, page));
    // Without --wrap=none pandoc could wrap or join lines to a width of its own, and the result
    // would say nothing about the breaks in the page.
    const test::ToolResult run = test::runTool(
        QStringLiteral("pandoc"), {QStringLiteral("-f"), QStringLiteral("html"), QStringLiteral("-t"),
                                   QStringLiteral("plain"), QStringLiteral("--wrap=none"), path});
    ASSERT_EQ(run.exitCode, 0) << run.err.constData();
    QStringList lines;
    // Drops blank lines and indentation, which depend on how pandoc sets lists, so only the
    // division into lines is compared.
    for (const QByteArray &line : run.out.split('\n'))
        if (!line.trimmed().isEmpty())
            lines << QString::fromUtf8(line.trimmed());
    // The "1." comes from the ordered list that holds the central theme.
    EXPECT_EQ(lines, (QStringList{"1.  Two", "lines", "Part one", "Part two"})) << run.out.constData();
}

// Indentation and runs of spaces of texts and notes show in a browser as they are: the spaces it
// would drop or run together go as no-break spaces, as xmllint reads the page.
TEST(HtmlOutline, IndentationAndRunsOfSpacesShowAsTheyAre) {
    // The texts have runs of two and more spaces and lines indented by two and four, which HTML
    // would shrink to single spaces.
    ASSERT_TRUE(test::toolAvailable(QStringLiteral("xmllint")));
    MindMap map;
    map.newMindMap(QString(), true, QStringLiteral("Plan  B"));
    map.centralThemes().first()->setNote(
        QStringLiteral("Steps:\n  1. first\n    a) nested\ntwo  spaces   three"), TextFormatPlain);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("outline.html"));
    ASSERT_TRUE(test::writeBytes(path, map.exportDataOfFormat(ExportFormatHtml)));
    // Runs one XPath query on the written page and returns its text the way a browser would
    // display it.
    const auto shown = [&path](const QString &xpath) {
        const test::ToolResult run = test::runTool(
            QStringLiteral("xmllint"), {QStringLiteral("--html"), QStringLiteral("--xpath"), xpath, path});
        EXPECT_EQ(run.exitCode, 0) << run.err.constData();
        // As a browser shows it: runs of white space as one space, no-break spaces as spaces.
        static const QRegularExpression blanks(QStringLiteral("[ \t\r\n]+"));
        // The order counts. Ordinary white space is reduced first, while no-break spaces still
        // differ from it, and only then do these become plain spaces. The other way round, the
        // runs that the export keeps on purpose would shrink as well.
        return QString::fromUtf8(run.out)
            .trimmed()
            .replace(blanks, QStringLiteral(" "))
            .replace(QChar(0x00A0), u' ');
    };
    // text()[1] takes the first text node of the item, the text of the topic, and leaves out the
    // paragraph of the note.
    EXPECT_EQ(shown(QStringLiteral("string(/html/body/ol/li/text()[1])")), QStringLiteral("Plan  B"));
    // A line break shows as one space here and the indentation follows it, so there are three
    // spaces before "1. first" (one and two) and five before "a) nested" (one and four).
    EXPECT_EQ(shown(QStringLiteral("string(/html/body/ol/li/p)")),
              QStringLiteral("Steps:   1. first     a) nested two  spaces   three"));
}

// A mail link of the page carries only the fields of a message, as the program itself would hand
// it to the mail program: a field naming a file to attach never reaches a reader's mail program.
TEST(HtmlOutline, MailLinksKeepOnlyTheFieldsOfAMessage) {
    // In the first case the attach field goes, and subject and body stay in their order. In the
    // second the question mark is hidden as %3F, and what follows it has to go all the same. The
    // last shows that the query of a web address is left as it is, even with a field of that name.
    const struct {
        const char *link;
        const char *href;
    } cases[] = {
        {"mailto:ann@example.org?subject=Hi&attach=/home/ann/.ssh/id_rsa&body=Bye",
         "mailto:ann@example.org?subject=Hi&body=Bye"},
        {"mailto:ann@example.org%3Fattachment=/etc/passwd", "mailto:ann@example.org"},
        {"https://example.org/?attach=x", "https://example.org/?attach=x"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.link);
        MindMap map;
        map.newMindMap(QString(), true, QStringLiteral("Contacts"));
        map.centralThemes().first()->linkToURL(QString::fromLatin1(c.link));
        const XmlDocument html = XmlDocument::fromHtmlData(map.exportDataOfFormat(ExportFormatHtml).mid(3));
        const QList<XmlElement> anchors = html.selectElements("//a");
        // The link has to stay an anchor; dropping it entirely would be no way to pass. Fatal
        // because first() needs an entry.
        ASSERT_EQ(anchors.size(), 1);
        EXPECT_EQ(anchors.first().attribute("href"), QString::fromLatin1(c.href));
    }
}

// ---- OPML ------------------------------------------------------------------------------------

TEST(Opml, ExportHasOneOutlinePerTopicAndNotesOnlyWhereThereAreNotes) {
    // Checks the written file by its structure, then reads it back with our own importer.
    MindMap map;
    buildOutlineMap(map);
    const QByteArray opml = map.dataOfType(MindMapFormatOpml);
    ASSERT_TRUE(opml.startsWith(kBom + "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));
    // Both ways to the bytes, by map format and by export format, have to give the same file.
    EXPECT_EQ(opml, map.exportDataOfFormat(ExportFormatOpml));
    const XmlDocument doc = XmlDocument::fromData(opml);
    ASSERT_FALSE(doc.isNull());
    EXPECT_EQ(doc.rootElement().attribute("version"), QStringLiteral("1.0"));
    EXPECT_EQ(doc.selectElements("/opml/head/title").value(0).text(), QStringLiteral("Plans & <ideas>"));
    EXPECT_EQ(doc.selectElements("/opml/body/outline").size(), 2);
    // One element for each of the six topics of buildOutlineMap, two of them at the top. Just one
    // topic has a note, so just one element may have the attribute, and the others must not carry
    // an empty one.
    EXPECT_EQ(doc.selectElements("//outline").size(), 6);
    EXPECT_EQ(doc.selectElements("//outline[@_note]").size(), 1);
    // Readers take "text" as HTML: markup characters are written escaped for that reading.
    EXPECT_EQ(doc.selectElements("/opml/body/outline").value(0).attribute("text"),
              QStringLiteral("Plans &amp; &lt;ideas&gt;"));

    // A "&" is escaped twice in the file, once for the HTML reading of "text" and once for XML,
    // and so stands there as "&amp;amp;". The import has to undo both steps to get the plain
    // outline.
    MindMap back;
    ASSERT_TRUE(readInto(back, opml, MindMapFormatOpml));
    EXPECT_EQ(outlineOf(back), kPlainOutline);
}

// Texts whose markup characters make readers parse them as HTML keep their spaces on the way back.
TEST(Opml, SpacesAroundTextsWithMarkupCharactersSurviveTheRoundTrip) {
    // Blanks at the start and end of a text are at risk twice: XML turns a raw tab or line break
    // in an attribute into a space, and an HTML reading drops leading blanks.
    ASSERT_TRUE(test::toolAvailable(QStringLiteral("xmllint")));
    MindMap map;
    map.newMindMap(QString(), true, QStringLiteral("   a < b"));
    MindMapNode *theme = map.centralThemes().first().get();
    // Spaces, a tab and a line break before markup characters, a space after one, a text without
    // any markup for comparison, and a text that itself contains "&amp;" and must not come back as
    // a single "&".
    for (const char *text :
         {"  & leading", "\t <tag>", " \n <b>x</b>", "trailing & ", "  plain", "a &amp; b"})
        map.addNode(theme, QPointF())->setText(QString::fromUtf8(text), TextFormatPlain);
    const QByteArray opml = map.dataOfType(MindMapFormatOpml);

    expectWellFormedXml(opml, QStringLiteral("map.opml"));

    MindMap back;
    ASSERT_TRUE(readInto(back, opml, MindMapFormatOpml));
    // Compared with the outline of the source map rather than with a fixed list, so any blank lost
    // or added on the way makes the two differ.
    EXPECT_EQ(outlineOf(back), outlineOf(map));
}

TEST(Opml, PandocReadsOurOutlineWithTheSameTopicsAndNotes) {
    // A second opinion on the OPML export: a program that knows nothing of our importer has to
    // find the same tree.
    ASSERT_TRUE(test::toolAvailable(QStringLiteral("pandoc")));
    MindMap map;
    buildOutlineMap(map);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("map.opml"));
    ASSERT_TRUE(test::writeBytes(path, map.dataOfType(MindMapFormatOpml)));
    const test::ToolResult run =
        test::runTool(QStringLiteral("pandoc"), {QStringLiteral("-f"), QStringLiteral("opml"),
                                                 QStringLiteral("-t"), QStringLiteral("json"), path});
    ASSERT_EQ(run.exitCode, 0) << run.err.constData();
    // Pandoc turns the level of an outline element into a header level and its note into a
    // paragraph below it, so a central theme is "h1" and the grandchild "h3".
    EXPECT_EQ(pandocBlocks(run.out), (QStringList{
                                         "h1 Plans & <ideas>",
                                         "h2 First topic",
                                         "p Note one\nNote two",
                                         "h3 Child \"quoted\" 'single'",
                                         QStringLiteral("h2 Caf\u00e9 \u2014 \u65e5\u672c"),
                                         "h1 Second theme",
                                         "h2 Leaf",
                                     }));
}

// The opposite direction: pandoc writes the OPML and our importer reads it.
TEST(Opml, OutlinesWrittenByPandocImportWithEveryItem) {
    ASSERT_TRUE(test::toolAvailable(QStringLiteral("pandoc")));
    const QByteArray markdown =
        "# Alpha & Omega\n\nIntro paragraph.\n\n## Beta *stressed*\n\n- item one\n- item two\n\n"
        "### Gamma `code`\n\n## Delta\n\n# Epsilon <x>\n\nLast words.\n";
    // The markdown goes in through standard input. With -s pandoc writes a whole document with a
    // head and a body, which the importer needs, instead of bare outline elements.
    const test::ToolResult run =
        test::runTool(QStringLiteral("pandoc"),
                      {QStringLiteral("-f"), QStringLiteral("markdown"), QStringLiteral("-t"),
                       QStringLiteral("opml"), QStringLiteral("-s")},
                      markdown);
    ASSERT_EQ(run.exitCode, 0) << run.err.constData();
    MindMap map;
    QuorvixError error;
    ASSERT_TRUE(readInto(map, run.out, MindMapFormatOpml, &error)) << error.failureReason.toStdString();
    // Headings become topics and what stands below them becomes their note, so the two list items
    // are two note lines. The tag-like <x> leaves only the space before it, which is why two
    // spaces follow "Epsilon".
    EXPECT_EQ(outlineOf(map), (QStringList{
                                  "Alpha & Omega [Intro paragraph.]",
                                  "  Beta stressed [-   item one/-   item two]",
                                  "    Gamma code",
                                  "  Delta",
                                  "Epsilon  [Last words.]",
                              }));
}

TEST(Opml, ImportCases) {
    struct Case {
        const char *what;
        QByteArray data;
        QStringList outline; // empty: the import fails
    };
    // A missing text attribute and an empty one are different things: the first gives "unnamed",
    // the second a topic without text, shown as bare indentation. The HTML case is decoded twice:
    // "&amp;amp;" is "&amp;" after XML and "&" after HTML, and the tags around "Bold" vanish.
    const QList<Case> cases = {
        {"an outline without text is unnamed, an empty text stays empty",
         "<opml version=\"1.0\"><body><outline><outline text=\"\"/></outline></body></opml>",
         {"unnamed", "  "}},
        {"any root with a body",
         "<outlines><head/><body><outline text=\"a\" _note=\"n\"/></body></outlines>",
         {"a [n]"}},
        {"a body without outlines is an empty map", "<opml><body/></opml>", {}},
        {"HTML in text gives its characters",
         "<opml><body><outline text=\"&lt;b&gt;Bold&lt;/b&gt; &amp;amp; more\"/></body></opml>",
         {"Bold & more"}},
        {"a declared legacy encoding",
         "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><opml><body><outline "
         "text=\"caf\xe9\"/></body></opml>",
         {QStringLiteral("caf\u00e9")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        MindMap map;
        // Reading succeeds in every case of the table, also in the one whose body holds nothing:
        // its map simply has no topics.
        EXPECT_TRUE(readInto(map, c.data, MindMapFormatOpml));
        EXPECT_EQ(outlineOf(map), c.outline);
    }
    MindMap map;
    QuorvixError error;
    // Well-formed XML without a body is refused as not recognised, whereas the unfinished document
    // below already fails in the XML parser and carries the parser's code.
    EXPECT_FALSE(readInto(map, "<opml><head/></opml>", MindMapFormatOpml, &error));
    EXPECT_EQ(error.code, ConversionErrorNotRecognised);
    EXPECT_FALSE(readInto(map, "<opml><body>", MindMapFormatOpml, &error));
    EXPECT_EQ(error.code, XmlErrorParse);
    EXPECT_FALSE(map.enabled());
}

// ---- FreeMind --------------------------------------------------------------------------------

TEST(FreeMind, MapsFromOtherProgramsImportWithEveryTopicText) {
    // Two sample maps go through detection, import and a comparison of the whole outline. What the
    // outline does not show, such as links and icons, is checked topic by topic.
    struct Case {
        const char *file;
        QStringList outline;
    };
    const QList<Case> cases = {
        {"project.mm",
         {"Project", "  Plans & goals", "    Spring", "      March", "        Week 1/second line",
          "    First paragraph/Second bold paragraph", QStringLiteral("  Rich only \u2014 caf\u00e9"),
          "    With note [Note line one/Note line two]", "    Unknown stuff", "      Leaf"}},
        {"freeplane-style.mm", {"Root", "  Alpha [A note with a link]", "    Alpha child", "  Beta"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        const QByteArray data = test::readBytes(test::dataPath(QStringLiteral("conversions/") + c.file));
        ASSERT_FALSE(data.isEmpty());
        // Detection sees the bytes only, without a file name to go by.
        EXPECT_EQ(MindMap::detectMindMapFormat(data), MindMapFormatFreeMind);
        MindMap map;
        QuorvixError error;
        ASSERT_TRUE(readInto(map, data, MindMapFormatFreeMind, &error)) << error.failureReason.toStdString();
        EXPECT_EQ(outlineOf(map), c.outline);
        // Only texts and notes travel: links, icons, folds and arrows are left behind.
        for (const MindMapNodePtr &node : map.nodes()) {
            EXPECT_FALSE(node->diagramLink());
            EXPECT_TRUE(node->iconName().isEmpty());
            EXPECT_FALSE(node->collapsed());
        }
        EXPECT_TRUE(map.crossLinks().isEmpty());
        EXPECT_EQ(map.centralThemes().first()->layoutMode(), LayoutStrictHorizontal);
    }
}

// What a FreeMind map holds beyond texts and notes is not taken over silently: the activity pane
// names it.
TEST(FreeMind, LeftOutContentIsNamedInTheActivityPane) {
    // The center is shared by the whole process, so items of earlier tests have to go before the
    // count below can mean this import.
    FeedbackCenter &feedback = FeedbackCenter::feedbackCenter();
    feedback.clearFeedbackItems();
    const QByteArray data = test::readBytes(test::dataPath(QStringLiteral("conversions/project.mm")));
    MindMap map;
    QuorvixError error;
    ASSERT_TRUE(readInto(map, data, MindMapFormatFreeMind, &error)) << error.failureReason.toStdString();
    // One item for the whole import, however many kinds of content were left out.
    ASSERT_EQ(feedback.count(), 1);
    const QString message = feedback.items().first()->message();
    // Each part names a kind of content with the number of times it was found in the sample map.
    for (const char *part :
         {"icons (2)", "links (1)", "cross links (1)", "clouds (1)", "folded branches (3)"})
        EXPECT_TRUE(message.contains(QLatin1String(part))) << part << " in " << message.toStdString();
    EXPECT_EQ(feedback.items().first()->state(), quint64(FeedbackStateWarning));

    // A map of texts alone says nothing.
    feedback.clearFeedbackItems();
    MindMap plain;
    // Counterpart to the first import: with texts as its only content the map loses nothing, so
    // the activity pane has to stay empty.
    ASSERT_TRUE(readInto(plain, "<map version=\"1.0.1\"><node TEXT=\"a\"><node TEXT=\"b\"/></node></map>",
                         MindMapFormatFreeMind, &error));
    EXPECT_EQ(feedback.count(), 0);
}

// Each case is a single topic, so its text and its note are all there is to compare.
TEST(FreeMind, RichContentKinds) {
    struct Case {
        const char *what;
        QByteArray node;
        QString text;
        QString note;
    };
    // Paragraphs and br elements give lines. Empty paragraphs at the start and end are dropped,
    // but one between two lines stays: <p/>, one, a blank one, two, <p></p> gives "one\n\ntwo".
    // Rich content of type NODE wins over the TEXT attribute only if it has any text.
    const QList<Case> cases = {
        {"two paragraphs give two lines",
         "<node TEXT=\"x\"><richcontent "
         "TYPE=\"NODE\"><html><body><p>one</p><p>two</p></body></html></richcontent></node>",
         "one\ntwo", ""},
        {"a line break inside a paragraph",
         "<node><richcontent TYPE=\"NODE\"><html><body><p>a<br/>b "
         "<i>c</i>d</p></body></html></richcontent></node>",
         "a\nb cd", ""},
        {"rich content without any text keeps the attribute text",
         "<node TEXT=\"kept\"><richcontent TYPE=\"NODE\"><html><body/></html></richcontent></node>", "kept",
         ""},
        {"content outside a body is still read",
         "<node TEXT=\"t\"><richcontent TYPE=\"NOTE\"><html><p>loose</p></html></richcontent></node>", "t",
         "loose"},
        {"an empty paragraph between lines is an empty line",
         "<node TEXT=\"t\"><richcontent TYPE=\"NOTE\"><html><body><p/><p>one</p><p>\n  </p>"
         "<p>two</p><p></p></body></html></richcontent></node>",
         "t", "one\n\ntwo"},
        {"no-break and wide spaces are characters of the text",
         "<node TEXT=\"t\"><richcontent TYPE=\"NOTE\"><html><body><p>\n  a&#160;&#160;&#160;b \u3000c\n</p>"
         "</body></html></richcontent></node>",
         "t", QStringLiteral("a\u00a0\u00a0\u00a0b \u3000c")},
        {"a page's style or a pre keeps blanks and line breaks",
         "<node TEXT=\"t\"><richcontent TYPE=\"NOTE\"><html><body><p style=\"color: red; WHITE-SPACE:pre\">x"
         "  y <b> z </b></p><pre>\nline 1\n\n  line 2\n</pre><div style=\"white-space: pre-line\">"
         "p  q\r\nr<span style=\"white-space: normal\"> s\n "
         "t</span></div></body></html></richcontent></node>",
         "t", "x  y  z \nline 1\n\n  line 2\np q\nr s t"},
        {"other and missing types are ignored",
         "<node TEXT=\"t\"><richcontent TYPE=\"DETAILS\"><html><body>d</body></html></richcontent>"
         "<richcontent><html><body>e</body></html></richcontent></node>",
         "t", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        MindMap map;
        // The bare topic is wrapped in a map element here, so the table can do without it.
        ASSERT_TRUE(readInto(map, "<map version=\"0.9.0\">" + c.node + "</map>", MindMapFormatFreeMind));
        ASSERT_EQ(map.nodes().size(), 1);
        EXPECT_EQ(map.nodes().first()->text(), c.text);
        EXPECT_EQ(map.nodes().first()->note(), c.note);
    }
    MindMap map;
    QuorvixError error;
    // Element names in XML are case-sensitive, so MAP is not the root of a FreeMind file.
    EXPECT_FALSE(readInto(map, "<MAP><node TEXT=\"a\"/></MAP>", MindMapFormatFreeMind, &error));
    EXPECT_EQ(error.code, ConversionErrorNotRecognised);
}

TEST(FreeMind, PagesInTextAndSpacesBetweenInlineElementsSurviveAndExportBack) {
    // Older writers keep a topic's page escaped in its TEXT; newer ones put it in rich content,
    // where the space between two inline elements is a text node of its own. A no-break space is
    // a character of the text, also at the end of a line.
    const QStringList expected = {
        "Old style root",      QStringLiteral("  First line\u00a0/second/caf\u00e9 & more"),
        "    Upper case",      "    ",
        "  Bold italic",       QStringLiteral("    With note [one two\u00a0three/four]"),
        "    <b>a</b> <html>", "    <htmlish> x",
    };
    // The sample holds topics in both styles, and texts that only look like markup, such as
    // "<htmlish> x", which must not be taken for a page.
    const QByteArray data = test::readBytes(test::dataPath(QStringLiteral("conversions/older-html-text.mm")));
    ASSERT_FALSE(data.isEmpty());
    MindMap map;
    QuorvixError error;
    ASSERT_TRUE(readInto(map, data, MindMapFormatFreeMind, &error)) << error.failureReason.toStdString();
    EXPECT_EQ(outlineOf(map), expected);

    // Our own FreeMind file of the imported map reads back the same.
    const QByteArray mm = map.exportDataOfFormat(ExportFormatMm);
    // Lowercased first, so that the search finds the tag in any spelling. None of these topics may
    // be written as an escaped page in its attribute.
    EXPECT_FALSE(mm.toLower().contains("text=\"&lt;html&gt;")) << mm.constData();
    MindMap back;
    // The second import is compared with the same list as the first, so the export must neither
    // lose a no-break space nor alter a text that contains tags.
    ASSERT_TRUE(readInto(back, mm, MindMapFormatFreeMind, &error)) << error.failureReason.toStdString();
    EXPECT_EQ(outlineOf(back), expected);
}

TEST(FreeMind, OurMapsAreValidAndReadBackEqual) {
    // Checks our export in three ways: its fixed beginning, xmllint's judgement of the XML, and
    // the outline after reading it back.
    ASSERT_TRUE(test::toolAvailable(QStringLiteral("xmllint")));
    MindMap map;
    buildOutlineMap(map);
    MindMapNode *leaf = test::topicWithText(map, QStringLiteral("Leaf"));
    // Gives the last topic two lines and a note with an empty line, which a plain attribute would
    // not bring back as they are.
    leaf->setText(QStringLiteral("Two\nlines"), TextFormatPlain);
    leaf->setNote(QStringLiteral("Part one\n\nPart two"), TextFormatPlain);
    const QByteArray mm = map.exportDataOfFormat(ExportFormatMm);
    EXPECT_EQ(mm, map.dataOfType(MindMapFormatFreeMind));
    ASSERT_TRUE(mm.startsWith(kBom + "<map version=\"0.9.0\">")) << "no XML declaration";
    expectWellFormedXml(mm, QStringLiteral("map.mm"));

    MindMap back;
    ASSERT_TRUE(readInto(back, mm, MindMapFormatFreeMind));
    // "Leaf" is the last line of the outline, so replacing the last entry is enough. In the
    // notation of outlineOf a "/" is a line break, so the empty note line shows as "//".
    QStringList expected = kPlainOutline;
    expected.last() = QStringLiteral("  Two/lines [Part one//Part two]");
    EXPECT_EQ(outlineOf(back), expected);
}

// Notes and texts keep their white space through our own FreeMind file: indentation, runs of
// spaces, blank lines, and spaces that are no plain blanks.
TEST(FreeMind, WhiteSpaceOfNotesAndTextsComesBack) {
    // 4,000 times six characters and three more: a line of 24,003 characters with a double space
    // after every word but the last.
    const QString longLine = QStringLiteral("word  ").repeated(4000) + QStringLiteral("end");
    const QList<std::pair<const char *, QString>> notes = {
        {"indented lines", QStringLiteral("Steps:\n  1. first\n    a) nested\n  2. second")},
        {"runs of spaces", QStringLiteral("two  spaces   and four    more")},
        {"blanks at the ends of lines", QStringLiteral("first\n  leading\ntrailing  \n   \nlast")},
        {"blank lines", QStringLiteral("one\n\n\ntwo after two blank lines\n   \nthree")},
        {"no-break and wide spaces", QStringLiteral("caf\u00e9\u00a0 au\u00a0lait \u3000\u65e5")},
        {"a very long line", longLine},
    };
    MindMap map;
    map.newMindMap(QString(), true, QStringLiteral("Spaces\n  in"));
    // Each note gets a topic of its own, added in the order of the list; the comparison below
    // finds the note of a topic by its index.
    for (const auto &[what, note] : notes) {
        MindMapNode *topic = map.addNode(map.centralThemes().first().get(), QPointF());
        topic->setText(QStringLiteral("a   b"), TextFormatPlain);
        topic->setNote(note, TextFormatPlain);
    }
    const QByteArray mm = map.exportDataOfFormat(ExportFormatMm);
    expectWellFormedXml(mm, QStringLiteral("spaces.mm"));
    MindMap back;
    ASSERT_TRUE(readInto(back, mm, MindMapFormatFreeMind));
    // Fatal, because the loop below uses the indices of one map in the other.
    ASSERT_EQ(back.nodes().size(), map.nodes().size());
    EXPECT_EQ(back.nodes().first()->text(), map.nodes().first()->text());
    // Starts at 1, since topic 0 is the central theme. Topic i therefore belongs to entry i - 1 of
    // the notes.
    for (qsizetype i = 1; i < map.nodes().size(); ++i) {
        SCOPED_TRACE(notes.at(i - 1).first);
        EXPECT_EQ(back.nodes().at(i)->text(), map.nodes().at(i)->text());
        EXPECT_EQ(back.nodes().at(i)->note(), map.nodes().at(i)->note());
    }
    // A line a browser would show as it is goes without a style of its own.
    EXPECT_EQ(mm.count("white-space"), 9) << mm.left(2000).constData();
}

// A topic whose text begins like a page is no page: it is written so that it comes back as the
// same text, not as the text of a page.
TEST(FreeMind, TextsThatBeginLikeAPageComeBackAsText) {
    // The opening tag in lower and upper case, followed by text, by markup and by a line break.
    // Written as they are into TEXT, they could be taken for the escaped pages of older files.
    const QStringList texts = {QStringLiteral("<html> basics"), QStringLiteral("<HTML><b>bold</b></HTML>"),
                               QStringLiteral("<html>\nsecond line")};
    MindMap map;
    map.newMindMap(QString(), true, QStringLiteral("Tags"));
    for (const QString &text : texts)
        map.addNode(map.centralThemes().first().get(), QPointF())->setText(text, TextFormatPlain);
    MindMap back;
    ASSERT_TRUE(readInto(back, map.exportDataOfFormat(ExportFormatMm), MindMapFormatFreeMind));
    EXPECT_EQ(outlineOf(back), outlineOf(map));
}

// Older FreeMind files are Latin-1 without saying so: bytes that are no UTF-8 in a file that names
// no encoding are read as Latin-1. A file that names its encoding is read in it.
TEST(FreeMind, FilesThatNameNoEncodingAndAreNotUtf8AreReadAsLatin1) {
    // The literals are split because "b" and "e" are hex digits: without the break, "\xfc" and the
    // "b" of "ber" would be read as one longer escape.
    const QByteArray latin1Body = "<map version=\"0.9.0\"><node TEXT=\"Caf\xe9 \xfc"
                                  "ber\">"
                                  "<richcontent TYPE=\"NOTE\"><html><body><p>Gr\xfc\xdf"
                                  "e</p></body></html>"
                                  "</richcontent></node></map>";
    const QStringList latin1Outline = {QStringLiteral("Caf\u00e9 \u00fcber [Gr\u00fc\u00dfe]")};
    struct Case {
        const char *what;
        QByteArray data;
        QStringList outline; // empty: refused
    };
    // The same Latin-1 bytes are read or refused depending on what the file says of itself: a
    // UTF-8 declaration or byte order mark rules the fallback out. In the last case 0x80 is the
    // euro sign only in windows-1252, so it proves that the declared encoding was used and not
    // Latin-1.
    const QList<Case> cases = {
        {"no declaration", latin1Body, latin1Outline},
        {"a declaration without encoding", "<?xml version=\"1.0\"?>\n" + latin1Body, latin1Outline},
        {"Latin-1 declared", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>" + latin1Body, latin1Outline},
        {"UTF-8 declared", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + latin1Body, {}},
        {"a UTF-8 byte order mark", kBom + latin1Body, {}},
        {"UTF-8 without declaration",
         "<map><node TEXT=\"Caf\xc3\xa9\"/></map>",
         {QStringLiteral("Caf\u00e9")}},
        {"Windows-1252 declared",
         "<?xml version='1.0' encoding='windows-1252'?><map><node TEXT=\"\x80 5\"/></map>",
         {QStringLiteral("\u20ac 5")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Found to be FreeMind, as the import into the store needs; a file held to UTF-8 is no XML.
        EXPECT_EQ(MindMap::detectMindMapFormat(c.data),
                  c.outline.isEmpty() ? MindMapFormatUnknown : MindMapFormatFreeMind);
        MindMap map;
        QuorvixError error;
        const bool read = readInto(map, c.data, MindMapFormatFreeMind, &error);
        // A case with an expected outline has to be read, and one without has to fail.
        EXPECT_EQ(read, !c.outline.isEmpty()) << error.failureReason.toStdString();
        if (read)
            EXPECT_EQ(outlineOf(map), c.outline);
        else
            EXPECT_EQ(error.code, XmlErrorParse);
    }
}

// A map of any depth the map's own documents hold comes back from the outlines written of it.
// libxml2's default cap (and xmllint's without --huge) is 256 elements: the files are well-formed,
// and xmllint reads them with --huge.
TEST(OutlineFormats, DeepMapsReadBackFromTheirOutlineFiles) {
    struct Format {
        const char *name;
        int exportFormat;
        int format;
    };
    const Format formats[] = {{"OPML", ExportFormatOpml, MindMapFormatOpml},
                              {"FreeMind", ExportFormatMm, MindMapFormatFreeMind},
                              {"text", ExportFormatTxt, MindMapFormatText}};
    // 300 levels lie just above the default cap of 256 and 2,000 far beyond it.
    for (const int levels : {300, 2000}) {
        MindMap map;
        map.newMindMap(QString(), true, QStringLiteral("Level 1"));
        MindMapNode *node = map.centralThemes().first().get();
        // Every topic is the only child of the one before it, so after the loop node is the topic
        // at the deepest level and carries the note.
        for (int level = 2; level <= levels; ++level) {
            node = map.addNode(node, QPointF());
            node->setText(QStringLiteral("Level %1").arg(level), TextFormatPlain);
        }
        node->setNote(QStringLiteral("The deepest note"), TextFormatPlain);
        // Comes after the whole chain in the file. It ends up below the first theme only if the
        // reader steps back correctly over all the levels in between.
        map.addNode(map.centralThemes().first().get(), QPointF())
            ->setText(QStringLiteral("Side"), TextFormatPlain);
        for (const Format &f : formats) {
            SCOPED_TRACE(std::string(f.name) + ", " + std::to_string(levels) + " levels");
            const QByteArray data = map.exportDataOfFormat(f.exportFormat);
            // An extra check that is left out where xmllint is missing; the reading test does not
            // depend on it. Text outlines are no XML, so xmllint has nothing to judge there.
            if (levels == 2000 && f.format != MindMapFormatText &&
                test::toolAvailable(QStringLiteral("xmllint")))
                expectWellFormedXml(data, QStringLiteral("deep"), {QStringLiteral("--huge")});
            MindMap back;
            QuorvixError error;
            ASSERT_TRUE(readInto(back, data, f.format, &error)) << error.failureReason.toStdString();
            // The chain has one topic per level, and "Side" is one more.
            ASSERT_EQ(back.nodes().size(), levels + 1);
            const MindMapNode *deepest = back.centralThemes().first().get();
            int depth = 1;
            // Follows the first child down from level 1. Each step adds one, so depth equals
            // levels if no topic was lost or moved. The topic without children ends the walk and
            // is the one that has to have the note.
            for (; !deepest->children().isEmpty(); ++depth) {
                EXPECT_EQ(deepest->textAsPlainText(), QStringLiteral("Level %1").arg(depth));
                deepest = deepest->children().first().get();
                // One wrong topic would usually make all those below it fail too, so the walk ends
                // at the first failure instead of reporting thousands.
                if (::testing::Test::HasFailure())
                    break;
            }
            EXPECT_EQ(depth, levels);
            EXPECT_EQ(deepest->noteAsPlainText(), QStringLiteral("The deepest note"));
            EXPECT_EQ(back.centralThemes().first()->children().last()->textAsPlainText(),
                      QStringLiteral("Side"));
        }
    }
    // A text line as deep as the map's own documents nest topics is read (one level more is not).
    MindMap atLimit;
    QuorvixError error;
    // A line without tabs is level 1, so one tab less than kMaximumTopicDepth asks for exactly the
    // deepest level allowed. The depth is judged by the tabs, although the two lines make only two
    // topics.
    EXPECT_TRUE(readInto(atLimit, "top\n" + QByteArray(kMaximumTopicDepth - 1, '\t') + "deep\n",
                         MindMapFormatText, &error))
        << error.failureReason.toStdString();
}

// As deep as the map's own documents nest topics, an outline is read.
TEST(OutlineFormats, OutlinesAsDeepAsTheMapsOwnDocumentsAreRead) {
    // Builds the file by hand, without a map or an export, so this tests the reader alone.
    constexpr int levels = 20000;
    QByteArray data = "<map version=\"0.9.0\">";
    for (int level = 1; level <= levels; ++level)
        data += "<node TEXT=\"" + QByteArray::number(level) + "\">";
    // Written while all elements are still open, so the note belongs to the innermost topic.
    data += "<richcontent TYPE=\"NOTE\"><html><head/><body><p>Bottom</p></body></html></richcontent>";
    for (int level = 1; level <= levels; ++level)
        data += "</node>";
    data += "</map>";
    MindMap map;
    QuorvixError error;
    ASSERT_TRUE(readInto(map, data, MindMapFormatFreeMind, &error)) << error.failureReason.toStdString();
    ASSERT_EQ(map.nodes().size(), levels);
    // In a single chain the topic created last is the deepest one; its text, the number of its
    // level, confirms that.
    const MindMapNode *deepest = map.nodes().last().get();
    EXPECT_EQ(deepest->textAsPlainText(), QString::number(levels));
    EXPECT_EQ(deepest->noteAsPlainText(), QStringLiteral("Bottom"));
    // Counts upwards through the parents until the central theme, which has none and is level 1.
    int depth = 1;
    for (const MindMapNode *node = deepest; node->parent(); node = node->parent())
        ++depth;
    EXPECT_EQ(depth, levels);
}

// Deeper than the cap, a file is refused whole with an error that names the cap.
TEST(OutlineFormats, OutlinesDeeperThanTheCapAreRefusedWhole) {
    // 60 nested topics against a cap of 50. The elements around the topics only add to the depth,
    // so both formats lie clearly beyond it.
    MindMap map;
    map.newMindMap(QString(), true, QStringLiteral("Top"));
    MindMapNode *node = map.centralThemes().first().get();
    for (int level = 2; level <= 60; ++level)
        node = map.addNode(node, QPointF());
    // Lowered after the map is built. The exports in the loop run under this cap too and still
    // write the full depth, so it is the reading that refuses.
    ConversionLimits limits;
    limits.maximumXmlDepth = 50;
    test::ScopedConversionLimits scoped(limits);
    for (const auto &[exportFormat, format] : {std::pair{int(ExportFormatOpml), int(MindMapFormatOpml)},
                                               std::pair{int(ExportFormatMm), int(MindMapFormatFreeMind)}}) {
        SCOPED_TRACE(format);
        MindMap back;
        QuorvixError error;
        EXPECT_FALSE(readInto(back, map.exportDataOfFormat(exportFormat), format, &error));
        EXPECT_EQ(error.code, ConversionErrorTooDeep);
        // The user has to learn the number of levels allowed; it may stand in either of the two
        // texts.
        EXPECT_TRUE(error.description.contains(QStringLiteral("50")) ||
                    error.failureReason.contains(QStringLiteral("50")));
        EXPECT_TRUE(back.nodes().isEmpty());
    }
}

// ---- the map's dispatch and hostile files ---------------------------------------------------

TEST(OutlineFormats, MapReadsOnlyTheFormatsItHasReadersFor) {
    // Valid OPML, so a refusal below is due to the format number passed in and not to the data.
    const QByteArray opml = "<opml><body><outline text=\"a\"/></body></opml>";
    for (int format : {int(MindMapFormatUnknown), int(MindMapFormatQvrx), 99}) {
        SCOPED_TRACE(format);
        MindMap map;
        QuorvixError error;
        EXPECT_FALSE(map.readFromData(opml, QStringLiteral("GUID-1"), format, &error));
        EXPECT_TRUE(error.isNull()) << "no reader, no error";
        EXPECT_FALSE(map.enabled());
        // A read that did not happen must not leave its GUID behind in the map.
        EXPECT_TRUE(map.documentInformation().guid().isEmpty());
    }
    MindMap map;
    EXPECT_TRUE(map.readFromData(opml, QStringLiteral("GUID-1"), MindMapFormatOpml));
    EXPECT_EQ(map.documentInformation().guid(), QStringLiteral("GUID-1"));
    EXPECT_TRUE(map.exportDataOfFormat(ExportFormatPng).startsWith("\x89PNG"))
        << "pictures through the rendering views";
    // A number that names no export format gives a null array, not an empty file.
    EXPECT_TRUE(map.exportDataOfFormat(9).isNull());
    QuorvixError error;
    // Text is available through exportDataOfFormat only; dataOfType does not write it and says so
    // with an error.
    EXPECT_TRUE(map.dataOfType(MindMapFormatText, &error).isNull());
    EXPECT_EQ(error.code, 1);
}

TEST(OutlineFormats, HostileFilesAreRefusedWithoutAPartialMap) {
    QTemporaryDir dir;
    // The file really exists, so a parser that followed the external entities below would find
    // something to put into the map.
    const QString secret = dir.filePath(QStringLiteral("secret.txt"));
    ASSERT_TRUE(test::writeBytes(secret, "TOP SECRET"));
    QByteArray laughs = "<?xml version=\"1.0\"?><!DOCTYPE opml [<!ENTITY a \"aaaaaaaaaa\">";
    // Each of the nine entities b to j repeats the one before it five times, so &j; stands for 10
    // * 5^9 = 19,531,250 characters, far more than the document limit of 2 MiB set below.
    for (char c = 'b'; c <= 'j'; ++c)
        laughs += QByteArray("<!ENTITY ") + c + " \"" + QByteArray("&") + char(c - 1) + ";" +
                  QByteArray("&") + char(c - 1) + ";" + QByteArray("&") + char(c - 1) + ";" +
                  QByteArray("&") + char(c - 1) + ";" + QByteArray("&") + char(c - 1) + ";\">";
    // Has to be built before laughs gets its own ending: at this point laughs is just the open
    // document type, which both files share. The replacement makes the type name the root of a
    // FreeMind map.
    const QByteArray laughsInText =
        QByteArray(laughs).replace("opml", "map") +
        "]><map><node TEXT=\"a\"><richcontent TYPE=\"NOTE\"><html><body><p>&j;</p>"
        "</body></html></richcontent></node></map>";
    laughs += "]><opml><body><outline text=\"&j;\"/><outline text=\"x\"/></body></opml>";
    const QByteArray externalDoctype =
        "<?xml version=\"1.0\"?><!DOCTYPE map [<!ENTITY x SYSTEM \"file://" + secret.toUtf8() + "\">]>";
    // XML forbids references to external entities in attribute values, so the parser itself
    // refuses this one. In element text they are allowed, so the next file parses and has to be
    // refused by our own check, with another code.
    const QByteArray external = externalDoctype + "<map><node TEXT=\"a\"><node TEXT=\"&x;\"/></node></map>";
    const QByteArray externalInText = externalDoctype +
                                      "<map><node TEXT=\"a\"><richcontent TYPE=\"NODE\"><html>"
                                      "<body><p>&x;</p></body></html></richcontent></node></map>";
    // The depth alone is no reason to refuse, as another test reads 20,000 levels. These elements
    // are never closed, which makes the file a parse error.
    QByteArray deepXml = "<map>";
    for (int i = 0; i < 10000; ++i)
        deepXml += "<node TEXT=\"n\">";
    // Tabs that ask for one level more than the map's own documents nest.
    const QByteArray deepText = "top\n" + QByteArray(kMaximumTopicDepth, '\t') + "deep\n";
    // 5,000 characters in one attribute, above the 4,096 allowed below, in a file that is
    // otherwise correct.
    const QByteArray longValue =
        "<opml><body><outline text=\"" + QByteArray(5000, 'x') + "\"/></body></opml>";

    // Unlike a mere yes or no, the exact code shows that each file fails for its own reason and
    // not by chance at an earlier check.
    struct Case {
        const char *what;
        QByteArray data;
        int format;
        int code;
    };
    const QList<Case> cases = {
        {"entity expansion in an attribute", laughs, MindMapFormatOpml, XmlErrorParse},
        {"entity expansion in text", laughsInText, MindMapFormatFreeMind, XmlErrorParse},
        {"external entity in an attribute", external, MindMapFormatFreeMind, XmlErrorParse},
        {"external entity in text", externalInText, MindMapFormatFreeMind, ConversionErrorEntities},
        {"10,000 nested elements", deepXml, MindMapFormatFreeMind, XmlErrorParse},
        {"outline levels beyond the map's own", deepText, MindMapFormatText, ConversionErrorTooDeep},
        // A FreeMind file that names no encoding and is no UTF-8 is read as Latin-1; one that says
        // it is UTF-8 is held to it.
        {"invalid UTF-8", "<?xml version=\"1.0\" encoding=\"UTF-8\"?><map><node TEXT=\"caf\xc3\x28\"/></map>",
         MindMapFormatFreeMind, XmlErrorParse},
        {"invalid UTF-8 in OPML", "<opml><body><outline text=\"caf\xc3\x28\"/></body></opml>",
         MindMapFormatOpml, XmlErrorParse},
        {"an attribute beyond the limit", longValue, MindMapFormatOpml, ConversionErrorValueTooLong},
        {"a file beyond the limit", "<opml><body>" + QByteArray(3000, ' ') + "</body></opml>",
         MindMapFormatOpml, ConversionErrorTooLarge},
        {"a line beyond the limit", "a\n\t" + QByteArray(5000, 'x'), MindMapFormatText,
         ConversionErrorValueTooLong},
    };
    ConversionLimits limits;
    limits.maximumDocumentSize = 2048 * 1024;
    limits.maximumValueLength = 4096;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // A copy, so that the lower size limit of one case does not carry over to the next ones.
        ConversionLimits these = limits;
        // 3,000 blanks are more than 2,048 bytes, while other files in the table are larger than
        // that and would fail on their size instead of their content.
        if (c.code == ConversionErrorTooLarge)
            these.maximumDocumentSize = 2048;
        test::ScopedConversionLimits scoped(these);
        MindMap map;
        QuorvixError error;
        EXPECT_FALSE(readInto(map, c.data, c.format, &error));
        EXPECT_EQ(error.code, c.code) << error.failureReason.toStdString();
        EXPECT_FALSE(error.description.isEmpty());
        EXPECT_TRUE(map.nodes().isEmpty());
        EXPECT_FALSE(map.enabled());
    }
}

TEST(OutlineFormats, ImportersStartOnlyOnAnEmptyMapWithAFileWithinTheSizeLimit) {
    // These call the importers directly, without the dispatch of the map, so it is their own
    // checks that are tested here.
    const auto text = [](MindMap *map, const QByteArray &data, QuorvixError *error) {
        return PlainTextImporter(map).importMindMapFromData(data, error);
    };
    const auto opml = [](MindMap *map, const QByteArray &data, QuorvixError *error) {
        return OpmlMindMapImporter(map).importMindMapFromData(data, error);
    };
    const struct {
        const char *what;
        // Gives both importers one signature, so a single loop can run the same steps on them.
        std::function<bool(MindMap *, const QByteArray &, QuorvixError *)> import;
        QByteArray file;
    } importers[] = {
        {"text", text, "root\n\tchild\n"},
        {"OPML", opml,
         "<opml><body><outline text=\"root\"><outline text=\"child\"/></outline></body></opml>"},
    };
    for (const auto &importer : importers) {
        SCOPED_TRACE(importer.what);
        MindMap map;
        QuorvixError error;
        EXPECT_FALSE(importer.import(nullptr, importer.file, &error));
        // Neither a missing map nor empty data may start an import. Both return false and leave
        // the error untouched.
        EXPECT_FALSE(importer.import(&map, QByteArray(), &error));
        EXPECT_TRUE(error.isNull()) << "nothing to import is no error";

        ConversionLimits limits;
        // One byte below the size of the file, the tightest limit that has to refuse it.
        limits.maximumDocumentSize = importer.file.size() - 1;
        {
            // The lowered limit applies within this block only; the import after it needs the
            // usual one to succeed.
            test::ScopedConversionLimits scoped(limits);
            EXPECT_FALSE(importer.import(&map, importer.file, &error));
            EXPECT_EQ(error.code, ConversionErrorTooLarge);
            EXPECT_TRUE(map.nodes().isEmpty());
        }
        // Imports into the map that was refused just before, which shows that the refusal left it
        // empty and usable. A null error pointer is accepted.
        ASSERT_TRUE(importer.import(&map, importer.file, nullptr));
        EXPECT_EQ(map.nodes().size(), 2);

        // A new error, because the old one still holds the code of the size check. The second
        // import is refused because the map now has two topics, and these stay as they are.
        QuorvixError again;
        EXPECT_FALSE(importer.import(&map, importer.file, &again));
        EXPECT_EQ(again.code, ConversionErrorMapNotEmpty);
        EXPECT_FALSE(again.description.isEmpty());
        EXPECT_EQ(map.nodes().size(), 2);
    }
}

TEST(OutlineFormats, ImportsStopAtTheTopicLimit) {
    // Pins the default; the test itself works with a much smaller limit to keep the files short.
    EXPECT_EQ(ConversionLimits().maximumTopics, 500000);
    // Files of `count` topics in each format: a central theme and its children.
    const auto opml = [](int count) {
        // The root counts as one of the topics, so the loop starts at 1: a count of 50 gives the
        // root and 49 children.
        QByteArray xml = "<opml version=\"1.0\"><body><outline text=\"root\">";
        for (int i = 1; i < count; ++i)
            xml += "<outline text=\"t" + QByteArray::number(i) + "\"/>";
        return xml + "</outline></body></opml>";
    };
    const auto freemind = [](int count) {
        QByteArray xml = "<map version=\"0.9.0\"><node TEXT=\"root\">";
        for (int i = 1; i < count; ++i)
            xml += "<node TEXT=\"t" + QByteArray::number(i) + "\"/>";
        return xml + "</node></map>";
    };
    const auto text = [](int count) {
        // The children are indented, so the list is not flat and the import adds no central theme,
        // which would make one topic more than asked for.
        QByteArray lines = "root\n";
        for (int i = 1; i < count; ++i)
            lines += "\tt" + QByteArray::number(i) + "\n";
        return lines;
    };
    const auto older = [](int count) {
        // This one has no root: all topics stand at the top level, so the loop starts at 0.
        QByteArray xml = "<plist version=\"1.0\"><dict><key>nodes</key><array>";
        for (int i = 0; i < count; ++i)
            xml +=
                "<dict><key>name</key><string>t</string><key>location</key><dict><key>X</key><real>1</real>"
                "<key>Y</key><real>1</real></dict></dict>";
        return xml + "</array></dict></plist>";
    };
    const struct {
        const char *what;
        std::function<QByteArray(int)> make;
        int format;
    } formats[] = {
        {"OPML", opml, MindMapFormatOpml},
        {"FreeMind", freemind, MindMapFormatFreeMind},
        {"text", text, MindMapFormatText},
        {"older format", older, MindMapFormatQvr},
    };
    ConversionLimits limits;
    limits.maximumTopics = 50;
    test::ScopedConversionLimits scoped(limits);
    for (const auto &f : formats) {
        SCOPED_TRACE(f.what);
        MindMap fits;
        // The limit itself is still allowed: 50 topics fit and the fifty-first is one too many.
        EXPECT_TRUE(readInto(fits, f.make(50), f.format));
        EXPECT_EQ(fits.nodes().size(), 50);
        MindMap beyond;
        QuorvixError error;
        EXPECT_FALSE(readInto(beyond, f.make(51), f.format, &error));
        EXPECT_EQ(error.code, ConversionErrorTooLarge);
        EXPECT_FALSE(error.description.isEmpty());
        // Topics read before the limit was reached must not stay in the map.
        EXPECT_TRUE(beyond.nodes().isEmpty());
    }
}

// A note line that is only "]" stays a line of the note: the rest of the note does not turn into
// topics, in a file or in a copy pasted as a list.
TEST(TextOutline, NoteLinesThatCloseABracketStayInTheNote) {
    // The line "]" of the note is written at the same depth as the bracket that closes the block.
    // Read literally, it would end the note early and make "done" a topic.
    MindMap map;
    buildOutlineMap(map);
    test::topicWithText(map, QStringLiteral("Leaf"))
        ->setNote(QStringLiteral("list = [\n1, 2\n]\ndone"), TextFormatPlain);
    MindMap back;
    ASSERT_TRUE(readInto(back, map.exportDataOfFormat(ExportFormatTxt), MindMapFormatText));
    QStringList expected = kPlainOutline;
    expected.last() = QStringLiteral("  Leaf [list = [/1, 2/]/done]");
    EXPECT_EQ(outlineOf(back), expected);
}

TEST(TextOutline, ACentralThemeWithoutTextKeepsItsBranch) {
    // The import skips empty lines. A theme written as one would vanish, and "Leaf" would be
    // attached to the branch before it.
    MindMap map;
    buildOutlineMap(map);
    test::topicWithText(map, QStringLiteral("Second theme"))->setText(QString(), TextFormatPlain);
    MindMap back;
    ASSERT_TRUE(readInto(back, map.exportDataOfFormat(ExportFormatTxt), MindMapFormatText));
    QStringList expected = kPlainOutline;
    // Entry 4 is "Second theme"; only its text is gone, and "Leaf" still follows one level deeper.
    expected[4] = QString();
    EXPECT_EQ(outlineOf(back), expected);
}

TEST(TextOutline, LinesThatOpenNoNoteAreEachReadOnce) {
    // 4,000 lines beginning with "[", each followed by empty lines of the same depth and no "]"
    // anywhere: scanning from each of them to the end would visit two billion lines.
    QByteArray lines = "root\n";
    // 4,000 blocks of 251 lines are about a million lines. A scan from each bracket to the end
    // would on average pass half of them, hence the two billion.
    for (int i = 0; i < 4000; ++i)
        lines += "[" + QByteArray::number(i) + "\n" + QByteArray(250, '\n');
    MindMap map;
    ASSERT_TRUE(readInto(map, lines, MindMapFormatText));
    // "root" and the 4,000 bracket lines; the empty lines give no topics.
    EXPECT_EQ(map.nodes().size(), 4001 + 1); // and the central theme of a flat list

    // Note blocks still close where a "]" follows, also after unclosed ones.
    MindMap notes;
    // "[x" and "[y" stay topics although a "]" at their depth follows further down: it closes the
    // block that opens after "b", and the note goes to "b".
    ASSERT_TRUE(readInto(notes, "a\n\t[x\n\t[y\n\t\tdeep\n\tb\n\t[\n\tnote\n\t]\n", MindMapFormatText));
    EXPECT_EQ(test::outlineOf(notes), (QStringList{"a", "  [x", "  [y", "    deep", "  b [note]"}));
}
