/*
 * Drives the adding of pictures to a mind map from end to end and checks what ends up in the
 * picture store, the provider, the map and the user's messages. A fixture builds a provider, a
 * storage and an editor for every test, all working in a temporary folder, and replaces the link
 * dialog with a function that answers at once. Each add goes to the selected element, so the tests
 * select one first and then look at the returned or newly selected picture. Dialog function,
 * thumbnail size, picture handler and stored panel defaults are shared by the whole process and
 * have to be put back. The last tests run the real dialog and answer it from a timer.
 */
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTimer>

#include "canvas/canvas_fixture.h"
#include "canvas/picture_commands.h"
#include "canvas/picture_handler.h"
#include "formats/document/export_formats.h"
#include "formats/outputs/mind_map_exporter.h"
#include "layout/default_map_layout_services.h"
#include "model/map_layout_services.h"
#include "platform/quorvix_error.h"
#include "model/diagram_link.h"
#include "model/node_icon.h"
#include "model/node_layout_params.h"
#include "formats/container/qvrx_archive_reader.h"
#include "formats/container/qvrx_archive_writer.h"
#include "formats/document/qvrx_mind_map_writer.h"
#include "model/custom_image_settings.h"
#include "model/custom_image_store.h"
#include "model/image_utilities.h"
#include "model/mind_map_format.h"
#include "model/mind_map_image.h"
#include "panels/pictures/cloud_progress_window.h"
#include "panels/pictures/custom_image_handler.h"
#include "panels/pictures/image_link_panel.h"
#include "platform/string_table.h"
#include "store/app_paths.h"
#include "store/editor_interface.h"
#include "store/mind_map_provider.h"
#include "store/mind_map_storage.h"

namespace quorvix::test {

namespace {

// A provider whose uploads are copies into a folder, whose path links are
// "/" plus the id, and whose picture downloads wait for the test.
class PictureTestProvider : public MindMapProvider {
public:
    // The folder is only remembered here; the first upload that succeeds creates it.
    PictureTestProvider(ProviderType type, QString uploads)
        : MindMapProvider(type), folder(std::move(uploads)) {}
    ProviderCapabilities capabilities() const override { return caps; }
    // Name and source are noted before the failure switch is looked at, so a refused upload is
    // recorded too. An empty answer means failure. Otherwise the id lies in the folder of the
    // fixture's map: "holiday.png" gives "Maps/holiday.png", beside "Maps/plan.qvrx".
    QString uploadMediaFromPath(const QString &localPath, const QString &targetName,
                                MindMapStorage *) override {
        uploadedNames << targetName;
        uploadedSources << localPath;
        if (failUploads)
            return QString();
        QDir().mkpath(folder);
        // QFile::copy refuses to overwrite, so an earlier upload of the same name has to go first
        // or its old content would stay.
        QFile::remove(QDir(folder).filePath(targetName));
        QFile::copy(localPath, QDir(folder).filePath(targetName));
        return QStringLiteral("Maps/") + targetName;
    }
    QString buildPathBasedLink(const QString &id) const override { return QLatin1Char('/') + id; }
    // Nothing is answered here. The callback is kept, so a test can look at the waiting state and
    // then play the arrival itself by calling `pending`. A second request replaces the callback of
    // the first.
    void getImageFromLink(const QString &link, const ImageAvailable &onAvailable) override {
        requested << link;
        pending = onAvailable;
    }

