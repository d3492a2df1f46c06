// The plug-in's provider in process: which files it takes, its limits and its
// working folders.
#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <optional>

#include "formats/container_fixtures.h"
#include "model/mind_map_format.h"
#include "store/data_mind_map_provider.h"
#include "store/open_map_thumbnails.h"
#include "support/large_map_document.h"
#include "thumbnails/thumbnail_provider.h"

using namespace quorvix;
using namespace quorvix::test;

namespace {

// Checks the provider from the outside, as a host would call it. The first test asks for the
// extension mapping alone. The others write a file into the test's own temporary folder and pass
// it to draw(), which makes the image, runs the drawing block of the reply and answers nothing
// when the block did not draw. They share the provider made by provider(), so the tests that look
// at the working-folder root call it first and then expect that folder to be empty after the
// drawings.
TEST(ThumbnailProvider, ExtensionsAreMatchedIgnoringCase) {
    // Extensions come without the dot and are compared whole: "qvrx.bak" is unknown although it
    // starts with a known one. "qvrx" answers the XML format even though containers bear it too;
    // the drawing tests below show that the content decides between them.
    const struct {
        const char *extension;
        int format;
    } cases[] = {
        {"qvrx", MindMapFormatXml},    {"QVRX", MindMapFormatXml},  {"Qvrx", MindMapFormatXml},
        {"mm", MindMapFormatFreeMind}, {"opml", MindMapFormatOpml}, {"OPML", MindMapFormatOpml},
        {"txt", MindMapFormatUnknown}, {"", MindMapFormatUnknown},  {"qvrx.bak", MindMapFormatUnknown}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.extension);
        EXPECT_EQ(ThumbnailProvider::extensionToFormatType(QString::fromLatin1(c.extension)), c.format);
    }
}

class ThumbnailProviderDrawing : public ::testing::Test {
protected:
    // One provider per process: the shared set-up and the working-folder root are made once.
    static ThumbnailProvider &provider() {
        // The folder is made before the provider, which is given its path. Both are held by
        // pointers that are not deleted, so neither destructor runs at exit.
        static QTemporaryDir *root = new QTemporaryDir;
        static ThumbnailProvider *instance = new ThumbnailProvider(root->path());
        return *instance;
    }

    // Draws through the reply as a host does; answers the picture, or nothing when not drawn.
    static std::optional<QImage> draw(const QString &path, QSizeF size, double scale = 1.0) {
        ThumbnailRequest request{QUrl::fromLocalFile(path), size, scale};
        // The handler writes to this local by reference and the function returns it straight after
        // the call, so the helper relies on the handler running before
        // provideThumbnailForFileRequest() returns.
        std::optional<QImage> result;
        provider().provideThumbnailForFileRequest(
            request, [&](const std::optional<ThumbnailReply> &reply, const QuorvixError &error) {
                EXPECT_TRUE(error.isNull());
                // An ASSERT leaves the lambda, not draw(). The failure is still recorded, so a
                // test that expects no picture cannot pass on a missing reply: a refusal has to
                // arrive as a reply whose drawing block answers false.
                ASSERT_TRUE(reply.has_value());
                EXPECT_EQ(reply->contextSize, size);
                // The context size is in points and the image in pixels: 100 by 80 at scale 2
                // gives 200 by 160. With the device pixel ratio set before the painter is made,
                // the block draws in points.
                QImage image((reply->contextSize * scale).toSize(), QImage::Format_ARGB32_Premultiplied);
                image.setDevicePixelRatio(scale);
                image.fill(Qt::transparent);
                QPainter painter(&image);
                const bool drawn = reply->drawingBlock(painter);
                // Painting ends before the image is copied into the result.
                painter.end();
                if (drawn)
                    result = image;
            });
        return result;
    }

    QTemporaryDir files;
};

