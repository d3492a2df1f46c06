/*
 * Places equal-sized icon items in lines by arithmetic, paints those in view, and turns mouse, key
 * and drag events into selection changes, scrolling and drops. An inner viewport widget takes the
 * events that happen over the items and hands them to the grid, which finds the rows concerned
 * with forRowsInBand and the row rectangles. A rectangle is first worked out unscrolled and left
 * to right, then shifted by the scroll bar's value and mirrored if needed, so painting and hit
 * testing share that one offset. Changes of size, spacing, insets or model go through
 * updateGeometries, which sets the bar's range before the parts are placed by it. For drags the
 * grid only proposes a place; the browser decides what may be dropped there.
 */
#include "panels/icons/icon_browser.h"

#include <QApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QMimeData>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QWheelEvent>

#include <algorithm>
#include <cstdlib>

#include "panels/icons/collection_image_view_item.h"
#include "window/kit/cached_look_buttons.h"

// The icon browsers' grid: its layout, painting, selection, keys, drags and drops.

namespace quorvix {

// ---- grid -----------------------------------------------------------------

// The part of the grid its items are painted in: it hands what happens in
// it to the grid, in its own coordinates.
class IconGridViewport : public QWidget {
public:
    // The background is filled from the palette before each paint, so viewportPaint draws nothing
    // but items. The focus proxy sends keyboard focus to the grid, where the key handling is.
    explicit IconGridViewport(IconBrowserListView *grid) : QWidget(grid), m_grid(grid) {
        setBackgroundRole(QPalette::Base);
        setAutoFillBackground(true);
        setFocusProxy(grid);
        setAcceptDrops(true);
    }

protected:
    void paintEvent(QPaintEvent *event) override { m_grid->viewportPaint(event); }
    void mousePressEvent(QMouseEvent *event) override { m_grid->viewportMousePress(event); }
    void mouseMoveEvent(QMouseEvent *event) override { m_grid->viewportMouseMove(event); }
    void mouseReleaseEvent(QMouseEvent *event) override { m_grid->viewportMouseRelease(event); }
    void mouseDoubleClickEvent(QMouseEvent *event) override { m_grid->viewportMouseDoubleClick(event); }
    // Entering is treated as a first move: QDragEnterEvent derives from QDragMoveEvent, so the
    // same check accepts or refuses it.
    void dragEnterEvent(QDragEnterEvent *event) override { m_grid->viewportDragMove(event); }
    void dragMoveEvent(QDragMoveEvent *event) override { m_grid->viewportDragMove(event); }
    void dragLeaveEvent(QDragLeaveEvent *event) override { m_grid->viewportDragLeave(event); }
    void dropEvent(QDropEvent *event) override { m_grid->viewportDrop(event); }
    // Scrolls the grid, sent by the window system or by the program.
    void wheelEvent(QWheelEvent *event) override { m_grid->wheelEvent(event); }

private:
    IconBrowserListView *m_grid;
};

IconBrowserListView::IconBrowserListView(IconBrowserViewController *browser, QWidget *parent)
    : QWidget(parent), m_browser(browser) {
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setAcceptDrops(true);
    // Both children have to exist before the grid gets its first resize or change event:
    // updateGeometries and layoutParts use them without a null check.
    m_viewport = new IconGridViewport(this);
    // Pages open with their bar at the top, mostly as it looked before.
    auto *bar = new CachedLookScrollBar(Qt::Vertical, this);
    bar->setLookCached(true);
    bar->setRange(0, 0);
    bar->hide();
    m_bar = bar;
    connect(m_bar, &QScrollBar::valueChanged, this, &IconBrowserListView::scrolledTo);
}

IconBrowserListView::~IconBrowserListView() = default;

QWidget *IconBrowserListView::viewport() const {
    return m_viewport;
}

QScrollBar *IconBrowserListView::verticalScrollBar() const {
    return m_bar;
}

void IconBrowserListView::setInsets(int left, int top, int right, int bottom) {
    m_insets = QMargins(left, top, right, bottom);
    updateGeometries();
}

void IconBrowserListView::setDropsAccepted(bool accepted) {
    setAcceptDrops(accepted);
    m_viewport->setAcceptDrops(accepted);
}

void IconBrowserListView::setSpacing(int spacing) {
    // A negative spacing is stored as given but counts as zero wherever the layout reads it.
    relayOut(m_spacing, spacing);
}

void IconBrowserListView::setModel(IconBrowserModel *model) {
    if (model == m_model)
        return;
    // The old model may live on, so its signals are cut here; otherwise its resets would still lay
    // out this grid.
    if (m_model)
        disconnect(m_model, nullptr, this, nullptr);
    // A selection belongs to the model it was made for, so it goes with the old one. The next call
    // of selectionModel() makes one for the new model.
    delete m_selection;
    m_selection = nullptr;
    m_pressedIndex = QPersistentModelIndex();
    m_currentIndexSet = false;
    m_model = model;
    if (m_model) {
        // Pointer connections: cheap to make, unlike connections by name.
        connect(m_model, &QAbstractItemModel::modelReset, this, &IconBrowserListView::modelChanged);
        connect(m_model, &QAbstractItemModel::rowsInserted, this, &IconBrowserListView::modelChanged);
        connect(m_model, &QAbstractItemModel::rowsRemoved, this, &IconBrowserListView::modelChanged);
        connect(m_model, &QAbstractItemModel::rowsMoved, this, &IconBrowserListView::modelChanged);
        connect(m_model, &QAbstractItemModel::layoutChanged, this, &IconBrowserListView::modelChanged);
        // Changed data moves no item, so a repaint is enough and the layout is left alone.
        connect(m_model, &QAbstractItemModel::dataChanged, viewport(), qOverload<>(&QWidget::update));
        // The grid does not own the model. Clearing the pointer when the model dies lets the null
        // checks in painting, keys and hit testing hold from then on.
        connect(m_model, &QObject::destroyed, this, [this] {
            m_model = nullptr;
            delete m_selection;
            m_selection = nullptr;
        });
    }
    modelChanged();
}

void IconBrowserListView::modelChanged() {
    // Lets the next keyboard focus pick a first item again, provided nothing is current by then.
    m_currentIndexSet = false;
    updateGeometries();
    viewport()->update();
}

QItemSelectionModel *IconBrowserListView::selectionModel() {
    if (!m_selection && m_model) {
        m_selection = new QItemSelectionModel(m_model, this);
        connect(m_selection, &QItemSelectionModel::currentChanged, this,
                &IconBrowserListView::currentChanged);
        connect(m_selection, &QItemSelectionModel::selectionChanged, this,
                [this](const QItemSelection &selected, const QItemSelection &deselected) {
                    // Repaints just the rows whose selected state flipped, and of those only the
                    // ones near the visible band, before listeners hear of the change.
                    viewport()->update(visualRegionForSelection(selected) |
                                       visualRegionForSelection(deselected));
                    emit selectionChanged();
                });
    }
    return m_selection;
}

QModelIndex IconBrowserListView::currentIndex() const {
    // Reads the member rather than calling selectionModel(), so that asking for the current item,
    // as each paint does, creates no selection.
    return m_selection ? m_selection->currentIndex() : QModelIndex();
}

void IconBrowserListView::setCurrentIndex(const QModelIndex &index) {
    // Refuses a disabled item only; an invalid index passes on to the selection model.
    if (index.isValid() && !(index.flags() & Qt::ItemIsEnabled))
        return;
    if (QItemSelectionModel *selection = selectionModel()) {
        selection->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
        m_currentIndexSet = true;
    }
}

QModelIndexList IconBrowserListView::selectedIndexes() const {
    return m_selection ? m_selection->selectedIndexes() : QModelIndexList();
}

void IconBrowserListView::updateRow(const QModelIndex &index) {
    const QRect rect = visualRect(index);
    if (rect.intersects(viewport()->rect()))
        viewport()->update(rect);
}

void IconBrowserListView::currentChanged(const QModelIndex &current, const QModelIndex &previous) {
    if (previous.isValid())
        updateRow(previous);
    if (current.isValid() && isVisible()) {
        // Scrolling comes before updateRow, which works out the row's rectangle from the offset
        // left by the scroll. Mouse presses and focus changes turn m_autoScroll off so that the
        // grid stays put under the user.
        if (m_autoScroll)
            scrollTo(current);
        updateRow(current);
    }
}

void IconBrowserListView::setItem(CollectionImageViewItem *item) {
    m_item = item;
    viewport()->update();
}

void IconBrowserListView::setItemSize(QSize size) {
    // An empty size is refused, which keeps the item's width and height at one or more. The line
    // height used as a divisor in forRowsInBand and moveCursor depends on that.
    if (!size.isEmpty())
        relayOut(m_itemSize, size);
}

void IconBrowserListView::setHeaderHeight(int height) {
    relayOut(m_headerHeight, height);
}

int IconBrowserListView::columnCount() const {
    const int spacing = std::max(0, this->spacing());
    // Asked for by every item's rectangle: kept while what it depends on stays.
    const std::array<int, 4> inputs = {width(), m_insets.left() + m_insets.right(), spacing,
                                       m_itemSize.width()};
    if (inputs == m_columnInputs)
        return m_columns;
    m_columnInputs = inputs;
    m_columns = columnsAtWidth(width());
    return m_columns;
}

int IconBrowserListView::columnsAtWidth(int width) const {
    // The width the grid lays out in: the viewport's, the scroll bar's kept
    // free whether or not it shows.
    const int spacing = std::max(0, this->spacing());
    const int inner = width - m_insets.left() - m_insets.right() -
                      style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, m_bar);
    // Each column takes an item and one spacing, after one leading spacing, with a pixel held
    // back. With 284 pixels inside, items 32 wide and spacing 4, that is (284 - 1 - 4) / 36 = 7
    // columns. A grid too narrow for one item still gets one column, so dividing by the column
    // count works.
    return std::max(1, (inner - 1 - spacing) / std::max(1, m_itemSize.width() + spacing));
}

