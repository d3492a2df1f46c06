#include "app/single_instance.h"
#include "platform/atomic_file.h"

#include <QDataStream>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QSysInfo>
#include <QThread>

#include <algorithm>

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quorvix {

namespace {

constexpr quint32 MessageMagic = 0x5156494e; // "QVIN"
constexpr quint32 MessageVersion = 1;
constexpr char Acknowledgement = 'A';
constexpr char Refusal = 'R';

// Whether the process at the other end of the socket runs as this user.
bool peerIsSameUser(QLocalSocket *socket) {
    struct ucred credentials {};
    socklen_t size = sizeof(credentials);
    const int fd = int(socket->socketDescriptor());
    if (fd < 0 || ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0)
        return false;
    return credentials.uid == ::getuid();
}

} // namespace

bool SingleInstance::isPrivateDirectory(const QString &path) {
    struct stat info {};
    if (path.isEmpty() || ::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return false;
    return S_ISDIR(info.st_mode) && info.st_uid == ::getuid() && (info.st_mode & 0077) == 0;
}

SingleInstance::SingleInstance(const QString &name, QObject *parent) : QObject(parent), m_name(name) {}

SingleInstance::~SingleInstance() {
    release();
}

void SingleInstance::release() {
    if (m_server) {
        m_server->close();
        delete m_server;
        m_server = nullptr;
    }
    if (m_lock) {
        m_lock->unlock();
        m_lock.reset();
    }
}

QString SingleInstance::privateDirectory() const {
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (runtime.isEmpty() || !isPrivateDirectory(runtime))
        return QString();
    const QString path = QDir(runtime).filePath(m_name);
    if (!QFileInfo::exists(path))
        ::mkdir(QFile::encodeName(path).constData(), 0700);
    return isPrivateDirectory(path) ? path : QString();
}

SingleInstance::Role SingleInstance::claim() {
    const QString folder = privateDirectory();
    if (folder.isEmpty())
        return Role::Unavailable;
    // Held for the whole run: only a dead holder makes it stale, never its age.
    m_lock = std::make_unique<HeldLockFile>(QDir(folder).filePath(m_name + QStringLiteral(".lock")));
    if (!m_lock->tryLock()) {
        m_lock.reset();
        return Role::Secondary;
    }
    // Without a socket here the application listens in a folder of its data root (listenIn).
    listenAt(QDir(folder).filePath(m_name + QStringLiteral(".socket")));
    return Role::Primary;
}

bool SingleInstance::listenIn(const QString &folder) {
    if (m_server || folder.isEmpty())
        return false;
    if (!QFileInfo::exists(folder))
        ::mkdir(QFile::encodeName(folder).constData(), 0700);
    return isPrivateDirectory(folder) && listenAt(QDir(folder).filePath(m_name + QStringLiteral(".socket")));
}

bool SingleInstance::listenAt(const QString &socketPath) {
    QLocalServer::removeServer(socketPath); // left by a process that died
    m_server = new QLocalServer(this);
    // The socket is made for the owner alone by hand: with an access option the
    // server makes it in a folder of its own, then moves it and removes that
    // folder, three more changes to the disk on every start. The private
    // folder already keeps everyone else out meanwhile.
    if (!m_server->listen(socketPath)) {
        delete m_server;
        m_server = nullptr;
        return false;
    }
    ::chmod(QFile::encodeName(socketPath).constData(), S_IRWXU);
    connect(m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket *socket = m_server->nextPendingConnection()) {
            if (!peerIsSameUser(socket)) {
                socket->abort();
                socket->deleteLater();
                continue;
            }
            connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readClient(socket); });
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            readClient(socket);
        }
    });
    return true;
}

SingleInstance::MessageState SingleInstance::decodeMessage(const QByteArray &received, QStringList *arguments,
                                                           qint64 *length) {
    if (received.size() < HeaderBytes)
        return MessageState::Incomplete;
    QDataStream headerStream(received.first(HeaderBytes));
    quint32 magic = 0, version = 0, size = 0;
    headerStream >> magic >> version >> size;
    if (magic != MessageMagic || version != MessageVersion || size > MaxMessageBytes)
        return MessageState::Invalid;
    if (received.size() < HeaderBytes + qint64(size))
        return MessageState::Incomplete;
    QDataStream in(received.sliced(HeaderBytes, size));
    quint32 count = 0;
    in >> count;
    QStringList decoded;
    for (quint32 i = 0; i < count && i < quint32(MaxArguments) && in.status() == QDataStream::Ok; ++i) {
        QByteArray utf8;
        in >> utf8;
        if (in.status() == QDataStream::Ok)
            decoded << QString::fromUtf8(utf8);
    }
    if (length)
        *length = HeaderBytes + qint64(size);
    if (in.status() != QDataStream::Ok)
        return MessageState::Unreadable;
    if (arguments)
        *arguments = decoded;
    return MessageState::Complete;
}

void SingleInstance::readClient(QLocalSocket *socket) {
    QStringList arguments;
    qint64 length = 0;
    const MessageState state = decodeMessage(
        socket->peek(std::min(socket->bytesAvailable(), HeaderBytes + MaxMessageBytes)), &arguments, &length);
    if (state == MessageState::Incomplete)
        return;
    if (state == MessageState::Invalid) {
        socket->abort();
        return;
    }
    socket->read(length);
    const bool taken = !m_accepts || m_accepts();
    socket->write(taken ? &Acknowledgement : &Refusal, 1);
    socket->flush();
    // A later start that stopped waiting before this process came to read it (busy, or stopped)
    // has said that nothing was handed over: what it sent is not opened behind the user's back.
    if (socket->state() != QLocalSocket::ConnectedState)
        return;
    if (taken && state == MessageState::Complete)
        emit argumentsReceived(arguments);
}

