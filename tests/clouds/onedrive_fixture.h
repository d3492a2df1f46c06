/*
 * Puts a service together from parts the test controls and offers shortcuts for the states a test
 * wants to start from. Listing limits are copied while the service is being made, so they are set
 * before makeService() or signedInService(). The helpers for cached files need that service. They
 * work in two steps, a record in the file-info cache and then the bytes at the path the provider
 * derives from it, and the second step fails without the first.
 */
#pragma once

// The OneDrive service over a fake Graph on a loopback port, a data root of
// its own, the framework's manual clock and test network, and the keychain in
// memory. `signedInService()` starts a session with tokens the fake issued.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include "base/data_helpers.h"
#include "cloud/cloud_test_support.h"
#include "cloud_fixture_support.h"
#include "cloud_test_helpers.h"
#include "clouds/auth/cloud_oauth_session.h"
#include "clouds/auth/cloud_token_store.h"
#include "clouds/onedrive/onedrive.h"
#include "clouds/onedrive/onedrive_auth_manager.h"
#include "clouds/onedrive/onedrive_file_info_cache.h"
#include "clouds/onedrive/onedrive_file_synchronizer.h"
#include "clouds/onedrive/onedrive_folder_cache.h"
#include "clouds/onedrive/onedrive_metadata.h"
#include "clouds/onedrive/onedrive_provider.h"
#include "fake_graph_server.h"
#include "formats/container/qvrx_archive_writer.h"
#include "model/mind_map.h"
#include "model/mind_map_format.h"
#include "platform/keychain.h"
#include "platform/memory_keychain_backend.h"
#include "store/mind_map_store.h"
#include "support/test_support.h"

namespace quorvix::test {

class OneDriveFixture : public ::testing::Test {
protected:
    // The keychain backend, the feedback items and the user defaults are shared by the whole
    // process and would outlast a test, so each test starts by resetting them. The data root is
    // new for each test anyway.
    void SetUp() override {
        ASSERT_TRUE(m_root.isValid());
        paths = std::make_unique<AppPaths>(m_root.path());
        auto memory = std::make_unique<MemoryKeychainBackend>();
        // The plain pointer is taken before the move hands the backend over. It lets a test look
        // into the keychain but does not own it, and it is of no use after TearDown() has replaced
        // the backend.
        keychain = memory.get();
        Keychain::setSharedBackend(std::move(memory));
        FeedbackCenter::feedbackCenter().clearFeedbackItems();
        UserDefaults::standardUserDefaults().removeObjectForKey(QStringLiteral("onedrive.cacheclean.due"));
    }
    void TearDown() override {
        // The fixture holds a reference of its own, so releaseShared() alone would not end the
        // service. Service and store go first, while the backend and the data root are still there
        // for whatever they do on their way out.
        OneDrive::releaseShared();
        service.reset();
        store.reset();
        // Late answers of the keychain land before the backend goes.
        QTest::qWait(2);
        Keychain::setSharedBackend(nullptr);
    }

    // The environment only points at the clock, the network and the paths, and the browser
    // callback captures the fixture. A service made from it must therefore not outlive the
    // fixture.
    OneDriveEnvironment environment() {
        OneDriveEnvironment environment;
        environment.cloud.clock = &clock;
        environment.cloud.network = &network;
        environment.cloud.paths = paths.get();
        environment.settings = OneDriveSettings::atBase(fake.baseUrl(), FakeGraphServer::ClientId);
        // This is a copy: changing listingLimits after the service was made has no effect on it.
        environment.settings->listing = listingLimits;
        environment.openBrowser = [this](const QUrl &url) { return browser.open(url); };
        return environment;
    }
    std::shared_ptr<OneDrive> makeService() {
        service = OneDrive::makeShared(environment());
        service->synchronizer()->setQueueFile(QString());
        return service;
    }
    // Tokens of the fake in the keychain, as a completed sign-in leaves them.
    void keepTokens(double lifetimeSeconds = 3599) {
        const auto [access, refresh] = fake.issueTokens();
        CloudOAuthTokens tokens;
        tokens.accessToken = access;
        tokens.refreshToken = refresh;
        // Counted from the manual clock, so the tokens age only when a test advances it. The
        // default of 3599 seconds becomes 3,599,000 milliseconds; a negative lifetime gives tokens
        // that have already expired.
        tokens.expiresAt = clock.now().addMSecs(qint64(lifetimeSeconds * 1000));
        bool stored = false;
        CloudTokenStore(OneDriveAuthManager::KeychainService, OneDriveAuthManager::KeychainAccount)
            .save(tokens, [&](const QString &) { stored = true; });
        // The callback sets a local variable by reference, so the function has to wait for the
        // answer before it returns.
        ASSERT_TRUE(QTest::qWaitFor([&] { return stored; }, 30000));
    }
    // The tokens must be in the keychain before the session starts looking for them. The wait uses
    // EXPECT because ASSERT cannot be used in a function that returns a value, so after a timeout
    // the caller still gets a service, one that is not initialized.
    std::shared_ptr<OneDrive> signedInService() {
        keepTokens();
        makeService();
        service->initiateSession();
        EXPECT_TRUE(QTest::qWaitFor([&] { return service->isInitialized(); }, 30000));
        return service;
    }
    QString keptSecret() {
        QString secret;
        bool read = false;
        Keychain::shared().readSecret(OneDriveAuthManager::KeychainService,
                                      OneDriveAuthManager::KeychainAccount,
                                      [&](const QString &value, const QString &) {
                                          secret = value;
                                          read = true;
                                      });
        EXPECT_TRUE(QTest::qWaitFor([&] { return read; }, 30000));
        return secret;
    }
    // A session ran before: the drive's root id is known.
    void knowTheDrive() {
        // A cache of its own writes the file here and is gone when the function returns. It is
        // meant for a service that is made afterwards and loads that file.
        OneDriveFolderCache folders(paths->appSupportDirectory() +
                                    QStringLiteral("/onedrive-folder-cache.xml"));
        folders.setRealOneDriveRootFolderId(fake.rootId());
    }
    // The local store the rescued maps go to.
    void openLocalStore() {
        store = std::make_unique<MindMapStore>(paths->documentsDirectory(), paths->cachesDirectory());
    }

