// The Dropbox service's own choices and bookkeeping: cache paths and new
// files of the provider, open storages following renames, the periodic and
// quit-time choice of files, the migration of the older layout, sign-out
// against reauthorisation.
#include "dropbox_fixture.h"

#include "clouds/dropbox/dropbox_browsing_cache.h"
#include "clouds/dropbox/dropbox_task.h"
#include "platform/string_table.h"

namespace quorvix::test {

namespace {
// The mixed case matters: the cached copy lives at dropbox-cache/work/plan.qvrx, while the index
// and the service keep this spelling.
QString planPath() {
    return QStringLiteral("/Work/Plan.qvrx");
}
} // namespace

class DropboxSyncProvider : public DropboxFixture {};

// Covers the mapping from a service path to a cache file, then the separate check of service
// paths. The mapping lower-cases and decomposes the path, turns backslashes into slashes and
// refuses a path that climbs above the cache root.
TEST_F(DropboxSyncProvider, CachePathsAreLowerCaseDecomposedAndStayInside) {
    makeService();
    DropboxProvider *provider = service->dropboxProvider();
    const QString root = provider->rootDirectory();
    EXPECT_TRUE(root.endsWith(QLatin1String("dropbox-cache/")));
    const QString accented = QStringLiteral("/Été/Plän.qvrx");
    // Composed "été" has three characters; in form D each "é" becomes "e" plus a combining accent,
    // so five are expected. In "/a/../../x" the first ".." cancels "a" and the second would leave
    // the root, hence the refusal. The last case does the same with backslashes, so separators
    // have to be converted before the climb is judged.
    struct Case {
        QString id;
        QString expect; // null: refused
    } cases[] = {
        {QString(), root},
        {QStringLiteral(""), root},
        {QStringLiteral("/"), root},
        {accented, root + QStringLiteral("été/plän.qvrx").normalized(QString::NormalizationForm_D)},
        {QStringLiteral("\\A\\B.qvrx"), root + QStringLiteral("a/b.qvrx")},
        {QStringLiteral("/../x"), QString()},
        {QStringLiteral("/a/../../x"), QString()},
        {QStringLiteral("/a/\\..\\..\\x"), QString()},
    };
    // The trace puts the id into a failure message, as the cases share one expectation line.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.id.toStdString());
        EXPECT_EQ(provider->cacheFilePathForFileId(c.id), c.expect);
    }
    // Two paths differing in case share one copy.
    EXPECT_EQ(provider->cacheFilePathForFileId(QStringLiteral("/A.qvrx")),
              provider->cacheFilePathForFileId(QStringLiteral("/a.QVRX")));
    // These break the form of a service path in turn: a ".." segment, an empty segment, no leading
    // slash, a "." segment and an embedded NUL character.
    for (const QString bad : {QStringLiteral("/../x"), QStringLiteral("/a//b"), QStringLiteral("a/b"),
                              QStringLiteral("/a/./b"), QStringLiteral("/a") + QChar(0)})
        EXPECT_FALSE(DropboxProvider::isSafeServicePath(bad)) << bad.toStdString();
    // Spaces and capitals are accepted here, since lower-casing belongs to the cache path and not
    // to the service path.
    EXPECT_TRUE(DropboxProvider::isSafeServicePath(QStringLiteral("/A b/C.qvrx")));
}

