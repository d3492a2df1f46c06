// The cloud service framework over the fake remote: sign-in states, the
// periodic schedule within its random bounds, offline work, conflicts,
// retries, user tasks and external downloads.
#include <gtest/gtest.h>

#include "cloud_test_support.h"
#include "platform/notification_center.h"
#include "platform/user_defaults.h"
#include "store/cloud/cloud_external_file_downloader.h"

using namespace quorvix;
using namespace quorvix::test;

namespace {

using CloudServiceTest = CloudFixture;

// Counts the notifications of one name from one sender while it lives.
class NotificationCounter {
public:
    // The observer captures this, so a counter has to stay where it was made: a copy would share
    // the token while the calls still went to the first object.
    NotificationCounter(const QString &name, const void *sender) {
        m_token = NotificationCenter::defaultCenter().addObserver(name, sender,
                                                                  [this](const Notification &) { ++count; });
    }
    // Without the removal, a later notification would call into a destroyed counter.
    ~NotificationCounter() { NotificationCenter::defaultCenter().removeObserver(m_token); }
    int count = 0;

private:
    NotificationCenter::Token m_token;
};

// Keeps the milliseconds, so 456,000 ms gives 456.0. The result is negative when the second time
// is the earlier one.
double secondsBetween(const QDateTime &from, const QDateTime &to) {
    return from.msecsTo(to) / 1000.0;
}

} // namespace

// The factor is 0.95 plus the last three digits of the random number in ten-thousandths: 0 gives
// 0.95, and 999 gives 0.95 + 0.0999 = 1.0499.
TEST(CloudJitterTest, FactorRunsFromNinetyFiveHundredthsTo1_0499) {
    EXPECT_DOUBLE_EQ(CloudService::jitterFactor(0), 0.95);
    EXPECT_DOUBLE_EQ(CloudService::jitterFactor(999), 1.0499);
    // 1000 wraps round to 0, so the upper bound cannot be passed.
    EXPECT_DOUBLE_EQ(CloudService::jitterFactor(1000), 0.95);
    // The largest 32-bit value is 4294967295; its last three digits, 295, give 0.9795.
    EXPECT_DOUBLE_EQ(CloudService::jitterFactor(0xFFFFFFFFu), 0.95 + 295 / 10000.0);
}

TEST_F(CloudServiceTest, EveryDueTimeDrawsItsOwnFactor) {
    // Poll, sync and clean-up each take the next random number.
    randomValues = {0, 999, 500};
    const QDateTime start = clock.now();
    auto service = makeService();
    EXPECT_DOUBLE_EQ(secondsBetween(start, service->nextPollTime()), 480 * 0.95);
    EXPECT_DOUBLE_EQ(secondsBetween(start, service->nextSyncTime()), 1800 * 1.0499);
    EXPECT_DOUBLE_EQ(secondsBetween(start, service->nextCacheCleanTime()), 172800 * 1.0);
    // The clean-up date is also stored in the user defaults, where a later start finds it.
    EXPECT_EQ(UserDefaults::standardUserDefaults().objectForKey("testcloud.cacheclean.due").toDateTime(),
              service->nextCacheCleanTime());
}

TEST_F(CloudServiceTest, SignInStatesFromDisconnectedToReady) {
    auto service = makeService();
    FakeCloudProvider *provider = service->fakeProvider();
    EXPECT_EQ(service->cloudServiceState(), CloudServiceState::Disconnected);
    EXPECT_FALSE(provider->enabled());
    EXPECT_FALSE(provider->isInitialized());

    // Made after the service and before the session, so the counts leave out whatever the
    // construction posts.
    NotificationCounter states(CloudStateChangeNotification, service.get());
    NotificationCounter initialized(MindMapProviderInitializedNotification, provider);
    // Keeps the initialization open until the test completes its task by hand, so that the state
    // in between can be checked.
    service->autoInitialize = false;
    service->initiateSession();
    service->initiateSession();
    EXPECT_EQ(service->restores, 1) << "a session starts once";
    EXPECT_EQ(service->cloudServiceState(), CloudServiceState::Initializing);
    EXPECT_TRUE(provider->enabled());
    EXPECT_TRUE(network.isRegistered(service.get()));
    EXPECT_GE(states.count, 1);

    // The test has only a weak pointer; that it can be locked shows that something still holds the
    // running task.
    auto task = service->lastInitializationTask.lock();
    ASSERT_TRUE(task);
    // Completing the task makes the service ready within the call, so the checks below need no
    // waiting.
    task->complete(true);
    EXPECT_EQ(service->cloudServiceState(), CloudServiceState::Ready);
    EXPECT_TRUE(service->isActive());
    EXPECT_TRUE(service->isTickScheduled());
    EXPECT_EQ(initialized.count, 1);
    EXPECT_TRUE(provider->isInitialized());

    // Offline it stays ready, but inactive and without ticks.
    network.setOnline(false);
    EXPECT_EQ(service->cloudServiceState(), CloudServiceState::Ready);
    EXPECT_FALSE(service->isActive());
    // A tick planned while online may still have to run out; offline it must not plan another.
    QTest::qWait(20);
    EXPECT_FALSE(service->isTickScheduled());
}

