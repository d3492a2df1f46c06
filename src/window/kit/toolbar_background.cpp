/*
 * Builds a toolbar strip, places segmented controls on it and paints its background. Adding items
 * records each control's left-to-right x in a list parallel to the items; placeControls() derives
 * the real positions from it whenever the strip is resized or mirrored. The items are held by
 * guarded pointers, so the strip does not own them and skips any that are gone. Palette and style
 * changes choose the material again.
 */
#include "window/kit/toolbar_background.h"
#include "window/kit/toolbar_panel.h"

#include <QEvent>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>

#include "window/kit/segmented_control.h"
#include "window/kit/toolbar_segment.h"

namespace quorvix {

namespace {

constexpr int StripInset = 10;
constexpr int StripGap = 10;
constexpr int StripMargin = 5;

} // namespace

ToolbarPanel makeToolbarPanel(const QString &viewName, const QString &toolbarName) {
    ToolbarPanel panel;
    // The view is created without a parent; the layout and the toolbar belong to it and are
    // deleted with it.
    panel.view = new QWidget;
    panel.view->setObjectName(viewName);
    panel.layout = new QVBoxLayout(panel.view);
    panel.layout->setContentsMargins(0, 0, 0, 0);
    panel.layout->setSpacing(0);
    panel.toolbar = new ToolbarBackground(panel.view);
    panel.toolbar->setObjectName(toolbarName);
    panel.layout->addWidget(panel.toolbar);
    return panel;
}

bool isDarkPalette(const QPalette &palette) {
    // Lightness runs from 0 to 255, so this splits the range in half.
    return palette.color(QPalette::Window).lightness() < 128;
}

ToolbarBackground::ToolbarBackground(QWidget *parent) : QWidget(parent) {
    // This promises Qt that each paint covers the whole strip, which paintEvent() keeps by filling
    // its full rectangle first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    updateMaterial();
}

// Controls must have their final width beforehand, as each x follows from the widths before it:
// controls 50 and 70 wide land at 10 and 70. A new call replaces the earlier list of items.
double ToolbarBackground::addSegmentedControlItems(const QList<SegmentedControlItem *> &items) {
    m_items.clear();
    m_leftToRightX.clear();
    int x = StripInset;
    double height = 0;
    for (SegmentedControlItem *item : items) {
        m_items.append(item);
        SegmentedControl *control = item->segmentedControl();
        control->setRefusesFirstResponder(true);
        control->setParent(this);
        // The strip's controls sit 5 points above its bottom edge.
        control->move(x, StripMargin);
        m_leftToRightX.append(x);
        // Setting a parent hides a widget, so the control has to be shown again afterwards.
        control->show();
        x += control->width() + StripGap;
        // Tall enough for the tallest control; the others sit on the same bottom line.
        height = std::max(height, double(2 * StripMargin + control->height()));
    }
    // Mirrored positions depend on the strip's width, so they are worked out only after the row is
    // complete.
    if (m_mirrored)
        placeControls();
    return height;
}

void ToolbarBackground::validateSegmentedControlItems() {
    for (const QPointer<SegmentedControlItem> &item : std::as_const(m_items))
        if (item)
            item->validate();
}

void ToolbarBackground::dropTargetReferences() {
    for (const QPointer<SegmentedControlItem> &item : std::as_const(m_items))
        if (item)
            item->dropTargetReferences();
}

void ToolbarBackground::updateMaterial() {
    m_material = isDarkPalette(palette()) ? HeaderViewMaterial : TitleBarMaterial;
    update();
}

QColor ToolbarBackground::materialColor() const {
    const QColor window = palette().color(QPalette::Window);
    // The fill moves away from the window colour in either case: brighter on a dark palette,
    // slightly darker on a light one.
    return m_material == HeaderViewMaterial ? window.lighter(125) : window.darker(106);
}

void ToolbarBackground::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.fillRect(rect(), materialColor());
    painter.setPen(palette().color(QPalette::Mid));
    // The dividing line takes the strip's last row of pixels, drawn over the fill.
    painter.drawLine(0, height() - 1, width(), height() - 1);
}

void ToolbarBackground::changeEvent(QEvent *event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange)
        updateMaterial();
}

void ToolbarBackground::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    placeControls();
}

void ToolbarBackground::setMirrored(bool mirrored) {
    if (m_mirrored == mirrored)
        return;
    m_mirrored = mirrored;
    placeControls();
}

void ToolbarBackground::placeControls() {
    if (height() <= 0)
        return;
    for (qsizetype i = 0; i < m_items.size(); ++i) {
        const QPointer<SegmentedControlItem> &item = m_items.at(i);
        if (!item || !item->segmentedControl())
            continue;
        SegmentedControl *control = item->segmentedControl();
        const int x = i < m_leftToRightX.size() ? m_leftToRightX.at(i) : control->x();
        // In a strip 400 wide, a control 50 wide at x 10 mirrors to 340. With a height of 33 and a
        // control 23 high, y is 5; a strip too short for its control puts it at 0 instead of above
        // the edge.
        control->move(m_mirrored ? width() - x - control->width() : x,
                      std::max(0, height() - StripMargin - control->height()));
    }
}

} // namespace quorvix