TEST_F(DropboxSyncProvider, NewMapsGetUniqueNamesAndGoUpFirst) {
    signedInService();
    DropboxProvider *provider = service->dropboxProvider();
    // Two sources of taken names are set up, both in another case than the title. The local copy
    // blocks "Plan.qvrx" and the browsing listing blocks "Plan (1).qvrx", so the first free name
    // is "Plan (2).qvrx". Checking just one source would give a name that collides with the other.
    writeLocal(QStringLiteral("/Work/plan.qvrx"), "there");
    DropboxMetadata listed;
    listed.name = QStringLiteral("PLAN (1).qvrx");
    listed.pathDisplay = QStringLiteral("/Work/PLAN (1).qvrx");
    service->browsingCache()->put(QStringLiteral("/Work"), {listed});
    const QString first =
        provider->createNewMindMapInFolder(QStringLiteral("/Work"), QStringLiteral("Plan"), QByteArray("a"));
    EXPECT_EQ(first, QStringLiteral("/Work/Plan (2).qvrx"));
    // Read before the wait further down, while the entry still carries the new-file mark.
    const DropboxFileInfoItemPtr item = service->fileInfo()->get(first);
    ASSERT_NE(item, nullptr);
    EXPECT_TRUE(item->isNew());
    // A title of characters that are invalid in file names gives the default name.
    const QString unnamed =
        provider->createNewMindMapInFolder(QString(), QStringLiteral("/:*?"), QByteArray("b"));
    EXPECT_EQ(unnamed, QStringLiteral("/") +
                           localizedString(QStringLiteral("mindmap_default_mind_map_name")) +
                           QStringLiteral(".qvrx"));
    // Pictures go beside their map, or into "/Quorvix" without a Dropbox map.
    QTemporaryDir scratch;
    QFile picture(scratch.filePath(QStringLiteral("p.png")));
    ASSERT_TRUE(picture.open(QIODevice::WriteOnly));
    picture.write("png");
    // Closing flushes the buffered bytes to disk, because the provider gets a path and reads the
    // picture by itself.
    picture.close();
    EXPECT_EQ(provider->uploadMediaFromPath(picture.fileName(), QStringLiteral("p.png"), nullptr),
              QStringLiteral("/Quorvix/p.png"));
    // The editor's storage supplies the folder: its map is "/Work/Plan (2).qvrx", so the same
    // picture now goes to "/Work/p.png" instead of "/Quorvix/p.png".
    TestEditor editor(provider, first);
    EXPECT_EQ(
        provider->uploadMediaFromPath(picture.fileName(), QStringLiteral("p.png"), editor.currentStorage()),
        QStringLiteral("/Work/p.png"));
    // Every new file was put first in the queue.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return !service->synchronizer()->isBusy() && service->synchronizer()->queueCount() == 0; },
        10000));
    // The fake is read only after the wait has seen both an idle synchronizer and an empty queue.
    // An empty queue alone would not do, as the last file can have left it and still be in
    // transfer.
    EXPECT_EQ(fake.file(first).data, QByteArray("a"));
    EXPECT_TRUE(fake.hasFile(QStringLiteral("/Quorvix/p.png")));
}

// Without a connection the map is still created and named. It keeps its new-file mark, the user is
// told that it will be uploaded later, and the quit-time choice includes it.
TEST_F(DropboxSyncProvider, NewMapOfflineStaysNewAndSaysSo) {
    signedInService();
    network.setOnline(false);
    const QString path = service->dropboxProvider()->createNewMindMapInFolder(
        QStringLiteral("/"), QStringLiteral("Trip"), QByteArray("map"));
    EXPECT_EQ(path, QStringLiteral("/Trip.qvrx"));
    EXPECT_TRUE(service->fileInfo()->get(path)->isNew());
    ASSERT_FALSE(feedback.shown.isEmpty());
    EXPECT_EQ(feedback.shown.last().second, localizedString(QStringLiteral("message_file_will_be_uploaded")));
    EXPECT_TRUE(service->collectFileIdsForTerminationSync().contains(path));
}

