/*
 * Keeps one OneDrive sign-in: the session and the keychain store hold the tokens, while m_account
 * decides whether the manager counts as signed in. A browser sign-in, a restore and a sign-out all
 * end in setAccount, which announces a change from the event loop, so observers read the state as
 * it is by then. The provider hands out tokens through acquireTokenSilently, which refreshes the
 * session when the kept token is near its expiry. m_restoreGeneration lets a sign-in or sign-out
 * overrule a restore still waiting for its answer.
 */
#include "clouds/onedrive/onedrive_auth_manager.h"

#include <QPointer>
#include <QTimer>

#include "clouds/auth/cloud_oauth_session.h"
#include "clouds/http/cloud_http_client.h"
#include "clouds/onedrive/onedrive_graph_client.h"
#include "model/feedback_center.h"
#include "platform/notification_center.h"
#include "platform/string_table.h"
#include "store/cloud/cloud_clock.h"
#include "store/cloud/cloud_network_status.h"

namespace quorvix {

const QString OneDriveAuthManager::KeychainService = QStringLiteral("Quorvix OneDrive");
const QString OneDriveAuthManager::KeychainAccount = QStringLiteral("oauth2");

// ---- OneDriveAuthenticationProvider ----

void OneDriveAuthenticationProvider::getAccessTokenForProviderOptions(const QStringList &scopes,
                                                                      Completion done) {
    (void)scopes; // the session's tokens were granted for the manager's scopes
    if (!m_manager->isAuthorized()) {
        // Neither a token nor a failure.
        QTimer::singleShot(0, m_manager, [done] { done(QString(), CloudHttpResponse()); });
        return;
    }
    m_manager->acquireTokenSilently(std::move(done));
}

// ---- OneDriveAuthManager ----

OneDriveAuthManager::OneDriveAuthManager(CloudHttpClient *http, const OneDriveSettings &settings,
                                         CloudNetworkStatus *network,
                                         CloudDesktopSignIn::OpenBrowser openBrowser, QObject *parent)
    : QObject(parent),
      CloudOAuthAccount(this, http, settings.oauthSettings(),
                        CloudTokenStore(KeychainService, KeychainAccount), "OneDrive"),
      m_settings(settings), m_network(network), m_openBrowser(std::move(openBrowser)),
      m_scopes(OneDriveSettings::Scopes.split(QLatin1Char(' '))) {
    session()->setExpiredTokenCheck(&OneDriveGraphClient::isExpiredTokenResponse);
    // The identity platform hands out a new refresh token with every refresh.
    session()->setTokensChangedHandler([this](const CloudOAuthTokens &tokens) {
        tokenStore().saveLogged(tokens, "OneDrive");
    });
    m_authenticationProvider = std::make_unique<OneDriveAuthenticationProvider>(this, m_scopes);
    // Made once and kept across sign-outs; httpClient() merely hides it while there is no account,
    // so a later sign-in gets the same client on the same session.
    m_httpClient = std::make_unique<OneDriveGraphClient>(session(), m_settings.driveUrl);
}

// Defined here because the header only forward-declares OneDriveGraphClient, and unique_ptr needs
// the complete type to delete it.
OneDriveAuthManager::~OneDriveAuthManager() = default;

OneDriveGraphClient *OneDriveAuthManager::httpClient() const {
    return m_account ? m_httpClient.get() : nullptr;
}

void OneDriveAuthManager::setAccount(const OneDriveAccountPtr &account) {
    // Pointers are compared, not user names: a new object for the same user is announced, while
    // null over null is not.
    if (account == m_account)
        return;
    m_account = account;
    QTimer::singleShot(0, this, [this] { delayedPostAccountChangedNotification(); });
}

void OneDriveAuthManager::delayedPostAccountChangedNotification() {
    NotificationCenter::defaultCenter().postNotification(OneDriveAuthManagerAccountChangedNotification, this);
}

void OneDriveAuthManager::acquireTokenSilently(OneDriveAuthenticationProvider::Completion done) {
    const CloudOAuthTokens &tokens = session()->tokens();
    // A token that is still valid but runs out within the margin counts as stale, so that it does
    // not expire on the way to the drive.
    const bool fresh = tokens.isValid() && !tokens.expiresWithin(session()->http()->clock()->now(),
                                                                 CloudOAuthSession::RefreshMarginSeconds);
    if (fresh) {
        // The token is read when the timer fires, not captured now, so one replaced in between is
        // handed out in its newer form.
        QTimer::singleShot(0, this,
                           [this, done] { done(session()->tokens().accessToken, CloudHttpResponse()); });
        return;
    }
    // The answer may arrive after the manager is gone; then `done` is not called at all.
    QPointer<OneDriveAuthManager> self(this);
    session()->refresh([self, done](const CloudHttpResponse &result) {
        if (!self)
            return;
        if (result.ok())
            done(self->session()->tokens().accessToken, CloudHttpResponse());
        else
            done(QString(), result);
    });
}

// Each call takes a new generation and each asynchronous step compares it before acting. If a
// restore starts as generation 1 and a browser sign-in ends meanwhile, the counter is 2 and the
// late answer is dropped instead of replacing the new account.
void OneDriveAuthManager::restoreAuthorization(std::function<void()> signInRefused) {
    const int generation = ++m_restoreGeneration;
    QPointer<OneDriveAuthManager> self(this);
    loadTokens([self, generation, signInRefused](const CloudOAuthTokens &tokens) {
        if (!self || generation != self->m_restoreGeneration || self->isAuthorized())
            return;
        if (!tokens.isValid()) {
            self->setAccount(nullptr);
            return;
        }
        self->session()->setTokens(tokens);
        const auto account = std::make_shared<OneDriveAccount>(OneDriveAccount{tokens.accountId});
        // Offline the sign-in is taken as it is; the first request online checks it.
        if (!self->m_network->networkAvailable()) {
            self->setAccount(account);
            return;
        }
        // Asked directly, not through the provider: m_account is still null here, and the provider
        // would answer with neither token nor failure, which would pass for success below.
        self->acquireTokenSilently(
            [self, generation, account, signInRefused](const QString &, const CloudHttpResponse &failure) {
                if (!self || generation != self->m_restoreGeneration || self->isAuthorized())
                    return;
                // No account was set yet, so deauthorize() announces no change here; the callback
                // is what tells the caller. It runs after the tokens are forgotten.
                if (failure.signInRefused) {
                    // The sign-in needs the user again, and the user is told.
                    self->deauthorize(nullptr);
                    if (signInRefused)
                        signInRefused();
                    return;
                }
                // Any other failure keeps the account: the next request tries again.
                self->setAccount(account);
            });
    });
}

void OneDriveAuthManager::authorizeInteractive(QObject *presenter) {
    (void)presenter;
    signIn()->startFor(this, &OneDriveAuthManager::signInFinished, m_settings.oauthSettings(), m_openBrowser);
}

void OneDriveAuthManager::signInFinished(const CloudSignInResult &result) {
    if (!signInEnded(result, localizedString(QStringLiteral("authentication_error"))))
        return;
    // A restore still on its way is out of date now.
    ++m_restoreGeneration;
    setAccount(std::make_shared<OneDriveAccount>(OneDriveAccount{result.tokens.accountId}));
}

void OneDriveAuthManager::deauthorize(QObject *presenter) {
    (void)presenter; // the browser's own session is left as it is
    // Raised first, so that a restore under way cannot sign the account in again after the tokens
    // are gone.
    ++m_restoreGeneration;
    forgetTokens();
    setAccount(nullptr);
}

} // namespace quorvix
