#pragma once

#include <QAbstractListModel>
#include <QImage>
#include <QPointer>

#include <functional>

#include "base/file_name_formatter.h"
#include "explorers/base/deferred_row_work.h"
#include "explorers/filelist/cloud_table_view.h"
#include "explorers/filelist/file_list_cell_view.h"
#include "store/cloud/file_list_item.h"

class QVBoxLayout;

namespace quorvix {

class FileListCellView;
class ToolbarBackground;

// The drag type of a cloud's image row dropped on the map canvas; its text is the item's path.
inline const QString CloudImageDragType = QStringLiteral("com.fenwrightlabs.quorvixpro.cloudimage");

// What a file list asks of the explorer that owns it.
class FileListAdapterDelegate {
public:
    virtual ~FileListAdapterDelegate() = default;
    // A row's name was edited to a different name (the full name, with the extension).
    virtual void renameFileItem(const FileListItemPtr &item, const QString &newName) = 0;
    // Whether a row's name may be edited now.
    virtual bool allowInplaceEditing() = 0;
    // A row was dropped on a folder row; true when the move was started.
    virtual bool moveSourceItem(const FileListItemPtr &item, const FileListItemPtr &folder) = 0;
    // Whether an image row's drag also carries the cloud image type.
    virtual bool allowCloudImageDrag() = 0;
    // Fills the item's thumbnail, or marks it as having none.
    virtual void fetchThumbnail(const FileListItemPtr &item) = 0;
    // Whether the file was saved here with changes its server has not seen yet.
    virtual bool hasUnsentChanges(const FileListItemPtr &item) {
        (void)item;
        return false;
    }
};

// The model of a flat list of files and folders (FileListItem rows) shown by
// a CloudTableView with FileListCellView rows: it formats names, sizes and
// dates, fetches thumbnails for the rows that were painted, carries row drags
// within its own table and turns an edited row name into a rename request.
//
// A thumbnail is never made while painting: a row painted without one shows
// its type picture and asks for it; the thumbnails asked for are fetched one
// per event-loop turn (at start-up only after the first frame, see
// FirstFrameGate) and each row repaints with its own.
//
// Row heights come from what is known without reading a file: folders 18,
// files 31, files with thumbnails shown 73 until their thumbnail turns out
// to be missing (the row then shrinks). Main thread only.
class FileListAdapter : public FileListCellModel<QAbstractListModel> {
    Q_OBJECT
public:
    enum Role {
        ItemRole = Qt::UserRole + 1, // the FileListItemPtr
        DetailsRole,                 // the details line
        IsFolderRole,
        IsGrayedRole, // a dimmed file row
        PathRole,
    };

    static constexpr int FolderRowHeight = 18;
    static constexpr int FileRowHeight = 31;
    static constexpr int ThumbnailRowHeight = 73;

    explicit FileListAdapter(FileListAdapterDelegate *delegate, QObject *parent = nullptr);
    ~FileListAdapter() override;

    FileListAdapterDelegate *delegate() const { return m_delegate; }
    void setDelegate(FileListAdapterDelegate *delegate) { m_delegate = delegate; }

    // Binds the table (nil detaches): model, row delegate, drags.
    void setTableView(CloudTableView *table);
    CloudTableView *tableView() const { return m_tableView; }
    FileListCellView *cellView() const { return m_cellView; }

    // Paths compare exactly when case-sensitive, else ignoring case.
    bool sourcePathIsEqualToPath(const QString &source, const QString &path) const;
    bool caseSensitive() const { return m_caseSensitive; }
    void setCaseSensitive(bool sensitive) { m_caseSensitive = sensitive; }

    // The drag type of rows; empty: no drags.
    QString dragDataFormat() const { return m_dragDataFormat; }
    void setDragDataFormat(const QString &format);
    bool dragValid() const { return m_dragValid; }

    bool displayFilesGrayed() const { return m_displayFilesGrayed; }
    void setDisplayFilesGrayed(bool grayed);
    bool readOnly() const { return m_readOnly; }
    void setReadOnly(bool readOnly) { m_readOnly = readOnly; }

    // Ends in-place editing without renaming.
    void cancelEditing();
    bool isCancellingEdit() const { return m_cancelEdit > 0; }

    // ---- rows ----
    // How a listing was taken in.
    enum class Assignment {
        Replaced,  // the rows were reset: selection and scroll position start afresh
        Refreshed, // the same rows in the same order, updated in place
        Reordered, // the same rows in another order, moved with their selection
    };
    // Shows a listing. A row whose file is unchanged (same id, type, date and
    // size) keeps its thumbnail; a listing of the rows already shown updates
    // or moves them instead of resetting the list.
    Assignment assignItems(const FileListItems &items, bool searching);
    Assignment assignItems(const FileListItems &items) { return assignItems(items, false); }
    // Puts the rows in name or date order in place (as sortFileListItems
    // does), keeping the selection and the current row where it was on screen.
    void sortItems(bool sortOnDate);
    // The next listing takes over no thumbnail (the thumbnail store changed).
    void setThumbnailsOutdated() { m_thumbnailsOutdated = true; }
    void removeAllObjects();
    const FileListItems &items() const { return m_items; }
    bool isSearching() const { return m_isSearching; }
    FileListItemPtr itemAt(int row) const { return m_items.value(row); }
    FileListItemPtr itemForIndex(const QModelIndex &index) const;
    QModelIndex indexForItem(const FileListItem *item) const;
    // The rows are painted again (what the delegate says of them changed).
    void repaintRows();

