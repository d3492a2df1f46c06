#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

#include "clouds/dropbox/dropbox_settings.h"
#include "clouds/kit/cloud_api_client.h"

namespace quorvix {

// An entry of Dropbox's metadata: a file, a folder or a deleted entry.
struct DropboxMetadata {
    enum class Tag { File, Folder, Deleted };
    Tag tag = Tag::File;
    QString name;
    QString pathDisplay;
    QString pathLower;
    QString id;
    QString rev;
    QDateTime serverModified;
    qint64 size = 0;
    bool sizeKnown = false;
    // Dropbox's "content_hash" of a file (CloudFileFingerprint).
    QString contentHash;

    bool isFile() const { return tag == Tag::File; }
    bool isFolder() const { return tag == Tag::Folder; }
    // From an entry object (".tag" "file", "folder" or "deleted"); nullopt for anything else.
    static std::optional<DropboxMetadata> fromJson(const QJsonObject &object);
    // From the "Dropbox-API-Result" header of a download (a file's entry without its ".tag").
    static std::optional<DropboxMetadata> fromApiResult(const QByteArray &header);
};

// A failed Dropbox request, kept as the service answered it.
struct DropboxError {
    CloudHttpResponse response;
    // The route error's summary of a 409 answer ("path/not_found/..."); empty otherwise.
    QString routeErrorSummary;
    // The text the service offers for the user ("user_message"), when it gave one.
    QString userMessage;

    bool isNull() const { return response.ok() && routeErrorSummary.isEmpty(); }
    // The account's sign-in is refused (401, or a refused refresh).
    bool isAuthError() const { return response.error == CloudHttpErrorKind::Unauthorized; }
    // Throttled or a server failure after every try: the file waits for a later pass.
    bool isTransient() const { return response.isTransient(); }
    // Throttled: 429, or a write refused with "too_many_write_operations"
    // (which the service may also answer as a route error).
    bool isThrottled() const;
    bool isRouteError() const { return !routeErrorSummary.isEmpty(); }
    // The route error names this tag path ("path/not_found", "from_lookup/not_found").
    bool routeErrorIs(const QString &tagPath) const;
    // The service's text of the failure: its error summary, else the raw body (short).
    QString errorContent() const;
    // The failure of the connection itself (network, TLS, time-out), else empty.
    QString systemDescription() const;
    // Made from a response that is not ok.
    static DropboxError fromResponse(const CloudHttpResponse &response);
};

struct DropboxListResult {
    QList<DropboxMetadata> entries;
    QString cursor;
    bool hasMore = false;
};

// The calls of Dropbox's API version 2 the program uses, over an OAuth
// session: RPC endpoints take and answer JSON; the content endpoints
// (upload, download) carry their argument as JSON in the "Dropbox-API-Arg"
// header (non-ASCII characters escaped) and the download's metadata comes in
// "Dropbox-API-Result". A route error is a 409 with "error_summary".
// Completions come on the main thread from the event loop.
class DropboxClient : public CloudApiClient<DropboxSettings, DropboxError> {
public:
    // Seconds an upload or download may show no sign of life.
    static constexpr double TransferInactivitySeconds = 300.0;

    enum class WriteMode { Add, Update };

    using MetadataCompletion =
        std::function<void(const std::optional<DropboxMetadata> &metadata, const DropboxError &error)>;
    using ListCompletion = std::function<void(const DropboxListResult &result, const DropboxError &error)>;

    using CloudApiClient::CloudApiClient;

    CloudHttpCall getMetadata(const QString &path, MetadataCompletion done);
    // Uploads the local file to `path`: mode add, or update of the revision
    // `rev`. A file over the settings' `uploadLimitBytes` is not sent: the
    // completion tells so from the event loop.
    CloudHttpCall upload(const QString &path, WriteMode mode, const QString &rev, bool autorename,
                         const QString &localFile, MetadataCompletion done, Progress progress = {});
    // Downloads `path` into the local file (made or truncated); a download
    // growing well past `expectedBytes` (the size last listed, -1 unknown) is stopped.
    CloudHttpCall download(const QString &path, const QString &localFile, MetadataCompletion done,
                           Progress progress = {}, qint64 expectedBytes = -1);
    CloudHttpCall listFolder(const QString &path, ListCompletion done);
    CloudHttpCall listFolderContinue(const QString &cursor, ListCompletion done);
    // Files whose names match, among the map files ("qvrx").
    CloudHttpCall searchV2(const QString &query, ListCompletion done);
    CloudHttpCall deleteV2(const QString &path, MetadataCompletion done);
    CloudHttpCall createFolderV2(const QString &path, bool autorename, MetadataCompletion done);
    CloudHttpCall moveV2(const QString &fromPath, const QString &toPath, bool autorename,
                         MetadataCompletion done);

    // The JSON of a "Dropbox-API-Arg" header: compact, printable ASCII only
    // (the service refuses anything else in a header): DEL (0x7F) and every
    // character beyond ASCII as \uXXXX.
    static QByteArray apiArgHeader(const QJsonObject &argument);
    // Whether an answer other than 429 says the account writes too much at once.
    static bool isTooManyWriteOperations(const CloudHttpResponse &response);
    // Whether a 401 answer says the access token expired (it is refreshed then).
    static bool isExpiredTokenResponse(const CloudHttpResponse &response);
    // A page of a listing ("entries") or of a search ("matches", each entry's metadata inside).
    static DropboxListResult listResult(const QJsonObject &result, const QString &entriesKey);

private:
    CloudHttpRequest rpcRequest(const QString &route, const QJsonObject &argument) const;
    CloudHttpCall rpcMetadata(const QString &route, const QJsonObject &argument, const QString &resultKey,
                              MetadataCompletion done);
    CloudHttpCall rpcList(const QString &route, const QJsonObject &argument, const QString &entriesKey,
                          ListCompletion done);
};

} // namespace quorvix
