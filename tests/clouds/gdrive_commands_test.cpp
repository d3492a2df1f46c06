// The Google Drive service's user operations and its folder and file commands
// against the fake Drive: new folders and renames under unique names, files
// never uploaded changed locally only, items already gone from Drive, a
// trashed folder closing the map open inside it, moves to a single parent,
// throttling, duplicates, offline availability and the folder-changed
// notification.
#include "gdrive_fixture.h"

#include <QJsonArray>
#include <QJsonObject>

#include "clouds/gdrive/gdrive_simple_tasks.h"
#include "platform/notification_center.h"
#include "platform/string_table.h"
#include "store/editor_interface.h"
#include "store/editor_interfaces.h"
#include "store/mind_map_providers.h"

namespace quorvix::test {

namespace {

// An editor that shows one Drive map and records what it is told.
class GDriveCommandsEditor : public EditorInterface {
public:
    // An empty storage id gives an editor that shows no map; it is registered all the same and
    // still records what it is told. The storage is created before the editor registers, so
    // whoever finds it among the registered editors already gets its final currentStorage().
    GDriveCommandsEditor(MindMapProvider *provider, const QString &storageId) : m_provider(provider) {
        if (provider && !storageId.isEmpty())
            m_storage = provider->createStorage(storageId);
        EditorInterfaces::registerEditor(this);
    }
    ~GDriveCommandsEditor() override {
        // Unregistering comes before the storage is disposed; otherwise a lookup in between could
        // reach an editor whose map is being torn down.
        EditorInterfaces::unregisterEditor(this);
        if (m_storage)
            m_storage->dispose();
    }
    QString editorId() const override { return QStringLiteral("GDriveEditor"); }
    MindMapStorage *currentStorage() const override { return m_storage.get(); }
    // Nothing is opened here. The recorded id is how the duplicate test learns which file the
    // service made, since duplicateFile is called there without using a result.
    void openStorage(MindMapProvider *, const QString &storageId, const QVariant &) override { opened << storageId; }
    void asyncOpenMindMap(const QString &, const QString &, const QVariant &) override {}
    bool isEditorModified() const override { return false; }
    bool isAssistantEditor() const override { return false; }
    void commitModelessEditors() override {}
    // Reporting success lets a command that saves the editors first go on; the counter shows that
    // it did ask.
    bool commitEditor() override {
        ++commits;
        return true;
    }
    void mindMapDeleted(MindMapProvider *, const QString &mindMapId) override { deleted << mindMapId; }
    // Just the old id is kept. A rename or a move leaves the Drive id as it is, so the tests
    // expect the map's own id here and read the new name or parent from the file info cache.
    void mindMapRenamed(MindMapProvider *, const QString &oldId, const QString &) override { renamed << oldId; }
    void removeProviderEntries(MindMapProvider *) override {}

