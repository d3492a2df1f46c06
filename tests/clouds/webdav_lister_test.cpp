// The WebDAV lister against a real WebDAV server (started by the tests): one
// PROPFIND per folder, decoded names, the interim answer from the last
// listing, the offline listing from the cache, answers that are no listing,
// and the browsing cache's bookkeeping.
#include "webdav_fixture.h"

#include "clouds/webdav/webdav_lister.h"
#include "platform/string_table.h"

namespace quorvix::test {

namespace {

struct WebDavListerAnswer {
    std::optional<FileListItems> items;
    QString folderId;
    ListerResult result;
};

class WebDavListerRecorder : public CloudListerDelegate {
public:
    void listerCompleted(const std::optional<FileListItems> &items, const QString &folderId,
                         ListerResult result) override {
        answers.append({items, folderId, result});
    }
    bool waitForFinal(int timeoutMs = 20000) {
        return QTest::qWaitFor(
            [&] { return !answers.isEmpty() && answers.last().result != ListerResult::Interim; }, timeoutMs);
    }
    QStringList paths(int index = -1) const {
        QStringList found;
        const WebDavListerAnswer &answer = index < 0 ? answers.last() : answers.at(index);
        if (answer.items)
            for (const FileListItemPtr &item : *answer.items)
                found << item->path();
        return found;
    }
    QList<WebDavListerAnswer> answers;
};


// Writes a file straight into the server's data folder (no request).
void writeServerFile(const QString &dataDirectory, const QString &relative, const QByteArray &data) {
    const QString file = QDir(dataDirectory).filePath(relative);
    QDir().mkpath(QFileInfo(file).absolutePath());
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(data);
}

} // namespace

class WebDavServerLister : public WebDavServerFixture {
protected:
    void SetUp() override {
        WebDavServerFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        connectNextcloud();
        ASSERT_TRUE(nextcloud->isInitialized());
        server().clearRequests();
    }
    std::unique_ptr<WebDAVLister> makeLister() { return std::make_unique<WebDAVLister>(&recorder, nextcloud.get()); }

    WebDavListerRecorder recorder;
};

TEST_F(WebDavServerLister, FiveThousandEntriesInOnePropfind) {
    const QString data = server().dataDirectory();
    for (int i = 0; i < 4999; ++i)
        writeServerFile(data, QStringLiteral("Quorvix/Map %1.qvrx").arg(i), "m");
    ASSERT_TRUE(QDir(data).mkpath(QStringLiteral("Quorvix/Sub")));
    auto lister = makeLister();
    lister->loadContentsOfFolderId(QStringLiteral("/Quorvix"), FileListAllTypesMask, false);
    // The answer comes on the event loop, never from inside the call.
    EXPECT_TRUE(recorder.answers.isEmpty());
    EXPECT_TRUE(lister->busy());
    ASSERT_TRUE(recorder.waitForFinal());
    ASSERT_EQ(recorder.answers.size(), 1);
    const WebDavListerAnswer &answer = recorder.answers.first();
    EXPECT_EQ(answer.result, ListerResult::Online);
    EXPECT_EQ(answer.folderId, QStringLiteral("/Quorvix"));
    ASSERT_TRUE(answer.items);
    ASSERT_EQ(answer.items->size(), 5000);
    // Folders first; the folder keeps the server's trailing "/"; the listed folder itself is no row.
    EXPECT_EQ(answer.items->first()->path(), QStringLiteral("/Quorvix/Sub/"));
    EXPECT_EQ(answer.items->first()->fileName(), QStringLiteral("Sub"));
    EXPECT_FALSE(recorder.paths().contains(QStringLiteral("/Quorvix")));
    EXPECT_FALSE(recorder.paths().contains(QStringLiteral("/Quorvix/")));
    EXPECT_EQ(answer.items->at(1)->size(), 1u);
    EXPECT_FALSE(lister->busy());
    ASSERT_TRUE(logShows("PROPFIND", dav(QStringLiteral("/Quorvix"))));
    EXPECT_EQ(answered("PROPFIND", dav(QStringLiteral("/Quorvix"))).size(), 1);
    EXPECT_EQ(nextcloud->browsingCache()->get(QStringLiteral("/Quorvix/"))->size(), 5000);
}

TEST_F(WebDavServerLister, EncodedNamesAreDecodedAndOpen) {
    const QString name = QStringLiteral("Café 100% sûr.qvrx");
    const QString path = QStringLiteral("/Quorvix/") + name;
    ASSERT_EQ(server().put(dav(path), "accented"), 201);
    auto lister = makeLister();
    lister->loadContentsOfFolderId(QStringLiteral("/Quorvix/"), FileListFoldersAndMapsMask, false);
    ASSERT_TRUE(recorder.waitForFinal());
    ASSERT_EQ(recorder.paths(), QStringList{path});
    const FileListItemPtr row = recorder.answers.last().items->first();
    EXPECT_EQ(row->fileName(), name);
    EXPECT_EQ(row->type(), FileListItemType::MindMap);
    EXPECT_TRUE(row->modified().isValid());
    // The row's path opens the map.
    WebDavOpeningEditor editor;
    nextcloud->openMindMap(row->path(), QVariant(), editor.editorId());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !editor.opened.isEmpty(); }, 20000));
    EXPECT_EQ(readLocal(path), QByteArray("accented"));
}

