/*
 * Shows a list of file items as rows with an icon or thumbnail, a name and a details line, and
 * turns renames, drags and keys into calls on delegates. The model holds the items and answers the
 * view's questions; the row delegate measures and paints from them and asks for missing thumbnails
 * as it goes. A rename or move is never carried out here: the model passes it to its delegate.
 * Dropping relies on two flags in the model: one the view sets for the length of its own drag, the
 * other raised just around each drop check.
 */
#include "explorers/cloud/cloud_file_list.h"

#include <QApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QFileInfo>
#include <QHash>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QMimeData>
#include <QPainter>

#include <cmath>

#include "explorers/base/explorer_texts.h"
#include "platform/resource_images.h"

namespace quorvix {

namespace {

// Invisible Unicode direction marks. The first keeps a size such as "1.5 kB" in order inside
// right-to-left text; the other two bracket a file name so that its direction comes from its own
// letters and does not disturb the text around it.
constexpr QChar LeftToRightMark(0x200E);
constexpr QChar FirstStrongIsolate(0x2068);
constexpr QChar PopDirectionalIsolate(0x2069);

// Faded copies are kept by image name for the life of the program, so a row repaint does not blend
// the icon again. A null image is returned before the cache is touched, which means a missing icon
// is looked up again the next time.
QImage cloudListTypeImage(FileListItemType type, bool dimmed) {
    static QHash<QString, QImage> dimmedImages;
    const QString name = CloudFileListModel::typeImageNameForFileType(type);
    QImage image = ResourceImages::imageNamed(name, QSize(32, 32));
    if (!dimmed || image.isNull())
        return image;
    auto found = dimmedImages.find(name);
    if (found != dimmedImages.end())
        return *found;
    QImage faded(image.size(), QImage::Format_ARGB32_Premultiplied);
    faded.fill(Qt::transparent);
    QPainter painter(&faded);
    painter.setOpacity(0.4);
    painter.drawImage(0, 0, image);
    painter.end();
    dimmedImages.insert(name, faded);
    return faded;
}

// Cuts the path at its last slash: "/plans/a.txt" gives "/plans". Both "/a.txt" (slash at 0) and
// "a.txt" (no slash, -1) give "/", so the result is never empty.
QString cloudListPathFolder(const QString &path) {
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return slash <= 0 ? QStringLiteral("/") : path.left(slash);
}

} // namespace

// ---- model ----

CloudFileListModel::CloudFileListModel(CloudFileListDelegate *delegate, QObject *parent)
    : QAbstractListModel(parent), m_delegate(delegate) {}

// No items at all is treated like an empty list. The model reset makes views drop their selection
// and any open editor, so callers that want a selection kept must restore it afterwards.
void CloudFileListModel::assignItems(const std::optional<FileListItems> &items, bool searching) {
    beginResetModel();
    // A listing can arrive while a drag is still running. Clearing the flag makes the rest of that
    // drag refuse drops, since the dragged path may no longer belong to a row.
    m_dragValid = false;
    m_items = items.value_or(FileListItems());
    m_isSearching = searching;
    endResetModel();
}

// Empties the rows but leaves the searching flag as it was; only assignItems changes that.
void CloudFileListModel::removeAllObjects() {
    beginResetModel();
    m_dragValid = false;
    m_items.clear();
    endResetModel();
}

// Paths are compared whole, with case counting or not by the model's setting, so that "/Plans" and
// "/plans" are one folder where case does not matter. Drops use this both to refuse an item on
// itself and to find the dragged row.
bool CloudFileListModel::sourcePathIsEqualToPath(const QString &a, const QString &b) const {
    return a.compare(b, m_caseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive) == 0;
}

void CloudFileListModel::setShowThumbnails(bool show) {
    if (show == m_showThumbnails)
        return;
    m_showThumbnails = show;
    if (!m_items.isEmpty()) {
        // Rows change height: the view lays them out again, keeping the selection.
        emit layoutAboutToBeChanged();
        emit layoutChanged();
    }
}

// Makes map rows ask for their pictures again. Both fields must be reset: the row delegate fetches
// only when the thumbnail is null and not marked unavailable. The layout signals then make the
// view measure the rows anew, which starts the fetching. With thumbnails switched off nothing is
// cleared.
void CloudFileListModel::invalidateThumbnails() {
    if (!m_showThumbnails)
        return;
    bool any = false;
    for (const FileListItemPtr &item : std::as_const(m_items))
        if (item->isQvrxMindMap()) {
            item->setThumbnail(QImage());
            item->setThumbnailUnavailable(false);
            any = true;
        }
    if (any) {
        emit layoutAboutToBeChanged();
        emit layoutChanged();
    }
}

// The divisor is the natural logarithm of 1024, so the whole part of the quotient is the power of
// 1024. For 1536 bytes it is about 1.06, giving exponent 1, unit "k" and 1536 / 1024, shown as
// "1.5 kB". Counts below 1024 are written out in bytes.
QString CloudFileListModel::humanReadableByteCount(qint64 count) {
    if (count < 1024)
        return LeftToRightMark + QStringLiteral("%1 bytes").arg(count);
    const int exponent = int(std::log(double(count)) / 6.931471805599453);
    // The largest qint64 is just under 2 to the 63rd, which gives exponent 6, so the index stays
    // within the six letters.
    const QChar unit = QStringLiteral("kMGTPE").at(std::clamp(exponent, 1, 6) - 1);
    const double value = double(count) / std::pow(2.0, 10.0 * exponent);
    return LeftToRightMark + QString::asprintf("%.1f ", value) + unit + QLatin1Char('B');
}

QString CloudFileListModel::typeImageNameForFileType(FileListItemType type) {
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

// For display only: the added marks are part of the returned string, so it must not be used as a
// file name. Editing and renaming take the name from the item instead.
QString CloudFileListModel::displayFileName(const QString &name) {
    return FirstStrongIsolate + displayTitle(name) + PopDirectionalIsolate;
}

// A flat list: only the invalid root index has rows, and no row has children.
int CloudFileListModel::rowCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : int(m_items.size());
}

QVariant CloudFileListModel::data(const QModelIndex &index, int role) const {
    const FileListItemPtr item = itemAt(index.row());
    if (!item || index.parent().isValid())
        return QVariant();
    switch (role) {
    case Qt::DisplayRole:
        return displayFileName(item->fileName());
    case Qt::EditRole:
        // Files are edited without their extension.
        return item->isDirectory() ? item->fileName() : item->justFileName();
    case Qt::ToolTipRole:
        return displayTitle(item->fileName());
    // Folders have no details, which makes the painter centre their name on a single line. Search
    // hits can come from different folders, so they show where they lie in place of date and size.
    case DetailsRole: {
        if (item->isDirectory())
            return QString();
        if (m_isSearching)
            return displayTitle(cloudListPathFolder(item->path()));
        const QString date = item->modified().isValid()
                                 ? QLocale().toString(item->modified().toLocalTime(), QLocale::ShortFormat)
                                 : QString();
        return QStringLiteral("%1 %2 %3").arg(date, explorerText("node_style_dialog_font_size_label").toLower(),
                                              humanReadableByteCount(qint64(item->size())));
    }
    default:
        return QVariant();
    }
}

// True means that the new name was accepted for handing on, not that the rename succeeded. The
// model itself stores no name and emits no change; the delegate has to see to both the rename and
// the list that follows from it.
bool CloudFileListModel::setData(const QModelIndex &index, const QVariant &value, int role) {
    const FileListItemPtr item = itemAt(index.row());
    if (role != Qt::EditRole || !item || m_readOnly)
        return false;
    QString newName = value.toString();
    if (newName.isEmpty())
        return false;
    // The editor showed the name without its extension, so it is put back here: "report.txt"
    // edited to "notes" becomes "notes.txt". Typing "notes.txt" would therefore give
    // "notes.txt.txt".
    if (!item->isDirectory()) {
        const QString extension = QFileInfo(item->fileName()).suffix();
        if (!extension.isEmpty())
            newName += QLatin1Char('.') + extension;
    }
    // Compared after the extension is back, so closing the editor without a change asks for no
    // rename.
    if (newName == item->fileName())
        return false;
    if (m_delegate)
        m_delegate->renameFileItem(item, newName);
    return true;
}

// Search results can still be renamed but not dragged, and only folders take drops. A read-only
// list allows none of the three.
Qt::ItemFlags CloudFileListModel::flags(const QModelIndex &index) const {
    Qt::ItemFlags result = QAbstractListModel::flags(index);
    const FileListItemPtr item = itemAt(index.row());
    if (!item)
        return result;
    if (!m_readOnly) {
        result |= Qt::ItemIsEditable;
        if (!m_dragDataFormat.isEmpty() && !m_isSearching)
            result |= Qt::ItemIsDragEnabled;
        if (item->isDirectory())
            result |= Qt::ItemIsDropEnabled;
    }
    return result;
}

QStringList CloudFileListModel::mimeTypes() const {
    return m_dragDataFormat.isEmpty() ? QStringList() : QStringList{m_dragDataFormat};
}

// The caller owns the returned object. Null means that no drag may start. The payload is the
// item's path in UTF-8, which the drop side reads back to find the row.
QMimeData *CloudFileListModel::mimeData(const QModelIndexList &indexes) const {
    if (m_dragDataFormat.isEmpty() || m_isSearching || m_readOnly || indexes.isEmpty())
        return nullptr;
    // Only the first dragged row counts.
    const FileListItemPtr item = itemAt(indexes.first().row());
    if (!item)
        return nullptr;
    auto *mime = new QMimeData;
    const QByteArray path = item->path().toUtf8();
    mime->setData(m_dragDataFormat, path);
    // Pictures also carry their path under a second format, when the delegate allows it, so that a
    // target that knows this format can take them. Drops within the list read only the first
    // format.
    if (item->type() == FileListItemType::Image && m_delegate && m_delegate->allowCloudImageDrag())
        mime->setData(QString::fromLatin1(CloudImageDataType), path);
    return mime;
}

// Accepts only a drop from a running drag of this list onto a folder row. Both flags must be set
// by the view beforehand, and the target is the parent index, so a position between rows or on
// empty space is refused. A folder cannot be dropped on itself.
bool CloudFileListModel::canDropMimeData(const QMimeData *data, Qt::DropAction, int, int,
                                         const QModelIndex &parent) const {
    if (!m_dragValid || !m_dropSourceIsOwnView || m_dragDataFormat.isEmpty() || !data ||
        !data->hasFormat(m_dragDataFormat))
        return false;
    const FileListItemPtr target = itemAt(parent.row());
    if (!target || !parent.isValid() || !target->isDirectory())
        return false;
    const QString source = QString::fromUtf8(data->data(m_dragDataFormat));
    return !source.isEmpty() && !sourcePathIsEqualToPath(source, target->path());
}

// Checks everything again, then looks the dragged path up among the present items, as the data
// carries only a path and not the item. If no row has that path any more, nothing is moved. The
// result is the delegate's own answer.
bool CloudFileListModel::dropMimeData(const QMimeData *data, Qt::DropAction action, int row, int column,
                                      const QModelIndex &parent) {
    if (!canDropMimeData(data, action, row, column, parent))
        return false;
    const QString source = QString::fromUtf8(data->data(m_dragDataFormat));
    const FileListItemPtr target = itemAt(parent.row());
    for (const FileListItemPtr &item : std::as_const(m_items))
        if (sourcePathIsEqualToPath(item->path(), source))
            return m_delegate && m_delegate->moveSourceItem(item, target);
    return false;
}

// ---- rows ----

QSize CloudFileListRowDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const {
    const auto *model = qobject_cast<const CloudFileListModel *>(index.model());
    const FileListItemPtr item = model ? model->itemAt(index.row()) : nullptr;
    // A map row is measured only when the view lays it out: its thumbnail is asked for then.
    if (item && model->showThumbnails() && item->isQvrxMindMap() && item->thumbnail().isNull() &&
        !item->thumbnailUnavailable() && model->delegate())
        model->delegate()->fetchThumbnail(item);
    // Read after the fetch above, so a thumbnail the delegate supplies at once already counts.
    // Until a map has its picture it keeps the plain file height, and the view must lay out again
    // when one arrives.
    int height = FileRowHeight;
    if (item && item->isDirectory())
        height = FolderRowHeight + 4;
    else if (item && model->showThumbnails() && item->isQvrxMindMap() && !item->thumbnail().isNull())
        height = ThumbnailRowHeight;
    return QSize(option.rect.width(), height);
}

void CloudFileListRowDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                     const QModelIndex &index) const {
    const auto *model = qobject_cast<const CloudFileListModel *>(index.model());
    const FileListItemPtr item = model ? model->itemAt(index.row()) : nullptr;
    if (!item)
        return;
    // Thumbnails are asked for only for the map rows being painted.
    if (model->showThumbnails() && item->isQvrxMindMap() && item->thumbnail().isNull() &&
        !item->thumbnailUnavailable() && model->delegate())
        model->delegate()->fetchThumbnail(item);
    // Works on a copy of the option, from which the style paints only the row's background and
    // selection. Icon, name and details are drawn by hand below.
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    opt.text.clear();
    QStyle *style = opt.widget ? opt.widget->style() : QApplication::style();
    style->drawPrimitive(QStyle::PE_PanelItemViewItem, &opt, painter, opt.widget);
    const bool rtl = opt.direction == Qt::RightToLeft;
    const bool dimmed = model->displayFilesGrayed() && !item->isDirectory();
    const bool selected = opt.state & QStyle::State_Selected;
    QRect box = opt.rect.adjusted(4, 2, -4, -2);
    QRect iconBox;
    const bool thumb = model->showThumbnails() && item->isQvrxMindMap() && !item->thumbnail().isNull();
    if (thumb) {
        iconBox = QRect(box.left(), box.top(), 92, box.height());
    } else {
        // The icon is centred in the row's height: with a box 28 high, a 24 pixel file icon starts
        // 2 pixels down.
        const int side = item->isDirectory() ? 16 : 24;
        iconBox = QRect(box.left(), box.top() + (box.height() - side) / 2, side, side);
    }
    // Right-to-left rows mirror the layout: the icon box moves to the right edge with its size
    // unchanged, and the text takes the space to its left.
    if (rtl)
        iconBox.moveRight(box.right());
    painter->save();
    if (thumb) {
        // Fits the picture into the box without distortion and centres it: 200 by 100 in a box of
        // 92 by 60 becomes 92 by 46.
        QSize shown = item->thumbnail().size().scaled(iconBox.size(), Qt::KeepAspectRatio);
        QRect target(QPoint(), shown);
        target.moveCenter(iconBox.center());
        painter->setRenderHint(QPainter::SmoothPixmapTransform);
        painter->drawImage(target, item->thumbnail());
    } else {
        painter->drawImage(iconBox, cloudListTypeImage(item->type(), dimmed));
    }
    // Leaves a gap beside the icon. In a left-to-right row 308 wide the box runs from 4 to 303 and
    // a file icon from 4 to 27, so the text starts at 33 and is 270 wide.
    QRect textBox = rtl ? QRect(box.left(), box.top(), iconBox.left() - 6 - box.left(), box.height())
                        : QRect(iconBox.right() + 6, box.top(), box.right() - iconBox.right() - 6, box.height());
    const QPalette::ColorGroup group = (opt.state & QStyle::State_Enabled) ? QPalette::Normal : QPalette::Disabled;
    QColor textColor = opt.palette.color(group, selected ? QPalette::HighlightedText : QPalette::Text);
    if (dimmed)
        textColor.setAlphaF(0.4);
    painter->setPen(textColor);
    const QString details = index.data(CloudFileListModel::DetailsRole).toString();
    const QFontMetrics metrics(opt.font);
    const Qt::Alignment align = (rtl ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter;
    // Shortened in the middle, so both the beginning of a long name and its extension stay
    // readable.
    const QString name = metrics.elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideMiddle,
                                            textBox.width());
    if (details.isEmpty()) {
        painter->drawText(textBox, int(align | Qt::TextSingleLine), name);
    } else {
        const int line = metrics.height();
        // Centres the two lines as one block: with a text box 36 high and lines of 16, the name
        // starts 2 pixels down and the details 16 below it.
        const int top = textBox.top() + (textBox.height() - 2 * line) / 2;
        painter->drawText(QRect(textBox.left(), top, textBox.width(), line), int(align | Qt::TextSingleLine), name);
        QFont small = opt.font;
        // A 9 point font gives 7.5 and a 7 point one stops at 6. A font set in pixels reports -1
        // as its point size and so also ends at 6.
        small.setPointSizeF(std::max(6.0, small.pointSizeF() - 1.5));
        painter->setFont(small);
        QColor detailColor = textColor;
        // Multiplies instead of setting the value, so a dimmed row's details stay fainter than its
        // name: 0.4 times 0.6 is 0.24.
        detailColor.setAlphaF(detailColor.alphaF() * 0.6);
        painter->setPen(detailColor);
        painter->drawText(QRect(textBox.left(), top + line, textBox.width(), line), int(align | Qt::TextSingleLine),
                          QFontMetrics(small).elidedText(details, Qt::ElideRight, textBox.width()));
    }
    // Marks files kept for offline use with a small star over the lower left corner of the icon or
    // thumbnail, in either layout direction.
    if (item->offlineAvailable() && !item->isDirectory()) {
        const QImage star = ResourceImages::imageNamed(QStringLiteral("star"), QSize(20, 20));
        if (!star.isNull()) {
            QRect badge(0, 0, 10, 10);
            badge.moveBottomLeft(iconBox.bottomLeft());
            painter->drawImage(badge, star);
        }
    }
    painter->restore();
}

