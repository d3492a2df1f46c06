/*
 * Joins one account's session, sign-in flow and token store, so that new tokens reach both memory
 * and the keychain. A sign-in's tokens come through signInEnded and keepTokens, which write to
 * both. A refresh's tokens are already in the session when its handler, set in the constructor,
 * runs, so that handler only saves them.
 */
#include "clouds/auth/cloud_oauth_account.h"

#include "clouds/auth/cloud_oauth_session.h"
#include "model/feedback_center.h"

namespace quorvix {

// `who` is kept as a bare pointer and captured by the refresh handler, so its text must outlive
// the account and the session; a string literal does.
CloudOAuthAccount::CloudOAuthAccount(QObject *owner, CloudHttpClient *http,
                                     const CloudOAuthSettings &settings, CloudTokenStore tokenStore,
                                     const char *who)
    : m_owner(owner), m_who(who), m_tokenStore(std::move(tokenStore)),
      m_session(new CloudOAuthSession(http, owner)), m_signIn(new CloudDesktopSignIn(http, owner)) {
    m_session->setSettings(settings);
    // A refresh's new tokens: a keychain that refuses them is shown, since a
    // refresh token that is handed out anew replaces the one kept.
    m_session->setTokensChangedHandler(
        [store = m_tokenStore, who](const CloudOAuthTokens &tokens) { store.saveLogged(tokens, who); });
}

void CloudOAuthAccount::loadTokens(std::function<void(const CloudOAuthTokens &tokens)> done) const {
    m_tokenStore.loadLogged(m_owner, m_who, std::move(done));
}

void CloudOAuthAccount::keepTokens(const CloudOAuthTokens &tokens) {
    m_tokenStore.saveLogged(tokens, m_who);
    m_session->setTokens(tokens);
}

void CloudOAuthAccount::forgetTokens() {
    m_session->clear();
    m_tokenStore.removeLogged(m_who);
}

bool CloudOAuthAccount::signInEnded(const CloudSignInResult &result, const QString &failureTitle) {
    activate();
    if (result.success) {
        keepTokens(result.tokens);
        return true;
    }
    // A failure without a text is not shown; the caller still gets false.
    if (!result.error.isEmpty())
        FeedbackCenter::feedbackCenter().showEditorNotification(failureTitle, result.error,
                                                                FeedbackStateError);
    return false;
}

void CloudOAuthAccount::activate() const {
    if (m_activationHandler)
        m_activationHandler();
}

} // namespace quorvix
