#pragma once

#include <QPersistentModelIndex>
#include <QSize>
#include <QStyledItemDelegate>

namespace quorvix {

// The grid item of the picture browsers (icon pages, style presets): paints
// the index's picture (Qt::DecorationRole: QPixmap, QImage or QIcon) centred
// in the item, scaled down to fit and never up, over the palette's highlight
// colour while the item is selected or is the target of a drag over the view,
// and over nothing otherwise. Every item has the same size (itemSize()), so
// the views can use uniform item sizes.
class CollectionImageViewItem : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit CollectionImageViewItem(QSize itemSize = QSize(32, 32), QObject *parent = nullptr);

    QSize itemSize() const { return m_itemSize; }
    void setItemSize(QSize size) { m_itemSize = size; }
    // Space kept free around the picture inside the item (0 by default).
    int padding() const { return m_padding; }
    void setPadding(int padding) { m_padding = padding; }

    // The item the current drag points at ("on" it); an invalid index for none.
    // The view's drag handlers set and clear it and repaint.
    QModelIndex dropTarget() const { return m_dropTarget; }
    void setDropTarget(const QModelIndex &index) { m_dropTarget = index; }

    // Whether the item at `index`, drawn with `option`, gets the highlight.
    bool isHighlighted(const QStyleOptionViewItem &option, const QModelIndex &index) const;
    // The colour behind a highlighted item.
    static QColor highlightColor(const QStyleOptionViewItem &option);
    // The picture at `index` as a pixmap for `size` device-independent pixels.
    static QPixmap pictureOf(const QModelIndex &index, QSize size, qreal devicePixelRatio);

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    QSize m_itemSize;
    int m_padding = 0;
    QPersistentModelIndex m_dropTarget;
};

} // namespace quorvix
