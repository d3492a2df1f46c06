/*
 * Shows a print matrix as a widget, repainting when the preview's setter returns true and giving
 * the preview the widget's whole rectangle to draw in.
 */
#include "formats/ui/print_matrix_preview_view.h"

#include <QPainter>

namespace quorvix {

PrintMatrixPreviewView::PrintMatrixPreviewView(QWidget *parent) : QWidget(parent) {
    // Qt does not clear the background of an opaque widget, so the flag follows what the preview
    // reports.
    setAttribute(Qt::WA_OpaquePaintEvent, m_preview.isOpaque());
    setMinimumSize(120, 90);
}

void PrintMatrixPreviewView::setPrintMatrix(const PrintMatrix &matrix) {
    if (m_preview.setPrintMatrix(&matrix))
        update();
}

void PrintMatrixPreviewView::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    m_preview.paint(painter, QRectF(rect()));
}

} // namespace quorvix
