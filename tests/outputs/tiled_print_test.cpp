// Tiled printing: grids, scales, page sizes and the corner-mark decoration, judged
// on the printed PDF by pdfinfo and by pixel probes of pdftoppm pages.
#include "output_fixture.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>

#include "base/page_format.h"
#include "layout/mind_map_paint_selection.h"
#include "layout/mind_map_painter.h"
#include "layout/rendering/mind_map_rendering_view.h"
#include "layout/rendering/print_preview.h"
#include "layout/rendering/tiled_mind_map_rendering_view.h"
#include "model/mind_map_text.h"
#include "platform/string_table.h"
#include "styles/text_style.h"

namespace quorvix::test {
namespace {

class TiledPrintTest : public OutputTest {
protected:
    // A map of width `w` and height `h` (visual area), its corners marked by red topics.
    void buildMap(double w, double h) {
        for (QPointF at : {QPointF(0, 0), QPointF(w, 0), QPointF(0, h), QPointF(w, h)}) {
            MindMapNode *node = topic(nullptr, QStringLiteral("Corner"), at);
            node->setCustomFillColor(Color::fromRgb(1, 0, 0), Color::fromRgb(1, 0, 0), std::nullopt);
        }
        map.validateElementStates();
    }
    // Rows of topics under one theme, `columns` wide: long parent lines, a cross link over the
    // whole map, a branch border, a group and call-outs whose pointers reach across page edges.
    void buildRows(int rows, int columns) {
        MindMapNode *theme = topic(nullptr, QStringLiteral("Theme"), QPointF(0, 0));
        QList<MindMapNode *> last;
        for (int r = 0; r < rows; ++r) {
            MindMapNode *head = topic(theme, QStringLiteral("Row %1").arg(r), QPointF(300, r * 90));
            for (int c = 0; c < columns; ++c)
                last.append(
                    topic(head, QStringLiteral("Topic %1.%2").arg(r).arg(c), QPointF(560 + c * 260, r * 90)));
            if (r == 1)
                head->assureHullStyle();
        }
        map.addCrossLinkFromSource(last.first(), last.last());
        map.createNodeGroupLoading({last.at(1), last.at(2)});
        for (MindMapNode *holder : {last.at(columns - 1), last.at(columns + 1)}) {
            MindMapText *text = holder->addText();
            text->setText(QStringLiteral("Call-out"), TextFormatPlain);
            text->style()->setPropCustomized(TextStyle::CallOutBit, true);
            text->style()->setCallOut(CallOutTapered);
            text->style()->setFillColor(Color::fromRgb(1, 0.85, 0.4));
            text->setRelLocation(QPointF(-420, 150));
        }
        map.validateElementStates();
    }
    QString printPdf(TiledMindMapRenderingView &view, const QString &name) {
        QFile file(path(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        QuorvixError error;
        EXPECT_TRUE(view.writePdf(&file, &error)) << error.failureReason.toStdString();
        file.close();
        return path(name);
    }
};

TEST_F(TiledPrintTest, ShrinkKeepsTheMapSizeAndFitEnlargesIt) {
    buildMap(200, 100);
    const QSizeF a4 = pageFormatSize(PageFormatA4);
    TiledMindMapRenderingView shrink(&map, false, PrintShrinkToPage, 1.0, a4, 0);
    TiledMindMapRenderingView fit(&map, false, PrintFitToPage, 1.0, a4, 0);
    EXPECT_EQ(shrink.pageCount(), 1);
    EXPECT_DOUBLE_EQ(shrink.printScale(), 0.54);
    EXPECT_GT(fit.printScale(), 1.0);
    // A wider area turns the one page to landscape.
    EXPECT_EQ(shrink.pageSize(), QSizeF(842, 596));
    TiledMindMapRenderingView unknown(&map, false, 7, 1.0, a4, 0);
    QBuffer sink;
    sink.open(QIODevice::WriteOnly);
    QuorvixError error;
    EXPECT_FALSE(unknown.writePdf(&sink, &error));
    EXPECT_FALSE(error.isNull());
}

TEST_F(TiledPrintTest, TileScaledGridOfA4PagesWithCornerMarks) {
    // 2800 x 300 units at 0.54 points a unit and tile scale 1: wider than two
    // landscape printable areas (728.6 points), and 4 upright ones: 3 x 1 landscape.
    buildMap(2800, 300);
    TiledMindMapRenderingView view(&map, false, PrintTileScaled, 1.0, pageFormatSize(PageFormatA4),
                                   PageBorderCornerMarks);
    ASSERT_EQ(view.printMatrix().columns(), 3);
    ASSERT_EQ(view.printMatrix().rows(), 1);
    EXPECT_FALSE(view.printMatrix().isPortrait());
    EXPECT_DOUBLE_EQ(view.printScale(), 0.54);
    EXPECT_EQ(view.rectForPage(2), QRectF(842, 0, 842, 596));
    const QString pdf = printPdf(view, QStringLiteral("tiles.pdf"));
    EXPECT_EQ(pdfInfo(pdf, QStringLiteral("Pages")), QStringLiteral("3"));
    for (int page = 1; page <= 3; ++page)
        EXPECT_EQ(pdfInfo(pdf, QStringLiteral("size"), page).left(13), QStringLiteral("842 x 596 pts"));

    const double m = PrintPageMargin;
    for (int page = 1; page <= 3; ++page) {
        SCOPED_TRACE(page);
        // 4 pixels a point: the half-point grey mark lies on the grown rectangle.
        const QImage image = pdfPage(pdf, page, 288);
        ASSERT_EQ(image.size(), QSize(842 * 4, 596 * 4));
        const auto at = [&](double x, double y) { return image.pixelColor(int(x * 4), int(y * 4)); };
        const double left = m - 0.5, top = m - 0.5, right = 842 - m + 0.5, bottom = 596 - m + 0.5;
        for (QPointF mark :
             {QPointF(left + 9, top), QPointF(left, top + 9), QPointF(right - 9, bottom),
              QPointF(right, bottom - 9), QPointF(right - 9, top), QPointF(left, bottom - 9)}) {
            const QColor c = at(mark.x(), mark.y());
            EXPECT_LT(c.lightness(), 250) << mark.x() << "," << mark.y();
            EXPECT_TRUE(qAbs(c.red() - c.blue()) < 12) << "grey, not coloured";
        }
        // Between the marks along the edge, and in the margin, the paper stays white.
        EXPECT_EQ(at(421, top), QColor(Qt::white));
        EXPECT_EQ(at(m / 2, 298), QColor(Qt::white));
    }
    // The corners of the map: red on the first and the last page, inside the printable area.
    const QImage first = pdfPage(pdf, 1);
    const QImage last = pdfPage(pdf, 3);
    const auto redPixels = [](const QImage &image, const QRect &area) {
        int count = 0;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                if (nearColor(image.pixelColor(x, y), Qt::red, 60))
                    ++count;
        return count;
    };
    const QRect printable(int(m) + 1, int(m) + 1, int(842 - 2 * m) - 2, int(596 - 2 * m) - 2);
    EXPECT_GT(redPixels(first, printable), 50);
    EXPECT_GT(redPixels(last, printable), 50);
    EXPECT_EQ(redPixels(first, QRect(0, 0, 842, int(m) - 1)), 0);
}

// Each page paints only what reaches into it: the PDF of a map on many pages stays near the size of
// the map's one-page PDF instead of holding the whole map once a page.
TEST_F(TiledPrintTest, PagesHoldOnlyWhatReachesIntoThem) {
    buildRows(20, 20);
    TiledMindMapRenderingView view(&map, false, PrintTileScaled, 2.0, pageFormatSize(PageFormatA4),
                                   PageBorderCornerMarks);
    ASSERT_GE(view.pageCount(), 20);
    QBuffer tiled;
    tiled.open(QIODevice::WriteOnly);
    QuorvixError error;
    ASSERT_TRUE(view.writePdf(&tiled, &error)) << error.failureReason.toStdString();
    QBuffer single;
    single.open(QIODevice::WriteOnly);
    MindMapRenderingView page(&map, false);
    ASSERT_TRUE(page.writePdf(&single, nullptr, &error)) << error.failureReason.toStdString();
    const qint64 bound = 3 * single.size() + 10 * 1024 * qint64(view.pageCount());
    EXPECT_LE(tiled.size(), bound) << view.pageCount() << " pages, one-page PDF " << single.size();
}

// Each page is the picture it was when every page painted the whole map under its clip.
TEST_F(TiledPrintTest, CulledPagesLookLikeTheWholeMapUnderEachPagesClip) {
    buildRows(4, 6);
    const QSizeF a5 = pageFormatSize(PageFormatA5);
    for (quint64 mode : {quint64(PrintTileScaled), quint64(PrintFitToPage)}) {
        TiledMindMapRenderingView view(&map, false, mode, 2.0, a5, PageBorderRectangle);
        SCOPED_TRACE(mode);
        if (mode == PrintTileScaled)
            ASSERT_GE(view.pageCount(), 6);
        const double dpp = 2; // pixels a point
        const QSize pixels = (view.pageSize() * dpp).toSize();
        int inkedPages = 0;
        for (int page = 1; page <= view.pageCount(); ++page) {
            SCOPED_TRACE(page);
            QImage culled(pixels, QImage::Format_RGB32), whole(pixels, QImage::Format_RGB32);
            culled.fill(Qt::white);
            whole.fill(Qt::white);
            {
                QPainter painter(&culled);
                painter.scale(dpp, dpp);
                view.drawPage(painter, page);
            }
            {
                QPainter painter(&whole);
                painter.scale(dpp, dpp);
                const QRectF printable = view.printableRect();
                TiledMindMapRenderingView::drawPageBounds(painter, printable, PageBorderRectangle);
                painter.setClipRect(printable);
                painter.setTransform(view.pageTransform(page), true);
                MindMapPaintSelection selection(&map);
                selection.setToMindMap();
                MindMapPainter::paintMindMap(painter, &selection, 0);
            }
            int worst = 0, inked = 0;
            for (int y = 0; y < pixels.height(); ++y)
                for (int x = 0; x < pixels.width(); ++x) {
                    const QColor a = culled.pixelColor(x, y), b = whole.pixelColor(x, y);
                    worst = std::max({worst, std::abs(a.red() - b.red()), std::abs(a.green() - b.green()),
                                      std::abs(a.blue() - b.blue())});
                    inked += b != QColor(Qt::white);
                }
            EXPECT_LE(worst, 2);
            inkedPages += inked > 1000;
        }
        EXPECT_GE(inkedPages, std::min(view.pageCount(), 4)) << "the map really runs over the pages";
    }
}

TEST_F(TiledPrintTest, PrintJobShowsThePdfAndFailsWhenItCannotOpen) {
    buildMap(300, 200);
    QString opened;
    PrintPreview::setOpener([&](const QString &file) {
        opened = file;
        return true;
    });
    map.setCustomTitle(QStringLiteral("Plan/B"));
    ASSERT_TRUE(TiledMindMapRenderingView::printMindMapTiled(&map, false, PrintTileFit, 1.0,
                                                             PageFormatUSLetter, PageBorderRectangle));
    EXPECT_TRUE(opened.endsWith(QStringLiteral(".pdf")));
    EXPECT_FALSE(QFileInfo(opened).fileName().contains(u'/'));
    EXPECT_EQ(pdfInfo(opened, QStringLiteral("Page size")).left(13), QStringLiteral("792 x 612 pts"));
    PrintPreview::setOpener([](const QString &) { return false; });
    QuorvixError error;
    EXPECT_FALSE(TiledMindMapRenderingView::printMindMapTiled(&map, false, PrintTileFit, 1.0, PageFormatA4, 0,
                                                              &error));
    EXPECT_FALSE(error.isNull());
    PrintPreview::setOpener(nullptr);
    QFile::remove(opened);
}

// A print of many pages counts them on the progress stack, as an export counts its bands, and a
// stop asked for there ends it: nothing is shown and the failure says the print was cancelled.
TEST_F(TiledPrintTest, PrintJobCountsItsPagesAndStopsWhenCancelled) {
    buildMap(20000, 200);
    QStringList opened;
    PrintPreview::setOpener([&](const QString &file) {
        opened.append(file);
        return true;
    });
    CancellingDelegate delegate;
    FeedbackCenter::feedbackCenter().setDelegate(&delegate);
    TiledMindMapRenderingView view(&map, false, PrintTileScaled, 1.0, pageFormatSize(PageFormatA4), 0);
    ASSERT_GE(view.pageCount(), 10);
    ASSERT_TRUE(
        TiledMindMapRenderingView::printMindMapTiled(&map, false, PrintTileScaled, 1.0, PageFormatA4, 0));
    EXPECT_GT(delegate.updates, 1);
    EXPECT_DOUBLE_EQ(delegate.last, 1.0);
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(pdfInfo(opened.first(), QStringLiteral("Pages")).toInt(), view.pageCount());
    QFile::remove(opened.first());
    {
        RenderProgress progress(QStringLiteral("Drawing"));
        delegate.render = &progress;
        QuorvixError error;
        EXPECT_FALSE(TiledMindMapRenderingView::printMindMapTiled(&map, false, PrintTileScaled, 1.0,
                                                                  PageFormatA4, 0, &error, &progress));
        EXPECT_EQ(error.failureReason, localizedString(QStringLiteral("print_cancelled_error")));
        EXPECT_LT(progress.fraction(), 1.0);
    }
    FeedbackCenter::feedbackCenter().setDelegate(nullptr);
    PrintPreview::setOpener(nullptr);
    EXPECT_EQ(opened.size(), 1) << "a cancelled print shows no pages";
}

// The printed pages of a map are the user's alone: they go into a folder only its owner can
// enter, not into the temporary folder every account shares, also when that folder was left open.
TEST_F(TiledPrintTest, PrintedPagesGoWhereOnlyTheUserCanReadThem) {
    buildMap(300, 200);
    const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                                            QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                            QFileDevice::WriteOther | QFileDevice::ExeOther;
    const QString shared = QDir::cleanPath(QDir::tempPath());
    ASSERT_TRUE(QDir().mkpath(PrintPreview::printFolder()));
    ASSERT_TRUE(QFile::setPermissions(PrintPreview::printFolder(), QFileDevice::Permissions(0x7777)));
    QString opened;
    PrintPreview::setOpener([&](const QString &file) {
        opened = file;
        return true;
    });
    map.setCustomTitle(QStringLiteral("Salaries"));
    ASSERT_TRUE(
        TiledMindMapRenderingView::printMindMapTiled(&map, false, PrintFitToPage, 1.0, PageFormatA4, 0));
    PrintPreview::setOpener(nullptr);
    ASSERT_FALSE(opened.isEmpty());
    const QFileInfo folder(QFileInfo(opened).absolutePath());
    EXPECT_EQ(folder.absoluteFilePath(), QDir::cleanPath(PrintPreview::printFolder()));
    EXPECT_NE(folder.absolutePath(), shared) << folder.absoluteFilePath().toStdString();
    EXPECT_FALSE(folder.isSymLink());
    EXPECT_EQ(folder.permissions() & others, QFileDevice::Permissions())
        << folder.absoluteFilePath().toStdString();
    EXPECT_EQ(pdfInfo(opened, QStringLiteral("Pages")), QStringLiteral("1"));
    QFile::remove(opened);
}

// The viewer reads the printed pages while the user prints them: at the next print, the pages of
// a day ago go, younger ones stay, and only the folder's own regular files are touched.
TEST_F(TiledPrintTest, PagesPrintedADayAgoGoAtTheNextPrint) {
    buildMap(300, 200);
    const QDir folder(PrintPreview::printFolder());
    ASSERT_TRUE(QDir().mkpath(folder.path()));
    QTemporaryDir outside;
    const auto age = [](const QString &path, qint64 seconds) {
        const timespec when[2] = {{0, UTIME_OMIT}, {::time(nullptr) - seconds, 0}};
        EXPECT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), when, AT_SYMLINK_NOFOLLOW), 0)
            << path.toStdString();
    };
    const auto file = [&](const QString &path, qint64 seconds) {
        QFile out(path);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly) && out.write("%PDF") == 4);
        out.close();
        age(path, seconds);
        return path;
    };
    const QString old = file(folder.filePath("Old plan.pdf"), 25 * 3600);
    const QString hidden = file(folder.filePath(".Old notes.pdf"), 25 * 3600);
    const QString young = file(folder.filePath("Young plan.pdf"), 23 * 3600);
    ASSERT_TRUE(folder.mkpath("old folder"));
    const QString inFolder = file(folder.filePath("old folder/kept.pdf"), 25 * 3600);
    age(folder.filePath("old folder"), 25 * 3600);
    const QString target = file(outside.filePath("elsewhere.pdf"), 25 * 3600);
    const QString link = folder.filePath("link.pdf");
    ASSERT_TRUE(QFile::link(target, link));
    age(link, 25 * 3600);

    QString opened;
    PrintPreview::setOpener([&](const QString &printed) {
        opened = printed;
        return true;
    });
    map.setCustomTitle(QStringLiteral("Today"));
    ASSERT_TRUE(
        TiledMindMapRenderingView::printMindMapTiled(&map, false, PrintFitToPage, 1.0, PageFormatA4, 0));
    PrintPreview::setOpener(nullptr);
    EXPECT_TRUE(QFile::exists(opened));
    EXPECT_FALSE(QFile::exists(old));
    EXPECT_FALSE(QFile::exists(hidden));
    EXPECT_TRUE(QFile::exists(young)) << "the viewer may still show it";
    EXPECT_TRUE(QFile::exists(inFolder)) << "only the folder's own files go";
    EXPECT_TRUE(QFileInfo(link).isSymLink()) << "a link is not the printer's";
    EXPECT_TRUE(QFile::exists(target));
    for (const QString &path : {opened, young, inFolder, link})
        QFile::remove(path);
    QDir(folder.filePath("old folder")).removeRecursively();
}

} // namespace
} // namespace quorvix::test
