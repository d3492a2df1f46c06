#include "explorers/local/local_explorer_adapter.h"

#include <QApplication>
#include <QDragMoveEvent>
#include <QHeaderView>
#include <QLineEdit>
#include <QLocale>
#include <QMimeData>
#include <QPaintEngine>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTimer>

#include <algorithm>
#include <cmath>

#include "explorers/base/explorer_alerts.h"
#include "explorers/base/explorer_texts.h"
#include "platform/quorvix_error.h"
#include "store/editor_interface.h"
#include "store/mind_map_info_item.h"
#include "store/mind_map_storage.h"
#include "store/mind_map_store.h"

namespace quorvix {

// ---- LocalExplorerOutlineView -------------------------------------------------------------------

LocalExplorerOutlineView::LocalExplorerOutlineView(QWidget *parent) : OwnDragsView(parent) {
    setObjectName(QStringLiteral("localExplorerOutline"));
    // In kilobytes of pictures, and one more per row: a few thousand rows.
    m_rowPictures.setMaxCost(4 * 1024);
}

namespace {

// The smallest rectangle holding every pixel not of the background colour,
// in whole logical pixels of the image's scale.
QRect localOutlineChangedPixels(const QImage &image, QRgb background) {
    const QRgb plain = background | 0xff000000u;
    int left = image.width(), right = -1, top = image.height(), bottom = -1;
    for (int y = 0; y < image.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if ((line[x] | 0xff000000u) != plain) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    }
    if (right < 0)
        return QRect();
    const int scale = std::max(1, int(image.devicePixelRatio()));
    left = left / scale * scale;
    top = top / scale * scale;
    right = std::min(image.width() - 1, (right / scale + 1) * scale - 1);
    bottom = std::min(image.height() - 1, (bottom / scale + 1) * scale - 1);
    return QRect(QPoint(left, top), QPoint(right, bottom));
}

} // namespace

bool LocalExplorerOutlineView::rowPictureKey(QPainter *painter, const QStyleOptionViewItem &option,
                                             const QModelIndex &index, FileListCellView *cells,
                                             RowPictureKey *key) const {
    if (!m_adapter || !cells || index.parent().isValid() || state() == EditingState || option.rect.isEmpty())
        return false;
    // Rows whose look the outline works out for itself: the selected,
    // current or hovered ones.
    if (index == currentIndex() || m_hovering || viewport()->underMouse() || selectionModel()->isSelected(index))
        return false;
    // Over a plain background, drawn at whole device pixels.
    if (m_paintingPlain == 0 || (m_paintingPlain < 0 && !plainBackground()))
        return false;
    const QBrush &background = viewport()->palette().brush(viewport()->backgroundRole());
    const QTransform &transform = painter->deviceTransform();
    if (transform.type() > QTransform::TxScale || transform.m11() != transform.m22() ||
        transform.m11() != std::floor(transform.m11()) || transform.dx() != std::floor(transform.dx()) ||
        transform.dy() != std::floor(transform.dy()))
        return false;
    // A map row still waiting for its thumbnail is drawn as it is (and asks for it).
    if (!m_adapter->rowPictureSettled(index))
        return false;
    key->signature = m_adapter->rowSignature(index);
    if (key->signature == 0)
        return false;
    key->rect = QRect(option.rect.x(), 0, option.rect.width(), option.rect.height());
    key->section = header()->sectionViewportPosition(0);
    key->sectionWidth = header()->sectionSize(0);
    key->indentation = indentation();
    key->state = int(option.state);
    key->features = int(option.features);
    key->palette = option.palette.cacheKey();
    key->font = qHash(option.font);
    key->style = style();
    key->scale = transform.m11();
    key->background = background.color().rgba();
    key->direction = option.direction;
    key->decorated = rootIsDecorated();
    // Glyphs blend by the format they are drawn on (and the raster engine
    // picks their antialiasing by it): texts go into the picture only when it
    // is made in the format of the image painted on, and copied onto it as
    // they are.
    QPaintEngine *engine = painter->paintEngine();
    QPaintDevice *device = engine ? engine->paintDevice() : nullptr;
    if (engine && engine->type() == QPaintEngine::Raster && device && device->devType() == QInternal::Image &&
        painter->opacity() == 1.0 && painter->compositionMode() == QPainter::CompositionMode_SourceOver) {
        const QImage::Format format = static_cast<QImage *>(device)->format();
        if (format == QImage::Format_RGB32 || format == QImage::Format_ARGB32_Premultiplied)
            key->textFormat = format;
    }
    return true;
}

bool LocalExplorerOutlineView::plainBackground() const {
    // (An animated expansion draws its rows from a picture of its own.)
    if (!viewport()->autoFillBackground() || alternatingRowColors() || isAnimated() ||
        style()->inherits("QStyleSheetStyle"))
        return false;
    const QBrush &background = viewport()->palette().brush(viewport()->backgroundRole());
    return background.style() == Qt::SolidPattern && background.color().alpha() == 255;
}

int LocalExplorerOutlineView::rowsBottom() const {
    QAbstractItemModel *rows = model();
    if (!rows)
        return 0;
    // Usually a row lies at the bottom of the viewport (found without a search through the rows).
    const int height = viewport()->height();
    const int middle = header()->sectionViewportPosition(0) + header()->sectionSize(0) / 2;
    if (height > 0 && indexAt(QPoint(middle, height - 1)).isValid())
        return height;
    // The last row: the last top row, or the last row inside it while it is open.
    QModelIndex last = rows->index(rows->rowCount(rootIndex()) - 1, 0, rootIndex());
    while (last.isValid() && isExpanded(last) && rows->rowCount(last) > 0)
        last = rows->index(rows->rowCount(last) - 1, 0, last);
    if (!last.isValid())
        return 0;
    // A hidden last row: the outline fills it all (rows fill their own part again).
    const QRect rect = visualRect(last);
    return rect.isValid() ? rect.bottom() + 1 : 0;
}

void LocalExplorerOutlineView::paintEvent(QPaintEvent *event) {
    QWidget *area = viewport();
    const bool plain = plainBackground();
    // Set at the last paint: the viewport was not filled for this one.
    if (area->testAttribute(Qt::WA_OpaquePaintEvent)) {
        const QBrush &background = area->palette().brush(area->backgroundRole());
        if (plain) {
            // Only where no row lies: below the last one (usually nowhere in
            // a full list, and then no painter is started for it).
            const int top = rowsBottom();
            const QRegion below =
                event->region().intersected(QRect(0, top, area->width(), std::max(0, area->height() - top)));
            if (!below.isEmpty()) {
                QPainter painter(area);
                for (const QRect &rect : below)
                    painter.fillRect(rect, background.color());
            }
        } else {
            QPainter painter(area);
            // The background changed since: filled with the palette's for now,
            // and painted again as the viewport paints it (a style sheet's, say).
            for (const QRect &rect : event->region())
                painter.fillRect(rect, background);
            area->update();
        }
        m_rowsFill = plain;
    }
    // Rows of later paints fill their background while it stays plain.
    area->setAttribute(Qt::WA_OpaquePaintEvent, plain);
    m_paintingPlain = plain ? 1 : 0;
    MindMapOutlineView::paintEvent(event);
    m_paintingPlain = -1;
    m_rowsFill = false;
}

bool LocalExplorerOutlineView::viewportEvent(QEvent *event) {
    switch (event->type()) {
    case QEvent::HoverEnter:
    case QEvent::HoverMove:
        m_hovering = true;
        break;
    case QEvent::HoverLeave:
        m_hovering = false;
        break;
    default:
        break;
    }
    return MindMapOutlineView::viewportEvent(event);
}

void LocalExplorerOutlineView::drawRow(QPainter *painter, const QStyleOptionViewItem &option,
                                       const QModelIndex &index) const {
    auto *cells = qobject_cast<FileListCellView *>(itemDelegateForIndex(index));
    RowPictureKey key;
    if (!rowPictureKey(painter, option, index, cells, &key)) {
        if (m_rowsFill)
            painter->fillRect(option.rect, viewport()->palette().brush(viewport()->backgroundRole()).color());
        MindMapOutlineView::drawRow(painter, option, index);
        return;
    }
    const QPoint topLeft = option.rect.topLeft();
    const RowPicture *picture = m_rowPictures.object(key);
    if (!picture) {
        // The row as the outline draws it over its background, its texts aside.
        auto *made = new RowPicture;
        const bool withTexts = key.textFormat != QImage::Format_Invalid;
        made->image =
            QImage(option.rect.size() * key.scale, withTexts ? key.textFormat : QImage::Format_RGB32);
        made->image.setDevicePixelRatio(key.scale);
        made->image.fill(QColor::fromRgba(key.background));
        {
            QPainter rowPainter(&made->image);
            rowPainter.setRenderHints(painter->renderHints());
            rowPainter.setLayoutDirection(painter->layoutDirection());
            rowPainter.setFont(painter->font());
            rowPainter.setPen(painter->pen());
            rowPainter.setBrush(painter->brush());
            rowPainter.translate(-topLeft);
            cells->setRowTextSink(&made->texts);
            MindMapOutlineView::drawRow(&rowPainter, option, index);
            cells->setRowTextSink(nullptr);
            // Texts drawn whole inside the row go into the picture, as they
            // would be drawn on the image painted on.
            if (withTexts && std::all_of(made->texts.cbegin(), made->texts.cend(),
                                         [&](const FileListCellView::RowText &text) {
                                             return option.rect.contains(text.rect);
                                         })) {
                cells->drawRowTexts(&rowPainter, made->texts, QPoint());
                made->texts.clear();
            }
        }
        for (FileListCellView::RowText &text : made->texts)
            text.rect.translate(-topLeft);
        // A picture with its texts is the whole row, copied in one piece (the
        // row then needs no filling around it), at one device pixel per pixel;
        // a finer one would keep four times the bytes. Otherwise the
        // background is there already (the viewport or the row fills it): only
        // the part of the row that differs from it is kept and drawn.
        if (!withTexts || !made->texts.isEmpty() || key.scale != 1) {
            const QRect changed = localOutlineChangedPixels(made->image, key.background);
            made->drawn = QPoint(int(changed.x() / key.scale), int(changed.y() / key.scale));
            made->image = changed.isEmpty() ? QImage() : made->image.copy(changed);
            made->image.setDevicePixelRatio(key.scale);
        }
        const int cost = int(1 + made->image.sizeInBytes() / 1024);
        if (!m_rowPictures.insert(key, made, cost)) {
            if (m_rowsFill)
                painter->fillRect(option.rect, QColor::fromRgba(key.background));
            MindMapOutlineView::drawRow(painter, option, index);
            return;
        }
        picture = m_rowPictures.object(key);
    } else {
        // What the cell view notes when it paints the row.
        m_adapter->notePaintedRow(index, key.signature);
    }
    if (m_rowsFill) {
        // The background around the picture: above, below, left and right of it.
        const QColor background = QColor::fromRgba(key.background);
        const QRect row = option.rect;
        const QRect image = picture->image.isNull() ? QRect(row.topLeft(), QSize(0, 0))
                                                    : QRect(topLeft + picture->drawn,
                                                            picture->image.deviceIndependentSize().toSize());
        const QRect around[] = {
            QRect(QPoint(row.left(), row.top()), QPoint(row.right(), image.top() - 1)),
            QRect(QPoint(row.left(), image.bottom() + 1), QPoint(row.right(), row.bottom())),
            QRect(QPoint(row.left(), image.top()), QPoint(image.left() - 1, image.bottom())),
            QRect(QPoint(image.right() + 1, image.top()), QPoint(row.right(), image.bottom()))};
        for (const QRect &rect : around)
            if (rect.isValid())
                painter->fillRect(rect, background);
    }
    if (!picture->image.isNull()) {
        // Opaque pixels in the format painted on: copied as they are.
        if (picture->image.format() == key.textFormat && key.textFormat != QImage::Format_RGB32) {
            painter->setCompositionMode(QPainter::CompositionMode_Source);
            painter->drawImage(topLeft + picture->drawn, picture->image);
            painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
        } else {
            painter->drawImage(topLeft + picture->drawn, picture->image);
        }
    }
    cells->drawRowTexts(painter, picture->texts, topLeft);
}

void LocalExplorerOutlineView::cancelInPlaceEditing() {
    const QList<QLineEdit *> editors =
        viewport()->findChildren<QLineEdit *>(QString(), Qt::FindDirectChildrenOnly);
    for (QLineEdit *editor : editors)
        if (!editor->isHidden()) // released editors wait hidden for their deletion
            closeEditor(editor, QAbstractItemDelegate::NoHint);
    setFocus();
}

bool LocalExplorerOutlineView::isOwnDrag(const QDropEvent *event) const {
    // Only this outline's own drag, with the data its adapter made for it.
    return m_adapter && event->source() == this && event->mimeData() &&
           event->mimeData() == m_adapter->ownDragData();
}

// ---- CommitCheckingSelectionModel ---------------------------------------------------------------

CommitCheckingSelectionModel::CommitCheckingSelectionModel(LocalExplorerAdapter *adapter)
    : QItemSelectionModel(adapter, adapter), m_adapter(adapter) {}

bool CommitCheckingSelectionModel::mayChange(QItemSelectionModel::SelectionFlags command) {
    if (!(command & (Select | Deselect | Toggle | Clear)))
        return true;
    return m_adapter->selectionShouldChange();
}

void CommitCheckingSelectionModel::select(const QModelIndex &index,
                                          QItemSelectionModel::SelectionFlags command) {
    if (mayChange(command))
        QItemSelectionModel::select(index, command);
}

void CommitCheckingSelectionModel::select(const QItemSelection &selection,
                                          QItemSelectionModel::SelectionFlags command) {
    if (mayChange(command))
        QItemSelectionModel::select(selection, command);
}

void CommitCheckingSelectionModel::setCurrentIndex(const QModelIndex &index,
                                                   QItemSelectionModel::SelectionFlags command) {
    // A refused change keeps the current row too.
    if (mayChange(command))
        QItemSelectionModel::setCurrentIndex(index, command);
}

// ---- LocalExplorerAdapter -----------------------------------------------------------------------

LocalExplorerAdapter::LocalExplorerAdapter(QObject *parent)
    : FileListCellModel(parent),
      m_searchResults(MindMapStoreRefFolder::create(explorerText("map_list_search_results"))) {}

LocalExplorerAdapter::~LocalExplorerAdapter() {
    if (m_outlineView) {
        m_outlineView->setAdapter(nullptr);
        m_outlineView->setModel(nullptr);
    }
}

void LocalExplorerAdapter::setOutlineView(LocalExplorerOutlineView *outline) {
    if (outline == m_outlineView)
        return;
    if (m_outlineView) {
        m_outlineView->setAdapter(nullptr);
        m_outlineView->setModel(nullptr);
    }
    m_outlineView = outline;
    forgetShownShape();
    m_paintedRows.clear();
    if (!outline)
        return;
    outline->setAdapter(this);
    outline->setModel(this);
    connect(outline, &QTreeView::expanded, this, [this](const QModelIndex &index) {
        if (const MindMapStoreItemPtr item = itemForIndex(index); item && !m_isSearching)
            m_expandedGuids.insert(item->guid());
        recordShownFolder(index);
    });
    connect(outline, &QTreeView::collapsed, this, [this](const QModelIndex &index) {
        if (const MindMapStoreItemPtr item = itemForIndex(index); item && !m_isSearching)
            m_expandedGuids.remove(item->guid());
        m_shownShape.remove(index.internalId());
    });
    auto *selection = new CommitCheckingSelectionModel(this);
    QItemSelectionModel *old = outline->selectionModel();
    outline->setSelectionModel(selection);
    if (old && old != selection)
        old->deleteLater();
    if (!m_cellView)
        m_cellView = new FileListCellView(this, this);
    outline->setItemDelegate(m_cellView);
    outline->setHeaderHidden(true);
    outline->setUniformRowHeights(m_isSearching);
    outline->setSelectionBehavior(QAbstractItemView::SelectRows);
    outline->setEditTriggers(m_isExplorer
                                 ? QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked
                                 : QAbstractItemView::NoEditTriggers);
    if (m_isExplorer) {
        outline->setDragEnabled(true);
        outline->setAcceptDrops(true);
        outline->viewport()->setAcceptDrops(true);
        outline->setDropIndicatorShown(true);
        outline->setDragDropMode(QAbstractItemView::DragDrop);
        outline->setDefaultDropAction(Qt::MoveAction);
    } else {
        outline->setDragEnabled(false);
        outline->setAcceptDrops(false);
        outline->viewport()->setAcceptDrops(false);
        outline->setDragDropMode(QAbstractItemView::NoDragDrop);
    }
}

MindMapStoreFolder *LocalExplorerAdapter::displayedRoot() const {
    if (m_isSearching)
        return m_searchResults.get();
    MindMapStore *store = MindMapStore::sharedStore();
    return store ? store->rootFolder().get() : nullptr;
}

void LocalExplorerAdapter::setIsSearching(bool searching) {
    if (searching == m_isSearching)
        return;
    beginResetModel();
    m_isSearching = searching;
    // Search results are all map rows, of one height: the outline then lays
    // out a thousand rows without asking each for its size.
    if (m_outlineView)
        m_outlineView->setUniformRowHeights(searching);
    forgetAllItems();
    forgetShownShape();
    if (!searching)
        m_matches.clear();
    m_shownMatchesBase += quintptr(m_shownMatches.size()) + 1;
    m_shownMatches.clear();
    endResetModel();
}

void LocalExplorerAdapter::setShowThumbnails(bool show) {
    if (show == m_showThumbnails)
        return;
    cancelEditing();
    m_showThumbnails = show;
    // Rows change height: the outline lays them out again.
    forgetShownShape();
    if (!m_outlineView)
        return;
    reloadKeepingState();
    const QModelIndexList rows = m_outlineView->selectionModel()->selectedRows();
    if (!rows.isEmpty())
        m_outlineView->scrollTo(rows.first());
}

// ---- items and indexes ----

quintptr LocalExplorerAdapter::idForItem(const MindMapStoreItemPtr &item) const {
    const auto found = m_idsByItem.constFind(item.get());
    if (found != m_idsByItem.cend()) {
        // The same address may belong to a newer item once the old one is gone.
        const KnownItem *known = knownItem(*found);
        if (known && known->is(item))
            return *found;
    }
    const quintptr id = nextId();
    m_idsByItem.insert(item.get(), id);
    m_knownItems.push_back(KnownItem{item, item.get(), item->isFolder()});
    return id;
}

void LocalExplorerAdapter::forgetAllItems() {
    m_firstId = nextId();
    m_knownItems.clear();
    m_idsByItem.clear();
    m_topRowIds.clear();
    m_paintedRows.clear();
    m_sweptAt = m_firstId;
    m_reloadsSinceSweep = 0;
}

MindMapStoreItemPtr LocalExplorerAdapter::itemForIndex(const QModelIndex &index) const {
    if (!index.isValid() || index.model() != this)
        return nullptr;
    if (const qsizetype row = searchRowOf(index.internalId()); row >= 0)
        return m_shownMatches[row]->infoAs<MindMapStoreItem>();
    const KnownItem *known = knownItem(index.internalId());
    return known ? known->weak.lock() : nullptr;
}

MindMapStoreItem *LocalExplorerAdapter::liveItem(const QModelIndex &index) const {
    if (!index.isValid() || index.model() != this)
        return nullptr;
    if (const qsizetype row = searchRowOf(index.internalId()); row >= 0)
        return itemOfMatch(*m_shownMatches[row]);
    const KnownItem *known = knownItem(index.internalId());
    return known && !known->weak.expired() ? known->address : nullptr;
}

MindMapStoreItem *LocalExplorerAdapter::itemOfMatch(const MindMapSearchInfo &match) {
    const auto *held = std::any_cast<std::shared_ptr<MindMapStoreItem>>(&match.info());
    return held ? held->get() : nullptr;
}

QModelIndex LocalExplorerAdapter::indexForItem(const MindMapStoreItem *item) const {
    MindMapStoreFolder *root = displayedRoot();
    if (!item || !root || item == root)
        return QModelIndex();
    if (m_isSearching) {
        const qsizetype found = m_lastFoundRow;
        if (found >= 0 && found < m_shownMatches.size() && itemOfMatch(*m_shownMatches[found]) == item)
            return createIndex(int(found), 0, searchRowId(found));
        for (qsizetype row = 0; row < m_shownMatches.size(); ++row)
            if (itemOfMatch(*m_shownMatches[row]) == item) {
                m_lastFoundRow = row;
                return createIndex(int(row), 0, searchRowId(row));
            }
        return QModelIndex();
    }
    MindMapStoreFolder *parent = item->parent();
    if (!parent)
        return QModelIndex();
    const QList<MindMapStoreItemPtr> &siblings = parent->orderedChildren();
    int row = -1;
    for (int i = 0; i < siblings.size(); ++i)
        if (siblings[i].get() == item) {
            row = i;
            break;
        }
    if (row < 0)
        return QModelIndex();
    if (parent != root) {
        // Only items inside the displayed tree have rows.
        if (!parent->isInside(root) || !indexForItem(parent).isValid())
            return QModelIndex();
    }
    return createIndex(row, 0, idForItem(siblings[row]));
}

QModelIndex LocalExplorerAdapter::indexForMatch(const MindMapSearchInfo *match) const {
    if (!m_isSearching || !match)
        return QModelIndex();
    for (qsizetype row = 0; row < m_shownMatches.size(); ++row)
        if (m_shownMatches[row].get() == match) {
            m_lastFoundRow = row;
            return createIndex(int(row), 0, searchRowId(row));
        }
    return QModelIndex();
}

QModelIndex LocalExplorerAdapter::index(int row, int column, const QModelIndex &parent) const {
    if (column != 0 || row < 0)
        return QModelIndex();
    if (m_isSearching && !parent.isValid())
        return row < m_shownMatches.size() ? createIndex(row, 0, searchRowId(row)) : QModelIndex();
    MindMapStoreFolder *folder = nullptr;
    if (parent.isValid()) {
        MindMapStoreItem *parentItem = liveItem(parent);
        if (!parentItem || !parentItem->isFolder())
            return QModelIndex();
        folder = static_cast<MindMapStoreFolder *>(parentItem);
    } else {
        folder = displayedRoot();
    }
    if (!folder || row >= folder->orderedChildren().size())
        return QModelIndex();
    const MindMapStoreItemPtr &child = folder->orderedChildren().at(row);
    if (parent.isValid())
        return createIndex(row, 0, idForItem(child));
    // A top row: its number as last given, while it still names this item.
    if (m_topRowIds.size() != size_t(folder->orderedChildren().size()))
        m_topRowIds.assign(size_t(folder->orderedChildren().size()), 0);
    quintptr &id = m_topRowIds[size_t(row)];
    const KnownItem *known = knownItem(id);
    if (!known || !known->is(child))
        id = idForItem(child);
    return createIndex(row, 0, id);
}

QModelIndex LocalExplorerAdapter::parent(const QModelIndex &child) const {
    // Search results are all top rows.
    if (m_isSearching)
        return QModelIndex();
    const MindMapStoreItem *item = liveItem(child);
    if (!item)
        return QModelIndex();
    MindMapStoreFolder *parent = item->parent();
    if (!parent || parent == displayedRoot())
        return QModelIndex();
    return indexForItem(parent);
}

int LocalExplorerAdapter::rowCount(const QModelIndex &parent) const {
    if (parent.column() > 0)
        return 0;
    if (!parent.isValid()) {
        if (m_isSearching)
            return int(m_shownMatches.size());
        MindMapStoreFolder *root = displayedRoot();
        return root ? int(root->orderedChildren().size()) : 0;
    }
    const MindMapStoreItem *item = liveItem(parent);
    if (!item || !item->isFolder())
        return 0;
    return int(static_cast<const MindMapStoreFolder *>(item)->orderedChildren().size());
}

int LocalExplorerAdapter::columnCount(const QModelIndex &) const {
    return 1;
}

bool LocalExplorerAdapter::hasChildren(const QModelIndex &parent) const {
    if (!parent.isValid())
        return rowCount(parent) > 0;
    // A folder is expandable even when empty.
    const MindMapStoreItem *item = liveItem(parent);
    return item && item->isFolder();
}

QVariant LocalExplorerAdapter::data(const QModelIndex &index, int role) const {
    MindMapStoreItem *item = liveItem(index);
    if (!item)
        return QVariant();
    switch (role) {
    case Qt::DisplayRole:
        return displayTitle(item->singleLineTitle());
    case Qt::EditRole:
        return item->title();
    case Qt::AccessibleTextRole:
        return displayTitle(item->singleLineTitle());
    case ItemGuidRole:
        return item->guid();
    case IsFolderRole:
        return item->isFolder();
    case IsGrayedRole:
        return m_displayFilesGrayed && !item->isFolder();
    case Qt::SizeHintRole:
        return QSize(-1, item->isFolder() ? FolderRowHeight
                                          : (m_showThumbnails ? ThumbnailMapRowHeight : MapRowHeight));
    case DetailsRole:
        if (item->isFolder())
            return QVariant();
        return detailsOf(item);
    default:
        return QVariant();
    }
}

bool LocalExplorerAdapter::setData(const QModelIndex &index, const QVariant &value, int role) {
    if (role != Qt::EditRole)
        return false;
    return cellEndEdit(index, value.toString());
}

Qt::ItemFlags LocalExplorerAdapter::flags(const QModelIndex &index) const {
    // Asked for every row at each layout: answered from what the number
    // keeps, without reading the item. Search results are maps.
    if (index.isValid() && index.model() == this && searchRowOf(index.internalId()) >= 0) {
        const Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
        return m_isExplorer ? flags | Qt::ItemIsEditable : flags;
    }
    const KnownItem *known =
        index.isValid() && index.model() == this ? knownItem(index.internalId()) : nullptr;
    if (!known || known->weak.expired())
        return m_isExplorer ? Qt::ItemIsDropEnabled : Qt::NoItemFlags;
    const bool folder = known->folder;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // A map row never opens: the outline then lays it out without asking
    // whether it is expanded or has rows under it.
    if (!folder)
        flags |= Qt::ItemNeverHasChildren;
    if (m_isExplorer) {
        flags |= Qt::ItemIsEditable;
        if (!m_isSearching)
            flags |= Qt::ItemIsDragEnabled;
        if (folder && !m_isSearching)
            flags |= Qt::ItemIsDropEnabled;
    }
    return flags;
}

QList<MindMapStoreItemPtr> LocalExplorerAdapter::selectedItems() const {
    QList<MindMapStoreItemPtr> items;
    if (!m_outlineView || !m_outlineView->selectionModel())
        return items;
    for (const QModelIndex &row : m_outlineView->selectionModel()->selectedRows())
        if (MindMapStoreItemPtr item = itemForIndex(row))
            items << item;
    return items;
}

void LocalExplorerAdapter::expandParentsOf(const MindMapStoreItem *item) {
    if (!m_outlineView || !item || m_isSearching)
        return;
    QList<const MindMapStoreFolder *> chain;
    for (const MindMapStoreFolder *folder = item->parent(); folder && folder != displayedRoot();
         folder = folder->parent())
        chain.prepend(folder);
    for (const MindMapStoreFolder *folder : std::as_const(chain)) {
        const QModelIndex index = indexForItem(folder);
        if (index.isValid() && !m_outlineView->isExpanded(index))
            m_outlineView->expand(index);
    }
}

bool LocalExplorerAdapter::selectItemAlone(const MindMapStoreItem *item, bool scroll) {
    if (!m_outlineView)
        return false;
    expandParentsOf(item);
    const QModelIndex index = indexForItem(item);
    if (!index.isValid())
        return false;
    ProgrammaticSelection programmatic(this);
    m_outlineView->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect |
                                                                QItemSelectionModel::Rows);
    if (scroll)
        m_outlineView->scrollTo(index);
    return true;
}

