// Nextcloud's and Nutstore's folder commands against a real WebDAV server
// (started by the tests): new folders, deletions and moves with the services'
// differences, the local cache kept in step, maps never uploaded handled
// locally, and one command at a time.
#include "webdav_fixture.h"

#include "clouds/webdav/webdav_tasks.h"
#include "platform/notification_center.h"
#include "platform/string_table.h"

namespace quorvix::test {

namespace {

// Counts the folder-changed notifications of a service.
class WebDavFolderChangeRecorder {
public:
    // The subject passed to addObserver is the service under test, so the list holds what that
    // service posted. The lambda keeps this, so the recorder must stay where it was built until
    // its destructor runs.
    explicit WebDavFolderChangeRecorder(WebDAVCloud *service) {
        m_token = NotificationCenter::defaultCenter().addObserver(
            WebDAVFolderChangedNotification, service, [this](const Notification &notification) {
                // The id is stored as posted, trailing slash included. The tests compare the whole
                // list, so a second notification or "/Quorvix" in place of "/Quorvix/" fails them.
                folders << notification.userInfo.value(QStringLiteral("folder-id")).toString();
            });
    }
    // The registered lambda writes into folders, so it has to go before the object does; a later
    // notification would otherwise write into a dead list.
    ~WebDavFolderChangeRecorder() { NotificationCenter::defaultCenter().removeObserver(m_token); }
    QStringList folders;

private:
    NotificationCenter::Token m_token;
};

} // namespace

// Runs the folder commands of either service against the test server. A test calls connect()
// first, because service(), prefix() and waitIdle() depend on which service is connected; it then
// gives a command, waits with waitIdle() and compares the server's data, the local cache, the
// shown feedback and the log.
class WebDavServerTasks : public WebDavServerFixture {
protected:
    // Signs in one of the two services and returns it with empty records of requests and feedback.
    // The tests that run both services call this again in each round, since the pointer of the
    // round before has been released.
    WebDAVCloud *connect(bool useNutstore) {
        if (useNutstore)
            connectNutstore();
        else
            connectNextcloud();
        EXPECT_TRUE(service()->isInitialized());
        // What the sign-in sent and showed is dropped here, so that checks such as "one message
        // shown" or "no requests sent" count from the test's own first command.
        server().clearRequests();
        feedback.shown.clear();
        FeedbackCenter::feedbackCenter().clearFeedbackItems();
        return service();
    }
    // The server's path differs by service: "/Quorvix/New" is "/dav/Quorvix/New" for Nutstore and
    // "/remote.php/webdav/Quorvix/New" for Nextcloud. The choice rests on the nutstore pointer, so
    // one left over from an earlier round would give the wrong prefix.
    QString prefix() const { return nutstore ? QStringLiteral("/dav") : QStringLiteral("/remote.php/webdav"); }
    QString onServer(const QString &path) const { return prefix() + path; }
    // Runs the event loop until no user task is left, for at most 20 seconds. It returns false on
    // a timeout, so callers wrap it in ASSERT_TRUE. A command refused before a task starts makes
    // it return at once.
    bool waitIdle() {
        return QTest::qWaitFor([&] { return service()->checkUserTaskIdle(); }, 20000);
    }
    // The last logged item's title and message.
    std::pair<QString, QString> lastLogged() const {
        // An empty log gives a pair of empty strings, so a comparison fails in the ordinary way
        // and last() is not called on an empty list.
        const auto items = FeedbackCenter::feedbackCenter().items();
        return items.isEmpty() ? std::pair<QString, QString>()
                               : std::make_pair(items.last()->title(), items.last()->message());
    }
};

// Both services go through the same steps and part at the second creation: Nextcloud counts a
// folder that is there already as created, Nutstore reports an error.
TEST_F(WebDavServerTasks, AddFolderAndAnExistingOne) {
    for (const bool useNutstore : {false, true}) {
        SCOPED_TRACE(useNutstore ? "Nutstore" : "Nextcloud");
        WebDAVCloud *cloud = connect(useNutstore);
        MindMapProvider *provider = cloud->provider().get();
        WebDavFolderChangeRecorder changes(cloud);
        cloud->addFolder(QStringLiteral("New"), QStringLiteral("/Quorvix/"));
        // The command returns while its task is still running. Server and log can be looked at
        // only after the wait that follows.
        EXPECT_FALSE(cloud->checkUserTaskIdle());
        ASSERT_TRUE(waitIdle());
        EXPECT_TRUE(server().dataExists(QStringLiteral("Quorvix/New")));
        EXPECT_EQ(lastLogged(), std::make_pair(provider->createFolderOnCloudSuccessString(),
                                               QStringLiteral("/Quorvix/New")));
        // The notification carries the parent as the caller wrote it, with its slash, while the
        // logged path above is joined with a single slash.
        EXPECT_EQ(changes.folders, QStringList{QStringLiteral("/Quorvix/")});

        // The same name again: MKCOL answers 405.
        cloud->addFolder(QStringLiteral("New"), QStringLiteral("/Quorvix"));
        ASSERT_TRUE(waitIdle());
        // The log has not been cleared since the first creation, so two MKCOL requests are
        // expected; with both there, last() below is the answer to the second one.
        ASSERT_TRUE(logShows("MKCOL", onServer(QStringLiteral("/Quorvix/New")), 2));
        EXPECT_EQ(answered("MKCOL", onServer(QStringLiteral("/Quorvix/New"))).last().status, 405);
        if (useNutstore) {
            // Nutstore's message starts with the folder's path on a line of its own, followed by
            // the reason. The reason's wording is left open here.
            ASSERT_EQ(feedback.shown.size(), 1);
            EXPECT_EQ(feedback.shown.first().first, provider->createFolderOnCloudError());
            EXPECT_TRUE(feedback.shown.first().second.startsWith(QStringLiteral("/Quorvix/New\n")));
        } else {
            EXPECT_TRUE(feedback.shown.isEmpty());
            EXPECT_EQ(lastLogged().first, provider->createFolderOnCloudSuccessString());
        }
        // A name that is a path is refused without a request.
        server().clearRequests();
        // Joined to "/Quorvix" this name would lead to "/x", outside the folder that was asked
        // for. The refusal appears under the same title as a failed creation.
        cloud->addFolder(QStringLiteral("../x"), QStringLiteral("/Quorvix"));
        ASSERT_TRUE(waitIdle());
        EXPECT_EQ(feedback.shown.last().first, provider->createFolderOnCloudError());
        EXPECT_TRUE(answered("MKCOL", QStringLiteral("x")).isEmpty());
        // Shared instances and the fixture's pointers are both let go, so the next round signs in
        // anew and prefix() sees the right service. The server is reset as well: a "New" left
        // behind would make Nutstore's first creation fail with 405.
        NextCloud::releaseShared();
        Nutstore::releaseShared();
        nextcloud.reset();
        nutstore.reset();
        server().reset();
    }
}

// The services differ on a file that is already gone: Nextcloud takes the 404 as a deletion done
// and forgets the local copy, Nutstore reports it and keeps both record and copy.
TEST_F(WebDavServerTasks, DeleteFilesAndFoldersAndOnesAlreadyGone) {
    for (const bool useNutstore : {false, true}) {
        SCOPED_TRACE(useNutstore ? "Nutstore" : "Nextcloud");
        WebDAVCloud *cloud = connect(useNutstore);
        MindMapProvider *provider = cloud->provider().get();
        // A folder with a cached map: deleted on the server, then locally.
        ASSERT_EQ(server().mkcol(onServer(QStringLiteral("/Quorvix/Old"))), 201);
        ASSERT_EQ(server().put(onServer(QStringLiteral("/Quorvix/Old/In.qvrx")), "in"), 201);
        // The tag need not be the server's own. Having one marks the map as uploaded before,
        // whereas an empty tag would make it a new map that is handled without the server.
        cacheFile(QStringLiteral("/Quorvix/Old/In.qvrx"), "in", QStringLiteral("\"e\""));
        // The folder is given with a trailing slash and logged without it. Its record and its
        // cached file must both go, since either one left behind would still stand for a map the
        // server no longer has.
        cloud->deleteFromCloud(QStringLiteral("/Quorvix/Old/"), true, QStringLiteral("/Quorvix"));
        ASSERT_TRUE(waitIdle());
        EXPECT_FALSE(server().dataExists(QStringLiteral("Quorvix/Old")));
        EXPECT_FALSE(cloud->fileInfo()->get(QStringLiteral("/Quorvix/Old/In.qvrx")));
        EXPECT_FALSE(QFileInfo::exists(cachePath(QStringLiteral("/Quorvix/Old/In.qvrx"))));
        EXPECT_EQ(lastLogged(), std::make_pair(provider->deleteFromCloudSuccessString(),
                                               QStringLiteral("/Quorvix/Old")));

        // A file someone else deleted already: DELETE answers 404.
        const QString gone = QStringLiteral("/Quorvix/Gone.qvrx");
        cacheFile(gone, "gone", QStringLiteral("\"e\""));
        cloud->deleteFromCloud(gone, false, QStringLiteral("/Quorvix"));
        ASSERT_TRUE(waitIdle());
        ASSERT_TRUE(logShows("DELETE", onServer(gone)));
        EXPECT_EQ(answered("DELETE", onServer(gone)).last().status, 404);
        if (useNutstore) {
            // The message ends with the bare file name, not the whole path. The map's record and
            // bytes stay, so a failed deletion costs nothing locally.
            ASSERT_EQ(feedback.shown.size(), 1);
            EXPECT_EQ(feedback.shown.first().first, provider->deleteFromCloudErrorString());
            EXPECT_TRUE(feedback.shown.first().second.endsWith(QStringLiteral("\nGone.qvrx")));
            EXPECT_TRUE(cloud->fileInfo()->get(gone));
            EXPECT_EQ(readLocal(gone), QByteArray("gone"));
        } else {
            EXPECT_TRUE(feedback.shown.isEmpty());
            EXPECT_FALSE(cloud->fileInfo()->get(gone));
            EXPECT_FALSE(QFileInfo::exists(cachePath(gone)));
        }
        // The root is never deleted.
        server().clearRequests();
        cloud->deleteFromCloud(QStringLiteral("/"), true, QStringLiteral("/"));
        ASSERT_TRUE(waitIdle());
        EXPECT_TRUE(server().requestsFor("DELETE", QStringLiteral("/")).isEmpty());
        EXPECT_TRUE(server().dataExists(QStringLiteral("Quorvix")));
        NextCloud::releaseShared();
        Nutstore::releaseShared();
        nextcloud.reset();
        nutstore.reset();
        server().reset();
    }
}

// The services protect the taken name in different ways. Nextcloud sends the MOVE and lets the
// server refuse it with 412; Nutstore looks at the target with PROPFIND first and sends no MOVE
// when something is there.
TEST_F(WebDavServerTasks, MoveOntoATakenNameNeverOverwrites) {
    for (const bool useNutstore : {false, true}) {
        SCOPED_TRACE(useNutstore ? "Nutstore" : "Nextcloud");
        WebDAVCloud *cloud = connect(useNutstore);
        MindMapProvider *provider = cloud->provider().get();
        const QString source = QStringLiteral("/Quorvix/Mine.qvrx");
        const QString taken = QStringLiteral("/Quorvix/Theirs.qvrx");
        ASSERT_EQ(server().put(onServer(source), "mine"), 201);
        ASSERT_EQ(server().put(onServer(taken), "theirs"), 201);
        cacheFile(source, "mine", server().eTag(onServer(source)));
        server().clearRequests();
        // The last argument names a folder other than the file's own, yet the target is still
        // "/Quorvix/Theirs.qvrx": the new path is built from the file's present path, not from
        // this argument.
        cloud->renameFile(source, false, QStringLiteral("Mine.qvrx"), QStringLiteral("Theirs.qvrx"),
                          QStringLiteral("/Elsewhere"));
        ASSERT_TRUE(waitIdle());
        ASSERT_EQ(feedback.shown.size(), 1);
        EXPECT_EQ(feedback.shown.first().first, provider->moveOnCloudError());
        if (useNutstore) {
            // The text has a "%s" that takes the full path of the taken name, and the message puts
            // the source path on the line before it.
            QString format = localizedString(QStringLiteral("explorer_file_already_exists"));
            format.replace(QLatin1String("%s"), taken);
            EXPECT_EQ(feedback.shown.first().second, source + QLatin1Char('\n') + format);
            ASSERT_TRUE(logShows("PROPFIND", onServer(taken)));
            EXPECT_TRUE(server().requestsFor("MOVE", onServer(source)).isEmpty());
        } else {
            EXPECT_EQ(feedback.shown.first().second,
                      source + QStringLiteral("\n(412) ") +
                          localizedString(QStringLiteral("explorer_unable_to_move_file")));
            ASSERT_TRUE(logShows("MOVE", onServer(source)));
            EXPECT_EQ(answered("MOVE", onServer(source)).size(), 1); // not tried again with overwrite
        }
        // Both files must be unchanged on the server, and the source must keep its record and
        // cached bytes: a refused move leaves the local side under the old name.
        EXPECT_EQ(server().readData(QStringLiteral("Quorvix/Theirs.qvrx")), QByteArray("theirs"));
        EXPECT_EQ(server().readData(QStringLiteral("Quorvix/Mine.qvrx")), QByteArray("mine"));
        EXPECT_TRUE(cloud->fileInfo()->get(source));
        EXPECT_EQ(readLocal(source), QByteArray("mine"));
        // Renaming to the current name or to nothing does nothing at all.
        cloud->renameFile(source, false, QStringLiteral("Mine.qvrx"), QStringLiteral("Mine.qvrx"), QString());
        cloud->renameFile(source, false, QStringLiteral("Mine.qvrx"), QString(), QString());
        EXPECT_TRUE(cloud->checkUserTaskIdle());
        NextCloud::releaseShared();
        Nutstore::releaseShared();
        nextcloud.reset();
        nutstore.reset();
        server().reset();
    }
}

// A new folder or a move whose path would leave its place on the server (the
// root, "." or "..", a name holding "/", a folder into itself) ends with the
// refusal and sends nothing; a folder into itself is refused in the words
// every service uses for it.
TEST_F(WebDavServerTasks, AddFolderAndMoveRefusePathsOutsideTheirPlace) {
    // Each case runs one command and expects one message: the command's own title and a text
    // ending in the refusal. Neither "/Quorvix/A" nor "Plan.qvrx" is put on the server, so the
    // refusal has to come from the paths alone.
    WebDAVCloud *cloud = connect(false);
    MindMapProvider *provider = cloud->provider().get();
    struct Case {
        const char *what;
        std::function<void()> command;
        QString title;
        // The default for the cases that name no refusal of their own; just the last row, a folder
        // moved into itself, replaces it.
        QString refusal = localizedString(QStringLiteral("webdav_invalid_name"));
    };
    const QString quorvix = QStringLiteral("/Quorvix");
    const Case cases[] = {
        {"a name holding a slash", [&] { cloud->addFolder(QStringLiteral("a/b"), quorvix); },
         provider->createFolderOnCloudError()},
        {"a name of dots", [&] { cloud->addFolder(QStringLiteral(".."), quorvix); },
         provider->createFolderOnCloudError()},
        {"the root moved",
         [&] { cloud->moveFile(QStringLiteral("/"), true, QString(), quorvix); }, provider->moveOnCloudError()},
        {"a source through ..",
         [&] { cloud->moveFile(QStringLiteral("/Quorvix/../Plan.qvrx"), false, quorvix, QStringLiteral("/")); },
         provider->moveOnCloudError()},
        {"a target through ..",
         [&] { cloud->moveFile(QStringLiteral("/Quorvix/A/"), true, quorvix, QStringLiteral("/Quorvix/../")); },
         provider->moveOnCloudError()},
        {"a folder into itself",
         [&] {
             // The result would be "/Quorvix/A/Sub/A", a place below the very folder being moved.
             cloud->moveFile(QStringLiteral("/Quorvix/A/"), true, quorvix, QStringLiteral("/Quorvix/A/Sub/"));
         },
         provider->moveOnCloudError(), cloudFolderIntoItselfRefusal()},
    };
    for (const Case &one : cases) {
        SCOPED_TRACE(one.what);
        feedback.shown.clear();
        server().clearRequests();
        one.command();
        ASSERT_TRUE(waitIdle());
        ASSERT_EQ(feedback.shown.size(), 1);
        EXPECT_EQ(feedback.shown.first().first, one.title);
        // Only the end is compared, because the line before the refusal names the path and so
        // differs from case to case.
        EXPECT_TRUE(feedback.shown.first().second.endsWith(QLatin1Char('\n') + one.refusal));
        // The whole log must be empty, not just free of MKCOL and MOVE: even a PROPFIND to look at
        // the path would be a request too many.
        EXPECT_TRUE(server().requests().isEmpty());
    }
}

// A folder's move has to carry along what is known locally about the maps at any depth below it:
// records, cached bytes and the storage of an open editor. "/Quorvix/Plans.v2/Sub/B.qvrx" becomes
// "/Quorvix/Target/Plans.v2/Sub/B.qvrx", so the part below the folder is kept as it is.
TEST_F(WebDavServerTasks, MovedFolderTakesItsIndexedFilesAndStorages) {
    WebDAVCloud *cloud = connect(false);
    // The folder's name holds a dot, so a path check that took ".v2" for a file extension would go
    // wrong here.
    const QString inside = QStringLiteral("/Quorvix/Plans.v2/A.qvrx");
    const QString deeper = QStringLiteral("/Quorvix/Plans.v2/Sub/B.qvrx");
    ASSERT_EQ(server().mkcol(dav(QStringLiteral("/Quorvix/Plans.v2"))), 201);
    ASSERT_EQ(server().mkcol(dav(QStringLiteral("/Quorvix/Plans.v2/Sub"))), 201);
    ASSERT_EQ(server().mkcol(dav(QStringLiteral("/Quorvix/Target"))), 201);
    for (const QString &path : {inside, deeper}) {
        // Each map's content is its own old path, so after the move the bytes tell which map
        // arrived under which name.
        ASSERT_EQ(server().put(dav(path), path.toUtf8()), 201);
        cacheFile(path, path.toUtf8(), server().eTag(dav(path)));
    }
    // An editor is open on the deeper map during the move. Its storage must take the new id, or
    // its next save would go to the old path.
    TestEditor editor(cloud->webDAVProvider(), deeper);
    ASSERT_TRUE(editor.currentStorage());
    // A listing of the old folder, even an empty one, must be dropped from the browsing cache by
    // the move; otherwise the folder could still be browsed under its old path.
    cloud->browsingCache()->put(QStringLiteral("/Quorvix/Plans.v2"), {});
    WebDavFolderChangeRecorder changes(cloud);
    cloud->moveFile(QStringLiteral("/Quorvix/Plans.v2/"), true, QStringLiteral("/Quorvix"),
                    QStringLiteral("/Quorvix/Target/"));
    ASSERT_TRUE(waitIdle());
    EXPECT_TRUE(feedback.shown.isEmpty());
    const QString movedInside = QStringLiteral("/Quorvix/Target/Plans.v2/A.qvrx");
    const QString movedDeeper = QStringLiteral("/Quorvix/Target/Plans.v2/Sub/B.qvrx");
    EXPECT_EQ(server().readData(movedDeeper.mid(1)), deeper.toUtf8());
    for (const auto &[before, after] : {std::pair{inside, movedInside}, std::pair{deeper, movedDeeper}}) {
        EXPECT_FALSE(cloud->fileInfo()->get(before));
        ASSERT_TRUE(cloud->fileInfo()->get(after));
        // The record must keep a version through the move. One that counted as new would be
        // treated as never uploaded, though the server holds the map.
        EXPECT_FALSE(cloud->fileInfo()->get(after)->isNew());
        EXPECT_EQ(readLocal(after), before.toUtf8());
    }
    EXPECT_EQ(editor.currentStorage()->id(), movedDeeper);
    EXPECT_FALSE(cloud->browsingCache()->get(QStringLiteral("/Quorvix/Plans.v2")));
    // One notification is expected, for the folder the item left, and it ends in a slash although
    // the command was given "/Quorvix".
    EXPECT_EQ(changes.folders, QStringList{QStringLiteral("/Quorvix/")});
    EXPECT_EQ(lastLogged().second, QStringLiteral("/Quorvix/Plans.v2\n/Quorvix/Target/Plans.v2"));
    editor.currentStorage()->dispose();
}

// Moving a folder the server no longer has: the maps below it changed here go
// to the local store before the folder is forgotten; an unchanged copy goes.
TEST_F(WebDavServerTasks, MovingAFolderGoneFromTheServerKeepsTheMapsChangedHere) {
    LocalStoreProbe store(*paths);
    WebDAVCloud *cloud = connect(false);
    const QString edited = QStringLiteral("/Quorvix/Gone/Edited.qvrx");
    const QString synced = QStringLiteral("/Quorvix/Gone/Sub/Synced.qvrx");
    // The target folder exists and "Gone" was never made, so the source is the one thing that can
    // fail the move.
    ASSERT_EQ(server().mkcol(dav(QStringLiteral("/Quorvix/Target"))), 201);
    cacheFile(edited, mapContainer(QStringLiteral("As synced")), QStringLiteral("\"etag-1\""));
    // This changes the cached bytes and leaves the record as it was. The difference between the
    // two is what marks the map as changed here; "Synced" below has no such difference.
    writeLocal(edited, mapContainer(QStringLiteral("Edited here")));
    cacheFile(synced, mapContainer(QStringLiteral("Untouched")), QStringLiteral("\"etag-2\""));
    cloud->moveFile(QStringLiteral("/Quorvix/Gone/"), true, QStringLiteral("/Quorvix"),
                    QStringLiteral("/Quorvix/Target/"));
    ASSERT_TRUE(waitIdle());
    // The edited map exists nowhere else, so it must be in the local store before its record goes.
    // The untouched one holds nothing made here and is not saved.
    EXPECT_TRUE(store.holds(QStringLiteral("Edited here")));
    EXPECT_FALSE(store.holds(QStringLiteral("Untouched")));
    EXPECT_FALSE(cloud->fileInfo()->get(edited));
    EXPECT_FALSE(cloud->fileInfo()->get(synced));
    EXPECT_FALSE(QFileInfo::exists(cachePath(synced)));
}

// A move the server took while the cache still held a copy under the new
// name (of an item since gone from the server) is a move done: the moved copy
// takes the name, and the stale copy's changes made here (saved since its
// last transfer, never uploaded, or without a record) go to the local store
// first; an unchanged stale copy just goes.
enum class StaleCopy { InStep, ChangedHere, NeverUploaded, Unrecorded, FolderWithAChangedMap };
struct StaleCopyCase {
    const char *name;
    StaleCopy stale;
    // True when the stale copy holds something made here that was not uploaded, and so has to be
    // found in the local store after the move.
    bool kept;
};
class WebDavStaleTarget : public WebDavServerTasks, public ::testing::WithParamInterface<StaleCopyCase> {};

// The server has nothing under the target name, so the MOVE succeeds and the clash is purely
// local. Each case prepares the stale copy in another state, and the end state must be the same
// but for what the local store holds.
TEST_P(WebDavStaleTarget, GivesWayToTheMovedCopy) {
    const StaleCopyCase c = GetParam();
    LocalStoreProbe store(*paths);
    WebDAVCloud *cloud = connect(false);
    const bool folder = c.stale == StaleCopy::FolderWithAChangedMap;
    const QString source = folder ? QStringLiteral("/Quorvix/Plans") : QStringLiteral("/Quorvix/Plan.qvrx");
    const QString target =
        folder ? QStringLiteral("/Quorvix/Target/Plans") : QStringLiteral("/Quorvix/Target/Plan.qvrx");
    // The map to check, whether it moves alone or inside a folder: for the folder case
    // "/Quorvix/Plans/In.qvrx" goes to "/Quorvix/Target/Plans/In.qvrx", otherwise these are source
    // and target themselves.
    const QString sourceMap = folder ? source + QStringLiteral("/In.qvrx") : source;
    const QString targetMap = folder ? target + QStringLiteral("/In.qvrx") : target;
    ASSERT_EQ(server().mkcol(dav(QStringLiteral("/Quorvix/Target"))), 201);
    // The folder has to be there before the PUT below, as a WebDAV server refuses to write a file
    // into a missing folder.
    if (folder) {
        ASSERT_EQ(server().mkcol(dav(source)), 201);
    }
    const QByteArray moved = mapContainer(QStringLiteral("Moved map"));
    ASSERT_EQ(server().put(dav(sourceMap), moved), 201);
    cacheFile(sourceMap, moved, server().eTag(dav(sourceMap)));
    const QByteArray stale = mapContainer(QStringLiteral("Stale map"));
    // cacheFile writes a record and the bytes that match it; writeLocal writes bytes alone. A
    // changed copy is therefore made by both in turn, a copy without a record by writeLocal alone,
    // and a map never uploaded by an empty tag.
    switch (c.stale) {
    case StaleCopy::InStep:
        cacheFile(targetMap, stale, QStringLiteral("\"old\""));
        break;
    case StaleCopy::ChangedHere:
    case StaleCopy::FolderWithAChangedMap:
        cacheFile(targetMap, mapContainer(QStringLiteral("As synced")), QStringLiteral("\"old\""));
        writeLocal(targetMap, stale);
        break;
    case StaleCopy::NeverUploaded:
        cacheFile(targetMap, stale, QString());
        break;
    case StaleCopy::Unrecorded:
        writeLocal(targetMap, stale);
        break;
    }

    cloud->moveFile(folder ? source + QLatin1Char('/') : source, folder, QStringLiteral("/Quorvix"),
                    QStringLiteral("/Quorvix/Target/"));
    ASSERT_TRUE(waitIdle());
    ASSERT_EQ(server().readData(targetMap.mid(1)), moved);
    // Other messages may be shown, so the list is not required to be empty; it must just hold no
    // failed move.
    for (const auto &shown : std::as_const(feedback.shown))
        EXPECT_NE(shown.first, cloud->provider()->moveOnCloudError()) << shown.second.toStdString();
    // The whole log is searched because the success need not be its last item.
    bool movedLogged = false;
    for (const auto &item : FeedbackCenter::feedbackCenter().items())
        movedLogged = movedLogged || item->title() == cloud->provider()->moveOnCloudSuccessString();
    EXPECT_TRUE(movedLogged);
    // The moved bytes now stand where the stale ones were, so the stale changes must have been put
    // aside before this file was written.
    EXPECT_EQ(readLocal(targetMap), moved);
    EXPECT_TRUE(cloud->fileInfo()->get(targetMap));
    EXPECT_FALSE(cloud->fileInfo()->get(sourceMap));
    EXPECT_FALSE(QFileInfo::exists(cachePath(sourceMap)));
    // The stale copy is sent nowhere; its changes are in the local store.
    EXPECT_FALSE(cloud->collectFileIdsForTerminationSync().contains(targetMap));
    EXPECT_EQ(store.holds(QStringLiteral("Stale map")), c.kept);
}

// The case names become part of the test names, so they must be unique and made of letters, digits
// or underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, WebDavStaleTarget,
    ::testing::Values(StaleCopyCase{"InStep", StaleCopy::InStep, false},
                      StaleCopyCase{"ChangedHere", StaleCopy::ChangedHere, true},
                      StaleCopyCase{"NeverUploaded", StaleCopy::NeverUploaded, true},
                      StaleCopyCase{"Unrecorded", StaleCopy::Unrecorded, true},
                      StaleCopyCase{"FolderWithAChangedMap", StaleCopy::FolderWithAChangedMap, true}),
    [](const ::testing::TestParamInfo<StaleCopyCase> &info) { return std::string(info.param.name); });

