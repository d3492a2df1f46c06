// A download takes the cached copy's place only when it is the file asked
// for and the server describes it: another file's content, even one that
// matches its own description, or bytes the server's listing no longer
// names, replace nothing; and a listing that describes no file is no
// answer about the map.
#include "dropbox_fixture.h"
#include "webdav_fixture.h"

#include <QJsonObject>

#include "clouds/common/cloud_download_check.h"

namespace quorvix::test {

class DropboxDownloadLanding : public DropboxFixture {};

TEST_F(DropboxDownloadLanding, AnotherFilesContentReplacesNothing) {
    signedInService();
    const QString plan = QStringLiteral("/Work/Plan.qvrx");
    cacheFile(plan, "version 1", fake.putFile(plan, "version 1"));
    fake.putFile(plan, "version 2");
    const QByteArray other = "the other map";
    const QString otherRev = fake.putFile(QStringLiteral("/Work/Other.qvrx"), other);
    DropboxContentHasher hasher;
    hasher.add(other.constData(), other.size());
    FakeHttpResponse wrong;
    wrong.body = other;
    wrong.setHeader("Dropbox-API-Result",
                    DropboxClient::apiArgHeader({{QStringLiteral(".tag"), QStringLiteral("file")},
                                                 {QStringLiteral("content_hash"), hasher.hexDigest()},
                                                 {QStringLiteral("name"), QStringLiteral("Other.qvrx")},
                                                 {QStringLiteral("path_display"), QStringLiteral("/Work/Other.qvrx")},
                                                 {QStringLiteral("path_lower"), QStringLiteral("/work/other.qvrx")},
                                                 {QStringLiteral("id"), QStringLiteral("id:/work/other.qvrx")},
                                                 {QStringLiteral("rev"), otherRev},
                                                 {QStringLiteral("size"), other.size()}}));
    fake.http().enqueue(QStringLiteral("/2/files/download"), wrong);

    EXPECT_FALSE(sync(plan, CloudSyncMode::Poll).error.isNull());
    EXPECT_EQ(readLocal(plan), QByteArray("version 1"));
    // The next pass fetches the file itself.
    const SyncReport again = sync(plan, CloudSyncMode::Poll);
    EXPECT_TRUE(again.error.isNull()) << again.error.toStdString();
    EXPECT_EQ(readLocal(plan), QByteArray("version 2"));
}

namespace {

// A multistatus answer holding these responses.
FakeHttpResponse multistatus(const QByteArray &responses) {
    FakeHttpResponse answer = FakeHttpResponse::text(
        207, "<?xml version=\"1.0\"?><d:multistatus xmlns:d=\"DAV:\">" + responses + "</d:multistatus>");
    answer.setHeader("Content-Type", "application/xml; charset=utf-8");
    return answer;
}

} // namespace

class WebDavDownloadLanding : public WebDavServerFixture {
protected:
    // Signed in through the proxy, the map cached at a common version and
    // changed on the server to "their version" since.
    void theirVersionOnTheServer(WebDavForwardingProxy &proxy) {
        connectNextcloud(proxy.address());
        ASSERT_TRUE(nextcloud->isInitialized());
        ASSERT_EQ(server().put(dav(WebDavPlan), "common version") / 100, 2);
        cacheFile(WebDavPlan, "common version", server().eTag(dav(WebDavPlan)));
        ASSERT_EQ(server().put(dav(WebDavPlan), "their version") / 100, 2);
    }
    // A poll through the proxy's script fails and replaces nothing; the next
    // one, answered by the server itself, fetches `fetched`.
    void expectKeptThenFetched(WebDavForwardingProxy &proxy, const QByteArray &fetched) {
        EXPECT_FALSE(sync(WebDavPlan, CloudSyncMode::Poll).error.isNull());
        EXPECT_EQ(readLocal(WebDavPlan), QByteArray("common version"));
        proxy.setScript({});
        const WebDavSyncReport again = sync(WebDavPlan, CloudSyncMode::Poll);
        EXPECT_TRUE(again.error.isNull()) << again.error.toStdString();
        EXPECT_EQ(readLocal(WebDavPlan), fetched);
    }
};

TEST_F(WebDavDownloadLanding, BytesTheListingDoesNotDescribeReplaceNothing) {
    WebDavForwardingProxy proxy(serverUrl());
    theirVersionOnTheServer(proxy);
    ASSERT_FALSE(HasFatalFailure());
    // The GET is answered by a page in the server's place, and the listing
    // read after it names nothing.
    bool got = false, listedAfter = false;
    proxy.setScript([&](const FakeHttpRequest &request) -> std::optional<FakeHttpResponse> {
        if (!request.path.endsWith(QStringLiteral("/Quorvix/Plan.qvrx")))
            return std::nullopt;
        if (request.method == "GET") {
            got = true;
            FakeHttpResponse page = FakeHttpResponse::text(200, "<html>Please sign in</html>");
            page.setHeader("Content-Type", "text/html");
            return page;
        }
        if (request.method == "PROPFIND" && got && !std::exchange(listedAfter, true))
            return multistatus(QByteArray());
        return std::nullopt;
    });

    expectKeptThenFetched(proxy, "their version");
    EXPECT_TRUE(listedAfter);
}

// A GET answered without an entity tag says nothing of the version its bytes
// are: when the file changed between the version read before it and the
// listing after it (same length), the bytes may be the earlier version's,
// and recording them as the later one would leave the copy behind the
// server for good (and a change here would then go up over the later
// version). The copy is kept and the next pass fetches the file anew.
TEST_F(WebDavDownloadLanding, BytesOfAVersionChangedDuringTheGetAreNotRecordedAsTheNewOne) {
    WebDavForwardingProxy proxy(serverUrl());
    theirVersionOnTheServer(proxy);
    ASSERT_FALSE(HasFatalFailure());
    const QString onServer = QDir(server().dataDirectory()).filePath(QStringLiteral("Quorvix/Plan.qvrx"));
    bool got = false, changed = false;
    proxy.setScript([&](const FakeHttpRequest &request) -> std::optional<FakeHttpResponse> {
        if (!request.path.endsWith(QStringLiteral("/Quorvix/Plan.qvrx")))
            return std::nullopt;
        if (request.method == "GET") {
            got = true;
            QFile file(onServer);
            EXPECT_TRUE(file.open(QIODevice::ReadOnly));
            FakeHttpResponse bytes;
            bytes.body = file.readAll(); // no ETag
            return bytes;
        }
        if (request.method == "PROPFIND" && got && !std::exchange(changed, true)) {
            // Someone saves a version of the same length meanwhile.
            QFile file(onServer);
            EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write("newer version");
        }
        return std::nullopt;
    });

    expectKeptThenFetched(proxy, "newer version");
    EXPECT_TRUE(changed);
}

// A listing that names no file at the map's path (nothing, or a folder) is
// no answer about the map: the run fails, and the change waiting here goes
// up once the server describes the file again.
TEST_F(WebDavDownloadLanding, AListingThatDescribesNoFileIsNoSuccess) {
    const struct {
        const char *name;
        QByteArray responses;
    } cases[] = {
        {"names nothing", QByteArray()},
        {"names a folder",
         "<d:response><d:href>/remote.php/webdav/Quorvix/Plan.qvrx/</d:href><d:propstat><d:prop>"
         "<d:resourcetype><d:collection/></d:resourcetype></d:prop><d:status>HTTP/1.1 200 OK</d:status>"
         "</d:propstat></d:response>"},
    };
    WebDavForwardingProxy proxy(serverUrl());
    connectNextcloud(proxy.address());
    ASSERT_TRUE(nextcloud->isInitialized());
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(server().put(dav(WebDavPlan), "common version") / 100, 2);
        cacheFile(WebDavPlan, "common version", server().eTag(dav(WebDavPlan)));
        writeLocal(WebDavPlan, "my version");
        proxy.setScript([&](const FakeHttpRequest &request) -> std::optional<FakeHttpResponse> {
            if (request.method == "PROPFIND" && request.path.endsWith(QStringLiteral("/Quorvix/Plan.qvrx")))
                return multistatus(c.responses);
            return std::nullopt;
        });
        EXPECT_FALSE(sync(WebDavPlan, CloudSyncMode::Sync).error.isNull());
        EXPECT_EQ(readLocal(WebDavPlan), QByteArray("my version"));

        proxy.setScript({});
        const WebDavSyncReport again = sync(WebDavPlan, CloudSyncMode::Sync);
        EXPECT_TRUE(again.error.isNull()) << again.error.toStdString();
        EXPECT_EQ(server().readData(QStringLiteral("Quorvix/Plan.qvrx")), QByteArray("my version"));
    }
}

} // namespace quorvix::test
