#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>

#include <cstdio>
#include <functional>
#include <optional>

#include "formats/container/qvrx_archive_reader.h"
#include "formats/document/slides_filer.h"
#include "model/feedback_center.h"
#include "model/map_slide.h"
#include "model/map_slides.h"
#include "platform/string_table.h"
#include "store/editor_interfaces.h"
#include "store/local_mind_map_storage.h"
#include "store/local_provider.h"
#include "store/mind_map_search_cache.h"
#include "store_fixture.h"
#include "store_test_doubles.h"
#include "support/test_support.h"

using namespace quorvix;
using quorvix::test::mapXml;
using quorvix::test::RecordingDelegate;
using quorvix::test::RecordingEditor;
using quorvix::test::StoreTest;
using quorvix::test::waitFor;

namespace {

struct ScopedEditor {
    explicit ScopedEditor(EditorInterface *e) : editor(e) { EditorInterfaces::registerEditor(editor); }
    ~ScopedEditor() { EditorInterfaces::unregisterEditor(editor); }
    EditorInterface *editor;
};

// A stored map open in an editor: its storage, the editor's side of it and the
// map read from it. The storage is let go once the map is gone.
struct OpenStoredMap {
    OpenStoredMap(LocalProvider *provider, const MindMapInfoItemPtr &item)
        : storage(provider->createStorage(item->guid())) {
        storage->setDelegate(&delegate);
        storage->open();
        map.emplace(nullptr, storage->imageStore());
        read = map->readFromData(item->getMindMapData(), item->guid(), MindMapFormatXml);
    }
    ~OpenStoredMap() {
        map.reset();
        storage->dispose();
    }
    test::ReloadingDelegate delegate;
    MindMapStoragePtr storage;
    std::optional<MindMap> map;
    bool read = false;
};

// Puts new content in the map's file as another program would: a new file renamed over it.
void replaceFromOutside(const MindMapInfoItem &item, const QByteArray &data) {
    const QString next = item.mindMapFilePath() + QStringLiteral(".tmp");
    ASSERT_TRUE(test::writeAll(next, data));
    ASSERT_EQ(std::rename(QFile::encodeName(next).constData(),
                          QFile::encodeName(item.mindMapFilePath()).constData()),
              0);
}

} // namespace

TEST_F(StoreTest, LocalStoragesSaveThroughTheStoreAndHearWhatHappensToTheirMap) {
    LocalProvider *provider = store->localProvider().get();
    EXPECT_EQ(provider->capabilities(), ProviderCapabilities(6));
    EXPECT_FALSE(provider->isAsynchrone());
    const auto item = addMap(QStringLiteral("Open map"));
    auto storage = std::dynamic_pointer_cast<LocalMindMapStorage>(provider->createStorage(item->guid()));
    ASSERT_TRUE(storage);
    EXPECT_EQ(provider->createStorage(QStringLiteral("NOSUCHMAP")), nullptr);
    RecordingDelegate delegate;
    storage->setDelegate(&delegate);
    storage->open();

    // Its own saves are no outside change.
    MindMap map(nullptr, storage->imageStore());
    ASSERT_TRUE(map.readFromData(item->getMindMapData(), item->guid(), MindMapFormatXml));
    map.centralThemes().first()->setText(QStringLiteral("Saved title"), TextFormatPlain);
    ASSERT_TRUE(storage->commitMindMap(&map, nullptr));
    EXPECT_EQ(storage->sha1(), item->sha1());
    EXPECT_EQ(storage->title(), QStringLiteral("Saved title"));
    // The editor's typing renames the map in lists before it is saved.
    storage->centralThemeChanged(QStringLiteral("Typing"));
    EXPECT_EQ(provider->getMindMapListInfo(item->guid())->title(), QStringLiteral("Typing"));
    EXPECT_TRUE(waitFor([&] { return !provider->hasPendingChangeCheck(); }));
    EXPECT_TRUE(delegate.events.isEmpty()) << delegate.events.join(QLatin1Char(' ')).toStdString();

    // Into the recycle bin and out: one report each way.
    const auto bin = store->assureRecycleBin();
    item->setParent(bin.get());
    item->setParent(store->rootFolder().get());
    EXPECT_EQ(delegate.events, QStringList({QStringLiteral("recycler:1"), QStringLiteral("recycler:0")}));

    // An import under its id is reported at once, and again by the SHA-1 check.
    delegate.events.clear();
    store->importMindMap(mapXml(item->guid(), QStringLiteral("From outside")), item->guid());
    EXPECT_EQ(delegate.events, QStringList({QStringLiteral("changed")}));
    ASSERT_TRUE(waitFor([&] { return delegate.events.size() == 2; }));

    // Deleting the map drops the storage while the file still exists.
    bool fileExistedWhenDropped = false;
    struct DropWatcher : RecordingDelegate {
        QString path;
        bool *existed = nullptr;
        void dropStorage(MindMapStorage *s) override {
            *existed = QFile::exists(path);
            RecordingDelegate::dropStorage(s);
        }
    } watcher;
    watcher.path = item->mindMapFilePath();
    watcher.existed = &fileExistedWhenDropped;
    storage->setDelegate(&watcher);
    store->deleteMindMap(item.get());
    EXPECT_EQ(watcher.events, QStringList({QStringLiteral("drop")}));
    EXPECT_TRUE(fileExistedWhenDropped);
    EXPECT_EQ(storage->provider(), nullptr);
    EXPECT_TRUE(provider->storages().isEmpty());

    // The map is gone: the storage answers nothing and saves nothing.
    QuorvixError untouched;
    EXPECT_FALSE(storage->commitMindMap(&map, nullptr, &untouched));
    EXPECT_TRUE(untouched.isNull());
    EXPECT_EQ(storage->title(), QStringLiteral(""));
    EXPECT_TRUE(storage->mindMapFileUrl().isEmpty());
}