// Failure does not lead back to Disconnected: the service stays in Initializing, inactive and
// without ticks.
TEST_F(CloudServiceTest, AFailedInitializationLeavesTheServiceWaiting) {
    auto service = makeService();
    service->initializationSucceeds = false;
    service->initiateSession();
    // A fixed wait, because isInitialized() would not become true here and there is no other state
    // to wait for.
    QTest::qWait(20);
    EXPECT_EQ(service->cloudServiceState(), CloudServiceState::Initializing);
    EXPECT_FALSE(service->isActive());
    EXPECT_FALSE(service->isTickScheduled());
}

TEST_F(CloudServiceTest, SigningOutAsksFirstAndForgetsTheAccount) {
    auto service = readyService();
    TestEditor editor(service->provider().get(), QStringLiteral("/a.qvrx"));
    // This task gives the sign-out something to drop. Were the network not cut at once, the queue
    // could run empty by itself and the count of 0 below would prove nothing.
    service->synchronizer()->synchronizeFiles({QStringLiteral("/gone.qvrx")});
    network.setOnline(false); // hold the queue

    QStringList asked;
    // The answer false must leave the state as it was. The second text passed to the question is
    // not recorded.
    service->deauthorize([&](const QString &message, const QString &, const QString &button) {
        asked << message << button;
        return false;
    });
    EXPECT_EQ(asked, QStringList({"Disconnect from TestCloud?", "Disconnect"}));
    EXPECT_EQ(service->cloudServiceState(), CloudServiceState::Ready);

    service->authorized = false;
    service->deauthorize([](const QString &, const QString &, const QString &) { return true; });
    EXPECT_EQ(service->cloudServiceState(), CloudServiceState::Disconnected);
    EXPECT_FALSE(service->fakeProvider()->enabled());
    EXPECT_EQ(service->synchronizer()->queueCount(), 0) << "the queue of a forgotten account goes";
    // The open editor is told exactly once to let go of the provider.
    EXPECT_EQ(editor.forgotten, QList<MindMapProvider *>({service->provider().get()}));
    EXPECT_EQ(service->fakeProvider()->searchCacheDrops, 1);
    EXPECT_FALSE(network.isRegistered(service.get()));
}

TEST_F(CloudServiceTest, ARefusedSignInKeepsUnsavedEditsInTheCachedCopies) {
    remote.files.insert(QStringLiteral("/a.qvrx"), {"base", 1});
    auto service = readyService();
    service->cache.insert(QStringLiteral("/a.qvrx"), {"base", "base", 1});
    TestEditor editor(service->provider().get(), QStringLiteral("/a.qvrx"));
    editor.modified = true;
    // Stays at -1 if the commit is not called at all, which keeps that case apart from a commit
    // that comes after the map was closed.
    int storagesAtCommit = -1;
    editor.onCommit = [&] {
        storagesAtCommit = int(service->provider()->storages().size());
        // Changes only the text and leaves the base, so "unsaved text" against "base" remains a
        // local change for the next sign-in.
        service->cache[QStringLiteral("/a.qvrx")].data = "unsaved text";
    };

    // The service refused the sign-in: the map closes, its copy stays for the next one.
    service->reauthorize();
    EXPECT_FALSE(editor.modified);
    EXPECT_EQ(storagesAtCommit, 1) << "saved while the editor still had its map";
    EXPECT_EQ(service->cache.value(QStringLiteral("/a.qvrx")).data, "unsaved text");
    // The order is what counts: first the commit, with one storage open, then the closing of the
    // storages.
    EXPECT_TRUE(service->provider()->storages().isEmpty());
    EXPECT_EQ(editor.forgotten, QList<MindMapProvider *>({service->provider().get()}));
}

