/*
 * Plays the server side of an OAuth sign-in with a code and PKCE. authorize() checks the request
 * and redirects with a new code, remembering the challenge and redirect address it belongs to;
 * token() later redeems that code, or a refresh token, for an access token. The tokens live in
 * sets that bearerState() consults when a fake service checks a request. One counter numbers codes
 * and tokens, so values with the same prefix do not repeat.
 */
#include "fake_oauth_endpoints.h"

#include <QCryptographicHash>

namespace quorvix::test {

namespace {

// Decodes until nothing changes, three times at most: "a%252Fb" becomes "a%2Fb", then "a/b", and
// the third pass ends the loop. A value that is meant to contain a percent sequence gets decoded
// as well.
QString fullyDecoded(QString text) {
    for (int i = 0; i < 3; ++i) {
        const QString decoded = QUrl::fromPercentEncoding(text.toUtf8());
        if (decoded == text)
            break;
        text = decoded;
    }
    return text;
}

} // namespace

// The tokens move to the expired set, so bearerState() reports Expired rather than Unknown.
// Refresh tokens are untouched, and a client can still get a new access token with one.
void FakeOAuthEndpoints::expireAccessTokens() {
    m_expiredTokens.unite(m_validTokens);
    m_validTokens.clear();
}

std::pair<QString, QString> FakeOAuthEndpoints::issueTokens() {
    const QString access = m_options.accessTokenPrefix + QString::number(++m_counter);
    // Reuses the number just drawn, so a pair shares it: after a counter of 4 both tokens end in
    // 5.
    const QString refresh = m_options.refreshTokenPrefix + QString::number(m_counter);
    m_validTokens.insert(access);
    m_refreshTokens.insert(refresh);
    return {access, refresh};
}

// The scheme must be spelled "Bearer " exactly, 7 characters. A missing or different header leaves
// an empty token, which is in neither set and so gives Unknown.
FakeOAuthEndpoints::TokenState FakeOAuthEndpoints::bearerState(const FakeHttpRequest &request) const {
    const QByteArray authorization = request.header("Authorization");
    const QString token =
        authorization.startsWith("Bearer ") ? QString::fromLatin1(authorization.mid(7)) : QString();
    if (m_validTokens.contains(token))
        return TokenState::Valid;
    return m_expiredTokens.contains(token) ? TokenState::Expired : TokenState::Unknown;
}

// There is no page to click through: a valid request is approved at once with a redirect. A faulty
// one gets a plain 400 and no redirect.
FakeHttpResponse FakeOAuthEndpoints::authorize(const FakeHttpRequest &request) {
    const QUrlQuery &q = request.query;
    const QString clientId = q.queryItemValue(QStringLiteral("client_id"), QUrl::FullyDecoded);
    const QString redirect = q.queryItemValue(QStringLiteral("redirect_uri"), QUrl::FullyDecoded);
    const QString challenge = q.queryItemValue(QStringLiteral("code_challenge"), QUrl::FullyDecoded);
    // Split into words, so the required scope must match a whole entry and not merely part of a
    // longer one.
    const QStringList scopes = q.queryItemValue(QStringLiteral("scope"), QUrl::FullyDecoded)
                                   .split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (clientId != m_options.clientId ||
        q.queryItemValue(QStringLiteral("response_type")) != QLatin1String("code") ||
        q.queryItemValue(QStringLiteral("code_challenge_method")) != QLatin1String("S256") ||
        challenge.isEmpty() || redirect.isEmpty() ||
        (!m_options.requiredScope.isEmpty() && !scopes.contains(m_options.requiredScope)))
        return FakeHttpResponse::text(400, "invalid authorisation request");
    lastRedirectUri = redirect;
    const QString code = m_options.codePrefix + QString::number(++m_counter);
    // The code is tied to this challenge and address; token() compares both when the code is
    // redeemed.
    m_codes.insert(code, {challenge, redirect});
    QUrl target(redirect);
    QUrlQuery back;
    back.addQueryItem(QStringLiteral("code"), code);
    back.addQueryItem(QStringLiteral("state"), q.queryItemValue(QStringLiteral("state"), QUrl::FullyDecoded));
    // Replaces any query the redirect address already had. The state goes back as it came, for the
    // client to compare.
    target.setQuery(back);
    FakeHttpResponse response = FakeHttpResponse::text(302, "");
    response.setHeader("Location", target.toEncoded());
    return response;
}

// The client id is checked first, then the secret, then the grant, so a wrong client is refused
// without using up its code.
FakeHttpResponse FakeOAuthEndpoints::token(const FakeHttpRequest &request) {
    const QUrlQuery form = request.form();
    const auto refuse = [this](const QString &description) {
        ++refusedTokenRequests;
        return FakeHttpResponse::json(400, {{QStringLiteral("error"), QStringLiteral("invalid_grant")},
                                            {QStringLiteral("error_description"), description}});
    };
    if (form.queryItemValue(QStringLiteral("client_id")) != m_options.clientId) {
        ++refusedTokenRequests;
        return FakeHttpResponse::json(
            401, {{QStringLiteral("error"), QStringLiteral("invalid_client")},
                  {QStringLiteral("error_description"), QStringLiteral("Unauthorized")}});
    }
    // Recorded before the check, so a test can also see a secret that was refused.
    lastClientSecret = form.queryItemValue(QStringLiteral("client_secret"), QUrl::FullyDecoded);
    if (!requiredClientSecret.isEmpty() && lastClientSecret != requiredClientSecret) {
        ++refusedTokenRequests;
        return FakeHttpResponse::json(
            401, {{QStringLiteral("error"), QStringLiteral("invalid_client")},
                  {QStringLiteral("error_description"), QStringLiteral("Unauthorized")}});
    }
    const auto answer = [this](const QString &access, const QString &refresh) {
        // The extra fields go in first; an extra field with the name of a standard one is
        // therefore overwritten.
        QJsonObject fields = m_options.extraTokenFields;
        fields.insert(QStringLiteral("access_token"), access);
        fields.insert(QStringLiteral("token_type"), QStringLiteral("bearer"));
        fields.insert(QStringLiteral("expires_in"), accessTokenLifetimeSeconds);
        if (!refresh.isEmpty())
            fields.insert(QStringLiteral("refresh_token"), refresh);
        return FakeHttpResponse::json(200, fields);
    };
    const QString grant = form.queryItemValue(QStringLiteral("grant_type"));
    if (grant == QLatin1String("authorization_code")) {
        const QString code = fullyDecoded(form.queryItemValue(QStringLiteral("code")));
        if (!m_codes.contains(code))
            return refuse(m_options.unknownCodeText);
        // take() makes the code single-use, even if a check below fails: a second try with the
        // right verifier is refused as an unknown code.
        const PendingCode pending = m_codes.take(code);
        const QByteArray verifier = form.queryItemValue(QStringLiteral("code_verifier")).toLatin1();
        // PKCE's S256: the unpadded base64url form of the verifier's SHA-256 digest, 43 characters
        // for its 32 bytes. It must equal the challenge sent to authorize().
        const QByteArray challenge =
            QCryptographicHash::hash(verifier, QCryptographicHash::Sha256)
                .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
        if (verifier.isEmpty() || QString::fromLatin1(challenge) != pending.challenge)
            return refuse(m_options.wrongVerifierText);
        if (fullyDecoded(form.queryItemValue(QStringLiteral("redirect_uri"))) != pending.redirectUri)
            return refuse(m_options.redirectMismatchText);
        ++tokenExchanges;
        const auto [access, refresh] = issueTokens();
        return answer(access, refresh);
    }
    if (grant == QLatin1String("refresh_token")) {
        // The refresh token stays in the set after use, so it works repeatedly until
        // revokeRefreshTokens() is called.
        if (!m_refreshTokens.contains(fullyDecoded(form.queryItemValue(QStringLiteral("refresh_token")))))
            return refuse(m_options.refusedRefreshText);
        ++refreshes;
        const QString access = m_options.accessTokenPrefix + QString::number(++m_counter);
        m_validTokens.insert(access);
        // The empty second argument leaves "refresh_token" out of the answer; the client goes on
        // using the one it has.
        return answer(access, QString());
    }
    // Not counted in refusedTokenRequests, unlike the refusals above.
    return FakeHttpResponse::json(400, {{QStringLiteral("error"), QStringLiteral("unsupported_grant_type")}});
}

} // namespace quorvix::test
