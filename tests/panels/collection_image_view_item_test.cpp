#include <gtest/gtest.h>

#include <QListView>
#include <QPainter>
#include <QStandardItemModel>

#include "panels/icons/collection_image_view_item.h"

namespace quorvix::test {

namespace {

QPixmap solidCollectionPicture(QSize size, const QColor &color) {
    QPixmap pixmap(size);
    pixmap.fill(color);
    return pixmap;
}

} // namespace

// Three 40 × 40 items in a row: a small red picture, a large green picture
// (shrunk to fit) and a blue icon. Probes the colour behind and in each item.
TEST(CollectionImageViewItemTest, PaintsPictureOverSelectionOrDropTargetOnly) {
    QStandardItemModel model;
    auto *small = new QStandardItem;
    small->setData(solidCollectionPicture(QSize(10, 10), Qt::red), Qt::DecorationRole);
    auto *large = new QStandardItem;
    large->setData(solidCollectionPicture(QSize(200, 100), Qt::green).toImage(), Qt::DecorationRole);
    auto *icon = new QStandardItem;
    icon->setData(QIcon(solidCollectionPicture(QSize(64, 64), Qt::blue)), Qt::DecorationRole);
    model.appendRow(small);
    model.appendRow(large);
    model.appendRow(icon);

    QListView view;
    view.setViewMode(QListView::IconMode);
    view.setFlow(QListView::LeftToRight);
    view.setUniformItemSizes(true);
    view.setSpacing(0);
    view.setFrameShape(QFrame::NoFrame);
    auto *item = new CollectionImageViewItem(QSize(40, 40), &view);
    view.setItemDelegate(item);
    view.setModel(&model);
    QPalette palette = view.palette();
    palette.setColor(QPalette::Base, Qt::white);
    palette.setColor(QPalette::Highlight, QColor(0x33, 0x66, 0xcc));
    view.setPalette(palette);
    view.resize(200, 60);
    view.show();

    EXPECT_EQ(item->sizeHint(QStyleOptionViewItem(), model.index(0, 0)), QSize(40, 40));
    const QRect first = view.visualRect(model.index(0, 0));
    const QRect second = view.visualRect(model.index(1, 0));
    const QRect third = view.visualRect(model.index(2, 0));
    ASSERT_EQ(first.size(), QSize(40, 40));

    const auto probe = [&](const QRect &rect, int dx, int dy) {
        return view.viewport()->grab().toImage().pixelColor(rect.topLeft() + QPoint(dx, dy)).name();
    };
    const QString white = QStringLiteral("#ffffff");
    const QString highlight = QStringLiteral("#3366cc");

    // Nothing selected: plain background, pictures centred, the large one
    // shrunk to 40 × 20 (rows 10..29), the icon at 40 × 40.
    EXPECT_EQ(probe(first, 20, 20), QStringLiteral("#ff0000"));
    EXPECT_EQ(probe(first, 2, 2), white);
    EXPECT_EQ(probe(second, 20, 20), QStringLiteral("#00ff00"));
    EXPECT_EQ(probe(second, 1, 11), QStringLiteral("#00ff00"));
    EXPECT_EQ(probe(second, 20, 4), white);
    EXPECT_EQ(probe(third, 20, 20), QStringLiteral("#0000ff"));

    // A selected item gets the highlight behind its picture, the others not.
    view.selectionModel()->select(model.index(0, 0), QItemSelectionModel::ClearAndSelect);
    EXPECT_EQ(probe(first, 2, 2), highlight);
    EXPECT_EQ(probe(first, 20, 20), QStringLiteral("#ff0000"));
    EXPECT_EQ(probe(second, 20, 4), white);

    // The drop target is highlighted too, until the drag leaves.
    view.clearSelection();
    item->setDropTarget(model.index(1, 0));
    view.viewport()->update();
    EXPECT_EQ(probe(first, 2, 2), white);
    EXPECT_EQ(probe(second, 20, 4), highlight);
    item->setDropTarget(QModelIndex());
    view.viewport()->update();
    EXPECT_EQ(probe(second, 20, 4), white);
}

} // namespace quorvix::test
