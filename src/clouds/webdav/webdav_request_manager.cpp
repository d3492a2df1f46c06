/*
 * Builds WebDAV requests for one server and runs them through a queue with a fixed number of
 * places. A request method turns its path into an encoded URL and hands the request to enqueue,
 * which wraps it in a call object and adds it to the waiting list. startWaiting moves calls to the
 * active list and sends them; an answer or a cancel gives the place back through callFinished,
 * which lets the next one in. The lists keep the calls alive, while a call holds a plain pointer
 * to the manager, so the destructor cancels them first.
 */
#include "clouds/webdav/webdav_request_manager.h"

#include <QFileInfo>
#include <QPointer>
#include <QTimer>

#include "platform/string_table.h"

namespace quorvix {

namespace {

const QByteArray ExpectHeader = QByteArrayLiteral("Expect");

} // namespace

QString webDAVVersionOf(const WebDAVResource &resource) {
    if (!resource.eTag.isEmpty())
        return resource.eTag;
    // HTTP dates count whole seconds, so the length helps to tell apart two changes within one.
    // 1700000000000 ms and 512 bytes give "~1700000000000-512".
    if (!resource.lastModified.isValid() || resource.contentLength < 0)
        return QString();
    return QStringLiteral("~%1-%2").arg(resource.lastModified.toMSecsSinceEpoch()).arg(resource.contentLength);
}

bool isWebDAVEntityTag(const QString &version) {
    // An entity tag in HTTP begins with a quote or W/, so a leading "~" can mark the other form
    // without a clash.
    return !version.isEmpty() && !version.startsWith(QLatin1Char('~'));
}

// One request from the moment it is asked for: waiting for a free place,
// then running in the HTTP layer, until it has reported or was cancelled.
class WebDAVCall : public CloudHttpCancelable, public std::enable_shared_from_this<WebDAVCall> {
public:
    WebDAVCall(WebDAVRequestManager *manager, CloudHttpRequest request, bool parseMultistatus,
               WebDAVRequestManager::Completion done, WebDAVRequestManager::Progress progress)
        : m_manager(manager), m_request(std::move(request)), m_parseMultistatus(parseMultistatus),
          m_done(std::move(done)), m_progress(std::move(progress)) {}

    void cancel() override {
        if (m_state == State::Done)
            return;
        // Done is set first, so that finished() ignores an answer that still arrives. A waiting
        // call only leaves the queue; a running one gives its place back, which may start the next
        // call at once.
        const State was = std::exchange(m_state, State::Done);
        m_done = nullptr;
        if (was == State::Waiting) {
            m_manager->dequeue(this);
        } else {
            m_http.cancel();
            m_manager->callFinished(this);
        }
    }
    bool isRunning() const override { return m_state != State::Done; }

    void start() {
        m_state = State::Running;
        // The callback holds a weak pointer and so does not keep the call alive. The request and
        // progress members are not moved from, because a 417 answer sends them a second time.
        std::weak_ptr<WebDAVCall> weak = shared_from_this();
        m_http = m_manager->http()->send(
            m_request,
            [weak](const CloudHttpResponse &response) {
                if (auto self = weak.lock())
                    self->finished(response);
            },
            m_progress);
    }

private:
    enum class State { Waiting, Running, Done };

    void finished(const CloudHttpResponse &response) {
        if (m_state != State::Running)
            return;
        // The repeat keeps its place in the active list and leaves the running count alone. It
        // happens at most once, since the header tested here is removed.
        if (response.status == 417 && !m_request.header(ExpectHeader).isEmpty()) {
            // A server that does not take the expectation gets the upload plainly.
            m_request.removeHeader(ExpectHeader);
            start();
            return;
        }
        m_state = State::Done;
        WebDAVResult result;
        result.http = response;
        if (m_parseMultistatus && response.ok()) {
            std::optional<QList<WebDAVResource>> resources;
            // Another success, such as 200 with a web page from an address that is no DAV folder,
            // leaves resources unset and becomes an error below, as does a 207 body the parser
            // gives nothing for.
            if (response.status == 207)
                resources = parseWebDAVMultistatus(response.body, m_manager->davRoot());
            if (resources) {
                result.resources = *resources;
                for (const WebDAVResource &resource : std::as_const(result.resources)) {
                    // The first file decides. A listing with folders only says nothing about file
                    // tags and leaves the earlier finding as it is.
                    if (!resource.isCollection) {
                        m_manager->setListsEntityTags(!resource.eTag.isEmpty());
                        break;
                    }
                }
            } else {
                result.http.error = CloudHttpErrorKind::OtherStatus;
                result.http.errorText = localizedString(QStringLiteral("webdav_not_a_listing_fmt"))
                                            .replace(QLatin1String("%@"), QString::number(response.status));
            }
        }
        result.http.body.clear();
        // The completion is moved out and keep holds the call, so neither vanishes during the
        // report. The place is freed beforehand, so calls already waiting go ahead of a request
        // the completion makes.
        const WebDAVRequestManager::Completion done = std::move(m_done);
        auto keep = shared_from_this();
        m_manager->callFinished(this);
        if (done)
            done(result);
    }

