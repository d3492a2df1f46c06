#pragma once

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QUrl>

#include <functional>

#include "clouds/auth/cloud_oauth_types.h"

class QOAuth2AuthorizationCodeFlow;
class QNetworkReply;

namespace quorvix {

class CloudHttpClient;
class CloudSignInListener;

struct CloudSignInResult {
    bool success = false;
    CloudOAuthTokens tokens;
    QString error; // why it failed, for the user
};

// The desktop sign-in of every cloud: the OAuth 2 authorisation-code flow in
// the system browser with PKCE (S256) and a loopback redirect, on QtNetworkAuth
// (QOAuth2AuthorizationCodeFlow with a QOAuthHttpServerReplyHandler).
//
// The redirect listener (CloudSignInListener) is bound to 127.0.0.1 only, on
// a free port, for the time of one flow. Only the browser coming back with the
// flow's `state` is heard: any other request a local program sends (another
// state, none, an "error" without the state, a head beyond 8 KB) is refused
// with its HTTP status and changes nothing, the flow keeps waiting; the tab of
// the redirect that completes the sign-in says it may be closed. The token
// request carries the PKCE verifier whose S256 challenge went with the
// authorisation request. A flow
// that has not finished after MaximumFlowSeconds ends with an error; the user
// need not wait for it, a new start replaces a flow the browser never answered.
//
// Nothing of the flow is logged: the library's own logging categories
// ("qt.networkauth*") are switched off, because they may print the addresses
// that carry the code.
class CloudDesktopSignIn : public QObject {
public:
    static constexpr int MaximumFlowSeconds = 900;

    using OpenBrowser = std::function<bool(const QUrl &url)>;
    using Completion = std::function<void(const CloudSignInResult &result)>;

    explicit CloudDesktopSignIn(CloudHttpClient *http, QObject *parent = nullptr);
    ~CloudDesktopSignIn() override;

    // Starts a flow and answers true. A flow still waiting for the browser
    // (a closed tab, a browser that never opened) ends without a report: its
    // listener closes, its state and verifier are forgotten and its
    // completion never comes, and the new flow opens the browser again. While
    // the browser is being opened, or once the redirect came (the code being
    // exchanged), a second start is ignored and answers false. The completion
    // comes once, from the event loop.
    bool start(const CloudOAuthSettings &settings, OpenBrowser openBrowser, Completion done);
    // start() with the owner's `finished` hearing how it ended, while the owner lives.
    template <class Owner>
    bool startFor(Owner *owner, void (Owner::*finished)(const CloudSignInResult &),
                  const CloudOAuthSettings &settings, OpenBrowser openBrowser) {
        QPointer<Owner> self(owner);
        return start(settings, std::move(openBrowser), [self, finished](const CloudSignInResult &result) {
            if (self)
                (self.data()->*finished)(result);
        });
    }
    bool isRunning() const { return m_running; }
    // Whether start() would begin a flow now: none runs, or the one that runs waits for the browser.
    bool acceptsStart() const;
    // Ends the running flow without a report.
    void cancel();

    // The redirect address of the running flow ("http://127.0.0.1:PORT/", or with the
    // settings' redirect host "http://localhost:PORT"); empty without one.
    QUrl redirectUrl() const;

    // Opens the address in the user's default browser.
    static bool openInSystemBrowser(const QUrl &url);
    // A new PKCE verifier: 64 characters of the unreserved alphabet.
    static QByteArray makeCodeVerifier();
    // BASE64URL(SHA-256(verifier)) without padding.
    static QByteArray codeChallengeS256(const QByteArray &verifier);

private:
    void finish(const CloudSignInResult &result);
    void tokenReplyFinished(QNetworkReply *reply);

    CloudHttpClient *m_http;
    CloudOAuthSettings m_settings;
    Completion m_done;
    bool m_running = false;
    bool m_starting = false;  // the browser is being opened
    quint64 m_generation = 0; // of the running flow, so a deferred end reaches only its own
    QPointer<QOAuth2AuthorizationCodeFlow> m_flow;
    QPointer<CloudSignInListener> m_handler;
    QByteArray m_verifier;
    QTimer m_expiry;
};

} // namespace quorvix
