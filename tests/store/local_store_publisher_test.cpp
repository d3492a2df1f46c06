// Publishing the local store as a folder tree of map files.
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QTemporaryDir>

#include "formats/container/qvrx_archive_reader.h"
#include "model/diagram_link.h"
#include "store/local_store_publisher.h"
#include "store/mind_map_info_item.h"
#include "store/store_fixture.h"
#include "support/outside_tools.h"
#include "support/test_support.h"

#include <unistd.h>

namespace quorvix::test {
namespace {

// Fixture for publishing runs: it fills the store with maps, publishes them, and then looks at the
// result from outside, through plain directory listings and the archive reader.
class PublisherTest : public StoreTest {
protected:
    // The folder is named here but not made: the first test leaves that to the publisher, the
    // second makes it beforehand to plant a link in it.
    QString published() const { return sandbox.filePath(QStringLiteral("Published")); }

    // Every file and folder below the folder, relative to it, sorted.
    static QStringList tree(const QString &folder) {
        QStringList list;
        // Hidden entries are listed too, so a stray dot file left in the published folder would
        // show up in the comparison.
        QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext())
            list << QDir(folder).relativeFilePath(it.next());
        // QDirIterator promises no order, so the list is sorted before it is compared with a
        // literal one.
        list.sort();
        return list;
    }

    // Links the map's central theme to another map of the store.
    void linkMap(const MindMapInfoItemPtr &from, const MindMapInfoItemPtr &to) {
        MindMap map(nullptr, MindMapInfoItem::storeImageStore());
        ASSERT_TRUE(map.readFromData(from->getMindMapData(), from->guid(), MindMapFormatXml));
        map.mainCentralTheme()->linkToLocalMap(to->guid(), QString(), false);
        // The link has to be committed: set on this local map alone, it would vanish when the
        // helper returns.
        ASSERT_TRUE(from->commitMindMap(&map));
    }

