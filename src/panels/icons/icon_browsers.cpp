/*
 * Fills the grids of the icon picker from four sources: stock icons, the user's own images, emoji,
 * and a history that also lists the icons of the current map. Each controller gives its grid
 * functions that read the list anew on demand, so a change in a store only needs a notification
 * and a reload. Outside editing, a click passes the icon to the delegate, records it in the
 * history store and drops the selection; while editing, the selection marks the row to drag or
 * delete. A drag is first judged by validateDrop and then carried out by acceptDrop, and both work
 * from the shared m_dragSourceIndex.
 */
#include "panels/icons/icon_browsers.h"

#include <sys/stat.h>

#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QImageReader>
#include <QMessageBox>
#include <QMimeData>
#include <QPainter>
#include <QSet>
#include <QToolButton>

#include "model/custom_image_store.h"
#include "model/emoji_icon_store.h"
#include "model/feedback_center.h"
#include "model/feedback_item.h"
#include "model/flat_stock_icons.h"
#include "model/image_utilities.h"
#include "model/mind_map.h"
#include "model/mind_map_node.h"
#include "model/node_icon.h"
#include "model/stock_icons.h"
#include "model/user_file_writer.h"
#include "panels/icons/collection_image_view_item.h"
#include "platform/application_support_folder.h"
#include "platform/pasteboard.h"
#include "platform/quorvix_error_codes.h"
#include "platform/resource_images.h"
#include "platform/string_table.h"
#include "platform/user_defaults.h"
#include "window/kit/window_titles.h"

