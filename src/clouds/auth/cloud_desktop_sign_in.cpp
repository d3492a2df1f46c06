/*
 * Runs one OAuth authorisation-code sign-in at a time: a local listener takes the browser's
 * redirect, Qt's flow trades the code for tokens, and a completion gets the outcome. start()
 * prepares the listener, flow and expiry timer, then opens the browser through grant(). Success,
 * refusal and timeout all end in finish(), which clears the state before reporting, so the first
 * outcome wins. The network manager belongs to the shared HTTP client, so its replies are filtered
 * before one is read as a refusal.
 */
#include "clouds/auth/cloud_desktop_sign_in.h"

#include <QCryptographicHash>
#include <QDesktopServices>
#include <QHostAddress>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QOAuth2AuthorizationCodeFlow>
#include <QRandomGenerator>
#include <QUrlQuery>

#include "clouds/auth/cloud_sign_in_listener.h"
#include "clouds/http/cloud_http_client.h"
#include "platform/string_table.h"
#include "store/cloud/cloud_clock.h"
#include "store/object_format.h"

namespace quorvix {

namespace {

// setFilterRules() replaces rules set by an earlier call and acts on the whole process, so it runs
// only once.
void silenceLibraryLogging() {
    static bool done = false;
    if (done)
        return;
    done = true;
    QLoggingCategory::setFilterRules(QStringLiteral("qt.networkauth*=false"));
}

// Query and fragment are left out of the comparison. An absent port counts as -1, so it differs
// from an explicitly written default port.
bool sameEndpoint(const QUrl &a, const QUrl &b) {
    return a.scheme() == b.scheme() && a.host() == b.host() && a.port(-1) == b.port(-1) &&
           a.path() == b.path();
}

// The text of a token endpoint's refusal, without echoing anything it was sent.
QString refusalText(const QByteArray &body, int status) {
    // A body that is not JSON gives an empty object, so the status is used: 503 becomes "HTTP
    // 503". Status 0 gives an empty string, which the caller replaces with a general message.
    const QJsonObject object = QJsonDocument::fromJson(body).object();
    const QString description = object.value(QStringLiteral("error_description")).toString();
    const QString error = object.value(QStringLiteral("error")).toString();
    if (!description.isEmpty())
        return description;
    if (!error.isEmpty())
        return error;
    return status > 0 ? QStringLiteral("HTTP %1").arg(status) : QString();
}

// What the user is told of an error the browser came back with: the
// service's own description, else words for its code rather than the bare
// code ("access_denied" is the user's own "no" at the consent page).
QString declinedText(const QString &error, const QString &description) {
    if (!description.isEmpty())
        return description;
    if (error == QLatin1String("access_denied"))
        return localizedString(QStringLiteral("cloud_sign_in_declined"));
    return stringWithObjectFormat(localizedString(QStringLiteral("cloud_sign_in_refused_fmt")), {error});
}

} // namespace

// `http` must not be null, as its manager is used at once. The connection lasts as long as this
// object; tokenReplyFinished() ignores replies while no sign-in runs.
CloudDesktopSignIn::CloudDesktopSignIn(CloudHttpClient *http, QObject *parent)
    : QObject(parent), m_http(http) {
    silenceLibraryLogging();
    m_expiry.setSingleShot(true);
    connect(&m_expiry, &QTimer::timeout, this, [this] {
        finish({false, {}, localizedString(QStringLiteral("cloud_sign_in_timed_out"))});
    });
    connect(m_http->networkAccessManager(), &QNetworkAccessManager::finished, this,
            &CloudDesktopSignIn::tokenReplyFinished);
}

CloudDesktopSignIn::~CloudDesktopSignIn() {
    cancel();
}

// False means that the running sign-in could not be replaced, and `done` is dropped. True means
// that the attempt was taken on; even a failure is reported through `done`, possibly before this
// returns. A cancelled or replaced attempt never calls its completion.
bool CloudDesktopSignIn::start(const CloudOAuthSettings &settings, OpenBrowser openBrowser, Completion done) {
    if (m_running) {
        if (!acceptsStart())
            return false;
        cancel();
    }
    m_running = true;
    const quint64 generation = ++m_generation;
    m_settings = settings;
    m_done = std::move(done);
    m_verifier = makeCodeVerifier();

    // 127.0.0.1 only: the default of the handler is every interface.
    m_handler = new CloudSignInListener(settings.redirectHost, this);
    m_handler->setPages(localizedString(QStringLiteral("cloud_sign_in_close_tab")),
                        localizedString(QStringLiteral("cloud_sign_in_not_signed_in_tab")));
    if (!m_handler->isListening()) {
        // Reports after start() has returned. The generation guards against a stale report: if
        // attempt 4 is cancelled and attempt 5 begins before this fires, 4 no longer matches and
        // nothing happens.
        QTimer::singleShot(0, this, [this, generation] {
            if (generation == m_generation)
                finish({false, {}, localizedString(QStringLiteral("cloud_sign_in_no_listener"))});
        });
        return true;
    }

    m_flow = new QOAuth2AuthorizationCodeFlow(m_http->networkAccessManager(), this);
    m_flow->setClientIdentifier(settings.clientId);
    if (!settings.clientSecret.isEmpty())
        m_flow->setClientIdentifierSharedKey(settings.clientSecret);
    m_flow->setAuthorizationUrl(settings.authorizationUrl);
    m_flow->setAccessTokenUrl(settings.tokenUrl);
    m_flow->setScope(settings.scope);
    // A state of our own making, of characters that need no escaping.
    m_flow->setState(QString::fromLatin1(makeCodeVerifier().left(32)));
    m_flow->setReplyHandler(m_handler);
    // The lambda below needs its own copies, since finish() clears m_verifier while the flow lives
    // on until its deferred deletion.
    const QByteArray challenge = codeChallengeS256(m_verifier);
    const QByteArray verifier = m_verifier;
    const auto extras = settings.extraAuthorizationParameters;
    const bool noScope = settings.scope.isEmpty();
    // This Qt has no PKCE switch: the challenge goes with the authorisation
    // request and the verifier with the token request.
    m_flow->setModifyParametersFunction(
        [challenge, verifier, extras, noScope](QAbstractOAuth::Stage stage,
                                               QMultiMap<QString, QVariant> *parameters) {
            if (stage == QAbstractOAuth::Stage::RequestingAuthorization) {
                parameters->insert(QStringLiteral("code_challenge"), QString::fromLatin1(challenge));
                parameters->insert(QStringLiteral("code_challenge_method"), QStringLiteral("S256"));
                for (const auto &[name, value] : extras)
                    parameters->insert(name, value);
                // Leaves the parameter out altogether instead of sending an empty scope.
                if (noScope)
                    parameters->remove(QStringLiteral("scope"));
            } else if (stage == QAbstractOAuth::Stage::RequestingAccessToken) {
                parameters->insert(QStringLiteral("code_verifier"), QString::fromLatin1(verifier));
            }
            // Applies at every stage, so a client without a secret sends no empty parameter.
            if (parameters->value(QStringLiteral("client_secret")).toString().isEmpty())
                parameters->remove(QStringLiteral("client_secret"));
        });
    connect(m_flow, &QAbstractOAuth::authorizeWithBrowser, this, [this, openBrowser](const QUrl &url) {
        // Only the browser coming back with the state of this request is heard.
        if (m_handler)
            m_handler->setExpectedState(
                QUrlQuery(url).queryItemValue(QStringLiteral("state"), QUrl::FullyDecoded));
        // A missing callback counts as a browser that failed to open. finish() then runs inside
        // grant().
        if (!openBrowser || !openBrowser(url))
            finish({false, {}, localizedString(QStringLiteral("cloud_sign_in_no_browser"))});
    });
    connect(m_flow, &QAbstractOAuth::granted, this, [this] {
        if (!m_flow)
            return;
        // The expiry is kept on the clock the requests are planned by.
        CloudOAuthTokens tokens;
        tokens.accessToken = m_flow->token();
        tokens.refreshToken = m_flow->refreshToken();
        tokens.accountId = m_flow->extraTokens().value(QStringLiteral("account_id")).toString();
        // The remaining lifetime is measured on the system clock and added to the client's clock:
        // with 3600 seconds left, the expiry is the client's now plus 3600 seconds, even if the
        // two clocks differ.
        const QDateTime expiration = m_flow->expirationAt();
        if (expiration.isValid())
            tokens.expiresAt =
                m_http->clock()->now().addMSecs(QDateTime::currentDateTimeUtc().msecsTo(expiration));
        finish({true, tokens, QString()});
    });
    connect(m_flow, &QAbstractOAuth2::error, this,
            [this](const QString &error, const QString &description, const QUrl &) {
                finish({false, {}, declinedText(error, description)});
            });
    // Must start before grant(): a finish() within grant() stops the timer, which would otherwise
    // run on for a sign-in already over.
    m_expiry.start(MaximumFlowSeconds * 1000);
    // The browser opens within grant(): a start it brings about is not a new Connect.
    m_starting = true;
    m_flow->grant();
    // m_flow may already be null here, if finish() ran during grant().
    m_starting = false;
    return true;
}

// A running sign-in can be replaced only while it waits for the browser, such as after the user
// closed the tab. Once the redirect is taken, the code is being exchanged and a new start is
// refused.
bool CloudDesktopSignIn::acceptsStart() const {
    return !m_running || (!m_starting && !(m_handler && m_handler->redirectTaken()));
}

// Called for every finished request of the shared manager. Only a failed reply from the token
// address without the HTTP client's own marker gets through.
void CloudDesktopSignIn::tokenReplyFinished(QNetworkReply *reply) {
    // The flow's own token request reports no refusal: it is seen here.
    if (!m_running || !m_flow || !reply ||
        reply->request().attribute(QNetworkRequest::User).toInt() == CloudHttpClient::RequestMarker ||
        !sameEndpoint(reply->url(), m_settings.tokenUrl) || reply->error() == QNetworkReply::NoError)
        return;
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // peek() leaves the body unread for other handlers of the same reply.
    QString text = refusalText(reply->peek(reply->bytesAvailable()), status);
    if (text.isEmpty())
        text = localizedString(QStringLiteral("cloud_sign_in_failed"));
    finish({false, {}, text});
}

// Dropping the completion first makes finish() tear everything down without reporting.
void CloudDesktopSignIn::cancel() {
    if (!m_running)
        return;
    m_done = nullptr;
    finish({});
}

QUrl CloudDesktopSignIn::redirectUrl() const {
    return m_running && m_handler && m_handler->isListening() ? QUrl(m_handler->callback()) : QUrl();
}

void CloudDesktopSignIn::finish(const CloudSignInResult &result) {
    if (!m_running)
        return;
    // Cleared first, so a further finish() or cancel() set off by the teardown returns at once.
    m_running = false;
    m_expiry.stop();
    m_verifier.clear();
    if (m_flow) {
        // finish() can run inside one of the flow's own signals, so deletion is deferred, and
        // disconnecting keeps later signals from arriving here.
        m_flow->disconnect(this);
        m_flow->deleteLater();
        m_flow = nullptr;
    }
    if (m_handler) {
        // Stops listening now rather than at the deferred deletion, so a following start() does
        // not meet the old listener.
        m_handler->close();
        m_handler->deleteLater();
        m_handler = nullptr;
    }
    // The completion is moved out and called last, when the state is already clear, so it may call
    // start() again.
    const Completion done = std::exchange(m_done, nullptr);
    if (done)
        done(result);
}

bool CloudDesktopSignIn::openInSystemBrowser(const QUrl &url) {
    return QDesktopServices::openUrl(url);
}

// Picks 64 characters, within the 43 to 128 that PKCE allows. The - 1 leaves out the terminating
// zero, so the index runs from 0 to 65 over the 66 characters.
QByteArray CloudDesktopSignIn::makeCodeVerifier() {
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-._~";
    QByteArray verifier(64, Qt::Uninitialized);
    for (char &c : verifier)
        c = alphabet[QRandomGenerator::system()->bounded(int(sizeof(alphabet) - 1))];
    return verifier;
}

// The 32-byte hash encodes to 44 characters ending in one "=", and 43 remain without it. The
// server repeats this on the verifier, so the encoding must match exactly.
QByteArray CloudDesktopSignIn::codeChallengeS256(const QByteArray &verifier) {
    return QCryptographicHash::hash(verifier, QCryptographicHash::Sha256)
        .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
}

} // namespace quorvix
