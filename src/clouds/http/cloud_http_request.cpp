/*
 * Builds the requests that go out over HTTP and reads what comes back. The factory functions fill
 * a plain request value for a download, a JSON post or a form post, and the caller may still
 * change it before it is sent. On the response side, headers are looked up, the body is parsed as
 * JSON on demand, and the status and Retry-After are turned into an error kind and a wait in
 * seconds. Requests and responses share one header search that ignores case. Nothing here touches
 * the network.
 */
#include "clouds/http/cloud_http_request.h"

#include <QJsonDocument>
#include <QLocale>
#include <QUrlQuery>

namespace quorvix {

namespace {

// Gives the first match, or -1 when there is none; with a repeated name, later entries are not
// seen through this search.
qsizetype headerIndex(const CloudHttpHeaders &headers, const QByteArray &name) {
    for (qsizetype i = 0; i < headers.size(); ++i) {
        if (headers.at(i).first.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

} // namespace

void CloudHttpRequest::setHeader(const QByteArray &name, const QByteArray &value) {
    const qsizetype i = headerIndex(headers, name);
    // Replacing in place keeps the entry's position and the spelling its name was first given.
    if (i >= 0)
        headers[i].second = value;
    else
        headers.append({name, value});
}

QByteArray CloudHttpRequest::header(const QByteArray &name) const {
    const qsizetype i = headerIndex(headers, name);
    return i >= 0 ? headers.at(i).second : QByteArray();
}

void CloudHttpRequest::removeHeader(const QByteArray &name) {
    // Unlike the lookup, this takes out every entry of that name, not just the first.
    headers.removeIf(
        [&name](const auto &header) { return header.first.compare(name, Qt::CaseInsensitive) == 0; });
}

CloudHttpRequest CloudHttpRequest::download(const QUrl &url, const QString &localFile, qint64 expectedBytes) {
    CloudHttpRequest request;
    request.url = url;
    request.downloadFile = localFile;
    request.expectedDownloadBytes = expectedBytes;
    request.idempotent = true;
    return request;
}

CloudHttpRequest CloudHttpRequest::json(const QUrl &url, const QJsonObject &body) {
    CloudHttpRequest request;
    request.method = QByteArrayLiteral("POST");
    request.url = url;
    request.body = QJsonDocument(body).toJson(QJsonDocument::Compact);
    request.setHeader(QByteArrayLiteral("Content-Type"), QByteArrayLiteral("application/json"));
    return request;
}

CloudHttpRequest CloudHttpRequest::form(const QUrl &url, const QList<QPair<QString, QString>> &fields) {
    CloudHttpRequest request;
    request.method = QByteArrayLiteral("POST");
    request.url = url;
    QByteArray body;
    for (const auto &[name, value] : fields) {
        if (!body.isEmpty())
            body += '&';
        // Encoding both sides keeps a '&' or '=' inside a field from being read as a separator:
        // the field "a b" with value "1&2" becomes a%20b=1%262.
        body += QUrl::toPercentEncoding(name) + '=' + QUrl::toPercentEncoding(value);
    }
    request.body = body;
    request.setHeader(QByteArrayLiteral("Content-Type"),
                      QByteArrayLiteral("application/x-www-form-urlencoded"));
    return request;
}

CloudHttpResponse CloudHttpResponse::failure(CloudHttpErrorKind kind, const QString &text) {
    CloudHttpResponse response;
    response.error = kind;
    response.errorText = text;
    return response;
}

QByteArray CloudHttpResponse::header(const QByteArray &name) const {
    const qsizetype i = headerIndex(headers, name);
    return i >= 0 ? headers.at(i).second : QByteArray();
}

QJsonObject CloudHttpResponse::json() const {
    // The parse kept holds the body's bytes, so a body assigned or changed
    // since has other bytes: the same bytes are the same body.
    if (m_parsedJson && m_parsedJson->body.constData() == body.constData() &&
        m_parsedJson->body.size() == body.size())
        return m_parsedJson->object;
    const QJsonDocument document = QJsonDocument::fromJson(body);
    QJsonObject object = document.isObject() ? document.object() : QJsonObject();
    // The kept copy shares the body's buffer, so a later write to the body must detach to a new
    // one, and the old address cannot be reused while the copy lives. That makes comparing pointer
    // and size enough. A body that is not a JSON object is kept too, as an empty object.
    m_parsedJson = std::make_shared<const ParsedJson>(ParsedJson{body, object});
    return object;
}

CloudHttpErrorKind cloudHttpErrorKindForStatus(int status) {
    // Redirects count as no error here, as does a status of 0.
    if (status < 400)
        return CloudHttpErrorKind::None;
    switch (status) {
    case 401:
        return CloudHttpErrorKind::Unauthorized;
    case 403:
        return CloudHttpErrorKind::Forbidden;
    case 404:
        return CloudHttpErrorKind::NotFound;
    case 409:
        return CloudHttpErrorKind::Conflict;
    case 412:
        return CloudHttpErrorKind::PreconditionFailed;
    case 429:
        return CloudHttpErrorKind::TooManyRequests;
    default:
        return status >= 500 && status < 600 ? CloudHttpErrorKind::ServerError
                                             : CloudHttpErrorKind::OtherStatus;
    }
}

namespace {

// An HTTP date: "Wed, 21 Oct 2015 07:28:00 GMT"; invalid when it is none.
QDateTime parseHttpDate(const QByteArray &value) {
    QDateTime date = QLocale::c().toDateTime(QString::fromLatin1(value.trimmed()),
                                             QStringLiteral("ddd, dd MMM yyyy HH:mm:ss 'GMT'"));
    // The quoted GMT in the format is matched as mere text, so the parsed time is taken as local;
    // this relabels it as UTC without shifting the clock reading.
    if (date.isValid())
        date.setTimeSpec(Qt::UTC);
    return date;
}

} // namespace

// Returns the seconds to wait, or -1 when the value is empty, negative or unreadable. A date
// already past gives 0.
double parseRetryAfter(const QByteArray &value, const QDateTime &now, const QByteArray &answerDate) {
    const QByteArray text = value.trimmed();
    if (text.isEmpty())
        return -1;
    bool ok = false;
    const double seconds = text.toDouble(&ok);
    if (ok)
        return seconds >= 0 ? seconds : -1;
    const QDateTime date = parseHttpDate(text);
    if (!date.isValid())
        return -1;
    // A moment on the server's clock, which may be far from ours.
    const QDateTime serverNow = parseHttpDate(answerDate);
    // With an answer dated 07:28:00 and a Retry-After of 07:28:30 the wait is 30 seconds, however
    // wrong the local clock is; that clock counts only when the answer's date cannot be read.
    return std::max(0.0, (serverNow.isValid() ? serverNow : now).msecsTo(date) / 1000.0);
}

QUrl cloudHttpOrigin(const QUrl &url) {
    QUrl origin;
    origin.setScheme(url.scheme().toLower());
    origin.setHost(url.host().toLower());
    origin.setPort(url.port(url.scheme() == QLatin1String("https") ? 443 : 80));
    return origin;
}

QString cloudHttpLogLine(const QByteArray &method, const QUrl &url, int status) {
    // The query is left out, since it may carry tokens. Passing all texts to one arg() call keeps
    // a percent sign in the path from being taken as a placeholder.
    return QStringLiteral("%1 %2%3 %4")
        .arg(QString::fromLatin1(method), url.host(), url.path(),
             status > 0 ? QString::number(status) : QStringLiteral("-"));
}

} // namespace quorvix
