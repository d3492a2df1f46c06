// Signing in to Google Drive the whole way (the system browser's stand-in,
// the loopback listener on 127.0.0.1, PKCE, the tokens in the keychain and
// nowhere else), and the initialisation after it: the account's root id,
// offline use of a known account, and another account's sign-in.
#include "gdrive_fixture.h"

#include <QUrlQuery>

#include "clouds/gdrive/gdrive_client.h"
#include "platform/string_table.h"
#include "store/mind_map_info_item.h"
#include "store/mind_map_store.h"
#include "store/mind_map_store_folder.h"

namespace quorvix::test {

class GDriveSignIn : public GDriveFixture {};

TEST_F(GDriveSignIn, EndToEndThroughTheLoopbackWithPkce) {
    makeService();
    service->initiateSession();
    ASSERT_TRUE(QTest::qWaitFor([&] { return service->sessionStarted(); }, 30000));
    int completions = 0;
    browser.rewrite = [&](const QUrl &url) {
        // While the browser is being opened, a second one is ignored and never completes.
        service->authHelper()->reauthenticate([&] { ++completions; });
        return url;
    };
    service->authorize(nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return service->isInitialized(); }, 10000));
    EXPECT_EQ(browser.opened, 1);
    EXPECT_EQ(completions, 0);
    EXPECT_EQ(fake.tokenExchanges, 1);

    // The authorisation request: the Drive scope, a code, PKCE S256, the redirect to 127.0.0.1.
    const QUrlQuery asked(browser.lastUrl);
    EXPECT_EQ(asked.queryItemValue(QStringLiteral("scope"), QUrl::FullyDecoded),
              FakeGDriveServer::DriveScope);
    EXPECT_EQ(asked.queryItemValue(QStringLiteral("response_type")), QStringLiteral("code"));
    EXPECT_EQ(asked.queryItemValue(QStringLiteral("code_challenge_method")), QStringLiteral("S256"));
    EXPECT_EQ(QUrl(fake.lastRedirectUri).host(), QStringLiteral("127.0.0.1"));
    // No secret is built in.
    EXPECT_TRUE(fake.lastClientSecret.isEmpty());

    // The root id is known; the tokens live in the keychain, in no file and no log line.
    EXPECT_EQ(service->folderCache()->realGDriveRootFolderId(), fake.rootId);
    const CloudOAuthTokens tokens = service->authHelper()->session()->tokens();
    ASSERT_FALSE(tokens.refreshToken.isEmpty());
    EXPECT_TRUE(QTest::qWaitFor([&] { return keptSecret().contains(tokens.refreshToken); }, 30000));
    QStringList logLines;
    service->http()->setLogger([&](const QString &line) { logLines << line; });
    fillPool(100);
    const QString id = service->gdriveProvider()->createNewMindMapInFolder(
        QString(), QStringLiteral("Signed"), QByteArray("map"));
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return fake.hasFile(id) && !service->fileInfo()->get(id)->isNew(); }, 10000));
    service->fileInfo()->flush();
    UserDefaults::standardUserDefaults().synchronize();
    for (const QString &secret : {tokens.accessToken, tokens.refreshToken}) {
        EXPECT_EQ(filesHolding(secret.toUtf8()), QStringList()) << secret.toStdString();
        for (const QString &line : std::as_const(logLines))
            EXPECT_FALSE(line.contains(secret));
    }
    EXPECT_TRUE(logLines.contains(QStringLiteral("POST 127.0.0.1/upload/drive/v3/files 200")));

    // Restarted: signed in from the keychain; offline the known account is ready without a request.
    GDrive::releaseShared();
    service.reset();
    network.setOnline(false);
    fake.http().clearRequests();
    makeService();
    service->initiateSession();
    EXPECT_TRUE(QTest::qWaitFor([&] { return service->isInitialized(); }, 30000));
    EXPECT_EQ(service->authHelper()->session()->tokens().refreshToken, tokens.refreshToken);
    EXPECT_TRUE(fake.http().requests().isEmpty());
}

TEST_F(GDriveSignIn, AClientSecretIsSentOnlyWhenTheKeychainHoldsOne) {
    bool stored = false;
    Keychain::shared().writeSecret(GDriveAuthHelper::KeychainService, GDriveAuthHelper::ClientSecretAccount,
                                   QStringLiteral("GOCSPX-kept-by-the-user"),
                                   [&](const QString &) { stored = true; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return stored; }, 30000));
    makeService();
    service->initiateSession();
    service->authorize(nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return service->isInitialized(); }, 10000));
    EXPECT_EQ(fake.lastClientSecret, QStringLiteral("GOCSPX-kept-by-the-user"));
    // A signed-in service does not start another sign-in.
    service->authorize(nullptr);
    QTest::qWait(50);
    EXPECT_EQ(browser.opened, 1);
}

