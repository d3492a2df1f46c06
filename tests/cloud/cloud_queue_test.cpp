// The sync queue: merging repeated requests, the order files are served in,
// the decision every cloud takes per file, and the queue's file.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "cloud_test_support.h"
#include "store/cloud/sync_queue_file.h"
#include "store/termination_process.h"

using namespace quorvix;
using namespace quorvix::test;

namespace {

QStringList describe(const QList<SyncQueueItem> &items) {
    QStringList out;
    for (const SyncQueueItem &item : items)
        out << item.fileId() + QLatin1Char(':') + cloudSyncModeName(item.mode());
    return out;
}

using CloudQueueTest = CloudFixture;

} // namespace

TEST(CloudSyncModeTest, NamesAndWidening) {
    EXPECT_EQ(cloudSyncModeName(CloudSyncMode::Poll), "Poll");
    EXPECT_EQ(cloudSyncModeName(CloudSyncMode::GetMostRecentVersion), "GetMostRecentVersion");
    // A value outside the enum gives a null name instead of a neighbouring one.
    EXPECT_TRUE(cloudSyncModeName(CloudSyncMode(7)).isNull());

    SyncQueueItem item(QStringLiteral("/a.qvrx"), CloudSyncMode::Poll);
    item.includeMode(CloudSyncMode::Poll);
    EXPECT_EQ(item.mode(), CloudSyncMode::Poll);
    // Poll and Upload together widen to Sync, which then counts as including both.
    item.includeMode(CloudSyncMode::Upload);
    EXPECT_EQ(item.mode(), CloudSyncMode::Sync);
    EXPECT_TRUE(item.isModeIncluded(CloudSyncMode::Upload));
    EXPECT_TRUE(item.isModeIncluded(CloudSyncMode::Poll));
}

// The service is signed in but not ready: the queue only collects.
TEST_F(CloudQueueTest, RequestsForOneFileMergeAndKeepTheirPlace) {
    auto service = makeService();
    CloudSynchronizer *queue = service->synchronizer();
    queue->synchronizeFiles({QStringLiteral("/a.qvrx"), QStringLiteral("/b.qvrx")}, CloudSyncMode::Poll);
    queue->synchronizeFiles({QStringLiteral("/b.qvrx"), QStringLiteral("/c.qvrx")}, CloudSyncMode::Upload);
    // "b" was queued as Poll and is asked for as Upload, so it becomes Sync and stays second. "c"
    // is new and goes to the end.
    EXPECT_EQ(describe(queue->queue()), QStringList({"/a.qvrx:Poll", "/b.qvrx:Sync", "/c.qvrx:Upload"}));

    // A high-priority poll for a file queued for upload moves it to the front as Sync.
    queue->scheduleFirst(QStringLiteral("/c.qvrx"), CloudSyncMode::Poll);
    EXPECT_EQ(describe(queue->queue()), QStringList({"/c.qvrx:Sync", "/a.qvrx:Poll", "/b.qvrx:Sync"}));
    EXPECT_EQ(queue->indexOfFileId(QStringLiteral("/b.qvrx")), 2);
    // A null id and an id that is not queued both give -1.
    EXPECT_EQ(queue->indexOfFileId(QString()), -1);
    EXPECT_EQ(queue->indexOfFileId(QStringLiteral("/z.qvrx")), -1);

    // An empty batch or a null id change nothing.
    queue->synchronizeFiles({}, CloudSyncMode::Sync);
    queue->scheduleFirst(QString(), CloudSyncMode::Poll);
    EXPECT_EQ(queue->queueCount(), 3);
}