QWidget *CloudFileListRowDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &,
                                                const QModelIndex &) const {
    auto *editor = new QLineEdit(parent);
    editor->setObjectName(QStringLiteral("cloudExplorerNameEditor"));
    editor->setFrame(true);
    return editor;
}

// The text is the edit role's, a file's name without its extension. With all of it selected,
// typing replaces the name and cannot touch the extension.
void CloudFileListRowDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const {
    if (auto *line = qobject_cast<QLineEdit *>(editor)) {
        line->setText(index.data(Qt::EditRole).toString());
        line->selectAll();
    }
}

// Goes through the model's setData, which restores the extension and drops empty or unchanged
// names.
void CloudFileListRowDelegate::setModelData(QWidget *editor, QAbstractItemModel *model,
                                            const QModelIndex &index) const {
    if (auto *line = qobject_cast<QLineEdit *>(editor))
        model->setData(index, line->text(), Qt::EditRole);
}

// ---- view ----

CloudFileListView::CloudFileListView(QWidget *parent) : MindMapOutlineView(parent) {
    setObjectName(QStringLiteral("cloudExplorerTable"));
    setRootIsDecorated(false);
    setHeaderHidden(true);
    // Folders, files and maps with thumbnails differ in height, so each row has to be measured by
    // the delegate.
    setUniformRowHeights(false);
    // The view does not take ownership of a delegate set on it; the parent given here is what
    // deletes it.
    setItemDelegate(new CloudFileListRowDelegate(this));
    setSelectionMode(QAbstractItemView::SingleSelection);
    // Double click is left out on purpose of these triggers, so it does not open the name editor.
    setEditTriggers(QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed);
    setDragDropMode(QAbstractItemView::DragDrop);
    setDefaultDropAction(Qt::MoveAction);
    setDropIndicatorShown(true);
    setTextElideMode(Qt::ElideMiddle);
}