    ProviderCapabilities caps = ProviderCapability::DocumentLinks | ProviderCapability::Pictures;
    QString folder;
    bool failUploads = false;
    QStringList uploadedNames;
    QStringList uploadedSources;
    QStringList requested;
    ImageAvailable pending;
};

// Adds no behaviour of its own; it gives MindMapStorage::make a concrete type whose constructor
// can be reached.
class PictureTestStorage : public MindMapStorage {
public:
    PictureTestStorage(MindMapProvider *provider, const QString &id) : MindMapStorage(provider, id) {}
};

// Answers the questions an editor is asked with fixed values and ignores all commands. Only the
// current storage varies, and through it a test decides which map counts as open.
class PictureTestEditor : public EditorInterface {
public:
    QString editorId() const override { return QStringLiteral("picture-test"); }
    MindMapStorage *currentStorage() const override { return storage; }
    void openStorage(MindMapProvider *, const QString &, const QVariant &) override {}
    void asyncOpenMindMap(const QString &, const QString &, const QVariant &) override {}
    bool isEditorModified() const override { return false; }
    bool isAssistantEditor() const override { return false; }
    void commitModelessEditors() override {}
    bool commitEditor() override { return true; }
    void mindMapDeleted(MindMapProvider *, const QString &) override {}
    void mindMapRenamed(MindMapProvider *, const QString &, const QString &) override {}
    void removeProviderEntries(MindMapProvider *) override {}
    // Not owned: the fixture holds the storage and sets this pointer again whenever it makes a new
    // one. Null plays an editor whose map has gone.
    MindMapStorage *storage = nullptr;
};

// Lists plain files only, so subfolders don't count as leftovers. A scratch folder that doesn't
// exist gives an empty list as well.
QStringList scratchFiles() {
    return QDir(AppPaths::instance().scratchDirectory()).entryList(QDir::Files);
}

class PictureInsertionTest : public CanvasTest {
protected:
    void SetUp() override {
        CanvasTest::SetUp();
        // The store lies in the temporary folder, so no test finds pictures kept by another.
        map->setImageStore(std::make_shared<CustomImageStore>(dir.filePath(QStringLiteral("pictures"))));
        // The size is a process-wide setting that one test raises to 640. Setting it here and in
        // TearDown keeps the expected 240 independent of test order.
        CustomImageSettings::customImageSettings().setThumbnailSize(240);
        useProvider(ProviderType::Dropbox);
        map->setSelectedElement(a);
    }
    void TearDown() override {
        // The installed function may capture this fixture, so it must be gone before the fixture
        // is.
        CustomImageHandler::setLinkDialog(nullptr);
        CustomImageSettings::customImageSettings().setThumbnailSize(240);
        if (storage)
            storage->dispose();
        // The storage was made with a bare pointer to the provider, so it is disposed and released
        // before the provider is destroyed. useProvider keeps the same order.
        storage.reset();
        provider.reset();
        CanvasTest::TearDown();
    }
    // Can be called again in the middle of a test to move the map to another kind of provider. The
    // new provider starts with empty records but copies into the same folder, and the installed
    // dialog answer stays in force.
    void useProvider(ProviderType type) {
        if (storage)
            storage->dispose();
        storage.reset();
        provider = std::make_unique<PictureTestProvider>(type, dir.filePath(QStringLiteral("cloud")));
        storage = MindMapStorage::make<PictureTestStorage>(provider.get(), QStringLiteral("Maps/plan.qvrx"));
        editor.storage = storage.get();
    }
    // The dialog's answer, and what it was asked.
    void answer(ImageLinkMode mode, qint64 uploadSize) {
        // Stays installed for every later add until it is replaced. The data is copied to `asked`
        // before the answers are written into it, so the tests see the question as it was put.
        CustomImageHandler::setLinkDialog([this, mode, uploadSize](ImageLinkData &data) {
            asked << data;
            data.linkMode = mode;
            // Read when the dialog runs, not when the answer is installed, so a test can change
            // the thumbnail size later without calling answer() again.
            data.thumbnailSize = CustomImageSettings::customImageSettings().thumbnailSize();
            data.uploadSize = uploadSize;
            return true;
        });
    }
    // The format is passed explicitly, so it doesn't follow from the ending of the name. A test
    // that wants a JPEG has to give both.
    QString pictureFile(const QString &name, QSize size, const char *format = "PNG") {
        QImage image(size, QImage::Format_RGB32);
        image.fill(QColor(40, 120, 200));
        const QString path = dir.filePath(name);
        EXPECT_TRUE(image.save(path, format));
        return path;
    }
    // Uses a new handler for each picture, so no handler state carries over from one add to the
    // next. The picture goes to the map's selected element; null means that nothing was added.
    MindMapImage *add(const QString &path, bool forceUnlinked = false) {
        CustomImageHandler handler(viewer.get(), &editor);
        handler.setForceUnlinked(forceUnlinked);
        return handler.addImageFromFile(path);
    }
    // Decodes the stored file itself, so the tests compare real pixels and not a size noted in the
    // map.
    QSize storedSize(const QString &key) const {
        return decodeImageFile(map->imageStore()->customImageFilePath(key)).size();
    }

