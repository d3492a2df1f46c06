/*
 * Plays a personal Microsoft Graph drive in memory, together with the OAuth endpoints in front of
 * it. Requests enter at handle, which routes them by path: sign-in, download and upload session
 * addresses are answered without a bearer token, the drive's own addresses after checkToken. The
 * handlers and the direct helpers, such as putFile and deleteItem, share one map of items keyed by
 * lower-case id, so what a test arranges is what the next request sees. Content passes through
 * setContent, which keeps hashes and bytes in step. Uploads end in commit, whether sent in one
 * request or in session chunks.
 */
#include "fake_graph_server.h"

#include <QCryptographicHash>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include "clouds/common/cloud_download_check.h"

namespace quorvix::test {

namespace {

const QString GraphPrefix = QStringLiteral("/v1.0/me/drive");

// Converts to UTC first, so the text ends in "Z" whatever zone the date was held in, for example
// "2026-03-01T09:01:42.000Z".
QString isoDate(const QDateTime &date) {
    return date.toUTC().toString(Qt::ISODateWithMs);
}

// Undoes repeated percent-encoding: QUrlQuery's default decoding can leave some sequences encoded,
// and a client may have encoded the value more than once. "%2520" becomes "%20", then a space, and
// the third pass finds nothing to change. A value that really contains text such as "%20" is
// decoded too, so use this just where that cannot matter.
QString fullyDecoded(QString text) {
    for (int i = 0; i < 3; ++i) {
        const QString decoded = QUrl::fromPercentEncoding(text.toUtf8());
        // A pass that changes nothing means the text is fully decoded, so further passes would
        // give the same result.
        if (decoded == text)
            break;
        text = decoded;
    }
    return text;
}

// Refuses names that are empty or made of white space, and names with a character from the set
// below. The slash is in that set, so a path of several levels cannot pass as one name.
bool validName(const QString &name) {
    static const QRegularExpression invalid(QStringLiteral("[\"*:<>?/\\\\|]"));
    return !name.trimmed().isEmpty() && !invalid.match(name).hasMatch();
}

} // namespace

// Follows contentVersion alone, so a rename or a move leaves it as it was. A client that holds
// this tag can still replace the content after a rename.
QString FakeGraphServer::Item::cTag() const {
    return QStringLiteral("\"c:{%1},%2\"").arg(id).arg(contentVersion);
}

// Follows version, which rises with content changes, renames, moves and deletion alike. It
// therefore goes stale in cases where the cTag still matches.
QString FakeGraphServer::Item::eTag() const {
    return QStringLiteral("\"{%1},%2\"").arg(id).arg(version);
}

FakeGraphServer::FakeGraphServer() {
    // The handler captures this object, so the object must stay at its address for as long as the
    // HTTP server can call it.
    m_http.setHandler([this](const FakeHttpRequest &request) { return handle(request); });
    switchAccount();
}

// Replaces the drive with an empty one under another drive id and forgets open sessions and
// download addresses. Tokens and pending codes are left alone: an access token issued before the
// switch still passes checkToken and then reaches the new drive.
void FakeGraphServer::switchAccount() {
    ++m_driveCounter;
    m_items.clear();
    m_sessions.clear();
    m_downloads.clear();
    // newId increments before use, so the root gets number 101 and the first item put into the
    // drive gets 102. The ids of two accounts still differ, because the drive id in front of the
    // number does.
    m_idCounter = 100;
    // The counter becomes two hexadecimal digits in front of a fixed tail: 1 gives
    // "01A1B2C3D4E5F67", 10 gives "0AA1B2C3D4E5F67".
    m_driveId = QStringLiteral("%1A1B2C3D4E5F67").arg(m_driveCounter, 2, 16, QLatin1Char('0')).toUpper();
    Item root;
    root.id = newId();
    root.name = QStringLiteral("root");
    root.folder = true;
    root.modified = QDateTime(QDate(2026, 3, 1), QTime(8, 0), Qt::UTC);
    // The root keeps an empty parentId. That is what makes itemJson leave out its parentReference,
    // while m_rootId ends the upward walk in pathOf.
    m_rootId = root.id;
    m_items.insert(root.id.toLower(), root);
}

// Ids are built in upper case, while m_items is keyed by the lower-case form. Every lookup has to
// call toLower() on the id first, which also lets a client send an id in either case.
QString FakeGraphServer::newId() {
    return QStringLiteral("%1!%2").arg(m_driveId).arg(++m_idCounter);
}

// Creates the file, or gives an existing child of that name new content under its old id. Names
// match without regard to case, so putting "A.txt" next to "a.txt" changes the latter and keeps
// its spelling.
QString FakeGraphServer::putFile(const QString &parentId, const QString &name, const QByteArray &data) {
    const QString existing = findChild(parentId, name);
    if (!existing.isEmpty()) {
        changeContent(existing, data);
        return existing;
    }
    Item item;
    item.id = newId();
    item.name = name;
    // Takes the id as the parent item holds it, not as the caller spelled it. An unknown parent
    // gives an empty parentId, and the item then hangs under no folder.
    item.parentId = m_items.value(parentId.toLower()).id;
    setContent(item, data);
    // Derived from the id number and not from the clock, so runs repeat exactly and later files
    // are newer. Item 102 gets 09:01:42. newId must have run before this line.
    item.modified = QDateTime(QDate(2026, 3, 1), QTime(9, 0), Qt::UTC).addSecs(m_idCounter);
    m_items.insert(item.id.toLower(), item);
    return item.id;
}

// Safe to repeat: when the name is taken, the id of the child already there is returned and
// nothing changes. createFolder relies on its own check beforehand to answer 409 instead.
QString FakeGraphServer::addFolder(const QString &parentId, const QString &name) {
    const QString existing = findChild(parentId, name);
    if (!existing.isEmpty())
        return existing;
    Item item;
    item.id = newId();
    item.name = name;
    item.folder = true;
    item.parentId = m_items.value(parentId.toLower()).id;
    item.modified = QDateTime(QDate(2026, 3, 1), QTime(9, 0), Qt::UTC);
    m_items.insert(item.id.toLower(), item);
    return item.id;
}

// Sets the bytes and the hashes derived from them in one place; assigning data directly would
// leave itemJson reporting the hashes of the old content. Versions and the modification time are
// left to the caller, since a new item and a changed one treat them differently.
void FakeGraphServer::setContent(Item &item, const QByteArray &data) {
    item.data = data;
    item.sha1Hash =
        QString::fromLatin1(QCryptographicHash::hash(data, QCryptographicHash::Sha1).toHex().toUpper());
    item.sha256Hash =
        QString::fromLatin1(QCryptographicHash::hash(data, QCryptographicHash::Sha256).toHex().toUpper());
    // This digest is reported in base64, unlike the two SHA hashes above, which are upper-case
    // hexadecimal.
    QuickXorHasher quickXor;
    quickXor.add(data.constData(), data.size());
    item.quickXorHash = quickXor.base64Digest();
}

// The id must exist: operator[] would otherwise insert a blank item under it. sessionRequest
// checks for that before it commits a long-running upload.
void FakeGraphServer::changeContent(const QString &id, const QByteArray &data) {
    Item &item = m_items[id.toLower()];
    setContent(item, data);
    // Both counters rise, so an eTag or a cTag read before the change no longer passes
    // checkIfMatch.
    ++item.contentVersion;
    ++item.version;
    // Moves on from the item's own last time instead of reading the clock, so each change is
    // visibly newer by a minute and the result is repeatable.
    item.modified = item.modified.addSecs(60);
}

// Renames behind the client's back, without the name and clash checks that patch makes. The eTag
// changes; the cTag and the modification time do not. The id must exist.
void FakeGraphServer::rename(const QString &id, const QString &name) {
    Item &item = m_items[id.toLower()];
    item.name = name;
    ++item.version;
}

// Marks the item as deleted and keeps its entry, so that items can answer with the deleted state
// when answerDeletedItems is set. A folder takes its whole subtree along by recursion. An unknown
// id is ignored.
void FakeGraphServer::deleteItem(const QString &id) {
    auto found = m_items.find(id.toLower());
    if (found == m_items.end())
        return;
    found->deleted = true;
    ++found->version;
    if (!found->folder)
        return;
    const QString folderId = found->id;
    // The recursion changes flags and counters in place but neither inserts nor removes entries,
    // which keeps this loop's iterators valid. Erasing items here instead would break the loop.
    for (const Item &child : std::as_const(m_items)) {
        if (!child.deleted && child.parentId.compare(folderId, Qt::CaseInsensitive) == 0)
            deleteItem(child.id);
    }
}

// Names of the children that are not deleted, sorted because the map's own order says nothing
// about names. itemJson uses the length of this list as childCount.
QStringList FakeGraphServer::childNames(const QString &folderId) const {
    QStringList names;
    for (const Item &item : m_items) {
        if (!item.deleted && item.parentId.compare(folderId, Qt::CaseInsensitive) == 0)
            names << item.name;
    }
    names.sort();
    return names;
}

// Finds a child by name without regard to case and skips deleted ones, so the name of a deleted
// file is free again. Returns the id as stored, or an empty string when there is no such child;
// callers use that to test whether a name is taken.
QString FakeGraphServer::findChild(const QString &folderId, const QString &name) const {
    for (const Item &item : m_items) {
        if (!item.deleted && item.parentId.compare(folderId, Qt::CaseInsensitive) == 0 &&
            item.name.compare(name, Qt::CaseInsensitive) == 0)
            return item.id;
    }
    return QString();
}

// Returns the name itself when it is free, otherwise the first free numbered one. With "a.b.txt"
// taken, the base is "a.b" and the extension ".txt", so "a.b 1.txt" is tried, then "a.b 2.txt".
QString FakeGraphServer::freeName(const QString &parentId, const QString &name) const {
    if (findChild(parentId, name).isEmpty())
        return name;
    const QFileInfo info(name);
    const QString base = info.completeBaseName();
    const QString extension = info.suffix().isEmpty() ? QString() : QLatin1Char('.') + info.suffix();
    for (int n = 1;; ++n) {
        const QString candidate = QStringLiteral("%1 %2%3").arg(base).arg(n).arg(extension);
        if (findChild(parentId, candidate).isEmpty())
            return candidate;
    }
}

// Walks from the folder up to the root and collects names in front of each other. A folder "b"
// inside "a" gives "/drive/root:/a/b", and the root itself gives "/drive/root:". The walk also
// ends at a parent that is not in the map, because value() then returns an item with an empty id.
QString FakeGraphServer::pathOf(const QString &folderId) const {
    QStringList names;
    Item item = m_items.value(folderId.toLower());
    while (!item.id.isEmpty() && item.id != m_rootId) {
        names.prepend(item.name);
        item = m_items.value(item.parentId.toLower());
    }
    return QStringLiteral("/drive/root:") +
           (names.isEmpty() ? QString() : QLatin1Char('/') + names.join('/'));
}

// ---- accounts ----

void FakeGraphServer::expireAccessTokens() {
    // The old tokens are remembered so that checkToken can tell an expired token from an unknown
    // one. Refresh tokens stay valid, so a client can recover with a refresh.
    m_expiredTokens.unite(m_validTokens);
    m_validTokens.clear();
}

// Adds a new pair and leaves earlier ones in place. The counter is shared with the codes from
// authorize: if a code took number 1, the pair it is exchanged for carries number 2.
std::pair<QString, QString> FakeGraphServer::issueTokens() {
    const QString access = QStringLiteral("EwB4A8l6-access-%1").arg(++m_tokenCounter);
    // Reads the counter that the line above has just raised, so both tokens of a pair carry the
    // same number.
    const QString refresh = QStringLiteral("M.C5-refresh-%1").arg(m_tokenCounter);
    m_validTokens.insert(access);
    m_refreshTokens.insert(refresh);
    return {access, refresh};
}

FakeHttpResponse FakeGraphServer::graphError(int status, const QString &code, const QString &message) {
    return FakeHttpResponse::json(
        status,
        {{QStringLiteral("error"),
          QJsonObject{{QStringLiteral("code"), code},
                      {QStringLiteral("message"), message},
                      {QStringLiteral("innerError"),
                       QJsonObject{{QStringLiteral("request-id"), QStringLiteral("fake-request")}}}}}});
}

// Returns nothing when the request may go on, otherwise the 401 to send. A header that is absent
// or not of the Bearer kind gives an empty token, which is in neither set and gets the "not well
// formed" message.
std::optional<FakeHttpResponse> FakeGraphServer::checkToken(const FakeHttpRequest &request) const {
    const QByteArray authorization = request.header("Authorization");
    const QString token =
        authorization.startsWith("Bearer ") ? QString::fromLatin1(authorization.mid(7)) : QString();
    if (m_validTokens.contains(token))
        return std::nullopt;
    return graphError(401, QStringLiteral("InvalidAuthenticationToken"),
                      m_expiredTokens.contains(token)
                          ? QStringLiteral("Access token has expired or is not yet valid.")
                          : QStringLiteral("IDX14100: JWT is not well formed."));
}

// Plays the sign-in page without any user interaction: a valid request is redirected at once. The
// challenge and the redirect address are stored under the new code, since token has to compare
// both when the code is exchanged.
FakeHttpResponse FakeGraphServer::authorize(const FakeHttpRequest &request) {
    const QUrlQuery &q = request.query;
    const QString clientId = q.queryItemValue(QStringLiteral("client_id"), QUrl::FullyDecoded);
    const QString redirect = q.queryItemValue(QStringLiteral("redirect_uri"), QUrl::FullyDecoded);
    const QString challenge = q.queryItemValue(QStringLiteral("code_challenge"), QUrl::FullyDecoded);
    if (clientId != ClientId || q.queryItemValue(QStringLiteral("response_type")) != QLatin1String("code") ||
        q.queryItemValue(QStringLiteral("code_challenge_method")) != QLatin1String("S256") ||
        challenge.isEmpty() || redirect.isEmpty())
        return FakeHttpResponse::text(400, "AADSTS900144: invalid authorisation request");
    // Kept for the test to inspect, and written just after the request has passed the checks
    // above, so a refused request leaves the earlier values.
    lastRedirectUri = redirect;
    lastScope = fullyDecoded(q.queryItemValue(QStringLiteral("scope"), QUrl::FullyDecoded));
    const QString code = QStringLiteral("M.C5-code-%1").arg(++m_tokenCounter);
    m_codes.insert(code, {challenge, redirect, lastScope});
    // The identity platform redirects to "http://localhost:PORT"; the test's browser reaches the listener on
    // 127.0.0.1.
    QUrl target(redirect);
    QUrlQuery back;
    back.addQueryItem(QStringLiteral("code"), code);
    // The state goes back exactly as it was received, which lets the client match the answer to
    // the request it started.
    back.addQueryItem(QStringLiteral("state"), q.queryItemValue(QStringLiteral("state"), QUrl::FullyDecoded));
    // Replaces any query the redirect address already had.
    target.setQuery(back);
    FakeHttpResponse response = FakeHttpResponse::text(302, "");
    response.setHeader("Location", target.toEncoded());
    return response;
}

// Exchanges a code or a refresh token for a new token pair. Refusals through the lambda below
// count in refusedTokenRequests; an unknown grant type is answered at the end without being
// counted.
FakeHttpResponse FakeGraphServer::token(const FakeHttpRequest &request) {
    const QUrlQuery form = request.form();
    const auto refuse = [this](const QString &description) {
        ++refusedTokenRequests;
        return FakeHttpResponse::json(400, {{QStringLiteral("error"), QStringLiteral("invalid_grant")},
                                            {QStringLiteral("error_description"), description},
                                            {QStringLiteral("error_codes"), QJsonArray{70000}}});
    };
    if (form.queryItemValue(QStringLiteral("client_id")) != ClientId)
        return refuse(QStringLiteral("AADSTS700016: unknown application"));
    // The client is a public one that proves itself with PKCE, so a request carrying a secret is
    // refused even if everything else is right.
    if (!form.queryItemValue(QStringLiteral("client_secret")).isEmpty())
        return refuse(QStringLiteral("AADSTS700025: a public client sends no secret"));
    const QString grant = form.queryItemValue(QStringLiteral("grant_type"));
    // The lifetime is merely announced to the client. checkToken does not look at the time; a
    // token stops working when expireAccessTokens is called.
    const auto tokens = [this](const QString &access, const QString &refresh) {
        return FakeHttpResponse::json(200,
                                      {{QStringLiteral("token_type"), QStringLiteral("Bearer")},
                                       {QStringLiteral("scope"), QStringLiteral("User.Read Files.ReadWrite")},
                                       {QStringLiteral("expires_in"), accessTokenLifetimeSeconds},
                                       {QStringLiteral("ext_expires_in"), accessTokenLifetimeSeconds},
                                       {QStringLiteral("access_token"), access},
                                       {QStringLiteral("refresh_token"), refresh}});
    };
    if (grant == QLatin1String("authorization_code")) {
        const QString code = fullyDecoded(form.queryItemValue(QStringLiteral("code")));
        if (!m_codes.contains(code))
            return refuse(QStringLiteral("AADSTS70008: the code has expired"));
        // take removes the code before the verifier and the address are checked, so a code is good
        // for one attempt, and a failed exchange needs a new sign-in.
        const PendingCode pending = m_codes.take(code);
        const QByteArray verifier = form.queryItemValue(QStringLiteral("code_verifier")).toLatin1();
        // The S256 rule of PKCE: the SHA-256 of the verifier, in URL-safe base64 without padding,
        // must equal the challenge sent to authorize. The 32 hash bytes give 43 characters; with
        // the "=" left on, no correct client would match.
        const QByteArray challenge =
            QCryptographicHash::hash(verifier, QCryptographicHash::Sha256)
                .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
        if (verifier.isEmpty() || QString::fromLatin1(challenge) != pending.challenge)
            return refuse(QStringLiteral("AADSTS501481: the code verifier does not match"));
        // Both sides are compared in decoded form, since the address arrives percent-encoded in
        // the form body.
        if (fullyDecoded(form.queryItemValue(QStringLiteral("redirect_uri"))) != pending.redirectUri)
            return refuse(QStringLiteral("AADSTS50011: redirect_uri mismatch"));
        ++tokenExchanges;
        const auto [access, refresh] = issueTokens();
        return tokens(access, refresh);
    }
    if (grant == QLatin1String("refresh_token")) {
        // The token presented is looked up and not removed, so the same refresh token is accepted
        // again after a refresh.
        if (!m_refreshTokens.contains(form.queryItemValue(QStringLiteral("refresh_token"))))
            return refuse(QStringLiteral("AADSTS70000: the refresh token has expired or was revoked"));
        ++refreshes;
        // A new refresh token with every refresh.
        const auto [access, refresh] = issueTokens();
        return tokens(access, refresh);
    }
    return FakeHttpResponse::json(400, {{QStringLiteral("error"), QStringLiteral("unsupported_grant_type")}});
}

// ---- the Graph ----

FakeHttpResponse FakeGraphServer::handle(const FakeHttpRequest &request) {
    if (request.path == QLatin1String("/common/oauth2/v2.0/authorize"))
        return authorize(request);
    if (request.path == QLatin1String("/common/oauth2/v2.0/token"))
        return token(request);
    if (request.path.startsWith(QLatin1String("/download/"))) {
        // Records the header of each such request, an empty one included, so a test can check that
        // the client does not send its token to an address that needs none.
        unsignedAddressAuthorizations << request.header("Authorization");
        return download(request, request.path.mid(10));
    }
    if (request.path.startsWith(QLatin1String("/upload/session/"))) {
        unsignedAddressAuthorizations << request.header("Authorization");
        return sessionRequest(request, request.path.mid(16));
    }
    if (!request.path.startsWith(GraphPrefix))
        return graphError(400, QStringLiteral("BadRequest"), QStringLiteral("Unknown endpoint."));
    if (auto refused = checkToken(request))
        return *refused;
    const QString rest = request.path.mid(GraphPrefix.size());
    if (rest.isEmpty() || rest == QLatin1String("/")) {
        if (request.method != "GET")
            return graphError(405, QStringLiteral("notSupported"), QStringLiteral("Method not allowed."));
        return FakeHttpResponse::json(
            200, {{QStringLiteral("id"), m_driveId},
                  {QStringLiteral("driveType"), QStringLiteral("personal")},
                  {QStringLiteral("owner"),
                   QJsonObject{{QStringLiteral("user"),
                                QJsonObject{{QStringLiteral("displayName"), QStringLiteral("Test User")}}}}},
                  {QStringLiteral("quota"),
                   QJsonObject{{QStringLiteral("total"), 5368709120.0}, {QStringLiteral("used"), 1024}}}});
    }
    if (rest.startsWith(QLatin1String("/items/")))
        return items(request, rest.mid(7));
    if (rest.startsWith(QLatin1String("/root:/")) && request.method == "GET")
        return byPath(rest.mid(7));
    // The prefix is 16 characters long and the closing "')" adds 2, hence the 18 taken off the
    // length: "/root/search(q='ab')" has 20 characters, which leaves the 2 of "ab".
    if (rest.startsWith(QLatin1String("/root/search(q='")) && rest.endsWith(QLatin1String("')")) &&
        request.method == "GET")
        return search(request, rest.mid(16, rest.size() - 18));
    return graphError(400, QStringLiteral("invalidRequest"), QStringLiteral("Unsupported address."));
}

// Three shapes: a deleted item is cut down to id, name, parent and the deleted mark; a folder has
// a child count and no cTag or hashes; a file has both. The early returns keep the shapes apart.
QJsonObject FakeGraphServer::itemJson(const Item &item) const {
    QJsonObject json{{QStringLiteral("id"), item.id}, {QStringLiteral("name"), item.name}};
    if (item.deleted) {
        json.insert(QStringLiteral("deleted"),
                    QJsonObject{{QStringLiteral("state"), QStringLiteral("deleted")}});
        if (!item.parentId.isEmpty())
            json.insert(QStringLiteral("parentReference"),
                        QJsonObject{{QStringLiteral("id"), item.parentId}});
        return json;
    }
    json.insert(QStringLiteral("eTag"), item.eTag());
    // One time is kept per item, so the creation and modification dates are the same.
    json.insert(QStringLiteral("createdDateTime"), isoDate(item.modified));
    json.insert(QStringLiteral("lastModifiedDateTime"), isoDate(item.modified));
    json.insert(QStringLiteral("fileSystemInfo"),
                QJsonObject{{QStringLiteral("createdDateTime"), isoDate(item.modified)},
                            {QStringLiteral("lastModifiedDateTime"), isoDate(item.modified)}});
    if (!item.parentId.isEmpty())
        json.insert(QStringLiteral("parentReference"),
                    QJsonObject{{QStringLiteral("driveId"), m_driveId.toLower()},
                                {QStringLiteral("driveType"), QStringLiteral("personal")},
                                {QStringLiteral("id"), item.parentId},
                                {QStringLiteral("path"), pathOf(item.parentId)}});
    if (item.folder) {
        json.insert(QStringLiteral("size"), 0);
        json.insert(QStringLiteral("folder"),
                    QJsonObject{{QStringLiteral("childCount"), int(childNames(item.id).size())}});
        if (item.id == m_rootId)
            json.insert(QStringLiteral("root"), QJsonObject());
        return json;
    }
    json.insert(QStringLiteral("cTag"), item.cTag());
    json.insert(QStringLiteral("size"), double(item.data.size()));
    json.insert(QStringLiteral("file"),
                QJsonObject{{QStringLiteral("mimeType"), QStringLiteral("application/octet-stream")},
                            {QStringLiteral("hashes"),
                             QJsonObject{{QStringLiteral("sha1Hash"), item.sha1Hash},
                                         {QStringLiteral("sha256Hash"), item.sha256Hash},
                                         {QStringLiteral("quickXorHash"), item.quickXorHash}}}});
    return json;
}

// Reads the item from the map at the time of the call, so it must come after the change it
// reports. 201 tells the client that the item is new, 200 that an existing one was read or
// changed.
FakeHttpResponse FakeGraphServer::itemResponse(const QString &id, bool created) const {
    return FakeHttpResponse::json(created ? 201 : 200, itemJson(m_items.value(id.toLower())));
}

// Splits the address into id, name and action, then deals with a child named under a folder first
// and with the item itself after that. For "root:/a.txt:/content" the id is "root", the name
// "a.txt" and the action "content".
FakeHttpResponse FakeGraphServer::items(const FakeHttpRequest &request, const QString &rest) {
    // "ID", "ID/children", "ID/content", "ID/createUploadSession",
    // "ID:/NAME:/content", "ID:/NAME:/createUploadSession"; "root" is the root's alias.
    QString id = rest;
    QString name;
    QString action;
    const qsizetype colon = rest.indexOf(QLatin1String(":/"));
    if (colon >= 0) {
        id = rest.left(colon);
        const QString tail = rest.mid(colon + 2);
        // The last separator is taken, so the action is whatever follows it and everything before
        // belongs to the name. A name such as "sub/a.txt" gets this far and is refused by
        // validName.
        const qsizetype end = tail.lastIndexOf(QLatin1String(":/"));
        if (end < 0)
            return graphError(400, QStringLiteral("invalidRequest"), QStringLiteral("Unsupported path."));
        name = tail.left(end);
        action = tail.mid(end + 2);
    } else if (const qsizetype slash = rest.indexOf(QLatin1Char('/')); slash >= 0) {
        id = rest.left(slash);
        action = rest.mid(slash + 1);
    }
    if (id == QLatin1String("root"))
        id = m_rootId;
    const auto found = m_items.constFind(id.toLower());
    const bool exists = found != m_items.constEnd() && !found->deleted;
    // With a name the id stands for the parent folder, and the child need not exist yet. The
    // handlers get the parent and the name with an empty item id; the calls further down pass just
    // the item id. commit tells the two cases apart by this.
    if (!name.isEmpty()) {
        if (!exists || !found->folder)
            return graphError(404, QStringLiteral("itemNotFound"), QStringLiteral("Item does not exist"));
        if (!validName(name))
            return graphError(400, QStringLiteral("invalidRequest"), QStringLiteral("Invalid name."));
        if (action == QLatin1String("content") && request.method == "PUT")
            return upload(request, found->id, name, QString());
        if (action == QLatin1String("createUploadSession") && request.method == "POST")
            return createSession(request, found->id, name, QString());
        return graphError(400, QStringLiteral("invalidRequest"), QStringLiteral("Unsupported request."));
    }
    // With answerDeletedItems set, a deleted item gets past this test so that the GET below can
    // report its deleted state. The test on exists that follows turns every other request for it
    // into a 404.
    if (found == m_items.constEnd() || (found->deleted && !answerDeletedItems))
        return graphError(404, QStringLiteral("itemNotFound"), QStringLiteral("Item does not exist"));
    if (action.isEmpty() && request.method == "GET")
        return itemResponse(found->id);
    if (!exists)
        return graphError(404, QStringLiteral("itemNotFound"), QStringLiteral("Item does not exist"));
    if (action.isEmpty() && request.method == "PATCH")
        return patch(request, found->id);
    if (action.isEmpty() && request.method == "DELETE") {
        if (found->id == m_rootId)
            return graphError(403, QStringLiteral("accessDenied"),
                              QStringLiteral("The root cannot be deleted."));
        deleteItem(found->id);
        return FakeHttpResponse::text(204, "");
    }
    if (action == QLatin1String("children") && request.method == "POST")
        return createFolder(request, found->id);
    if (action == QLatin1String("children") && request.method == "GET")
        return children(request, found->id);
    if (action == QLatin1String("content") && request.method == "GET") {
        if (found->folder)
            return graphError(400, QStringLiteral("invalidRequest"),
                              QStringLiteral("A folder has no content."));
        // The number of addresses handed out makes each token different: the third one, for an
        // item at content version 2, is "pre-3-2". The client follows the redirect to an address
        // that needs no bearer token.
        const QString token =
            QStringLiteral("pre-%1-%2").arg(m_downloads.size() + 1).arg(found->contentVersion);
        m_downloads.insert(token, found->id);
        FakeHttpResponse response = FakeHttpResponse::text(302, "");
        response.setHeader("Location",
                           (baseUrl().toString() + QStringLiteral("/download/") + token).toUtf8());
        return response;
    }
    if (action == QLatin1String("content") && request.method == "PUT")
        return upload(request, QString(), QString(), found->id);
    if (action == QLatin1String("createUploadSession") && request.method == "POST")
        return createSession(request, QString(), QString(), found->id);
    return graphError(400, QStringLiteral("invalidRequest"), QStringLiteral("Unsupported request."));
}

// Serves one page of a folder. The skip token is a plain offset into the sorted list: with five
// children and two per page, the pages start at 0, 2 and 4, and the last has no next link.
FakeHttpResponse FakeGraphServer::children(const FakeHttpRequest &request, const QString &id) {
    QList<Item> list;
    for (const Item &item : std::as_const(m_items)) {
        if (!item.deleted && item.parentId.compare(id, Qt::CaseInsensitive) == 0)
            list << item;
    }
    // The list is built anew for every page, so it needs a fixed order; without one, entries could
    // be repeated or left out between pages.
    std::sort(list.begin(), list.end(), [](const Item &a, const Item &b) { return a.name < b.name; });
    int top = request.query.queryItemValue(QStringLiteral("$top")).toInt();
    // An absent or unreadable "$top" converts to 0 and gets the full page size; a larger one is
    // cut down to it.
    if (top <= 0 || top > childrenPageSize)
        top = childrenPageSize;
    const int skip = request.query.queryItemValue(QStringLiteral("$skiptoken")).toInt();
    QJsonArray value;
    for (int i = skip; i < list.size() && i < skip + top; ++i)
        value.append(itemJson(list.at(i)));
    QJsonObject page{{QStringLiteral("value"), value}};
    if (skip + top < list.size())
        page.insert(QStringLiteral("@odata.nextLink"),
                    QStringLiteral("%1%2/items/%3/children?$top=%4&$skiptoken=%5")
                        .arg(baseUrl().toString(), GraphPrefix, id)
                        .arg(top)
                        .arg(skip + top));
    return FakeHttpResponse::json(200, page);
}

// Renames, moves or does both in one step. Everything is checked on copies before the stored item
// is touched, so a refused request changes nothing.
FakeHttpResponse FakeGraphServer::patch(const FakeHttpRequest &request, const QString &id) {
    if (!request.header("Content-Type").startsWith("application/json"))
        return graphError(415, QStringLiteral("invalidRequest"), QStringLiteral("JSON expected."));
    const QJsonObject body = request.json();
    Item item = m_items.value(id.toLower());
    QString parentId = item.parentId;
    QString name = item.name;
    if (body.contains(QStringLiteral("parentReference"))) {
        const QString target =
            body.value(QStringLiteral("parentReference")).toObject().value(QStringLiteral("id")).toString();
        const Item folder = m_items.value((target == QLatin1String("root") ? m_rootId : target).toLower());
        if (folder.id.isEmpty() || folder.deleted)
            return graphError(404, QStringLiteral("itemNotFound"), QStringLiteral("Target does not exist"));
        if (!folder.folder)
            return graphError(400, QStringLiteral("invalidRequest"), QStringLiteral("Target is no folder."));
        parentId = folder.id;
    }
    if (body.contains(QStringLiteral("name"))) {
        name = body.value(QStringLiteral("name")).toString();
        if (!validName(name))
            return graphError(400, QStringLiteral("invalidRequest"), QStringLiteral("Invalid name."));
    }
    // Looks at the new name in the new folder together, as a name that is free in the old folder
    // may be taken in the target. Finding the item itself is no clash, which allows changing
    // "a.txt" to "A.txt".
    const QString clash = findChild(parentId, name);
    if (!clash.isEmpty() && clash.compare(id, Qt::CaseInsensitive) != 0)
        return graphError(409, QStringLiteral("nameAlreadyExists"),
                          QStringLiteral("The specified item name already exists."));
    Item &stored = m_items[id.toLower()];
    stored.parentId = parentId;
    stored.name = name;
    // The version rises and contentVersion does not: moving or renaming makes the eTag stale and
    // leaves the cTag usable.
    ++stored.version;
    return itemResponse(id);
}

FakeHttpResponse FakeGraphServer::createFolder(const FakeHttpRequest &request, const QString &parentId) {
    const QJsonObject body = request.json();
    const QString name = body.value(QStringLiteral("name")).toString();
    if (!body.value(QStringLiteral("folder")).isObject() || !validName(name))
        return graphError(400, QStringLiteral("invalidRequest"), QStringLiteral("Invalid folder."));
    // Checked here because addFolder would quietly return the existing child, and the answer would
    // then claim a 201 for something that is not new.
    if (!findChild(parentId, name).isEmpty())
        return graphError(409, QStringLiteral("nameAlreadyExists"),
                          QStringLiteral("The specified item name already exists."));
    return itemResponse(addFolder(parentId, name), true);
}

// Follows the path one name at a time from the root, with findChild ignoring case and deleted
// items. Empty segments are dropped, so an empty path answers with the root.
FakeHttpResponse FakeGraphServer::byPath(const QString &path) const {
    QString current = m_rootId;
    for (const QString &name : path.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        current = findChild(current, name);
        if (current.isEmpty())
            return graphError(404, QStringLiteral("itemNotFound"), QStringLiteral("Item does not exist"));
    }
    return itemResponse(current);
}

// Finds items, folders included, whose name contains the text, ignoring case. The argument must be
// properly quoted: "it''s" searches for "it's", while "it's" is answered with 400.
FakeHttpResponse FakeGraphServer::search(const FakeHttpRequest &request, const QString &argument) {
    // Inside the quotes a quote is doubled; a single one would end the argument.
    for (qsizetype i = 0; i < argument.size(); ++i) {
        if (argument.at(i) != QLatin1Char('\''))
            continue;
        if (i + 1 >= argument.size() || argument.at(i + 1) != QLatin1Char('\''))
            return graphError(400, QStringLiteral("BadRequest"),
                              QStringLiteral("Syntax error in the query."));
        // Steps over the second quote of a pair, which would otherwise be taken for the start of
        // another one.
        ++i;
    }
    lastSearchText = QString(argument).replace(QLatin1String("''"), QLatin1String("'"));
    // lastSearchText keeps the whole text for the test to inspect, while the search goes on with a
    // copy that may lose its prefix: ".qvrx report" looks for names containing "report".
    QString text = lastSearchText;
    if (text.startsWith(QLatin1String(".qvrx ")))
        text = text.mid(6);
    QList<Item> list;
    for (const Item &item : std::as_const(m_items)) {
        if (!item.deleted && item.id != m_rootId && item.name.contains(text, Qt::CaseInsensitive))
            list << item;
    }
    // Sorted by id for the same reason children sorts by name: the offset in the skip token needs
    // an order that holds from page to page. The ids compare as text.
    std::sort(list.begin(), list.end(), [](const Item &a, const Item &b) { return a.id < b.id; });
    const int skip = request.query.queryItemValue(QStringLiteral("$skiptoken")).toInt();
    QJsonArray value;
    for (int i = skip; i < list.size() && i < skip + searchPageSize; ++i)
        value.append(itemJson(list.at(i)));
    QJsonObject page{{QStringLiteral("value"), value}};
    if (skip + searchPageSize < list.size())
        page.insert(QStringLiteral("@odata.nextLink"),
                    QStringLiteral("%1%2/root/search(q='%3')?$skiptoken=%4")
                        .arg(baseUrl().toString(), GraphPrefix,
                             QString::fromLatin1(QUrl::toPercentEncoding(argument)))
                        .arg(skip + searchPageSize));
    return FakeHttpResponse::json(200, page);
}

// Returns nothing when the upload may go on, otherwise a 412. Either tag is accepted, so a client
// can guard against any change with the eTag or against content changes alone with the cTag. An
// upload addressed by parent and name has no item id and is not checked.
std::optional<FakeHttpResponse> FakeGraphServer::checkIfMatch(const FakeHttpRequest &request,
                                                              const QString &itemId) const {
    const QByteArray ifMatch = request.header("If-Match");
    if (ifMatch.isEmpty() || itemId.isEmpty())
        return std::nullopt;
    const Item item = m_items.value(itemId.toLower());
    if (QString::fromUtf8(ifMatch) == item.eTag() || QString::fromUtf8(ifMatch) == item.cTag())
        return std::nullopt;
    return graphError(412, QStringLiteral("preconditionFailed"),
                      QStringLiteral("ETag does not match current item's value"));
}

// The common end of both kinds of upload. With an item id the content is replaced and the name
// plays no part. Otherwise a taken name is settled by the conflict behaviour: with "a.txt"
// present, "fail" answers 409, "rename" creates "a 1.txt" with 201, and any other value replaces
// the content under the old id with 200.
FakeHttpResponse FakeGraphServer::commit(const QString &parentId, const QString &name, const QString &itemId,
                                         const QString &conflictBehavior, const QByteArray &data) {
    if (!itemId.isEmpty()) {
        changeContent(itemId, data);
        return itemResponse(itemId);
    }
    const QString existing = findChild(parentId, name);
    if (!existing.isEmpty()) {
        if (conflictBehavior == QLatin1String("fail"))
            return graphError(409, QStringLiteral("nameAlreadyExists"),
                              QStringLiteral("The specified item name already exists."));
        if (conflictBehavior != QLatin1String("rename")) {
            changeContent(existing, data);
            return itemResponse(existing);
        }
    }
    Item item;
    item.id = newId();
    // Gives the plain name when it is free; when it is taken, just the "rename" case gets this
    // far.
    item.name = freeName(parentId, name);
    item.parentId = parentId;
    setContent(item, data);
    item.modified = QDateTime(QDate(2026, 3, 1), QTime(10, 0), Qt::UTC).addSecs(m_idCounter);
    m_items.insert(item.id.toLower(), item);
    return itemResponse(item.id, true);
}

FakeHttpResponse FakeGraphServer::upload(const FakeHttpRequest &request, const QString &parentId,
                                         const QString &name, const QString &itemId) {
    // Tested before the tags, so a body that is too large gets 413 even when its If-Match is
    // stale. A body of exactly the limit is accepted.
    if (request.body.size() > SimpleUploadLimit)
        return graphError(413, QStringLiteral("requestEntityTooLarge"),
                          QStringLiteral("Use an upload session for files above 4 MB."));
    if (auto refused = checkIfMatch(request, itemId))
        return *refused;
    QString behavior = request.query.queryItemValue(QStringLiteral("@microsoft.graph.conflictBehavior"));
    // Without a stated behaviour a simple upload replaces the file of that name, whereas
    // createSession falls back to "fail".
    if (behavior.isEmpty())
        behavior = QStringLiteral("replace");
    return commit(parentId, name, itemId, behavior, request.body);
}

// Opens an upload session whose address then needs no token. If-Match is compared here and not
// again when the last chunk arrives.
FakeHttpResponse FakeGraphServer::createSession(const FakeHttpRequest &request, const QString &parentId,
                                                const QString &name, const QString &itemId) {
    if (auto refused = checkIfMatch(request, itemId))
        return *refused;
    const QJsonObject item = request.json().value(QStringLiteral("item")).toObject();
    UploadSession session;
    session.parentId = parentId;
    session.name = name;
    session.itemId = itemId;
    session.conflictBehavior = item.value(QStringLiteral("@microsoft.graph.conflictBehavior")).toString();
    if (session.conflictBehavior.isEmpty())
        session.conflictBehavior = QStringLiteral("fail");
    if (!itemId.isEmpty() && item.contains(QStringLiteral("name")))
        session.name = item.value(QStringLiteral("name")).toString();
    // Refuses a taken name before any bytes are sent. commit looks again at the end, because a
    // file of that name can appear while the chunks arrive.
    if (itemId.isEmpty() && session.conflictBehavior == QLatin1String("fail") &&
        !findChild(parentId, name).isEmpty())
        return graphError(409, QStringLiteral("nameAlreadyExists"),
                          QStringLiteral("The specified item name already exists."));
    // Session expiry runs on the real clock, unlike the items' times, because sessionRequest
    // compares it with the current time.
    session.expires = QDateTime::currentDateTimeUtc().addSecs(sessionLifetimeSeconds);
    const QString id = QStringLiteral("s%1").arg(m_sessions.size() + 1);
    m_sessions.insert(id, session);
    return FakeHttpResponse::json(
        200, {{QStringLiteral("uploadUrl"), baseUrl().toString() + QStringLiteral("/upload/session/") + id},
              {QStringLiteral("expirationDateTime"), isoDate(session.expires)},
              {QStringLiteral("nextExpectedRanges"), QJsonArray{QStringLiteral("0-")}}});
}

// Handles a session's whole life after its creation: GET tells where to continue, DELETE abandons
// it, PUT adds a chunk. Unknown, finished and expired sessions all get the same 404, so a client
// has to start over with a new one.
FakeHttpResponse FakeGraphServer::sessionRequest(const FakeHttpRequest &request, const QString &sessionId) {
    auto found = m_sessions.find(sessionId);
    if (found == m_sessions.end() || found->finished || found->expires < QDateTime::currentDateTimeUtc())
        return graphError(404, QStringLiteral("itemNotFound"),
                          QStringLiteral("The upload session was not found."));
    UploadSession &session = *found;
    // Reports the number of bytes held as the next offset. A client whose connection broke asks
    // with GET and resumes there: with 100 bytes stored the answer is "100-".
    const auto state = [&session](int status) {
        return FakeHttpResponse::json(status,
                                      {{QStringLiteral("expirationDateTime"), isoDate(session.expires)},
                                       {QStringLiteral("nextExpectedRanges"),
                                        QJsonArray{QStringLiteral("%1-").arg(session.received.size())}}});
    };
    if (request.method == "GET")
        return state(200);
    if (request.method == "DELETE") {
        // Ends the life of the entry that session refers to, so neither session nor the state
        // lambda may be used after this.
        m_sessions.erase(found);
        return FakeHttpResponse::text(204, "");
    }
    if (request.method != "PUT")
        return graphError(405, QStringLiteral("notSupported"), QStringLiteral("Method not allowed."));
    if (!request.header("Authorization").isEmpty())
        return graphError(401, QStringLiteral("unauthenticated"),
                          QStringLiteral("An upload session's address takes no Authorization header."));
    // "bytes FIRST-LAST/TOTAL"
    static const QRegularExpression rangeExpression(QStringLiteral("^bytes (\\d+)-(\\d+)/(\\d+)$"));
    const QRegularExpressionMatch range =
        rangeExpression.match(QString::fromLatin1(request.header("Content-Range")));
    if (!range.hasMatch())
        return graphError(400, QStringLiteral("invalidRequest"), QStringLiteral("Content-Range is missing."));
    const qint64 first = range.captured(1).toLongLong();
    const qint64 last = range.captured(2).toLongLong();
    const qint64 total = range.captured(3).toLongLong();
    // The size is unknown until the first chunk names a total; later chunks must repeat the same
    // one.
    if (session.size < 0)
        session.size = total;
    // LAST counts from zero and is inclusive, so "bytes 0-9/10" is a whole file of ten bytes and
    // its last chunk.
    const bool isLast = last + 1 == total;
    // A chunk must start exactly where the stored bytes end, which rules out gaps, overlaps and
    // repeats, and its length must agree with the body. Every chunk but the last must be a
    // multiple of ChunkMultiple; the last one carries whatever remains.
    if (first != session.received.size() || total != session.size || last < first ||
        last - first + 1 != request.body.size() || last >= total ||
        (!isLast && request.body.size() % ChunkMultiple != 0))
        return graphError(416, QStringLiteral("invalidRange"),
                          QStringLiteral("The requested range is invalid."));
    session.received += request.body;
    // Each accepted chunk renews the full lifetime, so a slow upload stays open as long as it
    // makes progress.
    session.expires = QDateTime::currentDateTimeUtc().addSecs(sessionLifetimeSeconds);
    if (!isLast)
        return state(202);
    // The target may have been deleted while the chunks arrived. This has to come before commit,
    // since changeContent would create a blank entry for an id that is not in the map.
    if (!session.itemId.isEmpty() &&
        (!m_items.contains(session.itemId.toLower()) || m_items.value(session.itemId.toLower()).deleted))
        return graphError(404, QStringLiteral("itemNotFound"), QStringLiteral("Item does not exist"));
    // Set before commit and whatever its result: after a 409 for a taken name the session is
    // closed as well, and further requests to it get 404.
    session.finished = true;
    return commit(session.parentId, session.name, session.itemId, session.conflictBehavior, session.received);
}

// Serves the whole content with 200, whatever the request's headers ask for. The token leads to
// the item and not to a copy of its bytes, so content changed after the redirect is what arrives.
// The address can be used again until switchAccount clears it.
FakeHttpResponse FakeGraphServer::download(const FakeHttpRequest &request, const QString &token) {
    (void)request;
    const QString id = m_downloads.value(token);
    if (id.isEmpty())
        return FakeHttpResponse::text(404, "unknown download");
    FakeHttpResponse response;
    response.status = 200;
    response.body = m_items.value(id.toLower()).data;
    response.setHeader("Content-Type", "application/octet-stream");
    return response;
}

} // namespace quorvix::test