TEST_F(WebDavServerLister, InterimFromTheLastListingThenOnlineAndCancelSilences) {
    ASSERT_EQ(server().put(dav(QStringLiteral("/Quorvix/One.qvrx")), "1"), 201);
    auto lister = makeLister();
    lister->loadContentsOfFolderId(QStringLiteral("/Quorvix"), FileListAllTypesMask, false);
    ASSERT_TRUE(recorder.waitForFinal());
    ASSERT_EQ(server().put(dav(QStringLiteral("/Quorvix/Two.qvrx")), "2"), 201);
    recorder.answers.clear();
    // Asked with the trailing "/" the last listing (made without) is still found.
    lister->loadContentsOfFolderId(QStringLiteral("/Quorvix/"), FileListAllTypesMask, false);
    // Asked again while busy: told busy, and the listing goes on.
    lister->loadContentsOfFolderId(QStringLiteral("/Other"), FileListAllTypesMask, false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return recorder.answers.size() >= 3; }, 20000));
    EXPECT_EQ(recorder.answers.at(0).result, ListerResult::Interim);
    EXPECT_EQ(recorder.paths(0), QStringList{QStringLiteral("/Quorvix/One.qvrx")});
    EXPECT_EQ(recorder.answers.at(1).result, ListerResult::Busy);
    EXPECT_EQ(recorder.answers.at(1).folderId, QStringLiteral("/Other"));
    EXPECT_EQ(recorder.answers.at(2).result, ListerResult::Online);
    EXPECT_EQ(recorder.paths(2), (QStringList{QStringLiteral("/Quorvix/One.qvrx"), QStringLiteral("/Quorvix/Two.qvrx")}));

    recorder.answers.clear();
    lister->loadContentsOfFolderId(QStringLiteral("/Quorvix"), FileListAllTypesMask, false);
    lister->cancel();
    ASSERT_TRUE(logShows("PROPFIND", dav(QStringLiteral("/Quorvix")), 3));
    QTest::qWait(100);
    EXPECT_TRUE(recorder.answers.isEmpty());
}

