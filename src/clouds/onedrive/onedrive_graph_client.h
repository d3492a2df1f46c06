#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>

#include "clouds/http/cloud_api_calls.h"

namespace quorvix {

class CloudOAuthSession;

// The Microsoft Graph as the OneDrive service uses it, on the shared HTTP
// layer: addresses relative to the drive base address (".../v1.0/me/drive/"),
// requests signed with the account's bearer token through its OAuth session
// (refreshed when it expires, one more try after a 401 that says the token
// expired), JSON bodies, and the two kinds of addresses that carry their own
// authorisation and never get the token: the pre-authenticated download
// address the Graph redirects a content request to, and the address of an
// upload session. Completions come on the main thread from the event loop.
class OneDriveGraphClient {
public:
    // Seconds a request may show no sign of life.
    static constexpr double InactivitySeconds = 300.0;

    OneDriveGraphClient(CloudOAuthSession *session, const QUrl &driveUrl);

    CloudOAuthSession *session() const { return m_session; }
    CloudHttpClient *http() const;
    QUrl driveUrl() const { return m_driveUrl; }
    // The drive itself: the base address without its final "/".
    QUrl driveItselfUrl() const;
    // The base address followed by a relative address such as "items/ID" or
    // "items/ID:/NAME:/content?…" (its parts percent-encoded by the caller).
    QUrl address(const QString &relative) const;
    // Same scheme, host and port as the drive base address: only such a request gets the token.
    bool isGraphAddress(const QUrl &url) const;
    // An address the Graph handed out (download, upload session) may be used:
    // http or https, and https whenever the Graph itself is reached over https.
    bool isAcceptableServiceAddress(const QUrl &url) const;

    // Sends a request: with the bearer token when it goes to the Graph's own
    // host, without otherwise.
    CloudHttpCall send(CloudHttpRequest request, CloudHttpClient::Completion done,
                       CloudHttpClient::Progress progress = {});
    CloudHttpCall get(const QString &relative, CloudHttpClient::Completion done);
    // Sends a request without any token (an address with its own authorisation).
    CloudHttpCall sendUnsigned(CloudHttpRequest request, CloudHttpClient::Completion done,
                               CloudHttpClient::Progress progress = {});
    // The item's content into the local file (made or truncated). The Graph
    // answers with a redirect to a pre-authenticated address, which is fetched
    // without the token; a direct 200 is taken as well. The response is the
    // final one. A download growing well past `expectedBytes` (the item's
    // size, -1 unknown) is stopped.
    CloudHttpCall downloadContent(const QString &itemId, const QString &localFile,
                                  CloudHttpClient::Completion done, CloudHttpClient::Progress progress = {},
                                  qint64 expectedBytes = -1);

    // A 401 whose error code says the access token is no longer valid.
    static bool isExpiredTokenResponse(const CloudHttpResponse &response);
    // The error object of a Graph answer: {"error":{"code": …, "message": …}}.
    static QString errorCode(const CloudHttpResponse &response);
    static QString errorMessage(const CloudHttpResponse &response);

private:
    CloudOAuthSession *m_session;
    QUrl m_driveUrl;
};

// A file sent to the drive through an upload session, in chunks of
// ChunkSize bytes following the session's "nextExpectedRanges". The session
// is opened with a signed POST; the chunks go to the session's own address
// without the token. A chunk the server throttles or fails is sent again by
// the HTTP layer (Retry-After honoured); when that does not help, or the
// server answers 416, the session is asked which ranges it still expects
// and the upload goes on from there (at most MaxResumes times without
// progress). A drive out of space (507) ends the upload at its first answer;
// a session the server no longer knows (404) ends it as a failure of the
// upload, not as the item's 404. The final answer (200 or 201 with the drive item, or the
// failure) goes to the completion once.
class OneDriveLargeFileUploadTask : public CloudHttpChain,
                                    public std::enable_shared_from_this<OneDriveLargeFileUploadTask> {
public:
    static constexpr qint64 ChunkSize = 1310720; // 4 × 320 KiB, as the service asks
    static constexpr int MaxResumes = 5;

    using CreationCompletion = std::function<void(const std::shared_ptr<OneDriveLargeFileUploadTask> &task,
                                                  const CloudHttpResponse &failure)>;

    // Opens a session with POST `sessionAddress` (relative to the drive, e.g.
    // "items/PARENT:/NAME:/createUploadSession"), the item properties and,
    // when not empty, If-Match. The completion gets the task, or none and the failure.
    static CloudHttpCall create(OneDriveGraphClient *client, const QString &sessionAddress,
                                const QString &localFile, const QJsonObject &itemProperties,
                                const QByteArray &ifMatch, CreationCompletion done);

    OneDriveLargeFileUploadTask(OneDriveGraphClient *client, const QString &localFile, qint64 size,
                                const QUrl &uploadUrl);
    ~OneDriveLargeFileUploadTask() override;

    // Sends the chunks; one report. Progress gives the bytes the server has.
    CloudHttpCall upload(CloudHttpClient::Completion done, CloudHttpClient::Progress progress = {});
    // Stops sending and asks the server to drop the session; nothing is reported.
    void cancel() override;

    QUrl uploadUrl() const { return m_uploadUrl; }
    qint64 size() const { return m_size; }
    // The first byte of the first range a session answer still expects; -1 when there is none.
    static qint64 nextExpectedOffset(const QJsonObject &session);

private:
    void sendChunk();
    void chunkReplied(const CloudHttpResponse &response);
    void askSessionState(const CloudHttpResponse &failure);
    void finish(const CloudHttpResponse &response);
    // Asks the server to drop the session (nothing is reported).
    void dropSession();

    OneDriveGraphClient *m_client;
    QString m_localFile;
    qint64 m_size = 0;
    QUrl m_uploadUrl;
    qint64 m_offset = 0;
    int m_resumesWithoutProgress = 0;
    bool m_finished = false;
    CloudHttpClient::Completion m_done;
    CloudHttpClient::Progress m_progress;
};

} // namespace quorvix
