// The Google Drive cache manager on a cache folder of its own: strays on
// both sides, eviction of the least recently used copies within the budget
// (never open, new, offline or locally changed ones), ties by id, the later
// of file date and last access, disconnected folders, and a folder that
// cannot be listed.
#include "gdrive_fixture.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonObject>

#include "clouds/gdrive/gdrive_cache_manager.h"
#include "store/editor_interface.h"
#include "store/editor_interfaces.h"

namespace quorvix::test {

class GDriveCacheManagerTest : public GDriveFixture {
protected:
    void SetUp() override {
        GDriveFixture::SetUp();
        makeService();
        manager = service->cacheManager();
        // The function reads the member at the time it is called, so a test changes the budget by
        // assignment between two runs.
        manager->setBudgetFunction([this] { return budget; });
    }
    // A copy of `size` bytes recorded as downloaded, its file dated `day`
    // days after a fixed date; `changed` makes the copy differ from the record.
    QString cached(const QString &id, int day, qint64 size = 100, bool changed = false) {
        // The day picks the fill byte: day 1 gives "b", day 5 gives "f". Copies of the same day
        // and size are identical, so only their ids tell them apart.
        const QByteArray data(size, char('a' + day % 26));
        GDriveMetadata metadata(id, QStringLiteral("qvrx"));
        metadata.setName(id + QStringLiteral(".qvrx"));
        metadata.setParentIdentifier(QStringLiteral("root"));
        // For a changed copy the checksum is taken over the data plus one more byte, so the MD5 of
        // the file on disk cannot match the record.
        const QByteArray recorded = changed ? data + "x" : data;
        metadata.setMd5Checksum(
            QString::fromLatin1(QCryptographicHash::hash(recorded, QCryptographicHash::Md5).toHex()));
        EXPECT_TRUE(service->fileInfo()->update(metadata));
        writeLocal(id, data);
        // Has to follow writeLocal, because writing the file sets its modification time to the
        // present.
        setFileDay(id, day);
        return id;
    }
    void setFileDay(const QString &id, int day) {
        QFile file(cachePath(id));
        // ReadWrite keeps the contents. Opening with WriteOnly would empty the file, and its size
        // would no longer count towards the budget.
        EXPECT_TRUE(file.open(QIODevice::ReadWrite));
        EXPECT_TRUE(file.setFileTime(dayDate(day), QFileDevice::FileModificationTime));
    }
    // Day 0 is noon UTC on a fixed date, so the order of the files does not depend on when or
    // where the test runs.
    static QDateTime dayDate(int day) { return QDateTime(QDate(2026, 1, 1), QTime(12, 0), Qt::UTC).addDays(day); }
    QString strayPath(const QString &name) const {
        return QDir(service->gdriveProvider()->rootDirectory()).filePath(name);
    }
    // Asks for both sides, so a file without its record, or a record without its file, does not
    // count as a copy.
    bool hasCopy(const QString &id) const {
        return service->fileInfo()->get(id) && QFile::exists(cachePath(id));
    }