    QStringList opened;
    QStringList deleted;
    QStringList renamed;
    int commits = 0;

private:
    MindMapProvider *m_provider;
    MindMapStoragePtr m_storage;
};

} // namespace

// Each test starts signed in, with a folder Work below the root that the folder cache knows, and
// Plan.qvrx inside it on the fake Drive alone. Plan has no local record or cached copy until a
// test calls cacheFile(plan), which the offline availability test leaves out on purpose.
class GDriveCommands : public GDriveFixture {
protected:
    // The order matters: signedInService() creates the service whose pool, caches and
    // notifications the later steps use, and the requests are cleared last so that the counts in a
    // test leave out sign-in and setup.
    void SetUp() override {
        GDriveFixture::SetUp();
        signedInService();
        // With ids in the pool, a new map can get its id while the network is off, which the
        // never-uploaded test relies on.
        fillPool(10);
        work = fake.addFolder(QStringLiteral("Work"), fake.rootId);
        plan = fake.putFile(QStringLiteral("Plan.qvrx"), work, "plan");
        GDriveFolderCache *folders = service->folderCache();
        // A folder added to the fake is unknown to the service. Entering it here gives the cache
        // its name and parent, from which a display path such as "Work/Ideas (1)" can be built.
        folders->folderUpdated(folderEntry(work, QStringLiteral("Work"), fake.rootId));
        // Posts are taken from this service alone. Each one adds an entry, repeats included, so a
        // test that compares the whole list also checks how often and in which order folders were
        // announced.
        m_token = NotificationCenter::defaultCenter().addObserver(
            GDriveFolderChangedNotification, service.get(), [this](const Notification &notification) {
                changedFolders << notification.userInfo.value(QStringLiteral("folder-id")).toString();
            });
        fake.http().clearRequests();
    }
    void TearDown() override {
        // The observer's lambda writes to this object and is bound to the service, so it has to go
        // before the base class takes the service down.
        NotificationCenter::defaultCenter().removeObserver(m_token);
        GDriveFixture::TearDown();
    }
    // Goes through the same JSON shape as an entry Drive would send, with exactly one parent, so
    // that the folder cache can link the folder upwards.
    static GDriveMetadata folderEntry(const QString &id, const QString &name, const QString &parent) {
        return GDriveMetadata::fromDriveFile(QJsonObject{{"id", id},
                                                         {"name", name},
                                                         {"mimeType", GDriveMetadata::FolderMimeType},
                                                         {"parents", QJsonArray{parent}}});
    }
    // Waits until the user tasks are done, moving the clock while nothing is on the wire.
    bool waitIdle() {
        // Gives the event loop a turn before the first check, so that work a command has merely
        // queued can start and is not mistaken for idleness.
        QTest::qWait(1);
        return QTest::qWaitFor(
            [&] {
                // The manual clock moves one second per check, and just while no answer is
                // awaited. Waits before a retry pass quickly that way, without the clock running
                // ahead of a request that is still being answered.
                if (service->http()->awaitedAnswerCount() == 0)
                    clock.advance(1);
                // All three conditions are needed: a finished user task can leave a file to the
                // synchronizer, which may be running or still have files queued. Tests that look
                // at the uploaded result right after waitIdle() depend on this.
                return service->checkUserTaskIdle() && !service->synchronizer()->isBusy() &&
                       service->synchronizer()->queueCount() == 0;
            },
            10000);
    }
    // A map made here and not uploaded yet, in Work.
    QString newLocalMap(const QString &name) {
        const QString id = service->gdriveProvider()->createNewFile(name, work, "draft");
        EXPECT_FALSE(id.isEmpty());
        return id;
    }
    // Counts what goes to the files endpoint. Requests for new ids are left out because a refill
    // of the pool is not caused by the command under test, and uploads do not count either, as
    // their path starts with /upload.
    int driveRequests() const {
        int count = 0;
        for (const FakeHttpRequest &request : const_cast<FakeGDriveServer &>(fake).http().requests())
            count += request.path.startsWith(QLatin1String("/drive/v3/files")) &&
                             !request.path.endsWith(QLatin1String("generateIds"))
                         ? 1
                         : 0;
        return count;
    }
    // Returns the message of each pair shown, not its title, in the order they appeared. An exact
    // comparison therefore also proves that nothing else was shown.
    QStringList errorsShown() const {
        QStringList titles;
        for (const auto &[title, message] : feedback.shown)
            titles << message;
        return titles;
    }

