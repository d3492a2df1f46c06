// Signing in to Dropbox the whole way: the system browser (a stand-in that
// follows the authorisation page's redirect), the loopback listener on
// 127.0.0.1, the state and the PKCE verifier checked, the tokens in the
// keychain and nowhere else.
#include "dropbox_fixture.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTcpSocket>
#include <QUrlQuery>

#include "clouds/auth/cloud_desktop_sign_in.h"
#include "platform/string_table.h"
#include "store/object_format.h"

namespace quorvix::test {

namespace {

bool canConnect(const QString &host, quint16 port) {
    QTcpSocket socket;
    socket.connectToHost(host, port);
    const bool connected = socket.waitForConnected(2000);
    socket.abort();
    return connected;
}

QUrl withQueryItem(QUrl url, const QString &name, const QString &value) {
    QUrlQuery query(url);
    query.removeAllQueryItems(name);
    query.addQueryItem(name, value);
    url.setQuery(query);
    return url;
}

// Sends the pieces to the listener one after another, as a local program
// would, and reads until the listener closes the connection.
struct ListenerAnswer {
    QByteArray bytes;
    bool closed = false;
    int status() const { return bytes.startsWith("HTTP/1.1 ") ? bytes.mid(9, 3).toInt() : 0; }
};

ListenerAnswer sendToListener(quint16 port, const QList<QByteArray> &pieces) {
    ListenerAnswer answer;
    QTcpSocket socket;
    QObject::connect(&socket, &QTcpSocket::readyRead, [&] { answer.bytes += socket.readAll(); });
    socket.connectToHost(QStringLiteral("127.0.0.1"), port);
    if (!QTest::qWaitFor([&] { return socket.state() == QAbstractSocket::ConnectedState; }, 30000))
        return answer;
    for (const QByteArray &piece : pieces) {
        socket.write(piece);
        QTest::qWaitFor([&] { return socket.bytesToWrite() == 0 || socket.state() != QAbstractSocket::ConnectedState; }, 30000);
        // The listener takes each piece on its own before the next one comes.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }
    answer.closed = QTest::qWaitFor([&] { return socket.state() == QAbstractSocket::UnconnectedState; }, 30000);
    answer.bytes += socket.readAll();
    return answer;
}

// The address the authorisation page sends the browser back to (code and state).
QUrl authorisationRedirect(const QUrl &authorisationPage) {
    QNetworkAccessManager manager;
    QNetworkRequest request(authorisationPage);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    QNetworkReply *reply = manager.get(request);
    QTest::qWaitFor([&] { return reply->isFinished(); }, 30000);
    const QUrl location = QUrl::fromEncoded(reply->rawHeader("Location"));
    delete reply;
    return location;
}

QByteArray getRequest(const QByteArray &target) {
    return "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nAccept: text/html\r\n\r\n";
}

} // namespace

class DropboxSignIn : public DropboxFixture {
protected:
    // A session started and signed in through the browser.
    void startAndSignIn() {
        makeService();
        service->initiateSession();
        ASSERT_TRUE(QTest::qWaitFor([&] { return service->sessionStarted(); }, 30000));
        signInAgain();
    }
    void signInAgain() {
        service->authorize(nullptr);
        ASSERT_TRUE(QTest::qWaitFor([&] { return service->isInitialized(); }, 30000));
    }
    void startAndWaitForListener() {
        const int opened = browser.opened;
        makeService();
        service->initiateSession();
        ASSERT_TRUE(QTest::qWaitFor([&] { return service->sessionStarted(); }, 30000));
        service->authorize(nullptr);
        ASSERT_TRUE(QTest::qWaitFor([&] { return browser.opened > opened; }, 30000));
    }
};

TEST_F(DropboxSignIn, EndToEndThroughTheLoopback) {
    int activations = 0;
    browser.rewrite = [&](const QUrl &url) {
        // While the browser is being opened, a second one is ignored.
        service->authorize(nullptr);
        return url;
    };
    makeService();
    service->setActivationHandler([&] { ++activations; });
    service->initiateSession();
    service->authorize(nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return service->isInitialized(); }, 10000));
    EXPECT_EQ(browser.opened, 1);
    EXPECT_EQ(fake.http().requestCount(QStringLiteral("/oauth2/authorize")), 1);
    EXPECT_EQ(fake.tokenExchanges, 1);
    EXPECT_EQ(activations, 1);

