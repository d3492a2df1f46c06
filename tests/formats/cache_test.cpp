/*
 * Tests how map containers are unpacked into a working copy on disk, committed from a map and
 * packed again, and how damaged, oversized or crafted ones are turned away. The cache tests share
 * a fixture that points QvrxDataCache at a temporary root; each cache owns one folder below it and
 * removes the folder when released. Input comes either from the real archive writer or from
 * craftZip, which can put wrong values into an archive. Results are checked through the cache's
 * state, the files on disk and a separate listing of the packed archive. The extractor tests need
 * no cache and scan bytes in memory.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "container_fixtures.h"
#include "formats/archive_base.h"
#include "formats/container/container_errors.h"
#include "formats/container/qvrx_archive_reader.h"
#include "formats/container/qvrx_archive_writer.h"
#include "formats/container/qvrx_data_cache.h"
#include "formats/container/qvrx_data_extractor.h"
#include "formats/document/qvrx_mind_map_writer.h"
#include "model/feedback_center.h"
#include "model/feedback_item.h"
#include "model/mind_map_format.h"
#include "platform/string_table.h"

using namespace quorvix;
using namespace quorvix::test;

namespace {


// Every test gets its own cache root, restored afterwards.
class ContainerCache : public ::testing::Test {
protected:
    // The root is a static setting of QvrxDataCache, so it has to be in place before a test makes
    // its first cache. An unusable temporary folder ends the set-up before that.
    void SetUp() override {
        ASSERT_TRUE(root.isValid());
        QvrxDataCache::setCacheRootDirectory(root.path());
    }
    // Caches local to a test body are gone by now, so each was released while the test's root
    // still applied.
    void TearDown() override { QvrxDataCache::setCacheRootDirectory(QString()); }

    // The folder is made first and then handed to the cache, which deletes it on release. The
    // check does not abort because a fatal assertion cannot be used in a function that returns a
    // value.
    std::unique_ptr<QvrxDataCache> newCache() {
        const QString folder = QvrxDataCache::createCacheDirectory();
        EXPECT_FALSE(folder.isEmpty());
        return std::make_unique<QvrxDataCache>(folder);
    }

    // Packs the fixture's map, its slides and the pictures the map refers to with the writer
    // itself, without going through a cache.
    QByteArray containerOf(PictureMap &fixture) {
        QvrxArchiveWriter writer;
        writer.addMindMapDocumentData(QvrxMindMapWriter::writeMindMap(fixture.map.get()));
        writer.addSlidesDocumentData(SlidesFiler::slidesDocumentData(fixture.slides.get()));
        writer.addCustomImages(fixture.map->collectReferencedImages(), fixture.store.get());
        return writer.getArchiveData();
    }

    // Writes the container to a scratch file, overwriting that of an earlier call, and lists its
    // entries with Python, so the packing code is not checked by its own reader. Where unzip is
    // installed it tests the archive as well.
    QStringList namesOf(const QByteArray &container) {
        const QString path = scratch.filePath("packed.qvrx");
        writeFile(path, container);
        if (toolAvailable("unzip")) {
            const ToolResult tested = runTool("unzip", {"-t", path});
            EXPECT_EQ(tested.exitCode, 0) << tested.out.constData();
        }
        return pythonEntryNames(path);
    }

    // Two separate folders: the first holds nothing but cache folders, so a test can compare its
    // whole tree, while input files and pictures go to the second.
    QTemporaryDir root;
    QTemporaryDir scratch;
};

} // namespace

TEST_F(ContainerCache, UnpacksAndRepacksAContainer) {
    PictureMap fixture(scratch.filePath("images"));
    const QByteArray container = containerOf(fixture);
    auto cache = newCache();
    QuorvixError error;
    ASSERT_TRUE(cache->open(container, &error)) << error.description.toStdString();
    // 7 is 1 + 2 + 4, the three lowest state bits together.
    EXPECT_EQ(cache->states(), quint64(7));
    // Comparing with a second writing of the same map works because the writer gives the same
    // bytes each time.
    EXPECT_EQ(cache->getMindMapXMLData(), QvrxMindMapWriter::writeMindMap(fixture.map.get()));
    EXPECT_EQ(readFile(cache->cacheSlidesFileName()), SlidesFiler::slidesDocumentData(fixture.slides.get()));
    EXPECT_EQ(cache->mindMapFileUrl(), QUrl::fromLocalFile(cache->cacheMindMapFileName()));

    // A map read from the working copy, committed and packed again, is the same map.
    MindMap loaded(nullptr, cache->imageStore());
    // The loaded map was given the cache's image store, so its pictures are found among the
    // unpacked files.
    ASSERT_TRUE(loaded.readFromData(cache->getMindMapXMLData(), QString(), MindMapFormatXml));
    MapSlides slides(&loaded);
    // The slides belong to the loaded map, so they are read after it.
    slides.beginLoading();
    SlidesFiler::loadSlides(&slides, cache->getSlidesFileUrl());
    slides.endLoading();
    ASSERT_TRUE(cache->commitMindMap(&loaded, &slides, &error));
    const QByteArray repacked = cache->getQvrxData(&error);
    ASSERT_FALSE(repacked.isEmpty()) << error.description.toStdString();
    // Only the entry names are compared for the archive as a whole; the contents of the map and of
    // each picture are compared one by one below.
    EXPECT_EQ(namesOf(repacked), namesOf(container));

    QvrxArchiveReader reader(repacked);
    EXPECT_EQ(reader.extractMindMapDocument(), QvrxMindMapWriter::writeMindMap(fixture.map.get()));
    for (const QString &key : fixture.pictureKeys)
        EXPECT_EQ(reader.extractFile("images/" + key + ".png"),
                  readFile(fixture.store->customImageFilePath(key)));
}

// Covers the input that is not a complete container: plain XML, no data at all, and an archive
// that lacks the map.
TEST_F(ContainerCache, BareXmlAndContainersWithoutAMapDocument) {
    auto cache = newCache();
    ASSERT_TRUE(cache->open("<quorvix-mindmaps/>"));
    // Exactly the map's bit: plain XML brings neither slides nor pictures, and so packs to a
    // container with a single entry.
    EXPECT_EQ(cache->states(), quint64(QvrxDataCache::MapFileValid));
    EXPECT_EQ(namesOf(cache->getQvrxData()), QStringList{kMap});

    QuorvixError error;
    EXPECT_FALSE(cache->open(QByteArray(), &error));
    EXPECT_EQ(error.code, ContainerErrorNoData);

    QvrxArchiveWriter writer;
    writer.addSlidesDocumentData("<slide-shows/>");
    const QByteArray noMap = writer.getArchiveData();
    auto other = newCache();
    // A missing map does not make opening fail. It shows as null map data, and as an error only
    // when the working copy is to be packed.
    EXPECT_TRUE(other->open(noMap));
    EXPECT_TRUE(other->getMindMapXMLData().isNull());
    // Still holds the code of the empty input above, so it is cleared to be sure the next code
    // comes from packing.
    error = QuorvixError();
    EXPECT_TRUE(other->getQvrxData(&error).isNull());
    EXPECT_EQ(error.code, ContainerErrorNoMapDocument);
}

// The container is packed from what the last commit found in the map, not from whatever lies in
// the cache folder.
TEST_F(ContainerCache, CommitPacksOnlyWhatTheMapNeeds) {
    PictureMap fixture(scratch.filePath("images"));
    auto cache = newCache();
    ASSERT_TRUE(cache->open(containerOf(fixture)));
    // A stale slides file and a picture no longer shown stay out of the container.
    const QString stale = cache->imageStore()->storeImagePngData(picturePng(9));
    ASSERT_FALSE(stale.isEmpty());
    // Takes the place of the third picture, which the map then no longer refers to; the check on
    // pictureKeys[2] below relies on this.
    fixture.map->centralThemes().first()->setIconName(QStringLiteral("flag"));
    // Null slides mean a map without slides, although opening the container has already unpacked a
    // slides file.
    ASSERT_TRUE(cache->commitMindMap(fixture.map.get(), nullptr));
    EXPECT_FALSE(cache->imageHashes()->contains(stale));
    for (const QString &key : *cache->imageHashes())
        EXPECT_FALSE(CustomImageStore::isClipArtImageHash(key));
    const QStringList names = namesOf(cache->getQvrxData());
    // The file is still on disk and yet is not packed, so its presence alone does not decide.
    EXPECT_TRUE(QFileInfo::exists(cache->cacheSlidesFileName()));
    EXPECT_FALSE(names.contains(kSlides));
    EXPECT_FALSE(names.contains("images/" + stale + ".png"));
    EXPECT_FALSE(names.contains("images/" + fixture.pictureKeys[2] + ".png"));
    EXPECT_TRUE(names.contains("images/" + fixture.pictureKeys[0] + ".png"));

    // Built-in picture keys never travel; pictures from the map's own store are brought in.
    auto fresh = newCache();
    fixture.map->centralThemes().first()->setIconName(QStringLiteral("#.quorvix-icon"));
    // This cache never opened a container, so the pictures it packs can only have come from the
    // map's own store.
    ASSERT_TRUE(fresh->commitMindMap(fixture.map.get(), fixture.slides.get()));
    const QStringList freshNames = namesOf(fresh->getQvrxData());
    EXPECT_TRUE(freshNames.contains(kSlides));
    EXPECT_TRUE(freshNames.contains("images/" + fixture.pictureKeys[1] + ".png"));
    for (const QString &name : freshNames)
        EXPECT_FALSE(name.contains(".quorvix-icon"));
}

TEST_F(ContainerCache, CommitFailsWhenTheSlidesCannotBeWritten) {
    PictureMap fixture(scratch.filePath("images"));
    auto cache = newCache();
    // Makes the write fail whatever rights the user running the tests has, as a file cannot
    // replace a folder of that name.
    ASSERT_TRUE(QDir().mkpath(cache->cacheSlidesFileName())); // a folder where the file goes
    QuorvixError error;
    EXPECT_FALSE(cache->commitMindMap(fixture.map.get(), fixture.slides.get(), &error));
    EXPECT_EQ(error.code, ContainerErrorWriteFailed);
    // The state must not claim a slides file that was not written, or a later packing would rely
    // on it.
    EXPECT_FALSE(cache->states() & QvrxDataCache::SlidesFileValid);
}

TEST_F(ContainerCache, PackingPast4GiBIsRefusedWithAnError) {
    PictureMap fixture(scratch.filePath("images"));
    auto cache = newCache();
    // Nothing was opened before: committing a map is enough to fill an empty working copy.
    ASSERT_TRUE(cache->commitMindMap(fixture.map.get(), fixture.slides.get()));
    cache->setMaximumArchiveSize(2000); // stands in for the zip format's own 4 GiB
    QuorvixError error;
    // Over the limit there is no partial archive, only null data and the code.
    EXPECT_TRUE(cache->getQvrxData(&error).isNull());
    EXPECT_EQ(error.code, ArchiveErrorTooLarge);
}

// Each case spoils one thing in an otherwise plain archive. Opening has to fail with the matching
// code and leave the cache as empty as it was made.
TEST_F(ContainerCache, CraftedContainersAreRefusedAndWriteNothingOutside) {
    struct Case {
        const char *what;
        QList<CraftEntry> entries;
        // Names an entry by its index and the value to set for it: entry 1 with "crc" 7 gives the
        // second entry a checksum its data does not have.
        QJsonObject patch;
        int code;
    };
    // The declared size 0xFFFFFF00 is 4294967040 bytes, 256 short of 4 GiB, for a map of four
    // bytes. This case is about the size the archive claims, not the data it holds.
    const QList<Case> cases = {
        {"path traversal", {{kMap, "<a/>"}, {"../../outside.txt", "x"}}, {}, ArchiveErrorInvalidName},
        {"absolute", {{kMap, "<a/>"}, {root.filePath("outside.txt"), "x"}}, {}, ArchiveErrorInvalidName},
        {"backslashes", {{kMap, "<a/>"}, {"..\\outside.txt", "x"}}, {}, ArchiveErrorInvalidName},
        {"huge declared map",
         {{kMap, "<a/>"}},
         {{"entry", 0}, {"size", qint64(0xFFFFFF00u)}},
         ArchiveErrorTooLarge},
        {"bad CRC of the map",
         {{kMap, "<quorvix-mindmaps/>"}},
         {{"entry", 0}, {"crc", 7}},
         ArchiveErrorChecksum},
        {"bad CRC of the slides",
         {{kMap, "<a/>"}, {kSlides, "<slide-shows/>"}},
         {{"entry", 1}, {"crc", 7}},
         ArchiveErrorChecksum},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = scratch.filePath("crafted.qvrx");
        ASSERT_TRUE(craftZip(path, c.entries, c.patch));
        auto cache = newCache();
        QuorvixError error;
        EXPECT_FALSE(cache->open(readFile(path), &error));
        EXPECT_EQ(error.code, c.code) << error.description.toStdString();
        // Holds even where the map entry comes first and is sound, as with the bad slides
        // checksum: one bad entry refuses the whole container and no map file stays behind.
        EXPECT_EQ(cache->states(), quint64(0));
        EXPECT_FALSE(QFileInfo::exists(cache->cacheMindMapFileName()));
        EXPECT_TRUE(cache->getQvrxData().isNull());
        const QString folder = QFileInfo(cache->cacheDirectory()).fileName();
        // The cache is still alive, so its folder and the empty "images" in it are expected, and
        // nothing else. The file of the "absolute" case would show up here, since its name points
        // into this root.
        EXPECT_EQ(treeOf(root.path()), (QStringList{folder, folder + "/images"}));
    }
    // The same file is overwritten for each case, so just one is left.
    EXPECT_EQ(treeOf(scratch.path()), QStringList{"crafted.qvrx"});
    EXPECT_TRUE(treeOf(root.path()).isEmpty()); // every released cache removed its folder
}

// A picture that is damaged or not named by its contents is left out and
// reported; the map and the good pictures open.
TEST_F(ContainerCache, BadPicturesAreSkippedAndReportedAndTheMapOpens) {
    const QByteArray good = picturePng(1), other = picturePng(2);
    const QByteArray map = "<quorvix-mindmaps><mindmap/></quorvix-mindmaps>";
    struct Case {
        const char *what;
        QList<CraftEntry> entries;
        QJsonObject patch;
    };
    // The good picture comes last in each case, so it is found only if unpacking goes on after the
    // bad one. The name in the last case is a proper SHA-1 in hex, but of "x" and not of the
    // picture.
    const QList<Case> cases = {
        {"bad CRC of a picture",
         {{kMap, map},
          {"images/" + sha1Hex(other) + ".png", other},
          {"images/" + sha1Hex(good) + ".png", good}},
         {{"entry", 1}, {"crc", 7}}},
        {"picture not hex",
         {{kMap, map}, {"images/..png", other}, {"images/" + sha1Hex(good) + ".png", good}},
         {}},
        {"picture of other data",
         {{kMap, map},
          {"images/" + sha1Hex("x") + ".png", other},
          {"images/" + sha1Hex(good) + ".png", good}},
         {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = scratch.filePath("crafted.qvrx");
        ASSERT_TRUE(craftZip(path, c.entries, c.patch));
        // The feedback center is shared by the whole process; without this, items of earlier cases
        // would be counted below.
        FeedbackCenter::feedbackCenter().clearFeedbackItems();
        auto cache = newCache();
        QuorvixError error;
        ASSERT_TRUE(cache->open(readFile(path), &error)) << error.description.toStdString();
        EXPECT_TRUE(cache->states() & QvrxDataCache::MapFileValid);
        EXPECT_EQ(cache->getMindMapXMLData(), map);
        EXPECT_TRUE(QFileInfo::exists(cache->imageStore()->customImageFilePath(sha1Hex(good))));
        // The exact list, so the bad picture is not stored under its given name or any other.
        EXPECT_EQ(cache->imageStore()->imageHashes(), QStringList{sha1Hex(good)});
        // One warning for one bad picture. The assertion is fatal because the next line needs a
        // first item.
        ASSERT_EQ(FeedbackCenter::feedbackCenter().count(), 1);
        EXPECT_EQ(FeedbackCenter::feedbackCenter().items().first()->state(), quint64(FeedbackStateWarning));
    }
}

// A container whose map document unpacks far beyond any real map is refused
// by the working copy and by the extractor without writing it anywhere.
TEST_F(ContainerCache, UnpackingStaysWithinTheSizeOfARealMap) {
    const QString path = scratch.filePath("bomb.qvrx");
    // The map entry unpacks to 150 MiB, that is 157286400 bytes.
    ASSERT_TRUE(craftZip(path, {{kMap, {}, 150 * 1024 * 1024}}));
    const QByteArray bomb = readFile(path);
    // The packed data stays below 1 MiB, so a refusal can only be due to what it unpacks to.
    ASSERT_LT(bomb.size(), 1024 * 1024);
    auto cache = newCache();
    QuorvixError error;
    EXPECT_FALSE(cache->open(bomb, &error));
    EXPECT_EQ(error.code, ArchiveErrorTooLarge);
    EXPECT_FALSE(QFileInfo::exists(cache->cacheMindMapFileName()));
    QvrxDataExtractor extractor;
    EXPECT_FALSE(extractor.readFromData(bomb));
    // The reader the application's storages use has the same limits.
    const auto reader = QvrxArchiveReader::readerForData(bomb);
    ASSERT_TRUE(reader);
    // Making a reader succeeds, as the map is not unpacked yet; the limit takes effect when the
    // map is extracted, which then answers null.
    EXPECT_TRUE(reader->extractMindMapDocument().isNull());
}

TEST_F(ContainerCache, ReleaseDeletesOnlyItsOwnFolderAndFollowsNoLinks) {
    QTemporaryDir outside;
    ASSERT_TRUE(writeFile(outside.filePath("precious.txt"), "keep"));
    {
        // The inner block ends the cache's life, so its release can be checked right after it.
        auto cache = newCache();
        ASSERT_TRUE(cache->open("<quorvix-mindmaps/>"));
        // One link to a folder and one to a file, both leading out of the cache folder. Release
        // has to remove the links themselves and leave alone what they point to.
        ASSERT_TRUE(QFile::link(outside.path(), cache->cacheDirectory() + "/link-to-folder"));
        ASSERT_TRUE(
            QFile::link(outside.filePath("precious.txt"), cache->cacheDirectory() + "/images/link.png"));
        EXPECT_TRUE(QvrxDataCache::isDeletableCacheDirectory(cache->cacheDirectory()));
    }
    EXPECT_TRUE(treeOf(root.path()).isEmpty());
    EXPECT_EQ(treeOf(outside.path()), QStringList{"precious.txt"});
    EXPECT_EQ(readFile(outside.filePath("precious.txt")), QByteArray("keep"));

    // Folders outside the cache root, the root itself and links into the root are never deleted.
    ASSERT_TRUE(QFile::link(outside.path(), root.filePath("linked")));
    ASSERT_TRUE(QDir().mkpath(root.filePath("real/inner")));
    ASSERT_TRUE(QFile::link(root.filePath("real"), root.filePath("alias")));
    // The last two only look right or wrong by their text. "alias/inner" really lies in the root
    // but is reached through a link. "real/../../name" begins with the root's path, yet for a root
    // /tmp/R and an outer folder /tmp/O it ends at /tmp/O.
    for (const QString &folder :
         {outside.path(), root.path(), root.filePath("linked"), root.filePath("alias/inner"),
          root.filePath("real/../../" + QFileInfo(outside.path()).fileName())}) {
        SCOPED_TRACE(folder.toStdString());
        // Asked before a cache is made on the folder; the cache's release must then come to the
        // same answer and leave the folder standing.
        EXPECT_FALSE(QvrxDataCache::isDeletableCacheDirectory(folder));
        { QvrxDataCache cache(folder); }
        EXPECT_TRUE(QFileInfo(folder).isDir());
    }
    // The "images" folder was made by the cache constructed on this folder and stays, as release
    // deleted nothing here.
    EXPECT_EQ(treeOf(outside.path()), (QStringList{"images", "precious.txt"}));
    // The target of the refused "alias/inner" is still there.
    EXPECT_TRUE(QFileInfo(root.filePath("real/inner")).isDir());
}

// Reads one map twice: as plain XML with default options, then as a container with texts and
// pictures asked for.
TEST(ContainerExtractor, ReadsPropertiesMetaDataTextsAndPictureNames) {
    QTemporaryDir dir;
    PictureMap fixture(dir.filePath("images"));
    const QByteArray xml = QvrxMindMapWriter::writeMindMap(fixture.map.get());

    QvrxDataExtractor plain;
    ASSERT_TRUE(plain.readFromData(xml));
    EXPECT_EQ(plain.format(), MindMapFormatXml);
    EXPECT_FALSE(plain.isArchive());
    EXPECT_EQ(plain.title(), QStringLiteral("A custom\\title"));
    EXPECT_EQ(plain.loadedGuid(), fixture.map->documentInformation().guid());
    EXPECT_EQ(plain.loadedVersion(), 3);
    EXPECT_NE(plain.generator(), 0);
    // Texts and pictures are gathered only on request, so both lists stay empty while the
    // properties are read all the same.
    EXPECT_TRUE(plain.fullText().isEmpty());
    EXPECT_TRUE(plain.images().isEmpty());

    QvrxDataExtractor texts;
    ASSERT_TRUE(
        texts.readFromData(fixture.map->dataOfType(MindMapFormatQvrx),
                           QvrxDataExtractorOption::CollectTexts | QvrxDataExtractorOption::CollectImages));
    EXPECT_TRUE(texts.isArchive());
    const QStringList &all = texts.fullText();
    // Characters escaped in XML and a line break have to come back as they were typed.
    for (const char *expected : {"First topic", "Second <topic> & \"quotes\"", "Line one\nLine two",
                                 "https://example.org/a?b=c&d", "A label", "On the line", "Link label"})
        EXPECT_TRUE(all.contains(QString::fromUtf8(expected))) << expected;
    for (const QString &key : fixture.pictureKeys)
        EXPECT_TRUE(texts.images().contains(key)) << key.toStdString();
    EXPECT_TRUE(texts.images().contains("0123456789abcdef0123456789abcdef01234567"));
    // Built-in pictures have keys starting with "#" and are not reported as pictures of the map.
    for (const QString &name : texts.images())
        EXPECT_FALSE(name.startsWith('#'));
}

// The map GUID a scan answers may become part of a path: anything outside the
// map GUID alphabet is not answered.
TEST(ContainerExtractor, MapGuidsOutsideTheirAlphabetAreNotAnswered) {
    auto withGuid = [](const QByteArray &guid) {
        return "<quorvix-mindmaps><mindmap><meta><guid guid=\"" + guid +
               "\"/></meta></mindmap></quorvix-mindmaps>";
    };
    // The second value has 24 characters like the valid one below and differs only in its last, so
    // checking the length alone would let it through.
    for (const QByteArray &bad : {QByteArray("../../etc"), QByteArray("0123456789ABCDEF0123456/"),
                                  QByteArray("..\\..\\etc"), QByteArray("%2e%2e%2fetc"), QByteArray("a b")}) {
        SCOPED_TRACE(bad.constData());
        QvrxDataExtractor extractor;
        // A bad GUID does not make the scan fail; the map is read and just the GUID is left empty.
        ASSERT_TRUE(extractor.readFromData(withGuid(bad)));
        EXPECT_EQ(extractor.loadedGuid(), "");
    }
    QvrxDataExtractor extractor;
    // The counterpart: a well-formed GUID comes back unchanged, so the empty answers above are not
    // simply a GUID that was never found.
    ASSERT_TRUE(extractor.readFromData(withGuid("0123456789ABCDEF01234567")));
    EXPECT_EQ(extractor.loadedGuid(), "0123456789ABCDEF01234567");
}

TEST(ContainerExtractor, OtherFormatsAndTitles) {
    const QByteArray opml = "<?xml version=\"1.0\"?><opml version=\"1.0\"><body/></opml>";
    struct Case {
        const char *what;
        QByteArray data;
        QvrxDataExtractorOptions options;
        bool read;
        int format;
    };
    // The kind is told by the root element, and XML names are case-sensitive, so "<OPML/>" is not
    // taken for OPML. The bare "<quorvix-mindmaps/>" fails here although the cache opens it. The
    // damaged container is 11 bytes, the four of a zip entry's signature and "garbage".
    const QList<Case> cases = {
        {"OPML without the option", opml, {}, false, 0},
        {"OPML with it", opml, QvrxDataExtractorOption::AcceptOtherFormats, true, MindMapFormatOpml},
        {"OPML in capitals", "<OPML/>", QvrxDataExtractorOption::AcceptOtherFormats, false, 0},
        {"FreeMind", "<map/>", QvrxDataExtractorOption::AcceptOtherFormats, true, MindMapFormatFreeMind},
        {"property list", "<plist/>", QvrxDataExtractorOption::AcceptOtherFormats, true, MindMapFormatQvr},
        {"no mindmap element", "<quorvix-mindmaps/>", {}, false, 0},
        {"no XML", "not xml at all", {}, false, 0},
        {"damaged container", QByteArray("PK\x03\x04garbage", 11), {}, false, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QvrxDataExtractor extractor;
        EXPECT_EQ(extractor.readFromData(c.data, c.options), c.read);
        // Holds for the failures too: the format stays 0.
        EXPECT_EQ(extractor.format(), c.format);
    }

    // Has a topic but no title, and is read twice to show that the replacement title depends on
    // the options.
    const QByteArray untitled = "<quorvix-mindmaps doc-version=\"3\"><mindmap><topics>"
                                "<topic text=\"Only topic\"/></topics></mindmap></quorvix-mindmaps>";
    QvrxDataExtractor withTexts;
    ASSERT_TRUE(withTexts.readFromData(untitled, QvrxDataExtractorOption::CollectTexts));
    // With texts collected the topic is noticed, so the map counts as unnamed.
    EXPECT_EQ(withTexts.title(), localizedString("mindmap_unnamed_map"));
    QvrxDataExtractor withoutTexts;
    ASSERT_TRUE(withoutTexts.readFromData(untitled));
    // Without them the scan does not take note of the topic, and the same document is titled as an
    // empty map.
    EXPECT_EQ(withoutTexts.title(), localizedString("mindmap_empty_map"));
    EXPECT_EQ(withoutTexts.loadedGuid(), QStringLiteral(""));
}
