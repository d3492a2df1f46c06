#pragma once

#include <QString>
#include <QUrl>

#include "clouds/auth/cloud_oauth_types.h"
#include "clouds/kit/cloud_settings_reader.h"

namespace quorvix {

// Where the Dropbox service is reached and as which application: user
// defaults with the program's values as defaults, so that a test or a
// private set-up points them elsewhere. The app key is public (no secret is
// built in; the sign-in proves itself with PKCE).
struct DropboxSettings : CloudOAuthServiceSettings<DropboxSettings> {
    static constexpr const char *KeyPrefix = "Dropbox";
    static const QString AppKeyKey;     // "Dropbox.AppKey"
    static const QString ApiUrlKey;     // "Dropbox.APIURL": RPC endpoints
    static const QString ContentUrlKey; // "Dropbox.ContentURL": upload and download

    QString appKey;
    QUrl apiUrl;
    QUrl contentUrl;
    // The largest file one upload request may carry: Dropbox refuses a
    // larger body (413), so a larger file is refused here before a byte is
    // sent. Not a user default; a test lowers it.
    qint64 uploadLimitBytes = 150LL * 1024 * 1024;

    // The keys, their built-in values and the fields they fill.
    static const CloudSettingsReader<DropboxSettings> &reader();

    CloudOAuthSettings oauthSettings() const;
};

} // namespace quorvix
