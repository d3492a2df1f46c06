// The Dropbox cache manager: its budget, and one sweep over a small cache
// with every kind of file it meets.
#include "dropbox_fixture.h"

#include "clouds/dropbox/dropbox_cache_manager.h"

namespace quorvix::test {

class DropboxCacheManagerTest : public DropboxFixture {
protected:
    // A cached copy of `size` bytes whose date is `date`, recorded as transferred at that date.
    void cachedAt(const QString &path, int size, const QDateTime &date, const QString &rev) {
        writeLocal(path, QByteArray(size, 'x'));
        QFile file(cachePath(path));
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(date, QFileDevice::FileModificationTime));
        file.close();
        service->fileInfo()->update(path, dropboxFileTimestamp(cachePath(path)), rev);
    }
};

TEST_F(DropboxCacheManagerTest, BudgetIsAFifteenthOfTheVolumeAtMost96MiB) {
    struct Case {
        qint64 volume;
        qint64 budget;
    } cases[] = {
        {1000000000LL, 1000000000LL / 15}, // 1 GB
        {2000000000000LL, 100663296},      // 2 TB
        {15LL * 100663296, 100663296},     // exactly at the cap
        {-1, 100663296},                   // size unknown
        {14, 0},                           // under 15 bytes
    };
    for (const Case &c : cases)
        EXPECT_EQ(DropboxCacheManager::budgetForVolumeSize(c.volume), c.budget) << c.volume;
}

TEST_F(DropboxCacheManagerTest, SweepEvictsOldestCandidatesOnlyAndCleansStrays) {
    makeService();
    const QDateTime base = QDateTime::currentDateTimeUtc().addDays(-30);
    const QString rev = QStringLiteral("0123456789abc");
    // Four copies that must stay, each older than every candidate.
    cachedAt(QStringLiteral("/keep/open.qvrx"), 100, base, rev);
    cachedAt(QStringLiteral("/keep/new.qvrx"), 100, base, DropboxFileInfoItem::makeNewFileRev());
    cachedAt(QStringLiteral("/keep/offline.qvrx"), 100, base, rev);
    service->fileInfo()->setOfflineAvailable(QStringLiteral("/keep/offline.qvrx"), true);
    cachedAt(QStringLiteral("/keep/changed.qvrx"), 100, base, rev);
    editLocal(QStringLiteral("/keep/changed.qvrx"), QByteArray(100, 'y'));
    TestEditor editor(service->dropboxProvider(), QStringLiteral("/Keep/OPEN.qvrx"));
    // Candidates: the oldest first, equal dates in the order of their paths.
    cachedAt(QStringLiteral("/c/zz.bin"), 100, base.addDays(1), rev);
    cachedAt(QStringLiteral("/c/bb.bin"), 100, base.addDays(2), rev);
    cachedAt(QStringLiteral("/c/aa.bin"), 100, base.addDays(2), rev);
    cachedAt(QStringLiteral("/c/newest.bin"), 100, base.addDays(3), rev);
    // Strays: a file without record, a record without file, an empty folder.
    writeLocal(QStringLiteral("/stray.bin"), "s");
    service->fileInfo()->update(QStringLiteral("/missing.qvrx"), Timestamp(), rev);
    const QString root = cachePath(QStringLiteral("/"));
    ASSERT_TRUE(QDir().mkpath(cachePath(QStringLiteral("/Empty"))));
    // Links out of the cache are neither followed nor deleted.
    QTemporaryDir outside;
    const QString outsideFile = outside.filePath(QStringLiteral("precious.bin"));
    {
        QFile file(outsideFile);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(5000, 'p'));
    }
    ASSERT_TRUE(QFile::link(outsideFile, root + QStringLiteral("c/link.bin")));
    ASSERT_TRUE(QFile::link(outside.path(), root + QStringLiteral("linked-folder")));

    // Budget 650 bytes for 800 bytes of copies: 150 bytes must go, two candidates.
    DropboxCacheManager *manager = service->cacheManager();
    manager->setVolumeSize([](const QString &) { return qint64(650 * 15); });
    service->fileInfo()->flush();
    const int saves = service->fileInfo()->saveCount();
    manager->cleanupCache();
    service->fileInfo()->flush();

    EXPECT_EQ(manager->lastBudget(), 650);
    EXPECT_EQ(manager->modifiedFileSize(), 400);
    EXPECT_EQ(manager->recentFileSize(), 400);
    EXPECT_EQ(service->fileInfo()->saveCount(), saves + 1) << "one write for the sweep";
    for (const QString &kept : {QStringLiteral("/keep/open.qvrx"), QStringLiteral("/keep/new.qvrx"),
                                QStringLiteral("/keep/offline.qvrx"), QStringLiteral("/keep/changed.qvrx"),
                                QStringLiteral("/c/bb.bin"), QStringLiteral("/c/newest.bin")}) {
        EXPECT_TRUE(QFileInfo::exists(cachePath(kept))) << kept.toStdString();
        EXPECT_NE(service->fileInfo()->get(kept), nullptr) << kept.toStdString();
    }
    for (const QString &evicted : {QStringLiteral("/c/zz.bin"), QStringLiteral("/c/aa.bin")}) {
        EXPECT_FALSE(QFileInfo::exists(cachePath(evicted))) << evicted.toStdString();
        EXPECT_EQ(service->fileInfo()->get(evicted), nullptr) << evicted.toStdString();
    }
    EXPECT_FALSE(QFileInfo::exists(cachePath(QStringLiteral("/stray.bin"))));
    EXPECT_EQ(service->fileInfo()->get(QStringLiteral("/missing.qvrx")), nullptr);
    EXPECT_FALSE(QFileInfo::exists(cachePath(QStringLiteral("/Empty"))));
    EXPECT_TRUE(QFileInfo(root).isDir());
    EXPECT_TRUE(QFileInfo::exists(outsideFile));
    EXPECT_TRUE(QFileInfo(root + QStringLiteral("c/link.bin")).isSymLink());
    EXPECT_EQ(QDir(outside.path()).entryList(QDir::Files).size(), 1);

    // An empty cache: the root stays.
    QDir(root).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(root));
    manager->cleanupCache();
    EXPECT_TRUE(QFileInfo(root).isDir());
    EXPECT_EQ(service->fileInfo()->count(), 0);
}

