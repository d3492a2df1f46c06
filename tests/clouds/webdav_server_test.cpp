// Nextcloud and Nutstore against a real WebDAV server (Apache httpd with
// mod_dav on loopback, started by the tests): connecting, the application
// folder, refused passwords, TLS with a CA of the server's own, new maps under
// free names, missing folders, downloads, conflict copies, conditional
// updates, weak entity tags, a stopped or throttling server, offline starts,
// Nutstore's differences and decomposed names sent as spelt. The cases every
// server must pass (nginx and rclone beside Apache) are webdav_servers_test.cpp's.
#include "webdav_fixture.h"

#include "cloud_test_helpers.h"
#include "clouds/webdav/webdav_multistatus.h"
#include "cutting_proxy.h"

#include "model/mind_map.h"
#include "model/mind_map_format.h"
#include "model/mind_map_node.h"
#include "platform/notification_center.h"
#include "platform/string_table.h"
#include "store/cloud/cloud_synchronizer.h"

namespace quorvix::test {

class WebDavServerConnect : public WebDavServerFixture {};

TEST_F(WebDavServerConnect, FirstConnectionMakesTheApplicationFolderOnce) {
    connectNextcloud();
    ASSERT_TRUE(nextcloud->isInitialized());
    EXPECT_TRUE(
        UserDefaults::standardUserDefaults().boolForKey(QStringLiteral("NextCloud.initialization.success")));
    const auto propfinds = answered("PROPFIND", dav(QStringLiteral("/Quorvix")));
    ASSERT_EQ(propfinds.size(), 1);
    EXPECT_EQ(propfinds.first().status, 404);
    ASSERT_TRUE(logShows("MKCOL", dav(QStringLiteral("/Quorvix"))));
    const auto mkcols = answered("MKCOL", dav(QStringLiteral("/Quorvix")));
    ASSERT_EQ(mkcols.size(), 1);
    EXPECT_EQ(mkcols.first().status, 201);
    EXPECT_TRUE(QFileInfo(QDir(server().dataDirectory()).filePath(QStringLiteral("Quorvix"))).isDir());
    // One challenge; afterwards the credentials go with every request.
    int challenges = 0;
    for (const auto &request : server().requests())
        challenges += request.status == 401 ? 1 : 0;
    EXPECT_EQ(challenges, 1);
    // The password is in the keychain only.
    EXPECT_TRUE(keychainHas(QStringLiteral("com.fenwrightlabs.quorvixpro.nextcloud.auth"), server().user()));
    EXPECT_TRUE(filesHolding(server().password().toUtf8()).isEmpty());

    // The next start finds the folder: one PROPFIND, no MKCOL.
    NextCloud::releaseShared();
    server().clearRequests();
    makeNextcloud();
    nextcloud->initiateSession();
    ASSERT_TRUE(QTest::qWaitFor([&] { return nextcloud->isInitialized(); }, 20000));
    ASSERT_TRUE(logShows("PROPFIND", dav(QStringLiteral("/Quorvix"))));
    EXPECT_EQ(answered("PROPFIND", dav(QStringLiteral("/Quorvix"))).size(), 1);
    EXPECT_EQ(answered("PROPFIND", dav(QStringLiteral("/Quorvix"))).first().status, 207);
    EXPECT_TRUE(server().requestsFor("MKCOL", dav(QStringLiteral("/Quorvix"))).isEmpty());
}

TEST_F(WebDavServerConnect, ServerAddressWithAPath) {
    QUrl url = serverUrl();
    url.setPath(QStringLiteral("/cloud"));
    connectNextcloud(url);
    ASSERT_TRUE(nextcloud->isInitialized());
    EXPECT_TRUE(logShows("MKCOL", QStringLiteral("/cloud/remote.php/webdav/Quorvix")));
    cacheFile(WebDavPlan, "from a server with a path", QString());
    const WebDavSyncReport report = sync(WebDavPlan, CloudSyncMode::Upload);
    EXPECT_TRUE(report.error.isNull()) << report.error.toStdString();
    EXPECT_EQ(server().readData(QStringLiteral("Quorvix/Plan.qvrx")),
              QByteArray("from a server with a path"));
}

TEST_F(WebDavServerConnect, WrongPasswordDisconnectsAndKeepsTheCache) {
    // The cache holds the copies of this very account, signed in before.
    connectNextcloud();
    ASSERT_TRUE(nextcloud->isInitialized());
    cacheFile(WebDavPlan, "kept", QStringLiteral("\"e\""));
    NextCloud::releaseShared();
    server().clearRequests();
    connectNextcloud(QUrl(), QStringLiteral("wrong password"));
    EXPECT_FALSE(nextcloud->isInitialized());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !nextcloud->isAuthorized(); }, 30000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return keychain->count() == 0; }, 30000));
    EXPECT_FALSE(UserDefaults::standardUserDefaults().hasStoredValue(
        QStringLiteral("NextCloud.initialization.success")));
    EXPECT_EQ(nextcloud->cloudServiceState(), CloudServiceState::Disconnected);
    EXPECT_EQ(readLocal(WebDavPlan), QByteArray("kept"));
    EXPECT_TRUE(nextcloud->fileInfo()->get(WebDavPlan));
    ASSERT_FALSE(feedback.shown.isEmpty());
    // The refusal speaks of the user name and password.
    EXPECT_EQ(feedback.shown.last().second, WebDAVCloud::signInFailureMessage(
                                                [] {
                                                    WebDAVResult refused;
                                                    refused.http.status = 401;
                                                    return refused;
                                                }(),
                                                serverUrl().toString(), server().user()));
    // Both the challenge and the answer with the refused password were 401; nothing was made.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return server().requestsFor("PROPFIND", dav(QStringLiteral("/Quorvix"))).size() >= 2; },
        10000));
    EXPECT_EQ(server().requestsFor("PROPFIND", dav(QStringLiteral("/Quorvix"))).size(), 2);
    EXPECT_TRUE(server().requestsFor("MKCOL", dav(QStringLiteral("/Quorvix"))).isEmpty());
}