IconBrowserListView::Grid IconBrowserListView::grid(int columns) const {
    Grid grid;
    grid.count = m_model ? m_model->rowCount() : 0;
    grid.columns = columns;
    grid.spacing = std::max(0, spacing());
    grid.item = m_itemSize;
    grid.header = m_model ? m_model->headerRow() : -1;
    // A header row beyond the rows there are, as in an empty model, counts as no header.
    if (grid.header >= grid.count)
        grid.header = -1;
    if (grid.header >= 0) {
        // The lines before the header, rounded up, since a part-filled line takes a full line's
        // height. With the header at row 10 and 4 columns, (10 + 3) / 4 = 3 lines; at height 32
        // and spacing 4 the header's top is 4 + 3 * 36 = 112. A header at row 0 has no lines above
        // it.
        const int lines = (grid.header + grid.columns - 1) / grid.columns;
        grid.headerTop = grid.spacing + lines * (grid.item.height() + grid.spacing);
    }
    return grid;
}

QRect IconBrowserListView::gridRect(const Grid &grid, int row) const {
    // A row out of range gives a null rectangle, which viewportRect and scrollTo take as nothing
    // to place.
    if (row < 0 || row >= grid.count)
        return QRect();
    if (row == grid.header) {
        // Across the viewport, as wide as the list view made its header.
        const int width = std::max(grid.item.width(), viewport()->width() - 1 - 2 * grid.spacing);
        return QRect(grid.spacing, grid.headerTop, width, m_headerHeight);
    }
    int place = row;
    int top = grid.spacing;
    if (grid.header >= 0 && row > grid.header) {
        // Rows after the header are counted afresh from a new line. With the header at row 10 and
        // 4 columns, row 11 has place 0 and row 16 has place 5, which is column 1 of the second
        // line below the header.
        place = row - grid.header - 1;
        top = grid.headerTop + m_headerHeight + grid.spacing;
    }
    const int column = place % grid.columns;
    const int line = place / grid.columns;
    return QRect(grid.spacing + column * (grid.item.width() + grid.spacing),
                 top + line * (grid.item.height() + grid.spacing), grid.item.width(), grid.item.height());
}