TEST_F(WebDavServerLister, FailuresAndAnswersThatAreNoListing) {
    struct Case {
        const char *name;
        QByteArray body; // what the proxy answers with status 207 ("" to pass the request on)
        QString folder;
        ListerResult expected;
    };
    const QByteArray head = "<?xml version=\"1.0\"?><d:multistatus xmlns:d=\"DAV:\"><d:response>"
                            "<d:href>/remote.php/webdav/Quorvix/</d:href>";
    const QList<Case> cases = {
        {"missing folder", "", QStringLiteral("/Quorvix/Gone"), ListerResult::NotFound},
        {"no multistatus", "<html>login</html>", QStringLiteral("/Quorvix"), ListerResult::Error},
        {"cut off", head, QStringLiteral("/Quorvix"), ListerResult::Error},
    };
    WebDavForwardingProxy proxy(serverUrl());
    NextCloud::releaseShared();
    connectNextcloud(proxy.address());
    ASSERT_TRUE(nextcloud->isInitialized());
    const QList<WebDAVBrowsingItem> kept{{QStringLiteral("/Quorvix/Kept.qvrx"), QStringLiteral("Kept.qvrx")}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        nextcloud->browsingCache()->put(c.folder, kept);
        proxy.setScript([&](const FakeHttpRequest &request) -> std::optional<FakeHttpResponse> {
            if (c.body.isEmpty() || request.method != "PROPFIND")
                return std::nullopt;
            FakeHttpResponse response = FakeHttpResponse::text(207, c.body);
            return response;
        });
        feedback.shown.clear();
        recorder.answers.clear();
        auto lister = makeLister();
        lister->loadContentsOfFolderId(c.folder, FileListAllTypesMask, false);
        ASSERT_TRUE(recorder.waitForFinal());
        ASSERT_EQ(recorder.answers.size(), 2); // the interim from the last listing, then the failure
        EXPECT_EQ(recorder.answers.last().result, c.expected);
        EXPECT_FALSE(recorder.answers.last().items);
        ASSERT_EQ(feedback.shown.size(), 1);
        EXPECT_EQ(feedback.shown.first().first, localizedString(QStringLiteral("db_directory_listing_error_state_text")));
        // The last listing is kept as it was.
        ASSERT_TRUE(nextcloud->browsingCache()->get(c.folder));
        EXPECT_EQ(nextcloud->browsingCache()->get(c.folder)->size(), 1);
    }
}

TEST_F(WebDavServerLister, NewFilesAppendedOnceAndFilteredOut) {
    ASSERT_EQ(server().put(dav(QStringLiteral("/Quorvix/Up.qvrx")), "up"), 201);
    cacheFile(QStringLiteral("/Quorvix/Up.qvrx"), "local twin", QString()); // same name as a row
    cacheFile(QStringLiteral("/Quorvix/Fresh.qvrx"), "fresh", QString());
    nextcloud->fileInfo()->setOfflineAvailable(QStringLiteral("/Quorvix/Fresh.qvrx"), true);
    auto lister = makeLister();
    lister->loadContentsOfFolderId(QStringLiteral("/Quorvix"), FileListFoldersAndMapsMask, false);
    ASSERT_TRUE(recorder.waitForFinal());
    EXPECT_EQ(recorder.paths(), (QStringList{QStringLiteral("/Quorvix/Fresh.qvrx"), QStringLiteral("/Quorvix/Up.qvrx")}));
    EXPECT_TRUE(recorder.answers.last().items->first()->offlineAvailable());
    EXPECT_EQ(recorder.answers.last().items->first()->size(), 5u);
    recorder.answers.clear();
    lister->loadContentsOfFolderId(QStringLiteral("/Quorvix"), FileListAllButMapsMask, false);
    ASSERT_TRUE(recorder.waitForFinal());
    EXPECT_TRUE(recorder.paths().isEmpty());
}