    QString work;
    QString plan;
    QStringList changedFolders;

private:
    NotificationCenter::Token m_token = 0;
};

// Work already holds Ideas, both on Drive and in the folder cache, so asking for Ideas again must
// give "Ideas (1)". The new folder is then checked in the cache, on Drive, in the one notification
// for its parent and in the feedback item.
TEST_F(GDriveCommands, NewFolderGetsAUniqueNameAndItsDisplayPath) {
    service->folderCache()->folderUpdated(folderEntry(fake.addFolder(QStringLiteral("Ideas"), work),
                                                      QStringLiteral("Ideas"), work));
    service->addFolder(QStringLiteral("Ideas"), work);
    ASSERT_TRUE(waitIdle());
    const GDriveFolderInfoItem *made = service->folderCache()->findSubFolder(QStringLiteral("Ideas (1)"), work);
    ASSERT_TRUE(made);
    EXPECT_TRUE(fake.file(made->gdriveId()).isFolder());
    EXPECT_EQ(fake.file(made->gdriveId()).parents, QStringList({work}));
    EXPECT_EQ(changedFolders, QStringList({work}));
    const auto items = FeedbackCenter::feedbackCenter().items();
    ASSERT_FALSE(items.isEmpty());
    EXPECT_EQ(items.last()->message(), QStringLiteral("Work/Ideas (1)"));
    EXPECT_TRUE(feedback.shown.isEmpty());
}

// The two cases build on each other. "PLAN.qvrx" differs from the file's own name in letter case
// alone, so it must not be numbered as if taken. "Other.qvrx" belongs to another file in Work and
// is sent as "Other (1).qvrx".
TEST_F(GDriveCommands, RenameSendsALetterCaseChangeAsTypedAndMakesOtherNamesUnique) {
    struct Case {
        const char *newName;
        const char *sent;
    };
    const Case cases[] = {{"PLAN.qvrx", "PLAN.qvrx"}, {"Other.qvrx", "Other (1).qvrx"}};
    fake.putFile(QStringLiteral("Other.qvrx"), work, "other");
    cacheFile(plan);
    // Work's listing knows Other.qvrx.
    service->folderCache()->updateFolder(
        service->folderCache()->get(work),
        {GDriveMetadata::fromDriveFile(QJsonObject{{"id", "1Other"}, {"name", "Other.qvrx"}, {"fileExtension", "qvrx"}})},
        true);
    GDriveCommandsEditor editor(service->gdriveProvider(), plan);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.newName);
        // Read anew in each round, because the second rename starts from "PLAN.qvrx", the name the
        // first one left.
        const QString current = service->fileInfo()->get(plan)->name();
        service->renameFile(plan, false, current, QString::fromUtf8(c.newName), work);
        ASSERT_TRUE(waitIdle());
        EXPECT_EQ(fake.file(plan).name, QString::fromUtf8(c.sent));
        EXPECT_EQ(service->fileInfo()->get(plan)->name(), QString::fromUtf8(c.sent));
    }
    // One notice per rename, both with the same id.
    EXPECT_EQ(editor.renamed, QStringList({plan, plan}));
    EXPECT_TRUE(feedback.shown.isEmpty());
    // An unchanged or empty name sends nothing.
    fake.http().clearRequests();
    // Plan is called "Other (1).qvrx" by now, so the first call changes nothing and the second has
    // no name to give. Idleness is checked without waiting, which shows that no task was started
    // in the first place.
    service->renameFile(plan, false, QStringLiteral("Other (1).qvrx"), QStringLiteral("Other (1).qvrx"), work);
    service->renameFile(plan, false, QStringLiteral("Other (1).qvrx"), QString(), work);
    EXPECT_TRUE(service->checkUserTaskIdle());
    EXPECT_EQ(driveRequests(), 0);
}

// A folder moved into itself, or into a folder below it as far as the folder
// cache knows, is refused before Drive is asked; a folder beside it takes it.
TEST_F(GDriveCommands, AFolderIsNeverMovedIntoItselfOrBelowIt) {
    // The cache gets the chain Work, Inner, Deepest and the separate folder Beside. Deepest is the
    // telling target: its direct parent is Inner, so comparing the target and its parent with Work
    // would not be enough to refuse it.
    GDriveFolderCache *folders = service->folderCache();
    const QString inner = fake.addFolder(QStringLiteral("Inner"), work);
    const QString deepest = fake.addFolder(QStringLiteral("Deepest"), inner);
    const QString beside = fake.addFolder(QStringLiteral("Beside"), fake.rootId);
    folders->folderUpdated(folderEntry(inner, QStringLiteral("Inner"), work));
    folders->folderUpdated(folderEntry(deepest, QStringLiteral("Deepest"), inner));
    folders->folderUpdated(folderEntry(beside, QStringLiteral("Beside"), fake.rootId));
    for (const QString &target : {work, inner, deepest}) {
        // Cleared in each round so that the single message and the zero requests belong to this
        // target.
        feedback.shown.clear();
        fake.http().clearRequests();
        service->moveFile(work, true, fake.rootId, target);
        ASSERT_TRUE(waitIdle());
        ASSERT_EQ(feedback.shown.size(), 1);
        EXPECT_EQ(feedback.shown.first(),
                  std::make_pair(service->provider()->moveOnCloudError(), cloudFolderIntoItselfRefusal()));
        EXPECT_EQ(driveRequests(), 0);
    }
    feedback.shown.clear();
    service->moveFile(work, true, fake.rootId, beside);
    ASSERT_TRUE(waitIdle());
    EXPECT_TRUE(feedback.shown.isEmpty());
    // The accepted move shows in the local cache too: Work now hangs below Beside instead of the
    // root.
    EXPECT_EQ(folders->get(work)->parentId(), beside);
}

