/*
 * Sends requests with the account's bearer token and gets a new token when the old one ends.
 * send() wraps each request in a SessionCall, which refreshes first if the token is about to end,
 * sends, and on a 401 for an expired token tries once more. The calls meet in refresh(): the first
 * one posts to the token endpoint, later ones only join the list of waiters. refreshFinished()
 * stores the new tokens before it answers the waiters, because each waiting call then reads its
 * token from the session.
 */
#include "clouds/auth/cloud_oauth_session.h"

#include <QPointer>
#include <QTimer>

#include "platform/string_table.h"
#include "store/cloud/cloud_clock.h"

namespace quorvix {

namespace {

// The failure of a request that needs the account to sign in again: `response`
// so marked, or a 401 made here when the session has no token.
CloudHttpResponse signInRequired(CloudHttpResponse response) {
    response.error = CloudHttpErrorKind::Unauthorized;
    response.errorText = localizedString(QStringLiteral("cloud_sign_in_required"));
    return response;
}

CloudHttpResponse signInRequired(int status) {
    CloudHttpResponse response;
    response.status = status;
    return signInRequired(response);
}

// One request of the session through its refreshes and its second try.
class SessionCall : public CloudHttpCancelable, public std::enable_shared_from_this<SessionCall> {
public:
    SessionCall(CloudOAuthSession *session, const CloudHttpRequest &request, CloudHttpClient::Completion done,
                CloudHttpClient::Progress progress, CloudOAuthSession::ExpiredTokenCheck expiredCheck)
        : m_session(session), m_request(request), m_done(std::move(done)), m_progress(std::move(progress)),
          m_expiredCheck(std::move(expiredCheck)) {}

    // Ends the call without a report. A refresh it waits for goes on, since other calls may share
    // it; the cleared flag makes this call ignore the result.
    void cancel() override {
        m_running = false;
        m_done = nullptr;
        m_inner.cancel();
    }
    bool isRunning() const override { return m_running; }

    void start() {
        CloudOAuthSession *session = m_session;
        const CloudOAuthTokens &tokens = session->tokens();
        // With an end at 12:00:50 and a margin of 60 seconds, a request at 12:00:00 refreshes
        // first, as 12:01:00 is past the end. Without a refresh token the access token is sent as
        // it is, and a 401 is then reported.
        if (!tokens.refreshToken.isEmpty() &&
            tokens.expiresWithin(session->http()->clock()->now(), CloudOAuthSession::RefreshMarginSeconds)) {
            refreshThenSend();
            return;
        }
        sendWithToken();
    }

private:
    void sendWithToken() {
        if (!m_running || !m_session)
            return;
        // Remembered so that replied() can tell whether the session got another token while this
        // request was under way.
        m_usedToken = m_session->tokens().accessToken;
        if (m_usedToken.isEmpty()) {
            // Signed out meanwhile; answered from the event loop like every report.
            QTimer::singleShot(0, m_session->http(),
                               [self = shared_from_this()] { self->report(signInRequired(401)); });
            return;
        }
        // The header goes on a copy; a second try starts again from the plain request and takes
        // the token current by then.
        CloudHttpRequest request = m_request;
        request.setHeader(QByteArrayLiteral("Authorization"), "Bearer " + m_usedToken.toUtf8());
        auto self = shared_from_this();
        m_inner = m_session->http()->send(
            request, [self](const CloudHttpResponse &response) { self->replied(response); }, m_progress);
    }

    void replied(const CloudHttpResponse &response) {
        if (!m_running)
            return;
        // A second try needs a refresh token and, if a check is set, its word that the token
        // expired. A refresh made in start() does not count as a try, so one request can wait for
        // two refreshes: one by the clock, one after a 401.
        const bool expired = response.error == CloudHttpErrorKind::Unauthorized && !m_retried && m_session &&
                             !m_session->tokens().refreshToken.isEmpty() &&
                             (!m_expiredCheck || m_expiredCheck(response));
        if (!expired) {
            report(response);
            return;
        }
        // Set before both ways of trying again, so a second 401 is reported and cannot loop.
        m_retried = true;
        // Another request may have refreshed the token already.
        if (m_session->tokens().accessToken != m_usedToken) {
            // Two requests go out with token A and both get a 401. The first refreshes to B; the
            // second finds B here and is sent again without another refresh.
            sendWithToken();
            return;
        }
        refreshThenSend();
    }

    void refreshThenSend() {
        auto self = shared_from_this();
        // The lambda holds the call alive while it waits. When the refresh fails, the caller gets
        // that failure in place of the 401 that led to it.
        m_session->refresh([self](const CloudHttpResponse &result) {
            if (!self->m_running)
                return;
            if (result.ok())
                self->sendWithToken();
            else
                self->report(result);
        });
    }