TEST_F(ThumbnailProviderDrawing, ZippedAndPlainMapsAreDrawnAndLeaveNoWorkingFolder) {
    PictureMap rich(files.filePath(QStringLiteral("images")));
    const QString zipped = files.filePath(QStringLiteral("map.qvrx"));
    // The capital Q takes the case-insensitive match through the whole drawing, not just the
    // mapping.
    const QString plain = files.filePath(QStringLiteral("plain.Qvrx"));
    ASSERT_TRUE(writeFile(zipped, rich.map->dataOfType(MindMapFormatQvrx)));
    ASSERT_TRUE(writeFile(plain, rich.map->dataOfType(MindMapFormatXml)));
    provider();
    const QString storages = DataMindMapProvider::instance()->providerCacheRootDirectory();
    // Ten drawings from the same two paths: a folder left by one of them would still be there at
    // the listing after the loops.
    for (int i = 0; i < 5; ++i) {
        for (const QString &path : {zipped, plain}) {
            const std::optional<QImage> image = draw(path, QSizeF(100, 80), 2.0);
            ASSERT_TRUE(image.has_value()) << path.toStdString();
            // The pixel read next is in device pixels, so (100, 80) is the centre of the 200 by
            // 160 picture. The image was cleared to transparent, so an alpha of 255 must come from
            // the drawing.
            EXPECT_EQ(image->size(), QSize(200, 160));
            // Something other than transparency was drawn.
            EXPECT_EQ(qAlpha(image->pixel(100, 80)), 255);
        }
    }
    EXPECT_EQ(QDir(storages).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
}

// A map of thousands of topics is sketched as the application's lists sketch it: at thumbnail
// size its topics are far below a pixel, and the painter's own pass left a blank picture.
TEST_F(ThumbnailProviderDrawing, ALargeMapIsSketchedInsteadOfLeftBlank) {
    const QString path = files.filePath(QStringLiteral("large.qvrx"));
    ASSERT_TRUE(writeFile(path, laidOutMapDocument(OpenMapThumbnails::PaintedAtOnceTopics * 10)));

    const std::optional<QImage> image = draw(path, QSizeF(128, 128), 2.0);
    ASSERT_TRUE(image.has_value());
    const QImage pixels = image->convertToFormat(QImage::Format_RGB32);
    // The corner stands for the background. Of the 65536 pixels, more than 100 must differ from it
    // by more than 64, summed over red, green and blue.
    const QRgb background = pixels.pixel(0, 0);
    // Marks that show, not the faint traces of topics a hundredth of a pixel tall.
    const int drawn = pixels.width() * pixels.height() - countPixelsNear(pixels, pixels.rect(), background, 64);
    EXPECT_GT(drawn, 100);
    // No frame around a file manager's thumbnail: the tall map leaves the sides empty.
    EXPECT_EQ(pixels.pixel(0, pixels.height() / 2), background);
}

TEST_F(ThumbnailProviderDrawing, PicturesBeyondThePixelLimitAreNotMade) {
    PictureMap rich(files.filePath(QStringLiteral("images")));
    const QString zipped = files.filePath(QStringLiteral("map.qvrx"));
    ASSERT_TRUE(writeFile(zipped, rich.map->dataOfType(MindMapFormatQvrx)));
    const int side = ThumbnailProvider::limits().maximumPixelSide;
    // At scale 2 these widths lie on either side of the limit: for a side of 1000, 500 points make
    // 1000 pixels and are drawn, while 501 make 1002 and are not.
    EXPECT_TRUE(draw(zipped, QSizeF(side / 2, 16), 2.0).has_value());
    EXPECT_FALSE(draw(zipped, QSizeF(side / 2 + 1, 16), 2.0).has_value());
    // A width of zero gives draw() a null image and a painter that is not active; the block must
    // still answer false.
    EXPECT_FALSE(draw(zipped, QSizeF(0, 16)).has_value());
}

TEST_F(ThumbnailProviderDrawing, AContainerWithoutAMapDocumentIsNotDrawn) {
    const QString path = files.filePath(QStringLiteral("nomap.qvrx"));
    ASSERT_TRUE(craftZip(path, {CraftEntry{QStringLiteral("document/other.xml"), QByteArray("3c612f3e")}}));
    EXPECT_FALSE(draw(path, QSizeF(64, 64)).has_value());
}

TEST_F(ThumbnailProviderDrawing, AFileIsReadByWhatItHoldsWhateverMapExtensionItHas) {
    PictureMap rich(files.filePath(QStringLiteral("images")));
    const QByteArray freeMind = "<map version=\"1.0.1\"><node TEXT=\"Ideas\"><node TEXT=\"One\"/>"
                                "<node TEXT=\"Two\"/></node></map>";
    const QByteArray opml =
        "<?xml version=\"1.0\"?><opml version=\"2.0\"><head/><body><outline text=\"Plans\">"
        "<outline text=\"Spring\"/></outline></body></opml>";
    const QString foreignZip = files.filePath(QStringLiteral("foreign.zip"));
    ASSERT_TRUE(
        craftZip(foreignZip, {CraftEntry{QStringLiteral("word/document.xml"), QByteArray("3c612f3e")}}));
    // One expected answer per content, held against all three extensions below, so a name can
    // never change the outcome.
    const struct {
        const char *what;
        QByteArray data;
        bool drawn;
    } contents[] = {
        {"container", rich.map->dataOfType(MindMapFormatQvrx), true},
        {"map document", rich.map->dataOfType(MindMapFormatXml), true},
        {"FreeMind", freeMind, true},
        {"OPML", opml, true},
        {"picture", picturePng(1), false},
        {"other zip", readFile(foreignZip), false},
        {"property list", QByteArray("bplist00") + QByteArray(40, '\0'), false},
        {"text", QByteArray("Plans\n\tSpring\n"), false},
    };
    provider();
    const QString storages = DataMindMapProvider::instance()->providerCacheRootDirectory();
    for (const auto &content : contents) {
        // An empty content would be refused too, and would let the rows that expect no drawing
        // pass for the wrong reason.
        ASSERT_FALSE(content.data.isEmpty()) << content.what;
        for (const char *extension : {"qvrx", "mm", "opml"}) {
            SCOPED_TRACE(std::string(content.what) + " named ." + extension);
            // The same three names are written again for each content, so an answer remembered by
            // path would show up as a wrong one.
            const QString path = files.filePath(QStringLiteral("file.") + QLatin1String(extension));
            ASSERT_TRUE(writeFile(path, content.data));
            const std::optional<QImage> image = draw(path, QSizeF(100, 80));
            EXPECT_EQ(image.has_value(), content.drawn);
            if (image)
                EXPECT_EQ(qAlpha(image->pixel(50, 40)), 255);
            // Looked at after each drawing, refusals included, so that the trace names the content
            // that left something behind.
            EXPECT_EQ(QDir(storages).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
        }
    }
    // A map under a name that is no map's is still not taken.
    const QString text = files.filePath(QStringLiteral("map.txt"));
    ASSERT_TRUE(writeFile(text, rich.map->dataOfType(MindMapFormatQvrx)));
    EXPECT_FALSE(draw(text, QSizeF(64, 64)).has_value());
}

} // namespace