    // Declared first and so destroyed last of these members: the folder outlives the provider and
    // the storage that work in it.
    QTemporaryDir dir;
    // Passed by address to the handlers and the picture commands, so it has to live as long as
    // they are used.
    PictureTestEditor editor;
    std::unique_ptr<PictureTestProvider> provider;
    std::shared_ptr<PictureTestStorage> storage;
    QList<ImageLinkData> asked;
};

} // namespace

TEST_F(PictureInsertionTest, SmallPicturesAndForcedThumbnailsNeedNoDialog) {
    // Any call of the dialog fails the test, for all the adds that follow and not just the first.
    CustomImageHandler::setLinkDialog([](ImageLinkData &) {
        ADD_FAILURE() << "no dialog expected";
        return false;
    });
    // Both sides are below the thumbnail size of 240, so the picture is stored as it is, with no
    // separate thumbnail and no link.
    MindMapImage *small = add(pictureFile(QStringLiteral("small.png"), {200, 150}));
    ASSERT_NE(small, nullptr);
    EXPECT_EQ(storedSize(small->imageHash()), QSize(200, 150));
    EXPECT_TRUE(small->thumbnailHash().isEmpty());
    EXPECT_TRUE(small->imageLink().isEmpty());

    // "Add Image" of a large picture: the thumbnail alone, at the drop point.
    map->setSelectedElement(a);
    CustomImagePictureHandler handler;
    const QString large = pictureFile(QStringLiteral("large.png"), {2000, 1000});
    ASSERT_TRUE(handler.addImage({viewer.get(), &editor, true, QPointF(-150, 220)}, decodeImageFile(large),
                                 large, QString()));
    MindMapImage *thumb = map->selectedImage();
    ASSERT_NE(thumb, nullptr);
    EXPECT_EQ(thumb->absLocation(), QPointF(-150, 220));
    // The stored file is measured by a separate program, so the check doesn't lean on the decoder
    // under test. The longer side, 2000, shrinks to 240 and the shorter follows: 1000 × 240 / 2000
    // = 120. The test needs `identify` on the path.
    QProcess identify;
    identify.start(QStringLiteral("identify"), {QStringLiteral("-format"), QStringLiteral("%w %h"),
                                                map->imageStore()->customImageFilePath(thumb->imageHash())});
    ASSERT_TRUE(identify.waitForFinished(120000));
    EXPECT_EQ(QString::fromUtf8(identify.readAllStandardOutput()).trimmed(), QStringLiteral("240 120"));

    // Added from its file, a picture keeps the thumbnail and the source copy
    // it keeps when added as a decoded picture (there the copy is made while
    // the file decodes).
    QImage gradient(1900, 1300, QImage::Format_ARGB32);
    // Every channel varies, alpha between 128 and 255, so a difference in scaling or encoding
    // between the two ways of adding would show; a single colour could hide it. Pixel (300, 2),
    // for example, gets red 44, green 2, blue 88 and alpha 174.
    for (int y = 0; y < gradient.height(); ++y)
        for (int x = 0; x < gradient.width(); ++x)
            gradient.setPixel(x, y, qRgba(x % 256, y % 256, (x * y) % 256, 128 + (x + y) % 128));
    const QString drawn = dir.filePath(QStringLiteral("gradient.png"));
    ASSERT_TRUE(gradient.save(drawn, "PNG"));
    std::vector<const MindMapImage *> added;
    for (const bool fromFile : {false, true}) {
        // An added picture becomes the selected element, so the topic is selected again before
        // each round.
        map->setSelectedElement(a);
        const PictureRequest request{viewer.get(), &editor, true, std::nullopt};
        ASSERT_TRUE(fromFile ? handler.addImageFromFile(request, drawn)
                             : handler.addImage(request, decodeImageFile(drawn), drawn, QString()));
        added.push_back(map->selectedImage());
        ASSERT_NE(added.back(), nullptr);
        ASSERT_NE(added.back()->imageSource(), nullptr);
    }
    // Two separate elements are needed here, or the comparisons below would compare one picture
    // with itself.
    ASSERT_NE(added[0], added[1]);
    EXPECT_EQ(added[1]->imageHash(), added[0]->imageHash());
    EXPECT_EQ(added[1]->imageSource()->sourceId(), added[0]->imageSource()->sourceId());
    // The source copy is limited to 1280 on its longer side: 1300 × 1280 / 1900 = 875.8, rounded
    // to 876.
    EXPECT_EQ(added[1]->imageSource()->size(), QSizeF(1280, 876));
    EXPECT_TRUE(QFileInfo::exists(added[1]->imageSource()->getCacheFileName()));

    // Below 24 × 24 nothing is added.
    map->setSelectedElement(b);
    // One short side is enough to be refused: 20 is below 24, although 60 is not.
    EXPECT_EQ(add(pictureFile(QStringLiteral("tiny.png"), {20, 60})), nullptr);
    EXPECT_TRUE(b->containedElements().isEmpty());
}

TEST_F(PictureInsertionTest, EmbedKeepsAFullSizeCopyBesideTheThumbnail) {
    const QString path = pictureFile(QStringLiteral("wide.png"), {2000, 1000});
    // The upload size also limits an embedded copy. 2000 × 1000 becomes 640 × 320 for the copy and
    // 240 × 120 for the thumbnail.
    answer(ImageLinkMode::Embed, 640);
    MindMapImage *image = add(path);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(storedSize(image->imageHash()), QSize(640, 320));
    EXPECT_EQ(storedSize(image->thumbnailHash()), QSize(240, 120));
    ASSERT_EQ(asked.size(), 1);
    // Compared as a whole, so the test also fails if the picture is reported as lying in the map's
    // cloud.
    EXPECT_EQ(asked.first().options, quint64(ImageLinkHasSourceFile));

    // With the thumbnail as large as the copy, one picture is stored.
    CustomImageSettings::customImageSettings().setThumbnailSize(640);
    // The dialog answer from above is still installed and now reads 640 as the thumbnail size,
    // equal to its upload size.
    map->setSelectedElement(b);
    image = add(path);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(storedSize(image->imageHash()), QSize(640, 320));
    EXPECT_TRUE(image->thumbnailHash().isEmpty());
}

TEST_F(PictureInsertionTest, AMapWrittenAndReadBackKeepsPictureThumbnailAndLink) {
    const QString path = pictureFile(QStringLiteral("poster.png"), {1600, 1200});
    // Embedding gives the first picture a thumbnail and no link, linking gives the second a link
    // and no thumbnail. Between them they cover both optional parts of a written picture.
    answer(ImageLinkMode::Embed, 960);
    MindMapImage *embedded = add(path);
    ASSERT_NE(embedded, nullptr);
    map->setSelectedElement(b);
    answer(ImageLinkMode::Link, 640);
    MindMapImage *linked = add(path);
    ASSERT_NE(linked, nullptr);

    const QString file = dir.filePath(QStringLiteral("written.qvrx"));
    {
        // The writer lives in its own block, so it is gone before `unzip` and the reader open the
        // same file.
        QvrxArchiveWriter writer(file);
        writer.addMindMapDocumentData(QvrxMindMapWriter::writeMindMap(map.get()));
        writer.addCustomImages(map->collectReferencedImages(), map->imageStore().get());
        ASSERT_FALSE(writer.getArchiveData().isEmpty());
    }
    // A separate program lists the archive, so an error shared by writer and reader can't hide a
    // missing picture.
    QProcess unzip;
    unzip.start(QStringLiteral("unzip"), {QStringLiteral("-l"), file});
    ASSERT_TRUE(unzip.waitForFinished(120000));
    const QString listing = QString::fromUtf8(unzip.readAllStandardOutput());
    for (const QString &key : {embedded->imageHash(), embedded->thumbnailHash(), linked->imageHash()})
        EXPECT_TRUE(listing.contains(key + QStringLiteral(".png"))) << listing.toStdString();

    QvrxArchiveReader reader(file);
    ASSERT_TRUE(reader.isValid());
    // The loaded map is given the store that already holds the pictures. What is tested from here
    // on is whether the document kept their keys and links, not whether the image files can be
    // unpacked.
    MindMap loaded(nullptr, map->imageStore());
    ASSERT_TRUE(loaded.readFromData(reader.extractMindMapDocument(), QString(), MindMapFormatXml));
    QList<MindMapImage *> images;
    for (const MindMapNodePtr &node : loaded.nodes())
        for (const auto &element : node->containedElements())
            if (element->elementType() == ElementTypeImage)
                images << static_cast<MindMapImage *>(element.get());
    ASSERT_EQ(images.size(), 2);
    QSet<QString> seen;
    // The three values are joined into one text, so the order in which the nodes come back doesn't
    // matter. An embedded picture reads "hash|thumbnail|", a linked one "hash||path".
    for (MindMapImage *image : images)
        seen << image->imageHash() + QLatin1Char('|') + image->thumbnailHash() + QLatin1Char('|') +
                    image->imageLink();
    EXPECT_TRUE(seen.contains(embedded->imageHash() + QLatin1Char('|') + embedded->thumbnailHash() +
                              QLatin1Char('|')));
    EXPECT_TRUE(seen.contains(linked->imageHash() + QStringLiteral("||") + path));

    // A topic showing its embedded picture, for a look.
    const QString shots = qEnvironmentVariable("QUORVIX_SHOTS_DIR");
    // Runs only when the variable is set; the saved picture is for the eye and nothing is checked
    // against it.
    if (!shots.isEmpty()) {
        QDir().mkpath(shots);
        viewer->grab().save(QDir(shots).filePath(QStringLiteral("topic_with_picture.png")));
    }
}

TEST_F(PictureInsertionTest, UploadsConvertNameAndCleanUp) {
    const QString jpeg = pictureFile(QStringLiteral("holiday.jpg"), {3000, 2000}, "JPEG");
    answer(ImageLinkMode::Upload, 1600);
    MindMapImage *image = add(jpeg);
    ASSERT_NE(image, nullptr);
    // Scaling down means writing a new file, which is a PNG, so the ending changes with it. The
    // list holds exactly one name: the thumbnail is not uploaded.
    ASSERT_EQ(provider->uploadedNames, QStringList{QStringLiteral("holiday.png")});
    const QImage uploaded = decodeImageFile(QDir(provider->folder).filePath(QStringLiteral("holiday.png")));
    // 2000 × 1600 / 3000 = 1066.7, rounded to 1067.
    EXPECT_EQ(uploaded.size(), QSize(1600, 1067));
    EXPECT_TRUE(image->imageLink().startsWith(QStringLiteral("cloud:"))) << image->imageLink().toStdString();
    EXPECT_TRUE(image->imageLink().endsWith(QStringLiteral("holiday.png")));
    // The map itself keeps only a thumbnail: 2000 × 240 / 3000 = 160.
    EXPECT_EQ(storedSize(image->imageHash()), QSize(240, 160));

    // Unrestricted: the file itself.
    answer(ImageLinkMode::Upload, UnrestrictedImageSizeLimit);
    map->setSelectedElement(b);
    ASSERT_NE(add(jpeg), nullptr);
    EXPECT_EQ(provider->uploadedNames.last(), QStringLiteral("holiday.jpg"));
    // The source path shows that the original file was handed over, without a copy in the scratch
    // folder.
    EXPECT_EQ(provider->uploadedSources.last(), jpeg);

    // A pasted picture (no file) is converted and named by the date and time.
    map->setSelectedElement(a1);
    CustomImageHandler pasted(viewer.get(), &editor);
    ASSERT_NE(pasted.addImage(decodeImageFile(jpeg), QString(), QString()), nullptr);
    // The exact name depends on the clock, so only its ending and its difference from the first
    // upload are checked. The upload just before ended in ".jpg", so this ending also proves that
    // a new one took place.
    EXPECT_TRUE(provider->uploadedNames.last().endsWith(QStringLiteral(".png")));
    EXPECT_NE(provider->uploadedNames.last(), QStringLiteral("holiday.png"));

    // A failing upload adds nothing.
    provider->failUploads = true;
    map->setSelectedElement(a2);
    EXPECT_EQ(add(jpeg), nullptr);
    EXPECT_TRUE(a2->containedElements().isEmpty());
    // Checked once at the end, so it covers the converted, the unrestricted, the pasted and the
    // failed upload together.
    EXPECT_TRUE(scratchFiles().isEmpty()) << scratchFiles().join(QLatin1Char(' ')).toStdString();
}

TEST_F(PictureInsertionTest, LinksToTheSourceAndMapSwitches) {
    const QString path = pictureFile(QStringLiteral("scan.png"), {1000, 800});
    answer(ImageLinkMode::Link, 640);
    // A cloud map without cloud link: the file's own path.
    MindMapImage *image = add(path);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->imageLink(), path);