// The copies, records and listings kept after a refused sign-in belong to
// the account refused: a sign-in as another account (another server here; a
// user name works the same) starts without them, the map changed there kept in
// the local store and nothing of it sent up, while the same account signing
// in again (its address spelt with a final "/") finds its copies.
TEST_F(WebDavServerConnect, AnotherAccountAfterARefusedSignInGetsNoneOfTheFirstsCopies) {
    LocalStoreProbe store(*paths);
    connectNextcloud();
    ASSERT_TRUE(nextcloud->isInitialized());
    const QString fresh = QStringLiteral("/Quorvix/Never Sent.qvrx");
    cacheFile(WebDavPlan, "in step", QStringLiteral("\"e\""));
    cacheFile(fresh, mapContainer(QStringLiteral("Never uploaded")), QString());
    nextcloud->browsingCache()->put(QStringLiteral("/Quorvix"), {});
    const auto refuse = [&] {
        nextcloud->delayedReauthorize();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !nextcloud->isAuthorized(); }, 30000));
    };
    const auto signIn = [&](const QUrl &url) {
        nextcloud->authorizeWithData(credentials(url));
        ASSERT_TRUE(QTest::qWaitFor([&] { return nextcloud->isInitialized(); }, 30000));
    };
    refuse();
    ASSERT_EQ(readLocal(WebDavPlan), QByteArray("in step"));

    QUrl other = serverUrl();
    other.setPath(QStringLiteral("/cloud"));
    server().clearRequests();
    signIn(other);
    for (const QString &path : {WebDavPlan, fresh}) {
        EXPECT_FALSE(nextcloud->fileInfo()->get(path)) << path.toStdString();
        EXPECT_FALSE(QFileInfo::exists(cachePath(path))) << path.toStdString();
    }
    EXPECT_FALSE(nextcloud->browsingCache()->get(QStringLiteral("/Quorvix")));
    EXPECT_TRUE(nextcloud->collectFileIdsForSynchronization().isEmpty());
    EXPECT_TRUE(store.holds(QStringLiteral("Never uploaded")));
    EXPECT_TRUE(server().requestsFor("PUT", QStringLiteral("/cloud") + dav(fresh)).isEmpty());

    cacheFile(WebDavPlan, "the second account's", QStringLiteral("\"f\""));
    refuse();
    other.setPath(QStringLiteral("/cloud/"));
    signIn(other);
    EXPECT_EQ(readLocal(WebDavPlan), QByteArray("the second account's"));
    EXPECT_TRUE(nextcloud->fileInfo()->get(WebDavPlan));
}

TEST_F(WebDavServerConnect, OfflineStartCountsOnlyAfterAnEarlierSuccess) {
    connectNextcloud();
    ASSERT_TRUE(nextcloud->isInitialized());
    NextCloud::releaseShared();
    server().clearRequests();
    network.setOnline(false);
    makeNextcloud();
    nextcloud->initiateSession();
    ASSERT_TRUE(QTest::qWaitFor([&] { return nextcloud->isInitialized(); }, 30000));
    EXPECT_TRUE(server().requests().isEmpty());

    // Without the earlier success a first connection cannot be made offline.
    NextCloud::releaseShared();
    UserDefaults::standardUserDefaults().removeObjectForKey(
        QStringLiteral("NextCloud.initialization.success"));
    makeNextcloud();
    nextcloud->initiateSession();
    ASSERT_TRUE(QTest::qWaitFor([&] { return nextcloud->isAuthorized(); }, 30000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !nextcloud->isAuthorized() && keychain->count() == 0; }, 30000));
    EXPECT_FALSE(nextcloud->isInitialized());
    EXPECT_TRUE(server().requests().isEmpty());
}

TEST_F(WebDavServerConnect, HttpsTrustsTheServersCaOnlyWhenGiven) {
    ASSERT_TRUE(server().tlsAddress().isValid());
    const QList<QSslCertificate> ca = server().caCertificates();
    ASSERT_FALSE(ca.isEmpty());
    const auto propfind = [&](const QList<QSslCertificate> &cas) {
        WebDAVRequestManager manager(server().tlsAddress(), server().user(), server().password());
        manager.setCaCertificates(cas);
        manager.setDavRoot(manager.serverPathFor(QStringLiteral("remote.php/webdav/")));
        std::optional<WebDAVResult> result;
        manager.propfind(QStringLiteral("remote.php/webdav/"), 0, [&](const WebDAVResult &r) { result = r; });
        EXPECT_TRUE(QTest::qWaitFor([&] { return result.has_value(); }, 20000));
        return result.value_or(WebDAVResult());
    };
    const WebDAVResult refused = propfind({});
    EXPECT_EQ(refused.http.error, CloudHttpErrorKind::Tls);
    EXPECT_TRUE(refused.isTransportFailure());
    EXPECT_FALSE(refused.errorText().isEmpty());
    // The handshake failed: no request reached the server.
    for (const auto &request : server().requests())
        EXPECT_NE(request.port, server().tlsAddress().port());

    const WebDAVResult trusted = propfind(ca);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !server().requests().isEmpty(); }, 10000));
    EXPECT_EQ(server().requests().first().port, server().tlsAddress().port());
    EXPECT_TRUE(trusted.ok()) << trusted.errorText().toStdString();
    ASSERT_EQ(trusted.resources.size(), 1);
    EXPECT_EQ(trusted.resources.first().davPath, QStringLiteral("/"));

    connectNextcloud(server().tlsAddress(), QString(), ca);
    EXPECT_TRUE(nextcloud->isInitialized());
    ASSERT_TRUE(logShows("MKCOL", dav(QStringLiteral("/Quorvix"))));
    EXPECT_EQ(answered("MKCOL", dav(QStringLiteral("/Quorvix"))).first().port, server().tlsAddress().port());
}

// ---- synchronisation ----

