// Signing in to OneDrive: the system browser (a stand-in that follows the
// authorisation page's redirect), the loopback listener under
// "http://localhost:PORT", PKCE, the tokens in the keychain and nowhere else,
// the account-changed notification, restoring a kept sign-in, and signing
// out at the user's request.
#include "onedrive_fixture.h"

#include <QUrlQuery>

#include "clouds/onedrive/onedrive_graph_client.h"
#include "platform/notification_center.h"
#include "platform/string_table.h"

namespace quorvix::test {

class OneDriveSignIn : public OneDriveFixture {
protected:
    // Counts the manager's account-changed notifications.
    void countAccountChanges() {
        NotificationCenter::defaultCenter().addObserver(
            OneDriveAuthManagerAccountChangedNotification, service->authManager(),
            [this](const Notification &) { ++accountChanges; }, this);
    }
    void TearDown() override {
        NotificationCenter::defaultCenter().removeObserversOwnedBy(this);
        OneDriveFixture::TearDown();
    }
    int accountChanges = 0;
};

TEST_F(OneDriveSignIn, EndToEndThroughTheLoopback) {
    makeService();
    countAccountChanges();
    service->initiateSession();
    service->authorize(nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return service->isInitialized(); }, 10000));
    EXPECT_EQ(browser.opened, 1);
    EXPECT_EQ(fake.tokenExchanges, 1);

    // The authorisation request: the scopes, PKCE S256, the redirect to localhost on the listener's port.
    const QUrlQuery asked(browser.lastUrl);
    EXPECT_EQ(fake.lastScope, QStringLiteral("User.Read Files.ReadWrite offline_access"));
    EXPECT_EQ(asked.queryItemValue(QStringLiteral("code_challenge_method")), QStringLiteral("S256"));
    EXPECT_EQ(asked.queryItemValue(QStringLiteral("code_challenge")).size(), 43);
    EXPECT_FALSE(asked.queryItemValue(QStringLiteral("state")).isEmpty());
    const QUrl redirect(fake.lastRedirectUri);
    EXPECT_EQ(redirect.scheme(), QStringLiteral("http"));
    EXPECT_EQ(redirect.host(), QStringLiteral("localhost"));
    EXPECT_GT(redirect.port(), 0);
    EXPECT_TRUE(redirect.path().isEmpty()) << fake.lastRedirectUri.toStdString();

    // The drive was checked and its root learnt; one notification for the one change.
    EXPECT_EQ(service->folderCache()->realOneDriveRootFolderId(), fake.rootId());
    EXPECT_EQ(accountChanges, 1);

    // The tokens live in the keychain, and in no file of the data root or the settings.
    const CloudOAuthTokens tokens = service->authManager()->session()->tokens();
    ASSERT_TRUE(tokens.isValid());
    EXPECT_EQ(CloudOAuthTokens::fromSecret(keptSecret()).refreshToken, tokens.refreshToken);
    service->fileInfo()->flush();
    for (const QString &secret : {tokens.accessToken, tokens.refreshToken})
        EXPECT_EQ(filesHolding(secret.toUtf8()), QStringList()) << secret.toStdString();
}

TEST_F(OneDriveSignIn, AFailedSignInIsShownAndLeavesTheServiceSignedOut) {
    // Another challenge than the one the verifier belongs to: the token endpoint refuses the code.
    browser.rewrite = [](QUrl url) {
        QUrlQuery query(url);
        query.removeAllQueryItems(QStringLiteral("code_challenge"));
        query.addQueryItem(QStringLiteral("code_challenge"), QString(43, QLatin1Char('A')));
        url.setQuery(query);
        return url;
    };
    makeService();
    service->initiateSession();
    service->authorize(nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !feedback.shown.isEmpty(); }, 10000));
    EXPECT_EQ(feedback.shown.last().first, localizedString(QStringLiteral("authentication_error")));
    EXPECT_FALSE(service->isAuthorized());
    EXPECT_TRUE(keptSecret().isEmpty());
}

struct RestoreCase {
    const char *name;
    bool kept;           // a sign-in is in the keychain
    bool accessExpired;  // its access token needs a refresh
    bool refreshRefused; // the identity platform refuses the refresh
    bool online;
    bool knownDrive; // a session ran before
    bool signedIn;   // expected
    int requests;    // requests the restore and the start make, -1 not counted
};

class OneDriveSignInRestore : public OneDriveSignIn, public ::testing::WithParamInterface<RestoreCase> {};