    // The authorisation request: PKCE S256, the redirect to 127.0.0.1.
    const QUrlQuery asked(browser.lastUrl);
    EXPECT_EQ(asked.queryItemValue(QStringLiteral("code_challenge_method")), QStringLiteral("S256"));
    EXPECT_EQ(asked.queryItemValue(QStringLiteral("code_challenge")).size(), 43);
    EXPECT_EQ(asked.queryItemValue(QStringLiteral("token_access_type")), QStringLiteral("offline"));
    EXPECT_FALSE(asked.queryItemValue(QStringLiteral("state")).isEmpty());
    const QUrl redirect(fake.lastRedirectUri);
    EXPECT_EQ(redirect.host(), QStringLiteral("127.0.0.1"));
    // The browser tab is told it may close.
    ASSERT_TRUE(QTest::qWaitFor([&] { return browser.lastStatus == 200; }, 30000));
    EXPECT_TRUE(
        browser.lastPage.contains(localizedString(QStringLiteral("cloud_sign_in_close_tab")).toUtf8()));
    // The listener is gone once the flow ended.
    EXPECT_FALSE(canConnect(QStringLiteral("127.0.0.1"), quint16(redirect.port())));

    // The tokens live in the keychain, and in no file of the data root or the settings.
    const CloudOAuthTokens tokens = service->session()->tokens();
    ASSERT_TRUE(tokens.isValid());
    ASSERT_FALSE(tokens.refreshToken.isEmpty());
    EXPECT_TRUE(QTest::qWaitFor([&] { return keptSecret().contains(tokens.accessToken); }, 30000));

    // A synchronised map, then the search for the secrets in every written file.
    QStringList logLines;
    service->http()->setLogger([&](const QString &line) { logLines << line; });
    const QString path = service->dropboxProvider()->createNewMindMapInFolder(
        QStringLiteral("/"), QStringLiteral("Signed"), QByteArray("map"));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return fake.hasFile(path) && !service->fileInfo()->get(path)->isNew(); }, 10000));
    UserDefaults::standardUserDefaults().synchronize();
    for (const QString &secret : {tokens.accessToken, tokens.refreshToken}) {
        EXPECT_EQ(filesHolding(secret.toUtf8()), QStringList()) << secret.toStdString();
        for (const QString &line : logLines)
            EXPECT_FALSE(line.contains(secret));
    }
    ASSERT_FALSE(logLines.isEmpty());
    // Method, host, path and status only (the folder preloader's listings may come first).
    EXPECT_TRUE(logLines.contains(QStringLiteral("POST 127.0.0.1/2/files/upload 200"))) << logLines.join(QLatin1Char('\n')).toStdString();

    // Restarted: signed in from the keychain.
    Dropbox::releaseShared();
    service.reset();
    makeService();
    service->initiateSession();
    EXPECT_TRUE(QTest::qWaitFor([&] { return service->isInitialized(); }, 30000));
    EXPECT_EQ(service->session()->tokens().accessToken, tokens.accessToken);
}

// The copies and records kept after a refused sign-in belong to the account
// refused: signing in as another Dropbox account starts without them, the map
// never uploaded kept in the local store and not sent up, while the same
// account signing in again finds its copies.
TEST_F(DropboxSignIn, AnotherAccountAfterARefusedSignInGetsNoneOfTheFirstsCopies) {
    LocalStoreProbe store(*paths);
    const auto signIn = [&] {
        service->authorize(nullptr);
        ASSERT_TRUE(QTest::qWaitFor([&] { return service->isInitialized(); }, 30000));
    };
    makeService();
    service->initiateSession();
    ASSERT_TRUE(QTest::qWaitFor([&] { return service->sessionStarted(); }, 30000));
    signIn();
    network.setOnline(false);
    const QString fresh = QStringLiteral("/Never Sent.qvrx");
    const QString synced = QStringLiteral("/Plan.qvrx");
    cacheNewMap(fresh, mapContainer(QStringLiteral("Never uploaded")));
    cacheFile(synced, "in step", fake.putFile(synced, "in step"));
    service->browsingCache()->put(QStringLiteral("/"), {});
    service->reauthorize();
    ASSERT_FALSE(service->isAuthorized());
    ASSERT_EQ(readLocal(fresh), mapContainer(QStringLiteral("Never uploaded")));
    network.setOnline(true);

    fake.setTokenField(QStringLiteral("account_id"), QStringLiteral("dbid:another-account"));
    signIn();
    for (const QString &path : {fresh, synced}) {
        EXPECT_FALSE(service->fileInfo()->get(path)) << path.toStdString();
        EXPECT_FALSE(QFileInfo::exists(cachePath(path))) << path.toStdString();
    }
    EXPECT_FALSE(service->browsingCache()->get(QStringLiteral("/")));
    EXPECT_TRUE(store.holds(QStringLiteral("Never uploaded")));
    EXPECT_FALSE(fake.hasFile(fresh));

    cacheFile(synced, "the second account's", fake.putFile(synced, "the second account's"));
    service->reauthorize();
    signIn();
    EXPECT_EQ(readLocal(synced), QByteArray("the second account's"));
    EXPECT_TRUE(service->fileInfo()->get(synced));
}