int IconBrowserListView::contentHeight() const {
    const Grid grid = this->grid();
    if (grid.count == 0)
        return 0;
    // The last row is on the lowest line, so its bottom edge ends the content. QRect::bottom() is
    // the last pixel inside the rectangle, hence the 1. Ten items in 4 columns, 32 high with
    // spacing 4, end at 107 and give 107 + 1 + 4 = 112.
    return gridRect(grid, grid.count - 1).bottom() + 1 + grid.spacing;
}

// Visits rows in ascending order and may visit some just outside the band, so a caller that needs
// an exact answer tests each row's rectangle itself. The visitor cannot stop the walk; it can only
// ignore the rows that follow.
template <class Visit>
void IconBrowserListView::forRowsInBand(const Grid &grid, int top, int bottom, Visit visit) const {
    const int lineHeight = grid.item.height() + grid.spacing;
    // One run of rows laid out in lines from `runTop` on.
    const auto run = [&](int first, int end, int runTop) {
        if (first >= end)
            return;
        const int firstLine = std::max(0, (top - runTop) / lineHeight - 1);
        const int lastLine = (bottom - runTop) / lineHeight + 1;
        if (bottom < runTop)
            return;
        const int from = first + firstLine * grid.columns;
        // The run's end caps the last line, which may be part-filled. A band below the whole run
        // makes `from` pass `to`, and nothing is visited.
        const int to = std::min(end, first + (lastLine + 1) * grid.columns);
        for (int row = from; row < to; ++row)
            visit(row);
    };
    if (grid.header < 0) {
        run(0, grid.count, grid.spacing);
        return;
    }
    // Rows above the header matter only when the band starts above it. The run after the header
    // needs no such test, since it returns by itself when the band ends before its top.
    if (top < grid.headerTop)
        run(0, grid.header, grid.spacing);
    if (top < grid.headerTop + m_headerHeight && bottom >= grid.headerTop)
        visit(grid.header);
    run(grid.header + 1, grid.count, grid.headerTop + m_headerHeight + grid.spacing);
}

QRect IconBrowserListView::viewportRect(const Grid &grid, int row) const {
    QRect rect = gridRect(grid, row);
    if (rect.isNull())
        return rect;
    rect.translate(0, -verticalOffset());
    if (isRightToLeft())
        rect.moveLeft(viewport()->width() - rect.left() - rect.width());
    return rect;
}

QRect IconBrowserListView::visualRect(const QModelIndex &index) const {
    // An index of another model, of a child or of another column has no place in this grid and
    // gets an empty rectangle.
    if (!index.isValid() || !m_model || index.model() != m_model || index.parent().isValid() ||
        index.column() != 0)
        return QRect();
    return viewportRect(grid(), index.row());
}

