/*
 * Ties each Drive setting's key to a built-in value and to the member it fills, and turns a filled
 * settings object into the values the OAuth sign-in takes.
 */
#include "clouds/gdrive/gdrive_settings.h"

#include "clouds/kit/cloud_settings_reader.h"

namespace quorvix {

const QString GDriveSettings::ClientIdKey = QStringLiteral("GoogleDrive.ClientID");
const QString GDriveSettings::ClientSecretKey = QStringLiteral("GoogleDrive.ClientSecret");
const QString GDriveSettings::ApiUrlKey = QStringLiteral("GoogleDrive.APIURL");
const QString GDriveSettings::DriveScope = QStringLiteral("https://www.googleapis.com/auth/drive");

const CloudSettingsReader<GDriveSettings> &GDriveSettings::reader() {
    // Built on the first call and shared by later ones. It reads the key constants above, so the
    // first call has to come after this file's static initialisation.
    static const CloudSettingsReader<GDriveSettings> reader = {
        {GDriveSettings::ClientIdKey,
         QStringLiteral("482915730264-q7v2r9x4k1m8d3pq7v2r9x4k1m8d3pab.apps.googleusercontent.com"),
         &GDriveSettings::clientId, true},
        {GDriveSettings::ClientSecretKey, QString(), &GDriveSettings::clientSecret},
        {GDriveSettings::authorizationUrlKey(), QStringLiteral("https://accounts.google.com/o/oauth2/v2/auth"),
         &GDriveSettings::authorizationUrl, "/o/oauth2/v2/auth"},
        {GDriveSettings::tokenUrlKey(), QStringLiteral("https://oauth2.googleapis.com/token"),
         &GDriveSettings::tokenUrl, "/token"},
        {GDriveSettings::ApiUrlKey, QStringLiteral("https://www.googleapis.com"), &GDriveSettings::apiUrl},
    };
    return reader;
}

CloudOAuthSettings GDriveSettings::oauthSettings() const {
    // The client id goes in through signInAs(); the secret, which may be empty, and the Drive
    // scope are added on top.
    CloudOAuthSettings settings = signInAs(clientId);
    settings.clientSecret = clientSecret;
    settings.scope = DriveScope;
    return settings;
}

} // namespace quorvix
