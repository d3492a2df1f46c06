/*
 * Runs a real WebDAV server through an external script and gives tests direct access to its
 * content and access log. start() launches the script, reads the addresses, credentials and paths
 * it prints, and checks that the right server answers; the other methods depend on those values.
 * HTTP requests of the helpers go through exchange(), a blocking client kept apart from the code
 * under test. The forwarding proxy at the end uses it too, passing what its fake HTTP server
 * receives on to a real one.
 */
#include "webdav_test_server.h"

#include <algorithm>

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTcpSocket>
#include <QTest>

namespace quorvix::test {

namespace {

// One HTTP/1.0 exchange over a blocking socket: the answer's status, headers and body.
struct RawAnswer {
    // Stays 0 when no complete header block came back; callers take that as "no answer".
    int status = 0;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
};

// HTTP/1.0 with "Connection: close" lets the end of the connection mark the end of the body, so no
// chunks need decoding. The call blocks its thread until then or until a wait times out.
RawAnswer exchange(const QUrl &server, const QByteArray &method, const QByteArray &encodedPath,
                   const QList<QPair<QByteArray, QByteArray>> &headers, const QByteArray &body) {
    RawAnswer answer;
    QTcpSocket socket;
    socket.connectToHost(server.host(), quint16(server.port()));
    if (!socket.waitForConnected(10000))
        return answer;
    QByteArray head = method + ' ' + encodedPath + " HTTP/1.0\r\nHost: " + server.host().toLatin1() + ':' +
                      QByteArray::number(server.port()) + "\r\nConnection: close\r\n";
    bool hasLength = false;
    for (const auto &[name, value] : headers) {
        const QByteArray lower = name.toLower();
        // These belong to a single connection. Host and Connection are already written above, the
        // body goes out unchunked, and nothing here waits for the "100 Continue" that Expect asks
        // for.
        if (lower == "host" || lower == "connection" || lower == "keep-alive" ||
            lower == "transfer-encoding" || lower == "expect")
            continue;
        if (lower == "content-length")
            hasLength = true;
        head += name + ": " + value + "\r\n";
    }
    // A length given by the caller is passed on unchanged; otherwise the body's own size is
    // announced.
    if (!hasLength)
        head += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    socket.write(head + "\r\n" + body);
    socket.flush();
    QByteArray data;
    // Bytes may still be unread after the server has closed, so the loop ends when the socket is
    // both closed and drained.
    while (socket.state() == QAbstractSocket::ConnectedState || socket.bytesAvailable() > 0) {
        // A wait that fails, by closing or after 30 seconds of silence, ends the reading; what has
        // arrived so far is still parsed.
        if (socket.bytesAvailable() == 0 && !socket.waitForReadyRead(30000))
            break;
        data += socket.readAll();
    }
    const qsizetype end = data.indexOf("\r\n\r\n");
    if (end < 0)
        return answer;
    const QList<QByteArray> lines = data.left(end).split('\n');
    const QList<QByteArray> statusLine = lines.value(0).trimmed().split(' ');
    answer.status = statusLine.value(1).toInt();
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines.at(i).indexOf(':');
        if (colon > 0)
            answer.headers.append({lines.at(i).left(colon).trimmed(), lines.at(i).mid(colon + 1).trimmed()});
    }
    answer.body = data.mid(end + 4);
    return answer;
}

// Each part is encoded on its own so that the slashes stay separators: "/a b/c" becomes
// "/a%20b/c". Empty parts are kept, and with them a leading or trailing slash.
QByteArray encodePath(const QString &path) {
    QByteArrayList parts;
    for (const QString &part : path.split(QLatin1Char('/')))
        parts << QUrl::toPercentEncoding(part);
    return parts.join('/');
}

// Finds the line "key value" in the script's output. The space after the key keeps a longer key
// with the same beginning from matching, and the value may itself contain spaces. A missing key
// gives an empty string.
QString valueOf(const QString &output, const QString &key) {
    for (const QString &line : output.split(QLatin1Char('\n'))) {
        if (line.startsWith(key + QLatin1Char(' ')))
            return line.mid(key.size() + 1).trimmed();
    }
    return QString();
}

} // namespace

WebDavTestServer::~WebDavTestServer() {
    // The server is stopped before the directory it works in is deleted.
    stop();
    // An empty path would make QDir mean the current directory, and the recursive removal would
    // then empty that.
    if (!m_dir.isEmpty())
        QDir(m_dir).removeRecursively();
}

QString WebDavTestServer::scriptPath() {
    return QStringLiteral(QUORVIX_WEBDAV_TEST_SERVER);
}