// The test moves the clock by hand to both sides of each bound, so it holds for whatever factors
// are drawn. For the poll the bounds are 456 and 503.952 seconds.
TEST_F(CloudServiceTest, TheScheduleRunsWithinItsRandomBounds) {
    const QDateTime start = clock.now();
    auto service = makeService();
    service->cache.insert(QStringLiteral("/open.qvrx"), {"v1", "v1", 1});
    remote.files.insert(QStringLiteral("/open.qvrx"), {"v1", 1});
    // Keeps the map open, which gives the poll a file to look at.
    TestEditor editor(service->provider().get(), QStringLiteral("/open.qvrx"));
    service->initiateSession();
    ASSERT_TRUE(QTest::qWaitFor([&] { return service->isInitialized(); }, 30000));

    // Becoming ready polls the open map at once.
    ASSERT_TRUE(waitIdle(service.get()));
    EXPECT_EQ(service->synchronizersMade, 1);
    const double pollIn = secondsBetween(clock.now(), service->nextPollTime());
    EXPECT_GE(pollIn, 480 * 0.95);
    EXPECT_LE(pollIn, 480 * 1.0499);

    // Nothing is due before the earliest bound, whatever the ticks do.
    clock.advance(480 * 0.95 - 1);
    QTest::qWait(30);
    EXPECT_EQ(service->synchronizersMade, 1);

    // The next tick after the latest bound polls again, and plans the next poll.
    clock.advance(480 * 0.1 + 2);
    ASSERT_TRUE(QTest::qWaitFor([&] { return service->synchronizersMade == 2; }, 30000));
    const double nextPollIn = secondsBetween(clock.now(), service->nextPollTime());
    EXPECT_GE(nextPollIn, 480 * 0.95);
    EXPECT_LE(nextPollIn, 480 * 1.0499);

    // The sync of every file comes about every 1,800 seconds from the start.
    const QDateTime syncDue = service->nextSyncTime();
    EXPECT_GE(secondsBetween(start, syncDue), 1800 * 0.95);
    EXPECT_LE(secondsBetween(start, syncDue), 1800 * 1.0499);
    clock.advance(secondsBetween(clock.now(), syncDue) + 1);
    // A due time that moves on is the sign that the sync ran and planned its next one.
    ASSERT_TRUE(QTest::qWaitFor([&] { return service->nextSyncTime() > syncDue; }, 30000));
    const double syncIn = secondsBetween(clock.now(), service->nextSyncTime());
    EXPECT_GE(syncIn, 1800 * 0.95);
    EXPECT_LE(syncIn, 1800 * 1.0499);
}

TEST_F(CloudServiceTest, TheCacheCleanUpDateOutlivesTheProgram) {
    auto first = makeService();
    const QDateTime due = first->nextCacheCleanTime();
    EXPECT_GE(secondsBetween(clock.now(), due), 172800 * 0.95);
    first->terminateSession();
    CloudServices::instance().unregisterCloud(first.get());

    // A later start reuses the stored date; once it has passed, the first tick cleans up.
    clock.advance(3 * 86400);
    auto second = makeService();
    EXPECT_EQ(second->nextCacheCleanTime(), due);
    // An overdue date alone does not clean up; that waits for the ticks of a session.
    EXPECT_EQ(second->cacheCleanups, 0);
    second->initiateSession();
    ASSERT_TRUE(QTest::qWaitFor([&] { return second->cacheCleanups == 1; }, 30000));
    // The new date is at least 164,160 seconds away, well over the one day asked for here.
    EXPECT_GT(second->nextCacheCleanTime(), clock.now().addSecs(86400));
    // Lets more ticks pass, to see that the clean-up is not repeated.
    QTest::qWait(30);
    EXPECT_EQ(second->cacheCleanups, 1);
}

