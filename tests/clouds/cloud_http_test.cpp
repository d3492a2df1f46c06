// The clouds' HTTP layer against the in-process fake server: the error
// classification with Retry-After, throttling waits on the clock, streamed
// uploads and downloads, the inactivity time-out, cancellation and the log.
#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include "cloud/cloud_test_support.h"
#include "clouds/auth/cloud_oauth_session.h"
#include "clouds/http/cloud_http_client.h"
#include "fake_http_server.h"

namespace quorvix::test {

// Every promise holds on Qt's network access and on the client's own transport.
class CloudHttp : public ::testing::TestWithParam<bool> {
protected:
    CloudHttp() : client(&clock) {
        client.setUsesOwnTransport(GetParam());
        server.setHandler([](const FakeHttpRequest &request) {
            return FakeHttpResponse::json(200, {{QStringLiteral("path"), request.path}});
        });
    }
    QUrl url(const QString &path) const { return server.baseUrl().resolved(QUrl(path)); }
    CloudHttpResponse run(const CloudHttpRequest &request, CloudHttpClient::Progress progress = {}) {
        std::optional<CloudHttpResponse> result;
        client.send(
            request, [&](const CloudHttpResponse &response) { result = response; }, std::move(progress));
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                clock.advance(1); // waits before another try pass
                return result.has_value();
            },
            10000));
        return result.value_or(CloudHttpResponse());
    }

    ManualClock clock;
    FakeHttpServer server;
    CloudHttpClient client;
};

TEST_P(CloudHttp, JsonRequestRoundTrip) {
    CloudHttpRequest request = CloudHttpRequest::json(url(QStringLiteral("/2/files/get_metadata")),
                                                      {{QStringLiteral("path"), QStringLiteral("/a")}});
    bool reportedInside = false;
    bool sending = true;
    client.send(request, [&](const CloudHttpResponse &) { reportedInside = sending; });
    sending = false;
    const CloudHttpResponse response = run(request);
    EXPECT_FALSE(reportedInside); // never from inside send()
    EXPECT_TRUE(response.ok());
    EXPECT_EQ(response.status, 200);
    EXPECT_EQ(response.json().value(QStringLiteral("path")).toString(),
              QStringLiteral("/2/files/get_metadata"));
    const FakeHttpRequest &seen = server.requests().last();
    EXPECT_EQ(seen.method, QByteArray("POST"));
    EXPECT_EQ(seen.header("Content-Type"), QByteArray("application/json"));
    EXPECT_EQ(seen.json().value(QStringLiteral("path")).toString(), QStringLiteral("/a"));
}

// The body is read as JSON once, yet a body changed or replaced since is read anew.
TEST(CloudHttpResponseJson, FollowsItsBody) {
    CloudHttpResponse response;
    response.body = QByteArrayLiteral("{\"a\":1}");
    EXPECT_EQ(response.json().value(QStringLiteral("a")).toInt(), 1);
    const CloudHttpResponse copy = response;
    response.body[5] = '2';
    EXPECT_EQ(response.json().value(QStringLiteral("a")).toInt(), 2);
    EXPECT_EQ(copy.json().value(QStringLiteral("a")).toInt(), 1);
    response.body = QByteArrayLiteral("not json");
    EXPECT_TRUE(response.json().isEmpty());
    response.body = QByteArrayLiteral("{\"b\":3}");
    EXPECT_EQ(response.json().value(QStringLiteral("b")).toInt(), 3);
    response.body.clear();
    EXPECT_TRUE(response.json().isEmpty());
}

