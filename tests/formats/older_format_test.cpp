// Maps of the older property-list format, XML and binary, written by Python's plistlib.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "conversion_fixtures.h"
#include "formats/conversions/conversion_errors.h"
#include "model/diagram_link.h"
#include "model/mind_map.h"
#include "model/mind_map_format.h"
#include "styles/node_style.h"
#include "styles/style_manager.h"
#include "styles/style_sheet.h"
#include "support/test_support.h"

using namespace quorvix;

namespace {

// Topics, colours, links, a skipped topic, parent ids that name nothing, cross links; the
// generator whose positions are scaled by 4/3.
const char *kMakeMap = R"(
import plistlib, sys
doc = {
  "meta": {"generator": "QuorvixOSX", "gen-version": "1.2", "stream-version": 3,
           "main-centraltheme": 1, "selected": 3},
  "style": {"key": "no-such-style-sheet"},
  "nodes": [
    {"name": "Root", "location": {"X": 30, "Y": 60}, "id": 1, "fillInfo": -1,
     "fillColor": {"r": 255, "g": 0, "b": 0}},
    {"name": "Child", "location": {"X": 100.5, "Y": 60}, "id": 2, "parent": 1, "collapsed": 1,
     "note": "A note\nsecond line", "icon": "flag", "diagramref": "AbC-123_x", "ishotlink": True},
    {"name": "Grandchild", "location": {"X": 200, "Y": 60}, "id": 3, "parent": 2, "fillInfo": 3},
    {"name": "Orphan", "location": {"X": 0, "Y": 200}, "id": 4, "parent": 99},
    {"name": "No location", "id": 5, "parent": 1},
    {"name": "Child of skipped", "location": {"X": 1, "Y": 1}, "id": 6, "parent": 5},
    {"name": "Largest parent", "location": {"X": 1, "Y": 1}, "id": 7, "parent": 9223372036854775807},
    {"name": "Bad link", "location": {"X": 1, "Y": 1}, "id": 8, "parent": 1, "diagramref": "../../etc"},
    {"name": "Cycle A", "location": {"X": 1, "Y": 1}, "id": 9, "parent": 10},
    {"name": "Cycle B", "location": {"X": 1, "Y": 1}, "id": 10, "parent": 9},
  ],
  "relations": [{"source": 3, "target": 4}, {"source": 1, "target": 99}, {"source": 4}],
}
with open(sys.argv[1], "wb") as f:
    plistlib.dump(doc, f, fmt=plistlib.FMT_XML)
with open(sys.argv[2], "wb") as f:
    plistlib.dump(doc, f, fmt=plistlib.FMT_BINARY)
)";

// The map as an XML and as a binary property list.
QList<QByteArray> makePlists() {
    // The directory and both files are deleted when dir goes out of scope, so their bytes are read
    // into memory before the function returns.
    QTemporaryDir dir;
    const QString xml = dir.filePath(QStringLiteral("map.qvr"));
    const QString binary = dir.filePath(QStringLiteral("binary.qvr"));
    // Python takes the script from the argument after -c, so the two paths behind it arrive as
    // sys.argv[1] and sys.argv[2]: the XML file first, the binary one second.
    const test::ToolResult run = test::runTool(
        QStringLiteral("python3"), {QStringLiteral("-c"), QString::fromUtf8(kMakeMap), xml, binary});
    // EXPECT, as gtest's ASSERT macros return without a value and so need a void function. A
    // failed run is only recorded here; the caller stops on its own checks of the bytes.
    EXPECT_EQ(run.exitCode, 0) << run.err.constData();
    // The order is a contract: the caller takes index 0 as the XML list and index 1 as the binary
    // one.
    return {test::readBytes(xml), test::readBytes(binary)};
}

// A binary property list of one object (the trailer as the format lays it out).
QByteArray binaryPlist(const QByteArray &object) {
    // The result is an 8-byte header, the object, an offset table with one 4-byte entry and a
    // 32-byte trailer. A 13-byte object thus gives 8 + 13 + 4 + 32 = 57 bytes.
    QByteArray out("bplist00");
    out += object;
    // Taken before the table itself is appended, so it is the position of the table's first byte:
    // 21 for a 13-byte object.
    const quint32 offsetTable = quint32(out.size());
    // The entry is big endian and four bytes wide, which has to agree with the offset size in the
    // trailer. Its value is 8 because the object follows the 8-byte header directly.
    out += char(0), out += char(0), out += char(0), out += char(8); // the object's offset
    QByteArray trailer(6, '\0');
    trailer += char(4); // offset size
    trailer += char(1); // object reference size
    // Fills the array from its last byte backwards while v loses eight bits per step, which gives
    // big-endian order: 21 becomes seven zero bytes and 0x15.
    auto be64 = [](quint64 v) {
        QByteArray b(8, '\0');
        for (int i = 7; i >= 0; --i, v >>= 8)
            b[i] = char(v & 0xFF);
        return b;
    };
    // Number of objects, index of the top object and position of the offset table. With the 6 + 1
    // + 1 bytes before them they make up the 32 bytes that readers look for at the end of the
    // data.
    trailer += be64(1) + be64(0) + be64(offsetTable);
    return out + trailer;
}

} // namespace