void LocalExplorerAdapter::clearSelectionQuietly() {
    if (!m_outlineView)
        return;
    ProgrammaticSelection programmatic(this);
    m_outlineView->selectionModel()->clear();
}

MindMapStoreItemPtr LocalExplorerAdapter::lookupByGuid(const QString &guid) const {
    MindMapStore *store = MindMapStore::sharedStore();
    if (!store || guid.isEmpty())
        return nullptr;
    if (MindMapInfoItemPtr map = store->mindMapByGuid(guid))
        return map;
    return store->folderByGuid(guid);
}

void LocalExplorerAdapter::reloadKeepingState() {
    if (!m_outlineView) {
        beginResetModel();
        forgetAllItems();
        forgetShownShape();
        endResetModel();
        return;
    }
    // A layout change, not a reset: the outline keeps its expanded folders,
    // selection and current row on the persistent indexes, which follow their
    // items to wherever the store put them (or become invalid with an item
    // that is gone). A reset would collapse the outline and rebuild it all.
    ++m_reloading;
    if (refreshRowsInPlace()) {
        --m_reloading;
        return;
    }
    const int scroll = m_outlineView->verticalScrollBar()->value();
    // Rows move, the one column stays: the outline's header keeps its
    // section instead of measuring it again (and relaying the outline once more).
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const QModelIndexList before = persistentIndexList();
    QList<MindMapStoreItemPtr> items;
    items.reserve(before.size());
    for (const QModelIndex &index : before)
        items << itemForIndex(index);
    if (m_isSearching)
        publishSearchRows();
    QModelIndexList after;
    after.reserve(before.size());
    for (const MindMapStoreItemPtr &item : std::as_const(items))
        after << (item ? indexForItem(item.get()) : QModelIndex());
    changePersistentIndexList(before, after);
    forgetReleasedItems();
    m_paintedRows.clear();
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
    if (!m_isSearching) {
        // Folders the outline does not show expanded (after the search
        // results, or after a reset) open again by GUID; gone ones are forgotten.
        const QList<QString> expanded = m_expandedGuids.values();
        for (const QString &guid : expanded) {
            const MindMapStoreItemPtr item = lookupByGuid(guid);
            if (!item) {
                m_expandedGuids.remove(guid);
                continue;
            }
            const QModelIndex index = indexForItem(item.get());
            if (index.isValid() && !m_outlineView->isExpanded(index))
                m_outlineView->setExpanded(index, true);
        }
    }
    m_outlineView->verticalScrollBar()->setValue(scroll);
    recordShownShape();
    --m_reloading;
}

