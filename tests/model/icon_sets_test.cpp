// Topic icons and the icon sets: sizes of every icon kind, the completeness of
// the stock sets at both scales, and the user's order of the flat icons.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "editing_fixture.h"
#include "model/custom_image_store.h"
#include "model/feedback_center.h"
#include "model/flat_stock_icons.h"
#include "model/named_diagram_icons.h"
#include "model/node_icon.h"
#include "model/stock_icons.h"
#include "platform/resource_images.h"
#include "support/test_support.h"

using namespace quorvix;
using namespace quorvix::test;

namespace {

// Every test gets its own support folder: the icon sets read and write there.
class IconSetsTest : public ::testing::Test {
protected:
    // googletest builds a new fixture for each test, so the folder exists before this runs and is
    // deleted after TearDown. The variable has to be set before the test body asks for a path. The
    // icon sets themselves are shared by the process and keep their order from one test to the
    // next.
    void SetUp() override { qputenv("QUORVIX_DATA_ROOT", folder.path().toUtf8()); }
    void TearDown() override { qunsetenv("QUORVIX_DATA_ROOT"); }
    QTemporaryDir folder;
};

// Counts the pixels that are more than half opaque, so faint smoothed edges are left out.
// Converting to ARGB32 first gives images of other formats an alpha value that can be read the
// same way.
int paintedPixels(const QImage &image) {
    int count = 0;
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < argb.height(); ++y)
        for (int x = 0; x < argb.width(); ++x)
            if (qAlpha(argb.pixel(x, y)) > 128)
                ++count;
    return count;
}

// The fill is needed because a new QImage starts with uninitialised pixels.
QImage filledPicture(int w, int h) {
    QImage image(w, h, QImage::Format_ARGB32);
    image.fill(QColor(200, 40, 40));
    return image;
}

} // namespace

TEST_F(IconSetsTest, StockIconSizeFollowsThePictureWidth) {
    // The side is in points, not pixels: a 32-pixel picture gives 20, while 48 and 96 pixels give
    // half their width.
    struct Case {
        const char *name;
        double side;
        bool missing;
    };
    const Case cases[] = {
        {"ok", 20, false},          // a 32-pixel named icon
        {"white.7", 20, false},     // a number icon drawn at run time
        {"ic8_48_ok", 24, false},   // a flat 48-pixel icon
        {"ic8_96_ok", 48, false},   // its 96-pixel twin
        {"no_such_icon", 20, true}, // the missing-icon picture, 32 pixels
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        StockIcon icon(QString::fromLatin1(c.name));
        EXPECT_EQ(icon.size(), QSizeF(c.side, c.side));
        ASSERT_FALSE(icon.image().isNull());
        // Equal cache keys mean that both images share the same data, so this tells whether the
        // icon fell back to the missing-icon picture without comparing pixels.
        EXPECT_EQ(icon.image().cacheKey() == NodeIcon::missingStockIconImage().cacheKey(), c.missing);
    }
}

