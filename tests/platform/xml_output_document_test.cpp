// The write-only document must write exactly the bytes the libxml2 document writes for the
// same content, since saved maps and undo snapshots are compared byte for byte.
#include <gtest/gtest.h>

#include "platform/xml_document.h"
#include "platform/xml_output_document.h"

#include <algorithm>
#include <functional>

using namespace quorvix;

namespace {

// Builds the same content into either kind of document.
template <typename Document, typename Element>
QByteArray written(const std::function<void(Element)> &build, const XmlWriteOptions &options,
                   bool documentType) {
    Document doc("root");
    if (documentType)
        doc.setDocumentType("root");
    build(doc.rootElement());
    return doc.toData(options);
}

struct Case {
    const char *name;
    std::function<void(XmlElement)> build;
    std::function<void(XmlOutputElement)> buildOutput;
};

// One builder body for both element kinds: the macro writes it once for each.
#define BOTH(...) [](XmlElement e) { __VA_ARGS__ }, [](XmlOutputElement e) { __VA_ARGS__ }

// One document written in pieces: the pieces joined, their sizes, and write()'s answer.
struct Pieces {
    QByteArray joined;
    QList<qsizetype> sizes;
    bool written = false;
};
Pieces writtenInPieces(const XmlOutputDocument &doc, const XmlWriteOptions &options) {
    Pieces pieces;
    pieces.written = doc.write(
        [&pieces](const QByteArray &piece) {
            pieces.joined += piece;
            pieces.sizes << piece.size();
            return true;
        },
        options);
    return pieces;
}

} // namespace

TEST(XmlOutputDocument, WritesTheBytesOfTheLibxml2Document) {
    const Case cases[] = {
        {"empty root", BOTH((void)e;)},
        {"attributes escaped",
         BOTH(e.setAttribute("a", u"<&>\"' tab\there\nline\r\nend"); e.setAttributeUtf8("n", "12.50");)},
        {"attribute set again keeps its place",
         BOTH(e.setAttribute("first", u"1"); e.setAttribute("second", u"2"); e.setAttribute("first", u"3");)},
        {"non-ASCII and dropped characters",
         BOTH(e.setAttribute("t", QStringView(u"\u00e9\u20ac\U0001F600 \x01\x1f\uFFFE\uFFFF x"));
              e.addChild("note", QStringView(u"\u4e2d\u6587 \x02 <b> & ]]> \r\n\"q\""));
              e.setAttributeUtf8("u", "caf\xc3\xa9\x01");)},
        {"text children", BOTH(e.addChild("empty", u""); e.addChild("dropped", QStringView(u"\x01\x02"));
                               auto t = e.addChild("two"); t.addText(u"one "); t.addText(u"two");
                               e.addChild("after").setAttribute("k", u"v");)},
        {"nesting deeper than the indentation limit", BOTH(auto n = e; for (int i = 0; i < 40; ++i) {
             n = n.addChild("level");
             n.setAttributeUtf8("i", "x");
         } n.addChild("leaf", u"text");
                                                           n.addChild("end"); e.addChild("sibling");)},
        {"mixed levels", BOTH(auto a = e.addChild("a"); a.addChild("b").addChild("c"); a.addChild("d", u"t");
                              e.addChild("e"); e.addChild("f").addChild("g", u"h");)},
    };
    for (const Case &c : cases)
        for (const bool indent : {true, false})
            for (const bool documentType : {true, false}) {
                SCOPED_TRACE(std::string(c.name) + (indent ? " indented" : " flat") +
                             (documentType ? " with document type" : ""));
                XmlWriteOptions options;
                options.indent = indent;
                options.byteOrderMark = indent;
                const QByteArray expected = written<XmlDocument, XmlElement>(c.build, options, documentType);
                const QByteArray actual =
                    written<XmlOutputDocument, XmlOutputElement>(c.buildOutput, options, documentType);
                EXPECT_EQ(actual, expected);
            }
}

