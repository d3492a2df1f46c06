#include "platform/xml_document.h"
#include "platform/xml_element.h"

#include "support/test_support.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTcpServer>

using namespace quorvix;

namespace {

XmlDocument parse(const QByteArray &text, QuorvixError *error = nullptr, XmlParseOptions options = {}) {
    return XmlDocument::fromData(text, error, options);
}

// xmllint judges what we write.
void expectWellFormed(const QByteArray &xml) {
    if (!test::toolAvailable(QStringLiteral("xmllint")))
        GTEST_SKIP() << "xmllint missing";
    const test::ToolResult r =
        test::runTool(QStringLiteral("xmllint"), {QStringLiteral("--noout"), QStringLiteral("-")}, xml);
    EXPECT_EQ(r.exitCode, 0) << r.err.constData() << "\n" << xml.left(2000).constData();
}

} // namespace

TEST(XmlDocument, NavigatesElementsAttributesAndText) {
    const XmlDocument doc = parse(R"(<?xml version="1.0" encoding="UTF-8"?>
<root version="3" title="a &amp; b &lt;c&gt;">
  <node id="1"><text>  Hello  </text></node>
  <!-- comment -->
  <other/>
  <node id="2">x<![CDATA[<raw>]]>y<b>z</b></node>
</root>)");
    ASSERT_FALSE(doc.isNull());
    const XmlElement root = doc.rootElement();
    EXPECT_EQ(root.name(), "root");
    EXPECT_EQ(root.attribute("title"), "a & b <c>");
    EXPECT_TRUE(root.hasAttribute("version"));
    EXPECT_FALSE(root.hasAttribute("versio"));
    EXPECT_FALSE(root.hasAttribute("version2"));
    EXPECT_TRUE(root.attribute("missing").isNull());
    EXPECT_FALSE(root.attributeView("missing").has_value());
    EXPECT_EQ(root.childElementCount(), 3);
    EXPECT_EQ(root.childElementCount("node"), 2);

    QStringList ids;
    for (XmlElement node : root.children("node"))
        ids << node.attribute("id");
    EXPECT_EQ(ids, QStringList({"1", "2"}));

    const XmlElement first = root.firstChildElement("node");
    EXPECT_EQ(first.firstChildElement("text").text(), "  Hello  ");
    EXPECT_EQ(first.parentElement(), root);
    EXPECT_TRUE(root.parentElement().isNull());
    const XmlElement second = first.nextSiblingElement("node");
    EXPECT_EQ(second.text(), "x<raw>yz");
    EXPECT_EQ(second.firstTextNodeView()->toString(), "x");
    EXPECT_TRUE(root.firstChildElement("other").firstTextNodeView() == std::nullopt);
    EXPECT_TRUE(second.nextSiblingElement("node").isNull());

    // A null handle answers nothing rather than crashing.
    const XmlElement none;
    EXPECT_TRUE(none.name().isNull());
    EXPECT_TRUE(none.firstChildElement().isNull());
    EXPECT_TRUE(none.attribute("x").isNull());
    EXPECT_EQ(none.childElements().size(), 0);
}

TEST(XmlDocument, EmptyAttributeIsPresentButEmpty) {
    const XmlDocument doc = parse("<r a=\"\"/>");
    const QString a = doc.rootElement().attribute("a");
    EXPECT_FALSE(a.isNull());
    EXPECT_TRUE(a.isEmpty());
}

