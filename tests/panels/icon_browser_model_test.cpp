// The icon grids' model keeps each decoded picture with its row: a row is
// decoded once, a reload keeps the pictures of rows that still show them,
// a row that shows another picture is decoded again, and what is kept stays
// within the model's budget.
#include <gtest/gtest.h>

#include <QApplication>
#include <QColor>
#include <QImage>
#include <QPixmap>

#include "panels/icons/icon_browser.h"

namespace quorvix::test {

namespace {

// A model over a list of colour names: each row's picture is a 64-pixel
// square of its colour, its key the name.
struct ColourRows {
    QStringList names;
    QStringList decoded;

    IconBrowserModel::Source source() {
        IconBrowserModel::Source source;
        source.count = [this] { return int(names.size()); };
        source.key = [this](int row) { return names.value(row); };
        source.picture = [this](int row) {
            decoded << names.at(row);
            QImage image(64, 64, QImage::Format_ARGB32);
            image.fill(QColor(names.at(row)));
            return image;
        };
        return source;
    }
};

QPixmap pictureOf(const IconBrowserModel &model, int row) {
    return model.data(model.index(row, 0), Qt::DecorationRole).value<QPixmap>();
}

QColor colourOf(const QPixmap &pixmap) {
    return pixmap.toImage().pixelColor(pixmap.width() / 2, pixmap.height() / 2);
}

} // namespace

TEST(IconBrowserModel, DecodesEachRowOnceAndFollowsRowsThatChange) {
    ColourRows rows;
    rows.names = {QStringLiteral("red"), QStringLiteral("green"), QStringLiteral("blue")};
    IconBrowserModel model(rows.source(), QSize(28, 28));
    const qreal ratio = qApp->devicePixelRatio();

    const QPixmap first = pictureOf(model, 1);
    EXPECT_EQ(colourOf(first), QColor(QStringLiteral("green")));
    EXPECT_EQ(first.size(), (QSizeF(28, 28) * ratio).toSize());
    EXPECT_EQ(colourOf(pictureOf(model, 1)), QColor(QStringLiteral("green")));
    EXPECT_EQ(rows.decoded, QStringList{QStringLiteral("green")});

    // The row shows another picture without a reload: that one is decoded.
    rows.names[1] = QStringLiteral("yellow");
    EXPECT_EQ(colourOf(pictureOf(model, 1)), QColor(QStringLiteral("yellow")));
    EXPECT_EQ(rows.decoded.size(), 2);

    // Reordered and reloaded: every picture decoded before is found again
    // by its key at its new row; only the new one is decoded.
    pictureOf(model, 0);
    rows.decoded.clear();
    rows.names = {QStringLiteral("yellow"), QStringLiteral("white"), QStringLiteral("red")};
    model.reload();
    EXPECT_EQ(colourOf(pictureOf(model, 0)), QColor(QStringLiteral("yellow")));
    EXPECT_EQ(colourOf(pictureOf(model, 2)), QColor(QStringLiteral("red")));
    EXPECT_EQ(colourOf(pictureOf(model, 1)), QColor(QStringLiteral("white")));
    EXPECT_EQ(rows.decoded, QStringList{QStringLiteral("white")});

    // A row with no picture (empty key) answers none, and no decode.
    rows.names[1].clear();
    EXPECT_TRUE(pictureOf(model, 1).isNull());
    EXPECT_EQ(rows.decoded.size(), 1);
}

TEST(IconBrowserModel, LetsItsPicturesGoPastItsBudget) {
    ColourRows rows;
    const QStringList colours = QColor::colorNames();
    for (int row = 0; row < 1200; ++row)
        rows.names << colours.at(row % colours.size()) + QLatin1Char('#') + QString::number(row);
    IconBrowserModel::Source source = rows.source();
    source.picture = [&rows](int row) {
        rows.decoded << rows.names.at(row);
        QImage image(128, 128, QImage::Format_ARGB32_Premultiplied);
        image.fill(QColor(rows.names.at(row).section(QLatin1Char('#'), 0, 0)));
        return image;
    };
    // 64 KB a picture at a pixel ratio of 1: the budget holds fewer than 1,200.
    IconBrowserModel model(source, QSize(128, 128) / qApp->devicePixelRatio());
    for (int row = 0; row < rows.names.size(); ++row)
        ASSERT_FALSE(pictureOf(model, row).isNull());
    ASSERT_EQ(rows.decoded.size(), 1200);
    // The first rows were let go and come back decoded again; the last ones are kept.
    EXPECT_EQ(colourOf(pictureOf(model, 0)), QColor(colours.at(0)));
    EXPECT_EQ(rows.decoded.size(), 1201);
    pictureOf(model, 1199);
    EXPECT_EQ(rows.decoded.size(), 1201);
}

} // namespace quorvix::test
