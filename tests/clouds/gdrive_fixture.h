#pragma once

// The Google Drive service over a fake Drive on a loopback port, a data root
// of its own, the framework's manual clock and test network, and the keychain
// in memory. `signedInService()` starts a session with tokens the fake issued
// and waits until the account's root is known; files are cached and recorded
// as a download would leave them.

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include "base/data_helpers.h"
#include "cloud/cloud_test_support.h"
#include "cloud_fixture_support.h"
#include "clouds/auth/cloud_oauth_session.h"
#include "clouds/gdrive/gdrive.h"
#include "clouds/gdrive/gdrive_auth_helper.h"
#include "clouds/gdrive/gdrive_file_info_cache.h"
#include "clouds/gdrive/gdrive_file_synchronizer.h"
#include "clouds/gdrive/gdrive_folder_cache.h"
#include "clouds/gdrive/gdrive_identifier_pool.h"
#include "clouds/gdrive/gdrive_initialization_task.h"
#include "clouds/gdrive/gdrive_metadata.h"
#include "clouds/gdrive/gdrive_provider.h"
#include "clouds/http/cloud_http_client.h"
#include "fake_gdrive_server.h"
#include "platform/keychain.h"
#include "platform/memory_keychain_backend.h"
#include "support/test_support.h"

namespace quorvix::test {

class GDriveFixture : public CloudServiceFixture {
protected:
    GDriveFixture()
        : CloudServiceFixture(
              CloudTokenStore(GDriveAuthHelper::KeychainService, GDriveAuthHelper::KeychainAccount),
              QStringLiteral("gdrive.cacheclean.due")) {}
    void releaseService() override {
        GDrive::releaseShared();
        service.reset();
    }

    GDriveEnvironment environment() {
        GDriveEnvironment environment;
        environment.cloud.clock = &clock;
        environment.cloud.network = &network;
        environment.cloud.paths = paths.get();
        environment.settings = GDriveSettings::atBase(fake.baseUrl(), FakeGDriveServer::ClientId);
        environment.settings->clientSecret = clientSecret;
        environment.openBrowser = [this](const QUrl &url) { return browser.open(url); };
        return environment;
    }
    std::shared_ptr<GDrive> makeService() {
        service = GDrive::makeShared(environment());
        return service;
    }
    CloudOAuthTokens fakeTokens() { return CloudServiceFixture::fakeTokens(fake); }
    // Tokens of the fake in the keychain, then the session: ready without the browser.
    std::shared_ptr<GDrive> signedInService() {
        keepTokens(fakeTokens());
        makeService();
        service->initiateSession();
        EXPECT_TRUE(QTest::qWaitFor([&] { return service->isInitialized(); }, 30000));
        return service;
    }
    // Ids the service may hand out without asking Drive.
    void fillPool(int count) {
        GDriveIdentifierPool *pool = service->identifierPool();
        pool->clear(); // a refill that runs is stopped
        for (int i = 0; i < count; ++i)
            pool->identifierLoaded(QStringLiteral("1PooledId%1").arg(i, 4, 10, QLatin1Char('0')));
        pool->save();
    }

    // ---- the local side ----
    QString cachePath(const QString &id) const {
        return service->gdriveProvider()->cacheFilePathForFileId(id);
    }
    // A Drive file cached and recorded as its last download left it.
    void cacheFile(const QString &id) {
        const FakeGDriveServer::File file = fake.file(id);
        GDriveMetadata metadata(id, file.extension());
        metadata.setName(file.name);
        metadata.setParentIdentifier(file.parents.value(0));
        metadata.setMd5Checksum(file.md5());
        ASSERT_TRUE(service->fileInfo()->update(metadata));
        writeLocal(id, file.data);
    }
    void writeLocal(const QString &id, const QByteArray &data) {
        const QString path = cachePath(id);
        ASSERT_FALSE(path.isEmpty());
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(out.write(data), data.size());
    }
    QByteArray readLocal(const QString &id) const {
        QFile file(cachePath(id));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    QString recordedDigest(const QString &id) const {
        const GDriveFileInfoItemPtr item = service->fileInfo()->get(id);
        return item ? item->md5Checksum().toLower() : QString();
    }

    // Runs one synchronizer to its report; the clock moves a second at a time
    // while it waits, so that waits before a retry pass.
    SyncReport sync(const QString &id, CloudSyncMode mode, const QVariant &userInfo = {}) {
        RecordingSyncDelegate delegate;
        auto synchronizer = std::make_shared<GDriveFileSynchronizer>(service.get(), &delegate);
        synchronizer->synchronizeFileId(id, mode, userInfo);
        const bool reported = QTest::qWaitFor(
            [&] {
                if (service->http()->awaitedAnswerCount() == 0)
                    clock.advance(1);
                return !delegate.reports.isEmpty();
            },
            10000);
        EXPECT_TRUE(reported) << "no report for " << id.toStdString();
        EXPECT_EQ(delegate.reports.size(), qsizetype(reported ? 1 : 0));
        synchronizer->setDelegate(nullptr);
        return delegate.reports.value(0);
    }
    int requestsTo(const QString &pathPart, const QByteArray &method = QByteArray()) const {
        int count = 0;
        for (const FakeHttpRequest &request : const_cast<FakeGDriveServer &>(fake).http().requests()) {
            if (request.path.contains(pathPart) && (method.isEmpty() || request.method == method))
                ++count;
        }
        return count;
    }
    FakeGDriveServer fake;
    // The client secret of the settings.
    QString clientSecret;
    std::shared_ptr<GDrive> service;
};

} // namespace quorvix::test