const char *WebDavTestServer::kindName(Kind kind) {
    switch (kind) {
    case Kind::Apache:
        return "apache";
    case Kind::Nginx:
        return "nginx";
    case Kind::Rclone:
        return "rclone";
    }
    return "";
}

bool WebDavTestServer::available(Kind kind) {
    // The script makes the test CA and the password with openssl.
    if (QStandardPaths::findExecutable(QStringLiteral("openssl")).isEmpty())
        return false;
    if (kind == Kind::Rclone)
        return !QStandardPaths::findExecutable(QStringLiteral("rclone")).isEmpty();
    // The nginx program alone is not enough: the separate dav-ext module has to be installed as
    // well.
    if (kind == Kind::Nginx)
        return QFileInfo(QStringLiteral("/usr/sbin/nginx")).isExecutable() &&
               QFileInfo::exists(QStringLiteral("/usr/lib/nginx/modules/ngx_http_dav_ext_module.so"));
    return QFileInfo(QStringLiteral("/usr/sbin/apache2")).isExecutable() ||
           !QStandardPaths::findExecutable(QStringLiteral("apache2")).isEmpty();
}

// The script has to return within 60 seconds while the server goes on running. On a failed run the
// members keep their earlier values and the script's error output becomes the message.
bool WebDavTestServer::launch(const QStringList &arguments, QString *error) {
    QProcess process;
    process.start(scriptPath(), arguments);
    if (!process.waitForFinished(60000) || process.exitCode() != 0) {
        if (error)
            *error = QString::fromUtf8(process.readAllStandardError()).trimmed();
        return false;
    }
    const QString output = QString::fromUtf8(process.readAllStandardOutput());
    m_address = QUrl(valueOf(output, QStringLiteral("address")));
    m_tlsAddress = QUrl(valueOf(output, QStringLiteral("tls-address")));
    m_user = valueOf(output, QStringLiteral("user"));
    m_password = valueOf(output, QStringLiteral("password"));
    m_data = valueOf(output, QStringLiteral("data"));
    m_accessLog = valueOf(output, QStringLiteral("access-log"));
    m_caFile = valueOf(output, QStringLiteral("ca"));
    m_dir = valueOf(output, QStringLiteral("dir"));
    // A missing address line leaves an invalid URL, which counts as not running.
    m_running = m_address.isValid();
    return m_running;
}

// Ends a server this object already runs, then tries up to six times. After the last failure the
// caller gets the most recent reason.
bool WebDavTestServer::start(Kind kind, QString *error) {
    stop();
    m_kind = kind;
    const QStringList arguments{QStringLiteral("--watch"), QString::number(QCoreApplication::applicationPid()),
                                QStringLiteral("--kind"), QString::fromLatin1(kindName(kind))};
    // The script picks free ports and the server binds them a moment later: a test program
    // running beside this one may take a port in between. Its server then answers instead
    // (or ours does not start): new ports, a few times.
    QString failure;
    for (int attempt = 0; attempt < 6; ++attempt) {
        if (launch(arguments, &failure)) {
            if (answersAsItself())
                return true;
            // Has the script stop this instance before the next attempt asks for new ports.
            stop();
            failure = QStringLiteral("another server answered on the ports chosen for this one");
        }
    }
    if (error)
        *error = failure;
    return false;
}

// Our server knows our password (another one refuses it) and shows a certificate of our CA.
bool WebDavTestServer::answersAsItself() const {
    const QByteArray authorization = "Basic " + (m_user.toUtf8() + ':' + m_password.toUtf8()).toBase64();
    const RawAnswer plain =
        exchange(m_address, "HEAD", "/remote.php/webdav/.log-mark-identity", {{"Authorization", authorization}}, {});
    // The path need not exist: a 404 already shows that the password was accepted. Only no answer
    // at all or a 401 speaks against this being our server.
    if (plain.status == 0 || plain.status == 401)
        return false;
    if (!m_tlsAddress.isValid())
        return true;
    QSslSocket socket;
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    // Replaces the default authorities, so the handshake succeeds just for a certificate that
    // leads to the test CA.
    configuration.setCaCertificates(caCertificates());
    socket.setSslConfiguration(configuration);
    socket.connectToHostEncrypted(m_tlsAddress.host(), quint16(m_tlsAddress.port()));
    // Certificate errors are not ignored here, so another server's certificate makes this return
    // false.
    const bool ours = socket.waitForEncrypted(10000);
    socket.abort();
    return ours;
}

