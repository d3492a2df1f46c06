/*
 * Works out how many pages an area needs at a scale and picks the paper orientation. The sides are
 * counted separately, and the grids for the paper as passed and transposed are then compared by
 * page count.
 */
#include "base/print_utils.h"

#include <cmath>
#include <limits>

#include "base/page_format.h"

namespace quorvix {

namespace {

// Whole pages needed along one side; a remainder adds one. Absurd inputs (no
// paper, an endless area) are held to one page rather than overflowing.
qint64 pagesAlong(double length, double page) {
    // The negated comparison also catches a page size that is NaN.
    if (!(page > 0) || !std::isfinite(length) || length <= 0)
        return 1;
    const double whole = std::floor(length / page);
    // Capping before the cast keeps the conversion in range, and the product of two capped sides
    // still fits in 64 bits.
    if (whole >= double(std::numeric_limits<qint32>::max()))
        return std::numeric_limits<qint32>::max();
    // Length 250 on page 100 starts at 2 and the remaining 50 makes it 3; length 40 starts at 1
    // and stays there.
    qint64 count = qMax<qint64>(1, qint64(whole));
    if (length - double(count) * page > 0)
        ++count;
    return count;
}

} // namespace

PrintMatrix PrintUtils::doCalcMatrix(const QSizeF &areaSize, const QSizeF &pageSize, double tileScale) {
    const double w = areaSize.width() * tileScale, h = areaSize.height() * tileScale;
    PrintMatrix matrix(QSizeF(w, h));
    matrix.setColumns(pagesAlong(w, pageSize.width()));
    matrix.setRows(pagesAlong(h, pageSize.height()));
    // Replaces the area's orientation, set by the constructor, with that of the paper.
    matrix.setIsPortrait(pageSize.height() >= pageSize.width());
    return matrix;
}

PrintMatrix PrintUtils::calcPrintMatrix(const QSizeF &areaSize, const QSizeF &pageSize, double tileScale) {
    const PrintMatrix a = doCalcMatrix(areaSize, pageSize, tileScale);
    const PrintMatrix b = doCalcMatrix(areaSize, pageSize.transposed(), tileScale);
    if (a.pages() < b.pages())
        return a;
    if (b.pages() < a.pages())
        return b;
    return a.isPortrait() == isPortraitSize(areaSize.width(), areaSize.height()) ? a : b;
}

} // namespace quorvix
