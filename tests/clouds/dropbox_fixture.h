#pragma once

// The Dropbox service over a fake Dropbox on a loopback port, a data root of
// its own, the framework's manual clock and test network, and the keychain in
// memory. `signedInService()` starts a session with tokens the fake issued;
// `signInThroughBrowser()` goes the whole way through the loopback redirect.

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include "cloud/cloud_test_support.h"
#include "cloud_fixture_support.h"
#include "clouds/auth/cloud_oauth_session.h"
#include "clouds/dropbox/dropbox.h"
#include "clouds/dropbox/dropbox_file_info_cache.h"
#include "clouds/dropbox/dropbox_file_synchronizer.h"
#include "clouds/dropbox/dropbox_paths.h"
#include "clouds/dropbox/dropbox_provider.h"
#include "clouds/http/cloud_http_client.h"
#include <optional>

#include "fake_dropbox_server.h"
#include "platform/keychain.h"
#include "platform/memory_keychain_backend.h"
#include "support/test_support.h"

namespace quorvix::test {

class DropboxFixture : public CloudServiceFixture {
protected:
    DropboxFixture()
        : CloudServiceFixture(CloudTokenStore(Dropbox::KeychainService, Dropbox::KeychainAccount),
                              QStringLiteral("dropbox.cacheclean.due")) {}
    void releaseService() override {
        Dropbox::releaseShared();
        service.reset();
    }

    DropboxEnvironment environment() {
        DropboxEnvironment environment;
        environment.cloud.clock = &clock;
        environment.cloud.network = &network;
        environment.cloud.paths = paths.get();
        environment.settings = DropboxSettings::atBase(fake.baseUrl(), FakeDropboxServer::AppKey);
        environment.settings->listing = listingLimits;
        if (uploadLimitBytes)
            environment.settings->uploadLimitBytes = *uploadLimitBytes;
        environment.openBrowser = [this](const QUrl &url) { return browser.open(url); };
        return environment;
    }
    std::shared_ptr<Dropbox> makeService() {
        service = Dropbox::makeShared(environment());
        return service;
    }
    // Tokens of the fake in the keychain, then the session: ready without the browser.
    // The folder preloader runs only when asked for, so that it sends no requests of its own.
    std::shared_ptr<Dropbox> signedInService(bool preload = false) {
        keepTokens(fakeTokens(fake));
        makeService();
        service->setPreloadPending(preload);
        service->initiateSession();
        EXPECT_TRUE(QTest::qWaitFor([&] { return service->isInitialized(); }, 30000));
        return service;
    }

    // ---- the local side ----
    QString cachePath(const QString &path) const {
        return service->dropboxProvider()->cacheFilePathForFileId(path);
    }
    // A cached copy recorded as transferred at revision `rev`.
    void cacheFile(const QString &path, const QByteArray &data, const QString &rev) {
        writeLocal(path, data);
        service->fileInfo()->update(path, dropboxFileTimestamp(cachePath(path)), rev);
    }
    // A map made here and never uploaded.
    void cacheNewMap(const QString &path, const QByteArray &data) {
        writeLocal(path, data);
        service->fileInfo()->update(path, dropboxFileTimestamp(cachePath(path)),
                                    DropboxFileInfoItem::makeNewFileRev());
    }
    void writeLocal(const QString &path, const QByteArray &data) {
        const QString file = cachePath(path);
        QDir().mkpath(QFileInfo(file).absolutePath());
        QSaveFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(data);
        ASSERT_TRUE(out.commit());
    }
    // A local edit: new bytes and a date that differs from the record's.
    void editLocal(const QString &path, const QByteArray &data) {
        writeLocal(path, data);
        QFile file(cachePath(path));
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        file.setFileTime(QDateTime::currentDateTimeUtc().addSecs(5), QFileDevice::FileModificationTime);
    }
    QByteArray readLocal(const QString &path) const {
        QFile file(cachePath(path));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // Runs one synchronizer to its report; the clock moves a second at a time
    // while it waits, so that waits before a retry pass.
    SyncReport sync(const QString &path, CloudSyncMode mode, const QVariant &userInfo = {},
                    double clockStep = 0) {
        auto synchronizer = std::make_shared<DropboxFileSynchronizer>(service.get(), nullptr);
        return runSynchronizer(*synchronizer, path, mode, userInfo, [&] {
            // The clock runs only while no answer is on its way: a busy machine
            // must not make a slow answer look silent.
            if (clockStep > 0 && service->http()->awaitedAnswerCount() == 0)
                clock.advance(clockStep);
        });
    }

    FakeDropboxServer fake;
    CloudListingLimits listingLimits;
    std::optional<qint64> uploadLimitBytes; // the settings' own when none
    std::shared_ptr<Dropbox> service;
};

} // namespace quorvix::test
