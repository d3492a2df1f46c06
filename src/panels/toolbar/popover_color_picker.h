#pragma once

#include <QList>
#include <QPointer>
#include <QPushButton>
#include <QWidget>

#include "base/color.h"
#include "window/kit/anchored_popup.h"
#include "window/shell/color_popover.h"

namespace quorvix {

class PopoverColorPicker;

// One cell of the colour grid: an opaque colour fills it; a colour with
// alpha below 1 gives a white cell crossed by a red line from the top-right
// to the bottom-left corner.
class ColorMatrixCell {
public:
    const Color &color() const { return m_color; }
    void setColor(const Color &color) { m_color = color; }
    void drawWithFrame(QPainter *painter, const QRectF &frame) const;

private:
    Color m_color;
};

// The grid of 13 rows by 13 columns of 15-point cells, 1 point apart, on dark
// grey. Only the first 11 columns lie inside its frame. A click on a cell
// hands the cell's colour to the picker; there is no highlighting or tracking.
class ColorPickerMatrix : public QWidget {
    Q_OBJECT
public:
    static constexpr int cRows = 13;
    static constexpr int cColumns = 13;
    static constexpr int cVisibleColumns = 11;
    static constexpr int cCellSize = 15;
    static constexpr int cCellSpacing = 1;

    ColorPickerMatrix(const QRect &frame, PopoverColorPicker *picker, QWidget *parent);

    // The 143 colours of the grid, in order: 11 greys (white to black), then
    // per hue h/13 (h = 0 … 11) six tints and five shades.
    static QList<Color> buildColors();
    // The cell at a grid position: the table entry row × 11 + column, blue beyond the table.
    const ColorMatrixCell &cellAt(int row, int column) const;
    // The frame of a cell in the matrix's coordinates.
    static QRect cellFrame(int row, int column);
    // The cell position under a point, or false.
    static bool cellAtPoint(const QPoint &point, int *row, int *column);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    QList<Color> m_colors;
    QList<ColorMatrixCell> m_cells;
    PopoverColorPicker *m_picker;
};

// The popover's view: 177 by 229 points, the matrix inside a 1-point dark
// grey edge and, over the 20 points below the last row, the transparent strip.
class ColorPickerBackground : public QWidget {
    Q_OBJECT
public:
    explicit ColorPickerBackground(PopoverColorPicker *picker, QWidget *parent = nullptr);

    void setShowTransparentButton(bool show);
    QPushButton *transparentButton() const { return m_transparentButton; }
    ColorPickerMatrix *matrix() const { return m_matrix; }
    QSize sizeHint() const override { return {177, 229}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    ColorPickerMatrix *m_matrix;
    QPushButton *m_transparentButton;
};

// The colour grid popover of the window's fill, stroke and text colour
// commands. It knows nothing of what the colour is for: the caller's tag
// says it. A pick or the transparent strip closes the popover before the
// delegate hears of it; a popover closed by a click elsewhere tells nothing.
class PopoverColorPicker : public ColorPopover {
    Q_OBJECT
public:
    explicit PopoverColorPicker(QWidget *parent = nullptr);
    ~PopoverColorPicker() override;

    void popupAtFrame(const QRectF &rect, QWidget *view, int preferredEdge, bool transparency) override;
    bool isShown() const override;
    void close() override;

    void matrixColorPicked(const Color &color);
    void transparentButtonClicked();

    AnchoredPopup *popover() const { return m_popover; }
    ColorPickerBackground *popoverView() const { return m_popoverView; }

private:
    void setupPopover(QWidget *parent);

    QPointer<AnchoredPopup> m_popover;
    QPointer<ColorPickerBackground> m_popoverView;
};

} // namespace quorvix
