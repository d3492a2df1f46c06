// The print options: tile scale and slider, modes, range, the page count and
// its grid, judged against the pages of the tiled print (pdfinfo).
#include <gtest/gtest.h>

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QRadioButton>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>

#include "base/page_format.h"
#include "base/print_utils.h"
#include "formats/ui/print_matrix_preview_view.h"
#include "formats/ui/print_options_view_controller.h"
#include "layout/mind_map_paint_selection.h"
#include "layout/rendering/tiled_mind_map_rendering_view.h"
#include "model/mind_map.h"
#include "model/mind_map_node.h"
#include "platform/user_defaults.h"
#include "support/outside_tools.h"
#include "support/test_support.h"
#include "ui_test_support.h"

using namespace quorvix;

namespace {

// Empties the user defaults before each test, because the options view stores its settings there.
// Otherwise a commitSettings() in one test would decide what the next view starts with, and the
// first-use values would depend on the order of the tests.
class PrintOptionsTest : public ::testing::Test {
protected:
    void SetUp() override { test::clearUserDefaults(); }
};

// Runs pdfinfo on the file and takes what follows the six characters of "Pages:", trimmed. The
// count stays a string; without such a line the result is empty, which equals no number, so the
// comparison with a page count then fails.
QString pageCountOf(const QString &pdf) {
    const test::ToolResult info = test::runTool(QStringLiteral("pdfinfo"), {pdf});
    for (const QByteArray &line : info.out.split('\n'))
        if (line.startsWith("Pages:"))
            return QString::fromLatin1(line.mid(6).trimmed());
    return QString();
}

} // namespace

TEST_F(PrintOptionsTest, TileScaleAndSliderValueConvertBothWays) {
    // The expected pairs lie on a line that starts at 0.1 and gains 0.02 a step: 0.1 + 45 × 0.02 =
    // 1.0, and 0.1 + 70 × 0.02 = 1.5.
    EXPECT_DOUBLE_EQ(PrintOptionsViewController::tileScaleForSliderValue(45), 1.0);
    EXPECT_DOUBLE_EQ(PrintOptionsViewController::tileScaleForSliderValue(0), 0.1);
    // 0.25 falls between two steps, (0.25 - 0.1) / 0.02 = 7.5, and is expected at 8.
    const struct {
        double scale;
        int value;
    } cases[] = {{1.0, 45}, {1.5, 70}, {0.25, 8}, {0.1, 0}, {2.0, 95}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.scale);
        EXPECT_EQ(PrintOptionsViewController::sliderValueForTileScale(c.scale), c.value);
    }
}

TEST_F(PrintOptionsTest, FirstUseAndStoredSettings) {
    {
        // The second size decides whether the selection can be printed: with the invalid QSizeF()
        // its radio button is disabled, with 10 x 10 further down it is enabled.
        PrintOptionsViewController view(QSizeF(1000, 500), QSizeF());
        EXPECT_EQ(view.printMode(), 0);
        EXPECT_EQ(view.pageFormat(), PageFormatA4);
        EXPECT_EQ(view.printOptions(), 0u);
        EXPECT_DOUBLE_EQ(view.tileScale(), 1.0);
        EXPECT_FALSE(view.scaleSlider()->isEnabled());
        EXPECT_FALSE(view.rangeSelectionRadio()->isEnabled());
        // setChecked() also works on a disabled button, so selectionOnly() has to stay false
        // although the selection was asked for.
        view.rangeSelectionRadio()->setChecked(true);
        EXPECT_FALSE(view.selectionOnly());
        view.setPrintMode(PrintTileScaled);
        view.setTileScale(1.5);
        view.setPageFormat(PageFormatUSLetter);
        view.pageBorderPopup()->setCurrentIndex(2);
        EXPECT_EQ(view.printOptions(), 2u);
        // Stores the settings for the view built after this block; the two views share nothing
        // else, and the first is gone by then.
        view.commitSettings();
    }
    PrintOptionsViewController again(QSizeF(1000, 500), QSizeF(10, 10));
    EXPECT_EQ(again.printMode(), 3);
    EXPECT_EQ(again.scaleSlider()->value(), 70);
    EXPECT_DOUBLE_EQ(again.tileScale(), 1.5);
    EXPECT_EQ(again.pageFormat(), PageFormatUSLetter);
    EXPECT_EQ(again.printOptions(), 2u);
    EXPECT_TRUE(again.scaleSlider()->isEnabled());
    EXPECT_TRUE(again.rangeSelectionRadio()->isEnabled());

    // A stored mode outside the four leaves the first.
    UserDefaults::standardUserDefaults().setInteger(QStringLiteral("PrintOptions.PrintMode"), 7);
    PrintOptionsViewController unknown(QSizeF(1000, 500), QSizeF());
    EXPECT_EQ(unknown.printMode(), 0);
    // Index -1 leaves the combo box without a current entry. The options must then be 0, not -1
    // turned into a huge unsigned number.
    unknown.pageBorderPopup()->setCurrentIndex(-1);
    EXPECT_EQ(unknown.printOptions(), 0u);
}

