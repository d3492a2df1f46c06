#pragma once

#include <QSizeF>

#include "base/print_matrix.h"

namespace quorvix {

// Chooses the page grid for an area printed at a tile scale on a paper size.
class PrintUtils {
public:
    // The grid for pages in the orientation passed.
    static PrintMatrix doCalcMatrix(const QSizeF &areaSize, const QSizeF &pageSize, double tileScale);
    // The better of the two orientations: fewer pages, on a tie the area's own orientation.
    static PrintMatrix calcPrintMatrix(const QSizeF &areaSize, const QSizeF &pageSize, double tileScale);
};

} // namespace quorvix
