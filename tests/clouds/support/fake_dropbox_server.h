#pragma once

// A Dropbox inside the test process, following the shapes of the public API
// version 2 on one FakeHttpServer: the OAuth authorise page (a redirect back
// with the code and the state) and token endpoint (PKCE S256 checked,
// short-lived access tokens, refresh tokens), the RPC endpoints with JSON
// bodies (get_metadata, list_folder and its continuation, search_v2,
// delete_v2, create_folder_v2, move_v2), the content endpoints with the
// "Dropbox-API-Arg" header (upload in add or update mode with autorename,
// download with "Dropbox-API-Result"), route errors as 409 with
// "error_summary", 401 for expired or unknown tokens. Paths compare ignoring
// case; the case of the first upload is kept. The server's own script hook
// (http().setScript / enqueue) answers in its place for failures on demand.

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include "fake_http_server.h"
#include "fake_oauth_endpoints.h"

namespace quorvix::test {

class FakeDropboxServer : public FakeOAuthEndpoints {
public:
    static inline const QString AppKey = QStringLiteral("fakeappkey4test");

    struct File {
        QString pathDisplay;
        QByteArray data;
        QString rev;
        QDateTime serverModified;
    };

    FakeDropboxServer();

    FakeHttpServer &http() { return m_http; }
    QUrl baseUrl() const { return m_http.baseUrl(); }

    // ---- files ----
    // Stores a file (a new revision each time) and its folders; answers the revision.
    QString putFile(const QString &path, const QByteArray &data);
    bool hasFile(const QString &path) const { return m_files.contains(path.toLower()); }
    File file(const QString &path) const { return m_files.value(path.toLower()); }
    QStringList filePaths() const; // display paths, sorted
    void removeFile(const QString &path) { m_files.remove(path.toLower()); }
    void addFolder(const QString &path);
    bool hasFolder(const QString &path) const { return m_folders.contains(path.toLower()); }
    int listPageSize = 100;
    // The largest body "files/upload" takes; a larger one is refused with
    // 413 and an HTML page, as Dropbox does.
    qint64 uploadLimitBytes = 150LL * 1024 * 1024;

private:
    FakeHttpResponse handle(const FakeHttpRequest &request);
    FakeHttpResponse rpc(const QString &route, const QJsonObject &argument);
    FakeHttpResponse upload(const QJsonObject &argument, const QByteArray &data);
    FakeHttpResponse download(const QJsonObject &argument);
    // A Dropbox-API-Arg header the service would refuse (not a JSON object, or not printable ASCII).
    std::optional<FakeHttpResponse> checkApiArgHeader(const FakeHttpRequest &request,
                                                      const QString &route) const;
    std::optional<FakeHttpResponse> checkToken(const FakeHttpRequest &request) const;
    QJsonObject fileMetadata(const File &file) const;
    QJsonObject folderMetadata(const QString &path) const;
    QString freeName(const QString &path, const QString &suffix) const;
    QJsonObject listPage(const QString &folder, int offset) const;
    static FakeHttpResponse routeError(const QString &summary);

    FakeHttpServer m_http;
    QHash<QString, File> m_files;      // lower-case path → file
    QHash<QString, QString> m_folders; // lower-case path → display path
    int m_revCounter = 0;
};

} // namespace quorvix::test
