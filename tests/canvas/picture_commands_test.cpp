// The map's picture commands, carried out by the canvas with a chosen file.

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <functional>

#include "canvas/picture_commands.h"
#include "canvas/picture_handler.h"
#include "canvas_fixture.h"
#include "model/custom_image_settings.h"
#include "model/custom_image_store.h"
#include "model/mind_map_image.h"
#include "panels/pictures/custom_image_handler.h"
#include "platform/pasteboard.h"
#include "platform/string_table.h"
#include "support/test_support.h"

using namespace quorvix;
using namespace quorvix::test;

namespace {

// Runs the map's picture commands through a canvas whose file picker answers with a URL the test
// has set, and checks what ends up on the topics, in the picture store and in the undo steps. A
// test sets the URL, selects an element and calls a command on the map, which the PictureCommands
// given to the viewer carry out. The failure tests run one shared list of commands, collect the
// notifications shown, and compare the state afterwards with a snapshot taken before.
class PictureCommandsTest : public CanvasTest {
protected:
    // The base set-up goes first, because the lines after it already use map and viewer.
    void SetUp() override {
        CanvasTest::SetUp();
        map->setImageStore(std::make_shared<CustomImageStore>(dir.filePath(QStringLiteral("pictures"))));
        auto owned = std::make_unique<PictureCommands>(viewer.get());
        // The picker reads chosen at the moment it is asked, so a test can change the file between
        // two commands without setting a new picker.
        owned->setFilePicker([this] { return chosen; });
        viewer->setPictureCommands(std::move(owned));
    }
    // Writes a PNG of one colour, so a test can check any pixel of it. A failed save is recorded,
    // yet the path is still returned.
    QString picture(const QString &name, QSize size, QColor color = Qt::darkCyan) {
        QImage image(size, QImage::Format_RGB32);
        image.fill(color);
        const QString path = dir.filePath(name);
        EXPECT_TRUE(image.save(path, "PNG"));
        return path;
    }
    // Gives null unless the topic holds exactly one element and that is an image, so a non-null
    // answer also shows that nothing else was added. The type check is what makes the cast below
    // valid. The topic keeps ownership.
    MindMapImage *onlyImage(MindMapNode *node) const {
        if (node->containedElements().size() != 1 ||
            node->containedElements().first()->elementType() != ElementTypeImage)
            return nullptr;
        return static_cast<MindMapImage *>(node->containedElements().first().get());
    }

    // The commands that take a chosen file: each adds to topic a, or replaces the free picture.
    struct Command {
        const char *name;
        std::function<void()> run;
    };
    // Each entry selects its own target first, since the commands act on the selection; the
    // entries therefore do not depend on which one ran before. The picture passed in must stay
    // alive as long as the list is used.
    QList<Command> fileCommands(MindMapImage *replaced) {
        return {
            {"free picture", [this] { map->setSelectedElement(a); map->addCustomImage(); }},
            {"unlinked free picture", [this] { map->setSelectedElement(a); map->addUnlinkedImage(); }},
            {"picture topic", [this] { map->setSelectedElement(a); map->addImageAsTopic(); }},
            {"topic's own picture", [this] { map->setSelectedElement(a); map->invokeEmbeddedImagePicker(); }},
            {"replaced picture", [this, replaced] { map->setSelectedElement(replaced); map->editImage(); }},
        };
    }
    // A free picture on topic b, added from the file p.png.
    MindMapImage *pictureToReplace() {
        // The file stays in the folder and chosen still names it afterwards, as does the selection
        // of b; callers that need another file must set chosen again.
        chosen = QUrl::fromLocalFile(picture(QStringLiteral("p.png"), {300, 200}));
        map->setSelectedElement(b);
        map->addCustomImage();
        return onlyImage(b);
    }
    // What commands that add nothing leave as it was: topic a, the free picture's own and the undo steps.
    struct Untouched {
        MindMapImage *image;
        QString hash;
        int steps;
        qsizetype children;
    };
    // Take this once the free picture is in place, so that only the commands under test can change
    // the numbers.
    Untouched untouched(MindMapImage *image) {
        return {image, image->imageHash(), document.undo.undoCount(), a->children().size()};
    }
    // Elements and the embedded picture are checked against none rather than against the snapshot,
    // so topic a must have had neither at the start.
    void expectUntouched(const Untouched &before) {
        EXPECT_TRUE(a->containedElements().isEmpty());
        EXPECT_EQ(a->children().size(), before.children);
        EXPECT_FALSE(a->hasEmbeddedImage());
        EXPECT_EQ(before.image->imageHash(), before.hash);
        EXPECT_EQ(document.undo.undoCount(), before.steps);
    }

    // The folder is deleted with everything in it when the fixture goes, so paths from picture()
    // hold for one test only.
    QTemporaryDir dir;
    // An empty URL counts as a cancelled choice.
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
        // The path the picture should remember as its full-size file: 1600 x 1000 gives one when
        // linked, 50 x 40 gives none even then.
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
        // Whatever the size of the file, the stored copy's longer side stays within the thumbnail
        // size.
        EXPECT_LE(std::max(stored.width(), stored.height()),
                  int(CustomImageSettings::customImageSettings().thumbnailSize()));
    }

