#pragma once

#include <QStyledItemDelegate>

namespace quorvix {

class FileListAdapter;

// Paints a file list row: the type picture or thumbnail, the name on one
// line, a details line under a file's name and the offline badge; edits the
// name in place with a line edit over the file-name validator (a file without
// its extension). Thumbnails are fetched only for the rows it paints.
class FileListCellView : public QStyledItemDelegate {
    Q_OBJECT
public:
    static constexpr int IconSize = 16;
    static constexpr int ThumbnailSize = 64;
    static constexpr int Margin = 4;
    static constexpr int BadgeSize = 12;

    explicit FileListCellView(FileListAdapter *adapter);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;
    void updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                              const QModelIndex &index) const override;

    // Where the name lies in a row (its editor goes there).
    QRect nameRect(const QStyleOptionViewItem &option, const QModelIndex &index) const;

private:
    FileListAdapter *m_adapter;
};

} // namespace quorvix