TEST_F(CloudQueueTest, FileIdsCompareAsTheProviderDoes) {
    struct Case {
        bool caseSensitive;
        int expectedEntries;
    };
    // With case ignored, the second request merges into the first and leaves one entry; otherwise
    // "/A.qvrx" and "/a.qvrx" are two files.
    for (const Case c : {Case{false, 1}, Case{true, 2}}) {
        SCOPED_TRACE(c.caseSensitive ? "case-sensitive ids" : "case-insensitive ids");
        auto service = makeService(c.caseSensitive);
        CloudSynchronizer *queue = service->synchronizer();
        queue->synchronizeFiles({QStringLiteral("/A.qvrx")}, CloudSyncMode::Poll);
        queue->synchronizeFiles({QStringLiteral("/a.qvrx")}, CloudSyncMode::Upload);
        EXPECT_EQ(queue->queueCount(), c.expectedEntries);
        EXPECT_EQ(queue->equalFileId(QStringLiteral("/A.qvrx"), QStringLiteral("/a.qvrx")), !c.caseSensitive);
        queue->cancel(); // the next service reads the same queue file
        service->terminateSession();
        CloudServices::instance().unregisterCloud(service.get());
        // The fixture's list holds a reference as well, so the service is taken out of it before
        // the next round makes another.
        services.removeOne(service);
    }
}

TEST_F(CloudQueueTest, APollForTheRunningFileCountsOnlyWhenItsModeDoesNotCoverIt) {
    auto service = readyService();
    service->cache.insert(QStringLiteral("/s.qvrx"), {"s", "s", 0});
    service->cache.insert(QStringLiteral("/u.qvrx"), {"u", "u", 0});
    // While answers are held, a started file stays the current one, which gives the test time to
    // ask for it again.
    remote.holdAnswers = true;
    CloudSynchronizer *queue = service->synchronizer();

    queue->synchronizeFiles({QStringLiteral("/s.qvrx")}, CloudSyncMode::Sync);
    ASSERT_TRUE(queue->current());
    queue->schedulePoll(QStringLiteral("/s.qvrx"));
    EXPECT_EQ(queue->queueCount(), 0) << "a poll of the file being synchronised in Sync is ignored";
    remote.holdAnswers = false;
    remote.releaseAnswers();
    ASSERT_TRUE(waitIdle(service.get()));

    remote.holdAnswers = true;
    queue->synchronizeFiles({QStringLiteral("/u.qvrx")}, CloudSyncMode::Upload);
    ASSERT_TRUE(queue->isCurrent(QStringLiteral("/u.qvrx"), CloudSyncMode::Upload));
    queue->schedulePoll(QStringLiteral("/u.qvrx"));
    // Upload does not include Poll, so the poll is still owed. It waits as an entry of its own and
    // leaves the mode of the running item as it is.
    EXPECT_EQ(describe(queue->queue()), QStringList({"/u.qvrx:Poll"}));
    remote.holdAnswers = false;
    remote.releaseAnswers();
    ASSERT_TRUE(waitIdle(service.get()));
}

// Where the service allows it, several files run at once: never one file
// twice (a file asked for again while it runs waits for that run), the next
// free file starts as soon as one ends, and a held queue takes the running
// files back to its front in the order they started.
TEST_F(CloudQueueTest, SeveralFilesRunAtOnceButNeverOneFileTwice) {
    auto service = readyService();
    QStringList ids;
    for (const char *name : {"a", "b", "c", "d"}) {
        ids << QStringLiteral("/%1.qvrx").arg(QLatin1String(name));
        service->cache.insert(ids.last(), {name, name, 0});
    }
    remote.holdAnswers = true;
    CloudSynchronizer *queue = service->synchronizer();
    // Four files against a limit of three: "a", "b" and "c" start and "d" has to wait.
    queue->setConcurrentFiles(3);
    queue->synchronizeFiles(ids, CloudSyncMode::Upload);
    EXPECT_EQ(queue->runningCount(), 3);
    EXPECT_EQ(describe(queue->queue()), QStringList({"/d.qvrx:Upload"}));
    // One answer is held for each running file, in the order they started, so index 1 below is the
    // answer for "b".
    ASSERT_EQ(remote.heldAnswers.size(), 3);

    // Asked for again while it runs, in a mode its run does not cover.
    queue->scheduleFirst(QStringLiteral("/a.qvrx"), CloudSyncMode::Poll);
    // The request goes to the front although "a" cannot start yet. It is not merged into the
    // running Upload.
    EXPECT_EQ(describe(queue->queue()), QStringList({"/a.qvrx:Poll", "/d.qvrx:Upload"}));
    // "b" ends: "d" starts, "a" waits for its own run to end.
    remote.heldAnswers.takeAt(1)();
    // The free place goes to "d", past the blocked "a" at the front, so "a", "c" and "d" are
    // running now.
    EXPECT_EQ(queue->runningCount(), 3);
    EXPECT_TRUE(queue->isCurrent(QStringLiteral("/d.qvrx"), CloudSyncMode::Upload));
    EXPECT_EQ(describe(queue->queue()), QStringList({"/a.qvrx:Poll"}));

    queue->suspend();
    EXPECT_EQ(queue->runningCount(), 0);
    // The running "a" (Upload) meets its waiting entry (Poll) and the two merge into one Sync. "c"
    // and "d" follow in the order they started, each with its own mode.
    EXPECT_EQ(describe(queue->queue()), QStringList({"/a.qvrx:Sync", "/c.qvrx:Upload", "/d.qvrx:Upload"}));
    // These answers belong to runs that suspend() has ended. They are dropped uncalled, so that
    // what reaches the remote comes from the new runs.
    remote.heldAnswers.clear();
    remote.holdAnswers = false;
    // A suspended queue is started again by this call; the files taken back then run from the
    // beginning.
    queue->processQueue();
    ASSERT_TRUE(waitIdle(service.get()));
    for (const QString &id : ids)
        EXPECT_EQ(remote.files.value(id).data, service->cache.value(id).data) << id.toStdString();
}