TEST_P(CloudHttp, EveryFailureIsClassifiedOneWay) {
    struct Case {
        const char *name;
        FakeHttpResponse answer;
        CloudHttpErrorKind kind;
        double retryAfter;
    };
    FakeHttpResponse throttled = FakeHttpResponse::text(429, "");
    throttled.setHeader("Retry-After", "7");
    FakeHttpResponse unavailable = FakeHttpResponse::text(503, "<html>busy</html>");
    unavailable.setHeader("Retry-After", "Wed, 21 Oct 2015 07:28:00 GMT"); // a date in the past: now
    FakeHttpResponse dropped;
    dropped.drop = true;
    FakeHttpResponse redirect = FakeHttpResponse::text(302, "");
    redirect.setHeader("Location", "http://elsewhere.invalid/");
    const Case cases[] = {
        {"401", FakeHttpResponse::json(401, {}), CloudHttpErrorKind::Unauthorized, -1},
        {"403", FakeHttpResponse::json(403, {}), CloudHttpErrorKind::Forbidden, -1},
        {"404", FakeHttpResponse::text(404, "no"), CloudHttpErrorKind::NotFound, -1},
        {"409", FakeHttpResponse::json(409, {}), CloudHttpErrorKind::Conflict, -1},
        {"412", FakeHttpResponse::json(412, {}), CloudHttpErrorKind::PreconditionFailed, -1},
        {"429", throttled, CloudHttpErrorKind::TooManyRequests, 7},
        {"500", FakeHttpResponse::text(500, "oops"), CloudHttpErrorKind::ServerError, -1},
        {"503", unavailable, CloudHttpErrorKind::ServerError, 0},
        {"418", FakeHttpResponse::text(418, ""), CloudHttpErrorKind::OtherStatus, -1},
        {"302", redirect, CloudHttpErrorKind::OtherStatus, -1},
        {"dropped", dropped, CloudHttpErrorKind::Network, -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A GET that a reused connection drops unanswered is sent once more (by either transport).
        server.enqueue(QStringLiteral("/x"), c.answer, c.answer.drop ? 2 : 1);
        CloudHttpRequest request;
        request.url = url(QStringLiteral("/x"));
        request.maxRetries = 0;
        const CloudHttpResponse response = run(request);
        EXPECT_EQ(response.error, c.kind);
        EXPECT_EQ(response.retryAfterSeconds, c.retryAfter);
        EXPECT_FALSE(response.errorText.isEmpty());
        EXPECT_EQ(response.attempts, 1);
    }
    // Nothing listens: a network failure whose text names no address.
    CloudHttpRequest nowhere;
    nowhere.url = QUrl(QStringLiteral("http://127.0.0.1:1/secret?token=abc"));
    const CloudHttpResponse refused = run(nowhere);
    EXPECT_EQ(refused.error, CloudHttpErrorKind::Network);
    EXPECT_FALSE(refused.errorText.contains(QLatin1String("token=abc")));
}

TEST_P(CloudHttp, ThrottledRequestWaitsOnTheClockThenSucceeds) {
    FakeHttpResponse throttled = FakeHttpResponse::text(429, "slow down");
    throttled.setHeader("Retry-After", "2");
    server.enqueue(QStringLiteral("/x"), throttled);
    std::optional<CloudHttpResponse> result;
    CloudHttpRequest request;
    request.url = url(QStringLiteral("/x"));
    client.send(request, [&](const CloudHttpResponse &response) { result = response; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.requests().size() == 1; }, 30000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return clock.wasAskedToWait(2.0); }, 30000));
    clock.advance(1.99);
    QTest::qWait(80);
    EXPECT_EQ(server.requests().size(), 1);
    EXPECT_FALSE(result);
    clock.advance(0.01);
    ASSERT_TRUE(QTest::qWaitFor([&] { return result.has_value(); }, 30000));
    EXPECT_TRUE(result->ok());
    EXPECT_EQ(result->attempts, 2);
}

