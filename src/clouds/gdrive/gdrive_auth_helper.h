#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

#include "clouds/auth/cloud_desktop_sign_in.h"
#include "clouds/auth/cloud_oauth_account.h"
#include "clouds/gdrive/gdrive_settings.h"

namespace quorvix {

class CloudHttpClient;
class GDriveClient;

// The one Drive client of the service and its authorisation: signs the user
// in with the authorisation-code flow in the system browser (loopback
// redirect on 127.0.0.1, PKCE), keeps the account's tokens in one keychain
// item between runs and refreshes them as requests need. One sign-in runs at
// a time. A failed or cancelled sign-in is shown through the alert handler
// (the shell's modal alert; an editor notification without one).
class GDriveAuthHelper : public QObject, public CloudOAuthAccount {
public:
    // The keychain item of the account's tokens.
    static const QString KeychainService; // "Quorvix Google Drive"
    static const QString KeychainAccount; // "oauth2"
    // Where a client secret may have been kept before it became the setting
    // "GoogleDrive.ClientSecret"; read only when that setting is empty.
    static const QString ClientSecretAccount; // "client-secret"

    using Completion = std::function<void()>;
    // message, informative text, button title.
    using AlertHandler = std::function<void(const QString &, const QString &, const QString &)>;

    GDriveAuthHelper(CloudHttpClient *http, const GDriveSettings &settings,
                     CloudDesktopSignIn::OpenBrowser openBrowser, QObject *parent = nullptr);
    ~GDriveAuthHelper() override;

    // The helper of the shared Google Drive service; null without one.
    static GDriveAuthHelper *sharedHelper();

    // The Drive client; it authorises requests while isAuthenticated().
    GDriveClient *driveService() const { return m_client.get(); }
    bool isAuthenticated() const;
    bool isSignInInProgress() const { return m_inProgress; }
    // Whether reauthenticate() would open the browser now: no sign-in runs,
    // or the one that runs waits for the browser and gives way.
    bool acceptsSignIn() const;

    // Reads the keychain item into the client; `done` once the keychain answered.
    void restoreAuthorization(Completion done);
    // reauthenticate() unless signed in already (then nothing, no completion).
    void authenticate(Completion completion);
    // The browser sign-in: one still waiting for the browser is replaced (its
    // completion never comes), else while one runs nothing happens; the
    // completion comes only when it succeeded, with the tokens kept in the keychain.
    void reauthenticate(Completion completion);
    // Removes the keychain item and forgets the tokens.
    void deauthenticate();

    void setAlertHandler(AlertHandler handler) { m_alertHandler = std::move(handler); }

private:
    // The settings' sign-in values, with the keychain's secret when the settings have none.
    CloudOAuthSettings oauthSettingsWith(const QString &keychainSecret) const;
    void startFlow(const QString &clientSecret, Completion completion);
    void flowFinished(const CloudSignInResult &result, const Completion &completion);

    GDriveSettings m_settings;
    CloudDesktopSignIn::OpenBrowser m_openBrowser;
    std::unique_ptr<GDriveClient> m_client;
    bool m_inProgress = false;
    bool m_listenerFailed = false;
    AlertHandler m_alertHandler;
};

} // namespace quorvix