    // The central theme's link of a published file, read back with our reader.
    static const DiagramLink *readLink(const QString &path, MindMap &map) {
        // The caller supplies the map because the returned link belongs to it and must not be used
        // once that map is gone. EXPECT stands here since ASSERT needs a function returning void.
        // Null means no central theme, or a theme without a link.
        QvrxArchiveReader reader(readAll(path));
        EXPECT_TRUE(reader.isValid()) << path.toStdString();
        EXPECT_TRUE(map.readFromData(reader.extractMindMapDocument(), QString(), MindMapFormatXml));
        return map.mainCentralTheme() ? map.mainCentralTheme()->diagramLink() : nullptr;
    }
};

TEST_F(PublisherTest, TheTreeIsMirroredWithSafeNamesAndLinksBecomeRelativeFileLinks) {
    const MindMapStoreFolderPtr sub = store->addNewFolder(nullptr, QStringLiteral("Sub\nFolder"));
    const MindMapStoreFolderPtr dots = store->addNewFolder(nullptr, QStringLiteral(".."));
    store->addNewFolder(nullptr, QStringLiteral("Empty"));
    const MindMapInfoItemPtr a = addMap(QStringLiteral("A"));
    const MindMapInfoItemPtr b = addMap(QStringLiteral("B"), sub.get());
    addMap(QStringLiteral("Same"));
    addMap(QStringLiteral("Same"));
    // The literal is split because a hex escape takes in all hex digits that follow it: written as
    // one piece, the "c" would become part of the escape. The slash is dropped and the control
    // character turns into a space, giving "ab c".
    addMap(QStringLiteral("a/b\x01"
                          "c"));
    addMap(QStringLiteral("Dots"), dots.get());
    const MindMapInfoItemPtr gone = addMap(QStringLiteral("Gone"));
    gone->setParent(store->assureRecycleBin().get());
    const MindMapInfoItemPtr c = addMap(QStringLiteral("C"));
    linkMap(a, b);
    linkMap(b, a);
    linkMap(c, gone);

    LocalStorePublisher publisher(published(), false);
    // Seven are A, B, both maps called Same, the one with the slash, Dots and C. Gone lies in the
    // recycle bin and is not published.
    EXPECT_EQ(publisher.publishMindMaps(store.get()), 7);
    EXPECT_TRUE(publisher.lastError().isNull());
    // The count covers A to B, B to A, and C's link into the recycle bin, which is dropped rather
    // than rewritten.
    EXPECT_EQ(publisher.fixedLinks(), 3);
    // Nine entries are the seven maps and two folders; the folder without maps is not created.
    // "Same (1)" sorts before "Same." because a space precedes a dot, and lower case comes last.
    EXPECT_EQ(tree(published()),
              (QStringList{"A.qvrx", "C.qvrx", "Folder", "Folder/Dots.qvrx", "Same (1).qvrx", "Same.qvrx",
                           "Sub Folder", "Sub Folder/B.qvrx", "ab c.qvrx"}));

    // Each link resolves from its own file to the other's.
    MindMap mapA;
    const DiagramLink *toB = readLink(QDir(published()).filePath("A.qvrx"), mapA);
    ASSERT_TRUE(toB);
    EXPECT_EQ(toB->linkType(), LinkCloudMap);
    // The link is relative to the folder of the file that holds it, so it is joined to that folder
    // and cleaned of ".." steps before the comparison.
    EXPECT_EQ(QDir::cleanPath(published() + "/" + toB->linkID()),
              QDir(published()).filePath("Sub Folder/B.qvrx"));
    MindMap mapB;
    const DiagramLink *toA = readLink(QDir(published()).filePath("Sub Folder/B.qvrx"), mapB);
    ASSERT_TRUE(toA);
    EXPECT_EQ(QDir::cleanPath(published() + "/Sub Folder/" + toA->linkID()),
              QDir(published()).filePath("A.qvrx"));
    // A link into the recycle bin is dropped from the copy; the store keeps it.
    MindMap mapC;
    EXPECT_EQ(readLink(QDir(published()).filePath("C.qvrx"), mapC), nullptr);
    MindMap stored(nullptr, MindMapInfoItem::storeImageStore());
    ASSERT_TRUE(stored.readFromData(c->getMindMapData(), c->guid(), MindMapFormatXml));
    ASSERT_TRUE(stored.mainCentralTheme()->diagramLink());

    if (toolAvailable(QStringLiteral("unzip"))) {
        const ToolResult tested =
            runTool(QStringLiteral("unzip"), {"-t", QDir(published()).filePath("Sub Folder/B.qvrx")});
        EXPECT_EQ(tested.exitCode, 0) << tested.out.constData();
    } else {
        QUORVIX_REQUIRE_TOOL(false, "unzip");
    }

    // A second run writes a second copy beside the first.
    LocalStorePublisher again(published(), false);
    EXPECT_EQ(again.publishMindMaps(store.get()), 7);
    EXPECT_TRUE(QFileInfo::exists(QDir(published()).filePath("A (1).qvrx")));
}

TEST_F(PublisherTest, ALinkPlantedInTheChosenFolderIsNeverWrittenThrough) {
    const MindMapStoreFolderPtr sub = store->addNewFolder(nullptr, QStringLiteral("Sub"));
    addMap(QStringLiteral("Inside"), sub.get());
    addMap(QStringLiteral("Top"));
    const QString outside = sandbox.filePath(QStringLiteral("Outside"));
    ASSERT_TRUE(QDir().mkpath(outside));
    ASSERT_TRUE(QDir().mkpath(published()));
    // The symbolic link bears the name the store's folder will be published under, so the
    // publisher meets it exactly where it wants to create "Sub".
    ASSERT_EQ(::symlink(QFile::encodeName(outside).constData(),
                        QFile::encodeName(QDir(published()).filePath("Sub")).constData()),
              0);
    LocalStorePublisher publisher(published(), false);
    // Only Top is written. The map in Sub is left out and the folder error is kept, yet the rest
    // of the tree is still published.
    EXPECT_EQ(publisher.publishMindMaps(store.get()), 1);
    EXPECT_EQ(publisher.lastError().code, StorePublishFolderError);
    EXPECT_TRUE(QDir(outside).isEmpty());
}

TEST(PublisherNamesTest, TitlesBecomeSafeFileNames) {
    // A title with nothing usable left gets a default name by kind, "Folder" or "Mind Map". Dots
    // survive when other text follows: "../../etc" loses its slashes and becomes "....etc", which
    // is a single harmless path component.
    const struct {
        const char *title;
        bool isFolder;
        const char *name;
    } cases[] = {
        {"", true, "Folder"},
        {".", true, "Folder"},
        {"..", true, "Folder"},
        {"  ", false, "Mind Map"},
        {"../../etc", true, "....etc"},
        {"a/b", false, "ab"},
        {"tab\there", false, "tab here"},
        {"Plan: 2024", false, "Plan 2024"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.title);
        const QString name = LocalStorePublisher::sanitizedName(QString::fromUtf8(c.title), c.isFolder);
        EXPECT_FALSE(name.contains(QLatin1Char('/')));
        EXPECT_NE(name, QStringLiteral(".."));
        EXPECT_EQ(name, QString::fromUtf8(c.name));
    }
    EXPECT_LE(LocalStorePublisher::sanitizedName(QString(200, QLatin1Char('x')), false).size(), 70);
}

// A name that holds "%1" or "%2" keeps it: the number is put in beside it, not into it.
TEST(PublisherNamesTest, TakenNamesGetANumberWhateverTheNameHolds) {
    // Both a folder and a map file of the same title are created, so that the file and the folder
    // variant each run into a taken name.
    QTemporaryDir folder;
    for (const char *name : {"Sales 100%2", "50%1 off", "Plan"}) {
        SCOPED_TRACE(name);
        const QString title = QString::fromUtf8(name);
        ASSERT_TRUE(QDir(folder.path()).mkdir(title));
        QFile taken(QDir(folder.path()).filePath(title + QStringLiteral(".qvrx")));
        ASSERT_TRUE(taken.open(QIODevice::WriteOnly));
        // If the name and number were put in by successive QString::arg calls, "50%1 off" would
        // lose its "%1" to the number on the second call.
        EXPECT_EQ(QFileInfo(LocalStorePublisher::uniqueFileName(title, folder.path())).fileName(),
                  title + QStringLiteral(" (1).qvrx"));
        EXPECT_EQ(QFileInfo(LocalStorePublisher::uniqueFolderName(title, folder.path())).fileName(),
                  title + QStringLiteral(" (1)"));
    }
}

} // namespace
} // namespace quorvix::test