// A desktop client registered with a secret: Google refuses every token
// request without it. The secret of the settings goes with the code exchange
// and with every refresh, and into no log line.
TEST_F(GDriveSignIn, TheClientSecretOfTheSettingsGoesWithEveryTokenRequest) {
    const QString secret = QStringLiteral("GOCSPX-of-the-users-own-client");
    fake.requiredClientSecret = secret;
    // Without it in the settings, the service refuses the exchange.
    QStringList alerts;
    makeService();
    service->authHelper()->setAlertHandler(
        [&](const QString &message, const QString &, const QString &) { alerts << message; });
    service->initiateSession();
    service->authorize(nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !alerts.isEmpty(); }, 10000));
    EXPECT_FALSE(service->isAuthorized());
    EXPECT_EQ(fake.refusedTokenRequests, 1);
    GDrive::releaseShared();
    service.reset();

    clientSecret = secret;
    makeService();
    QStringList logLines;
    service->http()->setLogger([&](const QString &line) { logLines << line; });
    service->initiateSession();
    service->authorize(nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return service->isInitialized(); }, 10000));
    EXPECT_EQ(fake.tokenExchanges, 1);
    // An expired access token is refreshed with the secret too.
    fake.expireAccessTokens();
    fake.http().clearRequests();
    bool listed = false;
    service->driveClient()->listFiles(QStringLiteral("'root' in parents"), GDriveClient::FolderFields,
                                      [&](const QList<QJsonObject> &, const GDriveError &error) {
                                          EXPECT_TRUE(error.isNull())
                                              << error.errorDescription().toStdString();
                                          listed = true;
                                      });
    ASSERT_TRUE(QTest::qWaitFor([&] { return listed; }, 10000));
    EXPECT_EQ(fake.refreshes, 1);
    EXPECT_EQ(fake.lastClientSecret, secret);
    EXPECT_EQ(fake.refusedTokenRequests, 1);
    for (const QString &line : std::as_const(logLines))
        EXPECT_FALSE(line.contains(secret)) << line.toStdString();
}

TEST_F(GDriveSignIn, SignInValuesAreSettingsWithThePlaceholdersAsDefaults) {
    UserDefaults &defaults = UserDefaults::standardUserDefaults();
    for (const QString &key : {GDriveSettings::ClientIdKey, GDriveSettings::ClientSecretKey})
        defaults.removeObjectForKey(key);
    const GDriveSettings builtIn = GDriveSettings::current();
    EXPECT_TRUE(builtIn.clientId.endsWith(QLatin1String(".apps.googleusercontent.com")));
    EXPECT_TRUE(builtIn.clientSecret.isEmpty());
    EXPECT_TRUE(builtIn.oauthSettings().clientSecret.isEmpty());
    defaults.setString(GDriveSettings::ClientIdKey, QStringLiteral("1234-mine.apps.googleusercontent.com"));
    defaults.setString(GDriveSettings::ClientSecretKey, QStringLiteral("my-secret"));
    const GDriveSettings mine = GDriveSettings::current();
    EXPECT_EQ(mine.oauthSettings().clientId, QStringLiteral("1234-mine.apps.googleusercontent.com"));
    EXPECT_EQ(mine.oauthSettings().clientSecret, QStringLiteral("my-secret"));
    for (const QString &key : {GDriveSettings::ClientIdKey, GDriveSettings::ClientSecretKey})
        defaults.removeObjectForKey(key);
}

TEST_F(GDriveSignIn, ARefusedSignInShowsTheAlertAndStaysSignedOut) {
    QStringList alerts;
    browser.rewrite = [&](const QUrl &url) {
        // The code was asked for with another challenge (an intercepted code).
        QUrlQuery query(url);
        query.removeAllQueryItems(QStringLiteral("code_challenge"));
        query.addQueryItem(QStringLiteral("code_challenge"), QStringLiteral("someone-elses-challenge"));
        QUrl changed = url;
        changed.setQuery(query);
        return changed;
    };
    makeService();
    service->authHelper()->setAlertHandler(
        [&](const QString &message, const QString &informative, const QString &button) {
            alerts << message << informative << button;
        });
    service->initiateSession();
    service->authorize(nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !alerts.isEmpty(); }, 10000));
    EXPECT_EQ(alerts, (QStringList{localizedString(QStringLiteral("error_authorizing_with_gdrive")),
                                   QStringLiteral("Invalid code verifier."),
                                   localizedString(QStringLiteral("close_button_title"))}));
    EXPECT_FALSE(service->isAuthorized());
    EXPECT_FALSE(service->authHelper()->isSignInInProgress());
    EXPECT_TRUE(keptSecret().isEmpty());
}