// A Retry-After date is a moment on the server's clock: read against the
// Date of the same answer, a server whose clock is a day off still asks for
// its few seconds, neither for a day nor for none.
TEST_P(CloudHttp, ADatedRetryAfterIsReadOnTheServersOwnClock) {
    for (const qint64 offsetDays : {-1, 0, 1}) {
        SCOPED_TRACE(offsetDays);
        server.clearRequests();
        // A wait of its own for each case: the clock remembers every wait asked for.
        const int wait = 6 + int(offsetDays);
        const QDateTime serverNow = clock.now().addDays(offsetDays).addSecs(offsetDays * 1000);
        const auto httpDate = [](const QDateTime &at) {
            return QLocale::c()
                .toString(at.toUTC(), QStringLiteral("ddd, dd MMM yyyy HH:mm:ss 'GMT'"))
                .toLatin1();
        };
        FakeHttpResponse throttled = FakeHttpResponse::text(503, "busy");
        throttled.setHeader("Date", httpDate(serverNow));
        throttled.setHeader("Retry-After", httpDate(serverNow.addSecs(wait)));
        server.enqueue(QStringLiteral("/x"), throttled);
        std::optional<CloudHttpResponse> result;
        CloudHttpRequest request;
        request.url = url(QStringLiteral("/x"));
        client.send(request, [&](const CloudHttpResponse &response) { result = response; });
        ASSERT_TRUE(QTest::qWaitFor([&] { return clock.wasAskedToWait(wait) || result.has_value(); }, 30000));
        EXPECT_FALSE(result) << "gave up at once";
        clock.advance(wait - 0.1);
        QTest::qWait(50);
        EXPECT_EQ(server.requests().size(), 1) << "asked again before the server's wait was over";
        clock.advance(0.1);
        ASSERT_TRUE(QTest::qWaitFor([&] { return result.has_value(); }, 30000));
        EXPECT_TRUE(result->ok());
        EXPECT_EQ(result->attempts, 2);
    }
}

TEST_P(CloudHttp, ServerErrorsAreTriedAgainOnlyWhenHarmless) {
    // Out of space (507) is no failure a second try can mend.
    struct Case {
        int status;
        bool idempotent;
        int requests;
    };
    for (const Case c : {Case{500, true, 2}, Case{500, false, 1}, Case{507, true, 1}}) {
        SCOPED_TRACE(testing::Message() << c.status << (c.idempotent ? " idempotent" : " not idempotent"));
        server.clearRequests();
        server.enqueue(QStringLiteral("/x"), FakeHttpResponse::text(c.status, "oops"));
        CloudHttpRequest request;
        request.url = url(QStringLiteral("/x"));
        request.idempotent = c.idempotent;
        const CloudHttpResponse response = run(request);
        EXPECT_EQ(response.ok(), c.requests == 2);
        EXPECT_EQ(server.requests().size(), c.requests);
        EXPECT_EQ(response.isStorageFull(), !response.ok() && c.status == 507);
    }
    // A Retry-After beyond the longest wait is not waited for: the request
    // fails at once and a later pass tries again.
    for (const QByteArray &seconds : {QByteArray("86400"), QByteArray("31536000")}) {
        SCOPED_TRACE(seconds.toStdString());
        server.clearRequests();
        FakeHttpResponse throttled = FakeHttpResponse::text(429, "");
        throttled.setHeader("Retry-After", seconds);
        server.enqueue(QStringLiteral("/x"), throttled);
        CloudHttpRequest request;
        request.url = url(QStringLiteral("/x"));
        const CloudHttpResponse response = run(request);
        EXPECT_EQ(response.error, CloudHttpErrorKind::TooManyRequests);
        EXPECT_EQ(response.attempts, 1);
        EXPECT_EQ(server.requests().size(), 1);
        EXPECT_EQ(response.retryAfterSeconds, seconds.toDouble());
    }
}

