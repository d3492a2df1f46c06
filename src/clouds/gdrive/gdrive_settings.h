#pragma once

#include <QString>
#include <QUrl>

#include "clouds/auth/cloud_oauth_types.h"
#include "clouds/kit/cloud_settings_reader.h"

namespace quorvix {

// Where Google Drive is reached and as which application: user defaults with
// the program's values as defaults, so that a test or a private set-up points
// them elsewhere. The built-in client id is a placeholder that Google does not
// know: a user registers a desktop client of their own and enters its id and
// secret. The secret of a desktop ("installed") client is not confidential,
// so it is a setting too (empty by default, then none is sent; never logged);
// it goes with the token requests. The sign-in proves itself with PKCE.
struct GDriveSettings : CloudOAuthServiceSettings<GDriveSettings> {
    static constexpr const char *KeyPrefix = "GoogleDrive";
    static const QString ClientIdKey;     // "GoogleDrive.ClientID"
    static const QString ClientSecretKey; // "GoogleDrive.ClientSecret"
    static const QString ApiUrlKey;       // "GoogleDrive.APIURL": the Drive v3 and upload endpoints
    // The one scope asked for: read and write access to all the user's files.
    static const QString DriveScope;

    QString clientId;
    QString clientSecret;
    QUrl apiUrl;

    // The keys, their built-in values and the fields they fill.
    static const CloudSettingsReader<GDriveSettings> &reader();

    CloudOAuthSettings oauthSettings() const;
};

} // namespace quorvix
