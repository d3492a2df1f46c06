// The upload of local changes at quit, under a termination process, and what
// a queue keeps across a restart.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "cloud_test_support.h"
#include "platform/atomic_file.h"
#include "store/termination_process.h"

using namespace quorvix;
using namespace quorvix::test;

namespace {

// Keeps the action texts that arrive after it has been attached. An action that was current before
// setDelegate() is not passed on again, so a test reads that one from process->action().
class RecordingProcessDelegate : public TerminationProcessDelegate {
public:
    void terminationProcessActionChanged(TerminationProcess *process) override {
        actions << process->action();
    }
    void terminationProcessCompleted(TerminationProcess *) override { ++completions; }
    QStringList actions;
    int completions = 0;
};

// Restart tests work on one cache and one data root: serviceWithLocalChanges() sets up what a quit
// has to upload, and restart() hands the cache on to a new service. That service has no session
// yet, so a test can look at the stored queue and the reports before work goes on.
class CloudQuitTest : public CloudFixture {
protected:
    // A service with two maps changed locally since their last upload.
    std::shared_ptr<FakeCloudService> serviceWithLocalChanges() {
        remote.files.insert(QStringLiteral("/a.qvrx"), {"a1", 1});
        remote.files.insert(QStringLiteral("/b.qvrx"), {"b1", 1});
        auto service = readyService();
        // The first value is the cached text, the second the text the last sync left behind. "a2"
        // against "a1" makes the file a local change, while "s" against "s" below does not.
        service->cache.insert(QStringLiteral("/a.qvrx"), {"a2", "a1", 1});
        service->cache.insert(QStringLiteral("/b.qvrx"), {"b2", "b1", 1});
        // The control: this file matches the remote, so it must not turn up in the uploads of a
        // quit.
        service->cache.insert(QStringLiteral("/same.qvrx"), {"s", "s", 1});
        remote.files.insert(QStringLiteral("/same.qvrx"), {"s", 1});
        return service;
    }
    // The program stops and starts again over the same data root and cache.
    std::shared_ptr<FakeCloudService> restart(const std::shared_ptr<FakeCloudService> &old) {
        // The old service ends its session and leaves the registry before the new one is made, so
        // that two services do not work over the same stored files. The caller's pointer keeps the
        // old object alive after removeOne(), which is why its cache can still be copied below.
        old->terminateSession();
        CloudServices::instance().unregisterCloud(old.get());
        services.removeOne(old);
        auto service = makeService();
        service->cache = old->cache;
        return service;
    }
};

} // namespace

// The process starts with its first file already under way, and the files go up one after the
// other. The test also checks that other work keeps out until the process has completed.
TEST_F(CloudQuitTest, LocalChangesGoUpBeforeTheApplicationQuits) {
    auto service = serviceWithLocalChanges();
    RecordingProcessDelegate delegate;
    std::shared_ptr<TerminationProcess> process = service->startTerminationProcess();
    ASSERT_TRUE(process);
    // Attached after the start, so the delegate misses "a.qvrx" and its list below holds just
    // "b.qvrx".
    process->setDelegate(&delegate);
    EXPECT_EQ(process->title(), "Uploading local changes to TestCloud…");
    EXPECT_EQ(process->action(), "Synchronising “a.qvrx”…");
    EXPECT_FALSE(service->startTerminationProcess()) << "the process is answered once";
    EXPECT_EQ(service->synchronize(), 0) << "no sync starts while the upload runs";
    service->synchronizer()->schedulePoll(QStringLiteral("/same.qvrx"));

    ASSERT_TRUE(QTest::qWaitFor([&] { return process->completed(); }, 30000));
    EXPECT_EQ(delegate.completions, 1);
    EXPECT_EQ(delegate.actions, QStringList({"Synchronising “b.qvrx”…"}));
    EXPECT_EQ(remote.log, QStringList({"upload:/a.qvrx", "upload:/b.qvrx"}));
    EXPECT_EQ(remote.files.value(QStringLiteral("/b.qvrx")).data, "b2");
    EXPECT_TRUE(FeedbackCenter::feedbackCenter().items().isEmpty()) << "nothing is logged while quitting";
    // Gives a tick planned before the upload time to run out; after that none may be planned
    // again.
    QTest::qWait(20);
    EXPECT_FALSE(service->isTickScheduled()) << "the ticks stop during the upload";
}