    WebDAVRequestManager *m_manager;
    CloudHttpRequest m_request;
    bool m_parseMultistatus;
    WebDAVRequestManager::Completion m_done;
    WebDAVRequestManager::Progress m_progress;
    State m_state = State::Waiting;
    CloudHttpCall m_http;
};

WebDAVRequestManager::WebDAVRequestManager(const QUrl &baseUrl, const QString &user, const QString &password,
                                           CloudClock *clock, QObject *parent)
    : QObject(parent), m_baseUrl(baseUrl), m_user(user), m_http(new CloudHttpClient(clock, this)) {
    // A user name and password typed into the address would be sent beside ours.
    m_baseUrl.setUserInfo(QString());
    // urlForPath copies the base URL, so a query or fragment left here would go into the request
    // addresses.
    m_baseUrl.setQuery(QString());
    m_baseUrl.setFragment(QString());
    m_http->setBasicCredential(user, password);
    // A service sends its requests one after another in quick succession.
    m_http->setUsesOwnTransport(true);
    m_davRoot = m_baseUrl.path();
}

WebDAVRequestManager::~WebDAVRequestManager() {
    // Calls reach back into the lists when they end, so they are ended while the lists still
    // exist.
    cancelAll();
}

// Splits at "/" so that separators survive while other special characters are encoded. With the
// base path "/dav", "a b/50%" gives "/dav/a%20b/50%25", "/x" gives "/x" on the same host, and an
// empty path gives "/dav/".
QUrl WebDAVRequestManager::urlForPath(const QString &requestPath) const {
    if (!m_baseUrl.isValid() || m_baseUrl.scheme().isEmpty() || m_baseUrl.host().isEmpty())
        return QUrl();
    const bool absolute = requestPath.startsWith(QLatin1Char('/'));
    QStringList encoded;
    const QStringList parts = (absolute ? requestPath.mid(1) : requestPath).split(QLatin1Char('/'));
    for (const QString &part : parts) {
        if (part == QLatin1String(".") || part == QLatin1String("..") || part.contains(QChar(0)))
            return QUrl();
        encoded << QString::fromLatin1(QUrl::toPercentEncoding(part));
    }
    QString path;
    if (absolute) {
        path = QLatin1Char('/');
    } else {
        path = m_baseUrl.path(QUrl::FullyEncoded);
        if (!path.endsWith(QLatin1Char('/')))
            path += QLatin1Char('/');
    }
    path += encoded.join(QLatin1Char('/'));
    QUrl url = m_baseUrl;
    // The path is already encoded and StrictMode takes it so; the default mode would encode each
    // "%" again and turn "%20" into "%2520".
    url.setPath(path, QUrl::StrictMode);
    return url.isValid() ? url : QUrl();
}

QString WebDAVRequestManager::serverPathFor(const QString &requestPath) const {
    const QUrl url = urlForPath(requestPath);
    return url.isValid() ? url.path(QUrl::FullyDecoded) : QString();
}

CloudHttpCall WebDAVRequestManager::propfind(const QString &requestPath, int depth, Completion done) {
    CloudHttpRequest request;
    request.method = QByteArrayLiteral("PROPFIND");
    request.url = urlForPath(requestPath);
    request.setHeader(QByteArrayLiteral("Depth"), QByteArray::number(depth));
    request.setHeader(QByteArrayLiteral("Content-Type"), QByteArrayLiteral("application/xml; charset=utf-8"));
    request.body = QByteArrayLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                                     "<D:propfind xmlns:D=\"DAV:\"><D:allprop/></D:propfind>\n");
    request.idempotent = true;
    return enqueue(std::move(request), true, std::move(done), {});
}

CloudHttpCall WebDAVRequestManager::mkcol(const QString &requestPath, Completion done) {
    CloudHttpRequest request;
    request.method = QByteArrayLiteral("MKCOL");
    // A collection's address ends in "/": some servers refuse MKCOL without it (409).
    request.url = urlForPath(requestPath);
    if (request.url.isValid() && !request.url.path(QUrl::FullyEncoded).endsWith(QLatin1Char('/')))
        request.url.setPath(request.url.path(QUrl::FullyEncoded) + QLatin1Char('/'), QUrl::StrictMode);
    return enqueue(std::move(request), false, std::move(done), {});
}