TEST_F(CloudServiceTest, OfflineWorkQueuesAndGoesOnWhenOnline) {
    remote.files.insert(QStringLiteral("/a.qvrx"), {"a1", 1});
    remote.files.insert(QStringLiteral("/b.qvrx"), {"b1", 1});
    auto service = readyService();
    service->cache.insert(QStringLiteral("/a.qvrx"), {"a1", "a1", 1});
    service->cache.insert(QStringLiteral("/b.qvrx"), {"b1", "b1", 1});

    // The connection drops while a sync runs: the queue is held, nothing is lost.
    remote.holdAnswers = true;
    service->editLocally(QStringLiteral("/a.qvrx"), "a2");
    service->editLocally(QStringLiteral("/b.qvrx"), "b2");
    // The return value is the number of files queued.
    EXPECT_EQ(service->synchronize(), 2);
    ASSERT_TRUE(service->synchronizer()->current());
    network.setOnline(false);
    remote.holdAnswers = false;
    remote.releaseAnswers();
    // The file under way goes back into the queue, which therefore still holds both. Its answer,
    // released after the drop, must not count as an upload.
    EXPECT_FALSE(service->synchronizer()->current());
    EXPECT_EQ(service->synchronizer()->queueCount(), 2);
    EXPECT_TRUE(remote.log.isEmpty());

    // Offline: cached maps still open, a sync queues nothing new and says why.
    struct Recorder : CloudFileSynchronizerDelegate {
        void syncCompleted(CloudTask *, const QString &fileId, const QVariant &,
                           const QString &error) override {
            reports << fileId + QLatin1Char('|') + error;
        }
        QStringList reports;
    } recorder;
    FakeFileSynchronizer opener(service.get(), &recorder);
    // "/a.qvrx" is in the cache and opens without an error; "/c.qvrx" is not, so it needs the
    // network. Both reports come within the call.
    opener.getMostRecentVersionForFileId(QStringLiteral("/a.qvrx"), QVariant());
    opener.getMostRecentVersionForFileId(QStringLiteral("/c.qvrx"), QVariant());
    EXPECT_EQ(recorder.reports, QStringList({"/a.qvrx|", "/c.qvrx|No network connection is available."}));
    EXPECT_EQ(service->synchronize(), 0);
    service->manualSynchronize();
    ASSERT_FALSE(feedback.shown.isEmpty());
    EXPECT_EQ(feedback.shown.last().second, "No network connection is available.");
    QTest::qWait(20);
    EXPECT_TRUE(remote.log.isEmpty());

    // Back online: the held files go up.
    network.setOnline(true);
    ASSERT_TRUE(waitIdle(service.get()));
    EXPECT_EQ(remote.files.value(QStringLiteral("/a.qvrx")).data, "a2");
    EXPECT_EQ(remote.files.value(QStringLiteral("/b.qvrx")).data, "b2");
}