class WebDavServerSync : public WebDavServerFixture {
protected:
    void SetUp() override {
        WebDavServerFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        connectNextcloud();
        ASSERT_TRUE(nextcloud->isInitialized());
        server().clearRequests();
    }
    // A file on the server, cached here as transferred in its current version.
    void cacheFromServer(const QString &path, const QByteArray &data) {
        ASSERT_EQ(server().put(dav(path), data) / 100, 2);
        cacheFile(path, data, server().eTag(dav(path)));
    }
    // A file on the server, cached here in its current version and changed here since.
    void cacheEditedHere(const QString &path, const QByteArray &onServer, const QByteArray &here) {
        cacheFromServer(path, onServer);
        writeLocal(path, here);
    }
    // The service signed in again, now through the proxy in front of the server.
    void reconnectThrough(const WebDavForwardingProxy &proxy) {
        NextCloud::releaseShared();
        connectNextcloud(proxy.address());
    }
    bool waitIdle(int timeoutMs = 20000) {
        return QTest::qWaitFor(
            [&] {
                CloudSynchronizer *queue = nextcloud->synchronizer();
                return !queue->isBusy() && queue->queueCount() == 0;
            },
            timeoutMs);
    }
};

TEST_F(WebDavServerSync, NewMapWhoseNameIsTakenGoesUpUnderAFreeName) {
    ASSERT_EQ(server().put(dav(WebDavPlan), "someone else's plan"), 201);
    server().clearRequests();
    const QString created = nextcloud->webDAVProvider()->createNewMindMapInFolder(
        QStringLiteral("/Quorvix"), QStringLiteral("Plan"), QByteArray("my new plan"));
    ASSERT_EQ(created, WebDavPlan);
    TestEditor editor(nextcloud->webDAVProvider(), WebDavPlan);
    ASSERT_TRUE(waitIdle());
    const QString renamed = QStringLiteral("/Quorvix/Plan (1).qvrx");
    EXPECT_EQ(server().readData(QStringLiteral("Quorvix/Plan (1).qvrx")), QByteArray("my new plan"));
    EXPECT_EQ(server().readData(QStringLiteral("Quorvix/Plan.qvrx")), QByteArray("someone else's plan"));
    // The storage, the local copy and the record follow the new name.
    EXPECT_EQ(editor.currentStorage()->id(), renamed);
    EXPECT_EQ(readLocal(renamed), QByteArray("my new plan"));
    EXPECT_FALSE(nextcloud->fileInfo()->get(WebDavPlan));
    ASSERT_TRUE(nextcloud->fileInfo()->get(renamed));
    EXPECT_FALSE(nextcloud->fileInfo()->get(renamed)->isNew());
    // The wanted name is asked of the server first, then the free one; one conditional PUT.
    ASSERT_TRUE(logShows("PUT", dav(renamed)));
    EXPECT_EQ(answered("PROPFIND", dav(WebDavPlan)).first().status, 207);
    EXPECT_EQ(answered("PUT", dav(renamed)).size(), 1);
    EXPECT_EQ(answered("PUT", dav(renamed)).first().status, 201);
}

// A new map whose first upload went through just before the program
// stopped, its record not yet written: the next run finds its very bytes on
// the server and records them instead of uploading a second copy under
// another name. A file of the same size with other bytes is someone else's.
TEST_F(WebDavServerSync, NewMapAlreadyOnTheServerByteForByteIsNotUploadedTwice) {
    struct Case {
        const char *name;
        QByteArray remote;
        bool adopted;
    };
    for (const Case &c : {Case{"Same", "my new plan", true}, Case{"Other", "my old plan", false}}) {
        SCOPED_TRACE(c.name);
        const QString path = QStringLiteral("/Quorvix/%1.qvrx").arg(QLatin1String(c.name));
        const QString renamed = QStringLiteral("/Quorvix/%1 (1).qvrx").arg(QLatin1String(c.name));
        ASSERT_EQ(server().put(dav(path), c.remote), 201);
        const QString serverTag = server().eTag(dav(path));
        cacheFile(path, "my new plan", QString());
        const WebDavSyncReport report = sync(path, CloudSyncMode::Upload);
        EXPECT_TRUE(report.error.isNull()) << report.error.toStdString();
        EXPECT_EQ(server().readData(path.mid(1)), c.remote);
        if (c.adopted) {
            EXPECT_FALSE(server().dataExists(renamed.mid(1)));
            const WebDAVFileInfoItemPtr record = nextcloud->fileInfo()->get(path);
            ASSERT_TRUE(record);
            EXPECT_FALSE(record->isNew());
            EXPECT_TRUE(webDAVETagsMatch(record->eTag(), serverTag));
            EXPECT_EQ(readLocal(path), QByteArray("my new plan"));
        } else {
            EXPECT_EQ(report.fileId, renamed);
            EXPECT_EQ(server().readData(renamed.mid(1)), QByteArray("my new plan"));
            ASSERT_TRUE(nextcloud->fileInfo()->get(renamed));
            EXPECT_FALSE(nextcloud->fileInfo()->get(renamed)->isNew());
        }
    }
}

TEST_F(WebDavServerSync, PutIntoAMissingFolderMakesItsFoldersOnce) {
    ASSERT_EQ(server().mkcol(dav(QStringLiteral("/a"))), 201);
    server().clearRequests();
    const QString path = QStringLiteral("/a/b/Plan.qvrx");
    cacheFile(path, "deep", QString());
    const WebDavSyncReport report = sync(path, CloudSyncMode::Upload);
    EXPECT_TRUE(report.error.isNull()) << report.error.toStdString();
    EXPECT_EQ(server().readData(QStringLiteral("a/b/Plan.qvrx")), QByteArray("deep"));
    ASSERT_TRUE(logShows("PUT", dav(path), 2));
    QStringList sequence;
    for (const auto &request : server().requests()) {
        if (request.method == "PUT" || request.method == "MKCOL")
            sequence << QStringLiteral("%1 %2 %3")
                            .arg(QString::fromLatin1(request.method), request.path,
                                 QString::number(request.status));
    }
    EXPECT_EQ(sequence, (QStringList{QStringLiteral("PUT /remote.php/webdav/a/b/Plan.qvrx 409"),
                                     QStringLiteral("MKCOL /remote.php/webdav/a/ 405"),
                                     QStringLiteral("MKCOL /remote.php/webdav/a/b/ 201"),
                                     QStringLiteral("PUT /remote.php/webdav/a/b/Plan.qvrx 201")}));
}

