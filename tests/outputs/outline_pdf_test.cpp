// The outline PDF: text order, numbering, filters, indents, pages and notes that
// run on over pages, judged by pdfinfo and pdftotext.
#include "output_fixture.h"

#include <QFile>
#include <QRegularExpression>

#include "base/page_format.h"
#include "formats/outputs/mind_map_exporter.h"
#include "formats/outputs/pdf_outline_generator.h"
#include "platform/string_table.h"

namespace quorvix::test {
namespace {

// Exports small maps as outline PDFs and reads the result back with command-line tools, so the
// checks look at the finished file. A test builds its topics, validates the map's element states,
// calls write() and passes the returned path to pdfInfo(), text() or wordLeft(). text() with
// lines() gives the printed lines free of spacing, while wordLeft() gives positions for the indent
// checks. Files lie in the fixture's temporary folder, and write() has one default name, so a
// later export replaces the earlier one unless a name is given.
class OutlinePdfTest : public OutputTest {
protected:
    // Gives the cases the tests need: a topic without text, a text with a line break, a note with
    // blank space around it, a finished checkbox (Deep one, 100) and an open one (Alpha).
    void buildMap() {
        theme = topic(nullptr, QStringLiteral("Plan"), QPointF(0, 0));
        a = topic(theme, QStringLiteral("Alpha"), QPointF(200, -60));
        a1 = topic(a, QStringLiteral("Deep one"), QPointF(400, -90));
        a2 = topic(a, QString(), QPointF(400, -30));
        b = topic(theme, QStringLiteral("Beta\nwith a break"), QPointF(200, 60));
        b->setNote(QStringLiteral("  A note on beta.\n"), TextFormatPlain);
        a1->setCheckboxMode(CheckboxCheck);
        a1->setProgress(100);
        a->setCheckboxMode(CheckboxCheck);
        map.validateElementStates();
    }
    // Returns the path even when the export fails; the failure is recorded by the expectation and
    // the test goes on to read the file.
    QString write(OutlineOptions options, int format = PageFormatA4,
                  const QString &name = QStringLiteral("o.pdf")) {
        QuorvixError error;
        EXPECT_TRUE(MindMapExporter::exportOutlineToFile(&map, false, options, format, path(name), &error))
            << error.failureReason.toStdString();
        return path(name);
    }
    QString text(const QString &pdf, int page = 0) {
        QStringList args{QStringLiteral("-layout")};
        if (page > 0)
            args << QStringLiteral("-f") << QString::number(page) << QStringLiteral("-l")
                 << QString::number(page);
        return QString::fromUtf8(tool(QStringLiteral("pdftotext"), args << pdf << QStringLiteral("-")).out);
    }
    static QStringList lines(const QString &text) {
        QStringList result;
        // Drops blank lines and folds runs of spaces, which -layout uses to imitate the page, so "
        // 1.1   Deep one" becomes "1.1 Deep one".
        for (const QString &line : text.split(u'\n'))
            if (!line.trimmed().isEmpty())
                result.append(line.simplified());
        return result;
    }
    // xMin of the first word of each line (pdftotext -bbox), by word.
    QMap<QString, double> wordLeft(const QString &pdf) {
        const QString html = QString::fromUtf8(
            tool(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")}).out);
        QMap<QString, double> left;
        static const QRegularExpression word(QStringLiteral("<word xMin=\"([0-9.]+)\"[^>]*>([^<]*)</word>"));
        for (auto it = word.globalMatch(html); it.hasNext();) {
            const auto m = it.next();
            // The first occurrence of a word counts, so the tests look up words that do not occur
            // earlier in the outline.
            if (!left.contains(m.captured(2)))
                left.insert(m.captured(2), m.captured(1).toDouble());
        }
        return left;
    }

    MindMapNode *theme = nullptr, *a = nullptr, *a1 = nullptr, *a2 = nullptr, *b = nullptr;
};

TEST_F(OutlinePdfTest, TopicsInOrderWithNumbersNotesAndTheEmptyText) {
    buildMap();
    const QString pdf = write(OutlineHierarchy | OutlineNumbering | OutlineNotes);
    // Cuts off the paper name that pdfinfo may add after the 13 characters of the size. A4 is
    // about 595.3 by 841.9 points, so the page is rounded up to whole points.
    EXPECT_EQ(pdfInfo(pdf, QStringLiteral("Page size")).left(13), QStringLiteral("596 x 842 pts"));
    const QString empty = localizedString(QStringLiteral("outline_cell_empty_topic"));
    EXPECT_EQ(lines(text(pdf)),
              QStringList({QStringLiteral("Plan"), QStringLiteral("1 Alpha"), QStringLiteral("1.1 Deep one"),
                           QStringLiteral("1.2 ") + empty, QStringLiteral("2 Beta with a break"),
                           QStringLiteral("A note on beta.")}));
}

TEST_F(OutlinePdfTest, FiltersLeaveTopicsOutAndNothingLeftIsOneBlankPage) {
    buildMap();
    a2->setIsHidden(true);
    map.validateElementStates();
    struct Case {
        OutlineOptions options;
        QStringList expected;
    };
    // Without OutlineNumbering no numbers are expected, and OutlineOnlyNotes alone prints the
    // topic but not its note. Deep one is complete, so OutlineOnlyUnchecked removes it when joined
    // with OutlineOnlyCheckboxes; on its own that option filters nothing here. No topic has a
    // date, which gives the blank page.
    for (const Case &c :
         {Case{0, {"Plan", "Alpha", "Deep one", "Beta with a break"}},
          Case{OutlineHiddenTopics,
               {"Plan", "Alpha", "Deep one", localizedString(QStringLiteral("outline_cell_empty_topic")),
                "Beta with a break"}},
          Case{OutlineOnlyNotes, {"Beta with a break"}}, Case{OutlineOnlyCheckboxes, {"Alpha", "Deep one"}},
          Case{OutlineOnlyCheckboxes | OutlineOnlyUnchecked, {"Alpha"}},
          Case{OutlineOnlyUnchecked, {"Plan", "Alpha", "Deep one", "Beta with a break"}},
          Case{OutlineOnlyDates, {}}}) {
        SCOPED_TRACE(c.options);
        const QString pdf = write(c.options);
        EXPECT_EQ(lines(text(pdf)), c.expected);
        EXPECT_EQ(pdfInfo(pdf, QStringLiteral("Pages")), QStringLiteral("1"));
    }
}

TEST_F(OutlinePdfTest, IndentsByLevelAndCheckboxRoom) {
    buildMap();
    const QString plain = write(OutlineHierarchy, PageFormatA4, QStringLiteral("plain.pdf"));
    const double x0 = PrintPageMargin;
    // pdftotext measures glyph boxes: allow for the side bearing of the first letter.
    EXPECT_NEAR(wordLeft(plain).value(QStringLiteral("Plan")), x0, 1.5);
    EXPECT_NEAR(wordLeft(plain).value(QStringLiteral("Alpha")), x0 + 11.25, 1.5);
    EXPECT_NEAR(wordLeft(plain).value(QStringLiteral("Deep")), x0 + 22.5, 1.5);
    const QString boxes =
        write(OutlineHierarchy | OutlineCheckboxes, PageFormatA4, QStringLiteral("boxes.pdf"));
    // A second generator with the options of the file, made to learn its line height; the outline
    // is generated before the height is read.
    PdfOutlineGenerator generator(&map, false, OutlineHierarchy | OutlineCheckboxes, PageFormatA4);
    ASSERT_FALSE(generator.generateOutline().isEmpty());
    // Room for a box in front of the text: with a line height of 14 points it would be 9.8 + 3.6 =
    // 13.4.
    const double room = generator.topicLineHeight() * 0.7 + 3.6;
    EXPECT_NEAR(wordLeft(boxes).value(QStringLiteral("Alpha")), x0 + 11.25 + room, 1.5);
    EXPECT_NEAR(wordLeft(boxes).value(QStringLiteral("Deep")), x0 + 22.5 + room, 1.5);
    // Beta has no checkbox, so its text keeps the plain indent even though the option is on.
    EXPECT_NEAR(wordLeft(boxes).value(QStringLiteral("Beta")), x0 + 11.25, 1.5);
}

// A branch deeper than the page is wide: every topic is printed on the page, its deeper levels lined
// up under the last level that leaves its text room, instead of running off the page's right edge
// a glyph per line over thousands of pages.
TEST_F(OutlinePdfTest, BranchesDeeperThanThePageIsWideKeepEveryTopicOnThePage) {
    MindMapNode *parent = topic(nullptr, QStringLiteral("L0"), QPointF(0, 0));
    for (int level = 1; level <= 120; ++level)
        parent = topic(parent, QStringLiteral("L%1").arg(level), QPointF(level * 50, 0));
    parent->setNote(QStringLiteral("The deepest note"), TextFormatPlain);
    map.validateElementStates();
    const QString pdf = write(OutlineHierarchy | OutlineNotes);
    const int pages = pdfInfo(pdf, QStringLiteral("Pages")).toInt();
    // 121 topics and a note make 122 short lines, which must not take more than four pages.
    EXPECT_LE(pages, 4);
    QStringList all;
    for (int page = 1; page <= pages; ++page)
        all << lines(text(pdf, page));
    QStringList expected;
    for (int level = 0; level <= 120; ++level)
        expected << QStringLiteral("L%1").arg(level);
    expected << QStringLiteral("The deepest note");
    EXPECT_EQ(all, expected);
    const QMap<QString, double> left = wordLeft(pdf);
    const double rightMargin = 596 - PrintPageMargin;
    // Ten levels still fit, so L10 stands at its true indent of 112.5 points past the margin.
    EXPECT_NEAR(left.value(QStringLiteral("L10")), PrintPageMargin + 10 * 11.25, 1.5);
    EXPECT_LT(left.value(QStringLiteral("L120")), rightMargin - 144);
    EXPECT_LT(left.value(QStringLiteral("The")), rightMargin - 100);
    // By the plain rule L60 would be shifted 675 points and L120 1350, both past a page 596 wide;
    // sharing one left edge shows that the indent has stopped growing.
    EXPECT_NEAR(left.value(QStringLiteral("L120")), left.value(QStringLiteral("L60")), 1.5);
}

TEST_F(OutlinePdfTest, LongNotesRunOnOverPagesAndTopicsStartWhereTheyFit) {
    buildMap();
    QStringList paragraphs;
    for (int i = 1; i <= 160; ++i)
        paragraphs << QStringLiteral("Note line %1 of a long note.").arg(i);
    b->setNote(paragraphs.join(u'\n'), TextFormatPlain);
    MindMapNode *after = topic(theme, QStringLiteral("Gamma after the note"), QPointF(200, 160));
    map.validateElementStates();
    (void)after;
    const QString pdf = write(OutlineHierarchy | OutlineNotes, PageFormatUSLetter);
    const int pages = pdfInfo(pdf, QStringLiteral("Pages")).toInt();
    EXPECT_GE(pages, 3);
    EXPECT_EQ(pdfInfo(pdf, QStringLiteral("Page size")).left(13), QStringLiteral("612 x 792 pts"));
    // Every line once, in order, over the pages; the topic after the note follows it.
    QStringList all;
    for (int page = 1; page <= pages; ++page)
        all << lines(text(pdf, page));
    const qsizetype first = all.indexOf(QStringLiteral("Note line 1 of a long note."));
    ASSERT_GE(first, 0);
    // value() yields an empty string past the end, so missing lines fail the comparison instead of
    // stopping the program.
    for (int i = 1; i <= 160; ++i)
        EXPECT_EQ(all.value(first + i - 1), QStringLiteral("Note line %1 of a long note.").arg(i));
    EXPECT_EQ(all.last(), QStringLiteral("Gamma after the note"));
    // A page the note fills ends 20 mm above the writable bottom: no text in the last 40 mm.
    const QString html =
        QString::fromUtf8(tool(QStringLiteral("pdftotext"),
                               {QStringLiteral("-bbox"), QStringLiteral("-f"), QStringLiteral("1"),
                                QStringLiteral("-l"), QStringLiteral("1"), pdf, QStringLiteral("-")})
                              .out);
    static const QRegularExpression yMax(QStringLiteral("yMax=\"([0-9.]+)\""));
    double lowest = 0;
    // The -bbox positions count down from the top of the page, so the largest yMax belongs to the
    // lowest text.
    for (auto it = yMax.globalMatch(html); it.hasNext();)
        lowest = std::max(lowest, it.next().captured(1).toDouble());
    EXPECT_LE(lowest, 792 - 2 * PrintPageMargin + 1);
    // The other side of the limit: text must come within three margins of the page's foot, so a
    // page broken too early fails as well.
    EXPECT_GT(lowest, 792 - 3 * PrintPageMargin);
}

TEST_F(OutlinePdfTest, OutlineThatCannotBeMadeIsAFailureNotAnEmptyFile) {
    buildMap();
    ASSERT_TRUE(MindMapExporter::writeDataToFile("earlier outline", path("o.pdf")));
    PdfOutlineGenerator generator(&map, false, 0, PageFormatA4);
    QuorvixError error;
    EXPECT_FALSE(generator.writeOutline(nullptr, &error));
    EXPECT_FALSE(error.isNull());
    EXPECT_FALSE(MindMapExporter::exportOutlineToFile(&map, false, 0, PageFormatA4,
                                                      path("no/such/folder/o.pdf"), &error));
    QFile kept(path("o.pdf"));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("earlier outline"));
    // A selection-only outline with nothing selected: one blank page, still a document.
    map.setSelectedElement(nullptr);
    const QByteArray blank = PdfOutlineGenerator::pdfOutlineDataWithMindMap(&map, true, 0, PageFormatA4);
    // Also proves that the data is not empty, since writeDataToFile() refuses empty data.
    ASSERT_TRUE(MindMapExporter::writeDataToFile(blank, path("blank.pdf")));
    EXPECT_EQ(pdfInfo(path("blank.pdf"), QStringLiteral("Pages")), QStringLiteral("1"));
    EXPECT_TRUE(lines(text(path("blank.pdf"))).isEmpty());
}

} // namespace
} // namespace quorvix::test