TEST_F(WebDavServerLister, OfflineFromTheCacheSearchAndSignedOut) {
    cacheFile(QStringLiteral("/Quorvix/Known.qvrx"), "k", QStringLiteral("\"e\""));
    writeLocal(QStringLiteral("/Quorvix/Unknown.qvrx"), "no record");
    writeLocal(QStringLiteral("/Quorvix/Sub/Deep.qvrx"), "d");
    network.setOnline(false);
    auto lister = makeLister();
    lister->loadContentsOfFolderId(QStringLiteral("/Quorvix/"), FileListAllTypesMask, false);
    ASSERT_TRUE(recorder.waitForFinal());
    EXPECT_EQ(recorder.answers.last().result, ListerResult::Offline);
    // Folders carry no trailing "/" offline; a file without a record is left out.
    EXPECT_EQ(recorder.paths(), (QStringList{QStringLiteral("/Quorvix/Sub"), QStringLiteral("/Quorvix/Known.qvrx")}));
    EXPECT_EQ(server().requests().size(), 0);
    // A folder never cached: offline with no rows.
    recorder.answers.clear();
    lister->loadContentsOfFolderId(QStringLiteral("/Never"), FileListAllTypesMask, false);
    ASSERT_TRUE(recorder.waitForFinal());
    EXPECT_EQ(recorder.answers.last().result, ListerResult::Offline);
    EXPECT_FALSE(recorder.answers.last().items);

    // Search is not offered, and says so.
    recorder.answers.clear();
    feedback.shown.clear();
    lister->loadSearchResults(QStringLiteral("plan"), false);
    EXPECT_TRUE(recorder.answers.isEmpty());
    ASSERT_TRUE(recorder.waitForFinal());
    EXPECT_EQ(recorder.answers.last().result, ListerResult::SearchError);
    ASSERT_EQ(feedback.shown.size(), 1);
    EXPECT_EQ(feedback.shown.first().second, QStringLiteral("Search Unsupported"));

    // Signed out: an error with the disconnected text; no request.
    network.setOnline(true);
    nextcloud->dropPersonality();
    recorder.answers.clear();
    lister->loadContentsOfFolderId(QStringLiteral("/Quorvix"), FileListAllTypesMask, false);
    ASSERT_TRUE(recorder.waitForFinal());
    EXPECT_EQ(recorder.answers.last().result, ListerResult::Error);
    EXPECT_EQ(feedback.shown.last().second, nextcloud->provider()->cloudDisconnectedStateString());
}

TEST_F(WebDavServerLister, NutstoreTitlesItsRootFolderInEnglish) {
    Nutstore::releaseShared();
    connectNutstore();
    ASSERT_TRUE(nutstore->isInitialized());
    ASSERT_EQ(server().mkcol(QStringLiteral("/dav/") + Nutstore::RootFolderName), 201);
    NutstoreLister lister(&recorder, nutstore.get(), true);
    EXPECT_EQ(lister.titleForFolderId(QStringLiteral("/")), nutstore->provider()->title());
    lister.loadContentsOfFolderId(QStringLiteral("/"), FileListAllTypesMask, false);
    ASSERT_TRUE(recorder.waitForFinal());
    const QString root = QStringLiteral("/") + Nutstore::RootFolderName + QLatin1Char('/');
    ASSERT_TRUE(recorder.paths().contains(root));
    for (const FileListItemPtr &row : *recorder.answers.last().items) {
        if (row->path() == root)
            EXPECT_EQ(row->fileName(), QStringLiteral("My Nutstore"));
    }
}

TEST(WebDavServerListerBrowsingCache, DeletionsForgetTheRightListings) {
    WebDAVBrowsingCache cache;
    const QList<WebDAVBrowsingItem> rows{{QStringLiteral("/A/x.qvrx"), QStringLiteral("x.qvrx")},
                                         {QStringLiteral("/A/y.qvrx"), QStringLiteral("y.qvrx")}};
    for (const char *folder : {"/", "/A", "/A/B/", "/A/B/C", "/A/Bx", "/Z"})
        cache.put(QString::fromLatin1(folder), rows);
    cache.directoryDeleted(QStringLiteral("/A/B"));
    for (const char *gone : {"/A", "/A/B", "/A/B/C"})
        EXPECT_FALSE(cache.get(QString::fromLatin1(gone))) << gone;
    for (const char *kept : {"/", "/A/Bx", "/Z"})
        EXPECT_TRUE(cache.get(QString::fromLatin1(kept))) << kept;
    cache.put(QStringLiteral("/A"), rows);
    cache.fileDeleted(QStringLiteral("/A/x.qvrx"));
    ASSERT_EQ(cache.get(QStringLiteral("/A/"))->size(), 1);
    EXPECT_EQ(cache.get(QStringLiteral("/A"))->first().path, QStringLiteral("/A/y.qvrx"));
    EXPECT_EQ(cache.get(QStringLiteral("/Z"))->size(), 2);
    // A decomposed spelling of a folder is the same listing.
    cache.put(QStringLiteral("/Caf\u00e9"), rows);
    EXPECT_TRUE(cache.get(QStringLiteral("/Cafe\u0301/")));
}

} // namespace quorvix::test

