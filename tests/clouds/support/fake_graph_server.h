#pragma once

// A OneDrive inside the test process, following the shapes of the public
// Microsoft Graph v1.0 drive API and the identity platform's v2.0 endpoints
// on one FakeHttpServer:
// - "/common/oauth2/v2.0/authorize" (a redirect back with the code and the
//   state) and "/common/oauth2/v2.0/token" (authorisation code with PKCE S256,
//   refresh tokens that rotate; a refused refresh is 400 "invalid_grant");
// - "/v1.0/me/drive" and "/v1.0/me/drive/items/…": drive items with id, name,
//   parentReference, cTag (content) and eTag (any change), file.hashes, the
//   "deleted" facet; children with "@odata.nextLink" paging; content
//   downloads answered with a 302 to a pre-authenticated address; simple
//   uploads (PUT …/content, by id or by parent and name, with
//   "@microsoft.graph.conflictBehavior" rename, replace or fail, and
//   If-Match); upload sessions (createUploadSession, chunks with
//   Content-Range following nextExpectedRanges, 416 on a wrong range, the
//   session's state, cancel, expiry);
// - errors as {"error":{"code","message"}}, 401 "InvalidAuthenticationToken"
//   for expired or unknown tokens, 409, 412.
// Item ids look like a personal drive's ("0A1B2C3D4E5F6789!12"). Tests
// answer in the fake's place through http().setScript / enqueue (429 and 503
// with Retry-After and the like).

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>

#include "fake_http_server.h"

namespace quorvix::test {

class FakeGraphServer {
public:
    static inline const QString ClientId = QStringLiteral("00000000-0000-4000-8000-00000000f4ce");
    static constexpr qint64 SimpleUploadLimit = 4 * 1024 * 1024;
    static constexpr qint64 ChunkMultiple = 320 * 1024;

    struct Item {
        QString id;
        QString name;
        QString parentId;
        bool folder = false;
        bool deleted = false;
        QByteArray data;
        QString sha1Hash; // of the data, upper-case hexadecimal
        QString sha256Hash;
        QString quickXorHash; // base64
        int contentVersion = 1;
        int version = 1;
        QDateTime modified;
        QString cTag() const;
        QString eTag() const;
    };

    struct UploadSession {
        QString parentId; // a new item: its folder and name
        QString name;
        QString itemId; // an existing item
        QString conflictBehavior;
        QByteArray received;
        qint64 size = -1;
        QDateTime expires;
        bool finished = false;
    };

    FakeGraphServer();

    FakeHttpServer &http() { return m_http; }
    QUrl baseUrl() const { return m_http.baseUrl(); }

    // ---- the drive ----
    QString rootId() const { return m_rootId; }
    QString driveId() const { return m_driveId; }
    // Another account's drive: a new root id and no items.
    void switchAccount();
    // A file in the folder (its id); the same name again makes a new version of that file.
    QString putFile(const QString &parentId, const QString &name, const QByteArray &data);
    QString addFolder(const QString &parentId, const QString &name);
    bool hasItem(const QString &id) const { return m_items.contains(id.toLower()); }
    Item item(const QString &id) const { return m_items.value(id.toLower()); }
    // New content: a new cTag and eTag.
    void changeContent(const QString &id, const QByteArray &data);
    // A new name: a new eTag, the cTag stays.
    void rename(const QString &id, const QString &name);
    // Marks the item (and what lies below a folder) deleted.
    void deleteItem(const QString &id);
    QStringList childNames(const QString &folderId) const;
    QString findChild(const QString &folderId, const QString &name) const;
    // A deleted item answers 200 with the "deleted" facet instead of 404.
    bool answerDeletedItems = false;
    int childrenPageSize = 200;
    int searchPageSize = 200;
    // The text of the last search as the drive read it ("''" made "'" again).
    QString lastSearchText;
    int sessionLifetimeSeconds = 3600;
    QHash<QString, UploadSession> sessions() const { return m_sessions; }
    // The Authorization header of every request to a download or upload-session address.
    QList<QByteArray> unsignedAddressAuthorizations;

    // ---- accounts ----
    int accessTokenLifetimeSeconds = 3599;
    void expireAccessTokens();
    // Every refresh token is refused from now on ("invalid_grant").
    void revokeRefreshTokens() { m_refreshTokens.clear(); }
    std::pair<QString, QString> issueTokens();
    int tokenExchanges = 0;
    int refreshes = 0;
    int refusedTokenRequests = 0;
    QString lastRedirectUri;
    QString lastScope;

    static FakeHttpResponse graphError(int status, const QString &code, const QString &message);

private:
    FakeHttpResponse handle(const FakeHttpRequest &request);
    FakeHttpResponse authorize(const FakeHttpRequest &request);
    FakeHttpResponse token(const FakeHttpRequest &request);
    std::optional<FakeHttpResponse> checkToken(const FakeHttpRequest &request) const;
    FakeHttpResponse items(const FakeHttpRequest &request, const QString &rest);
    FakeHttpResponse itemResponse(const QString &id, bool created = false) const;
    QJsonObject itemJson(const Item &item) const;
    FakeHttpResponse children(const FakeHttpRequest &request, const QString &id);
    FakeHttpResponse patch(const FakeHttpRequest &request, const QString &id);
    FakeHttpResponse createFolder(const FakeHttpRequest &request, const QString &parentId);
    FakeHttpResponse byPath(const QString &path) const;
    FakeHttpResponse search(const FakeHttpRequest &request, const QString &argument);
    FakeHttpResponse upload(const FakeHttpRequest &request, const QString &parentId, const QString &name,
                            const QString &itemId);
    FakeHttpResponse createSession(const FakeHttpRequest &request, const QString &parentId,
                                   const QString &name, const QString &itemId);
    FakeHttpResponse sessionRequest(const FakeHttpRequest &request, const QString &sessionId);
    FakeHttpResponse download(const FakeHttpRequest &request, const QString &token);
    // Stores content as the item's new version, or as a new item in the folder
    // under the name (conflict behaviour applied); the answer.
    FakeHttpResponse commit(const QString &parentId, const QString &name, const QString &itemId,
                            const QString &conflictBehavior, const QByteArray &data);
    std::optional<FakeHttpResponse> checkIfMatch(const FakeHttpRequest &request, const QString &itemId) const;
    QString newId();
    static void setContent(Item &item, const QByteArray &data);
    QString freeName(const QString &parentId, const QString &name) const;
    QString pathOf(const QString &folderId) const;

    struct PendingCode {
        QString challenge;
        QString redirectUri;
        QString scope;
    };

    FakeHttpServer m_http;
    QString m_driveId;
    QString m_rootId;
    int m_idCounter = 0;
    int m_driveCounter = 0;
    QHash<QString, Item> m_items; // lower-case id → item
    QHash<QString, UploadSession> m_sessions;
    QHash<QString, QString> m_downloads; // pre-authenticated token → item id
    QHash<QString, PendingCode> m_codes;
    QSet<QString> m_validTokens;
    QSet<QString> m_expiredTokens;
    QSet<QString> m_refreshTokens;
    int m_tokenCounter = 0;
};

} // namespace quorvix::test
