/*
 * Turns file operations into calls of the Dropbox HTTP API and its answers into metadata, list
 * pages or errors. Calls with a JSON body are built by rpcRequest() for the API host, and most
 * pass through rpcMetadata() or rpcList(). Uploads and downloads use the body for the file's
 * bytes, so they go to the content host with their argument in a header. Each call that is sent
 * hands sendReading() a function that reads the answer, along with the caller's completion.
 * DropboxError::fromResponse() takes apart a failed answer, and the other DropboxError methods
 * question the result.
 */
#include "clouds/dropbox/dropbox_client.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTimer>

#include "clouds/common/cloud_files.h"
#include "platform/string_table.h"
#include "store/object_format.h"

namespace quorvix {

namespace {

QUrl endpoint(const QUrl &base, const QString &route) {
    return cloudApiUrl(base, QStringLiteral("/2/") + route);
}

// An entry whose answer leaves out the ".tag" its call implies.
std::optional<DropboxMetadata> metadataTagged(QJsonObject object, const QString &tag) {
    // A tag the answer does carry wins; the implied one only fills the gap, without which
    // fromJson() would give no metadata.
    if (!object.contains(QStringLiteral(".tag")))
        object.insert(QStringLiteral(".tag"), tag);
    return DropboxMetadata::fromJson(object);
}

QJsonObject pathArgument(const QString &path) {
    return QJsonObject{{QStringLiteral("path"), path}};
}

} // namespace

// Only the tag decides whether there is a result: an unknown or absent one gives nullopt. Other
// absent fields become empty strings, and a missing or unreadable time becomes an invalid
// QDateTime.
std::optional<DropboxMetadata> DropboxMetadata::fromJson(const QJsonObject &object) {
    const QString tag = object.value(QStringLiteral(".tag")).toString();
    DropboxMetadata metadata;
    if (tag == QLatin1String("file"))
        metadata.tag = Tag::File;
    else if (tag == QLatin1String("folder"))
        metadata.tag = Tag::Folder;
    else if (tag == QLatin1String("deleted"))
        metadata.tag = Tag::Deleted;
    else
        return std::nullopt;
    metadata.name = object.value(QStringLiteral("name")).toString();
    metadata.pathDisplay = object.value(QStringLiteral("path_display")).toString();
    metadata.pathLower = object.value(QStringLiteral("path_lower")).toString();
    metadata.id = object.value(QStringLiteral("id")).toString();
    metadata.rev = object.value(QStringLiteral("rev")).toString();
    metadata.serverModified =
        QDateTime::fromString(object.value(QStringLiteral("server_modified")).toString(), Qt::ISODate);
    // An entry without a usable size gets 0 with sizeKnown false, which tells it apart from a file
    // that really has 0 bytes.
    const std::optional<qint64> size = cloudJsonByteCount(object.value(QStringLiteral("size")), false);
    metadata.size = size.value_or(0);
    metadata.sizeKnown = size.has_value();
    metadata.contentHash = object.value(QStringLiteral("content_hash")).toString();
    return metadata;
}

std::optional<DropboxMetadata> DropboxMetadata::fromApiResult(const QByteArray &header) {
    return metadataTagged(QJsonDocument::fromJson(header).object(), QStringLiteral("file"));
}

// Matches whole tags from the start of the summary: "path/not_found" fits "path/not_found/..", and
// so does "path", but "path/not" does not, because the tag has to be followed by "/", "." or the
// end.
bool DropboxError::routeErrorIs(const QString &tagPath) const {
    return routeErrorSummary == tagPath || routeErrorSummary.startsWith(tagPath + QLatin1Char('/')) ||
           routeErrorSummary.startsWith(tagPath + QLatin1Char('.'));
}

bool DropboxError::isThrottled() const {
    // Dropbox may also refuse a write with 409 when too many run at once; this counts as
    // throttling just like a 429.
    return response.error == CloudHttpErrorKind::TooManyRequests ||
           DropboxClient::isTooManyWriteOperations(response);
}

// The service's own summary comes first. A body without JSON that is longer than 200 bytes, such
// as a whole HTML page, gives an empty text.
QString DropboxError::errorContent() const {
    const QString summary = response.json().value(QStringLiteral("error_summary")).toString();
    if (!summary.isEmpty())
        return summary;
    // A body that is no JSON (a throttling page, a proxy's answer) is shown short.
    if (response.json().isEmpty() && !response.body.isEmpty() && response.body.size() <= 200)
        return QString::fromUtf8(response.body).trimmed();
    return QString();
}

QString DropboxError::systemDescription() const {
    // Status 0 stands for a request without an HTTP answer; with any other status the server has
    // spoken and errorContent() has its words.
    return response.status == 0 ? response.errorText : QString();
}

DropboxError DropboxError::fromResponse(const CloudHttpResponse &response) {
    DropboxError error;
    error.response = response;
    const QJsonObject body = response.json();
    // Only a 409 carries an error of the called route. With any other status the summary stays
    // empty, so routeErrorIs() does not match a tag path.
    if (response.status == 409)
        error.routeErrorSummary = body.value(QStringLiteral("error_summary")).toString();
    // The message comes either as an object with a "text" or as a plain string; a missing one ends
    // as an empty string.
    const QJsonValue message = body.value(QStringLiteral("user_message"));
    error.userMessage =
        message.isObject() ? message.toObject().value(QStringLiteral("text")).toString() : message.toString();
    return error;
}

// An HTTP header has to be plain ASCII, so every other character of the compact JSON is written as
// a JSON escape of its UTF-16 unit: "é" becomes a backslash and "u00e9". A character outside the
// basic plane consists of two units and gives two escapes, which a JSON reader joins again.
QByteArray DropboxClient::apiArgHeader(const QJsonObject &argument) {
    const QString text = QString::fromUtf8(QJsonDocument(argument).toJson(QJsonDocument::Compact));
    QByteArray header;
    header.reserve(text.size());
    for (const QChar c : text) {
        // The bound leaves out 0x7f, the delete character, which JSON allows unescaped but a
        // header does not.
        if (c.unicode() < 0x7f)
            header += char(c.unicode());
        else
            header += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0')).toLatin1();
    }
    return header;
}

// The tag may open the summary or follow another one, as in "path/too_many_write_operations/..";
// the "/" in the second test makes sure that a tag begins there. Both statuses are accepted
// because the refusal can come as a route error or as a rate limit.
bool DropboxClient::isTooManyWriteOperations(const CloudHttpResponse &response) {
    if (response.status != 409 && response.status != 429)
        return false;
    const QString summary = response.json().value(QStringLiteral("error_summary")).toString();
    return summary.startsWith(QLatin1String("too_many_write_operations")) ||
           summary.contains(QLatin1String("/too_many_write_operations"));
}

// Looks in both places where the body can name the error, the summary and the error's tag, and
// does not depend on the status.
bool DropboxClient::isExpiredTokenResponse(const CloudHttpResponse &response) {
    const QJsonObject body = response.json();
    if (body.value(QStringLiteral("error_summary"))
            .toString()
            .startsWith(QLatin1String("expired_access_token")))
        return true;
    return body.value(QStringLiteral("error")).toObject().value(QStringLiteral(".tag")).toString() ==
           QLatin1String("expired_access_token");
}

// Builds the request shared by the calls with a JSON body. The list_folder prefix also covers
// "files/list_folder/continue", so further pages may be repeated too. Writes stay unmarked: a
// folder creation with autorename, sent again after its answer was lost, could leave two folders.
// A new reading route has to be added to the condition to be repeated.
CloudHttpRequest DropboxClient::rpcRequest(const QString &route, const QJsonObject &argument) const {
    CloudHttpRequest request = CloudHttpRequest::json(endpoint(m_settings.apiUrl, route), argument);
    // Reading calls may be sent again after a server failure.
    request.idempotent = route == QLatin1String("files/get_metadata") ||
                         route.startsWith(QLatin1String("files/list_folder")) ||
                         route == QLatin1String("files/search_v2");
    request.inactivityTimeoutSeconds = TransferInactivitySeconds;
    // A write refused for too many writes at once is tried again like a 429.
    request.isThrottled = &DropboxClient::isTooManyWriteOperations;
    return request;
}

// An empty resultKey means that the answer itself is the metadata, as for get_metadata; delete_v2
// and move_v2 wrap it under "metadata". If the key is absent, the empty object has no tag and the
// result is nullopt.
CloudHttpCall DropboxClient::rpcMetadata(const QString &route, const QJsonObject &argument,
                                         const QString &resultKey, MetadataCompletion done) {
    return sendReading(rpcRequest(route, argument),
                [resultKey](const CloudHttpResponse &response) {
                    const QJsonObject result = response.json();
                    return DropboxMetadata::fromJson(resultKey.isEmpty() ? result
                                                                         : result.value(resultKey).toObject());
                },
                std::move(done));
}

// Reads one page only. While the result says hasMore, the caller has to ask for the next one with
// its cursor.
CloudHttpCall DropboxClient::rpcList(const QString &route, const QJsonObject &argument,
                                     const QString &entriesKey, ListCompletion done) {
    CloudHttpRequest request = rpcRequest(route, argument);
    request.listedUnder = entriesKey;
    return sendReading(
        request,
        [entriesKey](const CloudHttpResponse &response) { return listResult(response.json(), entriesKey); },
        std::move(done));
}

CloudHttpCall DropboxClient::getMetadata(const QString &path, MetadataCompletion done) {
    return rpcMetadata(QStringLiteral("files/get_metadata"), pathArgument(path), QString(), std::move(done));
}

CloudHttpCall DropboxClient::upload(const QString &path, WriteMode mode, const QString &rev, bool autorename,
                                    const QString &localFile, MetadataCompletion done, Progress progress) {
    const qint64 size = QFileInfo(localFile).size();
    // Checked before anything is sent. QFileInfo gives 0 for a file that does not exist, so such a
    // file passes here and is left to the request.
    if (size > m_settings.uploadLimitBytes) {
        // Refused here; reported from the event loop like every answer.
        const QString text =
            stringWithObjectFormat(localizedString(QStringLiteral("dropbox_upload_too_large_fmt")),
                                   {path.section(QLatin1Char('/'), -1),
                                    QString::number(m_settings.uploadLimitBytes / (1024 * 1024))});
        // The same text serves as the response's error text and as the user message. It names the
        // last part of the path and the limit in whole MiB: 157,286,400 bytes are shown as 150.
        DropboxError error{CloudHttpResponse::failure(CloudHttpErrorKind::LocalFile, text), QString(), text};
        // The session is the timer's context, so the completion is dropped if the session goes
        // first. The caller gets the empty call back before the completion runs, just as with a
        // real request.
        QTimer::singleShot(0, m_session, [done = std::move(done), error] {
            if (done)
                done(std::nullopt, error);
        });
        return CloudHttpCall();
    }
    QJsonObject argument = pathArgument(path);
    // With "update" the file is replaced only if the service still has revision rev, so a change
    // made elsewhere is not overwritten. With "add" an existing file is not replaced either;
    // autorename then decides between a conflict error and another name.
    if (mode == WriteMode::Update)
        argument.insert(
            QStringLiteral("mode"),
            QJsonObject{{QStringLiteral(".tag"), QStringLiteral("update")}, {QStringLiteral("update"), rev}});
    else
        argument.insert(QStringLiteral("mode"), QStringLiteral("add"));
    argument.insert(QStringLiteral("autorename"), autorename);
    CloudHttpRequest request;
    request.method = QByteArrayLiteral("POST");
    request.url = endpoint(m_settings.contentUrl, QStringLiteral("files/upload"));
    request.uploadFile = localFile;
    request.inactivityTimeoutSeconds = TransferInactivitySeconds;
    request.setHeader(QByteArrayLiteral("Content-Type"), QByteArrayLiteral("application/octet-stream"));
    request.setHeader(QByteArrayLiteral("Dropbox-API-Arg"), apiArgHeader(argument));
    // The answer's name and path are to be used from here on, since autorename may have stored the
    // file under another one than was asked for.
    return sendReading(
        request,
        [](const CloudHttpResponse &response) { return metadataTagged(response.json(), QStringLiteral("file")); },
        std::move(done), std::move(progress));
}

CloudHttpCall DropboxClient::download(const QString &path, const QString &localFile, MetadataCompletion done,
                                      Progress progress, qint64 expectedBytes) {
    CloudHttpRequest request = CloudHttpRequest::download(
        endpoint(m_settings.contentUrl, QStringLiteral("files/download")), localFile, expectedBytes);
    // Set after download() has built the request, because this route takes a POST although it
    // fetches a file.
    request.method = QByteArrayLiteral("POST");
    request.inactivityTimeoutSeconds = TransferInactivitySeconds;
    request.setHeader(QByteArrayLiteral("Dropbox-API-Arg"), apiArgHeader(pathArgument(path)));
    return sendReading(
        request,
        [](const CloudHttpResponse &response) {
            // The body is the file itself, so its metadata comes in a response header.
            return DropboxMetadata::fromApiResult(response.header(QByteArrayLiteral("Dropbox-API-Result")));
        },
        std::move(done), std::move(progress));
}

// Reads a page of a listing or of a search. A missing array gives an empty list, and a missing
// has_more counts as false, which ends the paging.
DropboxListResult DropboxClient::listResult(const QJsonObject &result, const QString &entriesKey) {
    DropboxListResult list;
    for (const QJsonValue &value : result.value(entriesKey).toArray()) {
        QJsonObject entry = value.toObject();
        // Search matches wrap their metadata.
        if (entry.contains(QStringLiteral("metadata")))
            entry = entry.value(QStringLiteral("metadata"))
                        .toObject()
                        .value(QStringLiteral("metadata"))
                        .toObject();
        // Entries with an unknown tag are left out without an error; deleted ones are kept with
        // their own tag, so a caller has to tell them apart.
        if (auto metadata = DropboxMetadata::fromJson(entry))
            list.entries.append(*metadata);
    }
    list.cursor = result.value(QStringLiteral("cursor")).toString();
    list.hasMore = result.value(QStringLiteral("has_more")).toBool();
    return list;
}

CloudHttpCall DropboxClient::listFolder(const QString &path, ListCompletion done) {
    // The root is "" in a listing.
    const QString listed = path == QLatin1String("/") ? QString(QLatin1String("")) : path;
    return rpcList(QStringLiteral("files/list_folder"), pathArgument(listed), QStringLiteral("entries"),
                   std::move(done));
}

// The cursor already stands for the folder and the position in it, so no path is sent along.
CloudHttpCall DropboxClient::listFolderContinue(const QString &cursor, ListCompletion done) {
    return rpcList(QStringLiteral("files/list_folder/continue"), QJsonObject{{QStringLiteral("cursor"), cursor}},
                   QStringLiteral("entries"), std::move(done));
}

// Matches file names only, not contents, and only files with the extension "qvrx". The hits lie
// under "matches", each wrapping its metadata twice, which listResult() undoes. The cursor of a
// search does not belong to listFolderContinue(), which asks another route.
CloudHttpCall DropboxClient::searchV2(const QString &query, ListCompletion done) {
    const QJsonObject argument{
        {QStringLiteral("query"), query},
        {QStringLiteral("options"),
         QJsonObject{{QStringLiteral("filename_only"), true},
                     {QStringLiteral("file_extensions"), QJsonArray{QStringLiteral("qvrx")}}}}};
    return rpcList(QStringLiteral("files/search_v2"), argument, QStringLiteral("matches"), std::move(done));
}

// The same call deletes a file or a folder, a folder with everything below it. The metadata given
// to the completion describes what was deleted.
CloudHttpCall DropboxClient::deleteV2(const QString &path, MetadataCompletion done) {
    return rpcMetadata(QStringLiteral("files/delete_v2"), pathArgument(path), QStringLiteral("metadata"),
                       std::move(done));
}

// Does not use rpcMetadata(), because the answer's metadata has no tag and would be read as no
// result; "folder" is filled in instead. With autorename a taken name gives a folder of another
// name, so the path in the answer counts.
CloudHttpCall DropboxClient::createFolderV2(const QString &path, bool autorename, MetadataCompletion done) {
    QJsonObject argument = pathArgument(path);
    argument.insert(QStringLiteral("autorename"), autorename);
    return sendReading(rpcRequest(QStringLiteral("files/create_folder_v2"), argument),
                [](const CloudHttpResponse &response) {
                    return metadataTagged(response.json().value(QStringLiteral("metadata")).toObject(),
                                          QStringLiteral("folder"));
                },
                std::move(done));
}

// Also serves for renaming, as a move within the same folder. The completion gets the metadata at
// the new place, whose path can differ from toPath when autorename is set.
CloudHttpCall DropboxClient::moveV2(const QString &fromPath, const QString &toPath, bool autorename,
                                    MetadataCompletion done) {
    const QJsonObject argument{{QStringLiteral("from_path"), fromPath},
                               {QStringLiteral("to_path"), toPath},
                               {QStringLiteral("autorename"), autorename}};
    return rpcMetadata(QStringLiteral("files/move_v2"), argument, QStringLiteral("metadata"),
                       std::move(done));
}

} // namespace quorvix
