// The help-link redirector: the link map's format, lookups, old links, and the
// daily refresh against an HTTP server on loopback.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>

#include "app/menus/url_redirector.h"
#include "platform/link_opener.h"

using namespace quorvix;

namespace {

// Answers every request for the link map as told: a body, an error status, or nothing at all.
class LinkMapServer : public QObject {
public:
    // Serve answers 200 with body, NotFound answers 404 with a short text, and Stall takes the
    // request but never replies.
    enum class Mode { Serve, NotFound, Stall };
    Mode mode = Mode::Serve;
    QByteArray body;
    int requests = 0;

    // No port is given, so the system picks a free one. The server runs on the test's own event
    // loop and answers only while the test waits in something like QSignalSpy::wait or qWait.
    LinkMapServer() {
        m_server.listen(QHostAddress::LocalHost);
        QObject::connect(&m_server, &QTcpServer::newConnection, this, [this] {
            // One newConnection signal may stand for several waiting connections, so the queue is
            // emptied each time.
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                m_sockets.append(socket);
                QObject::connect(socket, &QTcpSocket::readyRead, this, [this, socket] {
                    // The blank line ends the request's headers. Until it arrives nothing is
                    // counted or answered.
                    if (!socket->readAll().contains("\r\n\r\n"))
                        return;
                    ++requests;
                    // The request is already counted and the socket stays open, so only the
                    // client's own timeout can end the exchange.
                    if (mode == Mode::Stall)
                        return;
                    const QByteArray status = mode == Mode::Serve ? "200 OK" : "404 Not Found";
                    const QByteArray content = mode == Mode::Serve ? body : QByteArray("missing");
                    socket->write(
                        "HTTP/1.1 " + status + "\r\nContent-Type: application/xml\r\nContent-Length: " +
                        QByteArray::number(content.size()) + "\r\nConnection: close\r\n\r\n" + content);
                    // Closes only after the bytes still waiting have been written, so the reply is
                    // not cut short.
                    socket->disconnectFromHost();
                });
            }
        });
    }
    QUrl url() const {
        return QUrl(QStringLiteral("http://127.0.0.1:%1/quorvix/appdata/quorvix_links.xml")
                        .arg(m_server.serverPort()));
    }

private:
    QTcpServer m_server;
    QList<QTcpSocket *> m_sockets;
};

// Has no "support-mac" entry, unlike the program's own map. The refresh tests look up that key to
// tell which of the two maps is in hand.
const QByteArray remoteMap = R"(<?xml version="1.0"?>
<url-map>
  <url key="editor-help" url="https://help.example.org/editor"/>
  <url key="home" url="https://www.example.org/"/>
</url-map>)";

struct UrlRedirectorTest : ::testing::Test {
    // A fixed start time. Tests move it by hand, so a day passes without waiting.
    QDateTime now = QDateTime(QDate(2026, 3, 1), QTime(8, 0), Qt::UTC);
    QList<QUrl> opened;

    void SetUp() override {
        // Records links instead of opening them. The lambda holds this fixture while the opener is
        // shared by the whole process, so TearDown must take it out again.
        LinkOpener::instance().setBackend([this](const QUrl &url) {
            opened << url;
            return true;
        });
    }
    void TearDown() override { LinkOpener::instance().setBackend(nullptr); }
    std::unique_ptr<UrlRedirector> make() {
        auto redirector = std::make_unique<UrlRedirector>();
        // Reads the fixture's time at each call, so changing now in a test also moves the clock of
        // a redirector already made.
        redirector->setClock([this] { return now; });
        // The sync falls due at the start time itself. Tests that want a refresh first move the
        // clock a second past it.
        redirector->setNextSyncTime(now);
        return redirector;
    }
};