namespace quorvix::test {

// Dates of a listing are read as UTC whatever the local time zone, also one
// that falls into the local clock change; malformed ones give no date.
TEST(WebDavServerListerDates, ReadAsUtcInAnyTimeZone) {
    const QByteArray oldZone = qgetenv("TZ");
    qputenv("TZ", "Europe/Berlin");
    tzset();
    auto body = [](const char *date) {
        return QByteArray("<?xml version=\"1.0\"?><d:multistatus xmlns:d=\"DAV:\"><d:response>"
                          "<d:href>/dav/a.qvrx</d:href><d:propstat><d:prop><d:getlastmodified>") +
               date + "</d:getlastmodified></d:prop><d:status>HTTP/1.1 200 OK</d:status></d:propstat>"
                      "</d:response></d:multistatus>";
    };
    const struct {
        const char *text;
        QDateTime expected;
    } cases[] = {
        {"Sun, 29 Mar 2026 02:30:00 GMT", QDateTime(QDate(2026, 3, 29), QTime(2, 30), Qt::UTC)},
        {"Tue, 15 Dec 2026 23:59:59 GMT", QDateTime(QDate(2026, 12, 15), QTime(23, 59, 59), Qt::UTC)},
        {"Tue, 31 Feb 2026 10:00:00 GMT", QDateTime()},
        {"Tue, 15 Dec 2026 10:00:00 CET", QDateTime()},
        {"yesterday", QDateTime()},
    };
    for (const auto &c : cases) {
        const auto parsed = parseWebDAVMultistatus(body(c.text), QStringLiteral("/dav"));
        ASSERT_TRUE(parsed && parsed->size() == 1) << c.text;
        EXPECT_EQ(parsed->first().lastModified, c.expected) << c.text;
    }
    if (oldZone.isNull())
        qunsetenv("TZ");
    else
        qputenv("TZ", oldZone);
    tzset();
}

} // namespace quorvix::test

namespace quorvix::test {

class WebDavServerListerRows : public WebDavFixture {};

// Rows only for names inside the DAV root that stay one name once decoded.
TEST_F(WebDavServerListerRows, OnlyPlainNamesInsideTheRoot) {
    makeNextcloud();
    auto response = [](const char *href, bool collection) {
        return QByteArray("<d:response><d:href>") + href + "</d:href><d:propstat><d:prop>" +
               (collection ? "<d:resourcetype><d:collection/></d:resourcetype>" : "<d:resourcetype/>") +
               "</d:prop><d:status>HTTP/1.1 200 OK</d:status></d:propstat></d:response>";
    };
    const QByteArray body = "<?xml version=\"1.0\"?><d:multistatus xmlns:d=\"DAV:\">" +
                            response("/remote.php/webdav/Quorvix/a.qvrx", false) + // the folder asked: never a row
                            response("/remote.php/webdav/Quorvix/Caf%C3%A9%20%25.qvrx", false) +
                            response("/remote.php/webdav/Quorvix/Sub/", true) +
                            response("/elsewhere/Quorvix/x.qvrx", false) +
                            response("/remote.php/webdav/Quorvix/a%2Fb.qvrx", false) +
                            response("/remote.php/webdav/Quorvix/n%00.qvrx", false) +
                            response("/remote.php/webdav/Quorvix/..", true) + "</d:multistatus>";
    const auto parsed = parseWebDAVMultistatus(body, QStringLiteral("/remote.php/webdav"));
    ASSERT_TRUE(parsed);
    WebDavListerRecorder recorder;
    WebDAVLister lister(&recorder, nextcloud.get());
    QStringList paths;
    for (const WebDAVBrowsingItem &row : lister.convertResponseToCacheItems(*parsed))
        paths << row.path + QLatin1Char('|') + row.fileName;
    EXPECT_EQ(paths, (QStringList{QStringLiteral("/Quorvix/Café %.qvrx|Café %.qvrx"),
                                  QStringLiteral("/Quorvix/Sub/|Sub")}));
}

} // namespace quorvix::test