// ---- repainting after a store change ----

quint64 LocalExplorerAdapter::rowSignature(const QString &title, const QString &details, bool grayed,
                                           qint64 picture) {
    size_t seed = qHash(title);
    seed = qHashMulti(seed, details, grayed, picture);
    return quint64(seed);
}

quint64 LocalExplorerAdapter::rowSignature(const QModelIndex &index) const {
    // What data() answers for the display, details and dimming roles.
    MindMapStoreItem *item = liveItem(index);
    if (!item)
        return 0;
    const bool folder = item->isFolder();
    return rowSignature(displayTitle(item->singleLineTitle()), folder ? QString() : detailsOf(item),
                        m_displayFilesGrayed && !folder, pictureKey(item));
}

bool LocalExplorerAdapter::rowPictureSettled(const QModelIndex &index) const {
    MindMapStoreItem *item = liveItem(index);
    if (!item)
        return false;
    return !m_showThumbnails || item->isFolder() ||
           m_thumbnailCache.contains(thumbnailKey(*static_cast<MindMapInfoItem *>(item)));
}

QString LocalExplorerAdapter::detailsOf(MindMapStoreItem *map) const {
    if (m_isSearching)
        return displayTitle(map->folderPath());
    const QDateTime date = static_cast<MindMapInfoItem *>(map)->lastModified();
    if (!date.isValid())
        return QString();
    const QLocale locale;
    return locale.toString(date.date(), QLocale::ShortFormat) + QLatin1Char(' ') +
           locale.toString(date.time(), QLocale::ShortFormat);
}

