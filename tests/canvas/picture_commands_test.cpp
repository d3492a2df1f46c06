// The map's picture commands, carried out by the canvas with a chosen file.

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>

#include "canvas/picture_commands.h"
#include "canvas_fixture.h"
#include "model/custom_image_settings.h"
#include "model/custom_image_store.h"
#include "model/mind_map_image.h"
#include "platform/pasteboard.h"

using namespace quorvix;
using namespace quorvix::test;

namespace {

class PictureCommandsTest : public CanvasTest {
protected:
    void SetUp() override {
        CanvasTest::SetUp();
        map->setImageStore(std::make_shared<CustomImageStore>(dir.filePath(QStringLiteral("pictures"))));
        auto owned = std::make_unique<PictureCommands>(viewer.get());
        owned->setFilePicker([this] { return chosen; });
        viewer->setPictureCommands(std::move(owned));
    }
    QString picture(const QString &name, QSize size, QColor color = Qt::darkCyan) {
        QImage image(size, QImage::Format_RGB32);
        image.fill(color);
        const QString path = dir.filePath(name);
        EXPECT_TRUE(image.save(path, "PNG"));
        return path;
    }
    MindMapImage *onlyImage(MindMapNode *node) const {
        if (node->containedElements().size() != 1 ||
            node->containedElements().first()->elementType() != ElementTypeImage)
            return nullptr;
        return static_cast<MindMapImage *>(node->containedElements().first().get());
    }

    QTemporaryDir dir;
    QUrl chosen;
};

TEST_F(PictureCommandsTest, AFreePictureKeepsALargeFileAsItsFullSizeUnlessUnlinked) {
    const QString large = picture(QStringLiteral("large.png"), {1600, 1000});
    const QString small = picture(QStringLiteral("small.png"), {50, 40});
    struct Case {
        const char *name;
        QString file;
        bool unlinked;
        MindMapNode *node;
        QString link;
    } cases[] = {
        {"large, linked", large, false, a, large},
        {"large, unlinked", large, true, b, QString()},
        {"small, linked", small, false, a1, QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        map->setSelectedElement(c.node);
        chosen = QUrl::fromLocalFile(c.file);
        if (c.unlinked)
            map->addUnlinkedImage();
        else
            map->addCustomImage();
        MindMapImage *image = onlyImage(c.node);
        ASSERT_TRUE(image);
        EXPECT_EQ(image->imageLink(), c.link);
        const QImage stored = map->imageStore()->customImageWithHash(image->imageHash());
        EXPECT_LE(std::max(stored.width(), stored.height()),
                  int(CustomImageSettings::customImageSettings().thumbnailSize()));
    }

    // A cancelled choice and a file that is no picture add nothing.
    const int steps = document.undo.undoCount();
    map->setSelectedElement(a2);
    chosen = QUrl();
    map->addCustomImage();
    QFile fake(dir.filePath(QStringLiteral("fake.png")));
    ASSERT_TRUE(fake.open(QIODevice::WriteOnly));
    fake.write("not a picture");
    fake.close();
    chosen = QUrl::fromLocalFile(fake.fileName());
    map->addCustomImage();
    EXPECT_TRUE(a2->containedElements().isEmpty());
    EXPECT_EQ(document.undo.undoCount(), steps);
}

TEST_F(PictureCommandsTest, PictureTopicsEmbeddedPicturesAndReplacedPictures) {
    chosen = QUrl::fromLocalFile(picture(QStringLiteral("p.png"), {300, 200}));
    map->setSelectedElement(a);
    const qsizetype children = a->children().size();
    map->addImageAsTopic();
    ASSERT_EQ(a->children().size(), children + 1);
    EXPECT_TRUE(a->children().last()->hasEmbeddedImage());

    map->setSelectedElement(b);
    map->invokeEmbeddedImagePicker();
    EXPECT_TRUE(b->hasEmbeddedImage());

    map->setSelectedElement(a1);
    map->addCustomImage();
    MindMapImage *image = onlyImage(a1);
    ASSERT_TRUE(image);
    const QString before = image->imageHash();
    chosen = QUrl::fromLocalFile(picture(QStringLiteral("q.png"), {120, 90}, Qt::yellow));
    map->setSelectedElement(image);
    map->editImage();
    EXPECT_NE(image->imageHash(), before);
    EXPECT_EQ(map->imageStore()->customImageWithHash(image->imageHash()).pixelColor(5, 5),
              QColor(Qt::yellow));
}

TEST_F(PictureCommandsTest, APastedPictureGoesToTheTopic) {
    QImage image(30, 30, QImage::Format_RGB32);
    image.fill(Qt::magenta);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    Pasteboard::generalPasteboard().setContents({{PasteboardTypePNG, png}});
    viewer->addImageFromPasteboard(&Pasteboard::generalPasteboard(), b);
    ASSERT_TRUE(onlyImage(b));
    EXPECT_EQ(map->selectedElement(), onlyImage(b));
    // Without a topic nothing is pasted as a picture here.
    viewer->addImageFromPasteboard(&Pasteboard::generalPasteboard(), nullptr);
    EXPECT_TRUE(a2->containedElements().isEmpty());
}

} // namespace
