// Previews of the style sheets: the sample map drawn in each sheet, rendered once and kept until
// the sheet changes.
#include <gtest/gtest.h>

#include "base/node_shapes.h"
#include "layout/default_map_layout_services.h"
#include "layout/style_preview_cache.h"
#include "platform/notification_center.h"
#include "styles/custom_style_sheet.h"
#include "styles/style_manager.h"
#include "support/test_support.h"

#include <QDir>

using namespace quorvix;

namespace {

// A fresh cache is made for each test, so render counts start at zero. The style manager is a
// shared instance reached by a static call, so a sheet registered there outlives the test unless
// it is taken out again.
class StylePreviewTest : public ::testing::Test {
protected:
    void SetUp() override {
        installDefaultLayoutServices();
        initCloudShapePoints();
        cache = std::make_unique<StylePreviewCache>();
    }
    void TearDown() override {
        // The cache goes while the layout services it was used with are still installed.
        cache.reset();
        MapLayoutServices::setInstance(nullptr);
    }
    static std::shared_ptr<StyleSheet> sheet(const QString &key) {
        return StyleManager::styleManager()->getStyleOnKey(key, false);
    }
    std::unique_ptr<StylePreviewCache> cache;
};

// Starts from the default custom sheet and adds the same fill and line pair twice, so the given
// colour takes two places in the palette. The sheet is not registered here; the caller does that
// and must unregister it.
std::shared_ptr<CustomStyleSheet> customSheet(const QString &key, const Color &fill) {
    auto custom = CustomStyleSheet::initDefault();
    custom->setStyleKeyName(key);
    custom->customColors()->addFillColor(fill, Color::fromRgb255(0, 0, 0));
    custom->customColors()->addFillColor(fill, Color::fromRgb255(0, 0, 0));
    return custom;
}

} // namespace

TEST_F(StylePreviewTest, EachSheetIsRenderedOnceUntilItChanges) {
    ASSERT_FALSE(StylePreviewCache::sampleMapData().isEmpty());
    const auto bright = sheet("system.bright-palette");
    const QImage first = cache->stylePreviewImage(bright);
    // The picture is drawn at twice the pixel density: 384 / 2 = 192 and 216 / 2 = 108 points.
    EXPECT_EQ(first.size(), QSize(384, 216));
    EXPECT_EQ(first.deviceIndependentSize(), QSizeF(192, 108));
    EXPECT_EQ(cache->renderCount(), 1);
    const QImage second = cache->stylePreviewImage(bright);
    // Copies of a QImage share their cache key as long as they share pixels, so equal keys show
    // that the kept picture was handed out and not an equal one drawn again.
    EXPECT_EQ(second.cacheKey(), first.cacheKey());
    EXPECT_EQ(cache->renderCount(), 1);

    // Another sheet's change leaves this preview alone; this sheet's change drops it.
    StyleManager::styleManager()->styleChanged(sheet("system.gray-scale").get());
    cache->stylePreviewImage(bright);
    EXPECT_EQ(cache->renderCount(), 1);
    StyleManager::styleManager()->styleChanged(bright.get());
    // Asked before the next request, so the change itself must have dropped the preview.
    EXPECT_FALSE(cache->hasPreview("system.bright-palette"));
    const QImage third = cache->stylePreviewImage(bright);
    EXPECT_EQ(cache->renderCount(), 2);
    EXPECT_NE(third.cacheKey(), first.cacheKey());
    EXPECT_TRUE(third == first) << "the same sheet draws the same picture";
}

TEST_F(StylePreviewTest, PreviewsShowTheirSheetAndAReusedKeyIsRenderedAfresh) {
    QDir out(QDir::temp().filePath("quorvix-style-previews"));
    out.mkpath(".");
    for (const auto &system : StyleManager::styleManager()->styleSheets()) {
        const QImage image = cache->stylePreviewImage(system);
        image.save(out.filePath(system->styleKeyName() + ".png"));
        // The corner shows the sheet's background; somewhere a topic shows a palette colour.
        SCOPED_TRACE(system->styleKeyName().toStdString());
        // Pixel 6 lies 3 points in from the corner at the double density, outside the drawn
        // topics.
        EXPECT_TRUE(test::colorsNear(image.pixelColor(6, 6), system->backgroundColor().toQColor(), 6));
        // The two counts are added, so a sheet passes when its topics show the colour as a fill,
        // as an outline or as a mix of both.
        EXPECT_GT(test::countPixelsNear(image, image.rect(),
                                        system->colorScheme()->fillColorAtIndex(1).toQColor(), 8) +
                      test::countPixelsNear(image, image.rect(),
                                            system->colorScheme()->strokeColorAtIndex(1).toQColor(), 8),
                  20);
    }
    const int rendered = cache->renderCount();
    // The cache began empty and each listed sheet was asked for once, so this is also the number
    // of sheets in the list and changes with it.
    EXPECT_EQ(rendered, 17);

    // A sheet with orthogonal lines is drawn on the horizontally laid-out sample, the others on
    // the sample as stored: the two pictures place the topics differently.
    const QImage chart = cache->stylePreviewImage(sheet("system.basic-chart"));
    auto orthoBright = CustomStyleSheet::initWithStyle(*sheet("system.bright-palette"));
    // Previews are looked up by key, so the copy needs a key of its own beside the bright palette
    // it was made from.
    orthoBright->setStyleKeyName("Ortho");
    for (const auto &level : orthoBright->leveledRelationStyle()->styles())
        level->changePathStyle(PathOrtho);
    const QImage angled = cache->stylePreviewImage(orthoBright);
    const QImage stored = cache->stylePreviewImage(sheet("system.bright-palette"));
    EXPECT_FALSE(angled == stored);
    EXPECT_FALSE(chart.isNull());

    // A custom sheet registered under the key of a removed one gets a fresh preview.
    auto red = customSheet("Mine", Color::fromRgb255(220, 0, 0));
    ASSERT_TRUE(StyleManager::styleManager()->registerStyle(red));
    const QImage redImage = cache->stylePreviewImage(red);
    redImage.save(out.filePath("Mine-red.png"));
    StyleManager::styleManager()->unregisterStyle(red);
    // Same key as the red sheet but another object. A red picture left behind under "Mine" would
    // show up below as missing green and leftover red pixels.
    auto green = customSheet("Mine", Color::fromRgb255(0, 180, 0));
    ASSERT_TRUE(StyleManager::styleManager()->registerStyle(green));
    const QImage greenImage = cache->stylePreviewImage(green);
    greenImage.save(out.filePath("Mine-green.png"));
    EXPECT_GT(test::countPixelsNear(greenImage, greenImage.rect(), QColor(0, 180, 0), 8), 20);
    EXPECT_EQ(test::countPixelsNear(greenImage, greenImage.rect(), QColor(220, 0, 0), 8), 0);
    // Gives the key back, since the style manager lives on after this test.
    StyleManager::styleManager()->unregisterStyle(green);
}