qint64 LocalExplorerAdapter::pictureKey(const MindMapStoreItemPtr &item) const {
    return pictureKey(item.get());
}

qint64 LocalExplorerAdapter::pictureKey(MindMapStoreItem *item) const {
    if (!item)
        return 0;
    if (item->isFolder())
        return static_cast<MindMapStoreFolder *>(item)->thumbnail().cacheKey();
    return m_showThumbnails ? qint64(qHash(static_cast<MindMapInfoItem *>(item)->sha1())) : 0;
}

namespace {

QList<std::weak_ptr<MindMapStoreItem>> localOutlineRowsOf(const MindMapStoreFolder *folder) {
    QList<std::weak_ptr<MindMapStoreItem>> rows;
    rows.reserve(folder->orderedChildren().size());
    for (const MindMapStoreItemPtr &child : folder->orderedChildren())
        rows << child;
    return rows;
}

bool localOutlineRowsKept(const QList<std::weak_ptr<MindMapStoreItem>> &shown,
                          const QList<MindMapStoreItemPtr> &now) {
    if (shown.size() != now.size())
        return false;
    for (qsizetype i = 0; i < now.size(); ++i)
        if (shown[i].owner_before(now[i]) || now[i].owner_before(shown[i]))
            return false;
    return true;
}

} // namespace

