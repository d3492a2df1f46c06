/*
 * Checks the defaults of the provider base class and the registry that holds the providers. Fake
 * providers are put into a registry and then found again by id or type, with the order of
 * registration deciding between equals. Most registry tests build their own MindMapProviders; the
 * last one also uses the shared instance, which the static localProvider reads, and has to leave
 * it as it was.
 */
#include <gtest/gtest.h>

#include "platform/notification_center.h"
#include "store/mind_map_providers.h"
#include "store_test_doubles.h"
#include "support/test_support.h"

using namespace quorvix;
using namespace quorvix::test;

TEST(MindMapProvider, IdsByType) {
    // Plain numbers are used instead of enumerators, so the test also fixes the numeric value of
    // each type. 9 and -1 lie outside the enumeration and fall back to the id "Local".
    const std::pair<int, const char *> cases[] = {
        {0, "Local"},  {1, "Dropbox"},  {2, "GoogleDrive"}, {3, "Nextcloud"}, {4, "Nutstore"}, {5, "Files"},
        {6, "iCloud"}, {7, "OneDrive"}, {8, "Temporary"},   {9, "Local"},     {-1, "Local"},
    };
    for (const auto &[type, id] : cases) {
        SCOPED_TRACE(type);
        FakeProvider provider{ProviderType(type)};
        EXPECT_EQ(provider.id(), QString::fromLatin1(id));
        // isLocal goes by the type and not by the id: 9 and -1 have the id "Local" but are not
        // local.
        EXPECT_EQ(provider.isLocal(), type == 0);
    }
}

TEST(MindMapProvider, BaseAnswersAreNeutral) {
    // Bare overrides nothing, so the answers below come from the base class itself.
    class Bare : public MindMapProvider {
    public:
        Bare() : MindMapProvider(ProviderType::Temporary) {}
    } bare;
    EXPECT_TRUE(bare.title().isNull());
    EXPECT_TRUE(bare.setupTitle().isNull());
    EXPECT_TRUE(bare.enabled());
    EXPECT_TRUE(bare.isAsynchrone());
    EXPECT_TRUE(bare.isInitialized());
    EXPECT_EQ(bare.capabilities(), ProviderCapabilities());
    EXPECT_EQ(bare.createStorage(QStringLiteral("x")), nullptr);
    EXPECT_FALSE(bare.isValidMapId(QStringLiteral("x")));
    // The path comes back unchanged, with its leading slash and without encoding the space.
    EXPECT_EQ(bare.buildPathBasedLink(QStringLiteral("/A/b c.qvrx")), QStringLiteral("/A/b c.qvrx"));
    EXPECT_FALSE(bare.hasCaseSensitiveIds());
    EXPECT_FALSE(bare.hasCaseSensitivePathLinks());
    EXPECT_EQ(bare.getMindMapListInfo(QStringLiteral("x")), nullptr);
    EXPECT_EQ(bare.buildSearchCache(), nullptr);

    bare.prepareCopyToCloud(3, nullptr); // no callback: nothing happens
    int calls = 0;
    bool answer = false;
    // The base class has nothing to ask, so it answers true at once. The callback must run before
    // the call returns, as the counter is read straight afterwards.
    bare.prepareCopyToCloud(3, [&](bool proceed) {
        ++calls;
        answer = proceed;
    });
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(answer);

    bool called = false;
    // The callback is run even though there is no image, with null for both strings, so a caller
    // that waits for an answer still gets one.
    bare.getImageFromLink(QStringLiteral("/a.png"), [&](const QString &path, const QString &link) {
        called = true;
        EXPECT_TRUE(path.isNull());
        EXPECT_TRUE(link.isNull());
    });
    EXPECT_TRUE(called);
    bare.getImageFromLink(QStringLiteral("/a.png"), nullptr);
}

TEST(MindMapProvider, EnabledChangedPostsTheProvidersChangedNotification) {
    FakeProvider provider;
    int count = 0;
    const void *sender = nullptr;
    // The null object means notifications from any sender are received; the handler notes the
    // sender so that it can be compared with the provider.
    auto token = NotificationCenter::defaultCenter().addObserver(
        QStringLiteral("com.fenwrightlabs.quorvix.ProvidersChangedNotification"), nullptr,
        [&](const Notification &n) {
            ++count;
            sender = n.object;
            EXPECT_TRUE(n.userInfo.isEmpty());
        });
    provider.enabledChanged();
    // The handler refers to local variables, so it has to be removed from the shared center before
    // they go out of scope.
    NotificationCenter::defaultCenter().removeObserver(token);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(sender, &provider);
}