namespace quorvix {

namespace {

// The free space around the grid; the stock, custom and emoji browsers share it, while the history
// sets its own with a deeper bottom edge.
constexpr QMargins IconGridInsets(4, 4, 4, 4);

// A grid over a list of names: row i shows the i-th name's picture under the cache key `prefix`
// and the name; a row outside the list has neither.
IconBrowserModel::Source namedPictures(std::function<const QStringList &()> names, const QString &prefix,
                                       std::function<QImage(const QString &name)> picture) {
    // The functions are copied into the source and called on each request, so nothing of the list
    // is held here. `names` answers a reference, which must therefore point to a list that
    // outlives the call.
    IconBrowserModel::Source source;
    source.count = [names] { return int(names().size()); };
    source.key = [names, prefix](int row) {
        const QStringList &list = names();
        // The prefix keeps equal names from different grids apart in the cache: "stock:" and
        // "custom:" never give the same key.
        return row >= 0 && row < list.size() ? prefix + list.at(row) : QString();
    };
    source.picture = [names, picture](int row) {
        const QStringList &list = names();
        return row >= 0 && row < list.size() ? picture(list.at(row)) : QImage();
    };
    return source;
}

// Maps a grid drop to the list index an internal move puts the item at: the
// target, one further when dropped "on" an item after the source.
int moveDestination(int source, IconBrowserListView::DropProposal proposal) {
    // The result counts positions before the item is taken out. In a b c d e, dropping b (source
    // 1) on d (index 3) gives 4: b goes in front of e, right after d. Dropping d (source 3) on b
    // gives 1, in front of b, and a drop between items keeps its index.
    return proposal.index + (proposal.on && proposal.index > source ? 1 : 0);
}

// The own-icons order file as last read, kept while the file is unchanged
// (same file, size and time): the page reads it each time it is built, and a
// missing file is found by one look instead of a failed open.
std::optional<QStringList> readKeptIconOrderFile(const QString &path) {
    struct KeptOrder {
        QString path;
        dev_t device = 0;
        ino_t inode = 0;
        off_t size = 0;
        timespec modified = {};
        std::optional<QStringList> keys;
    };
    // Holds one file only and is shared by all callers: reading another path replaces what was
    // kept.
    static KeptOrder kept;
    struct stat info = {};
    // Only a regular file counts; a missing one or a directory under this name answers the same as
    // no stored order.
    if (::stat(QFile::encodeName(path).constData(), &info) != 0 || !S_ISREG(info.st_mode))
        return std::nullopt;
    // Device and inode catch a file that was replaced by another of the same size, and the
    // nanoseconds tell two writes within one second apart.
    if (kept.path == path && kept.device == info.st_dev && kept.inode == info.st_ino &&
        kept.size == info.st_size && kept.modified.tv_sec == info.st_mtim.tv_sec &&
        kept.modified.tv_nsec == info.st_mtim.tv_nsec)
        return kept.keys;
    // A file that cannot be read as a string list gives no value, and that outcome is kept too, so
    // it is not parsed again until the file changes.
    std::optional<QStringList> keys = readStringArrayFile(path);
    // Within the file system's time resolution a rewrite could keep the
    // time and size: a file changed that recently is read again next time.
    if (QDateTime::currentSecsSinceEpoch() - qint64(info.st_mtim.tv_sec) > 2)
        kept = {path, info.st_dev, info.st_ino, info.st_size, info.st_mtim, keys};
    else
        kept = {};
    return keys;
}

} // namespace

// Runs the dialog modally and returns once it is closed. `titleKey` is a key of the string table,
// not the text to show.
QList<QUrl> askForPictureFiles(QWidget *window, const char *titleKey, bool several) {
    QStringList patterns;
    // The patterns follow the image plug-ins Qt finds at run time and are joined by spaces into a
    // single filter, such as "*.png *.jpg".
    for (const QByteArray &format : QImageReader::supportedImageFormats())
        patterns << QStringLiteral("*.") + QString::fromLatin1(format);
    QFileDialog dialog(window, localizedString(QString::fromLatin1(titleKey)));
    dialog.setFileMode(several ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
    dialog.setNameFilter(patterns.join(QLatin1Char(' ')));
    dialog.setLabelText(QFileDialog::FileName, localizedString(QStringLiteral("icon_picker_image_file")));
    return dialog.exec() == QDialog::Accepted ? dialog.selectedUrls() : QList<QUrl>();
}

// ---- stock icons ----------------------------------------------------------

StockIconViewController::StockIconViewController(IconSelectorTarget *delegate, QWidget *gridParent)
    : IconBrowserViewController(delegate, gridParent) {
    // The names come straight from the shared stock list; this controller keeps no copy, so
    // reloadData is enough after a reorder.
    const IconBrowserModel::Source source = namedPictures(
        []() -> const QStringList & { return FlatStockIcons::flatStockIcons().orderedIconNames(); },
        QStringLiteral("stock:"), [](const QString &name) { return StockIcons::instance().iconNamed(name); });
    setUpBrowser(source, QSize(32, 32), 5, IconGridInsets);
    m_browserView->setObjectName(QStringLiteral("StockIconBrowser"));
    // Listens to any sender, but passes over its own post: acceptDrop has already reloaded by then
    // and selected the moved icon.
    NotificationCenter::defaultCenter().addObserver(
        StockIconsChangedNotification, nullptr,
        [this](const Notification &note) {
            if (note.object != this)
                reloadData();
        },
        this);
}

void StockIconViewController::configureToolbar(IconPickerToolbarController *toolbar) {
    // This class adds and deletes nothing; editing here only means reordering, so the edit button
    // stays.
    toolbar->removeParts(IconPickerToolbarController::AddButton | IconPickerToolbarController::DeleteButton);
}

void StockIconViewController::selectionChanged(int row) {
    // While editing the selected icon is the drag source: it stays.
    if (m_editing)
        return;
    const QStringList &names = FlatStockIcons::flatStockIcons().orderedIconNames();
    if (m_enabled && row >= 0 && row < names.size()) {
        // The list holds base names. The size chosen in the toolbar picks the variant, and that
        // full name goes to both the delegate and the history.
        const QString name = FlatStockIcons::iconNameForBaseName(names.at(row), largeSizeIcons() ? 1 : 0);
        if (m_delegate)
            m_delegate->stockIconSelected(name);
        IconHistoryStore::instance().iconPicked(&StockIconProvider::instance(), name);
    }
    // A row works as a button outside editing, so the selection goes even when nothing could be
    // picked.
    clearSelection();
}

Qt::DropAction StockIconViewController::validateDrop(const QMimeData *, bool internal,
                                                     IconBrowserListView::DropProposal proposal) {
    // A stock icon can only be dropped on another icon, never between two, and only from this grid
    // while a drag source is known. The row check also keeps out an index past the last icon.
    if (!internal || m_dragSourceIndex < 0 || !proposal.on || proposal.index == m_dragSourceIndex ||
        proposal.index >= m_model->rowCount())
        return Qt::IgnoreAction;
    return Qt::MoveAction;
}

bool StockIconViewController::acceptDrop(const QMimeData *, bool,
                                         IconBrowserListView::DropProposal proposal) {
    // The source is good for one drop: it is copied and reset first, so the early return below
    // cannot leave an old index behind.
    const int source = m_dragSourceIndex;
    m_dragSourceIndex = -1;
    FlatStockIcons &icons = FlatStockIcons::flatStockIcons();
    const bool moved = icons.moveIconFromIndex(source, proposal.index);
    // Reloads even after a refused move, so the grid shows the store's order again.
    reloadData();
    if (!moved)
        return false;
    selectRow(std::min(proposal.index, int(icons.orderedIconNames().size()) - 1));
    // Comes after the move and names this controller as the sender: its own observer skips the
    // post, while other stock grids reload and find the new order.
    NotificationCenter::defaultCenter().postNotification(StockIconsChangedNotification, this);
    return true;
}

// ---- my icons -------------------------------------------------------------

CustomIconViewController::CustomIconViewController(IconSelectorTarget *delegate, QWidget *gridParent)
    : IconBrowserViewController(delegate, gridParent), m_images(CustomImageStore::customIconStore()) {
    // The grid shows m_imageHashes, the sorted copy of the store's keys, and not the store's own
    // list. It is empty until loadImageFiles fills it below.
    const IconBrowserModel::Source source = namedPictures(
        [this]() -> const QStringList & { return m_imageHashes; }, QStringLiteral("custom:"),
        [this](const QString &hash) { return m_images ? m_images->customImageWithHash(hash) : QImage(); });
    setUpBrowser(source, QSize(40, 40), 5, IconGridInsets);
    loadImageFiles();
    // Bound to this one store as sender. The shared pointer in m_images keeps the store alive as
    // long as the controller, so the address stays valid.
    NotificationCenter::defaultCenter().addObserver(
        customImagesChangedNotification, m_images.get(), [this](const Notification &) { loadImageFiles(); },
        this);
}

QString CustomIconViewController::orderFilePath() {
    return QDir(applicationSupportFolder()).filePath(QStringLiteral("custom-icons-order.plist"));
}

void CustomIconViewController::configureToolbar(IconPickerToolbarController *toolbar) {
    // The size choice has no use here: selectionChanged hands over the stored image without asking
    // for large or small.
    toolbar->removeParts(IconPickerToolbarController::SizeSelector);
}

void CustomIconViewController::loadImageFiles() {
    // Surviving keys in the file's order, then the store's new keys; sets
    // keep this linear for stores of thousands of icons.
    const QStringList storeKeys = m_images ? m_images->imageHashes() : QStringList();
    // With stored keys c, a, x, a and store keys a, b, c the result is c, a, b: x is no longer in
    // the store, the second a is a repeat, and b is new and goes to the end.
    const std::optional<QStringList> stored = readKeptIconOrderFile(orderFilePath());
    if (!stored || stored->isEmpty()) {
        // Never reordered: the store's own order.
        m_imageHashes = storeKeys;
        reloadData();
        return;
    }
    // Only keys the store still has may stay, since each row must lead to an image. A stored entry
    // must also have the form of a content key.
    const QSet<QString> present(storeKeys.cbegin(), storeKeys.cend());
    QStringList order;
    QSet<QString> ordered;
    for (const QString &key : *stored)
        if (isContentKey(key) && present.contains(key) && !ordered.contains(key)) {
            order << key;
            ordered.insert(key);
        }
    for (const QString &key : storeKeys)
        if (!ordered.contains(key))
            order << key;
    // The list is replaced in one step and the grid reloaded at once, because row numbers taken
    // from the old list no longer fit.
    m_imageHashes = order;
    reloadData();
}

bool CustomIconViewController::saveOrder() {
    // Writes the list as it stands to the file loadImageFiles reads, so the keys must already be
    // in their final order.
    return writeStringArrayFile(orderFilePath(), m_imageHashes, StockIconOrderWriteError,
                                "stock_icons_not_saved");
}

void CustomIconViewController::selectionChanged(int row) {
    if (m_editing) {
        // While editing, the click picks nothing; it only decides whether there is a row to
        // delete.
        updateDeleteButton();
        return;
    }
    if (m_enabled && m_images && row >= 0 && row < m_imageHashes.size()) {
        const QString key = m_imageHashes.at(row);
        if (m_delegate)
            m_delegate->customIconSelected(m_images->customImageWithHash(key), NoIconCustomScale);
        IconHistoryStore::instance().iconPicked(&CustomIconProvider::instance(), key);
    }
    clearSelection();
}

void CustomIconViewController::addIcon() {
    QList<QUrl> urls;
    // A picker set from outside replaces the dialog completely, and its files take the same path
    // through the import.
    if (m_filePicker) {
        urls = m_filePicker();
    } else {
        urls =
            askForPictureFiles(m_browserView ? m_browserView->window() : nullptr, "action_add_image", true);
    }
    if (urls.isEmpty() || !m_images)
        return;
    // The rows are looked up in m_imageHashes after the import, so this counts on the store's
    // notification having run loadImageFiles by then.
    const QStringList keys = m_images->importImageUrls(urls, IconImageSizeLimit);
    for (const QString &key : keys) {
        // The first imported key found in the list is selected and the others are left; if none is
        // found, or nothing was imported, the selection is cleared.
        const int row = int(m_imageHashes.indexOf(key));
        if (row >= 0) {
            selectRow(row);
            return;
        }
    }
    clearSelection();
}

void CustomIconViewController::deleteIcon() {
    // The row number is kept over the deletion so that the next icon moves under the selection.
    // Deleting row 3 of four icons leaves three, and min(3, 2) selects the new last row.
    const int row = selectedRow();
    if (!m_images || row < 0 || row >= m_imageHashes.size())
        return;
    m_images->deleteCustomImage(m_imageHashes.at(row));
    // The store's notification has reloaded the list.
    if (m_imageHashes.isEmpty())
        clearSelection();
    else
        selectRow(std::min(row, int(m_imageHashes.size()) - 1));
}

Qt::DropAction CustomIconViewController::validateDrop(const QMimeData *, bool internal,
                                                      IconBrowserListView::DropProposal proposal) {
    if (!internal || m_dragSourceIndex < 0)
        return Qt::IgnoreAction;
    // Refuses drops that would change nothing. For source 2 these are a drop on row 2 and one
    // between rows 2 and 3, which has index 3. The gap in front of the source passes here and is
    // caught in acceptDrop.
    if (proposal.on ? proposal.index == m_dragSourceIndex : proposal.index == m_dragSourceIndex + 1)
        return Qt::IgnoreAction;
    return Qt::MoveAction;
}

bool CustomIconViewController::acceptDrop(const QMimeData *, bool,
                                          IconBrowserListView::DropProposal proposal) {
    const int count = int(m_imageHashes.size());
    int source = m_dragSourceIndex;
    m_dragSourceIndex = -1;
    if (count == 0) {
        reloadData();
        return false;
    }
    // The list may have become shorter since the drag began, so the source is brought back to the
    // last row.
    if (source >= count)
        source = count - 1;
    // The highest destination is the count itself, which means behind the last icon.
    const int destination = std::min(moveDestination(source, proposal), count);
    if (source == destination) {
        reloadData();
        return false;
    }
    const QString key = m_imageHashes.takeAt(source);
    // Taking the key out moves later rows up by one, so a destination behind the source drops by
    // one. From source 1 to destination 4 the key is inserted at 3; from source 3 to destination 1
    // it is inserted at 1.
    m_imageHashes.insert(destination > source ? destination - 1 : destination, key);
    // Must come before the notification: this controller's own observer runs loadImageFiles, which
    // rebuilds the list from the file and would bring back the old order if it had not been
    // written yet.
    saveOrder();
    reloadData();
    NotificationCenter::defaultCenter().postNotification(customImagesChangedNotification, m_images.get());
    return true;
}

// ---- emoji ----------------------------------------------------------------

namespace {

// Covers characters that count as emoji without a selector behind them. Digits are not among them,
// so numbers in dropped text are not taken for emoji.
bool isPictographicCodePoint(char32_t c) {
    return (c >= 0x1F000 && c <= 0x1FAFF) || (c >= 0x2600 && c <= 0x27BF) || (c >= 0x2300 && c <= 0x23FF) ||
           (c >= 0x2B00 && c <= 0x2BFF) || (c >= 0x2190 && c <= 0x21FF) || (c >= 0x1F1E6 && c <= 0x1F1FF) ||
           c == 0x3030 || c == 0x303D || c == 0x3297 || c == 0x3299 || c == 0x203C || c == 0x2049 ||
           c == 0x2122 || c == 0x2139 || c == 0x24C2 || (c >= 0x25AA && c <= 0x25FE);
}

// An emoji grapheme: a pictographic first character, or any character turned
// into an emoji by the emoji presentation selector or a keycap.
bool isEmojiGrapheme(const QString &grapheme) {
    // Works on whole code points: U+1F600 takes two QChars in a QString, and neither half alone
    // would fall into the ranges.
    const QList<uint> codePoints = grapheme.toUcs4();
    if (codePoints.isEmpty())
        return false;
    if (isPictographicCodePoint(codePoints.first()))
        return true;
    // Lets through graphemes with an ordinary first character: the digit 1 followed by U+FE0F and
    // U+20E3 is a keycap emoji, while a plain 1 is not.
    return codePoints.contains(0xFE0F) || codePoints.contains(0x20E3);
}

} // namespace

EmojiIconViewController::EmojiIconViewController(IconSelectorTarget *delegate, QWidget *gridParent)
    : IconBrowserViewController(delegate, gridParent) {
    // Names and pictures both come from the shared emoji store, so this controller has no list of
    // its own to keep in step.
    const IconBrowserModel::Source source = namedPictures(
        []() -> const QStringList & { return EmojiIconStore::instance().emojis(); }, QStringLiteral("emoji:"),
        [](const QString &emoji) { return EmojiIconStore::instance().emojiImage(emoji, 32); });
    setUpBrowser(source, QSize(36, 32), 0, IconGridInsets);
    NotificationCenter::defaultCenter().addObserver(
        EmojiIconsChangedNotification, &EmojiIconStore::instance(),
        [this](const Notification &) { reloadData(); }, this);
}

// Nothing is removed: adding, deleting, editing and the size choice all have a use in this grid.
void EmojiIconViewController::configureToolbar(IconPickerToolbarController *) {}

QStringList EmojiIconViewController::emojisInText(const QString &text) {
    QStringList emojis;
    // Measures the text in bytes, two for each QChar, and gives up on an oversized one before the
    // costly split into graphemes.
    if (text.size() * qsizetype(sizeof(QChar)) > Pasteboard::maximumDataSize)
        return emojis;
    for (const QString &grapheme : EmojiIconStore::splitIntoGraphemes(text)) {
        if (!isEmojiGrapheme(grapheme))
            continue;
        emojis << grapheme;
        // The limit counts emoji found, not characters read, so long plain text in front of an
        // emoji does not use it up.
        if (emojis.size() >= MaximumDroppedEmojis)
            break;
    }
    return emojis;
}

void EmojiIconViewController::selectionChanged(int row) {
    if (m_editing) {
        updateDeleteButton();
        return;
    }
    const QStringList &emojis = EmojiIconStore::instance().emojis();
    if (m_enabled && row >= 0 && row < emojis.size()) {
        // An own copy of the emoji, so that it does not depend on the store's list while the
        // delegate and the history are called.
        const QString emoji = emojis.at(row);
        // An emoji reaches the delegate as a drawn image with a custom scale, not by name. The
        // toolbar size decides between 96 and 48, and the scale is 0.5 for both.
        const QImage image = EmojiIconStore::instance().unscaledEmojiImage(emoji, largeSizeIcons() ? 96 : 48);
        if (m_delegate)
            m_delegate->customIconSelected(image, 0.5);
        IconHistoryStore::instance().iconPicked(&EmojiIconProvider::instance(), emoji);
    }
    clearSelection();
}

void EmojiIconViewController::addIcon() {
    // The desktop has no character palette to open: the user is told where
    // emoji come from, as an alert the first time, later as a notification.
    const QString title = localizedString(QStringLiteral("action_add_emojis"));
    const QString message = localizedString(QStringLiteral("drag_drop_emojis_from_character_viewer_app"));
    UserDefaults &defaults = UserDefaults::standardUserDefaults();
    if (!defaults.boolForKey(QStringLiteral("AddEmojisMessageDisplayed"))) {
        QMessageBox box(QMessageBox::Information, title, title, QMessageBox::Ok,
                        m_browserView ? m_browserView->window() : nullptr);
        box.setInformativeText(message);
        fitMessageBoxToWindowTitle(&box);
        box.exec();
        // Set only after the box has been closed, so the alert counts as shown once the user has
        // seen it.
        defaults.setBool(QStringLiteral("AddEmojisMessageDisplayed"), true);
    } else {
        FeedbackCenter::feedbackCenter().showEditorNotification(title, message, FeedbackStateInfo);
    }
}

void EmojiIconViewController::deleteIcon() {
    const int row = selectedRow();
    EmojiIconStore &store = EmojiIconStore::instance();
    if (row < 0 || row >= store.emojis().size())
        return;
    store.deleteEmojiAtIndex(row);
    // Counted again after the deletion: the selection stays on the same row, or moves to the new
    // last one if the last emoji was deleted.
    const int count = int(store.emojis().size());
    if (count == 0)
        clearSelection();
    else
        selectRow(std::min(row, count - 1));
}

Qt::DropAction EmojiIconViewController::validateDrop(const QMimeData *data, bool internal,
                                                     IconBrowserListView::DropProposal proposal) {
    if (internal) {
        if (m_dragSourceIndex < 0)
            return Qt::IgnoreAction;
        // The same rule as for the user's own icons: a drop on the source, or in the gap right
        // behind it, would change nothing.
        if (proposal.on ? proposal.index == m_dragSourceIndex : proposal.index == m_dragSourceIndex + 1)
            return Qt::IgnoreAction;
        return Qt::MoveAction;
    }
    // Another view's private drag (another window's grid) is not ours to take.
    if (!data || data->hasFormat(EmojiIconDragType) || !data->hasText())
        return Qt::IgnoreAction;
    // Text from outside is accepted on its type alone; whether it holds any emoji is found out in
    // acceptDrop.
    return Qt::CopyAction;
}

bool EmojiIconViewController::acceptDrop(const QMimeData *data, bool internal,
                                         IconBrowserListView::DropProposal proposal) {
    EmojiIconStore &store = EmojiIconStore::instance();
    if (internal) {
        const int source = m_dragSourceIndex;
        m_dragSourceIndex = -1;
        // The store judges the move itself. Only a refusal reloads here; after a successful move
        // the observer from the constructor reloads on the store's notification.
        if (!store.moveEmojiFromIndex(source, moveDestination(source, proposal))) {
            reloadData();
            return false;
        }
        return true;
    }
    const QStringList emojis = data ? emojisInText(data->text()) : QStringList();
    if (emojis.isEmpty()) {
        reloadData();
        return false;
    }
    // The index is limited to the list's size, so a drop behind the last emoji appends.
    store.addEmojis(emojis.join(QString()), std::min(proposal.index, int(store.emojis().size())));
    return true;
}

// ---- history --------------------------------------------------------------

namespace {

constexpr int HistoryHeaderHeight = 19;

// The grid item of the history: pictures as everywhere, and the header of
// the map's section as a full-width caption.
class IconHistoryViewItem : public CollectionImageViewItem {
public:
    explicit IconHistoryViewItem(IconBrowserListView *view)
        : CollectionImageViewItem(QSize(36, 32)), m_view(view) {}

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override {
        if (!index.data(IconBrowserModel::IsHeaderRole).toBool()) {
            CollectionImageViewItem::paint(painter, option, index);
            return;
        }
        painter->save();
        // The caption is drawn in full here, without the base class, so it shows no picture and no
        // selection frame from there.
        painter->fillRect(option.rect, option.palette.color(QPalette::Window));
        painter->setPen(option.palette.color(QPalette::PlaceholderText));
        QFont font = option.font;
        font.setPointSizeF(font.pointSizeF() * 0.9);
        painter->setFont(font);
        painter->drawText(option.rect.adjusted(6, 0, -6, 0), Qt::AlignVCenter | Qt::AlignLeft,
                          index.data(Qt::DisplayRole).toString());
        painter->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override {
        if (!index.data(IconBrowserModel::IsHeaderRole).toBool())
            return CollectionImageViewItem::sizeHint(option, index);
        // Nearly the full viewport width leaves no room for an icon beside the caption, so the
        // map's icons start on a new line. The 200 serves when the view is already gone.
        const int width = m_view ? m_view->viewport()->width() - 1 : 200;
        return QSize(std::max(width, itemSize().width()), HistoryHeaderHeight);
    }

private:
    // Clears itself when the view is destroyed, which sizeHint checks before using it.
    QPointer<IconBrowserListView> m_view;
};

} // namespace

IconHistoryViewController::IconHistoryViewController(IconSelectorTarget *delegate, QWidget *gridParent)
    : IconBrowserViewController(delegate, gridParent) {
    IconBrowserModel::Source source;
    source.count = [this] {
        // The extra one is the header, which has a row even when the map has no icons. With 3
        // recent and 2 map icons there are 6 rows: 0 to 2 recent, 3 the header, 4 and 5 the map's.
        return int(IconHistoryStore::instance().items().size() + 1 + m_mapIcons.size());
    };
    source.headerRow = [this] { return headerRow(); };
    source.headerText = localizedString(QStringLiteral("mindmap_mindmap"));
    source.key = [this](int row) {
        const IconHistoryEntry *entry = entryAt(row);
        if (!entry || !entry->provider())
            return QString();
        // Map pictures come from the map's store, the others from shared ones.
        const bool mapIcon = entry->provider()->identifier().isEmpty();
        // Map icons carry the address of their map in the key in place of a provider identifier.
        // Both values go into one arg call, so a percent sign in a name is not taken for a place
        // marker.
        return QStringLiteral("history:%1:%2")
            .arg(mapIcon ? QStringLiteral("map%1").arg(
                               quintptr(m_unscaledMapProvider ? m_unscaledMapProvider->mindMap() : nullptr))
                         : entry->provider()->identifier(),
                 entry->name());
    };
    source.picture = [this](int row) {
        const IconHistoryEntry *entry = entryAt(row);
        QImage image =
            entry && entry->provider() ? entry->provider()->getPreviewImage(entry->name()) : QImage();
        return image.isNull() ? ResourceImages::imageNamed(QStringLiteral("locked_64")) : image;
    };
    // Rows differ in size (the header spans the grid).
    setUpBrowser(source, QSize(36, 32), 0, QMargins(4, 4, 4, 8), nullptr);
    auto *item = new IconHistoryViewItem(m_browserView);
    // The view becomes the item's parent and deletes it along with itself.
    item->setParent(m_browserView);
    item->setPadding(2);
    m_browserView->setItem(item);
    m_browserView->setHeaderHeight(HistoryHeaderHeight);
    m_browserView->setDropsAccepted(false);
    NotificationCenter::defaultCenter().addObserver(
        IconHistoryStoreChangedNotification, &IconHistoryStore::instance(),
        [this](const Notification &) { reloadData(); }, this);
}

IconHistoryViewController::~IconHistoryViewController() = default;

void IconHistoryViewController::configureToolbar(IconPickerToolbarController *toolbar) {
    // The history is filled by picking icons, not by hand: there is nothing to edit, and drops are
    // switched off in the constructor.
    toolbar->removeParts(IconPickerToolbarController::EditButton);
}

void IconHistoryViewController::passivateBrowser() {
    // The entries go first because they point to the two providers released below; the reload
    // comes last, when only the recent icons and the header are left.
    m_mapIcons.clear();
    m_scaledMapProvider.reset();
    m_unscaledMapProvider.reset();
    reloadData();
}

int IconHistoryViewController::headerRow() const {
    return int(IconHistoryStore::instance().items().size());
}

const IconHistoryEntry *IconHistoryViewController::entryAt(int row) const {
    const QList<IconHistoryEntry> &recent = IconHistoryStore::instance().items();
    if (row < 0)
        return nullptr;
    if (row < recent.size())
        return &recent.at(row);
    // Skips the recent icons and the header. With 3 recent icons, row 4 gives 4 - 3 - 1 = 0, the
    // first map icon, and the header row 3 gives -1 and so no entry. The pointer is valid only
    // until one of the lists changes.
    const qsizetype mapRow = row - recent.size() - 1;
    return mapRow >= 0 && mapRow < m_mapIcons.size() ? &m_mapIcons.at(mapRow) : nullptr;
}

void IconHistoryViewController::mindMapChanged(MindMap *map) {
    if (!m_enabled)
        return;
    // The old entries must go before the providers are replaced, since they point to them. With no
    // map the section simply stays empty.
    m_mapIcons.clear();
    m_scaledMapProvider = std::make_unique<MapCustomIconProvider>(map);
    m_scaledMapProvider->setCustomScale(0.5);
    m_unscaledMapProvider = std::make_unique<MapCustomIconProvider>(map);
    m_unscaledMapProvider->setCustomScale(NoIconCustomScale);
    if (map) {
        // Entries are unique by provider and name as the provider compares
        // them; a stock name and its 96-pixel twin count as one. Most topics
        // repeat a name already seen: one look-up of the name itself settles them.
        QSet<QString> seenStock;
        QSet<QString> seenScaled;
        QSet<QString> seenUnscaled;
        QSet<QString> seenTwins;
        StockIconProvider *stock = &StockIconProvider::instance();
        for (const MindMapNodePtr &node : map->nodes()) {
            const NodeIcon *icon = node->icon();
            if (!icon || icon->imageName().isEmpty())
                continue;
            const QString &name = icon->imageName();
            if (name.startsWith(CustomIconNamePrefix)) {
                // A scale this close to zero counts as none. The same image used both with and
                // without a scale gives two entries, but two different scales give one, shown with
                // the provider's 0.5.
                const bool scaled = icon->customScale() > 0.01;
                QSet<QString> &seen = scaled ? seenScaled : seenUnscaled;
                if (seen.contains(name))
                    continue;
                seen.insert(name);
                m_mapIcons.append(
                    IconHistoryEntry(scaled ? m_scaledMapProvider.get() : m_unscaledMapProvider.get(),
                                     name.mid(CustomIconNamePrefix.size())));
            } else {
                if (seenStock.contains(name))
                    continue;
                seenStock.insert(name);
                // "star_48" and "star_96" both turn into "star_96", so the second one met is
                // skipped. The entry keeps the name met first in the map.
                const QString twin = QString(name).replace(QLatin1String("48"), QLatin1String("96"));
                if (seenTwins.contains(twin))
                    continue;
                seenTwins.insert(twin);
                m_mapIcons.append(IconHistoryEntry(stock, name));
            }
        }
    }
    reloadData();
}

void IconHistoryViewController::selectionChanged(int row) {
    const IconHistoryEntry *entry = entryAt(row);
    if (m_enabled && entry && entry->provider()) {
        // A copy, and the section is determined beforehand: the calls below may change the lists,
        // after which the pointer and the row would no longer fit.
        const IconHistoryEntry picked = *entry;
        const bool recent = row < headerRow();
        // The provider answers through this object, which is passed as the target;
        // stockIconSelected and customIconSelected below hand the icon on to the real delegate.
        picked.provider()->selectIcon(picked.name(), largeSizeIcons(), this);
        // Only a pick from the recent section is reported to the history here; a map icon is
        // handed over without that step.
        if (recent)
            IconHistoryStore::instance().iconPicked(picked.provider(), picked.name());
    }
    clearSelection();
}

void IconHistoryViewController::stockIconSelected(const QString &name) {
    if (m_delegate)
        m_delegate->stockIconSelected(name);
}

void IconHistoryViewController::customIconSelected(const QImage &image, double customScale) {
    if (m_delegate)
        m_delegate->customIconSelected(image, customScale);
}

} // namespace quorvix
