/*
 * Runs arbitrary bytes through the readers of what reaches the cloud code from outside: service
 * answers, the browser's sign-in request and the caches' files on disk. Each entry spends the
 * first byte on choosing a path and treats the rest as the input. The Dropbox, Drive and OneDrive
 * entries first pass the bytes through the HTTP response parser, then split on the status: failed
 * answers go to the error and token readers, good ones to a listing, item or token reader. Most
 * results are dropped, since running the readers is the point. cloudFuzzTargets() hands out the
 * entries as a table.
 */
#include "fuzz/fuzz_cloud_entries.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QUrl>

#include <cstring>

#include "clouds/auth/cloud_oauth_session.h"
#include "clouds/auth/cloud_oauth_types.h"
#include "clouds/auth/cloud_sign_in_listener.h"
#include "clouds/dropbox/dropbox_browsing_cache.h"
#include "clouds/dropbox/dropbox_client.h"
#include "clouds/dropbox/dropbox_file_info_cache.h"
#include "clouds/dropbox/dropbox_lister.h"
#include "clouds/dropbox/dropbox_provider.h"
#include "clouds/gdrive/gdrive_error.h"
#include "clouds/gdrive/gdrive_file_info_cache.h"
#include "clouds/gdrive/gdrive_folder_cache.h"
#include "clouds/gdrive/gdrive_folder_lister.h"
#include "clouds/gdrive/gdrive_identifier_pool.h"
#include "clouds/gdrive/gdrive_metadata.h"
#include "clouds/http/cloud_http_transport.h"
#include "clouds/onedrive/onedrive_file_info_cache.h"
#include "clouds/onedrive/onedrive_folder_cache.h"
#include "clouds/onedrive/onedrive_graph_client.h"
#include "clouds/onedrive/onedrive_ids.h"
#include "clouds/onedrive/onedrive_metadata.h"
#include "clouds/webdav/webdav_cache_path_codec.h"
#include "clouds/webdav/webdav_file_info_cache.h"
#include "clouds/webdav/webdav_multistatus.h"
#include "platform/atomic_file.h"
#include "store/cloud/sync_queue_file.h"