// Null when no model is set or it is of another class, so callers have to test it.
CloudFileListModel *CloudFileListView::listModel() const {
    return qobject_cast<CloudFileListModel *>(model());
}

void CloudFileListView::setEmptyText(const QString &text) {
    if (text == m_emptyText)
        return;
    m_emptyText = text;
    viewport()->update();
}

// While a name is being edited the keys go to the base class alone. Otherwise plain left and right
// are reported to the controller, swapped in right-to-left layouts so that they follow the
// direction on screen, and are consumed even without a controller.
void CloudFileListView::keyPressEvent(QKeyEvent *event) {
    const bool editing = state() == QAbstractItemView::EditingState;
    if (!editing && event->modifiers() == Qt::NoModifier) {
        const bool left = event->key() == (layoutDirection() == Qt::RightToLeft ? Qt::Key_Right : Qt::Key_Left);
        const bool right = event->key() == (layoutDirection() == Qt::RightToLeft ? Qt::Key_Left : Qt::Key_Right);
        if (left || right) {
            if (CloudTableViewDelegate *target = controller()) {
                if (left)
                    target->tableViewMoveLeft(this);
                else
                    target->tableViewMoveRight(this);
            }
            event->accept();
            return;
        }
    }
    MindMapOutlineView::keyPressEvent(event);
    // Enter is reported after the base class has handled it, using the editing state read
    // beforehand, because the base handler may change that state. The keypad's Enter carries its
    // own modifier, which is masked out; with Shift or Ctrl held nothing is reported.
    if (!editing && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier)
        if (CloudTableViewDelegate *target = controller())
            target->tableViewEnterKeyDown(this);
}

