/*
 * Ties each OneDrive setting to its key, its default and the member that holds it, and derives the
 * sign-in settings from the result.
 */
#include "clouds/onedrive/onedrive_settings.h"

#include "clouds/kit/cloud_settings_reader.h"

namespace quorvix {

const QString OneDriveSettings::ClientIdKey = QStringLiteral("OneDrive.ClientID");
const QString OneDriveSettings::DriveUrlKey = QStringLiteral("OneDrive.DriveURL");
// Scopes are separated by spaces; "offline_access" asks for a refresh token, so that access can be
// renewed without a new sign-in.
const QString OneDriveSettings::Scopes = QStringLiteral("User.Read Files.ReadWrite offline_access");

const CloudSettingsReader<OneDriveSettings> &OneDriveSettings::reader() {
    // Built at the first call and then shared. In the address rows the last value equals the path
    // of the default address.
    static const CloudSettingsReader<OneDriveSettings> reader = {
        {OneDriveSettings::ClientIdKey, QStringLiteral("5c1e7a92-3b4d-4f68-9a0e-d27c81b6f345"),
         &OneDriveSettings::clientId, true},
        {OneDriveSettings::authorizationUrlKey(),
         QStringLiteral("https://login.microsoftonline.com/common/oauth2/v2.0/authorize"),
         &OneDriveSettings::authorizationUrl, "/common/oauth2/v2.0/authorize"},
        {OneDriveSettings::tokenUrlKey(),
         QStringLiteral("https://login.microsoftonline.com/common/oauth2/v2.0/token"),
         &OneDriveSettings::tokenUrl, "/common/oauth2/v2.0/token"},
        {OneDriveSettings::DriveUrlKey, QStringLiteral("https://graph.microsoft.com/v1.0/me/drive/"),
         &OneDriveSettings::driveUrl, "/v1.0/me/drive/"},
    };
    return reader;
}

CloudOAuthSettings OneDriveSettings::oauthSettings() const {
    // signInAs() supplies the base settings; the scope and redirect host are set on top of them.
    CloudOAuthSettings settings = signInAs(clientId);
    settings.scope = Scopes;
    // The identity platform matches desktop redirects as "http://localhost" with any port.
    settings.redirectHost = QStringLiteral("localhost");
    return settings;
}

} // namespace quorvix