TEST_F(GDriveCommands, NeverUploadedMapChangesLocallyOnlyButAMoveNeedsTheNetwork) {
    // Going offline before the map is made keeps it from being uploaded, so it exists as a local
    // record and file alone.
    network.setOnline(false);
    const QString draft = newLocalMap(QStringLiteral("Draft.qvrx"));
    GDriveCommandsEditor editor(service->gdriveProvider(), draft);
    fake.http().clearRequests();
    feedback.shown.clear(); // "will be uploaded"

    // Drive knows nothing of this map, so the rename works offline, and the open editor hears of
    // it as it would for an uploaded file.
    service->renameFile(draft, false, QStringLiteral("Draft.qvrx"), QStringLiteral("Sketch.qvrx"), work);
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(service->fileInfo()->get(draft)->name(), QStringLiteral("Sketch.qvrx"));
    EXPECT_EQ(editor.renamed, QStringList({draft}));

    const QString other = fake.addFolder(QStringLiteral("Other"), fake.rootId);
    // Unlike the rename, the move is turned down while offline: the parent stays Work and the
    // no-network text is the one message shown.
    service->moveFile(draft, false, work, other);
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(service->fileInfo()->get(draft)->parentId(), work);
    EXPECT_EQ(errorsShown(), QStringList({localizedString(QStringLiteral("no_network_available"))}));

    network.setOnline(true);
    // Back online, each upload is answered 503, so the draft remains a map that Drive does not
    // have while it is moved. Other requests fall through to the fake.
    fake.http().setScript([](const FakeHttpRequest &request) -> std::optional<FakeHttpResponse> {
        if (request.path.startsWith(QLatin1String("/upload")))
            return FakeGDriveServer::driveError(503, QStringLiteral("backendError"), QStringLiteral("Backend Error"));
        return std::nullopt;
    });
    changedFolders.clear();
    editor.renamed.clear();
    service->moveFile(draft, false, work, other);
    // Waits for the user task alone. waitIdle() would also wait for the synchronizer, which may
    // still be busy with the failing upload.
    ASSERT_TRUE(QTest::qWaitFor([&] { return service->checkUserTaskIdle(); }, 30000));
    EXPECT_EQ(service->fileInfo()->get(draft)->parentId(), other);
    // Both folders' listings and the open editor learn of the move at once.
    EXPECT_TRUE(changedFolders.contains(work));
    EXPECT_TRUE(changedFolders.contains(other));
    EXPECT_EQ(editor.renamed, QStringList({draft}));

    network.setOnline(false);
    service->deleteFromCloud(draft, false, other); // refused: not active
    EXPECT_TRUE(service->fileInfo()->get(draft));
    // Covers the whole test since the requests were cleared: neither the rename, the two moves nor
    // the refused deletion touched the files endpoint.
    EXPECT_EQ(driveRequests(), 0);
}

TEST_F(GDriveCommands, ItemsGoneFromDriveAreRemovedLocally) {
    cacheFile(plan);
    // Without a map of its own, this editor still receives notices about deleted maps, which is
    // all it is needed for.
    GDriveCommandsEditor editor(service->gdriveProvider(), QString());
    // Taken while the record still exists, so the later check for the file does not depend on a
    // record that is gone by then.
    const QString cached = cachePath(plan);
    fake.removeFile(plan);

    // A rename answered 404: the record and the cached copy go, with the not-found text.
    service->renameFile(plan, false, QStringLiteral("Plan.qvrx"), QStringLiteral("Renamed.qvrx"), work);
    ASSERT_TRUE(waitIdle());
    EXPECT_FALSE(service->fileInfo()->get(plan));
    EXPECT_FALSE(QFile::exists(cached));
    EXPECT_EQ(editor.deleted, QStringList({plan}));
    EXPECT_EQ(errorsShown(), QStringList({service->gdriveProvider()->fileNotFoundOnCloudError()}));

    // Trashing what is gone counts as success.
    const QString other = fake.putFile(QStringLiteral("Other.qvrx"), work, "o");
    cacheFile(other);
    // The file is missing on Drive before the command runs, but still recorded and cached here.
    // Deleting it must clear the local side and announce the folder without showing an error.
    fake.removeFile(other);
    feedback.shown.clear();
    service->deleteFromCloud(other, false, work);
    ASSERT_TRUE(waitIdle());
    EXPECT_FALSE(service->fileInfo()->get(other));
    EXPECT_TRUE(feedback.shown.isEmpty());
    EXPECT_TRUE(changedFolders.contains(work));
}

