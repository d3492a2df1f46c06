// The WebDAV services without a server: the cache-path codec, the file-info
// index and its file, the credentials in the keychain, the multistatus
// reader, request paths, and the provider's and service's local bookkeeping.
#include "webdav_fixture.h"

#include "clouds/webdav/webdav_cache_path_codec.h"
#include "clouds/webdav/webdav_multistatus.h"
#include "platform/notification_center.h"
#include "platform/string_table.h"
#include "store/object_format.h"

namespace quorvix::test {

// ---- the cache-path codec ----

TEST(WebDavCodec, SelfCheckTableEncodesAndDecodesBack) {
    const struct {
        const char *input;
        const char *expected;
    } rows[] = {{"/", "/"},
                {"//", "//"},
                {"a", "61"},
                {"a.b", "61.b"},
                {"/a", "/61"},
                {"/a/", "/61/"},
                {"/a.b", "/61.b"},
                {"/ab/a", "/6162/61"},
                {"/ab/a/", "/6162/61/"},
                {"/ab/a/a.b", "/6162/61/61.b"},
                {"ab/a/a.b", "6162/61/61.b"}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.input);
        const QString input = QString::fromLatin1(row.input);
        EXPECT_EQ(encodeWebDAVCachePath(input, false), QString::fromLatin1(row.expected));
        EXPECT_EQ(decodeWebDAVCachePath(QString::fromLatin1(row.expected)), input);
        EXPECT_TRUE(checkWebDAVCachePathCodec(input, QString::fromLatin1(row.expected)));
    }
    EXPECT_TRUE(encodeWebDAVCachePath(QString(), false).isNull());
    EXPECT_TRUE(encodeWebDAVCachePath(QStringLiteral(""), true).isNull());
    EXPECT_TRUE(decodeWebDAVCachePath(QString()).isNull());
    EXPECT_TRUE(checkWebDAVCachePathCodec(QString(), QString()));
    // A wrong expectation is reported, not thrown.
    EXPECT_FALSE(checkWebDAVCachePathCodec(QStringLiteral("a"), QStringLiteral("62")));
}

TEST(WebDavCodec, EdgeCases) {
    // Every UTF-8 byte of a letter (two for é, four for an emoji), and back.
    const QString name = QStringLiteral("/Caf\u00e9 \U0001F600.qvrx");
    const QString encoded = encodeWebDAVCachePath(name, false);
    EXPECT_EQ(encoded, QStringLiteral("/436166C3A920F09F9880.qvrx"));
    EXPECT_EQ(decodeWebDAVCachePath(encoded), name);
    // A folder is encoded whole: its dot too.
    EXPECT_EQ(encodeWebDAVCachePath(QStringLiteral("/v1.2"), true), QStringLiteral("/76312E32"));
    EXPECT_EQ(decodeWebDAVCachePath(QStringLiteral("/76312E32")), QStringLiteral("/v1.2"));
    // An extension keeps its letter case both ways: the server holds Plan.QVRX
    // and Plan.qvrx as two files.
    EXPECT_EQ(encodeWebDAVCachePath(QStringLiteral("/Plan.QVRX"), false), QStringLiteral("/506C616E.QVRX"));
    EXPECT_EQ(decodeWebDAVCachePath(QStringLiteral("/506C616E.QVRX")), QStringLiteral("/Plan.QVRX"));
    EXPECT_NE(encodeWebDAVCachePath(QStringLiteral("/Plan.QVRX"), false),
              encodeWebDAVCachePath(QStringLiteral("/Plan.qvrx"), false));
    // Lower-case digits decode like upper-case ones; a single digit left over is ignored.
    EXPECT_EQ(decodeWebDAVCachePath(QStringLiteral("6a6B")), QStringLiteral("jk"));
    EXPECT_EQ(decodeWebDAVCachePath(QStringLiteral("6A6")), QStringLiteral("j"));
    // No server name leaves the folder it belongs in.
    EXPECT_EQ(encodeWebDAVCachePath(QStringLiteral("../.."), true), QStringLiteral("2E2E/2E2E"));
    EXPECT_EQ(encodeWebDAVCachePath(QStringLiteral("a/.."), false), QStringLiteral("61/2E2E"));
    EXPECT_EQ(encodeWebDAVCachePath(QStringLiteral(".profile"), false), QStringLiteral("2E70726F66696C65"));
    // Names the encoder did not make: no path rather than a wrong one.
    for (const char *foreign : {"zz", "61/GG.qvrx", "C3", "2F", "00"})
        EXPECT_TRUE(decodeWebDAVCachePath(QString::fromLatin1(foreign)).isNull()) << foreign;
}

// ---- the file-info index ----

class WebDavIndex : public ::testing::Test {
protected:
    QString indexFile() const {
        return QDir(dir.path()).filePath(QStringLiteral("nextcloud-file-info-cache.xml"));
    }
    QTemporaryDir dir;
};