// A throttled answer's Retry-After tells until when the server wants quiet:
// the latest asked for, never more than the limits' longest hold from now.
TEST_P(CloudHttp, AThrottledAnswerTellsUntilWhenTheServerWantsQuiet) {
    EXPECT_FALSE(client.quietUntil().isValid());
    const struct {
        int status;
        QByteArray retryAfter;
        double quietFromNow; // -1: unchanged
    } cases[] = {
        {429, "7", 7},
        {503, "86400", client.limits().maxQuietSeconds},
        {429, "5", -1},    // a shorter wait does not end the longer one
        {500, "9000", -1}, // no throttling: nothing to keep quiet for
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.retryAfter.toStdString());
        const QDateTime before = client.quietUntil();
        const QDateTime now = clock.now();
        FakeHttpResponse answer = FakeHttpResponse::text(c.status, "");
        answer.setHeader("Retry-After", c.retryAfter);
        server.enqueue(QStringLiteral("/x"), answer);
        CloudHttpRequest request;
        request.url = url(QStringLiteral("/x"));
        request.maxRetries = 0;
        run(request);
        // The clock runs while the test waits for the answer.
        const QDateTime answered = clock.now();
        if (c.quietFromNow < 0) {
            EXPECT_EQ(client.quietUntil(), before);
        } else {
            const qint64 quiet = qint64(c.quietFromNow * 1000);
            EXPECT_GE(client.quietUntil(), now.addMSecs(quiet));
            EXPECT_LE(client.quietUntil(), answered.addMSecs(quiet));
        }
    }
}

TEST_P(CloudHttp, UploadFromFileAndDownloadIntoFile) {
    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("up.bin"));
    CloudHttpRequest upload;
    upload.method = "POST";
    upload.url = url(QStringLiteral("/up"));
    upload.uploadFile = source;
    // A small file goes from memory, a large one streams from disk; both with bytes around them.
    for (const qint64 size : {qint64(300000), CloudHttpClient::InMemoryUploadBytes + 300000}) {
        for (const QByteArray &around : {QByteArray(), QByteArrayLiteral("--part--")}) {
            SCOPED_TRACE(QStringLiteral("%1 bytes, prefix \"%2\"")
                             .arg(size)
                             .arg(QString::fromLatin1(around))
                             .toStdString());
            const QByteArray payload(size, 'u');
            QFile out(source);
            ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
            out.write(payload);
            out.close();
            upload.uploadPrefix = around;
            upload.uploadSuffix = around;
            qint64 sent = 0;
            EXPECT_TRUE(run(upload, [&](qint64 done, qint64) { sent = done; }).ok());
            EXPECT_EQ(server.requests().last().body, around + payload + around);
            EXPECT_EQ(sent, around.size() * 2 + payload.size());
        }
    }
    upload.uploadPrefix.clear();
    upload.uploadSuffix.clear();

    FakeHttpResponse file = FakeHttpResponse::text(200, QByteArray(200000, 'd'));
    server.enqueue(QStringLiteral("/down"), file);
    CloudHttpRequest download;
    download.url = url(QStringLiteral("/down"));
    download.downloadFile = dir.filePath(QStringLiteral("down.bin"));
    const CloudHttpResponse response = run(download);
    EXPECT_TRUE(response.ok());
    EXPECT_TRUE(response.body.isEmpty());
    QFile in(download.downloadFile);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    EXPECT_EQ(in.readAll(), QByteArray(200000, 'd'));

    // An error answer goes to the body, not into the file; a missing source fails locally.
    server.enqueue(QStringLiteral("/down"),
                   FakeHttpResponse::json(409, {{QStringLiteral("error_summary"), QStringLiteral("x")}}));
    const CloudHttpResponse conflict = run(download);
    EXPECT_EQ(conflict.error, CloudHttpErrorKind::Conflict);
    EXPECT_EQ(conflict.json().value(QStringLiteral("error_summary")).toString(), QStringLiteral("x"));
    upload.uploadFile = dir.filePath(QStringLiteral("missing.bin"));
    EXPECT_EQ(run(upload).error, CloudHttpErrorKind::LocalFile);
}