TEST_F(IconSetsTest, EveryIconOfEverySetIsDrawnAtOneAndTwoTimes) {
    StockIcons &registry = StockIcons::instance();
    const QStringList flat = FlatStockIcons::flatStockIcons().iconNames();
    const QStringList named = NamedDiagramIcons::namedDiagramIcons().iconNames();
    // The exact counts catch an icon that is lost or added by mistake. In the named set the ten
    // number icons are the last, at positions 100 to 109.
    ASSERT_EQ(flat.size(), 183);
    ASSERT_EQ(named.size(), 110);
    EXPECT_EQ(flat.first(), "ic8_48_ok");
    EXPECT_EQ(flat.last(), "ic8_48_construction");
    EXPECT_TRUE(flat.contains("ic8_48_party_baloon"));
    EXPECT_EQ(named.at(100), "white.0");
    EXPECT_EQ(named.last(), "white.9");

    QStringList all;
    // Runs parallel to the list of names, so the two must be filled together: pixels.at(i) is the
    // expected side of all.at(i). Flat names add two entries, the 48-pixel icon and its 96-pixel
    // twin.
    QList<int> pixels;
    for (const QString &name : flat) {
        all << name << FlatStockIcons::iconNameForBaseName(name, 1);
        pixels << 48 << 96;
    }
    for (const QString &name : named) {
        all << name;
        pixels << 32;
    }
    // These pictures are added by name because they are not taken from the two icon lists; the
    // expected side follows from the "96" in the name.
    for (const char *link : {"link_32", "link_invalid_32", "missing_32", "ic8_96_id_card"}) {
        all << QString::fromLatin1(link);
        pixels << (QByteArray(link).contains("96") ? 96 : 32);
    }
    for (qsizetype i = 0; i < all.size(); ++i) {
        const QString &name = all.at(i);
        SCOPED_TRACE(name.toStdString());
        const int px = pixels.at(i);
        // A null image from the registry means that it does not know the name as an icon, so the
        // picture is then loaded directly from the resources.
        const bool resource = registry.iconNamed(name).isNull();
        const QImage one = resource ? ResourceImages::imageNamed(name) : registry.iconNamed(name);
        ASSERT_FALSE(one.isNull());
        EXPECT_EQ(one.size(), QSize(px, px));
        const QImage two = resource ? ResourceImages::imageNamed(name, QSize(2 * px, 2 * px))
                                    : registry.iconNamed(name, QSize(2 * px, 2 * px));
        ASSERT_EQ(two.size(), QSize(2 * px, 2 * px));
        // A real drawing at both scales: a good part of it painted, the 2x one about four times as much.
        const int at1 = paintedPixels(one), at2 = paintedPixels(two);
        // For a 32-pixel icon this asks for more than 102 painted pixels out of 1024, which rules
        // out an empty or nearly empty drawing.
        EXPECT_GT(at1, px * px / 10);
        // Doubling both sides should give about four times the painted pixels. The range from
        // three to six leaves room for smoothed edges and thin strokes, yet a small picture placed
        // unscaled in a large canvas would fail.
        EXPECT_GT(at2, 3 * at1);
        EXPECT_LT(at2, 6 * at1);
    }
    // Drawings are cached per size: asking again draws nothing new.
    const int cached = ResourceImages::cachedRenderCount();
    // The loop above has already drawn this icon at twice 48 pixels, so the same request must be
    // answered from the cache and leave the count alone.
    registry.iconNamed("ic8_48_ok", QSize(96, 96));
    EXPECT_EQ(ResourceImages::cachedRenderCount(), cached);
}

TEST_F(IconSetsTest, IconNamesAndTwins) {
    // The second argument chooses the twin: 1 gives the 96-pixel name and 0 the 48-pixel one.
    EXPECT_EQ(FlatStockIcons::iconNameForBaseName("ic8_48_ok", 1), "ic8_96_ok");
    EXPECT_EQ(FlatStockIcons::iconNameForBaseName("ic8_96_ok", 0), "ic8_48_ok");
    // Most of the mapping is a rule with an exception: "emotion_smile" just gains "_32", "redflag"
    // has a resource name of its own, and a flat icon's name is already its resource name.
    EXPECT_EQ(StockIcons::instance().resourceNameForIcon("redflag"), "flag_red_32");
    EXPECT_EQ(StockIcons::instance().resourceNameForIcon("emotion_smile"), "emotion_smile_32");
    EXPECT_EQ(StockIcons::instance().resourceNameForIcon("ic8_96_cat"), "ic8_96_cat");
    struct Case {
        const char *name;
        bool custom;
    };
    // A custom icon name is "#" followed by at least one character. The mark alone, or one further
    // inside the name, does not count.
    for (const Case &c :
         {Case{"#", false}, Case{"a#b", false}, Case{"#a", true}, Case{"", false}, Case{"ok", false}}) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CustomIcon::isCustomIconImageName(QString::fromLatin1(c.name)), c.custom);
    }
}

