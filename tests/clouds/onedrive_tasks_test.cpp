// The OneDrive tasks and the service's operations against the fake Graph:
// delete (404 counts as done), folders with open maps, new folders with
// free names, refused and throttled requests (the caches change only after
// the drive confirmed), maps never uploaded (handled here, nothing sent),
// and links by path (PDF page links split ignoring case).
#include "onedrive_fixture.h"

#include "clouds/onedrive/onedrive_tasks.h"
#include "platform/notification_center.h"
#include "platform/string_table.h"

namespace quorvix::test {

namespace {

// The folders whose folder-changed notification was posted.
class FolderChangeRecorder {
public:
    // The observer captures this recorder, so it is registered under m_owner, and the destructor
    // removes whatever that owner registered. Without the removal, a notification posted after a
    // test would write into a destroyed list.
    FolderChangeRecorder() {
        NotificationCenter::defaultCenter().addObserver(
            OneDriveFolderChangedNotification, nullptr,
            [this](const Notification &notification) {
                folders << notification.userInfo.value(QStringLiteral("folder-id")).toString();
            },
            &m_owner);
    }
    ~FolderChangeRecorder() { NotificationCenter::defaultCenter().removeObserversOwnedBy(&m_owner); }
    // Ids stay in the order they were posted, repeats included. Tests can therefore compare the
    // whole list to prove order and count, or use contains() when other folders may be reported
    // too.
    QStringList folders;

private:
    // Serves purely as the key that ties the observer to this recorder, which is not a QObject
    // itself.
    QObject m_owner;
};

} // namespace

// Adds to the fixture a wait for the service's user tasks, a lookup in the shown messages, folders
// known to both sides, and a record of folder notifications. A typical test prepares the fake
// drive and the caches, calls one service operation, waits for idle, then compares drive, cache
// and messages.
class OneDriveTasks : public OneDriveFixture {
protected:
    // Waits until no user task runs; the clock runs while no answer is on its way.
    bool waitForIdle(int timeoutMs = 20000) {
        // The condition is looked at before any waiting, so a service that is already idle returns
        // at once. The result is false on timeout, which is why callers wrap it in ASSERT_TRUE or
        // EXPECT_TRUE.
        return QTest::qWaitFor(
            [&] {
                // The clock stands still while an answer is awaited, so that time limits measured
                // on it cannot run out merely because the event loop has not delivered the answer
                // yet.
                if (service->http()->awaitedAnswerCount() == 0)
                    clock.advance(1);
                return !service->isUserTaskBusy();
            },
            timeoutMs);
    }
    // Title and text must both match exactly and in the same entry, but the entry may stand
    // anywhere in the list. Messages from earlier steps match as well, so a test that repeats an
    // operation has to clear feedback.shown in between.
    bool wasShown(const QString &title, const QString &message) const {
        for (const auto &[shownTitle, text] : feedback.shown) {
            if (shownTitle == title && text == message)
                return true;
        }
        return false;
    }
    // Creates the folder on the fake drive and enters it in the folder cache under the same id, as
    // if it had already been listed. The arguments here are name, then parent, the reverse of
    // fake.addFolder; both are strings, so a swap would still compile.
    QString cachedFolder(const QString &name, const QString &parent) {
        const QString id = fake.addFolder(parent, name);
        auto record = OneDriveMetadata::folder(id);
        record->setName(name);
        record->setParentIdentifier(parent);
        service->folderCache()->folderUpdated(*record);
        return id;
    }
    // Built anew with the fixture for each test, so no folder carries over from another test.
    FolderChangeRecorder changes;
};

TEST_F(OneDriveTasks, DeleteOfAFileAlreadyGoneCountsAsDone) {
    signedInService();
    const QString id = cacheDriveFile(QStringLiteral("Plan.qvrx"), "plan");
    // The path is taken before the deletion, because the file's record is expected to be gone by
    // the time the copy is checked.
    const QString copy = cachePath(id);
    // Removed on the drive behind the service's back: its record and local copy remain, and the
    // DELETE sent below finds nothing.
    fake.deleteItem(id);
    service->deleteFromCloud(id, false, fake.rootId());
    EXPECT_TRUE(service->isUserTaskBusy());
    service->deleteFromCloud(id, false, fake.rootId()); // refused while the first runs
    ASSERT_TRUE(waitForIdle());
    // Exactly one request shows that the second call was dropped and not queued to run after the
    // first.
    EXPECT_EQ(requestsTo(QStringLiteral("/items/") + id, "DELETE").size(), 1);
    EXPECT_EQ(fileInfo()->get(id), nullptr);
    EXPECT_FALSE(QFileInfo::exists(copy));
    EXPECT_TRUE(changes.folders.contains(fake.rootId()));
    EXPECT_TRUE(feedback.shown.isEmpty()) << "a success is logged, not shown";
}

TEST_F(OneDriveTasks, DeletedFolderChecksOnlyTheOpenMapsInsideIt) {
    signedInService();
    const QString doomed = cachedFolder(QStringLiteral("Doomed"), fake.rootId());
    // The map inside lies two levels below the deleted folder, so comparing its direct parent with
    // the deleted id would not find it.
    const QString inner = cachedFolder(QStringLiteral("Inner"), doomed);
    const QString kept = cachedFolder(QStringLiteral("Kept"), fake.rootId());
    const QString inside =
        cacheDriveFile(QStringLiteral("Inside.qvrx"), mapContainer(QStringLiteral("In")), inner);
    const QString outside =
        cacheDriveFile(QStringLiteral("Outside.qvrx"), mapContainer(QStringLiteral("Out")), kept);
    TestEditor insideEditor(provider(), inside);
    TestEditor outsideEditor(provider(), outside);
    ASSERT_NE(insideEditor.currentStorage(), nullptr);
    // Opening the editors may itself have asked for these items; from here on a GET can be put
    // down to the deletion.
    fake.http().clearRequests();

    service->deleteFromCloud(doomed, true, fake.rootId());
    ASSERT_TRUE(waitForIdle());
    EXPECT_EQ(service->folderCache()->get(doomed), nullptr);
    EXPECT_TRUE(changes.folders.contains(fake.rootId()));
    // The map inside is checked at once: the drive says it is gone.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return !requestsTo(QStringLiteral("/items/") + inside, "GET").isEmpty(); }, 5000));
    // An absent request cannot be waited for. The check of the inner map has already been seen, so
    // this short pause gives a wrong check of the outer one time to show up.
    QTest::qWait(50);
    EXPECT_TRUE(requestsTo(QStringLiteral("/items/") + outside, "GET").isEmpty());
}

TEST_F(OneDriveTasks, NewFolderTakesAFreeNameFromTheCachedListing) {
    signedInService();
    cachedFolder(QStringLiteral("Plans"), fake.rootId());
    service->addFolder(QStringLiteral("Plans"), fake.rootId());
    ASSERT_TRUE(waitForIdle());
    const QList<FakeHttpRequest> posts = requestsTo(QStringLiteral("/children"), "POST");
    ASSERT_EQ(posts.size(), 1);
    // "Plans" is taken in the cached listing, so the name sent is already "Plans (1)"; the single
    // POST shows that no first attempt with the taken name went out.
    EXPECT_EQ(posts.first().json().value(QStringLiteral("name")).toString(), QStringLiteral("Plans (1)"));
    EXPECT_EQ(posts.first().header("Content-Type"), QByteArrayLiteral("application/json"));
    const QString created = fake.findChild(fake.rootId(), QStringLiteral("Plans (1)"));
    ASSERT_FALSE(created.isEmpty());
    EXPECT_NE(service->folderCache()->findSubFolder(QStringLiteral("Plans (1)"), fake.rootId()), nullptr);
    EXPECT_TRUE(changes.folders.contains(fake.rootId()));
}

TEST_F(OneDriveTasks, RefusedMoveShowsTheStatusAndRelistsTheSource) {
    signedInService();
    const QString source = cachedFolder(QStringLiteral("Source"), fake.rootId());
    const QString target = cachedFolder(QStringLiteral("Target"), fake.rootId());
    const QString id = cacheDriveFile(QStringLiteral("Plan.qvrx"), "plan", source);
    fake.putFile(target, QStringLiteral("Plan.qvrx"), "other"); // the name is taken there
    service->moveFile(id, false, source, target);
    ASSERT_TRUE(waitForIdle());
    EXPECT_TRUE(wasShown(provider()->moveOnCloudError(), QStringLiteral("status = 409")));
    // Comparing the whole list proves that the source is reported once and the target not at all.
    EXPECT_EQ(changes.folders, QStringList{source});
    EXPECT_EQ(fileInfo()->get(id)->parentId(), source) << "nothing changes here before the drive confirmed";
}

// A folder moved into itself, or into a folder below it as far as the folder
// cache knows, is refused before the drive is asked; a folder beside it takes it.
TEST_F(OneDriveTasks, AFolderIsNeverMovedIntoItselfOrBelowIt) {
    signedInService();
    const QString outer = cachedFolder(QStringLiteral("Outer"), fake.rootId());
    const QString inner = cachedFolder(QStringLiteral("Inner"), outer);
    const QString deepest = cachedFolder(QStringLiteral("Deepest"), inner);
    const QString beside = cachedFolder(QStringLiteral("Beside"), fake.rootId());
    // The three targets are the folder itself, its child and its grandchild, so the refusal has to
    // follow the chain of parents and not just one step.
    for (const QString &target : {outer, inner, deepest}) {
        // Without this, the message from the first target would satisfy wasShown for the other
        // two.
        feedback.shown.clear();
        fake.http().clearRequests();
        service->moveFile(outer, true, fake.rootId(), target);
        ASSERT_TRUE(waitForIdle());
        EXPECT_TRUE(wasShown(provider()->moveOnCloudError(), cloudFolderIntoItselfRefusal()));
        EXPECT_TRUE(fake.http().requests().isEmpty());
        EXPECT_EQ(fake.item(outer).parentId, fake.rootId());
    }
    // The same folder with a permitted target must go through, which shows that the refusals above
    // depend on the target.
    service->moveFile(outer, true, fake.rootId(), beside);
    ASSERT_TRUE(waitForIdle());
    EXPECT_EQ(fake.item(outer).parentId, beside);
}

TEST_F(OneDriveTasks, MoveAndRenameFollowTheDrivesAnswer) {
    signedInService();
    const QString source = cachedFolder(QStringLiteral("Source"), fake.rootId());
    const QString target = cachedFolder(QStringLiteral("Target"), fake.rootId());
    const QString id = cacheDriveFile(QStringLiteral("Plan.qvrx"), "plan", source);
    service->moveFile(id, false, source, target);
    ASSERT_TRUE(waitForIdle());
    EXPECT_EQ(fake.item(id).parentId, target);
    EXPECT_EQ(fileInfo()->get(id)->parentId(), target);
    // Both listings changed, and the order matters to this comparison: source first, then target.
    EXPECT_EQ(changes.folders, (QStringList{source, target}));

    // Neither call is followed by a wait: had one started a task, the busy check right after them
    // would see it.
    service->renameFile(id, false, QStringLiteral("Plan.qvrx"), QStringLiteral("Plan.qvrx"), target);
    service->renameFile(id, false, QStringLiteral("Plan.qvrx"), QString(), target);
    EXPECT_FALSE(service->isUserTaskBusy()) << "the same or an empty name does nothing";
    service->renameFile(id, false, QStringLiteral("Plan.qvrx"), QStringLiteral("Final.qvrx"), target);
    ASSERT_TRUE(waitForIdle());
    EXPECT_EQ(fake.item(id).name, QStringLiteral("Final.qvrx"));
    EXPECT_EQ(fileInfo()->get(id)->name(), QStringLiteral("Final.qvrx"));
    EXPECT_TRUE(feedback.shown.isEmpty());
}

TEST_F(OneDriveTasks, ThrottledRenameEndsWithTryAgainLaterAndChangesNothing) {
    signedInService();
    const QString id = cacheDriveFile(QStringLiteral("Plan.qvrx"), "plan");
    fake.http().enqueue(
        QStringLiteral("/items/") + id,
        FakeGraphServer::graphError(503, QStringLiteral("serviceNotAvailable"), QStringLiteral("Busy"))
            .setHeader("Retry-After", "1"),
        10);
    service->renameFile(id, false, QStringLiteral("Plan.qvrx"), QStringLiteral("Other.qvrx"), fake.rootId());
    ASSERT_TRUE(waitForIdle());
    EXPECT_TRUE(wasShown(provider()->renameOnCloudError(),
                         localizedString(QStringLiteral("onedrive_try_again_later"))));
    EXPECT_EQ(fileInfo()->get(id)->name(), QStringLiteral("Plan.qvrx"));
    EXPECT_EQ(fake.item(id).name, QStringLiteral("Plan.qvrx"));
}

TEST_F(OneDriveTasks, MapsNeverUploadedAreChangedHereWithoutRequests) {
    signedInService();
    const QString folder = cachedFolder(QStringLiteral("Folder"), fake.rootId());
    const QString id = newLocalFile(QStringLiteral("Draft.qvrx"), "draft");
    // Setting up may have sent requests; the empty list expected at the end must cover just the
    // three operations below.
    fake.http().clearRequests();
    network.setOnline(false);

    service->moveFile(id, false, service->folderCache()->rootFolderId(), folder);
    // There is no wait in this test: the changes must be in place when each call returns.
    EXPECT_FALSE(service->isUserTaskBusy());
    EXPECT_EQ(fileInfo()->get(id)->parentId(), folder);
    service->renameFile(id, false, QStringLiteral("Draft.qvrx"), QStringLiteral("Renamed.qvrx"), folder);
    EXPECT_EQ(fileInfo()->get(id)->name(), QStringLiteral("Renamed.qvrx"))
        << "its first upload uses this name";
    // Back online before the deletion, so that the missing DELETE is due to the map never having
    // been uploaded and not to the lost connection.
    network.setOnline(true);
    service->deleteFromCloud(id, false, folder);
    EXPECT_EQ(fileInfo()->get(id), nullptr);
    EXPECT_TRUE(fake.http().requests().isEmpty());
}

// ---- operations through the downloader ----

TEST_F(OneDriveTasks, OfflineFlagOnlyAfterASuccessfulDownloadAndDuplicateBesideTheMap) {
    signedInService();
    const QString folder = cachedFolder(QStringLiteral("Folder"), fake.rootId());
    // Placed on the drive without a local copy, so making it available offline needs a download,
    // which the queued 403 then refuses.
    const QString failing = fake.putFile(folder, QStringLiteral("Failing.qvrx"), "f");
    fake.http().enqueue(
        QStringLiteral("/items/") + failing,
        FakeGraphServer::graphError(403, QStringLiteral("accessDenied"), QStringLiteral("No")), 5);
    service->setOffLineAvailable(failing, true);
    ASSERT_TRUE(waitForIdle());
    EXPECT_FALSE(fileInfo()->isOfflineAvailable(failing));
    ASSERT_FALSE(feedback.shown.isEmpty());
    EXPECT_EQ(feedback.shown.last().first,
              localizedString(QStringLiteral("error_title_error_opening_document")));

    const QByteArray plan = mapContainer(QStringLiteral("Plan"));
    const QString map = fake.putFile(folder, QStringLiteral("Plan.qvrx"), plan);
    service->setOffLineAvailable(map, true);
    ASSERT_TRUE(waitForIdle());
    EXPECT_TRUE(fileInfo()->isOfflineAvailable(map));
    EXPECT_TRUE(changes.folders.contains(folder));

    service->duplicateFile(map, QString());
    ASSERT_TRUE(waitForIdle());
    // The copy is looked up in the folder of the original, by the name derived from it:
    // "Plan.qvrx" gives "Plan Copy.qvrx".
    const OneDriveFileInfoItemPtr copy = fileInfo()->findFileName(QStringLiteral("Plan Copy.qvrx"), folder);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(readLocal(copy->oneDriveId()), plan);
}

// ---- links by path ----

TEST_F(OneDriveTasks, PdfPageLinkIsResolvedWithoutItsParametersIgnoringCase) {
    signedInService();
    // Added on the drive alone and not through cachedFolder, so the test does not enter this
    // folder in the cache for the path lookup.
    const QString folder = fake.addFolder(fake.rootId(), QStringLiteral("Maps"));
    const QString id = fake.putFile(folder, QStringLiteral("Report.PDF"), "%PDF-1.4");
    QString opened;
    // The handler is set on the class, not on this service, and refers to a local variable; it is
    // taken out again below before that variable goes out of scope.
    OneDrive::setPdfLinkHandler([&](const QString &link) {
        opened = link;
        return true;
    });
    service->openCloudLink(QStringLiteral("/Maps/Report.PDF#page=3"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !opened.isEmpty(); }, 10000));
    OneDrive::setPdfLinkHandler(nullptr);
    // "/Maps/Report.PDF#page=3" is looked up as "/Maps/Report.PDF", and "#page=3" is put back
    // behind the path of the local copy. The upper-case extension is what tests the split
    // regardless of case.
    EXPECT_EQ(opened, cachePath(id) + QStringLiteral("#page=3"));
    EXPECT_EQ(readLocal(id), QByteArrayLiteral("%PDF-1.4"));
    // Lets the task finish before the fixture is torn down.
    EXPECT_TRUE(waitForIdle());
}

TEST_F(OneDriveTasks, UnresolvablePathIsReported) {
    signedInService();
    service->openMindMap(QStringLiteral("/Nowhere/Plan.qvrx"), QVariant(), QString());
    ASSERT_TRUE(waitForIdle());
    // The message carries the path just as it was passed in, so the user can see which link
    // failed.
    EXPECT_TRUE(wasShown(localizedString(QStringLiteral("cloud_path_resolution_error")),
                         QStringLiteral("/Nowhere/Plan.qvrx")));
}

} // namespace quorvix::test