QModelIndex IconBrowserListView::indexAt(const QPoint &point) const {
    if (!model())
        return QModelIndex();
    const Grid grid = this->grid();
    const int y = point.y() + verticalOffset();
    QModelIndex found;
    // A band of a single pixel row narrows the search to a few lines. A point in the spacing
    // between items lies in no rectangle, so the answer is an invalid index.
    forRowsInBand(grid, y, y, [&](int row) {
        if (found.isValid())
            return;
        if (viewportRect(grid, row).contains(point))
            found = m_model->index(row, 0);
    });
    return found;
}

void IconBrowserListView::scrollTo(const QModelIndex &index, ScrollHint hint) {
    // Taken in unscrolled coordinates, the same ones as the bar's value, so no offset has to be
    // added back below. An invalid index becomes row -1 and scrolls nothing.
    const QRect rect = gridRect(grid(), index.isValid() ? index.row() : -1);
    if (rect.isNull())
        return;
    const int spacing = std::max(0, this->spacing());
    const int height = viewport()->height();
    const int offset = verticalOffset();
    int value = offset;
    switch (hint) {
    case PositionAtTop:
        value = rect.top() - spacing;
        break;
    case PositionAtBottom:
        value = rect.bottom() + 1 + spacing - height;
        break;
    case PositionAtCenter:
        value = rect.top() - (height - rect.height()) / 2;
        break;
    case EnsureVisible:
        // Scrolls no further than needed to show the item with its spacing. In a view 200 high at
        // offset 0, an item from 220 to 251 with spacing 4 gives 252 + 4 - 200 = 56. The minimum
        // puts the top first when the item is taller than the view.
        if (rect.top() - spacing < offset)
            value = rect.top() - spacing;
        else if (rect.bottom() + 1 + spacing > offset + height)
            value = std::min(rect.top() - spacing, rect.bottom() + 1 + spacing - height);
        break;
    }
    // The bar limits the value to its range, so targets before the start or past the end of the
    // content need no check above.
    verticalScrollBar()->setValue(value);
}

void IconBrowserListView::decodeAhead(QSize size) {
    if (!m_model || size.isEmpty())
        return;
    // The grid as it will be laid out at that size, at the current offset.
    const Grid grid = this->grid(columnsAtWidth(size.width()));
    const int top = verticalOffset();
    const int bottom = top + size.height() - m_insets.top() - m_insets.bottom();
    std::vector<int> rows;
    forRowsInBand(grid, top, bottom, [&](int row) {
        // Unmirrored rectangles will do here, because only the vertical position decides whether
        // an item will show. This test also drops the additional lines that forRowsInBand visits.
        const QRect rect = gridRect(grid, row);
        if (row != grid.header && rect.bottom() >= top && rect.top() < bottom)
            rows.push_back(row);
    });
    m_model->decodeAhead(rows);
}

void IconBrowserListView::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    updateGeometries();
}

void IconBrowserListView::wheelEvent(QWheelEvent *event) {
    // Turned over the items or the insets: the bar scrolls (sideways turns
    // find nothing to scroll).
    if (std::abs(event->angleDelta().x()) > std::abs(event->angleDelta().y()))
        event->ignore();
    else
        QCoreApplication::sendEvent(m_bar, event);
}

void IconBrowserListView::scrolledTo(int value) {
    // The signal gives only the new value, so the last one is kept to get the distance. Going from
    // 0 to 56 gives -56, which moves the pixels up; QWidget::scroll then repaints just the strip
    // laid bare.
    const int dy = m_scrolledTo - value;
    m_scrolledTo = value;
    if (dy != 0)
        m_viewport->scroll(0, dy);
}

void IconBrowserListView::layoutParts() {
    // The bar along the trailing edge while it shows, the viewport within
    // the insets of what is left; mirrored right to left.
    const bool barShown = m_bar->maximum() > m_bar->minimum();
    const QRect whole = rect();
    QRect area = whole;
    QRect barRect;
    if (barShown) {
        if (m_barExtent < 0)
            m_barExtent = m_bar->sizeHint().width();
        const int extent = m_barExtent;
        // The bar takes the full height at the outer edge, outside the insets. In a grid 300 wide
        // with an extent of 16 it covers 284 to 299, and the rest ends at 283.
        barRect = QRect(whole.right() - extent + 1, whole.top(), extent, whole.height());
        area.setRight(barRect.left() - 1);
    }
    const QRect viewportRect = area.marginsRemoved(m_insets);
    m_viewport->setGeometry(QStyle::visualRect(layoutDirection(), whole, viewportRect));
    if (barShown)
        m_bar->setGeometry(QStyle::visualRect(layoutDirection(), whole, barRect));
    // isHidden() tells whether the bar itself was hidden. isVisible() would also be false while a
    // parent is not shown, and the bar would be set visible again at each layout.
    if (m_bar->isHidden() == barShown)
        m_bar->setVisible(barShown);
}