TEST_F(IconSetsTest, CustomIconAndEmbeddedPictureSizes) {
    SmallMap m;
    auto store = std::make_shared<CustomImageStore>(folder.filePath("pictures"));
    // The folder is made before the first picture is stored in it.
    QDir().mkpath(store->imagesDirectory());
    m.map.setImageStore(store);
    const QString k48 = store->storeImage(filledPicture(48, 48));
    const QString wide = store->storeImage(filledPicture(400, 200));
    const QString mid = store->storeImage(filledPicture(240, 120));
    const QString huge = store->storeImage(filledPicture(4000, 1000));
    ASSERT_FALSE(k48.isEmpty());

    struct IconCase {
        const char *what;
        QString key;
        double scale;
        QSizeF size;
    };
    // Without a scale 48 pixels become 30 points, and with 0.5 they become 24. The wide picture is
    // reduced evenly until its longer side fits: 400 to 96 is a factor of 0.24, which takes 200 to
    // 48.
    const IconCase icons[] = {
        {"48 pixels, no scale", k48, 0, {30, 30}},
        {"48 pixels, scale 0.5", k48, 0.5, {24, 24}},
        {"scale 0.01 counts as none", k48, 0.01, {30, 30}},
        {"400 x 200 fits the 96-point box", wide, 0, {96, 48}},
    };
    for (const IconCase &c : icons) {
        SCOPED_TRACE(c.what);
        // Three cases use the same key, so the name is cleared first to make the topic start
        // without an icon and without the scale of the case before.
        m.a->setIconName(QString());
        m.a->setIconName("#" + c.key);
        ASSERT_TRUE(m.a->icon()->isCustomIcon());
        m.a->icon()->setCustomScale(c.scale);
        EXPECT_EQ(m.a->icon()->size(), c.size);
        EXPECT_EQ(static_cast<CustomIcon *>(m.a->icon())->imageHash(), c.key);
    }

    m.b->setEmbeddedImageName(mid);
    EmbeddedImage *embedded = m.b->embeddedImage();
    // A scale of 1 stands for a width of 128 points here: 240 / 128 = 1.875, and a scale of 5
    // gives 5 x 128 = 640. The height follows the picture's proportions.
    EXPECT_EQ(embedded->scale(), 1.875);
    EXPECT_EQ(embedded->size(), QSizeF(240, 120));
    embedded->setScale(5.0);
    EXPECT_EQ(embedded->size(), QSizeF(640, 320));
    // setScale keeps the value between 0.5 and 5, so 7 becomes 5 and 0.1 becomes 0.5.
    embedded->setScale(7);
    EXPECT_EQ(embedded->scale(), 5.0);
    embedded->setScale(0.1);
    EXPECT_EQ(embedded->scale(), 0.5);
    // setDesignScale has a lower floor of its own, 0.05, and so can go below the minimum of
    // setScale.
    embedded->setDesignScale(0.01);
    EXPECT_EQ(embedded->scale(), 0.05);
    // A picture larger than the store keeps in memory: the 2000-point box limits it.
    Q_UNUSED(huge);
    // The picture is set directly, without a store or a name, and updateSize then works out the
    // size: 4000 x 1000 is halved to 2000 x 500.
    EmbeddedImage large(nullptr, QString());
    large.setImage(filledPicture(4000, 1000));
    large.updateSize();
    EXPECT_EQ(large.size(), QSizeF(2000, 500));

    // A deleted picture shows the missing-icon picture; storing it again brings it back.
    m.map.validateElementStates();
    m.a->setIconName("#" + k48);
    // The topic is laid out with its 30-point icon before its size is recorded, so that the last
    // check compares two finished layouts.
    m.map.validateElementStates();
    const QSizeF before = m.a->size();
    m.a->customImagesChanged(k48, int(CustomImageOperation::Deleted));
    EXPECT_EQ(m.a->icon()->size(), QSizeF(20, 20));
    EXPECT_EQ(m.a->icon()->image().cacheKey(), NodeIcon::missingStockIconImage().cacheKey());
    EXPECT_NE(m.a->updateState() & NodeUpdateSize, 0u) << "the topic is told its icon changed size";
    m.a->customImagesChanged(k48, int(CustomImageOperation::Stored));
    EXPECT_EQ(m.a->icon()->size(), QSizeF(30, 30));
    m.map.validateElementStates();
    // Validating again after the picture has returned must bring back the recorded size, so
    // nothing of the smaller missing-icon layout may remain.
    EXPECT_EQ(m.a->size(), before);
}

