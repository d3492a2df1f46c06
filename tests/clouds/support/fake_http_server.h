#pragma once

// An HTTP/1.1 server inside the test process, on a free port of 127.0.0.1,
// for the fakes of the clouds' web interfaces. A handler answers every
// request (the fake service's routes); a per-request script, asked first,
// can answer in its place with any status, headers (Retry-After …) and body,
// after a delay, never (a hanging request), by dropping the connection, or
// as a stream the test feeds piece by piece. Every request is recorded.
// Connections stay open between requests (keep-alive) as clients expect.

#include <QByteArray>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>
#include <QUrlQuery>

#include <functional>
#include <memory>
#include <optional>

namespace quorvix::test {

using FakeHttpHeaders = QList<QPair<QByteArray, QByteArray>>;

struct FakeHttpRequest {
    QByteArray method;
    QString path; // decoded, without the query
    QUrlQuery query;
    FakeHttpHeaders headers;
    QByteArray body;

    QByteArray header(const QByteArray &name) const;
    // The body as form fields (application/x-www-form-urlencoded).
    QUrlQuery form() const;
    QJsonObject json() const;
};

// A streamed answer: the status line, the headers and the first bytes are
// sent at once; the test sends the rest and ends it.
class FakeHttpStream {
public:
    void write(const QByteArray &bytes);
    void finish();
    bool isOpen() const { return m_socket && !m_finished; }

private:
    friend class FakeHttpServer;
    QPointer<QTcpSocket> m_socket;
    bool m_finished = false;
    std::function<void()> m_onFinished;
};

struct FakeHttpResponse {
    int status = 200;
    FakeHttpHeaders headers;
    QByteArray body;
    int delayMs = 0;      // real milliseconds before the answer goes out
    bool hang = false;    // no answer at all; the connection stays open
    bool drop = false;    // the connection closes without an answer
    bool stream = false;  // headers and `body` now, the rest through stream()
    bool chunked = false; // the body in chunks (Transfer-Encoding: chunked) instead of a Content-Length
    // Only this many bytes of the body go out (the headers announce all of
    // it; a chunked body lacks its end), then the connection closes. -1: all.
    qint64 cutAfter = -1;
    // No length and no chunks: the body ends with the connection (as HTTP/1.0
    // servers do), so a cut one looks complete to the client.
    bool untilClose = false;

    FakeHttpResponse &setHeader(const QByteArray &name, const QByteArray &value);
    static FakeHttpResponse json(int status, const QJsonObject &object);
    static FakeHttpResponse text(int status, const QByteArray &text);
};

class FakeHttpServer : public QObject {
public:
    using Handler = std::function<FakeHttpResponse(const FakeHttpRequest &request)>;
    // Answers in the handler's place, or nullopt to let the handler answer.
    using Script = std::function<std::optional<FakeHttpResponse>(const FakeHttpRequest &request)>;

    FakeHttpServer();
    ~FakeHttpServer() override;

    QUrl baseUrl() const;
    quint16 port() const { return m_server.serverPort(); }
    // Listens on this port of 127.0.0.1 instead of the free one chosen at construction.
    bool listenOn(quint16 port);

    void setHandler(Handler handler) { m_handler = std::move(handler); }
    void setScript(Script script) { m_script = std::move(script); }
    // The next `count` requests whose path ends with `pathSuffix` get this answer (before the script).
    void enqueue(const QString &pathSuffix, const FakeHttpResponse &response, int count = 1);
    // The next answer (whoever makes it) to a request whose path ends with
    // `pathSuffix` goes out with only half its body: short of its length, or
    // `untilClose`, ending with the connection so that nothing shows the cut.
    void cutNextAnswer(const QString &pathSuffix, bool untilClose);
    void cutNextAnswer(std::function<bool(const FakeHttpRequest &request)> which, bool untilClose);

    const QList<FakeHttpRequest> &requests() const { return m_requests; }
    int requestCount(const QString &pathSuffix) const;
    void clearRequests() { m_requests.clear(); }
    // The stream of the last streamed answer.
    std::shared_ptr<FakeHttpStream> lastStream() const { return m_lastStream; }
    int openConnections() const;
    // Connections accepted since the server started or the count was reset:
    // a client that keeps its connections alive opens only a few for many requests.
    int acceptedConnections() const { return m_accepted; }
    void resetAcceptedConnections() { m_accepted = 0; }

private:
    void accept();
    void readFrom(QTcpSocket *socket);
    void answer(QTcpSocket *socket, const FakeHttpRequest &request);
    void send(QTcpSocket *socket, const FakeHttpResponse &response, bool closeAfter);

    struct Connection {
        QByteArray buffer;
        bool busy = false; // an answer is pending (delayed, hanging or streaming)
    };

    QTcpServer m_server;
    Handler m_handler;
    Script m_script;
    QList<std::pair<QString, FakeHttpResponse>> m_queued;
    QList<std::pair<std::function<bool(const FakeHttpRequest &)>, bool>> m_cuts;
    QList<FakeHttpRequest> m_requests;
    QHash<QTcpSocket *, Connection> m_connections;
    int m_accepted = 0;
    std::shared_ptr<FakeHttpStream> m_lastStream;
};

} // namespace quorvix::test
