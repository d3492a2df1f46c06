#include <gtest/gtest.h>

#include "formats/container/qvrx_data_extractor.h"
#include "formats/document/qvrx_mind_map_reader.h"
#include "formats/document/qvrx_mind_map_writer.h"
#include "formats/document/selection_parcel.h"
#include "base/data_helpers.h"
#include "model/mind_map_format.h"
#include "platform/xml_document.h"
#include "rich_map.h"
#include "support/test_support.h"

#include <QCryptographicHash>
#include <QRegularExpression>
#include <QTemporaryDir>

using namespace quorvix;

namespace {

QByteArray write(MindMap &map) {
    return QvrxMindMapWriter::writeMindMap(&map);
}

// Reads a document into a fresh map through the map's own loading entry point.
bool load(MindMap &map, const QByteArray &data, QuorvixError *error = nullptr) {
    return map.readFromData(data, QString(), MindMapFormatXml, error);
}

QByteArray doc(const QByteArray &body,
               const QByteArray &rootAttributes = "doc-version=\"3\" generator=\"QuorvixOSXN\"") {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<quorvix-mindmaps " + rootAttributes + "><mindmap>" +
           body + "</mindmap></quorvix-mindmaps>";
}

// Reads a document through the reader itself, streamed or from the tree, inside the map's loading.
bool readWithReader(MindMap &map, const QByteArray &data, bool streamed, QuorvixError *error) {
    QvrxMindMapReader reader(&map);
    reader.setStreamingAllowed(streamed);
    map.beginLoading();
    const bool parsed = reader.parseDocument(data, error);
    if (parsed)
        reader.readParsedDocument();
    map.loadingCompleted();
    return parsed;
}

MindMapNode *nodeWithText(MindMap &map, const QString &text) {
    for (const MindMapNodePtr &node : map.nodes())
        if (node->text() == text)
            return node.get();
    return nullptr;
}

} // namespace

TEST(MapXml, RichMapRoundTripsUnchanged) {
    MindMap original;
    test::buildRichMap(original);
    const QByteArray first = write(original);
    ASSERT_TRUE(first.startsWith("\xEF\xBB\xBF<?xml"));

    MindMap loaded;
    ASSERT_TRUE(load(loaded, first));
    EXPECT_EQ(loaded.documentInformation().guid(), original.documentInformation().guid());
    EXPECT_EQ(loaded.nodes().size(), original.nodes().size());
    EXPECT_EQ(loaded.centralThemes().size(), 2);
    EXPECT_EQ(loaded.crossLinks().size(), 1);
    EXPECT_EQ(loaded.nodeGroups().size(), 1);
    EXPECT_EQ(loaded.customTitle(), QStringLiteral("A custom\\title"));
    EXPECT_EQ(loaded.autoNumberStyle(), AutoNumberInside);
    EXPECT_EQ(loaded.style()->connectionStyle(), ConnectionBaseline);
    EXPECT_EQ(loaded.mainCentralTheme()->text(), QStringLiteral("Central\ntheme \\ with break"));
    MindMapNode *a = nodeWithText(loaded, QStringLiteral("First *topic*"));
    ASSERT_TRUE(a);
    EXPECT_EQ(a->note(), QStringLiteral("Line one\nLine two"));
    EXPECT_EQ(a->progress(), 40);
    EXPECT_EQ(a->style()->fontScale(), 1.25);
    EXPECT_EQ(a->layoutMode(), LayoutStrictHorizontal);
    ASSERT_EQ(a->containedElements().size(), 2); // pictures come from "children" only, never doubled
    EXPECT_EQ(loaded.focusedElement(), a->containedElements().first().get());
    MindMapNode *b = nodeWithText(loaded, QStringLiteral("Second <topic> & \"quotes\""));
    ASSERT_TRUE(b);
    EXPECT_TRUE(b->parentRelation()->hasCustomPath());
    EXPECT_EQ(b->parentRelation()->relationPath().customOffset(), QPointF(12, -7));
    EXPECT_TRUE(loaded.crossLinks().first()->asHierarchy());

    // Everything the document carries survives: a second save is byte for byte the first.
    EXPECT_EQ(write(loaded), first);
}

TEST(MapXml, WrittenDocumentIsWellFormedWithExpectedCounts) {
    if (!test::toolAvailable("xmllint"))
        GTEST_SKIP() << "xmllint missing";
    MindMap map;
    test::buildRichMap(map);
    QTemporaryDir dir;
    const QString path = dir.filePath("map.xml");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(write(map));
    file.close();
    EXPECT_EQ(test::runTool("xmllint", {"--noout", path}).exitCode, 0);
    const struct {
        const char *xpath;
        const char *count;
    } cases[] = {
        {"count(/quorvix-mindmaps[@doc-version='3'][@generator='QuorvixOSXN']/mindmap)", "1"},
        {"count(/quorvix-mindmaps/mindmap/topics/topic)", "6"},
        {"count(//topics/topic[@parent='-1'])", "2"},
        {"count(//relations/relation)", "1"},
        {"count(//node-groups/node-group/topics/topic)", "2"},
        {"count(//topic/children/*)", "2"},
        {"count(//topic/images/image)", "1"},
        {"count(//parent-relation/children/text)", "1"},
        {"count(//meta/selection[@type='text'])", "1"},
        {"count(//meta/main-centraltheme[@id='0'])", "1"},
        {"count(//topic/hull[@visible='true'])", "1"},
        {"count(//topic/layout[@mode])", "1"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.xpath);
        const test::ToolResult result = test::runTool("xmllint", {"--xpath", c.xpath, path});
        EXPECT_EQ(result.out.trimmed(), QByteArray(c.count));
    }
    // The document type names the root and has no internal subset.
    EXPECT_TRUE(write(map).contains("<!DOCTYPE quorvix-mindmaps>"));
}

