#pragma once

// What the tests of every cloud service share: a stand-in for the system
// browser that follows the authorisation page's redirect to the loopback
// listener, a delegate that records a synchronizer's reports, and the base
// of each service's fixture (a data root of its own, the framework's manual
// clock and test network, the keychain in memory).

#include <gtest/gtest.h>

#include <QDirIterator>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <QVariant>

#include <functional>
#include <memory>

#include "cloud/cloud_test_support.h"
#include "cloud_test_helpers.h"
#include "clouds/auth/cloud_token_store.h"
#include "fake_oauth_endpoints.h"
#include "platform/keychain.h"
#include "formats/container/qvrx_archive_writer.h"
#include "model/mind_map.h"
#include "model/mind_map_format.h"
#include "platform/memory_keychain_backend.h"
#include "store/cloud/cloud_file_synchronizer.h"
#include "store/mind_map_store.h"

namespace quorvix::test {

// A zipped map whose central topic is the text.
inline QByteArray mapContainer(const QString &theme) {
    MindMap map;
    map.setEnabled(true);
    map.internalAddCentralTheme(theme);
    QvrxArchiveWriter writer;
    writer.addMindMapDocumentData(map.dataOfType(MindMapFormatXml));
    return writer.getArchiveData();
}

// The local store on a data root, where maps that exist only here are kept.
class LocalStoreProbe {
public:
    explicit LocalStoreProbe(const AppPaths &paths)
        : m_folder(paths.documentsDirectory()),
          m_store(std::make_unique<MindMapStore>(paths.documentsDirectory(), paths.cachesDirectory())) {}
    int mapCount() const { return int(m_store->mindMaps().size()); }
    // Whether a map of the store holds the text.
    bool holds(const QString &text) const {
        QDirIterator it(m_folder, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile file(it.next());
            if (file.open(QIODevice::ReadOnly) && file.readAll().contains(text.toUtf8()))
                return true;
        }
        return false;
    }

private:
    QString m_folder;
    std::unique_ptr<MindMapStore> m_store;
};

// The base of a cloud service's fixture; the service keeps its tokens in the
// keychain item `tokenStore` names.
class CloudServiceFixture : public ::testing::Test {
protected:
    CloudServiceFixture(const CloudTokenStore &tokenStore, const QString &cacheCleanKey)
        : m_tokenStore(tokenStore), m_cacheCleanKey(cacheCleanKey) {}

    void SetUp() override {
        ASSERT_TRUE(m_root.isValid());
        paths = std::make_unique<AppPaths>(m_root.path());
        auto memory = std::make_unique<MemoryKeychainBackend>();
        keychain = memory.get();
        Keychain::setSharedBackend(std::move(memory));
        FeedbackCenter::feedbackCenter().clearFeedbackItems();
        UserDefaults::standardUserDefaults().removeObjectForKey(m_cacheCleanKey);
    }
    void TearDown() override {
        releaseService();
        // Late answers of the keychain land before the backend goes.
        QTest::qWait(1);
        Keychain::setSharedBackend(nullptr);
    }
    // Ends the service's session and lets it go.
    virtual void releaseService() = 0;

    // Tokens the fake issued, valid for their lifetime on the fixture's clock.
    CloudOAuthTokens fakeTokens(FakeOAuthEndpoints &fake) {
        const auto [access, refresh] = fake.issueTokens();
        CloudOAuthTokens tokens;
        tokens.accessToken = access;
        tokens.refreshToken = refresh;
        tokens.expiresAt = clock.now().addSecs(fake.accessTokenLifetimeSeconds);
        return tokens;
    }
    void keepTokens(const CloudOAuthTokens &tokens) {
        bool stored = false;
        m_tokenStore.save(tokens, [&](const QString &) { stored = true; });
        EXPECT_TRUE(QTest::qWaitFor([&] { return stored; }, 5000));
    }
    // What the keychain item holds.
    QString keptSecret() {
        QString secret;
        bool read = false;
        Keychain::shared().readSecret(m_tokenStore.service(), m_tokenStore.account(),
                                      [&](const QString &value, const QString &) {
                                          secret = value;
                                          read = true;
                                      });
        EXPECT_TRUE(QTest::qWaitFor([&] { return read; }, 5000));
        return secret;
    }
    // Every file below the data root (and the settings file) that holds the text.
    QStringList filesHolding(const QByteArray &text) const { return test::filesHolding(m_root.path(), text); }

    QTemporaryDir m_root;
    std::unique_ptr<AppPaths> paths;
    ManualClock clock;
    TestNetwork network;
    MemoryKeychainBackend *keychain = nullptr;
    FakeBrowser browser;
    RecordingFeedbackDelegate feedback;

private:
    CloudTokenStore m_tokenStore;
    QString m_cacheCleanKey;
};

} // namespace quorvix::test