TEST_F(WebDavIndex, RoundTripThroughItsFile) {
    const QDateTime access = QDateTime(QDate(2026, 5, 4), QTime(3, 2, 1, 500), Qt::UTC);
    {
        WebDAVFileInfoCache cache(indexFile());
        cache.update(WebDavPlan, QStringLiteral("0CC175B9C0F1B6A831C399E269772661"),
                     QStringLiteral("\"6-abc\""), access);
        cache.setOfflineAvailable(WebDavPlan, true);
        cache.update(QStringLiteral("/New & <odd>.qvrx"), QStringLiteral("92EB5FFEE6AE2FEC3AD71C777531578F"),
                     QString());
        cache.flush();
    }
    ASSERT_TRUE(QFileInfo::exists(indexFile()));
    if (toolAvailable(QStringLiteral("xmllint"))) {
        EXPECT_EQ(runTool(QStringLiteral("xmllint"), {QStringLiteral("--noout"), indexFile()}).exitCode, 0);
    }
    QFile file(indexFile());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray xml = file.readAll();
    EXPECT_TRUE(xml.contains("<file-cache>"));
    EXPECT_FALSE(xml.contains("offline=\"false\""));

    WebDAVFileInfoCache loaded(indexFile());
    ASSERT_EQ(loaded.count(), 2);
    const WebDAVFileInfoItemPtr plan = loaded.get(WebDavPlan);
    ASSERT_TRUE(plan);
    EXPECT_EQ(plan->eTag(), QStringLiteral("\"6-abc\""));
    EXPECT_EQ(plan->lastAccessed(), access);
    EXPECT_TRUE(plan->offlineAvailable());
    EXPECT_FALSE(plan->isNew());
    const WebDAVFileInfoItemPtr fresh = loaded.get(QStringLiteral("/New & <odd>.qvrx"));
    ASSERT_TRUE(fresh);
    EXPECT_TRUE(fresh->isNew());
    EXPECT_FALSE(fresh->lastAccessed().isValid());
    EXPECT_EQ(loaded.getNewFilesInDirectory(QStringLiteral("/")).size(), 1);
}

TEST_F(WebDavIndex, DamagedFilesLeaveItEmptyAndRecordsWithoutMd5AreDropped) {
    for (const QByteArray &content :
         {QByteArray("not xml"), QByteArray("<other><file path=\"/a\" md5=\"1\"/></other>"),
          QByteArray("<file-cache><file md5=\"1\"/><file path=\"/no-md5\" etag=\"x\"/></file-cache>")}) {
        ASSERT_TRUE(writeFileAtomically(indexFile(), content));
        WebDAVFileInfoCache cache(indexFile());
        EXPECT_EQ(cache.count(), 0) << content.constData();
    }
    WebDAVFileInfoCache cache(indexFile());
    EXPECT_FALSE(cache.update(WebDavPlan, QString(), QStringLiteral("e")));
    EXPECT_FALSE(cache.get(WebDavPlan));
}

TEST_F(WebDavIndex, KeysAreComposedPathsWithLetterCase) {
    WebDAVFileInfoCache cache(indexFile());
    const QString decomposed = QStringLiteral("/Quorvix/Cafe\u0301.qvrx");
    const QString composed = QStringLiteral("/Quorvix/Caf\u00e9.qvrx");
    cache.update(decomposed, QStringLiteral("AA"), QStringLiteral("e1"));
    ASSERT_TRUE(cache.get(composed));
    EXPECT_EQ(cache.get(composed)->path(), decomposed); // the spelling it was made with
    cache.update(composed, QStringLiteral("BB"), QStringLiteral("e2"));
    EXPECT_EQ(cache.count(), 1);
    cache.update(QStringLiteral("/quorvix/cafe\u0301.qvrx"), QStringLiteral("CC"), QStringLiteral("e3"));
    EXPECT_EQ(cache.count(), 2);
}

TEST_F(WebDavIndex, RenamesAndDeletionsOfFilesAndFolders) {
    WebDAVFileInfoCache cache(indexFile());
    for (const char *path : {"/a/x.qvrx", "/a/sub/y.qvrx", "/ab/z.qvrx", "/b.qvrx"})
        cache.update(QString::fromLatin1(path), QStringLiteral("11"), QStringLiteral("e"));
    cache.setOfflineAvailable(QStringLiteral("/a/sub/y.qvrx"), true);
    const int saves = cache.saveCount();
    cache.directoryRenamed(QStringLiteral("/a"), QStringLiteral("/c"));
    EXPECT_EQ(cache.saveCount(), saves + 1);
    EXPECT_TRUE(cache.get(QStringLiteral("/c/x.qvrx")));
    ASSERT_TRUE(cache.get(QStringLiteral("/c/sub/y.qvrx")));
    EXPECT_TRUE(cache.get(QStringLiteral("/c/sub/y.qvrx"))->offlineAvailable());
    EXPECT_FALSE(cache.get(QStringLiteral("/a/x.qvrx")));
    EXPECT_TRUE(cache.get(QStringLiteral("/ab/z.qvrx"))); // a sibling whose name begins alike

    cache.update(QStringLiteral("/target.qvrx"), QStringLiteral("22"), QStringLiteral("old"));
    cache.fileRenamed(QStringLiteral("/b.qvrx"), QStringLiteral("/target.qvrx"));
    EXPECT_FALSE(cache.get(QStringLiteral("/b.qvrx")));
    EXPECT_EQ(cache.get(QStringLiteral("/target.qvrx"))->md5Checksum(), QStringLiteral("11"));

    cache.directoryDeleted(QStringLiteral("/c"));
    EXPECT_EQ(cache.count(), 2);
    EXPECT_TRUE(cache.get(QStringLiteral("/ab/z.qvrx")));
    cache.directoryDeleted(QStringLiteral("/"));
    EXPECT_EQ(cache.count(), 0);
}

TEST_F(WebDavIndex, ABatchWritesOnceAndOnlyWhenSomethingChanged) {
    WebDAVFileInfoCache cache(indexFile());
    cache.beginUpdate();
    for (int i = 0; i < 50; ++i)
        cache.update(QStringLiteral("/f%1.qvrx").arg(i), QStringLiteral("11"), QStringLiteral("e"));
    cache.beginUpdate();
    cache.endUpdate();
    EXPECT_EQ(cache.saveCount(), 0);
    cache.endUpdate();
    EXPECT_EQ(cache.saveCount(), 1);
    cache.beginUpdate();
    cache.remove(QStringLiteral("/missing.qvrx"));
    cache.endUpdate();
    EXPECT_EQ(cache.saveCount(), 1);
}

// ---- the credentials in the keychain ----

