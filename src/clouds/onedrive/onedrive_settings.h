#pragma once

#include <QString>
#include <QUrl>

#include "clouds/auth/cloud_oauth_types.h"
#include "clouds/kit/cloud_settings_reader.h"

namespace quorvix {

// Where OneDrive is reached and as which application: user defaults with the
// program's values as defaults, so that a test or a private set-up points them
// elsewhere. The client id is public (the desktop sign-in proves itself with
// PKCE; no secret exists).
struct OneDriveSettings : CloudOAuthServiceSettings<OneDriveSettings> {
    static constexpr const char *KeyPrefix = "OneDrive";
    static const QString ClientIdKey; // "OneDrive.ClientID"
    static const QString DriveUrlKey; // "OneDrive.DriveURL": the signed-in user's drive, ends in "/"
    // The permissions asked for: the user's profile, the files, and a refresh token.
    static const QString Scopes; // "User.Read Files.ReadWrite offline_access"

    QString clientId;
    // The drive base address ".../v1.0/me/drive/"; every request's address is relative to it.
    QUrl driveUrl;

    // The keys, their built-in values and the fields they fill.
    static const CloudSettingsReader<OneDriveSettings> &reader();

    CloudOAuthSettings oauthSettings() const;
};

} // namespace quorvix
