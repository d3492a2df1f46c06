// What the canvas shows, probed on grabbed pictures of the widget.
#include "canvas_fixture.h"

#include <QDir>

#include "base/color.h"
#include "styles/mind_map_style.h"

namespace quorvix {
namespace {

using test::CanvasTest;

// Keeps a picture for a look when QUORVIX_CANVAS_SHOTS names a folder.
void keep(const QImage &image, const char *name) {
    const QString folder = qEnvironmentVariable("QUORVIX_CANVAS_SHOTS");
    if (!folder.isEmpty()) {
        QDir().mkpath(folder);
        image.save(folder + QLatin1Char('/') + QString::fromLatin1(name) + QStringLiteral(".png"));
    }
}

QImage grab(MindMapViewer *viewer) {
    return viewer->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

TEST_F(CanvasTest, ATopicsFillFollowsScrollAndZoom) {
    const QColor fill(30, 160, 90);
    b->setColor(Color::fromRgb255(fill.red(), fill.green(), fill.blue()));
    map->validateElementStates();
    // A point of B's fill away from its text and border.
    auto fillPoint = [&] {
        const QRectF r = viewer->mapRectToViewRect(b->bounds());
        return QPoint(int(r.left() + r.width() * 0.12), int(r.center().y()));
    };
    QImage image = grab(viewer.get());
    keep(image, "small_map");
    EXPECT_TRUE(test::colorsNear(image.pixelColor(fillPoint()), fill, 30));

    viewer->scrollBy(-120, 70);
    viewer->userScale(2.5, at(b) + QPoint(40, 20));
    image = grab(viewer.get());
    keep(image, "small_map_zoomed");
    const QPoint p = fillPoint();
    ASSERT_TRUE(image.rect().contains(p));
    EXPECT_TRUE(test::colorsNear(image.pixelColor(p), fill, 30));
    // The background around it is the map's.
    const QColor background = map->style()->backgroundColor().toQColor();
    EXPECT_TRUE(test::colorsNear(image.pixelColor(5, 595), background, 6));
}

TEST(CanvasPainting, WithoutAMapTheCanvasIsGreyWithItsText) {
    MindMap map; // outlives the canvas that shows it
    MindMapViewer viewer;
    viewer.resize(400, 300);
    const QImage image = grab(&viewer);
    keep(image, "no_map");
    EXPECT_TRUE(test::colorsNear(image.pixelColor(5, 290), QColor(128, 128, 128), 3));
    // The text's line 16 points below the top holds darker pixels.
    EXPECT_GT(test::countPixelsNear(image, QRect(0, 16, 400, 16), QColor(85, 85, 85), 40), 10);
    // A disabled map is shown the same way.
    viewer.setMindMap(&map);
    EXPECT_EQ(grab(&viewer), image);
}

TEST_F(CanvasTest, ALockedCanvasShowsTheBadgeBeneathTheMap) {
    QImage image = grab(viewer.get());
    const QPoint body(24 + 20, 24 + 45);
    const QColor red(0xd1, 0x45, 0x3b);
    EXPECT_FALSE(test::colorsNear(image.pixelColor(body), red, 40));
    viewer->setIsForcedLocked(true);
    image = grab(viewer.get());
    keep(image, "locked");
    EXPECT_TRUE(test::colorsNear(image.pixelColor(body), red, 40));
    // Beneath the map: a topic moved over the badge covers it.
    b->setColor(Color::fromRgb255(30, 160, 90));
    b->setLocation(viewer->viewToMapSpace(QPointF(body)));
    map->validateElementStates();
    image = grab(viewer.get());
    EXPECT_FALSE(test::colorsNear(image.pixelColor(body), red, 40));

    // A map in the recycle bin: the bin in the middle, above the map.
    viewer->setIsRecyclerMap(true);
    image = grab(viewer.get());
    keep(image, "recycled");
    EXPECT_TRUE(test::colorsNear(image.pixelColor(400, 300 + 40), QColor(0xe8, 0xec, 0xef), 60) ||
                test::colorsNear(image.pixelColor(400, 300 + 40), QColor(0x8a, 0x96, 0xa3), 60));
}

} // namespace
} // namespace quorvix