    GDriveCacheManager *manager = nullptr;
    // Starts at the maximum, far above the few small files used here, so a test that leaves it
    // alone sees no eviction for lack of space.
    qint64 budget = GDriveCacheManager::MaximumCacheSize;
};

namespace {

// An editor that shows one map.
class GDriveCacheManagerEditor : public EditorInterface {
public:
    // Registering makes the storage count as open for code that goes through the registered
    // editors.
    explicit GDriveCacheManagerEditor(MindMapStoragePtr storage) : m_storage(std::move(storage)) {
        EditorInterfaces::registerEditor(this);
    }
    // Unregisters before disposing, so that no registered editor ever shows a disposed storage.
    ~GDriveCacheManagerEditor() override {
        EditorInterfaces::unregisterEditor(this);
        m_storage->dispose();
    }
    QString editorId() const override { return QStringLiteral("CacheEditor"); }
    MindMapStorage *currentStorage() const override { return m_storage.get(); }
    void openStorage(MindMapProvider *, const QString &, const QVariant &) override {}
    void asyncOpenMindMap(const QString &, const QString &, const QVariant &) override {}
    // Reports no unsaved changes, so a map that is kept is kept because it is shown, not because
    // it was edited.
    bool isEditorModified() const override { return false; }
    bool isAssistantEditor() const override { return false; }
    void commitModelessEditors() override {}
    bool commitEditor() override { return true; }
    void mindMapDeleted(MindMapProvider *, const QString &) override {}
    void mindMapRenamed(MindMapProvider *, const QString &, const QString &) override {}
    void removeProviderEntries(MindMapProvider *) override {}

private:
    MindMapStoragePtr m_storage;
};

} // namespace

// 96 MiB is 100663296 bytes, and it also applies when the volume size is unknown. 14 / 15 rounds
// down to 0, and 15000 / 15 is 1000. A volume of 2^40 bytes would give some 73 billion, so the
// limit takes over.
TEST_F(GDriveCacheManagerTest, BudgetIsAFifteenthOfTheVolumeAtMost96MiB) {
    EXPECT_EQ(GDriveCacheManager::budgetForVolumeSize(std::nullopt), 100663296);
    EXPECT_EQ(GDriveCacheManager::budgetForVolumeSize(14), 0);
    EXPECT_EQ(GDriveCacheManager::budgetForVolumeSize(15 * 1000), 1000);
    EXPECT_EQ(GDriveCacheManager::budgetForVolumeSize(qint64(1) << 40), 100663296);
}

TEST_F(GDriveCacheManagerTest, StraysGoOnBothSides) {
    LocalStoreProbe store(*paths);
    const QString kept = cached(QStringLiteral("1Kept"), 1);
    const QString lost = cached(QStringLiteral("1Lost"), 1);
    // The record stays behind without its file, which is the opposite stray to a file without a
    // record.
    QFile::remove(cachePath(lost));
    // Builds a cache file name from the hexadecimal bytes of the id: "1A" with "qvrx" becomes
    // "3141.qvrx".
    const auto hexName = [](const QString &id, const char *extension) {
        return QString::fromLatin1(id.toLatin1().toHex()) + QLatin1Char('.') + QLatin1String(extension);
    };
    const QStringList strays = {
        hexName(QStringLiteral("1NoRecord"), "pdf"), // no record, and no map to keep
        hexName(kept, "pdf"),                        // not the record's copy
    };
    // Maps that no record describes but that cannot be read: they cannot be kept, so they stay.
    const QStringList unreadableMaps = {
        QStringLiteral("zz41.qvrx"), // not hexadecimal
        QStringLiteral("ff41.qvrx"), // not ASCII
        hexName(QStringLiteral("1NoRecord"), "qvrx"),
    };
    // The text "stray" is not a map container, so the files with the map extension cannot be read
    // as maps.
    for (const QString &name : strays + unreadableMaps) {
        QFile file(strayPath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("stray");
    }
    // A map whose record was never written goes to the local store before its copy goes.
    const QString unrecorded = hexName(QStringLiteral("1Unrecorded"), "qvrx");
    {
        // The inner scope closes the file, so its contents are on disk before the cleanup reads
        // them.
        QFile file(strayPath(unrecorded));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(mapContainer(QStringLiteral("Never recorded")));
    }
    ASSERT_TRUE(QDir().mkpath(strayPath(QStringLiteral("working-folder"))));

    manager->cleanupCache();
    for (const QString &name : strays)
        EXPECT_FALSE(QFile::exists(strayPath(name))) << name.toStdString();
    for (const QString &name : unreadableMaps)
        EXPECT_TRUE(QFile::exists(strayPath(name))) << name.toStdString();
    EXPECT_FALSE(QFile::exists(strayPath(unrecorded)));
    // Exactly one map: the unreadable ones must not have been stored as empty or broken maps.
    EXPECT_EQ(store.mapCount(), 1);
    EXPECT_TRUE(store.holds(QStringLiteral("Never recorded")));
    EXPECT_TRUE(hasCopy(kept));
    EXPECT_FALSE(service->fileInfo()->get(lost));
    EXPECT_TRUE(QFileInfo(strayPath(QStringLiteral("working-folder"))).isDir());
    EXPECT_TRUE(manager->recentFiles().isEmpty()) << "a run leaves nothing behind";
}

// Each pass holds seven copies of 100 bytes, and the kept kinds count towards the total. 700 fits
// into 800. For 650 one copy goes and leaves 600, for 550 two go and leave 500. With a budget of 0
// the three candidates go and the remaining 400 bytes stay over budget.
TEST_F(GDriveCacheManagerTest, EvictsOldestCandidatesUntilWithinBudgetAndNeverTheKeptKinds) {
    struct Case {
        qint64 budget;
        QStringList evicted;
    };
    const Case cases[] = {
        {800, {}},
        {650, {QStringLiteral("1A")}},
        {550, {QStringLiteral("1A"), QStringLiteral("1B")}},
        {0, {QStringLiteral("1A"), QStringLiteral("1B"), QStringLiteral("1C")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.budget);
        // Drops the records of the previous pass. Files it left are written anew below, because
        // every pass uses the same ids.
        service->fileInfo()->clear();
        // Candidates, oldest first (all 100 bytes), given in another order.
        cached(QStringLiteral("1C"), 3);
        cached(QStringLiteral("1A"), 1);
        cached(QStringLiteral("1B"), 2);
        // Kept kinds, older than every candidate: open, new, offline, changed locally.
        const QString open = cached(QStringLiteral("1Open"), 0);
        const QString fresh = cached(QStringLiteral("1New"), 0);
        // The empty checksum is what makes this record count as new.
        service->fileInfo()->get(fresh)->setMd5Checksum(QString());
        const QString offline = cached(QStringLiteral("1Offline"), 0);
        service->fileInfo()->setOfflineAvailable(offline, true);
        const QString changed = cached(QStringLiteral("1Changed"), 0, 100, true);
        // Lives until the end of the pass, so the map counts as open during the cleanup and the
        // next pass starts without an editor.
        GDriveCacheManagerEditor editor(service->gdriveProvider()->createTempStorage(open));

        budget = c.budget;
        manager->cleanupCache();
        for (const QString &id : {QStringLiteral("1A"), QStringLiteral("1B"), QStringLiteral("1C")})
            EXPECT_EQ(hasCopy(id), !c.evicted.contains(id)) << id.toStdString();
        // These are dated day 0, so an eviction that went by age alone would take them first.
        for (const QString &id : {open, fresh, offline, changed})
            EXPECT_TRUE(hasCopy(id)) << id.toStdString();
    }
}

TEST_F(GDriveCacheManagerTest, EqualDatesGoByIdAndALaterLastAccessCounts) {
    // Added before "1Ta", so neither the order of adding nor its reverse by date explains the
    // result: with equal dates the smaller id goes first.
    cached(QStringLiteral("1Tb"), 5);
    cached(QStringLiteral("1Ta"), 5);
    // The oldest file, but opened lately.
    const QString used = cached(QStringLiteral("1Used"), 0);
    // The file dates from day 0 but was used on day 9. The later date counts, which makes it the
    // newest of the three and not the oldest.
    service->fileInfo()->get(used)->setLastAccessed(Timestamp::fromDateTime(dayDate(9)));
    budget = 250; // 300 bytes: one file must go
    manager->cleanupCache();
    EXPECT_FALSE(hasCopy(QStringLiteral("1Ta")));
    EXPECT_TRUE(hasCopy(QStringLiteral("1Tb")));
    EXPECT_TRUE(hasCopy(used));

    // Of the two left, "1Tb" counts as day 5 and "1Used" as day 9. Removing the first leaves 100
    // bytes, which fits.
    budget = 150; // 200 bytes left: the next in order goes, not the one used lately
    manager->cleanupCache();
    EXPECT_FALSE(hasCopy(QStringLiteral("1Tb")));
    EXPECT_TRUE(hasCopy(used));
}

TEST_F(GDriveCacheManagerTest, AFolderThatCannotBeListedLosesNoRecord) {
    const QString plan = cached(QStringLiteral("1Plan"), 1);
    const QString root = QDir::cleanPath(service->gdriveProvider()->rootDirectory());
    // Moving the folder away makes it impossible to list while its files stay intact for the last
    // check.
    ASSERT_TRUE(QDir().rename(root, root + QStringLiteral(".away")));
    // With no budget at all the copy would be due for eviction, so a run that goes on after the
    // failed listing would show.
    budget = 0;
    manager->cleanupCache();
    // Only the record can be checked here, since the file is still in the renamed folder.
    EXPECT_TRUE(service->fileInfo()->get(plan));
    ASSERT_TRUE(QDir().rename(root + QStringLiteral(".away"), root));
    EXPECT_TRUE(hasCopy(plan));
}

TEST_F(GDriveCacheManagerTest, DisconnectedFoldersLeaveTheFolderCache) {
    GDriveFolderCache *folders = service->folderCache();
    // Feeds the cache through the form Drive uses for a file, with the id doubling as name and
    // with a single parent.
    const auto folder = [folders](const char *id, const char *parent) {
        folders->folderUpdated(GDriveMetadata::fromDriveFile(QJsonObject{{"id", id},
                                                                         {"name", id},
                                                                         {"mimeType", GDriveMetadata::FolderMimeType},
                                                                         {"parents", QJsonArray{parent}}}));
    };
    folder("Projects", "root");
    folder("Deep", "Projects");
    folder("Team", "sharedWithMe");
    // A folder that is its own parent, followed by two that are each other's parent. Climbing from
    // any of them never reaches a root, so the search has to notice the loop and stop.
    folder("Self", "Self");
    folder("Ping", "Pong");
    folder("Pong", "Ping");
    folder("Orphan", "1Unknown");
    // Its direct parent is in the cache, but the chain ends at the unknown parent of "Orphan", so
    // looking one level up is not enough.
    folder("BelowOrphan", "Orphan");
    manager->cleanupCache();
    // "root" and "sharedWithMe" were not added by this test, yet they have to be there afterwards,
    // as the chains of the other three end at them.
    for (const char *kept : {"root", "sharedWithMe", "Projects", "Deep", "Team"})
        EXPECT_TRUE(folders->get(QString::fromLatin1(kept))) << kept;
    for (const char *gone : {"Self", "Ping", "Pong", "Orphan", "BelowOrphan"})
        EXPECT_FALSE(folders->get(QString::fromLatin1(gone))) << gone;
}

} // namespace quorvix::test