// The program may stop at any moment while a new map is made: before the map's
// record reached the disk, or just after. Neither way does the next day's
// sweep delete a map that never reached the service.
TEST_F(DropboxCacheManagerTest, ANewMapSurvivesAStopBeforeOrAfterItsRecordIsWritten) {
    LocalStoreProbe store(*paths);
    makeService();
    network.setOnline(false); // no upload starts
    // Stopped after: the record is on the disk as soon as the map is made.
    const QString made = service->dropboxProvider()->createNewFile(
        QStringLiteral("Made.qvrx"), QStringLiteral("/Work"), mapContainer(QStringLiteral("Made here")));
    ASSERT_FALSE(made.isEmpty());
    {
        const DropboxFileInfoCache onDisk(service->fileInfo()->fileName());
        ASSERT_NE(onDisk.get(made), nullptr);
        EXPECT_TRUE(onDisk.get(made)->isNew());
    }
    // Stopped before: a map in the cache whose record never left memory.
    const QString unrecorded = QStringLiteral("/Work/Unrecorded.qvrx");
    writeLocal(unrecorded, mapContainer(QStringLiteral("Never recorded")));

    // The next run, without anything the stopped one held in memory.
    Dropbox::releaseShared();
    service.reset();
    makeService();
    network.setOnline(false);
    service->cacheManager()->cleanupCache();

    EXPECT_TRUE(QFileInfo::exists(cachePath(made)));
    EXPECT_NE(service->fileInfo()->get(made), nullptr);
    EXPECT_FALSE(QFileInfo::exists(cachePath(unrecorded)));
    EXPECT_EQ(store.mapCount(), 1);
    EXPECT_TRUE(store.holds(QStringLiteral("Never recorded")));
    EXPECT_FALSE(feedback.shown.isEmpty());
}

// A name that begins with a dot makes a hidden copy, in a folder that may
// hold nothing else: the sweep keeps such a copy's record as any other's, so a
// map never uploaded or changed here still goes up, and an unchanged one may
// go. Hidden files no record names (a save's scratch file) stay untouched.
TEST_F(DropboxCacheManagerTest, HiddenNamesAreSweptByTheirRecords) {
    makeService();
    const QDateTime base = QDateTime::currentDateTimeUtc().addDays(-30);
    const QString rev = QStringLiteral("0123456789abc");
    const QString fresh = QStringLiteral("/.Dotted/.New.qvrx"); // alone in its folder
    const QString changed = QStringLiteral("/Work/.Changed.qvrx");
    const QString unchanged = QStringLiteral("/Work/.Unchanged.qvrx");
    cachedAt(fresh, 100, base, DropboxFileInfoItem::makeNewFileRev());
    cachedAt(changed, 100, base, rev);
    editLocal(changed, QByteArray(100, 'y'));
    cachedAt(unchanged, 100, base, rev);
    cachedAt(QStringLiteral("/Work/Plain.qvrx"), 100, base.addDays(1), rev);
    writeLocal(QStringLiteral("/Work/.plain.qvrx.AbC123"), "a save under way");

    // Room for the two that must stay and one more: the oldest candidate goes.
    DropboxCacheManager *manager = service->cacheManager();
    manager->setVolumeSize([](const QString &) { return qint64(300 * 15); });
    manager->cleanupCache();

    for (const QString &kept : {fresh, changed, QStringLiteral("/Work/Plain.qvrx")}) {
        EXPECT_TRUE(QFileInfo::exists(cachePath(kept))) << kept.toStdString();
        EXPECT_NE(service->fileInfo()->get(kept), nullptr) << kept.toStdString();
    }
    EXPECT_TRUE(service->fileInfo()->get(fresh)->isNew());
    EXPECT_FALSE(QFileInfo::exists(cachePath(unchanged)));
    EXPECT_EQ(service->fileInfo()->get(unchanged), nullptr);
    EXPECT_TRUE(QFileInfo::exists(cachePath(QStringLiteral("/Work/.plain.qvrx.AbC123"))));
    EXPECT_EQ(manager->modifiedFileSize(), 200);
    const QStringList queued = service->collectFileIdsForTerminationSync();
    EXPECT_TRUE(queued.contains(fresh, Qt::CaseInsensitive)) << queued.join(u',').toStdString();
    EXPECT_TRUE(queued.contains(changed, Qt::CaseInsensitive)) << queued.join(u',').toStdString();
}

} // namespace quorvix::test