class WebDavCredentials : public WebDavFixture {
protected:
    std::optional<WebDAVCredentialData> restore(const WebDAVAuthHelper &helper) {
        bool done = false;
        std::optional<WebDAVCredentialData> result;
        helper.restoreCredential([&](const std::optional<WebDAVCredentialData> &data, const QString &) {
            result = data;
            done = true;
        });
        EXPECT_TRUE(QTest::qWaitFor([&] { return done; }, 30000));
        return result;
    }
    bool store(const WebDAVAuthHelper &helper, const WebDAVCredentialData &data) {
        bool done = false;
        bool stored = false;
        helper.storeCredential(data, [&](bool ok) {
            stored = ok;
            done = true;
        });
        EXPECT_TRUE(QTest::qWaitFor([&] { return done; }, 30000));
        return stored;
    }
    // Ann's Nextcloud sign-in kept; the next start is offline after an
    // earlier success, so that no initialisation request goes out.
    void keepSignInForAnOfflineStart(const WebDAVAuthHelper &helper) {
        ASSERT_TRUE(store(helper, WebDAVCredentialData::credentialDataWithServer(
                                      QStringLiteral("https://cloud.example"), QStringLiteral("ann"),
                                      QStringLiteral("secret-1"))));
        network.setOnline(false);
        UserDefaults::standardUserDefaults().setBool(QStringLiteral("NextCloud.initialization.success"),
                                                     true);
    }
};

TEST_F(WebDavCredentials, OneItemPerServiceReplacedByEveryStore) {
    const WebDAVAuthHelper nextcloudHelper(QStringLiteral("nextcloud"));
    const WebDAVAuthHelper nutstoreHelper(QStringLiteral("nutstore"));
    EXPECT_EQ(nextcloudHelper.securityServerAttribute(),
              QStringLiteral("com.fenwrightlabs.quorvixpro.nextcloud.auth"));
    EXPECT_FALSE(restore(nextcloudHelper));

    ASSERT_TRUE(store(nextcloudHelper, WebDAVCredentialData::credentialDataWithServer(
                                           QStringLiteral("https://cloud.example"), QStringLiteral("ann"),
                                           QStringLiteral("secret-1"))));
    ASSERT_TRUE(store(nutstoreHelper, WebDAVCredentialData::credentialDataWithServer(
                                          QStringLiteral("https://dav.example"), QStringLiteral("bo"),
                                          QStringLiteral("secret-2"))));
    // Connecting again replaces the item: the first account's password is gone.
    ASSERT_TRUE(store(nextcloudHelper, WebDAVCredentialData::credentialDataWithServer(
                                           QStringLiteral("https://cloud.example/x"), QStringLiteral("cy"),
                                           QStringLiteral("secret-3"))));
    EXPECT_FALSE(keychainHas(nextcloudHelper.securityServerAttribute(), QStringLiteral("ann")));
    EXPECT_TRUE(keychainHas(nextcloudHelper.securityServerAttribute(), QStringLiteral("cy")));
    EXPECT_EQ(keychain->count(), 4); // password and description of each service

    const auto nextcloudData = restore(nextcloudHelper);
    ASSERT_TRUE(nextcloudData);
    EXPECT_EQ(nextcloudData->server(), QStringLiteral("https://cloud.example/x"));
    EXPECT_EQ(nextcloudData->username(), QStringLiteral("cy"));
    EXPECT_EQ(nextcloudData->password(), QStringLiteral("secret-3"));
    const auto nutstoreData = restore(nutstoreHelper);
    ASSERT_TRUE(nutstoreData);
    EXPECT_EQ(nutstoreData->password(), QStringLiteral("secret-2"));

    bool removed = false;
    nextcloudHelper.removeCredential([&](const QString &error) { removed = error.isNull(); });
    EXPECT_TRUE(QTest::qWaitFor([&] { return removed; }, 30000));
    EXPECT_FALSE(restore(nextcloudHelper));
    EXPECT_TRUE(restore(nutstoreHelper)); // independent
    EXPECT_EQ(keychain->count(), 2);
}

TEST_F(WebDavCredentials, InvalidDataAndKeychainFailuresStoreNothing) {
    const WebDAVAuthHelper helper(QStringLiteral("nextcloud"));
    EXPECT_FALSE(store(helper, WebDAVCredentialData::credentialDataWithServer(
                                   QStringLiteral("https://a"), QStringLiteral("u"), QString())));
    keychain->setFailure(QStringLiteral("locked"));
    EXPECT_FALSE(store(helper, WebDAVCredentialData::credentialDataWithServer(
                                   QStringLiteral("https://a"), QStringLiteral("u"), QStringLiteral("p"))));
    keychain->setFailure(QString());
    EXPECT_EQ(keychain->count(), 0);

    // The service tells the user, under the provider's connect title, and stays disconnected.
    makeNextcloud();
    keychain->setFailure(QStringLiteral("locked"));
    nextcloud->authorizeWithData(WebDAVCredentialData::credentialDataWithServer(
        QStringLiteral("https://a"), QStringLiteral("u"), QStringLiteral("p")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !feedback.shown.isEmpty(); }, 30000));
    EXPECT_EQ(feedback.shown.last().second,
              QStringLiteral("Unable to store Nextcloud credentials in KeyChain"));
    EXPECT_FALSE(nextcloud->isAuthorized());
    keychain->setFailure(QString());
}

// At the start the kept sign-in is used as it is: a keychain that refuses
// writes loses nothing.
TEST_F(WebDavCredentials, TheKeptSignInIsReadAtTheStartAndNeverWrittenAgain) {
    const WebDAVAuthHelper helper(QStringLiteral("nextcloud"));
    keepSignInForAnOfflineStart(helper);

    keychain->setWriteFailure(QStringLiteral("locked"));
    makeNextcloud();
    nextcloud->initiateSession();
    EXPECT_TRUE(QTest::qWaitFor([&] { return nextcloud->isAuthorized(); }, 30000));
    keychain->setWriteFailure(QString());
    EXPECT_TRUE(feedback.shown.isEmpty());
    ASSERT_TRUE(restore(helper));
    EXPECT_EQ(restore(helper)->password(), QStringLiteral("secret-1"));
}

