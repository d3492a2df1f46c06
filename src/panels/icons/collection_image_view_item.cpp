#include "panels/icons/collection_image_view_item.h"

#include <QIcon>
#include <QImage>
#include <QPainter>
#include <QPixmap>

namespace quorvix {

CollectionImageViewItem::CollectionImageViewItem(QSize itemSize, QObject *parent)
    : QStyledItemDelegate(parent), m_itemSize(itemSize) {}

bool CollectionImageViewItem::isHighlighted(const QStyleOptionViewItem &option,
                                            const QModelIndex &index) const {
    if (option.state & QStyle::State_Selected)
        return true;
    return m_dropTarget.isValid() && index.isValid() && QModelIndex(m_dropTarget) == index;
}

QColor CollectionImageViewItem::highlightColor(const QStyleOptionViewItem &option) {
    return option.palette.color(QPalette::Active, QPalette::Highlight);
}

namespace {

// The picture a DecorationRole value holds; the pixel ratio is asked for
// only by an icon (asking a widget for it looks up its screen).
template <class Ratio> QPixmap pictureInValue(const QVariant &value, QSize size, Ratio ratio) {
    switch (value.typeId()) {
    case QMetaType::QPixmap:
        return value.value<QPixmap>();
    case QMetaType::QImage:
        return QPixmap::fromImage(value.value<QImage>());
    case QMetaType::QIcon: {
        const QIcon icon = value.value<QIcon>();
        return icon.isNull() ? QPixmap() : icon.pixmap(size, ratio());
    }
    default:
        return QPixmap();
    }
}

} // namespace

QPixmap CollectionImageViewItem::pictureOf(const QModelIndex &index, QSize size, qreal devicePixelRatio) {
    return pictureInValue(index.data(Qt::DecorationRole), size,
                          [devicePixelRatio] { return devicePixelRatio; });
}

void CollectionImageViewItem::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                    const QModelIndex &index) const {
    // Filling and copying change nothing in the painter: only a scaled
    // picture needs its state saved.
    if (isHighlighted(option, index))
        painter->fillRect(option.rect, highlightColor(option));

    const QRect box = option.rect.adjusted(m_padding, m_padding, -m_padding, -m_padding);
    const QPixmap picture =
        box.isEmpty() ? QPixmap() : pictureInValue(index.data(Qt::DecorationRole), box.size(), [painter] {
            return painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        });
    if (picture.isNull())
        return;
    // The picture's own size in device-independent pixels, shrunk to fit.
    QSizeF size = QSizeF(picture.size()) / picture.devicePixelRatioF();
    if (size == QSizeF(box.size())) {
        // Decoded at the size it is drawn: copied as it is.
        painter->drawPixmap(box.topLeft(), picture);
        return;
    }
    if (size.width() > box.width() || size.height() > box.height())
        size = size.scaled(QSizeF(box.size()), Qt::KeepAspectRatio);
    QRectF target(QPointF(), size);
    target.moveCenter(QRectF(box).center());
    painter->save();
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->drawPixmap(target, picture, QRectF(picture.rect()));
    painter->restore();
}

QSize CollectionImageViewItem::sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const {
    return m_itemSize;
}

} // namespace quorvix
