#pragma once

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QSslCertificate>
#include <QUrl>

#include <functional>
#include <memory>

#include "clouds/http/cloud_http_request.h"

class QNetworkAccessManager;

namespace quorvix {

class CloudClock;
class CloudHttpTransport;

// The bounds every request of a client keeps, whatever the server does.
struct CloudHttpLimits {
    // Seconds without any sign of life for a request that names no time-out of its own.
    double inactivitySeconds = 120.0;
    // The least average rate, in bytes sent and received a second, that a
    // request must keep up once its first inactivity period is over: a request
    // running t seconds must have moved (t - its inactivity time-out) times
    // this many bytes. A server sending a byte now and then to hold the
    // connection open fails the request all the same.
    double minimumBytesPerSecond = 1024.0;
    // The largest file a download writes: a map with its pictures stays far
    // below it. An answer announcing more is refused before a byte is written.
    qint64 maxDownloadBytes = qint64(512) * 1024 * 1024;
    // How far a download may grow past the size its service announced (the
    // file may have changed a little since it was listed).
    qint64 downloadMarginBytes = 64 * 1024;
    // A Retry-After asking for more than this many seconds is not waited for:
    // the request fails at once and a later pass tries again.
    double maxRetryWaitSeconds = 60.0;
    // The longest a server's Retry-After holds back a client's later work (quietUntil()).
    double maxQuietSeconds = 1800.0;
};

// Something running that its starter may stop.
class CloudHttpCancelable {
public:
    virtual ~CloudHttpCancelable() = default;
    // After cancel() nothing is reported any more.
    virtual void cancel() = 0;
    virtual bool isRunning() const = 0;
    // Whether a request of this work is out and its answer not yet in (as
    // opposed to waiting before another try).
    virtual bool awaitsAnswer() const { return false; }
};

// The handle of a request (or of a chain of requests) that was started; it
// does not keep the work alive. A default handle refers to nothing.
class CloudHttpCall {
public:
    CloudHttpCall() = default;
    explicit CloudHttpCall(std::weak_ptr<CloudHttpCancelable> work) : m_work(std::move(work)) {}
    void cancel() const {
        if (auto work = m_work.lock())
            work->cancel();
    }
    bool isRunning() const {
        auto work = m_work.lock();
        return work && work->isRunning();
    }

private:
    std::weak_ptr<CloudHttpCancelable> m_work;
};

// The one HTTP layer of every cloud, on Qt Network's QNetworkAccessManager
// or, when a client asks for it, on its own HTTP/1.1 transport (CloudHttpTransport).
// It sends JSON, form and raw requests, streams an upload from a file and a
// download into a file, ends a request that shows no sign of life for its
// inactivity time-out (every byte sent or received counts as one) or falls
// below the minimum average rate, stops a download that grows past its
// announced size or the cap, and fails a response cut short after its
// headers (a body shorter than its Content-Length, a chunked body without its
// end, a connection error while the body is read), classifies
// every failure the same way for all clouds (CloudHttpErrorKind) with the
// response's Retry-After, and tries a throttled request again by itself:
// after the Retry-After it asks for (one asking for more than the limits'
// maxRetryWaitSeconds is not waited for), or after 1, 2, 4 … seconds without
// one, at most request.maxRetries times. Downloaded files are created
// readable by the user only.
//
// TLS is always verified: a certificate the system does not trust fails the
// request with the reason; certificate authorities added to the client are
// trusted beside the system's (a server with a CA of its own). Redirects are not followed (an API answers
// none, and a token must not follow one to another host). Waiting is measured on a CloudClock, so tests move
// time by hand.
//
// Completions and progress reports come on the main thread from the event
// loop, never from inside send(). A client with a Basic credential answers a
// server's Basic challenge (401) by sending the request again with it, and
// from then on sends it with every request to that server (scheme, host and
// port) without waiting for a challenge; a request that carried it and is
// refused ends with 401. Each logged request shows its method,
// host, path and status only (logging category "quorvix.clouds.http", off by
// default, or the logger set here).
class CloudHttpClient : public QObject {
public:
    static constexpr double MaxRetryWaitSeconds = CloudHttpLimits().maxRetryWaitSeconds;
    static constexpr double FirstRetryWaitSeconds = 1.0;
    // Error bodies kept in memory stop growing here.
    static constexpr qint64 MaxKeptBodyBytes = 16 * 1024 * 1024;
    // Upload files up to this size are read whole and sent from memory; larger ones stream from disk.
    static constexpr qint64 InMemoryUploadBytes = 1024 * 1024;