// Disconnecting while the keychain refuses: the user is told the sign-in stayed in it.
TEST_F(WebDavCredentials, ASignInTheKeychainKeepsOnDisconnectingIsShown) {
    keepSignInForAnOfflineStart(WebDAVAuthHelper(QStringLiteral("nextcloud")));
    makeNextcloud();
    nextcloud->initiateSession();
    ASSERT_TRUE(QTest::qWaitFor([&] { return nextcloud->isAuthorized(); }, 30000));

    keychain->setFailure(QStringLiteral("locked"));
    nextcloud->performDeauthorize();
    EXPECT_FALSE(nextcloud->isAuthorized());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !feedback.shown.isEmpty(); }, 30000));
    EXPECT_EQ(feedback.shown.last().second,
              stringWithObjectFormat(localizedString(QStringLiteral("cloud_keychain_remove_failed_fmt")),
                                     {QStringLiteral("Nextcloud"), QStringLiteral("locked")}));
    keychain->setFailure(QString());
    EXPECT_EQ(keychain->count(), 2);
}

TEST_F(WebDavCredentials, ConnectDialogOfferedOnlineAndCancelChangesNothing) {
    makeNextcloud();
    // Offline: no dialog, a notification.
    network.setOnline(false);
    nextcloud->authorize(nullptr);
    EXPECT_TRUE(prompt.asked.isEmpty());
    ASSERT_FALSE(feedback.shown.isEmpty());
    EXPECT_EQ(feedback.shown.last().second, localizedString(QStringLiteral("no_network_available")));
    network.setOnline(true);

    // Cancelled, or a field left empty: nothing stored, still disconnected.
    prompt.answer.reset();
    nextcloud->authorize(nullptr);
    prompt.answer = WebDAVCredentialData::credentialDataWithServer(QStringLiteral("https://cloud.example"),
                                                                   QStringLiteral("ann"), QString());
    nextcloud->authorize(nullptr);
    ASSERT_EVENTUALLY(prompt.asked.size() >= 2);
    EXPECT_EQ(prompt.asked.size(), 2);
    EXPECT_EQ(keychain->count(), 0);
    EXPECT_FALSE(nextcloud->isAuthorized());
    const WebDAVConnectDialogSettings &settings = prompt.asked.first();
    EXPECT_TRUE(settings.serverEditable);
    EXPECT_TRUE(settings.server.isEmpty());
    EXPECT_EQ(settings.helpKey, QStringLiteral("nextcloud-mac"));

    // A password for a plain-http server elsewhere goes only after a question.
    prompt.answer = WebDAVCredentialData::credentialDataWithServer(
        QStringLiteral("http://cloud.example"), QStringLiteral("ann"), QStringLiteral("pw"));
    prompt.confirmUnencrypted = false;
    nextcloud->authorize(nullptr);
    ASSERT_EVENTUALLY(!prompt.confirmations.isEmpty());
    EXPECT_EQ(prompt.confirmations, QStringList{QStringLiteral("http://cloud.example")});
    EXPECT_EQ(keychain->count(), 0);
    // Loopback over http asks nothing.
    prompt.answer->setServer(QStringLiteral("http://127.0.0.1:9/"));
    nextcloud->authorize(nullptr);
    EXPECT_TRUE(QTest::qWaitFor([&] { return nextcloud->isAuthorized(); }, 30000));
    EXPECT_EQ(prompt.confirmations.size(), 1);

    // Nutstore: the fixed server, read-only; the user name takes the focus.
    WebDAVEnvironment environment = this->environment();
    environment.nutstoreServer = QStringLiteral("https://dav.example");
    nutstore = Nutstore::makeShared(environment);
    prompt.answer.reset();
    nutstore->authorize(nullptr);
    ASSERT_EQ(prompt.asked.size(), 5);
    EXPECT_EQ(prompt.asked.last().server, QStringLiteral("https://dav.example"));
    EXPECT_FALSE(prompt.asked.last().serverEditable);
    EXPECT_FALSE(prompt.asked.last().focusServer);
    EXPECT_EQ(prompt.asked.last().helpKey, QStringLiteral("nutstore-mac"));
}

// ---- the multistatus reader and the request paths ----