// Starts again with the same directory, ports and password, so addresses and credentials already
// given to a client stay valid. It needs an earlier start, which is where m_dir comes from.
bool WebDavTestServer::restart(QString *error) {
    if (m_dir.isEmpty())
        return false;
    stop();
    QStringList arguments{QStringLiteral("--watch"),    QString::number(QCoreApplication::applicationPid()),
                          QStringLiteral("--dir"),      m_dir,
                          QStringLiteral("--port"),     QString::number(m_address.port()),
                          QStringLiteral("--password"), m_password};
    // The TLS port is passed on only if the first start reported one.
    if (m_tlsAddress.isValid())
        arguments << QStringLiteral("--tls-port") << QString::number(m_tlsAddress.port());
    arguments << QStringLiteral("--kind") << QString::fromLatin1(kindName(m_kind));
    return launch(arguments, error);
}

// Does nothing when no server runs, so it can be called repeatedly. m_dir is kept: restart()
// reuses it and the destructor deletes it.
void WebDavTestServer::stop() {
    if (!m_running)
        return;
    QProcess::execute(scriptPath(), {QStringLiteral("--stop"), m_dir});
    m_running = false;
}

QList<QSslCertificate> WebDavTestServer::caCertificates() const {
    return QSslCertificate::fromPath(m_caFile);
}

// Empties the data directory but keeps the directory itself, which the server goes on serving.
// Hidden entries are included, so dot files do not leak into the next test.
void WebDavTestServer::reset() {
    const QDir data(m_data);
    for (const QFileInfo &entry :
         data.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)) {
        if (entry.isDir())
            QDir(entry.absoluteFilePath()).removeRecursively();
        else
            QFile::remove(entry.absoluteFilePath());
    }
    // Comes last so that the log is empty as well when the next test begins.
    clearRequests();
}

// Waits until the server has logged the earlier requests before emptying the log; a late line
// would otherwise show up among the next test's requests.
void WebDavTestServer::clearRequests() {
    QFile log(m_accessLog);
    if (!log.exists())
        return;
    if (m_running && logsRequests()) {
        // A request of our own, answered after the ones before it: once its
        // line is there, theirs are too (both servers write a line after the answer).
        static int marks = 0;
        // A new number each time, so the line of an earlier mark cannot be mistaken for this one.
        const QByteArray mark = "/.log-mark-" + QByteArray::number(++marks);
        // Sent without credentials: the status does not matter, just the line it leaves in the
        // log.
        exchange(m_address, "HEAD", mark, {}, QByteArray());
        const bool logged = QTest::qWaitFor(
            [&] {
                const QList<Request> lines = requests();
                return std::any_of(lines.begin(), lines.end(),
                                   [&](const Request &request) { return request.rawPath == mark; });
            },
            10000);
        if (!logged)
            ADD_FAILURE() << "the server's access log did not show " << mark.toStdString();
    }
    // Empties the file in place instead of deleting it, as the server may still have it open.
    log.resize(0);
}

// Reads the log afresh on each call. A line holds port, status, method and path: "8080 201 PUT
// /a%20b" gives the path "/a b", with the encoded form kept in rawPath.
QList<WebDavTestServer::Request> WebDavTestServer::requests() const {
    QList<Request> found;
    QFile log(m_accessLog);
    if (!log.open(QIODevice::ReadOnly))
        return found;
    for (const QByteArray &line : log.readAll().split('\n')) {
        const QList<QByteArray> parts = line.trimmed().split(' ');
        // Skips incomplete lines and the empty piece after the last line break.
        if (parts.size() < 4)
            continue;
        Request request;
        request.port = parts.at(0).toInt();
        request.status = parts.at(1).toInt();
        request.method = parts.at(2);
        request.rawPath = parts.at(3);
        request.path = QString::fromUtf8(QByteArray::fromPercentEncoding(request.rawPath));
        found.append(request);
    }
    return found;
}

QList<WebDavTestServer::Request> WebDavTestServer::requestsFor(const QByteArray &method,
                                                               const QString &pathSuffix) const {
    QList<Request> found;
    for (const Request &request : requests()) {
        QString path = request.path;
        // Drops one trailing slash, so a MKCOL of "/a/b/" is found with the suffix "/b". The root
        // "/" keeps its slash.
        if (path.size() > 1 && path.endsWith(QLatin1Char('/')))
            path.chop(1);
        if (request.method == method && path.endsWith(pathSuffix))
            found.append(request);
    }
    return found;
}