// A cache an earlier version kept names no account. A sign-in kept in the
// keychain since then is the one it was filled by, and finds its copies; a
// sign-in made after a refused one may be another account's, which gets none
// of them: the map never uploaded goes to the local store, not up to it.
TEST_F(DropboxSignIn, ACacheThatNamesNoAccountIsKeptOnlyForTheKeptSignIn) {
    LocalStoreProbe store(*paths);
    const QString accountKey = QStringLiteral("Dropbox.cache.account");
    startAndSignIn();
    ASSERT_FALSE(HasFatalFailure());
    network.setOnline(false);
    const QString fresh = QStringLiteral("/Never Sent.qvrx");
    const QString synced = QStringLiteral("/Plan.qvrx");
    cacheNewMap(fresh, mapContainer(QStringLiteral("Never uploaded")));
    cacheFile(synced, "in step", fake.putFile(synced, "in step"));
    service->fileInfo()->flush();

    // Restarted with the sign-in kept, as the earlier version left it.
    UserDefaults::standardUserDefaults().removeObjectForKey(accountKey);
    releaseService();
    makeService();
    service->initiateSession();
    ASSERT_TRUE(QTest::qWaitFor([&] { return service->isInitialized(); }, 30000));
    for (const QString &path : {fresh, synced})
        EXPECT_TRUE(service->fileInfo()->get(path)) << path.toStdString();
    EXPECT_FALSE(UserDefaults::standardUserDefaults().stringForKey(accountKey).isEmpty());

    // Refused, as the earlier version left it; then another account signs in.
    service->reauthorize();
    ASSERT_FALSE(service->isAuthorized());
    UserDefaults::standardUserDefaults().removeObjectForKey(accountKey);
    network.setOnline(true);
    fake.setTokenField(QStringLiteral("account_id"), QStringLiteral("dbid:another-account"));
    signInAgain();
    for (const QString &path : {fresh, synced}) {
        EXPECT_FALSE(service->fileInfo()->get(path)) << path.toStdString();
        EXPECT_FALSE(QFileInfo::exists(cachePath(path))) << path.toStdString();
    }
    EXPECT_TRUE(store.holds(QStringLiteral("Never uploaded")));
    EXPECT_FALSE(fake.hasFile(fresh));
}

// Another account signs in while a map changed here for the account before
// cannot go to the local store (there is none): its copy stays in the cache,
// and the notice tells of the change of account; nobody signed out.
TEST_F(DropboxSignIn, AnotherAccountLeavingAMapInTheCacheSaysWhatHappened) {
    ASSERT_EQ(MindMapStore::sharedStore(), nullptr);
    startAndSignIn();
    ASSERT_FALSE(HasFatalFailure());
    network.setOnline(false);
    const QString fresh = QStringLiteral("/Never Sent.qvrx");
    cacheNewMap(fresh, mapContainer(QStringLiteral("Never uploaded")));
    const QString copy = cachePath(fresh);
    service->reauthorize();
    network.setOnline(true);

    fake.setTokenField(QStringLiteral("account_id"), QStringLiteral("dbid:another-account"));
    signInAgain();
    EXPECT_TRUE(QFileInfo::exists(copy));
    EXPECT_FALSE(fake.hasFile(fresh));
    const QString expected = stringWithObjectFormat(
        localizedString(QStringLiteral("cloud_account_changed_changes_left_fmt")),
        {service->provider()->title(), QDir::toNativeSeparators(service->providerCacheRootDirectory())});
    QStringList said;
    for (const auto &[title, message] : std::as_const(feedback.shown))
        said << message;
    EXPECT_TRUE(said.contains(expected)) << said.join(QLatin1Char('\n')).toStdString();
    // "Signed out of …" is said of a sign-out only.
    const QString signedOut =
        localizedString(QStringLiteral("cloud_sign_out_changes_left_fmt")).section(QStringLiteral("%@"), 0, 0);
    for (const QString &message : std::as_const(said))
        EXPECT_FALSE(message.startsWith(signedOut)) << message.toStdString();
}

