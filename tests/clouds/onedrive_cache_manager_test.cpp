// The OneDrive path resolver (the Graph's path address, then the caches) and
// the cache manager (budget, eviction order, kept kinds, strays, folders cut
// off from the root).
#include "onedrive_fixture.h"

#include <QFileInfo>
#include <QRandomGenerator>

#include "clouds/onedrive/onedrive_cache_manager.h"
#include "clouds/onedrive/onedrive_file_synchronizer.h"
#include "clouds/onedrive/onedrive_path_resolver_task.h"

namespace quorvix::test {

namespace {

// Records what the resolver hands back. The ids pile up in a list, so a growing count shows that a
// new answer has arrived even when its id is empty; the other fields hold just the latest answer.
class ResolvedPaths : public OneDrivePathResolverDelegate {
public:
    void pathResolved(OneDrivePathResolverTask *, const QString &, const QString &oneDriveId, int tag,
                      const QVariant &info, const QString &editorId) override {
        ids << oneDriveId;
        lastTag = tag;
        lastInfo = info;
        lastEditorId = editorId;
    }
    QStringList ids;
    // Starts at a value no test passes as its tag, so a check for 7 can succeed only after a
    // callback.
    int lastTag = -1;
    QVariant lastInfo;
    QString lastEditorId;
};

} // namespace

class OneDrivePathResolver : public OneDriveFixture {
protected:
    // Runs one resolver task to its callback and returns the id it reported. A failed resolution
    // must also call back, with an empty id: if no callback comes within 10 seconds the
    // expectation fails, and value() then returns an empty string rather than reading past the end
    // of the list.
    QString resolve(const QString &path) {
        const qsizetype before = resolved.ids.size();
        auto task = std::make_shared<OneDrivePathResolverTask>(
            service.get(), &resolved, path, 7, QVariant(QStringLiteral("info")), QStringLiteral("E1"));
        task->execute();
        EXPECT_TRUE(QTest::qWaitFor([&] { return resolved.ids.size() > before; }, 10000));
        return resolved.ids.value(before);
    }
    // "/A<n>/B<n>/x.qvrx" on the drive and, when `cached`, in both caches.
    QString driveFileUnderTwoFolders(int n, bool cached) {
        const QString nameA = QStringLiteral("A%1").arg(n);
        const QString nameB = QStringLiteral("B%1").arg(n);
        const QString a = fake.addFolder(fake.rootId(), nameA);
        const QString b = fake.addFolder(a, nameB);
        const QString id = fake.putFile(b, QStringLiteral("x.qvrx"), "x");
        if (!cached)
            return id;
        // Each folder record names its parent, A under the root and B under A, which gives the
        // offline lookup a chain to follow from the root down to the file.
        for (const auto &[folder, name, parent] :
             {std::tuple{a, nameA, fake.rootId()}, std::tuple{b, nameB, a}}) {
            auto record = OneDriveMetadata::folder(folder);
            record->setName(name);
            record->setParentIdentifier(parent);
            service->folderCache()->folderUpdated(*record);
        }
        recordDriveVersion(id, "x");
        return id;
    }
    ResolvedPaths resolved;
};

TEST_F(OneDrivePathResolver, ByTheDriveThenByTheCaches) {
    struct Case {
        const char *name;
        bool online;
        bool cached;
        bool driveRefuses; // the drive answers 404
        const char *path;
        bool resolves;
    };
    // The letter case of a path differs from the stored names in some cached cases, so those pass
    // only if the cache lookup ignores case. The last case has both folders and the file cached
    // but leaves out the A level: B1 is not a child of the root, so the path must not resolve.
    const Case cases[] = {
        {"online", true, false, false, "/A%1/B%1/x.qvrx", true},
        {"online 404, cached", true, true, true, "/a%1/b%1/X.QVRX", true},
        {"online 404, not cached", true, false, true, "/A%1/B%1/x.qvrx", false},
        {"offline, cached, any case", false, true, false, "/a%1/B%1/X.qvrx", true},
        {"offline, not cached", false, false, false, "/A%1/B%1/x.qvrx", false},
        {"offline, outer folder missing", false, true, false, "/B%1/x.qvrx", false},
    };
    signedInService();
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh n for each case gives it its own folder names, so records cached by an earlier
        // case cannot answer for a later one.
        const QString id = driveFileUnderTwoFolders(++n, c.cached);
        const QString path = QString::fromLatin1(c.path).arg(n);
        // The queued 404 is keyed by the last part of the path as this case spells it, "X.QVRX" in
        // the cached case, since that is the spelling the request carries.
        if (c.driveRefuses)
            fake.http().enqueue(
                path.section(QLatin1Char('/'), -1),
                FakeGraphServer::graphError(404, QStringLiteral("itemNotFound"), QStringLiteral("No")));
        network.setOnline(c.online);
        // The tag and the editor id are checked for the failing cases too: an unresolved path
        // still reports back to the caller that asked.
        EXPECT_EQ(resolve(path), c.resolves ? id : QString());
        EXPECT_EQ(resolved.lastTag, 7);
        EXPECT_EQ(resolved.lastEditorId, QStringLiteral("E1"));
        network.setOnline(true);
    }
}

