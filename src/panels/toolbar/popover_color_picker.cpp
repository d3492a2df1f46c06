/*
 * Shows a popup with a fixed grid of colours and a strip for the clear colour, and reports the
 * choice to a delegate. The grid fills its cells once from a computed table, then paints and
 * hit-tests them with the same cell geometry. A press on a cell or a click on the strip goes to
 * the picker, which hides the popup and then calls the delegate. The popup is made once and
 * reused: each opening sets the strip's state and places it anew.
 */
#include "panels/toolbar/popover_color_picker.h"

#include <QMouseEvent>
#include <QPainter>

#include "panels/style/style_images.h"
#include "styles/rgb_normalization.h"
#include "window/kit/anchored_popup.h"

namespace quorvix {

namespace {

const QColor cDarkGrey(0x40, 0x40, 0x40);

// The transparent strip's picture, and its greyed look while the strip is disabled.
QIcon transparentStripIcon() {
    const qreal ratio = 2.0;
    QImage normal = transparentColorImage(175, 20, ratio);
    QImage greyed = normal.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    {
        // The block ends the painter before the image is turned into a pixmap. At alpha 150 of 255
        // the grey lets about 41% of the picture show through.
        QPainter painter(&greyed);
        painter.fillRect(QRectF(0, 0, greyed.width(), greyed.height()), QColor(0x40, 0x40, 0x40, 150));
    }
    normal.setDevicePixelRatio(ratio);
    greyed.setDevicePixelRatio(ratio);
    QIcon icon;
    icon.addPixmap(QPixmap::fromImage(normal), QIcon::Normal);
    icon.addPixmap(QPixmap::fromImage(greyed), QIcon::Disabled);
    return icon;
}

// The HSV colours of the table become RGB here, with alpha fixed at 1, so that drawWithFrame()
// fills their cells instead of crossing them out.
Color opaqueRgb(const QColor &color) {
    const QColor rgb = color.toRgb();
    return Color::fromRgb(rgb.redF(), rgb.greenF(), rgb.blueF(), 1.0);
}

} // namespace

// ---- ColorMatrixCell --------------------------------------------------------------------------

void ColorMatrixCell::drawWithFrame(QPainter *painter, const QRectF &frame) const {
    if (m_color.isClear() || m_color.alpha() < 1.0) {
        // The painter is shared by all cells of a paint, so the clip, pen and antialiasing set
        // here must not reach the next cell. The clip keeps the ends of the 1.5 wide line out of
        // the neighbours.
        painter->save();
        painter->setClipRect(frame);
        painter->fillRect(frame, Qt::white);
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(QPen(QColor(Qt::red), 1.5));
        painter->drawLine(frame.topRight(), frame.bottomLeft());
        painter->restore();
        return;
    }
    painter->fillRect(frame, m_color.toQColor());
}

// ---- ColorPickerMatrix ------------------------------------------------------------------------

ColorPickerMatrix::ColorPickerMatrix(const QRect &frame, PopoverColorPicker *picker, QWidget *parent)
    : QWidget(parent), m_picker(picker) {
    setGeometry(frame);
    // Qt no longer clears the widget before a paint, so paintEvent() has to cover the whole
    // rectangle itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_colors = buildColors();
    m_cells.resize(cRows * cColumns);
    const Color blue = Color::fromRgb(0, 0, 1);
    for (int row = 0; row < cRows; ++row)
        for (int column = 0; column < cColumns; ++column) {
            // Entries advance by 11 per row while cells are stored 13 per row, so the two hidden
            // columns repeat the start of the next row: row 0, column 11 takes entry 11, which is
            // also row 1, column 0. Only the last row runs past the table: column 10 takes entry
            // 142, the last one, and columns 11 and 12 turn blue.
            const int index = row * cVisibleColumns + column;
            m_cells[row * cColumns + column].setColor(index < m_colors.size() ? m_colors.at(index) : blue);
        }
}

QList<Color> ColorPickerMatrix::buildColors() {
    QList<Color> colors;
    colors.reserve(143);
    for (int i = 0; i <= 10; ++i) {
        // Steps of a tenth, from 1.0 at i = 0 to 0.0 at i = 10; these 11 greys fill the first row.
        const double white = 1.0 - i / 10.0;
        colors.append(Color::fromRgb(white, white, white));
    }
    for (int h = 0; h < 12; ++h) {
        // Each hue adds 6 + 5 = 11 entries, exactly one visible row. The last hue is 11/13, about
        // 0.85, so the rows stop before the circle comes back to red.
        const double hue = h / 13.0;
        for (int s = 1; s <= 6; ++s)
            colors.append(opaqueRgb(QColor::fromHsvF(float(hue), float(s / 6.0), 1.0f)));
        // Brightness falls from 6/7 to 2/7 and never reaches black, which the greys already hold.
        for (int b = 1; b <= 5; ++b)
            colors.append(opaqueRgb(QColor::fromHsvF(float(hue), 1.0f, float(1.0 - b / 7.0))));
    }
    return colors;
}

const ColorMatrixCell &ColorPickerMatrix::cellAt(int row, int column) const {
    // Positions outside the grid give the nearest edge cell: row -1, column 20 reads row 0, column
    // 12.
    return m_cells.at(std::clamp(row, 0, cRows - 1) * cColumns + std::clamp(column, 0, cColumns - 1));
}

QRect ColorPickerMatrix::cellFrame(int row, int column) {
    const int step = cCellSize + cCellSpacing;
    return {column * step, row * step, cCellSize, cCellSize};
}

bool ColorPickerMatrix::cellAtPoint(const QPoint &point, int *row, int *column) {
    const int step = cCellSize + cCellSpacing;
    if (point.x() < 0 || point.y() < 0)
        return false;
    // Division finds the 16-point step, and the frame test then rejects the gap: x = 31 gives
    // column 1, whose frame covers 16 to 30, so it is no hit. On false, row and column are left as
    // they were.
    const int r = point.y() / step;
    const int c = point.x() / step;
    if (r >= cRows || c >= cColumns || !cellFrame(r, c).contains(point))
        return false;
    *row = r;
    *column = c;
    return true;
}

void ColorPickerMatrix::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.fillRect(rect(), cDarkGrey);
    for (int row = 0; row < cRows; ++row)
        for (int column = 0; column < cColumns; ++column) {
            const QRect frame = cellFrame(row, column);
            // Column 11 starts at x = 176, beyond the 175-point width, so the hidden columns are
            // skipped.
            if (frame.intersects(rect()))
                cellAt(row, column).drawWithFrame(&painter, frame);
        }
}