// The browser never came back from the first sign-in: asking again replaces
// it, the first one's completion never comes and no alert is shown; the
// second one signs in and ends the sign-in in progress.
TEST_F(GDriveSignIn, ASecondSignInReplacesTheOneWaitingForTheBrowser) {
    QStringList alerts;
    browser.rewrite = [&](const QUrl &url) { return browser.opened == 1 ? QUrl() : url; };
    makeService();
    service->authHelper()->setAlertHandler(
        [&](const QString &message, const QString &, const QString &) { alerts << message; });
    service->initiateSession();
    ASSERT_TRUE(QTest::qWaitFor([&] { return service->sessionStarted(); }, 30000));
    int first = 0;
    int second = 0;
    service->authHelper()->reauthenticate([&] { ++first; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return browser.opened == 1; }, 30000));
    EXPECT_TRUE(service->authHelper()->isSignInInProgress());
    EXPECT_TRUE(service->authHelper()->acceptsSignIn());
    service->authHelper()->reauthenticate([&] { ++second; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return second == 1; }, 30000));
    EXPECT_EQ(first, 0);
    EXPECT_EQ(browser.opened, 2);
    EXPECT_EQ(fake.tokenExchanges, 1);
    EXPECT_TRUE(alerts.isEmpty());
    EXPECT_FALSE(service->authHelper()->isSignInInProgress());
    EXPECT_TRUE(service->authHelper()->isAuthenticated());
}

struct InitialisationCase {
    const char *name;
    bool knownRoot;
    bool online;
    bool driveFails;
    bool initialised;
    int rootRequests;
};

class GDriveSignInInitialisation : public GDriveFixture,
                                   public ::testing::WithParamInterface<InitialisationCase> {};

TEST_P(GDriveSignInInitialisation, RootOfTheAccount) {
    const InitialisationCase c = GetParam();
    if (c.knownRoot) {
        GDriveFolderCache folders(paths->appSupportDirectory() + QStringLiteral("/gdrive-folder-cache.xml"));
        folders.setRealGDriveRootFolderId(fake.rootId);
    }
    network.setOnline(c.online);
    if (c.driveFails)
        fake.http().enqueue(QStringLiteral("/drive/v3/files/root"),
                            FakeGDriveServer::driveError(500, QStringLiteral("backendError"),
                                                         QStringLiteral("Backend Error")),
                            10);
    // Signed in, the session not started: the task runs on its own.
    makeService();
    service->authHelper()->session()->setTokens(fakeTokens());
    struct Delegate : CloudInitializationTaskDelegate {
        QList<bool> reports;
        void initializationTaskCompleted(CloudInitializationTask *, bool ok) override { reports << ok; }
    } delegate;
    GDriveInitializationTask task(service.get(), &delegate);
    task.execute();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            clock.advance(5); // waits before another try pass
            return !delegate.reports.isEmpty();
        },
        10000));
    QTest::qWait(20);
    EXPECT_EQ(delegate.reports, QList<bool>{c.initialised});
    EXPECT_EQ(requestsTo(QStringLiteral("/drive/v3/files/root")), c.rootRequests);
    EXPECT_EQ(service->folderCache()->realGDriveRootFolderId(),
              c.knownRoot || c.initialised ? fake.rootId : QString());
}