TEST_F(UrlRedirectorTest, TheLinkMapIsParsedAndLookedUpAsWritten) {
    auto redirector = make();
    EXPECT_FALSE(redirector->urlForKey("editor-help").isEmpty()) << "the program's own map";
    for (const char *key : {"support-mac", "home", "new-features-mac", "download-viewer", "storage-mac",
                            "nextcloud-mac", "nutstore-mac"})
        EXPECT_FALSE(redirector->urlForKey(key).isEmpty()) << key;

    EXPECT_FALSE(
        redirector->loadUrlMapDocument("<links><url key=\"a\" url=\"https://a.example/\"/></links>"));
    EXPECT_FALSE(redirector->urlForKey("home").isEmpty()) << "a wrong root leaves the map";
    EXPECT_FALSE(redirector->loadUrlMapDocument("not xml at all"));

    // The root's name matches in any case, but an entry's tag must be lower case and a direct
    // child of the root. Entries also need a key and an https address.
    ASSERT_TRUE(redirector->loadUrlMapDocument(R"xml(<URL-Map>
        <url key="Help" url="https://first.example/help" v1url="https://www.fenwrightlabs.com/old/help/"/>
        <url key="help" url="https://second.example/help"/>
        <url key="no-url"/>
        <url url="https://no-key.example/"/>
        <url key="plain" url="http://plain.example/"/>
        <url key="script" url="javascript:alert(1)"/>
        <url key="slash" url="https://slash.example/" v1url="/"/>
        <group><url key="nested" url="https://nested.example/"/></group>
        <URL key="upper" url="https://upper.example/"/>
    </URL-Map>)xml"));
    // Left are "Help", its duplicate "help" and "slash", at indexes 0, 1 and 2. A duplicate key
    // stays in the list, though lookups stop at the first match.
    ASSERT_EQ(redirector->urlMap().size(), 3);
    EXPECT_EQ(redirector->urlForKey("HELP"), "https://first.example/help") << "any case, first match";
    for (const char *key : {"no-url", "plain", "script", "nested", "upper", ""})
        EXPECT_TRUE(redirector->urlForKey(key).isEmpty()) << key;
    EXPECT_EQ(redirector->urlMap().at(0).v1Url(), "https://www.fenwrightlabs.com/old/help")
        << "the slash goes";
    EXPECT_EQ(redirector->urlMap().at(2).v1Url(), "/") << "a lone slash stays";
    // The stored link and the one asked for both lose their final slash, so either spelling finds
    // the entry.
    EXPECT_EQ(redirector->urlForV1Url("https://www.fenwrightlabs.com/old/help/"),
              "https://first.example/help");
    EXPECT_EQ(redirector->urlForV1Url("https://www.fenwrightlabs.com/old/help"),
              "https://first.example/help");
    EXPECT_EQ(UrlRedirector::normalizeV1Url("ab//"), "ab/") << "only one slash goes";

    // An empty but well-formed map empties the lookups.
    ASSERT_TRUE(redirector->loadUrlMapDocument("<url-map/>"));
    EXPECT_TRUE(redirector->urlMap().isEmpty());
}

TEST_F(UrlRedirectorTest, OldLinksOfTheProductSiteAreRedirectedOthersLeftToTheCaller) {
    auto redirector = make();
    redirector->setNextSyncTime(now.addDays(1)); // no refresh
    ASSERT_TRUE(redirector->loadUrlMapDocument(
        R"(<url-map><url key="a" v1url="https://www.fenwrightlabs.com/guide/" url="https://new.example/guide"/></url-map>)"));
    // False means nothing was opened and the caller still has to deal with the link.
    EXPECT_FALSE(redirector->handleOpenUrl("https://elsewhere.example/guide"));
    EXPECT_FALSE(redirector->handleOpenUrl(""));
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_TRUE(redirector->handleOpenUrl("https://www.fenwrightlabs.com/guide"));
    // An address on the product site that the map does not know counts as handled too, and is
    // opened unchanged.
    EXPECT_TRUE(redirector->handleOpenUrl("https://www.fenwrightlabs.com/unknown"));
    EXPECT_EQ(opened, QList<QUrl>({QUrl("https://new.example/guide"),
                                   QUrl("https://www.fenwrightlabs.com/unknown")}));
    redirector->openUrlByKey("A");
    EXPECT_EQ(opened.last(), QUrl("https://new.example/guide"));
    // A key without an entry opens nothing, so the count stays at the two old links and the one
    // opened by key.
    redirector->openUrlByKey("missing");
    EXPECT_EQ(opened.size(), 3);
}

TEST_F(UrlRedirectorTest, TheRefreshMovesTheSyncTimeOnlyAfterSuccess) {
    LinkMapServer server;
    auto redirector = make();
    redirector->setRemoteMapUrl(server.url());
    QSignalSpy finished(redirector.get(), &UrlRedirector::refreshFinished);

    now = now.addSecs(1);
    const QDateTime before = redirector->nextSyncTime();
    server.mode = LinkMapServer::Mode::NotFound;
    // Called for its side effect: the sync is due, so the lookup also starts a refresh. Its answer
    // does not matter here.
    redirector->syncedUrlByKey("home");
    ASSERT_TRUE(finished.wait(5000));
    // Taking the signal out leaves the spy empty, so the next wait is judged by its own result.
    EXPECT_FALSE(finished.takeFirst().at(0).toBool());
    EXPECT_EQ(redirector->nextSyncTime(), before);
    EXPECT_NE(redirector->urlForKey("support-mac"), QString()) << "the map in hand stays";

    // The next request tries again and succeeds.
    server.mode = LinkMapServer::Mode::Serve;
    server.body = remoteMap;
    redirector->syncedUrlByKey("home");
    ASSERT_TRUE(finished.wait(5000));
    EXPECT_TRUE(finished.takeFirst().at(0).toBool());
    // The day counts from the time of the success, not from the old sync time: at 08:00:01 on 1
    // March the next sync becomes 08:00:01 on 2 March.
    EXPECT_EQ(redirector->nextSyncTime(), now.addSecs(86400));
    EXPECT_EQ(redirector->syncedUrlByKey("editor-help"), QUrl("https://help.example.org/editor"));
    EXPECT_TRUE(redirector->urlForKey("support-mac").isEmpty()) << "replaced as a whole";
    // One request got the 404 and one the map. The lookup of "editor-help" added none, as the sync
    // was no longer due.
    EXPECT_EQ(server.requests, 2);

    // Within the day no request goes out; after it one does.
    now = now.addSecs(86000);
    redirector->syncedUrlByKey("home");
    // Gives a request sent by mistake time to reach the server. Without the wait the count could
    // not show it.
    QTest::qWait(100);
    EXPECT_EQ(server.requests, 2);
    // 86000 + 401 = 86401 seconds after the success, one second past the sync time.
    now = now.addSecs(401);
    redirector->syncedUrlByKey("home");
    ASSERT_TRUE(finished.wait(5000));
    EXPECT_EQ(server.requests, 3);
}

TEST_F(UrlRedirectorTest, AStalledServerFreezesNothingAndTimesOut) {
    LinkMapServer server;
    server.mode = LinkMapServer::Mode::Stall;
    auto redirector = make();
    redirector->setRemoteMapUrl(server.url());
    // Longer than the 200 ms allowed for the lookup, so a lookup that waited for the timeout would
    // fail, and far shorter than the 5 s wait below.
    redirector->setTimeoutMs(400);
    QSignalSpy finished(redirector.get(), &UrlRedirector::refreshFinished);
    now = now.addSecs(1);

    QElapsedTimer clock;
    clock.start();
    const QUrl answer = redirector->syncedUrlByKey("editor-help");
    EXPECT_LT(clock.elapsed(), 200) << "the lookup does not wait for the network";
    EXPECT_FALSE(answer.isEmpty()) << "the map in hand answers meanwhile";
    EXPECT_TRUE(redirector->isRefreshing());
    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
    ticker.start(20);
    ASSERT_TRUE(finished.wait(5000));
    // A 20 ms ticker could fire about 20 times in the 400 ms. Asking for 5 leaves room for a slow
    // machine.
    EXPECT_GE(ticks, 5) << "the event loop kept running";
    EXPECT_FALSE(finished.first().at(0).toBool());
    // The request did arrive, so the failure comes from the missing reply and not from a failed
    // connection.
    EXPECT_GE(server.requests, 1);
}

TEST_F(UrlRedirectorTest, AMapLargerThan256KiBIsNotTaken) {
    LinkMapServer server;
    server.body = remoteMap;
    // The comment adds 307200 bytes, over the limit of 262144, and sits inside the root. The
    // document stays well formed, so its size is the only reason to refuse it.
    server.body.insert(server.body.indexOf("</url-map>"), "<!--" + QByteArray(300 * 1024, 'x') + "-->");
    auto redirector = make();
    redirector->setRemoteMapUrl(server.url());
    QSignalSpy finished(redirector.get(), &UrlRedirector::refreshFinished);
    now = now.addSecs(1);
    redirector->syncedUrlByKey("home");
    ASSERT_TRUE(finished.wait(5000));
    EXPECT_FALSE(finished.first().at(0).toBool());
    // The key is missing from the served map, so finding it shows that the program's own map was
    // kept.
    EXPECT_FALSE(redirector->urlForKey("support-mac").isEmpty());
}

} // namespace