void CloudFileListView::paintEvent(QPaintEvent *event) {
    MindMapOutlineView::paintEvent(event);
    if (model() && model()->rowCount() > 0)
        return;
    if (m_emptyText.isEmpty())
        return;
    // The empty text in the header line, plain text.
    QPainter painter(viewport());
    // One text line with 4 pixels above and below. The 12 taken off the width when shortening are
    // the two side margins of 6.
    const QRect line(0, 0, viewport()->width(), fontMetrics().height() + 8);
    painter.fillRect(line, palette().color(QPalette::Button));
    painter.setPen(palette().color(QPalette::Disabled, QPalette::ButtonText));
    painter.drawText(line.adjusted(6, 0, -6, 0),
                     int(Qt::AlignVCenter | Qt::TextSingleLine |
                         (layoutDirection() == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft)),
                     fontMetrics().elidedText(displayTitle(m_emptyText), Qt::ElideRight, line.width() - 12));
}

void CloudFileListView::startDrag(Qt::DropActions) {
    CloudFileListModel *list = listModel();
    const QModelIndex current = currentIndex();
    if (!list || !current.isValid() || list->dragDataFormat().isEmpty() || list->isSearching() ||
        list->readOnly())
        return;
    // The drag object takes ownership of the data once it is set on it.
    QMimeData *mime = list->mimeData({current});
    if (!mime)
        return;
    auto *drag = new QDrag(this);
    drag->setMimeData(mime);
    // Must be set before exec, which returns only when the drag has ended: every drop check in
    // between depends on it.
    list->setDragValid(true);
    // The rows stay: a move happens only through the explorer's service.
    drag->exec(Qt::MoveAction, Qt::MoveAction);
    // The model is asked for again, not taken from the local pointer, because events handled
    // during the drag may have replaced it.
    if (listModel())
        listModel()->setDragValid(false);
}