// A thread's documents take over the arrays of the last large one: whatever that one held must
// not show in the next, whether they follow each other, overlap or are moved.
TEST(XmlOutputDocument, ArraysTakenOverFromAnEarlierDocumentLeaveNothingOfIt) {
    auto buildSmall = [](auto root) {
        root.setAttribute("a", u"1");
        root.addChild("child", u"text");
    };
    XmlDocument reference("root");
    buildSmall(reference.rootElement());
    const QByteArray expected = reference.toData();
    {
        XmlOutputDocument large("large-root");
        for (int i = 0; i < 5000; ++i) {
            XmlOutputElement child = large.rootElement().addChild("element-with-a-long-name");
            child.setAttribute("attribute", u"a value that fills the byte array");
            child.addText(u"some text");
        }
        ASSERT_GT(large.toData().size(), 5000 * 60);
    }
    XmlOutputDocument after("root");
    buildSmall(after.rootElement());
    // One built while another is open, and one moved before it is written.
    XmlOutputDocument overlapping("root");
    buildSmall(overlapping.rootElement());
    XmlOutputDocument moved = std::move(after);
    EXPECT_EQ(moved.toData(), expected);
    EXPECT_EQ(overlapping.toData(), expected);
    {
        XmlOutputDocument again("root");
        buildSmall(again.rootElement());
        EXPECT_EQ(again.toData(), expected);
    }
}

// Written in pieces, the document is the same bytes: pieces of about the chunk size (one value
// longer than a chunk goes out whole), and a sink that refuses a piece stops the writing.
TEST(XmlOutputDocument, WrittenInPiecesGivesTheSameBytes) {
    XmlOutputDocument doc("root");
    doc.setDocumentType("root");
    for (int i = 0; i < 6000; ++i) {
        XmlOutputElement child = doc.rootElement().addChild("topic");
        child.setAttribute("text", QStringLiteral("topic <%1> & more text to fill the chunks").arg(i));
        child.addChild("note", u"a note");
    }
    doc.rootElement().addChild("long").setAttribute(
        "value", QString(int(XmlOutputDocument::kStreamedChunkBytes) + 1000, QLatin1Char('x')));
    XmlWriteOptions options;
    options.indent = true;
    options.byteOrderMark = true;
    const QByteArray whole = doc.toData(options);
    ASSERT_GT(whole.size(), 3 * XmlOutputDocument::kStreamedChunkBytes);

    const Pieces pieces = writtenInPieces(doc, options);
    const QList<qsizetype> &sizes = pieces.sizes;
    EXPECT_TRUE(pieces.written);
    EXPECT_EQ(pieces.joined, whole);
    EXPECT_GE(sizes.size(), 4);
    EXPECT_EQ(std::count_if(sizes.begin(), sizes.end(),
                            [](qsizetype size) { return size > XmlOutputDocument::kStreamedChunkBytes; }),
              1); // the long value alone

    int calls = 0;
    EXPECT_FALSE(doc.write([&](const QByteArray &) { return ++calls < 2; }, options));
    EXPECT_EQ(calls, 2);
}

// A document built by two threads: one document lacking the end of a list, the other holding
// that end under its root. Written with the other's pieces inserted, it is the bytes of the whole
// document, wherever the list sits and with or without indentation; the inserted pieces come
// once, in place; a sink refusing a piece on either side stops the writing.
TEST(XmlOutputDocument, ListEndBuiltApartIsInsertedInPlace) {
    auto item = [](XmlOutputElement list, int i) {
        XmlOutputElement topic = list.addChild("topic");
        topic.setAttribute("text", QStringLiteral("topic <%1> & text").arg(i));
        if (i % 3 == 0)
            topic.addChild("note", QStringLiteral("note\n%1").arg(i));
        if (i % 5 == 0)
            topic.addChild("style").addChild("fill").setAttributeUtf8("color", "#aabbcc");
    };
    // The list `depth` levels below the root, followed by more elements; its items from `from` to `to`.
    auto build = [&](XmlOutputDocument &doc, int depth, int from, int to) {
        XmlOutputElement parent = doc.rootElement();
        for (int level = 1; level < depth; ++level) {
            parent.addChild("before").setAttributeUtf8("level", QByteArray::number(level));
            parent = parent.addChild("level");
        }
        XmlOutputElement list = parent.addChild("topics");
        for (int i = from; i < to; ++i)
            item(list, i);
        parent.addChild("after", u"text after the list");
        return list;
    };
    for (const int depth : {1, 3})
        for (const bool indent : {true, false}) {
            SCOPED_TRACE(testing::Message() << "list at depth " << depth << (indent ? " indented" : " flat"));
            XmlWriteOptions options;
            options.indent = indent;
            options.byteOrderMark = indent;
            const int count = 9000; // the part apart in several pieces
            const int split = 4000;
            XmlOutputDocument whole("root");
            whole.setDocumentType("root");
            build(whole, depth, 0, count);
            const QByteArray expected = whole.toData(options);

            XmlOutputDocument head("root");
            head.setDocumentType("root");
            const XmlOutputElement list = build(head, depth, 0, split);
            XmlOutputDocument tail("topics");
            for (int i = split; i < count; ++i)
                item(tail.rootElement(), i);
            QList<QByteArray> tailPieces;
            ASSERT_TRUE(tail.writeRootChildren(
                [&](const QByteArray &piece) {
                    tailPieces << piece;
                    return true;
                },
                options, depth + 1));
            ASSERT_GT(tailPieces.size(), 1);

            QByteArray joined;
            int inserts = 0;
            auto sink = [&](const QByteArray &piece) {
                joined += piece;
                return true;
            };
            auto insert = [&] {
                ++inserts;
                for (const QByteArray &piece : tailPieces)
                    sink(piece);
                return true;
            };
            EXPECT_TRUE(head.writeWithInsert(sink, options, list, insert));
            EXPECT_EQ(inserts, 1);
            EXPECT_EQ(joined, expected);

            // Refused before the insert, by the insert, and after it.
            int calls = 0;
            EXPECT_FALSE(head.writeWithInsert([&](const QByteArray &) { return ++calls > 1; }, options, list,
                                              [] { return true; }));
            EXPECT_FALSE(head.writeWithInsert([](const QByteArray &) { return true; }, options, list,
                                              [] { return false; }));
            calls = 0;
            EXPECT_FALSE(head.writeWithInsert([&](const QByteArray &) { return ++calls < 2; }, options, list,
                                              [] { return true; }));
        }
}