TEST(MindMapProvider, StorageListKeepsEachStorageOnce) {
    FakeProvider provider;
    auto storage = provider.createStorage(QStringLiteral("a"));
    provider.addStorage(storage);
    provider.addStorage(nullptr);
    // One entry remains after both calls: the null pointer is not stored and the storage is not
    // listed twice.
    EXPECT_EQ(provider.storages().size(), 1);
    provider.removeStorage(storage.get());
    EXPECT_TRUE(provider.storages().isEmpty());
    // Removing a storage that is no longer listed does nothing. The local variable still holds the
    // object, so the pointer is valid.
    provider.removeStorage(storage.get());
}

TEST(MindMapProviders, RegistrationAndLookUps) {
    MindMapProviders registry;
    auto dropbox = std::make_shared<FakeProvider>(ProviderType::Dropbox);
    auto files = std::make_shared<FakeProvider>(ProviderType::Files);
    auto secondFiles = std::make_shared<FakeProvider>(ProviderType::Files);

    registry.registerProvider(dropbox);
    registry.registerProvider(files);
    registry.registerProvider(dropbox);
    registry.registerProvider(nullptr);
    registry.registerProvider(secondFiles);
    // Five calls leave three entries: the repeated dropbox and the null pointer are ignored.
    // secondFiles is kept because the check is for the same object, not for the same type.
    ASSERT_EQ(registry.providers().size(), 3);
    EXPECT_EQ(registry.providers().at(0), dropbox);

    EXPECT_EQ(registry.getProviderById(QStringLiteral("Files")), files);
    // The id must match in case, unlike the schemes looked up through ProtocolUtils.
    EXPECT_EQ(registry.getProviderById(QStringLiteral("files")), nullptr);
    EXPECT_EQ(registry.getProviderById(QString()), nullptr);
    EXPECT_EQ(registry.getProviderByType(ProviderType::Files), files) << "the first registered wins";
    EXPECT_EQ(registry.getLocalProvider(), nullptr);

    auto local = std::make_shared<FakeProvider>(ProviderType::Local);
    registry.registerProvider(local);
    EXPECT_EQ(registry.getLocalProvider(), local);

    registry.unregisterProvider(files.get());
    // With the first Files provider gone, the next one registered takes over the id. Four entries
    // less one leaves three.
    EXPECT_EQ(registry.getProviderById(QStringLiteral("Files")), secondFiles);
    EXPECT_EQ(registry.providers().size(), 3);
}

TEST(MindMapProviders, ValidatesEveryProviderInOrder) {
    QStringList calls;
    class Validating : public FakeProvider {
    public:
        // A local class can't use the variables of the function around it, so the list is passed
        // in as a pointer.
        Validating(ProviderType type, QStringList *calls) : FakeProvider(type), m_calls(calls) {}
        void validateOpenStorages() override { *m_calls << id(); }

    private:
        QStringList *m_calls;
    };
    MindMapProviders registry;
    registry.registerProvider(std::make_shared<Validating>(ProviderType::OneDrive, &calls));
    registry.registerProvider(std::make_shared<Validating>(ProviderType::Local, &calls));
    registry.validateOpenStorages();
    // OneDrive comes first although its type number, 7, is higher than Local's 0, so the order is
    // that of registration.
    EXPECT_EQ(calls, QStringList({QStringLiteral("OneDrive"), QStringLiteral("Local")}));
}

TEST(MindMapProviders, SharedRegistryAndLocalProvider) {
    // A registry of its own is not the shared one.
    MindMapProviders own;
    own.registerProvider(std::make_shared<FakeProvider>(ProviderType::Local));
    // This expects the shared registry to hold no local provider yet, so a test that registers one
    // there has to remove it again, as is done below.
    EXPECT_EQ(MindMapProviders::localProvider(), nullptr);
    auto local = std::make_shared<FakeProvider>(ProviderType::Local);
    MindMapProviders::instance().registerProvider(local);
    EXPECT_EQ(MindMapProviders::localProvider(), local);
    EXPECT_EQ(MindMapProviders::instance().getLocalProvider(), local);
    MindMapProviders::instance().unregisterProvider(local.get());
    EXPECT_EQ(MindMapProviders::localProvider(), nullptr);
}