TEST_F(CloudQuitTest, NothingToUploadOrNoNetworkMeansNoProcess) {
    auto service = readyService();
    service->cache.insert(QStringLiteral("/same.qvrx"), {"s", "s", 1});
    EXPECT_FALSE(service->startTerminationProcess());
    // Now there is a change to upload ("t" against "s"), so the missing network alone must prevent
    // the start.
    service->editLocally(QStringLiteral("/same.qvrx"), "t");
    network.setOnline(false);
    EXPECT_FALSE(service->startTerminationSynchronization());
}

TEST_F(CloudQuitTest, AFailedUploadStaysQueuedAndIsReportedAtTheNextStart) {
    auto service = serviceWithLocalChanges();
    // One failure only: the quit uses it up, so the upload after the restart goes through.
    remote.failNext(QStringLiteral("/a.qvrx"), 1);
    std::shared_ptr<TerminationProcess> process = service->startTerminationProcess();
    ASSERT_TRUE(process);
    ASSERT_TRUE(QTest::qWaitFor([&] { return process->completed(); }, 30000));
    // A failed upload leaves no entry in the log, and it does not stop the file after it.
    EXPECT_EQ(remote.log, QStringList({"upload:/b.qvrx"}));
    EXPECT_TRUE(FeedbackCenter::feedbackCenter().items().isEmpty());
    EXPECT_TRUE(feedback.shown.isEmpty());

    auto next = restart(service);
    // The report comes with the new service itself, before initiateSession() is called.
    ASSERT_EQ(FeedbackCenter::feedbackCenter().count(), 1);
    const auto item = FeedbackCenter::feedbackCenter().items().first();
    EXPECT_EQ(item->title(), "Synchronisation with TestCloud failed");
    // The text is made of the quit prefix, the error of the upload and, on a line of its own, the
    // file name without its folder.
    EXPECT_EQ(item->message(), "Not uploaded at the last quit: Server error 500\na.qvrx");
    EXPECT_EQ(item->state(), FeedbackStateError);
    ASSERT_EQ(feedback.shown.size(), 1);
    // "b.qvrx" landed and left the queue; "a.qvrx" is still in it.
    EXPECT_EQ(next->synchronizer()->queueCount(), 1);

    next->initiateSession();
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return remote.files.value(QStringLiteral("/a.qvrx")).data == "a2"; }, 30000));

    // Reported once: a third start has nothing to tell.
    FeedbackCenter::feedbackCenter().clearFeedbackItems();
    ASSERT_TRUE(waitIdle(next.get()));
    restart(next);
    EXPECT_EQ(FeedbackCenter::feedbackCenter().count(), 0);
}

// The marks of saved maps whose changes are not on the server outlive the
// program: a map not sent before the quit is marked at the next start, one
// that went up at the quit is not, and a mark that went stays gone.
TEST_F(CloudQuitTest, UnsentChangesAreMarkedAcrossRestartsUntilTheirUploadLands) {
    const QString a = QStringLiteral("/a.qvrx"), b = QStringLiteral("/b.qvrx");
    auto service = serviceWithLocalChanges();
    service->mapSavedLocally(a);
    service->mapSavedLocally(b);
    // Sorted, so the comparisons do not depend on the order in which the service returns the ids.
    const auto marked = [](CloudService *cloud) {
        QStringList ids = cloud->unsentChangesFileIds();
        ids.sort();
        return ids;
    };

    // No session has run so far, so the marks can only come from what mapSavedLocally() stored.
    service = restart(service);
    EXPECT_EQ(marked(service.get()), QStringList({a, b}));
    service->initiateSession();
    ASSERT_TRUE(QTest::qWaitFor([&] { return service->isInitialized(); }, 3000));
    // Of the two marked maps one fails and one lands, which must clear the mark of "b.qvrx" alone.
    remote.failNext(a, 1);
    std::shared_ptr<TerminationProcess> process = service->startTerminationProcess();
    ASSERT_TRUE(process);
    ASSERT_TRUE(QTest::qWaitFor([&] { return process->completed(); }, 3000));
    EXPECT_EQ(remote.log, QStringList({"upload:/b.qvrx"}));
    EXPECT_EQ(marked(service.get()), QStringList({a}));

    service = restart(service);
    // The ids are compared without regard to case: the mark was set for "/a.qvrx".
    EXPECT_TRUE(service->hasUnsentChanges(QStringLiteral("/A.QVRX")));
    EXPECT_FALSE(service->hasUnsentChanges(b));
    service->initiateSession();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !service->hasUnsentChanges(a); }, 3000));
    EXPECT_EQ(remote.files.value(a).data, "a2");
    ASSERT_TRUE(waitIdle(service.get()));
    service = restart(service);
    EXPECT_TRUE(marked(service.get()).isEmpty());

    // A list that cannot be read counts as none; the next mark writes it anew.
    const QString file = service->unsentChangesFile();
    // The break comes after a complete first entry. The list must still count as empty, not as
    // holding "/a.qvrx".
    ASSERT_TRUE(writeFileAtomically(file, "[\"/a.qvrx\", {"));
    service = restart(service);
    EXPECT_TRUE(marked(service.get()).isEmpty());
    service->mapSavedLocally(b);
    service = restart(service);
    EXPECT_EQ(marked(service.get()), QStringList({b}));
}