TEST_F(DropboxSyncProvider, OpenStoragesFollowRenamesMatchedIgnoringCase) {
    signedInService();
    DropboxProvider *provider = service->dropboxProvider();
    for (const QString &path : {QStringLiteral("/A/B/m.qvrx"), QStringLiteral("/A/Bc/n.qvrx")})
        cacheFile(path, "x", QStringLiteral("0123456789abc"));
    TestEditor inside(provider, QStringLiteral("/A/B/m.qvrx"));
    TestEditor sibling(provider, QStringLiteral("/A/Bc/n.qvrx"));
    // The old folder is given as "/a/b" but matches "/A/B/m.qvrx"; the prefix is replaced and the
    // rest kept, giving "/A/Z/m.qvrx". "/A/Bc/n.qvrx" begins with the same letters, yet must not
    // move, so a match has to end at a slash.
    provider->directoryRenamedFrom(QStringLiteral("/a/b"), QStringLiteral("/A/Z"));
    EXPECT_EQ(inside.currentStorage()->id(), QStringLiteral("/A/Z/m.qvrx"));
    EXPECT_EQ(sibling.currentStorage()->id(), QStringLiteral("/A/Bc/n.qvrx"));
    provider->fileRenamedFrom(QStringLiteral("/a/bc/N.QVRX"), QStringLiteral("/A/Bc/renamed.qvrx"));
    EXPECT_EQ(sibling.currentStorage()->id(), QStringLiteral("/A/Bc/renamed.qvrx"));
    // Unlike rename matching, this check respects case in the extension, and it wants a leading
    // slash.
    EXPECT_TRUE(provider->isValidMapId(QStringLiteral("/A/x.qvrx")));
    EXPECT_FALSE(provider->isValidMapId(QStringLiteral("/A/x.QVRX")));
    EXPECT_FALSE(provider->isValidMapId(QStringLiteral("A/x.qvrx")));
}

// The text is picked in order of usefulness: the service's user message, then its error summary,
// then the transport's error text, and a general text for an error that holds none of these.
TEST_F(DropboxSyncProvider, ErrorTextsFollowTheOneRule) {
    DropboxError none;
    EXPECT_EQ(DropboxTask::getDBErrorDescription(none),
              localizedString(QStringLiteral("db_unspecified_error")));
    CloudHttpResponse conflict;
    conflict.status = 409;
    conflict.error = CloudHttpErrorKind::Conflict;
    conflict.body =
        R"({"error_summary":"path/conflict/file/..","user_message":{"text":"Pick another name"}})";
    EXPECT_EQ(DropboxTask::getDBErrorDescription(DropboxError::fromResponse(conflict)),
              QStringLiteral("Pick another name"));
    // The same response without "user_message", so the summary is next in line.
    conflict.body = R"({"error_summary":"path/conflict/file/.."})";
    EXPECT_EQ(DropboxTask::getDBErrorDescription(DropboxError::fromResponse(conflict)),
              QStringLiteral("path/conflict/file/.."));
    // No body was received here, so the text can come only from the transport.
    CloudHttpResponse refused;
    refused.error = CloudHttpErrorKind::Network;
    refused.errorText = QStringLiteral("Connection refused");
    EXPECT_EQ(DropboxTask::getDBErrorDescription(DropboxError::fromResponse(refused)),
              QStringLiteral("Connection refused"));
}

class DropboxSyncChoice : public DropboxFixture {};

// The periodic pass takes changed, new, offline and open files, whereas quitting takes only those
// with something to upload. "/Quiet.qvrx" has none of these traits and must be in neither list.
TEST_F(DropboxSyncChoice, PeriodicPassAndQuitPickTheirFiles) {
    signedInService();
    const QString open = QStringLiteral("/Open.qvrx"), offline = QStringLiteral("/Offline.qvrx"),
                  fresh = QStringLiteral("/New.qvrx"), changed = QStringLiteral("/Changed.qvrx"),
                  quiet = QStringLiteral("/Quiet.qvrx");
    for (const QString &path : {open, offline, changed, quiet})
        cacheFile(path, "x", QStringLiteral("0123456789abc"));
    writeLocal(fresh, "new");
    // The entry gets the file's own timestamp, so what singles this file out is the new-file
    // revision and not a differing time.
    service->fileInfo()->update(fresh, dropboxFileTimestamp(cachePath(fresh)),
                                DropboxFileInfoItem::makeNewFileRev());
    service->fileInfo()->setOfflineAvailable(offline, true);
    editLocal(changed, "changed");
    // Opened as "/OPEN.qvrx" although the index holds "/Open.qvrx". The periodic list must contain
    // the index spelling once, so open files are matched ignoring case.
    TestEditor editor(service->dropboxProvider(), QStringLiteral("/OPEN.qvrx"));

    QStringList periodic = service->collectFileIdsForSynchronization();
    QStringList quit = service->collectFileIdsForTerminationSync();
    // Sorting takes the order of the lists out of the comparison; the expected lists are therefore
    // written in sorted order.
    periodic.sort();
    quit.sort();
    EXPECT_EQ(periodic, (QStringList{changed, fresh, offline, open}));
    EXPECT_EQ(quit, (QStringList{changed, fresh}));
}

