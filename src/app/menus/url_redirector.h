#pragma once

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <functional>

class QNetworkAccessManager;
#include <QNetworkReply>

namespace quorvix {

// One entry of the link map: a key, an optional old address it replaces and
// the current address.
class UrlMapItem {
public:
    const QString &key() const { return m_key; }
    void setKey(const QString &key) { m_key = key; }
    const QString &v1Url() const { return m_v1Url; }
    void setV1Url(const QString &url) { m_v1Url = url; }
    const QString &url() const { return m_url; }
    void setUrl(const QString &url) { m_url = url; }
    bool isValid() const { return !m_key.isEmpty() && !m_url.isEmpty(); }

private:
    QString m_key;
    QString m_v1Url;
    QString m_url;
};

// Help and support pages by symbolic key ("editor-help", "support-mac" …),
// looked up in a link map ("url-map" XML): the program's own copy
// ("quorvix_default_links.xml" in the resources), replaced by the web host's
// copy at most once a day. The refresh runs in the background with a 10 s
// timeout and reads at most 256 KiB; meanwhile the map in hand answers. The
// web copy is outside input: only https addresses are taken from it, and every
// page opens through the checked link opener.
class UrlRedirector : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 SyncIntervalSeconds = 86400;
    static constexpr qint64 MaxMapBytes = 256 * 1024;
    static constexpr int TimeoutMs = 10000;
    // The setting that names the web host of the map and the product's site.
    static const QString WebHostKey; // "UrlRedirector.WebHost"

    static UrlRedirector &instance();
    UrlRedirector();
    ~UrlRedirector() override;

    // Opens the page of a key; an unknown key is shown as an error notification.
    void openUrlByKey(const QString &key);
    QUrl syncedUrlByKey(const QString &key);
    // True when the link is on the product's older site and was opened here.
    bool handleOpenUrl(const QString &link);

    bool loadDefaultUrlMap();
    // A link-map document; false (map unchanged) when it is no link map.
    bool loadUrlMapDocument(const QByteArray &xml);
    // Starts the background refresh when it is due and none is running.
    void syncedUrlMapNeeded();
    QString urlForKey(const QString &key) const;
    QString urlForV1Url(const QString &link) const;
    static QString normalizeV1Url(const QString &text);

    const QList<UrlMapItem> &urlMap() const { return m_urlMap; }
    QDateTime nextSyncTime() const { return m_nextSyncTime; }
    void setNextSyncTime(const QDateTime &time) { m_nextSyncTime = time; }
    bool isRefreshing() const { return m_reply != nullptr; }

    // The web copy's address (https on the web host unless a test gives another).
    QUrl remoteMapUrl() const;
    void setRemoteMapUrl(const QUrl &url) { m_remoteUrl = url; }
    // The address prefix of the product's older site.
    QString productSitePrefix() const;
    using Clock = std::function<QDateTime()>;
    void setClock(Clock clock) { m_clock = std::move(clock); }
    void setTimeoutMs(int ms) { m_timeoutMs = ms; }

signals:
    // A background refresh ended; `loaded` when the web copy replaced the map.
    void refreshFinished(bool loaded);

private:
    QDateTime now() const;
    void refreshFinishedReply();
    void openAddress(const QString &address);

    QList<UrlMapItem> m_urlMap;
    QDateTime m_nextSyncTime;
    QNetworkAccessManager *m_network = nullptr;
    QPointer<QNetworkReply> m_reply;
    QByteArray m_received;
    bool m_tooLarge = false;
    QUrl m_remoteUrl;
    Clock m_clock;
    int m_timeoutMs = TimeoutMs;
};

} // namespace quorvix