    // A cancelled choice and a file that is no picture add nothing.
    const int steps = document.undo.undoCount();
    // No case above used a2, so its list of elements being empty at the end covers both attempts.
    map->setSelectedElement(a2);
    chosen = QUrl();
    map->addCustomImage();
    QFile fake(dir.filePath(QStringLiteral("fake.png")));
    ASSERT_TRUE(fake.open(QIODevice::WriteOnly));
    fake.write("not a picture");
    // Closing writes out the buffered bytes before the command reads the file.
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
    // The hash is copied now because editImage keeps the same image object and changes its hash.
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


// A picture on the clipboard that cannot be read (damaged or cut short by the program that put it
// there) is said not added, as a picture file that cannot be read is; the topic stays as it was.
TEST_F(PictureCommandsTest, APastedPictureThatCannotBeReadIsSaidNotAdded) {
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    QImage(60, 60, QImage::Format_RGB32).save(&buffer, "PNG");
    // The first 60 bytes keep the PNG signature and header chunk, 8 + 25 = 33 bytes, so the data
    // begin like a real picture but stop before its end.
    const QByteArray cases[] = {QByteArray("not a picture at all"), png.left(60)};
    const int steps = document.undo.undoCount();
    EditorNotificationRecorder shown;
    for (const QByteArray &bytes : cases) {
        shown.shown.clear();
        Pasteboard::generalPasteboard().setContents({{PasteboardTypePNG, bytes}});
        // The pasteboard reports a picture even for these bytes, so this check cannot tell a
        // damaged one from a whole one.
        ASSERT_TRUE(Pasteboard::generalPasteboard().canReadImage());
        viewer->addImageFromPasteboard(&Pasteboard::generalPasteboard(), b);
        ASSERT_EQ(shown.shown.size(), 1) << bytes.size();
        EXPECT_TRUE(shown.shown.first().startsWith(localizedString(QStringLiteral("image_drop_not_added"))));
    }
    EXPECT_TRUE(b->containedElements().isEmpty());
    EXPECT_EQ(document.undo.undoCount(), steps);
}

// Every command that adds or replaces a picture says so when the map's picture store cannot keep
// it (its folder cannot be made), and adds nothing.
TEST_F(PictureCommandsTest, APictureTheMapCannotStoreIsSaidNotAdded) {
    // The free picture has to be added while the store still works; the store is swapped only
    // after that.
    MindMapImage *image = pictureToReplace();
    ASSERT_TRUE(image);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    QImage(30, 30, QImage::Format_RGB32).save(&buffer, "PNG");
    Pasteboard::generalPasteboard().setContents({{PasteboardTypePNG, png}});
    // A plain file named blocker makes the folder blocker/pictures impossible to create, without
    // relying on access rights.
    ASSERT_TRUE(writeFile(dir.filePath(QStringLiteral("blocker")), "a file where the pictures' folder would be"));
    map->setImageStore(std::make_shared<CustomImageStore>(dir.filePath(QStringLiteral("blocker/pictures"))));
    const Untouched before = untouched(image);

    QList<Command> commands = fileCommands(image);
    // Pastes onto topic a, so the check at the end covers this command too.
    commands.append({"pasted picture", [&] { viewer->addImageFromPasteboard(&Pasteboard::generalPasteboard(), a); }});
    EditorNotificationRecorder shown;
    for (const Command &c : commands) {
        SCOPED_TRACE(c.name);
        // Cleared for each command, so a size of 1 means this command spoke exactly once.
        shown.shown.clear();
        c.run();
        ASSERT_EQ(shown.shown.size(), 1);
        EXPECT_TRUE(shown.shown.first().startsWith(localizedString(QStringLiteral("image_drop_not_added"))));
    }
    expectUntouched(before);
}

// A chosen file that is no picture, or one too large or cut short, is named with the reason by
// every command that adds or replaces a picture, through the canvas alone and through the
// program's picture handler; nothing is added or replaced.
TEST_F(PictureCommandsTest, AnUnreadablePictureFileIsNamedByEveryCommand) {
    MindMapImage *image = pictureToReplace();
    ASSERT_TRUE(image);
    QFile whole(dir.filePath(QStringLiteral("p.png")));
    ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
    const QByteArray png = whole.readAll();
    const QString notPicture = dir.filePath(QStringLiteral("notes.png"));
    const QString cutShort = dir.filePath(QStringLiteral("half.png"));
    ASSERT_TRUE(writeFile(notPicture, "just some text\n"));
    // Half of the valid p.png, so the file starts as a PNG and then breaks off.
    ASSERT_TRUE(writeFile(cutShort, png.left(png.size() / 2)));
    const Untouched before = untouched(image);

    EditorNotificationRecorder shown;
    for (const bool handler : {false, true}) {
        // Null leaves the canvas to work alone in the first round; the second goes through the
        // handler.
        PictureHandler::install(handler ? std::make_shared<CustomImagePictureHandler>() : nullptr);
        for (const QString &file : {notPicture, cutShort}) {
            chosen = QUrl::fromLocalFile(file);
            for (const Command &c : fileCommands(image)) {
                SCOPED_TRACE(std::string(c.name) + (handler ? ", handler " : ", canvas ") + file.toStdString());
                shown.shown.clear();
                c.run();
                EXPECT_EQ(shown.shown.size(), 1);
                // value(0) gives an empty string when nothing was shown, so the loop can go on to
                // the other commands after a failure. The message names the file without its
                // folder.
                EXPECT_TRUE(shown.shown.value(0).startsWith(
                    localizedString(QStringLiteral("image_file_unreadable_error")).arg(QFileInfo(file).fileName())));
            }
        }
    }
    // The handler is installed for the whole program, not for one canvas, so it is taken out again
    // before later tests run.
    PictureHandler::install(nullptr);
    expectUntouched(before);
}
} // namespace