QSize IconBrowserListView::minimumSizeHint() const {
    // The bar's own length and extent, each way (as a scroll area asks).
    if (!m_minimumSizeHint.isValid()) {
        const QSize bar = m_bar->sizeHint();
        m_minimumSizeHint = QSize(bar.height() + bar.width(), bar.height() + bar.width());
    }
    return m_minimumSizeHint;
}

QSize IconBrowserListView::sizeHint() const {
    // What a scroll area asks for: the page's layout gives the grid the rest.
    return QSize(256, 192);
}

void IconBrowserListView::changeEvent(QEvent *event) {
    QWidget::changeEvent(event);
    switch (event->type()) {
    case QEvent::StyleChange:
    case QEvent::FontChange:
    case QEvent::LayoutDirectionChange:
        // The scroll bar's width kept free may differ in the new style.
        m_columnInputs = {};
        m_minimumSizeHint = QSize();
        m_barExtent = -1;
        updateGeometries();
        viewport()->update();
        break;
    case QEvent::EnabledChange:
    case QEvent::ActivationChange:
    case QEvent::PaletteChange:
        // These changes alter how items look and not where they are: viewportPaint reads the
        // enabled and active states anew each time.
        viewport()->update();
        break;
    default:
        break;
    }
}
void IconBrowserListView::updateGeometries() {
    const int spacing = std::max(0, this->spacing());
    // The viewport's height does not depend on the bar.
    const int height = std::max(0, this->height() - m_insets.top() - m_insets.bottom());
    m_bar->setSingleStep(m_itemSize.height() + spacing);
    m_bar->setPageStep(height);
    // One pass is enough: the column count keeps room for the bar whether or not it shows, so the
    // content's height does not change when the bar comes or goes. Shrinking the range may lower
    // the value, which reaches scrolledTo at once.
    m_bar->setRange(0, std::max(0, contentHeight() - height));
    layoutParts();
}

int IconBrowserListView::verticalOffset() const {
    return m_bar->value();
}

QModelIndex IconBrowserListView::selectableIndex(int row) const {
    // The list model answers an out-of-range row with an invalid index, so callers may pass rows
    // such as the 1 that moveCursor tries when the header is the only row.
    const QModelIndex index = m_model ? m_model->index(row, 0) : QModelIndex();
    return index.isValid() && (m_model->flags(index) & Qt::ItemIsSelectable) ? index : QModelIndex();
}

// Probes a point half an item into the neighbouring line, at this item's horizontal centre. It
// returns `row` itself when no item is there, as on the last line or above a short one, and
// moveCursor takes that as the end of the way.
int IconBrowserListView::rowBelowOrAbove(const Grid &grid, int row, bool down) const {
    // The item straight below or above in the next line, if there is one;
    // the header's line is passed over.
    const QRect rect = gridRect(grid, row);
    int y = down ? rect.bottom() + 1 + grid.spacing + grid.item.height() / 2
                 : rect.top() - grid.spacing - grid.item.height() / 2;
    const int x = rect.center().x();
    for (int attempt = 0; attempt < 2; ++attempt) {
        int found = -1;
        forRowsInBand(grid, y, y, [&](int candidate) {
            if (found < 0 && candidate != grid.header && gridRect(grid, candidate).contains(x, y))
                found = candidate;
        });
        if (found >= 0)
            return found;
        // Beside the header: one line further.
        const bool besideHeader =
            grid.header >= 0 && (down ? rect.bottom() < grid.headerTop : rect.top() > grid.headerTop);
        if (!besideHeader)
            break;
        // The first probe may have landed on the header. With its top at 112 and height 19,
        // spacing 4 and items 32 high, moving down from an item that ends at 107 probes 108 + 4 +
        // 16 = 128, inside the header. Adding 23 gives 151, in the line that starts at 135.
        y += down ? m_headerHeight + grid.spacing : -(m_headerHeight + grid.spacing);
    }
    return row;
}