TEST_F(WebDavServerSync, RemoteChangeComesDownOnPollAndWaitsOnUpload) {
    cacheFromServer(WebDavPlan, "version 1");
    ASSERT_EQ(server().put(dav(WebDavPlan), "remote version 2"), 204);
    server().clearRequests();
    WebDavSyncReport report = sync(WebDavPlan, CloudSyncMode::Poll);
    EXPECT_TRUE(report.error.isNull()) << report.error.toStdString();
    EXPECT_EQ(readLocal(WebDavPlan), QByteArray("remote version 2"));
    EXPECT_TRUE(
        webDAVETagsMatch(nextcloud->fileInfo()->get(WebDavPlan)->eTag(), server().eTag(dav(WebDavPlan))));
    EXPECT_EQ(nextcloud->fileInfo()->get(WebDavPlan)->md5Checksum(),
              stringByHexEncoding(MD5("remote version 2")));

    ASSERT_EQ(server().put(dav(WebDavPlan), "remote version three"), 204);
    server().clearRequests();
    report = sync(WebDavPlan, CloudSyncMode::Upload);
    EXPECT_TRUE(report.error.isNull()) << report.error.toStdString();
    EXPECT_EQ(readLocal(WebDavPlan), QByteArray("remote version 2"));
    EXPECT_TRUE(answered("GET", dav(WebDavPlan)).isEmpty());
    EXPECT_TRUE(answered("PUT", dav(WebDavPlan)).isEmpty());

    // A local change alone goes up on Sync, conditionally.
    cacheEditedHere(WebDavPlan, "version 4", "local version 5");
    report = sync(WebDavPlan, CloudSyncMode::Sync);
    EXPECT_TRUE(report.error.isNull()) << report.error.toStdString();
    EXPECT_EQ(server().readData(QStringLiteral("Quorvix/Plan.qvrx")), QByteArray("local version 5"));
}

// A download cut after half its body by a proxy in front of the real server,
// whether its framing shows the cut or not, replaces nothing and is never
// sent back over the server's good copy; the next pass takes it whole.
TEST_F(WebDavServerFixture, CutDownloadReplacesNothingAndIsNeverUploaded) {
    CuttingProxy proxy(serverUrl());
    connectNextcloud(proxy.address());
    ASSERT_TRUE(nextcloud->isInitialized());
    int cuts = 0;
    for (const bool untilClose : {false, true}) {
        SCOPED_TRACE(untilClose ? "body ending with the connection" : "short of its length");
        const QByteArray cached = numberedMap(20000, 'a');
        ASSERT_EQ(server().put(dav(WebDavPlan), cached) / 100, 2);
        cacheFile(WebDavPlan, cached, server().eTag(dav(WebDavPlan)));
        const QByteArray remote = numberedMap(20000, 'b');
        ASSERT_EQ(server().put(dav(WebDavPlan), remote) / 100, 2);
        const QString remoteETag = server().eTag(dav(WebDavPlan));
        proxy.cutNextGet(untilClose);
        server().clearRequests();

        const WebDavSyncReport failed = sync(WebDavPlan, CloudSyncMode::Sync);
        EXPECT_FALSE(failed.error.isEmpty());
        EXPECT_EQ(proxy.cutCount(), ++cuts);
        EXPECT_EQ(readLocal(WebDavPlan), cached);
        EXPECT_EQ(nextcloud->fileInfo()->get(WebDavPlan)->md5Checksum(), stringByHexEncoding(MD5(cached)));
        EXPECT_TRUE(holdsNoFile(paths->scratchDirectory()));

        const WebDavSyncReport second = sync(WebDavPlan, CloudSyncMode::Sync);
        EXPECT_TRUE(second.error.isNull()) << second.error.toStdString();
        EXPECT_EQ(readLocal(WebDavPlan), remote);
        EXPECT_EQ(server().readData(QStringLiteral("Quorvix/Plan.qvrx")), remote);
        // The same version (Apache names a tag weak while its file is under a second old).
        EXPECT_TRUE(webDAVETagsMatch(server().eTag(dav(WebDavPlan)), remoteETag))
            << server().eTag(dav(WebDavPlan)).toStdString() << " / " << remoteETag.toStdString();
        EXPECT_TRUE(answered("PUT", dav(WebDavPlan)).isEmpty());
    }
}

TEST_F(WebDavServerSync, ChangesOnBothSidesMakeConflictCopies) {
    for (const QString &copy :
         {QStringLiteral("Plan Conflict Copy.qvrx"), QStringLiteral("Plan Conflict Copy (1).qvrx")}) {
        SCOPED_TRACE(copy.toStdString());
        cacheFromServer(WebDavPlan, "common version");
        ASSERT_EQ(server().put(dav(WebDavPlan), "their version"), 204);
        writeLocal(WebDavPlan, "my version");
        const WebDavSyncReport report = sync(WebDavPlan, CloudSyncMode::Poll);
        EXPECT_TRUE(report.error.isNull()) << report.error.toStdString();
        ASSERT_TRUE(waitIdle());
        EXPECT_EQ(server().readData(QStringLiteral("Quorvix/") + copy), QByteArray("my version"));
        EXPECT_EQ(server().readData(QStringLiteral("Quorvix/Plan.qvrx")), QByteArray("their version"));
        // The file itself comes down afresh at its next sync.
        EXPECT_FALSE(nextcloud->fileInfo()->get(WebDavPlan));
        EXPECT_FALSE(QFileInfo::exists(cachePath(WebDavPlan)));
    }
}