// One document in two encodings runs through the same expectations, so a difference between the
// XML and the binary path shows up as a failure of one pass only.
TEST(OlderFormat, XmlAndBinaryPropertyListsOpenWithTopicsAndRelations) {
    ASSERT_TRUE(test::toolAvailable(QStringLiteral("python3")));
    const QList<QByteArray> plists = makePlists();
    // Stops here if the generator gave no usable data, and makes sure that the loop really sees
    // one list of each encoding.
    ASSERT_TRUE(plists.at(0).contains("<plist"));
    ASSERT_TRUE(plists.at(1).startsWith("bplist00"));
    for (const QByteArray &data : plists) {
        // The first eight bytes name the pass in a failure message: "bplist00" for the binary
        // list, the start of the XML declaration for the other.
        SCOPED_TRACE(data.left(8).constData());
        ASSERT_EQ(MindMap::detectMindMapFormat(data), MindMapFormatQvr);
        MindMap map;
        QuorvixError error;
        ASSERT_TRUE(map.readFromData(data, QStringLiteral("GUID-old"), MindMapFormatQvr, &error))
            << error.failureReason.toStdString();
        EXPECT_TRUE(map.enabled());
        // "No location" is missing because it has no position. Its child, like the topics whose
        // parent id names nothing, moves to the top level. The two cycle topics name each other as
        // parent; one of them becomes a top-level topic and keeps the other as its child.
        EXPECT_EQ(test::outlineOf(map),
                  (QStringList{"Root", "  Child [A note/second line]", "    Grandchild", "  Bad link",
                               "Orphan", "Child of skipped", "Largest parent", "Cycle B", "  Cycle A"}))
            << "a parent cycle is broken, the topics stay";
        MindMapNode *root = test::topicWithText(map, QStringLiteral("Root"));
        MindMapNode *child = test::topicWithText(map, QStringLiteral("Child"));
        MindMapNode *grandchild = test::topicWithText(map, QStringLiteral("Grandchild"));
        // 30 * 4 / 3 = 40 and 60 * 4 / 3 = 80.
        EXPECT_EQ(root->location(), QPointF(40, 80)) << "generator 1 positions are scaled by 4/3";
        EXPECT_TRUE(root->style()->isPropCustomized(NodeStyle::FillColorBit));
        EXPECT_EQ(root->fillColor().toQColor(), QColor(255, 0, 0));
        EXPECT_FALSE(root->style()->isPropCustomized(NodeStyle::StrokeColorBit));
        EXPECT_EQ(grandchild->paletteInfo(), 3);
        EXPECT_TRUE(child->collapsed());
        EXPECT_EQ(child->iconName(), QStringLiteral("flag"));
        EXPECT_EQ(child->textFormat(), TextFormatPlain);
        // Fatal, since the next lines go through the pointer.
        ASSERT_TRUE(child->diagramLink());
        EXPECT_EQ(child->diagramLink()->linkType(), LinkLocalMap);
        EXPECT_EQ(child->diagramLink()->linkID(), QStringLiteral("AbC-123_x"));
        EXPECT_TRUE(child->isHotLinked());
        EXPECT_FALSE(test::topicWithText(map, QStringLiteral("Bad link"))->diagramLink())
            << "a map GUID outside the GUID alphabet is not linked";
        // Of the three relations only 3 to 4 has two ends that exist: the second names topic 99,
        // the third has no target at all.
        ASSERT_EQ(map.crossLinks().size(), 1);
        EXPECT_EQ(map.crossLinks().first()->sourceNode(), grandchild);
        EXPECT_EQ(map.mainCentralTheme(), root);
        EXPECT_EQ(map.selectedNode(), grandchild);
        EXPECT_EQ(map.styleSheet(), StyleManager::styleManager()->getStyleOnKey(QString(), true))
            << "an unknown style key gives the first sheet";
        EXPECT_EQ(map.documentInformation().guid(), QStringLiteral("GUID-old"));
    }
}

