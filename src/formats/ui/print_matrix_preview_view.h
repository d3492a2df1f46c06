#pragma once

#include <QWidget>

#include "layout/rendering/print_matrix_preview.h"

namespace quorvix {

// The page grid of the print options as a small drawing.
class PrintMatrixPreviewView : public QWidget {
    Q_OBJECT
public:
    explicit PrintMatrixPreviewView(QWidget *parent = nullptr);

    void setPrintMatrix(const PrintMatrix &matrix);
    const PrintMatrix &printMatrix() const { return m_preview.printMatrix(); }
    QSize sizeHint() const override { return QSize(160, 120); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    PrintMatrixPreview m_preview;
};

} // namespace quorvix
