#pragma once

#include <QList>
#include <QObject>

#include <functional>
#include <memory>

#include "clouds/http/cloud_http_request.h"

class QNetworkAccessManager;

namespace quorvix {

class CloudClock;

// Something running that its starter may stop.
class CloudHttpCancelable {
public:
    virtual ~CloudHttpCancelable() = default;
    // After cancel() nothing is reported any more.
    virtual void cancel() = 0;
    virtual bool isRunning() const = 0;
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

// The one HTTP layer of every cloud, on Qt Network's QNetworkAccessManager.
// It sends JSON, form and raw requests, streams an upload from a file and a
// download into a file, ends a request that shows no sign of life for its
// inactivity time-out (every byte sent or received counts as one), classifies
// every failure the same way for all clouds (CloudHttpErrorKind) with the
// response's Retry-After, and tries a throttled request again by itself:
// after the Retry-After it asks for (at most MaxRetryWaitSeconds), or after
// 1, 2, 4 … seconds without one, at most request.maxRetries times.
//
// TLS is always verified: a certificate the system does not trust fails the
// request with the reason. Redirects are not followed (an API answers none,
// and a token must not follow one to another host). Waiting is measured on a
// CloudClock, so tests move time by hand.
//
// Completions and progress reports come on the main thread from the event
// loop, never from inside send(). Each logged request shows its method,
// host, path and status only (logging category "quorvix.clouds.http", off by
// default, or the logger set here).
class CloudHttpClient : public QObject {
public:
    static constexpr double MaxRetryWaitSeconds = 60.0;
    static constexpr double FirstRetryWaitSeconds = 1.0;
    // Error bodies kept in memory stop growing here.
    static constexpr qint64 MaxKeptBodyBytes = 16 * 1024 * 1024;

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

    QNetworkAccessManager *networkAccessManager() const { return m_manager; }
    CloudClock *clock() const { return m_clock; }
    void setLogger(Logger logger) { m_logger = std::move(logger); }
    void log(const QString &line) const;

    // Requests of this layer carry this value under QNetworkRequest::User, so
    // that other users of the same manager can tell them apart.
    static constexpr int RequestMarker = 0x51564843;

private:
    friend class CloudHttpJob;
    void jobFinished(CloudHttpCancelable *job);

    CloudClock *m_clock;
    QNetworkAccessManager *m_manager;
    Logger m_logger;
    QList<std::shared_ptr<CloudHttpCancelable>> m_jobs;
};

} // namespace quorvix