void LocalExplorerAdapter::recordShownFolder(const QModelIndex &index) {
    if (!m_shapeKnown)
        return;
    const MindMapStoreItemPtr item = itemForIndex(index);
    if (item && item->isFolder())
        m_shownShape.insert(index.internalId(), localOutlineRowsOf(static_cast<MindMapStoreFolder *>(item.get())));
    else
        m_shapeKnown = false;
}

void LocalExplorerAdapter::recordShownShape() {
    m_shownShape.clear();
    m_shapeKnown = m_outlineView != nullptr;
    if (!m_shapeKnown)
        return;
    m_shapeSearching = m_isSearching;
    // (The search results are kept as shown anyway, in m_shownMatches.)
    if (!m_isSearching) {
        if (const MindMapStoreFolder *root = displayedRoot())
            m_shownShape.insert(0, localOutlineRowsOf(root));
        else
            m_shapeKnown = false;
    }
    for (const QModelIndex &index : persistentIndexList())
        if (m_outlineView->isExpanded(index))
            recordShownFolder(index);
}

bool LocalExplorerAdapter::refreshRowsInPlace() {
    if (!m_shapeKnown || !m_outlineView || m_shapeSearching != m_isSearching)
        return false;
    // The search results list the same maps.
    if (m_isSearching && !searchRowsKept())
        return false;
    // Every row the outline holds on to is where it was.
    const QModelIndexList held = persistentIndexList();
    for (const QModelIndex &index : held) {
        const MindMapStoreItemPtr item = itemForIndex(index);
        if (!item || indexForItem(item.get()) != index)
            return false;
        if (m_outlineView->isExpanded(index) && !m_shownShape.contains(index.internalId()))
            return false;
    }
    // The displayed root and every folder shown open have the same rows.
    for (auto it = m_shownShape.cbegin(); it != m_shownShape.cend(); ++it) {
        const MindMapStoreFolder *folder = nullptr;
        if (it.key() == 0) {
            folder = displayedRoot();
        } else {
            const KnownItem *known = knownItem(it.key());
            const MindMapStoreItemPtr item = known ? known->weak.lock() : nullptr;
            if (!item || !item->isFolder())
                return false;
            folder = static_cast<const MindMapStoreFolder *>(item.get());
        }
        if (!folder || !localOutlineRowsKept(it.value(), folder->orderedChildren()))
            return false;
    }
    forgetReleasedItems();
    // The same maps, perhaps from records of a newer search cache.
    if (m_isSearching)
        m_shownMatches = m_matches;
    // Only visible rows whose picture would change are repainted; rows out of
    // view are painted from the store when they scroll in.
    const int bottom = m_outlineView->viewport()->height();
    for (QModelIndex index = m_outlineView->indexAt(QPoint(m_outlineView->viewport()->width() / 2, 0));
         index.isValid();
         index = m_outlineView->indexBelow(index)) {
        if (m_outlineView->visualRect(index).top() >= bottom)
            break;
        const auto painted = m_paintedRows.constFind(index.internalId());
        if (painted == m_paintedRows.cend() || *painted != rowSignature(index))
            emit dataChanged(index, index);
    }
    return true;
}