    // A map of files on disk: a "cloud" link relative to the map's folder.
    useProvider(ProviderType::Files);
    // The Link answer from above is still in force; only the kind of provider has changed.
    map->setSelectedElement(b);
    image = add(path);
    ASSERT_NE(image, nullptr);
    EXPECT_TRUE(image->imageLink().startsWith(QStringLiteral("cloud:"))) << image->imageLink().toStdString();

    // The user switched maps while the dialog was open: nothing is added.
    map->setSelectedElement(a1);
    CustomImageHandler::setLinkDialog([this](ImageLinkData &data) {
        data.linkMode = ImageLinkMode::None;
        data.thumbnailSize = 240;
        // The dialog still returns true, as after OK, so the changed storage is the only reason
        // left for adding nothing. The fixture keeps the storage itself alive for TearDown.
        editor.storage = nullptr;
        return true;
    });
    EXPECT_EQ(add(path), nullptr);
    EXPECT_TRUE(a1->containedElements().isEmpty());
}

TEST_F(PictureInsertionTest, CloudPicturesShowTheProgressWindowUntilTheyArrive) {
    map->setSelectedElement(b);
    CustomImageHandler handler(viewer.get(), &editor);
    handler.addImageFromCurrentCloud(QStringLiteral("photos/cat.png"));
    // Has to stop the test when unset, because calling an empty std::function throws.
    ASSERT_TRUE(provider->pending);
    EXPECT_EQ(CloudProgressWindowController::openCount(), 1);
    const QString downloaded = pictureFile(QStringLiteral("cat.png"), {100, 80});
    // Plays the finished download: the local file first, then the link it belongs to.
    provider->pending(downloaded, QStringLiteral("/photos/cat.png"));
    EXPECT_EQ(CloudProgressWindowController::openCount(), 0);
    ASSERT_EQ(b->containedElements().size(), 1);

    // A download that finds the selection changed adds nothing.
    handler.addImageFromCurrentCloud(QStringLiteral("photos/cat.png"));
    // The selection changes between request and arrival, which is the moment this case is about.
    map->setSelectedElement(a);
    provider->pending(downloaded, QStringLiteral("/photos/cat.png"));
    // The progress window has to close even when the picture is dropped.
    EXPECT_EQ(CloudProgressWindowController::openCount(), 0);
    EXPECT_TRUE(a->containedElements().isEmpty());
}

