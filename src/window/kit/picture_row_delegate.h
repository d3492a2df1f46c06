#pragma once

#include <QStyledItemDelegate>

namespace quorvix {

// A list row that shows one picture (the row's DecorationRole image): the row's highlight (selected,
// current, under the mouse) is drawn over the whole row as the style draws an empty item, and the
// picture inside it, centred with a margin all round and in its own colours, so the highlight shows
// on every side of the picture rather than only beside it. The slides and the palette's colours
// are listed so.
class PictureRowDelegate : public QStyledItemDelegate {
public:
    explicit PictureRowDelegate(int margin, QObject *parent = nullptr);

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;

private:
    int m_margin;
};

} // namespace quorvix