// Another program replaces an open map's file and the editor saves before the
// store has noticed: the file keeps the other version and the editor's goes
// into a new map beside it, named so the user can tell them apart.
TEST_F(StoreTest, ASaveAfterAnOutsideChangeOfAStoredMapKeepsBothVersions) {
    LocalProvider *provider = store->localProvider().get();
    const auto folder = store->addNewFolder(nullptr, QStringLiteral("Work"));
    const auto item = addMap(QStringLiteral("Plan"), folder.get());
    OpenStoredMap open(provider, item);
    ASSERT_TRUE(open.read);
    const MindMapStoragePtr &storage = open.storage;
    MindMap &map = *open.map;
    test::EditorNotificationRecorder notifications;
    MindMapNode *theme = map.centralThemes().first().get();

    // Without an outside change the map is saved in place.
    map.addNode(theme, QPointF(200, 0))->setText(QStringLiteral("mine"), TextFormatPlain);
    ASSERT_TRUE(storage->commitMindMap(&map, nullptr));
    EXPECT_EQ(store->count(), 1);
    EXPECT_TRUE(notifications.shown.isEmpty());

    const QByteArray theirs = mapXml(item->guid(), QStringLiteral("Plan"), {QStringLiteral("theirs")});
    ASSERT_NO_FATAL_FAILURE(replaceFromOutside(*item, theirs));
    map.addNode(theme, QPointF(200, 40))->setText(QStringLiteral("mine again"), TextFormatPlain);
    QuorvixError error;
    ASSERT_TRUE(storage->commitMindMap(&map, nullptr, &error)) << error.description.toStdString();

    EXPECT_EQ(test::readAll(item->mindMapFilePath()), theirs) << "the outside version stays";
    ASSERT_EQ(store->count(), 2);
    const MindMapInfoItemPtr copy =
        store->mindMaps().first() == item ? store->mindMaps().last() : store->mindMaps().first();
    EXPECT_EQ(copy->title(), QStringLiteral("Plan Conflict Copy"));
    EXPECT_EQ(copy->parent(), folder.get());
    EXPECT_TRUE(copy->getMindMapData().contains("mine again"));
    ASSERT_EQ(notifications.shown.size(), 1);
    EXPECT_TRUE(notifications.shown.first().contains(QStringLiteral("“Plan”")) &&
                notifications.shown.first().contains(QStringLiteral("“Plan Conflict Copy”")))
        << notifications.shown.first().toStdString();
    // The editor is told to show the version on disk.
    ASSERT_TRUE(waitFor([&] { return open.delegate.reloads >= 1; }));
    EXPECT_EQ(item->title(), QStringLiteral("Plan"));
}

