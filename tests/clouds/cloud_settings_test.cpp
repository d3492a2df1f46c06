// The services' settings: every key, its built-in value and the field it
// fills, read back as they were stored before.

#include <gtest/gtest.h>

#include <functional>

#include "clouds/dropbox/dropbox_settings.h"
#include "clouds/gdrive/gdrive_settings.h"
#include "clouds/onedrive/onedrive_settings.h"
#include "platform/user_defaults.h"

using namespace quorvix;

namespace {

// Checks that a stored setting reaches the field it should fill, and that the sign-in settings
// derived from it carry the right parts. A table pairs a key with its expected default and a small
// reader, and one loop runs the same cycle over the rows: clear, read the default, store an own
// value, read it back, clear again. That cycle works on the shared standard user defaults, so a
// key must be cleared before and after its turn. The second test takes settings built on a local
// base address instead and follows them into the OAuth settings.
struct SettingCase {
    const char *key;
    const char *builtIn;
    // The field the key fills, as text, from the settings now in the user defaults.
    std::function<QString()> read;
};

QString urlText(const QUrl &url) {
    return url.toString();
}

// Built once on first use and returned by reference. The readers capture nothing and call
// current() anew on every call, so the same row can be read before and after the stored value
// changes.
const std::vector<SettingCase> &settingCases() {
    static const std::vector<SettingCase> cases = {
        {"Dropbox.AppKey", "q7v2r9x4k1m8d3p", [] { return DropboxSettings::current().appKey; }},
        {"Dropbox.AuthorizationURL", "https://www.dropbox.com/oauth2/authorize",
         [] { return urlText(DropboxSettings::current().authorizationUrl); }},
        {"Dropbox.TokenURL", "https://api.dropboxapi.com/oauth2/token",
         [] { return urlText(DropboxSettings::current().tokenUrl); }},
        {"Dropbox.APIURL", "https://api.dropboxapi.com",
         [] { return urlText(DropboxSettings::current().apiUrl); }},
        {"Dropbox.ContentURL", "https://content.dropboxapi.com",
         [] { return urlText(DropboxSettings::current().contentUrl); }},
        {"GoogleDrive.ClientID", "482915730264-q7v2r9x4k1m8d3pq7v2r9x4k1m8d3pab.apps.googleusercontent.com",
         [] { return GDriveSettings::current().clientId; }},
        {"GoogleDrive.ClientSecret", "", [] { return GDriveSettings::current().clientSecret; }},
        {"GoogleDrive.AuthorizationURL", "https://accounts.google.com/o/oauth2/v2/auth",
         [] { return urlText(GDriveSettings::current().authorizationUrl); }},
        {"GoogleDrive.TokenURL", "https://oauth2.googleapis.com/token",
         [] { return urlText(GDriveSettings::current().tokenUrl); }},
        {"GoogleDrive.APIURL", "https://www.googleapis.com",
         [] { return urlText(GDriveSettings::current().apiUrl); }},
        {"OneDrive.ClientID", "5c1e7a92-3b4d-4f68-9a0e-d27c81b6f345",
         [] { return OneDriveSettings::current().clientId; }},
        {"OneDrive.AuthorizationURL", "https://login.microsoftonline.com/common/oauth2/v2.0/authorize",
         [] { return urlText(OneDriveSettings::current().authorizationUrl); }},
        {"OneDrive.TokenURL", "https://login.microsoftonline.com/common/oauth2/v2.0/token",
         [] { return urlText(OneDriveSettings::current().tokenUrl); }},
        {"OneDrive.DriveURL", "https://graph.microsoft.com/v1.0/me/drive/",
         [] { return urlText(OneDriveSettings::current().driveUrl); }},
    };
    return cases;
}

} // namespace

TEST(CloudSettings, EachKeyReadsItsBuiltInValueAndThenTheUsersOwn) {
    UserDefaults &defaults = UserDefaults::standardUserDefaults();
    for (const SettingCase &setting : settingCases()) {
        const QString key = QString::fromUtf8(setting.key);
        SCOPED_TRACE(setting.key);
        // A value left in the user defaults would take precedence over the built-in one and fail
        // the first check.
        defaults.removeObjectForKey(key);
        EXPECT_EQ(setting.read(), QString::fromUtf8(setting.builtIn));
        // The built-in value must also stand among the registered defaults under this same key,
        // not just come out of the reader.
        EXPECT_EQ(defaults.registeredDefaults().value(key).toString(), QString::fromUtf8(setting.builtIn));
        const QString mine = QStringLiteral("http://127.0.0.1:8/") + key;
        defaults.setString(key, mine);
        EXPECT_EQ(setting.read(), mine);
        // Runs even when a check above failed, as EXPECT_EQ does not leave the loop, so no later
        // row or test sees this value.
        defaults.removeObjectForKey(key);
    }
}

TEST(CloudSettings, TheSignInCarriesEachServicesOwnParts) {
    const DropboxSettings dropbox =
        DropboxSettings::atBase(QUrl(QStringLiteral("http://127.0.0.1:9/")), "key");
    const CloudOAuthSettings dropboxSignIn = dropbox.oauthSettings();
    EXPECT_EQ(dropboxSignIn.clientId, QStringLiteral("key"));
    // The base replaces scheme and host while the path of the built-in address stays:
    // /oauth2/token is found again behind port 9.
    EXPECT_EQ(dropboxSignIn.tokenUrl, QUrl(QStringLiteral("http://127.0.0.1:9/oauth2/token")));
    EXPECT_EQ(dropboxSignIn.extraAuthorizationParameters.size(), 1);
    EXPECT_TRUE(dropboxSignIn.scope.isEmpty());
    // The built-in API and content addresses differ in host, but on a base both become that base,
    // so one local server can answer for the two.
    EXPECT_EQ(dropbox.apiUrl, QUrl(QStringLiteral("http://127.0.0.1:9/")));
    EXPECT_EQ(dropbox.contentUrl, QUrl(QStringLiteral("http://127.0.0.1:9/")));

    GDriveSettings drive = GDriveSettings::atBase(QUrl(QStringLiteral("http://127.0.0.1:9/")), "id");
    EXPECT_TRUE(drive.clientSecret.isEmpty());
    EXPECT_EQ(drive.apiUrl, QUrl(QStringLiteral("http://127.0.0.1:9/")));
    // Set before oauthSettings() is called, since the sign-in settings are a separate object
    // filled by that call.
    drive.clientSecret = QStringLiteral("secret");
    const CloudOAuthSettings driveSignIn = drive.oauthSettings();
    EXPECT_EQ(driveSignIn.clientSecret, QStringLiteral("secret"));
    EXPECT_EQ(driveSignIn.scope, GDriveSettings::DriveScope);
    EXPECT_EQ(driveSignIn.authorizationUrl, QUrl(QStringLiteral("http://127.0.0.1:9/o/oauth2/v2/auth")));

    const OneDriveSettings oneDrive =
        OneDriveSettings::atBase(QUrl(QStringLiteral("http://127.0.0.1:9/")), "id");
    EXPECT_EQ(oneDrive.driveUrl, QUrl(QStringLiteral("http://127.0.0.1:9/v1.0/me/drive/")));
    EXPECT_EQ(oneDrive.clientId, QStringLiteral("id"));
    const CloudOAuthSettings oneDriveSignIn = oneDrive.oauthSettings();
    EXPECT_EQ(oneDriveSignIn.redirectHost, QStringLiteral("localhost"));
    EXPECT_EQ(oneDriveSignIn.scope, OneDriveSettings::Scopes);
    EXPECT_TRUE(oneDriveSignIn.clientSecret.isEmpty());
}
