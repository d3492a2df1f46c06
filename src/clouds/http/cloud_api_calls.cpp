/*
 * Joins a base address, a path and query pairs into one call's URL; a base path "/v3/" and path
 * "/files" give "/v3/files".
 */
#include "clouds/http/cloud_api_calls.h"

namespace quorvix {

QUrl cloudApiUrl(const QUrl &base, const QString &path, const QList<QPair<QString, QString>> &query) {
    QUrl url = base;
    QString basePath = url.path();
    if (basePath.endsWith(QLatin1Char('/')))
        basePath.chop(1);
    url.setPath(basePath + path, QUrl::TolerantMode);
    if (query.isEmpty())
        return url;
    QByteArray text;
    for (const auto &[name, value] : query) {
        if (!text.isEmpty())
            text += '&';
        text += QUrl::toPercentEncoding(name) + '=' + QUrl::toPercentEncoding(value);
    }
    // The text is already encoded, so strict parsing leaves its escapes alone.
    url.setQuery(QString::fromLatin1(text), QUrl::StrictMode);
    return url;
}

} // namespace quorvix
