/*
 * Plays Dropbox out of two in-memory hashes, one of files and one of folders, both keyed by the
 * lower-cased path while their entries keep the display spelling. A request enters through
 * handle(), which serves the OAuth pages first, then checks the bearer token and the argument
 * header, and then passes it to upload(), download() or rpc(). An upload ends in the same
 * putFile() that a test calls directly, so both leave the same kind of revision and folder
 * entries. One counter feeds the revisions and the modification times, which makes them repeatable
 * from run to run.
 */
#include "fake_dropbox_server.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>

#include "clouds/dropbox/dropbox_client.h"

namespace quorvix::test {

namespace {

// Gives an empty string for a path directly under the root as well as for one without a slash, so
// a loop climbing from parent to parent ends there: "/A/b.qvrx" gives "/A", and "/A" gives "".
QString parentOf(const QString &path) {
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return slash <= 0 ? QString() : path.left(slash);
}

QString nameOf(const QString &path) {
    return path.section(QLatin1Char('/'), -1);
}

} // namespace

FakeDropboxServer::FakeDropboxServer()
    : FakeOAuthEndpoints({AppKey,
                          QString(),
                          QStringLiteral("sl.access-"),
                          QStringLiteral("refresh-"),
                          QStringLiteral("code-"),
                          QStringLiteral("code doesn't exist or has expired"),
                          QStringLiteral("invalid code verifier"),
                          QStringLiteral("redirect_uri mismatch"),
                          QStringLiteral("refresh token is invalid or revoked"),
                          {{QStringLiteral("account_id"), QStringLiteral("dbid:fake-account")},
                           {QStringLiteral("uid"), QStringLiteral("12345")}}}) {
    // The handler keeps a bare `this`, so the object has to stay at one address for as long as
    // requests can arrive.
    m_http.setHandler([this](const FakeHttpRequest &request) { return handle(request); });
}

QString FakeDropboxServer::putFile(const QString &path, const QByteArray &data) {
    File &file = m_files[path.toLower()];
    // An empty display path marks an entry that operator[] has just made. Putting "/a/note.qvrx"
    // over "/A/Note.qvrx" therefore replaces the content but leaves the older spelling.
    if (file.pathDisplay.isEmpty())
        file.pathDisplay = path;
    file.data = data;
    // The counter as nine hex digits and a fixed tail: 1 gives "000000001a0fake". It moves on even
    // when the bytes are the same, so every put is a new revision.
    file.rev = QStringLiteral("%1a0fake").arg(++m_revCounter, 9, 16, QLatin1Char('0'));
    // The time is derived from the counter that was just raised, not from a clock: counter 1 gives
    // 09:00:01 UTC.
    file.serverModified = QDateTime(QDate(2026, 3, 1), QTime(9, 0), Qt::UTC).addSecs(m_revCounter);
    // "/A/B/c.qvrx" registers "/A/B" and then "/A". Without these entries files/list_folder would
    // answer not_found for the folders that hold the file.
    for (QString folder = parentOf(path); !folder.isEmpty(); folder = parentOf(folder))
        addFolder(folder);
    return file.rev;
}

QStringList FakeDropboxServer::filePaths() const {
    QStringList paths;
    for (const File &file : m_files)
        paths << file.pathDisplay;
    // A QHash has no dependable order, so the sort is what lets callers compare the list.
    paths.sort();
    return paths;
}

// Adds this one level and not its parents; putFile() and the file branch of move_v2 climb the path
// themselves. A folder already known keeps its first spelling.
void FakeDropboxServer::addFolder(const QString &path) {
    if (!m_folders.contains(path.toLower()))
        m_folders.insert(path.toLower(), path);
}

// Builds the nested error from the first two segments of the summary: "path/not_found/.." gives
// the tag "path" and, under the key "path", the tag "not_found". Later segments, such as "file" in
// "path/conflict/file/..", show up in error_summary alone.
FakeHttpResponse FakeDropboxServer::routeError(const QString &summary) {
    const QString first = summary.section(QLatin1Char('/'), 0, 0);
    const QString second = summary.section(QLatin1Char('/'), 1, 1);
    return FakeHttpResponse::json(
        409,
        {{QStringLiteral("error_summary"), summary},
         {QStringLiteral("error"), QJsonObject{{QStringLiteral(".tag"), first},
                                               {first, QJsonObject{{QStringLiteral(".tag"), second}}}}}});
}

FakeHttpResponse FakeDropboxServer::handle(const FakeHttpRequest &request) {
    // The two OAuth paths come before the token check, because a client that calls them may not
    // have an access token yet.
    if (request.path == QLatin1String("/oauth2/authorize"))
        return authorize(request);
    if (request.path == QLatin1String("/oauth2/token"))
        return token(request);
    if (!request.path.startsWith(QLatin1String("/2/")))
        return FakeHttpResponse::text(404, "unknown endpoint");
    if (auto refused = checkToken(request))
        return *refused;
    // Drops the leading "/2/", so "/2/files/upload" becomes "files/upload", the form that the
    // comparisons below and rpc() use.
    const QString route = request.path.mid(3);
    if (auto refused = checkApiArgHeader(request, route))
        return *refused;
    // A body of exactly uploadLimitBytes still passes. The answer is HTML and not a JSON route
    // error, so a client must cope with a failure body that it cannot parse.
    if (route == QLatin1String("files/upload") && request.body.size() > uploadLimitBytes)
        return FakeHttpResponse::text(413,
                                      "<!DOCTYPE html>\n<html><body>Request Entity Too Large</body></html>");
    // The content calls carry their argument in the header, which is known by now to parse to a
    // JSON object; the body is the raw file content.
    if (route == QLatin1String("files/upload"))
        return upload(QJsonDocument::fromJson(request.header("Dropbox-API-Arg")).object(), request.body);
    if (route == QLatin1String("files/download"))
        return download(QJsonDocument::fromJson(request.header("Dropbox-API-Arg")).object());
    // All other routes take their argument from a JSON body.
    return rpc(route, request.json());
}

// An empty optional means the request may go on; a value is the 400 answer to send back.
std::optional<FakeHttpResponse> FakeDropboxServer::checkApiArgHeader(const FakeHttpRequest &request,
                                                                     const QString &route) const {
    // The argument of a content call travels in an HTTP header: the service
    // takes only printable ASCII there, with every other character (0x7F and
    // all non-ASCII ones) written as a JSON escape "\uXXXX".
    const QByteArray argument = request.header("Dropbox-API-Arg");
    const bool printable = std::all_of(argument.cbegin(), argument.cend(),
                                       [](char c) { return uchar(c) >= 0x20 && uchar(c) < 0x7f; });
    QJsonParseError error{};
    const QJsonDocument parsed = QJsonDocument::fromJson(argument, &error);
    // RPC routes need no such header, but one that is sent with them still has to pass the check
    // below.
    if (argument.isEmpty() && route != QLatin1String("files/upload") &&
        route != QLatin1String("files/download"))
        return std::nullopt;
    // all_of holds for an empty header too, but the parse then fails, so a content call without
    // the header is refused. Valid JSON that is not an object, such as a list, is refused as well.
    if (printable && error.error == QJsonParseError::NoError && parsed.isObject())
        return std::nullopt;
    return FakeHttpResponse::text(
        400, QStringLiteral("Error in call to API function \"%1\": HTTP header \"Dropbox-API-Arg\": could "
                            "not decode input as JSON")
                 .arg(route)
                 .toUtf8());
}

std::optional<FakeHttpResponse> FakeDropboxServer::checkToken(const FakeHttpRequest &request) const {
    const TokenState state = bearerState(request);
    if (state == TokenState::Valid)
        return std::nullopt;
    // Expiry has a tag of its own, so a client can tell a token worth refreshing from an unknown
    // one. Every other state that is not Valid is reported as invalid.
    const QString tag = state == TokenState::Expired ? QStringLiteral("expired_access_token")
                                                     : QStringLiteral("invalid_access_token");
    return FakeHttpResponse::json(401,
                                  {{QStringLiteral("error_summary"), tag + QStringLiteral("/...")},
                                   {QStringLiteral("error"), QJsonObject{{QStringLiteral(".tag"), tag}}}});
}

namespace {

// Dropbox's content hash, as its documentation tells it: the SHA-256 of the
// SHA-256 digests of the file's 4 MiB blocks, in hex.
QString contentHashOf(const QByteArray &data) {
    constexpr qsizetype Block = 4 * 1024 * 1024;
    QByteArray digests;
    // The raw 32-byte digests are joined, and only the final hash is turned into hex. A file of 5
    // MiB has blocks of 4 and 1 MiB, since mid() stops at the end of the data, and so 64 bytes of
    // digests. An empty file skips the loop and gets the hash of no bytes.
    for (qsizetype at = 0; at < data.size(); at += Block)
        digests += QCryptographicHash::hash(data.mid(at, Block), QCryptographicHash::Sha256);
    return QString::fromLatin1(QCryptographicHash::hash(digests, QCryptographicHash::Sha256).toHex());
}

} // namespace

// The id is built from the lower-cased path, so a file that moves gets another id, and both
// modification times are the one server time. The content hash is computed afresh on every call,
// so listing a folder hashes each file on the page's folder level.
QJsonObject FakeDropboxServer::fileMetadata(const File &file) const {
    return {{QStringLiteral(".tag"), QStringLiteral("file")},
            {QStringLiteral("content_hash"), contentHashOf(file.data)},
            {QStringLiteral("name"), nameOf(file.pathDisplay)},
            {QStringLiteral("path_display"), file.pathDisplay},
            {QStringLiteral("path_lower"), file.pathDisplay.toLower()},
            {QStringLiteral("id"), QStringLiteral("id:") + file.pathDisplay.toLower()},
            {QStringLiteral("rev"), file.rev},
            {QStringLiteral("size"), file.data.size()},
            {QStringLiteral("server_modified"), file.serverModified.toString(Qt::ISODate)},
            {QStringLiteral("client_modified"), file.serverModified.toString(Qt::ISODate)}};
}

QJsonObject FakeDropboxServer::folderMetadata(const QString &path) const {
    return {{QStringLiteral(".tag"), QStringLiteral("folder")},
            {QStringLiteral("name"), nameOf(path)},
            {QStringLiteral("path_display"), path},
            {QStringLiteral("path_lower"), path.toLower()},
            {QStringLiteral("id"), QStringLiteral("id:") + path.toLower()}};
}

// Counts up until neither a file nor a folder has the name. With "/A/note.qvrx" and no suffix it
// tries "/A/note (1).qvrx", then "/A/note (2).qvrx"; with the suffix "conflicted copy" it tries
// "/A/note (conflicted copy).qvrx", then "/A/note (conflicted copy 2).qvrx".
QString FakeDropboxServer::freeName(const QString &path, const QString &suffix) const {
    const QString folder = parentOf(path);
    const QString name = nameOf(path);
    // A dot at the very start does not begin an extension: ".hidden" becomes ".hidden (1)".
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const QString base = dot > 0 ? name.left(dot) : name;
    const QString extension = dot > 0 ? name.mid(dot) : QString();
    for (int n = 1;; ++n) {
        const QString candidate =
            folder + QLatin1Char('/') + base + QStringLiteral(" (") +
            (suffix.isEmpty() ? QString::number(n)
                              : (n == 1 ? suffix : suffix + QLatin1Char(' ') + QString::number(n))) +
            QLatin1Char(')') + extension;
        if (!m_files.contains(candidate.toLower()) && !m_folders.contains(candidate.toLower()))
            return candidate;
    }
}

// Gathers the whole folder for every page and cuts the page out of it. No listing state is kept
// between calls: the folder and the next offset travel in the cursor.
QJsonObject FakeDropboxServer::listPage(const QString &folder, int offset) const {
    QJsonArray all;
    QStringList keys;
    // The closing slash keeps "/ab/x" out of a listing of "/a". The root is the empty path and
    // turns into the prefix "/".
    const QString prefix = folder.isEmpty() ? QStringLiteral("/") : folder.toLower() + QLatin1Char('/');
    QList<QJsonObject> entries;
    for (auto it = m_folders.cbegin(); it != m_folders.cend(); ++it) {
        // A further slash in the rest of the key means a deeper level, so the listing holds direct
        // children alone.
        if (it.key().startsWith(prefix) && !it.key().mid(prefix.size()).contains(QLatin1Char('/')))
            entries << folderMetadata(it.value());
    }
    for (auto it = m_files.cbegin(); it != m_files.cend(); ++it) {
        if (it.key().startsWith(prefix) && !it.key().mid(prefix.size()).contains(QLatin1Char('/')))
            entries << fileMetadata(it.value());
    }
    // Sorting gives an offset the same meaning from one page to the next, provided the folder does
    // not change in between.
    std::sort(entries.begin(), entries.end(), [](const QJsonObject &a, const QJsonObject &b) {
        return a.value(QStringLiteral("path_lower")).toString() <
               b.value(QStringLiteral("path_lower")).toString();
    });
    QJsonArray page;
    for (int i = offset; i < entries.size() && i < offset + listPageSize; ++i)
        page.append(entries.at(i));
    // With 250 entries and a page size of 100 the cursors hold 100, 200 and 250, and has_more
    // turns false with the third. The last page has a cursor too; continuing from it gives an
    // empty page.
    const int next = offset + int(page.size());
    const QJsonObject cursor{{QStringLiteral("folder"), folder}, {QStringLiteral("offset"), next}};
    return {{QStringLiteral("entries"), page},
            {QStringLiteral("cursor"),
             QString::fromLatin1(QJsonDocument(cursor).toJson(QJsonDocument::Compact).toBase64())},
            {QStringLiteral("has_more"), next < entries.size()}};
}

FakeHttpResponse FakeDropboxServer::rpc(const QString &route, const QJsonObject &argument) {
    // Empty for the routes that have no "path", such as the continuation, the search and the move;
    // those read their own fields.
    const QString path = argument.value(QStringLiteral("path")).toString();
    if (route == QLatin1String("files/get_metadata")) {
        if (m_files.contains(path.toLower()))
            return FakeHttpResponse::json(200, fileMetadata(m_files.value(path.toLower())));
        if (m_folders.contains(path.toLower()))
            return FakeHttpResponse::json(200, folderMetadata(m_folders.value(path.toLower())));
        return routeError(QStringLiteral("path/not_found/.."));
    }
    if (route == QLatin1String("files/list_folder")) {
        // The root passes without an entry in m_folders.
        if (!path.isEmpty() && !m_folders.contains(path.toLower()))
            return routeError(m_files.contains(path.toLower()) ? QStringLiteral("path/not_folder/..")
                                                               : QStringLiteral("path/not_found/.."));
        return FakeHttpResponse::json(200, listPage(path, 0));
    }
    if (route == QLatin1String("files/list_folder/continue")) {
        const QJsonObject cursor =
            QJsonDocument::fromJson(
                QByteArray::fromBase64(argument.value(QStringLiteral("cursor")).toString().toLatin1()))
                .object();
        // Text that is not base64 of a JSON object decodes to an empty object, and the client is
        // told to start the listing again.
        if (cursor.isEmpty())
            return routeError(QStringLiteral("reset/.."));
        return FakeHttpResponse::json(200, listPage(cursor.value(QStringLiteral("folder")).toString(),
                                                    cursor.value(QStringLiteral("offset")).toInt()));
    }
    if (route == QLatin1String("files/search_v2")) {
        const QString query = argument.value(QStringLiteral("query")).toString().toLower();
        QJsonArray matches;
        // Matches a part of the file name in any case, over all folders, and leaves out folders
        // and files of other types. The matches come in hash order and all at once, so has_more is
        // false.
        for (const File &file : std::as_const(m_files)) {
            if (!nameOf(file.pathDisplay).toLower().contains(query) ||
                !file.pathDisplay.endsWith(QLatin1String(".qvrx")))
                continue;
            matches.append(QJsonObject{
                {QStringLiteral("match_type"),
                 QJsonObject{{QStringLiteral(".tag"), QStringLiteral("filename")}}},
                {QStringLiteral("metadata"), QJsonObject{{QStringLiteral(".tag"), QStringLiteral("metadata")},
                                                         {QStringLiteral("metadata"), fileMetadata(file)}}}});
        }
        return FakeHttpResponse::json(
            200, {{QStringLiteral("matches"), matches}, {QStringLiteral("has_more"), false}});
    }
    if (route == QLatin1String("files/delete_v2")) {
        if (m_files.contains(path.toLower())) {
            // The entry is taken out first and described afterwards, since the answer carries the
            // metadata of what was deleted.
            const File file = m_files.take(path.toLower());
            return FakeHttpResponse::json(200, {{QStringLiteral("metadata"), fileMetadata(file)}});
        }
        if (m_folders.contains(path.toLower())) {
            const QString display = m_folders.take(path.toLower());
            // The slash confines the sweep to what lies inside: deleting "/A" leaves "/AB/x.qvrx"
            // alone.
            const QString prefix = path.toLower() + QLatin1Char('/');
            for (auto it = m_files.begin(); it != m_files.end();)
                it = it.key().startsWith(prefix) ? m_files.erase(it) : std::next(it);
            for (auto it = m_folders.begin(); it != m_folders.end();)
                it = it.key().startsWith(prefix) ? m_folders.erase(it) : std::next(it);
            return FakeHttpResponse::json(200, {{QStringLiteral("metadata"), folderMetadata(display)}});
        }
        return routeError(QStringLiteral("path_lookup/not_found/.."));
    }
    if (route == QLatin1String("files/create_folder_v2")) {
        QString target = path;
        // A file blocks the name just as a folder does, because both share one namespace.
        if (m_folders.contains(path.toLower()) || m_files.contains(path.toLower())) {
            if (!argument.value(QStringLiteral("autorename")).toBool())
                return routeError(QStringLiteral("path/conflict/folder/.."));
            target = freeName(path, QString());
        }
        addFolder(target);
        return FakeHttpResponse::json(200, {{QStringLiteral("metadata"), folderMetadata(target)}});
    }
    if (route == QLatin1String("files/move_v2")) {
        const QString from = argument.value(QStringLiteral("from_path")).toString();
        QString to = argument.value(QStringLiteral("to_path")).toString();
        if (m_folders.contains(from.toLower()) && !m_files.contains(from.toLower())) {
            // A folder moves with everything in it.
            if (m_folders.contains(to.toLower()) && to.toLower() != from.toLower()) {
                if (!argument.value(QStringLiteral("autorename")).toBool())
                    return routeError(QStringLiteral("to/conflict/folder/.."));
                to = freeName(to, QString());
            }
            const QString prefix = from.toLower() + QLatin1Char('/');
            // Moved entries wait in a hash of their own until the loop is over. Inserting them
            // into m_files during the walk could rehash it under the iterator, or bring a moved
            // file round again.
            QHash<QString, File> files;
            for (auto it = m_files.begin(); it != m_files.end();) {
                if (!it.key().startsWith(prefix)) {
                    ++it;
                    continue;
                }
                File file = it.value();
                // Swaps the leading folder and keeps the rest: moving "/A" to "/B" turns
                // "/A/sub/x.qvrx" into "/B/sub/x.qvrx". The revision stays as it was.
                file.pathDisplay = to + file.pathDisplay.mid(from.size());
                files.insert(file.pathDisplay.toLower(), file);
                it = m_files.erase(it);
            }
            QHash<QString, QString> folders;
            for (auto it = m_folders.begin(); it != m_folders.end();) {
                // The folder itself needs its own comparison, since its key lacks the slash that
                // ends the prefix.
                if (it.key() != from.toLower() && !it.key().startsWith(prefix)) {
                    ++it;
                    continue;
                }
                const QString display = to + it.value().mid(from.size());
                folders.insert(display.toLower(), display);
                it = m_folders.erase(it);
            }
            m_files.insert(files);
            m_folders.insert(folders);
            return FakeHttpResponse::json(200, {{QStringLiteral("metadata"), folderMetadata(to)}});
        }
        if (!m_files.contains(from.toLower()))
            return routeError(QStringLiteral("from_lookup/not_found/.."));
        // As with folders, a change of case alone is a rename and not a conflict.
        if (m_files.contains(to.toLower()) && to.toLower() != from.toLower()) {
            if (!argument.value(QStringLiteral("autorename")).toBool())
                return routeError(QStringLiteral("to/conflict/file/.."));
            to = freeName(to, QString());
        }
        File file = m_files.take(from.toLower());
        file.pathDisplay = to;
        // A file moved by itself gets a new revision, while its content and server time stay.
        file.rev = QStringLiteral("%1a0fake").arg(++m_revCounter, 9, 16, QLatin1Char('0'));
        m_files.insert(to.toLower(), file);
        for (QString folder = parentOf(to); !folder.isEmpty(); folder = parentOf(folder))
            addFolder(folder);
        return FakeHttpResponse::json(200, {{QStringLiteral("metadata"), fileMetadata(file)}});
    }
    return FakeHttpResponse::text(404, "unknown route");
}

FakeHttpResponse FakeDropboxServer::upload(const QJsonObject &argument, const QByteArray &data) {
    const QString path = argument.value(QStringLiteral("path")).toString();
    const QJsonValue mode = argument.value(QStringLiteral("mode"));
    const bool autorename = argument.value(QStringLiteral("autorename")).toBool();
    const bool exists = m_files.contains(path.toLower());
    QString target = path;
    if (mode.isObject() && mode.toObject().value(QStringLiteral(".tag")) == QLatin1String("update")) {
        const QString rev = mode.toObject().value(QStringLiteral("update")).toString();
        // The named revision must be the current one for the file to be overwritten. If the path
        // holds no file, there is nothing to conflict with and the upload creates it.
        if (exists && m_files.value(path.toLower()).rev != rev) {
            if (!autorename)
                return routeError(QStringLiteral("path/conflict/file/.."));
            target = freeName(path, QStringLiteral("conflicted copy"));
        }
    } else if (exists && mode.toString(QStringLiteral("add")) == QLatin1String("add")) {
        // A mode that is missing or is no string counts as "add", which does not replace an
        // existing file. The string "overwrite" passes this branch by and replaces the content at
        // the same path.
        if (!autorename)
            return routeError(QStringLiteral("path/conflict/file/.."));
        target = freeName(path, QString());
    }
    putFile(target, data);
    // Read back from the hash and not built from `target`, because an overwritten file keeps its
    // earlier spelling.
    return FakeHttpResponse::json(200, fileMetadata(m_files.value(target.toLower())));
}

FakeHttpResponse FakeDropboxServer::download(const QJsonObject &argument) {
    const QString path = argument.value(QStringLiteral("path")).toString();
    if (!m_files.contains(path.toLower()))
        return routeError(QStringLiteral("path/not_found/.."));
    // The same copy supplies the body and the result header, so the revision reported belongs to
    // the bytes sent.
    const File file = m_files.value(path.toLower());
    FakeHttpResponse response;
    response.status = 200;
    response.body = file.data;
    response.setHeader("Content-Type", "application/octet-stream");
    // ASCII only, escaped as the client escapes its argument header.
    response.setHeader("Dropbox-API-Result", DropboxClient::apiArgHeader(fileMetadata(file)));
    return response;
}

} // namespace quorvix::test
