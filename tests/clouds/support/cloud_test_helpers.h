#pragma once

// What the tests of every cloud service share: a delegate that records a
// synchroniser's reports, and a stand-in for the user's browser that follows
// the authorisation page's redirect to the loopback listener.

#include <QCoreApplication>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QList>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QString>
#include <QStringList>
#include <QTest>
#include <QUrl>
#include <QVariant>

#include <functional>

#include <gtest/gtest.h>

#include "platform/user_defaults.h"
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

// Runs one synchronizer to its report (at most 10 seconds); `tick` runs while
// it waits (a test clock moving on, so that waits before a retry pass).
inline SyncReport runSynchronizer(CloudFileSynchronizer &synchronizer, const QString &fileId,
                                  CloudSyncMode mode, const QVariant &userInfo = {},
                                  const std::function<void()> &tick = {}) {
    RecordingSyncDelegate delegate;
    CloudFileSynchronizerDelegate *previous = synchronizer.delegate();
    synchronizer.setDelegate(&delegate);
    synchronizer.synchronizeFileId(fileId, mode, userInfo);
    // Events are handled as they come (QTest::qWaitFor sleeps between its
    // looks, which slows a transfer of megabytes to a crawl).
    QElapsedTimer waited;
    waited.start();
    while (delegate.reports.isEmpty() && waited.elapsed() < 60000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (tick)
            tick();
    }
    const bool reported = !delegate.reports.isEmpty();
    synchronizer.setDelegate(previous);
    if (!reported)
        ADD_FAILURE() << "no report for " << fileId.toStdString();
    return delegate.reports.value(0);
}

// A map whose bytes tell their place, so that half of it is no shorter copy of the whole.
inline QByteArray numberedMap(int size, char version) {
    QByteArray data(size, version);
    for (int i = 0; i + 8 <= size; i += 64)
        data.replace(i, 8, QByteArray::number(i).rightJustified(8, '0'));
    return data;
}

// Whether the folder holds no file (hidden ones included).
inline bool holdsNoFile(const QString &folder) {
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System).isEmpty();
}

// Every file below the folder (and the settings file) that holds the text.
inline QStringList filesHolding(const QString &folder, const QByteArray &text) {
    QStringList found;
    QStringList files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << it.next();
    files << UserDefaults::standardUserDefaults().storageFile();
    for (const QString &name : std::as_const(files)) {
        QFile file(name);
        if (file.open(QIODevice::ReadOnly) && file.readAll().contains(text))
            found << name;
    }
    return found;
}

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

// Answers of 200 to a listing that are no listing: a proxy's page, an empty
// body, JSON cut off inside the entries' array named `arrayName`, JSON
// without that array, and (laterPage) a page after the first one.
struct NotAListing {
    const char *name;
    bool laterPage;
    QByteArray body;
};
inline QList<NotAListing> notAListingAnswers(const QByteArray &arrayName) {
    return {
        {"HTML page", false, "<html><body>Service unavailable</body></html>"},
        {"empty body", false, ""},
        {"cut-off JSON", false, "{\"" + arrayName + "\": [{\"id\": \"x\", \"na"},
        {"no entries", false, R"({"cursor": "c", "has_more": false})"},
        {"later page", true, "<html></html>"},
    };
}

} // namespace quorvix::test