TEST_F(GDriveCommands, TrashingAFolderSyncsTheMapOpenInsideAtOnce) {
    const QString sub = fake.addFolder(QStringLiteral("Sub"), work);
    const QString deep = fake.putFile(QStringLiteral("Deep.qvrx"), sub, "deep");
    // Deep's record names Sub as its parent, and this entry links Sub to Work. Together they tell,
    // from local data, that the open map lies inside the folder to be trashed.
    service->folderCache()->folderUpdated(folderEntry(sub, QStringLiteral("Sub"), work));
    cacheFile(deep);
    const QString elsewhere = fake.putFile(QStringLiteral("Elsewhere.qvrx"), fake.rootId, "e");
    cacheFile(elsewhere);
    GDriveCommandsEditor inside(service->gdriveProvider(), deep);
    GDriveCommandsEditor outside(service->gdriveProvider(), elsewhere);
    // Cleared after both maps are cached and open, so that the last check counts requests for
    // Elsewhere made by the deletion itself.
    fake.http().clearRequests();

    service->deleteFromCloud(work, true, fake.rootId);
    ASSERT_TRUE(waitIdle());
    EXPECT_TRUE(fake.file(work).trashed);
    EXPECT_FALSE(service->folderCache()->get(work));
    EXPECT_EQ(inside.deleted, QStringList({deep}));
    EXPECT_FALSE(service->fileInfo()->get(deep));
    // Rules out Elsewhere rather than expecting an empty list: editors can also be told of maps
    // they do not show, so this one may hear of Deep.
    EXPECT_FALSE(outside.deleted.contains(elsewhere));
    EXPECT_TRUE(service->fileInfo()->get(elsewhere));
    EXPECT_EQ(requestsTo(QStringLiteral("/drive/v3/files/") + elsewhere), 0) << "only maps inside are synced";
}

TEST_F(GDriveCommands, MoveLeavesTheTargetAsTheOnlyParent) {
    const QString other = fake.addFolder(QStringLiteral("Other"), fake.rootId);
    const QString target = fake.addFolder(QStringLiteral("Target"), fake.rootId);
    // Drive lists two parents while cacheFile records the first, Work. The move names Work as its
    // source, yet Other has to be dropped as well for Target to end up as the single parent.
    fake.setParents(plan, {work, other});
    cacheFile(plan);
    GDriveCommandsEditor editor(service->gdriveProvider(), plan);
    service->moveFile(plan, false, work, target);
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(fake.file(plan).parents, QStringList({target}));
    EXPECT_EQ(service->fileInfo()->get(plan)->parentId(), target);
    // The source is announced first, then the target, once each. Other lost the file too but gets
    // no notification.
    EXPECT_EQ(changedFolders, QStringList({work, target}));
    EXPECT_EQ(editor.renamed, QStringList({plan}));
    EXPECT_GE(editor.commits, 1) << "editors save before a move";
    EXPECT_TRUE(feedback.shown.isEmpty());
}

TEST_F(GDriveCommands, ThrottlingEndsWithTryAgainLaterAndChangesNoRecord) {
    cacheFile(plan);
    FakeHttpResponse throttled =
        FakeGDriveServer::driveError(403, QStringLiteral("userRateLimitExceeded"), QStringLiteral("Rate Limit Exceeded"));
    // A wait of one second, which waitIdle() passes by moving the manual clock.
    throttled.setHeader("Retry-After", "1");
    fake.http().setScript([throttled](const FakeHttpRequest &request) -> std::optional<FakeHttpResponse> {
        // The rename is sent as a PATCH, so it alone is throttled. Every PATCH gets the same
        // answer, and the task can therefore end only by giving up.
        if (request.method == "PATCH")
            return throttled;
        return std::nullopt;
    });
    service->renameFile(plan, false, QStringLiteral("Plan.qvrx"), QStringLiteral("Later.qvrx"), work);
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(service->fileInfo()->get(plan)->name(), QStringLiteral("Plan.qvrx"));
    EXPECT_EQ(errorsShown(), QStringList({localizedString(QStringLiteral("gdrive_try_again_later"))}));
    EXPECT_GT(fake.http().requestCount(plan), 1) << "tried again before giving up";
}