TEST_F(CloudServiceTest, WhenBothSidesChangedBothVersionsAreKept) {
    remote.files.insert(QStringLiteral("/Maps/Plan.qvrx"), {"base", 1});
    auto service = readyService();
    service->cache.insert(QStringLiteral("/Maps/Plan.qvrx"), {"base", "base", 1});
    // With "base" as the common ancestor, both the cached "mine" and the remote "theirs" now count
    // as changes.
    service->editLocally(QStringLiteral("/Maps/Plan.qvrx"), "mine");
    remote.put(QStringLiteral("/Maps/Plan.qvrx"), "theirs");

    // Both modes must settle the conflict in the same way.
    for (CloudSyncMode mode : {CloudSyncMode::Upload, CloudSyncMode::Sync}) {
        SCOPED_TRACE(cloudSyncModeName(mode).toStdString());
        // Emptied in each pass, so that the checks below see only the copy and the message of this
        // mode.
        feedback.shown.clear();
        service->conflictCopies.clear();
        service->synchronizer()->synchronizeFiles({QStringLiteral("/Maps/Plan.qvrx")}, mode);
        ASSERT_TRUE(waitIdle(service.get()));
        EXPECT_EQ(remote.files.value(QStringLiteral("/Maps/Plan.qvrx")).data, "theirs")
            << "the newer remote version is never overwritten";
        ASSERT_EQ(service->conflictCopies.size(), 1);
        const QString copy = service->conflictCopies.first();
        EXPECT_EQ(remote.files.value(copy).data, "mine") << "the local version goes up as a copy";
        EXPECT_TRUE(
            feedback.shown.contains(std::make_pair(QStringLiteral("Synchronising with TestCloud…"),
                                                   QStringLiteral("The map was changed on TestCloud and "
                                                                  "here: a conflict copy was made"))));
        // The next sync of the file brings the remote version down.
        service->synchronizer()->synchronizeFiles({QStringLiteral("/Maps/Plan.qvrx")}, CloudSyncMode::Sync);
        ASSERT_TRUE(waitIdle(service.get()));
        EXPECT_EQ(service->cache.value(QStringLiteral("/Maps/Plan.qvrx")).data, "theirs");
        // Again for the next mode.
        service->editLocally(QStringLiteral("/Maps/Plan.qvrx"), "mine");
        remote.put(QStringLiteral("/Maps/Plan.qvrx"), "theirs");
    }
    EXPECT_TRUE(remote.files.contains(QStringLiteral("/Maps/Plan Conflict Copy.qvrx")));
    // The first pass took the plain name, so the second gets a number. The addition goes before
    // the extension.
    EXPECT_TRUE(remote.files.contains(QStringLiteral("/Maps/Plan Conflict Copy (1).qvrx")));
}

// The cached copy equals its base, so without the editor this would be a plain download. The
// modified flag alone makes it a conflict.
TEST_F(CloudServiceTest, UnsavedEditsTurnARemoteChangeIntoAConflictCopy) {
    remote.files.insert(QStringLiteral("/a.qvrx"), {"base", 1});
    auto service = readyService();
    service->cache.insert(QStringLiteral("/a.qvrx"), {"base", "base", 1});
    TestEditor editor(service->provider().get(), QStringLiteral("/a.qvrx"));
    editor.modified = true;
    remote.put(QStringLiteral("/a.qvrx"), "theirs");
    service->highPrioritySynchronizeFile(QStringLiteral("/a.qvrx"));
    ASSERT_TRUE(waitIdle(service.get()));
    EXPECT_EQ(service->conflictCopies, QStringList({"/a Conflict Copy.qvrx"}));
    EXPECT_FALSE(remote.log.contains(QStringLiteral("download:/a.qvrx")))
        << "the poll does not pull the remote version under unsaved edits";
}

TEST_F(CloudServiceTest, UnsavedEditsAreSavedIntoTheCopyBeforeTheDecision) {
    // Three cases: "/a.qvrx" has edits that can be saved, "/b.qvrx" has edits that cannot, and
    // "/c.qvrx" has no editor.
    for (const char *id : {"/a.qvrx", "/b.qvrx", "/c.qvrx"})
        remote.files.insert(QString::fromLatin1(id), {"base", 1});
    auto service = readyService();
    for (const char *id : {"/a.qvrx", "/b.qvrx", "/c.qvrx"})
        service->cache.insert(QString::fromLatin1(id), {"base", "base", 1});
    TestEditor editor(service->provider().get(), QStringLiteral("/a.qvrx"));
    editor.modified = true;
    // Stands for the save: it writes the edits into the cached copy, as an editor does with its
    // map.
    editor.onCommit = [&] { service->cache[QStringLiteral("/a.qvrx")].data = "unsaved text"; };
    TestEditor other(service->provider().get(), QStringLiteral("/b.qvrx"));
    other.modified = true; // its edits cannot be saved

    remote.put(QStringLiteral("/a.qvrx"), "theirs");
    service->highPrioritySynchronizeFile(QStringLiteral("/a.qvrx"));
    ASSERT_TRUE(waitIdle(service.get()));
    EXPECT_FALSE(editor.modified);
    ASSERT_EQ(service->conflictCopies, QStringList({"/a Conflict Copy.qvrx"}));
    // Had the copy been made before the commit, it would hold "base" and the edits would be lost.
    EXPECT_EQ(remote.files.value(QStringLiteral("/a Conflict Copy.qvrx")).data, "unsaved text");
    EXPECT_EQ(remote.files.value(QStringLiteral("/a.qvrx")).data, "theirs");

    // Another map's unsaved edits do not hold back a map nobody edits.
    remote.put(QStringLiteral("/c.qvrx"), "theirs too");
    service->highPrioritySynchronizeFile(QStringLiteral("/c.qvrx"));
    ASSERT_TRUE(waitIdle(service.get()));
    // Still the one copy from before: "/c.qvrx" was simply downloaded.
    EXPECT_EQ(service->conflictCopies.size(), 1);
    EXPECT_EQ(service->cache.value(QStringLiteral("/c.qvrx")).data, "theirs too");
    EXPECT_TRUE(other.modified);
}

