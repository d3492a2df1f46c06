#pragma once

#include <QString>

#include <functional>

#include "clouds/auth/cloud_desktop_sign_in.h"
#include "clouds/auth/cloud_token_store.h"

class QObject;

namespace quorvix {

class CloudHttpClient;
class CloudOAuthSession;

// The account of a service that signs in through the desktop sign-in: the
// OAuth session its requests go through, the sign-in flow, the tokens in the
// keychain (a refresh's new tokens saved there as well; log lines name the
// service as `who`) and the handler that brings the application to the front
// when a sign-in ends. The class that signs in derives from it beside its
// QObject base, which owns the session and the flow.
class CloudOAuthAccount {
public:
    CloudOAuthSession *session() const { return m_session; }
    CloudDesktopSignIn *signIn() const { return m_signIn; }
    CloudTokenStore tokenStore() const { return m_tokenStore; }

    // Brings the application to the front when a sign-in ends (the shell sets it).
    void setActivationHandler(std::function<void()> handler) { m_activationHandler = std::move(handler); }

protected:
    CloudOAuthAccount(QObject *owner, CloudHttpClient *http, const CloudOAuthSettings &settings,
                      CloudTokenStore tokenStore, const char *who);

    // The kept tokens (empty ones when none are kept), told while the owner lives.
    void loadTokens(std::function<void(const CloudOAuthTokens &tokens)> done) const;
    // Tokens of a sign-in: the session signs requests with them and the keychain keeps them.
    void keepTokens(const CloudOAuthTokens &tokens);
    // Signed out here: the session and the keychain forget the tokens.
    void forgetTokens();
    // A sign-in ended: the application comes to the front, a failure that
    // says why is shown under `failureTitle`, the tokens of a success are
    // kept. Answers whether it succeeded.
    bool signInEnded(const CloudSignInResult &result, const QString &failureTitle);
    // The application to the front.
    void activate() const;

private:
    QObject *m_owner;
    const char *m_who;
    CloudTokenStore m_tokenStore;
    CloudOAuthSession *m_session;
    CloudDesktopSignIn *m_signIn;
    std::function<void()> m_activationHandler;
};

} // namespace quorvix
