#pragma once

#include <QLockFile>
#include <QObject>
#include <QStringList>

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
    // Sends the arguments to the primary process and waits for its answer
    // (the primary may still be starting); false when none answered.
    bool sendToPrimary(const QStringList &arguments, int timeoutMs = 10000);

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

    QString m_name;
    std::unique_ptr<QLockFile> m_lock;
    QLocalServer *m_server = nullptr;
};

} // namespace quorvix