    // ---- pictures and texts ----
    static QString typeImageNameForFileType(FileListItemType type);
    // The type picture (16 points at the given device pixel ratio).
    static QImage typeImageForItem(const FileListItem &item, qreal devicePixelRatio = 1.0);
    // The type picture at 0.4 opacity, made once per name and kept for the process.
    static QImage dimmedTypeImageForItem(const FileListItem &item, qreal devicePixelRatio = 1.0);
    // "‎%d bytes" up to 1023, else "‎%.1f kB" (MB, GB, TB, PB, EB), each with a left-to-right mark.
    static QString humanReadableByteCount(qint64 count);
    // The name shown for a row: one line, line breaks and controls as spaces,
    // direction controls made visible, inside a direction isolate.
    static QString displayFileName(const QString &name);
    // The details line of a row: the folder of a search result (isolated as a
    // name is), else "date size-word size"; empty for a file that could not be read.
    QString detailsText(const FileListItem &item) const;
    QString sizeText() const { return m_sizeText; }

    // ---- thumbnails ----
    // Keeps the selection and scrolls it into view.
    void setShowThumbnails(bool show);
    // Drops every map row's thumbnail so that painting fetches them again.
    void invalidateThumbnails();
    // Asks the delegate for the item's thumbnail (only while shown, once per item).
    void fetchThumbnail(const FileListItemPtr &item);
    // A painted row without its thumbnail: fetched on a later event-loop turn.
    void requestThumbnail(const FileListItemPtr &item);
    // Fetches every thumbnail asked for and not yet fetched, now.
    void fetchRequestedThumbnails();
    int requestedThumbnailCount() const { return m_requestedThumbnails.count(); }
    // How many thumbnails were asked for (benchmarks and tests).
    int thumbnailFetchCount() const { return m_thumbnailFetches; }
    void resetThumbnailFetchCount() { m_thumbnailFetches = 0; }
    // The row's height from what is known now.
    int rowHeight(const FileListItem &item) const;

    // ---- renaming ----
    bool allowInplaceEditing() const;
    // The text a row's name field edits: a file's name without its extension.
    QString editingText(const FileListItem &item) const;
    // A name field ended editing with that text: ignored while cancelling or
    // reloading; a file keeps its extension; an unchanged or empty name sends
    // nothing. Answers whether the delegate was asked to rename.
    bool cellEndEdit(const QModelIndex &index, const QString &text) override;
    const FileNameFormatter &fileNameFormatter() const { return m_fileNameFormatter; }
    const FileNameFormatter &directoryFormatter() const { return m_directoryFormatter; }

    // ---- drags within the table ----
    // Whether a drag of that data may drop on the row (a drop between rows
    // counts for the proposed row).
    bool validateDrop(const QMimeData *data, int row) const;
    bool acceptDrop(const QMimeData *data, int row);

    // ---- the rows' cells ----
    bool fileListCell(const QModelIndex &index, qreal devicePixelRatio, FileListCell *cell) override;
    QLineEdit *createCellNameEditor(QWidget *parent, const QModelIndex &index) override;
    void setCellNameEditorText(QLineEdit *editor, const QModelIndex &index) override;

    // ---- QAbstractListModel ----
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QStringList mimeTypes() const override;
    QMimeData *mimeData(const QModelIndexList &indexes) const override;
    bool canDropMimeData(const QMimeData *data, Qt::DropAction action, int row, int column,
                         const QModelIndex &parent) const override;
    bool dropMimeData(const QMimeData *data, Qt::DropAction action, int row, int column,
                      const QModelIndex &parent) override;

private:
    void relayoutKeepingSelection();
    bool refreshRowsInPlace(const FileListItems &incoming, bool takeThumbnails);
    bool reorderRows(const FileListItems &incoming, bool takeThumbnails);
    void takeOverThumbnails(const FileListItems &incoming);
    QString rowKey(const FileListItem &item) const;
    int dropRow(int row, const QModelIndex &parent) const;
    // Fetches the thumbnail of a row that asked for one and repaints the row;
    // false for a row no longer shown.
    bool fetchRequestedThumbnail(const FileListItemPtr &item);

    FileListAdapterDelegate *m_delegate;
    QPointer<CloudTableView> m_tableView;
    FileListCellView *m_cellView = nullptr;
    FileListItems m_items;
    FileNameFormatter m_fileNameFormatter;
    FileNameFormatter m_directoryFormatter;
    QString m_sizeText;
    QString m_dragDataFormat;
    int m_cancelEdit = 0;
    int m_thumbnailFetches = 0;
    bool m_displayFilesGrayed = false;
    bool m_readOnly = false;
    mutable bool m_dragValid = false;
    bool m_isSearching = false;
    bool m_caseSensitive = false;
    bool m_thumbnailsOutdated = false;
    DeferredRowWork<FileListItem> m_requestedThumbnails{
        this, [this](const FileListItemPtr &item) { return fetchRequestedThumbnail(item); }};
};

// The view of a flat file list explorer: a column of its toolbar strip over the list (no frame,
// rows from the adapter, keys and menus to the controller), with what `between` makes in the view
// between the two. Named "<name>View" and "<name>Toolbar".
struct FileListColumn {
    QWidget *view;
    ToolbarBackground *toolbar;
    CloudTableView *table;
};
FileListColumn makeFileListColumn(const QString &name, FileListAdapter *adapter, CloudTableViewDelegate *controller,
                                  const std::function<QWidget *(QWidget *view)> &between = {});

} // namespace quorvix
