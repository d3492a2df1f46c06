// The OneDrive initialisation: the drive and its root folder are read; a
// known drive starts offline at once; an unreachable drive is tried again
// after growing waits; another account's drive has the maps that exist only
// here moved to the local store before the previous account's caches go.
#include "onedrive_fixture.h"

#include "clouds/onedrive/onedrive_initialization_task.h"
#include "platform/string_table.h"

namespace quorvix::test {

// Runs the start of the OneDrive service against a fake Graph server and a clock that the tests
// move by hand. A test sets up the kept tokens, the network state, a known or unknown drive and
// any scripted answers, and then calls makeService() and initiateSession(). The outcome arrives on
// the event loop, so the checks wait for the service to be ready, for the initialisation task to
// be waiting to retry, or for a shown message. A script that returns nullopt passes the request on
// to the fake's own answer.
class OneDriveInit : public OneDriveFixture {
protected:
    int driveRequests() const { return int(requestsTo(QStringLiteral("/v1.0/me/drive"), "GET").size()); }
    // Null when the service has no initialisation task, so callers test the result before asking
    // it anything.
    std::shared_ptr<OneDriveInitializationTask> task() const {
        return std::dynamic_pointer_cast<OneDriveInitializationTask>(service->initializationTask());
    }
};

TEST_F(OneDriveInit, OfflineWithAKnownDriveTheServiceIsReadyAtOnce) {
    knowTheDrive();
    keepTokens();
    network.setOnline(false);
    makeService();
    service->initiateSession();
    ASSERT_TRUE(QTest::qWaitFor([&] { return service->isInitialized(); }, 30000));
    // With no request sent, the readiness can only come from what was kept of the known drive.
    EXPECT_TRUE(fake.http().requests().isEmpty());
}

TEST_F(OneDriveInit, AnUnreachableDriveIsTriedAgainAfterGrowingWaits) {
    // The waits below add up to about 2050 seconds of the test clock; the large value keeps the
    // token from expiring on the way and mixing a refresh into the count.
    keepTokens(1e6);
    // Offline without a known drive the service still asks for the drive, and the scripted 503
    // answers each of these requests.
    network.setOnline(false);
    QList<QDateTime> asked;
    fake.http().setScript([&](const FakeHttpRequest &request) -> std::optional<FakeHttpResponse> {
        if (request.path != QLatin1String("/v1.0/me/drive"))
            return std::nullopt;
        // Taken from the test clock, so the difference of two entries is the wait the task kept,
        // whatever real time passed.
        asked << clock.now();
        return FakeGraphServer::graphError(503, QStringLiteral("serviceNotAvailable"),
                                           QStringLiteral("Down."));
    });
    makeService();
    service->initiateSession();
    ASSERT_TRUE(QTest::qWaitFor([&] { return asked.size() == 1; }, 30000));
    // Each wait is 1.5 times the one before, starting at 6 seconds. After 345.990234375 the next
    // would be about 519, which the limit cuts to 512; the second 512 shows that it stays there.
    const QList<double> waits = {6,        9,          13.5,        20.25,        30.375,        45.5625,
                                 68.34375, 102.515625, 153.7734375, 230.66015625, 345.990234375, 512,
                                 512};
    for (qsizetype i = 0; i < waits.size(); ++i) {
        const double wait = waits.at(i);
        SCOPED_TRACE(wait);
        // The clock may move only once the retry is pending. Time advanced earlier would not count
        // towards the wait, and the request would come later than expected.
        ASSERT_TRUE(QTest::qWaitFor([&] { return task() && task()->isWaitingToRetry(); }, 30000));
        // Stops a quarter second short, at 5.75 of 6 in the first pass. The short real pause then
        // lets the event loop deliver a retry that came too early.
        clock.advance(wait - 0.25);
        QTest::qWait(15);
        EXPECT_EQ(asked.size(), i + 1) << "not before the wait is over";
        clock.advance(0.25);
        ASSERT_TRUE(QTest::qWaitFor([&] { return asked.size() == i + 2; }, 30000));
        EXPECT_NEAR(asked.at(i).msecsTo(asked.at(i + 1)) / 1000.0, wait, 0.01);
    }
    EXPECT_FALSE(service->isInitialized());
    // After fourteen failed requests the account is still signed in: an unreachable drive delays
    // the start but does not end the sign-in.
    EXPECT_TRUE(service->isAuthorized());
}

struct RootCase {
    const char *name;
    bool knownDrive;
    int rootStatus;
    const char *expect; // "ready", "retry", "failed"
};

class OneDriveInitRoot : public OneDriveInit, public ::testing::WithParamInterface<RootCase> {};

// Only the root folder's request is made to fail; the request for the drive before it gets the
// fake's normal answer.
TEST_P(OneDriveInitRoot, TheRootFoldersAnswer) {
    const RootCase c = GetParam();
    if (c.knownDrive)
        knowTheDrive();
    keepTokens();
    fake.http().setScript([&](const FakeHttpRequest &request) -> std::optional<FakeHttpResponse> {
        if (request.path.endsWith(QStringLiteral("/items/root")))
            return FakeGraphServer::graphError(c.rootStatus, QStringLiteral("someError"),
                                               QStringLiteral("No."));
        return std::nullopt;
    });
    makeService();
    service->initiateSession();
    const QString expect = QString::fromLatin1(c.expect);
    if (expect == QLatin1String("ready")) {
        ASSERT_TRUE(QTest::qWaitFor([&] { return service->isInitialized(); }, 30000));
        return;
    }
    if (expect == QLatin1String("retry")) {
        ASSERT_TRUE(QTest::qWaitFor([&] { return task() && task()->isWaitingToRetry(); }, 30000));
        EXPECT_FALSE(service->isInitialized());
        return;
    }
    // 401: the user is told to sign in again; the account stays, the service is not ready.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !feedback.shown.isEmpty(); }, 30000));
    EXPECT_EQ(feedback.shown.last().second, provider()->reauthenticationWithCloudRequiredString());
    // No task is left, so a refused sign-in is not tried again in the way a 404 or a 500 is.
    EXPECT_EQ(service->initializationTask(), nullptr);
    EXPECT_FALSE(service->isInitialized());
    EXPECT_TRUE(service->isAuthorized());
}

// A known drive makes up for a server error on the root, but not for a 404, which is retried all
// the same. The names become part of the test names, so they hold letters only.
INSTANTIATE_TEST_SUITE_P(Table, OneDriveInitRoot,
                         ::testing::Values(RootCase{"ServerErrorWithKnownDrive", true, 500, "ready"},
                                           RootCase{"ServerErrorWithoutKnownDrive", false, 500, "retry"},
                                           RootCase{"NotFoundEvenWithKnownDrive", true, 404, "retry"},
                                           RootCase{"Unauthorized", true, 401, "failed"}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(OneDriveInit, AnotherAccountsDriveKeepsTheMapsThatExistOnlyHere) {
    openLocalStore();
    signedInService();
    const QString unchanged =
        cacheDriveFile(QStringLiteral("Unchanged.qvrx"), mapContainer(QStringLiteral("Same")));
    const QString changed =
        cacheDriveFile(QStringLiteral("Changed.qvrx"), mapContainer(QStringLiteral("Before")));
    // Written after the map was cached, so the local bytes now differ from those on the drive and
    // exist only here.
    writeLocal(changed, mapContainer(QStringLiteral("Changed here")));
    const QString newId = newLocalFile(QStringLiteral("New.qvrx"), mapContainer(QStringLiteral("Made here")));
    // Read now because the service is reset below, while the check on the cached file comes after
    // that.
    const QString cacheRoot = provider()->rootDirectory();
    const int mapsBefore = int(store->mindMaps().size());

    // The next session finds another account's drive.
    OneDrive::releaseShared();
    service.reset();
    // The switch comes before the new service is made, so its session starts with the kept sign-in
    // and meets a different drive.
    fake.switchAccount();
    makeService();
    service->initiateSession();
    // Both waits are needed: the service is also unauthorised before the restore ends, so the
    // second alone could pass before anything had happened.
    ASSERT_TRUE(QTest::qWaitFor([&] { return service->isAuthorized(); }, 30000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !service->isAuthorized(); }, 30000));

    // Of the three maps only two are moved; the unchanged one is still on the drive and is just
    // dropped from the cache.
    EXPECT_EQ(int(store->mindMaps().size()), mapsBefore + 2) << "the changed and the new map";
    EXPECT_EQ(fileInfo()->count(), 0);
    EXPECT_FALSE(service->folderCache()->hasRealOneDriveRootFolderId());
    EXPECT_FALSE(QFileInfo::exists(cacheRoot + unchanged.toLower() + QStringLiteral(".qvrx")));
    EXPECT_TRUE(keptSecret().isEmpty());
    // Looks at titles and texts of all messages, since the two expected ones may stand in either
    // place and in any order.
    const auto said = [&](const QString &text) {
        return std::any_of(feedback.shown.cbegin(), feedback.shown.cend(),
                           [&](const auto &shown) { return shown.first == text || shown.second == text; });
    };
    EXPECT_TRUE(said(provider()->cloudDisconnectedStateString()));
    EXPECT_TRUE(said(localizedString(QStringLiteral("cloud_maps_moved_to_local_store_title"))));
    (void)newId;
}

} // namespace quorvix::test