QModelIndex IconBrowserListView::moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers) {
    if (!m_model)
        return QModelIndex();
    const Grid grid = this->grid();
    if (grid.count == 0)
        return QModelIndex();
    // The first and last rows leave out a header at either end. If the header is the only row, the
    // range is empty and no index is found.
    const int firstRow = grid.header == 0 ? 1 : 0;
    const int lastRow = grid.header == grid.count - 1 ? grid.count - 2 : grid.count - 1;
    const QModelIndex current = currentIndex();
    // With nothing current, whatever the action, the first item is the answer; focusInEvent relies
    // on this.
    if (!current.isValid() || current.row() == grid.header)
        return selectableIndex(firstRow);
    const int row = current.row();
    int target = row;
    switch (cursorAction) {
    case MoveLeft:
    case MovePrevious:
        // Left and right follow row order, so they run on from one line to the next, jumping over
        // the header. Stepping off either end is undone by the range check at the bottom.
        target = row - 1 == grid.header ? row - 2 : row - 1;
        break;
    case MoveRight:
    case MoveNext:
        target = row + 1 == grid.header ? row + 2 : row + 1;
        break;
    case MoveUp:
        target = rowBelowOrAbove(grid, row, false);
        break;
    case MoveDown:
        target = rowBelowOrAbove(grid, row, true);
        break;
    case MoveHome:
        target = firstRow;
        break;
    case MoveEnd:
        target = lastRow;
        break;
    case MovePageUp:
    case MovePageDown: {
        // A page is one line less than the whole lines that fit, and at least one: a viewport 200
        // high with lines of 36 moves 200 / 36 - 1 = 4 lines. The walk ends early where the column
        // has no further item.
        const int lines = std::max(1, viewport()->height() / (grid.item.height() + grid.spacing) - 1);
        for (int line = 0; line < lines; ++line) {
            const int next = rowBelowOrAbove(grid, target, cursorAction == MovePageDown);
            if (next == target)
                break;
            target = next;
        }
        break;
    }
    }
    if (target < firstRow || target > lastRow)
        target = row;
    return selectableIndex(target);
}

void IconBrowserListView::setSelection(const QRect &rect, QItemSelectionModel::SelectionFlags command) {
    if (!m_model || !selectionModel())
        return;
    const QRect area = rect.normalized();
    const Grid grid = this->grid();
    const int offset = verticalOffset();
    QItemSelection selection;
    // The band brings in neighbouring lines as well, so each row must truly meet the area and be
    // selectable. If none qualifies, the command still runs with an empty selection, and one that
    // clears leaves nothing selected.
    forRowsInBand(grid, area.top() + offset, area.bottom() + offset, [&](int row) {
        const QModelIndex index =
            viewportRect(grid, row).intersects(area) ? selectableIndex(row) : QModelIndex();
        if (index.isValid())
            selection.merge(QItemSelection(index, index), QItemSelectionModel::Select);
    });
    selectionModel()->select(selection, command);
}

QRegion IconBrowserListView::visualRegionForSelection(const QItemSelection &selection) const {
    // Only what can show: the visible rows of each range.
    const Grid grid = this->grid();
    const int offset = verticalOffset();
    int first = -1;
    int last = -1;
    // The visits run in ascending order without gaps, so the first and last rows bound them all.
    // Clipping each range to these bounds keeps the cost to the visible items, however long the
    // range is.
    forRowsInBand(grid, offset, offset + viewport()->height(), [&](int row) {
        if (first < 0)
            first = row;
        last = row;
    });
    QRegion region;
    for (const QItemSelectionRange &range : selection) {
        if (range.parent().isValid() || range.left() > 0)
            continue;
        for (int row = std::max(first, range.top()); row >= 0 && row <= std::min(last, range.bottom()); ++row)
            region += viewportRect(grid, row);
    }
    return region;
}

void IconBrowserListView::viewportPaint(QPaintEvent *event) {
    if (!m_model || !m_item)
        return;
    QPainter painter(viewport());
    // What an icon list gives its items.
    QStyleOptionViewItem option;
    option.initFrom(this);
    option.font = font();
    option.fontMetrics = QFontMetrics(option.font);
    option.widget = this;
    option.locale = locale();
    option.locale.setNumberOptions(QLocale::OmitGroupSeparator);
    option.decorationPosition = QStyleOptionViewItem::Top;
    option.displayAlignment = Qt::AlignCenter;
    option.showDecorationSelected = false;
    // Selection, focus and hover are taken out of the shared state, since the option starts from
    // the grid's own. The first two are put back for each item that has them.
    const QStyle::State base =
        (option.state & ~(QStyle::State_Selected | QStyle::State_HasFocus | QStyle::State_MouseOver)) |
        (isEnabled() ? QStyle::State_Enabled : QStyle::State_None) |
        (isActiveWindow() ? QStyle::State_Active : QStyle::State_None);
    const QModelIndex current = currentIndex();
    const bool focus = hasFocus() || viewport()->hasFocus();
    const QItemSelectionModel *selection = m_selection;
    const QRect area = event->rect();
    const Grid grid = this->grid();
    const int offset = verticalOffset();
    // The pictures of the items to paint, decoded together first.
    std::vector<int> rows;
    // A first walk gathers the rows so that the model can decode their pictures together; the
    // second walk paints them. The header is left out here but painted below.
    forRowsInBand(grid, area.top() + offset, area.bottom() + offset, [&](int row) {
        if (row != grid.header && viewportRect(grid, row).intersects(area))
            rows.push_back(row);
    });
    m_model->preparePictures(rows);
    forRowsInBand(grid, area.top() + offset, area.bottom() + offset, [&](int row) {
        option.rect = viewportRect(grid, row);
        if (!option.rect.intersects(area))
            return;
        const QModelIndex index = m_model->index(row, 0);
        // The option is reused for all items, so its state starts again from the base; otherwise
        // one item's selection would carry over to the next.
        option.state = base;
        if (selection && selection->isSelected(index))
            option.state |= QStyle::State_Selected;
        if (focus && index == current)
            option.state |= QStyle::State_HasFocus;
        m_item->paint(&painter, option, index);
    });
}