// Both ways end the authorisation. Reauthorising leaves the cached file, its thumbnail and the
// index entry in place, while signing out removes them and the kept secret.
TEST_F(DropboxSyncChoice, SignOutDropsTheCacheReauthorisationKeepsIt) {
    signedInService();
    cacheFile(planPath(), "x", fake.putFile(planPath(), "x"));
    const QString thumbnail = service->thumbnailFilePath(DropboxFileInfoCache::thumbnailHashForPath(planPath()));
    QFile png(thumbnail);
    ASSERT_TRUE(png.open(QIODevice::WriteOnly));
    png.write("png");
    png.close();

    service->reauthorize();
    EXPECT_FALSE(service->isAuthorized());
    EXPECT_TRUE(QFileInfo::exists(cachePath(planPath())));
    EXPECT_TRUE(QFileInfo::exists(thumbnail));
    EXPECT_NE(service->fileInfo()->get(planPath()), nullptr);
    // A second failure finds no client: nothing more happens.
    const int shown = int(feedback.shown.size());
    service->reauthorize();
    EXPECT_EQ(feedback.shown.size(), shown);

    // Signing in again gives the sign-out a client to drop, and the file that survived is what it
    // has to delete.
    signedInService();
    ASSERT_TRUE(QFileInfo::exists(cachePath(planPath())));
    service->performDeauthorize();
    EXPECT_FALSE(service->isAuthorized());
    EXPECT_FALSE(QFileInfo::exists(cachePath(planPath())));
    EXPECT_FALSE(QFileInfo::exists(thumbnail));
    EXPECT_EQ(service->fileInfo()->count(), 0);
    // A second cache object reads the index from disk, which shows that the saved file was emptied
    // too and not just the entries in memory.
    DropboxFileInfoCache reread(service->fileInfo()->fileName());
    EXPECT_EQ(reread.count(), 0);
    EXPECT_TRUE(keptSecret().isEmpty());
}

// The helpers build the older layout on disk: a folder that keeps the case of the paths, and its
// own index file. They have to run before makeService(), since the migration happens while the
// service is being made.
class DropboxSyncMigration : public DropboxFixture {
protected:
    QString oldFolder() const { return m_root.filePath(QStringLiteral("dropbox")); }
    QString oldIndex() const {
        return m_root.filePath(QStringLiteral("AppSupport/dropbox-file-info-cache.xml"));
    }
    // A fatal assertion needs a function returning void, and it leaves only this helper, not the
    // calling test.
    void writeOld(const QString &path, const QByteArray &data) {
        const QString file = oldFolder() + path;
        QDir().mkpath(QFileInfo(file).absolutePath());
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(data);
    }
    // Each entry gets a revision made from its path, such as "rev-/Work/Plan.qvrx", so a mix-up
    // between entries would show. The time ends in .5, which a double holds exactly: the test can
    // compare it for equality and see that fractions of a second survive.
    void writeOldIndex(const QStringList &paths) {
        QDir().mkpath(QFileInfo(oldIndex()).absolutePath());
        DropboxFileInfoCache index(oldIndex());
        index.beginUpdate();
        for (const QString &path : paths)
            index.update(path, Timestamp::fromSecondsSinceReferenceDate(700000000.5),
                         QStringLiteral("rev-") + path);
        index.endUpdate();
    }
};

