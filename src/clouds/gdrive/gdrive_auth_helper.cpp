/*
 * Runs the Google Drive sign-in and brings stored tokens back into the session that the Drive
 * client works on. Restoring and signing in both begin with a keychain read of the client secret,
 * because the session needs its settings before it can use tokens. A sign-in then passes from
 * reauthenticate() through startFlow() to flowFinished(), and m_inProgress covers that whole
 * stretch. The steps are asynchronous, so their callbacks hold the helper through a QPointer.
 */
#include "clouds/gdrive/gdrive_auth_helper.h"

#include <QPointer>

#include "clouds/auth/cloud_oauth_session.h"
#include "clouds/gdrive/gdrive.h"
#include "clouds/gdrive/gdrive_client.h"
#include "model/feedback_center.h"
#include "platform/keychain.h"
#include "platform/string_table.h"

namespace quorvix {

const QString GDriveAuthHelper::KeychainService = QStringLiteral("Quorvix Google Drive");
const QString GDriveAuthHelper::KeychainAccount = QStringLiteral("oauth2");
const QString GDriveAuthHelper::ClientSecretAccount = QStringLiteral("client-secret");

// The client works on the session of the CloudOAuthAccount base, so it is made in the body, once
// the base and m_settings exist.
GDriveAuthHelper::GDriveAuthHelper(CloudHttpClient *http, const GDriveSettings &settings,
                                   CloudDesktopSignIn::OpenBrowser openBrowser, QObject *parent)
    : QObject(parent),
      CloudOAuthAccount(this, http, settings.oauthSettings(),
                        CloudTokenStore(KeychainService, KeychainAccount), "Google Drive"),
      m_settings(settings), m_openBrowser(std::move(openBrowser)) {
    // No expired-token check: every 401 of Drive means an access token that must be refreshed.
    m_client = std::make_unique<GDriveClient>(session(), m_settings);
}

// Defined here because deleting m_client needs the complete GDriveClient, which the header only
// declares.
GDriveAuthHelper::~GDriveAuthHelper() = default;

GDriveAuthHelper *GDriveAuthHelper::sharedHelper() {
    GDrive *service = GDrive::existingInstance();
    return service ? service->authHelper() : nullptr;
}

bool GDriveAuthHelper::isAuthenticated() const {
    return session()->isSignedIn();
}

void GDriveAuthHelper::restoreAuthorization(Completion done) {
    QPointer<GDriveAuthHelper> self(this);
    Keychain::shared().readSecret(
        KeychainService, ClientSecretAccount, [self, done](const QString &secret, const QString &) {
            // With the helper gone by the time the keychain answers, `done` is dropped too.
            if (!self)
                return;
            self->session()->setSettings(self->oauthSettingsWith(secret));
            self->loadTokens([self, done](const CloudOAuthTokens &tokens) {
                // A sign-in may have finished while the keychain was read; its newer tokens must
                // not be replaced by the stored ones.
                if (tokens.isValid() && !self->isAuthenticated())
                    self->session()->setTokens(tokens);
                // Called with or without usable tokens; the caller learns which from
                // isAuthenticated().
                if (done)
                    done();
            });
        });
}

CloudOAuthSettings GDriveAuthHelper::oauthSettingsWith(const QString &keychainSecret) const {
    CloudOAuthSettings oauth = m_settings.oauthSettings();
    // The secret of the settings; one kept in the keychain before serves when none is set there.
    if (oauth.clientSecret.isEmpty())
        oauth.clientSecret = keychainSecret;
    return oauth;
}

void GDriveAuthHelper::authenticate(Completion completion) {
    if (isAuthenticated())
        return;
    reauthenticate(std::move(completion));
}

void GDriveAuthHelper::reauthenticate(Completion completion) {
    if (!acceptsSignIn())
        return;
    // The old tokens go before the new sign-in starts, so a cancelled or failed one leaves the
    // account signed out.
    if (isAuthenticated())
        deauthenticate();
    // Set before the keychain read, so that a second call made during the read is refused by
    // acceptsSignIn().
    m_inProgress = true;
    QPointer<GDriveAuthHelper> self(this);
    Keychain::shared().readSecret(KeychainService, ClientSecretAccount,
                                  [self, completion](const QString &secret, const QString &) {
                                      if (self)
                                          self->startFlow(secret, completion);
                                  });
}

bool GDriveAuthHelper::acceptsSignIn() const {
    // The keychain is read before the flow starts: a sign-in then is in progress.
    return signIn()->isRunning() ? signIn()->acceptsStart() : !m_inProgress;
}

void GDriveAuthHelper::startFlow(const QString &clientSecret, Completion completion) {
    const CloudOAuthSettings oauth = oauthSettingsWith(clientSecret);
    session()->setSettings(oauth);
    // Cleared for each flow, or an earlier listener failure would silence the alert of this one.
    m_listenerFailed = false;
    QPointer<GDriveAuthHelper> self(this);
    signIn()->start(oauth, m_openBrowser, [self, completion](const CloudSignInResult &result) {
        if (self)
            self->flowFinished(result, completion);
    });
    // The flag is set only after start() has returned, so it silences a result that arrives later,
    // not one delivered inside start().
    if (!signIn()->redirectUrl().isValid()) {
        // The loopback listener could not start: the flow ends without an alert.
        m_listenerFailed = true;
        qWarning("Unexpected error starting redirect handler %s",
                 qPrintable(localizedString(QStringLiteral("cloud_sign_in_no_listener"))));
    }
}

void GDriveAuthHelper::flowFinished(const CloudSignInResult &result, const Completion &completion) {
    // Cleared on every outcome, or no later sign-in would be accepted.
    m_inProgress = false;
    activate();
    if (result.success) {
        keepTokens(result.tokens);
        if (completion)
            completion();
        return;
    }
    // The completion is not called on this path nor after the alert below.
    if (m_listenerFailed)
        return;
    const QString message = localizedString(QStringLiteral("error_authorizing_with_gdrive"));
    const QString informative =
        result.error.isEmpty() ? localizedString(QStringLiteral("db_unspecified_error")) : result.error;
    if (m_alertHandler)
        m_alertHandler(message, informative, localizedString(QStringLiteral("close_button_title")));
    else
        FeedbackCenter::feedbackCenter().showEditorNotification(message, informative, FeedbackStateError);
}

// The client object stays, so a pointer from driveService() remains valid after signing out.
void GDriveAuthHelper::deauthenticate() {
    forgetTokens();
}

} // namespace quorvix
