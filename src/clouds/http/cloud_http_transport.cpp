/*
 * Sends requests over Qt sockets and reads the answers with an incremental HTTP/1.x parser,
 * keeping finished connections for later requests to the same origin. start() builds the head,
 * stores an exchange in the transport's map and gives it to an idle connection or a new one. The
 * connection writes the request and feeds received bytes to the exchange's parser, whose sinks
 * pass headers and body to the handler. Whoever takes an exchange out of the map decides its end:
 * exchangeDone() and exchangeFailed() report it, abort() drops it silently. Handlers may call
 * abort() from inside a report, so the busy and aborted marks decide who deletes the exchange.
 */
#include "clouds/http/cloud_http_transport.h"

#include <QIODevice>
#include <QSslConfiguration>
#include <QSslError>
#include <QSslSocket>

#include "clouds/http/cloud_trust_store.h"
#include <QTcpSocket>

#include <algorithm>
#include <memory>

namespace quorvix {

namespace {

// Chunk-size lines carry at most extensions nobody needs; anything longer is hostile.
constexpr qsizetype MaxChunkLineBytes = 4096;
// Interim answers (100 Continue …) before the real one.
constexpr int MaxInterimResponses = 16;
// How much of a streamed body waits in the socket's buffer at a time.
constexpr qint64 StreamedBodyWindow = 256 * 1024;
// Also the limit up to which send() joins a body held in memory to the head.
constexpr qint64 StreamedBodyPiece = 64 * 1024;

// Visible ASCII except the colon. Bytes from 128 up fail either way: as signed chars they are
// negative, as unsigned ones they exceed 126.
bool isHeaderNameChar(char c) {
    return c > 32 && c < 127 && c != ':';
}

// Compares whole comma-separated items, so "close" is found in "keep-alive, Close" but not in
// "closed".
bool hasTokenIgnoringCase(const QByteArray &value, const char *token) {
    for (const QByteArray &part : value.split(',')) {
        if (part.trimmed().compare(token, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// The first match is enough, because readHeaderLine() folds repeated headers into one entry. An
// absent header and an empty one read the same.
QByteArray headerValueOf(const CloudHttpHeaders &headers, const char *name) {
    for (const auto &[key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return QByteArray();
}

bool hasHeader(const CloudHttpHeaders &headers, const char *name) {
    return std::any_of(headers.cbegin(), headers.cend(), [name](const auto &header) {
        return header.first.compare(name, Qt::CaseInsensitive) == 0;
    });
}

// A Content-Length value (repeated ones folded with commas must agree); -2 when malformed.
qint64 parseContentLength(const QByteArray &value) {
    // -1 marks that no part has been read yet. "5, 5" gives 5, while "5, 6" and "5," give -2;
    // splitting yields at least one part, so -1 is not returned.
    qint64 length = -1;
    for (const QByteArray &part : value.split(',')) {
        const QByteArray digits = part.trimmed();
        // 18 digits stay below 2^63.
        if (digits.isEmpty() || digits.size() > 18 ||
            !std::all_of(digits.cbegin(), digits.cend(), [](char c) { return c >= '0' && c <= '9'; }))
            return -2;
        const qint64 n = digits.toLongLong();
        if (length >= 0 && n != length)
            return -2;
        length = n;
    }
    return length;
}

} // namespace

// ---- the response parser ----

void CloudHttpResponseParser::start(bool answersHead) {
    // The sinks are left alone here, so an exchange sent a second time on another connection still
    // reports to its handler.
    m_phase = Phase::StatusLine;
    m_answersHead = answersHead;
    m_anyBytes = false;
    m_status = 0;
    m_http10 = false;
    m_reason.clear();
    m_headers.clear();
    m_trailers.clear();
    m_headerBytes = 0;
    m_headerCount = 0;
    m_contentLength = -1;
    m_remaining = 0;
    m_keepAlive = true;
    m_failure.clear();
}

// The first reason is kept when this is called again. Failed is a final phase until start(), and
// the connection is ruled out for reuse.
CloudHttpResponseParser::Result CloudHttpResponseParser::fail(const QString &reason) {
    if (m_phase != Phase::Failed)
        m_failure = reason;
    m_phase = Phase::Failed;
    m_keepAlive = false;
    return Result::Failed;
}

// Takes one line ending in LF, with or without a CR before it. Without an LF it returns false and
// leaves the position alone, so the unfinished line is read again once more bytes have come.
bool CloudHttpResponseParser::takeLine(const char *data, qsizetype size, qsizetype *at, QByteArray *line) {
    const char *begin = data + *at;
    const char *end = static_cast<const char *>(memchr(begin, '\n', size_t(size - *at)));
    if (!end)
        return false;
    qsizetype length = end - begin;
    *at += length + 1;
    if (length > 0 && begin[length - 1] == '\r')
        --length;
    *line = QByteArray(begin, length);
    // Chunk lines are left out of the count, so a long chunked body does not use up the header
    // limit. Each line counts as if it ended in CR LF: an empty one adds 2.
    if (m_phase == Phase::StatusLine || m_phase == Phase::Headers || m_phase == Phase::Trailers)
        m_headerBytes += length + 2;
    return true;
}

// Runs through the phases until the bytes run out, the response is complete or it fails. The
// caller must drop the first *used bytes and pass the rest again in front of the next ones, since
// an unfinished line is not consumed.
CloudHttpResponseParser::Result CloudHttpResponseParser::parse(const char *data, qsizetype size,
                                                               qsizetype *used) {
    qsizetype at = 0;
    if (size > 0)
        m_anyBytes = true;
    int interim = 0;
    for (;;) {
        switch (m_phase) {
        case Phase::StatusLine:
        case Phase::Headers:
        case Phase::Trailers:
        case Phase::ChunkSize:
        case Phase::ChunkEnd: {
            const bool chunkLine = m_phase == Phase::ChunkSize || m_phase == Phase::ChunkEnd;
            QByteArray line;
            if (!takeLine(data, size, &at, &line)) {
                const qsizetype pending = size - at;
                // Checks the line still without its end; otherwise a server that sends no line
                // break would make the caller's buffer grow without limit.
                if (chunkLine ? pending > MaxChunkLineBytes : m_headerBytes + pending > MaxHeaderBytes)
                    return *used = at, fail(QStringLiteral("response header too large"));
                *used = at;
                return Result::NeedMore;
            }
            // A long line that arrives whole in one read never passes the check for unfinished
            // lines, so its size is checked here as well.
            if (chunkLine ? line.size() > MaxChunkLineBytes : m_headerBytes > MaxHeaderBytes)
                return *used = at, fail(QStringLiteral("response header too large"));
            if (m_phase == Phase::StatusLine) {
                // An empty line before the status line is tolerated.
                if (line.isEmpty())
                    continue;
                if (!readStatusLine(line))
                    return *used = at, fail(QStringLiteral("malformed status line"));
                m_phase = Phase::Headers;
            } else if (m_phase == Phase::Headers) {
                if (!line.isEmpty()) {
                    if (!readHeaderLine(line, &m_headers))
                        return *used = at,
                               fail(m_failure.isEmpty() ? QStringLiteral("malformed header") : m_failure);
                    continue;
                }
                // A 101 would hand the connection to another protocol, which this parser cannot
                // follow, so it fails.
                if (m_status < 200) {
                    // An interim answer: the real one follows.
                    if (m_status == 101 || ++interim > MaxInterimResponses)
                        return *used = at, fail(QStringLiteral("unexpected interim response"));
                    // What the interim answer carried must not mix with the headers of the real
                    // one, and its lines must not count against the real one's limits.
                    m_headers.clear();
                    m_headerBytes = 0;
                    m_headerCount = 0;
                    m_phase = Phase::StatusLine;
                    continue;
                }
                // Picks the next phase from the headers. It has to come before the headers sink,
                // so that the handler sees a response whose framing is settled and none of whose
                // body has been delivered.
                if (!endOfHeaders())
                    return *used = at, fail(m_failure);
                if (m_headersSink)
                    m_headersSink();
            } else if (m_phase == Phase::ChunkSize) {
                // Leading zeros are skipped so that they do not count towards the 15 digits.
                // "001A;x=1" skips two zeros, reads 1 and then 1 * 16 + 10 = 26, and ignores the
                // extension after the semicolon.
                qsizetype i = 0;
                while (i < line.size() && line.at(i) == '0')
                    ++i;
                const bool hadZero = i > 0;
                qint64 chunk = 0;
                int digits = 0;
                for (; i < line.size(); ++i) {
                    const char c = line.at(i);
                    int v;
                    if (c >= '0' && c <= '9')
                        v = c - '0';
                    else if (c >= 'a' && c <= 'f')
                        v = c - 'a' + 10;
                    else if (c >= 'A' && c <= 'F')
                        v = c - 'A' + 10;
                    else
                        break;
                    if (++digits > 15) // beyond 2^60
                        return *used = at, fail(QStringLiteral("chunk size too large"));
                    chunk = chunk * 16 + v;
                }
                // "0" and "000" are valid sizes without a counted digit; a line with neither zeros
                // nor digits is not.
                if (!hadZero && digits == 0)
                    return *used = at, fail(QStringLiteral("malformed chunk size"));
                while (i < line.size() && (line.at(i) == ' ' || line.at(i) == '\t'))
                    ++i;
                // Only an extension may follow the digits, after optional blanks: "1G" fails here
                // instead of being read as 1.
                if (i < line.size() && line.at(i) != ';')
                    return *used = at, fail(QStringLiteral("malformed chunk size"));
                if (chunk == 0) {
                    // The trailers get a byte allowance of their own, but their lines still add to
                    // the header count of the same response.
                    m_headerBytes = 0;
                    m_phase = Phase::Trailers;
                } else {
                    m_remaining = chunk;
                    m_phase = Phase::ChunkData;
                }
            } else if (m_phase == Phase::ChunkEnd) {
                // The data of a chunk is followed by a bare line break. Anything else means that
                // the announced size and the data do not match, and the next size line could not
                // be found.
                if (!line.isEmpty())
                    return *used = at, fail(QStringLiteral("malformed chunk end"));
                m_phase = Phase::ChunkSize;
            } else { // trailers
                if (line.isEmpty()) {
                    m_phase = Phase::Done;
                    continue;
                }
                // Trailers go into a list of their own, so they cannot change headers that the
                // framing and the handler have already acted on.
                if (!readHeaderLine(line, &m_trailers))
                    return *used = at,
                           fail(m_failure.isEmpty() ? QStringLiteral("malformed trailer") : m_failure);
            }
            continue;
        }
        case Phase::Body:
        case Phase::ChunkData: {
            // Bounded by what the framing announced, so bytes past the body or chunk stay in the
            // caller's buffer. With 10 bytes remaining and 25 at hand, 10 are delivered.
            const qsizetype n = qsizetype(std::min<qint64>(m_remaining, size - at));
            if (n > 0) {
                if (!deliver(data + at, n))
                    return *used = at, fail(QStringLiteral("body refused"));
                at += n;
                m_remaining -= n;
            }
            if (m_remaining > 0) {
                *used = at;
                return Result::NeedMore;
            }
            m_phase = m_phase == Phase::Body ? Phase::Done : Phase::ChunkEnd;
            continue;
        }
        case Phase::UntilEnd:
            // Without an announced length every byte is body, and this phase never completes by
            // itself: finishAtEnd() does that when the connection closes.
            if (size > at && !deliver(data + at, size - at))
                return *used = at, fail(QStringLiteral("body refused"));
            *used = size;
            return Result::NeedMore;
        case Phase::Done:
            *used = at;
            // Bytes after the response stay unused; CloudHttpConnection::complete() finds them in
            // its buffer and gives up the connection.
            return Result::Complete;
        case Phase::Failed:
            *used = at;
            return Result::Failed;
        }
    }
}

// The close is a proper end only for a body without an announced length. In the middle of a
// counted or chunked body it means the answer was cut off, and that fails.
CloudHttpResponseParser::Result CloudHttpResponseParser::finishAtEnd() {
    if (m_phase == Phase::UntilEnd)
        m_phase = Phase::Done;
    if (m_phase == Phase::Done)
        return Result::Complete;
    return fail(QStringLiteral("connection closed before the response was complete"));
}

bool CloudHttpResponseParser::readStatusLine(const QByteArray &line) {
    // "HTTP/1.1 200 OK": version, a space, three digits, then a space and the reason or nothing.
    if (line.size() < 12 || !line.startsWith("HTTP/1.") || (line.at(7) != '0' && line.at(7) != '1') ||
        line.at(8) != ' ')
        return false;
    int status = 0;
    for (int i = 9; i < 12; ++i) {
        const char c = line.at(i);
        if (c < '0' || c > '9')
            return false;
        status = status * 10 + (c - '0');
    }
    if (status < 100 || status > 599 || (line.size() > 12 && line.at(12) != ' '))
        return false;
    m_status = status;
    m_http10 = line.at(7) == '0';
    // Position 12 holds the space, so the reason starts at 13. A line of exactly 12 characters
    // gives an empty reason.
    m_reason = line.mid(13);
    return true;
}

// The line must not be empty, as its first character is read unchecked; parse() handles empty
// lines itself. A false result with m_failure still empty leaves the wording to parse().
bool CloudHttpResponseParser::readHeaderLine(const QByteArray &line, CloudHttpHeaders *into) {
    // Counts lines rather than entries, so folded repeats and continuations use up the limit too.
    if (++m_headerCount > MaxHeaderCount) {
        m_failure = QStringLiteral("too many response headers");
        return false;
    }
    if (line.at(0) == ' ' || line.at(0) == '\t') {
        // An obsolete continuation of the header before.
        if (into->isEmpty())
            return false;
        into->last().second += ' ' + line.trimmed();
        return true;
    }
    const qsizetype colon = line.indexOf(':');
    if (colon <= 0)
        return false;
    const QByteArray name = line.left(colon);
    // A blank between name and colon fails here, as the name is not trimmed; the value is.
    if (!std::all_of(name.cbegin(), name.cend(), isHeaderNameChar))
        return false;
    const QByteArray value = line.mid(colon + 1).trimmed();
    for (auto &[key, existing] : *into) {
        if (key.compare(name, Qt::CaseInsensitive) == 0) {
            // Repeated headers fold into one; challenges and cookies each keep a line.
            const bool lines = name.compare("Set-Cookie", Qt::CaseInsensitive) == 0 ||
                               name.compare("WWW-Authenticate", Qt::CaseInsensitive) == 0;
            // Two "Content-Length: 5" lines become "5, 5", the form parseContentLength() checks
            // for agreement.
            existing += (lines ? QByteArrayLiteral("\n") : QByteArrayLiteral(", ")) + value;
            return true;
        }
    }
    into->append({name, value});
    return true;
}

// Decides whether the connection can be kept and how the end of the body is recognised: no body at
// all, chunks, a counted length, or the close of the connection.
bool CloudHttpResponseParser::endOfHeaders() {
    const QByteArray connection = headerValueOf(m_headers, "Connection");
    // start() set keep-alive, which is the default of HTTP/1.1. HTTP/1.0 has the opposite default,
    // so there the server must ask for it by name.
    if (hasTokenIgnoringCase(connection, "close"))
        m_keepAlive = false;
    else if (m_http10)
        m_keepAlive = hasTokenIgnoringCase(connection, "keep-alive");
    const QByteArray transferEncoding = headerValueOf(m_headers, "Transfer-Encoding").trimmed();
    const QByteArray contentLength = headerValueOf(m_headers, "Content-Length");
    bool chunked = false;
    if (!transferEncoding.isEmpty()) {
        // Chunked must be the outermost coding to mark the end: "gzip, chunked" is read in chunks,
        // "chunked, gzip" until the connection closes. Content-Length is not even parsed when a
        // transfer coding is present.
        chunked = transferEncoding.split(',').last().trimmed().compare("chunked", Qt::CaseInsensitive) == 0;
        // Both framings at once is how responses are smuggled: this connection ends with this response.
        if (!chunked || !contentLength.isEmpty())
            m_keepAlive = false;
    } else if (!contentLength.isEmpty()) {
        m_contentLength = parseContentLength(contentLength);
        if (m_contentLength < 0) {
            m_failure = QStringLiteral("malformed Content-Length");
            return false;
        }
    }
    // These answers carry no body even when they announce a length. Waiting for one would hang
    // until the server closes the connection.
    if (m_answersHead || m_status == 204 || m_status == 304) {
        m_phase = Phase::Done;
    } else if (chunked) {
        m_contentLength = -1;
        m_phase = Phase::ChunkSize;
    } else if (m_contentLength >= 0) {
        m_remaining = m_contentLength;
        // A length of 0 is complete at once, so the Body phase starts with at least one byte to
        // come.
        m_phase = m_remaining > 0 ? Phase::Body : Phase::Done;
    } else {
        // The close marks the end of such a body, so nothing can follow it on this connection.
        m_keepAlive = false;
        m_phase = Phase::UntilEnd;
    }
    return true;
}

// Without a sink the body is dropped but counts as accepted; a sink that returns false ends the
// response as failed.
bool CloudHttpResponseParser::deliver(const char *data, qsizetype size) {
    return !m_sink || m_sink(data, size);
}

// ---- connections and exchanges ----

class CloudHttpExchange {
public:
    quint64 id = 0;
    CloudHttpWireRequest request;
    // Built once in start() and sent unchanged if the exchange moves to a second connection.
    QByteArray head;
    CloudHttpExchangeHandler handler;
    CloudHttpResponseParser parser;
    // Set while a connection carries the exchange and null before and after; abort() uses it to
    // find the connection to close.
    CloudHttpConnection *connection = nullptr;
    // Allows one resend at most, so a server that keeps closing connections cannot cause a loop.
    bool retried = false;
    // Inside a report to the handler; an abort then only marks it.
    int busy = 0;
    // By then abort() has taken the exchange out of the map, so the connection code that made the
    // report has to delete it.
    bool aborted = false;
    // Bytes of head and body handed to the socket, and those it wrote.
    qint64 queued = 0;
    // Includes the head, which wrote() subtracts to get the progress of the body.
    qint64 written = 0;

    qint64 bodySize() const { return request.bodyDevice ? request.bodyDeviceSize : request.body.size(); }
};

// One TCP or TLS connection to an origin, carrying one exchange at a time. It connects as soon as
// it is built; an exchange given to it earlier than that succeeds waits for ready(). It has no
// parent and is let go through close(), which also takes it off the transport's list.
class CloudHttpConnection : public QObject {
public:
    CloudHttpConnection(CloudHttpTransport *transport, const QUrl &url)
        : m_transport(transport), key(cloudHttpOrigin(url).toString()),
          tls(url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0) {
        if (tls) {
            auto *ssl = new QSslSocket(this);
            ssl->setSslConfiguration(cloudTlsConfiguration(transport->caCertificates()));
            connect(ssl, &QSslSocket::encrypted, this, &CloudHttpConnection::ready);
            // Only notes the errors and whose certificate it was; they are not ignored, so Qt ends
            // the handshake. fail() hands the notes on when that failure arrives.
            connect(ssl, &QSslSocket::sslErrors, this, [this, ssl](const QList<QSslError> &errors) {
                for (const QSslError &error : errors)
                    tlsErrors << error.errorString();
                const CloudCertificateFacts facts =
                    cloudCertificateFactsOf(ssl->peerCertificate(), errors, ssl->peerName());
                certificateSubject = facts.subject;
                certificateIssuer = facts.issuer;
            });
            socket = ssl;
        } else {
            socket = new QTcpSocket(this);
            connect(socket, &QTcpSocket::connected, this, &CloudHttpConnection::ready);
        }
        connect(socket, &QTcpSocket::readyRead, this, &CloudHttpConnection::readAvailable);
        connect(socket, &QTcpSocket::bytesWritten, this, &CloudHttpConnection::wrote);
        connect(socket, &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError error) {
            ended(error == QAbstractSocket::SslHandshakeFailedError);
        });
        // An error and the disconnect may both arrive for one lost connection. The first one to
        // close it cuts the signals, and ended() also returns early once m_alive is false.
        connect(socket, &QTcpSocket::disconnected, this, [this] { ended(false); });
        const quint16 port = quint16(url.port(tls ? 443 : 80));
        if (tls)
            static_cast<QSslSocket *>(socket)->connectToHostEncrypted(url.host(), port);
        else
            socket->connectToHost(url.host(), port);
    }

    // The open flag stays set after the server has hung up, so the socket's state is checked as
    // well.
    bool isIdle() const { return !exchange && open && socket->state() == QAbstractSocket::ConnectedState; }

    void begin(CloudHttpExchange *e) {
        exchange = e;
        e->connection = this;
        // The exchange may come from a connection that failed: the counters, the parser and the
        // read position of the upload start again, or the second try would send only the rest.
        e->queued = 0;
        e->written = 0;
        e->parser.start(e->request.method == "HEAD");
        if (e->request.bodyDevice)
            e->request.bodyDevice->seek(0);
        if (open)
            send();
    }

    // Closes the connection at once and lets it go.
    void close() {
        if (!m_alive)
            return;
        // Guards against a second call. The signals are cut before abort(), whose disconnect would
        // otherwise lead back into ended(). The exchange is only detached, neither reported nor
        // deleted, which is left to the caller. deleteLater() is needed because this can run
        // inside a signal of the socket or a handler's report.
        m_alive = false;
        exchange = nullptr;
        socket->disconnect(this);
        socket->abort();
        m_transport->connectionGone(this);
        deleteLater();
    }

    CloudHttpTransport *m_transport;
    // Matches the key run() computes from a request's address; equal keys mean the connection may
    // be shared.
    const QString key;
    const bool tls;
    QTcpSocket *socket = nullptr;
    CloudHttpExchange *exchange = nullptr;
    QStringList tlsErrors;
    QString certificateSubject;
    QString certificateIssuer;
    // Responses completed here. Above 0 the connection has been reused, which ended() requires for
    // a resend.
    int served = 0;
    // Set by ready() and not cleared, so fail() can tell a connection that never came up from one
    // lost later.
    bool open = false;

private:
    // For https this follows the encrypted signal rather than connected, so no byte of the request
    // leaves before the handshake is done.
    void ready() {
        open = true;
        socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        if (exchange)
            send();
    }

    // A larger body in memory is queued whole after the head, as it takes up memory anyway; a body
    // from a device is fed in pieces by pump().
    void send() {
        CloudHttpExchange *e = exchange;
        if (!e->request.bodyDevice && e->request.body.size() <= StreamedBodyPiece) {
            // One write, so head and a small body leave in one segment.
            const QByteArray bytes = e->head + e->request.body;
            e->queued = socket->write(bytes);
        } else {
            e->queued = socket->write(e->head);
            if (!e->request.bodyDevice)
                e->queued += socket->write(e->request.body);
        }
        pump();
        // Out now rather than when the event loop next looks at the socket.
        if (exchange == e)
            socket->flush();
    }

    // Keeps a window of a streamed body in the socket's buffer.
    void pump() {
        CloudHttpExchange *e = exchange;
        if (!e || !e->request.bodyDevice)
            return;
        // Counts the head like e->queued does, so no more than the announced length is read from
        // the device. With a 300-byte head and nothing sent yet, four pieces make 300 + 4 * 65536
        // = 262444 bytes waiting, past the window of 262144, and the loop stops until wrote()
        // calls again.
        const qint64 total = e->head.size() + e->bodySize();
        while (e->queued < total && socket->bytesToWrite() < StreamedBodyWindow) {
            const QByteArray piece =
                e->request.bodyDevice->read(std::min(StreamedBodyPiece, total - e->queued));
            if (piece.isEmpty()) {
                // Reported from the event loop: this may run inside start().
                QMetaObject::invokeMethod(
                    this,
                    [this, e] {
                        // The exchange may have ended or been replaced before this runs, so both
                        // are checked again.
                        if (m_alive && exchange == e)
                            fail(CloudHttpErrorKind::Network, QStringLiteral("the upload could not be read"));
                    },
                    Qt::QueuedConnection);
                return;
            }
            e->queued += socket->write(piece);
        }
    }

    void wrote(qint64 bytes) {
        CloudHttpExchange *e = exchange;
        if (!e)
            return;
        e->written += bytes;
        const qint64 total = e->bodySize();
        if (total > 0 && e->handler.sent) {
            // With a head of 300 bytes, a body of 1000 and 800 written, 500 are done. While only
            // the head is going out the difference is negative and clamped to 0, which is not
            // reported.
            const qint64 done = std::clamp<qint64>(e->written - e->head.size(), 0, total);
            if (done > 0) {
                // The handler may abort this very exchange. The mark keeps abort() from deleting
                // it during the call; it is deleted below, and nothing of it may be touched
                // afterwards.
                ++e->busy;
                e->handler.sent(done, total);
                --e->busy;
                if (e->aborted) {
                    delete e;
                    return;
                }
            }
        }
        pump();
    }

    void readAvailable() {
        if (!exchange) {
            // Nothing was asked on this connection: bytes now cannot be trusted.
            close();
            return;
        }
        // Appended to what the parser left over from earlier reads, such as half a header line.
        m_in.append(socket->readAll());
        parseBuffered();
    }

    void parseBuffered() {
        CloudHttpExchange *e = exchange;
        qsizetype used = 0;
        // The parser calls the handler through its sinks and lives inside the exchange, so an
        // abort from there must not free it before parse() has returned.
        ++e->busy;
        const CloudHttpResponseParser::Result result = e->parser.parse(m_in.constData(), m_in.size(), &used);
        --e->busy;
        if (e->aborted) {
            delete e;
            return;
        }
        m_in.remove(0, used);
        if (result == CloudHttpResponseParser::Result::Failed) {
            fail(CloudHttpErrorKind::Network, e->parser.failure());
        } else if (result == CloudHttpResponseParser::Result::Complete) {
            complete();
        }
    }

    void complete() {
        CloudHttpExchange *e = exchange;
        // Detached before the outcome is reported, because isIdle() requires that no exchange is
        // set.
        exchange = nullptr;
        e->connection = nullptr;
        ++served;
        // Bytes beyond the response were not asked for: such a connection is not used again.
        const bool reusable = e->parser.keepAlive() && m_in.isEmpty() &&
                              e->queued == e->head.size() + e->bodySize() && socket->bytesToWrite() == 0 &&
                              socket->state() == QAbstractSocket::ConnectedState;
        // An answer can arrive before the whole request went out. The unsent rest would then be
        // taken for the start of the next request, so such a connection is closed. This is settled
        // before the report, so a request started from the finished handler can already reuse the
        // connection.
        if (reusable)
            m_transport->connectionIdle(this);
        else
            close();
        m_transport->exchangeDone(e);
    }

    // Needs a current exchange. The details are collected before close() aborts the socket.
    void fail(CloudHttpErrorKind kind, const QString &reason) {
        CloudHttpExchange *e = exchange;
        e->connection = nullptr;
        CloudHttpFailureDetail detail;
        detail.tlsErrors = tlsErrors;
        detail.certificateSubject = certificateSubject;
        detail.certificateIssuer = certificateIssuer;
        // Only a connection that never became ready gets a connect failure. A refused certificate
        // counts as Other here, since the handshake had not finished.
        if (!open) {
            switch (socket->error()) {
            case QAbstractSocket::ConnectionRefusedError:
                detail.connectFailure = CloudHttpConnectFailure::Refused;
                break;
            case QAbstractSocket::HostNotFoundError:
                detail.connectFailure = CloudHttpConnectFailure::HostNotFound;
                break;
            default:
                detail.connectFailure = CloudHttpConnectFailure::Other;
                break;
            }
        }
        close();
        m_transport->exchangeFailed(e, kind, reason, detail);
    }

    void ended(bool handshakeFailed) {
        if (!m_alive)
            return;
        CloudHttpExchange *e = exchange;
        // The server dropped an idle connection: no request is affected, so there is nothing to
        // report.
        if (!e) {
            close();
            return;
        }
        // The last bytes may arrive together with the close and can complete the answer, so they
        // are parsed first.
        if (socket->bytesAvailable() > 0) {
            m_in.append(socket->readAll());
            parseBuffered();
            // Parsing may have completed, failed or aborted the exchange, which may already be
            // freed; only the pointers are compared.
            if (exchange != e || !m_alive)
                return;
        }
        if (e->parser.headersDone() && e->parser.finishAtEnd() == CloudHttpResponseParser::Result::Complete) {
            complete();
            return;
        }
        // A kept-alive connection the server closed just as the request went out: once more on a new one.
        const bool retry = !e->retried && served > 0 && !e->parser.anyBytesRead() &&
                           (e->request.idempotent || e->written == 0);
        if (retry) {
            // The exchange keeps its id and its place in the map, so the caller can still abort
            // it. A new connection is forced because other idle ones may have been closed by the
            // server just the same.
            e->retried = true;
            e->connection = nullptr;
            close();
            m_transport->run(e, true);
            return;
        }
        // Certificate errors noted earlier make this a TLS failure even when the socket reports
        // only a plain disconnect.
        const bool tlsFailure = tls && (handshakeFailed || !tlsErrors.isEmpty());
        fail(tlsFailure ? CloudHttpErrorKind::Tls : CloudHttpErrorKind::Network, socket->errorString());
    }

    friend class CloudHttpTransport;
    QByteArray m_in;
    bool m_alive = true;
};

CloudHttpTransport::CloudHttpTransport(QObject *parent) : QObject(parent) {}

// Works on copies, because abort() and close() remove entries from the lists. The handlers of
// running exchanges are not told that they ended.
CloudHttpTransport::~CloudHttpTransport() {
    const auto exchanges = m_exchanges;
    for (CloudHttpExchange *exchange : exchanges)
        abort(exchange->id);
    const auto connections = m_connections;
    for (CloudHttpConnection *connection : connections)
        connection->close();
}

// A connection reads the certificates when it is built, so idle ones are closed instead of being
// reused under the old list. Running exchanges are not interrupted.
void CloudHttpTransport::setCaCertificates(const QList<QSslCertificate> &certificates) {
    m_caCertificates = certificates;
    const auto connections = m_connections;
    for (CloudHttpConnection *connection : connections) {
        if (connection->isIdle())
            connection->close();
    }
}

QByteArray CloudHttpTransport::requestHead(const CloudHttpWireRequest &request) {
    // The request target as Qt's own client writes it.
    QUrl target = request.url;
    QUrl::FormattingOptions format =
        QUrl::RemoveScheme | QUrl::RemoveAuthority | QUrl::RemoveFragment | QUrl::FullyEncoded;
    if (target.path().isEmpty())
        target.setPath(QStringLiteral("/"));
    else
        format |= QUrl::NormalizePathSegments;
    QByteArray head;
    head.reserve(512);
    head += request.method;
    head += ' ';
    head += target.toEncoded(format);
    head += " HTTP/1.1\r\nHost: ";
    const QString host = request.url.host(QUrl::FullyEncoded);
    // A colon in the host means an IPv6 address, which needs brackets to keep it apart from the
    // port.
    head += host.contains(QLatin1Char(':')) ? '[' + host.toLatin1() + ']' : host.toLatin1();
    const bool https = request.url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0;
    const int port = request.url.port();
    // The default port is left out for its own scheme only: 443 is dropped for https but written
    // for http.
    if (port >= 0 && port != (https ? 443 : 80))
        head += ':' + QByteArray::number(port);
    head += "\r\n";
    for (const auto &[name, value] : request.headers) {
        // Framing is ours; a line break in a value would start a header of its own.
        if (name.compare("Host", Qt::CaseInsensitive) == 0 ||
            name.compare("Content-Length", Qt::CaseInsensitive) == 0 ||
            name.compare("Transfer-Encoding", Qt::CaseInsensitive) == 0 ||
            name.compare("Connection", Qt::CaseInsensitive) == 0 ||
            name.compare("Expect", Qt::CaseInsensitive) == 0 || name.contains('\r') || name.contains('\n') ||
            value.contains('\r') || value.contains('\n'))
            continue;
        head += name;
        head += ": ";
        head += value;
        head += "\r\n";
    }
    const qint64 bodySize = request.bodyDevice ? request.bodyDeviceSize : request.body.size();
    // An empty POST, PUT or PATCH still announces a length of 0, since servers may refuse one
    // without a length; other methods without a body announce nothing.
    if (bodySize > 0 || request.method == "POST" || request.method == "PUT" || request.method == "PATCH") {
        head += "Content-Length: ";
        head += QByteArray::number(bodySize);
        head += "\r\n";
    }
    head += "\r\n";
    return head;
}

quint64 CloudHttpTransport::start(const CloudHttpWireRequest &request, CloudHttpExchangeHandler handler) {
    auto *exchange = new CloudHttpExchange;
    exchange->id = m_nextId++;
    exchange->request = request;
    exchange->head = requestHead(request);
    exchange->handler = std::move(handler);
    // The sinks hold a bare pointer to the exchange, which is sound because the parser that stores
    // them is part of it.
    exchange->parser.setHeadersSink([this, exchange] {
        if (exchange->handler.headers)
            exchange->handler.headers(exchange->parser);
    });
    exchange->parser.setBodySink([exchange](const char *data, qsizetype size) {
        return !exchange->handler.body || exchange->handler.body(data, size);
    });
    // Entered before it runs, because the reports at the end look the exchange up by its id.
    m_exchanges.insert(exchange->id, exchange);
    run(exchange, false);
    return exchange->id;
}

// Takes the first idle connection of the same origin. If there is none, or a fresh one is
// demanded, a new one is opened; requests do not wait for a busy connection.
void CloudHttpTransport::run(CloudHttpExchange *exchange, bool freshConnection) {
    const QString key = cloudHttpOrigin(exchange->request.url).toString();
    if (!freshConnection) {
        for (CloudHttpConnection *connection : std::as_const(m_connections)) {
            if (connection->key == key && connection->isIdle()) {
                connection->begin(exchange);
                return;
            }
        }
    }
    auto *connection = new CloudHttpConnection(this, exchange->request.url);
    m_connections.append(connection);
    connection->begin(exchange);
}

// Does not call the finished handler, and does nothing for an id that is unknown or already ended.
// The connection is closed rather than kept, as the rest of the answer would still arrive on it.
void CloudHttpTransport::abort(quint64 id) {
    CloudHttpExchange *exchange = m_exchanges.take(id);
    if (!exchange)
        return;
    if (CloudHttpConnection *connection = exchange->connection)
        connection->close();
    if (exchange->busy > 0)
        exchange->aborted = true; // let go once the report it is in returns
    else
        delete exchange;
}

// Counts the other idle connections of this origin; if they already fill the limit, the one that
// just became idle is closed.
void CloudHttpTransport::connectionIdle(CloudHttpConnection *connection) {
    int idle = 0;
    for (CloudHttpConnection *other : std::as_const(m_connections)) {
        if (other != connection && other->key == connection->key && other->isIdle())
            ++idle;
    }
    if (idle >= MaxIdleConnectionsPerOrigin)
        connection->close();
}

void CloudHttpTransport::connectionGone(CloudHttpConnection *connection) {
    m_connections.removeOne(connection);
}

void CloudHttpTransport::exchangeDone(CloudHttpExchange *exchange) {
    // Taken out of the map before the report, so an abort of this id from inside the handler finds
    // nothing, and the exchange is freed when the handler returns. The parser it receives must not
    // be kept beyond that.
    std::unique_ptr<CloudHttpExchange> owned(m_exchanges.take(exchange->id));
    if (owned && owned->handler.finished)
        owned->handler.finished(&owned->parser, CloudHttpErrorKind::None, QString(), CloudHttpFailureDetail());
}

void CloudHttpTransport::exchangeFailed(CloudHttpExchange *exchange, CloudHttpErrorKind kind,
                                        const QString &reason, const CloudHttpFailureDetail &detail) {
    std::unique_ptr<CloudHttpExchange> owned(m_exchanges.take(exchange->id));
    // The handler gets the parser only when the headers were complete, for instance for a body
    // that broke off; otherwise it must expect null.
    if (owned && owned->handler.finished)
        owned->handler.finished(owned->parser.headersDone() ? &owned->parser : nullptr, kind, reason,
                                detail);
}

int CloudHttpTransport::connectionCount() const {
    return int(m_connections.size());
}

// Connections that are still connecting or carry an exchange count in connectionCount() but not
// here.
int CloudHttpTransport::idleConnectionCount() const {
    return int(std::count_if(m_connections.cbegin(), m_connections.cend(),
                             [](CloudHttpConnection *connection) { return connection->isIdle(); }));
}

} // namespace quorvix
