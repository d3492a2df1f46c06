#pragma once

#include <QAbstractListModel>
#include <QStyledItemDelegate>

#include "store/cloud/file_list_item.h"
#include "window/kit/mind_map_outline_view.h"

namespace quorvix {

class FileListItem;

// What the cloud file list asks of its explorer.
class CloudFileListDelegate {
public:
    virtual ~CloudFileListDelegate() = default;
    // A row's name was edited to a different full name.
    virtual void renameFileItem(const FileListItemPtr &item, const QString &newName) = 0;
    virtual bool allowInplaceEditing() = 0;
    // A row was dropped on a folder row: true when the move was started.
    virtual bool moveSourceItem(const FileListItemPtr &item, const FileListItemPtr &folder) = 0;
    virtual bool allowCloudImageDrag() = 0;
    // A map row is about to be painted while thumbnails are shown.
    virtual void fetchThumbnail(const FileListItemPtr &item) = 0;
};

// The flat list of one cloud folder (or of search results): the rows, their
// thumbnails and dimming, renaming in place and row drags within the same
// list. Names come from the cloud and are shown as plain text.
class CloudFileListModel : public QAbstractListModel {
    Q_OBJECT
public:
    // The mime type of cloud pictures dropped into a map.
    static constexpr const char *CloudImageDataType = "com.fenwrightlabs.quorvixpro.cloudimage";
    enum Role { ItemRole = Qt::UserRole + 1, DetailsRole };

    explicit CloudFileListModel(CloudFileListDelegate *delegate, QObject *parent = nullptr);

    const FileListItems &items() const { return m_items; }
    FileListItemPtr itemAt(int row) const { return m_items.value(row); }
    void assignItems(const std::optional<FileListItems> &items, bool searching);
    void assignItems(const FileListItems &items) { assignItems(items, false); }
    void removeAllObjects();
    bool isSearching() const { return m_isSearching; }

    bool caseSensitive() const { return m_caseSensitive; }
    void setCaseSensitive(bool caseSensitive) { m_caseSensitive = caseSensitive; }
    bool sourcePathIsEqualToPath(const QString &a, const QString &b) const;
    bool displayFilesGrayed() const { return m_displayFilesGrayed; }
    void setDisplayFilesGrayed(bool grayed) { m_displayFilesGrayed = grayed; }
    bool readOnly() const { return m_readOnly; }
    void setReadOnly(bool readOnly) { m_readOnly = readOnly; }
    bool showThumbnails() const { return m_showThumbnails; }
    void setShowThumbnails(bool show);
    // Forgets every map row's thumbnail and its missing mark, keeping the rows.
    void invalidateThumbnails();
    // Null: no drags.
    QString dragDataFormat() const { return m_dragDataFormat; }
    void setDragDataFormat(const QString &format) { m_dragDataFormat = format; }
    CloudFileListDelegate *delegate() const { return m_delegate; }

    // "1.5 kB", "3.0 MB", "12 bytes", each after a left-to-right mark.
    static QString humanReadableByteCount(qint64 count);
    static QString typeImageNameForFileType(FileListItemType type);
    // The shown name: the cloud's text with control characters as spaces,
    // inside a direction isolate so no override inside it turns what follows.
    static QString displayFileName(const QString &name);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QStringList mimeTypes() const override;
    QMimeData *mimeData(const QModelIndexList &indexes) const override;
    bool canDropMimeData(const QMimeData *data, Qt::DropAction action, int row, int column,
                         const QModelIndex &parent) const override;
    bool dropMimeData(const QMimeData *data, Qt::DropAction action, int row, int column,
                      const QModelIndex &parent) override;
    Qt::DropActions supportedDropActions() const override { return Qt::MoveAction; }
    Qt::DropActions supportedDragActions() const override { return Qt::MoveAction; }

    // The drag this list started, while it runs (a drop counts only from it).
    void setDragValid(bool valid) { m_dragValid = valid; }
    bool dragValid() const { return m_dragValid; }
    void setDropSourceIsOwnView(bool own) { m_dropSourceIsOwnView = own; }

private:
    CloudFileListDelegate *m_delegate;
    FileListItems m_items;
    bool m_isSearching = false;
    bool m_caseSensitive = false;
    bool m_displayFilesGrayed = false;
    bool m_readOnly = false;
    bool m_showThumbnails = false;
    bool m_dragValid = false;
    bool m_dropSourceIsOwnView = false;
    QString m_dragDataFormat;
};

// Paints a row: type icon or thumbnail, the name and a details line.
class CloudFileListRowDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    static constexpr int FolderRowHeight = 18;
    static constexpr int FileRowHeight = 31;
    static constexpr int ThumbnailRowHeight = 73;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;
};

// The list's view: shows its empty text while it has no rows, hands Left,
// Return and the context menu to its controller, and takes drops only of
// its own drags.
class CloudFileListView : public MindMapOutlineView {
    Q_OBJECT
public:
    explicit CloudFileListView(QWidget *parent = nullptr);

    CloudFileListModel *listModel() const;
    QString emptyText() const { return m_emptyText; }
    void setEmptyText(const QString &text);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void startDrag(Qt::DropActions supportedActions) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    bool acceptsDrop(QDropEvent *event) const;
    QString m_emptyText;
};

} // namespace quorvix