TEST_F(GDriveCommands, DuplicateNamesTheCopyAndNumbersItWhenTaken) {
    cacheFile(plan);
    GDriveCommandsEditor editor(service->gdriveProvider(), QString());
    // Both rounds duplicate the same source. The first finds "Plan Copy.qvrx" free; the second
    // meets the copy made in the first and moves on to "Plan Copy (1).qvrx".
    for (const QString &expected : {QStringLiteral("Plan Copy.qvrx"), QStringLiteral("Plan Copy (1).qvrx")}) {
        SCOPED_TRACE(expected.toStdString());
        service->duplicateFile(plan, editor.editorId());
        ASSERT_TRUE(waitIdle());
        ASSERT_FALSE(editor.opened.isEmpty());
        // The copy's id is not known in advance; the editor named in the call was asked to open
        // it, and its last recorded id is the copy.
        const GDriveFileInfoItemPtr copy = service->fileInfo()->get(editor.opened.last());
        ASSERT_TRUE(copy);
        EXPECT_EQ(copy->name(), expected);
        EXPECT_EQ(copy->parentId(), work);
        EXPECT_EQ(readLocal(copy->gdriveId()), QByteArray("plan"));
        QString duplicatedTitle = localizedString(QStringLiteral("gdrive_mindmap_duplicated"));
        duplicatedTitle.replace(QStringLiteral("%s"), expected);
        // Searches all feedback items instead of the newest, so the order in which items arrive
        // does not matter. The path expected here starts with a slash, unlike the one for a new
        // folder.
        const auto items = FeedbackCenter::feedbackCenter().items();
        EXPECT_TRUE(std::any_of(items.cbegin(), items.cend(), [&](const std::shared_ptr<FeedbackItem> &item) {
            return item->title() == duplicatedTitle && item->message() == QStringLiteral("/Work/") + expected;
        }));
    }
    EXPECT_EQ(fake.filesNamed(QStringLiteral("Plan Copy (1).qvrx")).size(), 1) << "the copy was uploaded";
}

TEST_F(GDriveCommands, OfflineAvailabilityOnDownloadsFirstOffNeedsNoNetwork) {
    // Plan is on Drive but has no local copy, so switching the flag on has to fetch the file
    // before it can be kept for offline use.
    service->setOffLineAvailable(plan, true);
    ASSERT_TRUE(waitIdle());
    EXPECT_TRUE(service->fileInfo()->isOfflineAvailable(plan));
    EXPECT_EQ(readLocal(plan), QByteArray("plan"));
    EXPECT_EQ(changedFolders, QStringList({work}));

    network.setOnline(false);
    // Checked without waiting: switching off takes effect within the call, even without a network.
    service->setOffLineAvailable(plan, false);
    EXPECT_FALSE(service->fileInfo()->isOfflineAvailable(plan));
}

TEST_F(GDriveCommands, CopyToGoogleDriveItselfDoesNothing) {
    cacheFile(plan);
    const int records = service->fileInfo()->count();
    // Source and target are the same service, so a copy would show up as one more record; the
    // count must stay as it was.
    service->copyToCloud(plan, service->gdriveProvider(), work);
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(service->fileInfo()->count(), records);
}

TEST_F(GDriveCommands, FolderChangedIsPostedOnlyForAnId) {
    // A null and an empty string are both tried, and neither may reach the observers. The one
    // entry expected comes from the third call.
    service->dispatchFolderChanged(QString());
    service->dispatchFolderChanged(QStringLiteral(""));
    service->dispatchFolderChanged(work);
    EXPECT_EQ(changedFolders, QStringList({work}));
}

TEST_F(GDriveCommands, CommandsAreRefusedWhileAUserTaskRuns) {
    fake.http().setScript([](const FakeHttpRequest &request) -> std::optional<FakeHttpResponse> {
        // A delay of 200 ms keeps the first folder's task running while the next calls are made,
        // and the 500 means that it never succeeds.
        if (request.method == "POST") {
            FakeHttpResponse slow = FakeGDriveServer::driveError(500, QStringLiteral("x"), QStringLiteral("slow"));
            slow.delayMs = 200;
            return slow;
        }
        return std::nullopt;
    });
    service->addFolder(QStringLiteral("First"), work);
    service->addFolder(QStringLiteral("Second"), work);
    EXPECT_EQ(service->userTasks().size(), 1);
    service->renameFile(plan, false, QStringLiteral("Plan.qvrx"), QStringLiteral("X.qvrx"), work);
    // Still the first task alone: later commands are dropped, not queued. The name checked after
    // waitIdle() confirms that the rename was not merely held back until the first task ended.
    EXPECT_EQ(service->userTasks().size(), 1);
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(fake.file(plan).name, QStringLiteral("Plan.qvrx"));
}

} // namespace quorvix::test