// The browser never came back (a closed tab, a browser that never opened):
// Connect again ends that sign-in without a word and starts a fresh one with
// a new state and verifier; the first one's redirect is then refused, the
// second's signs in.
TEST_F(DropboxSignIn, ASecondConnectReplacesTheSignInWaitingForTheBrowser) {
    QList<QUrl> pages;
    browser.rewrite = [&](const QUrl &url) {
        pages << url;
        return QUrl(); // the user has not answered
    };
    startAndWaitForListener();
    const quint16 firstPort = quint16(service->signIn()->redirectUrl().port());
    EXPECT_TRUE(service->signIn()->acceptsStart());
    service->authorize(nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return browser.opened == 2; }, 30000));
    ASSERT_EQ(pages.size(), 2);
    const quint16 port = quint16(service->signIn()->redirectUrl().port());
    const auto value = [](const QUrl &url, const char *name) {
        return QUrlQuery(url).queryItemValue(QString::fromLatin1(name), QUrl::FullyDecoded);
    };
    EXPECT_NE(value(pages[0], "state"), value(pages[1], "state"));
    EXPECT_NE(value(pages[0], "code_challenge"), value(pages[1], "code_challenge"));
    if (firstPort != port)
        EXPECT_FALSE(canConnect(QStringLiteral("127.0.0.1"), firstPort));

    const auto target = [](const QUrl &redirect) {
        return getRequest(redirect.toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority));
    };
    const ListenerAnswer stale = sendToListener(port, {target(authorisationRedirect(pages[0]))});
    EXPECT_EQ(stale.status(), 400);
    EXPECT_TRUE(service->signIn()->isRunning());
    EXPECT_EQ(fake.http().requestCount(QStringLiteral("/oauth2/token")), 0);

    const ListenerAnswer answer = sendToListener(port, {target(authorisationRedirect(pages[1]))});
    EXPECT_EQ(answer.status(), 200);
    ASSERT_TRUE(QTest::qWaitFor([&] { return service->isAuthorized(); }, 10000));
    EXPECT_EQ(fake.tokenExchanges, 1);
    EXPECT_EQ(fake.refusedTokenRequests, 0);
    // Neither the first sign-in's end nor the second's success is an error shown.
    EXPECT_TRUE(feedback.shown.isEmpty());
    EXPECT_FALSE(service->signIn()->isRunning());
}

TEST_F(DropboxSignIn, ListenerIsBoundTo127001Only) {
    browser.rewrite = [](const QUrl &) { return QUrl(); }; // the user has not answered yet
    startAndWaitForListener();
    const QUrl redirect = service->signIn()->redirectUrl();
    ASSERT_TRUE(redirect.isValid());
    EXPECT_EQ(redirect.host(), QStringLiteral("127.0.0.1"));
    EXPECT_TRUE(canConnect(QStringLiteral("127.0.0.1"), quint16(redirect.port())));
    // Another loopback address reaches a listener on every interface, not this one.
    EXPECT_FALSE(canConnect(QStringLiteral("127.0.0.2"), quint16(redirect.port())));
    service->signIn()->cancel();
}

TEST_F(DropboxSignIn, RedirectWithAnotherStateIsRefused) {
    browser.rewrite = [&](const QUrl &url) {
        // The authorisation page answers for another flow's state.
        return withQueryItem(url, QStringLiteral("state"), QStringLiteral("forged-state"));
    };
    startAndWaitForListener();
    ASSERT_TRUE(QTest::qWaitFor([&] { return browser.lastStatus != 0; }, 30000));
    QTest::qWait(100);
    EXPECT_EQ(fake.tokenExchanges, 0);
    EXPECT_EQ(fake.http().requestCount(QStringLiteral("/oauth2/token")), 0);
    EXPECT_FALSE(service->isAuthorized());
    EXPECT_TRUE(service->signIn()->isRunning());
    service->signIn()->cancel();
}

