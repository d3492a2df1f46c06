#include "explorers/filelist/file_list_adapter.h"

#include <QDir>
#include <QHash>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QLocale>
#include <QMimeData>
#include <QPainter>

#include <bit>

#include "explorers/base/explorer_texts.h"
#include "explorers/filelist/cloud_table_view.h"
#include "explorers/filelist/file_list_cell_view.h"
#include "explorers/filelist/file_name_validator.h"
#include "platform/resource_images.h"

namespace quorvix {

namespace {

constexpr QChar LeftToRightMark(0x200E);

// Reload bracket: the table counts itself as reloading meanwhile.
class TableReload {
public:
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
    return (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069) || c == 0x200E || c == 0x200F ||
           c == 0x061C;
}

} // namespace

FileListAdapter::FileListAdapter(FileListAdapterDelegate *delegate, QObject *parent)
    : QAbstractListModel(parent), m_delegate(delegate) {
    m_fileNameFormatter.setSuppressExtension(true);
    m_sizeText = explorerText("node_style_dialog_font_size_label").toLower();
}

FileListAdapter::~FileListAdapter() {
    if (m_tableView && m_tableView->model() == this)
        m_tableView->setModel(nullptr);
}

void FileListAdapter::setTableView(CloudTableView *table) {
    if (table == m_tableView)
        return;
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
    setDragDataFormat(m_dragDataFormat);
}

void FileListAdapter::setDragDataFormat(const QString &format) {
    m_dragDataFormat = format;
    if (!m_tableView)
        return;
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
    ++m_cancelEdit;
    if (m_tableView)
        m_tableView->cancelInPlaceEditing();
    --m_cancelEdit;
}

// ---- rows ----

void FileListAdapter::assignItems(const FileListItems &items, bool searching) {
    m_dragValid = false;
    cancelEditing();
    TableReload reload(m_tableView);
    beginResetModel();
    m_items.clear();
    m_items.reserve(items.size());
    for (const FileListItemPtr &item : items)
        if (item)
            m_items.append(item);
    m_isSearching = searching;
    endResetModel();
}

void FileListAdapter::removeAllObjects() {
    m_dragValid = false;
    cancelEditing();
    TableReload reload(m_tableView);
    beginResetModel();
    m_items.clear();
    endResetModel();
}

FileListItemPtr FileListAdapter::itemForIndex(const QModelIndex &index) const {
    if (!index.isValid() || index.model() != this)
        return nullptr;
    return m_items.value(index.row());
}

QModelIndex FileListAdapter::indexForItem(const FileListItem *item) const {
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
    const int pixels = qRound(FileListCellView::IconSize * std::max<qreal>(1.0, devicePixelRatio));
    QImage image = ResourceImages::imageNamed(typeImageNameForFileType(item.type()), QSize(pixels, pixels));
    if (image.isNull())
        image = ResourceImages::imageNamed(QStringLiteral("page_white"), QSize(pixels, pixels));
    image.setDevicePixelRatio(std::max<qreal>(1.0, devicePixelRatio));
    return image;
}

QImage FileListAdapter::dimmedTypeImageForItem(const FileListItem &item, qreal devicePixelRatio) {
    static QHash<QString, QImage> cache; // main thread only
    const QString key = typeImageNameForFileType(item.type()) + QLatin1Char('@') + QString::number(devicePixelRatio);
    const auto found = cache.constFind(key);
    if (found != cache.cend())
        return *found;
    const QImage source = typeImageForItem(item, devicePixelRatio);
    QImage dimmed(source.size(), QImage::Format_ARGB32_Premultiplied);
    dimmed.fill(Qt::transparent);
    {
        QPainter painter(&dimmed);
        painter.setOpacity(0.4);
        painter.drawImage(QPoint(0, 0), source);
    }
    dimmed.setDevicePixelRatio(source.devicePixelRatio());
    cache.insert(key, dimmed);
    return dimmed;
}

QString FileListAdapter::humanReadableByteCount(qint64 count) {
    if (count < 1024)
        return LeftToRightMark + QStringLiteral("%1 bytes").arg(count);
    // The power of 1024 below the count, from its highest bit (exact where a
    // logarithm would round 2^60 down).
    const int exponent = (63 - std::countl_zero(quint64(count))) / 10;
    const char unit = "kMGTPE"[exponent - 1];
    const double value = double(count) / double(quint64(1) << (10 * exponent));
    return LeftToRightMark + QString::asprintf("%.1f %cB", value, unit);
}

QString FileListAdapter::displayFileName(const QString &name) {
    QString shown;
    shown.reserve(name.size() + 2);
    shown += QChar(0x2068); // first-strong isolate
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
        const qsizetype slash = item.path().lastIndexOf(QLatin1Char('/'));
        return displayFileName(slash > 0 ? item.path().left(slash) : QStringLiteral("/"));
    }
    if (!item.modified().isValid())
        return QString(); // a file that could not be read: no date, no size
    const QString date = QLocale().toString(item.modified().toLocalTime(), QLocale::ShortFormat);
    return QStringLiteral("%1 %2 %3").arg(date, m_sizeText, humanReadableByteCount(qint64(item.size())));
}

