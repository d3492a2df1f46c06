/*
 * Draws a page grid in miniature, fitted into whatever rectangle the caller gives. setPrintMatrix
 * fills the object's own grid, and paint then reads columns, rows and orientation from it alone.
 * One scale serves both directions, so the pages keep their proportion and the grid is centred in
 * the space left over.
 */
#include "layout/rendering/print_matrix_preview.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace quorvix {

bool PrintMatrixPreview::setPrintMatrix(const PrintMatrix *matrix) {
    if (!matrix)
        return false;
    m_printMatrix.assign(matrix);
    m_printMatrix.validate();
    return true;
}

void PrintMatrixPreview::paint(QPainter &painter, const QRectF &bounds) const {
    painter.save();
    painter.fillRect(bounds, QColor(Qt::lightGray));
    // The page's proportion; the short side of A4 against 290, not 297.
    const double pageW = m_printMatrix.isPortrait() ? 210 : 290;
    const double pageH = m_printMatrix.isPortrait() ? 290 : 210;
    const double availW = std::trunc(bounds.width() - 4), availH = std::trunc(bounds.height() - 4);
    const double columns = double(m_printMatrix.columns()), rows = double(m_printMatrix.rows());
    // The tighter direction decides. Two portrait pages side by side in bounds of 214 by 294 give
    // min(210 / 420, 290 / 290) = 0.5, so each page takes 105 by 145.
    const double factor = std::min(availW / (columns * pageW), availH / (rows * pageH));
    // Bounds less than 5 wide or high leave nothing after the truncation above; only the grey
    // background is painted then.
    if (factor > 0 && std::isfinite(factor)) {
        const double x0 = bounds.x() + (bounds.width() - columns * pageW * factor) * 0.5;
        const double y0 = bounds.y() + (bounds.height() - rows * pageH * factor) * 0.5;
        QPainterPath path;
        // Each page shrinks by 2 on every side, which leaves a gap of 4 between neighbours.
        for (qint64 c = 0; c < m_printMatrix.columns(); ++c)
            for (qint64 r = 0; r < m_printMatrix.rows(); ++r)
                path.addRect(
                    QRectF(x0 + c * pageW * factor, y0 + r * pageH * factor, pageW * factor, pageH * factor)
                        .adjusted(2, 2, -2, -2));
        painter.setRenderHint(QPainter::Antialiasing, true);
        painter.setPen(QPen(QColor(Qt::darkGray), 1));
        painter.setBrush(Qt::white);
        painter.drawPath(path);
    }
    painter.restore();
}

} // namespace quorvix