void IconBrowserListView::viewportMousePress(QMouseEvent *event) {
    const QPoint position = event->position().toPoint();
    // Held as a persistent index, which follows its row if the model changes while the button is
    // down.
    const QPersistentModelIndex index = indexAt(position);
    m_pressedIndex = index;
    // Kept with the scroll offset added, so that scrolling between press and move counts as
    // distance moved over the content.
    m_pressedPosition = position + QPoint(0, verticalOffset());
    // A press between items or on a disabled one leaves the current item and the selection as they
    // are.
    if (!index.isValid() || !(index.flags() & Qt::ItemIsEnabled))
        return;
    QItemSelectionModel *selection = selectionModel();
    if (!selection)
        return;
    // Ctrl on a selected item deselects it; any other click makes the item the only one selected,
    // with or without Ctrl.
    const QItemSelectionModel::SelectionFlags command =
        (event->modifiers() & Qt::ControlModifier) && selection->isSelected(index)
            ? QItemSelectionModel::Deselect
            : QItemSelectionModel::ClearAndSelect;
    // The item clicked stays where it is.
    m_autoScroll = false;
    // The current item moves first, leaving the selection alone, so that listeners to the
    // selection change below already find the new current item.
    selection->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
    m_autoScroll = true;
    m_currentIndexSet = true;
    setSelection(QRect(position, QSize(1, 1)), command);
}

void IconBrowserListView::viewportMouseMove(QMouseEvent *event) {
    // A selected item pressed while dragging is enabled is dragged once the
    // mouse moved far enough.
    if (!m_dragEnabled || event->buttons() == Qt::NoButton || !m_pressedIndex.isValid() || !m_selection ||
        !m_selection->isSelected(m_pressedIndex) || !(m_pressedIndex.flags() & Qt::ItemIsDragEnabled))
        return;
    const QPoint moved = event->position().toPoint() + QPoint(0, verticalOffset()) - m_pressedPosition;
    if (moved.manhattanLength() <= QApplication::startDragDistance())
        return;
    // Cleared before the drag, whose exec() runs an event loop of its own, so that further moves
    // of the same press cannot start a second one.
    m_pressedIndex = QPersistentModelIndex();
    startDrag();
}

void IconBrowserListView::viewportMouseRelease(QMouseEvent *) {
    m_pressedIndex = QPersistentModelIndex();
}

void IconBrowserListView::viewportMouseDoubleClick(QMouseEvent *event) {
    // The second click on the item just clicked changes nothing; anywhere
    // else it is a click.
    const QModelIndex index = indexAt(event->position().toPoint());
    // Qt sends a double click in place of the second press, so a click elsewhere would be lost if
    // it were not passed on. On the same item, skipping it keeps a Ctrl double click from toggling
    // twice.
    if (!index.isValid() || index != currentIndex())
        viewportMousePress(event);
}

void IconBrowserListView::keyPressEvent(QKeyEvent *event) {
    // The keys that move the current item, with how each moves it.
    static constexpr std::pair<int, CursorAction> moves[] = {
        {Qt::Key_Down, MoveDown},     {Qt::Key_Up, MoveUp},
        {Qt::Key_Left, MoveLeft},     {Qt::Key_Right, MoveRight},
        {Qt::Key_Home, MoveHome},     {Qt::Key_End, MoveEnd},
        {Qt::Key_PageUp, MovePageUp}, {Qt::Key_PageDown, MovePageDown}};
    const auto move = std::find_if(std::begin(moves), std::end(moves),
                                   [event](const auto &entry) { return entry.first == event->key(); });
    QItemSelectionModel *selection = m_model ? selectionModel() : nullptr;
    if (!selection) {
        event->ignore();
        return;
    }
    if (move != std::end(moves)) {
        const QModelIndex current = currentIndex();
        const QModelIndex next = moveCursor(move->second, event->modifiers());
        // A key that leads nowhere, such as Up on the first line, is ignored so that a parent
        // widget can use it.
        if (next.isValid() && next != current && (next.flags() & Qt::ItemIsEnabled)) {
            // A key that moves selects, Ctrl moving alone.
            selection->setCurrentIndex(next, (event->modifiers() & Qt::ControlModifier)
                                                 ? QItemSelectionModel::NoUpdate
                                                 : QItemSelectionModel::ClearAndSelect);
            m_currentIndexSet = true;
            event->accept();
            return;
        }
        event->ignore();
        return;
    }
    if (event->key() == Qt::Key_Space || event->key() == Qt::Key_Select) {
        const QModelIndex current = currentIndex();
        if (current.isValid() && (current.flags() & Qt::ItemIsSelectable)) {
            selection->select(current,
                              (event->modifiers() & Qt::ControlModifier) && selection->isSelected(current)
                                  ? QItemSelectionModel::Deselect
                                  : QItemSelectionModel::ClearAndSelect);
            event->accept();
            return;
        }
    }
    QWidget::keyPressEvent(event);
}

