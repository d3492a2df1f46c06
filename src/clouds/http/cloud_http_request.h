#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>

namespace quorvix {

struct CloudHttpResponse;

using CloudHttpHeaders = QList<QPair<QByteArray, QByteArray>>;

// One request of a cloud's web interface. The body is either the bytes given
// here or the contents of `uploadFile`, streamed from disk. A response with a
// 2xx status is streamed into `downloadFile` when that is set (the file is
// truncated at the start of every attempt); any other response body is kept
// in memory (error answers are small and are capped).
struct CloudHttpRequest {
    QByteArray method = QByteArrayLiteral("GET");
    QUrl url;
    CloudHttpHeaders headers;
    QByteArray body;
    QString uploadFile;
    // Bytes sent before and after the contents of `uploadFile` (the parts of
    // a multipart body around a streamed file); ignored without one.
    QByteArray uploadPrefix;
    QByteArray uploadSuffix;
    QString downloadFile;
    // The size the service announced for the file being downloaded (its
    // listing or metadata); -1 when unknown. A download that grows past it
    // by more than a small margin is stopped and fails (TooLarge).
    qint64 expectedDownloadBytes = -1;
    // Seconds without any sign of life (sent or received bytes) after which
    // the request ends with CloudHttpErrorKind::TimedOut; 0 for the client's
    // default (CloudHttpLimits). Beyond these first seconds the request must
    // also keep up the client's minimum average rate, so that a trickle
    // cannot keep it alive.
    double inactivityTimeoutSeconds = 0;
    // Whether sending it twice does no harm: then a server error (5xx, but
    // not 507, out of space) is tried again like a throttled request. 429 and
    // 503 are always tried again.
    bool idempotent = false;
    // How often a throttled (or, when idempotent, failed) request is tried again.
    int maxRetries = 3;
    // Whether a failed answer says the caller is throttled (a service that
    // answers 403 with a rate-limit reason); it is then tried again like a 429.
    std::function<bool(const CloudHttpResponse &response)> isThrottled;
    // For a listing: the name of the array a successful answer's JSON object
    // holds its entries in ("entries", "files", "value"). An answer without
    // it (a proxy's page, an empty or cut-off body) is no listing and fails
    // (OtherStatus, status 0, no body) instead of reading as an empty folder.
    QString listedUnder;

    // Replaces a header of that name (compared ignoring case), or adds it.
    void setHeader(const QByteArray &name, const QByteArray &value);
    QByteArray header(const QByteArray &name) const;
    // Drops every header of that name (compared ignoring case).
    void removeHeader(const QByteArray &name);

    // A GET whose answer is streamed into `localFile`, stopped once well past
    // `expectedBytes` (-1: unknown); it may be sent again.
    static CloudHttpRequest download(const QUrl &url, const QString &localFile, qint64 expectedBytes = -1);
    static CloudHttpRequest json(const QUrl &url, const QJsonObject &body);
    static CloudHttpRequest form(const QUrl &url, const QList<QPair<QString, QString>> &fields);
};

// How a request ended. HTTP statuses that callers act on have their own kind;
// every other status outside 2xx is OtherStatus.
// What failed before any answer, where a person needs to tell it apart (the kind stays Network).
enum class CloudHttpConnectFailure {
    None,
    Refused,      // nothing listens at that address
    HostNotFound, // the name does not resolve
    Other,
};

enum class CloudHttpErrorKind {
    None,
    Network,            // no answer: refused, reset, dropped, host not found
    Tls,                // the certificate or the handshake was refused
    TimedOut,           // no sign of life for the inactivity time-out
    LocalFile,          // the file to send or to fill could not be opened or written
    TooLarge,           // the answer is larger than announced or than the download cap
    Unauthorized,       // 401
    Forbidden,          // 403
    NotFound,           // 404
    Conflict,           // 409
    PreconditionFailed, // 412
    TooManyRequests,    // 429
    ServerError,        // 5xx
    OtherStatus,
};

struct CloudHttpResponse {
    int status = 0; // the HTTP status; 0 when no answer came
    CloudHttpErrorKind error = CloudHttpErrorKind::None;
    // The failure as a person reads it, without addresses, queries or secrets.
    QString errorText;
    // The server's Retry-After in seconds (a number or an HTTP date); negative when absent.
    double retryAfterSeconds = -1;
    CloudHttpHeaders headers;
    QByteArray body; // empty for a body that went into the download file
    int attempts = 0;
    // Without an answer: what failed; for a refused certificate (Tls) whose
    // it is and who issued it, as a person reads them.
    CloudHttpConnectFailure connectFailure = CloudHttpConnectFailure::None;
    QString certificateSubject;
    QString certificateIssuer;
    // The token endpoint refused to refresh the sign-in (CloudOAuthSession):
    // the account must sign in again in the browser. A 401 of the service
    // itself leaves it false.
    bool signInRefused = false;

    bool ok() const { return error == CloudHttpErrorKind::None; }
    // A failure found here rather than answered by the server.
    static CloudHttpResponse failure(CloudHttpErrorKind kind, const QString &text);
    QByteArray header(const QByteArray &name) const;
    // The body as a JSON object; empty when it is no JSON object. Read once
    // per body: a listing the client checked is not parsed again by its
    // reader, nor an error by each handler that asks.
    QJsonObject json() const;
    // 507 Insufficient Storage: the account or server is out of space. A
    // full drive does not empty itself in a few seconds, so it is no server
    // failure to try again.
    bool isStorageFull() const { return status == 507; }
    // Throttled or a server failure after the last try: the work may be tried again later.
    bool isTransient() const {
        return error == CloudHttpErrorKind::TooManyRequests ||
               (error == CloudHttpErrorKind::ServerError && !isStorageFull());
    }

private:
    // The body json() read last and what it read: a body changed since (it
    // no longer shares those bytes) is read anew.
    struct ParsedJson {
        QByteArray body;
        QJsonObject object;
    };
    mutable std::shared_ptr<const ParsedJson> m_parsedJson;
};

// The kind of an HTTP status (None for 1xx to 3xx).
CloudHttpErrorKind cloudHttpErrorKindForStatus(int status);
// The seconds a Retry-After value asks for, seen at `now`; negative when it
// cannot be read. A date counts from the Date of the same answer when it
// names one (`answerDate`): the server's clock, not ours.
double parseRetryAfter(const QByteArray &value, const QDateTime &now, const QByteArray &answerDate = {});
// Scheme, host and port (the scheme's default when none is given) of an
// address: requests to the same origin share connections and credentials.
QUrl cloudHttpOrigin(const QUrl &url);
// The line a logged request shows: method, host, path and status; never the
// query, the headers or the body.
QString cloudHttpLogLine(const QByteArray &method, const QUrl &url, int status);

} // namespace quorvix
