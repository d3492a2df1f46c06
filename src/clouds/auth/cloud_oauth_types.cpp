/*
 * Builds CloudOAuthTokens from the keychain's JSON or a token endpoint's answer, and writes the
 * keychain's form. The keychain holds the end as an absolute time, so it still holds after a
 * restart, while an answer gives a lifetime that is counted from `now`. Neither reader reports an
 * error: missing fields stay empty, and isValid() tells whether an access token was found.
 */
#include "clouds/auth/cloud_oauth_types.h"

#include <algorithm>
#include <QJsonDocument>

namespace quorvix {

QString CloudOAuthTokens::toSecret() const {
    QJsonObject object{{QStringLiteral("access_token"), accessToken},
                       {QStringLiteral("refresh_token"), refreshToken},
                       {QStringLiteral("account_id"), accountId}};
    // Seconds since 1970 with the milliseconds as a fraction: 1700000000500 ms is written as
    // 1700000000.5. An unknown end is left out, and fromSecret() then leaves it invalid.
    if (expiresAt.isValid())
        object.insert(QStringLiteral("expires_at"), expiresAt.toMSecsSinceEpoch() / 1000.0);
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

CloudOAuthTokens CloudOAuthTokens::fromSecret(const QString &secret) {
    const QJsonDocument document = QJsonDocument::fromJson(secret.toUtf8());
    if (!document.isObject())
        return {};
    const QJsonObject object = document.object();
    CloudOAuthTokens tokens;
    tokens.accessToken = object.value(QStringLiteral("access_token")).toString();
    tokens.refreshToken = object.value(QStringLiteral("refresh_token")).toString();
    tokens.accountId = object.value(QStringLiteral("account_id")).toString();
    const QJsonValue expires = object.value(QStringLiteral("expires_at"));
    if (expires.isDouble())
        tokens.expiresAt = QDateTime::fromMSecsSinceEpoch(qint64(expires.toDouble() * 1000.0), Qt::UTC);
    return tokens;
}

CloudOAuthTokens CloudOAuthTokens::fromTokenResponse(const QJsonObject &response, const QDateTime &now,
                                                     const CloudOAuthTokens &previous) {
    CloudOAuthTokens tokens;
    // The previous access token is never carried over, unlike the refresh token and the account
    // id, so an answer without one gives invalid tokens; the session's refresh relies on this to
    // notice an unusable answer.
    tokens.accessToken = response.value(QStringLiteral("access_token")).toString();
    tokens.refreshToken = response.value(QStringLiteral("refresh_token")).toString();
    if (tokens.refreshToken.isEmpty())
        tokens.refreshToken = previous.refreshToken;
    tokens.accountId = response.value(QStringLiteral("account_id")).toString();
    if (tokens.accountId.isEmpty())
        tokens.accountId = previous.accountId;
    // Some endpoints write the number as text.
    const QJsonValue expiresValue = response.value(QStringLiteral("expires_in"));
    // Both 3600 and "3600" give an hour. A missing field gives -1 and a text that is no number
    // gives 0, so neither sets an end. A lifetime of 315360000 seconds is cut to 31622400, which
    // is 366 days.
    const double expiresIn =
        expiresValue.isString() ? expiresValue.toString().toDouble() : expiresValue.toDouble(-1);
    // A lifetime that is no positive number gives no known end; the comparison
    // comes before the conversion, which is undefined beyond 64 bits.
    if (expiresIn > 0)
        tokens.expiresAt = now.addMSecs(qint64(std::min(expiresIn, double(MaxLifetimeSeconds)) * 1000.0));
    return tokens;
}

} // namespace quorvix