namespace {

// Works bit by bit without a table, which is enough for a header of 17 bytes. PNG readers check
// their chunks with the same sum. Empty input gives 0, because the start value is inverted again
// at the end.
quint32 crc32Of(const QByteArray &bytes) {
    quint32 crc = 0xFFFFFFFFu;
    for (const char c : bytes) {
        // Without the cast a char such as 0x9C could be negative and would flip the upper 24 bits
        // as well.
        crc ^= quint8(c);
        // `0u - (crc & 1u)` is all ones when the lowest bit is set and 0 otherwise, so the
        // constant is mixed in only for a set bit, without a branch.
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

} // namespace

// The picture handler of the editor says so, once, when the map's picture store cannot keep the
// picture (its folder cannot be made), whether the picture needed the link dialog or not.
TEST_F(PictureInsertionTest, APictureTheMapCannotStoreIsSaidNotAdded) {
    const QString small = pictureFile(QStringLiteral("small.png"), {200, 150});
    const QString large = pictureFile(QStringLiteral("large.png"), {2000, 1000});
    // A plain file takes the name of the parent folder, so "blocker/pictures" can't be created
    // below it.
    ASSERT_TRUE(writeFile(dir.filePath(QStringLiteral("blocker")), "a file where the pictures' folder would be"));
    map->setImageStore(std::make_shared<CustomImageStore>(dir.filePath(QStringLiteral("blocker/pictures"))));
    answer(ImageLinkMode::Embed, 640);
    EditorNotificationRecorder notifications;
    // The small picture is added without a dialog, the large one goes through the Embed answer.
    // Both ways have to end in the same single message.
    for (const QString &path : {small, large}) {
        SCOPED_TRACE(path.toStdString());
        // Cleared for each picture, so the count below belongs to this add alone.
        notifications.shown.clear();
        map->setSelectedElement(a);
        EXPECT_EQ(add(path), nullptr);
        ASSERT_EQ(notifications.shown.size(), 1);
        EXPECT_TRUE(
            notifications.shown.first().startsWith(localizedString(QStringLiteral("image_drop_not_added"))));
    }
    EXPECT_TRUE(a->containedElements().isEmpty());
}

// A picture file that cannot be read adds nothing and says which file and why.
TEST_F(PictureInsertionTest, AnUnreadablePictureFileIsNamedWithItsReason) {
    const QString picture = pictureFile(QStringLiteral("whole.png"), {300, 200});
    QFile whole(picture);
    ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
    const QByteArray png = whole.readAll();
    // Checks the number of bytes written and answers the full path. The file is closed when the
    // lambda returns, so the content is on disk before a case uses it.
    const auto write = [&](const QString &name, const QByteArray &bytes) {
        QFile out(dir.filePath(name));
        EXPECT_TRUE(out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size());
        return out.fileName();
    };
    // The same header declaring 40000 × 40000 pixels, its checksum made anew.
    QByteArray huge = png;
    // A PNG starts with 8 bytes of signature and 4 of chunk length. The header's type and data
    // follow at offset 12, 4 + 13 = 17 bytes, and its checksum at 29.
    QByteArray ihdr = huge.mid(12, 17);
    // Big-endian, as PNG wants it: 0x9C40 is 40000.
    const char side[4] = {0, 0, char(0x9C), 0x40};
    // Within these 17 bytes the type takes the first 4, so the width starts at 4 and the height at
    // 8.
    ihdr.replace(4, 4, side, 4).replace(8, 4, side, 4);
    // The checksum covers the type and the data but not the length. With the old one a reader
    // could reject the header as damaged before it looked at the size.
    const quint32 crc = crc32Of(ihdr);
    const char crcBytes[4] = {char(crc >> 24), char(crc >> 16), char(crc >> 8), char(crc)};
    huge.replace(12, 17, ihdr).replace(29, 4, crcBytes, 4);
    // The files are written while this array is filled, so all of them exist before the first add.
    // "gone.png" is never written.
    const struct Case {
        const char *name;
        QString path;
        QString reason; // empty: the system's reason
    } cases[] = {
        {"missing", dir.filePath(QStringLiteral("gone.png")), QString()},
        {"no picture", write(QStringLiteral("notes.png"), "just some text\n"),
         localizedString(QStringLiteral("image_file_not_a_picture_reason"))},
        {"too large", write(QStringLiteral("huge.png"), huge),
         localizedString(QStringLiteral("image_file_too_large_reason"))},
        {"cut short", write(QStringLiteral("half.png"), png.left(png.size() / 2)),
         localizedString(QStringLiteral("image_file_damaged_reason"))},
    };
    EditorNotificationRecorder notifications;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        notifications.shown.clear();
        map->setSelectedElement(a);
        EXPECT_EQ(add(c.path), nullptr);
        EXPECT_TRUE(a->containedElements().isEmpty());
        ASSERT_EQ(notifications.shown.size(), 1);
        const QStringList lines = notifications.shown.first().split(u'\n');
        // The message has exactly two lines, the file's name in the first and the reason in the
        // second.
        ASSERT_EQ(lines.size(), 2);
        EXPECT_EQ(
            lines[0],
            localizedString(QStringLiteral("image_file_unreadable_error")).arg(QFileInfo(c.path).fileName()));
        QFile file(c.path);
        // The file is opened only when no reason is listed. The failed open then supplies the
        // system's own text, so the test doesn't depend on its wording or language.
        EXPECT_EQ(lines[1],
                  c.reason.isEmpty() && !file.open(QIODevice::ReadOnly) ? file.errorString() : c.reason);
    }
}

// ---- a topic's own picture ------------------------------------------------

namespace {

// Puts the topic itself first, then each child with its whole branch, in the order of the
// children.
void collectTopics(MindMapNode *node, QList<MindMapNode *> *topics) {
    topics->append(node);
    for (const MindMapNodePtr &child : node->children())
        collectTopics(child.get(), topics);
}

// Pairs of topics whose frames overlap, by their texts.
QStringList overlappingTopics(MindMap *map) {
    // Brings the map's elements up to date first, because the bounds compared below depend on it.
    map->validateElementStates();
    QList<MindMapNode *> topics;
    for (const MindMapNodePtr &theme : map->centralThemes())
        collectTopics(theme.get(), &topics);
    QStringList pairs;
    // The inner loop starts after `i`, so each pair is looked at once and no topic is compared
    // with itself.
    for (qsizetype i = 0; i < topics.size(); ++i)
        for (qsizetype j = i + 1; j < topics.size(); ++j)
            if (topics[i]->bounds().intersects(topics[j]->bounds()))
                pairs << topics[i]->text() + QStringLiteral(" / ") + topics[j]->text();
    return pairs;
}

} // namespace

TEST_F(PictureInsertionTest, ALargePictureInATopicIsAskedAboutAndItsBranchMakesRoom) {
    // A new map's topics as the commands place them, each branch beside the next.
    installDefaultLayoutServices();
    map->newMindMap(QString(), true, QStringLiteral("Launch"));
    MindMapNode *theme = map->mainCentralTheme();
    theme->setLayout(NodeLayoutParams::getNewMindMapLayoutParams());
    // Hides the fixture's add() inside this test: here it makes topics, not pictures.
    const auto add = [this](MindMapNode *parent, const QString &text) {
        MindMapNode *topic = map->internalAddChildNode(parent);
        // Typed in, the text moves the topic clear of its neighbours as the in-place editor does.
        topic->setText(text, TextFormatPlain);
        // Must come after the text is set, since the text decides how much room the topic takes.
        MapLayoutServices::placement().avoidOverlap(topic);
        return topic;
    };
    QList<MindMapNode *> topics;
    for (const char *text : {"Budget", "Press", "Team", "Venue"}) {
        MindMapNode *topic = add(theme, QString::fromLatin1(text));
        for (int i = 0; i < 2; ++i)
            add(topic, QStringLiteral("%1 %2").arg(QString::fromLatin1(text)).arg(i));
        topics << topic;
    }
    // The map has to start without overlaps, or those found after a picture is added would prove
    // nothing.
    ASSERT_EQ(overlappingTopics(map.get()), QStringList());

    const QString poster = pictureFile(QStringLiteral("poster.png"), {2400, 1600});
    auto commands = std::make_unique<PictureCommands>(viewer.get());
    commands->setEditor(&editor);
    // Replaces the file dialog, so the picker command runs without a user and always gets the
    // poster.
    commands->setFilePicker([poster] { return QUrl::fromLocalFile(poster); });
    viewer->setPictureCommands(std::move(commands));
    // Installed for the whole process, like the layout services above; both are taken out again
    // after the loop.
    PictureHandler::install(std::make_shared<CustomImagePictureHandler>());
    const QString userLink = QStringLiteral("https://example.com/press");
    topics[3]->linkToURL(userLink);

    // Each case has a topic of its own. 2400 × 1600 is stored as 240 × 160 when only the thumbnail
    // is kept, and as 640 × 427 when a copy is embedded (1600 × 640 / 2400 = 426.7). The last case
    // expects the topic's existing link to win over the one to the poster.
    struct Case {
        const char *name;
        MindMapNode *topic;
        ImageLinkMode mode;
        QSize stored;
        QString link;
    } cases[] = {
        {"thumbnail", topics[1], ImageLinkMode::None, {240, 160}, QString()},
        {"copy", topics[2], ImageLinkMode::Embed, {640, 427}, QString()},
        {"link", topics[0], ImageLinkMode::Link, {240, 160}, QUrl::fromLocalFile(poster).toString()},
        {"link beside the user's own", topics[3], ImageLinkMode::Link, {240, 160}, userLink},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        asked.clear();
        answer(c.mode, 640);
        map->setSelectedElement(c.topic);
        // Taken before the command, so the check below can ask for one more step: picture, link
        // and moved branches are undone together.
        const int steps = document.undo.undoCount();
        map->invokeEmbeddedImagePicker();
        ASSERT_EQ(asked.size(), 1);
        EXPECT_EQ(asked.first().sourceSize, QSizeF(2400, 1600));
        ASSERT_TRUE(c.topic->hasEmbeddedImage());
        EXPECT_EQ(storedSize(c.topic->embeddedImage()->embeddedHash()), c.stored);
        EXPECT_EQ(c.topic->diagramLink() ? c.topic->diagramLink()->linkID() : QString(), c.link);
        EXPECT_EQ(document.undo.undoCount(), steps + 1);
        // The pictures of the earlier cases stay in the map, so each round has to find room beside
        // larger neighbours.
        EXPECT_EQ(overlappingTopics(map.get()), QStringList());
    }
    PictureHandler::install(nullptr);
    MapLayoutServices::setInstance(nullptr);

    // The exported picture is as wide as the branches that made room for the pictures.
    map->validateElementStates();
    MindMapExportOptions options;
    QuorvixError error;
    const QImage png = QImage::fromData(MindMapExporter::exportData(map.get(), ExportFormatPng, options, &error));
    ASSERT_FALSE(png.isNull()) << error.description.toStdString();
    QRectF drawn;
    // Joins the four main topics only. Their children and any margin come on top, so the
    // comparison asks for at least this size and not for an exact one.
    for (MindMapNode *topic : topics)
        drawn |= topic->bounds();
    EXPECT_GE(png.width(), int(drawn.width()));
    EXPECT_GE(png.height(), int(drawn.height()));
}

// ---- the dialog -----------------------------------------------------------

namespace {

// The dialog keeps its last answers and its window frame in the user defaults. Tests clear them
// before and after, so they don't depend on each other or on earlier runs.
void clearImageLinkDefaults() {
    for (const QString &key :
         {ImageLinkPanelLinkModeKey, ImageLinkPanelImageSizeKey, ImageLinkPanelFrameName})
        UserDefaults::standardUserDefaults().removeObjectForKey(key);
}

// Reads the values behind the entries, in the popup's order, so the tests don't depend on the
// texts shown.
QList<qint64> popupSizes(const QComboBox &popup) {
    QList<qint64> sizes;
    for (int i = 0; i < popup.count(); ++i)
        sizes << popup.itemData(i).toLongLong();
    return sizes;
}

} // namespace

TEST(ImageLinkPanelTest, ProposalsEnablingAndSizes) {
    clearImageLinkDefaults();
    const quint64 file = ImageLinkHasSourceFile;
    const quint64 inCloud = ImageLinkInMapCloud;
    struct Case {
        const char *name;
        // Optional because 0 is a real stored mode, Embed in these cases, and has to differ from
        // nothing stored. For the size, 0 can mean nothing stored.
        std::optional<qint64> storedMode;
        qint64 storedSize;
        quint64 options;
        ProviderType provider;
        ImageLinkMode proposed;
        qint64 size;
        bool popupShown;
    };
    // A stored size between two entries goes up to the next: 1000 becomes 1280. One far above the
    // limit falls back to 640. A stored mode is only a wish: Link (1) turns into Upload for a file
    // outside the map's cloud, and into None without a source file.
    const Case cases[] = {
        {"first run, cloud map, file", std::nullopt, 0, file, ProviderType::Dropbox, ImageLinkMode::Upload,
         640, true},
        {"first run, files map", std::nullopt, 0, file, ProviderType::Files, ImageLinkMode::Link, 640, false},
        {"link chosen before, file", 1, 0, file, ProviderType::Dropbox, ImageLinkMode::Upload, 640, true},
        {"link chosen before, map's cloud", 1, 0, file | inCloud, ProviderType::Dropbox, ImageLinkMode::Link,
         640, false},
        {"stored 1000", 0, 1000, file, ProviderType::Dropbox, ImageLinkMode::Embed, 1280, true},
        {"stored above the limit", 0, 20000000, file, ProviderType::Dropbox, ImageLinkMode::Embed, 640, true},
        {"local store falls back", std::nullopt, 0, file, ProviderType::Local, ImageLinkMode::None, 640,
         false},
        {"link without file falls back", 1, 0, inCloud, ProviderType::Dropbox, ImageLinkMode::None, 640,
         false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Showing or closing a panel may leave defaults behind, so each case starts from none.
        clearImageLinkDefaults();
        UserDefaults &defaults = UserDefaults::standardUserDefaults();
        if (c.storedMode)
            defaults.setInteger(ImageLinkPanelLinkModeKey, *c.storedMode);
        if (c.storedSize)
            defaults.setInteger(ImageLinkPanelImageSizeKey, c.storedSize);
        QV2ImageLinkPanelController panel;
        // The picture itself is empty; its size is passed separately.
        panel.setLinkData(ImageLinkData(QImage(), c.options, QSizeF(2000, 1000), quint64(c.provider)));
        // A Qt widget counts as visible only once its window is shown, so the popup check below
        // needs this.
        panel.show();
        EXPECT_EQ(panel.selectedLinkMode(), c.proposed);
        EXPECT_TRUE(panel.radio(c.proposed)->isEnabled());
        EXPECT_EQ(ImageSizePopupButtons::getImageSizeFromPopup(panel.uploadSizePopup()), c.size);
        EXPECT_EQ(panel.uploadSizePopup()->isVisible(), c.popupShown);
        // Uploading is ruled out for a local store, which has no place to upload to, and for a
        // picture already in the map's cloud.
        EXPECT_EQ(panel.radio(ImageLinkMode::Upload)->isEnabled(),
                  c.provider != ProviderType::Local && !(c.options & inCloud));
        EXPECT_EQ(panel.radio(ImageLinkMode::Link)->isEnabled(), bool(c.options & file));
        EXPECT_EQ(panel.radio(ImageLinkMode::Upload)->text(),
                  localizedString(c.provider == ProviderType::Files
                                      ? QStringLiteral("image_picker_save_in_mindmap_directory")
                                      : QStringLiteral("image_picker_upload_to_cloud")));
    }
    clearImageLinkDefaults();
}

TEST(ImageLinkPanelTest, PopupListsAndARunAnsweredWithOk) {
    QComboBox popup;
    ImageSizePopupButtons::applyThumbnailImageSizes(&popup);
    EXPECT_EQ(popupSizes(popup), (QList<qint64>{160, 240, 320, 480, 640}));
    // Fills the same popup a second time; the exact list below shows that the old entries are
    // replaced and not added to.
    ImageSizePopupButtons::applyUploadImageSizes(&popup);
    EXPECT_EQ(popupSizes(popup), (QList<qint64>{640, 960, 1280, 1600, UnrestrictedImageSizeLimit}));
    // One above the largest numbered entry, 1600, so the choice moves on to the unrestricted one.
    ImageSizePopupButtons::setImageSize(1601, &popup);
    EXPECT_EQ(ImageSizePopupButtons::getImageSizeFromPopup(&popup), UnrestrictedImageSizeLimit);
    QComboBox empty;
    // With no entries there is nothing to choose; setting a size is harmless and reading it back
    // gives 0.
    ImageSizePopupButtons::setImageSize(100, &empty);
    EXPECT_EQ(ImageSizePopupButtons::getImageSizeFromPopup(&empty), 0);

    clearImageLinkDefaults();
    ImageLinkData data(QImage(), ImageLinkHasSourceFile, QSizeF(3000, 2000), quint64(ProviderType::Dropbox));
    // Has to be set up before the dialog starts, because the call below returns only when the
    // dialog is closed. The timer fires within the dialog's own event loop.
    QTimer::singleShot(50, [] {
        auto *panel = qobject_cast<QV2ImageLinkPanelController *>(QApplication::activeModalWidget());
        ASSERT_NE(panel, nullptr);
        panel->radio(ImageLinkMode::Embed)->click();
        // Index 2 of 640, 960, 1280, 1600 and unrestricted is 1280, the size expected below in
        // both the data and the defaults.
        panel->uploadSizePopup()->setCurrentIndex(2);
        panel->okButton()->click();
    });
    ASSERT_TRUE(QV2ImageLinkPanelController::executeWithImageLinkData(data));
    EXPECT_EQ(data.linkMode, ImageLinkMode::Embed);
    EXPECT_EQ(data.uploadSize, 1280);
    EXPECT_EQ(UserDefaults::standardUserDefaults().integerForKey(ImageLinkPanelLinkModeKey), 0);
    EXPECT_EQ(UserDefaults::standardUserDefaults().integerForKey(ImageLinkPanelImageSizeKey), 1280);

    // Cancel changes nothing.
    QTimer::singleShot(50, [] {
        if (auto *panel = qobject_cast<QV2ImageLinkPanelController *>(QApplication::activeModalWidget()))
            panel->cancelButton()->click();
    });
    ImageLinkData other = data;
    // No entry of the popup has this value, so any writing back by a cancelled dialog would show.
    other.uploadSize = 5;
    EXPECT_FALSE(QV2ImageLinkPanelController::executeWithImageLinkData(other));
    EXPECT_EQ(other.uploadSize, 5);
    clearImageLinkDefaults();
}

} // namespace quorvix::test