// First the offline part: a map the server has never had can be renamed and deleted without a
// network, one it has cannot be moved. Then, online, commands given while another runs are dropped
// without a message.
TEST_F(WebDavServerTasks, NeverUploadedMapsOfflineAndOneCommandAtATime) {
    WebDAVCloud *cloud = connect(false);
    const QString fresh = QStringLiteral("/Quorvix/Fresh.qvrx");
    const QString renamed = QStringLiteral("/Quorvix/Renamed.qvrx");
    // The empty tag makes this a map never uploaded, which is what lets the commands below finish
    // with the network off.
    cacheFile(fresh, "fresh", QString());
    TestEditor editor(cloud->webDAVProvider(), fresh);
    network.setOnline(false);
    cloud->renameFile(fresh, false, QStringLiteral("Fresh.qvrx"), QStringLiteral("Renamed.qvrx"),
                      QStringLiteral("/Quorvix"));
    ASSERT_TRUE(waitIdle());
    EXPECT_TRUE(feedback.shown.isEmpty());
    EXPECT_EQ(editor.currentStorage()->id(), renamed);
    EXPECT_EQ(readLocal(renamed), QByteArray("fresh"));
    ASSERT_TRUE(cloud->fileInfo()->get(renamed));
    // The renamed record still counts as new, so the map is still due for its first upload, now
    // under the new name.
    EXPECT_TRUE(cloud->fileInfo()->get(renamed)->isNew());
    EXPECT_FALSE(cloud->fileInfo()->get(fresh));
    // Deleting it offline forgets it locally.
    cloud->deleteFromCloud(renamed, false, QStringLiteral("/Quorvix"));
    ASSERT_TRUE(waitIdle());
    EXPECT_TRUE(feedback.shown.isEmpty());
    EXPECT_FALSE(cloud->fileInfo()->get(renamed));
    EXPECT_FALSE(QFileInfo::exists(cachePath(renamed)));
    // A map on the server cannot be moved offline.
    cacheFile(WebDavPlan, "plan", QStringLiteral("\"e\""));
    // This record has a tag, so the map counts as being on the server and the rename needs the
    // network. It ends with a message instead of a change made only locally.
    cloud->renameFile(WebDavPlan, false, QStringLiteral("Plan.qvrx"), QStringLiteral("P.qvrx"), QString());
    ASSERT_TRUE(waitIdle());
    ASSERT_EQ(feedback.shown.size(), 1);
    EXPECT_TRUE(feedback.shown.first().second.endsWith(localizedString(QStringLiteral("no_network_available"))));
    // Nothing has cleared the log since connect(), so this covers the offline rename, the deletion
    // and the refused move together.
    EXPECT_TRUE(server().requests().isEmpty());
    editor.currentStorage()->dispose();

    // A second command while one runs is refused and shows nothing.
    network.setOnline(true);
    feedback.shown.clear();
    // The map is really on the server, so the rename, deletion or move below would have something
    // to act on if it were let through; its still being there at the end shows that none was.
    ASSERT_EQ(server().put(dav(WebDavPlan), "plan"), 201);
    server().clearRequests();
    // No event loop runs between this call and the last of the refused commands, so the first task
    // cannot finish in between and the refusals do not depend on timing.
    cloud->addFolder(QStringLiteral("First"), QStringLiteral("/Quorvix"));
    ASSERT_EQ(cloud->userTasks().size(), 1);
    EXPECT_TRUE(cloud->userTasks().first()->busy());
    const int logged = FeedbackCenter::feedbackCenter().count();
    cloud->addFolder(QStringLiteral("Second"), QStringLiteral("/Quorvix"));
    cloud->renameFile(WebDavPlan, false, QStringLiteral("Plan.qvrx"), QStringLiteral("P.qvrx"), QString());
    cloud->deleteFromCloud(WebDavPlan, false, QStringLiteral("/Quorvix"));
    cloud->moveFile(WebDavPlan, false, QStringLiteral("/Quorvix"), QStringLiteral("/"));
    // The refused commands are not queued either: the list still holds the one running task, and
    // the log has not grown.
    EXPECT_EQ(cloud->userTasks().size(), 1);
    EXPECT_EQ(FeedbackCenter::feedbackCenter().count(), logged);
    ASSERT_TRUE(waitIdle());
    EXPECT_TRUE(feedback.shown.isEmpty());
    EXPECT_TRUE(server().dataExists(QStringLiteral("Quorvix/First")));
    EXPECT_FALSE(server().dataExists(QStringLiteral("Quorvix/Second")));
    EXPECT_TRUE(server().dataExists(QStringLiteral("Quorvix/Plan.qvrx")));
}

