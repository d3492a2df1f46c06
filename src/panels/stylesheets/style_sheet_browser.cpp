/*
 * Shows the registry's style sheets as a grid of previews and turns clicks and drags into calls on
 * its delegate and the registry. The model keeps no list of its own: rows are positions in the
 * registry's current order, so a change there has to be followed by reloadData. Selections made by
 * code raise m_selectingRow, which silences selectionChanged, so that only the user's clicks apply
 * a sheet. A drag runs from beginDrag through takesDrag and validateDrop to acceptDrop, sharing
 * m_dragSourceIndex; a completed move is announced to the other browsers by notification.
 */
#include "panels/stylesheets/style_sheet_browser.h"

#include <QItemSelectionModel>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>

#include "layout/style_preview_cache.h"
#include "platform/notification_center.h"
#include "styles/style_manager.h"
#include "styles/style_sheet.h"

namespace quorvix {

namespace {

const QList<std::shared_ptr<StyleSheet>> &orderedSheets() {
    return StyleManager::styleManager()->orderedStyleSheets();
}

constexpr int cPreviewRole = Qt::DecorationRole;

} // namespace

// ---- StyleSheetListModel ----------------------------------------------------------------------

int StyleSheetListModel::rowCount(const QModelIndex &parent) const {
    // A flat list: only the invisible root has rows. Answering the full count for a valid parent
    // would make each item look like it had children.
    return parent.isValid() ? 0 : int(orderedSheets().size());
}

// A view may still ask for a row that the registry has lost since the last reset, so the row is
// checked against the current list and answered with an empty value.
QVariant StyleSheetListModel::data(const QModelIndex &index, int role) const {
    const auto &sheets = orderedSheets();
    if (!index.isValid() || index.row() < 0 || index.row() >= sheets.size())
        return QVariant();
    const std::shared_ptr<StyleSheet> &sheet = sheets.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
        return sheet->description();
    case cPreviewRole:
        return StylePreviewCache::instance().stylePreviewImage(sheet);
    default:
        return QVariant();
    }
}

// Nothing is fetched between the two calls, as rowCount and data read the registry directly. The
// reset makes the views ask again, and it also empties their selection without a selectionChanged
// signal.
void StyleSheetListModel::reload() {
    beginResetModel();
    endResetModel();
}

// ---- StyleCollectionViewItem ------------------------------------------------------------------

QSize StyleCollectionViewItem::sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const {
    return cItemSize;
}

void StyleCollectionViewItem::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                    const QModelIndex &index) const {
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    // The cell has the fixed item size from the top left corner, even if the view hands over a
    // larger rectangle.
    const QRect cell(option.rect.topLeft(), cItemSize);
    const QRect preview(cell.left(), cell.top(), 192, 108);
    const bool emphasised = (option.state & QStyle::State_Selected) || index.row() == m_dropTargetRow;
    const QPalette &palette = option.palette;
    const QImage image = index.data(cPreviewRole).value<QImage>();
    if (!image.isNull())
        painter->drawImage(preview, image);
    else
        painter->fillRect(preview, palette.base());
    // The half-pixel inset puts the centre line of the 1-wide pen on pixel centres, so the
    // straight edges stay sharp under antialiasing.
    QPainterPath outline;
    outline.addRoundedRect(QRectF(preview).adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
    if (emphasised) {
        painter->setPen(QPen(palette.color(QPalette::Highlight), 3));
        painter->drawPath(outline);
    } else {
        painter->setPen(QPen(palette.color(QPalette::Mid), 1));
        painter->drawPath(outline);
    }
    // QRect::bottom() is top + height - 1. For a cell at 0 the preview ends at 107 and the cell at
    // 126, so the label starts at 109 and is 126 - 107 - 1 = 18 high, filling rows 109 to 126
    // exactly.
    const QRect label(cell.left(), preview.bottom() + 2, cell.width(), cell.bottom() - preview.bottom() - 1);
    QFont font = option.font;
    painter->setFont(font);
    painter->setPen(palette.color(emphasised ? QPalette::Highlight : QPalette::Text));
    const QString name =
        option.fontMetrics.elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight, label.width());
    painter->drawText(label, Qt::AlignHCenter | Qt::AlignVCenter, name);
    painter->restore();
}

// ---- StyleSheetCollectionViewBrowser ----------------------------------------------------------

StyleSheetCollectionViewBrowser::StyleSheetCollectionViewBrowser(
    const std::shared_ptr<StyleSheet> &initialStyleSheet, StyleSheetBrowserDelegate *delegate,
    QWidget *parent)
    : StyleSheetBrowserBase(delegate), m_initialStyleSheet(initialStyleSheet) {
    m_collectionView = new ReorderingListView(this, 4, parent);
    m_collectionView->setObjectName(QStringLiteral("styleSheetBrowser"));
    // The list view owns the browser, which in turn owns the model and the item delegate, so
    // deleting the widget frees them all. The browser's destructor then runs when the list-view
    // part is already destroyed and must not use m_collectionView.
    setParent(m_collectionView);
    m_model = new StyleSheetListModel(this);
    m_itemDelegate = new StyleCollectionViewItem(this);
    QListView *view = m_collectionView;
    view->setSpacing(4); // 8 between items, 4 more to the view's edge inside its 4-point frame margin
    view->setItemDelegate(m_itemDelegate);
    view->setModel(m_model);
    view->setSelectionBehavior(QAbstractItemView::SelectItems);
    view->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Must come after setModel, which gives the view a new selection model; a connection made
    // earlier would be to the old one.
    connect(view->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &StyleSheetCollectionViewBrowser::selectionChanged);
    // A model reset replaces nothing of the selection model; selections follow it.
    selectStyleSheet(initialStyleSheet);
    // The browser that posted the change has already reloaded and selected the moved row in
    // acceptDrop; reloading again would lose that selection.
    m_observer = NotificationCenter::defaultCenter().addObserver(
        OrderChangedNotification, nullptr,
        [this](const Notification &note) {
            if (note.object != this)
                reloadData();
        },
        this);
}

