/*
 * Carries out HTTP requests, each as a CloudHttpJob that the client keeps in m_jobs until it ends.
 * An attempt opens the files and goes out through QNetworkAccessManager or the client's own
 * transport. Both routes feed headersArrived(), takeBody() and bodySent() and end in conclude(),
 * which settles the result, then answers a Basic challenge, schedules a retry or calls finish().
 * Limits broken on the way are only flagged, and conclude() puts those flags before what the
 * network says. The client holds what jobs share: limits, clock, certificates, the credential and
 * the origins that asked for it.
 */
#include "clouds/http/cloud_http_client.h"

#include <QFile>
#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QSslConfiguration>
#include <QSslError>
#include <QTimer>

#include <algorithm>
#include <cmath>

#include "clouds/http/cloud_http_transport.h"
#include "clouds/http/cloud_trust_store.h"
#include "platform/string_table.h"
#include "store/cloud/cloud_clock.h"
#include "store/object_format.h"

// Warnings and above show by default, so the per-request debug lines appear only when this
// category is switched on.
Q_LOGGING_CATEGORY(lcCloudHttp, "quorvix.clouds.http", QtWarningMsg)

namespace quorvix {

namespace {

// The body of an upload: bytes before, the file read as it is sent, bytes after.
class UploadBodyDevice : public QIODevice {
public:
    // The file is borrowed: it must be open already and outlive this device.
    UploadBodyDevice(const QByteArray &prefix, QFile *file, const QByteArray &suffix)
        : m_prefix(prefix), m_file(file), m_suffix(suffix) {}
    // Random access, so that the body can be rewound and its size is known before sending.
    bool isSequential() const override { return false; }
    qint64 size() const override { return m_prefix.size() + m_file->size() + m_suffix.size(); }
    bool seek(qint64 pos) override { return pos >= 0 && pos <= size() && QIODevice::seek(pos); }

protected:
    // Fills the buffer across the three parts in one call. With a prefix of 10 bytes, a file of
    // 100 and a suffix of 5, a read of 20 at position 108 takes the file's last 2 bytes, then the
    // 5 of the suffix, and returns 7. At the end it returns 0.
    qint64 readData(char *data, qint64 maxSize) override {
        qint64 done = 0;
        qint64 at = pos();
        const qint64 fileSize = m_file->size();
        while (done < maxSize) {
            qint64 n = 0;
            if (at < m_prefix.size()) {
                n = std::min<qint64>(maxSize - done, m_prefix.size() - at);
                memcpy(data + done, m_prefix.constData() + at, size_t(n));
            } else if (at < m_prefix.size() + fileSize) {
                // The file's own position is set each time, as a seek on this device does not move
                // it.
                if (!m_file->seek(at - m_prefix.size()))
                    return -1;
                n = m_file->read(data + done, std::min(maxSize - done, m_prefix.size() + fileSize - at));
                // The file gave less than its size promised. Bytes already gathered are handed
                // over first; with none, the read fails.
                if (n <= 0)
                    return done > 0 ? done : -1;
            } else if (at < size()) {
                const qint64 offset = at - m_prefix.size() - fileSize;
                n = std::min<qint64>(maxSize - done, m_suffix.size() - offset);
                memcpy(data + done, m_suffix.constData() + offset, size_t(n));
            } else {
                break;
            }
            done += n;
            at += n;
        }
        return done;
    }
    // Read only.
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    QByteArray m_prefix;
    QFile *m_file;
    QByteArray m_suffix;
};

} // namespace

// One request from its first attempt to its report.
class CloudHttpJob : public QObject,
                     public CloudHttpCancelable,
                     public std::enable_shared_from_this<CloudHttpJob> {
public:
    CloudHttpJob(CloudHttpClient *client, const CloudHttpRequest &request, CloudHttpClient::Completion done,
                 CloudHttpClient::Progress progress)
        : m_client(client), m_request(request), m_done(std::move(done)), m_progress(std::move(progress)) {
        // Both timers fire once and are started again by their slots when the clock says the
        // moment has not come yet.
        m_inactivityTimer.setSingleShot(true);
        m_retryTimer.setSingleShot(true);
        connect(&m_inactivityTimer, &QTimer::timeout, this, &CloudHttpJob::checkInactivity);
        connect(&m_retryTimer, &QTimer::timeout, this, &CloudHttpJob::checkRetryDue);
    }
    // Stops a reply or exchange still under way, so that it cannot call into a job that is gone.
    ~CloudHttpJob() override { dropReply(); }

    // Ends the job without calling the completion. A second call, or one after the report, does
    // nothing.
    void cancel() override {
        if (!m_running)
            return;
        m_running = false;
        m_inactivityTimer.stop();
        m_retryTimer.stop();
        dropReply();
        // Comes last: it takes the job off the client's list, which may hold the last reference
        // besides the one kept until the next turn of the event loop.
        m_client->jobFinished(this);
    }
    bool isRunning() const override { return m_running; }
    // False while the job waits for a retry, as no reply or exchange exists then.
    bool awaitsAnswer() const override { return m_running && (m_reply || m_exchange); }

    void start() {
        // The first attempt leaves the event loop first, so that nothing is
        // ever reported from inside send().
        QTimer::singleShot(0, this, [this] {
            if (m_running)
                attempt();
        });
    }

private:
    CloudClock *clock() const { return m_client->clock(); }

    // Runs for the first try, for each retry and for the answer to a Basic challenge. What one
    // attempt learned is cleared here so that it cannot colour the next; m_answerChallenge alone
    // is meant to carry over.
    void attempt() {
        ++m_attempts;
        m_response = CloudHttpResponse();
        m_response.attempts = m_attempts;
        m_tlsErrors.clear();
        m_failureDetail = CloudHttpFailureDetail();
        m_timedOut = false;
        m_tooSlow = false;
        m_tooLarge = false;
        m_localFileError.clear();
        m_received = 0;
        m_sent = 0;
        m_status = 0;
        m_contentLength = -1;
        m_attemptStarted = clock()->now();
        // Worked out per attempt and used twice: against the announced length in headersArrived()
        // and against the bytes counted in takeBody().
        m_downloadLimit = m_client->downloadLimit(m_request.expectedDownloadBytes);

        // The credential goes along only after a challenge, either to this job or earlier to the
        // same origin. The value is kept because a 401 to a request that carried it must not be
        // answered again.
        m_sentCredential = m_client->hasBasicCredential() &&
                           (m_answerChallenge || m_client->sendsCredentialTo(m_request.url));

        QIODevice *body = nullptr;
        QByteArray smallBody;
        if (!m_request.uploadFile.isEmpty()) {
            m_uploadFile = std::make_unique<QFile>(m_request.uploadFile);
            if (!m_uploadFile->open(QIODevice::ReadOnly)) {
                failLocally(m_uploadFile->errorString());
                return;
            }
            body = m_uploadFile.get();
        }
        if (body && m_uploadFile->size() <= CloudHttpClient::InMemoryUploadBytes) {
            // A small file goes as bytes: Qt's network thread then needs no
            // round trip to this thread for every piece it reads from a device.
            smallBody = m_uploadFile->readAll();
            if (m_uploadFile->error() != QFileDevice::NoError) {
                failLocally(m_uploadFile->errorString());
                return;
            }
            smallBody = m_request.uploadPrefix + smallBody + m_request.uploadSuffix;
            m_uploadFile->close();
            // From here on a null body means that the content is in smallBody; the file is no
            // longer needed.
            body = nullptr;
        } else if (body) {
            if (!m_request.uploadPrefix.isEmpty() || !m_request.uploadSuffix.isEmpty()) {
                m_uploadBody = std::make_unique<UploadBodyDevice>(m_request.uploadPrefix, m_uploadFile.get(),
                                                                  m_request.uploadSuffix);
                // Unbuffered, because readData() takes pos() as the place of the bytes it is asked
                // for.
                m_uploadBody->open(QIODevice::ReadOnly | QIODevice::Unbuffered);
                body = m_uploadBody.get();
            }
        }
        if (!m_request.downloadFile.isEmpty()) {
            // Truncated on every attempt, so a retry never appends to the part that an earlier
            // attempt wrote.
            m_downloadFile = std::make_unique<QFile>(m_request.downloadFile);
            // Readable by the user only: a map may hold anything.
            if (!m_downloadFile->open(QIODevice::WriteOnly | QIODevice::Truncate,
                                      QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
                failLocally(m_downloadFile->errorString());
                return;
            }
        }
        // When a device streams the upload, smallBody is empty and the send functions take the
        // device instead.
        const QByteArray &bytes = m_request.uploadFile.isEmpty() ? m_request.body : smallBody;
        if (m_client->usesOwnTransport())
            sendOwn(body, bytes);
        else
            sendThroughQt(body, bytes);
        // Starts the inactivity watch; a server that never answers is then caught too.
        touch();
    }

    void sendThroughQt(QIODevice *body, const QByteArray &bytes) {
        QNetworkRequest request(m_request.url);
        for (const auto &[name, value] : std::as_const(m_request.headers))
            request.setRawHeader(name, value);
        request.setAttribute(QNetworkRequest::User, CloudHttpClient::RequestMarker);
        // Redirects are not followed here: a 3xx reaches the caller as an answer of its own, and
        // conclude() marks it OtherStatus.
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
        request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
        if (m_request.url.scheme() == QLatin1String("https"))
            request.setSslConfiguration(cloudTlsConfiguration(m_client->caCertificates()));
        // Set after the request's own headers, so it replaces an Authorization header among them.
        if (m_sentCredential)
            request.setRawHeader(QByteArrayLiteral("Authorization"), m_client->basicAuthorization());
        // The length is stated for uploads from a file, whether streamed or already read into
        // memory.
        if (body)
            request.setHeader(QNetworkRequest::ContentLengthHeader, body->size());
        else if (!m_request.uploadFile.isEmpty())
            request.setHeader(QNetworkRequest::ContentLengthHeader, bytes.size());

        QNetworkAccessManager *manager = m_client->networkAccessManager();
        QNetworkReply *reply = body ? manager->sendCustomRequest(request, m_request.method, body)
                                    : manager->sendCustomRequest(request, m_request.method, bytes);
        m_reply = reply;
        connect(reply, &QNetworkReply::metaDataChanged, this, [this] {
            if (!m_reply)
                return;
            m_status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
            const QVariant length = m_reply->header(QNetworkRequest::ContentLengthHeader);
            // -1 stands for a length not announced; headersArrived() lets that pass and takeBody()
            // counts the bytes instead.
            m_contentLength = length.isValid() ? length.toLongLong() : -1;
            headersArrived();
        });
        connect(reply, &QNetworkReply::readyRead, this, &CloudHttpJob::readBody);
        connect(reply, &QNetworkReply::uploadProgress, this, &CloudHttpJob::bodySent);
        // Only collects what was wrong with the certificate. The errors are not ignored, so the
        // handshake fails and replyFinished() uses these texts for the report.
        connect(reply, &QNetworkReply::sslErrors, this, [this, reply](const QList<QSslError> &errors) {
            for (const QSslError &error : errors)
                m_tlsErrors << error.errorString();
            const CloudCertificateFacts facts = cloudCertificateFactsOf(
                reply->sslConfiguration().peerCertificate(), errors, m_request.url.host());
            m_failureDetail.certificateSubject = facts.subject;
            m_failureDetail.certificateIssuer = facts.issuer;
        });
        connect(reply, &QNetworkReply::finished, this, &CloudHttpJob::replyFinished);
    }

    void sendOwn(QIODevice *body, const QByteArray &bytes) {
        CloudHttpWireRequest wire;
        wire.method = m_request.method;
        wire.url = m_request.url;
        wire.headers = m_request.headers;
        if (m_sentCredential) {
            // The header list can hold a name more than once, so earlier Authorization entries are
            // taken out before the credential is added.
            wire.headers.removeIf([](const auto &header) {
                return header.first.compare("Authorization", Qt::CaseInsensitive) == 0;
            });
            wire.headers.append({QByteArrayLiteral("Authorization"), m_client->basicAuthorization()});
        }
        if (body) {
            wire.bodyDevice = body;
            wire.bodyDeviceSize = body->size();
        } else {
            wire.body = bytes;
        }
        // These methods change nothing on the server, so the transport is told they may be
        // repeated. That concerns the wire request alone: shouldRetry() goes by the request's own
        // flag.
        static const QByteArrayList safeMethods = {"GET", "HEAD", "OPTIONS", "PROPFIND"};
        wire.idempotent = m_request.idempotent || safeMethods.contains(m_request.method);
        CloudHttpExchangeHandler handler;
        handler.headers = [this](const CloudHttpResponseParser &response) {
            m_status = response.status();
            m_contentLength = response.contentLength();
            touch();
            headersArrived();
        };
        handler.body = [this](const char *data, qsizetype size) { return takeBody(data, size); };
        handler.sent = [this](qint64 done, qint64 total) { bodySent(done, total); };
        handler.finished = [this](const CloudHttpResponseParser *response, CloudHttpErrorKind failure,
                                  const QString &reason, const CloudHttpFailureDetail &detail) {
            // Cleared first: the exchange is over, and dropReply() must not abort it later.
            m_exchange = 0;
            if (!m_running)
                return;
            m_inactivityTimer.stop();
            if (failure != CloudHttpErrorKind::None || !response) {
                // An answer cut short is no answer: its status does not stand.
                m_tlsErrors = detail.tlsErrors;
                m_failureDetail = detail;
                const QString text = failure == CloudHttpErrorKind::Tls && !detail.tlsErrors.isEmpty()
                                         ? detail.tlsErrors.join(QLatin1Char('\n'))
                                         : withoutAddress(reason);
                // Status 0 goes in whatever the server had sent. An end with neither a failure nor
                // a response counts as a network error.
                conclude(0, QByteArray(), {},
                         failure == CloudHttpErrorKind::None ? CloudHttpErrorKind::Network : failure, text);
                return;
            }
            conclude(response->status(), response->reason(), response->headers(), CloudHttpErrorKind::None,
                     {});
        };
        m_exchange = m_client->transport()->start(wire, std::move(handler));
    }

    bool isSuccessStatus() const { return m_status >= 200 && m_status < 300; }

    // A download announcing more than it may write is refused before any of its bytes is written.
    void headersArrived() {
        // Only a successful download is measured; an error's body goes to memory, not to the file.
        // An unknown length, -1, passes, and so does one equal to the limit.
        if (!m_downloadFile || !isSuccessStatus() || m_contentLength <= m_downloadLimit || m_tooLarge)
            return;
        m_tooLarge = true;
        // Ended from the event loop: this runs inside the transport's reading.
        QTimer::singleShot(0, this, [this] {
            // Checked again because the job may have ended meanwhile, and because a new attempt
            // clears m_tooLarge and must not be stopped for the old one.
            if (!m_running || !m_tooLarge)
                return;
            if (m_reply) {
                // The abort makes the reply finish, and replyFinished() leads to conclude(), which
                // finds m_tooLarge set.
                m_reply->abort();
                return;
            }
            if (m_exchange) {
                // An exchange dropped by this side is concluded here by hand.
                dropReply();
                conclude(0, QByteArray(), {}, CloudHttpErrorKind::TooLarge, QString());
            }
        });
    }

    void bodySent(qint64 done, qint64 total) {
        // Kept as a maximum, so a body that is sent again from its start does not lower the count
        // the minimum rate is reckoned from.
        m_sent = std::max(m_sent, done);
        touch();
        // A request that uploads a file reports the bytes sent; for others takeBody() reports the
        // bytes received.
        if (m_progress && done > 0 && !m_request.uploadFile.isEmpty())
            m_progress(done, total);
    }

    void readBody() {
        if (!m_reply || !m_reply->isReadable())
            return;
        // Read again here since the body's handling depends on the status: it decides between the
        // file and memory.
        m_status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        const QVariant length = m_reply->header(QNetworkRequest::ContentLengthHeader);
        m_contentLength = length.isValid() ? length.toLongLong() : -1;
        const QByteArray data = m_reply->readAll();
        if (!takeBody(data.constData(), data.size()))
            m_reply->abort();
    }

    // Body bytes of the answer: into the download file for a success, else
    // kept in memory up to a bound. False when the file cannot take them.
    bool takeBody(const char *data, qint64 size) {
        touch();
        m_received += size;
        // Qt's download progress signal is held back for small pieces: the bytes read count.
        if (m_progress && size > 0 && m_request.uploadFile.isEmpty() && isSuccessStatus())
            m_progress(m_received, m_contentLength);
        if (!m_running)
            return false;
        if (fellBehindMinimumRate()) {
            // Bytes come, but too few: the request ends as if it had gone silent.
            m_timedOut = true;
            m_tooSlow = true;
            return false;
        }
        if (m_downloadFile && isSuccessStatus()) {
            // Counts what really came, so a server that announced no length, or too small a one,
            // is still held to the limit. The piece that crosses it is not written.
            if (m_tooLarge || m_received > m_downloadLimit) {
                m_tooLarge = true;
                return false;
            }
            if (m_downloadFile->write(data, size) != size) {
                // Kept for conclude(), where a local file error outranks the network error that
                // ending the transfer brings about.
                m_localFileError = m_downloadFile->errorString();
                return false;
            }
            return true;
        }
        if (m_response.body.size() + size <= CloudHttpClient::MaxKeptBodyBytes)
            m_response.body.append(data, size);
        return true;
    }

    // The request's own time-out wins when it is above zero; otherwise the client's limit holds.
    double inactivitySeconds() const {
        return m_request.inactivityTimeoutSeconds > 0 ? m_request.inactivityTimeoutSeconds
                                                      : m_client->limits().inactivitySeconds;
    }

    // The latest moment the attempt may go on without moving more bytes: its
    // inactivity time-out after the last sign of life, and no later than the
    // minimum average rate allows for the bytes moved so far.
    QDateTime rateDeadline() const {
        // A rate of zero or less switches the check off, which the invalid date tells the callers.
        const double rate = m_client->limits().minimumBytesPerSecond;
        if (rate <= 0)
            return QDateTime();
        // With a time-out of 60 seconds and a rate of 1000 bytes per second, an attempt that has
        // moved 30000 bytes may last 60 + 30 = 90 seconds from its start. The cap below keeps the
        // sum in milliseconds within range when the rate is tiny.
        const double allowed = inactivitySeconds() + double(m_sent + m_received) / rate;
        return m_attemptStarted.addMSecs(qint64(std::min(allowed, 1e9) * 1000.0));
    }

    bool fellBehindMinimumRate() const {
        const QDateTime byRate = rateDeadline();
        return byRate.isValid() && clock()->now() > byRate;
    }

    // Every sign of life moves the deadline; the timer looks at it when it fires.
    void touch() {
        if (!m_running)
            return;
        m_deadline = clock()->now().addMSecs(qint64(inactivitySeconds() * 1000.0));
        // A running timer is left alone, which spares a restart for every piece of data. With a 30
        // second time-out and bytes at 20 seconds, it fires at 30, finds the deadline at 50 and is
        // started for the remaining 20.
        if (!m_inactivityTimer.isActive())
            m_inactivityTimer.start(std::max(1, clock()->timerInterval(inactivitySeconds())));
    }

    void checkInactivity() {
        if (!m_running || (!m_reply && !m_exchange))
            return;
        const QDateTime now = clock()->now();
        const QDateTime byRate = rateDeadline();
        // Whichever limit comes first decides when to stop, and later whether the message says too
        // slow or timed out.
        const bool rateFirst = byRate.isValid() && byRate < m_deadline;
        const qint64 remaining = now.msecsTo(rateFirst ? byRate : m_deadline);
        if (remaining > 0) {
            m_inactivityTimer.start(std::max(1, clock()->timerInterval(remaining / 1000.0)));
            return;
        }
        m_timedOut = true;
        m_tooSlow = rateFirst;
        if (m_reply) {
            // The finished signal that follows brings the job to conclude(); an exchange on the
            // own transport is concluded below instead.
            m_reply->abort();
            return;
        }
        dropReply();
        // The Network kind is only a filler: m_timedOut is set, and conclude() turns it into
        // TimedOut.
        conclude(0, QByteArray(), {}, CloudHttpErrorKind::Network, QString());
    }

    void replyFinished() {
        QNetworkReply *reply = m_reply;
        if (!reply || !m_running)
            return;
        m_inactivityTimer.stop();
        // Takes what is left in the reply, and has to come before dropReply() lets go of it.
        // Status, headers and error texts are copied out for the same reason.
        readBody();
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        CloudHttpHeaders headers;
        for (const auto &[name, value] : reply->rawHeaderPairs())
            headers.append({name, value});
        const QNetworkReply::NetworkError networkError = reply->error();
        const QString networkErrorText = reply->errorString();
        const QByteArray reason = reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toByteArray();
        dropReply();
        CloudHttpErrorKind failure = CloudHttpErrorKind::None;
        QString failureText;
        // Qt names a failed HTTP status as an error of its own (404 as
        // ContentNotFoundError …): that is the status's to tell. A failure of
        // the connection, or any failure after a success status (the body cut
        // short, a coding that cannot be read), fails the request.
        const bool connectionFailure = networkError != QNetworkReply::NoError &&
                                       (networkError < 200 || status == 0 || (status >= 200 && status < 300));
        if (networkError == QNetworkReply::ConnectionRefusedError)
            m_failureDetail.connectFailure = CloudHttpConnectFailure::Refused;
        else if (networkError == QNetworkReply::HostNotFoundError)
            m_failureDetail.connectFailure = CloudHttpConnectFailure::HostNotFound;
        if (connectionFailure) {
            // Collected certificate errors mark the failure as one of TLS even when Qt names a
            // different error.
            const bool tls = networkError == QNetworkReply::SslHandshakeFailedError || !m_tlsErrors.isEmpty();
            failure = tls ? CloudHttpErrorKind::Tls : CloudHttpErrorKind::Network;
            failureText = tls && !m_tlsErrors.isEmpty() ? m_tlsErrors.join(QLatin1Char('\n'))
                                                        : withoutAddress(networkErrorText);
        }
        conclude(status, reason, headers, failure, failureText);
    }

    // How the attempt ended: the answer's status line and headers (status 0
    // for none), and the failure of the connection when there was one.
    void conclude(int status, const QByteArray &reason, const CloudHttpHeaders &headers,
                  CloudHttpErrorKind failure, const QString &failureText) {
        // Set before the branches below, since the log line and the Retry-After reading need the
        // answer as it came; a failure then resets the status to 0.
        m_response.status = status;
        m_response.headers = headers;
        const QByteArray retryAfter = m_response.header(QByteArrayLiteral("Retry-After"));
        // The answer's own Date header goes along, because Retry-After may be a date by the
        // server's clock.
        m_response.retryAfterSeconds =
            parseRetryAfter(retryAfter, clock()->now(), m_response.header(QByteArrayLiteral("Date")));
        m_client->log(cloudHttpLogLine(m_request.method, m_request.url, m_response.status));

        // The order of these cases matters. Stopping a transfer from this side also surfaces as a
        // network failure, so the reasons noted by the job itself are looked at before the one
        // passed in.
        if (!m_localFileError.isEmpty()) {
            failLocally(m_localFileError);
            return;
        }
        if (m_tooLarge) {
            m_response.status = 0;
            m_response.error = CloudHttpErrorKind::TooLarge;
            m_response.errorText =
                stringWithObjectFormat(localizedString(QStringLiteral("cloud_download_too_large_fmt")),
                                       {QString::number(m_downloadLimit)});
        } else if (m_timedOut) {
            m_response.status = 0;
            m_response.error = CloudHttpErrorKind::TimedOut;
            m_response.errorText =
                m_tooSlow
                    ? stringWithObjectFormat(localizedString(QStringLiteral("cloud_request_too_slow_fmt")),
                                             {QString::number(m_client->limits().minimumBytesPerSecond)})
                    : stringWithObjectFormat(localizedString(QStringLiteral("cloud_request_timed_out_fmt")),
                                             {QString::number(inactivitySeconds())});
        } else if (failure != CloudHttpErrorKind::None) {
            // Whatever the status said: an answer cut short is no answer.
            m_response.status = 0;
            m_response.error = failure;
            m_response.errorText = failureText.isEmpty()
                                       ? localizedString(QStringLiteral("cloud_response_cut_short"))
                                       : failureText;
            m_response.connectFailure = m_failureDetail.connectFailure;
            if (failure == CloudHttpErrorKind::Tls) {
                m_response.certificateSubject = m_failureDetail.certificateSubject;
                m_response.certificateIssuer = m_failureDetail.certificateIssuer;
            }
        } else if (m_response.status > 0) {
            // Redirect statuses are singled out, as nothing here follows them.
            m_response.error = m_response.status >= 300 && m_response.status < 400
                                   ? CloudHttpErrorKind::OtherStatus
                                   : cloudHttpErrorKindForStatus(m_response.status);
            if (!m_response.ok())
                m_response.errorText = QStringLiteral("HTTP %1 %2")
                                           .arg(m_response.status)
                                           .arg(QString::fromLatin1(reason))
                                           .trimmed();
        } else {
            m_response.error = CloudHttpErrorKind::Network;
            m_response.errorText = localizedString(QStringLiteral("cloud_response_cut_short"));
        }
        // Some servers answer 200 with something else, such as a sign-in page. Taken for a
        // listing, it would look like an empty folder, so the answer becomes a failure and its
        // body is dropped.
        if (m_response.ok() && !m_request.listedUnder.isEmpty() && !holdsListing()) {
            m_response.status = 0;
            m_response.error = CloudHttpErrorKind::OtherStatus;
            m_response.errorText = localizedString(QStringLiteral("cloud_answer_not_a_listing"));
            m_response.body.clear();
        }
        // Written bytes may still sit in the buffer, and a full disk may show only now; without
        // this check a short file would pass for a complete one.
        if (m_response.ok() && m_downloadFile && !m_downloadFile->flush()) {
            failLocally(m_downloadFile->errorString());
            return;
        }
        if (m_downloadFile)
            m_downloadFile->close();
        if (isBasicChallengeToAnswer()) {
            // Answered at once with the credential; this does not count as a retry.
            m_answerChallenge = true;
            m_client->basicChallengeAnswered(m_request.url);
            // attempt() counts up again, so the number of attempts stays the same and the retries
            // allowed are not used up.
            --m_attempts;
            attempt();
            return;
        }
        // Recorded even if this request is not retried, because the quiet time belongs to the
        // client and not to one job.
        if (m_response.retryAfterSeconds > 0 && isThrottledAnswer())
            m_client->serverAskedForQuiet(m_response.retryAfterSeconds);
        if (shouldRetry()) {
            scheduleRetry();
            return;
        }
        finish();
    }

    // Throttled means a 429-style error, a 503, or whatever the request's own test recognises;
    // that test is asked only when a status came back.
    bool isThrottledAnswer() const {
        return m_response.error == CloudHttpErrorKind::TooManyRequests || m_response.status == 503 ||
               (m_response.status > 0 && m_request.isThrottled && m_request.isThrottled(m_response));
    }

    bool holdsListing() const { return m_response.json().value(m_request.listedUnder).isArray(); }

    bool isBasicChallengeToAnswer() const {
        if (m_response.status != 401 || m_sentCredential || !m_client->hasBasicCredential())
            return false;
        // A server may offer several schemes, each in a header of its own, or folded into one.
        for (const auto &[name, value] : m_response.headers) {
            if (name.compare("WWW-Authenticate", Qt::CaseInsensitive) != 0)
                continue;
            for (const QByteArray &line : value.split('\n')) {
                for (const QByteArray &part : line.split(',')) {
                    const QByteArray scheme = part.trimmed();
                    if (scheme.left(5).compare("Basic", Qt::CaseInsensitive) == 0 &&
                        (scheme.size() == 5 || scheme.at(5) == ' '))
                        return true;
                }
            }
        }
        return false;
    }

    bool shouldRetry() const {
        // With maxRetries at 2 the test holds back after the third attempt: the first try and two
        // more.
        if (m_attempts > m_request.maxRetries)
            return false;
        // A server that asks to be left alone for longer is asked again by a
        // later pass, not by a request waiting here.
        if (m_response.retryAfterSeconds > m_client->limits().maxRetryWaitSeconds)
            return false;
        // A throttled request counts as not carried out, so it is sent again even when it is not
        // idempotent. Other transient failures are retried only for idempotent requests, since the
        // server may have acted already.
        if (isThrottledAnswer())
            return true;
        return m_request.idempotent && m_response.isTransient();
    }

    void scheduleRetry() {
        double wait = m_response.retryAfterSeconds;
        // A negative value means the server named no wait. The wait then doubles: the first retry
        // waits one unit, the second two, the third four, up to the limit.
        if (wait < 0)
            wait = CloudHttpClient::FirstRetryWaitSeconds * std::pow(2.0, m_attempts - 1);
        wait = std::min(wait, m_client->limits().maxRetryWaitSeconds);
        m_retryAt = clock()->now().addMSecs(qint64(wait * 1000.0));
        m_retryTimer.start(std::max(1, clock()->timerInterval(wait)));
    }

    void checkRetryDue() {
        if (!m_running)
            return;
        const qint64 remaining = clock()->now().msecsTo(m_retryAt);
        // The timer may fire before the client's clock has reached m_retryAt; it is then started
        // for the rest.
        if (remaining > 0) {
            m_retryTimer.start(std::max(1, clock()->timerInterval(remaining / 1000.0)));
            return;
        }
        attempt();
    }

    // The error text of Qt Network names the address; the query may hold secrets.
    QString withoutAddress(QString text) const {
        // Host and path stay, so the message still tells which call failed.
        const QString shown = m_request.url.host() + m_request.url.path();
        // The full forms are replaced before the one without a query. The other way round, the
        // shorter form would match first and leave the query standing in the text.
        for (const QUrl::ComponentFormattingOptions form : {QUrl::FullyEncoded, QUrl::PrettyDecoded})
            text.replace(m_request.url.toString(form), shown);
        text.replace(m_request.url.toString(QUrl::RemoveQuery), shown);
        return text;
    }

    void failLocally(const QString &reason) {
        // Stops whatever is under way first, so that no late signal competes with this result. A
        // local file error goes straight to finish(), without a retry.
        dropReply();
        m_response.status = 0;
        m_response.error = CloudHttpErrorKind::LocalFile;
        m_response.errorText = reason;
        // Never from inside the call that started the attempt.
        QTimer::singleShot(0, this, [this] {
            if (m_running)
                finish();
        });
    }

    void finish() {
        // Cleared before the report, so the completion finds the call no longer running and a
        // cancel() from inside it does nothing.
        m_running = false;
        m_inactivityTimer.stop();
        m_retryTimer.stop();
        // The body device goes before the file it reads. All files are closed by the time the
        // completion runs, so the caller may read, move or delete them.
        m_uploadBody.reset();
        m_uploadFile.reset();
        m_downloadFile.reset();
        // Moved out of the job, so that what the completion captured is released when this
        // function returns.
        const CloudHttpClient::Completion done = std::move(m_done);
        const CloudHttpResponse response = m_response;
        auto self = shared_from_this(); // lives until the report has been made
        // The job leaves the client's list before the report, so the completion may send new
        // requests or cancel all others without meeting it.
        m_client->jobFinished(this);
        if (done)
            done(response);
    }

    void dropReply() {
        // The number is zeroed before the abort, so anything the abort calls back finds no
        // exchange here.
        if (const quint64 exchange = std::exchange(m_exchange, 0))
            m_client->transport()->abort(exchange);
        if (QNetworkReply *reply = m_reply) {
            // Cleared and disconnected before abort(), which emits finished() at once and would
            // otherwise lead into replyFinished(). Deletion is deferred because this may run
            // inside one of the reply's own signals.
            m_reply = nullptr;
            reply->disconnect(this);
            if (reply->isRunning())
                reply->abort();
            reply->deleteLater();
        }
        // Closed only after the reply has stopped, as it may still be reading from them.
        if (m_uploadBody)
            m_uploadBody->close();
        if (m_uploadFile)
            m_uploadFile->close();
    }

    // Not owned. The client cancels its jobs in its destructor, so a running job can rely on it.
    CloudHttpClient *m_client;
    // A copy, because every retry is built from it again.
    CloudHttpRequest m_request;
    CloudHttpClient::Completion m_done;
    CloudHttpClient::Progress m_progress;
    // True from construction, before the first attempt leaves; cancel() or finish() clears it for
    // good.
    bool m_running = true;
    int m_attempts = 0;
    QPointer<QNetworkReply> m_reply;
    quint64 m_exchange = 0; // on the client's own transport
    int m_status = 0;
    qint64 m_contentLength = -1;
    std::unique_ptr<QFile> m_uploadFile;
    // Declared after m_uploadFile so that it is destroyed first: it reads through a plain pointer
    // to that file.
    std::unique_ptr<QIODevice> m_uploadBody;
    std::unique_ptr<QFile> m_downloadFile;
    CloudHttpResponse m_response;
    QStringList m_tlsErrors;
    CloudHttpFailureDetail m_failureDetail;
    QString m_localFileError;
    bool m_timedOut = false;
    bool m_tooSlow = false;
    bool m_tooLarge = false;
    // Whether this attempt carried the client's credential.
    bool m_sentCredential = false;
    // Set by a Basic challenge and kept for the rest of the job, so later retries carry the
    // credential as well.
    bool m_answerChallenge = false;
    qint64 m_received = 0;
    qint64 m_sent = 0;
    qint64 m_downloadLimit = 0;
    QDateTime m_attemptStarted;
    QTimer m_inactivityTimer;
    QTimer m_retryTimer;
    // The moment the attempt counts as silent; touch() moves it on.
    QDateTime m_deadline;
    QDateTime m_retryAt;
};

int CloudHttpClient::awaitedAnswerCount() const {
    // Counts only jobs with a request out, not those waiting for a retry or for their first
    // attempt.
    return int(
        std::count_if(m_jobs.cbegin(), m_jobs.cend(),
                      [](const std::shared_ptr<CloudHttpCancelable> &job) { return job->awaitsAnswer(); }));
}

qint64 CloudHttpClient::downloadLimit(qint64 expectedBytes) const {
    // A negative size means the caller does not know it, so only the general maximum holds. An
    // expected 1000 bytes with a margin of 500 allows 1500, if the maximum is no lower.
    if (expectedBytes < 0)
        return m_limits.maxDownloadBytes;
    return std::min(m_limits.maxDownloadBytes, expectedBytes + m_limits.downloadMarginBytes);
}

CloudHttpClient::CloudHttpClient(CloudClock *clock, QObject *parent)
    : QObject(parent), m_clock(clock ? clock : CloudClock::systemClock()),
      m_manager(new QNetworkAccessManager(this)) {
    // The same redirect policy that each request sets for itself.
    m_manager->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
}

CloudHttpClient::~CloudHttpClient() {
    // Has to happen here: the jobs reach for the clock, the transport and the list through the
    // client, and all of these still exist now.
    cancelAll();
}

// The transport is made on first need and kept when switched off again, so exchanges already
// running on it can go on. Jobs ask for the choice at each attempt, so a retry may take the other
// route.
void CloudHttpClient::setUsesOwnTransport(bool own) {
    if (own && !m_transport) {
        m_transport = new CloudHttpTransport(this);
        m_transport->setCaCertificates(m_caCertificates);
    }
    m_usesOwnTransport = own;
}

void CloudHttpClient::setCaCertificates(const QList<QSslCertificate> &certificates) {
    m_caCertificates = certificates;
    // Qt's route reads the list for each request, but the transport has a setting of its own that
    // must be kept in step.
    if (m_transport)
        m_transport->setCaCertificates(m_caCertificates);
}

CloudHttpCall CloudHttpClient::send(const CloudHttpRequest &request, Completion done, Progress progress) {
    auto job = std::make_shared<CloudHttpJob>(this, request, std::move(done), std::move(progress));
    // The list's reference keeps the job alive, and it is entered before the start so that
    // cancelAll() reaches it even before its first attempt.
    m_jobs.append(job);
    job->start();
    return CloudHttpCall(job);
}

void CloudHttpClient::cancelAll() {
    // A copy, because each cancel() takes its job out of m_jobs while the loop runs.
    const auto jobs = m_jobs;
    for (const auto &job : jobs)
        job->cancel();
}

void CloudHttpClient::jobFinished(CloudHttpCancelable *job) {
    const auto found =
        std::find_if(m_jobs.begin(), m_jobs.end(),
                     [job](const std::shared_ptr<CloudHttpCancelable> &j) { return j.get() == job; });
    // A job already taken off the list is no error.
    if (found == m_jobs.end())
        return;
    // Released once the current event is handled: the job may be inside its own slot.
    QTimer::singleShot(0, this, [keep = *found] {});
    // Erased only after the timer above has taken its own reference, or the job could be destroyed
    // in the middle of its call.
    m_jobs.erase(found);
}

void CloudHttpClient::setBasicCredential(const QString &user, const QString &password) {
    m_basicUser = user;
    // An empty user name means no credential, so a password given with it is not kept.
    m_basicPassword = user.isEmpty() ? QString() : password;
    // Origins that asked for the old credential get the new one only after they ask again.
    m_challengedOrigins.clear();
}

bool CloudHttpClient::sendsCredentialTo(const QUrl &url) const {
    // Compared by origin, so one challenge covers the other paths of the same server but no other
    // server.
    return hasBasicCredential() && m_challengedOrigins.contains(cloudHttpOrigin(url));
}

void CloudHttpClient::basicChallengeAnswered(const QUrl &url) {
    const QUrl origin = cloudHttpOrigin(url);
    // Each origin is listed once, however many jobs were challenged at the same time.
    if (!m_challengedOrigins.contains(origin))
        m_challengedOrigins.append(origin);
}

void CloudHttpClient::serverAskedForQuiet(double seconds) {
    const QDateTime until =
        m_clock->now().addMSecs(qint64(std::min(seconds, m_limits.maxQuietSeconds) * 1000.0));
    // The quiet time is only ever extended: if it lasts 30 more seconds, a later request for 10
    // changes nothing. The cap above limits what one server can ask for.
    if (!m_quietUntil.isValid() || until > m_quietUntil)
        m_quietUntil = until;
}

QByteArray CloudHttpClient::basicAuthorization() const {
    // User and password are joined by a colon as UTF-8, then encoded in Base64, as the Basic
    // scheme has it.
    return QByteArrayLiteral("Basic ") + (m_basicUser.toUtf8() + ':' + m_basicPassword.toUtf8()).toBase64();
}

void CloudHttpClient::log(const QString &line) const {
    // A logger that was set takes the line instead of the logging category, not in addition to it.
    if (m_logger)
        m_logger(line);
    else
        qCDebug(lcCloudHttp).noquote() << line;
}

} // namespace quorvix