TEST(WebDavMultistatus, ReadsResponsesInsideTheRootOnly) {
    const QByteArray body = R"(<?xml version="1.0" encoding="utf-8"?>
<D:multistatus xmlns:D="DAV:" xmlns:x="urn:x">
 <D:response><D:href>/cloud/remote.php/webdav/Quorvix/</D:href>
  <D:propstat><D:prop><D:resourcetype><D:collection/></D:resourcetype></D:prop>
   <D:status>HTTP/1.1 200 OK</D:status></D:propstat></D:response>
 <D:response><D:href>http://host/cloud/remote.php/webdav/Quorvix/Plan%20%C3%A9.qvrx</D:href>
  <D:propstat><D:prop><D:getcontentlength>42</D:getcontentlength><D:getetag>W/"2a-5"</D:getetag>
   <D:getlastmodified>Tue, 15 Dec 2026 01:03:22 GMT</D:getlastmodified><x:getetag>other</x:getetag></D:prop>
   <D:status>HTTP/1.1 200 OK</D:status></D:propstat>
  <D:propstat><D:prop><D:getcontenttype/></D:prop><D:status>HTTP/1.1 404 Not Found</D:status></D:propstat>
 </D:response>
 <D:response><D:href>/elsewhere/secret.qvrx</D:href></D:response>
 <D:response><D:href>/cloud/remote.php/webdav/Quorvix/a%2Fb.qvrx</D:href></D:response>
 <D:response><D:href>/cloud/remote.php/webdav/Quorvix/../../etc</D:href></D:response>
 <D:response><D:href>/cloud/remote.php/webdav/Quorvix/nul%00.qvrx</D:href></D:response>
</D:multistatus>)";
    const auto resources = parseWebDAVMultistatus(body, QStringLiteral("/cloud/remote.php/webdav"));
    ASSERT_TRUE(resources);
    ASSERT_EQ(resources->size(), 2);
    EXPECT_EQ(resources->at(0).davPath, QStringLiteral("/Quorvix"));
    EXPECT_TRUE(resources->at(0).isCollection);
    const WebDAVResource &plan = resources->at(1);
    EXPECT_EQ(plan.davPath, QStringLiteral("/Quorvix/Plan \u00e9.qvrx"));
    EXPECT_EQ(plan.fileName(), QStringLiteral("Plan \u00e9.qvrx"));
    EXPECT_FALSE(plan.isCollection);
    EXPECT_EQ(plan.contentLength, 42);
    EXPECT_EQ(plan.eTag, QStringLiteral("W/\"2a-5\""));
    EXPECT_EQ(plan.lastModified, QDateTime(QDate(2026, 12, 15), QTime(1, 3, 22), Qt::UTC));

    EXPECT_FALSE(parseWebDAVMultistatus("<html/>", QStringLiteral("/")));
    EXPECT_FALSE(parseWebDAVMultistatus("not xml <", QStringLiteral("/")));
    EXPECT_FALSE(parseWebDAVMultistatus(R"(<!DOCTYPE m [<!ENTITY a "aaaa">]><D:multistatus xmlns:D="DAV:"/>)",
                                        QStringLiteral("/")));
    EXPECT_TRUE(webDAVETagsMatch(QStringLiteral("W/\"6-a\""), QStringLiteral("\"6-a\"")));
    EXPECT_FALSE(webDAVETagsMatch(QStringLiteral("\"6-a\""), QStringLiteral("\"6-b\"")));
}

// A listing nested deeper than any server writes is refused at the cap, after
// reading only as far as the cap, whatever follows; nesting up to the cap
// (properties of other namespaces inside a response) is read.
TEST(WebDavMultistatus, DeepNestingIsRefusedAtTheDepthCap) {
    const auto nested = [](int depth, const QByteArray &inner) {
        QByteArray open, close;
        for (int i = 0; i < depth; ++i) {
            open += "<x:n>";
            close.prepend("</x:n>");
        }
        return "<D:multistatus xmlns:D=\"DAV:\" xmlns:x=\"urn:x\"><D:response><D:href>/dav/a.qvrx</D:href>"
               "<D:propstat><D:prop><D:getcontentlength>7</D:getcontentlength>" +
               open + inner + close +
               "</D:prop><D:status>HTTP/1.1 200 OK</D:status></D:propstat></D:response></D:multistatus>";
    };
    // Five levels of DAV elements around the nested property.
    const int allowed = WebDAVMultistatusMaxDepth - 5;
    WebDAVMultistatusFailure failure = WebDAVMultistatusFailure::TooDeep;
    const auto read =
        parseWebDAVMultistatus(nested(allowed, "<D:prop>x</D:prop>"), QStringLiteral("/dav"), &failure);
    ASSERT_TRUE(read);
    EXPECT_EQ(failure, WebDAVMultistatusFailure::None);
    ASSERT_EQ(read->size(), 1);
    EXPECT_EQ(read->first().contentLength, 7);

    // 1.4 MB of nesting, and the same behind an unclosed element: refused as too deep.
    for (const QByteArray &body : {nested(120000, QByteArray()), nested(120000, QByteArray()).left(700000)}) {
        qint64 elements = 0;
        EXPECT_FALSE(parseWebDAVMultistatus(body, QStringLiteral("/dav"), &failure, &elements));
        EXPECT_EQ(failure, WebDAVMultistatusFailure::TooDeep);
        // Up to the cap, with the two closed elements before the nesting (href, getcontentlength).
        EXPECT_EQ(elements, WebDAVMultistatusMaxDepth + 1 + 2);
    }
    // One level beyond the cap.
    EXPECT_FALSE(parseWebDAVMultistatus(nested(allowed + 2, QByteArray()), QStringLiteral("/dav"), &failure));
    EXPECT_EQ(failure, WebDAVMultistatusFailure::TooDeep);
    EXPECT_FALSE(parseWebDAVMultistatus("<html/>", QStringLiteral("/"), &failure));
    EXPECT_EQ(failure, WebDAVMultistatusFailure::NotAListing);
}

