#include "clouds/dropbox/dropbox_settings.h"

#include "clouds/kit/cloud_settings_reader.h"

namespace quorvix {

const QString DropboxSettings::AppKeyKey = QStringLiteral("Dropbox.AppKey");
const QString DropboxSettings::AuthorizationUrlKey = QStringLiteral("Dropbox.AuthorizationURL");
const QString DropboxSettings::TokenUrlKey = QStringLiteral("Dropbox.TokenURL");
const QString DropboxSettings::ApiUrlKey = QStringLiteral("Dropbox.APIURL");
const QString DropboxSettings::ContentUrlKey = QStringLiteral("Dropbox.ContentURL");

namespace {

const CloudSettingsReader<DropboxSettings> &dropboxSettingsReader() {
    static const CloudSettingsReader<DropboxSettings> reader = {
        {DropboxSettings::AppKeyKey, QStringLiteral("q7v2r9x4k1m8d3p"), &DropboxSettings::appKey},
        {DropboxSettings::AuthorizationUrlKey, QStringLiteral("https://www.dropbox.com/oauth2/authorize"),
         &DropboxSettings::authorizationUrl},
        {DropboxSettings::TokenUrlKey, QStringLiteral("https://api.dropboxapi.com/oauth2/token"),
         &DropboxSettings::tokenUrl},
        {DropboxSettings::ApiUrlKey, QStringLiteral("https://api.dropboxapi.com"), &DropboxSettings::apiUrl},
        {DropboxSettings::ContentUrlKey, QStringLiteral("https://content.dropboxapi.com"),
         &DropboxSettings::contentUrl},
    };
    return reader;
}

} // namespace

void DropboxSettings::registerDefaults() {
    dropboxSettingsReader().registerDefaults();
}

DropboxSettings DropboxSettings::current() {
    return dropboxSettingsReader().current();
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
    CloudOAuthSettings settings = cloudOAuthSettings(appKey, authorizationUrl, tokenUrl);
    // A refresh token comes only with the long-lived ("offline") access.
    settings.extraAuthorizationParameters = {
        {QStringLiteral("token_access_type"), QStringLiteral("offline")}};
    return settings;
}

} // namespace quorvix