TEST_F(CloudQuitTest, AnUploadThatNeverAnswersTimesOut) {
    auto service = serviceWithLocalChanges();
    remote.hanging << QStringLiteral("/a.qvrx");
    std::shared_ptr<TerminationProcess> process = service->startTerminationProcess();
    ASSERT_TRUE(process);
    // The limit is two minutes of the service's clock (ten milliseconds here).
    ASSERT_TRUE(QTest::qWaitFor([&] { return process->completed(); }, 30000));
    EXPECT_EQ(remote.log, QStringList({"upload:/b.qvrx"})) << "the next file still goes up";
    // The file that timed out is kept with its failure, and the one that went up after it is not.
    ASSERT_EQ(service->synchronizer()->pendingQuitFailures().size(), 1);
    EXPECT_EQ(service->synchronizer()->pendingQuitFailures().first().fileId, "/a.qvrx");

    // Without this the upload of the next session would hang as well.
    remote.hanging.clear();
    auto next = restart(service);
    ASSERT_EQ(FeedbackCenter::feedbackCenter().count(), 1);
    EXPECT_TRUE(FeedbackCenter::feedbackCenter().items().first()->message().contains("took too long"));
    next->initiateSession();
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return remote.files.value(QStringLiteral("/a.qvrx")).data == "a2"; }, 30000));
}

TEST_F(CloudQuitTest, QuittingAnywayKeepsWhatWasNotUploaded) {
    auto service = serviceWithLocalChanges();
    remote.hanging << QStringLiteral("/a.qvrx");
    RecordingProcessDelegate delegate;
    std::shared_ptr<TerminationProcess> process = service->startTerminationProcess();
    ASSERT_TRUE(process);
    // Attached while "a.qvrx" hangs, so the process can complete only through terminateSession()
    // below. It does so within the call, as no event loop runs before the checks.
    process->setDelegate(&delegate);
    // The termination window's "Quit Anyway": the application ends the sessions at once.
    service->terminateSession();
    EXPECT_TRUE(process->completed());
    EXPECT_EQ(delegate.completions, 1);

    remote.hanging.clear();
    auto next = restart(service);
    ASSERT_EQ(FeedbackCenter::feedbackCenter().count(), 2) << "both files that did not go up are reported";
    // One file was under way and the other had not begun; both are still queued.
    EXPECT_EQ(next->synchronizer()->queueCount(), 2);
    next->initiateSession();
    ASSERT_TRUE(waitIdle(next.get()));
    EXPECT_EQ(remote.files.value(QStringLiteral("/a.qvrx")).data, "a2");
    EXPECT_EQ(remote.files.value(QStringLiteral("/b.qvrx")).data, "b2");
}

TEST_F(CloudQuitTest, GoingOfflineDuringTheUploadEndsIt) {
    auto service = serviceWithLocalChanges();
    // Answers are held back, not lost, so the test can let them arrive after the upload has been
    // stopped.
    remote.holdAnswers = true;
    std::shared_ptr<TerminationProcess> process = service->startTerminationProcess();
    ASSERT_TRUE(process);
    network.setOnline(false);
    EXPECT_TRUE(process->completed());
    // The upload under way and the one still to come both count as failed, with the same reason.
    ASSERT_EQ(service->synchronizer()->pendingQuitFailures().size(), 2);
    EXPECT_EQ(service->synchronizer()->pendingQuitFailures().first().error,
              "No network connection is available.");
    remote.holdAnswers = false;
    remote.releaseAnswers();
    QTest::qWait(10);
    EXPECT_TRUE(remote.log.isEmpty()) << "the stopped upload does not report late";
}

