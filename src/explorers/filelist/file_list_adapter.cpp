/*
 * Holds the rows of a flat file list and serves them to a CloudTableView as its model, rename
 * handler, drag source and drop target. Rows arrive through assignItems, which prefers refreshing
 * or reordering the shown rows to a reset, so that selection and thumbnails survive where they
 * can. Painting a cell queues its missing thumbnail; the queued fetch later repaints or shrinks
 * the row. Renames and moves are handed to the delegate. Changes that move or replace rows cancel
 * open name editors first, and m_dragValid ties a drop to a drag made from the rows last assigned.
 */
#include "explorers/filelist/file_list_adapter.h"

#include <QDir>
#include <QHash>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QLocale>
#include <QMimeData>
#include <QPainter>
#include <QRegularExpression>
#include <QScrollBar>
#include <QVBoxLayout>

#include <bit>

#include "explorers/base/explorer_texts.h"
#include "explorers/filelist/cloud_table_view.h"
#include "explorers/filelist/file_list_cell_view.h"
#include "explorers/filelist/file_name_validator.h"
#include "window/kit/toolbar_background.h"
#include "window/kit/toolbar_panel.h"
#include "platform/resource_images.h"
#include "platform/string_table.h"

namespace quorvix {

namespace {

constexpr QChar LeftToRightMark(0x200E);

// Reload bracket: the table counts itself as reloading meanwhile.
class TableReload {
public:
    // The constructor and destructor pair the count, so it is restored on every way out of the
    // scope. The QPointer covers a table destroyed while the model resets.
    explicit TableReload(CloudTableView *table) : m_table(table) {
        if (m_table)
            m_table->beginReloadingData();
    }
    ~TableReload() {
        if (m_table)
            m_table->endReloadingData();
    }

private:
    QPointer<CloudTableView> m_table;
};

bool isDirectionControl(char16_t c) {
    // Embeddings and overrides, isolates, the left-to-right and right-to-left marks, and the
    // Arabic letter mark. The isolates matter most to displayFileName: a stray closing one in a
    // name would end the isolate put around it.
    return (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069) || c == 0x200E || c == 0x200F ||
           c == 0x061C;
}

} // namespace

FileListAdapter::FileListAdapter(FileListAdapterDelegate *delegate, QObject *parent)
    : FileListCellModel(parent), m_delegate(delegate) {
    m_fileNameFormatter.setSuppressExtension(true);
    m_sizeText = explorerText("node_style_dialog_font_size_label").toLower();
}

FileListAdapter::~FileListAdapter() {
    // The table may outlive the adapter, so it is detached here, but only if it still shows this
    // model.
    if (m_tableView && m_tableView->model() == this)
        m_tableView->setModel(nullptr);
}

void FileListAdapter::setTableView(CloudTableView *table) {
    if (table == m_tableView)
        return;
    // The old table lets go of the model and the cell view only where it still uses them, so a
    // model or delegate set by someone else stays. The cell view belongs to the adapter and is
    // reused for the next table.
    if (m_tableView) {
        if (m_tableView->model() == this)
            m_tableView->setModel(nullptr);
        if (m_tableView->itemDelegate() == m_cellView)
            m_tableView->setItemDelegate(nullptr);
    }
    m_tableView = table;
    if (!table)
        return;
    if (!m_cellView)
        m_cellView = new FileListCellView(this, this);
    table->setModel(this);
    table->setItemDelegate(m_cellView);
    table->setUniformItemSizes(false);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
    // A format set before there was a table was only stored, so it is applied again now to switch
    // the table's drags on or off.
    setDragDataFormat(m_dragDataFormat);
}

void FileListAdapter::setDragDataFormat(const QString &format) {
    m_dragDataFormat = format;
    if (!m_tableView)
        return;
    // An empty format turns off dragging, dropping and the indicator together. Overwrite mode
    // stays on, as drops are meant to land on a folder's row and not between rows.
    const bool drags = !format.isEmpty();
    m_tableView->setDragEnabled(drags);
    m_tableView->setAcceptDrops(drags);
    m_tableView->viewport()->setAcceptDrops(drags);
    m_tableView->setDropIndicatorShown(drags);
    m_tableView->setDragDropOverwriteMode(true);
    m_tableView->setDragDropMode(drags ? QAbstractItemView::DragDrop : QAbstractItemView::NoDragDrop);
    m_tableView->setDefaultDropAction(Qt::MoveAction);
}

void FileListAdapter::setDisplayFilesGrayed(bool grayed) {
    if (grayed == m_displayFilesGrayed)
        return;
    m_displayFilesGrayed = grayed;
    if (!m_items.isEmpty())
        emit dataChanged(index(0), index(int(m_items.size()) - 1));
}

bool FileListAdapter::sourcePathIsEqualToPath(const QString &source, const QString &path) const {
    return QString::compare(source, path, m_caseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive) == 0;
}

void FileListAdapter::cancelEditing() {
    // While the count is above zero cellEndEdit refuses every text, so a commit caused by closing
    // the editor cannot rename the file. A count, unlike a flag, also survives nested calls.
    ++m_cancelEdit;
    if (m_tableView)
        m_tableView->cancelInPlaceEditing();
    --m_cancelEdit;
}

// ---- rows ----

FileListAdapter::Assignment FileListAdapter::assignItems(const FileListItems &items, bool searching) {
    // A drag that began on the earlier rows may no longer be dropped, even if the new rows turn
    // out to be the same.
    m_dragValid = false;
    FileListItems incoming;
    incoming.reserve(items.size());
    for (const FileListItemPtr &item : items)
        if (item)
            incoming.append(item);
    // The outdated mark works once: this assignment takes no thumbnails from the shown rows, the
    // next one may again.
    const bool takeThumbnails = !m_thumbnailsOutdated;
    m_thumbnailsOutdated = false;
    // Three ways from the gentlest to the harshest: the same rows in the same order are refreshed,
    // the same rows in another order are moved, and anything else resets the model. The first two
    // need equal counts and an unchanged search state, since a search shows other details and
    // allows no drags.
    if (searching == m_isSearching && !m_items.isEmpty() && incoming.size() == m_items.size()) {
        if (refreshRowsInPlace(incoming, takeThumbnails))
            return Assignment::Refreshed;
        if (reorderRows(incoming, takeThumbnails))
            return Assignment::Reordered;
    }
    // Must run before the reset, while m_items still holds the rows with the pictures.
    if (takeThumbnails)
        takeOverThumbnails(incoming);
    cancelEditing();
    // Keeps the table marked as reloading until the method returns, so cellEndEdit also refuses a
    // text committed while the reset tears down editors.
    TableReload reload(m_tableView);
    beginResetModel();
    m_items = std::move(incoming);
    m_isSearching = searching;
    endResetModel();
    return Assignment::Replaced;
}

namespace {

// A thumbnail stays good while its file is unchanged: same type, a known and
// equal date, the same size. Only an item that has none takes one over.
void takeOverFileListThumbnail(FileListItem &to, const FileListItem &from) {
    if (!to.thumbnail().isNull() || to.thumbnailUnavailable())
        return;
    if (from.thumbnail().isNull() && !from.thumbnailUnavailable())
        return;
    if (to.type() != from.type() || !to.modified().isValid() || to.modified() != from.modified() ||
        to.size() != from.size())
        return;
    // The missing mark travels with the picture, so a file known to have no thumbnail is not asked
    // for again after each listing.
    to.setThumbnail(from.thumbnail());
    to.setThumbnailUnavailable(from.thumbnailUnavailable());
}

} // namespace

QString FileListAdapter::rowKey(const FileListItem &item) const {
    // Hash key that follows the same case setting as sourcePathIsEqualToPath; with case ignored,
    // "/A/x" and "/a/X" share one key.
    return m_caseSensitive ? item.path() : item.path().toCaseFolded();
}

bool FileListAdapter::refreshRowsInPlace(const FileListItems &incoming, bool takeThumbnails) {
    // Both lists have the same length here, as assignItems checked. The first pass only compares,
    // so a mismatch at the last row returns with nothing changed and reorderRows can still try.
    const qsizetype count = m_items.size();
    for (qsizetype row = 0; row < count; ++row) {
        const FileListItem &shown = *m_items.at(row);
        const FileListItem &listed = *incoming.at(row);
        if (shown.type() != listed.type() || !sourcePathIsEqualToPath(shown.path(), listed.path()))
            return false;
    }
    // The same rows: the new items (their names, dates, flags may be newer)
    // take the rows' places. Only rows that look different are announced (an
    // open name editor on an unchanged row keeps its text), and the rows are
    // laid out again only when a height changed.
    bool heightsChanged = false;
    QList<std::pair<int, int>> changedRanges;
    for (qsizetype row = 0; row < count; ++row) {
        FileListItem &listed = *incoming.at(row);
        const FileListItem &shown = *m_items.at(row);
        // The thumbnail is taken over before the heights are compared. Otherwise a row marked as
        // having none would seem to grow back to thumbnail height and force a new layout.
        if (takeThumbnails)
            takeOverFileListThumbnail(listed, shown);
        heightsChanged = heightsChanged || rowHeight(listed) != rowHeight(shown);
        const bool looksSame = listed.fileName() == shown.fileName() && listed.modified() == shown.modified() &&
                               listed.size() == shown.size() &&
                               listed.offlineAvailable() == shown.offlineAvailable() &&
                               listed.thumbnail().cacheKey() == shown.thumbnail().cacheKey() &&
                               listed.path() == shown.path();
        if (looksSame)
            continue;
        // Neighbouring changed rows are joined into one range: changes in rows 2, 3 and 5 give {2,
        // 3} and {5, 5}, hence two signals instead of three.
        if (!changedRanges.isEmpty() && changedRanges.last().second == row - 1)
            changedRanges.last().second = int(row);
        else
            changedRanges.append({int(row), int(row)});
    }
    // The new items are in place before the signals go out, because the view reads the rows again
    // in answer to them.
    m_items = incoming;
    for (const auto &[first, last] : std::as_const(changedRanges))
        emit dataChanged(index(first), index(last));
    if (heightsChanged && m_tableView)
        m_tableView->relayoutRows();
    return true;
}

bool FileListAdapter::reorderRows(const FileListItems &incoming, bool takeThumbnails) {
    const qsizetype count = m_items.size();
    QHash<QString, int> shownRows;
    shownRows.reserve(count);
    for (qsizetype row = 0; row < count; ++row)
        shownRows.insert(rowKey(*m_items.at(row)), int(row));
    if (shownRows.size() != count)
        return false; // two rows with one id: no telling which is which
    // Maps each shown row to its new row. With A, B, C shown and C, A, B listed it becomes 1, 2,
    // 0.
    QList<int> newRowOfShown(count, -1);
    for (qsizetype row = 0; row < count; ++row) {
        const auto found = shownRows.constFind(rowKey(*incoming.at(row)));
        // Fails on a row that was not shown, on a second listed row with the same key, and on a
        // changed type. As the counts are equal, passing for every row means the two lists match
        // one to one.
        if (found == shownRows.cend() || newRowOfShown.at(*found) >= 0 ||
            m_items.at(*found)->type() != incoming.at(row)->type())
            return false;
        newRowOfShown[*found] = int(row);
    }
    cancelEditing();
    // All checks are done by now; once this signal is sent the change has to be completed with
    // layoutChanged.
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    if (takeThumbnails)
        for (qsizetype row = 0; row < count; ++row)
            takeOverFileListThumbnail(*incoming.at(newRowOfShown.at(row)), *m_items.at(row));
    const QModelIndexList before = persistentIndexList();
    QModelIndexList after;
    after.reserve(before.size());
    for (const QModelIndex &old : before)
        after << (old.row() >= 0 && old.row() < count ? index(newRowOfShown.at(old.row()), old.column())
                                                      : QModelIndex());
    // Selection, current row and other persistent indexes move to their item's new row. The new
    // indexes could be made before m_items changes because the row count stays the same.
    changePersistentIndexList(before, after);
    m_items = incoming;
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
    return true;
}

void FileListAdapter::takeOverThumbnails(const FileListItems &incoming) {
    if (m_items.isEmpty() || incoming.isEmpty())
        return;
    // The map holds plain pointers into m_items, which is good only because the caller replaces
    // the list after this returns. Rows with neither a picture nor a missing mark are left out, so
    // the second loop is often skipped.
    QHash<QString, const FileListItem *> withThumbnail;
    for (const FileListItemPtr &item : std::as_const(m_items))
        if (!item->thumbnail().isNull() || item->thumbnailUnavailable())
            withThumbnail.insert(rowKey(*item), item.get());
    if (withThumbnail.isEmpty())
        return;
    for (const FileListItemPtr &item : incoming)
        if (const FileListItem *shown = withThumbnail.value(rowKey(*item)))
            takeOverFileListThumbnail(*item, *shown);
}

void FileListAdapter::sortItems(bool sortOnDate) {
    if (m_items.size() < 2)
        return;
    cancelEditing();
    // The current row stays where it stands on screen.
    QPersistentModelIndex anchor;
    // The anchor's top is measured before the rows move and compared at the end. A row that stood
    // at 40 and lands at 140 scrolls the bar by 100, within the bar's range.
    int anchorTop = 0;
    if (m_tableView && m_tableView->selectionModel()) {
        anchor = m_tableView->selectionModel()->currentIndex();
        if (anchor.isValid())
            anchorTop = m_tableView->visualRect(anchor).top();
    }
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // The persistent indexes (selection, current row, editors) follow their items.
    const QModelIndexList before = persistentIndexList();
    // The rows behind the persistent indexes are remembered by item, since after sorting the old
    // row numbers point at other files.
    QList<const FileListItem *> itemsBefore;
    itemsBefore.reserve(before.size());
    // Holds just the items some persistent index points to, at first with -1. The loop after the
    // sort fills in their rows, which costs one pass however many indexes there are.
    QHash<const FileListItem *, int> newRows;
    for (const QModelIndex &old : before) {
        const FileListItem *item = old.row() >= 0 && old.row() < m_items.size() ? m_items.at(old.row()).get() : nullptr;
        itemsBefore << item;
        if (item)
            newRows.insert(item, -1);
    }
    sortFileListItems(m_items, sortOnDate);
    if (!newRows.isEmpty())
        for (int row = 0; row < m_items.size(); ++row) {
            const auto found = newRows.find(m_items.at(row).get());
            if (found != newRows.end())
                *found = row;
        }
    QModelIndexList after;
    after.reserve(before.size());
    for (qsizetype i = 0; i < before.size(); ++i) {
        const int row = itemsBefore.at(i) ? newRows.value(itemsBefore.at(i), -1) : -1;
        after << (row >= 0 ? index(row, before.at(i).column()) : QModelIndex());
    }
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
    // The anchor is persistent, so by now it names the item's new row and visualRect gives its new
    // place.
    if (anchor.isValid() && m_tableView) {
        QScrollBar *bar = m_tableView->verticalScrollBar();
        bar->setValue(bar->value() + m_tableView->visualRect(anchor).top() - anchorTop);
    }
}

void FileListAdapter::removeAllObjects() {
    // Emptying the list also ends the permission to drop; the search state is left as it was.
    m_dragValid = false;
    cancelEditing();
    TableReload reload(m_tableView);
    beginResetModel();
    m_items.clear();
    endResetModel();
}

FileListItemPtr FileListAdapter::itemForIndex(const QModelIndex &index) const {
    // Indexes of another model are refused, as their row numbers mean nothing here. A row past the
    // end gives null as well, because value() returns an empty pointer.
    if (!index.isValid() || index.model() != this)
        return nullptr;
    return m_items.value(index.row());
}

QModelIndex FileListAdapter::indexForItem(const FileListItem *item) const {
    // Compares the pointers, not the paths: an item replaced by a newer listing of the same file
    // is no longer found.
    for (int row = 0; row < m_items.size(); ++row)
        if (m_items.at(row).get() == item)
            return index(row);
    return QModelIndex();
}

// ---- pictures and texts ----

QString FileListAdapter::typeImageNameForFileType(FileListItemType type) {
    switch (type) {
    case FileListItemType::Folder:
        return QStringLiteral("folder_blue_16");
    case FileListItemType::MindMap:
        return QStringLiteral("qv-icon-16x16");
    case FileListItemType::Opml:
        return QStringLiteral("opml");
    case FileListItemType::FreeMind:
        return QStringLiteral("freemind");
    case FileListItemType::Image:
        return QStringLiteral("gallery-color-16");
    case FileListItemType::Pdf:
        return QStringLiteral("pdf_icon_16");
    default:
        return QStringLiteral("page_white");
    }
}

QImage FileListAdapter::typeImageForItem(const FileListItem &item, qreal devicePixelRatio) {
    // The picture is asked for in device pixels and then told its ratio, so it is drawn at
    // IconSize and stays sharp. At a ratio of 2 it has twice the pixels each way; ratios below 1
    // count as 1.
    const int pixels = qRound(FileListCellView::IconSize * std::max<qreal>(1.0, devicePixelRatio));
    QImage image = ResourceImages::imageNamed(typeImageNameForFileType(item.type()), QSize(pixels, pixels));
    // An unavailable type picture falls back to the plain page icon.
    if (image.isNull())
        image = ResourceImages::imageNamed(QStringLiteral("page_white"), QSize(pixels, pixels));
    image.setDevicePixelRatio(std::max<qreal>(1.0, devicePixelRatio));
    return image;
}

QImage FileListAdapter::dimmedTypeImageForItem(const FileListItem &item, qreal devicePixelRatio) {
    static QHash<QString, QImage> cache; // main thread only
    // The ratio is part of the key, so a list moved to a screen with another scale gets its own
    // picture.
    const QString key = typeImageNameForFileType(item.type()) + QLatin1Char('@') + QString::number(devicePixelRatio);
    const auto found = cache.constFind(key);
    if (found != cache.cend())
        return *found;
    const QImage source = typeImageForItem(item, devicePixelRatio);
    QImage dimmed(source.size(), QImage::Format_ARGB32_Premultiplied);
    dimmed.fill(Qt::transparent);
    {
        // The inner scope ends the painter before the image is copied into the cache. The source
        // is still drawn pixel for pixel, as the target gets its ratio only afterwards.
        QPainter painter(&dimmed);
        painter.setOpacity(0.4);
        painter.drawImage(QPoint(0, 0), source);
    }
    dimmed.setDevicePixelRatio(source.devicePixelRatio());
    cache.insert(key, dimmed);
    return dimmed;
}

QString FileListAdapter::humanReadableByteCount(qint64 count) {
    // Negative counts take this way too, so the bit arithmetic below sees at least 1024.
    if (count < 1024)
        return LeftToRightMark + QStringLiteral("%1 bytes").arg(count);
    // The power of 1024 below the count, from its highest bit (exact where a
    // logarithm would round 2^60 down).
    const int exponent = (63 - std::countl_zero(quint64(count))) / 10;
    // For 1536 the highest bit is 10, the exponent 1 and the text "1.5 kB". The largest qint64 has
    // bit 62 as its highest, giving exponent 6 and "E", so the index stays inside the string.
    const char unit = "kMGTPE"[exponent - 1];
    const double value = double(count) / double(quint64(1) << (10 * exponent));
    return LeftToRightMark + QString::asprintf("%.1f %cB", value, unit);
}

QString FileListAdapter::displayFileName(const QString &name) {
    QString shown;
    shown.reserve(name.size() + 2);
    shown += QChar(0x2068); // first-strong isolate
    // One character goes out for each that comes in, so the text is exactly two longer than the
    // name. Direction controls become a visible replacement character instead of vanishing; line
    // breaks and other control characters become spaces, keeping the name on one line.
    for (const QChar c : name) {
        if (isDirectionControl(c.unicode()))
            shown += QChar(0xFFFD);
        else if (c.category() == QChar::Other_Control || c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
            shown += QLatin1Char(' ');
        else
            shown += c;
    }
    shown += QChar(0x2069); // pop directional isolate
    return shown;
}

QString FileListAdapter::detailsText(const FileListItem &item) const {
    if (item.isDirectory())
        return QString();
    if (m_isSearching) {
        // Search results show where the file lies: "/a/b.txt" gives "/a", while "/b.txt", with its
        // slash at 0, and a path without any slash both give "/".
        const qsizetype slash = item.path().lastIndexOf(QLatin1Char('/'));
        return displayFileName(slash > 0 ? item.path().left(slash) : QStringLiteral("/"));
    }
    if (!item.modified().isValid())
        return QString(); // a file that could not be read: no date, no size
    // The whole line fits a thumbnail row of the sidebar at its default width: the date in the
    // locale's short form to the minute, then the size, whose unit says what it is.
    static const QRegularExpression seconds(QStringLiteral("(m+)[^hHmsaApP']{0,2}s+"));
    const QLocale locale;
    // Removes the seconds with the separator before them, keeping the minutes: "HH:mm:ss" becomes
    // "HH:mm". A format without seconds does not match and stays as it is.
    const QString format = locale.dateTimeFormat(QLocale::ShortFormat).replace(seconds, QStringLiteral("\\1"));
    return QStringLiteral("%1 · %2").arg(locale.toString(item.modified().toLocalTime(), format),
                                         humanReadableByteCount(qint64(item.size())));
}

// ---- thumbnails ----

int FileListAdapter::rowHeight(const FileListItem &item) const {
    // A file still waiting for its thumbnail already has the tall row, so a picture that arrives
    // moves nothing. Only the missing mark brings the row down to the normal height.
    if (item.isDirectory())
        return FolderRowHeight;
    if (m_showThumbnails && !item.thumbnailUnavailable())
        return ThumbnailRowHeight;
    return FileRowHeight;
}

void FileListAdapter::fetchThumbnail(const FileListItemPtr &item) {
    if (!m_showThumbnails || !item || item->isDirectory() || !m_delegate)
        return;
    // Asks the delegate at most once per item until the picture or the mark is cleared.
    if (!item->thumbnail().isNull() || item->thumbnailUnavailable())
        return;
    ++m_thumbnailFetches;
    m_delegate->fetchThumbnail(item);
    // An item left without a picture when the delegate returns is marked as having none. Without
    // the mark, each repaint would queue the same request again.
    if (item->thumbnail().isNull() && !item->thumbnailUnavailable())
        item->setThumbnailUnavailable(true);
    if (item->thumbnailUnavailable() && m_tableView)
        m_tableView->relayoutRows(); // the row shrinks
}

void FileListAdapter::requestThumbnail(const FileListItemPtr &item) {
    if (!m_showThumbnails || !item || item->isDirectory() || !m_delegate)
        return;
    if (!item->thumbnail().isNull() || item->thumbnailUnavailable())
        return;
    // Only queued here, since this is reached from painting and a fetch may lay the rows out
    // again.
    m_requestedThumbnails.request(item);
}

void FileListAdapter::fetchRequestedThumbnails() {
    m_requestedThumbnails.runAll();
}

bool FileListAdapter::fetchRequestedThumbnail(const FileListItemPtr &item) {
    // The item may have left the list between request and fetch; then the delegate is not
    // bothered. False means that nothing was done.
    if (!indexForItem(item.get()).isValid())
        return false;
    // Noted before the fetch, so that the row is repainted only if the picture came from this very
    // call.
    const bool wanted = item->thumbnail().isNull() && !item->thumbnailUnavailable();
    fetchThumbnail(item);
    // A missing thumbnail relaid the rows out (the row shrank); a found one repaints its row.
    if (wanted && !item->thumbnail().isNull() && m_tableView)
        m_tableView->update(indexForItem(item.get()));
    return true;
}

void FileListAdapter::relayoutKeepingSelection() {
    if (!m_tableView)
        return;
    // A layout change keeps the selection (persistent indexes) and lays the rows out again.
    emit layoutAboutToBeChanged();
    emit layoutChanged();
    // New heights can push the selected row out of sight, so it is scrolled back in. The indexes
    // are sorted because a selection lists them in no fixed order.
    if (QItemSelectionModel *selection = m_tableView->selectionModel()) {
        QModelIndexList rows = selection->selectedIndexes();
        std::sort(rows.begin(), rows.end());
        if (!rows.isEmpty())
            m_tableView->scrollTo(rows.first());
    }
}

void FileListAdapter::setShowThumbnails(bool show) {
    if (show == m_showThumbnails)
        return;
    // Editors are closed before the heights change, as the rows under them are about to move.
    cancelEditing();
    m_showThumbnails = show;
    relayoutKeepingSelection();
}

void FileListAdapter::invalidateThumbnails() {
    if (!m_showThumbnails || !m_tableView)
        return;
    cancelEditing();
    // Map rows alone lose their pictures, and the missing mark goes too, or fetchThumbnail would
    // keep refusing them. The repaint at the end makes the visible rows request theirs anew.
    for (const FileListItemPtr &item : std::as_const(m_items))
        if (item->isQvrxMindMap()) {
            item->setThumbnail(QImage());
            item->setThumbnailUnavailable(false);
        }
    relayoutKeepingSelection();
    m_tableView->viewport()->update();
}

// ---- renaming ----

bool FileListAdapter::allowInplaceEditing() const {
    if (m_readOnly)
        return false;
    // Without a delegate editing is allowed as far as this check goes, but cellEndEdit then drops
    // the text.
    return !m_delegate || m_delegate->allowInplaceEditing();
}

QString FileListAdapter::editingText(const FileListItem &item) const {
    // Files and folders use separate formatters; the file one was set in the constructor to leave
    // out the extension, which cellEndEdit puts back.
    return item.isDirectory() ? m_directoryFormatter.editingStringForObjectValue(item.fileName())
                              : m_fileNameFormatter.editingStringForObjectValue(item.fileName());
}

bool FileListAdapter::cellEndEdit(const QModelIndex &index, const QString &text) {
    // A text that arrives because an editor is being cancelled or the rows are being reset is not
    // the user's answer, and its index may soon name another row.
    if (m_cancelEdit > 0 || (m_tableView && m_tableView->isReloadingData()))
        return false;
    const FileListItemPtr item = itemForIndex(index);
    if (!item || !m_delegate)
        return false;
    QString newName = FileNameFormatter::normalizeString(text);
    if (newName.isEmpty())
        return false;
    // The old extension is added to what was typed, so renaming a file here cannot change its
    // kind. A folder takes the text as it is.
    if (!item->isDirectory())
        newName += FileNameFormatter::extensionOf(item->fileName());
    // Compared after the extension is back, so leaving an editor with the text unchanged starts no
    // rename. The comparison is exact: a change of case alone does go to the delegate.
    if (newName == item->fileName())
        return false;
    // The row itself is not touched here; the delegate decides what becomes of the name.
    m_delegate->renameFileItem(item, newName);
    return true;
}

// ---- drags within the table ----

int FileListAdapter::dropRow(int row, const QModelIndex &parent) const {
    // A drop on a row, or between rows: the proposed row.
    if (parent.isValid())
        return parent.row();
    // Without a parent the drop lies between rows or on empty space. Its row can then be -1 or one
    // past the end, which validateDrop refuses.
    return row;
}

bool FileListAdapter::validateDrop(const QMimeData *data, int row) const {
    // m_dragValid is set when mimeData packs a row and cleared when rows are assigned or removed,
    // so data from an earlier state of the list is turned down.
    if (!m_dragValid || !data || m_dragDataFormat.isEmpty() || row < 0 || row >= m_items.size())
        return false;
    if (!data->hasFormat(m_dragDataFormat))
        return false;
    const QString source = QString::fromUtf8(data->data(m_dragDataFormat));
    const FileListItemPtr &target = m_items.at(row);
    // The target must be a folder, and not the dragged folder itself.
    return !source.isEmpty() && target->isDirectory() && !sourcePathIsEqualToPath(source, target->path());
}

bool FileListAdapter::acceptDrop(const QMimeData *data, int row) {
    // Checks once more at the drop, because the rows may have changed since the last move of the
    // mouse.
    if (!validateDrop(data, row) || !m_delegate)
        return false;
    const QString source = QString::fromUtf8(data->data(m_dragDataFormat));
    // The drag carries just a path, so the item is looked up among the present rows under the
    // list's case rule. If it is gone, nothing is moved and the drop fails.
    for (const FileListItemPtr &item : std::as_const(m_items))
        if (sourcePathIsEqualToPath(source, item->path())) {
            const FileListItemPtr folder = m_items.at(row);
            return m_delegate->moveSourceItem(item, folder);
        }
    return false;
}

// ---- QAbstractListModel ----

int FileListAdapter::rowCount(const QModelIndex &parent) const {
    // Rows have no children; answering zero for a valid parent keeps the model a flat list.
    return parent.isValid() ? 0 : int(m_items.size());
}

QVariant FileListAdapter::data(const QModelIndex &index, int role) const {
    const FileListItemPtr item = itemForIndex(index);
    if (!item)
        return QVariant();
    switch (role) {
    case Qt::DisplayRole:
        // The raw name, unlike the tooltip, which has control characters replaced; code that shows
        // this role has to clean the text itself.
        return item->fileName();
    case Qt::EditRole:
        return editingText(*item);
    case Qt::ToolTipRole:
        return displayFileName(item->fileName());
    case Qt::SizeHintRole:
        return QSize(-1, rowHeight(*item));
    case ItemRole:
        return QVariant::fromValue(item);
    case DetailsRole:
        return detailsText(*item);
    case IsFolderRole:
        return item->isDirectory();
    case IsGrayedRole:
        return m_displayFilesGrayed && !item->isDirectory();
    case PathRole:
        return item->path();
    default:
        return QVariant();
    }
}

Qt::ItemFlags FileListAdapter::flags(const QModelIndex &index) const {
    const FileListItemPtr item = itemForIndex(index);
    if (!item)
        return Qt::NoItemFlags;
    // Editable here depends on the read-only state alone. The delegate is asked when an editor is
    // about to open, in createCellNameEditor.
    Qt::ItemFlags result = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
    if (!m_readOnly)
        result |= Qt::ItemIsEditable;
    // Search results can come from different folders, so they are not dragged; read-only lists are
    // not either.
    if (!m_dragDataFormat.isEmpty() && !m_isSearching && !m_readOnly)
        result |= Qt::ItemIsDragEnabled;
    if (item->isDirectory() && !m_dragDataFormat.isEmpty())
        result |= Qt::ItemIsDropEnabled;
    return result;
}

QStringList FileListAdapter::mimeTypes() const {
    if (m_dragDataFormat.isEmpty())
        return {};
    return {m_dragDataFormat};
}

QMimeData *FileListAdapter::mimeData(const QModelIndexList &indexes) const {
    // Null tells the view that there is nothing to drag. Otherwise the caller owns the returned
    // object.
    if (m_dragDataFormat.isEmpty() || m_isSearching || m_readOnly || indexes.isEmpty())
        return nullptr;
    // Only the first of the dragged rows counts.
    QModelIndexList sorted = indexes;
    // Sorting makes "first" mean the topmost row, whatever order the view passed the indexes in.
    std::sort(sorted.begin(), sorted.end());
    const FileListItemPtr item = itemForIndex(sorted.first());
    if (!item)
        return nullptr;
    auto *data = new QMimeData;
    const QByteArray path = item->path().toUtf8();
    data->setData(m_dragDataFormat, path);
    // A picture carries its path in a second format too, so that a target other than this list can
    // take it when the delegate agrees.
    if (item->type() == FileListItemType::Image && m_delegate && m_delegate->allowCloudImageDrag())
        data->setData(CloudImageDragType, path);
    // From here on a drop is accepted, until rows are assigned or removed.
    m_dragValid = true;
    return data;
}

bool FileListAdapter::canDropMimeData(const QMimeData *data, Qt::DropAction, int row, int,
                                      const QModelIndex &parent) const {
    return validateDrop(data, dropRow(row, parent));
}

bool FileListAdapter::dropMimeData(const QMimeData *data, Qt::DropAction, int row, int,
                                   const QModelIndex &parent) {
    return acceptDrop(data, dropRow(row, parent));
}

// ---- the rows' cells ----

bool FileListAdapter::fileListCell(const QModelIndex &index, qreal devicePixelRatio, FileListCell *cell) {
    // Fills the caller's cell for painting. For a folder the details and the offline flag are not
    // written, so the caller must pass a fresh cell.
    const FileListItemPtr item = itemForIndex(index);
    if (!item)
        return false;
    cell->folder = item->isDirectory();
    // Only rows being painted ask for their thumbnail; it comes after the paint.
    if (!cell->folder && m_showThumbnails)
        requestThumbnail(item);
    cell->grayed = m_displayFilesGrayed && !cell->folder;
    // Graying wins over thumbnails: a grayed file shows its dimmed type icon even when a picture
    // is there. A file whose picture has not arrived shows the plain icon meanwhile.
    cell->thumbnail = !cell->folder && m_showThumbnails && !item->thumbnail().isNull() && !cell->grayed;
    if (cell->thumbnail)
        cell->picture = item->thumbnail();
    else
        cell->picture = cell->grayed ? dimmedTypeImageForItem(*item, devicePixelRatio)
                                     : typeImageForItem(*item, devicePixelRatio);
    const QString shown = displayFileName(item->fileName());
    // Cuts off the first and last character, which are the isolate marks displayFileName added;
    // the cleaning of the name itself stays.
    cell->name = shown.mid(1, shown.size() - 2); // the cell view puts the isolate back
    if (!cell->folder) {
        cell->details = detailsText(*item);
        cell->offline = item->offlineAvailable();
        // The mark goes before the date and size, so it is still readable when the line is cut at
        // its end.
        if (m_delegate && m_delegate->hasUnsentChanges(item)) {
            const QString mark = localizedString(QStringLiteral("cloud_changes_not_uploaded"));
            cell->details = cell->details.isEmpty() ? mark : mark + QStringLiteral(" · ") + cell->details;
        }
    }
    return true;
}

void FileListAdapter::repaintRows() {
    // Announces all rows as changed without touching the items; an empty list has no valid range
    // to announce.
    if (!m_items.isEmpty())
        emit dataChanged(index(0), index(int(m_items.size()) - 1));
}

QLineEdit *FileListAdapter::createCellNameEditor(QWidget *parent, const QModelIndex &index) {
    // Returning null means that no editor opens.
    if (!allowInplaceEditing())
        return nullptr;
    auto *editor = new QLineEdit(parent);
    editor->setObjectName(QStringLiteral("fileListNameEditor"));
    editor->setFrame(true);
    auto *validator = new FileNameValidator(editor);
    // The validator follows the same rule as the text put in the editor: file names are edited
    // without their extension, folder names whole. It is a child of the editor and goes with it.
    validator->formatter().setSuppressExtension(!index.data(IsFolderRole).toBool());
    editor->setValidator(validator);
    return editor;
}

void FileListAdapter::setCellNameEditorText(QLineEdit *editor, const QModelIndex &index) {
    const FileListItemPtr item = itemForIndex(index);
    if (!item)
        return;
    // The text comes from editingText, so its form matches what the validator and cellEndEdit
    // expect.
    editor->setText(editingText(*item));
    editor->selectAll();
}

FileListColumn makeFileListColumn(const QString &name, FileListAdapter *adapter, CloudTableViewDelegate *controller,
                                  const std::function<QWidget *(QWidget *view)> &between) {
    FileListColumn column;
    // The name becomes the prefix of the object names, so "files" gives "filesView" and
    // "filesToolbar".
    const ToolbarPanel panel = makeToolbarPanel(name + QStringLiteral("View"), name + QStringLiteral("Toolbar"));
    column.view = panel.view;
    column.toolbar = panel.toolbar;
    // Made in the order of the column, which is the order of the focus chain.
    QWidget *middle = between ? between(column.view) : nullptr;
    // The table is a child of the column's view, which deletes it; the returned struct only points
    // at the parts.
    column.table = new CloudTableView(column.view);
    // Moves the adapter to this table; one it served before is released.
    adapter->setTableView(column.table);
    column.table->setFrameShape(QFrame::NoFrame);
    column.table->setController(controller);
    if (middle)
        panel.layout->addWidget(middle);
    // The stretch of 1 gives the spare height to the table, while the widget from `between` was
    // added without any.
    panel.layout->addWidget(column.table, 1);
    return column;
}

} // namespace quorvix