TEST(WebDavRequests, RequestPathsOfTheTwoServicesAndTheirAddresses) {
    // The rule of each service, the DAV path spelt as given (the server's own form).
    EXPECT_EQ(WebDAVCloud::requestPathWithPrefix(QStringLiteral("remote.php/webdav"), QStringLiteral("/")),
              QStringLiteral("remote.php/webdav/"));
    EXPECT_EQ(
        WebDAVCloud::requestPathWithPrefix(QStringLiteral("remote.php/webdav"), QStringLiteral("Quorvix")),
        QStringLiteral("remote.php/webdav/Quorvix"));
    EXPECT_EQ(WebDAVCloud::requestPathWithPrefix(QStringLiteral("/dav"), QStringLiteral("/")),
              QStringLiteral("/dav/"));
    EXPECT_EQ(WebDAVCloud::requestPathWithPrefix(QStringLiteral("/dav"), QStringLiteral("Quorvix")),
              QStringLiteral("/dav/Quorvix"));
    EXPECT_EQ(WebDAVCloud::requestPathWithPrefix(QStringLiteral("/dav"), QStringLiteral("/Cafe\u0301")),
              QStringLiteral("/dav/Cafe\u0301"));
    EXPECT_EQ(WebDAVCloud::requestPathWithPrefix(QStringLiteral("/dav"), QStringLiteral("/Caf\u00e9")),
              QStringLiteral("/dav/Caf\u00e9"));

    // Below the typed address's path for Nextcloud, at the host's root for Nutstore.
    WebDAVRequestManager manager(QUrl(QStringLiteral("https://u:p@host:8443/cloud?x=1")), QStringLiteral("u"),
                                 QStringLiteral("p"));
    EXPECT_EQ(manager.urlForPath(QStringLiteral("remote.php/webdav/Quorvix/Plan \u00e9.qvrx"))
                  .toString(QUrl::FullyEncoded),
              QStringLiteral("https://host:8443/cloud/remote.php/webdav/Quorvix/Plan%20%C3%A9.qvrx"));
    EXPECT_EQ(manager.urlForPath(QStringLiteral("/dav/a#b?c")).toString(QUrl::FullyEncoded),
              QStringLiteral("https://host:8443/dav/a%23b%3Fc"));
    EXPECT_EQ(manager.serverPathFor(QStringLiteral("remote.php/webdav/")),
              QStringLiteral("/cloud/remote.php/webdav/"));
    for (const char *refused : {"/dav/../x", "remote.php/webdav/./a", "/dav/a/.."})
        EXPECT_FALSE(manager.urlForPath(QString::fromLatin1(refused)).isValid()) << refused;
    EXPECT_FALSE(
        WebDAVRequestManager(QUrl(QStringLiteral("cloud.example")), QStringLiteral("u"), QStringLiteral("p"))
            .urlForPath(QStringLiteral("remote.php/webdav/"))
            .isValid());
}

TEST(WebDavRequests, LargeUploadAsksToContinueOnlyThroughQtAndGoesPlainAfterARefusal) {
    FakeHttpServer server;
    server.setHandler([](const FakeHttpRequest &request) {
        if (!request.header("Expect").isEmpty())
            return FakeHttpResponse::text(417, "no expectations");
        return FakeHttpResponse::text(201, "");
    });
    QTemporaryDir dir;
    const auto upload = [&](int size, bool ownTransport) {
        const QString file = dir.filePath(QStringLiteral("body-%1").arg(size));
        QFile out(file);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(QByteArray(size, 'b'));
        out.close();
        WebDAVRequestManager manager(server.baseUrl(), QStringLiteral("u"), QStringLiteral("p"));
        EXPECT_TRUE(manager.http()->usesOwnTransport());
        manager.http()->setUsesOwnTransport(ownTransport);
        std::optional<WebDAVResult> result;
        manager.put(QStringLiteral("/dav/f"), file, {}, [&](const WebDAVResult &r) { result = r; });
        EXPECT_TRUE(QTest::qWaitFor([&] { return result.has_value(); }, 10000));
        return result.value_or(WebDAVResult()).status();
    };
    for (const bool own : {false, true}) {
        SCOPED_TRACE(own ? "own transport" : "Qt's network access");
        server.clearRequests();
        EXPECT_EQ(upload(1000, own), 201);
        EXPECT_EQ(server.requests().size(), 1);
        server.clearRequests();
        EXPECT_EQ(upload(20 * 1024, own), 201);
        // The own transport sends head and body at once and never asks to continue.
        ASSERT_EQ(server.requests().size(), own ? 1 : 2);
        if (!own)
            EXPECT_EQ(server.requests().at(0).header("Expect"), QByteArray("100-continue"));
        EXPECT_TRUE(server.requests().last().header("Expect").isEmpty());
        EXPECT_EQ(server.requests().last().body.size(), 20 * 1024);
    }
}

// ---- the provider and the service, locally ----

class WebDavService : public WebDavFixture {};

TEST_F(WebDavService, CachePathsIdsAndNewMaps) {
    makeNextcloud();
    WebDAVProvider *provider = nextcloud->webDAVProvider();
    const QString root = provider->rootDirectory();
    EXPECT_TRUE(root.endsWith(QStringLiteral("NextCloud/")));
    for (const QString &id : {QString(), QStringLiteral(""), QStringLiteral("/"), QStringLiteral("\\")})
        EXPECT_EQ(provider->cacheFilePathForFileId(id), root);
    EXPECT_EQ(provider->cacheFilePathForFileId(QStringLiteral("\\A\\b.qvrx")),
              provider->cacheFilePathForFileId(QStringLiteral("/A/b.qvrx")));
    EXPECT_EQ(provider->cacheFilePathForFileId(QStringLiteral("/A/b.qvrx")),
              root + QStringLiteral("41/62.qvrx"));
    EXPECT_EQ(provider->cacheFilePathForFileId(QStringLiteral("/A.b"), true),
              root + QStringLiteral("412E62"));
    EXPECT_EQ(provider->cacheFilePathForFileId(QStringLiteral("/../x")), root + QStringLiteral("2E2E/78"));
    // Composed and decomposed names share one local copy.
    EXPECT_EQ(provider->cacheFilePathForFileId(QStringLiteral("/Caf\u00e9.qvrx")),
              provider->cacheFilePathForFileId(QStringLiteral("/Cafe\u0301.qvrx")));
    EXPECT_TRUE(provider->isValidMapId(QStringLiteral("/A/b.qvrx")));
    EXPECT_FALSE(provider->isValidMapId(QStringLiteral("A/b.qvrx")));
    EXPECT_FALSE(provider->isValidMapId(QStringLiteral("/A/b.QVRX")));
    EXPECT_FALSE(provider->isValidMapId(QString()));

    // Offline: indexed as new and announced; unique among the local copies.
    network.setOnline(false);
    const QString first = provider->createNewMindMapInFolder(QStringLiteral("/Quorvix"),
                                                             QStringLiteral("Plan"), QByteArray("map one"));
    EXPECT_EQ(first, WebDavPlan);
    EXPECT_TRUE(nextcloud->fileInfo()->get(WebDavPlan)->isNew());
    EXPECT_EQ(nextcloud->fileInfo()->get(WebDavPlan)->md5Checksum(), stringByHexEncoding(MD5("map one")));
    EXPECT_EQ(feedback.shown.last().second, localizedString(QStringLiteral("message_file_will_be_uploaded")));
    EXPECT_EQ(provider->createNewMindMapInFolder(QStringLiteral("/Quorvix"), QStringLiteral("plan"),
                                                 QByteArray("two")),
              QStringLiteral("/Quorvix/plan (1).qvrx"));
    EXPECT_EQ(provider->createNewMindMapInFolder(QString(), QStringLiteral("<:*?>"), QByteArray("three")),
              QStringLiteral("/") + localizedString(QStringLiteral("mindmap_default_mind_map_name")) +
                  QStringLiteral(".qvrx"));
    // The password never went anywhere but the keychain; no file names the account.
    EXPECT_TRUE(filesHolding("secret-password").isEmpty());
}