void IconBrowserListView::focusInEvent(QFocusEvent *event) {
    QWidget::focusInEvent(event);
    // Reached by the keyboard with nothing current: the first item becomes
    // current (without being selected).
    if (m_model && !m_currentIndexSet && !currentIndex().isValid() &&
        event->reason() != Qt::MouseFocusReason) {
        const QModelIndex first = moveCursor(MoveNext, Qt::NoModifier);
        if (first.isValid() && (first.flags() & Qt::ItemIsEnabled)) {
            // Without this, tabbing into a grid that is scrolled down would jump to its top.
            m_autoScroll = false;
            selectionModel()->setCurrentIndex(first, QItemSelectionModel::NoUpdate);
            m_autoScroll = true;
        }
    }
    viewport()->update();
}

void IconBrowserListView::focusOutEvent(QFocusEvent *event) {
    QWidget::focusOutEvent(event);
    viewport()->update();
}
IconBrowserListView::DropProposal IconBrowserListView::proposalAt(const QPoint &position) const {
    const int count = m_model ? m_model->rowCount() : 0;
    const QModelIndex index = indexAt(position);
    if (!index.isValid())
        return {count, false};
    const QRect rect = visualRect(index);
    // The outer quarters mean before and after, the middle means on. For an item 32 wide from 4 to
    // 35, a quarter is 8: x from 4 to 11 proposes its own index, 12 to 27 the item itself, and 28
    // to 35 the next index, which may equal the row count.
    const int quarter = std::max(1, rect.width() / 4);
    if (position.x() < rect.left() + quarter)
        return {index.row(), false};
    if (position.x() > rect.right() - quarter)
        return {index.row() + 1, false};
    return {index.row(), true};
}

void IconBrowserListView::setDropTarget(const QModelIndex &index) {
    if (m_item) {
        m_item->setDropTarget(index);
        // The whole viewport is repainted, since both the old target and the new one change their
        // look.
        viewport()->update();
    }
}

void IconBrowserListView::startDrag() {
    const QString type = m_browser->dragType();
    const QModelIndexList selected = selectedIndexes();
    // A drag needs a type from the browser, a selected item and editing turned on; failing one of
    // these, nothing has been allocated yet.
    if (type.isEmpty() || selected.isEmpty() || !m_browser->editing())
        return;
    auto *data = new QMimeData;
    // The payload carries nothing: the source is the browser's own index.
    data->setData(type, QByteArrayLiteral("Hello"));
    // Has to be set before exec(), as the browser's drop checks are called while that is still
    // running.
    m_browser->setDragSourceIndex(selected.first().row());
    // The grid, not the viewport, is named as the source, and the drag handlers compare
    // event->source() with `this` to tell internal drags. The drag takes over the data.
    auto *drag = new QDrag(this);
    drag->setMimeData(data);
    const QVariant picture = selected.first().data(Qt::DecorationRole);
    if (picture.canConvert<QPixmap>())
        drag->setPixmap(picture.value<QPixmap>());
    drag->exec(Qt::MoveAction, Qt::MoveAction);
    // Wherever the drag ended, it no longer names a source.
    if (m_browser)
        m_browser->setDragSourceIndex(-1);
    setDropTarget(QModelIndex());
}

void IconBrowserListView::viewportDragMove(QDragMoveEvent *event) {
    const bool internal = event->source() == this;
    const DropProposal proposal = proposalAt(event->position().toPoint());
    const Qt::DropAction action = m_browser->validateDrop(event->mimeData(), internal, proposal);
    if (action == Qt::IgnoreAction) {
        setDropTarget(QModelIndex());
        event->ignore();
        return;
    }
    // Only a proposal on an item has a row to mark. Such a proposal comes from a valid index, so
    // the model cannot be null here.
    setDropTarget(proposal.on ? m_model->index(proposal.index, 0) : QModelIndex());
    event->setDropAction(action);
    event->accept();
}

void IconBrowserListView::viewportDragLeave(QDragLeaveEvent *event) {
    setDropTarget(QModelIndex());
    event->accept();
}

void IconBrowserListView::viewportDrop(QDropEvent *event) {
    // The mark is removed first, so it is gone whether the drop is taken or refused.
    setDropTarget(QModelIndex());
    const bool internal = event->source() == this;
    const DropProposal proposal = proposalAt(event->position().toPoint());
    // Asked again for the final position instead of relying on the last move. The browser must
    // both allow the operation and carry it out before the event is accepted.
    const Qt::DropAction action = m_browser->validateDrop(event->mimeData(), internal, proposal);
    if (action != Qt::IgnoreAction && m_browser->acceptDrop(event->mimeData(), internal, proposal)) {
        event->setDropAction(action);
        event->accept();
    } else {
        event->ignore();
    }
}

} // namespace quorvix