TEST(OlderFormat, SharedObjectsThatExpandBeyondTheDocumentLimitAreRefusedBeforeParsing) {
    // 18 levels: about 200 bytes that would be read as 262,144 strings.
    const QByteArray shared = test::sharedArraysPropertyList(18);
    // The bytes alone stay far below the limit of 65,536 set next, so the refusal as too large can
    // only come from what the shared arrays expand to: 2 to the power of 18 is 262,144.
    ASSERT_LT(shared.size(), 256);
    ConversionLimits limits;
    limits.maximumDocumentSize = 64 * 1024;
    test::ScopedConversionLimits scoped(limits);
    MindMap map;
    QuorvixError error;
    EXPECT_FALSE(map.readFromData(shared, QString(), MindMapFormatQvr, &error));
    EXPECT_EQ(error.code, ConversionErrorTooLarge);
    EXPECT_FALSE(map.enabled());
}

// Each case has to fail with one of its listed codes and a description, and has to leave the map
// without topics and not enabled.
TEST(OlderFormat, DamagedAndHostileDataIsRefusedWhole) {
    QByteArray deepArrays = "<?xml version=\"1.0\"?><plist version=\"1.0\">";
    for (int i = 0; i < 10000; ++i)
        deepArrays += "<array>";
    for (int i = 0; i < 10000; ++i)
        deepArrays += "</array>";
    deepArrays += "</plist>";
    QByteArray laughs = "<?xml version=\"1.0\"?><!DOCTYPE plist [<!ENTITY a \"aaaaaaaaaa\">";
    // Entity a has ten characters and each of the seven entities b to h repeats the one before it
    // ten times, so &h; stands for 100,000,000 characters in a document of well under 2 KB.
    for (char c = 'b'; c <= 'h'; ++c) {
        laughs += QByteArray("<!ENTITY ") + c + " \"";
        for (int i = 0; i < 10; ++i)
            laughs += QByteArray("&") + char(c - 1) + ";";
        laughs += "\">";
    }
    laughs +=
        "]><plist version=\"1.0\"><dict><key>nodes</key><array><dict><key>name</key><string>&h;</string>"
        "<key>location</key><dict><key>X</key><real>1</real><key>Y</key><real>1</real></dict></dict>"
        "</array></dict></plist>";
    // An ASCII string object that claims 1 GiB of characters (the literal is split so that
    // "abc" is not read as more digits of the last hex escape).
    const QByteArray claim = binaryPlist(QByteArray("\x5F\x13\x00\x00\x00\x00\x40\x00\x00\x00" "abc", 13));
    // 5,000 characters are more than the 4,096 set below for a single value. The rest of the list
    // is well-formed, so the length of the name is the one reason to refuse it.
    const QByteArray longName =
        "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>nodes</key><array><dict>"
        "<key>name</key><string>" +
        QByteArray(5000, 'x') +
        "</string><key>location</key><dict><key>X</key><real>1</real><key>Y</key>"
        "<real>1</real></dict></dict></array></dict></plist>";
    struct Case {
        const char *what;
        QByteArray data;
        // More than one code where either the property-list parser or the depth check may be the
        // one that refuses the data.
        QList<int> codes;
    };
    const QList<Case> cases = {
        {"no property list", "hello", {QvrReaderErrorNotPropertyList}},
        {"no data", QByteArray(), {QvrReaderErrorNotPropertyList}},
        {"10,000 nested arrays", deepArrays, {QvrReaderErrorNotPropertyList, ConversionErrorTooDeep}},
        {"entity expansion", laughs, {QvrReaderErrorNotPropertyList}},
        {"a 1 GiB string claim", claim, {QvrReaderErrorNotPropertyList}},
        {"a string beyond the limit", longName, {ConversionErrorValueTooLong}},
    };
    ConversionLimits limits;
    limits.maximumValueLength = 4096;
    test::ScopedConversionLimits scoped(limits);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        MindMap map;
        QuorvixError error;
        EXPECT_FALSE(map.readFromData(c.data, QString(), MindMapFormatQvr, &error));
        EXPECT_TRUE(c.codes.contains(error.code)) << error.code;
        EXPECT_FALSE(error.description.isEmpty());
        EXPECT_TRUE(map.nodes().isEmpty());
        EXPECT_FALSE(map.enabled());
    }
    // An empty dictionary is an empty map.
    MindMap empty;
    // Unlike no data at all, this is a valid list without a "nodes" key and reads successfully.
    // The error argument may be left out.
    EXPECT_TRUE(empty.readFromData("<plist version=\"1.0\"><dict/></plist>", QString(), MindMapFormatQvr));
    EXPECT_TRUE(empty.nodes().isEmpty());
}
