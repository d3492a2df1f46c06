// Paper formats, page grids and the grid preview.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include "base/page_format.h"
#include "base/print_matrix.h"
#include "base/print_utils.h"
#include "layout/rendering/print_matrix_preview.h"

namespace quorvix {
namespace {

// Each code is looked up for size and name alike. Codes -1 and 12 lie just outside the table's
// range of 0 to 11 and fall back to the entry of code 0.
TEST(PrintTiling, PaperTableWithA1ForUnknownCodes) {
    struct Case {
        int code;
        const char *name;
        QSizeF size;
    };
    for (const Case &c :
         {Case{0, "A1", {1684, 2384}}, Case{3, "A4", {596, 842}}, Case{7, "US Letter", {612, 792}},
          Case{9, "US Tabloid", {792, 1224}}, Case{11, "JIS-B5", {516, 729}}, Case{12, "A1", {1684, 2384}},
          Case{-1, "A1", {1684, 2384}}}) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(pageFormatSize(c.code), c.size);
        EXPECT_EQ(pageFormatName(c.code), QString::fromLatin1(c.name));
    }
    EXPECT_EQ(lastPageFormat(), 11);
    // The bounds grow by 18 on every side: the origin moves to -18 and the width becomes 10 + 2 *
    // 18 = 46.
    EXPECT_EQ(visualAreaToPrintBounds(QRectF(0, 0, 10, 10)), QRectF(-18, -18, 46, 46));
    // One tiny side is enough, however long the other is, while 0.01 on both sides still counts as
    // a real size.
    EXPECT_TRUE(isNegligibleSize(100, 0.005));
    EXPECT_FALSE(isNegligibleSize(0.01, 0.01));
}

TEST(PrintTiling, GridSettersKeepAtLeastOnePageAndFollowWithPages) {
    PrintMatrix grid;
    EXPECT_EQ(grid.pages(), 1);
    EXPECT_TRUE(grid.isPortrait());
    grid.setColumns(3);
    grid.setRows(0);
    EXPECT_EQ(grid.rows(), 1);
    EXPECT_EQ(grid.pages(), 3);
    grid.setRows(-4);
    grid.setColumns(-2);
    EXPECT_EQ(grid.pages(), 1);
    EXPECT_FALSE(PrintMatrix(QSizeF(20, 10)).isPortrait());
    EXPECT_TRUE(PrintMatrix(QSizeF(10, 10)).isPortrait());

    PrintMatrix copy;
    grid.setColumns(2);
    grid.setRows(2);
    grid.setIsPortrait(false);
    // The copy starts as a single page, so equality here shows that columns, rows and orientation
    // all came across.
    copy.assign(&grid);
    EXPECT_EQ(copy, grid);
    // A null source leaves the grid as it was, still 2 x 2.
    copy.assign(nullptr);
    EXPECT_EQ(copy.pages(), 4);
}

TEST(PrintTiling, OrientationWithFewerPagesAndTheAreasOwnOnATie) {
    const QSizeF a4 = pageFormatSize(PageFormatA4);
    struct Case {
        QSizeF area;
        double scale;
        qint64 columns, rows;
        bool portrait;
    };
    // Worked example for the scaled case: 1000 x 500 at 2.0 becomes 2000 x 1000. Upright A4 needs
    // 4 x 2 = 8 pages, landscape 3 x 2 = 6, so landscape wins.
    for (const Case &c : {Case{{1000, 500}, 1.0, 2, 1, false}, // 2 pages either way; wide area: landscape
                          Case{{500, 500}, 1.0, 1, 1, true},   // 1 page either way; square counts as portrait
                          Case{{1192, 842}, 1.0, 2, 1, true},  // exact fit: no column for a zero remainder
                          Case{{0, 0}, 1.0, 1, 1, true},       // empty area: one page
                          Case{{1000, 500}, 2.0, 3, 2, false}, // the tile scale grows the area first
                          Case{{600, 3000}, 1.0, 1, 6, false}}) { // 1 x 6 landscape beats 2 x 4 upright
        SCOPED_TRACE(QStringLiteral("%1 x %2 at %3")
                         .arg(c.area.width())
                         .arg(c.area.height())
                         .arg(c.scale)
                         .toStdString());
        // The paper is passed upright in every case; the returned columns and rows count pages
        // already turned to the chosen orientation.
        const PrintMatrix grid = PrintUtils::calcPrintMatrix(c.area, a4, c.scale);
        EXPECT_EQ(grid.columns(), c.columns);
        EXPECT_EQ(grid.rows(), c.rows);
        EXPECT_EQ(grid.pages(), c.columns * c.rows);
        EXPECT_EQ(grid.isPortrait(), c.portrait);
    }
}

TEST(PrintTiling, PreviewKeepsItsOwnGridAndDrawsOnePageACell) {
    PrintMatrixPreview preview;
    PrintMatrix grid;
    grid.setColumns(3);
    grid.setRows(2);
    grid.setIsPortrait(false);
    EXPECT_FALSE(preview.setPrintMatrix(nullptr));
    EXPECT_TRUE(preview.setPrintMatrix(&grid));
    // Changing the source after handing it over must not reach the preview, which still has three
    // columns.
    grid.setColumns(1);
    EXPECT_EQ(preview.printMatrix().columns(), 3);

    // The image is not filled first, so its pixels are undefined until the preview paints them,
    // background included.
    QImage image(300, 160, QImage::Format_RGB32);
    QPainter painter(&image);
    preview.paint(painter, QRectF(0, 0, 300, 160));
    painter.end();
    // Along the middle row of the upper pages: three white pages between grey.
    const int y = 160 / 4;
    int pages = 0;
    bool inPage = false;
    for (int x = 0; x < image.width(); ++x) {
        const bool white = image.pixelColor(x, y) == QColor(Qt::white);
        // A page counts where white begins, so pages that touched without grey between them would
        // merge into one.
        if (white && !inPage)
            ++pages;
        inPage = white;
    }
    // The scan crosses one row of the 3 x 2 grid, so it finds three pages, not six.
    EXPECT_EQ(pages, 3);
    EXPECT_EQ(image.pixelColor(1, 1), QColor(Qt::lightGray));
}

} // namespace
} // namespace quorvix
