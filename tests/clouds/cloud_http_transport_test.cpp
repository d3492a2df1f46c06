// The clouds' own HTTP/1.1 transport: the response reader fed at every byte
// boundary (good and hostile answers), and connections against a server that
// answers scripted bytes (keep-alive reuse, idle connections closed by the
// server, Connection: close, bytes beyond an answer, refused headers), and
// TLS against the real WebDAV server's test CA.
#include <gtest/gtest.h>

#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <deque>
#include <optional>

#include "cloud/cloud_test_support.h"
#include "clouds/http/cloud_http_client.h"
#include "clouds/http/cloud_http_transport.h"
#include "support/test_support.h"
#include "webdav_test_server.h"

namespace quorvix::test {

namespace {

// Snapshot of one parse run. It holds copies because the parser that produced them is local to
// wireParseInPieces and gone when that returns.
struct WireParsed {
    CloudHttpResponseParser::Result result = CloudHttpResponseParser::Result::NeedMore;
    int status = 0;
    CloudHttpHeaders headers;
    CloudHttpHeaders trailers;
    QByteArray body;
    qsizetype used = 0; // bytes of the input taken when complete
    QString failure;
};

// Feeds `bytes` in pieces ending at `splits` as a connection would: bytes
// not taken stay in front of the next piece.
WireParsed wireParseInPieces(const QByteArray &bytes, const QList<qsizetype> &splits, bool head = false,
                             bool endAfter = false) {
    CloudHttpResponseParser parser;
    WireParsed out;
    // The sink writes straight into `out.body`, so the body gathers across all parse calls, in
    // whatever portions the parser hands over.
    parser.setBodySink([&](const char *data, qsizetype size) {
        out.body.append(data, size);
        return true;
    });
    parser.start(head);
    QByteArray buffer;
    qsizetype offered = 0;
    qsizetype taken = 0;
    // The total size is added as the last end, so no splits means one piece with everything. For
    // 10 bytes and splits {3}, the pieces are bytes 0 to 2 and 3 to 9. Splits must be ascending
    // and lie within the input, because each piece starts where the previous one ended.
    QList<qsizetype> ends = splits;
    ends.append(bytes.size());
    for (const qsizetype end : ends) {
        buffer += bytes.mid(offered, end - offered);
        offered = end;
        qsizetype used = 0;
        out.result = parser.parse(buffer.constData(), buffer.size(), &used);
        // Only the bytes the parser took are dropped. An unfinished line or chunk size that it
        // left must still be at the front when the next piece is appended, or its beginning would
        // be lost.
        buffer.remove(0, used);
        taken += used;
        // Complete and Failed both end the run, so later pieces are never offered. Fed whole, the
        // parser has a following response in its buffer and must leave it there; fed byte by byte,
        // it never sees one.
        if (out.result != CloudHttpResponseParser::Result::NeedMore)
            break;
    }
    // The end of the connection matters only to a response that is still open. It completes a body
    // that runs until the close, and fails one that was promised more bytes or is still in its
    // headers.
    if (endAfter && out.result == CloudHttpResponseParser::Result::NeedMore)
        out.result = parser.finishAtEnd();
    out.status = parser.status();
    out.headers = parser.headers();
    out.trailers = parser.trailers();
    out.used = taken;
    out.failure = parser.failure();
    return out;
}

// Returns the first match, so a repeated header compares as expected only if the parser has
// already merged its lines into one entry. A missing header gives an empty value, which compares
// equal to a header that is present but empty.
QByteArray wireHeader(const CloudHttpHeaders &headers, const char *name) {
    for (const auto &[key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return QByteArray();
}

} // namespace

TEST(CloudHttpWire, ResponsesReadAlikeWhereverTheBytesSplit) {
    // A complete response to place behind the one under test. If the parser read even one byte too
    // far, `used` would no longer equal the input size minus `left`.
    const QByteArray next = "HTTP/1.1 200 OK\r\nContent-Length: 1\r\n\r\nX";
    struct Case {
        const char *name;
        QByteArray bytes;
        bool head;
        bool endAfter;
        int status;
        QByteArray body;
        qsizetype left; // bytes of a next response left untouched
        const char *header;
        QByteArray headerValue;
    };
    // The checks after the loop pick cases 1 and 5 by index, so new cases belong at the end. In
    // the chunked case the sizes are hexadecimal: 5 covers "hello", A covers the ten digits, and 0
    // ends the body before the trailer. The interim case expects an empty "X", since a header of a
    // skipped 102 answer must not show up in the final one.
    const Case cases[] = {
        {"length, next response untouched",
         "HTTP/1.1 201 Created\r\ncontent-length: 5\r\nETag: \"a\"\r\n\r\nhello" + next, false, false, 201,
         "hello", next.size(), "ETAG", "\"a\""},
        {"chunked with extension and trailers",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5;x=1\r\nhello\r\nA\r\n0123456789\r\n0\r\n"
         "Digest: abc\r\n\r\n" +
             next,
         false, false, 200, "hello0123456789", next.size(), "Transfer-Encoding", "chunked"},
        {"interim answers skipped",
         "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 102 Processing\r\nX: y\r\n\r\n"
         "HTTP/1.1 207 Multi-Status\r\nContent-Length: 2\r\n\r\nok",
         false, false, 207, "ok", 0, "X", QByteArray()},
        {"HEAD declares a length but has no body", "HTTP/1.1 200 OK\r\nContent-Length: 99\r\n\r\n" + next,
         true, false, 200, "", next.size(), "Content-Length", "99"},
        {"204 and 304 have no body",
         "HTTP/1.1 204 No Content\r\n\r\n" + next,
         false,
         false,
         204,
         "",
         next.size(),
         nullptr,
         {}},
        {"folded repeats and continuation lines",
         "HTTP/1.1 401 Unauthorized\r\nWWW-Authenticate: Negotiate\r\nVary: a\r\nvary: b\r\n"
         "www-authenticate: Basic realm=\"x\"\r\nX-Long: one\r\n  two\r\nContent-Length: 0\r\n\r\n",
         false, false, 401, "", 0, "Vary", "a, b"},
        {"body until the end", "HTTP/1.0 200 OK\r\nServer: old\r\n\r\nall of it", false, true, 200,
         "all of it", 0, "server", "old"},
        {"bare line feeds",
         "HTTP/1.1 200 OK\nContent-Length: 2\n\nhi",
         false,
         false,
         200,
         "hi",
         0,
         nullptr,
         {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Whole, byte by byte, and split once at every boundary.
        QList<QList<qsizetype>> splittings{{}};
        QList<qsizetype> everyByte;
        // Splits at 0 or at the full size would only add an empty piece, so both are left out. An
        // input of n bytes gives n + 1 runs: 3 bytes are fed with {}, {1}, {2} and {1, 2}. Every
        // run parses the input afresh, so the work grows with the square of its length and the
        // cases should stay short.
        for (qsizetype i = 1; i < c.bytes.size(); ++i) {
            splittings.append(QList<qsizetype>{i});
            everyByte.append(i);
        }
        splittings.append(everyByte);
        for (const QList<qsizetype> &splits : std::as_const(splittings)) {
            const WireParsed parsed = wireParseInPieces(c.bytes, splits, c.head, c.endAfter);
            ASSERT_EQ(parsed.result, CloudHttpResponseParser::Result::Complete)
                << splits.size() << " splits: " << parsed.failure.toStdString();
            EXPECT_EQ(parsed.status, c.status);
            EXPECT_EQ(parsed.body, c.body);
            // Counts every byte taken over all pieces, interim answers and trailers included, and
            // so pins the exact place where the response ends.
            EXPECT_EQ(parsed.used, c.bytes.size() - c.left);
            if (c.header)
                EXPECT_EQ(wireHeader(parsed.headers, c.header), c.headerValue);
        }
    }
    // The details of two cases: trailers kept apart; two challenges on lines of their own.
    const WireParsed chunked = wireParseInPieces(cases[1].bytes, {});
    // The trailer must be found here and, in the next check, not among the headers, so a field
    // sent after the body cannot pass for one sent before it.
    EXPECT_EQ(wireHeader(chunked.trailers, "digest"), QByteArray("abc"));
    EXPECT_TRUE(wireHeader(chunked.headers, "Digest").isEmpty());
    const WireParsed folded = wireParseInPieces(cases[5].bytes, {});
    // Repeats of this header are joined with a line feed, where Vary above is joined with a comma.
    // A challenge may contain commas of its own, so a comma would blur where one ends and the next
    // begins.
    EXPECT_EQ(wireHeader(folded.headers, "WWW-Authenticate"), QByteArray("Negotiate\nBasic realm=\"x\""));
    // The line break and the two spaces that begin the continuation line shrink to a single space.
    EXPECT_EQ(wireHeader(folded.headers, "X-Long"), QByteArray("one two"));
}

TEST(CloudHttpWire, HostileAnswersAreRefused) {
    // The loop runs up to and including the limit, which gives MaxHeaderCount + 1 headers, one
    // more than allowed.
    QByteArray manyHeaders = "HTTP/1.1 200 OK\r\n";
    for (int i = 0; i <= CloudHttpResponseParser::MaxHeaderCount; ++i)
        manyHeaders += "X-" + QByteArray::number(i) + ": v\r\n";
    // The value alone fills the limit, so the status line and header name push the block over it.
    // There is no line end yet: the parser has to fail on size instead of asking for more bytes
    // for ever.
    const QByteArray huge =
        "HTTP/1.1 200 OK\r\nX-Big: " + QByteArray(CloudHttpResponseParser::MaxHeaderBytes, 'a');
    // Only the last two cases set `endAfter`, because they are merely incomplete until the
    // connection ends. The chunk size 10000000000000000 is hexadecimal for 2 to the power of 64,
    // one more than 64 bits can hold. Where the lengths disagree, six body bytes follow, enough
    // for either length, so the refusal cannot come from missing data.
    const struct {
        const char *name;
        QByteArray bytes;
        bool endAfter;
    } cases[] = {
        {"not HTTP", "ICY 200 OK\r\n\r\n", false},
        {"four-digit status", "HTTP/1.1 2000 OK\r\n\r\n", false},
        {"two-digit status", "HTTP/1.1 20 OK\r\n\r\n", false},
        {"status out of range", "HTTP/1.1 999 What\r\n\r\n", false},
        {"HTTP/2 status line", "HTTP/2 200\r\n\r\n", false},
        {"header without a name", "HTTP/1.1 200 OK\r\n: v\r\n\r\n", false},
        {"space in a header name", "HTTP/1.1 200 OK\r\nBad Name: v\r\n\r\n", false},
        {"negative length", "HTTP/1.1 200 OK\r\nContent-Length: -1\r\n\r\n", false},
        {"length overflowing", "HTTP/1.1 200 OK\r\nContent-Length: 99999999999999999999\r\n\r\n", false},
        {"lengths disagreeing", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\nContent-Length: 6\r\n\r\nhello!",
         false},
        {"chunk size not hex", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n", false},
        {"chunk size empty", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n\r\n", false},
        {"chunk size overflowing",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n10000000000000000\r\n", false},
        {"chunk without its line end", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n2\r\nhiX\r\n",
         false},
        {"switching protocols", "HTTP/1.1 101 Switching Protocols\r\n\r\n", false},
        {"too many headers", manyHeaders + "\r\n", false},
        {"header block too large, line unfinished", huge, false},
        {"header block too large", huge + "\r\n\r\n", false},
        {"closed inside the body", "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nhalf", true},
        {"closed inside the headers", "HTTP/1.1 200 OK\r\nContent-Len", true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The second run cuts the input in the middle, so a refusal must also come when the fault
        // is reached only in a later parse call.
        for (const QList<qsizetype> &splits : {QList<qsizetype>{}, QList<qsizetype>{c.bytes.size() / 2}}) {
            const WireParsed parsed = wireParseInPieces(c.bytes, splits, false, c.endAfter);
            EXPECT_EQ(parsed.result, CloudHttpResponseParser::Result::Failed);
            EXPECT_FALSE(parsed.failure.isEmpty());
        }
    }
}

TEST(CloudHttpWire, RequestHeadCarriesTheCallersBytes) {
    CloudHttpWireRequest request;
    request.method = "PUT";
    // Encoded by the caller as the WebDAV manager does; sent exactly so.
    request.url =
        QUrl(QStringLiteral("http://127.0.0.1:8080/remote.php/webdav/Map%20%C3%A9%2B.qvrx?x=1#frag"));
    // Two of these must not reach the wire. Expect is left out, and X-Evil is dropped whole,
    // because the line break in its value would end that header and begin another. Content-Length
    // matches the seven bytes of "payload" and must appear once, not be added again for the body.
    request.headers = {{"If-None-Match", "*"},
                       {"Expect", "100-continue"},
                       {"Content-Length", "7"},
                       {"X-Evil", "a\r\nInjected: yes"}};
    request.body = "payload";
    // The fragment stays behind while path and query keep their percent encoding; decoding %2B to
    // a plus sign could name another file. Port 8080 is not the default for http, so Host carries
    // it.
    EXPECT_EQ(
        CloudHttpTransport::requestHead(request),
        QByteArray("PUT /remote.php/webdav/Map%20%C3%A9%2B.qvrx?x=1 HTTP/1.1\r\nHost: 127.0.0.1:8080\r\n"
                   "If-None-Match: *\r\nContent-Length: 7\r\n\r\n"));
    request.method = "MKCOL";
    request.url = QUrl(QStringLiteral("https://dav.example:443"));
    request.headers.clear();
    request.body.clear();
    // An empty path is sent as "/", and 443 is left out of Host because it is the default for
    // https. With no headers and no body, no Content-Length is written.
    EXPECT_EQ(CloudHttpTransport::requestHead(request),
              QByteArray("MKCOL / HTTP/1.1\r\nHost: dav.example\r\n\r\n"));
}

// ---- connections against scripted answers ----

namespace {

// What the scripted server does with the next request.
struct WireAnswer {
    QByteArray bytes;        // sent as they stand
    bool closeAfter = false; // then the connection is closed
};

// An HTTP server in the test that reads whole requests (head and
// Content-Length body) and answers each with the next scripted bytes; without
// a script it answers 200 with the request's path, keeping the connection.
class WireScriptedServer : public QObject {
public:
    WireScriptedServer() {
        // No port is given, so the system picks a free one and url() asks the server for it. Tests
        // running side by side do not collide.
        m_server.listen(QHostAddress::LocalHost);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            // Takes every pending connection, as more than one may be waiting by the time the slot
            // runs.
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                ++accepted;
                sockets.append(socket);
                connect(socket, &QTcpSocket::readyRead, this, [this, socket] { read(socket); });
            }
        });
    }
    QUrl url(const QString &path) const {
        return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(m_server.serverPort()).arg(path));
    }

    // Used up from the front, one for each answered request. A request dropped through `dropNext`
    // takes none.
    std::deque<WireAnswer> answers;
    // Dropped requests are recorded too, which lets a test count how often the client really sent
    // something.
    QList<QByteArray> requests; // whole, as received
    // In order of acceptance. The pointers turn null when a socket is deleted, so check them
    // before use.
    QList<QPointer<QTcpSocket>> sockets;
    // Connections accepted so far. It never goes down, so a rise between two requests means that
    // the client opened a new connection.
    int accepted = 0;
    // Requests read but left unanswered, the connection closed at once.
    int dropNext = 0;

private:
    // TCP keeps no message boundaries: one call may bring part of a request or several at once.
    // Bytes collect per socket, and the loop answers every complete request before it returns to
    // wait for more.
    void read(QTcpSocket *socket) {
        QByteArray &in = m_buffers[socket];
        in += socket->readAll();
        for (;;) {
            const qsizetype end = in.indexOf("\r\n\r\n");
            if (end < 0)
                return;
            // Stays 0 for a request without Content-Length, which then ends at its blank line.
            qsizetype length = 0;
            for (const QByteArray &line : in.left(end).split('\n')) {
                // The prefix is 15 characters long, hence mid(15). Trimming also removes the
                // carriage return that splitting at line feeds leaves behind.
                if (line.toLower().startsWith("content-length:"))
                    length = line.mid(15).trimmed().toLongLong();
            }
            // The 4 is the blank line's "\r\n\r\n". With `end` at 60 and a body of 7, the request
            // is whole at 71 bytes; until then everything stays buffered.
            if (in.size() < end + 4 + length)
                return;
            const QByteArray request = in.left(end + 4 + length);
            in.remove(0, request.size());
            requests.append(request);
            if (dropNext > 0) {
                --dropNext;
                // Abort closes at once without an answer, so the client loses the connection
                // before any byte of a response.
                socket->abort();
                return;
            }
            WireAnswer answer;
            if (!answers.empty()) {
                answer = answers.front();
                answers.pop_front();
            } else {
                // The second word of the request line is the target: "GET /a HTTP/1.1" gives "/a".
                // Echoing it lets a test see that an answer belongs to its own request.
                const QByteArray path = request.split(' ').value(1);
                answer.bytes = "HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(path.size()) +
                               "\r\n\r\n" + path;
            }
            socket->write(answer.bytes);
            if (answer.closeAfter) {
                // Unlike abort, this sends what is still waiting to be written before it closes,
                // so the scripted bytes are not lost.
                socket->disconnectFromHost();
                return;
            }
        }
    }

    QTcpServer m_server;
    QHash<QTcpSocket *, QByteArray> m_buffers;
};

class CloudHttpWireConnections : public ::testing::Test {
protected:
    CloudHttpWireConnections() : client(&clock) { client.setUsesOwnTransport(true); }

    // Makes the asynchronous send look synchronous. Client and scripted server share this thread,
    // so the wait must keep processing events; a blocking wait would stop the server from
    // answering. After ten seconds it records a failure and returns a default response.
    CloudHttpResponse run(CloudHttpRequest request) {
        std::optional<CloudHttpResponse> result;
        client.send(request, [&](const CloudHttpResponse &response) { result = response; });
        EXPECT_TRUE(QTest::qWaitFor([&] { return result.has_value(); }, 10000));
        return result.value_or(CloudHttpResponse());
    }
    CloudHttpRequest request(const QByteArray &method, const QString &path, const QByteArray &body = {}) {
        CloudHttpRequest r;
        r.method = method;
        r.url = server.url(path);
        r.body = body;
        // Without retries by the client, a second copy of a request at the server can only come
        // from the transport's own resend.
        r.maxRetries = 0;
        return r;
    }

    // Declared before the client, which is given its address, so the clock is built first and
    // destroyed last.
    ManualClock clock;
    WireScriptedServer server;
    CloudHttpClient client;
};

} // namespace

TEST_F(CloudHttpWireConnections, OneConnectionCarriesManyRequests) {
    for (int i = 0; i < 20; ++i) {
        // Bodies grow from 0 to 19000 bytes, so the reuse covers requests without a body as well
        // as larger ones.
        const CloudHttpResponse response = run(
            request(i % 2 ? "PROPFIND" : "PUT", QStringLiteral("/r%1").arg(i), QByteArray(i * 1000, 'b')));
        ASSERT_TRUE(response.ok()) << response.errorText.toStdString();
        EXPECT_EQ(response.body, "/r" + QByteArray::number(i));
    }
    EXPECT_EQ(server.accepted, 1);
    EXPECT_EQ(client.transport()->connectionCount(), 1);
    // Chunked answers with trailers leave the connection as usable as any.
    server.answers.push_back(
        {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabc\r\n0\r\nT: x\r\n\r\n"});
    EXPECT_EQ(run(request("GET", QStringLiteral("/c"))).body, QByteArray("abc"));
    // The echoed path shows that the chunked answer was read to the end of its trailers; leftover
    // bytes would have spoilt this answer or cost the connection.
    EXPECT_EQ(run(request("GET", QStringLiteral("/d"))).body, QByteArray("/d"));
    EXPECT_EQ(server.accepted, 1);

    // Three at once take three connections, and later three reuse them.
    for (int round = 0; round < 2; ++round) {
        int done = 0;
        // The three sends overlap because no answer can arrive before the event loop runs. In the
        // first round one takes the kept connection and two open new ones, raising `accepted` from
        // 1 to 3; in the second round it must stay at 3.
        for (int i = 0; i < 3; ++i)
            client.send(request("GET", QStringLiteral("/p%1").arg(i)),
                        [&](const CloudHttpResponse &r) { done += r.ok() ? 1 : 0; });
        ASSERT_EVENTUALLY(done == 3);
        EXPECT_EQ(server.accepted, 3);
        EXPECT_LE(client.transport()->connectionCount(), 3);
    }
}

TEST_F(CloudHttpWireConnections, ClosedConnectionsAreNotReused) {
    struct Case {
        const char *name;
        WireAnswer answer;
    };
    // Each first answer is valid and must succeed; only the connection is spent afterwards. In the
    // third case, a reused connection would offer the surplus bytes as the answer to the next
    // request.
    const Case cases[] = {
        // The server says so, but leaves the connection open.
        {"Connection: close", {"HTTP/1.1 200 OK\r\nConnection: close\r\nContent-Length: 2\r\n\r\nok"}},
        {"HTTP/1.0 without keep-alive", {"HTTP/1.0 200 OK\r\nContent-Length: 2\r\n\r\nok"}},
        // Bytes nobody asked for follow the answer.
        {"more than the answer", {"HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nokHTTP/1.1 200 OK\r\n\r\n"}},
        // The server closes the connection after answering.
        {"closed by the server", {"HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok", true}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        server.answers.push_back(c.answer);
        const CloudHttpResponse first = run(request("GET", QStringLiteral("/a")));
        EXPECT_TRUE(first.ok());
        EXPECT_EQ(first.body, QByteArray("ok"));
        const int before = server.accepted;
        // Gives the client time to notice a close by the server. Otherwise the next request could
        // still go out on the dying connection, which is a different situation with its own test
        // below.
        QTest::qWait(20);
        const CloudHttpResponse second = run(request("GET", QStringLiteral("/b")));
        EXPECT_EQ(second.body, QByteArray("/b"));
        EXPECT_EQ(server.accepted, before + 1);
    }
}

TEST_F(CloudHttpWireConnections, RequestDroppedByAReusedConnectionIsSentOnceMoreOnlyWhenHarmless) {
    ASSERT_TRUE(run(request("GET", QStringLiteral("/warm"))).ok());
    // The server lets go of the kept connection just as the request arrives.
    server.dropNext = 1;
    const CloudHttpResponse get = run(request("GET", QStringLiteral("/again")));
    EXPECT_TRUE(get.ok());
    EXPECT_EQ(get.body, QByteArray("/again"));
    // The warm-up, the dropped GET and its resend. A kept connection may have been closed while
    // idle, so a GET lost on one gets another try on a new connection.
    EXPECT_EQ(server.requests.size(), 3);

    // A request that is not idempotent went out: it is not sent twice.
    server.dropNext = 1;
    const CloudHttpResponse post = run(request("POST", QStringLiteral("/once"), "x"));
    // The server may have acted on the POST before the connection went, so the caller gets the
    // error and decides. Status 0 means that no answer was received.
    EXPECT_EQ(post.error, CloudHttpErrorKind::Network);
    EXPECT_EQ(post.status, 0);
    EXPECT_EQ(server.requests.size(), 4);

    // Dropped on a new connection: no second try either.
    server.dropNext = 1;
    // The failed POST left no connection to reuse, so this GET opens its own. The excuse of a
    // stale idle connection does not apply there, and the loss is reported at once.
    EXPECT_EQ(run(request("GET", QStringLiteral("/fresh"))).error, CloudHttpErrorKind::Network);
    EXPECT_EQ(server.requests.size(), 5);
    ASSERT_TRUE(run(request("GET", QStringLiteral("/after"))).ok());
}

TEST_F(CloudHttpWireConnections, BrokenAnswersFailTheRequestAndTheConnection) {
    const struct {
        const char *name;
        QByteArray bytes;
    } cases[] = {
        {"oversized headers", "HTTP/1.1 200 OK\r\nX-Big: " +
                                  QByteArray(CloudHttpResponseParser::MaxHeaderBytes + 10, 'a') + "\r\n\r\n"},
        {"malformed status line", "HTTP/1.1 OK\r\n\r\n"},
        {"malformed chunk size", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nnope\r\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The server keeps this connection open, so the error must come from reading the bytes and
        // not from a close.
        server.answers.push_back({c.bytes});
        const CloudHttpResponse response = run(request("GET", QStringLiteral("/x")));
        EXPECT_EQ(response.error, CloudHttpErrorKind::Network);
        // Two of these answers begin with a valid 200 line, yet that status must not be reported
        // once the answer proves broken.
        EXPECT_EQ(response.status, 0);
        EXPECT_FALSE(response.errorText.isEmpty());
        const int before = server.accepted;
        EXPECT_TRUE(run(request("GET", QStringLiteral("/y"))).ok());
        // The position in the byte stream is lost after a broken answer, so the next request has
        // to open a new connection.
        EXPECT_EQ(server.accepted, before + 1);
    }
    // Cut short inside the body: no answer, whatever the status said.
    server.answers.push_back({"HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nhalf", true});
    const CloudHttpResponse cut = run(request("GET", QStringLiteral("/cut")));
    // The script is empty by now, so a resend would get the default 200. The error therefore also
    // shows that a GET is not sent again once part of its answer has arrived.
    EXPECT_EQ(cut.error, CloudHttpErrorKind::Network);
    EXPECT_EQ(cut.status, 0);
}

TEST_F(CloudHttpWireConnections, CancelClosesTheConnection) {
    // Promises 100 bytes and sends 4, with the connection left open, so the request is still
    // running when it is cancelled.
    server.answers.push_back({"HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\npart"});
    bool reported = false;
    const CloudHttpCall call = client.send(request("GET", QStringLiteral("/slow")),
                                           [&](const CloudHttpResponse &) { reported = true; });
    ASSERT_EVENTUALLY(server.requests.size() == 1);
    call.cancel();
    // Checked without running the event loop in between: the connection must be gone from the
    // transport by the time cancel returns.
    EXPECT_EQ(client.transport()->connectionCount(), 0);
    // The server sees the connection end.
    ASSERT_EVENTUALLY(server.sockets.first().isNull() ||
                      server.sockets.first()->state() == QAbstractSocket::UnconnectedState);
    // Checked only after the server has seen the close, so a late callback has had time to show
    // itself.
    EXPECT_FALSE(reported);
    EXPECT_TRUE(run(request("GET", QStringLiteral("/next"))).ok());
    EXPECT_EQ(server.accepted, 2);
}

// ---- TLS against the real server's CA ----

TEST(CloudHttpWireTls, TrustsTheGivenCaAndRefusesOthersAsQtDoes) {
    WebDavTestServer server;
    QString error;
    ASSERT_TRUE(server.start(WebDavTestServer::Kind::Apache, &error)) << error.toStdString();
    CloudHttpRequest request;
    request.method = "PROPFIND";
    request.url = server.tlsAddress().resolved(QUrl(QStringLiteral("/remote.php/webdav/")));
    request.setHeader("Depth", "0");
    // Builds a new client for every call, so no connection or TLS session from the trusted run can
    // carry over into the refused ones.
    const auto send = [&](bool own, const QList<QSslCertificate> &cas) {
        CloudHttpClient client;
        client.setUsesOwnTransport(own);
        client.setCaCertificates(cas);
        client.setBasicCredential(server.user(), server.password());
        std::optional<CloudHttpResponse> result;
        client.send(request, [&](const CloudHttpResponse &response) { result = response; });
        EXPECT_TRUE(QTest::qWaitFor([&] { return result.has_value(); }, 20000));
        return result.value_or(CloudHttpResponse());
    };
    const CloudHttpResponse trusted = send(true, server.caCertificates());
    // Status 207 needs the whole chain to work: the handshake with the test CA, the credential,
    // and the PROPFIND itself.
    EXPECT_EQ(trusted.status, 207) << trusted.errorText.toStdString();
    const CloudHttpResponse refused = send(true, {});
    const CloudHttpResponse refusedByQt = send(false, {});
    EXPECT_EQ(refused.error, CloudHttpErrorKind::Tls);
    EXPECT_EQ(refused.status, 0);
    EXPECT_FALSE(refused.errorText.isEmpty());
    // Both runs get the same empty CA list and differ only in the transport. Comparing the texts
    // keeps the user's message the same whichever transport is in use.
    EXPECT_EQ(refused.errorText, refusedByQt.errorText);
}

} // namespace quorvix::test