TEST_F(OneDrivePathResolver, EncodesEachComponentOfThePath) {
    // The slashes stay as separators while the characters inside a component are escaped: space to
    // %20, # to %23, ? to %3F and % to %25. Left bare, ? or # would end the path part of the
    // address.
    EXPECT_EQ(OneDrivePathResolverTask::graphPathAddress(QStringLiteral("/Plans #1/a?b%c.qvrx")),
              QStringLiteral("root:/Plans%20%231/a%3Fb%25c.qvrx"));
    // A path with a ".." component gets no address at all.
    EXPECT_TRUE(OneDrivePathResolverTask::graphPathAddress(QStringLiteral("/A/../x.qvrx")).isEmpty());
    signedInService();
    const QString folder = fake.addFolder(fake.rootId(), QStringLiteral("Plans #1"));
    const QString id = fake.putFile(folder, QStringLiteral("a?b%c.qvrx"), "x");
    EXPECT_EQ(resolve(QStringLiteral("/Plans #1/a?b%c.qvrx")), id);
}

// Here the service is made but not signed in. The task must still call back, with an empty id, or
// resolve() would run into its timeout.
TEST_F(OneDrivePathResolver, NothingBeforeTheServiceIsInitialised) {
    makeService();
    EXPECT_EQ(resolve(QStringLiteral("/A/x.qvrx")), QString());
}

// ---- the cache manager ----

class OneDriveCacheManagerTest : public OneDriveFixture {
protected:
    // A drive file cached here with its access date.
    QString cachedFile(const QString &name, qint64 size, const QDateTime &access) {
        const QString id = cacheDriveFile(name, QByteArray(int(size), 'c'));
        QFile file(cachePath(id));
        // setFileTime needs an open file, and ReadWrite opens it without truncating, so the size
        // given to cachedFile still counts towards the budget.
        EXPECT_TRUE(file.open(QIODevice::ReadWrite));
        EXPECT_TRUE(file.setFileTime(access, QFileDevice::FileModificationTime));
        return id;
    }
    // Gives the service's cache manager a made-up volume size, so the budget does not depend on
    // the disk the test runs on. The size is captured by value because the manager keeps the
    // function after this call returns.
    OneDriveCacheManager &manager(qint64 volumeSize) {
        OneDriveCacheManager *manager = service->cacheManager();
        if (!manager) {
            service->cleanupCache(); // makes it
            manager = service->cacheManager();
        }
        manager->setVolumeSize([volumeSize](const QString &) { return volumeSize; });
        return *manager;
    }
};

TEST_F(OneDriveCacheManagerTest, BudgetOfAVolume) {
    // The budget is a fifteenth of the volume, rounded down and capped at 100663296 bytes (96
    // MiB). 1500000000 / 15 = 100000000 stays below the cap, 3000000000 / 15 = 200000000 is cut to
    // it, and a size of -1 gets the cap as well. 14 and 15 bytes show the rounding: 0 and 1.
    const std::pair<qint64, quint64> cases[] = {
        {1500000000, 100000000}, {3000000000, 100663296}, {-1, 100663296}, {14, 0}, {15, 1}};
    for (const auto &[volume, budget] : cases)
        EXPECT_EQ(OneDriveCacheManager::budgetForVolumeSize(volume), budget) << volume;
}

