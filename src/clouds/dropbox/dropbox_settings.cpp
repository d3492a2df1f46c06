/*
 * Describes the Dropbox user defaults as one table of key, built-in value and field, and turns the
 * filled fields into the sign-in settings. The table drives the reading; oauthSettings works on
 * the result, so it needs the app key filled in first.
 */
#include "clouds/dropbox/dropbox_settings.h"

#include "clouds/kit/cloud_settings_reader.h"

namespace quorvix {

const QString DropboxSettings::AppKeyKey = QStringLiteral("Dropbox.AppKey");
const QString DropboxSettings::ApiUrlKey = QStringLiteral("Dropbox.APIURL");
const QString DropboxSettings::ContentUrlKey = QStringLiteral("Dropbox.ContentURL");

const CloudSettingsReader<DropboxSettings> &DropboxSettings::reader() {
    // Built at the first call and shared by later ones, which is why a reference can be returned.
    // The pointers to members let one table serve whichever settings object is being filled.
    static const CloudSettingsReader<DropboxSettings> reader = {
        {DropboxSettings::AppKeyKey, QStringLiteral("q7v2r9x4k1m8d3p"), &DropboxSettings::appKey, true},
        {DropboxSettings::authorizationUrlKey(), QStringLiteral("https://www.dropbox.com/oauth2/authorize"),
         &DropboxSettings::authorizationUrl, "/oauth2/authorize"},
        {DropboxSettings::tokenUrlKey(), QStringLiteral("https://api.dropboxapi.com/oauth2/token"),
         &DropboxSettings::tokenUrl, "/oauth2/token"},
        {DropboxSettings::ApiUrlKey, QStringLiteral("https://api.dropboxapi.com"), &DropboxSettings::apiUrl},
        {DropboxSettings::ContentUrlKey, QStringLiteral("https://content.dropboxapi.com"),
         &DropboxSettings::contentUrl},
    };
    return reader;
}

CloudOAuthSettings DropboxSettings::oauthSettings() const {
    CloudOAuthSettings settings = signInAs(appKey);
    // A refresh token comes only with the long-lived ("offline") access.
    settings.extraAuthorizationParameters = {
        {QStringLiteral("token_access_type"), QStringLiteral("offline")}};
    return settings;
}

} // namespace quorvix