TEST_F(CloudServiceTest, AFailedFileIsTriedAgainLaterAndShownOnce) {
    auto service = readyService();
    // An empty base and revision 0 describe a file that has not been uploaded yet.
    service->cache.insert(QStringLiteral("/a.qvrx"), {"a", QByteArray(), 0});
    // Two failures, so that the wait can be seen to grow before the third attempt succeeds.
    remote.failNext(QStringLiteral("/a.qvrx"), 2);
    service->synchronizer()->synchronizeFiles({QStringLiteral("/a.qvrx")});
    ASSERT_TRUE(waitIdle(service.get()));
    // waitIdle() returns although an item is waiting for its next attempt, so idle does not mean
    // that nothing is left to do.
    ASSERT_EQ(service->synchronizer()->waitingItems().size(), 1);
    const SyncQueueItem waiting = service->synchronizer()->waitingItems().first();
    EXPECT_EQ(waiting.attempts(), 1);
    EXPECT_EQ(secondsBetween(clock.now(), waiting.notBefore()), 60);
    EXPECT_EQ(feedback.shown.size(), 1);
    EXPECT_EQ(feedback.shown.first(), std::make_pair(QStringLiteral("Synchronisation with TestCloud failed"),
                                                     QStringLiteral("Server error 500\na.qvrx")));

    // Not before its time; then again, and the next wait is twice as long.
    QTest::qWait(20);
    // One of the two failures is still unused, which shows that no attempt was made during the
    // wait.
    EXPECT_EQ(remote.failures.value(QStringLiteral("/a.qvrx")).count, 1);
    clock.advance(60);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return remote.failures.value(QStringLiteral("/a.qvrx")).count == 0; }, 30000));
    // A second wait, because the failure is used up before the item is back among the waiting
    // ones.
    ASSERT_TRUE(QTest::qWaitFor([&] { return service->synchronizer()->waitingItems().size() == 1; }, 30000));
    // Twice the first wait of 60 seconds, counted from the time of this second failure.
    EXPECT_EQ(secondsBetween(clock.now(), service->synchronizer()->waitingItems().first().notBefore()), 120);
    clock.advance(120);
    ASSERT_TRUE(QTest::qWaitFor([&] { return remote.files.contains(QStringLiteral("/a.qvrx")); }, 30000));
    EXPECT_EQ(feedback.shown.size(), 1) << "the retries are not shown again";
    EXPECT_TRUE(service->synchronizer()->waitingItems().isEmpty());
    EXPECT_EQ(feedbackTitles().first(), "Synchronised with TestCloud");
}

// The file is neither cached nor on the remote, so another attempt could not end differently. The
// failure is reported, but nothing is put back to wait.
TEST_F(CloudServiceTest, AFileGoneFromBothSidesIsNotRetried) {
    auto service = readyService();
    service->synchronizer()->synchronizeFiles({QStringLiteral("/nowhere.qvrx")});
    ASSERT_TRUE(waitIdle(service.get()));
    EXPECT_TRUE(service->synchronizer()->waitingItems().isEmpty());
    EXPECT_EQ(feedbackTitles(), QStringList({"Synchronisation with TestCloud failed"}));
}