TEST_F(OneDriveCacheManagerTest, EvictsTheOldestCandidatesAndKeepsWhatCannotBeFetchedAgain) {
    signedInService();
    const QDateTime old(QDate(2026, 1, 1), QTime(8, 0), Qt::UTC);
    const QDateTime tie(QDate(2026, 2, 1), QTime(8, 0), Qt::UTC);
    const QString oldest = cachedFile(QStringLiteral("Oldest.qvrx"), 100, old);
    const QString tieA = cachedFile(QStringLiteral("TieA.qvrx"), 100, tie);
    const QString tieB = cachedFile(QStringLiteral("TieB.qvrx"), 100, tie);
    // Open and offline files get the same date as the oldest candidate, so it is their state and
    // not their age that has to keep them.
    const QString open = cachedFile(QStringLiteral("Open.qvrx"), 100, old);
    const QString offline = cachedFile(QStringLiteral("Offline.qvrx"), 100, old);
    const QString changed = cachedFile(QStringLiteral("Changed.qvrx"), 100, old);
    const QString fresh = newLocalFile(QStringLiteral("New.qvrx"), QByteArray(100, 'n'));
    fileInfo()->setOfflineAvailable(offline, true);
    // The new content has the same length as the old, so the byte totals below still hold.
    writeLocal(changed, QByteArray(100, 'x')); // an edit not yet uploaded
    // The open map's id in another letter case.
    TestEditor editor(provider(), open.toLower());
    ASSERT_NE(editor.currentStorage(), nullptr);
    // Equal dates are settled by the lower-cased id, smaller first. The ids come from the fixture,
    // so the expected order is worked out here instead of being assumed from the names.
    const QString tieFirst = tieA.toLower() < tieB.toLower() ? tieA : tieB;
    const QString tieSecond = tieFirst == tieA ? tieB : tieA;

    // 700 bytes in all (400 of them kept); a budget of 550 evicts 150 or more: the oldest, then one of the
    // tie.
    OneDriveCacheManager &cache = manager(550 * 15);
    cache.cleanupCache();
    // Both sums describe the files as found before eviction: 300 + 400 = 700, with the evicted
    // files still counted in the second.
    EXPECT_EQ(cache.modifiedFileSize(), 300u) << "open, offline and changed";
    EXPECT_EQ(cache.recentFileSize(), 400u) << "three candidates and the new map";
    // Removing the oldest leaves 600 bytes, still over 550, so the first of the tie goes too. That
    // leaves 500, and eviction stops before the second of the tie.
    for (const QString &id : {oldest, tieFirst}) {
        EXPECT_EQ(fileInfo()->get(id), nullptr) << qPrintable(id);
    }
    for (const QString &id : {tieSecond, open, offline, changed, fresh}) {
        EXPECT_NE(fileInfo()->get(id), nullptr) << qPrintable(id);
        EXPECT_TRUE(QFileInfo::exists(cachePath(id))) << qPrintable(id);
    }
}

