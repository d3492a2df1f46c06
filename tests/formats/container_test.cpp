/*
 * Checks the zip container that holds a map, its slides and its pictures, from writing through
 * reading to import into a picture store. A fixture map goes through the archive writer, and the
 * result is read back by the archive reader and by outside zip tools, so that a mistake shared by
 * writer and reader still shows. Archives the writer would not produce come from craftZip, which
 * uses python and can patch header fields. Results are compared as serialised XML, file bytes or
 * sorted names. Nearly all files live in temporary folders made for one test, and the last test
 * installs the container support before it opens a storage.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <sys/wait.h>
#include <unistd.h>

#include "container_fixtures.h"
#include "formats/archive_base.h"
#include "formats/container/container_errors.h"
#include "store/map_container_support.h"
#include "formats/container/mind_map_format_detector.h"
#include "formats/container/qvrx_archive_reader.h"
#include "formats/container/qvrx_archive_writer.h"
#include "formats/document/qvrx_mind_map_writer.h"
#include "base/data_helpers.h"
#include "model/mind_map_format.h"
#include "platform/notification_center.h"
#include "store/data_mind_map_provider.h"
#include "store/data_mind_map_storage.h"

using namespace quorvix;
using namespace quorvix::test;

namespace {


// Writes the map, its slides and its pictures as a container at the path.
QByteArray writeContainer(PictureMap &fixture, const QString &path, bool withSlides = true) {
    // The calls follow the entry order that the first test expects: map, slides, then pictures.
    // The step results are not checked here, because getArchiveData answers null when the
    // container could not be finished, and callers test for that.
    QvrxArchiveWriter writer(path);
    writer.addMindMapDocumentData(QvrxMindMapWriter::writeMindMap(fixture.map.get()));
    if (withSlides)
        writer.addSlidesDocumentData(SlidesFiler::slidesDocumentData(fixture.slides.get()));
    // Hands over all keys the map refers to, including those without a file in the store. Such
    // keys are left out of the archive and do not make it fail.
    writer.addCustomImages(fixture.map->collectReferencedImages(), fixture.store.get());
    return writer.getArchiveData();
}

// Runs the work and returns how many picture notifications with operation value 0 arrived
// meanwhile. A notification without the operation key would count too, since an invalid QVariant
// converts to 0.
int storedNotifications(const std::function<void()> &work) {
    int count = 0;
    const auto token = NotificationCenter::defaultCenter().addObserver(
        customImagesChangedNotification, nullptr, [&count](const Notification &n) {
            count += n.userInfo.value(customImageNotificationOperationKey).toInt() == 0 ? 1 : 0;
        });
    // The work has to run between adding and removing the observer. The observer holds a reference
    // to the local count, so it must be gone before this function returns.
    work();
    NotificationCenter::defaultCenter().removeObserver(token);
    return count;
}

} // namespace

TEST(MapContainer, WritesSlidesAndPicturesThatOutsideToolsAcceptAndReadsBackEqual) {
    QTemporaryDir dir;
    PictureMap fixture(dir.filePath("images"));
    const QString path = dir.filePath("map.qvrx");
    // The returned bytes must equal the file at the path, so a caller may use either one after the
    // archive is finished.
    const QByteArray data = writeContainer(fixture, path);
    ASSERT_FALSE(data.isEmpty());
    EXPECT_EQ(data, readFile(path));

    // Pictures: the three stored ones; the rich map's made-up keys have no file and are left out.
    QStringList pictures;
    for (const QString &key : fixture.pictureKeys)
        pictures << "images/" + key + ".png";
    // The pictures are expected in sorted key order after the two documents, not in the order in
    // which the fixture stored them. The listing is compared with its order, so this also fixes
    // the layout of the archive.
    pictures.sort();
    EXPECT_EQ(pythonEntryNames(path), (QStringList{kMap, kSlides} + pictures));
    // unzip may not be installed, so this second opinion is optional, while the python check above
    // always runs.
    if (toolAvailable("unzip")) {
        const ToolResult tested = runTool("unzip", {"-t", path});
        EXPECT_EQ(tested.exitCode, 0) << tested.out.constData();
        const ToolResult info = runTool("zipinfo", {path});
        // zipinfo prints defN for an entry packed with normal deflate. Five are expected: the map,
        // the slides and three pictures.
        EXPECT_EQ(QString::fromUtf8(info.out).count(QStringLiteral("defN")), 5) << info.out.constData();
    }

    QvrxArchiveReader reader(path);
    ASSERT_TRUE(reader.isValid());
    EXPECT_EQ(reader.files().size(), 5);
    // The loaded map shares the fixture's picture store, so this part compares the document only.
    // The import of pictures is checked further down with an empty store.
    MindMap loaded(nullptr, fixture.store);
    ASSERT_TRUE(loaded.readFromData(reader.extractMindMapDocument(), QString(), MindMapFormatXml));
    // Two maps are taken as equal when they serialise to the same bytes, which covers whatever the
    // writer puts out without comparing nodes one by one.
    EXPECT_EQ(QvrxMindMapWriter::writeMindMap(&loaded), QvrxMindMapWriter::writeMindMap(fixture.map.get()));
    MapSlides slides(&loaded);
    // The slides are built on the loaded map, not on the fixture's, so the guids compared below
    // have come through the container. Loading is enclosed by beginLoading and endLoading, and the
    // count is read only after the latter.
    slides.beginLoading();
    EXPECT_TRUE(SlidesFiler::loadSlidesFromData(&slides, reader.extractSlidesDocument()));
    slides.endLoading();
    ASSERT_EQ(slides.count(), 1);
    EXPECT_EQ(slides.slideAtIndex(0)->guids(), fixture.slides->slideAtIndex(0)->guids());

    // Pictures land in an empty store byte for byte, each announced once.
    QTemporaryDir other;
    CustomImageStore store(other.path());
    int imported = 0;
    // The import runs inside the counting helper, so the return value and the number of
    // notifications are checked from the same run: three pictures, three notifications.
    EXPECT_EQ(storedNotifications([&] { imported = reader.importCustomImages(&store, nullptr); }), 3);
    EXPECT_EQ(imported, 3);
    for (const QString &key : fixture.pictureKeys)
        EXPECT_EQ(readFile(store.customImageFilePath(key)),
                  readFile(fixture.store->customImageFilePath(key)));
}

TEST(MapContainer, WithoutSlidesAndWithMissingPictures) {
    QTemporaryDir dir;
    PictureMap fixture(dir.filePath("images"));
    // Deletes the file behind the store's back. The map still refers to the key, so the writer
    // meets a referenced picture that it cannot read.
    QFile::remove(fixture.store->customImageFilePath(fixture.pictureKeys[1]));
    const QString path = dir.filePath("map.qvrx");
    ASSERT_FALSE(writeContainer(fixture, path, false).isEmpty());
    const QStringList names = pythonEntryNames(path);
    EXPECT_FALSE(names.contains(kSlides));
    EXPECT_EQ(names.size(), 3); // the map and the two pictures still present

    // A slides file that does not exist counts as success, because a map need not have slides. A
    // missing map document makes the container fail, as the next test shows.
    QvrxArchiveWriter slidesFromFile(dir.filePath("b.qvrx"));
    slidesFromFile.addMindMapDocumentData("<quorvix-mindmaps/>");
    EXPECT_TRUE(slidesFromFile.addSlidesDocument(dir.filePath("no-such-slides.xml")));
    EXPECT_FALSE(slidesFromFile.getArchiveData().isEmpty());

    QvrxArchiveReader reader(path);
    QuorvixError error;
    // Asking for slides that are not there gives a null array and a not-found error, so a caller
    // can tell this from slides that are present but damaged.
    EXPECT_TRUE(reader.extractSlidesDocument(&error).isNull());
    EXPECT_EQ(error.code, ArchiveErrorNotFound);
}

TEST(MapContainer, FailedStepsAnswerNullAndNeverReplaceTheFile) {
    QTemporaryDir dir;
    const QString path = dir.filePath("map.qvrx");
    const QByteArray previous = "the previous container";
    ASSERT_TRUE(writeFile(path, previous));

    { // The map document cannot be read: the container is closed and refused.
        QvrxArchiveWriter writer(path);
        EXPECT_FALSE(writer.addMindMapDocument(dir.filePath("missing.xml")));
        // Adding slides still answers true after the map document failed, so the result of a later
        // step does not show the state of the writer. isOK and getArchiveData keep the earlier
        // failure.
        EXPECT_TRUE(writer.addSlidesDocumentData("<slide-shows/>"));
        EXPECT_FALSE(writer.isOK());
        QuorvixError error;
        EXPECT_TRUE(writer.getArchiveData(&error).isNull());
        EXPECT_EQ(error.code, ArchiveErrorCannotOpen);
    }
    EXPECT_EQ(readFile(path), previous);

    { // A container that would pass the largest size is refused with an error (the format's
        // own limit is 4 GiB; a lower one stands in for it here).
        QvrxArchiveWriter writer(path);
        writer.setMaximumArchiveSize(4096);
        writer.addMindMapDocumentData("<quorvix-mindmaps/>");
        QTemporaryDir imagesDir;
        CustomImageStore store(imagesDir.path());
        // The key is taken before the file grows. The 8192 bytes appended below are twice the
        // limit of 4096 on their own, but a run of one letter deflates to very little, so the
        // refusal expected here depends on the size before compression.
        const QString key = store.storeImagePngData(picturePng(1, 200));
        QFile big(store.customImageFilePath(key));
        ASSERT_TRUE(big.open(QIODevice::Append));
        big.write(QByteArray(8192, 'x'));
        big.close();
        // No picture is added, and the reason is reported only by getArchiveData, which then
        // refuses the whole container instead of leaving the picture out.
        EXPECT_EQ(writer.addCustomImages(QStringList{key}, &store), 0);
        QuorvixError error;
        EXPECT_TRUE(writer.getArchiveData(&error).isNull());
        EXPECT_EQ(error.code, ArchiveErrorTooLarge);
        EXPECT_FALSE(error.description.isEmpty());
    }
    EXPECT_EQ(readFile(path), previous);

    // A process that dies in the middle of writing leaves the previous file.
    const pid_t child = fork();
    // The child gets a copy of this process, so it must leave through _Exit below. Returning would
    // run the rest of the tests a second time.
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Allocated with new and never deleted, so that no destructor can tidy up or finish the
        // archive before the process ends.
        auto *writer = new QvrxArchiveWriter(path);
        writer->addMindMapDocumentData(QByteArray(200000, 'x'));
        std::_Exit(0); // no destructor, no close: as if the machine went down
    }
    int status = 0;
    // Waits for the child to end before the file is compared. Otherwise the check could pass
    // simply because the child had not written anything yet.
    waitpid(child, &status, 0);
    EXPECT_EQ(readFile(path), previous);

    // Released without finishing: nothing replaced either.
    { QvrxArchiveWriter(path).addMindMapDocumentData("<quorvix-mindmaps/>"); }
    EXPECT_EQ(readFile(path), previous);
}

TEST(MapContainer, TemporaryContainersLiveAsLongAsTheirObject) {
    QTemporaryDir dir;
    const QString path = dir.filePath("temp.qvrx");
    {
        // With true as the second argument the file exists after getArchiveData but goes away with
        // its object. The reader below is given the same path and flag and, being declared later,
        // is destroyed first, so the clean-up must cope with a file that is already gone.
        QvrxArchiveWriter writer(path, true);
        writer.addMindMapDocumentData("<quorvix-mindmaps/>");
        ASSERT_FALSE(writer.getArchiveData().isEmpty());
        EXPECT_TRUE(QFileInfo::exists(path));
        QvrxArchiveReader reader(path, true);
        EXPECT_EQ(reader.extractMindMapDocument(), QByteArray("<quorvix-mindmaps/>"));
    }
    EXPECT_FALSE(QFileInfo::exists(path));
    // Without a path the finished archive exists only as the returned bytes.
    QvrxArchiveWriter inMemory;
    inMemory.addMindMapDocumentData("<quorvix-mindmaps/>");
    EXPECT_TRUE(hasPKZIPSignature(inMemory.getArchiveData()));
    EXPECT_TRUE(inMemory.getArchiveData().isNull()); // once only
}

TEST(MapContainer, PicturesAreImportedOnlyUnderTheirOwnHash) {
    QTemporaryDir dir;
    const QByteArray good = picturePng(1);
    const QByteArray upper = picturePng(2);
    const QByteArray nested = picturePng(3);
    const QByteArray present = picturePng(4);
    const QString goodKey = sha1Hex(good);
    const QString upperKey = sha1Hex(upper);
    const QString path = dir.filePath("crafted.qvrx");
    // Only two of the five pictures should be imported. Folder, hash and extension match in any
    // case, and the upper-case name is stored in lower case. The pictures in images/sub and in
    // other are passed over without an error, and the last one is already in the store.
    ASSERT_TRUE(craftZip(path, {
                                   {kMap, "<quorvix-mindmaps/>"},
                                   {"images/" + goodKey + ".png", good},
                                   {"IMAGES/" + upperKey.toUpper() + ".PNG", upper},
                                   {"images/sub/" + sha1Hex(nested) + ".png", nested},
                                   {"other/" + sha1Hex(nested) + ".png", nested},
                                   {"images/" + sha1Hex(present) + ".png", present},
                               }));
    QTemporaryDir storeDir;
    CustomImageStore store(storeDir.path());
    ASSERT_EQ(store.storeImagePngData(present), sha1Hex(present));
    // Taken before the import, to show later that a picture already present is not written again.
    const QDateTime presentTime = QFileInfo(store.customImageFilePath(sha1Hex(present))).lastModified();

    QvrxArchiveReader reader(path);
    ASSERT_TRUE(reader.isValid());
    QuorvixError error;
    int imported = 0;
    // Two and not three, because the picture already in the store is neither counted nor
    // announced.
    EXPECT_EQ(storedNotifications([&] { imported = reader.importCustomImages(&store, &error); }), 2);
    EXPECT_EQ(imported, 2);
    EXPECT_TRUE(error.isNull());
    QStringList expected{goodKey + ".png", upperKey + ".png", sha1Hex(present) + ".png"};
    expected.sort();
    // The whole folder is compared, so a stray file, such as one of the nested pictures or a
    // leftover temporary file, would fail the test too.
    EXPECT_EQ(treeOf(storeDir.path()), expected);
    EXPECT_EQ(QFileInfo(store.customImageFilePath(sha1Hex(present))).lastModified(), presentTime);

    // Names that are no hash of their contents are refused with an error.
    struct Case {
        const char *what;
        QString name;
        QByteArray data;
    };
    // Each case breaks one rule and keeps the others. The text entry does carry the hash of its
    // contents but is no PNG, and the dotted name holds a good picture with its right hash, so
    // only the form of the name is wrong.
    const QList<Case> refused = {
        {"not hex", "images/picture.png", good},
        {"hash of other data", "images/" + sha1Hex(upper) + ".png", good},
        {"not a PNG", "images/" + sha1Hex("plain text") + ".png", "plain text"},
        {"hash with a dot", "images/." + goodKey + ".png", good},
    };
    for (const Case &c : refused) {
        SCOPED_TRACE(c.what);
        const QString crafted = dir.filePath("bad.qvrx");
        ASSERT_TRUE(craftZip(crafted, {{kMap, "<quorvix-mindmaps/>"}, {c.name, c.data}}));
        QTemporaryDir emptyDir;
        CustomImageStore empty(emptyDir.path());
        QvrxArchiveReader bad(crafted);
        QuorvixError refusal;
        // Unlike a picture in another folder, which is skipped silently, a bad name directly under
        // images sets the error, and nothing reaches the store.
        EXPECT_EQ(bad.importCustomImages(&empty, &refusal), 0);
        EXPECT_EQ(refusal.code, ContainerErrorBadPicture);
        EXPECT_TRUE(treeOf(emptyDir.path()).isEmpty());
    }
}

// A picture the container holds twice is stored from the copy that is whole, whichever comes
// first; only a name no copy of which is whole is refused.
TEST(MapContainer, APictureHeldTwiceIsStoredFromTheCopyThatIsWhole) {
    QTemporaryDir dir;
    const QByteArray good = picturePng(1);
    const QString entry = "images/" + sha1Hex(good) + ".png";
    const QString upperEntry = "IMAGES/" + sha1Hex(good).toUpper() + ".png";
    // The patch names an entry by its position in the archive. The map is put in front as entry 0,
    // so entry 1 is the first copy of the picture. Its CRC becomes 7 in both headers, and the
    // second copy stays whole.
    const struct {
        const char *what;
        QList<CraftEntry> pictures;
        QJsonObject patch;
        bool stored;
    } cases[] = {
        {"damaged copy first", {{entry, "damaged"}, {entry, good}}, {}, true},
        {"damaged copy last", {{entry, good}, {entry, "damaged"}}, {}, true},
        {"copy of a bad CRC first", {{entry, good}, {entry, good}}, {{"entry", 1}, {"crc", 7}}, true},
        {"names differing in case", {{upperEntry, "damaged"}, {entry, good}}, {}, true},
        {"no copy whole", {{entry, "damaged"}, {entry, "other"}}, {}, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const QString crafted = dir.filePath("twice.qvrx");
        // python's zipfile warns about a repeated name on stderr but still writes both entries, so
        // craftZip succeeds.
        ASSERT_TRUE(
            craftZip(crafted, QList<CraftEntry>{{kMap, "<quorvix-mindmaps/>"}} + c.pictures, c.patch));
        QTemporaryDir storeDir;
        CustomImageStore store(storeDir.path());
        QvrxArchiveReader reader(crafted);
        ASSERT_TRUE(reader.isValid());
        QuorvixError error;
        // A picture held twice counts once. The error must stay null when one copy is whole, so a
        // damaged copy met on the way may not leave its error behind.
        EXPECT_EQ(reader.importCustomImages(&store, &error), c.stored ? 1 : 0);
        EXPECT_EQ(error.isNull(), c.stored);
        if (c.stored)
            EXPECT_EQ(readFile(store.customImageFilePath(sha1Hex(good))), good);
        else
            EXPECT_TRUE(treeOf(storeDir.path()).isEmpty());
    }
}

TEST(MapContainer, HostileArchivesAreRefused) {
    QTemporaryDir dir;
    struct Case {
        const char *what;
        QList<CraftEntry> entries;
        QJsonObject patch;
        int listingError; // 0: the container opens, but its map document is refused
        int extractError;
    };
    // Bad names are found while the archive is listed, while a wrong size or CRC shows only on
    // extraction. The declared size is 4294967280 bytes, 16 short of 4 GiB, though the entry
    // really holds four. It is passed as qint64 because it does not fit a signed 32-bit int.
    const QList<Case> cases = {
        {"parent folder", {{kMap, "<a/>"}, {"../evil.txt", "x"}}, {}, ArchiveErrorInvalidName, 0},
        {"absolute path", {{kMap, "<a/>"}, {"/tmp/evil.txt", "x"}}, {}, ArchiveErrorInvalidName, 0},
        {"backslash", {{kMap, "<a/>"}, {"images\\..\\..\\evil.png", "x"}}, {}, ArchiveErrorInvalidName, 0},
        {"huge declared size",
         {{kMap, "<a/>"}},
         {{"entry", 0}, {"size", qint64(0xFFFFFFF0u)}},
         0,
         ArchiveErrorTooLarge},
        {"bad CRC", {{kMap, "<quorvix-mindmaps/>"}}, {{"entry", 0}, {"crc", 12345}}, 0, ArchiveErrorChecksum},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = dir.filePath("hostile.qvrx");
        ASSERT_TRUE(craftZip(path, c.entries, c.patch));
        QuorvixError error;
        QvrxArchiveReader reader(path, &error);
        if (c.listingError) {
            // One bad name refuses the whole archive. The list of files is empty and even the
            // sound map entry beside it cannot be extracted.
            EXPECT_FALSE(reader.isValid());
            EXPECT_EQ(error.code, c.listingError);
            EXPECT_TRUE(reader.files().isEmpty());
            EXPECT_TRUE(reader.extractMindMapDocument().isNull());
        } else {
            // The listing is sound here, so the reader is valid and the error appears only when
            // the map document is asked for.
            ASSERT_TRUE(reader.isValid());
            EXPECT_TRUE(reader.extractMindMapDocument(&error).isNull());
            EXPECT_EQ(error.code, c.extractError);
        }
        MindMap map;
        EXPECT_FALSE(map.readFromData(readFile(path), QString(), MindMapFormatQvrx));
    }
    // Only the archive itself may be in the folder. This has to come before many.qvrx is written
    // to the same place.
    EXPECT_EQ(treeOf(dir.path()), QStringList{"hostile.qvrx"});

    // The total of all extractions is capped as well.
    const QString many = dir.filePath("many.qvrx");
    // Each entry unpacks to 3000 zero bytes, which is below the limit of 5000 set next. The first
    // extraction leaves 2000, so the second one is refused although it would fit alone.
    ASSERT_TRUE(craftZip(many, {{kMap, {}, 3000}, {kSlides, {}, 3000}}));
    QvrxArchiveReader reader(many);
    reader.setMaximumTotalSize(5000);
    EXPECT_EQ(reader.extractMindMapDocument().size(), 3000);
    QuorvixError error;
    EXPECT_TRUE(reader.extractSlidesDocument(&error).isNull());
    EXPECT_EQ(error.code, ArchiveErrorTooLarge);
}

TEST(MapContainer, FormatSniffingThroughTheMapsDispatch) {
    MindMap rich;
    buildRichMap(rich);
    const QByteArray xml = QvrxMindMapWriter::writeMindMap(&rich);
    const QByteArray container = rich.dataOfType(MindMapFormatQvrx);
    struct Case {
        const char *what;
        QByteArray data;
        int format;
    };
    // The root element decides for XML, after any declaration, doctype or comment. The map's own
    // root name must match in case, while OPML is also known in capitals. A zip needs only its
    // four signature bytes, so a container is recognised here without being opened, and three
    // bytes are not enough.
    const QList<Case> cases = {
        {"container", container, MindMapFormatQvrx},
        {"zip signature alone", QByteArray("PK\x03\x04 anything"), MindMapFormatQvrx},
        {"map XML with BOM", xml, MindMapFormatXml},
        {"map XML after a comment", "<?xml version=\"1.0\"?><!-- x --><quorvix-mindmaps/>", MindMapFormatXml},
        {"map root in other case", "<Quorvix-Mindmaps/>", MindMapFormatUnknown},
        {"property list", "<?xml version=\"1.0\"?><!DOCTYPE plist><plist version=\"1.0\"/>",
         MindMapFormatQvr},
        {"binary property list", "bplist00\x01\x02", MindMapFormatQvr},
        {"OPML in capitals", "<OPML version=\"1.0\"><body/></OPML>", MindMapFormatOpml},
        {"FreeMind", "<map version=\"0.9.0\"><node TEXT=\"a\"/></map>", MindMapFormatFreeMind},
        {"other XML", "<html><body/></html>", MindMapFormatUnknown},
        {"plain text", "Topic\n\tChild\n", MindMapFormatUnknown},
        {"PNG", picturePng(1), MindMapFormatUnknown},
        {"empty", QByteArray(), MindMapFormatUnknown},
        {"PK but short", "PK\x03", MindMapFormatUnknown},
        // The first element after more than one piece of what the detector reads at a time.
        {"FreeMind after a long comment",
         "<!-- " + QByteArray(200 * 1024, 'x') + " --><map version=\"0.9.0\"><node TEXT=\"a\"/></map>",
         MindMapFormatFreeMind},
        {"no element after a long comment", "<!-- " + QByteArray(200 * 1024, 'x') + " -->",
         MindMapFormatUnknown},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The map's static function and the detector are both asked, so that the two ways in
        // cannot drift apart.
        EXPECT_EQ(MindMap::detectMindMapFormat(c.data), c.format);
        EXPECT_EQ(MindMapFormatDetector().detectMindMapFormat(c.data), c.format);
    }
}

TEST(MapContainer, MapWritesContainersAndReadsTheirMapDocument) {
    QTemporaryDir dir;
    PictureMap fixture(dir.filePath("images"));
    const QByteArray container = fixture.map->dataOfType(MindMapFormatQvrx);
    ASSERT_EQ(MindMap::detectMindMapFormat(container), MindMapFormatQvrx);

    // The map itself does not read a container: it is opened through its storage and its map
    // document read as map XML.
    QTemporaryDir otherImages;
    auto store = std::make_shared<CustomImageStore>(otherImages.path());
    MindMap loaded(nullptr, store);
    // The refusal must leave the map empty and disabled, with no trace of the guid passed in,
    // because the same object is filled from XML below.
    EXPECT_FALSE(
        loaded.readFromData(container, fixture.map->documentInformation().guid(), MindMapFormatQvrx));
    EXPECT_FALSE(loaded.enabled());
    EXPECT_TRUE(loaded.documentInformation().guid().isEmpty());
    EXPECT_TRUE(loaded.nodes().isEmpty());

    // This reader is built from the bytes in memory, where the earlier tests gave it a path.
    QvrxArchiveReader reader(container);
    ASSERT_TRUE(reader.isValid());
    reader.importCustomImages(store.get());
    ASSERT_TRUE(loaded.readFromData(reader.extractMindMapDocument(), QString(), MindMapFormatXml));
    EXPECT_EQ(QvrxMindMapWriter::writeMindMap(&loaded), QvrxMindMapWriter::writeMindMap(fixture.map.get()));
    QStringList keys = fixture.pictureKeys;
    // Both lists are sorted before they are compared, so the test does not depend on the order in
    // which the store lists its hashes.
    keys.sort();
    QStringList stored = store->imageHashes();
    stored.sort();
    EXPECT_EQ(stored, keys);
}

TEST(MapContainer, DataStorageReadsZippedMapsOnceInstalled) {
    QTemporaryDir dir;
    PictureMap fixture(dir.filePath("images"));
    const QByteArray container = writeContainer(fixture, dir.filePath("map.qvrx"));
    QTemporaryDir root;
    DataMindMapProvider provider(root.path());
    // Has to run before the storage is constructed, since the storage is already expected to be
    // open right after its constructor.
    installMapContainerSupport();
    DataMindMapStorage storage(container, &provider);
    ASSERT_TRUE(storage.isOpen());
    // The cache file holds the map's XML taken out of the container, not the zip bytes that were
    // passed in.
    EXPECT_EQ(readFile(storage.cacheMindMapFileName()), QvrxMindMapWriter::writeMindMap(fixture.map.get()));
    ASSERT_TRUE(storage.imageStore());
    QStringList stored = storage.imageStore()->imageHashes();
    stored.sort();
    QStringList keys = fixture.pictureKeys;
    keys.sort();
    EXPECT_EQ(stored, keys);
}