// The queue file lists what is still to do. Files joining the queue are
// written at once; finished files leave it with a later write, so that a
// run of files writes it about once a second. Until then it lists more than
// is left (after a crash those are synchronised again), never less.
TEST_F(CloudQueueTest, TheQueueFileNeverListsLessThanIsLeft) {
    auto service = readyService();
    const QStringList done = {QStringLiteral("/a.qvrx"), QStringLiteral("/b.qvrx"),
                              QStringLiteral("/c.qvrx")};
    for (const QString &id : done)
        service->cache.insert(id, {"local", "local", 0});
    service->cache.insert(QStringLiteral("/d.qvrx"), {"d", "d", 0});
    CloudSynchronizer *queue = service->synchronizer();
    ASSERT_FALSE(queue->queueFile().isEmpty());
    // Reads the file from disk at each call, so the checks see what a restart would find and not
    // the queue in memory.
    const auto listed = [&] {
        QStringList ids;
        for (const SyncQueueItem &item : SyncQueueFile::read(queue->queueFile()).items)
            ids << item.fileId();
        return ids;
    };

    remote.holdAnswers = true;
    queue->synchronizeFiles(done, CloudSyncMode::Upload);
    // With the answers held none of the three can finish, so the file has to list files in
    // progress beside the waiting ones, in queue order. The wait allows for a write that lands
    // after synchronizeFiles() has returned.
    ASSERT_TRUE(QTest::qWaitFor([&] { return listed() == done; }, 30000));
    remote.holdAnswers = false;
    remote.releaseAnswers();
    ASSERT_TRUE(waitIdle(service.get()));
    // The queue is idle, but the write that removes the finished files is still to come. Until it
    // lands the file lists three files where none is left.
    EXPECT_TRUE(queue->hasPendingSave());
    EXPECT_EQ(listed(), done) << "finished files are still listed until the next write";

    // A file joining the queue is written at once, and the finished ones leave with it.
    remote.holdAnswers = true;
    queue->synchronizeFiles({QStringLiteral("/d.qvrx")}, CloudSyncMode::Upload);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !queue->hasPendingSave(); }, 30000));
    // This write takes the whole current queue: "a", "b" and "c" are gone and "d", still held, is
    // listed.
    EXPECT_EQ(listed(), QStringList{QStringLiteral("/d.qvrx")});
    remote.holdAnswers = false;
    remote.releaseAnswers();
    ASSERT_TRUE(waitIdle(service.get()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !queue->hasPendingSave(); }, 30000));
    EXPECT_TRUE(listed().isEmpty());
}