// A local program that knows the port but not the state changes nothing: each
// of its requests is refused with its status and the connection closed; the
// browser's redirect, even in pieces, then completes the sign-in, and only it
// gets the success page.
TEST_F(DropboxSignIn, TheListenerHearsOnlyTheRedirectOfItsOwnFlow) {
    QUrl authorisationPage;
    browser.rewrite = [&](const QUrl &url) {
        authorisationPage = url;
        return QUrl(); // the user has not answered yet
    };
    startAndWaitForListener();
    const quint16 port = quint16(service->signIn()->redirectUrl().port());
    const QUrl redirect = authorisationRedirect(authorisationPage);
    const QString state = QUrlQuery(redirect).queryItemValue(QStringLiteral("state"), QUrl::FullyDecoded);
    const QString code = QUrlQuery(redirect).queryItemValue(QStringLiteral("code"), QUrl::FullyDecoded);
    ASSERT_FALSE(state.isEmpty());
    ASSERT_FALSE(code.isEmpty());
    const QByteArray goodState = QUrl::toPercentEncoding(state);

    const struct {
        const char *name;
        QList<QByteArray> pieces;
        int status;
    } forged[] = {
        {"error without the state", {getRequest("/?error=access_denied&error_description=Call%20this%20number")}, 400},
        {"error with another state", {getRequest("/?error=access_denied&state=guessed")}, 400},
        {"code with another state", {getRequest("/?code=stolen&state=guessed")}, 400},
        {"code without a state", {getRequest("/?code=stolen")}, 400},
        {"the state without a code", {getRequest("/?state=" + goodState)}, 400},
        {"the state twice", {getRequest("/?code=stolen&state=" + goodState + "&state=guessed")}, 400},
        {"code and error at once", {getRequest("/?code=stolen&error=x&state=" + goodState)}, 400},
        {"another path", {getRequest("/favicon.ico?code=stolen&state=" + goodState)}, 404},
        {"another method", {"POST /?code=stolen&state=" + goodState + " HTTP/1.1\r\nContent-Length: 0\r\n\r\n"}, 400},
        {"no request line", {"\r\n\r\n"}, 400},
        // All of it read (one byte beyond the limit), so the answer is not cut by a reset.
        {"a head beyond 8 KB", {"GET /?" + QByteArray(8193 - 6, 'a')}, 431},
    };
    for (const auto &c : forged) {
        SCOPED_TRACE(c.name);
        const ListenerAnswer answer = sendToListener(port, c.pieces);
        EXPECT_TRUE(answer.closed);
        EXPECT_EQ(answer.status(), c.status);
        EXPECT_FALSE(answer.bytes.contains(localizedString(QStringLiteral("cloud_sign_in_close_tab")).toUtf8()));
        EXPECT_TRUE(service->signIn()->isRunning());
    }
    // Bytes without end are not kept: the connection is closed after the limit.
    EXPECT_TRUE(sendToListener(port, {QByteArray(1024 * 1024, 'x')}).closed);
    EXPECT_TRUE(service->signIn()->isRunning());
    EXPECT_EQ(fake.http().requestCount(QStringLiteral("/oauth2/token")), 0);
    EXPECT_TRUE(feedback.shown.isEmpty());
    EXPECT_FALSE(service->isAuthorized());

    const QByteArray target = redirect.toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority);
    const QByteArray request = getRequest(target);
    const ListenerAnswer answer = sendToListener(port, {request.left(10), request.mid(10)});
    EXPECT_TRUE(answer.closed);
    EXPECT_EQ(answer.status(), 200);
    EXPECT_TRUE(answer.bytes.contains(localizedString(QStringLiteral("cloud_sign_in_close_tab")).toUtf8()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return service->isAuthorized(); }, 10000));
    EXPECT_EQ(fake.tokenExchanges, 1);
    EXPECT_TRUE(feedback.shown.isEmpty());
}

