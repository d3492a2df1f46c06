/*
 * Builds the Drive v3 requests and turns their answers into JSON objects, id lists or errors. Each
 * call starts from request(), which sets the shared timeout and retry rules, then adds its own
 * body, headers or local file and sends it. Listings go through a GDriveListChain, which asks for
 * one page at a time and gathers the files until no page token is left, an error comes or the
 * listing bounds stop it. The other calls are a single request each.
 */
#include "clouds/gdrive/gdrive_client.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QUuid>

#include "clouds/common/cloud_listing_bounds.h"

namespace quorvix {

// Drive answers only with the fields named here, so code that reads another field of a file must
// add it to this list first.
const QString GDriveClient::FileFields =
    QStringLiteral("id,fileExtension,md5Checksum,mimeType,name,parents,modifiedTime,size,trashed");
const QString GDriveClient::FolderFields = QStringLiteral("id,mimeType,name,parents,trashed");

namespace {

// Makes an id fit into one path segment: "a/b" becomes "a%2Fb" and cannot add a level to the path.
QString encodedId(const QString &fileId) {
    return QString::fromLatin1(QUrl::toPercentEncoding(fileId));
}

} // namespace

// The pages of one files.list, asked for one after another.
class GDriveListChain : public CloudHttpChain, public std::enable_shared_from_this<GDriveListChain> {
public:
    // The client is kept as a plain pointer and used again for every page, so it must outlive a
    // running listing.
    GDriveListChain(GDriveClient *client, const QString &query, const QString &fields,
                    GDriveClient::ListCompletion done)
        : m_client(client), m_query(query), m_fields(fields), m_done(std::move(done)),
          m_bounds(client->settings().listing) {}

    // Dropping the completion means it can no longer be called, and whatever it captured is
    // released at once.
    void cancel() override {
        CloudHttpChain::cancel();
        m_done = nullptr;
    }

    // Asks for one page; an empty token stands for the first. The query and the fields are sent
    // again with every page, because a page token continues the same search and does not replace
    // it.
    void requestPage(const QString &pageToken) {
        QList<QPair<QString, QString>> query = {
            {QStringLiteral("q"), m_query},
            {QStringLiteral("pageSize"), QStringLiteral("1000")},
            {QStringLiteral("fields"), QStringLiteral("nextPageToken,files(%1)").arg(m_fields)}};
        if (!pageToken.isEmpty())
            query.append({QStringLiteral("pageToken"), pageToken});
        // The callback's copy of this pointer keeps the chain alive until the page is answered,
        // even if the caller lets go of its call object.
        auto self = shared_from_this();
        CloudHttpRequest request = m_client->request("GET", m_client->url(QStringLiteral("/drive/v3/files"), query));
        request.listedUnder = QStringLiteral("files");
        // Replaced for every page, so `inner` is the call of the page under way and not of the
        // first one.
        inner = m_client->send(request,
                               [self](const CloudHttpResponse &response) { self->pageAnswered(response); });
    }

private:
    void pageAnswered(const CloudHttpResponse &response) {
        // An answer that arrives after the chain was stopped must not ask for another page.
        if (!running)
            return;
        if (!response.ok()) {
            // A failure on any page ends the whole listing, and finish() then drops the pages
            // gathered before it.
            finish(GDriveError::fromResponse(response));
            return;
        }
        const QJsonObject page = response.json();
        const QJsonArray files = page.value(QStringLiteral("files")).toArray();
        for (const QJsonValue &file : files)
            m_files.append(file.toObject());
        const QString next = page.value(QStringLiteral("nextPageToken")).toString();
        // A missing "nextPageToken" also reads as an empty string and marks the last page.
        if (next.isEmpty()) {
            finish(GDriveError());
            return;
        }
        // Checked before the next request, with this page's file count and the token to follow;
        // without it a server that kept sending tokens would keep the chain running.
        if (!m_bounds.follow(files.size(), next)) {
            finish(GDriveError::listingDidNotEnd());
            return;
        }
        requestPage(next);
    }
    void finish(const GDriveError &error) {
        running = false;
        // The member is emptied before the call, so the completion runs at most once and the chain
        // no longer holds its captures.
        const auto done = std::exchange(m_done, nullptr);
        // A listing stopped by the bounds still hands over what it has, together with the error.
        // If two full pages of 1000 came and the bounds stop there, the caller gets 2000 files and
        // an error; if the third page fails instead, it gets an empty list and that error. A
        // caller must therefore look at the error before taking the list as complete.
        const bool keepFiles = error.isNull() || error.isListingDidNotEnd();
        if (done)
            done(keepFiles ? m_files : QList<QJsonObject>(), error);
    }

