#include "clouds/dropbox/dropbox_settings.h"

#include "platform/user_defaults.h"

namespace quorvix {

const QString DropboxSettings::AppKeyKey = QStringLiteral("Dropbox.AppKey");
const QString DropboxSettings::AuthorizationUrlKey = QStringLiteral("Dropbox.AuthorizationURL");
const QString DropboxSettings::TokenUrlKey = QStringLiteral("Dropbox.TokenURL");
const QString DropboxSettings::ApiUrlKey = QStringLiteral("Dropbox.APIURL");
const QString DropboxSettings::ContentUrlKey = QStringLiteral("Dropbox.ContentURL");

void DropboxSettings::registerDefaults() {
    UserDefaults::standardUserDefaults().registerDefaults(
        {{AppKeyKey, QStringLiteral("q7v2r9x4k1m8d3p")},
         {AuthorizationUrlKey, QStringLiteral("https://www.dropbox.com/oauth2/authorize")},
         {TokenUrlKey, QStringLiteral("https://api.dropboxapi.com/oauth2/token")},
         {ApiUrlKey, QStringLiteral("https://api.dropboxapi.com")},
         {ContentUrlKey, QStringLiteral("https://content.dropboxapi.com")}});
}

DropboxSettings DropboxSettings::current() {
    registerDefaults();
    const UserDefaults &defaults = UserDefaults::standardUserDefaults();
    DropboxSettings settings;
    settings.appKey = defaults.stringForKey(AppKeyKey);
    settings.authorizationUrl = QUrl(defaults.stringForKey(AuthorizationUrlKey));
    settings.tokenUrl = QUrl(defaults.stringForKey(TokenUrlKey));
    settings.apiUrl = QUrl(defaults.stringForKey(ApiUrlKey));
    settings.contentUrl = QUrl(defaults.stringForKey(ContentUrlKey));
    return settings;
}

DropboxSettings DropboxSettings::atBase(const QUrl &base, const QString &appKey) {
    DropboxSettings settings;
    settings.appKey = appKey;
    settings.authorizationUrl = base.resolved(QUrl(QStringLiteral("/oauth2/authorize")));
    settings.tokenUrl = base.resolved(QUrl(QStringLiteral("/oauth2/token")));
    settings.apiUrl = base;
    settings.contentUrl = base;
    return settings;
}

CloudOAuthSettings DropboxSettings::oauthSettings() const {
    CloudOAuthSettings settings;
    settings.clientId = appKey;
    settings.authorizationUrl = authorizationUrl;
    settings.tokenUrl = tokenUrl;
    // A refresh token comes only with the long-lived ("offline") access.
    settings.extraAuthorizationParameters = {
        {QStringLiteral("token_access_type"), QStringLiteral("offline")}};
    return settings;
}

} // namespace quorvix