// ---- thumbnails ----

int FileListAdapter::rowHeight(const FileListItem &item) const {
    if (item.isDirectory())
        return FolderRowHeight;
    if (m_showThumbnails && !item.thumbnailUnavailable())
        return ThumbnailRowHeight;
    return FileRowHeight;
}

void FileListAdapter::fetchThumbnail(const FileListItemPtr &item) {
    if (!m_showThumbnails || !item || item->isDirectory() || !m_delegate)
        return;
    if (!item->thumbnail().isNull() || item->thumbnailUnavailable())
        return;
    ++m_thumbnailFetches;
    m_delegate->fetchThumbnail(item);
    if (item->thumbnail().isNull() && !item->thumbnailUnavailable())
        item->setThumbnailUnavailable(true);
    if (item->thumbnailUnavailable() && m_tableView)
        m_tableView->relayoutRows(); // the row shrinks
}

void FileListAdapter::relayoutKeepingSelection() {
    if (!m_tableView)
        return;
    // A layout change keeps the selection (persistent indexes) and lays the rows out again.
    emit layoutAboutToBeChanged();
    emit layoutChanged();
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
    cancelEditing();
    m_showThumbnails = show;
    relayoutKeepingSelection();
}

void FileListAdapter::invalidateThumbnails() {
    if (!m_showThumbnails || !m_tableView)
        return;
    cancelEditing();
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
    return !m_delegate || m_delegate->allowInplaceEditing();
}

QString FileListAdapter::editingText(const FileListItem &item) const {
    return item.isDirectory() ? m_directoryFormatter.editingStringForObjectValue(item.fileName())
                              : m_fileNameFormatter.editingStringForObjectValue(item.fileName());
}

bool FileListAdapter::cellEndEdit(const QModelIndex &index, const QString &text) {
    if (m_cancelEdit > 0 || (m_tableView && m_tableView->isReloadingData()))
        return false;
    const FileListItemPtr item = itemForIndex(index);
    if (!item || !m_delegate)
        return false;
    QString newName = FileNameFormatter::normalizeString(text);
    if (newName.isEmpty())
        return false;
    if (!item->isDirectory())
        newName += FileNameFormatter::extensionOf(item->fileName());
    if (newName == item->fileName())
        return false;
    m_delegate->renameFileItem(item, newName);
    return true;
}

// ---- drags within the table ----

int FileListAdapter::dropRow(int row, const QModelIndex &parent) const {
    // A drop on a row, or between rows: the proposed row.
    if (parent.isValid())
        return parent.row();
    return row;
}