TEST_P(CloudHttp, InactivityTimeOutIsResetByProgress) {
    CloudHttpLimits limits;
    limits.minimumBytesPerSecond = 0; // the time-out alone (the rate is TrickleAndSilenceEndTheRequest's)
    client.setLimits(limits);
    for (const bool progress : {true, false}) {
        SCOPED_TRACE(progress ? "progress every 200 s" : "silent");
        FakeHttpResponse streamed = FakeHttpResponse::text(200, "first");
        streamed.stream = true;
        streamed.setHeader("Content-Length", "20");
        server.enqueue(QStringLiteral("/slow"), streamed);
        const auto before = server.lastStream();
        CloudHttpRequest request;
        request.url = url(QStringLiteral("/slow"));
        request.inactivityTimeoutSeconds = 300;
        int reports = 0;
        std::optional<CloudHttpResponse> result;
        client.send(
            request, [&](const CloudHttpResponse &response) { result = response; },
            [&](qint64, qint64) { ++reports; });
        ASSERT_TRUE(QTest::qWaitFor([&] { return server.lastStream() != before && reports > 0; }, 30000));
        auto stream = server.lastStream();
        if (progress) {
            for (const char *piece : {"12345", "67890"}) {
                clock.advance(200);
                const int seen = reports;
                stream->write(piece);
                ASSERT_TRUE(QTest::qWaitFor([&] { return reports > seen; }, 30000));
                QTest::qWait(60);
                EXPECT_FALSE(result);
            }
            stream->write("abcde");
            stream->finish();
            ASSERT_TRUE(QTest::qWaitFor([&] { return result.has_value(); }, 30000));
            EXPECT_TRUE(result->ok());
            EXPECT_EQ(result->body, QByteArray("first1234567890abcde"));
        } else {
            clock.advance(300);
            ASSERT_TRUE(QTest::qWaitFor([&] { return result.has_value(); }, 30000));
            EXPECT_EQ(result->error, CloudHttpErrorKind::TimedOut);
            EXPECT_EQ(result->status, 0);
        }
    }
}

TEST_P(CloudHttp, CancelledRequestReportsNothing) {
    FakeHttpResponse hanging;
    hanging.hang = true;
    server.enqueue(QStringLiteral("/hang"), hanging);
    CloudHttpRequest request;
    request.url = url(QStringLiteral("/hang"));
    bool reported = false;
    const CloudHttpCall call = client.send(request, [&](const CloudHttpResponse &) { reported = true; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.requests().size() == 1; }, 30000));
    EXPECT_TRUE(call.isRunning());
    EXPECT_EQ(client.runningCount(), 1);
    call.cancel();
    EXPECT_FALSE(call.isRunning());
    QTest::qWait(50);
    EXPECT_FALSE(reported);
    EXPECT_EQ(client.runningCount(), 0);
}

TEST_P(CloudHttp, LoggedRequestsShowMethodHostPathAndStatusOnly) {
    QStringList lines;
    client.setLogger([&](const QString &line) { lines << line; });
    CloudHttpRequest request =
        CloudHttpRequest::form(url(QStringLiteral("/oauth2/token?code=secret-code")),
                               {{QStringLiteral("code_verifier"), QStringLiteral("verifier-x")}});
    request.setHeader("Authorization", "Bearer token-x");
    run(request);
    ASSERT_EQ(lines.size(), 1);
    EXPECT_EQ(lines.first(), QStringLiteral("POST 127.0.0.1/oauth2/token 200"));
}

