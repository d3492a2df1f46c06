#pragma once

#include <QString>
#include <QUrl>

#include "clouds/auth/cloud_oauth_types.h"
#include "clouds/common/cloud_listing_bounds.h"

namespace quorvix {

// Where Google Drive is reached and as which application: user defaults with
// the program's values as defaults, so that a test or a private set-up points
// them elsewhere. The client id is public; no client secret is built in (the
// sign-in proves itself with PKCE; a secret the user keeps in the keychain is
// sent along, see GDriveAuthHelper).
struct GDriveSettings {
    static const QString ClientIdKey;         // "GoogleDrive.ClientID"
    static const QString AuthorizationUrlKey; // "GoogleDrive.AuthorizationURL"
    static const QString TokenUrlKey;         // "GoogleDrive.TokenURL"
    static const QString ApiUrlKey;           // "GoogleDrive.APIURL": the Drive v3 and upload endpoints
    // The one scope asked for: read and write access to all the user's files.
    static const QString DriveScope;

    QString clientId;
    QUrl authorizationUrl;
    QUrl tokenUrl;
    QUrl apiUrl;

    // How long a listing read page by page may go on.
    CloudListingLimits listing;

    // Registers the program's values as the defaults of the keys.
    static void registerDefaults();
    // The values now in the user defaults.
    static GDriveSettings current();
    // The same service at one address (a test's fake serves them all).
    static GDriveSettings atBase(const QUrl &base, const QString &clientId);

    CloudOAuthSettings oauthSettings() const;
};

} // namespace quorvix
