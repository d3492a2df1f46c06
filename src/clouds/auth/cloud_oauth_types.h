#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>

namespace quorvix {

// Where and as whom a cloud is signed in to: the client id (the app key) and
// the addresses of the authorisation page and the token endpoint. Every value
// is a setting with the program's default; no client secret is built in.
struct CloudOAuthSettings {
    QString clientId;
    // Sent with the token requests when set (a service that registers desktop
    // clients with a secret that is not confidential); empty otherwise.
    QString clientSecret;
    QUrl authorizationUrl;
    QUrl tokenUrl;
    QString scope; // left out of the request when empty
    // Further parameters of the authorisation request (e.g. the kind of token asked for).
    QList<QPair<QString, QString>> extraAuthorizationParameters;
    // The host name the loopback redirect address names ("localhost" where the
    // service registers that name); the listener stays on 127.0.0.1. Empty: "127.0.0.1".
    QString redirectHost;
};

// What a sign-in yields. It lives only in memory and in the keychain.
struct CloudOAuthTokens {
    // A longer lifetime in a token answer counts as this long: the access
    // token is refreshed within a year at the latest.
    static constexpr qint64 MaxLifetimeSeconds = 366 * 24 * 3600;

    QString accessToken;
    QString refreshToken;
    QDateTime expiresAt; // invalid: no known end
    QString accountId;

    bool isValid() const { return !accessToken.isEmpty(); }
    // Expired, or ending within `marginSeconds` of `now`.
    bool expiresWithin(const QDateTime &now, double marginSeconds) const {
        return expiresAt.isValid() && now.addMSecs(qint64(marginSeconds * 1000.0)) >= expiresAt;
    }
    // The keychain's form (JSON) and back; an unreadable text gives empty tokens.
    QString toSecret() const;
    static CloudOAuthTokens fromSecret(const QString &secret);
    // Fields of a token endpoint's answer ("access_token", "refresh_token",
    // "expires_in", "account_id"); a missing refresh token keeps `previous`'s.
    static CloudOAuthTokens fromTokenResponse(const QJsonObject &response, const QDateTime &now,
                                              const CloudOAuthTokens &previous = {});
};

} // namespace quorvix
