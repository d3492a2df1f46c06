#include "clouds/gdrive/gdrive_settings.h"

#include "clouds/kit/cloud_settings_reader.h"

namespace quorvix {

const QString GDriveSettings::ClientIdKey = QStringLiteral("GoogleDrive.ClientID");
const QString GDriveSettings::ClientSecretKey = QStringLiteral("GoogleDrive.ClientSecret");
const QString GDriveSettings::AuthorizationUrlKey = QStringLiteral("GoogleDrive.AuthorizationURL");
const QString GDriveSettings::TokenUrlKey = QStringLiteral("GoogleDrive.TokenURL");
const QString GDriveSettings::ApiUrlKey = QStringLiteral("GoogleDrive.APIURL");
const QString GDriveSettings::DriveScope = QStringLiteral("https://www.googleapis.com/auth/drive");

namespace {

const CloudSettingsReader<GDriveSettings> &gDriveSettingsReader() {
    static const CloudSettingsReader<GDriveSettings> reader = {
        {GDriveSettings::ClientIdKey,
         QStringLiteral("482915730264-q7v2r9x4k1m8d3pq7v2r9x4k1m8d3pab.apps.googleusercontent.com"),
         &GDriveSettings::clientId},
        {GDriveSettings::ClientSecretKey, QString(), &GDriveSettings::clientSecret},
        {GDriveSettings::AuthorizationUrlKey, QStringLiteral("https://accounts.google.com/o/oauth2/v2/auth"),
         &GDriveSettings::authorizationUrl},
        {GDriveSettings::TokenUrlKey, QStringLiteral("https://oauth2.googleapis.com/token"),
         &GDriveSettings::tokenUrl},
        {GDriveSettings::ApiUrlKey, QStringLiteral("https://www.googleapis.com"), &GDriveSettings::apiUrl},
    };
    return reader;
}

} // namespace

void GDriveSettings::registerDefaults() {
    gDriveSettingsReader().registerDefaults();
}

GDriveSettings GDriveSettings::current() {
    return gDriveSettingsReader().current();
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
    CloudOAuthSettings settings = cloudOAuthSettings(clientId, authorizationUrl, tokenUrl);
    settings.clientSecret = clientSecret;
    settings.scope = DriveScope;
    return settings;
}

} // namespace quorvix
