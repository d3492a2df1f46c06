// Links from maps to files of providers: schemes, and links rewritten
// relative to the map's own folder.
#include <gtest/gtest.h>

#include "files_fixture.h"
#include "model/diagram_link.h"
#include "model/mind_map_node.h"
#include "store/cloud_link_converter.h"
#include "store/document_services.h"
#include "store/documents_provider.h"
#include "store/external_mind_map_storage.h"
#include "store/external_provider.h"
#include "store/mind_map_providers.h"
#include "store/protocol_utils.h"

using namespace quorvix;
using namespace quorvix::test;

namespace {

// ExternalProvider does the real work in these tests; the double only fixes the type, the root
// folder and the answer that path links are case sensitive.
class CloudDouble : public ExternalProvider {
public:
    CloudDouble(ProviderType type, const QString &root) : ExternalProvider(type, root) {}
    bool hasCaseSensitivePathLinks() const override { return true; }
};

TEST(ProtocolUtils, BuildsAndSplitsLinks) {
    // One leading slash is dropped before the path is joined to the scheme, so "/Maps/a.png" and
    // "Maps/a.png" give the same link and no third slash appears.
    EXPECT_EQ(ProtocolUtils::buildCloudLink(QStringLiteral("/Maps/a.png")),
              QStringLiteral("cloud://Maps/a.png"));
    EXPECT_EQ(ProtocolUtils::buildCloudLink(QStringLiteral("Maps/a.png")),
              QStringLiteral("cloud://Maps/a.png"));
    EXPECT_EQ(ProtocolUtils::buildCloudLink(QString()), QString());
    EXPECT_EQ(ProtocolUtils::buildProtocolLink(QStringLiteral("x"), QString()), QStringLiteral("x"));

    // The "unset" marks show whether convertLink wrote to its outputs: a link without a scheme
    // must return false and leave both untouched.
    QString scheme = QStringLiteral("unset"), path = QStringLiteral("unset");
    // Only the scheme and "://" are cut off; the leading "./" stays, since it marks the path as
    // relative to the map's folder.
    EXPECT_TRUE(ProtocolUtils::convertLink(QStringLiteral("cloud://./images/a.png"), &scheme, &path));
    EXPECT_EQ(scheme, QStringLiteral("cloud"));
    EXPECT_EQ(path, QStringLiteral("./images/a.png"));
    scheme = path = QStringLiteral("unset");
    EXPECT_FALSE(ProtocolUtils::convertLink(QStringLiteral("images/a.png"), &scheme, &path));
    EXPECT_EQ(scheme, QStringLiteral("unset"));
    EXPECT_EQ(path, QStringLiteral("unset"));
    // The split is at the first "://", so the rest may contain another one. A caller that needs
    // only the path may pass null for the scheme.
    EXPECT_TRUE(ProtocolUtils::convertLink(QStringLiteral("a://b://c"), nullptr, &path));
    EXPECT_EQ(path, QStringLiteral("b://c"));
}

TEST(ProtocolUtils, EveryProviderTypeHasItsIdAndScheme) {
    // A null scheme means the type has no link scheme. The scheme can't be derived from the id:
    // Files uses "documents". Values outside the enumeration take the id "Local" but not its
    // scheme.
    const struct {
        ProviderType type;
        const char *id;
        const char *scheme;
    } cases[] = {
        {ProviderType::Local, "Local", "local"},
        {ProviderType::Dropbox, "Dropbox", "dropbox"},
        {ProviderType::GoogleDrive, "GoogleDrive", "googledrive"},
        {ProviderType::Nextcloud, "Nextcloud", "nextcloud"},
        {ProviderType::Nutstore, "Nutstore", "nutstore"},
        {ProviderType::Files, "Files", "documents"},
        {ProviderType::ICloud, "iCloud", "icloud"},
        {ProviderType::OneDrive, "OneDrive", "onedrive"},
        {ProviderType::Temporary, "Temporary", nullptr},
        // Values outside the enumeration.
        {ProviderType(9), "Local", nullptr},
        {ProviderType(-1), "Local", nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(int(c.type));
        EXPECT_EQ(providerIdForType(c.type), QString::fromLatin1(c.id));
        const QString scheme = ProtocolUtils::protocolForType(c.type);
        // Qt compares a null string and an empty one as equal, so the case without a scheme is
        // checked with isNull, which is stricter.
        if (c.scheme)
            EXPECT_EQ(scheme, QString::fromLatin1(c.scheme));
        else
            EXPECT_TRUE(scheme.isNull());
    }
}

class ProviderLinksTest : public FilesTest {};

TEST_F(ProviderLinksTest, SchemesFindTheirProviders) {
    auto drive =
        std::make_shared<CloudDouble>(ProviderType::GoogleDrive, sandbox.filePath(QStringLiteral("gd")));
    // The registry is shared by the whole process, so the provider is taken out again at the end;
    // otherwise later tests would still find it there.
    MindMapProviders::instance().registerProvider(drive);
    EXPECT_EQ(ProtocolUtils::providerProtocol(drive.get()), QStringLiteral("googledrive"));
    // Schemes are matched without regard to case. Temporary has no scheme, so its name finds
    // nothing even though it is a provider id.
    EXPECT_EQ(ProtocolUtils::providerForProtocol(QStringLiteral("GoogleDrive")), drive);
    EXPECT_EQ(ProtocolUtils::providerForProtocol(QStringLiteral("GOOGLEDRIVE")), drive);
    EXPECT_EQ(ProtocolUtils::providerForProtocol(QStringLiteral("Temporary")), nullptr);
    EXPECT_EQ(ProtocolUtils::providerForProtocol(QString()), nullptr);
    EXPECT_EQ(ProtocolUtils::buildProviderLink(QStringLiteral("/A/b.qvrx"), drive.get()),
              QStringLiteral("googledrive://A/b.qvrx"));
    EXPECT_TRUE(ProtocolUtils::providerProtocol(nullptr).isNull());
    MindMapProviders::instance().unregisterProvider(drive.get());
}

TEST_F(ProviderLinksTest, LinksOfACloudMapBecomeRelativeToItsFolder) {
    const QString cacheRoot = sandbox.filePath(QStringLiteral("cloud"));
    QDir().mkpath(cacheRoot + QStringLiteral("/A/B"));
    CloudDouble cloud(ProviderType::Dropbox, cacheRoot);
    // The storage gets the map's cloud path and the local path of its cached file. The cloud
    // folder /A/B is the base for the relative links expected below.
    auto storage = MindMapStorage::make<ExternalMindMapStorage>(&cloud, QStringLiteral("/A/B/map.qvrx"),
                                                                cacheRoot + QStringLiteral("/A/B/map.qvrx"),
                                                                ExternalProvider::createCacheDirectory());

    MindMap map(nullptr, storage->imageStore());
    map.newMindMap(QStringLiteral("G"), true, QStringLiteral("Theme"));
    MindMapNode *theme = map.centralThemes().first().get();
    auto topic = [&](const QString &text) {
        // The central theme is node 0, so the topics get the indexes 1 to 5 in the order they are
        // added. The size is read before each is added, giving y values of 50, 100 and so on.
        MindMapNode *node = map.addNode(theme, QPointF(100, 50 * map.nodes().size()));
        node->setText(text, TextFormatPlain);
        return node;
    };
    topic(QStringLiteral("far"))->linkToCloudMap(QStringLiteral("/C/d.qvrx"), QString(), QString());
    topic(QStringLiteral("beside"))->linkToCloudDocument(QStringLiteral("/A/B/notes.pdf"), QString());
    topic(QStringLiteral("done"))->linkToCloudMap(QStringLiteral("./e.qvrx"), QString(), QString());
    topic(QStringLiteral("web"))->linkToURL(QStringLiteral("https://example.org/"));
    topic(QStringLiteral("memo"))->setVoiceMemo(QStringLiteral("cloud://A/B/memo.m4a"));

    // The three changed links are "far", "beside" and the voice memo of "memo". "done" is already
    // relative and "web" is an ordinary URL, so neither is rewritten or counted.
    EXPECT_EQ(CloudLinkConverter::makeLinksRelative(&map, storage.get()), 3);
    auto linkOf = [&](int index) { return map.nodes().at(index)->diagramLink()->pathBasedLink(); };
    // From /A/B two steps up lead to the root, and C/d.qvrx follows from there. A file in the
    // map's own folder gets "./" instead.
    EXPECT_EQ(linkOf(1), QStringLiteral("../../C/d.qvrx"));
    EXPECT_EQ(linkOf(2), QStringLiteral("./notes.pdf"));
    EXPECT_EQ(linkOf(3), QStringLiteral("./e.qvrx"));
    EXPECT_EQ(map.nodes().at(5)->voiceMemo(), QStringLiteral("cloud://./memo.m4a"));
    // The relative links name the same files again.
    EXPECT_EQ(storage->expandCloudLink(linkOf(1)), QStringLiteral("/C/d.qvrx"));
    // A second run finds only relative links, so converting an already converted map changes
    // nothing.
    EXPECT_EQ(CloudLinkConverter::makeLinksRelative(&map, storage.get()), 0);
    EXPECT_EQ(CloudLinkConverter::makeLinksRelative(&map, nullptr), 0);
}

TEST_F(ProviderLinksTest, MapsOnDiskLinkEachOtherInsideTheirFolder) {
    DocumentServices services(*paths);
    const QString first = writeMapFile(QStringLiteral("First.qvrx"), QStringLiteral("First"));
    QDir().mkpath(docPath(QStringLiteral("sub")));
    const QString second = writeMapFile(QStringLiteral("sub/Second.qvrx"), QStringLiteral("Second"));
    const QString id = services.openURL(QUrl::fromLocalFile(first));
    const MindMapStoragePtr storage = services.provider()->createStorage(id);
    ASSERT_TRUE(storage);

    // A link to the other map is kept relative and resolved in the map's folder.
    const QString relative = storage->makeCloudLinkRelative(second);
    EXPECT_EQ(relative, QStringLiteral("./sub/Second.qvrx"));
    EXPECT_EQ(storage->expandCloudLink(relative), second);
    // The expanded path also serves as a map id, which lets a relative link lead straight to the
    // storage of the linked map.
    const MindMapStoragePtr linked = services.provider()->createStorage(storage->expandCloudLink(relative));
    ASSERT_TRUE(linked);
    linked->open();
    // The text "Second" shows that the linked file was loaded and not the map holding the link.
    EXPECT_EQ(storedTexts(linked.get()), QStringList{QStringLiteral("Second")});

    // Maps on disk are not rewritten by the converter.
    MindMap map;
    map.newMindMap(QStringLiteral("G"), true, QStringLiteral("T"));
    map.centralThemes().first()->linkToCloudMap(second, QString(), QString());
    // This storage can shorten the same path, as shown above, so the 0 comes from the converter
    // leaving such maps alone.
    EXPECT_EQ(CloudLinkConverter::makeLinksRelative(&map, storage.get()), 0);
}

} // namespace