TEST_F(WebDavService, NamesInAFolderAndTheFolderChangedNotification) {
    makeNextcloud();
    WebDAVProvider *provider = nextcloud->webDAVProvider();
    cacheFile(QStringLiteral("/Quorvix/plan.QVRX"), "x", QStringLiteral("e"));
    QDir().mkpath(provider->cacheFilePathForFileId(QStringLiteral("/Quorvix/Folder"), true));
    EXPECT_EQ(nextcloud->uniqueFileName(QStringLiteral("Plan.qvrx"), QStringLiteral("/Quorvix"), false),
              QStringLiteral("Plan (1).qvrx"));
    // A folder name that only a folder carries is free for a folder, not for a file.
    EXPECT_EQ(nextcloud->uniqueFileName(QStringLiteral("Folder"), QStringLiteral("/Quorvix"), true),
              QStringLiteral("Folder"));
    EXPECT_EQ(nextcloud->uniqueFileName(QStringLiteral("Folder"), QStringLiteral("/Quorvix"), false),
              QStringLiteral("Folder (1)"));
    // The last listing of the folder counts too.
    nextcloud->browsingCache()->put(
        QStringLiteral("/Quorvix/"),
        {{QStringLiteral("/Quorvix/Other.qvrx"), QStringLiteral("Other.qvrx"), false, 5, QDateTime()}});
    EXPECT_EQ(nextcloud->uniqueFileName(QStringLiteral("other.qvrx"), QStringLiteral("/Quorvix"), false),
              QStringLiteral("other (1).qvrx"));

    QStringList posted;
    NotificationCenter::defaultCenter().addObserver(
        WebDAVFolderChangedNotification, nextcloud.get(),
        [&](const Notification &n) { posted << n.userInfo.value(QStringLiteral("folder-id")).toString(); },
        this);
    nextcloud->dispatchFolderChanged(QString());
    nextcloud->dispatchFolderChanged(QStringLiteral("/A"));
    nextcloud->dispatchFolderChanged(QStringLiteral("/"));
    NotificationCenter::defaultCenter().removeObserversOwnedBy(this);
    EXPECT_EQ(posted, (QStringList{QStringLiteral("/A/"), QStringLiteral("/")}));
}

TEST_F(WebDavService, FilesChosenForPeriodicSyncAndForQuit) {
    makeNextcloud();
    cacheFile(QStringLiteral("/open.qvrx"), "open", QStringLiteral("e1"));
    cacheFile(QStringLiteral("/offline.qvrx"), "offline", QStringLiteral("e2"));
    cacheFile(QStringLiteral("/new.qvrx"), "new", QString());
    cacheFile(QStringLiteral("/changed.qvrx"), "before", QStringLiteral("e3"));
    cacheFile(QStringLiteral("/same.qvrx"), "same", QStringLiteral("e4"));
    nextcloud->fileInfo()->update(QStringLiteral("/gone.qvrx"), QStringLiteral("AA"), QStringLiteral("e5"));
    nextcloud->fileInfo()->setOfflineAvailable(QStringLiteral("/offline.qvrx"), true);
    writeLocal(QStringLiteral("/changed.qvrx"), "after");
    TestEditor editor(nextcloud->webDAVProvider(), QStringLiteral("/open.qvrx"));

    QStringList periodic = nextcloud->collectFileIdsForSynchronization();
    periodic.sort();
    EXPECT_EQ(periodic, (QStringList{QStringLiteral("/changed.qvrx"), QStringLiteral("/new.qvrx"),
                                     QStringLiteral("/offline.qvrx"), QStringLiteral("/open.qvrx")}));
    QStringList atQuit = nextcloud->collectFileIdsForTerminationSync();
    atQuit.sort();
    EXPECT_EQ(atQuit, (QStringList{QStringLiteral("/changed.qvrx"), QStringLiteral("/new.qvrx")}));
}

