// The map document read as a stream (topics one by one, no tree of the whole document) gives the
// same map as the document read from its tree, and refuses the same documents before it touches
// the map.
#include <gtest/gtest.h>

#include "base/text_size_calculator.h"
#include "formats/document/qvrx_mind_map_reader.h"
#include "formats/document/qvrx_mind_map_writer.h"
#include "model/mind_map.h"
#include "model/mind_map_format.h"
#include "model/mind_map_node.h"
#include "model/mind_map_serializer.h"
#include "rich_map.h"
#include "support/test_support.h"

#include <QDirIterator>
#include <QFile>

using namespace quorvix;

namespace {

const QString kGuid = QStringLiteral("0123456789ABCDEF01234567");

// Reads the document into a fresh map the way a load does, streamed or from the tree, and writes
// the map again; empty when the document is refused.
QByteArray readAndWrite(const QByteArray &data, bool streamed, QuorvixError *error = nullptr) {
    MindMap map;
    map.changeIdentity(kGuid);
    map.beginLoading();
    QvrxMindMapReader reader(&map);
    reader.setStreamingAllowed(streamed);
    const bool ok = reader.readMindMapFromData(data, error);
    map.loadingCompleted();
    return ok ? QvrxMindMapWriter::writeMindMap(&map) : QByteArray();
}

QByteArray doc(const QByteArray &body) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<quorvix-mindmaps doc-version=\"3\">" + body +
           "</quorvix-mindmaps>";
}

} // namespace