TEST_F(PrintOptionsTest, PageCountOfTheTiledModes) {
    PrintOptionsViewController view(QSizeF(1000, 500), QSizeF(0, 0));
    view.setPrintMode(PrintTileFit);
    // 1036 x 536 × 0.54 fits one landscape A4 printable area.
    EXPECT_EQ(view.printMatrix().pages(), 1);
    EXPECT_FALSE(view.printMatrix().isPortrait());
    EXPECT_EQ(view.pagesLabel()->text(), QStringLiteral("\u200E1: 1 x 1"));
    // The last five characters are the left-to-right mark and the four of "100%", so the words
    // before them do not matter here.
    EXPECT_EQ(view.scaleLabel()->text().right(5), QStringLiteral("\u200E100%"));
    // The mode stays PrintTileFit, yet the larger scale must spread the map over several pages.
    // Their number is left open; only columns times rows has to give it.
    view.setTileScale(3.0);
    EXPECT_EQ(view.printMatrix().columns() * view.printMatrix().rows(), view.printMatrix().pages());
    EXPECT_GT(view.printMatrix().pages(), 1);
    EXPECT_EQ(view.preview()->printMatrix(), view.printMatrix());

    // An empty map counts as 800 × 500.
    PrintOptionsViewController empty(QSizeF(0, 0), QSizeF());
    empty.setPrintMode(PrintTileScaled);
    empty.setTileScale(2.0);
    // 800 x 500 grows by the same 36 in each direction to 836 x 536. Times 0.54 and then 2.0 that
    // is about 903 x 579, for which two pages are expected.
    const PrintMatrix expected = PrintUtils::calcPrintMatrix(
        QSizeF(836, 536) * 0.5399999999999999,
        pageFormatSize(PageFormatA4) - QSizeF(PrintPageMargins, PrintPageMargins), 2.0);
    EXPECT_EQ(empty.printMatrix(), expected);
    EXPECT_EQ(empty.printMatrix().pages(), 2);
}

TEST_F(PrintOptionsTest, ThePreviewDrawsTheGridOfPages) {
    PrintOptionsViewController view(QSizeF(3000, 1200), QSizeF());
    view.setPrintMode(PrintTileScaled);
    view.setTileScale(2.0);
    // The pixel count below is meant for a real grid, so the test stops here if the map does not
    // cover at least 4 x 2 pages.
    ASSERT_GE(view.printMatrix().columns(), 4);
    ASSERT_GE(view.printMatrix().rows(), 2);
    const QImage image = test::grabWidget(&view, QStringLiteral("print_options"));
    // Within the preview, the white pages take much of its area.
    PrintMatrixPreviewView *preview = view.preview();
    // The image shows the whole options view, so the preview's rectangle is first mapped into that
    // view's coordinates.
    const QRect box(preview->mapTo(&view, QPoint(0, 0)), preview->size());
    const int white = test::countPixelsNear(image, box, Qt::white, 6);
    // More than a quarter must be white for the pages, but not the whole area: a preview that is
    // blank white fails the second check.
    EXPECT_GT(white, box.width() * box.height() / 4);
    EXPECT_LT(white, box.width() * box.height());
}

TEST_F(PrintOptionsTest, TheCountedPagesAreThePagesOfThePrintedPdf) {
    QUORVIX_REQUIRE_TOOL(test::toolAvailable(QStringLiteral("pdfinfo")), "pdfinfo");
    QTemporaryDir dir;
    const struct {
        double w, h;
        int mode;
        double scale;
        int format;
    } cases[] = {{1000, 500, PrintTileFit, 1.0, PageFormatA4},
                 {2800, 300, PrintTileScaled, 1.0, PageFormatA4},
                 {2800, 300, PrintTileScaled, 2.5, PageFormatA3},
                 {400, 2600, PrintTileScaled, 1.4, PageFormatA5},
                 {3000, 1800, PrintTileScaled, 0.5, PageFormatUSLetter},
                 {600, 400, PrintShrinkToPage, 1.0, PageFormatA4}};
    int index = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << " x " << c.h << " mode " << c.mode << " scale " << c.scale);
        MindMap map;
        map.newMindMap(QString(), false);
        // Two nodes at opposite corners stretch the map to roughly w x h. The nodes have a size of
        // their own, so the exact area is read from the paint selection below and not taken from
        // the table.
        for (QPointF at : {QPointF(0, 0), QPointF(c.w, c.h)}) {
            MindMapNode *node = map.addNode(nullptr, at);
            node->setText(QStringLiteral("Corner"), TextFormatPlain);
            node->setLocation(at);
        }
        map.validateElementStates();
        const QSizeF area = MindMapPaintSelection::mindMapPaintSelection(&map, false)->visualArea().size();

        PrintOptionsViewController view(area, QSizeF());
        view.setPrintMode(c.mode);
        view.setPageFormat(c.format);
        view.setTileScale(c.scale);
        // The renderer takes its settings from the view's getters, so the count and the print rest
        // on the same mode, scale, paper and options.
        TiledMindMapRenderingView print(&map, view.selectionOnly(), view.printMode(), view.tileScale(),
                                        pageFormatSize(view.pageFormat()), view.printOptions());
        const QString pdf = dir.filePath(QStringLiteral("print-%1.pdf").arg(++index));
        QFile file(pdf);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        QuorvixError error;
        ASSERT_TRUE(print.writePdf(&file, &error)) << error.failureReason.toStdString();
        // Closing writes out what the file still buffers, before pdfinfo opens the PDF by its
        // path.
        file.close();
        EXPECT_EQ(pageCountOf(pdf), QString::number(view.printMatrix().pages()));
        EXPECT_TRUE(
            view.pagesLabel()->text().contains(QStringLiteral("%1:").arg(view.printMatrix().pages())));
    }
}