// The service's refusal, with the flow's state, ends the sign-in with its text
// (words for a bare code) and a page that does not claim a sign-in.
TEST_F(DropboxSignIn, TheServicesRefusalWithTheStateEndsTheSignIn) {
    const struct {
        const char *query;
        QString shown;
    } cases[] = {
        {"error=access_denied&error_description=The+user+said+no", QStringLiteral("The user said no")},
        {"error=access_denied", localizedString(QStringLiteral("cloud_sign_in_declined"))},
        {"error=server_error",
         stringWithObjectFormat(localizedString(QStringLiteral("cloud_sign_in_refused_fmt")),
                                {QStringLiteral("server_error")})},
    };
    for (const auto &refusal : cases) {
        SCOPED_TRACE(refusal.query);
        releaseService();
        feedback.shown.clear();
        QUrl authorisationPage;
        browser.rewrite = [&](const QUrl &url) {
            authorisationPage = url;
            return QUrl();
        };
        startAndWaitForListener();
        const quint16 port = quint16(service->signIn()->redirectUrl().port());
        const QString state =
            QUrlQuery(authorisationPage).queryItemValue(QStringLiteral("state"), QUrl::FullyDecoded);
        const ListenerAnswer answer = sendToListener(
            port,
            {getRequest("/?" + QByteArray(refusal.query) + "&state=" + QUrl::toPercentEncoding(state))});
        EXPECT_EQ(answer.status(), 200);
        EXPECT_TRUE(answer.bytes.contains(
            localizedString(QStringLiteral("cloud_sign_in_not_signed_in_tab")).toUtf8()));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !service->signIn()->isRunning(); }, 30000));
        EXPECT_FALSE(service->isAuthorized());
        ASSERT_FALSE(feedback.shown.isEmpty());
        EXPECT_EQ(feedback.shown.last().second, refusal.shown);
        EXPECT_EQ(fake.http().requestCount(QStringLiteral("/oauth2/token")), 0);
    }
}

TEST_F(DropboxSignIn, WrongVerifierIsRefusedByTheService) {
    browser.rewrite = [&](const QUrl &url) {
        // The code was asked for with another challenge (an intercepted code).
        return withQueryItem(
            url, QStringLiteral("code_challenge"),
            QString::fromLatin1(CloudDesktopSignIn::codeChallengeS256("someone else's verifier")));
    };
    startAndWaitForListener();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !service->signIn()->isRunning(); }, 10000));
    EXPECT_EQ(fake.refusedTokenRequests, 1);
    EXPECT_EQ(fake.tokenExchanges, 0);
    EXPECT_FALSE(service->isAuthorized());
    ASSERT_FALSE(feedback.shown.isEmpty());
    EXPECT_EQ(feedback.shown.last().first, localizedString(QStringLiteral("cloud_sign_in_failed_title")));
    EXPECT_EQ(feedback.shown.last().second, QStringLiteral("invalid code verifier"));
    EXPECT_TRUE(keptSecret().isEmpty());
}

TEST_F(DropboxSignIn, VerifierAndChallengeFollowS256) {
    // RFC 7636, appendix B.
    EXPECT_EQ(CloudDesktopSignIn::codeChallengeS256("dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk"),
              QByteArray("E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM"));
    const QByteArray verifier = CloudDesktopSignIn::makeCodeVerifier();
    EXPECT_EQ(verifier.size(), 64);
    EXPECT_NE(verifier, CloudDesktopSignIn::makeCodeVerifier());
    for (const char c : verifier)
        EXPECT_TRUE(
            QByteArray("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-._~").contains(c));
}

// A keychain that refuses is shown each time: keeping a refresh's new tokens
// and removing the sign-in when the user disconnects.
TEST_F(DropboxSignIn, AKeychainThatRefusesIsShownEveryTime) {
    const auto shownWith = [&](const char *key) {
        const QString text = stringWithObjectFormat(localizedString(QString::fromLatin1(key)),
                                                    {QStringLiteral("Dropbox"), QStringLiteral("locked")});
        return QTest::qWaitFor(
            [&] {
                for (const auto &[title, message] : feedback.shown)
                    if (title == localizedString(QStringLiteral("cloud_keychain_failed_title")) &&
                        message == text)
                        return true;
                return false;
            },
            30000);
    };

    // Signed in; a refresh whose new tokens the keychain refuses still serves this run.
    signedInService();
    keychain->setWriteFailure(QStringLiteral("locked"));
    bool refreshed = false;
    service->session()->refresh([&](const CloudHttpResponse &result) { refreshed = result.ok(); });
    ASSERT_TRUE(QTest::qWaitFor([&] { return refreshed; }, 30000));
    EXPECT_TRUE(shownWith("cloud_keychain_save_failed_fmt"));
    EXPECT_TRUE(service->isAuthorized());
    keychain->setWriteFailure(QString());

    // Disconnecting: the keychain keeps the item, and the user is told so.
    feedback.shown.clear();
    keychain->setFailure(QStringLiteral("locked"));
    service->performDeauthorize();
    EXPECT_TRUE(shownWith("cloud_keychain_remove_failed_fmt"));
    EXPECT_FALSE(service->isAuthorized());
    keychain->setFailure(QString());
}

} // namespace quorvix::test
