#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

#include "clouds/auth/cloud_desktop_sign_in.h"
#include "clouds/auth/cloud_oauth_account.h"
#include "clouds/http/cloud_http_request.h"
#include "clouds/onedrive/onedrive_settings.h"

namespace quorvix {

class CloudHttpClient;
class CloudNetworkStatus;
class OneDriveAuthManager;
class OneDriveGraphClient;

// Posted (object: the manager) once the event that changed the signed-in account has been handled.
inline const QString OneDriveAuthManagerAccountChangedNotification =
    QStringLiteral("OneDriveAuthManagerAccountChanged");

// The signed-in account. Accounts compare by identity: one handed out anew
// (a restore, a new sign-in) counts as a change.
struct OneDriveAccount {
    QString username; // as the sign-in named it, when it did
};

using OneDriveAccountPtr = std::shared_ptr<OneDriveAccount>;

// Gives the Graph client an access token before each request, silently: the
// kept one while it is valid, else a refreshed one. Without an account the
// answer carries neither token nor failure; a refused refresh answers a
// failure whose signInRefused is set ("interaction required").
class OneDriveAuthenticationProvider {
public:
    using Completion = std::function<void(const QString &accessToken, const CloudHttpResponse &failure)>;

    OneDriveAuthenticationProvider(OneDriveAuthManager *manager, const QStringList &scopes)
        : m_manager(manager), m_scopes(scopes) {}

    // The completion comes from the event loop.
    void getAccessTokenForProviderOptions(const QStringList &scopes, Completion done);
    QStringList providerOptions() const { return m_scopes; }
    void setProviderOptions(const QStringList &scopes) { m_scopes = scopes; }

private:
    OneDriveAuthManager *m_manager;
    QStringList m_scopes;
};

// Signs the user in to the Microsoft identity platform in the system browser
// (authorisation code with PKCE, loopback redirect "http://localhost:PORT"),
// keeps the account's tokens in the keychain only, and owns the Graph client
// every OneDrive request goes through. The OneDrive service follows the
// account through OneDriveAuthManagerAccountChangedNotification.
class OneDriveAuthManager : public QObject, public CloudOAuthAccount {
public:
    static const QString KeychainService; // "Quorvix OneDrive"
    static const QString KeychainAccount; // "oauth2"

    OneDriveAuthManager(CloudHttpClient *http, const OneDriveSettings &settings, CloudNetworkStatus *network,
                        CloudDesktopSignIn::OpenBrowser openBrowser, QObject *parent = nullptr);
    ~OneDriveAuthManager() override;

    // The Graph client while an account is signed in, else null: no request
    // can start while signed out.
    OneDriveGraphClient *httpClient() const;
    bool isAuthorized() const { return m_account != nullptr; }
    OneDriveAccountPtr account() const { return m_account; }
    // Keeps another account object (or none instead of one) and posts the
    // change after the current event; the kept object again posts nothing.
    void setAccount(const OneDriveAccountPtr &account);

    // Looks for the kept sign-in: none leaves the manager signed out; offline
    // it is taken as it is; online its token is checked silently, and a
    // refused refresh signs out and is told to `signInRefused`. Asynchronous.
    void restoreAuthorization(std::function<void()> signInRefused = {});
    // Signs in through the browser; a failure is shown ("authentication_error").
    void authorizeInteractive(QObject *presenter);
    // Signs the account out here: the tokens leave memory and the keychain.
    void deauthorize(QObject *presenter);
    // An access token for the tokens the session holds, without the browser:
    // the kept one while valid, else a refreshed one (the failure of a refused
    // refresh has signInRefused set). From the event loop.
    void acquireTokenSilently(OneDriveAuthenticationProvider::Completion done);

    OneDriveAuthenticationProvider *authenticationProvider() const { return m_authenticationProvider.get(); }
    QStringList scopes() const { return m_scopes; }
    void setScopes(const QStringList &scopes) { m_scopes = scopes; }
    const OneDriveSettings &settings() const { return m_settings; }

private:
    void delayedPostAccountChangedNotification();
    void signInFinished(const CloudSignInResult &result);

    OneDriveSettings m_settings;
    CloudNetworkStatus *m_network;
    CloudDesktopSignIn::OpenBrowser m_openBrowser;
    QStringList m_scopes;
    std::unique_ptr<OneDriveGraphClient> m_httpClient;
    std::unique_ptr<OneDriveAuthenticationProvider> m_authenticationProvider;
    OneDriveAccountPtr m_account;
    int m_restoreGeneration = 0;
};

} // namespace quorvix
