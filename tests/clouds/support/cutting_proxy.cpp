#include "cutting_proxy.h"

#include <QTcpSocket>

namespace quorvix::test {

struct CuttingProxy::Pipe {
    QTcpSocket *client = nullptr;
    QTcpSocket *upstream = nullptr;
    QByteArray toUpstream; // what the client sent before the upstream connection was open
    bool cutting = false;  // the answer now coming is to be cut
    bool untilClose = false;
    QByteArray head;      // of the answer being cut, until it is complete
    qint64 bodyLeft = -1; // body bytes still to pass before the cut; -1 while the head is read
};

CuttingProxy::CuttingProxy(const QUrl &target) : m_target(target) {
    connect(&m_server, &QTcpServer::newConnection, this, &CuttingProxy::accept);
    m_server.listen(QHostAddress::LocalHost, 0);
}

CuttingProxy::~CuttingProxy() {
    const auto pipes = m_pipes;
    for (Pipe *pipe : pipes)
        close(pipe);
}

QUrl CuttingProxy::address() const {
    QUrl url = m_target;
    url.setHost(QStringLiteral("127.0.0.1"));
    url.setPort(m_server.serverPort());
    return url;
}

void CuttingProxy::cutNextGet(bool untilClose) {
    m_armed = true;
    m_untilClose = untilClose;
}

void CuttingProxy::accept() {
    while (QTcpSocket *client = m_server.nextPendingConnection()) {
        auto *pipe = new Pipe;
        pipe->client = client;
        pipe->upstream = new QTcpSocket(this);
        m_pipes.append(pipe);
        connect(client, &QTcpSocket::readyRead, this, [this, pipe] { fromClient(pipe); });
        connect(client, &QTcpSocket::disconnected, this, [this, pipe] { close(pipe); });
        connect(pipe->upstream, &QTcpSocket::connected, this,
                [pipe] { pipe->upstream->write(std::exchange(pipe->toUpstream, QByteArray())); });
        connect(pipe->upstream, &QTcpSocket::readyRead, this, [this, pipe] { fromUpstream(pipe); });
        connect(pipe->upstream, &QTcpSocket::disconnected, this, [this, pipe] { close(pipe); });
        pipe->upstream->connectToHost(m_target.host(), quint16(m_target.port(80)));
    }
}

void CuttingProxy::fromClient(Pipe *pipe) {
    const QByteArray data = pipe->client->readAll();
    // The client sends a request only once the answer before it is in: a GET starts here.
    if (m_armed && data.startsWith("GET /")) {
        m_armed = false;
        pipe->cutting = true;
        pipe->untilClose = m_untilClose;
        pipe->head.clear();
        pipe->bodyLeft = -1;
    }
    if (pipe->upstream->state() == QAbstractSocket::ConnectedState)
        pipe->upstream->write(data);
    else
        pipe->toUpstream += data;
}

void CuttingProxy::fromUpstream(Pipe *pipe) {
    QByteArray data = pipe->upstream->readAll();
    if (!pipe->cutting) {
        pipe->client->write(data);
        return;
    }
    if (pipe->bodyLeft < 0) {
        pipe->head += data;
        const qsizetype end = pipe->head.indexOf("\r\n\r\n");
        if (end < 0)
            return;
        data = pipe->head.mid(end + 4);
        const QList<QByteArray> lines = pipe->head.left(end).split('\n');
        qint64 length = -1;
        QByteArray head;
        for (const QByteArray &raw : lines) {
            const QByteArray line = raw.trimmed();
            if (line.toLower().startsWith("content-length:")) {
                length = line.mid(15).trimmed().toLongLong();
                if (pipe->untilClose)
                    continue;
            }
            if (pipe->untilClose && line.toLower().startsWith("connection:"))
                continue;
            head += line + "\r\n";
        }
        if (!lines.value(0).contains(" 200 ") || length <= 0) {
            // Not the download (a challenge, an error): passed on, and the next GET is cut instead.
            pipe->cutting = false;
            m_armed = true;
            pipe->client->write(pipe->head);
            return;
        }
        if (pipe->untilClose)
            head += "Connection: close\r\n";
        pipe->client->write(head + "\r\n");
        pipe->bodyLeft = length / 2;
    }
    const qint64 pass = std::min<qint64>(pipe->bodyLeft, data.size());
    pipe->client->write(data.left(pass));
    pipe->bodyLeft -= pass;
    if (pipe->bodyLeft == 0) {
        ++m_cutCount;
        pipe->cutting = false;
        // The client's side closes once what was written is out; the pipe goes with it.
        pipe->upstream->disconnect(this);
        pipe->upstream->abort();
        pipe->client->disconnectFromHost();
    }
}

void CuttingProxy::close(Pipe *pipe) {
    if (!m_pipes.removeOne(pipe))
        return;
    pipe->client->disconnect(this);
    pipe->upstream->disconnect(this);
    pipe->client->disconnectFromHost();
    pipe->upstream->abort();
    pipe->client->deleteLater();
    pipe->upstream->deleteLater();
    delete pipe;
}

} // namespace quorvix::test