// A save whose slides file cannot be written fails with the reason, so the
// editor keeps the map edited; the next save writes both files and is no
// outside change.
TEST_F(StoreTest, ASaveWhoseSlidesCannotBeWrittenFails) {
    const auto item = addMap(QStringLiteral("Talk"));
    auto storage = store->localProvider()->createStorage(item->guid());
    const auto detach = qScopeGuard([&] { storage->dispose(); });
    storage->open();
    MindMap map(nullptr, storage->imageStore());
    ASSERT_TRUE(map.readFromData(item->getMindMapData(), item->guid(), MindMapFormatXml));
    MapSlides slides(&map);
    slides.add()->captureState({map.centralThemes().first().get()});

    // Something that is no file holds the slides file's name.
    ASSERT_TRUE(QDir().mkpath(item->slidesFilePath() + QStringLiteral("/in-the-way")));
    QuorvixError error;
    EXPECT_FALSE(storage->commitMindMap(&map, &slides, &error));
    EXPECT_FALSE(error.isNull());

    ASSERT_TRUE(QDir(item->slidesFilePath()).removeRecursively());
    map.centralThemes().first()->setText(QStringLiteral("Talk, again"), TextFormatPlain);
    test::EditorNotificationRecorder notifications;
    error = QuorvixError();
    ASSERT_TRUE(storage->commitMindMap(&map, &slides, &error)) << error.description.toStdString();
    EXPECT_TRUE(notifications.shown.isEmpty()) << "no conflict copy of our own save";
    EXPECT_EQ(store->count(), 1);
    EXPECT_TRUE(QFileInfo(item->slidesFilePath()).isFile());
}

// A save that cannot write the map's file or its slides names the map by the title the user
// knows it by, where the message named the store's file, a string of hexadecimal digits.
TEST_F(StoreTest, AFailedSaveNamesTheMapByItsTitle) {
    for (const bool slidesBlocked : {false, true}) {
        SCOPED_TRACE(slidesBlocked ? "slides file" : "map file");
        const auto item = addMap(QStringLiteral("Talk"));
        OpenStoredMap open(store->localProvider().get(), item);
        ASSERT_TRUE(open.read);
        MindMap &map = *open.map;
        MapSlides slides(&map);
        slides.add()->captureState({map.centralThemes().first().get()});
        map.centralThemes().first()->setText(QStringLiteral("Talk notes"), TextFormatPlain);

        // Something that is no file holds the name of the file to write.
        const QString blocked = slidesBlocked ? item->slidesFilePath() : item->mindMapFilePath();
        if (!slidesBlocked)
            ASSERT_TRUE(QFile::remove(blocked));
        ASSERT_TRUE(QDir().mkpath(blocked + QStringLiteral("/in-the-way")));
        QuorvixError error;
        EXPECT_FALSE(open.storage->commitMindMap(&map, &slides, &error));
        EXPECT_EQ(error.description, localizedString(QStringLiteral("store_error_cannot_write"))
                                         .arg(QStringLiteral("Talk notes")));
        EXPECT_FALSE(error.failureReason.isEmpty());
        ASSERT_TRUE(QDir(blocked).removeRecursively());
    }
}