void ColorPickerMatrix::mousePressEvent(QMouseEvent *event) {
    int row = 0, column = 0;
    const QPoint point = event->position().toPoint();
    // Columns outside the frame are never hit.
    if (!rect().contains(point) || !cellAtPoint(point, &row, &column)) {
        // A press on a gap is used up here and does not go on to the parent widget.
        event->accept();
        return;
    }
    event->accept();
    if (m_picker)
        m_picker->matrixColorPicked(cellAt(row, column).color());
}

// ---- ColorPickerBackground --------------------------------------------------------------------

ColorPickerBackground::ColorPickerBackground(PopoverColorPicker *picker, QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("colorPickerBackground"));
    setFixedSize(177, 229);
    // 11 columns take 11 × 16 - 1 = 175 points and 13 rows take 207; the other 20 points of the
    // height lie under the strip, which starts at 1 + 207 = 208.
    m_matrix = new ColorPickerMatrix(QRect(1, 1, 175, 227), picker, this);
    m_transparentButton = new QPushButton(this);
    m_transparentButton->setObjectName(QStringLiteral("transparentButton"));
    m_transparentButton->setGeometry(1, 208, 175, 20);
    m_transparentButton->setFlat(true);
    m_transparentButton->setFocusPolicy(Qt::NoFocus);
    m_transparentButton->setIcon(transparentStripIcon());
    m_transparentButton->setIconSize(QSize(175, 20));
    m_transparentButton->setStyleSheet(
        QStringLiteral("QPushButton { border: none; padding: 0; margin: 0; }"));
    m_transparentButton->raise();
    connect(m_transparentButton, &QPushButton::clicked, this, [picker] {
        if (picker)
            picker->transparentButtonClicked();
    });
}

void ColorPickerBackground::setShowTransparentButton(bool show) {
    // The strip stays visible either way: disabled, it shows the greyed picture and sends no
    // clicks.
    m_transparentButton->setEnabled(show);
}

void ColorPickerBackground::paintEvent(QPaintEvent *event) {
    QPainter painter(this);
    painter.fillRect(event->rect(), cDarkGrey);
}

// ---- PopoverColorPicker -----------------------------------------------------------------------

PopoverColorPicker::PopoverColorPicker(QWidget *parent) : ColorPopover(parent) {
    setupPopover(parent);
}

PopoverColorPicker::~PopoverColorPicker() {
    // The popup is created with the picker's parent, not the picker, so it is deleted here. If it
    // was destroyed earlier, the QPointer is null and this does nothing.
    delete m_popover;
}

void PopoverColorPicker::setupPopover(QWidget *parent) {
    m_popover = new AnchoredPopup(parent);
    m_popover->setObjectName(QStringLiteral("colorPopover"));
    m_popoverView = new ColorPickerBackground(this);
    m_popover->setContent(m_popoverView);
}

void PopoverColorPicker::popupAtFrame(const QRectF &rect, QWidget *view, int preferredEdge,
                                      bool transparency) {
    if (!m_popover)
        return;
    if (m_popover->isVisible())
        m_popover->hide();
    m_popoverView->setShowTransparentButton(transparency);
    // The aligned rectangle is the smallest whole-number one around rect, so no part of the anchor
    // is cut off. Any edge other than MaxYEdge counts as MinYEdge.
    m_popover->popupAtRect(rect.toAlignedRect(), view,
                           preferredEdge == AnchoredPopup::MaxYEdge ? AnchoredPopup::MaxYEdge
                                                                    : AnchoredPopup::MinYEdge);
}

bool PopoverColorPicker::isShown() const {
    return m_popover && m_popover->isVisible();
}

void PopoverColorPicker::close() {
    if (m_popover)
        m_popover->hide();
}

void PopoverColorPicker::matrixColorPicked(const Color &color) {
    // Closing first also means that a delegate opening the popover again from its callback does
    // not have it hidden afterwards.
    close();
    if (PopoverColorPickerDelegate *target = delegate())
        target->popoverColorPicked(this, color);
}

// The delegate gets the same call as for a cell, so only the colour tells it that the strip was
// clicked.
void PopoverColorPicker::transparentButtonClicked() {
    close();
    if (PopoverColorPickerDelegate *target = delegate())
        target->popoverColorPicked(this, normalizedClearColor());
}

} // namespace quorvix