    using Completion = std::function<void(const CloudHttpResponse &response)>;
    // Bytes done and expected (-1 when unknown) of the upload or the download.
    using Progress = std::function<void(qint64 done, qint64 total)>;
    using Logger = std::function<void(const QString &line)>;

    explicit CloudHttpClient(CloudClock *clock = nullptr, QObject *parent = nullptr);
    ~CloudHttpClient() override;

    CloudHttpCall send(const CloudHttpRequest &request, Completion done, Progress progress = {});
    // Stops every running request (nothing is reported).
    void cancelAll();
    int runningCount() const { return int(m_jobs.size()); }
    // Requests sent whose answers have not come in yet.
    int awaitedAnswerCount() const;

    // The bounds of every request of this client (tests make them short).
    void setLimits(const CloudHttpLimits &limits) { m_limits = limits; }
    const CloudHttpLimits &limits() const { return m_limits; }
    // The most bytes a download with this announced size (-1: unknown) may write.
    qint64 downloadLimit(qint64 expectedBytes) const;

    // Certificate authorities trusted beside the system's for every request of this client.
    void setCaCertificates(const QList<QSslCertificate> &certificates);
    const QList<QSslCertificate> &caCertificates() const { return m_caCertificates; }
    // The user name and password that answer Basic challenges; an empty user
    // name takes them away. The credential is never logged.
    void setBasicCredential(const QString &user, const QString &password);
    bool hasBasicCredential() const { return !m_basicUser.isEmpty(); }
    // Whether the credential goes with a request to that address before any challenge.
    bool sendsCredentialTo(const QUrl &url) const;

    QNetworkAccessManager *networkAccessManager() const { return m_manager; }
    // Whether requests go over the client's own HTTP/1.1 connections on this
    // thread (CloudHttpTransport) instead of Qt's network access manager: for
    // clients that send many small requests one after another, where Qt's
    // hand-offs between threads and header reads byte by byte cost more than
    // the server's work. The same promises hold either way.
    void setUsesOwnTransport(bool own);
    bool usesOwnTransport() const { return m_usesOwnTransport; }
    CloudHttpTransport *transport() const { return m_transport; }
    CloudClock *clock() const { return m_clock; }
    // Until when a server that throttled a request of this client asked to be
    // left alone (the latest its Retry-After named, at most the limits'
    // maxQuietSeconds ahead); invalid when none asked. Work that can wait,
    // such as a sync queue, holds back until then instead of asking again and
    // again while the server still refuses.
    QDateTime quietUntil() const { return m_quietUntil; }
    void setLogger(Logger logger) { m_logger = std::move(logger); }
    void log(const QString &line) const;

    // Requests of this layer carry this value under QNetworkRequest::User, so
    // that other users of the same manager can tell them apart.
    static constexpr int RequestMarker = 0x51564843;

private:
    friend class CloudHttpJob;
    void jobFinished(CloudHttpCancelable *job);
    QByteArray basicAuthorization() const;
    void basicChallengeAnswered(const QUrl &url);
    void serverAskedForQuiet(double seconds);

    CloudClock *m_clock;
    QNetworkAccessManager *m_manager;
    CloudHttpTransport *m_transport = nullptr;
    bool m_usesOwnTransport = false;
    Logger m_logger;
    CloudHttpLimits m_limits;
    QList<std::shared_ptr<CloudHttpCancelable>> m_jobs;
    QList<QSslCertificate> m_caCertificates;
    QString m_basicUser;
    QString m_basicPassword;
    QList<QUrl> m_challengedOrigins;
    QDateTime m_quietUntil;
};

} // namespace quorvix