// A download cut after its headers is a failure, never a shorter file taken as complete.
TEST_P(CloudHttp, AnswerCutAfterItsHeadersFails) {
    QTemporaryDir dir;
    const QByteArray body(20000, 'm');
    struct Case {
        const char *name;
        bool chunked;
        bool intoFile;
    };
    for (const Case &c : {Case{"short of its Content-Length, into a file", false, true},
                          Case{"chunked without its end, into a file", true, true},
                          Case{"short of its Content-Length, in memory", false, false},
                          Case{"chunked without its end, in memory", true, false}}) {
        SCOPED_TRACE(c.name);
        FakeHttpResponse cut = FakeHttpResponse::text(200, body);
        cut.chunked = c.chunked;
        cut.cutAfter = body.size() / 2;
        server.enqueue(QStringLiteral("/map"), cut);
        CloudHttpRequest request;
        request.url = url(QStringLiteral("/map"));
        if (c.intoFile)
            request.downloadFile = dir.filePath(QStringLiteral("map.part"));
        const CloudHttpResponse response = run(request);
        EXPECT_FALSE(response.ok());
        EXPECT_EQ(response.error, CloudHttpErrorKind::Network);
        EXPECT_EQ(response.status, 0);
        EXPECT_FALSE(response.errorText.isEmpty());
    }
    // The same answers whole are taken.
    for (const bool chunked : {false, true}) {
        FakeHttpResponse whole = FakeHttpResponse::text(200, body);
        whole.chunked = chunked;
        server.enqueue(QStringLiteral("/map"), whole);
        CloudHttpRequest request;
        request.url = url(QStringLiteral("/map"));
        const CloudHttpResponse response = run(request);
        EXPECT_TRUE(response.ok()) << qPrintable(response.errorText);
        EXPECT_EQ(response.body, body);
    }
}

// A download stops at the size its service announced (with a margin) or at
// the cap, whichever comes first; an announced length over the cap is refused
// before anything is written; a full disk is an error.
TEST_P(CloudHttp, DownloadsStayWithinTheirBounds) {
    CloudHttpLimits limits;
    limits.maxDownloadBytes = 1024 * 1024;
    limits.downloadMarginBytes = 1000;
    client.setLimits(limits);
    QTemporaryDir dir;
    CloudHttpRequest request;
    request.url = url(QStringLiteral("/map"));
    request.downloadFile = dir.filePath(QStringLiteral("map.part"));
    const auto written = [&] { return QFileInfo(request.downloadFile).size(); };

    // 10 GiB announced: nothing is read (the server would send nothing more anyway).
    FakeHttpResponse huge = FakeHttpResponse::text(200, "x");
    huge.stream = true;
    huge.setHeader("Content-Length", "10737418240");
    server.enqueue(QStringLiteral("/map"), huge);
    CloudHttpResponse response = run(request);
    EXPECT_EQ(response.error, CloudHttpErrorKind::TooLarge);
    EXPECT_EQ(written(), 0);

    // Listed at 1,000 bytes, streamed on and on without a length.
    FakeHttpResponse endless = FakeHttpResponse::text(200, QByteArray(300000, 'e'));
    endless.chunked = true;
    server.enqueue(QStringLiteral("/map"), endless);
    request.expectedDownloadBytes = 1000;
    response = run(request);
    EXPECT_EQ(response.error, CloudHttpErrorKind::TooLarge);
    EXPECT_LE(written(), 2000);

    // Within the margin it is taken (the file may have grown since it was listed).
    server.enqueue(QStringLiteral("/map"), FakeHttpResponse::text(200, QByteArray(1500, 'g')));
    EXPECT_TRUE(run(request).ok());
    EXPECT_EQ(written(), 1500);

    // Nothing announced: the cap holds, also against a body that inflates (a "zip bomb").
    request.expectedDownloadBytes = -1;
    FakeHttpResponse bomb = FakeHttpResponse::text(200, qCompress(QByteArray(64 * 1024 * 1024, '\0')).mid(4));
    bomb.setHeader("Content-Encoding", "deflate");
    server.enqueue(QStringLiteral("/map"), bomb);
    response = run(request);
    EXPECT_LE(written(), limits.maxDownloadBytes);
    if (!GetParam()) // Qt's client inflates it; the own transport asks for no coding and keeps it as sent
        EXPECT_FALSE(response.ok());

    // A disk that takes nothing more.
    if (QFileInfo(QStringLiteral("/dev/full")).exists()) {
        server.enqueue(QStringLiteral("/map"), FakeHttpResponse::text(200, QByteArray(200000, 'f')));
        request.downloadFile = QStringLiteral("/dev/full");
        response = run(request);
        EXPECT_EQ(response.error, CloudHttpErrorKind::LocalFile);
        EXPECT_FALSE(response.errorText.isEmpty());
    }
}