namespace quorvix::fuzz {

namespace {

// The bytes are copied, so the result does not depend on the caller's buffer staying alive. A size
// of 0 gives an empty array, which is what an input of the choosing byte alone leads to.
QByteArray cloudBytesOf(const std::uint8_t *data, std::size_t size) {
    return QByteArray(reinterpret_cast<const char *>(data), qsizetype(size));
}

// The answer of a server as the HTTP layer hands it on: read by the
// transport's response reader (a response it refuses, or one cut short,
// reaches no service), classified by status as every request is.
std::optional<CloudHttpResponse> answerFromWire(const QByteArray &wire) {
    CloudHttpResponseParser parser;
    parser.start(false);
    CloudHttpResponse response;
    parser.setBodySink([&response](const char *bytes, qsizetype size) {
        // The limit is checked before the append, so the kept body never grows past it. A piece
        // that would cross the limit is refused whole rather than cut to fit.
        if (response.body.size() + size > CloudHttpClient::MaxKeptBodyBytes)
            return false;
        response.body.append(bytes, size);
        return true;
    });
    // Nothing reads this count afterwards, so bytes left over behind a complete response are
    // ignored.
    qsizetype used = 0;
    CloudHttpResponseParser::Result result = parser.parse(wire.constData(), wire.size(), &used);
    // Running out of bytes is not yet a failure: an HTTP body without a stated length ends where
    // the connection does. finishAtEnd() tells the parser that no more will come, and its answer
    // decides between a whole response and one cut short.
    if (result == CloudHttpResponseParser::Result::NeedMore)
        result = parser.finishAtEnd();
    if (result != CloudHttpResponseParser::Result::Complete)
        return std::nullopt;
    response.status = parser.status();
    response.headers = parser.headers();
    // The body is already in place through the sink; the other fields are filled in by hand here,
    // because no client made this request. The error kind has to be set from the status before
    // callers ask about the outcome.
    response.error = cloudHttpErrorKindForStatus(response.status);
    // Retry-After may hold seconds or an HTTP date, and a date only becomes a wait when measured
    // against the current time.
    response.retryAfterSeconds =
        parseRetryAfter(response.header(QByteArrayLiteral("Retry-After")), QDateTime::currentDateTimeUtc());
    response.attempts = 1;
    return response;
}

// A service's answer after the first byte, which picks what is read of it.
std::optional<CloudHttpResponse> serviceAnswerOf(const std::uint8_t *data, std::size_t size) {
    // An empty input has no choosing byte. Callers look at data[0] only once they hold an answer,
    // so this check covers their access too.
    if (size < 1)
        return std::nullopt;
    return answerFromWire(cloudBytesOf(data + 1, size - 1));
}

// One page of a listing: each entry of its list, and the text that leads to the next page.
template <class Use>
QString walkListingPage(const QJsonObject &page, const QString &listKey, const QString &nextKey, Use use) {
    // Qt's JSON conversions do not fail on a wrong type: a list that is missing or not an array is
    // walked as empty, and an entry that is not an object reaches `use` as an empty object. The
    // readers therefore meet entries with no fields at all.
    for (const QJsonValue &entry : page.value(listKey).toArray())
        use(entry.toObject());
    // A missing or non-text value gives a null string, which callers get in place of a next page.
    return page.value(nextKey).toString();
}

// What a sign-in and a token refresh take from a token endpoint's answer.
void readTokenAnswer(const CloudHttpResponse &response) {
    // An OAuth refresh answer may leave out the refresh token, so the reader is given an earlier
    // pair to go with the answer, as in a refresh.
    CloudOAuthTokens previous;
    previous.accessToken = QStringLiteral("previous-access");
    previous.refreshToken = QStringLiteral("previous-refresh");
    // One clock reading serves both the parsing and the expiry check, so the two cannot disagree
    // about the moment.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const CloudOAuthTokens tokens = CloudOAuthTokens::fromTokenResponse(response.json(), now, previous);
    (void)tokens.expiresWithin(now, CloudOAuthSession::RefreshMarginSeconds);
    // What the keychain keeps, read back.
    (void)CloudOAuthTokens::fromSecret(tokens.toSecret());
    (void)CloudOAuthSession::isRefusal(response);
}

// ---- Dropbox ----

void useDropboxEntry(const DropboxMetadata &entry) {
    (void)DropboxProvider::isSafeServicePath(entry.pathDisplay);
    (void)DropboxProvider::isSafeServicePath(entry.pathLower);
    (void)DropboxLister::isUsableEntry(entry, QStringLiteral("/Quorvix"));
    // Only a folder is typed by its kind; anything else goes by the last suffix of its name, so
    // "plan.tar.gz" is looked up as "gz". An entry that is neither file nor folder takes this way
    // too.
    const FileListItemType type = entry.isFolder() ? FileListItemType::Folder : extensionToItemType(
                                                                                    QFileInfo(entry.name).suffix());
    // Date and size are taken from files only; any other entry is listed with a null date and size
    // 0.
    const bool file = entry.isFile();
    (void)cloudListedRow(type, entry.pathDisplay, entry.name, file ? entry.serverModified : QDateTime(),
                         file ? entry.size : 0, false);
    (void)DropboxFileInfoCache::thumbnailHashForPath(entry.pathDisplay);
}

} // namespace

int readDropboxAnswer(const std::uint8_t *data, std::size_t size) {
    const std::optional<CloudHttpResponse> answer = serviceAnswerOf(data, size);
    if (!answer)
        return 0;
    const CloudHttpResponse &response = *answer;
    if (!response.ok()) {
        const DropboxError error = DropboxError::fromResponse(response);
        (void)error.routeErrorIs(QStringLiteral("path/not_found"));
        (void)error.isThrottled();
        (void)error.errorContent();
        (void)error.systemDescription();
        (void)DropboxClient::isExpiredTokenResponse(response);
        // A refused token refresh also arrives with a failing status, so the token reader has to
        // run here as well as on good answers.
        readTokenAnswer(response);
        return 0;
    }
    // The remainder picks the kind of answer: a first byte of 6 gives 6 % 4 = 2, the metadata in a
    // header.
    switch (data[0] % 4) {
    case 0: { // list_folder, list_folder/continue and search_v2
        // The same body is read under both keys, so one input byte covers listing and search, and
        // a body holding both lists has both walked. Each key gets a new browsing cache, so the
        // second lookup sees nothing of the first.
        for (const QString &key : {QStringLiteral("entries"), QStringLiteral("matches")}) {
            const DropboxListResult list = DropboxClient::listResult(response.json(), key);
            for (const DropboxMetadata &entry : list.entries)
                useDropboxEntry(entry);
            DropboxBrowsingCache cache;
            cache.put(QStringLiteral("/Quorvix"), list.entries);
            (void)cache.contains(QStringLiteral("/Quorvix"), QStringLiteral("a.qvrx"));
        }
        break;
    }
    case 1: // metadata, and that of a changed entry (delete, move, new folder)
        // The body is tried twice, as the entry itself and as an object wrapping it under
        // "metadata". Without that key the second try reads an empty object.
        if (const auto entry = DropboxMetadata::fromJson(response.json()))
            useDropboxEntry(*entry);
        if (const auto entry =
                DropboxMetadata::fromJson(response.json().value(QStringLiteral("metadata")).toObject()))
            useDropboxEntry(*entry);
        break;
    case 2: // a download's metadata in its header
        if (const auto entry = DropboxMetadata::fromApiResult(response.header("Dropbox-API-Result")))
            useDropboxEntry(*entry);
        break;
    default:
        readTokenAnswer(response);
        break;
    }
    return 0;
}

// ---- Google Drive ----

namespace {

void useDriveFile(const QJsonObject &file) {
    const GDriveMetadata metadata = GDriveMetadata::fromDriveFile(file);
    (void)GDriveFileInfoItem::isSafeExtension(metadata.extension());
    // The cache file name is built from the service's id and extension and then turned back into
    // an id, so both directions run on the same values.
    const QString cacheName = GDriveFileInfoItem::cacheFileNameFor(metadata.gdriveId(), metadata.extension());
    (void)GDriveFileInfoItem::gdriveIdForCacheFileName(cacheName);
    (void)GDriveFileInfoCache::thumbnailHashForGDriveId(metadata.gdriveId());
    (void)cloudListedRow(metadata.itemType(), metadata.itemId(), metadata.name(), metadata.modifiedTime(),
                         metadata.size(), false);
}

} // namespace

int readGDriveAnswer(const std::uint8_t *data, std::size_t size) {
    const std::optional<CloudHttpResponse> answer = serviceAnswerOf(data, size);
    if (!answer)
        return 0;
    const CloudHttpResponse &response = *answer;
    if (!response.ok()) {
        const GDriveError error = GDriveError::fromResponse(response);
        (void)error.errorDescription();
        (void)error.invalidCredentials();
        (void)error.is404Error();
        (void)error.is409Error();
        (void)GDriveError::isAuthenticationError(error);
        (void)GDriveError::getDefaultErrorMessage(error);
        (void)GDriveError::isThrottledResponse(response);
        readTokenAnswer(response);
        return 0;
    }
    // A first byte of 5 gives 5 % 4 = 1, so the body is read as a single file.
    switch (data[0] % 4) {
    case 0: { // a files.list page: its files, and the token of the next page
        (void)walkListingPage(response.json(), QStringLiteral("files"), QStringLiteral("nextPageToken"),
                              useDriveFile);
        break;
    }
    case 1: // a file's metadata
        useDriveFile(response.json());
        break;
    case 2: // generated ids, as the identifier pool takes them
        // An element that is not text becomes a null string and is hashed all the same.
        for (const QJsonValue &id : response.json().value(QStringLiteral("ids")).toArray())
            (void)GDriveFileInfoCache::thumbnailHashForGDriveId(id.toString());
        break;
    default:
        readTokenAnswer(response);
        break;
    }
    return 0;
}

// ---- OneDrive ----

namespace {

void useDriveItem(const QJsonObject &item) {
    const OneDriveMetadataPtr metadata = OneDriveMetadata::fromDriveItem(item);
    // An item may yield no metadata; everything below dereferences the pointer, so it has to stop
    // here.
    if (!metadata)
        return;
    (void)isSafeOneDriveFileId(metadata->oneDriveId());
    (void)isSafeOneDriveExtension(metadata->extension());
    (void)oneDriveCacheFileName(metadata->oneDriveId(), metadata->extension());
    (void)oneDriveThumbnailHash(metadata->oneDriveId());
    (void)percentEncodeGraphPath(metadata->name());
    // merge() gets a new item that shares only the id and extension with its source, so all other
    // fields have to come from the merge.
    OneDriveMetadata copy(metadata->oneDriveId(), metadata->extension());
    copy.merge(*metadata);
}

} // namespace

int readOneDriveAnswer(const std::uint8_t *data, std::size_t size) {
    const std::optional<CloudHttpResponse> answer = serviceAnswerOf(data, size);
    if (!answer)
        return 0;
    const CloudHttpResponse &response = *answer;
    // The client serves only to build and judge addresses against this fixed base; the answer
    // itself comes from the input.
    OneDriveGraphClient client(nullptr, QUrl(QStringLiteral("https://graph.example/v1.0/me/drive/")));
    if (!response.ok()) {
        (void)OneDriveGraphClient::errorCode(response);
        (void)OneDriveGraphClient::errorMessage(response);
        (void)OneDriveGraphClient::isExpiredTokenResponse(response);
        readTokenAnswer(response);
        return 0;
    }
    // There are five kinds here, not four: a first byte of 8 gives 8 % 5 = 3, the redirect.
    switch (data[0] % 5) {
    case 0: { // a page of children or of search results, and the address of the next page
        // The address of the next page is the server's own text, so it is checked against the
        // client's base. On the last page it is empty, and the check then runs on an empty URL.
        const QString next = walkListingPage(response.json(), QStringLiteral("value"),
                                             QStringLiteral("@odata.nextLink"), useDriveItem);
        (void)client.isGraphAddress(QUrl(next));
        break;
    }
    case 1: // an item
        useDriveItem(response.json());
        break;
    case 2: { // an upload session opened, and its state
        const QUrl uploadUrl(response.json().value(QStringLiteral("uploadUrl")).toString());
        (void)client.isAcceptableServiceAddress(uploadUrl);
        (void)OneDriveLargeFileUploadTask::nextExpectedOffset(response.json());
        break;
    }
    case 3: { // a download's redirect
        // A Location header may be relative, so it is resolved against the address of the request:
        // "/x" keeps the scheme and host, while an absolute address replaces them. The check must
        // look at the resolved address, since a relative one names no host.
        const QUrl target = client.address(QStringLiteral("items/A/content"))
                                .resolved(QUrl::fromEncoded(response.header(QByteArrayLiteral("Location"))));
        (void)client.isAcceptableServiceAddress(target);
        break;
    }
    default:
        readTokenAnswer(response);
        break;
    }
    return 0;
}

// ---- WebDAV ----

int readWebDAVAnswer(const std::uint8_t *data, std::size_t size) {
    if (size < 1)
        return 0;
    const QByteArray rest = cloudBytesOf(data + 1, size - 1);
    static const QString roots[] = {QStringLiteral("/remote.php/webdav"), QStringLiteral("/dav"),
                                    QStringLiteral("/")};
    // The first byte makes two independent choices: its remainder by 3 picks the kind of input,
    // its quotient the root. For 7, 7 % 3 = 1 takes the rest as a bare body, and (7 / 3) % 3 = 2
    // picks "/".
    const QString &root = roots[(data[0] / 3) % 3];
    QByteArray body;
    switch (data[0] % 3) {
    case 0: { // the whole answer of a PROPFIND
        const std::optional<CloudHttpResponse> answer = answerFromWire(rest);
        // Only 207, the Multi-Status of WebDAV, carries a listing, so any other status ends the
        // run even when its body would parse.
        if (!answer || answer->status != 207)
            return 0;
        body = answer->body;
        break;
    }
    case 1:
        // Without the HTTP layer in front, changes to the input reach the XML reader directly and
        // need no well-formed response around them.
        body = rest;
        break;
    default: { // a path from the server, or a name found in the cache folder
        const QString text = QString::fromUtf8(rest);
        // The text is encoded in both modes and each result decoded again. After the loop the raw
        // text is decoded as it came, since a name found on disk need not be one the encoder made.
        for (const bool wholeName : {false, true}) {
            const QString encoded = encodeWebDAVCachePath(text, wholeName);
            (void)decodeWebDAVCachePath(encoded);
        }
        (void)decodeWebDAVCachePath(text);
        (void)decodeWebDAVHrefPath(text);
        // This kind has no body to parse, so it leaves before the multistatus reader.
        return 0;
    }
    }
    const auto resources = parseWebDAVMultistatus(body, root);
    if (!resources)
        return 0;
    for (const WebDAVResource &resource : *resources) {
        (void)resource.fileName();
        // The encoding mode follows the resource: a collection is encoded as a whole name, a file
        // is not.
        const QString encoded = encodeWebDAVCachePath(resource.davPath, resource.isCollection);
        (void)decodeWebDAVCachePath(encoded);
        (void)webDAVETagsMatch(resource.eTag, resource.eTag);
        (void)webDAVStrongETag(resource.eTag);
        (void)WebDAVFileInfoCache::thumbnailHashForFileId(resource.davPath);
    }
    return 0;
}

// ---- the sign-in listener ----

int readSignInRequest(const std::uint8_t *data, std::size_t size) {
    // Of a long input one byte more than the limit is kept, so a request that is too long still
    // shows itself as such.
    if (size < 1)
        return 0;
    // The listener never holds more than this of one connection.
    const QByteArray received =
        cloudBytesOf(data + 1, size - 1).left(CloudSignInRequest::MaxRequestBytes + 1);
    const QString state = QStringLiteral("s7Kq-2._~x");
    // The first piece as it may arrive on its own, then all of it.
    const qsizetype cut = received.isEmpty() ? 0 : qsizetype(data[0]) % (received.size() + 1);
    // The cut lies between 0 and the full length, both included, thanks to the + 1 in the divisor:
    // a first byte of 200 with 149 bytes received gives 200 % 150 = 50. As it comes from one byte,
    // it never lies beyond 255. Both reads get the same state and differ only in how much has
    // arrived.
    const CloudSignInRequest first = CloudSignInRequest::read(received.left(cut), state);
    const CloudSignInRequest whole = CloudSignInRequest::read(received, state);
    (void)first;
    (void)whole.parameters.value(QStringLiteral("code")).toString();
    return 0;
}

// ---- the caches' own files ----

namespace {

// Puts the input where a cache will look for its file and answers the path. Empty contents leave
// no file there, so the cache starts as on a first run. A failed write answers a null path.
QString writtenCacheFile(const QString &name, const QByteArray &contents) {
    const QString folder = workFolderPath() + QStringLiteral("/cloud-caches");
    QDir().mkpath(folder);
    const QString path = folder + QLatin1Char('/') + name;
    // The file of an earlier run goes first; otherwise empty contents would leave the old file to
    // be read, and a result would depend on the inputs before it.
    QFile::remove(path);
    if (!contents.isEmpty() && !writeFileAtomically(path, contents))
        return QString();
    return path;
}

// Asks a folder cache every question the entries share, for each folder it loaded. `idOf` is
// passed in because the two item types name their id differently. The parent links come from the
// input, so the cache may hold folders whose parents are missing. Saving comes last, after all
// lookups.
template <typename Folders, typename IdOf>
void walkFolders(Folders &cache, IdOf idOf) {
    for (const auto &folder : cache.itemsList()) {
        (void)cache.buildFolderPath(idOf(*folder));
        (void)cache.getSubFoldersForFolderId(idOf(*folder));
        (void)cache.getParentFolder(folder.get());
        (void)cache.resolveFolderIdForFolderPath(QLatin1Char('/') + folder->name(), true);
    }
    (void)cache.collectDisconnectedFolders();
    (void)cache.save();
}

} // namespace

int readCloudCacheFile(const std::uint8_t *data, std::size_t size) {
    if (size < 1)
        return 0;
    const QByteArray contents = cloudBytesOf(data + 1, size - 1);
    // Each case writes under a file name of its own, so the formats do not overwrite each other. A
    // first byte of 15 gives 15 % 8 = 7, the sync queue.
    switch (data[0] % 8) {
    case 0: {
        DropboxFileInfoCache cache(writtenCacheFile(QStringLiteral("dropbox-file-info-cache-apfs.xml"), contents));
        for (const DropboxFileInfoItemPtr &item : cache.itemsList())
            (void)DropboxProvider::isSafeServicePath(item->path());
        (void)cache.getNewFilesInDirectory(QStringLiteral("/Quorvix"));
        (void)cache.getUsedThumbnailHashes();
        // The rename comes after the lookups and before the save, so the file is written from the
        // changed entries.
        cache.directoryRenamed(QStringLiteral("/Quorvix"), QStringLiteral("/Maps"));
        (void)cache.save();
        break;
    }
    case 1: {
        GDriveFileInfoCache cache(writtenCacheFile(QStringLiteral("gdrive-file-info-cache.xml"), contents));
        for (const GDriveFileInfoItemPtr &item : cache.itemsList())
            (void)GDriveFileInfoItem::gdriveIdForCacheFileName(item->cacheFileName());
        (void)cache.getFilesSharedWithMe();
        (void)cache.getUsedThumbnailHashes();
        (void)cache.save();
        break;
    }
    case 2: {
        GDriveFolderCache cache(writtenCacheFile(QStringLiteral("gdrive-folder-cache.xml"), contents));
        for (const GDriveFolderInfoItemPtr &folder : cache.itemsList())
            (void)cache.buildFolderPathDisplayName(folder->gdriveId());
        walkFolders(cache, [](const GDriveFolderInfoItem &folder) { return folder.gdriveId(); });
        break;
    }
    case 3: {
        // Both callbacks are stubs, answering null and false, so they bring the pool no ids beyond
        // those of the file.
        GDriveIdentifierPool pool(writtenCacheFile(QStringLiteral("gdrive-identifier-pool.xml"), contents),
                                  [] { return nullptr; }, [] { return false; });
        // The loop ends only on a null id, so it relies on each call using up the id it hands out;
        // otherwise the run would never finish.
        while (!pool.extractIdentifierFromPool().isNull()) {
        }
        break;
    }
    case 4: {
        OneDriveFileInfoCache cache(writtenCacheFile(QStringLiteral("onedrive-file-info-cache.xml"), contents));
        for (const OneDriveFileInfoItemPtr &item : cache.itemsList())
            (void)oneDriveCacheFileName(item->oneDriveId(), item->extension());
        (void)cache.getUsedThumbnailHashes();
        (void)cache.save();
        break;
    }
    case 5: {
        OneDriveFolderCache cache(writtenCacheFile(QStringLiteral("onedrive-folder-cache.xml"), contents));
        walkFolders(cache, [](const OneDriveFolderInfoItem &folder) { return folder.oneDriveId(); });
        break;
    }
    case 6: {
        WebDAVFileInfoCache cache(writtenCacheFile(QStringLiteral("webdav-file-info-cache.xml"), contents));
        for (const WebDAVFileInfoItemPtr &item : cache.itemsList())
            (void)encodeWebDAVCachePath(item->path(), false);
        (void)cache.getUsedThumbnailHashes();
        (void)cache.save();
        break;
    }
    default: {
        const QString path = writtenCacheFile(QStringLiteral("sync-queue.json"), contents);
        bool unreadable = false;
        const SyncQueueRecord record = SyncQueueFile::read(path, &unreadable);
        // The record is written back only when the file could be read, so an unreadable queue file
        // is left as it is.
        if (!unreadable)
            (void)SyncQueueFile::write(path, record);
        break;
    }
    }
    return 0;
}

// The table is static, so the returned pointer stays valid after the call. The count is worked out
// from the array, so a new entry needs only its line here, with the name it is known by and its
// function.
const FuzzTarget *cloudFuzzTargets(std::size_t *count) {
    static const FuzzTarget targets[] = {
        {"webdav_answers", &readWebDAVAnswer},   {"dropbox_answers", &readDropboxAnswer},
        {"gdrive_answers", &readGDriveAnswer},   {"onedrive_answers", &readOneDriveAnswer},
        {"sign_in_request", &readSignInRequest}, {"cloud_caches", &readCloudCacheFile},
    };
    *count = sizeof(targets) / sizeof(targets[0]);
    return targets;
}

} // namespace quorvix::fuzz