StyleSheetCollectionViewBrowser::~StyleSheetCollectionViewBrowser() {
    NotificationCenter::defaultCenter().removeObserversOwnedBy(this);
}

int StyleSheetCollectionViewBrowser::selectedStyleSheetIndex() const {
    const QModelIndexList selected = m_collectionView->selectionModel()->selectedIndexes();
    return selected.isEmpty() ? -1 : selected.first().row();
}

// Selects by code without telling the delegate. The old selection goes first, so a row out of
// range, such as -1, simply leaves nothing selected. Callers that need the buttons refreshed do it
// themselves.
void StyleSheetCollectionViewBrowser::selectRow(int row) {
    ++m_selectingRow;
    QItemSelectionModel *selection = m_collectionView->selectionModel();
    selection->clearSelection();
    if (row >= 0 && row < m_model->rowCount()) {
        const QModelIndex index = m_model->index(row);
        selection->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
        m_collectionView->scrollTo(index, QAbstractItemView::PositionAtCenter);
    }
    --m_selectingRow;
}

// indexOf compares the pointers, not the contents: a sheet that is not the registered object
// itself counts as not found and clears the selection.
void StyleSheetCollectionViewBrowser::selectStyleSheet(const std::shared_ptr<StyleSheet> &sheet) {
    const qsizetype row = sheet ? orderedSheets().indexOf(sheet) : -1;
    selectRow(int(row));
}

// The reset drops the selection and this method does not restore it. A caller that wants to keep
// it must note the sheet before and select it afterwards.
void StyleSheetCollectionViewBrowser::reloadData() {
    ++m_reloadCount;
    ++m_selectingRow;
    m_model->reload();
    --m_selectingRow;
}

void StyleSheetCollectionViewBrowser::setEditing(bool editing) {
    StyleSheetBrowserBase::setEditing(editing);
    m_collectionView->setDragEnabled(editing);
}

// Outside edit mode a click applies the sheet, and the delegate refreshes its buttons as part of
// that. In edit mode, or when the selection became empty, only the buttons are refreshed, so
// picking a sheet to edit or delete leaves the map alone.
void StyleSheetCollectionViewBrowser::selectionChanged() {
    if (m_selectingRow > 0)
        return;
    StyleSheetBrowserDelegate *target = delegate();
    if (!target)
        return;
    const int row = selectedStyleSheetIndex();
    if (row >= 0 && !editing() && row < orderedSheets().size())
        target->applyStyleSheet(orderedSheets().at(row));
    else
        target->updateButtonsState();
}

// The source row travels in m_dragSourceIndex, not in the data: the bytes are mere filler, as
// takesDrag looks at the format alone.
QMimeData *StyleSheetCollectionViewBrowser::beginDrag(int row) {
    if (!editing() || row < 0 || row >= m_model->rowCount())
        return nullptr;
    m_dragSourceIndex = row;
    auto *data = new QMimeData;
    data->setData(DragDataType, QByteArrayLiteral("Hello"));
    return data;
}

bool StyleSheetCollectionViewBrowser::takesDrag(const QMimeData *data) const {
    return editing() && m_dragSourceIndex >= 0 && data->hasFormat(DragDataType);
}

void StyleSheetCollectionViewBrowser::showDropTarget(const QPoint &, int target) {
    m_itemDelegate->setDropTargetRow(target);
}

QPixmap StyleSheetCollectionViewBrowser::dragPixmap(const QModelIndex &index, qreal) const {
    const QImage preview = index.data(cPreviewRole).value<QImage>();
    if (preview.isNull())
        return QPixmap();
    // 96 x 54 is half the 192 x 108 shown in the grid. An image of other proportions is fitted
    // inside: 200 x 200 becomes 54 x 54.
    return QPixmap::fromImage(preview.scaled(96, 54, Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

// With row 2 as the source, a point on row 0 gives 0, while a point on row 2 itself or in a gap
// gives -1.
int StyleSheetCollectionViewBrowser::validateDrop(const QPoint &point, const QObject *source) const {
    if (source != m_collectionView || !editing() || m_dragSourceIndex < 0)
        return -1;
    const QModelIndex index = m_collectionView->indexAt(point);
    // Between items there is no index: refused.
    if (!index.isValid() || !m_collectionView->visualRect(index).contains(point))
        return -1;
    return index.row() == m_dragSourceIndex ? -1 : index.row();
}

bool StyleSheetCollectionViewBrowser::acceptDrop(const QPoint &point, const QObject *source) {
    // Validation reads m_dragSourceIndex, so it has to run before the source is forgotten.
    // Forgetting it even for a refused drop keeps a later drop from reusing the row.
    const int target = validateDrop(point, source);
    const int from = m_dragSourceIndex;
    m_dragSourceIndex = -1;
    if (target < 0)
        return false;
    const bool moved = StyleManager::styleManager()->moveStyleSheetFromIndex(from, target);
    reloadData();
    if (moved) {
        // The order matters: the reload has just emptied the selection, so the moved sheet is
        // selected at its new row only now, capped at the last row. Dragging row 3 onto row 1
        // selects row 1.
        selectRow(std::min(target, m_model->rowCount() - 1));
        NotificationCenter::defaultCenter().postNotification(OrderChangedNotification, this);
        // selectRow is silent, so the delegate has to be told here that the selection changed.
        if (StyleSheetBrowserDelegate *owner = delegate())
            owner->updateButtonsState();
    }
    return moved;
}

} // namespace quorvix