INSTANTIATE_TEST_SUITE_P(
    Table, GDriveSignInInitialisation,
    ::testing::Values(InitialisationCase{"FirstConnection", false, true, false, true, 1},
                      InitialisationCase{"OfflineKnownRoot", true, false, false, true, 0},
                      InitialisationCase{"OfflineUnknownRoot", false, false, false, false, 0},
                      InitialisationCase{"DriveFailsKnownRoot", true, true, true, true, 6},
                      InitialisationCase{"DriveFailsUnknownRoot", false, true, true, false, 6}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(GDriveSignIn, AnotherAccountDisconnectsAfterMovingUnsentMapsHome) {
    MindMapStore store(paths->documentsDirectory(), paths->cachesDirectory());
    // A real map's bytes, as a cloud copy holds them.
    const MindMapInfoItemPtr sample = store.addMindMapInFolder(nullptr, QString(), QString());
    ASSERT_NE(sample, nullptr);
    const QByteArray mapData = sample->getMindMapExportData();
    store.deleteMindMap(sample.get());
    signedInService();
    fillPool(10);
    // One map synchronised, one changed since, one never uploaded.
    const QString synced = fake.putFile(QStringLiteral("Synced.qvrx"), fake.rootId, "synced");
    const QString changed = fake.putFile(QStringLiteral("Changed.qvrx"), fake.rootId, "old");
    cacheFile(synced);
    cacheFile(changed);
    writeLocal(changed, mapData);
    network.setOnline(false);
    const QString fresh =
        service->gdriveProvider()->createNewFile(QStringLiteral("Fresh.qvrx"), QString(), mapData);
    ASSERT_FALSE(fresh.isEmpty());
    network.setOnline(true);

    // The keychain now holds another account's sign-in: Drive answers another root.
    fake.rootId = QStringLiteral("0AnotherAccountsRootId");
    GDrive::releaseShared();
    service.reset();
    makeService();
    service->initiateSession();
    const QString warningTitle = localizedString(QStringLiteral("gdrive_authorizing_state"));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return !feedback.shown.isEmpty() && feedback.shown.last().first == warningTitle; }, 5000));

    EXPECT_FALSE(service->isAuthorized());
    EXPECT_FALSE(service->isInitialized());
    EXPECT_EQ(service->fileInfo()->count(), 0);
    EXPECT_FALSE(service->folderCache()->hasRealGDriveRootFolderId());
    EXPECT_TRUE(service->identifierPool()->identifiers().isEmpty());
    EXPECT_TRUE(QTest::qWaitFor([&] { return keptSecret().isEmpty(); }, 30000));
    EXPECT_TRUE(feedback.shown.last().second.startsWith(
        localizedString(QStringLiteral("gdrive_personality_change_detected"))));
    EXPECT_TRUE(feedback.shown.last().second.contains(QStringLiteral("2 maps")));

    // The two unsent maps are maps of the local store now, in a folder named after the provider.
    MindMapStoreFolderPtr folder;
    for (const MindMapStoreItemPtr &child : store.rootFolder()->children()) {
        if (child->isFolder() && child->title() == service->gdriveProvider()->title())
            folder = std::dynamic_pointer_cast<MindMapStoreFolder>(child);
    }
    ASSERT_NE(folder, nullptr);
    EXPECT_EQ(folder->childCount(), 2);
    // Only there: the sign-out that followed did not keep them a second time.
    EXPECT_EQ(store.mindMaps().size(), 2);
}

// Signing out: the maps never uploaded or changed here go to the local store
// before the cached copies go; a synchronised one goes with the account.
TEST_F(GDriveSignIn, SigningOutKeepsTheMapsWithChangesWaiting) {
    LocalStoreProbe store(*paths);
    signedInService();
    fillPool(10);
    const QString synced =
        fake.putFile(QStringLiteral("Synced.qvrx"), fake.rootId, mapContainer(QStringLiteral("As synced")));
    const QString changed = fake.putFile(QStringLiteral("Changed.qvrx"), fake.rootId, "old");
    cacheFile(synced);
    cacheFile(changed);
    writeLocal(changed, mapContainer(QStringLiteral("Edited here")));
    network.setOnline(false);
    const QString fresh = service->gdriveProvider()->createNewFile(
        QStringLiteral("Fresh.qvrx"), QString(), mapContainer(QStringLiteral("Never uploaded")));
    ASSERT_FALSE(fresh.isEmpty());
    const QStringList copies = {cachePath(synced), cachePath(changed), cachePath(fresh)};

    service->performDeauthorize();
    EXPECT_FALSE(service->isAuthorized());
    for (const QString &copy : copies)
        EXPECT_FALSE(QFileInfo::exists(copy)) << copy.toStdString();
    EXPECT_EQ(store.mapCount(), 2);
    EXPECT_TRUE(store.holds(QStringLiteral("Edited here")));
    EXPECT_TRUE(store.holds(QStringLiteral("Never uploaded")));
    EXPECT_FALSE(store.holds(QStringLiteral("As synced")));
}

} // namespace quorvix::test