TEST(StreamedMapReading, EveryFixtureAndTheRichMapReadAsFromTheTree) {
    QList<QPair<QString, QByteArray>> documents;
    MindMap rich;
    test::buildRichMap(rich);
    documents.append({QStringLiteral("rich map"), QvrxMindMapWriter::writeMindMap(&rich)});
    documents.append({QStringLiteral("rich snapshot"), QvrxMindMapWriter::captureUndoState(&rich)});
    QDirIterator it(QStringLiteral(QUORVIX_TEST_DATA_DIR), {QStringLiteral("*.xml")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        documents.append({file.fileName(), file.readAll()});
    }
    ASSERT_GT(documents.size(), 5);
    for (const auto &[name, data] : std::as_const(documents)) {
        SCOPED_TRACE(name.toStdString());
        QuorvixError treeError, streamError;
        const QByteArray fromTree = readAndWrite(data, false, &treeError);
        const QByteArray streamed = readAndWrite(data, true, &streamError);
        EXPECT_EQ(streamed, fromTree);
        EXPECT_EQ(streamError.code, treeError.code);
        EXPECT_EQ(streamed.isEmpty(), !streamError.isNull());
    }
}

TEST(StreamedMapReading, UnusualOrderAndRepeatedElementsReadAsFromTheTree) {
    const QByteArray topics = "<topics><topic id=\"0\" parent=\"-1\" text=\"theme\"/>"
                              "<topic id=\"1\" parent=\"0\" text=\"child\"><note>a note</note></topic>"
                              "<other id=\"2\" parent=\"0\" text=\"not a topic\"/></topics>";
    const QByteArray meta = "<meta><guid guid=\"ABCDEFGHIJKLMNOPQRSTUVWX\"/><main-centraltheme id=\"0\"/>"
                            "<style key=\"nonexistent\"/></meta>";
    const QByteArray relations = "<relations><relation source=\"1\" target=\"0\"/></relations>";
    const QByteArray groups = "<node-groups><node-group><topics><topic id=\"1\"/></topics></node-group>"
                              "</node-groups>";
    const QByteArray later = "<topics><topic id=\"5\" parent=\"-1\" text=\"second topics\"/></topics>";
    const QList<QByteArray> cases = {
        doc("<mindmap>" + meta + topics + relations + groups + "</mindmap>"),
        // Meta data after the topics: read from the tree.
        doc("<mindmap>" + topics + meta + relations + "</mindmap>"),
        // Links and groups before the topics, a second "topics", a second "mindmap".
        doc("<mindmap>" + groups + relations + meta + topics + later + "</mindmap><mindmap>" + later +
            "</mindmap>"),
        doc("<selection/><mindmap>" + meta + "</mindmap>"),
        // Text between and inside topics, an entity the document declares.
        "<!DOCTYPE quorvix-mindmaps [<!ENTITY e \"x\">]><quorvix-mindmaps><mindmap>" + meta +
            "<topics>text &e;<topic id=\"0\" parent=\"-1\" text=\"a&e;\">in<note>n</note>side</topic>between"
            "<topic id=\"1\" parent=\"0\" text=\"b\"/>tail &amp; &e;</topics></mindmap></quorvix-mindmaps>",
        doc("<mindmap><topics><topic id=\"1&#48;\" parent=\"-1\" text=\"char reference\"/></topics></mindmap>"),
        doc("<mindmap><x:topics xmlns:x=\"urn:x\"><topic id=\"0\" parent=\"-1\"/></x:topics>" + topics +
            "</mindmap>"),
    };
    for (qsizetype i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(i);
        const QByteArray fromTree = readAndWrite(cases.at(i), false);
        ASSERT_FALSE(fromTree.isEmpty());
        EXPECT_EQ(readAndWrite(cases.at(i), true), fromTree);
    }
}

TEST(StreamedMapReading, FaultsAnywhereAreFoundBeforeTheMapIsTouched) {
    const QByteArray goodTopics = "<topics><topic id=\"0\" parent=\"-1\" text=\"theme\"/></topics>";
    QByteArray deep = "<topics><topic id=\"0\" parent=\"-1\"/>";
    for (int i = 1; i <= kMaximumTopicDepth + 1; ++i)
        deep += "<topic id=\"" + QByteArray::number(i) + "\" parent=\"" + QByteArray::number(i - 1) + "\"/>";
    deep += "</topics>";
    const struct {
        const char *name;
        QByteArray data;
        int code;
    } cases[] = {
        {"broken after the topics", doc("<mindmap>" + goodTopics + "<relations></mindmap>"), XmlErrorParse},
        {"garbage after the root", doc("<mindmap>" + goodTopics + "</mindmap>") + "<extra/>", XmlErrorParse},
        {"no mindmap", doc("<selection>" + goodTopics + "</selection>"), MapDocumentUnreadableError},
        {"wrong root", "<other><mindmap>" + goodTopics + "</mindmap></other>", MapDocumentUnreadableError},
        {"too deep", doc("<mindmap>" + deep + "</mindmap>"), MapTooDeeplyNestedError},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        MindMap map;
        test::buildRichMap(map);
        const QByteArray before = QvrxMindMapWriter::writeMindMap(&map);
        QvrxMindMapReader reader(&map);
        QuorvixError error;
        EXPECT_FALSE(reader.parseDocument(c.data, &error));
        EXPECT_EQ(error.code, c.code);
        EXPECT_EQ(QvrxMindMapWriter::writeMindMap(&map), before);

        QvrxMindMapReader treeReader(&map);
        treeReader.setStreamingAllowed(false);
        QuorvixError treeError;
        EXPECT_FALSE(treeReader.parseDocument(c.data, &treeError));
        EXPECT_EQ(treeError.code, error.code);
    }
}

// A snapshot the serializer wrote and something still holds is restored without the check pass; a
// copy of its bytes is checked; both give the map the tree gives, and damaged bytes are refused.
TEST(StreamedMapReading, OwnSnapshotsAndCopiesRestoreTheSameMap) {
    MindMapSerializer *serializer = MindMapSerializer::instance();
    ASSERT_TRUE(serializer);
    MindMap rich;
    test::buildRichMap(rich);
    const QByteArray snapshot = serializer->captureUndoState(&rich);
    const QByteArray copy(snapshot.constData(), snapshot.size());
    ASSERT_NE(copy.constData(), snapshot.constData());
    auto restore = [&](const QByteArray &state, QuorvixError *error = nullptr) {
        MindMap map;
        map.changeIdentity(kGuid);
        std::unique_ptr<ParsedMindMapState> parsed = serializer->parseUndoState(&map, state, error);
        if (!parsed)
            return QByteArray();
        map.beginLoading();
        parsed->readIntoMindMap();
        map.loadingCompleted();
        return QvrxMindMapWriter::writeMindMap(&map);
    };
    const QByteArray fromTree = readAndWrite(snapshot, false);
    ASSERT_FALSE(fromTree.isEmpty());
    EXPECT_EQ(restore(snapshot), fromTree);
    EXPECT_EQ(restore(copy), fromTree);
    QuorvixError error;
    EXPECT_TRUE(restore(copy.left(copy.size() / 2), &error).isEmpty());
    EXPECT_EQ(error.code, int(XmlErrorParse));
}

// A large map has its topics' texts measured on another thread while it is read: its topics get
// the sizes and places they get when the map is read from the tree, measured on this thread alone.
TEST(StreamedMapReading, TextsMeasuredWhileReadingGiveTheSameSizesAndPlaces) {
    MindMap source;
    test::buildRichMap(source);
    MindMapNode *theme = source.centralThemes().first().get();
    theme->setLayout(LayoutStrictHorizontal, DirectionRight, FlowDefault);
    for (int branch = 0; branch < 30; ++branch) {
        MindMapNode *main = source.addNode(theme, QPointF(200, branch * 40));
        main->setText(QStringLiteral("Branch %1").arg(branch), TextFormatPlain);
        for (int i = 0; i < 100; ++i)
            source.addNode(main, QPointF(400, i * 30))
                ->setText(QStringLiteral("Topic %1 of WAVE %2").arg(i).arg(branch),
                          i % 2 ? TextFormatPlain : TextFormatMarkdown);
    }
    const QByteArray data = QvrxMindMapWriter::writeMindMap(&source);
    ASSERT_GT(data.size(), 256 * 1024); // large enough to be measured while read

    struct Read {
        QList<QSizeF> sizes;
        QByteArray written;
    };
    auto read = [&data](bool streamed) {
        TextSizeCalculator::instance().clearCache();
        MindMap map;
        map.changeIdentity(kGuid);
        map.beginLoading();
        QvrxMindMapReader reader(&map);
        reader.setStreamingAllowed(streamed);
        EXPECT_TRUE(reader.readMindMapFromData(data, nullptr));
        map.loadingCompleted();
        Read result;
        for (const MindMapNodePtr &node : map.nodes())
            result.sizes << node->size();
        result.written = QvrxMindMapWriter::writeMindMap(&map);
        return result;
    };
    const Read fromTree = read(false);
    const Read streamed = read(true);
    EXPECT_EQ(streamed.sizes, fromTree.sizes);
    EXPECT_EQ(streamed.written, fromTree.written);
}