    void report(const CloudHttpResponse &response) {
        if (!m_running)
            return;
        // The call is marked as ended and gives up its completion before running it, so a
        // completion that cancels the call finds nothing left to do and no second report can
        // follow.
        m_running = false;
        const auto done = std::exchange(m_done, nullptr);
        if (done)
            done(response);
    }

    QPointer<CloudOAuthSession> m_session;
    CloudHttpRequest m_request;
    CloudHttpClient::Completion m_done;
    CloudHttpClient::Progress m_progress;
    CloudOAuthSession::ExpiredTokenCheck m_expiredCheck;
    // The request now under way; a second try replaces it, so cancel() reaches the current one.
    CloudHttpCall m_inner;
    QString m_usedToken;
    bool m_retried = false;
    bool m_running = true;
};

} // namespace

CloudOAuthSession::CloudOAuthSession(CloudHttpClient *http, QObject *parent)
    : QObject(parent), m_http(http) {}

// The tokens go first, so a waiter that looks at the session while being answered finds it signed
// out. The 401 made here counts as a refusal in refreshFinished(), so the waiters also see
// signInRefused.
void CloudOAuthSession::clear() {
    m_tokens = CloudOAuthTokens();
    if (m_refreshing)
        refreshFinished(signInRequired(401));
}

CloudHttpCall CloudOAuthSession::send(const CloudHttpRequest &request, CloudHttpClient::Completion done,
                                      CloudHttpClient::Progress progress) {
    auto call = std::make_shared<SessionCall>(
        this, request,
        [done = std::move(done)](const CloudHttpResponse &response) {
            if (done)
                done(response);
        },
        std::move(progress), m_expiredCheck);
    // The call lives in the completions it waits for (the request's or a refresh's).
    call->start();
    return CloudHttpCall(call);
}

// The waiter is queued before the check for a running refresh, so a caller that joins is answered
// together with the one that started it.
void CloudOAuthSession::refresh(RefreshCompletion done) {
    m_refreshWaiters.append(std::move(done));
    if (m_refreshing)
        return;
    m_refreshing = true;
    QList<QPair<QString, QString>> fields = {{QStringLiteral("grant_type"), QStringLiteral("refresh_token")},
                                             {QStringLiteral("refresh_token"), m_tokens.refreshToken},
                                             {QStringLiteral("client_id"), m_settings.clientId}};
    if (!m_settings.clientSecret.isEmpty())
        fields.append({QStringLiteral("client_secret"), m_settings.clientSecret});
    CloudHttpRequest request = CloudHttpRequest::form(m_settings.tokenUrl, fields);
    request.inactivityTimeoutSeconds = m_refreshTimeoutSeconds;
    // The answer may come after the session is deleted; it is then dropped.
    QPointer<CloudOAuthSession> self(this);
    m_http->send(request, [self](const CloudHttpResponse &response) {
        if (self)
            self->refreshFinished(response);
    });
}

bool CloudOAuthSession::isRefusal(const CloudHttpResponse &response) {
    return response.status == 400 || response.status == 401;
}

void CloudOAuthSession::refreshFinished(const CloudHttpResponse &response) {
    if (!m_refreshing)
        return;
    // Reset before the waiters run, so one that calls refresh() again starts a new refresh instead
    // of joining the one that just ended.
    m_refreshing = false;
    CloudHttpResponse result = response;
    if (response.ok()) {
        // The current tokens serve as the previous ones, so an answer without a new refresh token
        // keeps the old one.
        const CloudOAuthTokens tokens =
            CloudOAuthTokens::fromTokenResponse(response.json(), m_http->clock()->now(), m_tokens);
        // The session's own tokens are checked before the new ones are stored, so an answer that
        // arrives after a sign-out cannot sign the account in again.
        if (!m_tokens.isValid()) {
            result = signInRequired(result); // signed out meanwhile
        } else if (tokens.isValid()) {
            m_tokens = tokens;
            if (m_tokensChanged)
                m_tokensChanged(m_tokens);
        } else {
            // Not a refusal (a proxy's page, a body cut off): the sign-in is
            // kept and the next request refreshes again.
            result =
                CloudHttpResponse::failure(CloudHttpErrorKind::OtherStatus,
                                           localizedString(QStringLiteral("cloud_token_answer_unreadable")));
        }
    } else if (isRefusal(response)) {
        // An answer of 400 with the error "invalid_grant" gives the sign-in text followed by "
        // (invalid_grant)". The stored tokens are left as they are. Failures that are no refusal,
        // such as a 503, reach the waiters unchanged.
        result = signInRequired(result);
        result.signInRefused = true;
        const QString reason = response.json().value(QStringLiteral("error")).toString();
        if (!reason.isEmpty())
            result.errorText += QStringLiteral(" (%1)").arg(reason);
    }
    // The list is taken out first: a waiter may call refresh(), which appends to m_refreshWaiters
    // while this loop runs.
    const auto waiters = std::exchange(m_refreshWaiters, {});
    for (const auto &waiter : waiters)
        waiter(result);
}

} // namespace quorvix