    GDriveClient *m_client;
    QString m_query;
    QString m_fields;
    GDriveClient::ListCompletion m_done;
    QList<QJsonObject> m_files;
    CloudListingBounds m_bounds;
};

// Works in one pass over the original text, so a backslash it adds is not escaped again: it's
// becomes it\'s, and a\b becomes a\\b. The quotes around the value are left to the caller.
QString GDriveClient::escapeQueryValue(const QString &text) {
    QString escaped;
    // Room for eight escapes without growing; more of them only cost another allocation.
    escaped.reserve(text.size() + 8);
    for (const QChar c : text) {
        if (c == QLatin1Char('\'') || c == QLatin1Char('\\'))
            escaped += QLatin1Char('\\');
        escaped += c;
    }
    return escaped;
}

QUrl GDriveClient::url(const QString &path, const QList<QPair<QString, QString>> &query) const {
    // Every value fully percent-encoded ("+" and "&" in a search query too).
    return cloudApiUrl(m_settings.apiUrl, path, query);
}

// The common start of every request here. It is marked as repeatable, so a call whose repetition
// would have a second effect must clear `idempotent` itself, as createFile() does for a file
// object without an id.
CloudHttpRequest GDriveClient::request(const QByteArray &method, const QUrl &url) const {
    CloudHttpRequest request;
    request.method = method;
    request.url = url;
    request.inactivityTimeoutSeconds = InactivitySeconds;
    request.idempotent = true;
    request.maxRetries = 5;
    // Drive reports some rate limits as 403, so the status alone cannot tell throttling from a
    // refusal.
    request.isThrottled = &GDriveError::isThrottledResponse;
    return request;
}

CloudHttpCall GDriveClient::sendForFile(const CloudHttpRequest &request, FileCompletion done,
                                        Progress progress) {
    return sendReading(
        request, [](const CloudHttpResponse &response) { return response.json(); }, std::move(done),
        std::move(progress));
}

CloudHttpCall GDriveClient::getFile(const QString &fileId, const QString &fields, FileCompletion done) {
    // The answer's ETag names the version read: an upload conditioned on it
    // replaces that version only.
    return sendReading(request("GET", url(QStringLiteral("/drive/v3/files/") + encodedId(fileId),
                                          {{QStringLiteral("fields"), fields}})),
                       [](const CloudHttpResponse &response) {
                           QJsonObject file = response.json();
                           const QByteArray eTag = response.header(QByteArrayLiteral("ETag"));
                           // An empty object stays empty, so an answer without a usable body does
                           // not turn into a file that has nothing but an ETag.
                           if (!eTag.isEmpty() && !file.isEmpty())
                               file.insert(QStringLiteral("etag"), QString::fromLatin1(eTag));
                           return file;
                       },
                       std::move(done));
}

CloudHttpCall GDriveClient::downloadFile(const QString &fileId, const QString &localFile, Completion done,
                                         Progress progress, qint64 expectedBytes) {
    CloudHttpRequest download = request("GET", url(QStringLiteral("/drive/v3/files/") + encodedId(fileId),
                                                   {{QStringLiteral("alt"), QStringLiteral("media")}}));
    download.downloadFile = localFile;
    download.expectedDownloadBytes = expectedBytes;
    return send(
        download,
        [done = std::move(done)](const CloudHttpResponse &response) {
            // The content goes into the local file, so the completion carries only the error, a
            // null one on success.
            done(response.ok() ? GDriveError() : GDriveError::fromResponse(response));
        },
        std::move(progress));
}

CloudHttpCall GDriveClient::createFile(const QJsonObject &file, const QString &localFile,
                                       const QString &mimeType, const QString &fields, FileCompletion done,
                                       Progress progress) {
    const QByteArray metadata = QJsonDocument(file).toJson(QJsonDocument::Compact);
    // Without a local file the object goes out as plain JSON, as for a folder; the MIME type and
    // the progress callback play no part then.
    if (localFile.isEmpty()) {
        CloudHttpRequest create =
            request("POST", url(QStringLiteral("/drive/v3/files"),
                                {{QStringLiteral("fields"), fields},
                                 {QStringLiteral("enforceSingleParent"), QStringLiteral("true")}}));
        create.body = metadata;
        create.setHeader("Content-Type", "application/json; charset=UTF-8");
        // Without an id given in advance, sending it twice would make two files.
        create.idempotent = !file.value(QStringLiteral("id")).toString().isEmpty();
        return sendForFile(create, std::move(done));
    }
    CloudHttpRequest upload =
        request("POST", url(QStringLiteral("/upload/drive/v3/files"),
                            {{QStringLiteral("uploadType"), QStringLiteral("multipart")},
                             {QStringLiteral("fields"), fields},
                             {QStringLiteral("enforceSingleParent"), QStringLiteral("true")}}));
    // multipart/related: the file object, then the content read from disk as it is sent.
    const QByteArray boundary = "quorvix-" + QUuid::createUuid().toByteArray(QUuid::WithoutBraces);
    // The boundary holds a fresh UUID, so it will practically not occur inside the content, which
    // is not searched for it.
    upload.setHeader("Content-Type", "multipart/related; boundary=" + boundary);
    // The empty line after each Content-Type ends the headers of that part. The local file's MIME
    // type belongs to the second part, while the request's own header names the multipart type.
    upload.uploadPrefix = "--" + boundary + "\r\nContent-Type: application/json; charset=UTF-8\r\n\r\n" +
                          metadata + "\r\n--" + boundary + "\r\nContent-Type: " + mimeType.toLatin1() +
                          "\r\n\r\n";
    // The two trailing dashes mark the end of the last part; without them the body would be
    // incomplete.
    upload.uploadSuffix = "\r\n--" + boundary + "--\r\n";
    upload.uploadFile = localFile;
    return sendForFile(upload, std::move(done), std::move(progress));
}

CloudHttpCall GDriveClient::updateFileMedia(const QString &fileId, const QString &localFile,
                                            const QString &mimeType, const QString &fields,
                                            FileCompletion done, Progress progress, const QByteArray &ifMatch) {
    CloudHttpRequest upload = request(
        "PATCH",
        url(QStringLiteral("/upload/drive/v3/files/") + encodedId(fileId),
            {{QStringLiteral("uploadType"), QStringLiteral("media")}, {QStringLiteral("fields"), fields}}));
    // A media upload carries the bare content, so the request's own type is that of the file, and
    // no name or parent can change in this call.
    upload.setHeader("Content-Type", mimeType.toLatin1());
    // With an empty ETag the upload is unconditional and replaces whatever version Drive holds.
    if (!ifMatch.isEmpty())
        upload.setHeader("If-Match", ifMatch);
    upload.uploadFile = localFile;
    return sendForFile(upload, std::move(done), std::move(progress));
}

CloudHttpCall GDriveClient::updateFile(const QString &fileId, const QJsonObject &file,
                                       const QList<QPair<QString, QString>> &parameters, const QString &fields,
                                       FileCompletion done) {
    QList<QPair<QString, QString>> query = parameters;
    // Added here after the caller's parameters, so `parameters` must not hold a "fields" entry of
    // its own.
    query.append({QStringLiteral("fields"), fields});
    CloudHttpRequest update = request("PATCH", url(QStringLiteral("/drive/v3/files/") + encodedId(fileId), query));
    // PATCH changes only the fields present in the object: {"name":"b"} renames the file and
    // leaves the rest. Parents are changed through the query parameters instead.
    update.body = QJsonDocument(file).toJson(QJsonDocument::Compact);
    update.setHeader("Content-Type", "application/json; charset=UTF-8");
    return sendForFile(update, std::move(done));
}

CloudHttpCall GDriveClient::generateIds(int count, IdsCompletion done) {
    return sendReading(request("GET", url(QStringLiteral("/drive/v3/files/generateIds"),
                                          {{QStringLiteral("count"), QString::number(count)},
                                           {QStringLiteral("space"), QStringLiteral("drive")}})),
                       [](const CloudHttpResponse &response) {
                           QStringList ids;
                           for (const QJsonValue &id : response.json().value(QStringLiteral("ids")).toArray()) {
                               // Entries that are empty or not strings are skipped, so the list
                               // may be shorter than `count`.
                               if (!id.toString().isEmpty())
                                   ids << id.toString();
                           }
                           return ids;
                       },
                       std::move(done));
}

CloudHttpCall GDriveClient::listFiles(const QString &query, const QString &fields, ListCompletion done) {
    // It must be owned by a shared_ptr before requestPage() runs, because that calls
    // shared_from_this().
    auto chain = std::make_shared<GDriveListChain>(this, query, fields, std::move(done));
    // The chain lives in the completions it waits for.
    chain->requestPage(QString());
    // The returned call holds the chain rather than one request, so it stands for the listing
    // across all its pages.
    return CloudHttpCall(chain);
}

} // namespace quorvix
