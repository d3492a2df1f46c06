/*
 * Accepts loopback connections, cuts the incoming bytes into requests and writes back answers
 * chosen by the test. Bytes pass from readFrom(), which buffers and parses them, to answer(),
 * which picks a response, and on to send(), which frames and writes it. They share m_connections,
 * where an entry holds a socket's unparsed bytes and a busy flag that holds back later requests
 * while an answer is outstanding. Answering can close the socket and remove its entry, so code
 * that continues afterwards looks the entry up again.
 */
#include "fake_http_server.h"

#include <QHostAddress>

#include <QJsonDocument>
#include <QTimer>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

namespace quorvix::test {

namespace {

// A status outside the list still makes a well-formed status line: 502 goes out as "502 Status".
QByteArray reasonPhrase(int status) {
    switch (status) {
    case 200:
        return "OK";
    case 302:
        return "Found";
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 409:
        return "Conflict";
    case 412:
        return "Precondition Failed";
    case 429:
        return "Too Many Requests";
    case 500:
        return "Internal Server Error";
    case 503:
        return "Service Unavailable";
    default:
        return "Status";
    }
}

bool hasHeader(const FakeHttpHeaders &headers, const QByteArray &name) {
    for (const auto &[key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

} // namespace

QByteArray FakeHttpRequest::header(const QByteArray &name) const {
    for (const auto &[key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return QByteArray();
}

// Plus signs become spaces before the percent-decoding, so an encoded plus survives: "a+b%2Bc"
// turns into "a b%2Bc" and then "a b+c".
QUrlQuery FakeHttpRequest::form() const {
    QByteArray text = body;
    text.replace('+', ' ');
    QUrlQuery query;
    for (const QByteArray &pair : text.split('&')) {
        const qsizetype eq = pair.indexOf('=');
        // A piece without "=" is skipped, which also covers the single empty piece an empty body
        // splits into.
        if (eq < 0)
            continue;
        query.addQueryItem(QUrl::fromPercentEncoding(pair.left(eq)),
                           QUrl::fromPercentEncoding(pair.mid(eq + 1)));
    }
    return query;
}

// A body that is not JSON, or whose top level is not an object, gives an empty object.
QJsonObject FakeHttpRequest::json() const {
    return QJsonDocument::fromJson(body).object();
}

// The bytes go out exactly as given, without any framing added; after finish() or once the socket
// is gone the call does nothing.
void FakeHttpStream::write(const QByteArray &bytes) {
    if (isOpen()) {
        m_socket->write(bytes);
        m_socket->flush();
    }
}

void FakeHttpStream::finish() {
    if (m_finished)
        return;
    // Set before the callback runs, because the callback may go straight on to the next buffered
    // request; a second finish() then returns early.
    m_finished = true;
    if (m_onFinished)
        m_onFinished();
}

// Replaces the first header whose name matches in any letter case, so a value set twice is sent
// once; otherwise the header is added at the end.
FakeHttpResponse &FakeHttpResponse::setHeader(const QByteArray &name, const QByteArray &value) {
    for (auto &[key, existing] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0) {
            existing = value;
            return *this;
        }
    }
    headers.append({name, value});
    return *this;
}

FakeHttpResponse FakeHttpResponse::json(int status, const QJsonObject &object) {
    FakeHttpResponse response;
    response.status = status;
    response.body = QJsonDocument(object).toJson(QJsonDocument::Compact);
    response.setHeader("Content-Type", "application/json");
    return response;
}

FakeHttpResponse FakeHttpResponse::text(int status, const QByteArray &text) {
    FakeHttpResponse response;
    response.status = status;
    response.body = text;
    response.setHeader("Content-Type", "text/plain; charset=utf-8");
    return response;
}

FakeHttpServer::FakeHttpServer() {
    connect(&m_server, &QTcpServer::newConnection, this, &FakeHttpServer::accept);
    // Port 0 lets the system choose a free port, which baseUrl() and port() then report.
    m_server.listen(QHostAddress::LocalHost, 0);
}

FakeHttpServer::~FakeHttpServer() {
    const auto sockets = m_connections.keys();
    for (QTcpSocket *socket : sockets) {
        // Our slots are detached first: abort() emits disconnected, and its handler would
        // otherwise change m_connections during the teardown.
        socket->disconnect(this);
        socket->abort();
        socket->deleteLater();
    }
    m_server.close();
}

bool FakeHttpServer::listenOn(quint16 port) {
    // Port 0 means "keep the current one", so the result just tells whether the server is
    // listening.
    if (port == 0 || port == m_server.serverPort())
        return m_server.isListening();
    // A QTcpServer cannot listen again before it is closed. If the new port is taken, the old one
    // is already given up and the server listens nowhere.
    m_server.close();
    return m_server.listen(QHostAddress::LocalHost, port);
}

QUrl FakeHttpServer::baseUrl() const {
    return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort()));
}

// Adds one entry per use. Entries are tried in the order they were added, and a count of 0 adds
// nothing.
void FakeHttpServer::enqueue(const QString &pathSuffix, const FakeHttpResponse &response, int count) {
    for (int i = 0; i < count; ++i)
        m_queued.append({pathSuffix, response});
}

void FakeHttpServer::cutNextAnswer(const QString &pathSuffix, bool untilClose) {
    cutNextAnswer([pathSuffix](const FakeHttpRequest &request) { return request.path.endsWith(pathSuffix); },
                  untilClose);
}

void FakeHttpServer::cutNextAnswer(std::function<bool(const FakeHttpRequest &request)> which,
                                   bool untilClose) {
    m_cuts.append({std::move(which), untilClose});
}

// Requests are recorded before they are answered, so those that hang or get dropped count too. An
// empty suffix matches every path.
int FakeHttpServer::requestCount(const QString &pathSuffix) const {
    int count = 0;
    for (const FakeHttpRequest &request : m_requests) {
        if (request.path.endsWith(pathSuffix))
            ++count;
    }
    return count;
}

int FakeHttpServer::openConnections() const {
    return int(m_connections.size());
}

void FakeHttpServer::accept() {
    // One signal may stand for several waiting connections, hence the loop.
    while (QTcpSocket *socket = m_server.nextPendingConnection()) {
        // Answers go out at once (no waiting for the client's acknowledgement).
        socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        // The entry has to exist before data is read: readFrom() ignores a socket it does not find
        // here.
        m_connections.insert(socket, Connection());
        ++m_accepted;
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { readFrom(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            m_connections.remove(socket);
            socket->deleteLater();
        });
    }
}

// Runs when bytes arrive and again when a delayed or streamed answer is over. It may find part of
// a request, or several at once; what cannot be handled yet stays in the buffer.
void FakeHttpServer::readFrom(QTcpSocket *socket) {
    auto found = m_connections.find(socket);
    if (found == m_connections.end())
        return;
    // Acknowledged at once: a client that sends its headers and its body in two
    // writes would otherwise wait for the delayed acknowledgement each time.
    const int on = 1;
    ::setsockopt(int(socket->socketDescriptor()), IPPROTO_TCP, TCP_QUICKACK, &on, sizeof on);
    found->buffer += socket->readAll();
    // While an answer is outstanding new bytes are just collected, so answers leave in the order
    // of their requests.
    while (!found->busy) {
        QByteArray &buffer = found->buffer;
        const qsizetype end = buffer.indexOf("\r\n\r\n");
        if (end < 0)
            return;
        const QList<QByteArray> lines = buffer.left(end).split('\n');
        FakeHttpRequest request;
        // value() yields an empty string for a missing part, so a malformed request line gives
        // empty fields instead of an out-of-range access.
        const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
        request.method = first.value(0);
        const QUrl target(QString::fromLatin1(first.value(1)));
        request.path = target.path();
        request.query = QUrlQuery(target.query(QUrl::FullyEncoded));
        qint64 length = 0;
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QByteArray line = lines.at(i).trimmed();
            const qsizetype colon = line.indexOf(':');
            if (colon <= 0)
                continue;
            const QByteArray name = line.left(colon).trimmed();
            const QByteArray value = line.mid(colon + 1).trimmed();
            request.headers.append({name, value});
            if (name.compare("Content-Length", Qt::CaseInsensitive) == 0)
                length = value.toLongLong();
        }
        // Waits until the whole body is there: with the blank line found at 100 and a length of
        // 50, the buffer must hold 154 bytes. The headers are parsed afresh on the next arrival.
        // Without a Content-Length the body counts as empty.
        if (buffer.size() < end + 4 + length)
            return;
        request.body = buffer.mid(end + 4, length);
        // Removes just this request; bytes of a following one stay for the next turn of the loop.
        buffer.remove(0, end + 4 + length);
        m_requests.append(request);
        answer(socket, request);
        // The answer may have dropped the connection, which leaves the old iterator and buffer
        // reference dangling.
        found = m_connections.find(socket);
        if (found == m_connections.end())
            return;
    }
}

// The first source with an answer wins: the queue, then the script, then the handler, and 404 when
// no handler is set. The flags of the chosen response then decide whether it is dropped, held,
// delayed or sent now.
void FakeHttpServer::answer(QTcpSocket *socket, const FakeHttpRequest &request) {
    std::optional<FakeHttpResponse> response;
    for (qsizetype i = 0; i < m_queued.size(); ++i) {
        if (request.path.endsWith(m_queued.at(i).first)) {
            // Taken out of the queue, so an entry serves one request; a later entry for the same
            // path waits for the next.
            response = m_queued.takeAt(i).second;
            break;
        }
    }
    if (!response && m_script)
        response = m_script(request);
    if (!response)
        response = m_handler ? m_handler(request) : FakeHttpResponse::text(404, "no handler");
    for (qsizetype i = 0; i < m_cuts.size(); ++i) {
        if (m_cuts.at(i).first(request)) {
            // Rounded down: a body of 5 bytes is cut after 2. The cut is used up here, whichever
            // source made the answer.
            response->cutAfter = response->body.size() / 2;
            response->untilClose = m_cuts.takeAt(i).second;
            break;
        }
    }
    const bool closeAfter = request.header("Connection").compare("close", Qt::CaseInsensitive) == 0;
    if (response->drop) {
        // With the entry gone, readFrom() stops its loop instead of touching the closed socket.
        m_connections.remove(socket);
        socket->abort();
        socket->deleteLater();
        return;
    }
    if (response->hang) {
        // Nothing clears this flag later, so further requests on this connection are buffered but
        // not answered.
        m_connections[socket].busy = true;
        return;
    }
    if (response->delayMs > 0) {
        m_connections[socket].busy = true;
        // The socket may be deleted before the timer fires; the guard then reads as null. The
        // response is copied because the local one ends with this call.
        QPointer<QTcpSocket> guard(socket);
        const FakeHttpResponse delayed = *response;
        QTimer::singleShot(response->delayMs, this, [this, guard, delayed, closeAfter] {
            if (!guard || !m_connections.contains(guard))
                return;
            // Cleared before sending, because send() may set it again for a cut or streamed
            // answer.
            m_connections[guard].busy = false;
            send(guard, delayed, closeAfter);
            // Handles requests that arrived during the delay; no new readyRead would announce
            // them.
            if (guard && m_connections.contains(guard))
                readFrom(guard);
        });
        return;
    }
    send(socket, *response, closeAfter);
}

void FakeHttpServer::send(QTcpSocket *socket, const FakeHttpResponse &response, bool closeAfter) {
    QByteArray head =
        "HTTP/1.1 " + QByteArray::number(response.status) + ' ' + reasonPhrase(response.status) + "\r\n";
    for (const auto &[name, value] : response.headers)
        head += name + ": " + value + "\r\n";
    const bool cut = response.cutAfter >= 0;
    // A cutAfter of 0 sends the headers and no body, while -1 sends everything.
    QByteArray payload = cut ? response.body.left(response.cutAfter) : response.body;
    if (response.chunked) {
        head += "Transfer-Encoding: chunked\r\n";
        QByteArray encoded;
        for (qsizetype at = 0; at < payload.size(); at += 4096) {
            const QByteArray piece = payload.mid(at, 4096);
            // Chunk sizes are hexadecimal: a body of 5000 bytes goes out as chunks of "1000"
            // (4096) and "388" (904).
            encoded += QByteArray::number(piece.size(), 16) + "\r\n" + piece + "\r\n";
        }
        // The closing empty chunk is left out of a cut answer, which is how the client can tell
        // that the body is incomplete.
        if (!cut)
            encoded += "0\r\n\r\n";
        payload = encoded;
    } else if (response.untilClose) {
        head += "Connection: close\r\n";
    } else if (!hasHeader(response.headers, "Content-Length")) {
        // Announces the full body even when it is cut: for 10 bytes cut after 5 the client waits
        // for 5 that do not come. A length set by the test is kept as it is.
        head += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n";
    }
    if (closeAfter && !response.untilClose)
        head += "Connection: close\r\n";
    head += "\r\n";
    socket->write(head + payload);
    socket->flush();
    if (cut || response.untilClose) {
        // The rest never comes: the connection ends once what was written is out.
        m_connections[socket].busy = true;
        socket->disconnectFromHost();
        return;
    }
    if (response.stream) {
        m_connections[socket].busy = true;
        auto stream = std::make_shared<FakeHttpStream>();
        stream->m_socket = socket;
        QPointer<QTcpSocket> guard(socket);
        // Run by finish(): frees the connection and takes up the requests buffered while the
        // stream was open. The socket itself stays open.
        stream->m_onFinished = [this, guard] {
            if (!guard || !m_connections.contains(guard))
                return;
            m_connections[guard].busy = false;
            readFrom(guard);
        };
        m_lastStream = stream;
        return;
    }
    if (closeAfter)
        socket->disconnectFromHost();
}

} // namespace quorvix::test