bool LocalExplorerAdapter::searchRowsKept() const {
    if (m_matches.size() != m_shownMatches.size())
        return false;
    for (qsizetype row = 0; row < m_matches.size(); ++row)
        if (m_matches[row] != m_shownMatches[row] &&
            itemOfMatch(*m_matches[row]) != itemOfMatch(*m_shownMatches[row]))
            return false;
    return true;
}

void LocalExplorerAdapter::publishSearchRows() {
    m_shownMatchesBase += quintptr(m_shownMatches.size()) + 1;
    m_shownMatches = m_matches;
}

void LocalExplorerAdapter::forgetReleasedItems() {
    // Numbers of items the store let go answer nothing already (their weak
    // reference expired); sweeping them out only frees their slots, so it is
    // done once many numbers were handed out or many reloads went by.
    if (nextId() - m_sweptAt < 512 && ++m_reloadsSinceSweep < 32)
        return;
    m_sweptAt = nextId();
    m_reloadsSinceSweep = 0;
    bool released = false;
    for (KnownItem &known : m_knownItems)
        if (known.address && known.weak.expired()) {
            known = KnownItem();
            released = true;
        }
    // The leading empty slots go; the numbers after them stay.
    const auto firstLive = std::find_if(m_knownItems.begin(), m_knownItems.end(),
                                        [](const KnownItem &known) { return known.address != nullptr; });
    m_firstId += quintptr(firstLive - m_knownItems.begin());
    m_knownItems.erase(m_knownItems.begin(), firstLive);
    if (!released)
        return;
    for (auto it = m_idsByItem.begin(); it != m_idsByItem.end();) {
        const KnownItem *known = knownItem(*it);
        it = known && known->address ? std::next(it) : m_idsByItem.erase(it);
    }
    for (auto it = m_paintedRows.begin(); it != m_paintedRows.end();) {
        const KnownItem *known = knownItem(it.key());
        it =
            (known && known->address) || searchRowOf(it.key()) >= 0 ? std::next(it) : m_paintedRows.erase(it);
    }
}

// ---- renaming ----