TEST_F(CloudServiceTest, ManualSynchronizeTellsWhatItDid) {
    auto service = makeService();
    // Called before a session exists, to get the first of three answers: not connected, nothing to
    // do, and the number of files.
    service->manualSynchronize();
    ASSERT_EQ(feedback.shown.size(), 1);
    EXPECT_EQ(feedback.shown.last().second, "Not connected to TestCloud");

    service->initiateSession();
    ASSERT_TRUE(QTest::qWaitFor([&] { return service->isInitialized(); }, 30000));
    service->manualSynchronize();
    EXPECT_EQ(feedback.shown.last(), std::make_pair(QStringLiteral("Synchronise with TestCloud"),
                                                    QStringLiteral("Nothing to synchronise.")));
    service->cache.insert(QStringLiteral("/a.qvrx"), {"a", QByteArray(), 0});
    service->cache.insert(QStringLiteral("/b.qvrx"), {"b", QByteArray(), 0});
    // The message comes before the uploads have run, so it can be checked without waiting.
    service->manualSynchronize();
    EXPECT_EQ(feedback.shown.last().second, "Synchronising 2 files…");
    // Lets the uploads finish before the test ends.
    ASSERT_TRUE(waitIdle(service.get()));
}

TEST_F(CloudServiceTest, CancellingUserTasksEmptiesTheList) {
    auto service = readyService();
    NotificationCounter changes(CloudUserTaskChangeNotification, service.get());
    CloudFileSynchronizerPtr downloader = service->downloader();
    service->userTaskStarted(downloader);
    auto other = std::make_shared<FakeFileSynchronizer>(service.get(), nullptr);
    service->userTaskStarted(other);
    // Starting the same task again must not list it twice; the size below stays at 2.
    service->userTaskStarted(other);
    EXPECT_EQ(service->userTasks().size(), 2);
    EXPECT_FALSE(service->checkUserTaskIdle());
    // Drops what the starts have posted, so that only the cancelling is counted.
    changes.count = 0;

    service->cancelUserTasks();
    EXPECT_TRUE(service->userTasks().isEmpty());
    EXPECT_EQ(changes.count, 2) << "one notification per task";
    EXPECT_EQ(other->cancels, 1);
    // The test still holds the old downloader, so a new one cannot get the same address and pass
    // for it by chance.
    EXPECT_NE(service->downloader(), downloader) << "the downloader is forgotten";
}

TEST_F(CloudServiceTest, AnExternalDownloadReportsOnce) {
    remote.files.insert(QStringLiteral("/pic.png"), {"png", 1});
    auto service = readyService();
    QStringList calls;
    service->getImageFromLink(QStringLiteral("/pic.png"), [&](const QString &path, const QString &link) {
        calls << path + QLatin1Char('|') + link;
    });
    EXPECT_EQ(service->userTasks().size(), 1);
    // A second request while one runs answers at once, without a file.
    service->getImageFromLink(QStringLiteral("/pic.png"), [&](const QString &path, const QString &link) {
        calls << path + QLatin1Char('|') + link;
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return calls.size() == 2; }, 30000));
    EXPECT_EQ(calls, QStringList({"|", "/cache/pic.png|/pic.png"}));
    EXPECT_TRUE(service->userTasks().isEmpty());

    // A cancelled download calls back once with nothing; its late result calls nothing.
    QStringList cancelled;
    remote.holdAnswers = true;
    // Built by hand instead of through getImageFromLink(), so that the test can cancel it; for the
    // same reason it has to be listed as a user task here.
    auto downloader = std::make_shared<CloudExternalFileDownloader>(
        service.get(), [&](const QString &path, const QString &) { cancelled << path; });
    service->userTaskStarted(downloader);
    // The synchronizer gets the downloader as a raw delegate pointer. The local shared pointer
    // keeps that target alive until the late answer has come in.
    downloader->download(service->instantiateFileSynchronizer(downloader.get()), QStringLiteral("/pic.png"));
    downloader->cancel();
    // The answer arrives after the cancel. Had it been passed on, the list below would hold a
    // second entry with the path of the picture.
    remote.releaseAnswers();
    QTest::qWait(10);
    EXPECT_EQ(cancelled, QStringList({QString()}));
    // The cancel takes the task off the list as well, without waiting for the answer.
    EXPECT_TRUE(service->userTasks().isEmpty());
}