TEST(CloudFileSynchronizerTest, MostRecentVersionIsNoQueueMode) {
    // Keeps each completion as "fileId|error", so a refusal can be compared with its file and its
    // reason in one string.
    struct Recorder : CloudFileSynchronizerDelegate {
        void syncCompleted(CloudTask *, const QString &fileId, const QVariant &,
                           const QString &error) override {
            reports << fileId + QLatin1Char('|') + error;
        }
        QStringList reports;
    } recorder;
    struct Counting : CloudFileSynchronizer {
        using CloudFileSynchronizer::CloudFileSynchronizer;
        using CloudFileSynchronizer::synchronizeFileId;
        // Overriding this overload alone would hide the base's two-argument one, which the test
        // calls; the using-declaration above keeps it reachable. The body just notes the mode, so
        // no transfer starts.
        void synchronizeFileId(const QString &, CloudSyncMode mode, const QVariant &) override {
            modes << mode;
        }
        QList<CloudSyncMode> modes;
    } synchronizer(&recorder);
    // The two-argument call refuses this mode itself: it reports the error to the delegate and
    // does not reach the override, so no mode is noted.
    synchronizer.synchronizeFileId(QStringLiteral("/a.qvrx"), CloudSyncMode::GetMostRecentVersion);
    EXPECT_EQ(recorder.reports, QStringList({"/a.qvrx|Illegal mode"}));
    EXPECT_TRUE(synchronizer.modes.isEmpty());
    // The dedicated call is the way in for this mode, and it does arrive at the override. The
    // Upload after it shows that the two-argument call passes a queue mode on.
    synchronizer.getMostRecentVersionForFileId(QStringLiteral("/a.qvrx"), QVariant());
    synchronizer.synchronizeFileId(QStringLiteral("/a.qvrx"), CloudSyncMode::Upload);
    EXPECT_EQ(synchronizer.modes,
              QList<CloudSyncMode>({CloudSyncMode::GetMostRecentVersion, CloudSyncMode::Upload}));
}

TEST(CloudSyncDecisionTest, NoOutcomeReplacesAVersionThatChangedToo) {
    using A = CloudSyncDecision::Action;
    using M = CloudSyncMode;
    struct Case {
        M mode;
        bool remote, local, editor;
        A expected;
    };
    // A remote change that meets a local or an editor change gives a conflict copy in Poll, Upload
    // and Sync, and nothing in GetMostRecentVersion. A change on one side moves only in a mode
    // that covers that direction: Poll leaves a local change alone, Upload a remote one, while
    // Sync takes either.
    const Case cases[] = {
        {M::Poll, true, true, false, A::ConflictCopy},
        {M::Poll, true, false, true, A::ConflictCopy},
        {M::Poll, true, false, false, A::Download},
        {M::Poll, false, true, false, A::Nothing},
        {M::Upload, true, true, false, A::ConflictCopy},
        {M::Upload, true, false, false, A::Nothing},
        {M::Upload, false, true, false, A::Upload},
        {M::Sync, true, false, true, A::ConflictCopy},
        {M::Sync, true, false, false, A::Download},
        {M::Sync, false, true, true, A::Upload},
        {M::Sync, false, false, false, A::Nothing},
        {M::GetMostRecentVersion, true, true, false, A::Nothing},
        {M::GetMostRecentVersion, true, false, true, A::Nothing},
        {M::GetMostRecentVersion, true, false, false, A::Download},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 remote=%2 local=%3 editor=%4")
                         .arg(cloudSyncModeName(c.mode))
                         .arg(c.remote)
                         .arg(c.local)
                         .arg(c.editor)
                         .toStdString());
        EXPECT_EQ(CloudSyncDecision::decide(c.mode, c.remote, c.local, c.editor), c.expected);
    }
}

TEST(CloudSyncDecisionTest, ConflictCopiesAreNamedBesideTheFile) {
    EXPECT_EQ(CloudSyncDecision::conflictCopyName(QStringLiteral("Plan.qvrx")), "Plan Conflict Copy.qvrx");
    // The dot belongs to the folder "Maps.v2", not to a suffix of the file, so the addition goes
    // to the very end.
    EXPECT_EQ(CloudSyncDecision::conflictCopyName(QStringLiteral("/Maps.v2/Plan")),
              "/Maps.v2/Plan Conflict Copy");
    const QStringList taken = {QStringLiteral("Plan Conflict Copy.qvrx"),
                               QStringLiteral("Plan Conflict Copy (1).qvrx")};
    // The callback says whether a name is taken. The plain name and "(1)" are, so the count goes
    // on to "(2)", placed before the suffix.
    EXPECT_EQ(CloudSyncDecision::uniqueFileName(QStringLiteral("Plan Conflict Copy.qvrx"),
                                                [&](const QString &name) { return taken.contains(name); }),
              "Plan Conflict Copy (2).qvrx");
}

