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
#include "clouds/common/cloud_listing_bounds.h"
#include "fake_oauth_endpoints.h"
#include "formats/container/qvrx_archive_writer.h"
#include "model/mind_map.h"
#include "model/mind_map_format.h"
#include "platform/keychain.h"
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

// What a map gone from its cloud had: no changes, changes saved in the
// cached copy, or unsaved edits in an open editor.
enum class LocalEdit { None, Saved, InEditor };

struct GoneCase {
    const char *name;
    LocalEdit edit;
    bool trashed = false; // moved to the trash rather than deleted
    // Whether the map must be found in the local store afterwards.
    bool kept() const { return edit != LocalEdit::None; }
};

// A map deleted on the server, unchanged here or with either kind of edit.
inline const GoneCase DeletedGoneCases[] = {
    {"Unchanged", LocalEdit::None},
    {"EditedAndSaved", LocalEdit::Saved},
    {"UnsavedInAnEditor", LocalEdit::InEditor},
};

inline std::string goneCaseName(const ::testing::TestParamInfo<GoneCase> &info) {
    return info.param.name;
}

// Makes the case's edit of the cached copy of `id`: `write` puts the edited
// map there (at once, or when the editor saves).
inline std::unique_ptr<TestEditor> makeLocalEdit(LocalEdit edit, MindMapProvider *provider, const QString &id,
                                                 const std::function<void(const QByteArray &)> &write) {
    const QByteArray edited = mapContainer(QStringLiteral("Edited here"));
    if (edit == LocalEdit::Saved)
        write(edited);
    if (edit != LocalEdit::InEditor)
        return nullptr;
    auto editor = std::make_unique<TestEditor>(provider, id);
    editor->modified = true;
    editor->onCommit = [write, edited] { write(edited); };
    return editor;
}

// The edit survives in the local store, and nothing else went there.
inline void expectOnlyTheEditKept(const LocalStoreProbe &store, const GoneCase &c) {
    EXPECT_EQ(store.mapCount(), c.kept() ? 1 : 0);
    EXPECT_EQ(store.holds(QStringLiteral("Edited here")), c.kept());
}

// A server whose listing never ends: it names a page it named before (A, B,
// A, …) or a new one on every page. The listing stops after `pages` pages.
struct EndlessListingCase {
    const char *name;
    bool repeat;
    CloudListingLimits limits;
    int pages;

    // What the server names as the page after page `page` (from 1).
    QString continuation(int page) const {
        return repeat ? QString(page % 2 ? QLatin1Char('A') : QLatin1Char('B')) : QString::number(page);
    }
};

// Two entries a page.
inline const EndlessListingCase EndlessListingCases[] = {
    {"repeated continuation", true, {}, 3},
    {"a new continuation every page, page limit", false, {6, 1000}, 6},
    {"a new continuation every page, entry limit", false, {1000, 8}, 4},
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
        for (const char *key : {"Dropbox.cache.account", "NextCloud.cache.account", "Nutstore.cache.account"})
            UserDefaults::standardUserDefaults().removeObjectForKey(QString::fromLatin1(key));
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
        EXPECT_TRUE(QTest::qWaitFor([&] { return stored; }, 30000));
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
        EXPECT_TRUE(QTest::qWaitFor([&] { return read; }, 30000));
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
