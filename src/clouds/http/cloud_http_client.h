#pragma once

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
// inactivity time-out (every byte sent or received counts as one), classifies
// every failure the same way for all clouds (CloudHttpErrorKind) with the
// response's Retry-After, and tries a throttled request again by itself:
// after the Retry-After it asks for (at most MaxRetryWaitSeconds), or after
// 1, 2, 4 … seconds without one, at most request.maxRetries times.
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
    static constexpr double MaxRetryWaitSeconds = 60.0;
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

    CloudClock *m_clock;
    QNetworkAccessManager *m_manager;
    CloudHttpTransport *m_transport = nullptr;
    bool m_usesOwnTransport = false;
    Logger m_logger;
    QList<std::shared_ptr<CloudHttpCancelable>> m_jobs;
    QList<QSslCertificate> m_caCertificates;
    QString m_basicUser;
    QString m_basicPassword;
    QList<QUrl> m_challengedOrigins;
};

} // namespace quorvix
