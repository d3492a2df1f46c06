#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QSslCertificate>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>

#include "clouds/http/cloud_http_client.h"
#include "clouds/webdav/webdav_multistatus.h"

namespace quorvix {

class CloudClock;
class WebDAVCall;

// How a WebDAV request ended: the HTTP answer (status, error kind and text)
// and, for a PROPFIND answered with a multistatus document, its responses.
struct WebDAVResult {
    CloudHttpResponse http;
    QList<WebDAVResource> resources;

    bool ok() const { return http.ok(); }
    int status() const { return http.status; }
    // No HTTP answer came (refused, reset, TLS refused, timed out).
    bool isTransportFailure() const { return http.status == 0; }
    QString errorText() const { return http.errorText; }
};

// The version of a file as the server describes it: its entity tag, or
// where the server names none (nginx), its last-modified date with its
// length ("~<milliseconds>-<bytes>", never taken for an entity tag). Null
// when neither is given.
QString webDAVVersionOf(const WebDAVResource &resource);
// Whether a recorded version is the server's entity tag (which a condition
// may carry) rather than a date and length.
bool isWebDAVEntityTag(const QString &version);

// The WebDAV requests of one service, on the shared HTTP layer: PROPFIND
// (all properties, Depth 0 or 1), MKCOL, MOVE (Overwrite F), DELETE, GET
// streamed into a file and PUT streamed from a file, with optional
// conditions. It answers the server's Basic challenge with the user name and
// password it was made with (and afterwards sends them at once), trusts the
// certificate authorities given beside the system's, and runs at most
// MaxConcurrentRequests requests at a time; the others wait in order.
//
// Request paths are relative to the base URL (whose path gets a trailing
// "/"), or absolute on its host when they begin with "/"; every component is
// percent-encoded here. A path with a "." or ".." component is refused
// without a request. Completions come on the main thread from the event loop.
class WebDAVRequestManager : public QObject {
public:
    static constexpr int MaxConcurrentRequests = 3;
    // Seconds without a sign of life after which a request ends.
    static constexpr double InactivityTimeoutSeconds = 120.0;
    // Uploads larger than this ask for "100 Continue" (sent again without when the server refuses, 417).
    static constexpr qint64 ExpectContinueBytes = 15 * 1024;

    using Completion = std::function<void(const WebDAVResult &result)>;
    using Progress = CloudHttpClient::Progress;

    WebDAVRequestManager(const QUrl &baseUrl, const QString &user, const QString &password,
                         CloudClock *clock = nullptr, QObject *parent = nullptr);
    ~WebDAVRequestManager() override;

    QUrl baseUrl() const { return m_baseUrl; }
    bool hasCredential() const { return m_http->hasBasicCredential(); }
    QString user() const { return m_user; }
    CloudHttpClient *http() const { return m_http; }
    void setCaCertificates(const QList<QSslCertificate> &certificates) {
        m_http->setCaCertificates(certificates);
    }
    // The server path of the DAV root that PROPFIND answers are read against.
    void setDavRoot(const QString &path) { m_davRoot = path; }
    QString davRoot() const { return m_davRoot; }

    // The address of a request path; an invalid URL for a refused path.
    QUrl urlForPath(const QString &requestPath) const;
    // The decoded server path of a request path ("/cloud/remote.php/webdav/Quorvix").
    QString serverPathFor(const QString &requestPath) const;

    CloudHttpCall propfind(const QString &requestPath, int depth, Completion done);
    CloudHttpCall mkcol(const QString &requestPath, Completion done);
    CloudHttpCall move(const QString &sourcePath, const QString &destinationPath, Completion done);
    CloudHttpCall remove(const QString &requestPath, Completion done);
    // A download growing well past `expectedBytes` (the listed size, -1 unknown) is stopped.
    CloudHttpCall get(const QString &requestPath, const QString &downloadFile, Completion done,
                      Progress progress = {}, qint64 expectedBytes = -1);
    // `headers` carry the conditions ("If-Match", "If-None-Match").
    CloudHttpCall put(const QString &requestPath, const QString &uploadFile, const CloudHttpHeaders &headers,
                      Completion done, Progress progress = {});

    // Whether the server's listings name entity tags, as far as a listing
    // of a file showed it (none seen yet: false). A server that names none
    // in listings may still send them with a download; they are not its version then.
    bool listsEntityTags() const { return m_listsEntityTags; }
    void setListsEntityTags(bool names) { m_listsEntityTags = names; }

    int runningCount() const { return m_running; }
    int waitingCount() const { return int(m_waiting.size()); }
    // Stops every request, running or waiting (nothing is reported).
    void cancelAll();

private:
    friend class WebDAVCall;
    CloudHttpCall enqueue(CloudHttpRequest request, bool parseMultistatus, Completion done,
                          Progress progress);
    void startWaiting();
    void callFinished(WebDAVCall *call);
    void dequeue(WebDAVCall *call);

    QUrl m_baseUrl;
    QString m_user;
    QString m_davRoot;
    CloudHttpClient *m_http;
    QList<std::shared_ptr<WebDAVCall>> m_waiting;
    QList<std::shared_ptr<WebDAVCall>> m_active;
    int m_running = 0;
    bool m_listsEntityTags = false;
};

} // namespace quorvix