QString SingleInstance::socketPath() const {
    return m_server && m_server->isListening() ? m_server->fullServerName() : QString();
}

bool SingleInstance::sendToPrimary(const QStringList &arguments, int timeoutMs) {
    const QString folder = privateDirectory();
    if (folder.isEmpty())
        return false;
    return sendToSocket(QDir(folder).filePath(m_name + QStringLiteral(".socket")), arguments, timeoutMs);
}

namespace {

// The arguments as messages within the limits the primary reads, in their order: a selection of
// more files than one message holds goes in several.
QList<QByteArray> handOverMessages(const QStringList &arguments) {
    QList<QByteArray> messages;
    qsizetype next = 0;
    do {
        QStringList batch;
        qint64 bytes = sizeof(quint32);
        for (; next < arguments.size() && batch.size() < SingleInstance::MaxArguments; ++next) {
            const qint64 size = sizeof(quint32) + arguments[next].toUtf8().size();
            if (!batch.isEmpty() && bytes + size > SingleInstance::MaxMessageBytes)
                break;
            batch << arguments[next];
            bytes += size;
        }
        QByteArray body;
        {
            QDataStream out(&body, QIODevice::WriteOnly);
            out << quint32(batch.size());
            for (const QString &argument : std::as_const(batch))
                out << argument.toUtf8();
        }
        if (body.size() > SingleInstance::MaxMessageBytes)
            return {}; // one argument longer than any message
        QByteArray message;
        {
            QDataStream out(&message, QIODevice::WriteOnly);
            out << MessageMagic << MessageVersion << quint32(body.size());
        }
        messages << message + body;
    } while (next < arguments.size());
    return messages;
}

// Sends one message and answers whether the primary took it.
bool sendMessage(const QString &socketPath, const QByteArray &message, int timeoutMs) {
    QElapsedTimer clock;
    clock.start();
    // The primary may still be starting: try again until the time is up.
    while (clock.elapsed() < timeoutMs) {
        QLocalSocket socket;
        socket.connectToServer(socketPath);
        if (socket.waitForConnected(500)) {
            socket.write(message);
            if (socket.waitForBytesWritten(2000) &&
                (socket.bytesAvailable() > 0 ||
                 socket.waitForReadyRead(std::max<int>(500, timeoutMs - clock.elapsed()))))
                return socket.read(1) == QByteArray(1, Acknowledgement);
            return false;
        }
        QThread::msleep(100);
    }
    return false;
}

} // namespace

bool SingleInstance::sendToSocket(const QString &socketPath, const QStringList &arguments, int timeoutMs) {
    if (socketPath.isEmpty())
        return false;
    const QList<QByteArray> messages = handOverMessages(arguments);
    if (messages.isEmpty())
        return false;
    for (const QByteArray &message : messages)
        if (!sendMessage(socketPath, message, timeoutMs))
            return false;
    return true;
}

// ---- one application per data root ----

DataRootLock::DataRootLock(const QString &dataRoot) {
    if (!dataRoot.isEmpty())
        m_lockPath = QDir(dataRoot).filePath(QStringLiteral(".quorvix-instance.lock"));
}

DataRootLock::~DataRootLock() {
    if (m_recorded)
        QFile::remove(m_lockPath + QStringLiteral(".socket"));
    if (m_lock)
        m_lock->unlock();
}

bool DataRootLock::tryLock() {
    if (m_lockPath.isEmpty() || m_lock)
        return true;
    QDir().mkpath(QFileInfo(m_lockPath).absolutePath());
    // Held for the whole run: only a dead holder makes it stale, never its age.
    auto lock = std::make_unique<HeldLockFile>(m_lockPath);
    if (!lock->tryLock())
        return false;
    m_lock = std::move(lock);
    return true;
}

QString DataRootLock::holderDescription() const {
    qint64 pid = 0;
    QString host, application;
    QLockFile probe(m_lockPath);
    if (!probe.getLockInfo(&pid, &host, &application))
        return QStringLiteral("an unknown process");
    return QStringLiteral("process %1 on %2")
        .arg(pid)
        .arg(host.isEmpty() ? QStringLiteral("this computer") : host);
}

QString DataRootLock::holderSocket() const {
    qint64 pid = 0;
    QString host, application;
    QLockFile probe(m_lockPath);
    if (m_lockPath.isEmpty() || !probe.getLockInfo(&pid, &host, &application) ||
        (!host.isEmpty() && host != QSysInfo::machineHostName()))
        return QString();
    QFile record(m_lockPath + QStringLiteral(".socket"));
    if (!record.open(QIODevice::ReadOnly) || record.size() > 4096)
        return QString();
    const QString path = QString::fromUtf8(record.readAll()).trimmed();
    // Only a socket in a private folder of this user is spoken to.
    if (!QDir::isAbsolutePath(path) || !SingleInstance::isPrivateDirectory(QFileInfo(path).absolutePath()))
        return QString();
    return path;
}

void DataRootLock::recordHandOver(const QString &socketPath) {
    if (!m_lock || socketPath.isEmpty())
        return;
    // Only running processes read the record, and a crash of the system ends
    // its holder: it is replaced in one step but not flushed to the disk.
    AtomicFile record(m_lockPath + QStringLiteral(".socket"));
    record.setFlushedToDisk(false);
    const QByteArray path = socketPath.toUtf8();
    if (record.open(QIODevice::WriteOnly) && record.write(path) == path.size() && record.commit())
        m_recorded = true;
}

} // namespace quorvix