// The number goes beside the name, never into a "%1" or "%2" the name holds.
TEST(CloudSyncDecisionTest, TakenNamesWithPercentSignsGetTheirNumberBeside) {
    // Chained QString::arg() calls would fill a marker that came in with the name: "Report 100%2"
    // numbered 1 would turn into "Report 1001". The expected result is "Report 100%2 (1).qvrx".
    for (const char *name : {"Report 100%2.qvrx", "%1%3.qvrx", "50%.qvrx"}) {
        SCOPED_TRACE(name);
        const QString taken = QString::fromUtf8(name);
        // Cuts off ".qvrx", which is five characters long.
        const QString base = taken.left(taken.size() - 5);
        EXPECT_EQ(CloudSyncDecision::uniqueFileName(taken, [&](const QString &candidate) { return candidate == taken; }),
                  base + QStringLiteral(" (1).qvrx"));
    }
}

TEST(SyncQueueFileTest, KeepsWhatIsWellFormedAndWritesAtomically) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("queue.json"));
    SyncQueueRecord record;
    SyncQueueItem failed(QStringLiteral("/a.qvrx"), CloudSyncMode::Upload);
    failed.setAttempts(3);
    // The umlaut and the space check that an id comes back unchanged from the file's text
    // encoding.
    record.items << failed << SyncQueueItem(QStringLiteral("/ü b.qvrx"), CloudSyncMode::Sync);
    record.quitFailures << SyncQuitFailure{QStringLiteral("/a.qvrx"), QStringLiteral("a.qvrx"),
                                           QStringLiteral("500")};
    ASSERT_TRUE(SyncQueueFile::write(path, record));
    const SyncQueueRecord back = SyncQueueFile::read(path);
    EXPECT_EQ(describe(back.items), QStringList({"/a.qvrx:Upload", "/ü b.qvrx:Sync"}));
    EXPECT_EQ(back.items.first().attempts(), 3);
    ASSERT_EQ(back.quitFailures.size(), 1);
    EXPECT_EQ(back.quitFailures.first().error, "500");

    // Entries a queue never writes are skipped; a broken file is an empty queue.
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Three entries are dropped: one for its empty id, one for mode 3 and one because its mode is
    // a string instead of a number. "/ok" stays, with mode 0 read as Poll and its attempts of -5
    // raised to 0.
    file.write(R"({"version":1,"items":[{"fileId":"","mode":1},{"fileId":"/x","mode":3},)"
               R"({"fileId":"/y","mode":"1"},{"fileId":"/ok","mode":0,"attempts":-5}]})");
    // Closing puts the bytes on disk for the read that follows, and the same QFile cannot be
    // opened again below while it is still open.
    file.close();
    const SyncQueueRecord filtered = SyncQueueFile::read(path);
    EXPECT_EQ(describe(filtered.items), QStringList({"/ok:Poll"}));
    EXPECT_EQ(filtered.items.first().attempts(), 0);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Opening with WriteOnly has emptied the file, so this cut-off text is all it holds. It does
    // not parse, and the read gives an empty record instead of a partial one.
    file.write("{\"version\":1,\"items\":[");
    file.close();
    EXPECT_TRUE(SyncQueueFile::read(path).isEmpty());

    // An empty queue leaves no file behind.
    ASSERT_TRUE(SyncQueueFile::write(path, SyncQueueRecord()));
    EXPECT_FALSE(QFile::exists(path));
    // The folder is not there and is not created: the write reports failure through its result.
    EXPECT_FALSE(SyncQueueFile::write(dir.filePath(QStringLiteral("missing/queue.json")), record));
}