// Downloaded files are the user's alone.
TEST_P(CloudHttp, DownloadedFilesAreCreatedForTheUserOnly) {
    QTemporaryDir dir;
    server.enqueue(QStringLiteral("/map"), FakeHttpResponse::text(200, "map"));
    CloudHttpRequest request;
    request.url = url(QStringLiteral("/map"));
    request.downloadFile = dir.filePath(QStringLiteral("map.part"));
    ASSERT_TRUE(run(request).ok());
    EXPECT_EQ(QFileInfo(request.downloadFile).permissions() & 0x0777,
              QFileDevice::ReadUser | QFileDevice::WriteUser);
}

// A server sending a byte now and then cannot hold a request open, nor can
// one that never answers; a request without a time-out of its own has the client's.
TEST_P(CloudHttp, TrickleAndSilenceEndTheRequest) {
    CloudHttpLimits limits;
    limits.inactivitySeconds = 30;
    limits.minimumBytesPerSecond = 100;
    client.setLimits(limits);

    FakeHttpResponse trickle = FakeHttpResponse::text(200, "x");
    trickle.stream = true;
    trickle.setHeader("Content-Length", "100000");
    const auto before = server.lastStream();
    server.enqueue(QStringLiteral("/trickle"), trickle);
    CloudHttpRequest request;
    request.url = url(QStringLiteral("/trickle"));
    int reports = 0;
    std::optional<CloudHttpResponse> result;
    client.send(
        request, [&](const CloudHttpResponse &response) { result = response; },
        [&](qint64, qint64) { ++reports; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.lastStream() != before && reports > 0; }, 30000));
    const auto stream = server.lastStream();
    // A byte every 10 seconds: never silent for 30, far below 100 bytes a second.
    int bytes = 0;
    while (!result && bytes < 20) {
        clock.advance(10);
        const int seen = reports;
        stream->write("y");
        ++bytes;
        ASSERT_TRUE(QTest::qWaitFor([&] { return reports > seen || result.has_value(); }, 30000));
    }
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->error, CloudHttpErrorKind::TimedOut);
    EXPECT_LE(bytes, 5); // ended soon after the first 30 seconds, not by running out of bytes
    EXPECT_TRUE(result->errorText.contains(QStringLiteral("100"))) << qPrintable(result->errorText);

    FakeHttpResponse silent;
    silent.hang = true;
    server.enqueue(QStringLiteral("/silent"), silent);
    request.url = url(QStringLiteral("/silent"));
    result.reset();
    client.send(request, [&](const CloudHttpResponse &response) { result = response; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return client.awaitedAnswerCount() == 1; }, 30000));
    clock.advance(29);
    QTest::qWait(20);
    EXPECT_FALSE(result.has_value());
    clock.advance(2);
    ASSERT_TRUE(QTest::qWaitFor([&] { return result.has_value(); }, 30000));
    EXPECT_EQ(result->error, CloudHttpErrorKind::TimedOut);
}

INSTANTIATE_TEST_SUITE_P(Transports, CloudHttp, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool> &info) {
                             return info.param ? "Own" : "Qt";
                         });

} // namespace quorvix::test