// Takes a plain path and encodes it here, so callers must not encode it themselves. The request
// goes to the unencrypted address with the server's credentials; the result is the HTTP status, or
// 0 without an answer.
int WebDavTestServer::send(const QByteArray &method, const QString &serverPath, const QByteArray &body,
                           const QList<QPair<QByteArray, QByteArray>> &headers, QByteArray *reply) const {
    QList<QPair<QByteArray, QByteArray>> all = headers;
    all.append({"Authorization", "Basic " + (m_user.toUtf8() + ':' + m_password.toUtf8()).toBase64()});
    const RawAnswer answer = exchange(m_address, method, encodePath(serverPath), all, body);
    if (reply)
        *reply = answer.body;
    return answer.status;
}

int WebDavTestServer::put(const QString &serverPath, const QByteArray &data) const {
    return send("PUT", serverPath, data, {}, nullptr);
}

int WebDavTestServer::mkcol(const QString &serverPath) const {
    // A collection's address ends in "/" (nginx refuses it otherwise).
    return send("MKCOL", serverPath.endsWith(QLatin1Char('/')) ? serverPath : serverPath + QLatin1Char('/'),
                QByteArray(), {}, nullptr);
}

// The body of an error answer is returned too, so a caller that must tell them apart needs the
// status.
QByteArray WebDavTestServer::get(const QString &serverPath, int *status) const {
    QByteArray body;
    const int code = send("GET", serverPath, QByteArray(), {}, &body);
    if (status)
        *status = code;
    return body;
}

// Depth 0 asks about the resource itself and not its children. Any status but 207 (Multi-Status),
// such as 404 for a missing file, gives an empty string.
QString WebDavTestServer::eTag(const QString &serverPath) const {
    QByteArray body;
    const int status = send("PROPFIND", serverPath, QByteArray(), {{"Depth", "0"}}, &body);
    if (status != 207)
        return QString();
    // Starts at the local name, so any namespace prefix matches: from <D:getetag>"abc"</D:getetag>
    // it takes "abc" with its quotes.
    static const QRegularExpression tag(QStringLiteral("getetag>([^<]*)<"));
    const QRegularExpressionMatch match = tag.match(QString::fromUtf8(body));
    return match.hasMatch() ? match.captured(1) : QString();
}

// Reads from disk, past the server. A missing file and an empty one both give an empty result;
// dataExists() tells them apart.
QByteArray WebDavTestServer::readData(const QString &relativePath) const {
    QFile file(QDir(m_data).filePath(relativePath));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool WebDavTestServer::dataExists(const QString &relativePath) const {
    return QFileInfo::exists(QDir(m_data).filePath(relativePath));
}

// ---- WebDavForwardingProxy ----

WebDavForwardingProxy::WebDavForwardingProxy(const QUrl &target) : m_target(target) {
    m_server.setHandler([this](const FakeHttpRequest &request) { return forward(request); });
}

// Repeats the request at the target and waits for the whole answer, which blocks the thread the
// proxy runs on meanwhile.
FakeHttpResponse WebDavForwardingProxy::forward(const FakeHttpRequest &request) const {
    QList<QPair<QByteArray, QByteArray>> headers;
    for (const auto &[name, value] : request.headers) {
        // The destination of a MOVE names the proxy: the server gets its own address.
        if (name.compare("Destination", Qt::CaseInsensitive) == 0) {
            QUrl destination = QUrl::fromEncoded(value);
            destination.setPort(m_target.port());
            headers.append({name, destination.toEncoded()});
            continue;
        }
        headers.append({name, value});
    }
    // The parsed request holds the decoded path, so it has to be encoded again for the request
    // line.
    QByteArray path = encodePath(request.path);
    if (!request.query.isEmpty())
        path += '?' + request.query.toString(QUrl::FullyEncoded).toUtf8();
    const RawAnswer answer = exchange(m_target, request.method, path, headers, request.body);
    FakeHttpResponse response;
    if (answer.status == 0) {
        // The target did not answer; the client gets a 502 with an empty body instead of a closed
        // connection.
        response.status = 502;
        return response;
    }
    response.status = answer.status;
    for (const auto &[name, value] : answer.headers) {
        const QByteArray lower = name.toLower();
        // These describe the connection to the target. The body is complete by now, and the
        // proxy's own server writes the framing for its client.
        if (lower == "connection" || lower == "keep-alive" || lower == "transfer-encoding" ||
            lower == "content-length")
            continue;
        // Appended rather than set by name, so a header the target sends twice arrives twice.
        response.headers.append({name, value});
    }
    response.body = answer.body;
    return response;
}

} // namespace quorvix::test
