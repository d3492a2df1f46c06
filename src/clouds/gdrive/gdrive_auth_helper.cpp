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

GDriveAuthHelper::GDriveAuthHelper(CloudHttpClient *http, const GDriveSettings &settings,
                                   CloudDesktopSignIn::OpenBrowser openBrowser, QObject *parent)
    : QObject(parent), m_settings(settings), m_openBrowser(std::move(openBrowser)) {
    m_session = new CloudOAuthSession(http, this);
    m_session->setSettings(m_settings.oauthSettings());
    // Every 401 of Drive means an access token that must be refreshed.
    m_session->setTokensChangedHandler([this](const CloudOAuthTokens &tokens) { tokenStore().save(tokens); });
    m_signIn = new CloudDesktopSignIn(http, this);
    m_client = std::make_unique<GDriveClient>(m_session, m_settings);
}

GDriveAuthHelper::~GDriveAuthHelper() = default;

GDriveAuthHelper *GDriveAuthHelper::sharedHelper() {
    GDrive *service = GDrive::existingInstance();
    return service ? service->authHelper() : nullptr;
}

bool GDriveAuthHelper::isAuthenticated() const {
    return m_session->isSignedIn();
}

void GDriveAuthHelper::restoreAuthorization(Completion done) {
    QPointer<GDriveAuthHelper> self(this);
    Keychain::shared().readSecret(
        KeychainService, ClientSecretAccount, [self, done](const QString &secret, const QString &) {
            if (!self)
                return;
            self->m_session->setSettings(self->oauthSettingsWith(secret));
            self->tokenStore().loadLogged(self, "Google Drive", [self, done](const CloudOAuthTokens &tokens) {
                if (tokens.isValid() && !self->isAuthenticated())
                    self->m_session->setTokens(tokens);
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
    if (m_inProgress || m_signIn->isRunning())
        return;
    if (isAuthenticated())
        deauthenticate();
    m_inProgress = true;
    QPointer<GDriveAuthHelper> self(this);
    Keychain::shared().readSecret(KeychainService, ClientSecretAccount,
                                  [self, completion](const QString &secret, const QString &) {
                                      if (self)
                                          self->startFlow(secret, completion);
                                  });
}

void GDriveAuthHelper::startFlow(const QString &clientSecret, Completion completion) {
    const CloudOAuthSettings oauth = oauthSettingsWith(clientSecret);
    m_session->setSettings(oauth);
    m_listenerFailed = false;
    QPointer<GDriveAuthHelper> self(this);
    m_signIn->start(oauth, m_openBrowser, [self, completion](const CloudSignInResult &result) {
        if (self)
            self->flowFinished(result, completion);
    });
    if (!m_signIn->redirectUrl().isValid()) {
        // The loopback listener could not start: the flow ends without an alert.
        m_listenerFailed = true;
        qWarning("Unexpected error starting redirect handler %s",
                 qPrintable(localizedString(QStringLiteral("cloud_sign_in_no_listener"))));
    }
}

void GDriveAuthHelper::flowFinished(const CloudSignInResult &result, const Completion &completion) {
    m_inProgress = false;
    if (m_activationHandler)
        m_activationHandler();
    if (result.success) {
        m_session->setTokens(result.tokens);
        tokenStore().saveLogged(result.tokens, "Google Drive");
        if (completion)
            completion();
        return;
    }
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

void GDriveAuthHelper::deauthenticate() {
    m_session->clear();
    tokenStore().removeLogged("Google Drive");
}

} // namespace quorvix