TEST(MapXml, SnapshotEqualsSavedDocumentAndEmptyMapSeed) {
    MindMap map;
    test::buildRichMap(map);
    EXPECT_EQ(QvrxMindMapWriter::captureUndoState(&map), write(map));

    const QByteArray seed = QvrxMindMapWriter::getEmptyMindMapData("0123456789ABCDEF01234567", QString());
    EXPECT_FALSE(seed.contains("theme-text"));
    MindMap fresh;
    ASSERT_TRUE(load(fresh, QvrxMindMapWriter::getEmptyMindMapData("0123456789ABCDEF01234567", "Start")));
    EXPECT_TRUE(fresh.documentInformation().isNewMap());
    EXPECT_EQ(fresh.documentInformation().defaultTheme(), "Start");
    EXPECT_TRUE(fresh.nodes().isEmpty());
    EXPECT_EQ(fresh.documentInformation().guid(), "0123456789ABCDEF01234567");
}

TEST(MapXml, ReaderRefusesWrongRootsAndBrokenDocuments) {
    const struct {
        const char *name;
        QByteArray data;
        bool parserError;
    } cases[] = {
        {"empty", QByteArray(), false},
        {"root case differs", "<Quorvix-Mindmaps doc-version=\"3\"><mindmap/></Quorvix-Mindmaps>", false},
        {"no mindmap", "<quorvix-mindmaps doc-version=\"3\"><selection/></quorvix-mindmaps>", false},
        {"not well-formed", "<quorvix-mindmaps><mindmap></quorvix-mindmaps>", true},
        {"truncated", doc("<topics><topic id=\"0\" parent=\"-1\" text=\"x\"/></topics>").left(60), true},
        {"binary", QByteArray("\x00\x01\x02PK\xff", 6), true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        MindMap map;
        QuorvixError error;
        EXPECT_FALSE(load(map, c.data, &error));
        EXPECT_FALSE(map.enabled());
        EXPECT_TRUE(map.nodes().isEmpty());
        EXPECT_EQ(map.documentInformation().guid(), "");
        // Every refusal says why: the parser's error, or that the data is no map document.
        EXPECT_EQ(error.code, c.parserError ? int(XmlErrorParse) : int(MapDocumentUnreadableError));
    }
    // A root without attributes reads as version -1, generator 0, scale 1.0.
    MindMap map;
    QvrxMindMapReader reader(&map);
    ASSERT_TRUE(reader.parseDocument("<quorvix-mindmaps><mindmap/></quorvix-mindmaps>", nullptr));
    EXPECT_EQ(reader.documentVersion(), -1);
    EXPECT_EQ(reader.generator(), 0);
    EXPECT_EQ(reader.documentScaleFactor(), 1.0);
}

// Another program's document with characters XML cannot carry in a text opens without them (a half
// of a surrogate pair shows as U+FFFD), the rest of the map as it was, and saves a document that
// reads back the same; a document that is broken besides still says why.
TEST(MapXml, CharactersXmlCannotCarryAreLeftOutAndTheMapOpens) {
    const QString replacement(QChar(0xFFFD));
    const struct {
        const char *name;
        QByteArray text;
        QString read; // null: the document stays unreadable
    } cases[] = {
        {"raw control characters", "Fo\x01ur\x1Fth\x0B", "Fourth"},
        {"control characters as references", "Fo&#1;ur&#x1f;th&#0;", "Fourth"},
        {"raw half of a surrogate pair", "Fo\xED\xA0\x80urth", "Fo" + replacement + "urth"},
        {"half of a surrogate pair as a reference", "Fo&#xDC00;urth&#55296;",
         "Fo" + replacement + "urth" + replacement},
        {"control character and a reference to nothing", "\x01&#;", QString()},
        {"control character and a reference too large", "\x01&#99999999999;", QString()},
    };
    for (const bool streamed : {true, false}) {
        for (const auto &c : cases) {
            SCOPED_TRACE(c.name);
            SCOPED_TRACE(streamed ? "streamed" : "from the tree");
            const QByteArray body =
                "<topics><topic id=\"0\" parent=\"-1\" text=\"Theme\"/><topic id=\"1\" parent=\"0\" "
                "text=\"" +
                c.text + "\"><note>" + c.text + "</note></topic></topics>";
            const QByteArray data = doc(body);
            MindMap map;
            QuorvixError error;
            const bool parsed = readWithReader(map, data, streamed, &error);
            if (c.read.isNull()) { // not well-formed for another reason too: the parser's error
                EXPECT_FALSE(parsed);
                EXPECT_EQ(error.code, int(XmlErrorParse));
                continue;
            }
            ASSERT_TRUE(parsed) << error.failureReason.toStdString();
            ASSERT_EQ(map.nodes().size(), 2);
            const MindMapNode *topic = map.nodes().at(1).get();
            EXPECT_EQ(topic->parent(), map.nodes().at(0).get());
            EXPECT_EQ(topic->text(), c.read);
            EXPECT_EQ(topic->note(), c.read);
            MindMap again;
            ASSERT_TRUE(load(again, write(map)));
            EXPECT_EQ(again.nodes().at(1)->text(), c.read);
            EXPECT_EQ(again.nodes().at(1)->note(), c.read);
        }
    }
}

// A topic may hold a whole file pasted as its text or note, past the 10 MB the XML parser takes
// in one value by default: the map saved with it opens again, streamed or from the tree, and its
// scan (titles, search, import) reads it too.
TEST(MapXml, TextsAndNotesLongerThanTenMegabytesReadBack) {
    const QString text(11 * 1000 * 1000, u'x');
    const QString note = QStringLiteral("first line\n") + QString(11 * 1000 * 1000, u'y');
    MindMap map;
    map.newMindMap(QString(), true, QStringLiteral("Theme"));
    map.setCustomTitle(QStringLiteral("Long"));
    MindMapNode *topic = map.addNode(map.centralThemes().first().get(), QPointF());
    topic->setText(text, TextFormatPlain);
    topic->setNote(note, TextFormatPlain);
    const QByteArray data = write(map);
    for (const bool streamed : {true, false}) {
        SCOPED_TRACE(streamed ? "streamed" : "from the tree");
        MindMap read;
        QuorvixError error;
        ASSERT_TRUE(readWithReader(read, data, streamed, &error)) << error.failureReason.toStdString();
        ASSERT_EQ(read.nodes().size(), 2);
        EXPECT_TRUE(read.nodes().at(1)->text() == text);
        EXPECT_TRUE(read.nodes().at(1)->note() == note);
    }
    QvrxDataExtractor scan;
    ASSERT_TRUE(scan.readFromData(data, QvrxDataExtractorOption::CollectTexts));
    EXPECT_EQ(scan.title(), QStringLiteral("Long"));
    EXPECT_TRUE(scan.fullText().contains(text));
}

TEST(MapXml, OlderGeneratorScalesPositionsAndVersionIsRecorded) {
    MindMap map;
    ASSERT_TRUE(load(map, doc("<topics><topic id=\"0\" parent=\"-1\" x=\"30\" y=\"60\" text=\"t\"/></topics>",
                              "doc-version=\"2\" generator=\"quorvixosx\"")));
    ASSERT_EQ(map.nodes().size(), 1);
    EXPECT_DOUBLE_EQ(map.nodes().first()->location().x(), 40);
    EXPECT_DOUBLE_EQ(map.nodes().first()->location().y(), 80);
    EXPECT_EQ(map.documentInformation().loadedVersion(), 2);
}

TEST(MapXml, ParentCyclesAndDuplicateIdsAreRefusedSafely) {
    // 0 ↔ 1 form a cycle, 2 is its own parent, 3 and 4 share id 3 (the first wins), and 5 hangs
    // below the duplicated id; a child listed before its parent still finds it.
    const QByteArray data =
        doc("<topics>"
            "<topic id=\"6\" parent=\"7\" text=\"early child\"/>"
            "<topic id=\"0\" parent=\"1\" text=\"a\"/>"
            "<topic id=\"1\" parent=\"0\" text=\"b\"/>"
            "<topic id=\"2\" parent=\"2\" text=\"self\"/>"
            "<topic id=\"3\" parent=\"-1\" text=\"first 3\"/>"
            "<topic id=\"3\" parent=\"-1\" text=\"second 3\"/>"
            "<topic id=\"5\" parent=\"3\" text=\"under 3\"/>"
            "<topic id=\"7\" parent=\"-1\" text=\"late parent\"/>"
            "<topic id=\"8\" parent=\"99\" text=\"orphan\"/>"
            "</topics>"
            "<relations><relation source=\"0\" target=\"1\"/><relation source=\"1\" target=\"0\"/>"
            "<relation source=\"3\" target=\"3\"/><relation source=\"3\" target=\"8\"/>"
            "<relation source=\"8\" target=\"3\"/></relations>");
    MindMap map;
    ASSERT_TRUE(load(map, data));
    EXPECT_EQ(nodeWithText(map, "a")->parent(), nodeWithText(map, "b"));
    EXPECT_EQ(nodeWithText(map, "b")->parent(), nullptr); // the closing link is refused
    EXPECT_EQ(nodeWithText(map, "self")->parent(), nullptr);
    EXPECT_EQ(nodeWithText(map, "under 3")->parent(), nodeWithText(map, "first 3"));
    EXPECT_EQ(nodeWithText(map, "early child")->parent(), nodeWithText(map, "late parent"));
    EXPECT_EQ(nodeWithText(map, "orphan")->parent(), nullptr);
    for (const MindMapNodePtr &node : map.nodes())
        EXPECT_LT(node->nodeLevel(), 3); // every chain ends
    // a–b are parent and child; 3–3 is a loop; 3–8 twice is one link.
    ASSERT_EQ(map.crossLinks().size(), 1);
    EXPECT_EQ(map.crossLinks().first()->sourceNode(), nodeWithText(map, "first 3"));
}

TEST(MapXml, GuidsOutsideTheirAlphabetAreReplaced) {
    const QByteArray data =
        doc("<meta><guid guid=\"../../etc/passwd\"/></meta>"
            "<topics><topic id=\"0\" parent=\"-1\" guid=\"a/b\" text=\"x\">"
            "<link diagramref=\"../other\" ishotlink=\"true\"/></topic>"
            "<topic id=\"1\" parent=\"0\" guid=\"goodGuid_123-abc\" text=\"y\"/></topics>");
    MindMap map;
    ASSERT_TRUE(load(map, data));
    const QString mapGuid = map.documentInformation().guid();
    EXPECT_TRUE(isValidGuidString(mapGuid));
    EXPECT_EQ(mapGuid.size(), 24);
    MindMapNode *x = nodeWithText(map, "x");
    EXPECT_TRUE(x->hasGuid());
    EXPECT_TRUE(isValidGuidString(x->storedGuid()));
    EXPECT_NE(x->storedGuid(), "a/b");
    EXPECT_EQ(x->diagramLink(), nullptr); // a link to a map GUID that cannot be one is dropped
    EXPECT_EQ(nodeWithText(map, "y")->storedGuid(), "goodGuid_123-abc");
}

// A file in which elements share a GUID (edited by hand, merged by another program) must not leave
// links, slides, the calendar's events or the selection after an undo naming several elements at
// once: the first element read keeps the GUID, every later one gets a GUID of its own.
TEST(MapXml, GuidsTakenTwiceInAFileAreGivenOnce) {
    const QString shared = QStringLiteral("sharedGuid_0123456789");
    const QByteArray data = doc(
        "<topics><topic id=\"0\" parent=\"-1\" guid=\"sharedGuid_0123456789\" text=\"first\"/>"
        "<topic id=\"1\" parent=\"0\" guid=\"sharedGuid_0123456789\" text=\"second\">"
        "<children><text guid=\"sharedGuid_0123456789\"><note>label</note></text></children></topic>"
        "<topic id=\"2\" parent=\"0\" guid=\"sharedGuid_0123456789\" text=\"third\"/>"
        "<topic id=\"3\" parent=\"0\" guid=\"otherGuid_0123456789\" text=\"fourth\"/></topics>"
        "<relations><relation guid=\"otherGuid_0123456789\" source=\"1\" target=\"2\"/></relations>");
    MindMap map;
    ASSERT_TRUE(load(map, data));
    MindMapNode *first = nodeWithText(map, "first");
    MindMapNode *second = nodeWithText(map, "second");
    ASSERT_TRUE(first && second && second->containedElements().size() == 1);
    EXPECT_EQ(first->storedGuid(), shared);
    EXPECT_EQ(nodeWithText(map, "fourth")->storedGuid(), "otherGuid_0123456789");
    ASSERT_EQ(map.crossLinks().size(), 1);
    QSet<QString> guids;
    const QList<MindMapElement *> elements = {first,
                                              second,
                                              second->containedElements().first().get(),
                                              nodeWithText(map, "third"),
                                              nodeWithText(map, "fourth"),
                                              map.crossLinks().first().get()};
    for (MindMapElement *element : elements) {
        EXPECT_TRUE(isValidGuidString(element->storedGuid()));
        guids.insert(element->storedGuid());
    }
    EXPECT_EQ(guids.size(), elements.size());
    EXPECT_EQ(map.elementWithGuid(shared), first);

    // The GUIDs given are the map's from then on: saved and read again, they stay.
    MindMap again;
    ASSERT_TRUE(load(again, write(map)));
    EXPECT_EQ(nodeWithText(again, "second")->storedGuid(), second->storedGuid());
    EXPECT_EQ(nodeWithText(again, "first")->storedGuid(), shared);
}

TEST(MapXml, EntityDeclarationsAreNeitherExpandedNorFetched) {
    const QByteArray data =
        "<?xml version=\"1.0\"?>\n"
        "<!DOCTYPE quorvix-mindmaps [\n"
        "<!ENTITY lol \"lol\">\n"
        "<!ENTITY lol2 \"&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;\">\n"
        "<!ENTITY lol3 \"&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;\">\n"
        "<!ENTITY secret SYSTEM \"file:///etc/hostname\">\n"
        "]>\n"
        "<quorvix-mindmaps doc-version=\"3\"><mindmap><topics>"
        "<topic id=\"0\" parent=\"-1\" text=\"a&lol3;b\"><note>&secret;</note></topic>"
        "</topics></mindmap></quorvix-mindmaps>";
    MindMap map;
    if (load(map, data)) {
        ASSERT_EQ(map.nodes().size(), 1);
        EXPECT_LT(map.nodes().first()->text().size(), 10);
        EXPECT_TRUE(map.nodes().first()->note().isEmpty());
    } else {
        EXPECT_FALSE(map.enabled());
    }
}

TEST(MapXml, StyleElementsAreSparse) {
    MindMap map;
    map.newMindMap(QString(), true);
    MindMapNode *theme = map.centralThemes().first().get();
    theme->style()->setPropCustomized(NodeStyle::FillColorBit, true);
    theme->style()->setFillColor(Color::fromRgb255(1, 2, 3));
    XmlDocument doc("root");
    QvrxMindMapWriter::writeNodeStyle(theme->style(), doc.rootElement(), "style");
    const XmlElement style = doc.rootElement().firstChildElement("style");
    ASSERT_FALSE(style.isNull());
    EXPECT_EQ(style.attributeCount(), 0);
    EXPECT_EQ(style.childElementCount(), 1);
    EXPECT_FALSE(style.firstChildElement("fillcolor").isNull());

    NodeStyle copy;
    EXPECT_TRUE(QvrxMindMapReader::readNodeStyle(&copy, doc.rootElement(), "style"));
    EXPECT_EQ(copy.customizedProps(), CustomizedProps(NodeStyle::FillColorBit));

    // Non-numbers and non-positive widths.
    XmlDocument odd = XmlDocument::fromData(
        "<s borderwidth=\"wide\" line-width=\"-2\"><font bold=\"true\" scale=\"1.25\"/></s>");
    NodeStyle node;
    QvrxMindMapReader::readNodeStyleFromElement(&node, odd.rootElement());
    EXPECT_TRUE(node.isPropCustomized(NodeStyle::BorderWidthBit));
    EXPECT_EQ(node.borderWidth(), 1.0);
    EXPECT_EQ(node.fontStyle(), 1);
    EXPECT_EQ(node.fontScale(), 1.25);
    RelationStyle relation;
    QvrxMindMapReader::readRelationStyleFromElement(&relation, odd.rootElement());
    EXPECT_FALSE(relation.isPropCustomized(RelationStyle::LineWidthBit));

    // natural-paths alone.
    XmlDocument natural = XmlDocument::fromData("<s><mindmap natural-paths=\"false\"/></s>");
    MindMapStyle mapStyle;
    QvrxMindMapReader::readMapStyleAttributes(natural.rootElement(), &mapStyle);
    EXPECT_TRUE(mapStyle.isPropCustomized(MindMapStyleBase::ConnectionStyleBit));
    EXPECT_EQ(mapStyle.connectionStyle(), ConnectionCentered);

    // A default group style writes only its colours and padding.
    NodeGroupStyle groupStyle;
    XmlDocument group("g");
    QvrxMindMapWriter::writeNodeGroupStyle(&groupStyle, group.rootElement());
    EXPECT_EQ(group.rootElement().attributeCount(), 1);
    EXPECT_EQ(group.rootElement().childElementCount(), 2);
}

// Every attribute of a node style and of a relation style, written in its place and read back.
TEST(MapXml, NodeAndRelationStyleAttributesGoThereAndBack) {
    NodeStyle node;
    node.setStrokeColor(Color::fromRgb255(10, 20, 30));
    node.setBorderStyle(BorderDiamond);
    node.setBorderWidth(2.5);
    node.setStrokeStyle(StrokeDashM);
    node.setMinWidth(40);
    node.setMinHeight(12.5);
    node.setCustomizedProps(NodeStyle::StrokeColorBit | NodeStyle::BorderStyleBit | NodeStyle::BorderWidthBit |
                            NodeStyle::StrokeStyleBit | NodeStyle::MinWidthBit | NodeStyle::MinHeightBit);
    RelationStyle relation;
    relation.setLineStyle(PenSolidThin);
    relation.setLineWidth(3);
    relation.setRelationPathStyle(PathOrtho);
    relation.setSourceArrowStyle(ArrowOpen);
    relation.setTargetArrowStyle(ArrowFilled);
    relation.setColor(Color::fromRgb255(200, 100, 0));
    relation.setCustomizedProps(RelationStyle::LineStyleBit | RelationStyle::LineWidthBit |
                                RelationStyle::PathStyleBit | RelationStyle::SourceArrowBit |
                                RelationStyle::TargetArrowBit | RelationStyle::ColorBit);

    XmlDocument doc("root");
    QvrxMindMapWriter::writeNodeStyle(&node, doc.rootElement(), "topic-style");
    QvrxMindMapWriter::writeRelationStyle(&relation, doc.rootElement(), "relation-style");
    const QByteArray written = doc.toData();
    for (const char *part :
         {"<topic-style borderstyle=\"qbsDiamond\" borderwidth=\"2.50\" strokestyle=\"dash-m\" min-width=\"40.00\" "
          "min-height=\"12.50\">",
          "<strokecolor r=\"10\" g=\"20\" b=\"30\"/>",
          "<relation-style line-style=\"penSolidThin\" line-width=\"3.00\" path-style=\"ortho\" "
          "source-arrow=\"openArrow\" target-arrow=\"filledArrow\">",
          "<color r=\"200\" g=\"100\" b=\"0\"/>"})
        EXPECT_TRUE(written.contains(part)) << written.toStdString();

    NodeStyle nodeCopy;
    ASSERT_TRUE(QvrxMindMapReader::readNodeStyle(&nodeCopy, doc.rootElement(), "topic-style"));
    EXPECT_EQ(nodeCopy.customizedProps(), node.customizedProps());
    EXPECT_EQ(nodeCopy.strokeColor(), node.strokeColor());
    EXPECT_EQ(nodeCopy.borderStyle(), BorderDiamond);
    EXPECT_EQ(nodeCopy.borderWidth(), 2.5);
    EXPECT_EQ(nodeCopy.strokeStyle(), StrokeDashM);
    EXPECT_EQ(nodeCopy.minWidth(), 40);
    EXPECT_EQ(nodeCopy.minHeight(), 12.5);
    RelationStyle relationCopy;
    ASSERT_TRUE(QvrxMindMapReader::readRelationStyle(&relationCopy, doc.rootElement(), "relation-style"));
    EXPECT_EQ(relationCopy.customizedProps(), relation.customizedProps());
    EXPECT_EQ(relationCopy.lineStyle(), PenSolidThin);
    EXPECT_EQ(relationCopy.lineWidth(), 3);
    EXPECT_EQ(relationCopy.relationPathStyle(), PathOrtho);
    EXPECT_EQ(relationCopy.sourceArrowStyle(), ArrowOpen);
    EXPECT_EQ(relationCopy.targetArrowStyle(), ArrowFilled);
    EXPECT_EQ(relationCopy.color(), relation.color());
}

TEST(MapXml, SelectionParcelsFindTheElementAgain) {
    MindMap map;
    test::buildRichMap(map);
    MindMapNode *b = nodeWithText(map, "Second <topic> & \"quotes\"");
    MindMapText *onLine = static_cast<MindMapText *>(b->parentRelation()->containedElements().first().get());
    CrossLink *link = map.crossLinks().first().get();
    MindMapText *onLink = static_cast<MindMapText *>(link->containedElements().first().get());
    const QByteArray saved = write(map);

    MindMap other;
    ASSERT_TRUE(load(other, saved));
    for (MindMapElement *element : QList<MindMapElement *>{b, b->parentRelation(), onLine, link, onLink}) {
        SCOPED_TRACE(element->elementType());
        // Flat-list numbering, in the same map and (ids alone, no GUID) in a copy of it.
        map.selectElement(element);
        SelectionParcel parcel;
        MindMapSelectionParcelWriter(&parcel, &map).capture();
        EXPECT_EQ(MindMapSelectionParcelReader(&parcel, &map).restoreSelection(), element);
        parcel.setElementGuid(QString());
        MindMapElement *found = MindMapSelectionParcelReader(&parcel, &other).restoreSelection();
        ASSERT_TRUE(found);
        EXPECT_EQ(found->elementType(), element->elementType());
    }
    // Through the document: the saved selection (a free text on a topic) is selected after loading.
    EXPECT_EQ(other.focusedElement()->elementType(), ElementTypeText);
    // A child index past the end falls back to the anchor topic.
    SelectionParcel parcel;
    parcel.elementType = ElementTypeText;
    parcel.nodeId = 0;
    parcel.childIndex = 99;
    EXPECT_EQ(MindMapSelectionParcelReader(&parcel, &map).restoreSelection(), map.nodes().first().get());
    parcel.nodeId = map.nodes().size();
    EXPECT_EQ(MindMapSelectionParcelReader(&parcel, &map).restoreSelection(), nullptr);
}

TEST(MapXml, ClipboardDocumentPastesIntoAnotherMap) {
    MindMap source;
    test::buildRichMap(source);
    MindMapNode *a = nodeWithText(source, "First *topic*");
    source.selectElement(a);
    const QvrxMindMapWriter::ClipboardContent content = QvrxMindMapWriter::selectionClipboardContent(&source);
    EXPECT_FALSE(content.data.startsWith("\xEF\xBB\xBF"));
    EXPECT_TRUE(content.data.contains("original-level"));
    EXPECT_EQ(content.plainText, a->textAsPlainText());

    MindMap target;
    target.newMindMap(QString(), true);
    MindMapNode *theme = target.centralThemes().first().get();
    const qsizetype before = target.nodes().size();
    ASSERT_TRUE(QvrxMindMapReader::pasteFromData(&target, content.data, false));
    EXPECT_EQ(target.nodes().size(), before + 2); // the topic and its child
    MindMapNode *pasted = target.selectedNode();
    ASSERT_TRUE(pasted);
    EXPECT_EQ(pasted->parent(), theme);
    EXPECT_FALSE(pasted->hasGuid() && pasted->storedGuid() == a->storedGuid());

    // Pasting twice gives distinct GUIDs; pasting with a cross link selected fails with code 1.
    target.selectElement(nullptr);
    QuorvixError error;
    target.selectElement(theme->parentRelation());
    EXPECT_FALSE(QvrxMindMapReader::pasteFromData(&target, content.data, false, &error));
    EXPECT_EQ(error.code, 1);
    EXPECT_FALSE(QvrxMindMapReader::pasteFromData(&target, "<wrong/>", false, &error));
    EXPECT_EQ(error.code, 2);
}

namespace {

// The rich map with its random GUIDs numbered, read back from that document, so that its bytes are
// the same on every run; with `plainTopics` more topics (every tenth with a note, a link and a
// checkbox, some collapsed or hidden), enough for the document to be built by several threads.
void buildPinnedMap(MindMap &map, int plainTopics) {
    MindMap original;
    test::buildRichMap(original);
    MindMapNode *theme = original.centralThemes().first().get();
    for (int i = 0; i < plainTopics; ++i) {
        MindMapNode *parent = theme->children().at(i % theme->children().size()).get();
        MindMapNode *node = original.addNode(parent, QPointF(300 + i % 7, i * 30));
        node->setText(QStringLiteral("Topic %1 & <more>").arg(i), i % 3 ? TextFormatPlain : TextFormatMarkdown);
        if (i % 10 == 0) {
            node->setNote(QStringLiteral("Note %1\nsecond line").arg(i), TextFormatPlain);
            node->setCheckboxMode(CheckboxProgress);
            node->setProgress(i % 101);
            node->linkToURL(QStringLiteral("https://example.org/%1").arg(i));
        }
        node->setIsHidden(i % 97 == 1);
    }
    QString text = QString::fromUtf8(write(original));
    static const QRegularExpression randomGuid(QStringLiteral("guid=\"[A-Za-z0-9_-]{22}\""));
    int number = 0;
    for (QRegularExpressionMatch m = randomGuid.match(text); m.hasMatch();
         m = randomGuid.match(text, m.capturedStart() + 1))
        text.replace(m.capturedStart(), m.capturedLength(),
                     QStringLiteral("guid=\"G%1\"").arg(++number, 21, 10, QLatin1Char('0')));
    ASSERT_TRUE(map.readFromData(text.toUtf8(), QStringLiteral("0123456789ABCDEF01234567"), MindMapFormatXml));
}

} // namespace

// The writer's bytes are pinned: documents of every element kind, small and large enough to be
// built by several threads, hash to what this writer has always written (the program's version
// left out), and each reads back into the same bytes.
TEST(MapXml, WrittenBytesStayTheSame) {
    const struct {
        int plainTopics;
        const char *sha256;
    } cases[] = {
        {0, "1bba6bb617c89276bb6f2a13530fff06c2ac1279f867094b80034c64dab8e441"},
        {int(QvrxMindMapWriter::kBuiltByTwoTopics) * 2,
         "28729e8ebf111703f59bfeae6e06034cc35630257c342d8d7d20e26496bc2bb1"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.plainTopics);
        MindMap map;
        buildPinnedMap(map, c.plainTopics);
        const QByteArray bytes = write(map);
        QByteArray pinned = bytes;
        static const QRegularExpression version(QStringLiteral("gen-version=\"[^\"]*\""));
        pinned = QString::fromUtf8(pinned).replace(version, QStringLiteral("gen-version=\"\"")).toUtf8();
        EXPECT_EQ(QCryptographicHash::hash(pinned, QCryptographicHash::Sha256).toHex().toStdString(), c.sha256);
        MindMap again;
        ASSERT_TRUE(load(again, bytes));
        EXPECT_EQ(write(again), bytes);
    }
}

// A large map's streamed document is built by two threads, the later topics apart: its pieces
// join to the writer's bytes whether the rich topics (styles, links, pictures, groups, cross
// links) fall among the earlier topics or the later ones, and a refused piece stops the writing.
TEST(MapXml, LargeMapStreamedByTwoBuildersGivesTheWrittenBytes) {
    for (const bool plainTopicsFirst : {false, true}) {
        SCOPED_TRACE(plainTopicsFirst ? "rich topics among the later ones"
                                      : "rich topics among the earlier ones");
        MindMap map;
        test::buildRichMap(map);
        MindMapNode *theme = map.centralThemes().first().get();
        // The first topic's branch comes first in the document.
        MindMapNode *parent = plainTopicsFirst ? theme->children().first().get() : theme;
        for (int i = 0; i < int(QvrxMindMapWriter::kBuiltByTwoTopics) + 500; ++i)
            map.addNode(parent, QPointF(300, i * 30))
                ->setText(QStringLiteral("Topic %1").arg(i), TextFormatPlain);
        const QByteArray expected = write(map);
        QByteArray joined;
        int pieces = 0;
        EXPECT_TRUE(QvrxMindMapWriter::writeMindMap(&map, [&](const QByteArray &piece) {
            joined += piece;
            ++pieces;
            return true;
        }));
        EXPECT_EQ(joined, expected);
        for (const int refused : {1, pieces}) {
            int calls = 0;
            EXPECT_FALSE(
                QvrxMindMapWriter::writeMindMap(&map, [&](const QByteArray &) { return ++calls < refused; }));
        }
    }
}

// The metadata of a large map says it holds pictures whichever topic holds one: the first, the
// last (built by another thread than the metadata) or only a topic's parent line; and not when
// none does.
TEST(MapXml, LargeMapMetadataFindsPicturesAnywhere) {
    enum class Picture { None, FirstTopic, LastTopic, LastParentLine };
    for (const Picture picture : {Picture::None, Picture::FirstTopic, Picture::LastTopic, Picture::LastParentLine}) {
        SCOPED_TRACE(int(picture));
        MindMap map;
        MindMapNode *theme = map.addNode(nullptr, QPointF(0, 0));
        MindMapNode *last = theme;
        for (int i = 0; i < int(QvrxMindMapWriter::kBuiltByTwoTopics) + 500; ++i)
            last = map.addNode(theme, QPointF(300, i * 30));
        const QString hash = QStringLiteral("0123456789abcdef0123456789abcdef01234567");
        if (picture == Picture::FirstTopic)
            theme->addCustomImage(hash, hash);
        else if (picture == Picture::LastTopic)
            last->addCustomImage(hash, hash);
        else if (picture == Picture::LastParentLine)
            last->parentRelation()->addCustomImage(hash, hash);
        const QByteArray bytes = write(map);
        EXPECT_EQ(bytes.contains("<images containsImages=\"true\"/>"), picture != Picture::None);
    }
}

// A picture's scale reads back as the number it was saved with (a picture dragged to a size, a
// large photograph shown small): written in as many decimals as that takes, at least the two of
// every other number and never with an exponent, so that older readers take it as before.
TEST(MapXml, PictureScalesReadBackExactly) {
    const struct {
        double scale;
        const char *written;
    } cases[] = {
        {1.0, "1.00"}, {1.5, "1.50"}, {1.875, "1.875"}, {0.5234, "0.5234"}, {4.0 / 3.0, "1.3333333333333333"},
        {4.87654321, "4.87654321"},
    };
    const QString hash = QStringLiteral("0123456789abcdef0123456789abcdef01234567");
    for (const auto &c : cases) {
        SCOPED_TRACE(c.written);
        MindMap map;
        MindMapNode *theme = map.addNode(nullptr, QPointF(0, 0));
        MindMapNode *topic = map.addNode(theme, QPointF(200, 0));
        theme->addCustomImage(hash, hash)->setScale(c.scale);
        topic->setEmbeddedImageName(hash);
        ASSERT_NE(topic->embeddedImage(), nullptr);
        topic->embeddedImage()->setScale(c.scale);
        const QByteArray bytes = write(map);
        // The free picture goes into both of its topic's lists, the topic's own picture once.
        EXPECT_EQ(bytes.count(QByteArray(" scale=\"") + c.written + '"'), 3) << bytes.constData();
        MindMap reopened;
        ASSERT_TRUE(load(reopened, bytes));
        const MindMapNode *readTheme = reopened.centralThemes().first().get();
        ASSERT_EQ(readTheme->containedElements().size(), 1);
        const auto *image = dynamic_cast<const MindMapImage *>(readTheme->containedElements().first().get());
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->scale(), c.scale);
        ASSERT_NE(readTheme->childAtIndex(0)->embeddedImage(), nullptr);
        EXPECT_EQ(readTheme->childAtIndex(0)->embeddedImage()->scale(), c.scale);
    }
}