// A copy in the cache with no record (the index could not be read, or the program stopped before
// the record was written) may be the only copy of a map: it goes to the local store before the
// cache lets go of it, and nothing of it goes to the server.
TEST_F(WebDavServerSync, LocalCopyWithoutRecordIsRemovedOnlyAfterItsMapIsKept) {
    LocalStoreProbe store(*paths);
    writeLocal(WebDavPlan, mapContainer(QStringLiteral("Never recorded")));
    ASSERT_FALSE(nextcloud->fileInfo()->get(WebDavPlan));
    const WebDavSyncReport report = sync(WebDavPlan, CloudSyncMode::Sync);
    EXPECT_EQ(report.error, localizedString(QStringLiteral("db_local_file_info_not_found")));
    EXPECT_FALSE(QFileInfo::exists(cachePath(WebDavPlan)));
    EXPECT_TRUE(store.holds(QStringLiteral("Never recorded")));
    EXPECT_FALSE(server().dataExists(QStringLiteral("Quorvix/Plan.qvrx")));
}

class WebDavServerSyncGone : public WebDavServerSync, public ::testing::WithParamInterface<GoneCase> {};

TEST_P(WebDavServerSyncGone, OnlyChangesMadeHereAreKeptInTheLocalStore) {
    const GoneCase c = GetParam();
    LocalStoreProbe store(*paths);
    cacheFromServer(WebDavPlan, mapContainer(QStringLiteral("As synced")));
    const auto editor = makeLocalEdit(c.edit, nextcloud->webDAVProvider(), WebDavPlan,
                                      [&](const QByteArray &data) { writeLocal(WebDavPlan, data); });
    // Another client deletes it.
    ASSERT_TRUE(QFile::remove(QDir(server().dataDirectory()).filePath(QStringLiteral("Quorvix/Plan.qvrx"))));

    const WebDavSyncReport report = sync(WebDavPlan, CloudSyncMode::Sync);
    EXPECT_EQ(report.error, nextcloud->provider()->fileNotFoundOnCloudError());
    EXPECT_FALSE(nextcloud->fileInfo()->get(WebDavPlan));
    EXPECT_FALSE(QFileInfo::exists(cachePath(WebDavPlan)));
    expectOnlyTheEditKept(store, c);
    // Nothing of it went back to the server.
    EXPECT_FALSE(server().dataExists(QStringLiteral("Quorvix/Plan.qvrx")));
}

INSTANTIATE_TEST_SUITE_P(Cases, WebDavServerSyncGone, ::testing::ValuesIn(DeletedGoneCases), goneCaseName);

TEST_F(WebDavServerSync, RemoteChangeBetweenReadingAndWritingIsNotOverwritten) {
    WebDavForwardingProxy proxy(serverUrl());
    reconnectThrough(proxy);
    ASSERT_TRUE(nextcloud->isInitialized());
    cacheEditedHere(WebDavPlan, "common version", "my version");
    bool changed = false;
    proxy.setScript([&](const FakeHttpRequest &request) -> std::optional<FakeHttpResponse> {
        if (request.method == "PUT" && !changed &&
            request.path.endsWith(QStringLiteral("/Quorvix/Plan.qvrx"))) {
            changed = true; // someone else saves just before our PUT arrives
            server().put(dav(WebDavPlan), "their version");
        }
        return std::nullopt;
    });
    const WebDavSyncReport report = sync(WebDavPlan, CloudSyncMode::Sync);
    EXPECT_TRUE(report.error.isNull()) << report.error.toStdString();
    EXPECT_TRUE(changed);
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(server().readData(QStringLiteral("Quorvix/Plan.qvrx")), QByteArray("their version"));
    EXPECT_EQ(server().readData(QStringLiteral("Quorvix/Plan Conflict Copy.qvrx")), QByteArray("my version"));
    ASSERT_TRUE(logShows("PUT", dav(WebDavPlan)));
    const auto puts = server().requestsFor("PUT", dav(WebDavPlan));
    ASSERT_FALSE(puts.isEmpty());
    EXPECT_EQ(puts.last().status, 412);
}

TEST_F(WebDavServerSync, UploadThenSyncWithinASecondIsInStep) {
    cacheFile(WebDavPlan, "fresh", QString());
    WebDavSyncReport report = sync(WebDavPlan, CloudSyncMode::Upload);
    ASSERT_TRUE(report.error.isNull()) << report.error.toStdString();
    // Written within the last second: the server names a weak tag now, the strong one later.
    const QString recorded = nextcloud->fileInfo()->get(WebDavPlan)->eTag();
    const bool weakFirst = recorded.startsWith(QStringLiteral("W/"));
    report = sync(WebDavPlan, CloudSyncMode::Sync);
    EXPECT_TRUE(report.error.isNull()) << report.error.toStdString();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return !server().eTag(dav(WebDavPlan)).startsWith(QStringLiteral("W/")); }, 5000));
    report = sync(WebDavPlan, CloudSyncMode::Sync);
    EXPECT_TRUE(report.error.isNull()) << report.error.toStdString();
    ASSERT_TRUE(logShows("PUT", dav(WebDavPlan)));
    EXPECT_TRUE(answered("GET", dav(WebDavPlan)).isEmpty());
    EXPECT_EQ(answered("PUT", dav(WebDavPlan)).size(), 1);
    EXPECT_FALSE(server().dataExists(QStringLiteral("Quorvix/Plan Conflict Copy.qvrx")));
    EXPECT_EQ(readLocal(WebDavPlan), QByteArray("fresh"));
    if (!weakFirst)
        std::cout << "note: the upload's tag was strong already (" << recorded.toStdString() << ")\n";
}

// A name goes to the server spelt as it is held here (for a listed name, the
// server's own form): a decomposed name is not turned into the composed one.
TEST_F(WebDavServerSync, DecomposedNameGoesUpAsSpelt) {
    const QString decomposed = QStringLiteral("/Quorvix/Plan e\u0301.qvrx");
    cacheFile(decomposed, "accent", QString());
    const WebDavSyncReport report = sync(decomposed, CloudSyncMode::Upload);
    EXPECT_TRUE(report.error.isNull()) << report.error.toStdString();
    const QStringList names =
        QDir(QDir(server().dataDirectory()).filePath(QStringLiteral("Quorvix"))).entryList(QDir::Files);
    EXPECT_EQ(names, QStringList{QStringLiteral("Plan e\u0301.qvrx")});
    EXPECT_TRUE(logShows("PUT", QStringLiteral("/Quorvix/Plan e\u0301.qvrx")));
    EXPECT_FALSE(nextcloud->fileInfo()->get(decomposed)->isNew());
}

