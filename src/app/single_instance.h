#pragma once

#include <QLockFile>

#include "platform/held_lock_file.h"
#include <QObject>
#include <QStringList>

#include <functional>
#include <memory>

class QLocalServer;
class QLocalSocket;

namespace quorvix {

// One running application per user. The first process holds a lock file in
// a private folder of the user's runtime folder (made 0700, refused when it
// is not the user's own) and listens on a local socket beside it; a later
// process hands its arguments over that socket and exits, so two processes
// never share (and empty) the working folders. Only processes of the same
// user are heard.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    enum class Role {
        Primary,     // this process runs the application
        Secondary,   // another process does: hand the arguments over
        Unavailable, // no private runtime folder: nothing can be guaranteed
    };

    // `name` names the lock and the socket ("quorvix").
    explicit SingleInstance(const QString &name = QStringLiteral("quorvix"), QObject *parent = nullptr);
    ~SingleInstance() override;

    // "<runtime folder>/<name>", made with mode 0700 when missing; null when
    // there is no runtime folder or the folder is not a directory of this
    // user's with no access for others.
    QString privateDirectory() const;
    Role claim();
    // Listens in `folder` (made 0700 when missing, refused when it is not a private folder of this
    // user's) where claim() could not listen: the process that holds the data root does so in a
    // folder of the root, so that a later start on that root still hands its files over. False
    // when it does not listen there.
    bool listenIn(const QString &folder);
    // Lets go of the claim (the lock and the socket): a later start claims for
    // itself instead of handing its arguments to this process.
    void release();
    // Sends the arguments to the primary process and waits for its answer
    // (the primary may still be starting); false when none answered. More than
    // one message holds go in several, in their order.
    bool sendToPrimary(const QStringList &arguments, int timeoutMs = 10000);
    // The same over a socket named by its path.
    static bool sendToSocket(const QString &socketPath, const QStringList &arguments, int timeoutMs = 10000);
    // Whether a hand-over is taken now (while the application quits it is not): a
    // refused one is answered so and delivers nothing, and the later start says so.
    void setAcceptance(std::function<bool()> accepts) { m_accepts = std::move(accepts); }
    // Where the primary listens; null before claim() or when it does not.
    QString socketPath() const;
    // Whether the folder is a real directory (not a link) of this user with no access for others.
    static bool isPrivateDirectory(const QString &path);

    // The limits of one message: the arguments of one invocation.
    static constexpr qint64 MaxMessageBytes = 256 * 1024;
    static constexpr int MaxArguments = 256;

    // One message as the primary reads it from the bytes that have come so far: magic,
    // version, byte count, then the arguments. Complete fills the arguments and the length of
    // the message; Unreadable is a whole message whose arguments do not decode (its length is
    // filled; it is answered but delivers nothing); Invalid ends the connection.
    enum class MessageState { Incomplete, Invalid, Unreadable, Complete };
    static MessageState decodeMessage(const QByteArray &received, QStringList *arguments, qint64 *length);
    static constexpr qint64 HeaderBytes = 3 * sizeof(quint32);

signals:
    // Arguments of a later invocation, as it sent them.
    void argumentsReceived(const QStringList &arguments);

private:
    void readClient(QLocalSocket *socket);
    bool listenAt(const QString &socketPath);

    QString m_name;
    std::unique_ptr<HeldLockFile> m_lock;
    QLocalServer *m_server = nullptr;
    std::function<bool()> m_accepts;
};

// One application per data root as well, whatever runtime folder each
// process has: the first process holds "<data root>/.quorvix-instance.lock"
// (a lock file in QLockFile's format held for the whole run; stale once its process is gone, so a
// crash never blocks the next start) and records beside it the socket it
// listens on. A later process that finds the root locked hands its files over
// that socket, or says which process holds the root.
class DataRootLock {
public:
    // An empty root locks nothing (nothing is kept between runs).
    explicit DataRootLock(const QString &dataRoot);
    ~DataRootLock();

    // False when another live process holds the root (or it cannot be locked).
    bool tryLock();
    QString lockFilePath() const { return m_lockPath; }
    // The holder, as "process <pid> on <host>".
    QString holderDescription() const;
    // The socket the holder recorded, when it lies in a private folder of this
    // user on this machine; null otherwise.
    QString holderSocket() const;
    // The holder records where it listens (removed again when it lets go).
    void recordHandOver(const QString &socketPath);

private:
    QString m_lockPath;
    std::unique_ptr<HeldLockFile> m_lock;
    bool m_recorded = false;
};

} // namespace quorvix
