/*
 * Runs the local mind map store against real files in a sandbox and checks what survives on disk.
 * Map contents live in .qvrx files, the folder tree in folder-index.xml, and cached titles and
 * hashes in mind_map_index_v3.plist. A typical test changes items through the fixture's store or
 * edits these files by hand, then closes and reopens the store and compares what it lists. Others
 * make writes or deletions fail on purpose, or watch notifications, storages and thumbnails. The
 * last test leaves the fixture and uses the store shared by the whole process.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QScopeGuard>
#include <QSet>
#include <QtCore/qtestsupport_core.h>

#include <cerrno>
#include <functional>
#include <csignal>
#include <cstring>
#include <sys/resource.h>

#include "base/data_helpers.h"
#include "formats/container/qvrx_archive_reader.h"
#include "formats/container/qvrx_data_extractor.h"
#include "formats/document/slides_filer.h"
#include "layout/map_thumbnail_sketch.h"
#include "layout/mind_map_painter.h"
#include "model/diagram_link.h"
#include "model/map_slide.h"
#include "model/map_slides.h"
#include "model/mind_map_node.h"
#include "platform/notification_center.h"
#include "platform/property_list_helpers.h"
#include "platform/string_table.h"
#include "store/editor_interfaces.h"
#include "store/local_mind_map_storage.h"
#include "store/local_provider.h"
#include "store/mind_map_providers.h"
#include "store/open_map_thumbnails.h"
#include "store/store_files.h"
#include "store_fixture.h"
#include "store_test_doubles.h"
#include "support/test_support.h"

using namespace quorvix;
using quorvix::test::mapXml;
using quorvix::test::readAll;
using quorvix::test::StoreTest;
using quorvix::test::waitFor;
using quorvix::test::writeAll;

namespace {

// Counts one notification of the store while alive.
struct NotificationCounter {
    // A null sender takes the notification from whoever posts it, which the first-start test needs
    // because its store does not exist yet when counting begins. The guid list grows with the
    // count; a notification without a guid adds an empty string.
    NotificationCounter(const QString &name, const void *sender) {
        token = NotificationCenter::defaultCenter().addObserver(name, sender, [this](const Notification &n) {
            ++count;
            guids << n.userInfo.value(QStringLiteral("guid")).toString();
        });
    }
    // The observer holds a pointer to this object, so it has to be removed before the object goes
    // away.
    ~NotificationCounter() { NotificationCenter::defaultCenter().removeObserver(token); }
    NotificationCenter::Token token;
    int count = 0;
    QStringList guids;
};

// Every file below a folder, relative to it.
QSet<QString> filesBelow(const QString &folder) {
    QSet<QString> files;
    // Hidden and system entries are included, so that a temporary dot file left behind by a
    // refused import also changes the set.
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        files.insert(QDir(folder).relativeFilePath(it.next()));
    return files;
}

// Reads the id that the data itself carries, whatever file name or store item it belongs to. Data
// that cannot be scanned gives an empty string.
QString scannedGuid(const QByteArray &xml) {
    QvrxDataExtractor scan;
    return scan.readFromData(xml) ? scan.loadedGuid() : QString();
}

// The store's map of `item` read, grown by `grow` from its central theme past the topics painted
// at once, committed and read back into `readBack`.
void growStoredMap(const MindMapInfoItemPtr &item,
                   const std::function<void(MindMap &, MindMapNode *)> &grow, MindMap &readBack) {
    // The grown map goes through the store's file and back, so the caller gets what a reader of
    // the file would see. A failed ASSERT leaves just this helper, which is why the callers ask
    // HasFatalFailure() before they go on.
    MindMap built(nullptr, MindMapInfoItem::storeImageStore());
    ASSERT_TRUE(built.readFromData(item->getMindMapData(), item->guid(), MindMapFormatXml));
    MindMapNode *theme = built.mainCentralTheme();
    ASSERT_TRUE(theme);
    grow(built, theme);
    ASSERT_TRUE(item->commitMindMap(&built));
    ASSERT_TRUE(readBack.readFromData(item->getMindMapData(), item->guid(), MindMapFormatXml));
    // A map at or below this size would take the small-map path, and the thumbnail tests would
    // then prove nothing about large ones.
    ASSERT_GT(readBack.nodes().size(), OpenMapThumbnails::PaintedAtOnceTopics);
}

} // namespace

TEST_F(StoreTest, AFirstStartHasNoMapsNoFoldersAndNoRecycleBin) {
    // The fixture's own store is closed first, so that the counter is in place before the new
    // store opens and its notification is caught.
    store.reset();
    NotificationCounter changed(MindMapStoreChangedNotification, nullptr);
    open();
    EXPECT_EQ(store->count(), 0);
    EXPECT_EQ(store->rootFolder()->childCount(), 0);
    EXPECT_EQ(store->recycleBin(), nullptr);
    EXPECT_EQ(store->rootFolder()->guid(), QStringLiteral("/.root"));
    EXPECT_EQ(store->rootFolder()->folderKind(), StoreFolderKind::Root);
    // Opening a store announces one change, not one for each thing it loads.
    EXPECT_EQ(changed.count, 1);
    EXPECT_EQ(MindMapProviders::localProvider(), store->localProvider());
}

// The user's whole day with the store: every change is back after a restart.
TEST_F(StoreTest, MapsAndFoldersSurviveARestart) {
    const auto plan = addMap(QStringLiteral("Plan"));
    const auto ideas = addMap(QStringLiteral("Ideas"));
    const auto budget = addMap(QStringLiteral("Budget"));
    const auto blank = store->addMindMapInFolder(nullptr, QString(), QString());
    ASSERT_TRUE(blank);
    EXPECT_EQ(blank->title(), QStringLiteral("New Mind Map"));
    // The id written inside the file must match the item's id, even for a map created without a
    // title or guid.
    EXPECT_EQ(scannedGuid(blank->getMindMapData()), blank->guid());

    const auto work = store->addNewFolder(nullptr, QStringLiteral("Work"));
    const auto home = store->addNewFolder(nullptr, QStringLiteral("Home"));
    const auto deep = store->addNewFolder(work.get(), QStringLiteral("Deep\nTwo lines"));
    // Four maps are already in the root, yet Home gets index 1, right behind Work.
    EXPECT_EQ(store->rootFolder()->indexOfChild(home.get()), 1) << "new folders stay ahead of maps";

    plan->setParent(work.get());
    ideas->setParent(work.get());
    budget->setParent(work.get());
    // The copy of the third map of a folder is its fourth.
    const auto copy = store->duplicateMindMap(budget.get());
    ASSERT_TRUE(copy);
    EXPECT_EQ(work->indexOfChild(copy.get()), work->indexOfChild(budget.get()) + 1);
    // The copy's data carries its own new id. With the source's id left inside, the file would not
    // match its own name.
    EXPECT_EQ(scannedGuid(copy->getMindMapData()), copy->guid());
    EXPECT_NE(copy->guid(), budget->guid());
    EXPECT_EQ(copy->title(), QStringLiteral("Budget Copy"));

    ideas->setParent(deep.get());
    home->setTitle(QStringLiteral("Private"));
    plan->setCustomTitle(QStringLiteral("Master plan"));
    EXPECT_EQ(plan->title(), QStringLiteral("Master plan"));

    // Into the recycle bin, out again, and gone for good.
    const auto bin = store->assureRecycleBin();
    budget->setParent(bin.get());
    copy->setParent(bin.get());
    store->moveFolderToRecycleBin(home.get());
    // A folder counts as recycled when it lies in the bin, not just when it is the bin itself.
    EXPECT_TRUE(store->isRecyclerFolder(home.get()));
    copy->setParent(work.get());
    EXPECT_FALSE(store->isRecyclerFolder(copy->parent()));
    // The path is taken while the map is still in the store, so that its file can be looked for
    // after the deletion.
    const QString budgetFile = budget->mindMapFilePath();
    // Deleting the bin folder empties it instead of removing it: Budget and the Home folder are
    // gone afterwards, while the copy taken out just before survives.
    store->deleteFolder(bin.get());
    EXPECT_FALSE(QFile::exists(budgetFile));
    EXPECT_EQ(store->mindMapByGuid(budget->guid()), nullptr);
    EXPECT_EQ(store->recycleBin(), bin) << "the emptied bin stays";
    EXPECT_EQ(bin->childCount(), 0);
    EXPECT_EQ(store->folderByGuid(home->guid()), nullptr);

    // An imported map joins the root.
    const auto imported = store->importMindMap(mapXml(QStringLiteral("OTHERID"), QStringLiteral("Imported")));
    ASSERT_TRUE(imported);
    EXPECT_EQ(imported->parent(), store->rootFolder().get());
    EXPECT_EQ(scannedGuid(imported->getMindMapData()), imported->guid()) << "imports take a store id";

    // The ids are kept as strings because the restart builds new folder objects; the old pointers
    // no longer belong to the open store.
    const QString workId = work->guid();
    const QString deepId = deep->guid();
    restart();

    const auto workAgain = store->folderByGuid(workId);
    const auto deepAgain = store->folderByGuid(deepId);
    ASSERT_TRUE(workAgain && deepAgain);
    EXPECT_EQ(deepAgain->title(), QStringLiteral("Deep\nTwo lines"));
    EXPECT_EQ(deepAgain->parent(), workAgain.get());
    // The folder comes first, then the maps. The copy stands last, as it was put back into Work
    // from the bin after the others.
    EXPECT_EQ(titles(workAgain.get()),
              QStringList({QStringLiteral("Deep\nTwo lines"), QStringLiteral("Master plan"),
                           QStringLiteral("Budget Copy")}));
    EXPECT_EQ(titles(deepAgain.get()), QStringList({QStringLiteral("Ideas")}));
    ASSERT_TRUE(store->recycleBin());
    EXPECT_EQ(store->recycleBin()->folderKind(), StoreFolderKind::RecycleBin);
    EXPECT_EQ(store->recycleBin()->childCount(), 0);
    // Plan, Ideas, the untitled map, the budget copy and the import make five; Budget itself was
    // deleted with the bin's contents.
    EXPECT_EQ(store->count(), 5);
    EXPECT_EQ(store->mindMapByGuid(imported->guid())->parent(), store->rootFolder().get());
    EXPECT_EQ(store->mindMapByGuid(blank->guid())->title(), QStringLiteral("New Mind Map"));
}

TEST_F(StoreTest, ImportsTakeContainersAndReplaceOnlyUnderTheirOwnId) {
    // A container with slides and a picture.
    const auto source = addMap(QStringLiteral("Source"));
    MindMap map(nullptr, MindMapInfoItem::storeImageStore());
    ASSERT_TRUE(map.readFromData(source->getMindMapData(), source->guid(), MindMapFormatXml));
    // Slides are saved to a file of their own beside the map, and the export packs them with it.
    // They let the import below show that a container brings back more than the map.
    MapSlides slides(&map);
    slides.add()->captureState({map.centralThemes().first().get()});
    ASSERT_TRUE(SlidesFiler::saveSlides(&slides, source->slidesFileUrl()));
    const QByteArray container = source->getMindMapExportData();
    ASSERT_TRUE(hasPKZIPSignature(container));

    const auto fromContainer = store->importMindMap(container);
    ASSERT_TRUE(fromContainer);
    EXPECT_EQ(fromContainer->title(), QStringLiteral("Source"));
    EXPECT_FALSE(hasPKZIPSignature(fromContainer->getMindMapData())) << "the store keeps plain XML";
    EXPECT_TRUE(QFile::exists(fromContainer->slidesFilePath()));

    // A container whose slides cannot be written is refused: no map is added.
    const QString newId = store->unusedGuid();
    // A folder holding another folder stands where the slides file would go. It can neither be
    // overwritten by a file nor removed as an empty folder, so the write fails whatever rights the
    // test runs with.
    const QString slidesInTheWay = storeFile(newId + QStringLiteral(".qvwx"));
    ASSERT_TRUE(QDir().mkpath(slidesInTheWay + QStringLiteral("/in-the-way")));
    const int count = store->count();
    EXPECT_EQ(store->importMindMap(container, newId), nullptr);
    EXPECT_EQ(store->addMindMapWithExternalQvrxData(container, newId, nullptr), nullptr);
    EXPECT_EQ(store->count(), count);
    EXPECT_EQ(store->mindMapByGuid(newId), nullptr);
    EXPECT_FALSE(QFile::exists(storeFile(newId + QStringLiteral(".qvrx"))));
    // The obstacle is cleared away before the listing of the store's files is taken further down.
    ASSERT_TRUE(QDir(slidesInTheWay).removeRecursively());

    // Replacing a map under its id keeps its folder and tells open editors.
    const auto folder = store->addNewFolder(nullptr, QStringLiteral("F"));
    source->setParent(folder.get());
    NotificationCounter committed(MindMapExternalCommittedNotification, store.get());
    const auto replaced =
        store->importMindMap(mapXml(source->guid(), QStringLiteral("Replaced")), source->guid());
    EXPECT_EQ(replaced, source);
    EXPECT_EQ(source->title(), QStringLiteral("Replaced"));
    EXPECT_EQ(source->parent(), folder.get());
    EXPECT_EQ(committed.guids, QStringList({source->guid()}));

    // Refused: ids that could name another file, and data that is no map.
    const int before = store->count();
    // The listing is taken before the refused imports, so that a file written and then forgotten
    // is noticed as well as a changed map count.
    const QSet<QString> filesBefore = filesBelow(root);
    for (const QString &id :
         {QStringLiteral("../outside"), QStringLiteral("a/b"), QStringLiteral("with space"),
          QStringLiteral(".."), QString(100, QLatin1Char('A'))}) {
        SCOPED_TRACE(id.toStdString());
        EXPECT_EQ(store->importMindMap(mapXml(id, QStringLiteral("Evil")), id), nullptr);
        EXPECT_EQ(store->addMindMapWithExternalQvrxData(mapXml(id, QStringLiteral("Evil")), id, nullptr),
                  nullptr);
    }
    EXPECT_EQ(store->importMindMap(QByteArray("not a map")), nullptr);
    // These bytes begin with the signature of a ZIP archive but are not one, so the signature
    // alone must not get the data accepted.
    EXPECT_EQ(store->importMindMap(QByteArray("PK\x03\x04 broken")), nullptr);
    EXPECT_EQ(store->count(), before);
    EXPECT_EQ(filesBelow(root), filesBefore) << "refused imports leave no file behind";
    EXPECT_FALSE(QFile::exists(sandbox.filePath(QStringLiteral("outside.qvrx"))));

    // Unlike a plain import, which assigns an id of the store's own, this call keeps the id it is
    // given, here EXT1, and files the map in the given folder.
    const auto external = store->addMindMapWithExternalQvrxData(
        mapXml(QStringLiteral("EXT1"), QStringLiteral("External")), QStringLiteral("EXT1"), folder.get());
    ASSERT_TRUE(external);
    EXPECT_EQ(external->parent(), folder.get());
    EXPECT_EQ(store->mindMaps().last(), external);
    EXPECT_EQ(store->addMindMapWithExternalQvrxData(mapXml(QStringLiteral("EXT1"), QStringLiteral("Again")),
                                                    QStringLiteral("EXT1"), nullptr),
              nullptr)
        << "an existing id is not taken twice";
}

TEST_F(StoreTest, StartUpReadsTheFolderAndTrustsTheCacheOnlyForUnchangedFiles) {
    const auto first = addMap(QStringLiteral("First"));
    const auto second = addMap(QStringLiteral("Second"));
    const auto folder = store->addNewFolder(nullptr, QStringLiteral("F"));
    second->setParent(folder.get());
    const QString firstPath = first->mindMapFilePath();
    // The index and cache are written now, so that the changes made below are measured against a
    // known saved state.
    store->saveIndexToFile();
    store.reset();

    // While the program was closed: a map copied in, one edited, a file that is
    // no map of the store, and a map of another id under a new name.
    ASSERT_TRUE(writeAll(storeFile(QStringLiteral("COPIED.qvrx")),
                         mapXml(QStringLiteral("COPIED"), QStringLiteral("Copied"))));
    // The file no longer matches the hash in the cache, so its title has to come from the file.
    // Its place in the tree still comes from the index.
    ASSERT_TRUE(writeAll(firstPath, mapXml(first->guid(), QStringLiteral("Edited"))));
    ASSERT_TRUE(writeAll(storeFile(QStringLiteral("UPPER.QVRX")),
                         mapXml(QStringLiteral("UPPER"), QStringLiteral("Upper"))));
    ASSERT_TRUE(writeAll(storeFile(QStringLiteral("RENAMED.qvrx")),
                         mapXml(QStringLiteral("ORIGINAL"), QStringLiteral("Renamed"))));
    open();

    // The four are First, Second, COPIED and RENAMED. UPPER.QVRX is passed over because of its
    // extension.
    EXPECT_EQ(store->count(), 4);
    EXPECT_EQ(store->mindMapByGuid(first->guid())->title(), QStringLiteral("Edited"));
    EXPECT_EQ(store->mindMapByGuid(QStringLiteral("UPPER")), nullptr) << "only the extension qvrx counts";
    EXPECT_EQ(titles(store->rootFolder().get()).mid(0, 2),
              QStringList({QStringLiteral("F"), QStringLiteral("Edited")}));
    EXPECT_EQ(
        titles(store->rootFolder().get()).mid(2),
        QStringList({QStringLiteral("Copied"), QStringLiteral("Renamed")})) // after what the index placed
        << "maps the index does not know follow in listing order";
    // Second was not touched, and the index still puts it into its folder.
    EXPECT_EQ(store->mindMapByGuid(second->guid())->parent(), store->folderByGuid(folder->guid()).get());
    // A file carrying another id is rewritten to carry its own.
    EXPECT_EQ(scannedGuid(readAll(storeFile(QStringLiteral("RENAMED.qvrx")))), QStringLiteral("RENAMED"));

    // A cache entry whose SHA-1 is in lower case does not match: the file is scanned.
    store->saveIndexToFile();
    store.reset();
    QVariantMap cache =
        propertyListWithData(readAll(storeFile(QStringLiteral("mind_map_index_v3.plist")))).toMap();
    const QString name = first->mindMapFile();
    QVariantMap entry = cache.value(name).toMap();
    entry[QStringLiteral("sha1")] = entry.value(QStringLiteral("sha1")).toString().toLower();
    // This title would show up if the entry were trusted in spite of its lower-case hash.
    entry[QStringLiteral("title")] = QStringLiteral("Stale title");
    cache[name] = entry;
    QVariantMap trusted = cache.value(second->mindMapFile()).toMap();
    // Here the hash stays right and the title alone is false. When the false title appears later,
    // it proves that an unchanged file is not scanned again.
    trusted[QStringLiteral("title")] = QStringLiteral("From the cache");
    cache[second->mindMapFile()] = trusted;
    ASSERT_TRUE(writeAll(storeFile(QStringLiteral("mind_map_index_v3.plist")),
                         dataWithPropertyList(cache, PropertyListXMLFormat)));
    open();
    EXPECT_EQ(store->mindMapByGuid(first->guid())->title(), QStringLiteral("Edited"));
    EXPECT_EQ(store->mindMapByGuid(second->guid())->title(), QStringLiteral("From the cache"));
}

TEST_F(StoreTest, FilesInOlderFormsAreBroughtIntoTheCurrentOne) {
    const auto item = addMap(QStringLiteral("Kept"));
    const QByteArray current = item->getMindMapData();
    QByteArray olderVersion = current;
    olderVersion.replace("doc-version=\"3\"", "doc-version=\"2\"");
    // QByteArray::replace does nothing when the text is not found. Without this check the case
    // could silently test the current version.
    ASSERT_NE(olderVersion, current);
    QByteArray lowerId = current;
    // An id that differs in letter case alone is accepted as the map's own, so this file is
    // expected to stay as it is.
    lowerId.replace(item->guid().toLatin1(), item->guid().toLower().toLatin1());
    const QByteArray zipped = item->getMindMapExportData();

    struct Case {
        const char *name;
        QByteArray data;
        bool rewritten;
    } cases[] = {
        {"current version, id in other case", lowerId, false},
        {"older version", olderVersion, true},
        {"another map's id", mapXml(QStringLiteral("SOMEONEELSE"), QStringLiteral("Kept")), true},
        {"zipped container", zipped, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(writeAll(item->mindMapFilePath(), c.data));
        // The data is put on disk first and then handed over, as if the store had just read it.
        // The call succeeds for the forms that need rewriting as well as for the one that does
        // not.
        EXPECT_TRUE(item->synchronizeWithFileData(c.data));
        const QByteArray onDisk = readAll(item->mindMapFilePath());
        EXPECT_EQ(onDisk != c.data, c.rewritten);
        EXPECT_FALSE(hasPKZIPSignature(onDisk));
        // The comparison ignores case because the first entry of the table leaves its lower-case
        // id in the file.
        EXPECT_EQ(scannedGuid(onDisk).compare(item->guid(), Qt::CaseInsensitive), 0);
        // The recorded hash must be that of the file after any rewriting, not of the data that
        // came in. Otherwise the cache entry would not match the file at the next start.
        EXPECT_EQ(item->sha1(), stringByHexEncoding(SHA1(onDisk)));
        EXPECT_EQ(item->title(), QStringLiteral("Kept"));
    }
}

// A container (as an export writes it) that another program puts into the store
// folder is kept as plain XML like every map there, and its slides and pictures
// come with it, whether it is found at start-up or while the store runs.
TEST_F(StoreTest, AContainerPutIntoTheStoreFolderKeepsItsSlidesAndPictures) {
    const auto source = addMap(QStringLiteral("Source"));
    MindMap map(nullptr, MindMapInfoItem::storeImageStore());
    ASSERT_TRUE(map.readFromData(source->getMindMapData(), source->guid(), MindMapFormatXml));
    QImage image(24, 24, QImage::Format_ARGB32);
    image.fill(qRgb(10, 160, 90));
    // The picture goes into the image store, and the map refers to it by the returned key alone.
    // The container therefore has to carry the picture itself.
    const QString key = CustomImageStore::localImageStore()->storeImage(image);
    map.centralThemes().first()->addCustomImage(key, QString());
    ASSERT_TRUE(source->commitMindMap(&map));
    MapSlides slides(&map);
    slides.add()->captureState({map.centralThemes().first().get()});
    ASSERT_TRUE(SlidesFiler::saveSlides(&slides, source->slidesFileUrl()));
    const QByteArray container = source->getMindMapExportData();
    ASSERT_TRUE(hasPKZIPSignature(container));
    const QString picture = CustomImageStore::localImageStore()->customImageFilePath(key);
    // With the source map deleted, the container bytes held in memory are what the two rounds
    // below start from.
    store->deleteMindMap(source.get());

    for (const bool running : {false, true}) {
        SCOPED_TRACE(running ? "while running" : "at start-up");
        // The result is ignored since the file may already be gone; the next line checks what
        // matters. In the second round the picture is back, restored by the first, and has to go
        // again for the check to mean anything.
        QFile::remove(picture);
        ASSERT_FALSE(QFile::exists(picture));
        // The new file name does not match the id inside the container, which is still the deleted
        // map's id.
        const QString guid = store->unusedGuid();
        ASSERT_TRUE(writeAll(storeFile(guid + QStringLiteral(".qvrx")), container));
        // The running store is told to look for changes directly, so this round does not depend on
        // when a file watcher reports.
        if (running)
            store->detectOutsideChanges();
        else
            restart();
        const auto item = store->mindMapByGuid(guid);
        ASSERT_TRUE(item);
        EXPECT_EQ(item->title(), QStringLiteral("Source"));
        EXPECT_FALSE(hasPKZIPSignature(readAll(item->mindMapFilePath())));
        EXPECT_TRUE(item->containsImages());
        EXPECT_TRUE(QFile::exists(picture)) << "the picture the map shows";
        EXPECT_TRUE(QFile::exists(item->slidesFilePath())) << "the map's slides";
    }
}

// Files found in the store folder that this program cannot bring into its own
// form without losing something are listed and left byte for byte: a damaged
// map (someone may still mend it), and a map a later version of the program
// wrote (a store shared with another computer), which is never written back in
// the older form at start-up.
TEST_F(StoreTest, DamagedFilesAndFilesOfALaterVersionStayByteForByte) {
    const QString guid = store->unusedGuid();
    QStringList texts;
    // Forty topics give the file enough length for the cuts and the inserted bytes to fall inside
    // the map's content.
    for (int i = 0; i < 40; ++i)
        texts << QStringLiteral("Topic number %1 with some words").arg(i);
    const QByteArray whole = mapXml(guid, QStringLiteral("Damaged"), texts);
    QByteArray newer = whole;
    // The store writes version 3, so 4 stands for a later one. The check after it makes sure that
    // the attribute was really found and changed.
    newer.replace("doc-version=\"3\"", "doc-version=\"4\"");
    ASSERT_NE(newer, whole);
    struct Case {
        const char *name;
        QByteArray data;
    } cases[] = {
        {"cut in half", whole.left(whole.size() / 2)},
        {"cut near the end", whole.left(whole.size() - 30)},
        {"garbage inside",
         whole.left(whole.size() / 2) + QByteArray("\x01\x02<<<>>") + whole.mid(whole.size() / 2)},
        {"a later version", newer},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(writeAll(storeFile(guid + QStringLiteral(".qvrx")), c.data));
        restart();
        // Even a map that cannot be read stays listed, so the user can see that something is
        // there.
        EXPECT_NE(store->mindMapByGuid(guid), nullptr);
        EXPECT_EQ(readAll(storeFile(guid + QStringLiteral(".qvrx"))), c.data);
    }
    // After the loop the store holds the last entry of the table, so this title is that of the
    // later-version file, not of a damaged one.
    EXPECT_EQ(store->mindMapByGuid(guid)->title(), QStringLiteral("Damaged")) << "listed by its title";
}

TEST_F(StoreTest, ThumbnailsAreDrawnOnceAndDroppedWhenTheMapChanges) {
    const auto item = addMap(QStringLiteral("Pictured"));
    const QString thumbnailFile = item->thumbnailFilePath();
    // Thumbnails are kept in the caches folder, apart from the maps themselves, and none exists
    // until one is asked for.
    EXPECT_TRUE(thumbnailFile.startsWith(paths->cachesDirectory()));
    EXPECT_FALSE(QFile::exists(thumbnailFile));
    const QImage drawn = item->thumbnail();
    EXPECT_EQ(drawn.size(), QSize(108, 72));
    ASSERT_TRUE(QFile::exists(thumbnailFile));
    EXPECT_EQ(QImage(thumbnailFile).size(), drawn.size());

    MindMap map(nullptr, MindMapInfoItem::storeImageStore());
    ASSERT_TRUE(map.readFromData(item->getMindMapData(), item->guid(), MindMapFormatXml));
    // The map is committed without any change to it, and the stored thumbnail still goes: the
    // commit drops it without comparing contents.
    ASSERT_TRUE(item->commitMindMap(&map));
    EXPECT_FALSE(QFile::exists(thumbnailFile));

    // A map that cannot be read shows the empty-map picture, and nothing is stored.
    ASSERT_TRUE(writeAll(item->mindMapFilePath(), QByteArray("<broken")));
    // A picture still comes back, so the list has something to show. Storing it would leave the
    // placeholder in the cache after the file is mended.
    EXPECT_FALSE(item->thumbnail().isNull());
    EXPECT_FALSE(QFile::exists(thumbnailFile));
}

// A run killed while it saved a map left the hidden copy it was writing beside it, as large as
// the map; the next start removes such copies, and nothing else of the folder.
TEST_F(StoreTest, TheCopiesAKilledSaveLeftGoAtTheNextStart) {
    const auto plan = addMap(QStringLiteral("Plan"));
    const QString name = QFileInfo(plan->mindMapFilePath()).fileName();
    // A leftover has a leading dot, then the map's file name or one of the store's own prefixes,
    // then a dot or dash and six letters or digits.
    const QStringList leftovers = {QLatin1Char('.') + name + QStringLiteral(".a1B2c3"),
                                   QStringLiteral(".quorvix-new-Zz9900"), QStringLiteral(".quorvix.XyZ123")};
    // Each of these misses the pattern by one thing: no suffix, five characters instead of six, a
    // dash among the six, or no leading dot.
    const QStringList others = {QStringLiteral(".hidden"), QLatin1Char('.') + name + QStringLiteral(".a1B2c"),
                                QLatin1Char('.') + name + QStringLiteral(".a1B2c-"),
                                QStringLiteral("notes.txt.a1B2c3")};
    for (const QString &file : leftovers + others)
        ASSERT_TRUE(writeAll(storeFile(file), "partial"));
    restart(false);
    for (const QString &file : leftovers)
        EXPECT_FALSE(QFile::exists(storeFile(file))) << file.toStdString();
    for (const QString &file : others)
        EXPECT_TRUE(QFile::exists(storeFile(file))) << file.toStdString();
    EXPECT_EQ(titles(store->rootFolder().get()), QStringList({QStringLiteral("Plan")}));
    EXPECT_TRUE(store->mindMapByGuid(plan->guid()));
}

// A large map no editor shows is read for its thumbnail and sketched as an open one is: the
// painter's own pass at list size left a map of thousands of topics an empty frame.
TEST_F(StoreTest, TheThumbnailOfALargeClosedMapIsItsSketch) {
    const auto item = addMap(QStringLiteral("Large"));
    MindMap read(nullptr, MindMapInfoItem::storeImageStore());
    growStoredMap(item, [](MindMap &built, MindMapNode *theme) {
        // Four branches with a third of the limit each always pass it, even after integer
        // division: for a limit of 10 that is 4 × 3 leaves, 4 branches and the theme, 17 topics.
        for (int b = 0; b < 4; ++b) {
            MindMapNode *branch = built.addNode(theme, QPointF());
            branch->setText(QStringLiteral("Branch %1").arg(b), TextFormatPlain);
            for (int i = 0; i < OpenMapThumbnails::PaintedAtOnceTopics / 3; ++i)
                built.addNode(branch, QPointF())
                    ->setText(QStringLiteral("Leaf %1").arg(i), TextFormatPlain);
        }
    }, read);
    // The helper's ASSERTs end the helper, not this test, so a failure there is passed on here.
    if (HasFatalFailure())
        return;
    read.validateElementStates();

    // Both pictures are brought to one format first, because QImage treats images of different
    // formats as unequal.
    const QImage thumbnail = item->thumbnail().convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(thumbnail, MapThumbnailSketch::capture(&read).draw(QSize(108, 72)).convertToFormat(
                             QImage::Format_RGB32));
    // The branches show inside the frame.
    int drawn = 0;
    // One pixel inside the frame serves as background, and the outer two rows and columns are left
    // out. An empty frame would therefore count close to nothing.
    const QRgb background = thumbnail.pixel(2, 2);
    for (int y = 2; y < thumbnail.height() - 2; ++y)
        for (int x = 2; x < thumbnail.width() - 2; ++x)
            drawn += thumbnail.pixel(x, y) != background ? 1 : 0;
    EXPECT_GT(drawn, 20);
}

// The list's thumbnail of a large map an editor shows is drawn from the map in memory, away from
// the main thread, and stored; the map's file is not read again for it.
TEST_F(StoreTest, TheThumbnailOfALargeMapAnEditorShowsIsDrawnFromMemory) {
    const auto item = addMap(QStringLiteral("Large"));
    MindMap shown(nullptr, MindMapInfoItem::storeImageStore());
    growStoredMap(item, [](MindMap &built, MindMapNode *theme) {
        // The topics added here equal the limit, and the central theme takes the map one beyond
        // it.
        for (int i = 0; i < OpenMapThumbnails::PaintedAtOnceTopics; ++i)
            built.addNode(theme, QPointF(200, 30 * i))
                ->setText(QStringLiteral("Topic %1").arg(i), TextFormatPlain);
    }, shown);
    if (HasFatalFailure())
        return;
    const MindMapStoragePtr storage = store->localProvider()->createStorage(item->guid());
    RecordingEditor editor(QStringLiteral("editor"));
    // The editor is given plain pointers to the storage and to the map in memory, so both are
    // declared before it and outlive it.
    editor.storage = storage.get();
    editor.shown = &shown;
    EditorInterfaces::registerEditor(&editor);
    // The guard is declared after the editor, so it runs before the editor is destroyed, also when
    // a failing ASSERT leaves the test early.
    const auto unregister = qScopeGuard([&editor] { EditorInterfaces::unregisterEditor(&editor); });

    // The number of map files read so far is noted, so that a read caused by the request below can
    // be told apart from earlier ones.
    const int reads = OpenMapThumbnails::mapFilesReadForThumbnails();
    QObject receiver;
    QImage handedOver;
    // The call returns at once with the empty-map picture; the real one reaches the callback
    // later, once the event loop runs.
    EXPECT_EQ(item->thumbnail(&receiver, [&handedOver](const QImage &image) { handedOver = image; }),
              MindMapPainter::emptyMindMapThumbnail());
    ASSERT_TRUE(QTest::qWaitFor([&handedOver] { return !handedOver.isNull(); }, 20000));
    EXPECT_EQ(OpenMapThumbnails::mapFilesReadForThumbnails(), reads);
    EXPECT_EQ(handedOver.size(), QSize(108, 72));
    // Stored once it is shown.
    const QImage shownImage = handedOver.convertToFormat(QImage::Format_RGB32);
    // The file may appear after the picture has been handed over, so it is polled for. A missing
    // file loads as a null image and just fails the comparison until then.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return QImage(item->thumbnailFilePath()).convertToFormat(QImage::Format_RGB32) == shownImage; },
        20000));
}

// Nothing the index files say becomes a path: bad ids are refused or
// repaired and every map is still found from the map files themselves.
TEST_F(StoreTest, HostileIndexFilesAreRepairedWithoutWritingOutsideTheDataRoot) {
    const auto a = addMap(QStringLiteral("A"));
    const auto b = addMap(QStringLiteral("B"));
    const QString ida = a->guid();
    const QString idb = b->guid();
    store.reset();

    // The ids try several things at once: paths leading out of the store, a second root, two
    // folders differing in letter case alone, a bin within the bin, and characters that no id may
    // hold. The two real maps sit among them, so they must be found despite their surroundings.
    const QByteArray index = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                            "<diagram-index><folder name=\"Root\" id=\"/.root\">"
                                            "  <folder name=\"Evil\" id=\"../../escape\">"
                                            "    <diagram id=\"../../../outside\"/><diagram id=\"%1\"/>"
                                            "    <folder name=\"Fake root\" id=\"/.root\"/>"
                                            "    <folder name=\"Twin\" id=\"/TWIN\"><folder name=\"Twin "
                                            "again\" id=\"/twin\"><diagram id=\"%2\"/></folder></folder>"
                                            "  </folder>"
                                            "  <folder name=\"Bin\" id=\"/.RECYCLER\"><folder name=\"Bin in "
                                            "bin\" id=\"/.recycler\"/></folder>"
                                            "  <folder name=\"Bad alphabet\" id=\"/&lt;script&gt;\"/>"
                                            "</folder></diagram-index>")
                                 .arg(ida, idb)
                                 .toUtf8();
    ASSERT_TRUE(writeAll(storeFile(QStringLiteral("folder-index.xml")), index));
    QVariantMap cache;
    // The cache is spoiled in two ways, by a key that is a path out of the folder and by an entry
    // whose title and hash have the wrong types.
    cache[QStringLiteral("../../escape.qvrx")] = QVariantMap{{QStringLiteral("title"), QStringLiteral("x")},
                                                             {QStringLiteral("sha1"), QStringLiteral("00")}};
    cache[a->mindMapFile()] =
        QVariantMap{{QStringLiteral("title"), 42}, {QStringLiteral("sha1"), QByteArray("x")}};
    ASSERT_TRUE(writeAll(storeFile(QStringLiteral("mind_map_index_v3.plist")),
                         dataWithPropertyList(cache, PropertyListXMLFormat)));

    open();
    QList<MindMapStoreFolderPtr> folders;
    store->rootFolder()->getContainedFolders(folders);
    QSet<QString> ids;
    for (const MindMapStoreFolderPtr &folder : std::as_const(folders)) {
        SCOPED_TRACE(folder->title().toStdString());
        const QString id = folder->guid();
        // A folder id is a slash followed by a valid guid; the recycle bin's fixed id is the one
        // exception among these folders.
        EXPECT_TRUE(id == QLatin1String("/.RECYCLER") ||
                    (id.startsWith(QLatin1Char('/')) && isValidGuidString(id.mid(1))));
        // Ids are compared in lower case, so that "/TWIN" and "/twin" count as a clash and one of
        // them needs a new id.
        EXPECT_FALSE(ids.contains(id.toLower())) << "every folder id is unique";
        ids.insert(id.toLower());
    }
    // Evil, Fake root, Twin, Twin again, Bin, Bin in bin and Bad alphabet are all still there: a
    // folder with a bad id gets another one instead of being dropped with its maps.
    EXPECT_EQ(folders.size(), 7);
    // Of the two folders claiming to be the bin, the outer one keeps that role.
    EXPECT_EQ(store->recycleBin()->title(), QStringLiteral("Bin"));
    EXPECT_EQ(store->recycleBin()->folderKind(), StoreFolderKind::RecycleBin);
    EXPECT_EQ(store->folderByGuid(QStringLiteral("/.root")), store->rootFolder());
    EXPECT_EQ(store->mindMapByGuid(ida)->parent()->title(), QStringLiteral("Evil"));
    EXPECT_EQ(store->mindMapByGuid(idb)->parent()->title(), QStringLiteral("Twin again"));
    EXPECT_EQ(store->mindMapByGuid(ida)->title(), QStringLiteral("A"))
        << "a malformed cache entry is scanned again";
    EXPECT_EQ(store->count(), 2);

    store->saveIndexToFile();
    store.reset();
    // The listing starts above the data root, so a file written outside it would appear under some
    // other name.
    for (const QString &entry : filesBelow(sandbox.path()))
        EXPECT_TRUE(entry.startsWith(QStringLiteral("Quorvix"))) << entry.toStdString();
    const QByteArray written = readAll(storeFile(QStringLiteral("folder-index.xml")));
    EXPECT_FALSE(written.contains("..")) << written.constData();

    // A damaged index is rebuilt from the map files.
    for (const QByteArray &damaged : {QByteArray("<diagram-index><folder"), QByteArray("<other/>"),
                                      QByteArray("<diagram-index><diagram id=\"x\"/></diagram-index>")}) {
        SCOPED_TRACE(damaged.constData());
        ASSERT_TRUE(writeAll(storeFile(QStringLiteral("folder-index.xml")), damaged));
        // The cache is spoiled as well, so neither file can help and the maps have to come from
        // the folder listing.
        ASSERT_TRUE(writeAll(storeFile(QStringLiteral("mind_map_index_v3.plist")), QByteArray("garbage")));
        open();
        EXPECT_EQ(store->count(), 2);
        EXPECT_EQ(titles(store->rootFolder().get()).size(), 2) << "every map is in the root";
        store.reset();
    }
}

// The maps of an index that cannot be read go to the root, but the file itself
// is kept beside the new one, never over a copy kept before.
TEST_F(StoreTest, AnUnreadableFolderIndexIsKeptAsideBeforeItIsWrittenOver) {
    const auto folder = store->addNewFolder(nullptr, QStringLiteral("Filed"));
    addMap(QStringLiteral("A"), folder.get());
    const QString index = storeFile(QStringLiteral("folder-index.xml"));
    const QString kept = index + QStringLiteral(".unreadable");
    store->saveIndexToFile();
    store.reset();
    const QByteArray whole = readAll(index);
    // Half of the file is still text but no longer complete XML, so the index cannot be read.
    const QByteArray cut = whole.left(whole.size() / 2);
    ASSERT_FALSE(cut.isEmpty());

    // The first round expects the plain ".unreadable" name. In the second that name is taken, so
    // the copy must go to "-1" and leave the first alone.
    for (const QString &copy : {kept, kept + QStringLiteral("-1")}) {
        SCOPED_TRACE(copy.toStdString());
        ASSERT_TRUE(writeAll(index, cut));
        open();
        EXPECT_EQ(store->folderByGuid(folder->guid()), nullptr) << "the maps are in the root";
        EXPECT_FALSE(QFile::exists(copy)) << "nothing is moved before the first write";
        store->saveIndexToFile();
        // A further change and a second save follow in the same session. They must not set
        // anything aside again, since the index on disk is by then a good one.
        addMap(QStringLiteral("Later"));
        store->saveIndexToFile();
        store.reset();
        EXPECT_EQ(readAll(copy), cut);
        EXPECT_EQ(readAll(kept), cut) << "the first kept copy stays";
        EXPECT_NE(readAll(index), cut);
    }
    EXPECT_FALSE(QFile::exists(kept + QStringLiteral("-2"))) << "kept once for each damaged file";

    // A readable index is written over as it always was.
    open();
    store->saveIndexToFile();
    store.reset();
    EXPECT_FALSE(QFile::exists(kept + QStringLiteral("-2")));
}

TEST_F(StoreTest, FoldersAndTheRecycleBinFollowTheirRules) {
    const auto f1 = store->addNewFolder(nullptr, QStringLiteral("F1"));
    const auto f2 = store->addNewFolder(nullptr, QStringLiteral("F2"));
    addMap(QStringLiteral("M1"));
    addMap(QStringLiteral("M2"));
    const auto m1 = store->rootFolder()->childAtIndex(2);
    const auto between = store->addNewFolder(nullptr, QStringLiteral("New"));
    // F1 and F2 hold places 0 and 1, so the new folder gets 2 and pushes the maps down by one.
    EXPECT_EQ(store->rootFolder()->indexOfChild(between.get()), 2);

    // The bin inside a deleted folder is rescued to the root, the rest goes.
    const auto bin = store->assureRecycleBin();
    const auto inner = addMap(QStringLiteral("Inner"), f1.get());
    // The bin is moved into F1 so that deleting F1 would take it along.
    bin->setParent(f1.get());
    const auto binned = addMap(QStringLiteral("Binned"), bin.get());
    store->deleteFolder(f1.get());
    EXPECT_EQ(bin->parent(), store->rootFolder().get());
    // The rescued bin is put at the front of the root, not behind the folders already there.
    EXPECT_EQ(store->rootFolder()->indexOfChild(bin.get()), 0);
    EXPECT_EQ(f1->parent(), nullptr);
    EXPECT_EQ(store->mindMapByGuid(inner->guid()), nullptr);
    // The bin is rescued but emptied: the map in it goes together with the rest of F1.
    EXPECT_EQ(store->mindMapByGuid(binned->guid()), nullptr);

    store->moveFolderToRecycleBin(bin.get());
    EXPECT_EQ(bin->parent(), store->rootFolder().get()) << "the bin never goes into itself";
    store->moveFolderToRecycleBin(f2.get());
    EXPECT_EQ(f2->parent(), bin.get());
    store->deleteFolder(store->rootFolder().get());
    EXPECT_EQ(store->rootFolder()->parent(), nullptr);

    // Setting the current sorting mode announces nothing.
    NotificationCounter changed(MindMapStoreChangedNotification, store.get());
    store->setSortingMode(store->sortingMode());
    EXPECT_EQ(changed.count, 0);
    // The mode was not Manual before, so this is a real change and is announced once.
    store->setSortingMode(StoreSortingMode::Manual);
    EXPECT_EQ(changed.count, 1);
    (void)m1;
}

// A map whose file cannot be removed (a folder stands where the file was) stays in the store, and
// the storages open on it stay open: its editors showed nothing while it was still there.
TEST_F(StoreTest, AMapWhoseFileCannotBeRemovedStaysOpenInItsEditors) {
    const auto item = addMap(QStringLiteral("Stuck"));
    const MindMapStoragePtr storage = store->localProvider()->createStorage(item->guid());
    ASSERT_TRUE(storage);
    storage->open();
    ASSERT_TRUE(storage->isOpen());
    const QString file = item->mindMapFilePath();
    const QByteArray data = readAll(file);
    ASSERT_TRUE(QFile::remove(file));
    // A folder under the map's file name cannot be removed as a file, not even by root, so the
    // deletion fails in the same way on any account.
    ASSERT_TRUE(QDir().mkdir(file));
    NotificationCounter deleted(MindMapDeletedNotification, store.get());

    QString reason;
    // The order matters here: the file has to be gone before the store announces the deletion or
    // closes storages. On failure the reason is the system's own text and the item stays.
    EXPECT_FALSE(store->deleteMindMap(item.get(), &reason));
    EXPECT_EQ(reason, QString::fromLocal8Bit(std::strerror(EISDIR)));
    EXPECT_EQ(deleted.count, 0);
    EXPECT_TRUE(storage->isOpen());
    EXPECT_EQ(storage->provider(), store->localProvider().get());
    EXPECT_EQ(store->mindMapByGuid(item->guid()), item);

    // With the file back it goes, and its storage with it.
    ASSERT_TRUE(QDir().rmdir(file));
    ASSERT_TRUE(writeAll(file, data));
    EXPECT_TRUE(store->deleteMindMap(item.get()));
    EXPECT_EQ(deleted.count, 1);
    EXPECT_FALSE(storage->isOpen());
    EXPECT_FALSE(QFile::exists(file));
    EXPECT_EQ(store->mindMapByGuid(item->guid()), nullptr);
}

TEST_F(StoreTest, IndexFilesAreJudgedValidByXmllintAndPlistlib) {
    // The title gathers what needs care in an XML attribute: letters outside ASCII, an ampersand,
    // angle brackets, a line break and a backslash.
    const auto folder =
        store->addNewFolder(nullptr, QStringLiteral("Träume & <Pläne>\nzweite Zeile \\ Ende"));
    const auto map = addMap(QStringLiteral("Karte \"eins\""), folder.get());
    map->setContainsImages(true);
    store->saveIndexToFile();
    const QString indexPath = storeFile(QStringLiteral("folder-index.xml"));
    const QString cachePath = storeFile(QStringLiteral("mind_map_index_v3.plist"));

    // On a build server a missing tool fails the test, while on a developer's machine it is
    // skipped.
    const bool ci = !qEnvironmentVariableIsEmpty("CI");
    if (!test::toolAvailable(QStringLiteral("xmllint")) || !test::toolAvailable(QStringLiteral("python3"))) {
        if (ci)
            FAIL() << "xmllint and python3 are needed";
        GTEST_SKIP() << "xmllint or python3 missing";
    }
    const test::ToolResult lint =
        test::runTool(QStringLiteral("xmllint"), {QStringLiteral("--noout"), indexPath});
    EXPECT_EQ(lint.exitCode, 0) << lint.err.constData();
    const test::ToolResult xpath = test::runTool(
        QStringLiteral("xmllint"),
        {QStringLiteral("--xpath"), QStringLiteral("string(/diagram-index/folder/folder/@name)"), indexPath});
    // xmllint has already resolved the XML entities. What remains is the index's own escaping, a
    // line break as \N and a backslash doubled, so the two cannot be confused when read back.
    EXPECT_EQ(QString::fromUtf8(xpath.out).trimmed(),
              QStringLiteral("Träume & <Pläne>\\Nzweite Zeile \\\\ Ende"));

    // The script checks types as well as values: the image flag must be a real boolean and the
    // hash 40 characters in upper case, since a lower-case hash does not match at start-up. It
    // prints the number of entries, one for the single map.
    const QString script =
        QStringLiteral("import plistlib, sys\n"
                       "d = plistlib.load(open(sys.argv[1], 'rb'))\n"
                       "e = d[sys.argv[2]]\n"
                       "assert e['title'] == 'Karte \"eins\"', e\n"
                       "assert e['hasImages'] is True, e\n"
                       "assert len(e['sha1']) == 40 and e['sha1'] == e['sha1'].upper(), e\n"
                       "print(len(d))\n");
    const test::ToolResult plist = test::runTool(
        QStringLiteral("python3"), {QStringLiteral("-c"), script, cachePath, map->mindMapFile()});
    EXPECT_EQ(plist.exitCode, 0) << plist.err.constData();
    EXPECT_EQ(plist.out.trimmed(), QByteArray("1"));
}

// The folder index does not wait for the quit: a crash a second after a change loses nothing.
TEST_F(StoreTest, TheIndexIsWrittenSoonAfterEveryChange) {
    const auto map = addMap(QStringLiteral("Filed"));
    // Saving first clears what adding the map left to write, so the pending write seen below comes
    // from the folder and the move.
    store->saveIndexToFile();
    const auto folder = store->addNewFolder(nullptr, QStringLiteral("Soon"));
    map->setParent(folder.get());
    // A change does not write the index at once but schedules it; the write then happens within
    // the event loop, without a call from here.
    EXPECT_TRUE(store->hasPendingIndexWrite());
    ASSERT_TRUE(waitFor([&] { return !store->hasPendingIndexWrite(); }, 3000));
    restart(false);
    EXPECT_EQ(store->mindMapByGuid(map->guid())->parent()->title(), QStringLiteral("Soon"));
}

// A full disk that stops the folder tree from being written is said once, not
// at every change, and the tree is written at the first change after room came back.
TEST_F(StoreTest, AFolderTreeThatCannotBeWrittenIsSaidOnceAndWrittenLater) {
    store->saveIndexToFile();
    const qint64 size = QFileInfo(store->folderIndexFileName()).size();
    ASSERT_GT(size, 0);
    EditorNotificationRecorder shown;
    // The limit leaves 8 bytes beyond the present index. The old tree would still fit, but one
    // more folder with its long title does not.
    withFilesOfAtMost(size + 8, [&] {
        for (const QString &title : {QStringLiteral("A folder made while the disk is full"),
                                     QStringLiteral("Another folder made while the disk is full")}) {
            store->addNewFolder(nullptr, title);
            // A failed attempt also ends the pending state, so each of the two folders brings
            // about a write attempt of its own.
            EXPECT_TRUE(waitFor([&] { return !store->hasPendingIndexWrite(); }, 3000));
        }
        // At a quit the failure is answered to the caller, who asks the user.
        QuorvixError error;
        // This call hands the failure back through its error argument. It adds no message to the
        // recorder, which still holds just one at the end.
        EXPECT_FALSE(store->keepFolderIndex(&error));
        EXPECT_TRUE(error.failureReason.contains(QString::fromLocal8Bit(std::strerror(EFBIG))))
            << error.failureReason.toStdString();
    });
    // Two background writes failed, but the user was told once.
    ASSERT_EQ(shown.shown.size(), 1) << shown.shown.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(shown.shown.first().startsWith(localizedString(QStringLiteral("store_folder_index_not_saved"))));
    EXPECT_TRUE(shown.shown.first().contains(QString::fromLocal8Bit(std::strerror(EFBIG))))
        << shown.shown.first().toStdString();

    QuorvixError error;
    // The limit is lifted by now, and the tree kept in memory can be written whole.
    EXPECT_TRUE(store->keepFolderIndex(&error)) << error.failureReason.toStdString();
    store->addNewFolder(nullptr, QStringLiteral("Room again"));
    ASSERT_TRUE(waitFor([&] { return !store->hasPendingIndexWrite(); }, 3000));
    EXPECT_EQ(shown.shown.size(), 1);
    restart(false);
    QStringList titles;
    for (const MindMapStoreItemPtr &child : store->rootFolder()->children())
        if (child->isFolder())
            titles << child->title();
    titles.sort();
    // Both folders made during the failures are back after the restart, so the failed writes cost
    // nothing of the tree.
    EXPECT_EQ(titles, QStringList({QStringLiteral("A folder made while the disk is full"),
                                   QStringLiteral("Another folder made while the disk is full"),
                                   QStringLiteral("Room again")}));
}

// A failed save keeps the previous file and tells the editor why.
TEST_F(StoreTest, AFailedCommitKeepsTheOldFileAndReportsTheError) {
    const auto item = addMap(QStringLiteral("Precious"));
    const QByteArray before = readAll(item->mindMapFilePath());
    auto storage =
        std::dynamic_pointer_cast<LocalMindMapStorage>(store->localProvider()->createStorage(item->guid()));
    ASSERT_TRUE(storage);
    storage->open();
    // The storage has a hash once it is open, so finding it empty later is the effect of the
    // failed commit.
    ASSERT_FALSE(storage->sha1().isEmpty());

    MindMap map(nullptr, MindMapInfoItem::storeImageStore());
    ASSERT_TRUE(map.readFromData(before, item->guid(), MindMapFormatXml));
    QStringList many;
    // Two hundred long topics make the new map far larger than the old file plus the few spare
    // bytes allowed below.
    for (int i = 0; i < 200; ++i)
        many << QStringLiteral("A long topic text that makes the map bigger than the limit %1").arg(i);
    MindMapNode *theme = map.centralThemes().first().get();
    for (const QString &text : many)
        map.addNode(theme, QPointF(300, 10))->setText(text, TextFormatPlain);

    // No file may grow past the old map's size now (root is not stopped by permissions).
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    rlimit limit = old;
    // The soft limit alone is lowered. The hard one stays as it was, so an ordinary user may raise
    // the soft limit again afterwards.
    limit.rlim_cur = rlim_t(before.size() + 16);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
    QuorvixError error;
    const bool committed = storage->commitMindMap(&map, nullptr, &error);
    // The limit holds for the whole process, so it is taken back before any check can fail and
    // write output to a file.
    setrlimit(RLIMIT_FSIZE, &old);

    EXPECT_FALSE(committed);
    EXPECT_EQ(error.code, int(StoreErrorWriteFailed));
    EXPECT_FALSE(error.description.isEmpty());
    EXPECT_TRUE(storage->sha1().isEmpty());
    EXPECT_EQ(readAll(item->mindMapFilePath()), before) << "the old map is whole";
    // The item goes on describing the old file, whose bytes are still the ones on disk.
    EXPECT_EQ(item->sha1(), stringByHexEncoding(SHA1(before)));
    EXPECT_EQ(QDir(paths->documentsDirectory()).entryList(QDir::Files).filter(QStringLiteral("qvrx")).size(),
              1)
        << "no temporary file is left";
    storage->dispose();
}

TEST_F(StoreTest, AnOutsideEditOfAMapFileReachesItsEditor) {
    const auto item = addMap(QStringLiteral("Before"));
    auto storage = store->localProvider()->createStorage(item->guid());
    test::RecordingDelegate delegate;
    storage->setDelegate(&delegate);
    storage->open();

    // Another program rewrites the file in place.
    ASSERT_TRUE(writeAll(item->mindMapFilePath(), mapXml(item->guid(), QStringLiteral("After"))));
    // The change is noticed through the event loop, so the test waits for the delegate to hear of
    // it instead of checking at once.
    ASSERT_TRUE(waitFor([&] { return delegate.events.contains(QStringLiteral("changed")); }));
    EXPECT_EQ(item->title(), QStringLiteral("After"));

    // A map file dropped into the folder joins the store.
    ASSERT_TRUE(writeAll(storeFile(QStringLiteral("DROPPED.qvrx")),
                         mapXml(QStringLiteral("DROPPED"), QStringLiteral("Dropped"))));
    ASSERT_TRUE(waitFor([&] { return store->mindMapByGuid(QStringLiteral("DROPPED")) != nullptr; }));
    EXPECT_EQ(store->mindMapByGuid(QStringLiteral("DROPPED"))->title(), QStringLiteral("Dropped"));

    // Opening takes in a change the watcher has not reported yet.
    storage->close();
    delegate.events.clear();
    ASSERT_TRUE(writeAll(item->mindMapFilePath(), mapXml(item->guid(), QStringLiteral("Again"))));
    // There is no waiting after this call: opening compares with the file itself, and the new
    // title must be there when it returns.
    storage->open();
    EXPECT_EQ(item->title(), QStringLiteral("Again"));
    EXPECT_EQ(storage->title(), QStringLiteral("Again"));
    // The delegate was declared after the storage and is destroyed first, so the storage is
    // disposed of while its delegate still exists.
    storage->dispose();
}

// On Linux two map files may differ only in letter case: they stay two maps.
// What Copy Link and Paste Link leave on a topic of a stored map: a link to the
// map's id with the topic. The store is how such a link finds its map.
TEST_F(StoreTest, ATopicLinkToAStoredMapFindsItsTitleUntilTheMapIsGone) {
    const auto plan = addMap(QStringLiteral("Plan"));
    MindMap map;
    map.newMindMap(QString(), true, QStringLiteral("Notes"));
    MindMapNode *topic = map.centralThemes().first().get();
    topic->linkToLocalMap(plan->guid(), QStringLiteral("topic-guid"), false);
    ASSERT_NE(topic->diagramLink(), nullptr);
    EXPECT_TRUE(topic->diagramLink()->isValid());
    EXPECT_EQ(topic->diagramLink()->title(), QStringLiteral("Plan"));

    store->deleteMindMap(plan.get());
    // The topic keeps its link object after the map is deleted; once refreshed, the link reports
    // that it no longer leads to a map.
    topic->refreshDiagramLink();
    EXPECT_FALSE(topic->diagramLink()->isValid());
}

TEST_F(StoreTest, MapIdsAreCaseSensitive) {
    // The file name and the id inside agree in case for both maps, so neither file needs rewriting
    // and the two differ in nothing but case and title.
    ASSERT_TRUE(writeAll(storeFile(QStringLiteral("ABCDEF.qvrx")),
                         mapXml(QStringLiteral("ABCDEF"), QStringLiteral("Upper"))));
    ASSERT_TRUE(writeAll(storeFile(QStringLiteral("abcdef.qvrx")),
                         mapXml(QStringLiteral("abcdef"), QStringLiteral("Lower"))));
    restart();
    ASSERT_EQ(store->count(), 2);
    EXPECT_TRUE(store->localProvider()->hasCaseSensitiveIds());
    EXPECT_EQ(store->mindMapByGuid(QStringLiteral("ABCDEF"))->title(), QStringLiteral("Upper"));
    EXPECT_EQ(store->mindMapByGuid(QStringLiteral("abcdef"))->title(), QStringLiteral("Lower"));
    // An id in mixed case finds neither map; there is no fallback to one that matches when case is
    // ignored.
    EXPECT_EQ(store->mindMapByGuid(QStringLiteral("AbcDef")), nullptr);

    // The storage for the lower-case map is made before its twin goes, so a deletion that matched
    // ids without regard to case would close it.
    auto lowerStorage = store->localProvider()->createStorage(QStringLiteral("abcdef"));
    store->deleteMindMap(store->mindMapByGuid(QStringLiteral("ABCDEF")).get());
    EXPECT_EQ(lowerStorage->provider(), store->localProvider().get())
        << "deleting the twin leaves this one open";
    EXPECT_TRUE(QFile::exists(storeFile(QStringLiteral("abcdef.qvrx"))));
    lowerStorage->dispose();
}

TEST(SharedMindMapStore, LivesInTheUserDataRootAndWritesItsIndexWhenReleased) {
    qunsetenv("QUORVIX_DATA_ROOT");
    // No fixture prepares this test, so the local image store is set up by hand before any shared
    // store is made.
    CustomImageStore::initLocalImageStore(AppPaths::instance().localImagesDirectory());
    // A lookup while no shared store exists answers null. The line after it checks that the lookup
    // did not create one on the way.
    EXPECT_EQ(MindMapStore::safeGetMindMapByGuid(QStringLiteral("ANY")), nullptr);
    EXPECT_EQ(MindMapStore::sharedStore(), nullptr) << "looking a map up makes no store";

    MindMapStore *store = MindMapStore::mindMapStoreInstance();
    ASSERT_NE(store, nullptr);
    EXPECT_EQ(MindMapStore::mindMapStoreInstance(), store);
    EXPECT_EQ(store->storeFolder(), AppPaths::userDataRootPath() + QStringLiteral("/Mind Maps"));
    const auto item = store->createMindMapInfoItemAndAssignGuid(nullptr);
    // The default data puts the map's file on disk, which is what lets the second instance find
    // the map again.
    ASSERT_TRUE(item->saveDefaultData());
    store->addNewFolder(nullptr, QStringLiteral("Kept"));
    // The id is copied out before the release, so the later lookup does not depend on an item of
    // the closed store.
    const QString id = item->guid();
    // Nothing here saves the index explicitly. The folder "Kept" holds no map and can come back
    // just through the index, so finding it again shows that the release wrote it.
    MindMapStore::releaseMindMapStoreInstance();
    EXPECT_EQ(MindMapStore::sharedStore(), nullptr);
    EXPECT_EQ(MindMapProviders::localProvider(), nullptr);

    store = MindMapStore::mindMapStoreInstance();
    EXPECT_NE(store->mindMapByGuid(id), nullptr);
    EXPECT_NE(store->rootFolder()->subFolderNamed(QStringLiteral("Kept")), nullptr);
    // The second instance is released too, so that no shared store is left behind for tests that
    // run later in the same process.
    MindMapStore::releaseMindMapStoreInstance();
}
