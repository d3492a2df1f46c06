/*
 * Checks that map bytes held in memory become a working folder on disk, and that the folder goes
 * away with the object that made it. A provider knows a root and names the smallest free folder
 * under its storages directory; a storage, built from the bytes, makes that folder, writes
 * mindmap.xml there and removes the folder when destroyed. Bytes that start like a ZIP archive
 * first pass through a container reader, which comes from a factory shared by the whole process.
 * Emptying leftovers happens once per process, so that check starts this test program a second
 * time.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <future>
#include <set>

#include "store/data_mind_map_provider.h"
#include "store/data_mind_map_storage.h"
#include "support/test_support.h"

using namespace quorvix;
using namespace quorvix::test;

namespace {

// The non-ASCII letter and the final newline make a re-encoding or a trimmed end show up when the
// bytes are compared.
const QByteArray plainMap =
    QByteArrayLiteral("<?xml version=\"1.0\"?>\n<mindmap guid=\"g\"><topic text=\"Ä\"/></mindmap>\n");

// A storages directory that does not exist lists as empty, so an empty result says that no working
// folder is left, not that the root was made.
QStringList workingFolders(const DataMindMapProvider &provider) {
    return QDir(provider.providerCacheRootDirectory())
        .entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
}

// A container reader standing in for the map format's: answers a fixed document.
class FakeContainerReader : public MapContainerReader {
public:
    explicit FakeContainerReader(QByteArray document) : m_document(std::move(document)) {}
    QByteArray extractMindMapDocument() override { return m_document; }
    void importCustomImages(CustomImageStore *) override {}

private:
    QByteArray m_document;
};

// Installs the hooks for one test and removes them afterwards.
struct ScopedHooks {
    // The factories are static and the tests install lambdas that capture locals by reference; one
    // left behind would be called by a later test after those locals are gone.
    ~ScopedHooks() {
        DataMindMapStorage::setContainerReaderFactory(nullptr);
        DataMindMapStorage::setImageStoreFactory(nullptr);
    }
};

// The four signature bytes of a ZIP entry are enough to choose the container path; the rest need
// not be a real archive because the fake reader ignores it.
const QByteArray zipStart = QByteArrayLiteral("PK\x03\x04 rest of a container");

} // namespace

TEST(DataMindMapStorage, PlainMapBytesAreWrittenUnchangedAndRemovedWithTheStorage) {
    QTemporaryDir root;
    DataMindMapProvider provider(root.path());
    QString folder;
    {
        ScopedHooks hooks;
        QString imagesFolder;
        // Records the folder the storage asks for and answers a null image store, so the checks
        // below also show that the storage opens without one.
        DataMindMapStorage::setImageStoreFactory([&](const QString &dir) {
            imagesFolder = dir;
            return std::shared_ptr<CustomImageStore>();
        });
        // The constructor does the writing: there is no separate open call before the file is
        // checked.
        DataMindMapStorage storage(plainMap, &provider);
        folder = storage.cacheDirectory();
        EXPECT_EQ(folder, QDir(root.path()).filePath(QStringLiteral("storages/qvrx_0")));
        EXPECT_TRUE(storage.isOpen());
        EXPECT_EQ(storage.cacheMindMapFileName(), folder + QStringLiteral("/mindmap.xml"));
        EXPECT_EQ(storage.mindMapFileUrl(), QUrl::fromLocalFile(folder + QStringLiteral("/mindmap.xml")));
        EXPECT_EQ(test::readFile(storage.mindMapFileUrl().toLocalFile()), plainMap);
        EXPECT_EQ(imagesFolder, folder + QStringLiteral("/images"));
        EXPECT_TRUE(QFileInfo(imagesFolder).isDir());
        // The outside tool agrees on the bytes.
        if (toolAvailable(QStringLiteral("sha1sum"))) {
            const ToolResult r = runTool(QStringLiteral("sha1sum"), {storage.cacheMindMapFileName()});
            EXPECT_TRUE(
                r.out.startsWith(QCryptographicHash::hash(plainMap, QCryptographicHash::Sha1).toHex()));
        }
    }
    // The folder name was copied out earlier because the storage is gone here, while the temporary
    // root still exists; the removal is therefore the storage's own work.
    EXPECT_FALSE(QFileInfo::exists(folder));
    EXPECT_TRUE(workingFolders(provider).isEmpty());
}

TEST(DataMindMapStorage, ZippedDataGoesThroughTheContainerReader) {
    QTemporaryDir root;
    DataMindMapProvider provider(root.path());
    ScopedHooks hooks;

    // No reader installed: nothing is written and the storage is not open.
    {
        DataMindMapStorage storage(zipStart, &provider);
        EXPECT_FALSE(storage.isOpen());
        EXPECT_FALSE(QFileInfo::exists(storage.cacheMindMapFileName()));
    }

    QByteArray seen;
    // Installed after the first block, so the same bytes that stayed closed without a reader now
    // open with one.
    DataMindMapStorage::setContainerReaderFactory(
        [&](const QByteArray &data) -> std::unique_ptr<MapContainerReader> {
            seen = data;
            return std::make_unique<FakeContainerReader>(plainMap);
        });
    {
        DataMindMapStorage storage(zipStart, &provider);
        EXPECT_EQ(seen, zipStart);
        EXPECT_TRUE(storage.isOpen());
        EXPECT_EQ(test::readFile(storage.cacheMindMapFileName()), plainMap);
    }

    // A container without a map document leaves no map file.
    DataMindMapStorage::setContainerReaderFactory(
        [](const QByteArray &) { return std::make_unique<FakeContainerReader>(QByteArray()); });
    {
        // An empty document counts as a failure of the whole storage: it stays closed instead of
        // writing a mindmap.xml of zero bytes.
        DataMindMapStorage storage(zipStart, &provider);
        EXPECT_FALSE(storage.isOpen());
        EXPECT_FALSE(QFileInfo::exists(storage.cacheMindMapFileName()));
    }
    // A container the reader cannot open.
    DataMindMapStorage::setContainerReaderFactory([](const QByteArray &) { return nullptr; });
    {
        DataMindMapStorage storage(zipStart, &provider);
        EXPECT_FALSE(storage.isOpen());
    }
    // Covers the failed storages too: a storage that did not open must still leave no folder
    // behind.
    EXPECT_TRUE(workingFolders(provider).isEmpty());
}

TEST(DataMindMapStorage, WithoutAProviderNothingIsWritten) {
    // No process-wide provider is made in this test program before this point
    // unless another test made one; either way no file may land in the current folder.
    const QString before = QDir::currentPath();
    // The braces matter: with round brackets this line would declare a function instead of a
    // provider with a null root.
    DataMindMapProvider rootless{QString()};
    DataMindMapStorage storage(plainMap, &rootless);
    EXPECT_TRUE(storage.cacheDirectory().isEmpty());
    EXPECT_FALSE(storage.isOpen());
    EXPECT_TRUE(storage.cacheMindMapFileName().isNull());
    EXPECT_TRUE(storage.mindMapFileUrl().isEmpty());
    // An empty folder joined with a file name would give a relative path, which resolves against
    // the current folder; this is where such a stray file would land.
    EXPECT_FALSE(QFileInfo::exists(QDir(before).filePath(QStringLiteral("mindmap.xml"))));
}

TEST(DataMindMapProvider, ClaimsTheSmallestFreeFolder) {
    QTemporaryDir root;
    DataMindMapProvider provider(root.path());
    EXPECT_EQ(provider.providerCacheRootDirectory(), QDir(root.path()).filePath(QStringLiteral("storages")));

    const QString first = provider.claimCacheDirectory();
    EXPECT_TRUE(first.endsWith(QStringLiteral("/storages/qvrx_0")));
    EXPECT_FALSE(QFileInfo::exists(first)) << "claiming does not make the folder";
    // A claim reserves nothing. Until someone makes the folder the same name is given again, so a
    // caller must be ready to lose the race for it.
    EXPECT_EQ(provider.claimCacheDirectory(), first);

    // The storages do make their folders, so the first takes number 0 and the second finds it
    // occupied and takes 1.
    auto a = std::make_unique<DataMindMapStorage>(plainMap, &provider);
    auto b = std::make_unique<DataMindMapStorage>(plainMap, &provider);
    EXPECT_TRUE(a->cacheDirectory().endsWith(QStringLiteral("qvrx_0")));
    EXPECT_TRUE(b->cacheDirectory().endsWith(QStringLiteral("qvrx_1")));
    // Number 0 becomes free while 1 is still in use; the next claim goes back to 0 rather than on
    // to 2.
    a.reset();
    EXPECT_TRUE(provider.claimCacheDirectory().endsWith(QStringLiteral("qvrx_0")));
    b.reset();

    DataMindMapProvider rootless{QString()};
    EXPECT_TRUE(rootless.claimCacheDirectory().isNull());
    EXPECT_TRUE(rootless.providerCacheRootDirectory().isNull());
}

// Two providers over one root share no object, so the folders on disk have to settle who owns a
// number.
TEST(DataMindMapProvider, ConcurrentStoragesNeverShareAFolder) {
    QTemporaryDir root;
    DataMindMapProvider first(root.path());
    DataMindMapProvider second(root.path());
    constexpr int perThread = 20;
    // Every storage stays alive until both threads are done, so no folder is
    // legitimately reused.
    using Storages = std::vector<std::unique_ptr<DataMindMapStorage>>;
    auto work = [&](DataMindMapProvider *provider) {
        Storages storages;
        for (int i = 0; i < perThread; ++i)
            storages.push_back(std::make_unique<DataMindMapStorage>(plainMap, provider));
        // The vector is moved into the future, which keeps the storages and their folders alive
        // until the results are collected.
        return storages;
    };
    auto f1 = std::async(std::launch::async, work, &first);
    auto f2 = std::async(std::launch::async, work, &second);
    Storages all = f1.get();
    for (auto &s : f2.get())
        all.push_back(std::move(s));
    std::set<QString> distinct;
    for (const auto &storage : all) {
        EXPECT_TRUE(storage->isOpen());
        distinct.insert(storage->cacheDirectory());
    }
    EXPECT_EQ(int(distinct.size()), 2 * perThread);
    // A null folder would count as one distinct value, so 40 different names alone would not prove
    // that each storage got a real folder.
    EXPECT_FALSE(distinct.count(QString()));
    all.clear();
    EXPECT_TRUE(workingFolders(first).isEmpty());
}

TEST(DataMindMapStorage, CloseRemovesOnlyWorkingFolders) {
    QTemporaryDir root;
    DataMindMapProvider provider(root.path());
    const QString precious = QDir(root.path()).filePath(QStringLiteral("precious"));
    QDir().mkpath(precious);
    {
        DataMindMapStorage storage(plainMap, &provider);
        const QString own = storage.cacheDirectory();
        // Points the storage at a folder that is not one of the provider's; close must then leave
        // it on disk.
        storage.setCacheDirectory(precious);
        storage.close();
        EXPECT_TRUE(QFileInfo(precious).isDir());
        // Gives the storage its real folder back so that its destructor can remove it; otherwise
        // the last check would find qvrx_0.
        storage.setCacheDirectory(own);
    }
    EXPECT_TRUE(QFileInfo(precious).isDir());
    EXPECT_TRUE(workingFolders(provider).isEmpty());
}

// Run in a fresh process by EmptiesStoragesOncePerProcess: it must make the
// first provider of its process.
TEST(DataMindMapProvider, DISABLED_CleanupChild) {
    const QString root = qEnvironmentVariable("QUORVIX_TEST_CACHE_ROOT");
    ASSERT_FALSE(root.isEmpty());
    const QString stale = QDir(root).filePath(QStringLiteral("storages/qvrx_0"));
    // Without a leftover folder to begin with, the later check that it is gone would prove
    // nothing.
    ASSERT_TRUE(QFileInfo(stale).isDir());

    DataMindMapProvider::initDataMindMapProvider(root);
    DataMindMapProvider *shared = DataMindMapProvider::instance();
    ASSERT_NE(shared, nullptr);
    EXPECT_EQ(shared->cacheRootDirectory(), root);
    EXPECT_FALSE(QFileInfo::exists(stale)) << "the first provider empties the storages folder";

    DataMindMapProvider::initDataMindMapProvider(QStringLiteral("/elsewhere"));
    EXPECT_EQ(DataMindMapProvider::instance(), shared) << "only the first call makes the provider";

    // A storage made without a provider uses the process-wide one.
    {
        DataMindMapStorage storage(plainMap);
        EXPECT_TRUE(storage.cacheDirectory().startsWith(root));
        EXPECT_TRUE(storage.isOpen());
    }

    QDir().mkpath(stale);
    DataMindMapProvider later(root);
    EXPECT_TRUE(QFileInfo(stale).isDir()) << "later providers leave the folder alone";
}

TEST(DataMindMapProvider, EmptiesStoragesOncePerProcess) {
    QTemporaryDir root;
    // The leftover has a subfolder, so removing it takes a recursive delete.
    ASSERT_TRUE(QDir().mkpath(QDir(root.path()).filePath(QStringLiteral("storages/qvrx_0/images"))));
    qputenv("QUORVIX_TEST_CACHE_ROOT", root.path().toUtf8());
    const ToolResult r = runTool(QCoreApplication::applicationFilePath(),
                                 {QStringLiteral("--gtest_filter=DataMindMapProvider.DISABLED_CleanupChild"),
                                  QStringLiteral("--gtest_also_run_disabled_tests")});
    qunsetenv("QUORVIX_TEST_CACHE_ROOT");
    EXPECT_EQ(r.exitCode, 0) << r.out.toStdString() << r.err.toStdString();
    // A filter that matches no test can also end with exit code 0, so the output must show that
    // one test really ran.
    EXPECT_TRUE(r.out.contains("[  PASSED  ] 1 test")) << r.out.toStdString();
}
