#pragma once

#include <QString>
#include <QUrl>

#include "clouds/auth/cloud_oauth_types.h"
#include "clouds/common/cloud_listing_bounds.h"
#include "clouds/kit/cloud_settings_reader.h"

namespace quorvix {

// Where the Dropbox service is reached and as which application: user
// defaults with the program's values as defaults, so that a test or a
// private set-up points them elsewhere. The app key is public (no secret is
// built in; the sign-in proves itself with PKCE).
struct DropboxSettings : CloudSettings<DropboxSettings> {
    static const QString AppKeyKey;           // "Dropbox.AppKey"
    static const QString AuthorizationUrlKey; // "Dropbox.AuthorizationURL"
    static const QString TokenUrlKey;         // "Dropbox.TokenURL"
    static const QString ApiUrlKey;           // "Dropbox.APIURL": RPC endpoints
    static const QString ContentUrlKey;       // "Dropbox.ContentURL": upload and download

    QString appKey;
    QUrl authorizationUrl;
    QUrl tokenUrl;
    QUrl apiUrl;
    QUrl contentUrl;

    // How long a listing read page by page may go on.
    CloudListingLimits listing;

    // The keys, their built-in values and the fields they fill.
    static const CloudSettingsReader<DropboxSettings> &reader();

    CloudOAuthSettings oauthSettings() const;
};

} // namespace quorvix