TEST(XmlDocument, ParseErrorsAreReported) {
    const struct {
        const char *name;
        QByteArray text;
    } cases[] = {
        {"empty", ""},
        {"blank", "   "},
        {"unclosed", "<a><b></a>"},
        {"two roots", "<a/><b/>"},
        {"text only", "hello"},
        {"bad attribute", "<a x=1/>"},
        {"undefined entity", "<a>&nope;</a>"},
        {"truncated", "<?xml version=\"1.0\"?><map><node"},
        {"nul byte", QByteArray("<a>\0</a>", 8)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QuorvixError error;
        const XmlDocument doc = parse(c.text, &error);
        EXPECT_TRUE(doc.isNull());
        EXPECT_EQ(error.domain, QuorvixErrorDomain);
        EXPECT_EQ(error.code, XmlErrorParse);
        EXPECT_FALSE(error.description.isEmpty());
        EXPECT_FALSE(error.failureReason.isEmpty());
    }
    QuorvixError error;
    parse("<a>\n<b>\n</a>", &error);
    EXPECT_TRUE(error.failureReason.contains("line 3")) << error.failureReason.toStdString();
}

TEST(XmlDocument, AcceptsByteOrderMarkAndDeclaredEncoding) {
    EXPECT_EQ(parse("\xEF\xBB\xBF<a>\xC3\xA4</a>").rootElement().text(), QString::fromUtf8("\xC3\xA4"));
    EXPECT_EQ(parse("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a>\xE4</a>").rootElement().text(),
              QString::fromUtf8("\xC3\xA4"));
}

// --- Hostile input -----------------------------------------------------------------------------

TEST(XmlHostile, BillionLaughsIsRejectedQuickly) {
    QByteArray text = "<?xml version=\"1.0\"?>\n<!DOCTYPE lolz [\n <!ENTITY lol \"lol\">\n";
    for (int i = 1; i <= 9; ++i) {
        text += " <!ENTITY lol" + QByteArray::number(i) + " \"";
        for (int k = 0; k < 10; ++k)
            text += "&lol" + (i > 1 ? QByteArray::number(i - 1) : QByteArray()) + ";";
        text += "\">\n";
    }
    text += "]>\n<lolz a=\"&lol9;\">&lol9;</lolz>";
    QElapsedTimer timer;
    timer.start();
    QuorvixError error;
    const XmlDocument doc = parse(text, &error);
    if (!doc.isNull()) { // if it were accepted, reading it must not expand anything
        EXPECT_LT(doc.rootElement().text().size(), 1000);
        EXPECT_LT(doc.rootElement().attribute("a").size(), 1000);
    }
    EXPECT_LT(timer.elapsed(), 2000);
}

TEST(XmlHostile, QuadraticBlowupIsNotExpanded) {
    const QByteArray big(100000, 'x');
    QByteArray text = "<!DOCTYPE r [<!ENTITY e \"" + big + "\">]><r a=\"";
    QByteArray refs;
    for (int i = 0; i < 20000; ++i)
        refs += "&e;";
    text += refs + "\">" + refs + "</r>";
    QElapsedTimer timer;
    timer.start();
    const XmlDocument doc = parse(text);
    if (!doc.isNull()) {
        EXPECT_LT(doc.rootElement().text().size(), 1000);
        EXPECT_LT(doc.rootElement().attribute("a").size(), 1000);
    }
    EXPECT_LT(timer.elapsed(), 5000);
}

TEST(XmlHostile, ExternalEntitiesAndDtdsAreNeverFetched) {
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
    const QByteArray url = "http://127.0.0.1:" + QByteArray::number(server.serverPort());
    const QByteArray cases[] = {
        "<!DOCTYPE r SYSTEM \"" + url + "/evil.dtd\"><r>&ext;</r>",
        "<!DOCTYPE r [<!ENTITY ext SYSTEM \"" + url + "/entity\">]><r>&ext;</r>",
        "<!DOCTYPE r [<!ENTITY % p SYSTEM \"" + url + "/p.dtd\"> %p;]><r/>",
        "<!DOCTYPE r [<!ENTITY ext SYSTEM \"file:///etc/passwd\">]><r a=\"&ext;\">&ext;</r>",
        "<!DOCTYPE r [<!ENTITY % p SYSTEM \"file:///etc/passwd\"> %p;]><r/>",
        "<?xml-stylesheet href=\"" + url +
            "/s.xsl\"?><r xmlns:xi=\"http://www.w3.org/2001/XInclude\">"
            "<xi:include href=\"" +
            url + "/inc.xml\"/><xi:include href=\"file:///etc/passwd\" parse=\"text\"/></r>",
    };
    for (const QByteArray &text : cases) {
        SCOPED_TRACE(text.constData());
        const XmlDocument doc = parse(text);
        if (!doc.isNull()) {
            EXPECT_FALSE(doc.rootElement().text().contains("root:"));
            EXPECT_FALSE(doc.rootElement().attribute("a").contains("root:"));
            EXPECT_FALSE(doc.toData().contains("root:"));
        }
        QCoreApplication::processEvents();
        EXPECT_FALSE(server.hasPendingConnections());
    }
}

TEST(XmlHostile, HugeDepthFailsCleanly) {
    const int depth = 100000;
    QByteArray text;
    text.reserve(depth * 8);
    for (int i = 0; i < depth; ++i)
        text += "<a>";
    for (int i = 0; i < depth; ++i)
        text += "</a>";
    QuorvixError error;
    EXPECT_TRUE(parse(text, &error).isNull());
    EXPECT_EQ(error.code, XmlErrorParse);

    // Unclosed depth, and a deep tree we build ourselves, must not crash either.
    EXPECT_TRUE(parse(QByteArray(depth * 3, '<')).isNull());
    XmlDocument built("a");
    XmlElement e = built.rootElement();
    for (int i = 0; i < 20000; ++i)
        e = e.addChild("a");
    e.addText(u"deep");
    EXPECT_EQ(built.rootElement().text(), "deep");
    EXPECT_FALSE(built.toData().isEmpty());
}

TEST(XmlHostile, ManyAttributesAndLongNames) {
    QByteArray text = "<r";
    for (int i = 0; i < 5000; ++i)
        text += " a" + QByteArray::number(i) + "=\"" + QByteArray::number(i) + "\"";
    text += "/>";
    const XmlDocument doc = parse(text);
    ASSERT_FALSE(doc.isNull());
    EXPECT_EQ(doc.rootElement().attribute("a4999"), "4999");
    EXPECT_TRUE(parse("<r a=\"1\" a=\"2\"/>").isNull()); // duplicate attribute
}

// libxml2 checks a start tag's attributes for duplicates pairwise: a tag with
// an absurd number of them is refused before parsing. Signs inside values,
// comments and character data do not count.
TEST(XmlHostile, StartTagsWithAbsurdlyManyAttributesAreRefused) {
    auto tag = [](int count) {
        QByteArray text = "<r";
        for (int i = 0; i < count; ++i)
            text += " a" + QByteArray::number(i) + "='v'";
        return text + "/>";
    };
    QuorvixError error;
    EXPECT_TRUE(parse("<root>" + tag(kMaximumXmlAttributesPerElement + 1) + "</root>", &error).isNull());
    EXPECT_EQ(error.code, XmlErrorParse);
    EXPECT_FALSE(parse(tag(kMaximumXmlAttributesPerElement)).isNull());

    QByteArray busy = "<?xml version=\"1.0\"?><!-- " + QByteArray(30000, '=') + " --><r a=\"" +
                      QByteArray(30000, '=') + ">\" b='x=y'><![CDATA[" + QByteArray(30000, '=') + "]]><?pi " +
                      QByteArray(30000, '=') + "?><c d=\"=\"/></r>";
    const XmlDocument doc = parse(busy);
    ASSERT_FALSE(doc.isNull());
    EXPECT_EQ(doc.rootElement().attribute("b"), "x=y");
}

// --- Building and writing ----------------------------------------------------------------------

TEST(XmlWrite, BuildsAndSerialisesWithOptions) {
    XmlDocument doc("map");
    XmlElement root = doc.rootElement();
    root.setAttribute("title", u"Tom & \"Jerry\" <3 'x'\nsecond line\ttab");
    root.setAttribute("unicode", QString::fromUtf8("\xC3\xA4\xE2\x82\xAC\xF0\x9F\x98\x80"));
    XmlElement node = root.addChild("node", u"a < b && c > d ]]>");
    node.setAttribute("id", u"1");
    node.addCData(u"one ]]> two");
    node.addComment(u"no -- double dash-");
    root.addChild("empty");

    const QByteArray plain = doc.toData();
    EXPECT_TRUE(plain.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<map"));
    expectWellFormed(plain);

    const XmlDocument back = XmlDocument::fromData(plain);
    ASSERT_FALSE(back.isNull());
    EXPECT_EQ(back.rootElement().attribute("title"), root.attribute("title"));
    EXPECT_EQ(back.rootElement().attribute("unicode"),
              QString::fromUtf8("\xC3\xA4\xE2\x82\xAC\xF0\x9F\x98\x80"));
    EXPECT_EQ(back.rootElement().firstChildElement("node").text(), "a < b && c > d ]]>one ]]> two");

    XmlWriteOptions options;
    options.declaration = false;
    options.indent = false;
    options.byteOrderMark = true;
    const QByteArray compact = doc.toData(options);
    EXPECT_TRUE(compact.startsWith("\xEF\xBB\xBF<map ")) << compact.constData();
    EXPECT_FALSE(compact.contains("\n  <node"));
    expectWellFormed(compact);

    options = {};
    options.indentString = "\t";
    const QByteArray tabs = doc.toData(options);
    EXPECT_TRUE(tabs.contains("\n\t<node")) << tabs.constData();
    EXPECT_TRUE(doc.toData().contains("\n  <node")); // the default indent is restored

    doc.setDocumentType("map", "-//Quorvix//Map 1.0//EN", "map.dtd");
    const QByteArray typed = doc.toData();
    EXPECT_TRUE(typed.contains("<!DOCTYPE map PUBLIC \"-//Quorvix//Map 1.0//EN\" \"map.dtd\">"))
        << typed.constData();
    EXPECT_LT(typed.indexOf("<!DOCTYPE"), typed.indexOf("<map"));
    doc.setDocumentType("map");
    EXPECT_EQ(doc.toData().count("<!DOCTYPE"), 1);
    expectWellFormed(doc.toData());
}

TEST(XmlWrite, CharactersXmlCannotCarryAreDropped) {
    XmlDocument doc("r");
    QString hostile = QStringLiteral("a");
    for (char16_t c : {u'\x01', u'\x08', u'\x0B', u'\x0C', u'\x1F', u'\xFFFE', u'\xFFFF'})
        hostile += QChar(c);
    hostile += QChar(0xD800); // lone surrogate
    hostile += QStringLiteral("b\t\r\nc");
    doc.rootElement().setAttribute("v", hostile);
    doc.rootElement().addChild("t", hostile);
    const QByteArray xml = doc.toData();
    expectWellFormed(xml);
    const XmlDocument back = XmlDocument::fromData(xml);
    ASSERT_FALSE(back.isNull());
    EXPECT_EQ(back.rootElement().attribute("v"), QString::fromUtf8("a\xEF\xBF\xBD"
                                                                   "b\t\r\nc"));
}

TEST(XmlWrite, EditsElementsAndAttributes) {
    XmlDocument doc = XmlDocument::fromData("<r a=\"1\"><x/><y/><x/></r>");
    XmlElement root = doc.rootElement();
    root.setAttribute("a", u"2");
    EXPECT_EQ(root.attributeCount(), 1);
    EXPECT_EQ(root.attribute("a"), "2");
    EXPECT_TRUE(root.removeAttribute("a"));
    EXPECT_FALSE(root.removeAttribute("a"));
    root.firstChildElement("y").remove();
    EXPECT_EQ(root.childElementCount(), 2);
    root.firstChildElement("x").setText(u"t&t");
    EXPECT_EQ(root.firstChildElement("x").text(), "t&t");

    XmlDocument other("o");
    other.rootElement().addChild("k").setAttribute("v", u"copied");
    const XmlElement copy = root.addCopyOf(other.rootElement().firstChildElement("k"));
    other = XmlDocument(); // the copy belongs to doc alone
    EXPECT_EQ(copy.attribute("v"), "copied");
    EXPECT_EQ(root.childElements().last().name(), "k");
    EXPECT_EQ(QByteArray(root.firstChildElement("x").toXml()), "<x>t&amp;t</x>");
    const QList<XmlAttribute> attrs = copy.attributes();
    ASSERT_EQ(attrs.size(), 1);
    EXPECT_EQ(attrs[0].name, "v");
    expectWellFormed(doc.toData());
}

TEST(XmlWrite, DropBlankTextOption) {
    const QByteArray text = "<r>\n  <a> </a>\n  <b/>\n</r>";
    const XmlDocument kept = XmlDocument::fromData(text);
    XmlParseOptions options;
    options.dropBlankText = true;
    const XmlDocument dropped = XmlDocument::fromData(text, nullptr, options);
    EXPECT_TRUE(kept.rootElement().firstTextNodeView().has_value());
    EXPECT_FALSE(dropped.rootElement().firstTextNodeView().has_value());
    EXPECT_EQ(dropped.rootElement().firstChildElement("a").text(), " "); // content of a leaf is kept
}

// --- XPath and namespaces ----------------------------------------------------------------------

TEST(XmlXPath, EvaluatesWithNamespaces) {
    const XmlDocument doc = XmlDocument::fromData(R"(<?xml version="1.0"?>
<D:multistatus xmlns:D="DAV:">
  <D:response><D:href>/maps/a.qvrx</D:href><D:propstat><D:prop><D:getcontentlength>12</D:getcontentlength></D:prop></D:propstat></D:response>
  <D:response><D:href>/maps/b.qvrx</D:href></D:response>
</D:multistatus>)");
    ASSERT_FALSE(doc.isNull());
    const QList<QPair<QByteArray, QByteArray>> ns = {{"d", "DAV:"}};
    const XmlXPathResult hrefs = doc.evaluateXPath("//d:response/d:href", ns);
    EXPECT_EQ(hrefs.type, XmlXPathResult::NodeSet);
    EXPECT_EQ(hrefs.strings, QStringList({"/maps/a.qvrx", "/maps/b.qvrx"}));
    EXPECT_EQ(hrefs.nodes.first().name(), "D:href");
    EXPECT_EQ(hrefs.nodes.first().localName(), "href");
    EXPECT_EQ(hrefs.nodes.first().namespaceUri(), "DAV:");
    EXPECT_TRUE(hrefs.nodes.first().hasName("D:href"));
    EXPECT_FALSE(hrefs.nodes.first().hasName("href"));
    EXPECT_EQ(doc.evaluateXPath("count(//d:response)", ns).number, 2);
    EXPECT_EQ(doc.evaluateXPath("string(//d:getcontentlength)", ns).string, "12");
    EXPECT_TRUE(doc.evaluateXPath("boolean(//d:href)", ns).boolean);
    const XmlElement second = doc.selectElements("//d:response", ns).last();
    EXPECT_EQ(doc.selectElements("d:href", ns, second).first().text(), "/maps/b.qvrx");

    QuorvixError error;
    EXPECT_EQ(doc.evaluateXPath("//d:[", ns, {}, &error).type, XmlXPathResult::Invalid);
    EXPECT_EQ(error.code, XmlErrorXPath);
    EXPECT_TRUE(doc.selectElements("//x:y", ns, {}, &error).isEmpty()); // unbound prefix
}

TEST(XmlXPath, BuildsNamespacedDocuments) {
    XmlDocument doc("D:propfind");
    XmlElement root = doc.rootElement();
    root.declareNamespace("D", "DAV:");
    // The root was made before its prefix was bound: it moves into the namespace.
    root.addChild("D:prop").addChild("D:getetag");
    EXPECT_EQ(root.namespaceUri(), "DAV:");
    EXPECT_EQ(root.name(), "D:propfind");
    EXPECT_EQ(root.namespaceUri(), "DAV:");
    EXPECT_EQ(root.name(), "D:propfind");
    const QByteArray xml = doc.toData();
    expectWellFormed(xml);
    const XmlDocument back = XmlDocument::fromData(xml);
    EXPECT_EQ(back.selectElements("//d:getetag", {{"d", "DAV:"}}).size(), 1) << xml.constData();
}

// A new element joins the namespace in scope where it is added, however the namespace came into
// the document: read with it, declared after elements were added, or copied in from another one.
TEST(XmlXPath, NewElementsJoinTheNamespaceInScope) {
    const XmlDocument read = XmlDocument::fromData("<a xmlns=\"urn:d\" xmlns:p=\"urn:p\"><b><c/></b></a>");
    XmlElement c = read.rootElement().firstChildElement().firstChildElement();
    EXPECT_EQ(c.addChild("x").namespaceUri(), "urn:d");
    const XmlElement prefixed = c.addChild("p:y");
    EXPECT_EQ(prefixed.namespaceUri(), "urn:p");
    EXPECT_EQ(prefixed.name(), "p:y");

    XmlDocument built("root");
    XmlElement deep = built.rootElement();
    for (int i = 0; i < 5; ++i)
        deep = deep.addChild("level");
    EXPECT_TRUE(deep.addChild("plain").namespaceUri().isEmpty());
    deep.declareNamespace({}, "urn:late");
    EXPECT_EQ(deep.addChild("late").namespaceUri(), "urn:late");
    EXPECT_TRUE(deep.parentElement().addChild("above").namespaceUri().isEmpty());

    XmlDocument plain("root");
    XmlElement top = plain.rootElement();
    EXPECT_TRUE(top.addChild("first").namespaceUri().isEmpty());
    const XmlDocument source = XmlDocument::fromData("<q:a xmlns:q=\"urn:q\"/>");
    XmlElement copy = top.addCopyOf(source.rootElement());
    EXPECT_EQ(copy.addChild("q:inside").namespaceUri(), "urn:q");
    EXPECT_TRUE(top.addChild("q:outside").namespaceUri().isEmpty());
}

// Reading without a tree (scan) and streamed accepts and refuses exactly what fromData() does, with
// the same caps, and gives the same tree where nothing is released.
TEST(XmlStreamed, ScanAndStreamedReadingAgreeWithTheTreeParser) {
    QByteArray laughs = "<!DOCTYPE l [<!ENTITY l0 \"lol\">";
    for (int i = 1; i <= 9; ++i)
        laughs += "<!ENTITY l" + QByteArray::number(i) + " \"" +
                  QByteArray("&l" + QByteArray::number(i - 1) + ";").repeated(10) + "\">";
    laughs += "]><a b=\"&l9;\">&l9;</a>";
    QByteArray manyAttributes = "<a";
    for (int i = 0; i <= kMaximumXmlAttributesPerElement; ++i)
        manyAttributes += " a" + QByteArray::number(i) + "=\"\"";
    manyAttributes += "/>";
    const QList<QByteArray> documents = {
        "<a x=\"1\"><b y=\"&amp;2\">text &lt; more<c/>tail</b>  <d><e/></d><!-- c --><?pi x?></a>",
        "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a t=\"\xe9\">\xe9</a>",
        "<!DOCTYPE a [<!ATTLIST b d CDATA \"defaulted\">]><a><b/><p:b xmlns:p=\"urn:p\" p:q=\"1\"/></a>",
        "<!DOCTYPE a [<!ENTITY e SYSTEM \"file:///etc/passwd\">]><a v=\"x&e;y\">&e;</a>",
        laughs,
        QByteArray("<a>").repeated(100000) + QByteArray("</a>").repeated(100000),
        manyAttributes,
        "<a><b></a>",
        "<a/><b/>",
        "",
        "just text",
    };
    for (const QByteArray &data : documents) {
        SCOPED_TRACE(data.left(60).toStdString());
        QuorvixError treeError, scanError, streamedError;
        const XmlDocument tree = XmlDocument::fromData(data, &treeError);
        QStringList scanned;
        const bool scanOk = XmlDocument::scan(
            data,
            [&](const XmlStartTag &tag) {
                scanned.append(QString::number(tag.depth()) +
                               QString::fromUtf8(tag.attribute("d").value_or("-")));
            },
            &scanError);
        const XmlDocument streamed = XmlDocument::fromDataStreamed(
            data, [](XmlElement, int) { return false; }, &streamedError);
        EXPECT_EQ(scanOk, !tree.isNull());
        EXPECT_EQ(streamed.isNull(), tree.isNull());
        EXPECT_EQ(scanError.code, treeError.code);
        EXPECT_EQ(streamedError.code, treeError.code);
        if (!tree.isNull())
            EXPECT_EQ(streamed.toData(), tree.toData());
        // The streamed parse fed a few bytes at a time gives the same, or fails as it does.
        XmlStreamedParser inParts(data, [](XmlElement, int) { return false; });
        while (!inParts.parseSome(5)) {
        }
        const XmlDocument fed = inParts.takeDocument();
        EXPECT_EQ(inParts.succeeded(), !tree.isNull());
        EXPECT_EQ(fed.isNull(), tree.isNull());
        if (!tree.isNull())
            EXPECT_EQ(fed.toData(), tree.toData());
    }

    // Attribute values as the parser gives them (an ampersand stays a reference); defaults from the document
    // type are not added.
    QList<QPair<QByteArray, QByteArray>> values;
    ASSERT_TRUE(XmlDocument::scan(documents.at(0) + "", [&](const XmlStartTag &tag) {
        for (const char *name : {"x", "y"})
            if (auto value = tag.attribute(name))
                values.append({name, value->toByteArray()});
    }));
    EXPECT_EQ(values, (QList<QPair<QByteArray, QByteArray>>{{"x", "1"}, {"y", "&#38;2"}}));
    QStringList names;
    ASSERT_TRUE(XmlDocument::scan(documents.at(2), [&](const XmlStartTag &tag) {
        names.append(QString::number(tag.depth()) +
                     (tag.hasName("b")     ? "b"
                      : tag.hasName("p:b") ? "p:b"
                                           : "?") +
                     (tag.attribute("d") ? "d" : "") + (tag.attribute("p:q") ? "q" : ""));
    }));
    EXPECT_EQ(names, QStringList({"0?", "1b", "1p:bq"}));

    // Released elements are emptied when their end tag is read; the rest stays.
    QStringList seen;
    const XmlDocument partial = XmlDocument::fromDataStreamed(documents.at(0), [&](XmlElement element,
                                                                                   int depth) {
        seen.append(element.name() + QString::number(depth) + QString::number(element.childElementCount()));
        return element.hasName("b");
    });
    EXPECT_EQ(seen, QStringList({"c2"
                                 "0",
                                 "b1"
                                 "1",
                                 "e2"
                                 "0",
                                 "d1"
                                 "1",
                                 "a0"
                                 "2"}));
    EXPECT_EQ(partial.toData(XmlWriteOptions{false, "UTF-8", false}),
              "<a x=\"1\"><b/>  <d><e/></d><!-- c --><?pi x?></a>\n");
}

// Elements emptied as they are read give their attributes to the next ones: every element still reads
// exactly the attributes the tree parser gives it, whatever lengths the values before it had.
TEST(XmlStreamed, EmptiedElementsLeaveNoValueBehind) {
    QByteArray data = "<?xml version=\"1.0\"?>\n<!DOCTYPE list>\n<list>";
    const QList<QByteArray> values = {"1", "a value longer than sixteen bytes", "", "x&amp;y", "&#233;t&#233;",
                                      "fifteen bytes.!", "sixteen bytes..!", "2"};
    for (int i = 0; i < 40; ++i) {
        data += "<item id=\"" + QByteArray::number(i) + "\"";
        for (int a = 0; a < i % 5; ++a)
            data += " v" + QByteArray::number(a) + "=\"" + values.at((i + a) % values.size()) + "\"";
        data += i % 3 ? "/>" : "><sub w=\"" + values.at(i % values.size()) + "\"/></item>";
    }
    data += "</list>";
    auto describe = [](const XmlElement &element) {
        QStringList parts{element.name()};
        for (const XmlAttribute &attribute : element.attributes())
            parts.append(attribute.name + "=" + attribute.value);
        for (XmlElement child = element.firstChildElement(); !child.isNull(); child = child.nextSiblingElement())
            for (const XmlAttribute &attribute : child.attributes())
                parts.append(child.name() + "." + attribute.name + "=" + attribute.value);
        return parts.join(u' ');
    };
    const XmlDocument tree = XmlDocument::fromData(data);
    ASSERT_FALSE(tree.isNull());
    QStringList expected;
    for (XmlElement item = tree.rootElement().firstChildElement(); !item.isNull(); item = item.nextSiblingElement())
        expected.append(describe(item));
    QStringList streamed;
    const XmlDocument rest = XmlDocument::fromDataStreamed(data, [&](XmlElement element, int depth) {
        if (depth != 1)
            return false;
        streamed.append(describe(element));
        return true;
    });
    ASSERT_FALSE(rest.isNull());
    EXPECT_EQ(streamed, expected);
    EXPECT_EQ(streamed.size(), 40);
    EXPECT_TRUE(expected.at(3).contains(QString::fromUtf8("v1=\xC3\xA9t\xC3\xA9")));
}