void LocalExplorerAdapter::cancelEditing() {
    ++m_cancelEdit;
    // The row's field closes and the outline takes the focus: its text is
    // dropped, because edits that end meanwhile are ignored.
    if (m_outlineView && m_outlineView->isEditing())
        m_outlineView->cancelInPlaceEditing();
    --m_cancelEdit;
}

void LocalExplorerAdapter::storeChangedWhileEditing() {
    if (!m_outlineView || !m_outlineView->isEditing())
        return;
    const MindMapStoreItemPtr item = m_editedItem.lock();
    // Search rows are rebuilt from new matches: their fields end.
    if (!m_isSearching && item && lookupByGuid(item->guid()) == item)
        return;
    cancelEditing();
}

bool LocalExplorerAdapter::cellEndEdit(const QModelIndex &index, const QString &text) {
    if (m_cancelEdit > 0 || m_reloading > 0 || (m_outlineView && m_outlineView->isReloadingData()))
        return false;
    const MindMapStoreItemPtr item = itemForIndex(index);
    if (!item || text == item->title())
        return false;
    const QString guid = item->guid();
    if (item->isFolder()) {
        // A folder needs a name: an empty or blank one is refused with a beep, as the folder-name
        // dialog refuses it, and the folder keeps its title.
        if (text.trimmed().isEmpty()) {
            QApplication::beep();
            return false;
        }
        item->setTitle(text);
        selectItemAlone(item.get());
    } else {
        // A title that could not be written is said, the row keeping the old one.
        QuorvixError error;
        if (!static_cast<MindMapInfoItem *>(item.get())->setCustomTitle(text, &error)) {
            showExplorerFailure(explorerText("files_rename_failed").arg(displayTitle(item->singleLineTitle())),
                                error);
            return false;
        }
    }
    emit itemRenamed(guid);
    return true;
}

// ---- commit before switching ----

bool LocalExplorerAdapter::selectionShouldChange() {
    if (!m_isExplorer || m_programmaticSelection > 0 || m_reloading > 0)
        return true;
    if (m_blockingChange)
        return false;
    EditorInterface *editor = editorInterface();
    MindMapStorage *storage = editor ? editor->currentStorage() : nullptr;
    if (!storage || !storage->isLocalMindMap())
        return true;
    if (editor->commitEditor())
        return true;
    // Every change asked for in this turn stays refused; the next user action tries again.
    m_blockingChange = true;
    QTimer::singleShot(0, this, [this] { resetChangeBlock(); });
    return false;
}

// ---- drag and drop ----

QStringList LocalExplorerAdapter::mimeTypes() const {
    return {LocalExplorerDataType};
}

QMimeData *LocalExplorerAdapter::writeItems(const QList<MindMapStoreItemPtr> &items) {
    if (!m_isExplorer || m_isSearching || items.size() != 1 || !items.first()) {
        m_dragItem.reset();
        return nullptr;
    }
    m_dragItem = items.first();
    auto *data = new QMimeData;
    data->setData(LocalExplorerDataType, items.first()->guid().toUtf8());
    m_dragData = data;
    return data;
}

QMimeData *LocalExplorerAdapter::mimeData(const QModelIndexList &indexes) const {
    QList<MindMapStoreItemPtr> items;
    QSet<quintptr> seen;
    for (const QModelIndex &index : indexes) {
        if (seen.contains(index.internalId()))
            continue;
        seen.insert(index.internalId());
        if (MindMapStoreItemPtr item = itemForIndex(index))
            items << item;
    }
    return const_cast<LocalExplorerAdapter *>(this)->writeItems(items);
}

MindMapStoreFolder *LocalExplorerAdapter::targetFolderFor(const MindMapStoreItem *proposed) const {
    if (!proposed)
        return displayedRoot();
    if (proposed->isFolder())
        return const_cast<MindMapStoreFolder *>(static_cast<const MindMapStoreFolder *>(proposed));
    return proposed->parent();
}

bool LocalExplorerAdapter::validateDrop(const QMimeData *data, const MindMapStoreItem *proposed,
                                        int childIndex) const {
    // Only the drag this outline started: nothing dragged in from elsewhere.
    if (!data || data != m_dragData || !m_isExplorer || m_isSearching)
        return false;
    const MindMapStoreItemPtr drag = m_dragItem.lock();
    MindMapStore *store = MindMapStore::sharedStore();
    if (!drag || !store)
        return false;
    const MindMapStoreItem *p = proposed ? proposed : displayedRoot();
    if (!p || p == drag.get())
        return false;
    const MindMapStoreFolder *target = targetFolderFor(proposed);
    const MindMapStoreFolder *source = drag->parent();
    if (!target)
        return false;
    if (source == target && store->sortingMode() != StoreSortingMode::Manual)
        return false;
    if (childIndex == -1 && proposed && !proposed->isFolder())
        return false;
    int index = childIndex;
    if (!proposed && childIndex == -1)
        index = displayedRoot()->childCount();
    if (source == target) {
        const int own = int(target->orderedChildren().indexOf(drag));
        return index != own && index != own + 1;
    }
    return target->isValidParentForItem(drag.get());
}

bool isMoveTargetInStore(const MindMapStoreFolder *folder) {
    const MindMapStore *store = MindMapStore::sharedStore();
    if (folder && store && store->rootFolder() && folder->isInside(store->rootFolder().get()))
        return true;
    showExplorerFailure(explorerText("explorer_selection_not_moved"),
                        QuorvixErrorWithDetails(StoreErrorMapMissing, explorerText("explorer_move_target_missing")));
    return false;
}

namespace {

// The first two titles in quotes, an ellipsis for the rest.
QString quotedTitles(const QList<MindMapStoreItemPtr> &items) {
    QStringList titles;
    for (const MindMapStoreItemPtr &item : items) {
        if (!item)
            continue;
        if (titles.size() == 2) {
            titles << explorerText("update_checker_new_features_ellipsis");
            break;
        }
        titles << QStringLiteral("“%1”").arg(displayTitle(item->singleLineTitle()));
    }
    return titles.join(QStringLiteral(", "));
}

} // namespace

bool keepStoreTreeChange(MindMapStore::KeptTreeChange &change, const QList<MindMapStoreItemPtr> &items,
                         const MindMapStoreFolder *folder) {
    QuorvixError error;
    if (change.commit(&error))
        return true;
    // Said by the items' titles and the system's reason, never by the store's own index file.
    error.description.clear();
    showExplorerFailure(
        explorerFormat("explorer_items_not_moved_fmt",
                       {quotedTitles(items), folder ? displayTitle(folder->singleLineTitle()) : QString()}),
        error);
    return false;
}

