/*
 * Plays Google Drive out of one in-memory collection in which files and folders lie side by side
 * under their ids; a folder is an entry with the folder MIME type, and the tree exists only in the
 * parents lists. A request enters through handle(), which serves the OAuth pages, checks the token
 * and then picks the method by path and HTTP verb. Names need not be unique, so requests address
 * entries by id and find them through listFiles(). Creating, uploading and changing metadata end
 * in stored(), whose time feeds the ETag that updateMedia() holds against If-Match.
 */
#include "fake_gdrive_server.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>

#include <algorithm>

namespace quorvix::test {

namespace {

const QString FolderMimeType = QStringLiteral("application/vnd.google-apps.folder");

// Gives the value with its percent escapes resolved. A parameter that is missing reads as an empty
// string, so callers cannot tell it from an empty one.
QString queryValue(const FakeHttpRequest &request, const QString &name) {
    return request.query.queryItemValue(name, QUrl::FullyDecoded);
}

// The fields named in a "fields" parameter; "files(a,b)" gives a and b.
QStringList fieldList(QString fields) {
    const qsizetype open = fields.indexOf(QLatin1String("files("));
    // "nextPageToken,files(id, name)" gives "id" and "name"; whatever stands outside the
    // parentheses is dropped. The cut is at the first closing parenthesis, so nested selections
    // are not understood.
    if (open >= 0)
        fields = fields.mid(open + 6).section(QLatin1Char(')'), 0, 0);
    QStringList names;
    for (const QString &name : fields.split(QLatin1Char(','), Qt::SkipEmptyParts))
        names << name.trimmed();
    return names;
}

struct Part {
    // Kept in the order sent. createFile() takes the MIME type from the first header of the last
    // part, so Content-Type has to lead there.
    FakeHttpHeaders headers;
    QByteArray body;
};

// The parts of a multipart/related body.
QList<Part> multipartParts(const FakeHttpRequest &request) {
    const QByteArray type = request.header("Content-Type");
    const qsizetype at = type.indexOf("boundary=");
    if (!type.startsWith("multipart/related") || at < 0)
        return {};
    // Everything after "boundary=" is taken, so it has to be the last parameter of the header.
    QByteArray boundary = type.mid(at + 9);
    // Removes the quotes at both ends: "abc" in quotes becomes abc.
    if (boundary.startsWith('"'))
        boundary = boundary.mid(1).chopped(1);
    const QByteArray delimiter = "--" + boundary;
    QList<Part> parts;
    // At the top of each round `pos` stands on the two dashes that begin a delimiter. Text before
    // the first delimiter is skipped.
    qsizetype pos = request.body.indexOf(delimiter);
    while (pos >= 0) {
        pos += delimiter.size();
        // Two more dashes after the delimiter mark the end of the whole body.
        if (request.body.mid(pos, 2) == "--")
            break;
        // The line break before a delimiter belongs to the delimiter and not to the content, so a
        // file that itself ends in a line break keeps it. A body that lacks its closing delimiter
        // yields no parts at all.
        const qsizetype next = request.body.indexOf("\r\n" + delimiter, pos);
        if (next < 0)
            return {};
        // Skips the line break after the delimiter at the front, hence the 2 in both the start and
        // the length.
        const QByteArray raw = request.body.mid(pos + 2, next - pos - 2);
        // The first blank line ends the headers; later ones belong to the content.
        const qsizetype split = raw.indexOf("\r\n\r\n");
        if (split < 0)
            return {};
        Part part;
        // Splitting at "\n" leaves a "\r" on the lines, which trimmed() takes off.
        for (const QByteArray &line : raw.left(split).split('\n')) {
            const qsizetype colon = line.indexOf(':');
            if (colon > 0)
                part.headers.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
        }
        part.body = raw.mid(split + 4);
        parts << part;
        // Steps over the line break, so that `pos` stands on the next delimiter again.
        pos = next + 2;
    }
    return parts;
}

} // namespace

bool FakeGDriveServer::File::isFolder() const {
    return mimeType == FolderMimeType;
}

QString FakeGDriveServer::File::md5() const {
    return QString::fromLatin1(QCryptographicHash::hash(data, QCryptographicHash::Md5).toHex());
}

QString FakeGDriveServer::File::extension() const {
    // "a.tar.gz" gives "gz", and ".profile" gives nothing, since a dot at the start does not begin
    // an extension.
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot > 0 ? name.mid(dot + 1) : QString();
}

// The strings reach FakeOAuthEndpoints by position, so their order has to follow the order it
// expects.
FakeGDriveServer::FakeGDriveServer()
    : FakeOAuthEndpoints({ClientId,
                          DriveScope,
                          QStringLiteral("ya29.fake-access-"),
                          QStringLiteral("1//fake-refresh-"),
                          QStringLiteral("4/fake-code-"),
                          QStringLiteral("Malformed auth code."),
                          QStringLiteral("Invalid code verifier."),
                          QStringLiteral("Bad Request"),
                          QStringLiteral("Token has been expired or revoked."),
                          {{QStringLiteral("scope"), DriveScope}}}) {
    accessTokenLifetimeSeconds = 3599;
    m_http.setHandler([this](const FakeHttpRequest &request) { return handle(request); });
}

// The status goes out twice, as the HTTP status and as "code" in the body. The reason tells apart
// errors that share a status, such as the 403 answers of getFile() and createFile().
FakeHttpResponse FakeGDriveServer::driveError(int status, const QString &reason, const QString &message) {
    const QJsonObject detail{{QStringLiteral("domain"), QStringLiteral("global")},
                             {QStringLiteral("reason"), reason},
                             {QStringLiteral("message"), message}};
    return FakeHttpResponse::json(
        status, {{QStringLiteral("error"), QJsonObject{{QStringLiteral("errors"), QJsonArray{detail}},
                                                       {QStringLiteral("code"), status},
                                                       {QStringLiteral("message"), message}}}});
}

// Counter 1 gives "1FakeDriveId000001xYz". Ids that are stored already or listed in takenIds are
// passed over, because putFile() and the create requests also accept ids from outside.
QString FakeGDriveServer::newId() {
    QString id;
    do
        id = QStringLiteral("1FakeDriveId%1xYz").arg(++m_idCounter, 6, 10, QLatin1Char('0'));
    while (m_files.contains(id) || takenIds.contains(id));
    return id;
}

// Advances a counter by one second per call instead of reading a clock, so two changes never share
// a time, however quickly they follow each other. The ETag relies on that to notice a new name or
// parent.
void FakeGDriveServer::stored(File &file) {
    file.modifiedTime = QDateTime(QDate(2026, 3, 1), QTime(9, 0), Qt::UTC).addSecs(++m_clock);
}

QString FakeGDriveServer::putFile(const QString &name, const QString &parentId, const QByteArray &data,
                                  const QString &id) {
    // Without an id this makes a new file even if the folder already holds one of that name.
    const QString fileId = id.isEmpty() ? newId() : id;
    File &file = m_files[fileId];
    // An empty id marks an entry that operator[] has just made. For a file that exists, the name
    // and parent passed in are ignored, and just the content and the time change.
    if (file.id.isEmpty()) {
        file.id = fileId;
        file.name = name;
        file.mimeType = QStringLiteral("application/octet-stream");
        // Without a parent the list stays empty, which is how listFiles() recognises a file shared
        // with the user.
        if (!parentId.isEmpty())
            file.parents = {parentId};
    }
    file.data = data;
    stored(file);
    return fileId;
}

QString FakeGDriveServer::addFolder(const QString &name, const QString &parentId) {
    const QString id = newId();
    File &folder = m_files[id];
    folder.id = id;
    folder.name = name;
    folder.mimeType = FolderMimeType;
    if (!parentId.isEmpty())
        folder.parents = {parentId};
    stored(folder);
    return id;
}

void FakeGDriveServer::renameFile(const QString &id, const QString &name) {
    // The test comes first because operator[] would create an empty entry for an unknown id.
    if (m_files.contains(id)) {
        m_files[id].name = name;
        stored(m_files[id]);
    }
}

void FakeGDriveServer::trashFile(const QString &id) {
    // Stopping at an entry that is already in the trash also ends the recursion if folders hold
    // each other in a circle; for that the flag has to be set before the descent.
    if (!m_files.contains(id) || m_files[id].trashed)
        return;
    m_files[id].trashed = true;
    // As on Drive, what a trashed folder holds is in the trash too.
    if (m_files[id].isFolder()) {
        // Walks a copy of the ids, so the nested calls do not disturb the loop. A child with
        // several parents follows as soon as one of them is trashed.
        const QList<QString> ids = m_files.keys();
        for (const QString &child : ids) {
            if (m_files[child].parents.contains(id))
                trashFile(child);
        }
    }
}

// Replaces the whole list unchecked, so a test can give a file several parents, which createFile()
// refuses, or a parent that does not exist.
void FakeGDriveServer::setParents(const QString &id, const QStringList &parents) {
    if (m_files.contains(id))
        m_files[id].parents = parents;
}

// Compares the exact name, case included. The result can hold several files, and trashed ones are
// among them.
QList<FakeGDriveServer::File> FakeGDriveServer::filesNamed(const QString &name) const {
    QList<File> found;
    for (const File &file : m_files) {
        if (!file.isFolder() && file.name == name)
            found << file;
    }
    return found;
}

FakeHttpResponse FakeGDriveServer::handle(const FakeHttpRequest &request) {
    if (request.path == QLatin1String("/o/oauth2/v2/auth"))
        return authorize(request);
    if (request.path == QLatin1String("/token"))
        return token(request);
    // Uploads have a path prefix of their own; what follows "/files" is read the same way for both
    // prefixes.
    const bool upload = request.path.startsWith(QLatin1String("/upload/drive/v3/files"));
    if (!upload && !request.path.startsWith(QLatin1String("/drive/v3/files")))
        return FakeHttpResponse::text(404, "unknown endpoint");
    if (auto refused = checkToken(request))
        return *refused;
    // "/drive/v3/files/abc" gives "abc" and "/drive/v3/files" gives an empty string, which stands
    // for the collection as a whole.
    const QString rest = request.path.section(QLatin1String("/files"), 1).mid(1);
    if (upload) {
        // A POST to the collection creates a file, and a PATCH to an id replaces the content of
        // that file.
        if (request.method == "POST" && rest.isEmpty())
            return createFile(request);
        if (request.method == "PATCH" && !rest.isEmpty())
            return updateMedia(rest, request);
        return driveError(400, QStringLiteral("badRequest"), QStringLiteral("Unsupported upload."));
    }
    if (request.method == "POST" && rest.isEmpty())
        return createMetadataOnly(request);
    // "generateIds" sits where an id would, so it is kept from being taken for one; a PATCH to it
    // ends in the 400 below.
    if (request.method == "PATCH" && !rest.isEmpty() && rest != QLatin1String("generateIds"))
        return updateMetadata(rest, request);
    if (request.method != "GET")
        return driveError(400, QStringLiteral("badRequest"), QStringLiteral("Unsupported request."));
    if (rest.isEmpty())
        return listFiles(request);
    // Has to come before getFile(), which would look for a file with this id.
    if (rest == QLatin1String("generateIds"))
        return generateIds(request);
    return getFile(rest, request);
}

std::optional<FakeHttpResponse> FakeGDriveServer::checkToken(const FakeHttpRequest &request) const {
    // An expired and an unknown token get the same answer here, so a client cannot tell from it
    // which one it sent.
    if (bearerState(request) == TokenState::Valid)
        return std::nullopt;
    FakeHttpResponse refused = driveError(
        401, QStringLiteral("authError"),
        QStringLiteral("Request had invalid authentication credentials. Expected OAuth 2 access token."));
    refused.setHeader("WWW-Authenticate",
                      "Bearer realm=\"https://accounts.google.com/\", error=\"invalid_token\"");
    return refused;
}

QJsonObject FakeGDriveServer::resource(const File &file, const QString &fields) const {
    // Builds every field first and then picks those asked for, so a new field has to be added here
    // to be selectable.
    QJsonObject all{{QStringLiteral("kind"), QStringLiteral("drive#file")},
                    {QStringLiteral("id"), file.id},
                    {QStringLiteral("name"), file.name},
                    {QStringLiteral("mimeType"), file.mimeType},
                    {QStringLiteral("trashed"), file.trashed},
                    {QStringLiteral("modifiedTime"), file.modifiedTime.toString(Qt::ISODateWithMs)}};
    // The key is left out when there are no parents, so a client has to cope with its absence.
    if (!file.parents.isEmpty())
        all.insert(QStringLiteral("parents"), QJsonArray::fromStringList(file.parents));
    if (!file.isFolder()) {
        all.insert(QStringLiteral("md5Checksum"), file.md5());
        // Drive sends 64-bit numbers as JSON strings, so a size of 12 goes out as "12".
        all.insert(QStringLiteral("size"), QString::number(file.data.size()));
        if (!file.extension().isEmpty())
            all.insert(QStringLiteral("fileExtension"), file.extension());
    }
    const QStringList names = fieldList(fields);
    // Without a "fields" parameter just four basic fields come back; a client that wants the
    // checksum or the parents has to name them.
    if (names.isEmpty())
        return {{QStringLiteral("kind"), all.value(QStringLiteral("kind"))},
                {QStringLiteral("id"), file.id},
                {QStringLiteral("name"), file.name},
                {QStringLiteral("mimeType"), file.mimeType}};
    QJsonObject chosen;
    for (const QString &name : names) {
        // Names that the entry does not have are passed over without an error, such as md5Checksum
        // on a folder.
        if (all.contains(name))
            chosen.insert(name, all.value(name));
    }
    return chosen;
}

FakeHttpResponse FakeGDriveServer::getFile(const QString &id, const FakeHttpRequest &request) const {
    const QString fileId = id == QLatin1String("root") ? rootId : id;
    // The root normally has no entry of its own, so one is made up for the answer. An entry stored
    // under rootId takes precedence.
    if (fileId == rootId && !m_files.contains(fileId)) {
        File root;
        root.id = rootId;
        root.name = QStringLiteral("My Drive");
        root.mimeType = FolderMimeType;
        return FakeHttpResponse::json(200, resource(root, queryValue(request, QStringLiteral("fields"))));
    }
    // Whether the file is in the trash is not asked: a trashed file can still be read by its id.
    if (!m_files.contains(fileId))
        return driveError(404, QStringLiteral("notFound"), QStringLiteral("File not found: %1.").arg(fileId));
    const File &file = m_files[fileId];
    // The same address serves both: alt=media gives the bytes, and anything else gives the
    // metadata.
    if (queryValue(request, QStringLiteral("alt")) == QLatin1String("media")) {
        if (file.isFolder())
            return driveError(403, QStringLiteral("fileNotDownloadable"),
                              QStringLiteral("Only files with binary content can be downloaded."));
        FakeHttpResponse response;
        response.body = file.data;
        response.setHeader("Content-Type", file.mimeType.toLatin1());
        return response;
    }
    FakeHttpResponse answer = FakeHttpResponse::json(200, resource(file, queryValue(request, QStringLiteral("fields"))));
    // The tag comes with the metadata answer and not with the download, so a client that wants to
    // send If-Match has to fetch the metadata.
    answer.setHeader("ETag", eTagOf(file));
    return answer;
}

QByteArray FakeGDriveServer::eTagOf(const File &file) {
    // Changes with every change of the file: content, name, place, trash.
    const QByteArray state = file.id.toUtf8() + '/' + file.md5().toLatin1() + '/' +
                             QByteArray::number(file.modifiedTime.toMSecsSinceEpoch());
    // The quotes are part of the value, and updateMedia() compares the If-Match header with the
    // whole of it.
    return '"' + QCryptographicHash::hash(state, QCryptographicHash::Sha1).toHex().left(20) + '"';
}

FakeHttpResponse FakeGDriveServer::listFiles(const FakeHttpRequest &request) const {
    const QString q = queryValue(request, QStringLiteral("q"));
    // The query is not parsed as a grammar: each known term is searched for in the text, and those
    // found are combined as if joined by "and".
    static const QRegularExpression inParents(QStringLiteral("'([^']+)' in parents"));
    const QRegularExpressionMatch parent = inParents.match(q);
    // Empty means that the query names no parent, and the filter below is then skipped.
    const QString parentId = parent.hasMatch()
                                 ? (parent.captured(1) == QLatin1String("root") ? rootId : parent.captured(1))
                                 : QString();
    const bool notTrashed = q.contains(QRegularExpression(QStringLiteral("trashed\\s*=\\s*false")));
    const bool shared = q.contains(QLatin1String("sharedWithMe"));
    // The spaces around the equals sign are required here, unlike in the trashed term above.
    static const QRegularExpression mimeTerm(QStringLiteral("mimeType = '([^']+)'"));
    const QRegularExpressionMatch mime = mimeTerm.match(q);
    // "name contains '…'", a backslash taking the next character as it is; a
    // quote without a backslash ends the value, and anything after the term is refused.
    std::optional<QString> nameContains;
    const qsizetype nameAt = q.indexOf(QLatin1String("name contains '"));
    if (nameAt >= 0) {
        QString value;
        // 15 is the length of the text searched for, opening quote included, so `i` starts on the
        // first character of the value.
        qsizetype i = nameAt + 15;
        bool closed = false;
        for (; i < q.size(); ++i) {
            const QChar c = q.at(i);
            // The value it\'s is read as it's. A backslash at the very end has nothing to escape
            // and is kept, and the missing closing quote then leads to the 400.
            if (c == QLatin1Char('\\') && i + 1 < q.size()) {
                value += q.at(++i);
            } else if (c == QLatin1Char('\'')) {
                closed = true;
                ++i;
                break;
            } else {
                value += c;
            }
        }
        // Since nothing may follow the closing quote, the other terms have to stand before this
        // one in the query.
        if (!closed || !q.mid(i).trimmed().isEmpty())
            return driveError(400, QStringLiteral("invalid"), QStringLiteral("Invalid Value"));
        nameContains = value;
    }
    QList<File> matches;
    for (const File &file : m_files) {
        if (!parentId.isEmpty() && !file.parents.contains(parentId))
            continue;
        if (mime.hasMatch() && file.mimeType != mime.captured(1))
            continue;
        // Finds the text anywhere in the name and in any case.
        if (nameContains && !file.name.contains(*nameContains, Qt::CaseInsensitive))
            continue;
        // A file with a parent counts as the user's own, so the shared listing keeps those without
        // one.
        if (shared && !file.parents.isEmpty())
            continue;
        if (notTrashed && file.trashed)
            continue;
        matches << file;
    }
    // The page token is a plain offset, so the order has to be the same on every call.
    std::sort(matches.begin(), matches.end(), [](const File &a, const File &b) { return a.id < b.id; });
    const int requested = queryValue(request, QStringLiteral("pageSize")).toInt();
    // A missing or unreadable page size counts as 100, and listPageSize caps whatever was asked:
    // 1000 with a cap of 2 gives 2. The lower bound of 1 keeps a listing moving forward.
    const int pageSize = std::max(1, std::min(requested > 0 ? requested : 100, listPageSize));
    const int offset = queryValue(request, QStringLiteral("pageToken")).toInt();
    QJsonArray files;
    const QString fields = queryValue(request, QStringLiteral("fields"));
    for (int i = offset; i < matches.size() && i < offset + pageSize; ++i)
        files.append(resource(matches.at(i), fields));
    QJsonObject page{{QStringLiteral("kind"), QStringLiteral("drive#fileList")},
                     {QStringLiteral("files"), files}};
    // Five matches with a page size of 2 give the tokens "2" and "4", and the third page has none,
    // which ends the listing. The token is sent whether or not "fields" names it.
    if (offset + pageSize < matches.size())
        page.insert(QStringLiteral("nextPageToken"), QString::number(offset + pageSize));
    return FakeHttpResponse::json(200, page);
}

FakeHttpResponse FakeGDriveServer::generateIds(const FakeHttpRequest &request) {
    const int count = queryValue(request, QStringLiteral("count")).toInt();
    // A missing or unreadable count reads as 0 and is refused here too.
    if (count < 1 || count > 1000)
        return driveError(400, QStringLiteral("invalid"), QStringLiteral("Invalid value for count."));
    QJsonArray ids;
    for (int i = 0; i < count; ++i) {
        // Nothing is stored for the id. It stays unique because the counter has moved past it, and
        // a client can bring it back as "id" when it creates a file.
        const QString id = newId();
        takenIds.remove(id);
        ids.append(id);
    }
    generatedIdCount += count;
    return FakeHttpResponse::json(200, {{QStringLiteral("kind"), QStringLiteral("drive#generatedIds")},
                                        {QStringLiteral("space"), QStringLiteral("drive")},
                                        {QStringLiteral("ids"), ids}});
}

FakeHttpResponse FakeGDriveServer::createFile(const FakeHttpRequest &request) {
    if (queryValue(request, QStringLiteral("uploadType")) != QLatin1String("multipart"))
        return driveError(400, QStringLiteral("badRequest"), QStringLiteral("Unsupported upload type."));
    const QList<Part> parts = multipartParts(request);
    // The first part is the metadata as JSON and the second the content; an empty list from
    // multipartParts() means a malformed body and ends here as well.
    if (parts.size() != 2)
        return driveError(400, QStringLiteral("badContent"), QStringLiteral("Malformed multipart body."));
    const QJsonObject metadata = QJsonDocument::fromJson(parts.first().body).object();
    const QString id = metadata.value(QStringLiteral("id")).toString();
    const QStringList parents = metadata.value(QStringLiteral("parents")).toVariant().toStringList();
    // A client that repeats a create with the same id gets this 409 if the first attempt went
    // through, instead of a second copy. Listing an id in takenIds brings the same answer about
    // without a file.
    if (!id.isEmpty() && (m_files.contains(id) || takenIds.contains(id)))
        return driveError(409, QStringLiteral("duplicate"),
                          QStringLiteral("A file already exists with the provided ID."));
    if (parents.size() > 1)
        return driveError(403, QStringLiteral("cannotAddParent"),
                          QStringLiteral("A shared drive item must have exactly one parent."));
    // All parents are checked before anything is stored, so a refused create leaves no entry
    // behind.
    for (const QString &parent : parents) {
        const QString parentId = parent == QLatin1String("root") ? rootId : parent;
        // contains() has to come first, since operator[] would add an entry for an unknown id.
        if (parentId != rootId && !(m_files.contains(parentId) && m_files[parentId].isFolder()))
            return driveError(404, QStringLiteral("notFound"),
                              QStringLiteral("File not found: %1.").arg(parent));
    }
    File file;
    file.id = id.isEmpty() ? newId() : id;
    file.name = metadata.value(QStringLiteral("name")).toString();
    file.mimeType =
        QString::fromLatin1(parts.last().headers.isEmpty() ? QByteArray("application/octet-stream")
                                                           : parts.last().headers.first().second);
    for (const QString &parent : parents)
        file.parents << (parent == QLatin1String("root") ? rootId : parent);
    file.data = parts.last().body;
    // The exchange clears the flag, so one upload is damaged, be it a create or an update. The
    // extra byte shows in the size and md5Checksum of the answer, where a client that compares
    // them can notice it.
    if (std::exchange(corruptNextUpload, false))
        file.data.append('!');
    // The time has to be set before the insert, which stores a copy of this local object.
    stored(file);
    m_files.insert(file.id, file);
    return FakeHttpResponse::json(200, resource(file, queryValue(request, QStringLiteral("fields"))));
}

// The path for folders above all: the body is plain JSON and the entry gets no content. Parents
// are checked before storing, as in createFile().
FakeHttpResponse FakeGDriveServer::createMetadataOnly(const FakeHttpRequest &request) {
    const QJsonObject metadata = request.json();
    const QStringList parents = metadata.value(QStringLiteral("parents")).toVariant().toStringList();
    for (const QString &parent : parents) {
        const QString parentId = parent == QLatin1String("root") ? rootId : parent;
        if (parentId != rootId && !(m_files.contains(parentId) && m_files[parentId].isFolder()))
            return driveError(404, QStringLiteral("notFound"), QStringLiteral("File not found: %1.").arg(parent));
    }
    File file;
    file.id = metadata.value(QStringLiteral("id")).toString();
    if (file.id.isEmpty())
        file.id = newId();
    file.name = metadata.value(QStringLiteral("name")).toString();
    file.mimeType = metadata.value(QStringLiteral("mimeType")).toString(QStringLiteral("application/octet-stream"));
    for (const QString &parent : parents)
        file.parents << (parent == QLatin1String("root") ? rootId : parent);
    stored(file);
    m_files.insert(file.id, file);
    return FakeHttpResponse::json(200, resource(file, queryValue(request, QStringLiteral("fields"))));
}

FakeHttpResponse FakeGDriveServer::updateMetadata(const QString &id, const FakeHttpRequest &request) {
    if (!m_files.contains(id))
        return driveError(404, QStringLiteral("notFound"), QStringLiteral("File not found: %1.").arg(id));
    File &file = m_files[id];
    const QJsonObject changes = request.json();
    // Keys that the body does not mention leave their field as it is.
    if (changes.contains(QStringLiteral("name")))
        file.name = changes.value(QStringLiteral("name")).toString();
    if (changes.contains(QStringLiteral("trashed"))) {
        // Goes through trashFile() and not the flag alone, so that the content of a folder follows
        // it into the trash.
        if (changes.value(QStringLiteral("trashed")).toBool())
            trashFile(id);
        else
            file.trashed = false;
    }
    const QString add = queryValue(request, QStringLiteral("addParents"));
    const QString remove = queryValue(request, QStringLiteral("removeParents"));
    // Removing comes before adding, so a move from one folder to another ends with a single parent
    // and passes the enforceSingleParent check below.
    for (const QString &parent : remove.split(QLatin1Char(','), Qt::SkipEmptyParts))
        file.parents.removeAll(parent == QLatin1String("root") ? rootId : parent);
    for (const QString &parent : add.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QString parentId = parent == QLatin1String("root") ? rootId : parent;
        if (parentId != rootId && !(m_files.contains(parentId) && m_files[parentId].isFolder()))
            return driveError(404, QStringLiteral("notFound"), QStringLiteral("File not found: %1.").arg(parent));
        if (!file.parents.contains(parentId))
            file.parents << parentId;
    }
    if (file.parents.size() > 1 && queryValue(request, QStringLiteral("enforceSingleParent")) == QLatin1String("true"))
        return driveError(400, QStringLiteral("cannotAddParent"), QStringLiteral("Increasing the number of parents is not allowed."));
    // The new time changes the ETag, so a content update that still names the old one is turned
    // down with 412.
    stored(file);
    return FakeHttpResponse::json(200, resource(file, queryValue(request, QStringLiteral("fields"))));
}

FakeHttpResponse FakeGDriveServer::updateMedia(const QString &id, const FakeHttpRequest &request) {
    if (queryValue(request, QStringLiteral("uploadType")) != QLatin1String("media"))
        return driveError(400, QStringLiteral("badRequest"), QStringLiteral("Unsupported upload type."));
    if (!m_files.contains(id))
        return driveError(404, QStringLiteral("notFound"), QStringLiteral("File not found: %1.").arg(id));
    File &file = m_files[id];
    // Drive keeps to If-Match: another version than the one named changes nothing.
    const QByteArray ifMatch = request.header("If-Match");
    // No header and "*" both let the update through; otherwise the tag has to be the current one.
    // The check stands before the first change, so a refused update leaves content and time alone.
    if (!ifMatch.isEmpty() && ifMatch != "*" && ifMatch != eTagOf(file))
        return driveError(412, QStringLiteral("conditionNotMet"), QStringLiteral("Precondition Failed"));
    // The body replaces the whole content, while the name, the MIME type and the parents stay as
    // they are.
    file.data = request.body;
    if (std::exchange(corruptNextUpload, false))
        file.data.append('!');
    stored(file);
    return FakeHttpResponse::json(200, resource(file, queryValue(request, QStringLiteral("fields"))));
}

} // namespace quorvix::test
