// The cached-file providers: ids to cache paths, working folders, and the
// storages that unpack a cached map and pack it again over the cached file.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "files_fixture.h"
#include "model/feedback_center.h"
#include "model/feedback_item.h"
#include "model/feedback_progress_delegate.h"
#include "model/map_slides.h"
#include "model/mind_map_node.h"
#include "store/external_mind_map_storage.h"
#include "store/external_provider.h"
#include "store/icloud_provider.h"
#include "store/mind_map_providers.h"
#include "store/mind_map_storage_delegate.h"
#include "store/temporary_provider.h"
#include "support/outside_tools.h"

using namespace quorvix;
using namespace quorvix::test;

namespace {

// A cloud storage that counts its upload requests.
class CountingStorage : public ExternalMindMapStorage {
public:
    using ExternalMindMapStorage::ExternalMindMapStorage;
    // Replaces the upload step with a count. The tests read it to see that a successful commit
    // gets here once and a failed one not at all.
    void mindMapCommitted() override { ++uploads; }
    int uploads = 0;
};

// A cloud provider over a cache folder, made as the clouds make theirs.
class CloudDouble : public ExternalProvider {
public:
    explicit CloudDouble(const QString &root) : ExternalProvider(ProviderType::Dropbox, root) {}
    // Answers null for an id without a cache path and for a path that is no regular file. The
    // empty id maps to the root folder, so the isFile check turns it away. The working folder is
    // claimed last, so a refused id leaves no folder behind.
    MindMapStoragePtr createStorage(const QString &fileId) override {
        const QString path = cacheFilePathForFileId(fileId);
        if (path.isEmpty() || !QFileInfo(path).isFile())
            return nullptr;
        const QString folder = createCacheDirectory();
        if (folder.isEmpty())
            return nullptr;
        return MindMapStorage::make<CountingStorage>(this, fileId, path, folder);
    }
};

// Stands in for a window and counts how often it is told to read its map again. Tests that attach
// one must detach it before it goes out of scope, because the storage is handed a plain pointer.
struct ReloadCounter : MindMapStorageDelegate {
    void externallyChanged(MindMapStorage *) override { ++reloads; }
    int reloads = 0;
};

class CachedFilesTest : public FilesTest {
protected:
    // The base fixture is set up first, then the cache folder is built in its sandbox. The Maps
    // folder is made here because the tests write their cached files straight into it.
    void SetUp() override {
        FilesTest::SetUp();
        cacheRoot = sandbox.filePath(QStringLiteral("cloud-cache"));
        QDir().mkpath(cacheRoot + QStringLiteral("/Maps"));
        cloud = std::make_unique<CloudDouble>(cacheRoot);
    }
    QString cached(const QString &relative) const { return cacheRoot + QLatin1Char('/') + relative; }
    // Gives back the storage even when opening it failed, so callers check isOpen() as well as the
    // pointer. A null from createStorage passes through the cast as null and is not opened.
    std::shared_ptr<CountingStorage> openStorage(const QString &fileId) {
        auto storage = std::dynamic_pointer_cast<CountingStorage>(cloud->createStorage(fileId));
        if (storage)
            storage->open();
        return storage;
    }

