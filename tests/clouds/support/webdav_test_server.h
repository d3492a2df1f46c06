#pragma once

// A real WebDAV server for the tests and the benchmarks, started through
// scripts/webdav-test-server on free loopback ports: Apache httpd with
// mod_dav, nginx with its dav modules, or `rclone serve webdav`, each over
// HTTP and HTTPS with a CA of its own.
// Besides starting and stopping it, it reads the server's access log, acts as
// "another client" of the same server, and runs a forwarding proxy whose
// per-request script can answer in the server's place (503 with Retry-After,
// a change made by someone else just before a request goes through).

#include <QByteArray>
#include <QList>
#include <QSslCertificate>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

#include "fake_http_server.h"

namespace quorvix::test {

class WebDavTestServer {
public:
    enum class Kind { Apache, Nginx, Rclone };
    static const char *kindName(Kind kind);

    // One line of the access log: the listener's port, the status and the request line.
    struct Request {
        int port = 0;
        int status = 0;
        QByteArray method;
        QByteArray rawPath; // as sent, percent-encoded
        QString path;       // decoded
    };

    WebDavTestServer() = default;
    ~WebDavTestServer();
    WebDavTestServer(const WebDavTestServer &) = delete;
    WebDavTestServer &operator=(const WebDavTestServer &) = delete;

    static QString scriptPath();
    // Whether the server program of that kind is installed.
    static bool available(Kind kind);

    // Starts a server; false with the script's complaint in `error`.
    bool start(Kind kind = Kind::Apache, QString *error = nullptr);
    void stop();
    // Starts it again on the same ports over the same data.
    bool restart(QString *error = nullptr);
    bool isRunning() const { return m_running; }

    QUrl address() const { return m_address; }       // http://127.0.0.1:port
    QUrl tlsAddress() const { return m_tlsAddress; } // https://127.0.0.1:port
    Kind kind() const { return m_kind; }
    // The CA file that signed the server's certificate.
    QString caFile() const { return m_caFile; }
    // Whether the server writes an access log (rclone does not).
    bool logsRequests() const { return m_kind != Kind::Rclone; }
    QString user() const { return m_user; }
    QString password() const { return m_password; }
    QString dataDirectory() const { return m_data; }
    QList<QSslCertificate> caCertificates() const;

    // Empties the data folder and the access log (between tests).
    void reset();
    QList<Request> requests() const;
    // Empties the access log once every request answered so far is in it
    // (Apache writes a request's line just after its answer).
    void clearRequests();
    // The requests with this method whose decoded path ends with the suffix, in order.
    QList<Request> requestsFor(const QByteArray &method, const QString &pathSuffix) const;

    // ---- another client of the same server (Basic credentials at once) ----
    // An absolute server path ("/remote.php/webdav/Quorvix/Plan.qvrx").
    int put(const QString &serverPath, const QByteArray &data) const;
    int mkcol(const QString &serverPath) const;
    QByteArray get(const QString &serverPath, int *status = nullptr) const;
    // The file's entity tag as PROPFIND reports it; null when it is not there.
    QString eTag(const QString &serverPath) const;
    // A file of the data folder, read directly.
    QByteArray readData(const QString &relativePath) const;
    bool dataExists(const QString &relativePath) const;

private:
    bool launch(const QStringList &arguments, QString *error);
    bool answersAsItself() const;
    int send(const QByteArray &method, const QString &serverPath, const QByteArray &body,
             const QList<QPair<QByteArray, QByteArray>> &headers, QByteArray *reply) const;

    Kind m_kind = Kind::Apache;
    bool m_running = false;
    QString m_dir;
    QUrl m_address;
    QUrl m_tlsAddress;
    QString m_user;
    QString m_password;
    QString m_data;
    QString m_accessLog;
    QString m_caFile;
};

// An HTTP proxy in front of a server: every request goes on to the server
// (blocking, one at a time) unless the script answers it first. Addresses
// are the proxy's own; the server sees the same paths.
class WebDavForwardingProxy {
public:
    using Script = FakeHttpServer::Script;

    explicit WebDavForwardingProxy(const QUrl &target);

    QUrl address() const { return m_server.baseUrl(); }
    void setScript(Script script) { m_server.setScript(std::move(script)); }
    FakeHttpServer &http() { return m_server; }

    // Sends the request on and answers what the server answered (502 when it cannot be reached).
    FakeHttpResponse forward(const FakeHttpRequest &request) const;

private:
    QUrl m_target;
    FakeHttpServer m_server;
};

} // namespace quorvix::test
