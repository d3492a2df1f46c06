// PDF outlines made by ghostscript from pdfmark bookmarks become maps whose topics link to pages.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "base/value_sets.h"
#include "conversion_fixtures.h"
#include "formats/conversions/conversion_errors.h"
#include "formats/conversions/pdf_converter.h"
#include "model/diagram_link.h"
#include "model/mind_map.h"
#include "model/mind_map_format.h"
#include "support/test_support.h"

using namespace quorvix;

namespace {

// Three pages; bookmarks: two chapters (the first with two sections), and an entry that opens a
// web page instead of a page of the document.
const char *kBookmarks = R"(%!PS
[/Title (Chapter 1) /Page 1 /Count 2 /OUT pdfmark
[/Title (Section 1.1) /Page 2 /OUT pdfmark
[/Title (Section \(two\)) /Page 3 /OUT pdfmark
[/Title (Chapter 2) /Page 3 /View [/XYZ null null null] /OUT pdfmark
[/Title (Web page) /Action /URI /URI (https://example.org) /OUT pdfmark
)";

// This text has no "%!PS" header of its own: it is appended either to kBookmarks, which starts
// with one, or to a bare header line. Each showpage ends a page, so the bookmarks' page numbers 1
// to 3 all exist.
const char *kPages = R"(/Helvetica findfont 20 scalefont setfont
72 700 moveto (Page 1) show showpage
72 700 moveto (Page 2) show showpage
72 700 moveto (Page 3) show showpage
)";

// Writes the PostScript source into `dir`, has ghostscript turn it into a PDF beside it and
// returns the PDF's bytes. The checks are EXPECT, since ASSERT needs a function that returns void.
// After a failed run the function still returns, so a caller that depends on the bytes has to
// check them itself.
QByteArray makePdf(const QTemporaryDir &dir, const QString &name, bool bookmarks) {
    const QString source = dir.filePath(name + QStringLiteral(".ps"));
    const QString pdf = dir.filePath(name + QStringLiteral(".pdf"));
    // The QByteArray around the first part makes the + a concatenation; two plain char pointers
    // cannot be added.
    EXPECT_TRUE(test::writeBytes(source, QByteArray(bookmarks ? kBookmarks : "%!PS\n") + kPages));
    // -dNOPAUSE keeps ghostscript from waiting after each page and -dBATCH makes it exit after the
    // file; without them the run would wait for input that never comes.
    const test::ToolResult run = test::runTool(
        QStringLiteral("gs"), {QStringLiteral("-q"), QStringLiteral("-dNOPAUSE"), QStringLiteral("-dBATCH"),
                               QStringLiteral("-dSAFER"), QStringLiteral("-sDEVICE=pdfwrite"),
                               QStringLiteral("-sOutputFile=") + pdf, source});
    EXPECT_EQ(run.exitCode, 0) << run.err.constData();
    return test::readBytes(pdf);
}

// "text -> link" per topic in depth-first order, "(cloud)" before a cloud document link.
QStringList linksOf(const MindMap &map) {
    QStringList lines;
    // The walk calls itself, which a lambda held in `auto` cannot do by name, hence std::function
    // and the capture by reference.
    std::function<void(const MindMapNode *, int)> walk = [&](const MindMapNode *node, int level) {
        // Two spaces per level put the tree's shape into the text: a central theme has none, its
        // children two, their children four. A topic moved to another level therefore fails the
        // comparison.
        QString line = QString(level * 2, QLatin1Char(' ')) + node->text();
        if (const DiagramLink *link = node->diagramLink())
            line += QStringLiteral(" -> ") +
                    (link->linkType() == LinkCloudDocument ? QStringLiteral("(cloud)") : QString()) +
                    link->linkID();
        // The topic's line is added before its children are walked, which gives the parent-first
        // order the expected lists are written in.
        lines << line;
        for (const MindMapNodePtr &child : node->children())
            walk(child.get(), level + 1);
    };
    for (const MindMapNodePtr &theme : map.centralThemes())
        walk(theme.get(), 0);
    return lines;
}

// A PDF of one page whose outline has `levels` levels of two entries, "A n" and "B n". With
// `shared`, both entries of a level point at the same two children, so a reader that follows
// every reference makes twice as many topics at each level; else only "A n" has children.
QByteArray outlinePdf(int levels, bool shared) {
    // An object's number is its index in this list plus one: 1 is the catalog, 2 the page tree, 3
    // the outline root and 4 the single page. The references below rely on that, so another fixed
    // object here would shift the entries' first number from 5.
    QList<QByteArray> objects = {
        "<< /Type /Catalog /Pages 2 0 R /Outlines 3 0 R >>",
        "<< /Type /Pages /Kids [4 0 R] /Count 1 >>",
        "<< /Type /Outlines /First 5 0 R /Last 6 0 R /Count 2 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] >>",
    };
    const auto ref = [](int object) { return QByteArray::number(object) + " 0 R"; };
    for (int level = 0; level < levels; ++level) {
        // Level 0 gets objects 5 and 6, level 1 gets 7 and 8, and so on. The parent of level 0 is
        // the outline root, object 3; below that it is the "A" entry one level up, for example 7 -
        // 2 = 5 for level 1.
        const int a = 5 + 2 * level, b = a + 1;
        const int parent = level == 0 ? 3 : a - 2;
        // The children are the next two objects, which are appended in the next round. The last
        // level gets none, since its references would point past the last object.
        const QByteArray children = level + 1 < levels
                                        ? " /First " + ref(a + 2) + " /Last " + ref(b + 2) + " /Count 2"
                                        : QByteArray();
        // Every entry opens object 4, the only page, which is why all the links expected from
        // these outlines end in "#page=1".
        const QByteArray common = " /Parent " + ref(parent) + " /Dest [4 0 R /Fit]";
        objects << "<< /Title (A " + QByteArray::number(level) + ")" + common + " /Next " + ref(b) +
                       children + " >>";
        // With `shared` the "B" entry repeats the child references of "A", although those children
        // name only "A" as their parent. Otherwise "B" is a leaf and the outline is a plain tree
        // of 2 * levels entries.
        objects << "<< /Title (B " + QByteArray::number(level) + ")" + common + " /Prev " + ref(a) +
                       (shared ? children : QByteArray()) + " >>";
    }
    QByteArray pdf = "%PDF-1.4\n";
    QList<qsizetype> offsets;
    for (qsizetype i = 0; i < objects.size(); ++i) {
        // The cross-reference table needs the byte position where each object starts, so the size
        // is taken before the object is appended.
        offsets << pdf.size();
        pdf += QByteArray::number(i + 1) + " 0 obj\n" + objects.at(i) + "\nendobj\n";
    }
    const qsizetype xref = pdf.size();
    // The table counts one entry more than there are objects, because entry 0 is the head of the
    // free list, with generation 65535.
    pdf += "xref\n0 " + QByteArray::number(objects.size() + 1) + "\n0000000000 65535 f \n";
    // Each entry must be exactly 20 bytes: ten digits of offset, a space, five of generation, a
    // space, "n", a space and the line break. The space before the line break belongs to that
    // length.
    for (const qsizetype offset : offsets)
        pdf += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
    // A reader starts at the end of the file: startxref gives the position of the table, and the
    // trailer's /Root leads to the catalog.
    pdf += "trailer\n<< /Size " + QByteArray::number(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
           QByteArray::number(xref) + "\n%%EOF\n";
    return pdf;
}

} // namespace

TEST(PdfImport, BookmarksBecomeTopicsLinkedToTheirPages) {
    ASSERT_TRUE(test::toolAvailable(QStringLiteral("gs")));
    QTemporaryDir dir;
    // The name has a dot inside it to show that only the ".pdf" ending is cut off for the central
    // topic's text, which stays "my.book".
    const QByteArray pdf = makePdf(dir, QStringLiteral("my.book"), true);
    ASSERT_TRUE(pdf.startsWith("%PDF"));
    // The converter gets the bytes and the path separately. This path is not where the PDF was
    // written; it shows up in the topic's text and the links.
    const QString path = QStringLiteral("/home/ann/papers/my.book.pdf");
    struct Case {
        bool isCloud;
        QString prefix;
    };
    for (const Case &c : {Case{false, QString()}, Case{true, QStringLiteral("(cloud)")}}) {
        SCOPED_TRACE(c.isCloud ? "cloud" : "local");
        MindMap map;
        PdfConverter converter(&map, pdf, path, c.isCloud);
        ASSERT_TRUE(map.importWithImporter(&converter, QStringLiteral("PDF-GUID")));
        EXPECT_TRUE(map.enabled());
        EXPECT_EQ(map.documentInformation().guid(), QStringLiteral("PDF-GUID"));
        // The escaped parentheses of "Section \(two\)" come back as plain ones, two topics may
        // link to the same page, and the entry that opens a web page stays as a topic but has no
        // link.
        EXPECT_EQ(linksOf(map), (QStringList{
                                    "my.book -> " + c.prefix + path,
                                    "  Chapter 1 -> " + c.prefix + path + "#page=1",
                                    "    Section 1.1 -> " + c.prefix + path + "#page=2",
                                    "    Section (two) -> " + c.prefix + path + "#page=3",
                                    "  Chapter 2 -> " + c.prefix + path + "#page=3",
                                    "  Web page",
                                }));
        EXPECT_EQ(map.centralThemes().first()->layoutMode(), LayoutStrictHorizontal);
    }

    // The conversion to a map document for the store.
    const QByteArray xml = PdfConverter::qvrxDataFromPdf(pdf, path, false);
    MindMap stored;
    ASSERT_TRUE(stored.readFromData(xml, QString(), MindMapFormatXml));
    // The six are the central topic, two chapters, two sections and the web page entry. No GUID
    // was passed to either call, yet the stored map must have one.
    EXPECT_EQ(stored.nodes().size(), 6);
    EXPECT_FALSE(stored.documentInformation().guid().isEmpty());
}

TEST(PdfImport, APdfWithoutBookmarksGivesOneTopicAndOtherDataIsRefused) {
    ASSERT_TRUE(test::toolAvailable(QStringLiteral("gs")));
    QTemporaryDir dir;
    MindMap map;
    PdfConverter plain(&map, makePdf(dir, QStringLiteral("plain"), false), QStringLiteral("/x/plain.pdf"),
                       false);
    ASSERT_TRUE(map.importWithImporter(&plain, QStringLiteral("G")));
    EXPECT_EQ(linksOf(map), QStringList{"plain -> /x/plain.pdf"});

    for (const QByteArray &data : {QByteArray("not a pdf"), QByteArray()}) {
        MindMap refused;
        PdfConverter converter(&refused, data, QStringLiteral("/x/bad.pdf"), false);
        EXPECT_FALSE(refused.importWithImporter(&converter, QStringLiteral("G")));
        EXPECT_EQ(converter.error().code, ConversionErrorPdfUnreadable);
        // A refused import must leave the map as it was created: no topics, not enabled, and
        // without the GUID that was passed in.
        EXPECT_TRUE(refused.nodes().isEmpty());
        EXPECT_FALSE(refused.enabled());
        EXPECT_TRUE(refused.documentInformation().guid().isEmpty());
        QuorvixError error;
        EXPECT_TRUE(
            PdfConverter::qvrxDataFromPdf(data, QStringLiteral("/x/bad.pdf"), false, &error).isNull());
        EXPECT_EQ(error.code, ConversionErrorPdfUnreadable);
    }
}

TEST(PdfImport, EntriesThatShareTheirChildrenAreEmittedOnce) {
    // 16 levels: under 5 KB that a reader following every reference turns into 131,070 topics.
    const QByteArray pdf = outlinePdf(16, true);
    ASSERT_LT(pdf.size(), 5 * 1024);
    MindMap map;
    PdfConverter converter(&map, pdf, QStringLiteral("/x/shared.pdf"), false);
    ASSERT_TRUE(map.importWithImporter(&converter, QStringLiteral("G")));
    // The 16 levels hold 32 entries; each becomes one topic, and the central topic makes 33.
    EXPECT_EQ(map.nodes().size(), 1 + 2 * 16);
    const QStringList lines = linksOf(map);
    ASSERT_GE(lines.size(), 5);
    // The shared children appear under the "A" entry, which is reached first, so the first lines
    // go straight down through A 0, A 1, A 2 and A 3.
    EXPECT_EQ(lines.mid(0, 5),
              (QStringList{"shared -> /x/shared.pdf", "  A 0 -> /x/shared.pdf#page=1",
                           "    A 1 -> /x/shared.pdf#page=1", "      A 2 -> /x/shared.pdf#page=1",
                           "        A 3 -> /x/shared.pdf#page=1"}));
}

TEST(PdfImport, AnOutlineOfMoreTopicsThanTheLimitIsRefused) {
    ConversionLimits limits;
    limits.maximumTopics = 20;
    test::ScopedConversionLimits scoped(limits);
    // 9 levels of two entries: 18 topics and the central theme fit, 10 levels do not.
    for (const int levels : {9, 10}) {
        SCOPED_TRACE(levels);
        MindMap map;
        // The outline is not shared, so every entry is a topic of its own: 1 + 2 * 9 = 19 is
        // within the limit of 20, while 1 + 2 * 10 = 21 is over it.
        PdfConverter converter(&map, outlinePdf(levels, false), QStringLiteral("/x/wide.pdf"), false);
        const bool fits = levels == 9;
        EXPECT_EQ(map.importWithImporter(&converter, QStringLiteral("G")), fits);
        // Past the limit the map stays empty; it is not filled with the first 20 topics.
        EXPECT_EQ(map.nodes().size(), fits ? 19 : 0);
        if (!fits)
            EXPECT_EQ(converter.error().code, ConversionErrorTooLarge);
    }
}