TEST_F(CloudQuitTest, AQueuedTaskSurvivesARestart) {
    auto service = serviceWithLocalChanges();
    // Offline first, so that the tasks stay in the queue instead of starting.
    network.setOnline(false);
    service->synchronizer()->synchronizeFiles({QStringLiteral("/a.qvrx"), QStringLiteral("/b.qvrx")},
                                              CloudSyncMode::Upload);
    service->synchronizer()->schedulePoll(QStringLiteral("/same.qvrx"));
    // Two uploads and one poll; the poll is stored across the restart too.
    EXPECT_EQ(service->synchronizer()->queueCount(), 3);
    auto next = restart(service);
    EXPECT_EQ(next->synchronizer()->queueCount(), 3);
    EXPECT_EQ(FeedbackCenter::feedbackCenter().count(), 0) << "nothing failed";
    network.setOnline(true);
    next->initiateSession();
    ASSERT_TRUE(QTest::qWaitFor([&] { return remote.log.size() == 2; }, 30000));
    // The stored order is kept. The poll adds no entry, since its file is the same on both sides.
    EXPECT_EQ(remote.log, QStringList({"upload:/a.qvrx", "upload:/b.qvrx"}));
}

TEST_F(CloudQuitTest, TheRegistryAsksEveryServiceInTurn) {
    auto service = serviceWithLocalChanges();
    const QList<std::shared_ptr<TerminationProcess>> processes =
        CloudServices::instance().startTerminationProcesses();
    ASSERT_EQ(processes.size(), 1);
    // The registry hands out the service's own process, not a second one.
    EXPECT_EQ(processes.first(), service->terminationProcess());
    CloudServices::instance().terminateSessions();
    EXPECT_TRUE(processes.first()->completed());
}

TEST_F(CloudQuitTest, AQueueFileThatCannotBeReadIsSetAsideAndReportedOnce) {
    const QString queue =
        QDir(paths->appSupportDirectory()).filePath(QStringLiteral("testcloud-syncqueue.json"));
    // One text is broken JSON. The other parses, but carries another version number and a word as
    // its priority.
    const QList<QByteArray> unreadable = {
        "{\"version\":1,\"items\":[{\"fileId\":\"/a.qvrx\",",                         // cut short
        R"({"version":2,"items":[{"fileId":"/a.qvrx","mode":2,"priority":"high"}]})", // a later program's
    };
    for (const QByteArray &content : unreadable) {
        SCOPED_TRACE(content.toStdString());
        FeedbackCenter::feedbackCenter().clearFeedbackItems();
        feedback.shown.clear();
        const QDir folder(paths->appSupportDirectory());
        // The trailing star also matches the copy set aside in the pass before, which would
        // otherwise make two files in the count below.
        for (const QString &name :
             folder.entryList({QStringLiteral("testcloud-syncqueue.json*")}, QDir::Files))
            QFile::remove(folder.filePath(name));
        QFile file(queue);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
        // Closing writes out the buffered bytes before the service reads the file.
        file.close();

        // The queue file is read when the service is made, so no session is needed for the checks
        // below.
        auto service = makeService();
        EXPECT_EQ(service->synchronizer()->queueCount(), 0);
        // Kept for a look, under a name the queue never reads again.
        const QStringList kept = folder.entryList({QStringLiteral("testcloud-syncqueue.json*")}, QDir::Files);
        // One file under another name means that the queue file was moved, not copied.
        ASSERT_EQ(kept.size(), 1);
        EXPECT_NE(kept.first(), QStringLiteral("testcloud-syncqueue.json"));
        QFile aside(folder.filePath(kept.first()));
        ASSERT_TRUE(aside.open(QIODevice::ReadOnly));
        EXPECT_EQ(aside.readAll(), content);
        ASSERT_EQ(FeedbackCenter::feedbackCenter().count(), 1);
        const auto item = FeedbackCenter::feedbackCenter().items().first();
        EXPECT_EQ(item->state(), FeedbackStateWarning);
        EXPECT_TRUE(item->message().contains(kept.first())) << item->message().toStdString();
        EXPECT_EQ(feedback.shown.size(), 1);

        // The next start has nothing to tell.
        FeedbackCenter::feedbackCenter().clearFeedbackItems();
        restart(service);
        EXPECT_EQ(FeedbackCenter::feedbackCenter().count(), 0);
        // The services of this pass must be gone before the next pass writes its own queue file.
        // std::as_const keeps the loop from detaching the Qt list.
        for (const auto &started : std::as_const(services)) {
            started->terminateSession();
            CloudServices::instance().unregisterCloud(started.get());
        }
        services.clear();
    }
}
