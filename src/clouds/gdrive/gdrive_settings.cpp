#include "clouds/gdrive/gdrive_settings.h"

#include "platform/user_defaults.h"

namespace quorvix {

const QString GDriveSettings::ClientIdKey = QStringLiteral("GoogleDrive.ClientID");
const QString GDriveSettings::ClientSecretKey = QStringLiteral("GoogleDrive.ClientSecret");
const QString GDriveSettings::AuthorizationUrlKey = QStringLiteral("GoogleDrive.AuthorizationURL");
const QString GDriveSettings::TokenUrlKey = QStringLiteral("GoogleDrive.TokenURL");
const QString GDriveSettings::ApiUrlKey = QStringLiteral("GoogleDrive.APIURL");
const QString GDriveSettings::DriveScope = QStringLiteral("https://www.googleapis.com/auth/drive");

void GDriveSettings::registerDefaults() {
    UserDefaults::standardUserDefaults().registerDefaults(
        {{ClientIdKey,
          QStringLiteral("482915730264-q7v2r9x4k1m8d3pq7v2r9x4k1m8d3pab.apps.googleusercontent.com")},
         {ClientSecretKey, QString()},
         {AuthorizationUrlKey, QStringLiteral("https://accounts.google.com/o/oauth2/v2/auth")},
         {TokenUrlKey, QStringLiteral("https://oauth2.googleapis.com/token")},
         {ApiUrlKey, QStringLiteral("https://www.googleapis.com")}});
}

GDriveSettings GDriveSettings::current() {
    registerDefaults();
    const UserDefaults &defaults = UserDefaults::standardUserDefaults();
    GDriveSettings settings;
    settings.clientId = defaults.stringForKey(ClientIdKey);
    settings.clientSecret = defaults.stringForKey(ClientSecretKey);
    settings.authorizationUrl = QUrl(defaults.stringForKey(AuthorizationUrlKey));
    settings.tokenUrl = QUrl(defaults.stringForKey(TokenUrlKey));
    settings.apiUrl = QUrl(defaults.stringForKey(ApiUrlKey));
    return settings;
}

GDriveSettings GDriveSettings::atBase(const QUrl &base, const QString &clientId) {
    GDriveSettings settings;
    settings.clientId = clientId;
    settings.authorizationUrl = base.resolved(QUrl(QStringLiteral("/o/oauth2/v2/auth")));
    settings.tokenUrl = base.resolved(QUrl(QStringLiteral("/token")));
    settings.apiUrl = base;
    return settings;
}

CloudOAuthSettings GDriveSettings::oauthSettings() const {
    CloudOAuthSettings settings;
    settings.clientId = clientId;
    settings.clientSecret = clientSecret;
    settings.authorizationUrl = authorizationUrl;
    settings.tokenUrl = tokenUrl;
    settings.scope = DriveScope;
    return settings;
}

} // namespace quorvix