namespace quorvix::test {

namespace {

CloudHttpRequest davRequest(const QByteArray &method, const char *path, const FakeHttpServer &server) {
    CloudHttpRequest request;
    request.method = method;
    request.url = server.baseUrl().resolved(QUrl(QString::fromLatin1(path)));
    return request;
}

} // namespace

TEST_P(CloudHttp, BasicChallengeIsAnsweredOnceThenTheCredentialGoesAtOnce) {
    const QByteArray expected = "Basic " + QByteArray("ann:p\xc3\xa4ss").toBase64();
    server.setHandler([&](const FakeHttpRequest &request) {
        if (request.header("Authorization") != expected)
            return FakeHttpResponse::text(401, "who?").setHeader("WWW-Authenticate", "Basic realm=\"dav\"");
        return FakeHttpResponse::text(207, "ok");
    });
    // Without a credential the 401 is the answer.
    EXPECT_EQ(run(davRequest("PROPFIND", "/a", server)).error, CloudHttpErrorKind::Unauthorized);

    client.setBasicCredential(QStringLiteral("ann"), QString::fromUtf8("p\xc3\xa4ss"));
    server.clearRequests();
    CloudHttpResponse response = run(davRequest("PROPFIND", "/a", server));
    EXPECT_EQ(response.status, 207);
    EXPECT_EQ(response.attempts, 1); // the challenge does not count as a retry
    ASSERT_EQ(server.requests().size(), 2);
    EXPECT_TRUE(server.requests().first().header("Authorization").isEmpty());
    EXPECT_TRUE(client.sendsCredentialTo(url(QStringLiteral("/b"))));
    response = run(davRequest("MKCOL", "/b", server));
    EXPECT_EQ(response.status, 207);
    EXPECT_EQ(server.requests().size(), 3);
    // Never at once to another server (another port), and a refused credential is not sent twice.
    QUrl other = url(QStringLiteral("/c"));
    other.setPort(other.port() + 1);
    EXPECT_FALSE(client.sendsCredentialTo(other));
    client.setBasicCredential(QStringLiteral("ann"), QStringLiteral("wrong"));
    server.clearRequests();
    EXPECT_EQ(run(davRequest("GET", "/d", server)).status, 401);
    EXPECT_EQ(server.requests().size(), 2);
}

// A token endpoint that never answers holds no request for ever: the refresh
// has a limit of its own, the requests waiting on it fail with it, and the
// next request starts a refresh afresh.
TEST_P(CloudHttp, SilentTokenRefreshFailsItsWaitersAndIsTriedAfresh) {
    CloudOAuthSession session(&client);
    CloudOAuthSettings settings;
    settings.clientId = QStringLiteral("client");
    settings.tokenUrl = url(QStringLiteral("/token"));
    session.setSettings(settings);
    session.setRefreshTimeoutSeconds(20);
    CloudOAuthTokens expired;
    expired.accessToken = QStringLiteral("old");
    expired.refreshToken = QStringLiteral("refresh");
    expired.expiresAt = clock.now().addSecs(-10);
    session.setTokens(expired);
    FakeHttpResponse silent;
    silent.hang = true;
    server.enqueue(QStringLiteral("/token"), silent);

    CloudHttpRequest request;
    request.url = url(QStringLiteral("/files"));
    std::optional<CloudHttpResponse> first, second;
    session.send(request, [&](const CloudHttpResponse &response) { first = response; });
    session.send(request, [&](const CloudHttpResponse &response) { second = response; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.requestCount(QStringLiteral("/token")) == 1; }, 30000));
    EXPECT_EQ(client.awaitedAnswerCount(), 1); // one refresh for both
    clock.advance(21);
    ASSERT_TRUE(QTest::qWaitFor([&] { return first.has_value() && second.has_value(); }, 30000));
    EXPECT_EQ(first->error, CloudHttpErrorKind::TimedOut);
    EXPECT_EQ(second->error, CloudHttpErrorKind::TimedOut);
    EXPECT_FALSE(session.isRefreshing());
    EXPECT_EQ(server.requestCount(QStringLiteral("/files")), 0);

    server.enqueue(QStringLiteral("/token"),
                   FakeHttpResponse::json(200, {{QStringLiteral("access_token"), QStringLiteral("new")},
                                                {QStringLiteral("expires_in"), 3600}}));
    std::optional<CloudHttpResponse> third;
    session.send(request, [&](const CloudHttpResponse &response) { third = response; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return third.has_value(); }, 30000));
    EXPECT_TRUE(third->ok()) << qPrintable(third->errorText) << third->status;
    EXPECT_EQ(server.requestCount(QStringLiteral("/token")), 2);
    EXPECT_EQ(server.requests().last().header("Authorization"), QByteArray("Bearer new"));
}

} // namespace quorvix::test
