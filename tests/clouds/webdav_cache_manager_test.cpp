// The WebDAV cache manager over a cache folder made by the test: the budget,
// what always stays, eviction order, hidden entries, empty folders, files and
// records that describe nothing.
#include "webdav_fixture.h"

#include <QFileInfo>

#include "clouds/webdav/webdav_cache_manager.h"

namespace quorvix::test {

TEST(WebDavCacheManagerBudget, AFifteenthOfTheVolumeAtMost96MiB) {
    const struct {
        qint64 volume;
        quint64 budget;
    } cases[] = {
        {1'500'000'000, 100'000'000}, {10'000'000'000, 100'663'296}, {14, 0}, {15, 1}, {-1, 0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(WebDAVCacheManager::budgetForVolumeSize(c.volume), c.budget) << c.volume;
}

class WebDavCacheManagerPass : public WebDavFixture {
protected:
    void SetUp() override {
        WebDavFixture::SetUp();
        makeNextcloud();
        manager = nextcloud->cacheManager();
        ASSERT_TRUE(manager);
    }
    // A cached copy of `bytes` bytes recorded as transferred, last used at `access` (seconds).
    void cacheSized(const QString &path, int bytes, qint64 access, const QString &eTag = QStringLiteral("\"e\"")) {
        const QByteArray data(bytes, 'x');
        cacheFile(path, data, eTag);
        const QDateTime when = QDateTime::fromSecsSinceEpoch(access, Qt::UTC);
        QFile file(cachePath(path));
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(when, QFileDevice::FileModificationTime));
        nextcloud->fileInfo()->get(path)->setLastAccessed(when);
    }
    bool cached(const QString &path) const { return QFileInfo::exists(cachePath(path)); }

    WebDAVCacheManager *manager = nullptr;
};

TEST_F(WebDavCacheManagerPass, OverBudgetOldestGoFirstAndKeptOnesStay) {
    // Budget 1,000 bytes; 900 bytes of candidates plus 400 that must stay: 300 too many.
    manager->setVolumeSizeOverride(15'000);
    cacheSized(QStringLiteral("/Old/B.qvrx"), 300, 1000);
    cacheSized(QStringLiteral("/Old/A.qvrx"), 300, 1000); // same access: A before B
    cacheSized(QStringLiteral("/New.qvrx"), 300, 3000);
    // Oldest of all, yet each must stay: open, never uploaded, offline, changed locally.
    cacheSized(QStringLiteral("/Open.qvrx"), 100, 10);
    cacheSized(QStringLiteral("/Fresh.qvrx"), 100, 10, QString());
    cacheSized(QStringLiteral("/Offline.qvrx"), 100, 10);
    nextcloud->fileInfo()->setOfflineAvailable(QStringLiteral("/Offline.qvrx"), true);
    cacheSized(QStringLiteral("/Changed.qvrx"), 100, 10);
    writeLocal(QStringLiteral("/Changed.qvrx"), QByteArray(100, 'y'));
    {
        QFile changed(cachePath(QStringLiteral("/Changed.qvrx")));
        ASSERT_TRUE(changed.open(QIODevice::ReadWrite));
        ASSERT_TRUE(changed.setFileTime(QDateTime::fromSecsSinceEpoch(10, Qt::UTC), QFileDevice::FileModificationTime));
    }
    TestEditor editor(nextcloud->webDAVProvider(), QStringLiteral("/Open.qvrx"));

    manager->cleanupCache();
    EXPECT_EQ(manager->modifiedFileSize(), 400u);
    EXPECT_EQ(manager->recentFileSize(), 900u);
    // Only the first of the oldest goes.
    EXPECT_FALSE(cached(QStringLiteral("/Old/A.qvrx")));
    EXPECT_FALSE(nextcloud->fileInfo()->get(QStringLiteral("/Old/A.qvrx")));
    for (const char *kept :
         {"/Old/B.qvrx", "/New.qvrx", "/Open.qvrx", "/Fresh.qvrx", "/Offline.qvrx", "/Changed.qvrx"}) {
        EXPECT_TRUE(cached(QString::fromLatin1(kept))) << kept;
        EXPECT_TRUE(nextcloud->fileInfo()->get(QString::fromLatin1(kept))) << kept;
    }
    editor.currentStorage()->dispose();
}

TEST_F(WebDavCacheManagerPass, StrayFilesFoldersRecordsAndHiddenEntries) {
    manager->setVolumeSizeOverride(1'500'000'000);
    const QString root = nextcloud->webDAVProvider()->rootDirectory();
    // An empty cache root stays.
    manager->cleanupCache();
    EXPECT_TRUE(QFileInfo(root).isDir());

    LocalStoreProbe store(*paths);
    cacheSized(QStringLiteral("/Kept.qvrx"), 10, 100);
    // Copies without a record: a map whose record was never written, and one that cannot be read.
    writeLocal(QStringLiteral("/B/Unrecorded map.qvrx"), mapContainer(QStringLiteral("Never recorded")));
    writeLocal(QStringLiteral("/A/Unrecorded.qvrx"), "who?");
    // A record whose copy is gone, and records below an empty folder.
    nextcloud->fileInfo()->update(QStringLiteral("/Missing.qvrx"), QStringLiteral("AB"), QStringLiteral("\"e\""));
    const QString emptyFolder = nextcloud->webDAVProvider()->cacheFilePathForFileId(QStringLiteral("/E"), true);
    ASSERT_TRUE(QDir().mkpath(emptyFolder));
    nextcloud->fileInfo()->update(QStringLiteral("/E/x.qvrx"), QStringLiteral("AB"), QStringLiteral("\"e\""));
    // Hidden entries: at the root and alone in a folder.
    const QString hidden = QDir(root).filePath(QStringLiteral(".hidden"));
    const QString hiddenFolder = nextcloud->webDAVProvider()->cacheFilePathForFileId(QStringLiteral("/H"), true);
    ASSERT_TRUE(QDir().mkpath(hiddenFolder));
    const QString hiddenInFolder = QDir(hiddenFolder).filePath(QStringLiteral(".keep"));
    for (const QString &file : {hidden, hiddenInFolder}) {
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(QByteArray(5000, 'h'));
    }

    manager->cleanupCache();
    EXPECT_TRUE(cached(QStringLiteral("/Kept.qvrx")));
    EXPECT_EQ(manager->recentFileSize(), 10u); // hidden files are not counted
    // The map went to the local store before its copy; the unreadable copy cannot be kept, so it stays.
    EXPECT_FALSE(cached(QStringLiteral("/B/Unrecorded map.qvrx")));
    EXPECT_EQ(store.mapCount(), 1);
    EXPECT_TRUE(store.holds(QStringLiteral("Never recorded")));
    EXPECT_TRUE(cached(QStringLiteral("/A/Unrecorded.qvrx")));
    EXPECT_FALSE(nextcloud->fileInfo()->get(QStringLiteral("/Missing.qvrx")));
    EXPECT_FALSE(QFileInfo::exists(emptyFolder));
    EXPECT_FALSE(nextcloud->fileInfo()->get(QStringLiteral("/E/x.qvrx")));
    EXPECT_TRUE(QFileInfo::exists(hidden));
    EXPECT_TRUE(QFileInfo::exists(hiddenInFolder));
    EXPECT_EQ(nextcloud->fileInfo()->count(), 1);
    // The folder emptied by this pass goes with the next one; the one holding the copy that stays
    // stays with it, and its map is not kept twice.
    const auto folderExists = [&](const char *id) {
        return QFileInfo::exists(
            nextcloud->webDAVProvider()->cacheFilePathForFileId(QString::fromLatin1(id), true));
    };
    EXPECT_TRUE(folderExists("/B"));
    manager->cleanupCache();
    EXPECT_FALSE(folderExists("/B"));
    EXPECT_TRUE(folderExists("/A"));
    EXPECT_TRUE(cached(QStringLiteral("/A/Unrecorded.qvrx")));
    EXPECT_EQ(store.mapCount(), 1);
}

TEST_F(WebDavCacheManagerPass, NamesThatDifferOnlyInLetterCaseKeepCopiesOfTheirOwn) {
    // The server tells these apart, so the cache must too: each keeps its
    // own bytes and record through a pass, none is taken for a stray.
    manager->setVolumeSizeOverride(1'500'000'000);
    LocalStoreProbe store(*paths);
    const QStringList names = {QStringLiteral("/Plan.qvrx"), QStringLiteral("/Plan.QVRX"),
                               QStringLiteral("/Plan.Qvrx"), QStringLiteral("/plan.qvrx"),
                               QStringLiteral("/Notes/Scan.PDF"), QStringLiteral("/Notes/Scan.pdf")};
    for (const QString &name : names)
        cacheFile(name, name.toUtf8(), QStringLiteral("\"e\""));
    manager->cleanupCache();
    for (const QString &name : names) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_EQ(readLocal(name), name.toUtf8());
        ASSERT_TRUE(nextcloud->fileInfo()->get(name));
        EXPECT_EQ(manager->fileIdForCacheFilePath(cachePath(name)), name);
    }
    EXPECT_EQ(store.mapCount(), 0);
}

TEST_F(WebDavCacheManagerPass, CachePathsBackToDavPaths) {
    const QString root = nextcloud->webDAVProvider()->rootDirectory();
    EXPECT_EQ(manager->fileIdForCacheFilePath(QString()), QStringLiteral("/"));
    EXPECT_EQ(manager->fileIdForCacheFilePath(root), QStringLiteral("/"));
    EXPECT_EQ(manager->fileIdForCacheFilePath(QStringLiteral("/elsewhere/x")), QStringLiteral("/elsewhere/x"));
    const QString accented = QStringLiteral("/Caf\u00e9/Plan.qvrx");
    EXPECT_EQ(manager->fileIdForCacheFilePath(cachePath(accented)).normalized(QString::NormalizationForm_C),
              accented);
}

} // namespace quorvix::test