TEST_F(WebDavServerSync, MapNotCachedIsDownloadedBeforeItOpens) {
    ASSERT_EQ(server().put(dav(WebDavPlan), "only on the server"), 201);
    WebDavOpeningEditor editor;
    nextcloud->openMindMap(WebDavPlan, QVariant(), editor.editorId());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !editor.opened.isEmpty(); }, 20000));
    EXPECT_EQ(editor.opened, QStringList{WebDavPlan});
    EXPECT_EQ(readLocal(WebDavPlan), QByteArray("only on the server"));
    EXPECT_TRUE(nextcloud->checkUserTaskIdle());
    // A file missing on the server is told as such; nothing is opened.
    nextcloud->openMindMap(QStringLiteral("/Quorvix/Missing.qvrx"), QVariant(), editor.editorId());
    ASSERT_TRUE(QTest::qWaitFor([&] { return nextcloud->checkUserTaskIdle(); }, 20000));
    EXPECT_EQ(editor.opened.size(), 1);
    EXPECT_TRUE(feedback.shown.last().second.contains(nextcloud->provider()->fileNotFoundOnCloudError()));
}

// ---- a server that stops or throttles: the file stays queued ----

class WebDavServerQueue : public WebDavServerSync {
protected:
    bool queuedForLater(const QString &path) const {
        for (const SyncQueueItem &item : nextcloud->synchronizer()->waitingItems()) {
            if (item.fileId() == path)
                return true;
        }
        return false;
    }
};

TEST_F(WebDavServerQueue, ServerStoppedMidJobFileGoesUpWhenItIsBack) {
    cacheEditedHere(WebDavPlan, "version 1", "local edit");
    server().stop();
    nextcloud->synchronizer()->synchronizeFiles({WebDavPlan});
    ASSERT_TRUE(QTest::qWaitFor([&] { return queuedForLater(WebDavPlan); }, 20000));
    EXPECT_FALSE(FeedbackCenter::feedbackCenter().items().isEmpty());
    EXPECT_EQ(FeedbackCenter::feedbackCenter().items().first()->state(), quint64(FeedbackStateError));
    QString error;
    ASSERT_TRUE(server().restart(&error)) << error.toStdString();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            clock.advance(2);
            return server().readData(QStringLiteral("Quorvix/Plan.qvrx")) == "local edit";
        },
        20000));
}

// A map saved into its cached copy counts as not on the server until an
// upload lands: a sync that fails while the server is down leaves the mark.
TEST_F(WebDavServerQueue, ASavedMapHasUnsentChangesUntilItsUploadLands) {
    MindMap map;
    map.newMindMap(QString(), true, QStringLiteral("Plan"));
    cacheFromServer(WebDavPlan, map.dataOfType(MindMapFormatXml));
    TestEditor editor(nextcloud->webDAVProvider(), WebDavPlan);
    MindMapStorage *storage = editor.currentStorage();
    storage->open();
    int told = 0;
    const auto token = NotificationCenter::defaultCenter().addObserver(
        CloudUnsentChangesNotification, nextcloud->provider().get(), [&](const Notification &) { ++told; });

    map.mainCentralTheme()->setText(QStringLiteral("Plan B"), TextFormatPlain);
    ASSERT_TRUE(storage->commitMindMap(&map, nullptr));
    EXPECT_TRUE(nextcloud->hasUnsentChanges(WebDavPlan));
    EXPECT_EQ(told, 1);

    server().stop();
    nextcloud->synchronizer()->synchronizeFiles({WebDavPlan});
    ASSERT_TRUE(QTest::qWaitFor([&] { return queuedForLater(WebDavPlan); }, 20000));
    EXPECT_TRUE(nextcloud->hasUnsentChanges(WebDavPlan));
    QString error;
    ASSERT_TRUE(server().restart(&error)) << error.toStdString();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            clock.advance(2);
            return !nextcloud->hasUnsentChanges(WebDavPlan);
        },
        20000));
    EXPECT_EQ(server().readData(QStringLiteral("Quorvix/Plan.qvrx")), readLocal(WebDavPlan));
    EXPECT_EQ(told, 2);
    NotificationCenter::defaultCenter().removeObserver(token);
    storage->close();
}

// A new map goes up in a poll, here under a free name as its own is taken:
// its mark follows the name and goes when the upload lands, not while the
// server cannot be reached.
TEST_F(WebDavServerQueue, ANewMapsMarkGoesWhenItsFirstUploadLands) {
    ASSERT_EQ(server().put(dav(WebDavPlan), "someone else's plan"), 201);
    server().stop();
    const QString created = nextcloud->webDAVProvider()->createNewMindMapInFolder(
        QStringLiteral("/Quorvix"), QStringLiteral("Plan"), QByteArray("my new plan"));
    ASSERT_EQ(created, WebDavPlan);
    ASSERT_TRUE(QTest::qWaitFor([&] { return queuedForLater(WebDavPlan); }, 20000));
    nextcloud->mapSavedLocally(WebDavPlan);
    nextcloud->synchronizer()->schedulePoll(WebDavPlan);
    ASSERT_TRUE(QTest::qWaitFor([&] { return queuedForLater(WebDavPlan); }, 20000));
    EXPECT_TRUE(nextcloud->hasUnsentChanges(WebDavPlan)) << "the upload failed";

    QString error;
    ASSERT_TRUE(server().restart(&error)) << error.toStdString();
    const QString renamed = QStringLiteral("/Quorvix/Plan (1).qvrx");
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            clock.advance(2);
            return server().dataExists(QStringLiteral("Quorvix/Plan (1).qvrx"));
        },
        20000));
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(server().readData(QStringLiteral("Quorvix/Plan (1).qvrx")), QByteArray("my new plan"));
    EXPECT_FALSE(nextcloud->hasUnsentChanges(WebDavPlan));
    EXPECT_FALSE(nextcloud->hasUnsentChanges(renamed));
    EXPECT_TRUE(nextcloud->unsentChangesFileIds().isEmpty());
}

