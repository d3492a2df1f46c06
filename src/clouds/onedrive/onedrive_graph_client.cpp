/*
 * Turns drive-relative addresses into requests, chooses for each one whether the account's session
 * signs it, and runs two longer exchanges on top: a download that follows a redirect, and an
 * upload in chunks. An upload begins with create(), which opens the session and hands out a task.
 * The task's upload() then alternates between sendChunk() and chunkReplied(), with
 * askSessionState() as the detour after a failed chunk, until finish() reports. The byte offset,
 * the resume counter and the running flag are shared by these steps, and a reply that arrives
 * after running was cleared is ignored.
 */
#include "clouds/onedrive/onedrive_graph_client.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>

#include "clouds/auth/cloud_oauth_session.h"

namespace quorvix {

namespace {

// 300 and 304 are left out: neither tells the client to fetch one given address in place of the
// one asked.
bool isRedirect(int status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// Keeps the status, headers and attempts of the base answer and replaces only its text. An answer
// that counted as ok gets an error kind as well, since callers test ok() and would otherwise take
// the refusal for a success. An error kind already set stays.
CloudHttpResponse failureWithText(const CloudHttpResponse &base, const QString &text) {
    CloudHttpResponse response = base;
    if (response.ok())
        response.error = CloudHttpErrorKind::OtherStatus;
    response.errorText = text;
    return response;
}

// A 404 from the session's own address: the session expired or was dropped. It
// tells nothing of the item being uploaded, so it is not handed on as a 404 (the
// file gone from the drive): a new session sends the file again later.
CloudHttpResponse sessionGone(const CloudHttpResponse &answer) {
    // Built afresh rather than copied from the answer, so that the 404 status does not travel
    // along; only the number of attempts is carried over.
    CloudHttpResponse failure = CloudHttpResponse::failure(
        CloudHttpErrorKind::OtherStatus, QStringLiteral("The upload session ended before the file was sent."));
    failure.attempts = answer.attempts;
    return failure;
}

} // namespace

// ---- OneDriveGraphClient ----

OneDriveGraphClient::OneDriveGraphClient(CloudOAuthSession *session, const QUrl &driveUrl)
    : m_session(session), m_driveUrl(driveUrl) {
    // The final "/" is an invariant of m_driveUrl: address() appends to it directly and
    // driveItselfUrl() cuts off exactly one character.
    QString path = m_driveUrl.path();
    if (!path.endsWith(QLatin1Char('/')))
        m_driveUrl.setPath(path + QLatin1Char('/'));
}

CloudHttpClient *OneDriveGraphClient::http() const {
    return m_session->http();
}

QUrl OneDriveGraphClient::driveItselfUrl() const {
    QUrl url = m_driveUrl;
    QString path = url.path();
    path.chop(1);
    url.setPath(path);
    return url;
}

// Joins encoded bytes instead of resolving a relative URL, so the caller's percent escapes stay as
// written and a "?" in the relative part starts the query. With a base ending in "me/drive/",
// "items/42/content" gives "me/drive/items/42/content"; a leading "/" in the relative part would
// double the slash.
QUrl OneDriveGraphClient::address(const QString &relative) const {
    return QUrl::fromEncoded(m_driveUrl.toEncoded() + relative.toUtf8(), QUrl::TolerantMode);
}

bool OneDriveGraphClient::isGraphAddress(const QUrl &url) const {
    return cloudHttpOrigin(url) == cloudHttpOrigin(m_driveUrl);
}

bool OneDriveGraphClient::isAcceptableServiceAddress(const QUrl &url) const {
    if (!url.isValid() || url.host().isEmpty())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("https"))
        return true;
    // Plain http passes only when the drive base address is itself http. With an https base, an
    // http address handed out by the service is refused, so file contents do not drop to an
    // unencrypted connection.
    return scheme == QLatin1String("http") && m_driveUrl.scheme().toLower() == QLatin1String("http");
}

CloudHttpCall OneDriveGraphClient::send(CloudHttpRequest request, CloudHttpClient::Completion done,
                                        CloudHttpClient::Progress progress) {
    if (request.inactivityTimeoutSeconds <= 0)
        request.inactivityTimeoutSeconds = InactivitySeconds;
    // The token decision is made here by origin, not by the caller: a full URL of another scheme,
    // host or port takes the unsigned path even when it came in through send().
    if (!isGraphAddress(request.url))
        return sendUnsigned(std::move(request), std::move(done), std::move(progress));
    return m_session->send(request, std::move(done), std::move(progress));
}

CloudHttpCall OneDriveGraphClient::get(const QString &relative, CloudHttpClient::Completion done) {
    CloudHttpRequest request;
    request.url = address(relative);
    request.idempotent = true;
    return send(std::move(request), std::move(done));
}

CloudHttpCall OneDriveGraphClient::sendUnsigned(CloudHttpRequest request, CloudHttpClient::Completion done,
                                                CloudHttpClient::Progress progress) {
    // Repeated from send() because downloads and upload tasks call this method directly; a timeout
    // the caller has set is kept.
    if (request.inactivityTimeoutSeconds <= 0)
        request.inactivityTimeoutSeconds = InactivitySeconds;
    // Whatever the caller set: this address carries its own authorisation.
    request.removeHeader(QByteArrayLiteral("Authorization"));
    return http()->send(request, std::move(done), std::move(progress));
}

CloudHttpCall OneDriveGraphClient::downloadContent(const QString &itemId, const QString &localFile,
                                                   CloudHttpClient::Completion done,
                                                   CloudHttpClient::Progress progress, qint64 expectedBytes) {
    // The request and the one its redirect asks for, behind one handle.
    auto chain = std::make_shared<CloudHttpChain>();
    // Both requests name the same local file and expected size, because the content may come with
    // the first answer or only after the redirect.
    const CloudHttpRequest request = CloudHttpRequest::download(
        address(QStringLiteral("items/%1/content").arg(itemId)), localFile, expectedBytes);
    const QUrl asked = request.url;
    chain->inner = send(
        request,
        [this, chain, asked, localFile, done, progress, expectedBytes](const CloudHttpResponse &response) {
            // A chain that is no longer running reports nothing and, above all, does not start the
            // second request.
            if (!chain->running)
                return;
            const QByteArray location = response.header(QByteArrayLiteral("Location"));
            // The ordinary end without a second request: a direct 200, an error, or a redirect
            // status without a Location to follow.
            if (!isRedirect(response.status) || location.isEmpty()) {
                chain->running = false;
                done(response);
                return;
            }
            // Location may be relative, so it is resolved against the address first asked for. The
            // result is checked before use, because the server chose it.
            const QUrl target = asked.resolved(QUrl::fromEncoded(location));
            if (!isAcceptableServiceAddress(target)) {
                chain->running = false;
                done(failureWithText(response, QStringLiteral("The download address was refused.")));
                return;
            }
            // Replacing inner makes the handle already given to the caller cover the second
            // request too. That request goes out unsigned even if the target shares the drive's
            // origin.
            chain->inner = sendUnsigned(
                CloudHttpRequest::download(target, localFile, expectedBytes),
                [chain, done](const CloudHttpResponse &final) {
                    if (!chain->running)
                        return;
                    chain->running = false;
                    done(final);
                },
                progress);
        },
        progress);
    return CloudHttpCall(chain);
}

// Goes by the code in the body alone; the status is not looked at here. An answer without an error
// object yields an empty code and so does not match.
bool OneDriveGraphClient::isExpiredTokenResponse(const CloudHttpResponse &response) {
    return errorCode(response) == QLatin1String("InvalidAuthenticationToken");
}

QString OneDriveGraphClient::errorCode(const CloudHttpResponse &response) {
    return response.json().value(QStringLiteral("error")).toObject().value(QStringLiteral("code")).toString();
}

QString OneDriveGraphClient::errorMessage(const CloudHttpResponse &response) {
    return response.json()
        .value(QStringLiteral("error"))
        .toObject()
        .value(QStringLiteral("message"))
        .toString();
}

// ---- OneDriveLargeFileUploadTask ----

CloudHttpCall OneDriveLargeFileUploadTask::create(OneDriveGraphClient *client, const QString &sessionAddress,
                                                  const QString &localFile, const QJsonObject &itemProperties,
                                                  const QByteArray &ifMatch, CreationCompletion done) {
    CloudHttpRequest request =
        CloudHttpRequest::json(client->address(sessionAddress), {{QStringLiteral("item"), itemProperties}});
    if (!ifMatch.isEmpty())
        request.setHeader(QByteArrayLiteral("If-Match"), ifMatch);
    // The size is taken once, when the session is opened, and serves as the total in every
    // Content-Range. A file that shrinks later is noticed in sendChunk() when a read comes up
    // short.
    const qint64 size = QFile(localFile).size();
    return client->send(request, [client, localFile, size, done](const CloudHttpResponse &response) {
        if (!response.ok()) {
            done(nullptr, response);
            return;
        }
        const QUrl uploadUrl(response.json().value(QStringLiteral("uploadUrl")).toString());
        if (!client->isAcceptableServiceAddress(uploadUrl)) {
            done(nullptr,
                 failureWithText(response, QStringLiteral("The upload session has no usable address.")));
            return;
        }
        done(std::make_shared<OneDriveLargeFileUploadTask>(client, localFile, size, uploadUrl), response);
    });
}

OneDriveLargeFileUploadTask::OneDriveLargeFileUploadTask(OneDriveGraphClient *client,
                                                         const QString &localFile, qint64 size,
                                                         const QUrl &uploadUrl)
    : m_client(client), m_localFile(localFile), m_size(size), m_uploadUrl(uploadUrl) {
    // The task is idle until upload() is called; until then cancel() and finish() return at once.
    running = false;
}

OneDriveLargeFileUploadTask::~OneDriveLargeFileUploadTask() {
    inner.cancel();
}

CloudHttpCall OneDriveLargeFileUploadTask::upload(CloudHttpClient::Completion done,
                                                  CloudHttpClient::Progress progress) {
    m_done = std::move(done);
    m_progress = std::move(progress);
    // Must be set before sendChunk(): finish() ignores a task that is not running, so an
    // unreadable file would otherwise go unreported.
    running = true;
    m_offset = 0;
    m_resumesWithoutProgress = 0;
    sendChunk();
    // shared_from_this() requires the task to be owned by a shared_ptr, as create() arranges. The
    // replies hold it only weakly, so an owner has to stay alive until the upload ends.
    return CloudHttpCall(shared_from_this());
}

void OneDriveLargeFileUploadTask::cancel() {
    if (!running)
        return;
    // The flag and the completion are cleared before the request is cancelled, so a reply
    // delivered during or after the cancelling finds nothing to report to.
    running = false;
    m_done = nullptr;
    inner.cancel();
    if (!m_finished)
        dropSession();
}

void OneDriveLargeFileUploadTask::dropSession() {
    // The server drops the bytes it holds for the session.
    CloudHttpRequest request;
    request.method = QByteArrayLiteral("DELETE");
    request.url = m_uploadUrl;
    // The reply handler captures nothing, so it does not matter whether the task still exists when
    // the answer comes.
    m_client->sendUnsigned(request, [](const CloudHttpResponse &) {});
}

// Reads only the start of the first range: "1310720-2621439" and the open "1310720-" both give
// 1310720. A missing list, an empty entry or text that is no number gives -1.
qint64 OneDriveLargeFileUploadTask::nextExpectedOffset(const QJsonObject &session) {
    const QJsonArray ranges = session.value(QStringLiteral("nextExpectedRanges")).toArray();
    if (ranges.isEmpty())
        return -1;
    const QString first = ranges.first().toString();
    bool ok = false;
    const qint64 start = first.section(QLatin1Char('-'), 0, 0).trimmed().toLongLong(&ok);
    return ok && start >= 0 ? start : -1;
}

void OneDriveLargeFileUploadTask::sendChunk() {
    // Also ends the upload of an empty file, which has no byte range to send.
    if (m_offset < 0 || m_offset >= m_size) {
        const QString text = QStringLiteral("The upload session expects bytes beyond the file's end.");
        finish(CloudHttpResponse::failure(CloudHttpErrorKind::LocalFile, text));
        return;
    }
    // A file of 3000000 bytes goes out as 1310720, 1310720 and 378560 bytes; the last chunk
    // carries "bytes 2621440-2999999/3000000", the end of the range being inclusive.
    const qint64 length = std::min(ChunkSize, m_size - m_offset);
    QFile file(m_localFile);
    QByteArray bytes;
    if (file.open(QIODevice::ReadOnly) && file.seek(m_offset))
        bytes = file.read(length);
    if (bytes.size() != length) {
        finish(CloudHttpResponse::failure(CloudHttpErrorKind::LocalFile,
                                          file.errorString().isEmpty()
                                              ? QStringLiteral("The file changed while it was sent.")
                                              : file.errorString()));
        return;
    }
    CloudHttpRequest request;
    request.method = QByteArrayLiteral("PUT");
    request.url = m_uploadUrl;
    request.body = bytes;
    request.idempotent = true; // the same range again replaces nothing
    request.setHeader(
        QByteArrayLiteral("Content-Range"),
        QStringLiteral("bytes %1-%2/%3").arg(m_offset).arg(m_offset + length - 1).arg(m_size).toLatin1());
    // The request is kept in the task's own inner, so a strong pointer in its handler could keep
    // task and request alive through each other.
    std::weak_ptr<OneDriveLargeFileUploadTask> weak = weak_from_this();
    inner = m_client->sendUnsigned(request, [weak](const CloudHttpResponse &response) {
        if (auto self = weak.lock())
            self->chunkReplied(response);
    });
}

void OneDriveLargeFileUploadTask::chunkReplied(const CloudHttpResponse &response) {
    if (!running)
        return;
    // These two statuses mean the drive item is complete. m_finished is set before finish() so
    // that the session is not dropped afterwards.
    if (response.ok() && (response.status == 200 || response.status == 201)) {
        m_finished = true;
        if (m_progress)
            m_progress(m_size, m_size);
        finish(response);
        return;
    }
    if (response.ok()) {
        const qint64 next = nextExpectedOffset(response.json());
        // The server decides where to go on, and it may have kept only part of a chunk. An offset
        // that does not move forward is refused, since the same chunk would otherwise be sent
        // without end.
        if (next <= m_offset || next > m_size) {
            finish(failureWithText(response, QStringLiteral("The upload session answered no usable range.")));
            return;
        }
        m_offset = next;
        m_resumesWithoutProgress = 0;
        if (m_progress)
            m_progress(m_offset, m_size);
        sendChunk();
        return;
    }
    // Tested before the resumable cases: a session that no longer exists has no state to ask for.
    if (response.status == 404) {
        finish(sessionGone(response));
        return;
    }
    // 416 can mean that the bytes arrived but their reply was lost: the server then expects
    // 1310720 while bytes 0-1310719 are sent again. Asking for the state puts the offset right.
    const bool resumable = response.status == 416 || response.isTransient() ||
                           response.error == CloudHttpErrorKind::Network ||
                           response.error == CloudHttpErrorKind::TimedOut;
    if (!resumable || m_resumesWithoutProgress >= MaxResumes) {
        finish(response);
        return;
    }
    askSessionState(response);
}

void OneDriveLargeFileUploadTask::askSessionState(const CloudHttpResponse &failure) {
    // Counts state queries since the last accepted chunk, because only chunkReplied() resets it.
    // After five queries without one, the next failure is reported as it is.
    ++m_resumesWithoutProgress;
    CloudHttpRequest request;
    request.url = m_uploadUrl;
    request.idempotent = true;
    std::weak_ptr<OneDriveLargeFileUploadTask> weak = weak_from_this();
    inner = m_client->sendUnsigned(request, [weak, failure](const CloudHttpResponse &response) {
        auto self = weak.lock();
        if (!self || !self->running)
            return;
        const qint64 next = response.ok() ? nextExpectedOffset(response.json()) : -1;
        // An ok answer without a usable range would look like success if handed on, so the chunk's
        // original failure is reported instead. Other failed answers speak for themselves.
        if (next < 0 || next >= self->m_size) {
            // The session is gone (404 once it expired) or answers nothing usable.
            self->finish(response.ok() ? failure : response.status == 404 ? sessionGone(response) : response);
            return;
        }
        // The offset may move back as well as forward here: the server's account of what it holds
        // replaces the task's own.
        self->m_offset = next;
        self->sendChunk();
    });
}

void OneDriveLargeFileUploadTask::finish(const CloudHttpResponse &response) {
    if (!running)
        return;
    running = false;
    if (!response.ok() && !m_finished) {
        // A failed upload leaves no session behind.
        dropSession();
        m_finished = true;
    }
    // The completion is moved out before the call, so it can run only once and stays valid even if
    // it makes the task's owner let go.
    const auto done = std::exchange(m_done, nullptr);
    if (done)
        done(response);
}

} // namespace quorvix