bool FileListAdapter::validateDrop(const QMimeData *data, int row) const {
    if (!m_dragValid || !data || m_dragDataFormat.isEmpty() || row < 0 || row >= m_items.size())
        return false;
    if (!data->hasFormat(m_dragDataFormat))
        return false;
    const QString source = QString::fromUtf8(data->data(m_dragDataFormat));
    const FileListItemPtr &target = m_items.at(row);
    return !source.isEmpty() && target->isDirectory() && !sourcePathIsEqualToPath(source, target->path());
}

bool FileListAdapter::acceptDrop(const QMimeData *data, int row) {
    if (!validateDrop(data, row) || !m_delegate)
        return false;
    const QString source = QString::fromUtf8(data->data(m_dragDataFormat));
    for (const FileListItemPtr &item : std::as_const(m_items))
        if (sourcePathIsEqualToPath(source, item->path())) {
            const FileListItemPtr folder = m_items.at(row);
            return m_delegate->moveSourceItem(item, folder);
        }
    return false;
}

// ---- QAbstractListModel ----

int FileListAdapter::rowCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : int(m_items.size());
}

QVariant FileListAdapter::data(const QModelIndex &index, int role) const {
    const FileListItemPtr item = itemForIndex(index);
    if (!item)
        return QVariant();
    switch (role) {
    case Qt::DisplayRole:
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
    Qt::ItemFlags result = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
    if (!m_readOnly)
        result |= Qt::ItemIsEditable;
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
    if (m_dragDataFormat.isEmpty() || m_isSearching || m_readOnly || indexes.isEmpty())
        return nullptr;
    // Only the first of the dragged rows counts.
    QModelIndexList sorted = indexes;
    std::sort(sorted.begin(), sorted.end());
    const FileListItemPtr item = itemForIndex(sorted.first());
    if (!item)
        return nullptr;
    auto *data = new QMimeData;
    const QByteArray path = item->path().toUtf8();
    data->setData(m_dragDataFormat, path);
    if (item->type() == FileListItemType::Image && m_delegate && m_delegate->allowCloudImageDrag())
        data->setData(CloudImageDragType, path);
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
    const FileListItemPtr item = itemForIndex(index);
    if (!item)
        return false;
    cell->folder = item->isDirectory();
    // Only rows being painted fetch their thumbnail.
    if (!cell->folder && m_showThumbnails)
        fetchThumbnail(item);
    cell->grayed = m_displayFilesGrayed && !cell->folder;
    cell->thumbnail = !cell->folder && m_showThumbnails && !item->thumbnail().isNull() && !cell->grayed;
    if (cell->thumbnail)
        cell->picture = item->thumbnail();
    else
        cell->picture = cell->grayed ? dimmedTypeImageForItem(*item, devicePixelRatio)
                                     : typeImageForItem(*item, devicePixelRatio);
    const QString shown = displayFileName(item->fileName());
    cell->name = shown.mid(1, shown.size() - 2); // the cell view puts the isolate back
    if (!cell->folder) {
        cell->details = detailsText(*item);
        cell->offline = item->offlineAvailable();
    }
    return true;
}

QLineEdit *FileListAdapter::createCellNameEditor(QWidget *parent, const QModelIndex &index) {
    if (!allowInplaceEditing())
        return nullptr;
    auto *editor = new QLineEdit(parent);
    editor->setObjectName(QStringLiteral("fileListNameEditor"));
    editor->setFrame(true);
    auto *validator = new FileNameValidator(editor);
    validator->formatter().setSuppressExtension(!index.data(IsFolderRole).toBool());
    editor->setValidator(validator);
    return editor;
}

void FileListAdapter::setCellNameEditorText(QLineEdit *editor, const QModelIndex &index) {
    const FileListItemPtr item = itemForIndex(index);
    if (!item)
        return;
    editor->setText(editingText(*item));
    editor->selectAll();
}

} // namespace quorvix
