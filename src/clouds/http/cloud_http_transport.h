#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSslCertificate>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>

#include "clouds/http/cloud_http_request.h"

class QIODevice;

namespace quorvix {

// Reads one HTTP/1.1 response from bytes as they arrive: the status line
// (interim 1xx answers skipped), the headers (names compared ignoring case,
// repeated headers folded into one), and the body framed by Content-Length,
// by the chunked coding (its trailers read and kept apart) or by the end of
// the connection. Body bytes go to the sink as they are read, never past the
// end of the response, so that the bytes of a next response stay where they
// are. Hostile input is refused: a status line or header block beyond
// MaxHeaderBytes or MaxHeaderCount, malformed lines, chunk sizes and
// Content-Length values, and lengths that would overflow.
class CloudHttpResponseParser {
public:
    static constexpr qsizetype MaxHeaderBytes = 64 * 1024;
    static constexpr int MaxHeaderCount = 200;

    enum class Result { NeedMore, Complete, Failed };
    using BodySink = std::function<bool(const char *data, qsizetype size)>;

    // Starts a response; a response to HEAD has no body whatever it declares.
    void start(bool answersHead);
    // Reads what it can of `data`; *used tells how many bytes were taken (the
    // rest belong to a later call, or to the next response once Complete).
    // A sink that returns false fails the response.
    Result parse(const char *data, qsizetype size, qsizetype *used);
    // The connection ended: completes a body read until the end, otherwise fails.
    Result finishAtEnd();

    void setBodySink(BodySink sink) { m_sink = std::move(sink); }
    void setHeadersSink(std::function<void()> sink) { m_headersSink = std::move(sink); }

    bool headersDone() const { return m_phase > Phase::Headers; }
    bool complete() const { return m_phase == Phase::Done; }
    // Whether any byte of the response (interim answers included) was read.
    bool anyBytesRead() const { return m_anyBytes; }
    int status() const { return m_status; }
    QByteArray reason() const { return m_reason; }
    const CloudHttpHeaders &headers() const { return m_headers; }
    const CloudHttpHeaders &trailers() const { return m_trailers; }
    // The declared body length; -1 when the body is chunked or read until the end.
    qint64 contentLength() const { return m_contentLength; }
    // Whether the connection may carry another request after this response.
    bool keepAlive() const { return m_keepAlive; }
    QString failure() const { return m_failure; }

private:
    enum class Phase {
        StatusLine,
        Headers,
        Body,
        ChunkSize,
        ChunkData,
        ChunkEnd,
        Trailers,
        UntilEnd,
        Done,
        Failed
    };

    Result fail(const QString &reason);
    // A complete line at data (without its line end) or nullopt when more is needed.
    bool takeLine(const char *data, qsizetype size, qsizetype *at, QByteArray *line);
    bool readStatusLine(const QByteArray &line);
    bool readHeaderLine(const QByteArray &line, CloudHttpHeaders *into);
    bool endOfHeaders();
    bool deliver(const char *data, qsizetype size);

    Phase m_phase = Phase::StatusLine;
    bool m_answersHead = false;
    bool m_anyBytes = false;
    int m_status = 0;
    bool m_http10 = false;
    QByteArray m_reason;
    CloudHttpHeaders m_headers;
    CloudHttpHeaders m_trailers;
    qsizetype m_headerBytes = 0;
    int m_headerCount = 0;
    qint64 m_contentLength = -1;
    qint64 m_remaining = 0;
    bool m_keepAlive = true;
    QString m_failure;
    BodySink m_sink;
    std::function<void()> m_headersSink;
};

// One request as the transport sends it: the caller's headers go out as
// given, beside Host and Content-Length, which the transport writes itself
// (an "Expect" asked for is left out: the body always follows at once).
struct CloudHttpWireRequest {
    QByteArray method;
    QUrl url;
    CloudHttpHeaders headers;
    QByteArray body;
    // A body streamed from a device instead (kept open by the caller until
    // the exchange ends; read from position 0 for every attempt).
    QIODevice *bodyDevice = nullptr;
    qint64 bodyDeviceSize = 0;
    // Whether it may be sent again when a reused connection drops it.
    bool idempotent = false;
};

// Why an exchange failed, beyond its kind: the refused certificate's
// errors and facts, or what failed on the way to the server.
struct CloudHttpFailureDetail {
    QStringList tlsErrors;
    QString certificateSubject;
    QString certificateIssuer;
    CloudHttpConnectFailure connectFailure = CloudHttpConnectFailure::None;
};

// What the transport tells the one who started an exchange.
struct CloudHttpExchangeHandler {
    // The status line and headers are in.
    std::function<void(const CloudHttpResponseParser &response)> headers;
    // Body bytes; false stops the exchange (it then fails).
    std::function<bool(const char *data, qsizetype size)> body;
    // Bytes of the request body written to the connection so far, and their total.
    std::function<void(qint64 done, qint64 total)> sent;
    // The exchange ended: a complete response, or a failure with its reason
    // and what is known of it (for a refused certificate what was refused and whose).
    std::function<void(const CloudHttpResponseParser *response, CloudHttpErrorKind failure,
                       const QString &reason, const CloudHttpFailureDetail &detail)>
        finished;
};

class CloudHttpConnection;
class CloudHttpExchange;

// HTTP/1.1 over QTcpSocket and QSslSocket on the calling (main) thread, for
// clients that send many small requests one after another: connections are
// kept alive and reused per origin (scheme, host, port), a new one is opened
// only when none is idle, so there are never more connections than requests
// in flight (beside a few idle ones). A request dropped by a reused
// connection before any answer came is sent once more on a new one when it
// is idempotent or none of its bytes went out. Responses are read from a
// buffer of everything that arrived. TLS always verifies the peer and its
// host name against the system's certificate authorities (cloudTrustedCaCertificates)
// and the ones given here. Proxies are not used.
class CloudHttpTransport : public QObject {
public:
    static constexpr int MaxIdleConnectionsPerOrigin = 4;

    explicit CloudHttpTransport(QObject *parent = nullptr);
    ~CloudHttpTransport() override;

    // Idle connections made with other authorities are closed.
    void setCaCertificates(const QList<QSslCertificate> &certificates);
    const QList<QSslCertificate> &caCertificates() const { return m_caCertificates; }

    // Starts an exchange; the handler is called from the event loop only.
    quint64 start(const CloudHttpWireRequest &request, CloudHttpExchangeHandler handler);
    // Ends an exchange without a report; its connection is closed.
    void abort(quint64 id);
    int connectionCount() const;
    int idleConnectionCount() const;

    // The bytes of the request line and headers as they go on the wire.
    static QByteArray requestHead(const CloudHttpWireRequest &request);

private:
    friend class CloudHttpConnection;
    friend class CloudHttpExchange;
    void run(CloudHttpExchange *exchange, bool freshConnection);
    void connectionIdle(CloudHttpConnection *connection);
    void connectionGone(CloudHttpConnection *connection);
    void exchangeDone(CloudHttpExchange *exchange);
    void exchangeFailed(CloudHttpExchange *exchange, CloudHttpErrorKind kind, const QString &reason,
                        const CloudHttpFailureDetail &detail);

    QList<QSslCertificate> m_caCertificates;
    QList<CloudHttpConnection *> m_connections;
    QHash<quint64, CloudHttpExchange *> m_exchanges;
    quint64 m_nextId = 1;
};

} // namespace quorvix