// A conflict copy or a duplicate whose slides cannot be written fails as when its map is not
// written: the failure is told and no copy without its slides stays in the store. Run in a
// child process: the file size limit holds for the whole process.
TEST_F(StoreTest, DISABLED_CopyWhoseSlidesCannotBeWrittenChild) {
    LocalProvider *provider = store->localProvider().get();
    const auto item = addMap(QStringLiteral("Talk"));
    OpenStoredMap open(provider, item);
    ASSERT_TRUE(open.read);
    MindMap &map = *open.map;
    // Slides far bigger than the map: a limit between the two lets only the map be written.
    MapSlides slides(&map);
    for (int i = 0; i < 200; ++i)
        slides.add()->captureState({map.centralThemes().first().get()});
    const QByteArray slidesData = SlidesFiler::slidesDocumentData(&slides);
    ASSERT_TRUE(test::writeAll(item->slidesFilePath(), slidesData));
    const qint64 limit = 2 * test::readAll(item->mindMapFilePath()).size() + 1024;
    ASSERT_GT(slidesData.size(), 2 * limit);

    const struct {
        const char *what;
        std::function<bool(QuorvixError *)> copy; // whether a copy was made
    } cases[] = {
        {"a conflict copy",
         [&](QuorvixError *error) {
             replaceFromOutside(*item, mapXml(item->guid(), QStringLiteral("Talk"), {QStringLiteral("theirs")}));
             map.addNode(map.centralThemes().first().get(), QPointF(200, 0))
                 ->setText(QStringLiteral("mine"), TextFormatPlain);
             const test::FileSizeLimit full(limit);
             return open.storage->commitMindMap(&map, &slides, error);
         }},
        {"a duplicate",
         [&](QuorvixError *) {
             const test::FileSizeLimit full(limit);
             return store->duplicateMindMap(item.get()) != nullptr;
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        test::EditorNotificationRecorder notifications;
        QuorvixError error;
        EXPECT_FALSE(c.copy(&error));
        EXPECT_TRUE(!error.isNull() || notifications.shown.size() == 1) << "the failure is told";
        EXPECT_EQ(store->count(), 1);
    }
}

TEST(LocalStoreCopies, ACopyWhoseSlidesCannotBeWrittenFails) {
    const test::ChildTestResult child =
        test::runTestInChildProcess(QStringLiteral("StoreTest.DISABLED_CopyWhoseSlidesCannotBeWrittenChild"));
    EXPECT_TRUE(child.passed) << child.output.constData();
}

// The copy's title is numbered past the maps of its folder; folders and maps
// elsewhere do not take a title.
TEST_F(StoreTest, AConflictCopyIsNumberedPastTheTitlesOfMapsBesideIt) {
    LocalProvider *provider = store->localProvider().get();
    const auto folder = store->addNewFolder(nullptr, QStringLiteral("Work"));
    const auto item = addMap(QStringLiteral("Plan"), folder.get());
    addMap(QStringLiteral("Plan Conflict Copy"), folder.get());
    addMap(QStringLiteral("Plan Conflict Copy (1)"), folder.get());
    store->addNewFolder(folder.get(), QStringLiteral("Plan Conflict Copy (2)"));
    addMap(QStringLiteral("Plan Conflict Copy (3)"));
    OpenStoredMap open(provider, item);
    ASSERT_TRUE(open.read);
    test::EditorNotificationRecorder notifications;
    ASSERT_NO_FATAL_FAILURE(
        replaceFromOutside(*item, mapXml(item->guid(), QStringLiteral("Plan"), {QStringLiteral("theirs")})));
    MindMap &map = *open.map;
    map.addNode(map.centralThemes().first().get(), QPointF(200, 0))
        ->setText(QStringLiteral("mine"), TextFormatPlain);
    ASSERT_TRUE(open.storage->commitMindMap(&map, nullptr));

    QStringList copies;
    for (const MindMapInfoItemPtr &each : store->mindMaps())
        if (each->getMindMapData().contains("mine"))
            copies << each->title();
    EXPECT_EQ(copies, QStringList{QStringLiteral("Plan Conflict Copy (2)")});
    ASSERT_TRUE(waitFor([&] { return open.delegate.reloads >= 1; }));
}

TEST_F(StoreTest, NewMapsDuplicatesAndCopiesLandInTheRightFolder) {
    LocalProvider *provider = store->localProvider().get();
    const auto a = store->addNewFolder(nullptr, QStringLiteral("A"));
    const auto b = store->addNewFolder(a.get(), QStringLiteral("B"));
    const auto reference = addMap(QStringLiteral("Reference"), b.get());
    auto storage = provider->createStorage(reference->guid());

    const QString beside = provider->createNewMindMapWithReference(storage.get(), QString(), QString());
    EXPECT_EQ(store->mindMapByGuid(beside)->parent(), b.get());
    EXPECT_EQ(b->indexOfChild(store->mindMapByGuid(beside).get()), 0)
        << "a new map comes first in its folder";

    reference->setParent(store->assureRecycleBin().get());
    const QString fromBin = provider->createNewMindMapWithReference(storage.get(), QString(), QString());
    EXPECT_EQ(store->mindMapByGuid(fromBin)->parent(), store->rootFolder().get());

    // A template with a title given by the user.
    const QString templatePath = sandbox.filePath(QStringLiteral("template.qvrx"));
    ASSERT_TRUE(test::writeAll(templatePath, mapXml(QStringLiteral("TEMPLATE"), QStringLiteral("Template"))));
    const QString fromTemplate =
        provider->createNewMindMapWithReference(nullptr, templatePath, QStringLiteral("My project"));
    ASSERT_FALSE(fromTemplate.isEmpty());
    EXPECT_EQ(store->mindMapByGuid(fromTemplate)->title(), QStringLiteral("My project"));
    EXPECT_TRUE(
        provider->createNewMindMapWithReference(nullptr, sandbox.filePath(QStringLiteral("none")), QString())
            .isEmpty());
    // A damaged template makes no map the store would list and no editor open,
    // nor a file of the other providers; those say why.
    struct TemplateData : MindMapProvider {
        using MindMapProvider::newMindMapData;
    };
    EXPECT_TRUE(TemplateData::newMindMapData(templatePath, QString()));
    const QByteArray whole = mapXml(QStringLiteral("TEMPLATE"), QStringLiteral("Template"));
    const int mapsBefore = store->count();
    test::EditorNotificationRecorder notifications;
    for (const QByteArray &damaged :
         {QByteArray("junk"), whole.left(whole.size() / 2), QByteArray("PK\x03\x04 cut"), QByteArray()}) {
        SCOPED_TRACE(damaged.left(40).toStdString());
        ASSERT_TRUE(test::writeAll(templatePath, damaged));
        QuorvixError error;
        EXPECT_EQ(store->addMindMapInFolder(nullptr, templatePath, QStringLiteral("Mine"), &error), nullptr);
        EXPECT_FALSE(error.isNull());
        EXPECT_TRUE(provider->createNewMindMapWithReference(nullptr, templatePath, QString()).isEmpty());
        EXPECT_FALSE(TemplateData::newMindMapData(templatePath, QString()));
    }
    EXPECT_EQ(store->count(), mapsBefore);
    EXPECT_FALSE(TemplateData::newMindMapData(sandbox.filePath(QStringLiteral("none")), QString()));
    ASSERT_EQ(notifications.shown.size(), 5);
    EXPECT_EQ(notifications.shown.last(),
              localizedString(QStringLiteral("filer_read_error")) + QStringLiteral("\nnone"));

    // A duplicate opens in the editor that asked for it.
    RecordingEditor editor(QStringLiteral("EditorDocument_7"));
    ScopedEditor registered(&editor);
    provider->duplicateMindMap(storage.get(), QStringLiteral("EditorDocument_7"));
    ASSERT_EQ(editor.events.size(), 1);
    const QString copyId = editor.events.first().section(QLatin1Char(':'), 2);
    EXPECT_EQ(editor.events.first(), QStringLiteral("open:Local:") + copyId);
    EXPECT_NE(store->mindMapByGuid(copyId), nullptr);

    // Copies from other providers: the feedback names where the map went.
    FeedbackCenter::feedbackCenter().clearFeedbackItems();
    const QByteArray data = mapXml(QStringLiteral("FOREIGN"), QStringLiteral("Foreign"));
    const QString intoB = provider->performCopyToCloud(b->guid(), QStringLiteral("ignored"), data);
    EXPECT_EQ(store->mindMapByGuid(intoB)->parent(), b.get());
    const QString intoRoot = provider->performCopyToCloud(QStringLiteral("/.root"), QString(), data);
    const auto items = FeedbackCenter::feedbackCenter().items();
    ASSERT_EQ(items.size(), 2);
    const QString title = provider->title();
    EXPECT_TRUE(items[1]->title().endsWith(title + QStringLiteral("/A/B")))
        << items[1]->title().toStdString();
    EXPECT_TRUE(items[0]->title().endsWith(title + QStringLiteral("/"))) << items[0]->title().toStdString();
    EXPECT_EQ(items[0]->message(), QStringLiteral("Foreign"));
    EXPECT_TRUE(provider->performCopyToCloud(b->guid(), QString(), QByteArray("junk")).isEmpty());
    EXPECT_EQ(FeedbackCenter::feedbackCenter().items().size(), 2) << "a failure is shown, not logged";
    storage->dispose();
}

TEST_F(StoreTest, TheSearchCacheFollowsTheStore) {
    LocalProvider *provider = store->localProvider().get();
    const auto kept = addMap(QStringLiteral("Garden"));
    const auto edited = addMap(QStringLiteral("Kitchen"));
    ASSERT_TRUE(edited->commitQvrxXmlData(
        mapXml(edited->guid(), QStringLiteral("Kitchen"), {QStringLiteral("tomato")})));
    const auto dropped = addMap(QStringLiteral("Garage"));

    const auto cache = provider->buildSearchCache();
    EXPECT_EQ(cache->count(), 3);
    EXPECT_EQ(cache->getSearchMatches(QStringLiteral("ga"), false).size(), 2);
    EXPECT_EQ(cache->getSearchMatches(QStringLiteral("TOMATO"), true).size(), 1);
    EXPECT_EQ(cache->get(kept->guid())->infoAs<MindMapStoreItem>(), kept);

    store->deleteMindMap(dropped.get());
    // A new file (and so a new date) makes the text be read again.
    QFile::remove(edited->mindMapFilePath());
    ASSERT_TRUE(edited->commitQvrxXmlData(
        mapXml(edited->guid(), QStringLiteral("Kitchen"), {QStringLiteral("potato")})));
    QFile file(edited->mindMapFilePath());
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    file.setFileTime(QDateTime::currentDateTimeUtc().addDays(1), QFileDevice::FileModificationTime);
    file.close();
    EXPECT_EQ(provider->buildSearchCache(), cache) << "holders keep one cache object";
    EXPECT_EQ(cache->count(), 2);
    EXPECT_EQ(cache->get(dropped->guid()), nullptr);
    EXPECT_EQ(cache->getSearchMatches(QStringLiteral("tomato"), true).size(), 0);
    EXPECT_EQ(cache->getSearchMatches(QStringLiteral("potato"), true).size(), 1);
}

// A new blank map carries one title: its row, the search records, the map
// file, the copy another place receives and the editor's first save agree,
// also after a restart with or without the index files.
TEST_F(StoreTest, ANewBlankMapHasOneTitleEverywhereAndAfterARestart) {
    const QString title = QStringLiteral("New Mind Map");
    const auto blank = store->addMindMapInFolder(nullptr, QString(), QString());
    ASSERT_TRUE(blank);
    const QString guid = blank->guid();
    // A map read as the editor opens it: a new map's frame gets its central theme.
    auto openAsTheEditor = [](MindMap &map, const QByteArray &xml, const QString &id) {
        if (!map.readFromData(xml, id, MindMapFormatXml))
            return false;
        const DocumentInformation &info = map.documentInformation();
        if (info.isNewMap() && map.isEmpty())
            map.newMindMap(info.loadedGuid(), true, info.defaultTheme());
        return true;
    };
    auto fileTitle = [&](const QByteArray &xml, const QString &id) {
        MindMap map(nullptr, MindMapInfoItem::storeImageStore());
        return openAsTheEditor(map, xml, id) ? map.title() : QStringLiteral("<unreadable>");
    };
    auto agree = [&](const char *when) {
        SCOPED_TRACE(when);
        const auto item = store->mindMapByGuid(guid);
        ASSERT_TRUE(item);
        EXPECT_EQ(item->title(), title) << "the row";
        EXPECT_EQ(fileTitle(item->getMindMapData(), guid), title) << "the file";
        QvrxArchiveReader copy(item->getMindMapExportData());
        ASSERT_TRUE(copy.isValid());
        EXPECT_EQ(fileTitle(copy.extractMindMapDocument(), guid), title) << "what a copy to a cloud carries";
        const auto cache = store->localProvider()->buildSearchCache();
        const auto matches = cache->getSearchMatches(QStringLiteral("New Mind"), false);
        ASSERT_EQ(matches.size(), 1) << "the search";
        EXPECT_EQ(matches.first()->title(), title);
    };
    agree("made");
    // The editor opens it and saves it untouched.
    {
        MindMap opened(nullptr, MindMapInfoItem::storeImageStore());
        ASSERT_TRUE(openAsTheEditor(opened, blank->getMindMapData(), guid));
        ASSERT_TRUE(blank->commitMindMap(&opened));
    }
    agree("saved by the editor");
    restart();
    agree("restarted");
    restart(false);
    agree("restarted without index files");
}