// A save streams the document into its file: the file holds exactly the bytes of the writer,
// the observer sees them too, and a save that cannot be written says why and leaves the old file.
TEST(MapXml, SavedFileHoldsTheWrittenDocument) {
    MindMap map;
    test::buildRichMap(map);
    MindMapNode *theme = map.centralThemes().first().get();
    for (int i = 0; i < 6000; ++i) // enough for the document to go out in several pieces
        map.addNode(theme, QPointF(300, i * 30))->setText(QStringLiteral("Topic %1").arg(i), TextFormatPlain);
    const QByteArray expected = write(map);
    ASSERT_GT(expected.size(), 2 * XmlOutputDocument::kStreamedChunkBytes);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("map.xml"));
    ASSERT_TRUE(QvrxMindMapWriter::writeMindMapToFile(&map, path));
    EXPECT_EQ(test::fileBytes(path), expected);
    QByteArray observed;
    FileStamp stamp;
    ASSERT_TRUE(QvrxMindMapWriter::writeMindMapToFile(&map, path, nullptr, &stamp, [&](const QByteArray &piece) {
        observed += piece;
        return true;
    }));
    EXPECT_EQ(observed, expected);
    EXPECT_EQ(stamp, fileStampOfPath(path));
    MindMap again;
    ASSERT_TRUE(load(again, test::fileBytes(path)));
    EXPECT_EQ(again.nodes().size(), map.nodes().size());

    QString reason;
    EXPECT_FALSE(QvrxMindMapWriter::writeMindMapToFile(&map, dir.filePath(QStringLiteral("gone/map.xml")), &reason));
    EXPECT_FALSE(reason.isEmpty());
    EXPECT_EQ(test::fileNamesIn(dir.path()), QStringList{QStringLiteral("map.xml")});
}
