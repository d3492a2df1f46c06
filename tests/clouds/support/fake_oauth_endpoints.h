#pragma once

// The OAuth 2 side of a fake cloud: the authorisation page (a redirect back
// to the loopback listener with a code and the state, PKCE S256 required)
// and the token endpoint (the code exchanged once against its verifier and
// redirect address, short-lived access tokens, refresh tokens that can be
// revoked), with the texts each service answers. A fake cloud derives from
// it and asks it whether a request's bearer token is valid.

#include <QJsonObject>
#include <QSet>
#include <QString>

#include <utility>

#include "fake_http_server.h"

namespace quorvix::test {

struct FakeOAuthOptions {
    QString clientId;
    QString requiredScope; // the authorisation request must ask for it; none checked when empty
    QString accessTokenPrefix;
    QString refreshTokenPrefix;
    QString codePrefix;
    // The "error_description" of each refusal.
    QString unknownCodeText;
    QString wrongVerifierText;
    QString redirectMismatchText;
    QString refusedRefreshText;
    // Fields of every token answer beyond the tokens and their lifetime.
    QJsonObject extraTokenFields;
};

class FakeOAuthEndpoints {
public:
    enum class TokenState { Valid, Expired, Unknown };

    explicit FakeOAuthEndpoints(FakeOAuthOptions options) : m_options(std::move(options)) {}

    FakeHttpResponse authorize(const FakeHttpRequest &request);
    FakeHttpResponse token(const FakeHttpRequest &request);
    // The state of the request's "Authorization: Bearer" token.
    TokenState bearerState(const FakeHttpRequest &request) const;

    int accessTokenLifetimeSeconds = 14400;
    // Every access token issued so far counts as expired.
    void expireAccessTokens();
    // Refresh tokens are refused from now on (invalid_grant).
    void revokeRefreshTokens() { m_refreshTokens.clear(); }
    // A field of every token answer from now on (another "account_id": another account signs in).
    void setTokenField(const QString &name, const QJsonValue &value) {
        m_options.extraTokenFields.insert(name, value);
    }
    // Issues an access and a refresh token as a completed sign-in would.
    std::pair<QString, QString> issueTokens();
    QStringList issuedAccessTokens() const { return m_validTokens.values(); }
    int tokenExchanges = 0;
    int refreshes = 0;
    int refusedTokenRequests = 0;
    QString lastRedirectUri;
    QString lastClientSecret;
    // The client secret the registration has: when set, a token request
    // without it, or with another, is refused as the service does (401
    // invalid_client).
    QString requiredClientSecret;

private:
    struct PendingCode {
        QString challenge;
        QString redirectUri;
    };

    FakeOAuthOptions m_options;
    QHash<QString, PendingCode> m_codes;
    QSet<QString> m_validTokens;
    QSet<QString> m_expiredTokens;
    QSet<QString> m_refreshTokens;
    int m_counter = 0;
};

} // namespace quorvix::test