TEST_F(IconSetsTest, OrderFileKeepsKnownIconsAndAppendsNewOnes) {
    // An unknown name, a duplicate, and only two known icons; read as when the set is made (the
    // set is process-wide, so it may have been made by an earlier test).
    const QString path = FlatStockIcons::stockIconsFilePath();
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><array>"
               "<string>ic8_48_cat</string><string>ic8_48_retired</string><string>ic8_48_ok</string>"
               "<string>ic8_48_cat</string><integer>3</integer></array></plist>");
    file.close();
    FlatStockIcons &icons = FlatStockIcons::flatStockIcons();
    // The order is read again explicitly, because flatStockIcons() may return a set that was made
    // before this file was written.
    icons.loadOrderedIcons();
    const QStringList order = icons.orderedIconNames();
    // The two known names come first and the other 181 are appended. "ic8_48_ok" is already
    // placed, so the third entry is "ic8_48_delete", the next stock icon. The unknown name, the
    // repeated one and the integer are skipped.
    ASSERT_EQ(order.size(), 183);
    EXPECT_EQ(order.mid(0, 3), QStringList({"ic8_48_cat", "ic8_48_ok", "ic8_48_delete"}));
    EXPECT_FALSE(order.contains("ic8_48_retired"));
}

TEST_F(IconSetsTest, MovingIconsSavesAPropertyListOthersRead) {
    FlatStockIcons &icons = FlatStockIcons::flatStockIcons();
    // An earlier test may have changed the shared order, so the expectations below are relative to
    // the order found here.
    const QStringList start = icons.orderedIconNames();
    const QString path = FlatStockIcons::stockIconsFilePath();
    EXPECT_FALSE(icons.moveIconFromIndex(1, 1));
    EXPECT_FALSE(QFile::exists(path)) << "equal indices save nothing";

    ASSERT_TRUE(icons.moveIconFromIndex(3, 0)); // [a b c d] -> [d a b c]
    EXPECT_EQ(icons.orderedIconNames().mid(0, 4), QStringList({start[3], start[0], start[1], start[2]}));
    // The target index counts after the icon has been taken out: removing d from [d a b c] leaves
    // [a b c], and inserting it at 2 gives [a b d c].
    ASSERT_TRUE(icons.moveIconFromIndex(0, 2)); // back, then a forward move: [b c a d]
    EXPECT_EQ(icons.orderedIconNames().mid(0, 4), QStringList({start[0], start[1], start[3], start[2]}));
    // The list has 183 entries, so 999 becomes 182 and the first icon ends up last.
    ASSERT_TRUE(icons.moveIconFromIndex(0, 999)); // limited to the last index
    EXPECT_EQ(icons.orderedIconNames().last(), start[0]);

    if (!toolAvailable("python3"))
        return;
    const ToolResult read =
        runTool("python3", {"-c",
                            "import plistlib,sys; a=plistlib.load(open(sys.argv[1],'rb')); "
                            "print(len(a)); print(a[0]); print(a[-1])",
                            path});
    ASSERT_EQ(read.exitCode, 0) << read.err.toStdString();
    // Python reads the saved file itself, so its count, first and last names show that the moves
    // reached the disk and not just the list in memory.
    EXPECT_EQ(QString::fromUtf8(read.out).split('\n').mid(0, 3),
              QStringList({"183", icons.orderedIconNames().first(), start[0]}));
}

TEST_F(IconSetsTest, AFailedSaveOfTheOrderIsReported) {
    // The support folder is a file: nothing can be written below it.
    QFile blocker(folder.filePath("blocker"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // Replaces the folder set by SetUp; TearDown unsets the variable in either case.
    qputenv("QUORVIX_DATA_ROOT", blocker.fileName().toUtf8());
    FeedbackCenter &feedback = FeedbackCenter::feedbackCenter();
    // The feedback center is shared by the process and may already hold items, so the count is
    // compared with its value before the save.
    const int before = feedback.count();
    QuorvixError error;
    EXPECT_FALSE(FlatStockIcons::flatStockIcons().saveOrderedIcons(&error));
    EXPECT_EQ(error.code, StockIconOrderWriteError);
    // A failed save is reported twice, through the error argument for the caller and as one
    // feedback item for the user. The item is expected at the front of the list and has to name
    // the file.
    ASSERT_EQ(feedback.count(), before + 1);
    EXPECT_EQ(feedback.items().first()->state(), quint64(FeedbackStateError));
    EXPECT_TRUE(feedback.items().first()->message().contains("stock-icons.plist"));
}