TEST_F(OneDriveCacheManagerTest, RemovesStraysAndFoldersCutOffFromTheRoot) {
    // Watches the local store, where rescued maps are expected to turn up.
    LocalStoreProbe store(*paths);
    signedInService();
    const QString kept = cacheDriveFile(QStringLiteral("Kept.qvrx"), "kept");
    const QString noFile = cacheDriveFile(QStringLiteral("NoFile.qvrx"), "gone");
    QFile::remove(cachePath(noFile));
    // A copy in "new" whose record is gone (uploaded meanwhile, or the index lost) may be the only
    // copy of its map: it goes to the local store before the copy goes.
    const QString uploaded =
        newLocalFile(QStringLiteral("Uploaded.qvrx"), mapContainer(QStringLiteral("Made here")));
    // Taken while the record still exists, so the check after the clean-up does not rest on
    // looking up an id without one.
    const QString uploadedCopy = cachePath(uploaded);
    fileInfo()->remove(uploaded);
    writeLocal(kept, "kept");
    const QString root = provider()->rootDirectory();
    // Beside the copies: a map whose record was never written, one that cannot be read, a hidden file.
    const QString unrecordedMap = QDir(root).filePath(QStringLiteral("UNRECORDED!7.qvrx"));
    // Both files are left empty, so neither holds a map; they differ in that one is hidden, and
    // only that one is expected to be removed.
    for (const QString &stray : {QStringLiteral("stray.qvrx"), QStringLiteral(".hidden")}) {
        QFile file(QDir(root).filePath(stray));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    {
        // The inner scope closes the file, which flushes the map to disk before the clean-up reads
        // it.
        QFile file(unrecordedMap);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(mapContainer(QStringLiteral("Never recorded")));
    }
    QDir(root).mkpath(QStringLiteral("other"));
    QFile(QDir(root).filePath(QStringLiteral("other/inside"))).open(QIODevice::WriteOnly);
    OneDriveFolderCache *folders = service->folderCache();
    // ORPHAN!2 has a parent with a record, but that parent hangs from a missing folder. A check of
    // the direct parent alone would keep ORPHAN!2, so the whole chain up to the root has to count.
    for (const auto &[id, parent] : {std::pair{QStringLiteral("ORPHAN!1"), QStringLiteral("MISSING!1")},
                                     std::pair{QStringLiteral("ORPHAN!2"), QStringLiteral("ORPHAN!1")},
                                     std::pair{QStringLiteral("HOME!1"), folders->rootFolderId()}}) {
        auto record = OneDriveMetadata::folder(id);
        record->setName(id);
        record->setParentIdentifier(parent);
        folders->folderUpdated(*record);
    }

    // A volume of 2^40 bytes puts the budget at its cap, far above these few small files, so
    // whatever disappears does so for a reason other than size.
    manager(qint64(1) << 40).cleanupCache();
    EXPECT_TRUE(QFileInfo::exists(cachePath(kept)));
    EXPECT_EQ(fileInfo()->get(noFile), nullptr) << "a record without its file goes";
    EXPECT_FALSE(QFileInfo::exists(uploadedCopy));
    EXPECT_FALSE(QFileInfo::exists(unrecordedMap));
    // Two maps are rescued, the one whose record was removed and the one never recorded; the
    // unreadable stray adds none.
    EXPECT_EQ(store.mapCount(), 2);
    EXPECT_TRUE(store.holds(QStringLiteral("Made here")));
    EXPECT_TRUE(store.holds(QStringLiteral("Never recorded")));
    // No record and no map in it that could be kept: it stays.
    EXPECT_TRUE(QFileInfo::exists(QDir(root).filePath(QStringLiteral("stray.qvrx"))));
    EXPECT_FALSE(QFileInfo::exists(QDir(root).filePath(QStringLiteral(".hidden"))));
    // Files in a subdirectory of the cache are left alone.
    EXPECT_TRUE(QFileInfo::exists(QDir(root).filePath(QStringLiteral("other/inside"))));
    EXPECT_EQ(folders->get(QStringLiteral("ORPHAN!1")), nullptr);
    EXPECT_EQ(folders->get(QStringLiteral("ORPHAN!2")), nullptr);
    EXPECT_NE(folders->get(QStringLiteral("HOME!1")), nullptr);
}

// A large map goes up from a copy taken as its upload starts. A cache clean-up
// while it goes up (or after a run killed meanwhile) finds no map there that
// is no record's: nothing goes to the local store and the upload ends whole.
TEST_F(OneDriveCacheManagerTest, AnUploadsCopyIsNoStrayMapOfTheCache) {
    LocalStoreProbe store(*paths);
    signedInService();
    for (const bool existing : {false, true}) {
        SCOPED_TRACE(existing ? "existing" : "new");
        // A map file above the one-request limit however it is packed: a topic of random letters.
        QString letters(int(2 * OneDriveFileSynchronizer::SimpleUploadLimit), QLatin1Char('a'));
        QRandomGenerator random(7);
        for (QChar &c : letters)
            c = QLatin1Char(char('a' + random.bounded(26)));
        const QByteArray data = mapContainer(letters);
        ASSERT_GT(data.size(), OneDriveFileSynchronizer::SimpleUploadLimit);
        QString id;
        // An existing file is first cached with its drive version and then edited locally, so its
        // upload replaces an item; a new one has no drive item yet.
        if (existing) {
            id = cacheDriveFile(QStringLiteral("Big.qvrx"), "version 1");
            writeLocal(id, data);
        } else {
            id = newLocalFile(QStringLiteral("Big.qvrx"), data);
        }
        bool swept = false;
        fake.http().setScript([&](const FakeHttpRequest &request) -> std::optional<FakeHttpResponse> {
            // Cleans up once, at the first PUT to the upload session, when the upload's copy is
            // already in use. Returning nullopt leaves the request to the fake server's normal
            // answer, so the upload itself goes on undisturbed.
            if (!swept && request.method == "PUT" && request.path.startsWith(QLatin1String("/upload/session/"))) {
                swept = true;
                manager(qint64(1) << 40).cleanupCache();
            }
            return std::nullopt;
        });
        const SyncReport report = sync(id, CloudSyncMode::Sync);
        // The script refers to locals of this loop pass, so it has to be cleared before they go
        // out of scope.
        fake.http().setScript({});
        // Without this check, the empty local store below would prove nothing if the clean-up had
        // never run.
        EXPECT_TRUE(swept);
        EXPECT_TRUE(report.error.isNull()) << report.error.toStdString();
        EXPECT_EQ(store.mapCount(), 0);
        // A new map is looked up on the drive by name, because the id it had locally is not the
        // one the drive gives it.
        const QString uploaded = existing ? id : fake.findChild(fake.rootId(), QStringLiteral("Big.qvrx"));
        EXPECT_EQ(fake.item(uploaded).data, data);
        // Frees the name Big.qvrx in the root for the next pass, which uses it again.
        fake.deleteItem(uploaded);
    }
}

} // namespace quorvix::test
