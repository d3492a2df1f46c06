/*
 * Runs a small HTTP server on the loopback address that waits for the browser's redirect and
 * answers it with a short page. Each connection has its received bytes in m_received; readFrom()
 * adds to them and lets CloudSignInRequest::read() judge the whole buffer anew. Every verdict but
 * NeedMore answers and closes the connection, and only Completes and Declined pass the parameters
 * on through callbackReceived. A socket belongs to the listener while it is in m_received;
 * answer() and close() take it out before they end it.
 */
#include "clouds/auth/cloud_sign_in_listener.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

namespace quorvix {

namespace {

// A query value as a browser sends it: "+" for a space, then %XX.
QString formDecoded(QByteArray value) {
    // The plus signs go first, because a decoded %2B must stay a plus: "a+b%2Bc" becomes "a b+c".
    value.replace('+', ' ');
    return QString::fromUtf8(QByteArray::fromPercentEncoding(value));
}

// Where the head of a request ends (after its empty line), or -1.
qsizetype endOfHead(const QByteArray &received) {
    // Bare line feeds are accepted too, and the earlier ending wins. In "GET / HTTP/1.1\r\n\r\n"
    // the ending starts at 14, so the head ends at 18.
    const qsizetype crlf = received.indexOf("\r\n\r\n");
    const qsizetype lf = received.indexOf("\n\n");
    if (crlf < 0)
        return lf < 0 ? -1 : lf + 2;
    return lf < 0 || crlf < lf ? crlf + 4 : lf + 2;
}

} // namespace

// Judges the bytes received so far without touching any socket. The checks go from size to request
// line, path and parameters, and the first that fails decides. The parameters are handed out only
// with Completes or Declined.
CloudSignInRequest CloudSignInRequest::read(const QByteArray &received, const QString &expectedState,
                                            const QByteArray &redirectPath) {
    CloudSignInRequest request;
    const qsizetype end = endOfHead(received);
    // The limit is for the head, so bytes after a head that fits do no harm. A buffer of exactly
    // MaxRequestBytes without an end still needs more; one byte beyond that is too large.
    if (end < 0 || end > MaxRequestBytes) {
        request.verdict = received.size() > MaxRequestBytes ? Verdict::TooLarge : Verdict::NeedMore;
        return request;
    }
    // "GET /?code=…&state=… HTTP/1.1": exactly three parts.
    qsizetype lineEnd = received.indexOf('\n');
    // A line feed surely exists here, since the end of the head was found.
    QByteArray line = received.left(lineEnd);
    if (line.endsWith('\r'))
        line.chop(1);
    const QList<QByteArray> parts = line.split(' ');
    if (parts.size() != 3 || parts.at(0) != "GET" || !parts.at(1).startsWith('/') ||
        !parts.at(2).startsWith("HTTP/1.")) {
        request.verdict = Verdict::Malformed;
        return request;
    }
    const QByteArray &target = parts.at(1);
    const qsizetype question = target.indexOf('?');
    const QByteArray path = question < 0 ? target : target.left(question);
    // Compared as sent, without decoding: for the path "/", a request for "/favicon.ico" is
    // another path.
    if (path != redirectPath) {
        request.verdict = Verdict::OtherPath;
        return request;
    }
    QByteArray query = question < 0 ? QByteArray() : target.mid(question + 1);
    const qsizetype fragment = query.indexOf('#');
    if (fragment >= 0)
        query.truncate(fragment);
    QVariantMap parameters;
    bool repeated = false;
    for (const QByteArray &pair : query.split('&')) {
        if (pair.isEmpty())
            continue;
        // Only the first equals sign divides, so "a=b=c" gives the value "b=c". Names are decoded
        // before the check for repeats, so "state" and "st%61te" count as the same name.
        const qsizetype equals = pair.indexOf('=');
        const QString name = formDecoded(equals < 0 ? pair : pair.left(equals));
        const QString value = equals < 0 ? QString() : formDecoded(pair.mid(equals + 1));
        // A parameter given twice could mean either value: none is taken.
        repeated = repeated || parameters.contains(name);
        parameters.insert(name, value);
    }
    const QString state = parameters.value(QStringLiteral("state")).toString();
    const bool hasCode = !parameters.value(QStringLiteral("code")).toString().isEmpty();
    const bool hasError = !parameters.value(QStringLiteral("error")).toString().isEmpty();
    // An empty expected state refuses everything; otherwise a request without a state would match
    // it. The last comparison refuses a request with both a code and an error as well as one with
    // neither.
    if (repeated || expectedState.isEmpty() || state != expectedState || hasCode == hasError) {
        request.verdict = Verdict::Refused;
        return request;
    }
    request.verdict = hasCode ? Verdict::Completes : Verdict::Declined;
    request.parameters = parameters;
    return request;
}

// Port 0 lets the system choose a free port. A failed listen() is not reported here, so
// isListening() has to be asked before callback() is used.
CloudSignInListener::CloudSignInListener(const QString &redirectHost, QObject *parent)
    : QOAuthOobReplyHandler(parent), m_server(new QTcpServer(this)), m_redirectHost(redirectHost) {
    // 127.0.0.1 only: no other machine and no other loopback address reaches it.
    m_server->listen(QHostAddress(QHostAddress::LocalHost), 0);
    connect(m_server, &QTcpServer::newConnection, this, &CloudSignInListener::connectionArrived);
}

CloudSignInListener::~CloudSignInListener() {
    close();
}

bool CloudSignInListener::isListening() const {
    return m_server->isListening();
}

quint16 CloudSignInListener::port() const {
    return m_server->serverPort();
}

QString CloudSignInListener::callback() const {
    if (m_redirectHost.isEmpty())
        return QStringLiteral("http://127.0.0.1:%1/").arg(port());
    // "http://localhost:PORT", as such services register it (any port, no path).
    return QStringLiteral("http://%1:%2").arg(m_redirectHost).arg(port());
}

// The map is emptied and the signals are cut before abort(), which can emit disconnected and would
// otherwise change the map during the work. Sockets already answered are no longer in the map, so
// their pages still go out. A second call finds nothing to do.
void CloudSignInListener::close() {
    m_server->close();
    const QList<QTcpSocket *> sockets = m_received.keys();
    m_received.clear();
    for (QTcpSocket *socket : sockets) {
        socket->disconnect(this);
        socket->abort();
        socket->deleteLater();
    }
}

void CloudSignInListener::setPages(const QString &signedIn, const QString &notSignedIn) {
    m_signedInPage = signedIn;
    m_notSignedInPage = notSignedIn;
}

void CloudSignInListener::connectionArrived() {
    while (QTcpSocket *socket = m_server->nextPendingConnection()) {
        // The entry must exist before readFrom() runs, which ignores sockets it does not find.
        m_received.insert(socket, QByteArray());
        // Never more than the limit and one more byte waits in the socket.
        socket->setReadBufferSize(CloudSignInRequest::MaxRequestBytes + 1);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { readFrom(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            if (m_received.remove(socket))
                socket->deleteLater();
        });
        // Bytes may have arrived before readyRead was connected, and no further signal need come
        // for them.
        readFrom(socket);
    }
}

void CloudSignInListener::readFrom(QTcpSocket *socket) {
    auto found = m_received.find(socket);
    if (found == m_received.end())
        return;
    QByteArray &received = found.value();
    // The buffer grows to at most one byte over the limit, which is enough for the verdict
    // TooLarge. After NeedMore it is within the limit, so at least one byte is asked for. answer()
    // removes the entry, so `received` must not be used after it.
    received += socket->read(CloudSignInRequest::MaxRequestBytes + 1 - received.size());
    // Once a redirect was taken the expected state is empty, so the same address loaded again gets
    // a 400 and the flow hears of one redirect only.
    const QString expected = m_redirectTaken ? QString() : m_expectedState;
    const CloudSignInRequest request = CloudSignInRequest::read(received, expected);
    switch (request.verdict) {
    case CloudSignInRequest::Verdict::NeedMore:
        return;
    case CloudSignInRequest::Verdict::TooLarge:
        answer(socket, 431, "Request Header Fields Too Large", QString());
        return;
    case CloudSignInRequest::Verdict::Malformed:
    case CloudSignInRequest::Verdict::Refused:
        answer(socket, 400, "Bad Request", QString());
        return;
    case CloudSignInRequest::Verdict::OtherPath:
        answer(socket, 404, "Not Found", QString());
        return;
    case CloudSignInRequest::Verdict::Completes:
    case CloudSignInRequest::Verdict::Declined: {
        m_redirectTaken = true;
        const bool completes = request.verdict == CloudSignInRequest::Verdict::Completes;
        answer(socket, 200, "OK", completes ? m_signedInPage : m_notSignedInPage);
        // Last: the flow may end the sign-in, and this listener with it.
        Q_EMIT callbackReceived(request.parameters);
        return;
    }
    }
}

// Sends one whole response and lets go of the socket, which from then on deletes itself. Without a
// page the body is the reason as plain text; a page's text is escaped, so it can hold no markup of
// its own. Content-Length counts the UTF-8 bytes, not the characters.
void CloudSignInListener::answer(QTcpSocket *socket, int status, const QByteArray &reason,
                                 const QString &page) {
    m_received.remove(socket);
    socket->disconnect(this);
    const QByteArray body =
        page.isEmpty() ? reason + '\n'
                       : "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>" + page.toHtmlEscaped().toUtf8() +
                             "</title></head><body><p>" + page.toHtmlEscaped().toUtf8() + "</p></body></html>\n";
    const QByteArray head = "HTTP/1.1 " + QByteArray::number(status) + ' ' + reason +
                            "\r\nContent-Type: " + (page.isEmpty() ? "text/plain" : "text/html") +
                            "; charset=utf-8\r\nContent-Length: " + QByteArray::number(body.size()) +
                            "\r\nCache-Control: no-store\r\nConnection: close\r\n\r\n";
    socket->write(head + body);
    // Closed once the answer is out; nothing more is read from it.
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    // The server is the parent of its sockets and would delete this one with itself, perhaps
    // before the page is sent, when the sign-in ends right after. disconnectFromHost() then waits
    // for the written bytes to go out, which abort() would not.
    socket->setParent(nullptr);
    socket->disconnectFromHost();
}

} // namespace quorvix