// A large document is written by two threads, the later part of its longest list on a
// thread of its own: the pieces still join to the bytes of toData(), wherever that
// list sits, whether it is followed by more elements or holds texts, and a sink that
// refuses a piece in either part stops the writing.
TEST(XmlOutputDocument, LargeDocumentWrittenByTwoThreadsGivesTheSameBytes) {
    struct Shape {
        const char *name;
        std::function<void(XmlOutputElement)> build;
    };
    auto fillList = [](XmlOutputElement list, int count) {
        for (int i = 0; i < count; ++i) {
            XmlOutputElement item = list.addChild("topic");
            item.setAttribute("text",
                              QStringLiteral("topic <%1> & \"quoted\" text to fill the pieces").arg(i));
            if (i % 3 == 0)
                item.addChild("note", QStringLiteral("note\n%1").arg(i));
            if (i % 7 == 0)
                item.addChild("style").addChild("fill").setAttributeUtf8("color", "#aabbcc");
        }
    };
    const Shape shapes[] = {
        {"list under the root", [&](XmlOutputElement root) { fillList(root, 8000); }},
        {"list two levels down, between other elements",
         [&](XmlOutputElement root) {
             XmlOutputElement map = root.addChild("mindmap");
             map.addChild("meta").addChild("title", u"a title");
             fillList(map.addChild("topics"), 8000);
             XmlOutputElement links = map.addChild("relations");
             for (int i = 0; i < 40; ++i)
                 links.addChild("relation").setAttributeUtf8("from", QByteArray::number(i));
             root.addChild("after", u"text after the map");
         }},
        {"list of texts",
         [&](XmlOutputElement root) {
             XmlOutputElement list = root.addChild("wrapper").addChild("texts");
             for (int i = 0; i < 12000; ++i)
                 list.addChild("line", QStringLiteral("line %1 with <markup> & more").arg(i));
         }},
    };
    for (const Shape &shape : shapes)
        for (const bool indent : {true, false}) {
            SCOPED_TRACE(std::string(shape.name) + (indent ? " indented" : " flat"));
            XmlOutputDocument doc("root");
            doc.setDocumentType("root");
            shape.build(doc.rootElement());
            XmlWriteOptions options;
            options.indent = indent;
            options.byteOrderMark = indent;
            const QByteArray whole = doc.toData(options);
            ASSERT_GT(whole.size(), XmlOutputDocument::kSplitWriteBytes);

            const Pieces pieces = writtenInPieces(doc, options);
            QList<qsizetype> sizes = pieces.sizes;
            EXPECT_TRUE(pieces.written);
            EXPECT_EQ(pieces.joined, whole);
            // The caller's part ends in a short piece before the other thread's pieces.
            sizes.removeLast();
            EXPECT_TRUE(std::any_of(sizes.begin(), sizes.end(), [](qsizetype size) {
                return size < XmlOutputDocument::kStreamedChunkBytes;
            }));

            // Refused in the caller's part (the first piece) and in the other thread's (the last).
            int pieceCount = 0;
            doc.write([&](const QByteArray &) { return ++pieceCount > 0; }, options);
            for (const int refused : {1, pieceCount}) {
                int calls = 0;
                EXPECT_FALSE(doc.write([&](const QByteArray &) { return ++calls < refused; }, options));
                EXPECT_EQ(calls, refused);
            }
        }
}
