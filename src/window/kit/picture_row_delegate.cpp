/*
 * Paints a list row in two passes: the style draws an empty item for the highlight and focus
 * frame, then the row's image is scaled and centred on top.
 */
#include "window/kit/picture_row_delegate.h"

#include <QApplication>
#include <QIcon>
#include <QImage>
#include <QPainter>
#include <QStyle>

namespace quorvix {

PictureRowDelegate::PictureRowDelegate(int margin, QObject *parent)
    : QStyledItemDelegate(parent), m_margin(margin) {}

void PictureRowDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                               const QModelIndex &index) const {
    // The row as the style draws an empty item: its highlight and its focus frame over the whole
    // row, not only the part beside the picture.
    QStyleOptionViewItem row = option;
    // Has to come before the clearing below, since it fills the icon and text from the index and
    // would put them back.
    initStyleOption(&row, index);
    row.features &= ~(QStyleOptionViewItem::HasDecoration | QStyleOptionViewItem::HasDisplay);
    row.icon = QIcon();
    row.text.clear();
    row.showDecorationSelected = true;
    const QWidget *widget = row.widget;
    QStyle *style = widget ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &row, painter, widget);
    const QVariant decoration = index.data(Qt::DecorationRole);
    const QImage picture = decoration.canConvert<QImage>() ? decoration.value<QImage>() : QImage();
    if (picture.isNull())
        return;
    const QRect room = option.rect.adjusted(m_margin, m_margin, -m_margin, -m_margin);
    // Scales up as well as down, keeping the proportions. With a margin of 4, a 100x60 row leaves
    // 92x52; a 200x100 picture becomes 92x46 and sits 3 pixels below the top of that room.
    const QSize size = picture.deviceIndependentSize().toSize().scaled(room.size(), Qt::KeepAspectRatio);
    const QRect target(QPoint(room.left() + (room.width() - size.width()) / 2,
                              room.top() + (room.height() - size.height()) / 2),
                       size);
    // The painter is shared with the other rows, so the smoothing hint is undone after the
    // picture.
    painter->save();
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->drawImage(target, picture);
    painter->restore();
}

} // namespace quorvix
