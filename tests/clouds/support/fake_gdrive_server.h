#pragma once

// A Google Drive inside the test process, following the shapes of the public
// Drive v3 web interface on one FakeHttpServer: the OAuth authorisation page
// (a redirect back with the code and the state; PKCE S256 and the Drive scope
// checked) and token endpoint (short-lived access tokens, refresh tokens; a
// refused refresh answers 400 "invalid_grant" "Token has been expired or
// revoked."), files.get with "fields" (and alt=media for the content),
// files.list with "q" ("'<id>' in parents", "trashed = false", "sharedWithMe",
// "mimeType = '…'", "name contains '…'" with backslash escapes)
// in pages joined by "nextPageToken", files.create as a multipart upload with
// a given id (409 when the id is taken, 404 for an unknown parent),
// files.update as a media upload (412 when its If-Match is not the ETag
// files.get answered for the file now) or of fields and parents, files.create of a
// folder (the file object alone), files.generateIds, and every failure in
// Drive's JSON error shape ({"error": {"code", "message", "errors":
// [{"reason"}]}}); 401 for expired or unknown access tokens. The server's own
// script hook (http().setScript / enqueue) answers in its place for failures
// on demand (403 rate limits, 429, 503 with Retry-After, 412 …).

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include "fake_http_server.h"
#include "fake_oauth_endpoints.h"

namespace quorvix::test {

class FakeGDriveServer : public FakeOAuthEndpoints {
public:
    static inline const QString ClientId =
        QStringLiteral("123456789012-fakeclientid4testsfakeclientid4t.apps.googleusercontent.com");
    static inline const QString DriveScope = QStringLiteral("https://www.googleapis.com/auth/drive");

    struct File {
        QString id;
        QString name;
        QString mimeType;
        QStringList parents;
        QByteArray data;
        bool trashed = false;
        QDateTime modifiedTime;
        bool isFolder() const;
        QString md5() const; // lower-case hexadecimal
        QString extension() const;
    };

    FakeGDriveServer();

    FakeHttpServer &http() { return m_http; }
    QUrl baseUrl() const { return m_http.baseUrl(); }
    // Drive's error answer: {"error": {"errors": [{"domain", "reason", "message"}], "code", "message"}}.
    static FakeHttpResponse driveError(int status, const QString &reason, const QString &message);

    // ---- files ----
    // The account's root folder id ("root" names it in requests).
    QString rootId = QStringLiteral("0AFakeRootFolderIdUk9PVA");
    // Stores a file (new content when the id exists); a new id when none is given. No parent: shared with the
    // user.
    QString putFile(const QString &name, const QString &parentId, const QByteArray &data,
                    const QString &id = QString());
    QString addFolder(const QString &name, const QString &parentId);
    bool hasFile(const QString &id) const { return m_files.contains(id); }
    File file(const QString &id) const { return m_files.value(id); }
    void renameFile(const QString &id, const QString &name);
    // Trashes the file, and everything inside when it is a folder.
    void trashFile(const QString &id);
    void setParents(const QString &id, const QStringList &parents);
    void removeFile(const QString &id) { m_files.remove(id); }
    // The files (not folders) whose name is this one.
    QList<File> filesNamed(const QString &name) const;
    // Ids that exist at Drive without this account seeing them: a create with one answers 409.
    QSet<QString> takenIds;
    // The next upload is stored changed (a corrupted transfer).
    bool corruptNextUpload = false;
    int listPageSize = 100;
    int generatedIdCount = 0;

private:
    FakeHttpResponse handle(const FakeHttpRequest &request);
    std::optional<FakeHttpResponse> checkToken(const FakeHttpRequest &request) const;
    FakeHttpResponse getFile(const QString &id, const FakeHttpRequest &request) const;
    FakeHttpResponse listFiles(const FakeHttpRequest &request) const;
    FakeHttpResponse generateIds(const FakeHttpRequest &request);
    FakeHttpResponse createFile(const FakeHttpRequest &request);
    FakeHttpResponse updateMedia(const QString &id, const FakeHttpRequest &request);
    // files.create of the file object alone (a folder), files.update of fields
    // (name, trashed) and parents (addParents, removeParents).
    FakeHttpResponse createMetadataOnly(const FakeHttpRequest &request);
    FakeHttpResponse updateMetadata(const QString &id, const FakeHttpRequest &request);
    QJsonObject resource(const File &file, const QString &fields) const;
    // The ETag files.get answers with, which a media update's If-Match names.
    static QByteArray eTagOf(const File &file);
    QString newId();
    void stored(File &file);

    FakeHttpServer m_http;
    QHash<QString, File> m_files;
    int m_idCounter = 0;
    int m_clock = 0;
};

} // namespace quorvix::test