TEST_P(OneDriveSignInRestore, TheKeptSignInIsCheckedSilently) {
    const RestoreCase c = GetParam();
    if (c.kept)
        keepTokens(c.accessExpired ? -10 : 3599);
    if (c.refreshRefused)
        fake.revokeRefreshTokens();
    if (c.accessExpired)
        fake.expireAccessTokens();
    network.setOnline(c.online);
    if (c.knownDrive)
        knowTheDrive();
    makeService();
    countAccountChanges();
    service->initiateSession();
    QTest::qWait(50);
    // Signed out is also the state before the restore ends: wait for its last steps.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return service->isAuthorized() == c.signedIn &&
                   (!c.kept || c.signedIn || keptSecret().isEmpty()) &&
                   (c.requests <= 0 || fake.http().requests().size() >= c.requests);
        },
        5000));
    QTest::qWait(20);
    EXPECT_EQ(service->isAuthorized(), c.signedIn);
    EXPECT_EQ(accountChanges, c.signedIn ? 1 : 0);
    EXPECT_EQ(service->httpClient() != nullptr, c.signedIn);
    if (c.requests >= 0) {
        EXPECT_EQ(fake.http().requests().size(), c.requests);
    }
    if (c.kept && !c.signedIn) {
        EXPECT_TRUE(keptSecret().isEmpty()) << "a sign-in that needs the user again is forgotten";
    }
    // Only a sign-in that needs the user again is said, and once.
    const QString again = service->provider()->reauthenticationWithCloudRequiredString();
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return feedback.shown.count({service->provider()->cloudDisconnectedStateString(), again}) ==
                   (c.refreshRefused && c.online ? 1 : 0);
        },
        5000));
    if (c.accessExpired && !c.refreshRefused && c.online) {
        // The identity platform answered a new refresh token: the keychain has it.
        EXPECT_EQ(fake.refreshes, 1);
        EXPECT_EQ(CloudOAuthTokens::fromSecret(keptSecret()).refreshToken,
                  service->authManager()->session()->tokens().refreshToken);
    }
    // Without an account a token request answers neither a token nor a failure.
    if (!c.signedIn) {
        bool answered = false;
        service->authManager()->authenticationProvider()->getAccessTokenForProviderOptions(
            {}, [&](const QString &token, const CloudHttpResponse &failure) {
                EXPECT_TRUE(token.isEmpty());
                EXPECT_TRUE(failure.ok());
                answered = true;
            });
        EXPECT_TRUE(QTest::qWaitFor([&] { return answered; }, 30000));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, OneDriveSignInRestore,
    ::testing::Values(RestoreCase{"NothingKept", false, false, false, true, false, false, 0},
                      RestoreCase{"KeptAndValid", true, false, false, true, false, true, -1},
                      RestoreCase{"KeptAndRefreshed", true, true, false, true, false, true, -1},
                      RestoreCase{"RefreshRefused", true, true, true, true, false, false, 1},
                      // Offline the kept sign-in is taken unchecked, and a known drive is ready at once.
                      RestoreCase{"OfflineTakenAsItIs", true, true, true, false, true, true, 0}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(OneDriveSignIn, OnlyAnotherAccountObjectIsAChange) {
    makeService();
    countAccountChanges();
    OneDriveAuthManager *manager = service->authManager();
    manager->setAccount(nullptr);
    const auto account = std::make_shared<OneDriveAccount>();
    manager->setAccount(account);
    manager->setAccount(account);
    manager->setAccount(std::make_shared<OneDriveAccount>());
    ASSERT_TRUE(QTest::qWaitFor([&] { return accountChanges == 2; }, 30000));
    QTest::qWait(20);
    EXPECT_EQ(accountChanges, 2) << "the kept object again, or none while none is kept, posts nothing";
}

TEST_F(OneDriveSignIn, AnExpiredAccessTokenIsRefreshedAndTheRequestSentAgain) {
    signedInService();
    fake.expireAccessTokens();
    const QString id = fake.putFile(fake.rootId(), QStringLiteral("Plan.qvrx"), "drive bytes");
    const SyncReport report = sync(id, CloudSyncMode::GetMostRecentVersion);
    EXPECT_TRUE(report.error.isNull()) << report.error.toStdString();
    EXPECT_EQ(fake.refreshes, 1);
    EXPECT_EQ(readLocal(id), QByteArray("drive bytes"));
    EXPECT_EQ(CloudOAuthTokens::fromSecret(keptSecret()).accessToken,
              service->authManager()->session()->tokens().accessToken);
}

TEST_F(OneDriveSignIn, DisconnectingDropsTheAccountsFilesOnlyWhenConfirmed) {
    signedInService();
    const QString id = cacheDriveFile(QStringLiteral("Plan.qvrx"), mapContainer(QStringLiteral("Plan")));
    ASSERT_FALSE(service->getThumbnailForFileId(id).isNull());
    const QString thumbnails = service->thumbnailImages()->imagesDirectory();
    ASSERT_FALSE(QDir(thumbnails).isEmpty());
    const QString cacheRoot = provider()->rootDirectory();

    service->setConfirmationHandler([](const QString &, const QString &, const QString &) { return false; });
    provider()->disconnectFromCloud(nullptr);
    EXPECT_TRUE(service->isAuthorized());
    EXPECT_NE(fileInfo()->get(id), nullptr);

    service->setConfirmationHandler([](const QString &, const QString &, const QString &) { return true; });
    provider()->disconnectFromCloud(nullptr);
    EXPECT_FALSE(service->isAuthorized());
    EXPECT_EQ(fileInfo()->count(), 0);
    EXPECT_FALSE(service->folderCache()->hasRealOneDriveRootFolderId());
    EXPECT_EQ(service->folderCache()->count(), 1);
    EXPECT_FALSE(QFileInfo::exists(cacheRoot + id.toLower() + QStringLiteral(".qvrx")));
    EXPECT_TRUE(QDir(thumbnails).isEmpty());
    EXPECT_TRUE(keptSecret().isEmpty());
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return service->cloudServiceState() == CloudServiceState::Disconnected; }, 2000));
}

} // namespace quorvix::test
