#pragma once

#include <QRectF>

#include "base/print_matrix.h"

class QPainter;

namespace quorvix {

// Draws a page grid as a small preview: white pages, outlined in dark grey, on
// light grey. Keeps its own grid, never the caller's object. The print options
// view shows it; its widget only forwards painting here.
class PrintMatrixPreview {
public:
    PrintMatrixPreview() = default;

    // Null is ignored; otherwise the own grid takes the values (assign, validate).
    // Answers whether the preview must be redrawn.
    bool setPrintMatrix(const PrintMatrix *matrix);
    const PrintMatrix &printMatrix() const { return m_printMatrix; }
    bool isOpaque() const { return true; }

    // The whole preview into `bounds`, whatever part of it is to be redrawn.
    void paint(QPainter &painter, const QRectF &bounds) const;

private:
    PrintMatrix m_printMatrix;
};

} // namespace quorvix
