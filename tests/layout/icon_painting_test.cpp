// Topic icons in the painted map: stock icons, number icons, embedded pictures
// and link icons appear where the topic puts them, sharp at 1x and 2x.
#include <gtest/gtest.h>

#include <QPainter>
#include <QTemporaryDir>

#include "layout/mind_map_paint_selection.h"
#include "layout/mind_map_painter.h"
#include "model/custom_image_store.h"
#include "model/diagram_link.h"
#include "model/mind_map.h"
#include "model/node_icon.h"
#include "support/test_support.h"

namespace quorvix {
namespace {

const QColor flatGreen(0x43, 0xa0, 0x47); // the "ok" icon's disc
const QColor cardBlue(0x1e, 0x88, 0xe5);  // the contact card's band

// Every test changes the one topic, renders the map and counts pixels of an expected colour inside
// the box the topic reports for its icon or picture. Counting within a tolerance leaves room for
// smoothed edges.
class IconPaintingTest : public ::testing::Test {
protected:
    void SetUp() override {
        map.newMindMap(QString(), false);
        // Pictures are stored in a temporary directory, so the tests leave nothing behind and do
        // not share pictures.
        auto store = std::make_shared<CustomImageStore>(dir.path());
        map.setImageStore(store);
        node = map.addNode(nullptr, QPointF(150, 100));
        node->setText(QStringLiteral("Topic"), TextFormatPlain);
    }
    // Element states are validated first so that icon places and sizes are current when painting.
    // The image and the painter grow by the same factor, so map point (150, 100) lands on pixel
    // (300, 200) at 2x.
    QImage render(double scale) {
        map.validateElementStates();
        QImage image(QSize(300, 200) * scale, QImage::Format_ARGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.scale(scale, scale);
        MindMapPaintSelection selection(&map);
        selection.setToMindMap();
        MindMapPainter::paintMindMap(painter, &selection, 0, QRectF());
        // Painting has to be finished before the image is handed out.
        painter.end();
        return image;
    }
    // Converts a rectangle in map points to the smallest whole-pixel rectangle that contains it.
    // This relies on the map being painted without an offset.
    static QRect box(const QRectF &points, double scale) {
        return QRectF(points.topLeft() * scale, points.size() * scale).toAlignedRect();
    }

    // Declared before the map, so it is destroyed after it and the directory outlives the map that
    // uses it.
    QTemporaryDir dir;
    MindMap map;
    // A plain pointer to a topic that belongs to the map.
    MindMapNode *node = nullptr;
};

TEST_F(IconPaintingTest, StockIconFillsItsPlaceAtBothScales) {
    node->setIconName(QStringLiteral("ic8_48_ok"));
    map.validateElementStates();
    const QRectF icon(node->iconOrigin(), node->icon()->size());
    ASSERT_EQ(icon.size(), QSizeF(24, 24));
    for (double scale : {1.0, 2.0}) {
        SCOPED_TRACE(scale);
        const QImage image = render(scale);
        // Setting this variable keeps the renders for viewing; the checks are the same either way.
        if (qEnvironmentVariableIsSet("QUORVIX_SAVE_RENDERS"))
            image.save(QStringLiteral("/tmp/icon-painting-%1x.png").arg(scale));
        const QRect where = box(icon, scale);
        // The disc covers about 2/3 of the box; its white tick a little of it.
        const int green = test::countPixelsNear(image, where, flatGreen, 40);
        // Limits are shares of the box area, so they hold at both scales: a 24 by 24 box needs
        // more than 192 green pixels, a 48 by 48 box more than 768.
        EXPECT_GT(green, where.width() * where.height() / 3);
        EXPECT_GT(test::countPixelsNear(image, where, Qt::white, 30), where.width() * where.height() / 40)
            << "the tick";
        // The centre of the disc and, beside the icon, no green.
        EXPECT_TRUE(test::colorsNear(
            image.pixelColor(where.center() + QPoint(-where.width() / 4, where.height() / 4)), flatGreen,
            40));
        // A box of the same size to the left of the icon, with a gap of 6 map points, shows that
        // the disc does not spill over.
        const QRect left = where.translated(-where.width() - 6 * int(scale), 0);
        EXPECT_EQ(test::countPixelsNear(image, left, flatGreen, 40), 0);
    }
}

TEST_F(IconPaintingTest, NumberIconAndMissingIcon) {
    node->setIconName(QStringLiteral("white.5"));
    map.validateElementStates();
    QRect where = box(QRectF(node->iconOrigin(), node->icon()->size()), 2.0);
    QImage image = render(2.0);
    // A white square with a black frame and a black digit.
    EXPECT_GT(test::countPixelsNear(image, where, Qt::black, 60), where.width() * where.height() / 8);
    EXPECT_GT(test::countPixelsNear(image, where, Qt::white, 20), where.width() * where.height() / 3);

    node->setIconName(QStringLiteral("no_such_icon"));
    // The new icon may have another size and place, so the states are validated again before its
    // box is read.
    map.validateElementStates();
    where = box(QRectF(node->iconOrigin(), node->icon()->size()), 1.0);
    image = render(1.0);
    // An unknown name still paints a grey frame instead of leaving the place empty.
    EXPECT_GT(test::countPixelsNear(image, where, QColor(0x9e, 0x9e, 0x9e), 40), 20)
        << "the missing-icon frame";
}

// The contact is linked with an empty second argument, so the stock card appears, in the link
// icon's own 48 by 48 place rather than the topic icon's.
TEST_F(IconPaintingTest, ContactWithoutPictureShowsTheCard) {
    node->linkToPhoneContact(QStringLiteral("+41 44 000 00 00"), QString());
    map.validateElementStates();
    const QRectF link(node->diagramLinkOrigin(), node->diagramLinkIconSize());
    ASSERT_EQ(link.size(), QSizeF(48, 48));
    const QImage image = render(1.0);
    const QRect where = box(link, 1.0);
    EXPECT_GT(test::countPixelsNear(image, where, cardBlue, 40), 100);
}

TEST_F(IconPaintingTest, EmbeddedPictureAtItsSize) {
    QImage red(120, 60, QImage::Format_ARGB32);
    red.fill(QColor(220, 20, 20));
    // The topic keeps only this key; the picture itself stays in the map's image store.
    const QString key = map.imageStore()->storeImage(red);
    node->setEmbeddedImageName(key);
    map.validateElementStates();
    const QRectF picture = node->embeddedImageBounds();
    ASSERT_EQ(picture.size(), QSizeF(120, 60));
    const QImage image = render(1.0);
    // Two pixels are cut from each side to leave out blended edges. Every remaining pixel must be
    // red, 116 * 56 = 6496 of them when the picture starts on a whole pixel.
    const QRect where = box(picture, 1.0).adjusted(2, 2, -2, -2);
    EXPECT_EQ(test::countPixelsNear(image, where, QColor(220, 20, 20), 30), where.width() * where.height());
}

} // namespace
} // namespace quorvix
