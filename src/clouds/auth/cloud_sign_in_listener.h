#pragma once

#include <QByteArray>
#include <QHash>
#include <QOAuthOobReplyHandler>
#include <QString>
#include <QVariantMap>

class QTcpServer;
class QTcpSocket;

namespace quorvix {

// What the sign-in listener makes of the bytes one connection sent so far.
struct CloudSignInRequest {
    enum class Verdict {
        NeedMore,   // the request's head has not ended yet
        TooLarge,   // more than MaxRequestBytes without the end of the head: 431
        Malformed,  // not a GET request line with an origin-form target: 400
        OtherPath,  // not the redirect address: 404
        Refused,    // no state, another state, or neither a code nor an error: 400
        Completes,  // the redirect of this flow with its code: the success page
        Declined,   // the redirect of this flow with the service's error
    };
    static constexpr qsizetype MaxRequestBytes = 8 * 1024;

    Verdict verdict = Verdict::NeedMore;
    // The parameters of the redirect's query, decoded ("code", "state",
    // "error", "error_description" …); only for Completes and Declined.
    QVariantMap parameters;

    // Reads what a local program sent to the listener: a request line and
    // headers of at most MaxRequestBytes (a body is never read). Only a GET
    // of `redirectPath` whose query carries `expectedState` once, and a code
    // or an error, is the browser coming back from this flow's authorisation.
    static CloudSignInRequest read(const QByteArray &received, const QString &expectedState,
                                   const QByteArray &redirectPath = QByteArrayLiteral("/"));
};

// The loopback listener of one desktop sign-in, bound to 127.0.0.1 only on a
// free port. Each connection is read up to CloudSignInRequest::MaxRequestBytes
// and answered once, then closed: the redirect of the running flow (its state,
// then a code or an error) is handed to the flow (callbackReceived) and gets
// the success page, or for an error a page that says the sign-in did not
// happen; every other request is refused with its status and changes nothing.
// After the first redirect of the flow, every request is refused. The token
// answers of the flow are read by the out-of-band handler this derives from.
class CloudSignInListener : public QOAuthOobReplyHandler {
public:
    // `redirectHost` empty: the callback is "http://127.0.0.1:PORT/"; else
    // "http://HOST:PORT" (the listener itself is bound to 127.0.0.1 only).
    explicit CloudSignInListener(const QString &redirectHost, QObject *parent = nullptr);
    ~CloudSignInListener() override;

    bool isListening() const;
    quint16 port() const;
    QString callback() const override;
    void close();

    // The state of the authorisation request; until it is known every request is refused.
    void setExpectedState(const QString &state) { m_expectedState = state; }
    // The texts of the pages of a completed and of a declined sign-in.
    void setPages(const QString &signedIn, const QString &notSignedIn);
    // Whether the flow's redirect came: its code is being exchanged or it was declined.
    bool redirectTaken() const { return m_redirectTaken; }

private:
    void connectionArrived();
    void readFrom(QTcpSocket *socket);
    void answer(QTcpSocket *socket, int status, const QByteArray &reason, const QString &page);

    QTcpServer *m_server;
    QString m_redirectHost;
    QString m_expectedState;
    QString m_signedInPage;
    QString m_notSignedInPage;
    bool m_redirectTaken = false;
    QHash<QTcpSocket *, QByteArray> m_received;
};

} // namespace quorvix