    // ---- the local side ----
    OneDriveFileInfoCache *fileInfo() const { return service->fileInfo(); }
    OneDriveProvider *provider() const { return service->oneDriveProvider(); }
    QString cachePath(const QString &id) const { return provider()->cacheFilePathForFileId(id); }
    // A drive file cached here and recorded at the drive's version.
    QString cacheDriveFile(const QString &name, const QByteArray &data, const QString &parent = QString()) {
        const QString id = fake.putFile(parent.isEmpty() ? fake.rootId() : parent, name, data);
        recordDriveVersion(id, data);
        return id;
    }
    // The record takes name, parent and cTag from the fake's current item, but the MD5 from the
    // given bytes. It is written first, since cachePath() gives no path for an id without a
    // record.
    void recordDriveVersion(const QString &id, const QByteArray &data) {
        const FakeGraphServer::Item item = fake.item(id);
        auto metadata = std::make_shared<OneDriveMetadata>(item.id, QFileInfo(item.name).suffix());
        metadata->setName(item.name);
        metadata->setParentIdentifier(item.parentId);
        metadata->setCTag(item.cTag());
        ASSERT_NE(fileInfo()->update(*metadata, stringByHexEncoding(MD5(data))), nullptr);
        writeLocal(id, data);
    }
    // A file made here and never uploaded.
    QString newLocalFile(const QString &name, const QByteArray &data, const QString &parent = QString()) {
        const OneDriveFileInfoItemPtr item = fileInfo()->updateNewFile(
            name, parent.isEmpty() ? service->folderCache()->rootFolderId() : parent);
        EXPECT_NE(item, nullptr);
        // ASSERT cannot be used in a function with a return value, so the null case is left by
        // hand before the item is dereferenced.
        if (!item)
            return QString();
        writeLocal(item->oneDriveId(), data);
        return item->oneDriveId();
    }
    void writeLocal(const QString &id, const QByteArray &data) {
        const QString path = cachePath(id);
        ASSERT_FALSE(path.isEmpty());
        // New files lie in a sub-folder that may not exist yet, and opening a file does not create
        // its folder.
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(file.write(data), data.size());
    }
    // A missing file and an empty one both read as an empty array.
    QByteArray readLocal(const QString &id) const {
        QFile file(cachePath(id));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // Runs one file through a synchronizer made for this call. With the default step of 0 the
    // clock stands still, so waits measured by it do not run out; a test of timeouts passes a
    // step.
    SyncReport sync(const QString &id, CloudSyncMode mode, const QVariant &userInfo = {},
                    double clockStep = 0) {
        auto synchronizer = std::make_shared<OneDriveFileSynchronizer>(service.get(), nullptr);
        return runSynchronizer(*synchronizer, id, mode, userInfo, [&] {
            // The clock runs only while no answer is on its way: a busy machine
            // must not make a slow answer look silent.
            if (clockStep > 0 && service->http()->awaitedAnswerCount() == 0)
                clock.advance(clockStep);
        });
    }
    // Keeps the order of the request list. The suffix is compared with the end of the path, and an
    // empty method accepts any.
    QList<FakeHttpRequest> requestsTo(const QString &suffix, const QByteArray &method = QByteArray()) const {
        QList<FakeHttpRequest> found;
        for (const FakeHttpRequest &request : const_cast<FakeGraphServer &>(fake).http().requests()) {
            if (request.path.endsWith(suffix) && (method.isEmpty() || request.method == method))
                found << request;
        }
        return found;
    }
    // The qualified name is needed: inside the class the plain one would find this member, not the
    // free function.
    QStringList filesHolding(const QByteArray &text) const { return test::filesHolding(m_root.path(), text); }

    // Members are destroyed from the last to the first. The service therefore goes before the
    // fake, the network, the clock and the paths it points to, and the directory is removed last.
    QTemporaryDir m_root;
    std::unique_ptr<AppPaths> paths;
    ManualClock clock;
    TestNetwork network;
    MemoryKeychainBackend *keychain = nullptr;
    FakeGraphServer fake;
    CloudListingLimits listingLimits;
    FakeBrowser browser;
    RecordingFeedbackDelegate feedback;
    std::shared_ptr<OneDrive> service;
    std::unique_ptr<MindMapStore> store;
};

} // namespace quorvix::test