// On Nextcloud a move whose source is missing shows the file-not-found text and drops the local
// record. No record may appear under the target "/Lost.qvrx" either, since nothing arrived there.
TEST_F(WebDavServerTasks, MissingSourceOnNextcloudIsForgotten) {
    WebDAVCloud *cloud = connect(false);
    const QString lost = QStringLiteral("/Quorvix/Lost.qvrx");
    cacheFile(lost, "lost", QStringLiteral("\"e\""));
    cloud->moveFile(lost, false, QStringLiteral("/Quorvix"), QStringLiteral("/"));
    ASSERT_TRUE(waitIdle());
    ASSERT_EQ(feedback.shown.size(), 1);
    EXPECT_EQ(feedback.shown.first().second,
              lost + QLatin1Char('\n') + cloud->provider()->fileNotFoundOnCloudError());
    EXPECT_FALSE(cloud->fileInfo()->get(lost));
    EXPECT_FALSE(cloud->fileInfo()->get(QStringLiteral("/Lost.qvrx")));
}

// A PDF's page link opens the newest version of the PDF at that page, whatever the case of its
// extension, as on the other services.
TEST_F(WebDavServerTasks, CloudLinksSplitAtThePdfAnchorInAnyCase) {
    WebDAVCloud *cloud = connect(false);
    QStringList opened;
    // The handler stands in for the PDF viewer and notes the link it is given. It is set on the
    // class and refers to the local list.
    WebDAVCloud::setPdfLinkHandler([&](const QString &link) {
        opened << link;
        return true;
    });
    struct Case {
        // The link is the path, then "#" or "?", then params. The path keeps its case, as
        // "Manual.PDF" does, because it names the file on the server.
        QString link, path, params;
    } cases[] = {
        {QStringLiteral("/Quorvix/Manual.PDF#page=3"), QStringLiteral("/Quorvix/Manual.PDF"), QStringLiteral("page=3")},
        {QStringLiteral("/Quorvix/q.pdf?page=2"), QStringLiteral("/Quorvix/q.pdf"), QStringLiteral("page=2")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.link.toStdString());
        // Dividing by 100 accepts any 2xx answer, so it does not matter whether the PUT made the
        // file or replaced it.
        ASSERT_EQ(server().put(dav(c.path), "%PDF") / 100, 2);
        opened.clear();
        cloud->openCloudLink(c.link);
        ASSERT_TRUE(waitIdle());
        // The handler is waited for separately, as an idle service does not by itself show that
        // the link was handed over.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !opened.isEmpty(); }, 10000));
        // The link that comes out points at the cached copy and joins the parameters with "#",
        // whichever sign came in: "/Quorvix/q.pdf?page=2" opens the cached q.pdf with "#page=2".
        EXPECT_EQ(opened, QStringList{cachePath(c.path) + QLatin1Char('#') + c.params});
    }
    // An empty handler takes the place of the lambda, whose reference to opened ends with this
    // test.
    WebDAVCloud::setPdfLinkHandler({});
}

} // namespace quorvix::test