TEST_F(WebDavServerQueue, ThrottledAnswersAreTriedAgainAfterTheirWait) {
    WebDavForwardingProxy proxy(serverUrl());
    reconnectThrough(proxy);
    ASSERT_TRUE(nextcloud->isInitialized());
    cacheEditedHere(WebDavPlan, "version 1", "local edit");
    int throttled = 0;
    bool busy = true;
    proxy.setScript([&](const FakeHttpRequest &request) -> std::optional<FakeHttpResponse> {
        if (!busy || request.method != "PUT")
            return std::nullopt;
        ++throttled;
        return FakeHttpResponse::text(503, "busy").setHeader("Retry-After", "30");
    });
    nextcloud->synchronizer()->synchronizeFiles({WebDavPlan});
    // Each wait is measured on the clock: the PUT is tried again only once it has passed.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            clock.advance(2);
            return queuedForLater(WebDavPlan);
        },
        20000));
    EXPECT_EQ(throttled, 4); // the first try and three more after their waits
    EXPECT_NE(server().readData(QStringLiteral("Quorvix/Plan.qvrx")), QByteArray("local edit"));
    busy = false;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            clock.advance(2);
            return server().readData(QStringLiteral("Quorvix/Plan.qvrx")) == "local edit";
        },
        20000));
}

// A server out of space (507) is said in a sentence, not as a status; the
// change stays here and goes up once there is room.
TEST_F(WebDavServerQueue, AServerOutOfSpaceIsSaidPlainlyAndTheMapGoesUpLater) {
    WebDavForwardingProxy proxy(serverUrl());
    reconnectThrough(proxy);
    ASSERT_TRUE(nextcloud->isInitialized());
    cacheEditedHere(WebDavPlan, "version 1", "local edit");
    bool full = true;
    proxy.setScript([&](const FakeHttpRequest &request) -> std::optional<FakeHttpResponse> {
        if (!full || request.method != "PUT")
            return std::nullopt;
        return FakeHttpResponse::text(507, "Insufficient Storage");
    });
    EXPECT_EQ(sync(WebDavPlan, CloudSyncMode::Sync).error, cloudStorageFullText(nextcloud->webDAVProvider()));
    EXPECT_EQ(server().readData(QStringLiteral("Quorvix/Plan.qvrx")), QByteArray("version 1"));
    EXPECT_EQ(readLocal(WebDavPlan), QByteArray("local edit"));

    full = false;
    EXPECT_TRUE(sync(WebDavPlan, CloudSyncMode::Sync).error.isNull());
    EXPECT_EQ(server().readData(QStringLiteral("Quorvix/Plan.qvrx")), QByteArray("local edit"));
}

// A server that answers an upload with success but keeps other bytes than
// were sent (here half of them, under the very tag its answer named) did not
// take the change: the map here stays as it is and keeps its mark, no
// conflict copy is made, and the next pass sends it again over the damaged file.
TEST_F(WebDavServerQueue, AnUploadTheServerDidNotKeepWholeIsSentAgain) {
    WebDavForwardingProxy proxy(serverUrl());
    reconnectThrough(proxy);
    ASSERT_TRUE(nextcloud->isInitialized());
    cacheEditedHere(WebDavPlan, "version 1", "the local edit");
    nextcloud->mapSavedLocally(WebDavPlan);
    bool cutting = true;
    proxy.setScript([&](const FakeHttpRequest &request) -> std::optional<FakeHttpResponse> {
        if (!cutting || request.method != "PUT" || !request.path.endsWith(QStringLiteral("/Quorvix/Plan.qvrx")))
            return std::nullopt;
        server().put(dav(WebDavPlan), request.body.left(request.body.size() / 2));
        return FakeHttpResponse::text(204, QByteArray())
            .setHeader("ETag", server().eTag(dav(WebDavPlan)).toUtf8());
    });
    const QString conflictCopy = QStringLiteral("Quorvix/Plan Conflict Copy.qvrx");

    nextcloud->synchronizer()->synchronizeFiles({WebDavPlan});
    ASSERT_TRUE(QTest::qWaitFor([&] { return queuedForLater(WebDavPlan); }, 20000));
    EXPECT_EQ(readLocal(WebDavPlan), QByteArray("the local edit"));
    EXPECT_TRUE(nextcloud->hasUnsentChanges(WebDavPlan));
    EXPECT_FALSE(server().dataExists(conflictCopy));
    EXPECT_FALSE(nextcloud->fileInfo()->get(QLatin1Char('/') + conflictCopy));

    cutting = false;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            clock.advance(2);
            return !nextcloud->hasUnsentChanges(WebDavPlan);
        },
        20000));
    EXPECT_EQ(server().readData(QStringLiteral("Quorvix/Plan.qvrx")), QByteArray("the local edit"));
    EXPECT_EQ(readLocal(WebDavPlan), QByteArray("the local edit"));
    EXPECT_FALSE(server().dataExists(conflictCopy));
}