// Refuses drags from any other widget, then raises the own-view flag just for the model's check
// and lowers it again, so the model rejects drop checks that do not come through here. The row
// under the pointer is passed as parent with row and column -1, meaning a drop on the item itself.
bool CloudFileListView::acceptsDrop(QDropEvent *event) const {
    CloudFileListModel *list = listModel();
    if (!list || event->source() != this)
        return false;
    list->setDropSourceIsOwnView(true);
    const QModelIndex target = indexAt(event->position().toPoint());
    const bool ok = list->canDropMimeData(event->mimeData(), Qt::MoveAction, -1, -1, target);
    list->setDropSourceIsOwnView(false);
    return ok;
}

// Only source and format are tested on entry. Refusing here because of the first row under the
// pointer would stop the move events that look for a suitable folder.
void CloudFileListView::dragEnterEvent(QDragEnterEvent *event) {
    CloudFileListModel *list = listModel();
    if (event->source() == this && list && event->mimeData()->hasFormat(list->dragDataFormat()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void CloudFileListView::dragMoveEvent(QDragMoveEvent *event) {
    if (acceptsDrop(event)) {
        event->setDropAction(Qt::MoveAction);
        event->accept();
    } else {
        event->ignore();
    }
    viewport()->update();
}

void CloudFileListView::dropEvent(QDropEvent *event) {
    CloudFileListModel *list = listModel();
    if (!acceptsDrop(event) || !list) {
        event->ignore();
        return;
    }
    // The check above has already lowered the flag, and dropMimeData runs the same check again, so
    // it has to be raised once more around the call.
    list->setDropSourceIsOwnView(true);
    const QModelIndex target = indexAt(event->position().toPoint());
    const bool moved = list->dropMimeData(event->mimeData(), Qt::MoveAction, -1, -1, target);
    list->setDropSourceIsOwnView(false);
    // Copy, so the drag's source never removes rows itself.
    event->setDropAction(Qt::CopyAction);
    if (moved)
        event->accept();
    else
        event->ignore();
}

} // namespace quorvix
