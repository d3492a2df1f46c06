/*
 * Turns symbolic help keys and old site links into current page addresses and opens them. The
 * constructor loads the bundled map into m_urlMap, so lookups can answer before the network is
 * touched. openUrlByKey, syncedUrlByKey and handleOpenUrl first ask syncedUrlMapNeeded for a
 * refresh, then answer at once from the map in hand; a newer map serves later calls. The reply's
 * bytes gather in m_received, and refreshFinishedReply parses them and moves m_nextSyncTime.
 */
#include "app/menus/url_redirector.h"

#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QXmlStreamReader>
#include <QtDebug>

#include "model/feedback_center.h"
#include "platform/link_opener.h"
#include "platform/string_table.h"
#include "platform/user_defaults.h"

namespace quorvix {

const QString UrlRedirector::WebHostKey = QStringLiteral("UrlRedirector.WebHost");

namespace {

const QString DefaultWebHost = QStringLiteral("www.fenwrightlabs.com");

bool isHttpsAddress(const QString &text) {
    const QUrl url(text, QUrl::StrictMode);
    return url.isValid() && url.scheme() == QLatin1String("https") && !url.host().isEmpty();
}

} // namespace

UrlRedirector &UrlRedirector::instance() {
    static UrlRedirector *redirector = new UrlRedirector;
    return *redirector;
}

// The first sync time is the moment of construction, so the first lookup after it already finds a
// refresh due. A failed load leaves the map empty.
UrlRedirector::UrlRedirector() : m_nextSyncTime(QDateTime::currentDateTimeUtc()) {
    loadDefaultUrlMap();
}

UrlRedirector::~UrlRedirector() {
    if (m_reply)
        m_reply->abort();
}

QDateTime UrlRedirector::now() const {
    return m_clock ? m_clock() : QDateTime::currentDateTimeUtc();
}

QUrl UrlRedirector::remoteMapUrl() const {
    if (m_remoteUrl.isValid())
        return m_remoteUrl;
    QString host = UserDefaults::standardUserDefaults().stringForKey(WebHostKey);
    if (host.isEmpty())
        host = DefaultWebHost;
    QUrl url;
    url.setScheme(QStringLiteral("https"));
    url.setHost(host);
    url.setPath(QStringLiteral("/quorvix/appdata/quorvix_links.xml"));
    return url;
}

QString UrlRedirector::productSitePrefix() const {
    QString host = UserDefaults::standardUserDefaults().stringForKey(WebHostKey);
    if (host.isEmpty())
        host = DefaultWebHost;
    // The closing slash is part of the prefix, so a longer host name that merely begins with this
    // one does not match in handleOpenUrl.
    return QStringLiteral("https://") + host + QLatin1Char('/');
}

bool UrlRedirector::loadDefaultUrlMap() {
    QFile file(resourceDirectory() + QStringLiteral("/quorvix_default_links.xml"));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    return loadUrlMapDocument(file.read(MaxMapBytes));
}

bool UrlRedirector::loadUrlMapDocument(const QByteArray &xml) {
    if (xml.isEmpty())
        return false;
    QXmlStreamReader reader(xml);
    // Only the root and its direct "url" children count.
    if (!reader.readNextStartElement() ||
        reader.name().compare(QLatin1String("url-map"), Qt::CaseInsensitive) != 0)
        return false;
    // Entries gather in a local list, so a document rejected later leaves m_urlMap as it was.
    QList<UrlMapItem> items;
    while (reader.readNextStartElement()) {
        if (reader.name() == QLatin1String("url")) {
            const QXmlStreamAttributes attributes = reader.attributes();
            UrlMapItem item;
            item.setKey(attributes.value(QLatin1String("key")).toString());
            item.setV1Url(normalizeV1Url(attributes.value(QLatin1String("v1url")).toString()));
            item.setUrl(attributes.value(QLatin1String("url")).toString());
            // Pages open in the browser: an address that is not https is not taken.
            if (item.isValid() && isHttpsAddress(item.url()))
                items.append(item);
        }
        // readNextStartElement stops at the end of the current element, so each child must be
        // skipped whole to reach its next sibling.
        reader.skipCurrentElement();
    }
    // A document cut short is accepted with the entries read so far; another parse error rejects
    // it. A url-map with no usable entries also loads, and empties the map.
    if (reader.hasError() && reader.error() != QXmlStreamReader::PrematureEndOfDocumentError)
        return false;
    m_urlMap = items;
    return true;
}

QString UrlRedirector::normalizeV1Url(const QString &text) {
    // One trailing slash goes and a lone slash stays: "a/" becomes "a", "a//" becomes "a/".
    // Loading and lookup both use this, so the two forms of an old address compare equal.
    if (text.size() >= 2 && text.endsWith(QLatin1Char('/')))
        return text.left(text.size() - 1);
    return text;
}

void UrlRedirector::syncedUrlMapNeeded() {
    // The time must be strictly past. A failed refresh leaves m_nextSyncTime alone, so the next
    // call tries again.
    if (m_reply || now() <= m_nextSyncTime)
        return;
    if (!m_network)
        m_network = new QNetworkAccessManager(this);
    QNetworkRequest request(remoteMapUrl());
    request.setTransferTimeout(m_timeoutMs);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    m_received.clear();
    m_tooLarge = false;
    m_reply = m_network->get(request);
    connect(m_reply, &QNetworkReply::readyRead, this, [this] {
        if (!m_reply)
            return;
        // Asking for one byte beyond the limit tells a map of exactly 262144 bytes, which is
        // accepted, from a longer one.
        m_received += m_reply->read(MaxMapBytes + 1 - m_received.size());
        if (m_received.size() > MaxMapBytes) {
            // Set before abort(), which emits finished and so runs refreshFinishedReply, where the
            // flag is read.
            m_tooLarge = true;
            m_reply->abort();
        }
    });
    connect(m_reply, &QNetworkReply::finished, this, &UrlRedirector::refreshFinishedReply);
}

void UrlRedirector::refreshFinishedReply() {
    QNetworkReply *reply = m_reply;
    // Cleared first, so a receiver of refreshFinished sees isRefreshing() false and may start
    // another refresh. The reply is released with deleteLater because it may still be emitting the
    // signal that led here.
    m_reply = nullptr;
    if (!reply)
        return;
    reply->deleteLater();
    bool loaded = false;
    if (reply->error() == QNetworkReply::NoError && !m_tooLarge) {
        m_received += reply->read(MaxMapBytes + 1 - m_received.size());
        if (m_received.size() <= MaxMapBytes && loadUrlMapDocument(m_received)) {
            m_nextSyncTime = now().addSecs(SyncIntervalSeconds);
            loaded = true;
        }
    }
    if (!loaded)
        qInfo().noquote() << "Link map not refreshed:"
                          << (m_tooLarge ? QStringLiteral("too large") : reply->errorString());
    m_received.clear();
    emit refreshFinished(loaded);
}

QString UrlRedirector::urlForKey(const QString &key) const {
    if (key.isEmpty())
        return QString();
    // With duplicate keys the first entry in document order wins.
    for (const UrlMapItem &item : m_urlMap)
        if (item.key().compare(key, Qt::CaseInsensitive) == 0)
            return item.url();
    return QString();
}

QString UrlRedirector::urlForV1Url(const QString &link) const {
    if (link.isEmpty())
        return QString();
    const QString normalized = normalizeV1Url(link);
    for (const UrlMapItem &item : m_urlMap)
        if (!item.v1Url().isEmpty() && item.v1Url().compare(normalized, Qt::CaseInsensitive) == 0)
            return item.url();
    return QString();
}

void UrlRedirector::openAddress(const QString &address) {
    const LinkOpener::Result result = LinkOpener::instance().openUrl(QUrl(address));
    if (!result.opened())
        FeedbackCenter::feedbackCenter().showEditorNotification(
            result.error.description, result.error.failureReason, FeedbackStateError);
}

void UrlRedirector::openUrlByKey(const QString &key) {
    syncedUrlMapNeeded();
    const QString address = urlForKey(key);
    if (address.isEmpty()) {
        FeedbackCenter::feedbackCenter().showEditorNotification(
            QStringLiteral("openURLByKey"), QStringLiteral("No URL found for key:\n%1").arg(key),
            FeedbackStateError);
        return;
    }
    openAddress(address);
}

QUrl UrlRedirector::syncedUrlByKey(const QString &key) {
    syncedUrlMapNeeded();
    const QString address = urlForKey(key);
    return address.isEmpty() ? QUrl() : QUrl(address);
}

bool UrlRedirector::handleOpenUrl(const QString &link) {
    if (link.isEmpty() || !link.startsWith(productSitePrefix(), Qt::CaseInsensitive))
        return false;
    syncedUrlMapNeeded();
    const QString mapped = urlForV1Url(link);
    // An older link without a mapping opens as it stands and still counts as handled.
    openAddress(mapped.isEmpty() ? link : mapped);
    return true;
}

} // namespace quorvix