// A new map whose first upload the server did not keep whole: the damaged
// file under its name is this program's own, so the next pass sends the map
// over it under the same name (no "Plan (1).qvrx" beside it). Written over by
// someone else meanwhile, the file is theirs: it stays, and the map takes a
// free name.
TEST_F(WebDavServerQueue, ANewMapTheServerDidNotKeepWholeGoesUpAgainUnderItsOwnName) {
    WebDavForwardingProxy proxy(serverUrl());
    reconnectThrough(proxy);
    ASSERT_TRUE(nextcloud->isInitialized());
    struct Case {
        const char *name;
        QByteArray theirs; // written over the damaged file before the next pass; empty: nobody
    };
    for (const Case &c : {Case{"own damaged file", ""}, Case{"written over by someone else", "their plan"}}) {
        SCOPED_TRACE(c.name);
        const QString path =
            QStringLiteral("/Quorvix/%1.qvrx").arg(QLatin1String(c.theirs.isEmpty() ? "Plan" : "Other"));
        const QString beside =
            QStringLiteral("Quorvix/%1 (1).qvrx").arg(QLatin1String(c.theirs.isEmpty() ? "Plan" : "Other"));
        cacheFile(path, "my new plan", QString());
        bool cutting = true;
        proxy.setScript([&](const FakeHttpRequest &request) -> std::optional<FakeHttpResponse> {
            if (!cutting || request.method != "PUT" || !request.path.endsWith(dav(path)))
                return std::nullopt;
            server().put(dav(path), request.body.left(request.body.size() / 2));
            return FakeHttpResponse::text(201, QByteArray())
                .setHeader("ETag", server().eTag(dav(path)).toUtf8());
        });
        EXPECT_FALSE(sync(path, CloudSyncMode::Upload).error.isNull());
        EXPECT_EQ(server().readData(path.mid(1)), QByteArray("my ne"));
        ASSERT_TRUE(nextcloud->fileInfo()->get(path));
        EXPECT_TRUE(nextcloud->fileInfo()->get(path)->isNew());

        cutting = false;
        if (!c.theirs.isEmpty())
            ASSERT_EQ(server().put(dav(path), c.theirs) / 100, 2);
        const WebDavSyncReport again = sync(path, CloudSyncMode::Upload);
        EXPECT_TRUE(again.error.isNull()) << again.error.toStdString();
        if (c.theirs.isEmpty()) {
            EXPECT_EQ(server().readData(path.mid(1)), QByteArray("my new plan"));
            EXPECT_FALSE(server().dataExists(beside));
            ASSERT_TRUE(nextcloud->fileInfo()->get(path));
            EXPECT_FALSE(nextcloud->fileInfo()->get(path)->isNew());
            EXPECT_EQ(readLocal(path), QByteArray("my new plan"));
        } else {
            EXPECT_EQ(server().readData(path.mid(1)), c.theirs);
            EXPECT_EQ(server().readData(beside), QByteArray("my new plan"));
            EXPECT_EQ(again.fileId, QLatin1Char('/') + beside);
        }
    }
}

// ---- Nutstore: the same server under "/dav" ----

class WebDavServerNutstore : public WebDavServerFixture {};

TEST_F(WebDavServerNutstore, DifferencesFromNextcloud) {
    // Initialisation: MKCOL only; an existing folder is confirmed, not taken as a refusal.
    connectNutstore();
    ASSERT_TRUE(nutstore->isInitialized());
    ASSERT_TRUE(logShows("MKCOL", QStringLiteral("/dav/Quorvix")));
    EXPECT_EQ(server().requestsFor("MKCOL", QStringLiteral("/dav/Quorvix")).last().status, 201);
    EXPECT_TRUE(server().requestsFor("PROPFIND", QStringLiteral("/dav/Quorvix")).isEmpty());
    Nutstore::releaseShared();
    server().clearRequests();
    connectNutstore();
    EXPECT_TRUE(nutstore->isInitialized());
    ASSERT_TRUE(logShows("MKCOL", QStringLiteral("/dav/Quorvix")));
    EXPECT_EQ(server().requestsFor("MKCOL", QStringLiteral("/dav/Quorvix")).last().status, 405);

    // An existing folder ends the creation of folders with its error.
    server().clearRequests();
    const QString deep = QStringLiteral("/Quorvix/x/Plan.qvrx");
    cacheFile(deep, "deep", QString());
    WebDavSyncReport report = sync(deep, CloudSyncMode::Upload);
    EXPECT_FALSE(report.error.isNull());
    ASSERT_TRUE(logShows("MKCOL", QStringLiteral("/dav/Quorvix")));
    EXPECT_EQ(server().requestsFor("MKCOL", QStringLiteral("/dav/Quorvix")).last().status, 405);
    EXPECT_TRUE(server().requestsFor("MKCOL", QStringLiteral("/dav/Quorvix/x")).isEmpty());
    EXPECT_FALSE(server().dataExists(QStringLiteral("Quorvix/x")));

    // Through a proxy: GET 409 means not found, PROPFIND 409 a free name, PUT 404 no folders.
    WebDavForwardingProxy proxy(serverUrl());
    Nutstore::releaseShared();
    connectNutstore(proxy.address());
    ASSERT_TRUE(nutstore->isInitialized());
    bool nameChecked = false;
    proxy.setScript([&](const FakeHttpRequest &request) -> std::optional<FakeHttpResponse> {
        if (request.method == "GET")
            return FakeHttpResponse::text(409, "conflict");
        if (request.method == "PROPFIND" && request.path.endsWith(QStringLiteral("/Free.qvrx")) &&
            !nameChecked) {
            nameChecked = true;
            return FakeHttpResponse::text(409, "conflict");
        }
        if (request.method == "PUT" && request.path.contains(QStringLiteral("/y/")))
            return FakeHttpResponse::text(404, "missing");
        return std::nullopt;
    });
    report = sync(QStringLiteral("/Quorvix/Remote.qvrx"), CloudSyncMode::Sync);
    EXPECT_TRUE(report.error.startsWith(nutstore->provider()->fileNotFoundOnCloudError()))
        << report.error.toStdString();

    cacheFile(QStringLiteral("/Quorvix/Free.qvrx"), "free", QString());
    report = sync(QStringLiteral("/Quorvix/Free.qvrx"), CloudSyncMode::Upload);
    EXPECT_TRUE(report.error.isNull()) << report.error.toStdString();
    EXPECT_EQ(server().readData(QStringLiteral("Quorvix/Free.qvrx")), QByteArray("free"));

    server().clearRequests();
    cacheFile(QStringLiteral("/Quorvix/y/Plan.qvrx"), "y", QString());
    report = sync(QStringLiteral("/Quorvix/y/Plan.qvrx"), CloudSyncMode::Upload);
    EXPECT_FALSE(report.error.isNull());
    EXPECT_TRUE(server().requestsFor("MKCOL", QStringLiteral("/dav/Quorvix")).isEmpty());
}

} // namespace quorvix::test
