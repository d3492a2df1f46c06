#pragma once

// What the tests of every cloud service share: a stand-in for the system
// browser that follows the authorisation page's redirect to the loopback
// listener, and a delegate that records a synchronizer's reports.

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QUrl>
#include <QVariant>

#include <functional>

#include "store/cloud/cloud_file_synchronizer.h"

namespace quorvix::test {

// Answers a synchronizer's report.
struct SyncReport {
    bool done = false;
    QString fileId;
    QString error;
    QVariant userInfo;
};

class RecordingSyncDelegate : public CloudFileSynchronizerDelegate {
public:
    void syncCompleted(CloudTask *, const QString &fileId, const QVariant &userInfo,
                       const QString &error) override {
        reports.append({true, fileId, error, userInfo});
    }
    QList<SyncReport> reports;
};

// A browser that follows the authorisation page's redirect to the loopback
// listener, as the user's browser does once access is allowed.
class FakeBrowser {
public:
    // Changes the address before it is opened (a wrong state, another challenge).
    std::function<QUrl(const QUrl &)> rewrite;
    int opened = 0;
    QUrl lastUrl;
    QByteArray lastPage;
    int lastStatus = 0;
    bool open(const QUrl &url) {
        ++opened;
        lastUrl = rewrite ? rewrite(url) : url;
        QNetworkRequest request(lastUrl);
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                             QNetworkRequest::NoLessSafeRedirectPolicy);
        QNetworkReply *reply = m_manager.get(request);
        QObject::connect(reply, &QNetworkReply::finished, reply, [this, reply] {
            lastPage = reply->readAll();
            lastStatus = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
            reply->deleteLater();
        });
        return true;
    }

private:
    QNetworkAccessManager m_manager;
};

} // namespace quorvix::test
