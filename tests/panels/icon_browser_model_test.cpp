// The icon grids' model keeps each decoded picture with its row: a row is
// decoded once, a reload keeps the pictures of rows that still show them,
// a row that shows another picture is decoded again, and what is kept stays
// within the model's budget.
#include <gtest/gtest.h>

#include <QApplication>
#include <QColor>
#include <QImage>
#include <QPixmap>
#include <QSet>
#include <QThread>

#include <optional>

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

// The rows a grid paints, or is about to show, are decoded together (scaled
// on several threads): each to the picture it has decoded alone, once, in
// whatever format its source has, and that shows the pixels of its
// picture's pixmap plainly scaled; rows with no picture stay empty, and rows already kept or
// found again after a reload are not decoded again.
TEST(IconBrowserModel, PicturesDecodedTogetherAreThoseDecodedOneByOne) {
    struct Rows {
        QStringList decoded;
        IconBrowserModel::Source source() {
            IconBrowserModel::Source source;
            source.count = [] { return 60; };
            source.key = [](int row) { return row == 7 ? QString() : QStringLiteral("row %1").arg(row); };
            // Read at once, as from a store that keeps them: threads woken
            // ahead are still waiting when they are handed over.
            source.picture = [this](int row) {
                decoded << QString::number(row);
                return pictures().at(row);
            };
            return source;
        }
        static const std::vector<QImage> &pictures() {
            static const std::vector<QImage> all = [] {
                std::vector<QImage> made(60);
                for (int row = 0; row < 60; ++row) {
                    if (row == 11)
                        continue;
                    // Gradients opaque and transparent, in several
                    // formats and sizes, small ones kept as they are.
                    const QImage::Format formats[] = {QImage::Format_ARGB32, QImage::Format_RGB32,
                                                      QImage::Format_ARGB32_Premultiplied,
                                                      QImage::Format_RGB888};
                    QImage image(20 + row * 3, row < 6 ? 30 : 64 - row % 5, formats[row % 4]);
                    for (int y = 0; y < image.height(); ++y)
                        for (int x = 0; x < image.width(); ++x)
                            image.setPixelColor(x, y,
                                                QColor((x * 7 + row) % 256, (y * 5) % 256, row * 4 % 256,
                                                       row % 3 == 0 ? 255 : 255 - (x + y) % 200));
                    made[size_t(row)] = image;
                }
                return made;
            }();
            return all;
        }
    };
    Rows alone;
    IconBrowserModel one(alone.source(), QSize(36, 36));
    Rows plain;
    const auto plainPixmap = [&](int row) {
        const QImage picture = plain.source().picture(row);
        return QPixmap::fromImage(picture.width() > 36 || picture.height() > 36
                                      ? picture.scaled(36, 36, Qt::KeepAspectRatio, Qt::SmoothTransformation)
                                      : picture);
    };
    std::vector<int> rows(60);
    for (int row = 0; row < 60; ++row)
        rows[size_t(row)] = row;
    QStringList expected;
    for (int row = 0; row < 60; ++row)
        if (row != 7)
            expected << QString::number(row);
    // Decoded for a paint, or ahead of a grid's showing (taken by the
    // paint): by threads woken for them, by threads woken before (waiting
    // for them, or gone back to sleep after waiting too long).
    enum Way { ForPaint, Ahead, AheadToWaitingThreads, AheadAfterThreadsWaitedTooLong };
    for (const Way way : {ForPaint, Ahead, AheadToWaitingThreads, AheadAfterThreadsWaitedTooLong}) {
        SCOPED_TRACE(int(way));
        const bool ahead = way != ForPaint;
        Rows together;
        IconBrowserModel all(together.source(), QSize(36, 36));
        pictureOf(all, 3);
        if (ahead) {
            std::optional<IconScalingWakeUp> wakeUp;
            if (way != Ahead)
                wakeUp.emplace();
            if (way == AheadAfterThreadsWaitedTooLong)
                QThread::msleep(20);
            all.decodeAhead(rows);
        } else {
            all.preparePictures(rows);
        }
        EXPECT_EQ(QSet<QString>(together.decoded.cbegin(), together.decoded.cend()),
                  QSet<QString>(expected.cbegin(), expected.cend()));
        EXPECT_EQ(together.decoded.size(), expected.size());

        for (int row = 0; row < 60; ++row) {
            SCOPED_TRACE(row);
            const QPixmap decodedAlone = pictureOf(one, row);
            const QPixmap decodedTogether = pictureOf(all, row);
            ASSERT_EQ(decodedTogether.isNull(), decodedAlone.isNull());
            if (!decodedAlone.isNull()) {
                EXPECT_EQ(decodedAlone.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied),
                          plainPixmap(row).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied));
                EXPECT_EQ(decodedTogether.toImage(), decodedAlone.toImage());
                EXPECT_EQ(decodedTogether.devicePixelRatio(), decodedAlone.devicePixelRatio());
            }
        }
        EXPECT_EQ(together.decoded.size(), expected.size()) << "painted after being decoded";

        // Found again after a reload, even one that comes before the
        // pictures decoded ahead were taken.
        IconBrowserModel again(together.source(), QSize(36, 36));
        IconBrowserModel &reloaded = ahead ? again : all;
        if (ahead)
            again.decodeAhead(rows);
        reloaded.reload();
        together.decoded.clear();
        reloaded.preparePictures(rows);
        EXPECT_TRUE(together.decoded.isEmpty());
    }
}

} // namespace quorvix::test