    QString cacheRoot;
    std::unique_ptr<CloudDouble> cloud;
};

TEST_F(CachedFilesTest, PathLikeIdsBecomeCachePathsBelowTheRoot) {
    const QString root = cloud->rootDirectory();
    // The trailing slash is part of the root, which is why the expected paths below are joined
    // without adding one.
    EXPECT_TRUE(root.endsWith(QLatin1Char('/')));
    EXPECT_EQ(cloud->cacheFilePathForFileId(QString()), root);
    EXPECT_EQ(cloud->cacheFilePathForFileId(QStringLiteral("/")), root);
    // Backslashes count as separators and the leading one is dropped, so \Maps\Plan.qvrx and
    // /Maps/Plan.qvrx name the same cached file.
    EXPECT_EQ(cloud->cacheFilePathForFileId(QStringLiteral("\\Maps\\Plan.qvrx")),
              root + QStringLiteral("Maps/Plan.qvrx"));
    EXPECT_EQ(cloud->cacheFilePathForFileId(QStringLiteral("/Maps/Plan.qvrx")),
              root + QStringLiteral("Maps/Plan.qvrx"));
    // Names are kept in decomposed form, as the file system compares them.
    EXPECT_EQ(cloud->cacheFilePathForFileId(QStringLiteral("/Caf\u00e9.qvrx")),
              root + QStringLiteral("Cafe\u0301.qvrx"));
}

TEST_F(CachedFilesTest, HostileIdsNameNothingAndWriteNothingOutsideTheRoot) {
    // A link inside the cache that leads out of it.
    const QString outside = sandbox.filePath(QStringLiteral("outside"));
    // The outside folder holds a real, readable map. A lookup that followed the link would
    // therefore find something, and the null answers below can come only from refusing the id.
    QDir().mkpath(outside);
    ASSERT_TRUE(QFile::link(outside, cached(QStringLiteral("Maps/escape"))));
    writeAll(outside + QStringLiteral("/x.qvrx"),
             containerData(mapXml(QStringLiteral("O"), QStringLiteral("Outside"))));

    // Covers climbing with either kind of slash, a dot segment, an embedded NUL and the link.
    // Maps/./x.qvrx would stay below the root if resolved, yet it is refused too. QStringLiteral
    // takes its length from the literal, so the NUL stays inside the id and does not end it.
    const QStringList hostile = {QStringLiteral("../../x"),           QStringLiteral("/../x.qvrx"),
                                 QStringLiteral("Maps/../../x"),      QStringLiteral("..\\..\\x"),
                                 QStringLiteral("Maps/./x.qvrx"),     QStringLiteral("Maps/x\u0000/../y"),
                                 QStringLiteral("Maps/escape/x.qvrx")};
    for (const QString &id : hostile) {
        SCOPED_TRACE(id.toStdString());
        EXPECT_TRUE(cloud->cacheFilePathForFileId(id).isNull());
        EXPECT_EQ(cloud->createStorage(id), nullptr);
        EXPECT_TRUE(cloud->getMindMapXmlScanData(id).isNull());
    }
    // An absolute id is read below the root, never as the absolute path.
    const QString absolute = outside + QStringLiteral("/x.qvrx");
    // mid(1) drops the leading slash because the root already ends with one: /tmp/s/x.qvrx becomes
    // the root followed by tmp/s/x.qvrx. No file exists there, so no storage is made.
    EXPECT_EQ(cloud->cacheFilePathForFileId(absolute), cloud->rootDirectory() + absolute.mid(1));
    EXPECT_EQ(cloud->createStorage(absolute), nullptr);
    EXPECT_EQ(QDir(outside).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
              QStringList{QStringLiteral("x.qvrx")});
}

TEST_F(CachedFilesTest, WorkingFoldersTakeTheFirstFreeNumberAndTheRootIsEmptiedOncePerRun) {
    const QString storages = ExternalProvider::providerCacheRootDirectory();
    EXPECT_EQ(storages, storagesRoot());
    QDir().mkpath(storages + QStringLiteral("/qvrx_0"));
    QDir().mkpath(storages + QStringLiteral("/qvrx_2"));
    // Numbers 0 and 2 are taken, so the gap at 1 is filled before 3 is considered.
    EXPECT_EQ(ExternalProvider::claimCacheDirectory(), storages + QStringLiteral("/qvrx_1"));
    // A second provider made in the same run empties nothing.
    CloudDouble another(cacheRoot);
    // This folder was made after the fixture's provider was constructed, so it would be gone if
    // constructing another provider emptied the root again.
    EXPECT_TRUE(QFileInfo::exists(storages + QStringLiteral("/qvrx_2")));
    EXPECT_TRUE(ExternalProvider::isWorkingFolderPath(storages + QStringLiteral("/qvrx_2")));
    // The name alone is not enough: the same qvrx_2 outside the storages root is no working
    // folder.
    EXPECT_FALSE(ExternalProvider::isWorkingFolderPath(sandbox.filePath(QStringLiteral("qvrx_2"))));
}

TEST_F(CachedFilesTest, CommitPacksTheWorkingFolderOverTheCachedFile) {
    // A map with slides, opened, edited and committed without slides.
    const QByteArray slides = "<?xml version=\"1.0\"?><slides/>";
    writeAll(
        cached(QStringLiteral("Maps/Plan.qvrx")),
        containerData(mapXml(QStringLiteral("G1"), QStringLiteral("Plan"), {QStringLiteral("a")}), slides));
    auto storage = openStorage(QStringLiteral("/Maps/Plan.qvrx"));
    ASSERT_TRUE(storage && storage->isOpen());
    EXPECT_EQ(storage->title(), QStringLiteral("Plan"));
    // Opening unpacks the slides next to the map in the working folder. They are there before the
    // commit, so their absence from the archive later is the commit's doing.
    EXPECT_TRUE(QFileInfo::exists(storage->cacheSlidesFileName()));
    EXPECT_EQ(storedTexts(storage.get()), (QStringList{QStringLiteral("Plan"), QStringLiteral("a")}));

    // The map shares the storage's image store, so the pictures it refers to are looked up in the
    // same working folder that gets packed.
    MindMap map(nullptr, storage->imageStore());
    ASSERT_TRUE(map.readFromData(readAll(storage->cacheMindMapFileName()), QString(), MindMapFormatXml));
    map.addNode(map.centralThemes().first().get(), QPointF(100, 100))
        ->setText(QStringLiteral("b"), TextFormatPlain);
    QuorvixError error;
    // The null second argument means the map has no slides. The commit must then drop the slides
    // unpacked earlier, not pack them again.
    ASSERT_TRUE(storage->commitMindMap(&map, nullptr, &error)) << error.description.toStdString();
    EXPECT_EQ(storage->uploads, 1);

    // Reads the bytes of the cached file itself, not the storage's working copy, so it checks what
    // an upload would send.
    QvrxArchiveReader reader(readAll(cached(QStringLiteral("Maps/Plan.qvrx"))));
    ASSERT_TRUE(reader.isValid());
    EXPECT_FALSE(reader.files().contains(QvrxArchiveWriter::slidesEntryName));
    EXPECT_TRUE(reader.extractMindMapDocument().contains("<"));
    // No picture entries for built-in keys (they never name a file).
    for (const QString &name : reader.files())
        EXPECT_FALSE(name.startsWith(QStringLiteral("images/.")));
    // A second opinion from a separate ZIP implementation: -t reads every entry and verifies its
    // checksum. The step is skipped on machines without the tool.
    if (toolAvailable(QStringLiteral("unzip"))) {
        EXPECT_EQ(
            runTool(QStringLiteral("unzip"), {QStringLiteral("-t"), cached(QStringLiteral("Maps/Plan.qvrx"))})
                .exitCode,
            0);
    }

    // A working folder that cannot take the map fails the commit and keeps the cached file.
    const QByteArray before = readAll(cached(QStringLiteral("Maps/Plan.qvrx")));
    // The map is written into the working folder first and packed from there. With the folder gone
    // the commit stops before it reaches the cached file, which must keep its bytes.
    QDir(storage->cacheDirectory()).removeRecursively();
    EXPECT_FALSE(storage->commitMindMap(&map, nullptr, &error));
    // The same error object went through the successful commit above, so a value in it now was set
    // by this failure.
    EXPECT_FALSE(error.isNull());
    EXPECT_EQ(readAll(cached(QStringLiteral("Maps/Plan.qvrx"))), before);
    // Still the one upload from the first commit: a failed save must not send anything.
    EXPECT_EQ(storage->uploads, 1);
}

TEST_F(CachedFilesTest, ACachedFileThatCannotBeReplacedFailsTheCommit) {
    writeAll(cached(QStringLiteral("Maps/Locked.qvrx")),
             containerData(mapXml(QStringLiteral("G2"), QStringLiteral("L"))));
    auto storage = openStorage(QStringLiteral("Maps/Locked.qvrx"));
    ASSERT_TRUE(storage && storage->isOpen());
    MindMap map(nullptr, storage->imageStore());
    ASSERT_TRUE(map.readFromData(readAll(storage->cacheMindMapFileName()), QString(), MindMapFormatXml));
    // Something that is no file now stands where the container must go.
    QFile::remove(cached(QStringLiteral("Maps/Locked.qvrx")));
    // Locked.qvrx becomes a folder with something in it. A file cannot be renamed over that, even
    // when the tests run as root, where file permissions would not get in the way.
    ASSERT_TRUE(QDir().mkpath(cached(QStringLiteral("Maps/Locked.qvrx/inside"))));
    QuorvixError error;
    EXPECT_FALSE(storage->commitMindMap(&map, nullptr, &error));
    // The code tells a failure to pack over the cached file from a failure to write the working
    // copy. Here the working folder was intact, so packing is the step that failed.
    EXPECT_EQ(error.code, CachedFileErrorPackFailed);
    EXPECT_EQ(storage->uploads, 0);
    // The failed commit must not clear away what stands in its place either.
    EXPECT_TRUE(QFileInfo(cached(QStringLiteral("Maps/Locked.qvrx/inside"))).isDir());
}

TEST_F(CachedFilesTest, ReopenCloseAndOutsideChanges) {
    // This cached file is bare map XML without a container around it, and the storage has to open
    // that form as well.
    writeAll(cached(QStringLiteral("Maps/Plain.qvrx")),
             mapXml(QStringLiteral("G3"), QStringLiteral("Plain")));
    // Made without openStorage(), because the first checks need a storage that has not been opened
    // yet.
    auto storage =
        std::dynamic_pointer_cast<CountingStorage>(cloud->createStorage(QStringLiteral("Maps/Plain.qvrx")));
    ASSERT_TRUE(storage);
    // Kept as a string because the storage is disposed of before the last check asks about the
    // folder.
    const QString folder = storage->cacheDirectory();
    EXPECT_TRUE(storage->reopen()); // closed: nothing
    EXPECT_FALSE(storage->isOpen());
    storage->close(); // never opened: the empty folder stays
    EXPECT_TRUE(QFileInfo::exists(folder));

    storage->open();
    ASSERT_TRUE(storage->isOpen());
    EXPECT_EQ(storedTexts(storage.get()), QStringList{QStringLiteral("Plain")});
    writeAll(cached(QStringLiteral("Maps/Plain.qvrx")),
             mapXml(QStringLiteral("G3"), QStringLiteral("Newer")));
    // Reopening an open storage unpacks the cached file again, so the working copy changes from
    // Plain to Newer.
    EXPECT_TRUE(storage->reopen());
    EXPECT_TRUE(storage->isOpen());
    EXPECT_EQ(storedTexts(storage.get()), QStringList{QStringLiteral("Newer")});
    // A container that cannot be unpacked is no version of the map: the working copy stays.
    const QByteArray whole = containerData(mapXml(QStringLiteral("G3"), QStringLiteral("Damaged")));
    // A ZIP archive keeps its directory at the end, so half of the file has lost it and cannot be
    // read as an archive.
    writeAll(cached(QStringLiteral("Maps/Plain.qvrx")), whole.left(whole.size() / 2));
    // The failure is reported, yet the storage stays open on the last good version, so the user's
    // map does not vanish because of a damaged download.
    EXPECT_FALSE(storage->reopen());
    EXPECT_TRUE(storage->isOpen());
    EXPECT_EQ(storedTexts(storage.get()), QStringList{QStringLiteral("Newer")});

    ReloadCounter delegate;
    storage->setDelegate(&delegate);
    // The path differs from the real one in case only. The provider still matches it to the open
    // storage, so a change reported in other case is not missed.
    cloud->fileExternallyChanged(cached(QStringLiteral("MAPS/plain.QVRX")));
    EXPECT_EQ(delegate.reloads, 1);
    // The delegate is declared after the storage and dies first, so it is detached before the
    // storage is used further.
    storage->setDelegate(nullptr);

    // The cached file vanishes: the next validation disposes of the storage and its folder.
    QFile::remove(cached(QStringLiteral("Maps/Plain.qvrx")));
    // Disposal does not wait for the last reference: the test still holds its pointer while the
    // provider drops the storage from its list and the working folder is deleted.
    cloud->validateOpenStorages();
    EXPECT_TRUE(cloud->storages().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(folder));
}

TEST_F(CachedFilesTest, ACommitMakesTheOtherWindowsOfTheCopyReadItAgain) {
    // Two windows on one cloud map (the second read-only) and a window on another map.
    writeAll(cached(QStringLiteral("Maps/Shared.qvrx")),
             containerData(mapXml(QStringLiteral("G4"), QStringLiteral("Shared"))));
    writeAll(cached(QStringLiteral("Maps/Other.qvrx")),
             containerData(mapXml(QStringLiteral("G5"), QStringLiteral("Other"))));
    auto writer = openStorage(QStringLiteral("/Maps/Shared.qvrx"));
    // Both storages have the same id and cached file, but each one claims a working folder of its
    // own. The reader's copy is therefore out of date as soon as the writer commits.
    auto reader = openStorage(QStringLiteral("/Maps/Shared.qvrx"));
    auto other = openStorage(QStringLiteral("/Maps/Other.qvrx"));
    ASSERT_TRUE(writer && reader && other);
    ReloadCounter writerWindow, readerWindow, otherWindow;
    writer->setDelegate(&writerWindow);
    reader->setDelegate(&readerWindow);
    other->setDelegate(&otherWindow);

    MindMap map(nullptr, writer->imageStore());
    ASSERT_TRUE(map.readFromData(readAll(writer->cacheMindMapFileName()), QString(), MindMapFormatXml));
    map.addNode(map.centralThemes().first().get(), QPointF(100, 100))
        ->setText(QStringLiteral("saved in the first window"), TextFormatPlain);
    // Only queues the notice to the other storages of this file. It is delivered by the event
    // loop, which the test runs by hand below.
    ASSERT_TRUE(writer->commitMindMap(&map, nullptr));
    // Told once the save is over, never in the middle of it.
    EXPECT_EQ(readerWindow.reloads, 0);
    QCoreApplication::processEvents();
    // The second window reads the saved map, so that it holds no older
    // version to write back once it may edit; no other window reloads.
    EXPECT_EQ(readerWindow.reloads, 1);
    EXPECT_EQ(writerWindow.reloads, 0);
    EXPECT_EQ(otherWindow.reloads, 0);

    // A window closed meanwhile hears nothing.
    ASSERT_TRUE(writer->commitMindMap(&map, nullptr));
    reader->setDelegate(nullptr);
    reader->dispose();
    reader.reset();
    QCoreApplication::processEvents();
    // The count stays at 1, from the first commit.
    EXPECT_EQ(readerWindow.reloads, 1);
    // The counters are declared after the storages and are destroyed before them, so none may stay
    // attached.
    writer->setDelegate(nullptr);
    other->setDelegate(nullptr);
}

TEST_F(CachedFilesTest, TemporaryProviderOpensFilesOfItsFolder) {
    const QString folder = sandbox.filePath(QStringLiteral("templates"));
    QDir().mkpath(folder);
    writeAll(folder + QStringLiteral("/T.qvrx"),
             containerData(mapXml(QStringLiteral("G4"), QStringLiteral("Template"))));
    // Ids are file names relative to the folder given here. An empty id and a missing file both
    // yield no storage.
    TemporaryProvider provider(folder);
    EXPECT_EQ(provider.type(), ProviderType::Temporary);
    EXPECT_EQ(provider.createStorage(QString()), nullptr);
    EXPECT_EQ(provider.createStorage(QStringLiteral("missing.qvrx")), nullptr);
    const MindMapStoragePtr storage = provider.createStorage(QStringLiteral("T.qvrx"));
    ASSERT_TRUE(storage);
    storage->open();
    EXPECT_EQ(storedTexts(storage.get()), QStringList{QStringLiteral("Template")});
    // Title and folder come from the id alone: nothing exists at A/B/T.qvrx, yet it splits into
    // the folder A/B and the title T without its suffix.
    EXPECT_EQ(provider.getMindMapListInfo(QStringLiteral("A/B/T.qvrx"))->title(), QStringLiteral("T"));
    EXPECT_EQ(provider.getMindMapListInfo(QStringLiteral("A/B/T.qvrx"))->folderInfo(), QStringLiteral("A/B"));
}

TEST(ICloudProvider, APlaceholderThatOffersNoMapsAndExplainsItself) {
    ICloudProvider::initializeProvider();
    // The second call must not add a second provider to the shared list, which the count of
    // exactly one below confirms.
    ICloudProvider::initializeProvider();
    int registered = 0;
    for (const auto &provider : MindMapProviders::instance().providers())
        registered += provider->type() == ProviderType::ICloud;
    EXPECT_EQ(registered, 1);
    const auto icloud = MindMapProviders::instance().getProviderById(QStringLiteral("iCloud"));
    ASSERT_TRUE(icloud);
    EXPECT_FALSE(icloud->enabled());
    EXPECT_EQ(icloud->createStorage(QStringLiteral("/a.qvrx")), nullptr);
    // Records the titles of the notifications it is shown and ignores progress, so the test can
    // see what the provider tells the user.
    struct Shown : FeedbackProgressDelegate {
        void startProgress(double, const QString &) override {}
        void progress(double, const QString &) override {}
        void endProgress() override {}
        void showEditorNotification(const std::shared_ptr<FeedbackItem> &item, double) override {
            titles << item->title();
        }
        QStringList titles;
    } shown;
    // The feedback center is shared by the whole process and this delegate is a local, so it is
    // taken out again right after the call.
    FeedbackCenter::feedbackCenter().setDelegate(&shown);
    // Connecting a provider that is not enabled ends in a single notification carrying the
    // provider's own title.
    icloud->connectToCloud(nullptr);
    FeedbackCenter::feedbackCenter().setDelegate(nullptr);
    EXPECT_EQ(shown.titles, QStringList{icloud->title()});
}

} // namespace