CloudHttpCall WebDAVRequestManager::move(const QString &sourcePath, const QString &destinationPath,
                                         Completion done) {
    CloudHttpRequest request;
    request.method = QByteArrayLiteral("MOVE");
    request.url = urlForPath(sourcePath);
    const QUrl destination = urlForPath(destinationPath);
    // Without a usable destination the source address is voided too, so that enqueue refuses the
    // move and no MOVE with an empty Destination goes out.
    if (!destination.isValid())
        request.url = QUrl();
    request.setHeader(QByteArrayLiteral("Destination"), destination.toEncoded());
    // With F the server answers 412 when the target exists and does not replace it. The move task
    // relies on this when it clears local copies under the new name.
    request.setHeader(QByteArrayLiteral("Overwrite"), QByteArrayLiteral("F"));
    return enqueue(std::move(request), false, std::move(done), {});
}

CloudHttpCall WebDAVRequestManager::remove(const QString &requestPath, Completion done) {
    CloudHttpRequest request;
    request.method = QByteArrayLiteral("DELETE");
    request.url = urlForPath(requestPath);
    return enqueue(std::move(request), false, std::move(done), {});
}

CloudHttpCall WebDAVRequestManager::get(const QString &requestPath, const QString &downloadFile,
                                        Completion done, Progress progress, qint64 expectedBytes) {
    return enqueue(CloudHttpRequest::download(urlForPath(requestPath), downloadFile, expectedBytes), false,
                   std::move(done), std::move(progress));
}

CloudHttpCall WebDAVRequestManager::put(const QString &requestPath, const QString &uploadFile,
                                        const CloudHttpHeaders &headers, Completion done, Progress progress) {
    CloudHttpRequest request;
    request.method = QByteArrayLiteral("PUT");
    request.url = urlForPath(requestPath);
    request.uploadFile = uploadFile;
    for (const auto &[name, value] : headers)
        request.setHeader(name, value);
    // Qt's client writes a body beyond its first 16 KiB in a second write,
    // which waits for the server's acknowledgement of the first; a server
    // answering "100 Continue" acknowledges at once (otherwise it may delay
    // that for 40 ms or more). The client's own transport sends head and
    // body at once and needs no expectation.
    if (!m_http->usesOwnTransport() && QFileInfo(uploadFile).size() > ExpectContinueBytes)
        request.setHeader(ExpectHeader, QByteArrayLiteral("100-continue"));
    request.setHeader(QByteArrayLiteral("Content-Type"), QByteArrayLiteral("application/octet-stream"));
    return enqueue(std::move(request), false, std::move(done), std::move(progress));
}

CloudHttpCall WebDAVRequestManager::enqueue(CloudHttpRequest request, bool parseMultistatus, Completion done,
                                            Progress progress) {
    if (!request.url.isValid()) {
        // Refused here; reported from the event loop like every answer.
        WebDAVResult result;
        result.http = CloudHttpResponse::failure(CloudHttpErrorKind::LocalFile,
                                                 localizedString(QStringLiteral("webdav_path_refused")));
        // The timer is tied to the manager, so the report is dropped if the manager goes first.
        // The empty call returned below has no hold on it.
        QTimer::singleShot(0, this, [done = std::move(done), result] {
            if (done)
                done(result);
        });
        return CloudHttpCall();
    }
    request.inactivityTimeoutSeconds = InactivityTimeoutSeconds;
    auto call = std::make_shared<WebDAVCall>(this, std::move(request), parseMultistatus, std::move(done),
                                             std::move(progress));
    m_waiting.append(call);
    startWaiting();
    return CloudHttpCall(call);
}

void WebDAVRequestManager::startWaiting() {
    // First in, first out: of five requests made together three run and two wait, and one that
    // ends lets one more in. A call enters the active list before start(), because callFinished
    // looks for it there.
    while (m_running < MaxConcurrentRequests && !m_waiting.isEmpty()) {
        std::shared_ptr<WebDAVCall> call = m_waiting.takeFirst();
        m_active.append(call);
        ++m_running;
        call->start();
    }
}

// Counts down only for a call found in the active list, so m_running stays equal to that list's
// length even if a call ended twice.
void WebDAVRequestManager::callFinished(WebDAVCall *call) {
    for (qsizetype i = 0; i < m_active.size(); ++i) {
        if (m_active.at(i).get() == call) {
            // Let go once the current event is handled: the call may be inside its own report.
            QTimer::singleShot(0, this, [keep = m_active.takeAt(i)] {});
            --m_running;
            break;
        }
    }
    startWaiting();
}

void WebDAVRequestManager::dequeue(WebDAVCall *call) {
    for (qsizetype i = 0; i < m_waiting.size(); ++i) {
        if (m_waiting.at(i).get() == call) {
            QTimer::singleShot(0, this, [keep = m_waiting.takeAt(i)] {});
            return;
        }
    }
}

void WebDAVRequestManager::cancelAll() {
    // Waiting calls go first; otherwise a place freed by an active call would start one of them.
    // Copies are walked because cancel() takes calls out of the member lists.
    const auto waiting = m_waiting;
    for (const auto &call : waiting)
        call->cancel();
    const auto active = m_active;
    for (const auto &call : active)
        call->cancel();
}

} // namespace quorvix