void showItemsNotDeleted(const QList<MindMapStoreItemPtr> &items, const QString &reason) {
    QuorvixError error;
    error.failureReason = reason;
    showExplorerFailure(explorerFormat("explorer_items_not_deleted_fmt", {quotedTitles(items)}), error);
}

bool LocalExplorerAdapter::acceptDrop(const QMimeData *data, const MindMapStoreItem *proposed,
                                      int childIndex) {
    if (!validateDrop(data, proposed, childIndex))
        return false;
    const MindMapStoreItemPtr drag = m_dragItem.lock();
    MindMapStoreFolder *target = targetFolderFor(proposed);
    if (!isMoveTargetInStore(target)) {
        m_dragItem.reset();
        return false;
    }
    // Hold the target while the store changes under the outline.
    const MindMapStoreItemPtr keepTarget = target->shared_from_this();
    const int index = (!proposed && childIndex == -1) ? displayedRoot()->childCount() : childIndex;
    {
        MindMapStore::KeptTreeChange change(MindMapStore::sharedStore());
        drag->moveToParent(target, index);
        if (!keepStoreTreeChange(change, {drag}, target)) {
            m_dragItem.reset();
            return false;
        }
    }
    if (m_outlineView) {
        const QModelIndex targetIndex = indexForItem(target);
        if (targetIndex.isValid())
            m_outlineView->expand(targetIndex);
    }
    m_dragItem.reset();
    return true;
}

bool LocalExplorerAdapter::moveDropTarget(Qt::DropAction action, const QModelIndex &parent,
                                          MindMapStoreItemPtr *target) const {
    if (action != Qt::MoveAction)
        return false;
    return !parent.isValid() || (*target = itemForIndex(parent));
}

bool LocalExplorerAdapter::canDropMimeData(const QMimeData *data, Qt::DropAction action, int row, int,
                                           const QModelIndex &parent) const {
    MindMapStoreItemPtr proposed;
    return moveDropTarget(action, parent, &proposed) && validateDrop(data, proposed.get(), row);
}

bool LocalExplorerAdapter::dropMimeData(const QMimeData *data, Qt::DropAction action, int row, int,
                                        const QModelIndex &parent) {
    MindMapStoreItemPtr proposed;
    return moveDropTarget(action, parent, &proposed) && acceptDrop(data, proposed.get(), row);
}

// ---- thumbnails ----

QString LocalExplorerAdapter::thumbnailKey(const MindMapInfoItem &map) const {
    return map.guid() + QLatin1Char('/') + map.sha1();
}

QImage LocalExplorerAdapter::thumbnailFor(const MindMapStoreItemPtr &item) const {
    if (!item || item->isFolder())
        return item ? item->thumbnail() : QImage();
    auto *map = static_cast<MindMapInfoItem *>(item.get());
    const QString key = thumbnailKey(*map);
    const auto found = m_thumbnailCache.constFind(key);
    if (found != m_thumbnailCache.cend())
        return *found;
    ++m_thumbnailsRead;
    // A map an editor shows is drawn from memory; a large one comes later (the empty
    // picture until then), and its row is repainted then.
    const std::weak_ptr<MindMapStoreItem> weak = item;
    auto *self = const_cast<LocalExplorerAdapter *>(this);
    const QImage image = map->thumbnail(self, [this, key, weak](const QImage &drawn) {
        m_thumbnailCache.insert(key, drawn);
        const MindMapStoreItemPtr shown = weak.lock();
        const QModelIndex index = shown ? indexForItem(shown.get()) : QModelIndex();
        if (index.isValid() && m_outlineView)
            m_outlineView->update(index);
    });
    m_thumbnailCache.insert(key, image);
    return image;
}

void LocalExplorerAdapter::requestThumbnail(const MindMapStoreItemPtr &item) {
    if (!item || item->isFolder() || !m_showThumbnails)
        return;
    m_requestedThumbnails.request(item);
}

void LocalExplorerAdapter::readRequestedThumbnails() {
    m_requestedThumbnails.runAll();
}

void LocalExplorerAdapter::readRequestedThumbnail(const MindMapStoreItemPtr &item) {
    // A row scrolled away or an item the store let go since its paint reads nothing.
    const QModelIndex index = indexForItem(item.get());
    if (!m_showThumbnails || !index.isValid())
        return;
    if (m_thumbnailCache.contains(thumbnailKey(*static_cast<MindMapInfoItem *>(item.get()))))
        return;
    thumbnailFor(item);
    if (m_outlineView)
        m_outlineView->update(index);
}

// ---- the rows' cells ----

bool LocalExplorerAdapter::fileListCell(const QModelIndex &index, qreal, FileListCell *cell) {
    const MindMapStoreItemPtr item = itemForIndex(index);
    if (!item)
        return false;
    cell->folder = item->isFolder();
    cell->name = displayTitle(item->singleLineTitle());
    cell->nameElision = Qt::ElideRight;
    cell->grayed = m_displayFilesGrayed && !cell->folder;
    if (cell->grayed)
        cell->pictureOpacity = 0.45;
    if (!cell->folder)
        cell->details = data(index, DetailsRole).toString();
    // The row is painted with what it shows now: a store change that leaves
    // this alone does not repaint it.
    notePaintedRow(index, rowSignature(cell->name, cell->details, cell->grayed, pictureKey(item)));
    if (cell->folder) {
        cell->picture = item->thumbnail();
        return true;
    }
    // Only rows being painted read their thumbnail, after the paint; until
    // then, and for a map without one, the row shows its picture.
    if (m_showThumbnails) {
        const auto found = m_thumbnailCache.constFind(thumbnailKey(*static_cast<MindMapInfoItem *>(item.get())));
        if (found != m_thumbnailCache.cend())
            cell->picture = *found;
        else
            requestThumbnail(item);
    }
    cell->thumbnail = !cell->picture.isNull();
    if (!cell->thumbnail)
        cell->picture = item->defaultThumbnail();
    return true;
}

QLineEdit *LocalExplorerAdapter::createCellNameEditor(QWidget *parent, const QModelIndex &index) {
    m_editedItem = itemForIndex(index);
    auto *editor = new QLineEdit(parent);
    editor->setObjectName(QStringLiteral("explorerTitleEditor"));
    editor->setFrame(true);
    return editor;
}

void LocalExplorerAdapter::setCellNameEditorText(QLineEdit *editor, const QModelIndex &index) {
    editor->setText(data(index, Qt::EditRole).toString());
}

} // namespace quorvix