TEST_F(WebDavService, StoragesFollowRenamesOfTheirFileAndFolders) {
    makeNextcloud();
    WebDAVProvider *provider = nextcloud->webDAVProvider();
    cacheFile(QStringLiteral("/A/B/c.qvrx"), "c", QStringLiteral("e"));
    cacheFile(QStringLiteral("/A/Bc.qvrx"), "bc", QStringLiteral("e"));
    MindMapStoragePtr deep = provider->createStorage(QStringLiteral("/A/B/c.qvrx"));
    MindMapStoragePtr beside = provider->createStorage(QStringLiteral("/A/Bc.qvrx"));
    ASSERT_TRUE(deep && beside);
    EXPECT_EQ(deep->title(), QStringLiteral("c"));
    EXPECT_TRUE(nextcloud->fileInfo()->get(QStringLiteral("/A/B/c.qvrx"))->lastAccessed().isValid());
    provider->directoryRenamedFrom(QStringLiteral("/A/B"), QStringLiteral("/A/X"));
    EXPECT_EQ(deep->id(), QStringLiteral("/A/X/c.qvrx"));
    EXPECT_EQ(beside->id(), QStringLiteral("/A/Bc.qvrx"));
    provider->fileRenamedFrom(QStringLiteral("/a/bc.qvrx"),
                              QStringLiteral("/A/D.qvrx")); // letter case counts
    EXPECT_EQ(beside->id(), QStringLiteral("/A/Bc.qvrx"));
    provider->fileRenamedFrom(QStringLiteral("/A/Bc.qvrx"), QStringLiteral("/A/D.qvrx"));
    EXPECT_EQ(beside->id(), QStringLiteral("/A/D.qvrx"));
    EXPECT_EQ(std::dynamic_pointer_cast<WebDAVStorage>(beside)->fileName(),
              provider->cacheFilePathForFileId(QStringLiteral("/A/D.qvrx")));
    deep->dispose();
    beside->dispose();
}

TEST_F(WebDavService, LocalBookkeepingAfterDeletions) {
    makeNextcloud();
    cacheFile(QStringLiteral("/A/x.qvrx"), "x", QStringLiteral("e"));
    cacheFile(QStringLiteral("/A/sub/y.qvrx"), "y", QStringLiteral("e"));
    cacheFile(QStringLiteral("/AB/z.qvrx"), "z", QStringLiteral("e"));
    nextcloud->deleteLocalFile(QStringLiteral("/A/x.qvrx"));
    EXPECT_FALSE(QFileInfo::exists(cachePath(QStringLiteral("/A/x.qvrx"))));
    EXPECT_FALSE(nextcloud->fileInfo()->get(QStringLiteral("/A/x.qvrx")));
    nextcloud->directoryDeleted(QStringLiteral("/A"));
    EXPECT_FALSE(QFileInfo::exists(cachePath(QStringLiteral("/A/sub/y.qvrx"))));
    EXPECT_FALSE(nextcloud->fileInfo()->get(QStringLiteral("/A/sub/y.qvrx")));
    EXPECT_EQ(readLocal(QStringLiteral("/AB/z.qvrx")), QByteArray("z"));
    // The root itself is never deleted as a folder.
    nextcloud->directoryDeleted(QStringLiteral("/"));
    EXPECT_TRUE(QFileInfo(nextcloud->webDAVProvider()->rootDirectory()).isDir());

    // A listed folder keeps the server's trailing "/": the folder and its parent are told, each once.
    cacheFile(QStringLiteral("/AB/sub/w.qvrx"), "w", QStringLiteral("e"));
    QStringList posted;
    NotificationCenter::defaultCenter().addObserver(
        WebDAVFolderChangedNotification, nextcloud.get(),
        [&](const Notification &n) { posted << n.userInfo.value(QStringLiteral("folder-id")).toString(); },
        this);
    nextcloud->directoryDeleted(QStringLiteral("/AB/sub/"));
    NotificationCenter::defaultCenter().removeObserversOwnedBy(this);
    EXPECT_EQ(posted, (QStringList{QStringLiteral("/AB/"), QStringLiteral("/AB/sub/")}));
    EXPECT_FALSE(QFileInfo::exists(cachePath(QStringLiteral("/AB/sub/w.qvrx"))));
    EXPECT_FALSE(nextcloud->fileInfo()->get(QStringLiteral("/AB/sub/w.qvrx")));
    EXPECT_EQ(readLocal(QStringLiteral("/AB/z.qvrx")), QByteArray("z"));
}

// A folder of the cache that is a link to a folder elsewhere goes without
// what the link points to.
TEST_F(WebDavService, AFolderDeletedThroughALinkLeavesWhatItPointsTo) {
    makeNextcloud();
    QTemporaryDir outside;
    ASSERT_TRUE(outside.isValid());
    QFile kept(outside.filePath(QStringLiteral("kept.qvrx")));
    ASSERT_TRUE(kept.open(QIODevice::WriteOnly));
    kept.write("not the cache's");
    kept.close();
    const QString linked =
        nextcloud->webDAVProvider()->cacheFilePathForFileId(QStringLiteral("/Linked"), true);
    ASSERT_TRUE(QDir().mkpath(QFileInfo(linked).absolutePath()));
    ASSERT_TRUE(QFile::link(outside.path(), linked));
    nextcloud->directoryDeleted(QStringLiteral("/Linked"));
    EXPECT_TRUE(QFileInfo::exists(kept.fileName()));
}

TEST_F(WebDavService, NutstoreShowsItsRootFolderInEnglish) {
    EXPECT_EQ(Nutstore::displayPath(QStringLiteral("/我的坚果云/Plan.qvrx"), true),
              QStringLiteral("/My Nutstore/Plan.qvrx"));
    EXPECT_EQ(Nutstore::displayPath(QStringLiteral("/我的坚果云/Plan.qvrx"), false),
              QStringLiteral("/我的坚果云/Plan.qvrx"));
    EXPECT_EQ(Nutstore::displayPath(QString(), true), QString());
    WebDAVEnvironment environment = this->environment();
    environment.nutstoreServer = QStringLiteral("https://dav.example");
    nutstore = Nutstore::makeShared(environment);
    EXPECT_EQ(nutstore->provider()->type(), ProviderType::Nutstore);
    EXPECT_EQ(nutstore->davURLPrefix(), QStringLiteral("/dav"));
    EXPECT_EQ(nutstore->buildDavURLString(QStringLiteral("/Quorvix")), QStringLiteral("/dav/Quorvix"));
    EXPECT_TRUE(nutstore->webDAVProvider()->rootDirectory().endsWith(QStringLiteral("Nutstore/")));
}

} // namespace quorvix::test
