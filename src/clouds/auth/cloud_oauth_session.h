#pragma once

#include <QList>
#include <QObject>

#include <functional>

#include "clouds/auth/cloud_oauth_types.h"
#include "clouds/http/cloud_http_client.h"

namespace quorvix {

// Requests on behalf of a signed-in account: each carries the access token as
// a bearer token. An access token that has expired (or ends within
// RefreshMarginSeconds) is refreshed with the refresh token first; a request
// answered 401 whose answer says the token expired (setExpiredTokenCheck) is
// sent once more after one refresh. Requests that wait meanwhile share that
// one refresh. A refresh the token endpoint refuses (invalid_grant and the
// like) answers every waiting request as Unauthorized: the account must sign
// in again. An answer of success that holds no access token (a proxy's page,
// a body cut off) refuses nothing: the waiting requests fail with that, the
// sign-in is kept, and the next request refreshes again. A refresh has a
// time limit of its own (refreshTimeoutSeconds):
// when the endpoint does not answer in time, every waiting request fails with
// it and the next request starts a new refresh. Main thread only.
class CloudOAuthSession : public QObject {
public:
    static constexpr double RefreshMarginSeconds = 60.0;
    static constexpr double DefaultRefreshTimeoutSeconds = 30.0;

    using TokensChanged = std::function<void(const CloudOAuthTokens &tokens)>;
    using ExpiredTokenCheck = std::function<bool(const CloudHttpResponse &response)>;
    using RefreshCompletion = std::function<void(const CloudHttpResponse &result)>;

    explicit CloudOAuthSession(CloudHttpClient *http, QObject *parent = nullptr);

    CloudHttpClient *http() const { return m_http; }
    void setSettings(const CloudOAuthSettings &settings) { m_settings = settings; }
    const CloudOAuthSettings &settings() const { return m_settings; }
    const CloudOAuthTokens &tokens() const { return m_tokens; }
    bool isSignedIn() const { return m_tokens.isValid(); }
    void setTokens(const CloudOAuthTokens &tokens) { m_tokens = tokens; }
    // Forgets the tokens; requests still waiting for a refresh are answered Unauthorized.
    void clear();
    // Told after a refresh brought new tokens (the owner keeps them in the keychain).
    void setTokensChangedHandler(TokensChanged handler) { m_tokensChanged = std::move(handler); }
    // Whether a 401 means an expired token; without a check every 401 counts.
    void setExpiredTokenCheck(ExpiredTokenCheck check) { m_expiredCheck = std::move(check); }

    CloudHttpCall send(const CloudHttpRequest &request, CloudHttpClient::Completion done,
                       CloudHttpClient::Progress progress = {});
    // Refreshes now (joins a refresh that runs). The result is ok, or the
    // failure: Unauthorized when refused, another kind when the endpoint could not be reached.
    void refresh(RefreshCompletion done);
    bool isRefreshing() const { return m_refreshing; }
    // Seconds a refresh may go without a sign of life before it fails.
    void setRefreshTimeoutSeconds(double seconds) { m_refreshTimeoutSeconds = seconds; }
    double refreshTimeoutSeconds() const { return m_refreshTimeoutSeconds; }

    // A refusal of the token endpoint: 400 or 401 (invalid_grant, invalid_client …).
    static bool isRefusal(const CloudHttpResponse &response);

private:
    void refreshFinished(const CloudHttpResponse &response);

    CloudHttpClient *m_http;
    CloudOAuthSettings m_settings;
    CloudOAuthTokens m_tokens;
    TokensChanged m_tokensChanged;
    ExpiredTokenCheck m_expiredCheck;
    bool m_refreshing = false;
    double m_refreshTimeoutSeconds = DefaultRefreshTimeoutSeconds;
    QList<RefreshCompletion> m_refreshWaiters;
};

} // namespace quorvix
