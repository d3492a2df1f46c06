// A cloud's upload of local changes holds the quit in the termination window
// until it has finished; what does not go up is kept for the next start.
#include "app_fixture.h"

#include "app/app_notifications.h"
#include "app/termination_window_controller.h"
#include "cloud/cloud_test_support.h"
#include "platform/notification_center.h"
#include "store/cloud/cloud_services.h"
#include "store/termination_process.h"

using namespace quorvix;
using namespace quorvix::test;

namespace {

struct CloudUploadAtQuitTest : AppFixture {
    QTemporaryDir cloudRoot;
    AppPaths paths{cloudRoot.path()};
    ManualClock clock;
    TestNetwork network;
    FakeRemote remote;
    std::shared_ptr<FakeCloudService> cloud;

    void SetUp() override {
        AppFixture::SetUp();
        CloudServiceEnvironment environment;
        environment.clock = &clock;
        environment.network = &network;
        environment.paths = &paths;
        cloud = CloudService::make<FakeCloudService>(environment, &remote);
        cloud->initiateSession();
        // The session starts up through the event loop. If it is not ready in time, this fatal
        // failure skips the test body, but TearDown still runs.
        ASSERT_TRUE(QTest::qWaitFor([&] { return cloud->isInitialized(); }, 30000));
        remote.files.insert(QStringLiteral("/Plan.qvrx"), {"v1", 1});
        cloud->cache.insert(QStringLiteral("/Plan.qvrx"), {"v2", "v1", 1});
    }
    void TearDown() override {
        CloudServices::instance().unregisterCloud(cloud.get());
        AppFixture::TearDown();
    }
};

} // namespace

TEST_F(CloudUploadAtQuitTest, TheQuitWaitsForTheUpload) {
    newEditor();
    // Set before the quit, so the upload cannot finish before the window's row is checked.
    remote.holdAnswers = true;
    controller->requestQuit();
    TerminationWindowController *window = controller->terminationWindow();
    ASSERT_NE(window, nullptr);
    ASSERT_EQ(window->numberOfRows(), 1);
    EXPECT_EQ(window->textOfRow(0), "Synchronising “Plan.qvrx”…");
    EXPECT_TRUE(cloud->isTerminating());
    EXPECT_EQ(terminations, 0);

    remote.holdAnswers = false;
    remote.releaseAnswers();
    ASSERT_TRUE(QTest::qWaitFor([&] { return terminations == 1; }, 30000));
    EXPECT_EQ(remote.files.value(QStringLiteral("/Plan.qvrx")).data, "v2");
}

TEST_F(CloudUploadAtQuitTest, QuitAnywayKeepsTheUploadForTheNextStart) {
    newEditor();
    remote.hanging << QStringLiteral("/Plan.qvrx");
    controller->requestQuit();
    TerminationWindowController *window = controller->terminationWindow();
    ASSERT_NE(window, nullptr);
    // Emitting the signal stands in for the button. The quit follows within the emit, so the next
    // line checks it without waiting.
    emit window->quitAnywayRequested();
    EXPECT_EQ(terminations, 1);
    // The process counts as completed although the file never went up; the recorded failure and
    // the queue file on disk carry the change over.
    EXPECT_TRUE(cloud->terminationProcess()->completed());
    EXPECT_EQ(cloud->synchronizer()->pendingQuitFailures().size(), 1);
    EXPECT_TRUE(QFile::exists(cloud->synchronizer()->queueFile()));
}

// A quit that stops on a map that cannot be kept, by Quit or by the main window's
// close button, leaves the clouds at their work: the next sync sends what waits,
// and the next quit is announced to them again.
TEST_F(CloudUploadAtQuitTest, AQuitThatDoesNotHappenLeavesTheCloudSyncing) {
    int announced = 0;
    const auto token = NotificationCenter::defaultCenter().addObserver(
        WillTerminateNotification, nullptr, [&](const Notification &) { ++announced; });
    mainEditorWithEditedMap("Alpha unsaved");
    // Both obstacles are needed: with failing commits alone, the map would go to a recovery file
    // and the quit would go through.
    local()->failCommits = true;
    const QString blocker = blockRecoveryFolder();

    const std::pair<const char *, std::function<void()>> quits[] = {
        {"Quit", [&] { controller->requestQuit(); }},
        {"close button", [&] { EXPECT_FALSE(controller->mainWindowShouldClose()); }},
    };
    for (const auto &[how, quit] : quits) {
        SCOPED_TRACE(how);
        // Reset for each way of quitting, so the expected count is 1 in both rounds.
        announced = 0;
        quit();
        EXPECT_EQ(announced, 1);
        EXPECT_EQ(terminations, 0);
        EXPECT_FALSE(cloud->isTerminating());
    }

    // Milliseconds become seconds, plus one to pass the due time: a sync 60000 ms away advances
    // the clock by 61.
    clock.advance(clock.now().msecsTo(cloud->nextSyncTime()) / 1000.0 + 1);
    EXPECT_TRUE(QTest::qWaitFor([&] { return remote.files.value(QStringLiteral("/Plan.qvrx")).data == "v2"; },
                                30000));

    ASSERT_TRUE(QFile::remove(blocker));
    local()->failCommits = false;
    announced = 0;
    controller->requestQuit();
    EXPECT_EQ(announced, 1);
    EXPECT_TRUE(cloud->isTerminating());
    // No wait is needed here, as v2 is already on the remote and nothing holds the quit.
    EXPECT_EQ(terminations, 1);
    // The observer's lambda refers to the local counter, so it must not outlive this test.
    NotificationCenter::defaultCenter().removeObserver(token);
}