// With no index there are no revisions to carry over, so the folder is removed and nothing enters
// the new index.
TEST_F(DropboxSyncMigration, OldFolderWithoutIndexIsDeleted) {
    writeOld(QStringLiteral("/Stray.qvrx"), "stray");
    makeService();
    EXPECT_FALSE(QFileInfo::exists(oldFolder()));
    EXPECT_EQ(service->fileInfo()->count(), 0);
}

TEST_F(DropboxSyncMigration, FilesMoveIntoTheLowerCaseMirror) {
    writeOld(planPath(), "plan");
    writeOld(QStringLiteral("/Known.qvrx"), "old known");
    // Joined to either cache folder, the last path would resolve to "Escape.qvrx" directly under
    // the test root. It has to be skipped without keeping the old folder and index from being
    // removed.
    writeOldIndex({planPath(), QStringLiteral("/Known.qvrx"), QStringLiteral("/../Escape.qvrx")});
    // Already in the new index: not copied again.
    {
        // The block ends the life of this index object before the service opens the same file.
        QDir().mkpath(m_root.filePath(QStringLiteral("dropbox-cache")));
        QFile known(m_root.filePath(QStringLiteral("dropbox-cache/known.qvrx")));
        ASSERT_TRUE(known.open(QIODevice::WriteOnly));
        known.write("new known");
        known.close();
        DropboxFileInfoCache index(
            m_root.filePath(QStringLiteral("AppSupport/dropbox-file-info-cache-apfs.xml")));
        index.update(QStringLiteral("/Known.qvrx"), Timestamp::now(), QStringLiteral("current"));
    }
    makeService();
    EXPECT_EQ(readLocal(planPath()), QByteArray("plan"));
    EXPECT_TRUE(cachePath(planPath()).endsWith(QLatin1String("dropbox-cache/work/plan.qvrx")));
    const DropboxFileInfoItemPtr item = service->fileInfo()->get(planPath());
    ASSERT_NE(item, nullptr);
    // Revision and time must come over unchanged from the old index, so that the moved copy still
    // counts as the version it was.
    EXPECT_EQ(item->rev(), QStringLiteral("rev-") + planPath());
    EXPECT_EQ(item->localModified().secondsSinceReferenceDate(), 700000000.5);
    EXPECT_EQ(readLocal(QStringLiteral("/Known.qvrx")), QByteArray("new known"));
    EXPECT_EQ(service->fileInfo()->get(QStringLiteral("/Known.qvrx"))->rev(), QStringLiteral("current"));
    EXPECT_FALSE(QFileInfo::exists(m_root.filePath(QStringLiteral("Escape.qvrx"))));
    EXPECT_FALSE(QFileInfo::exists(oldFolder()));
    EXPECT_FALSE(QFileInfo::exists(oldIndex()));
}

// One file cannot be copied and the other can. The failure must not stop the rest, but it does
// hold back the deletion of the old folder and index, which still have the only copy of the plan.
TEST_F(DropboxSyncMigration, AFailedCopyKeepsTheOldFolderAndIndex) {
    writeOld(planPath(), "plan");
    writeOld(QStringLiteral("/Fine.qvrx"), "fine");
    writeOldIndex({planPath(), QStringLiteral("/Fine.qvrx")});
    // A plain file where the folder "work" must go.
    QDir().mkpath(m_root.filePath(QStringLiteral("dropbox-cache")));
    QFile blocker(m_root.filePath(QStringLiteral("dropbox-cache/work")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    makeService();
    // No entry may be made for a file that did not arrive, or the index would describe a missing
    // copy.
    EXPECT_EQ(service->fileInfo()->get(planPath()), nullptr);
    EXPECT_EQ(readLocal(QStringLiteral("/Fine.qvrx")), QByteArray("fine"));
    EXPECT_TRUE(QFileInfo::exists(oldFolder() + planPath()));
    EXPECT_TRUE(QFileInfo::exists(oldIndex()));
}

} // namespace quorvix::test
