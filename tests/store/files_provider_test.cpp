// Maps anywhere on disk through the Files provider: open, edit and save in
// place, outside changes, trash, renames, new files and links.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QThread>
#include <QtCore/qtestsupport_core.h>

#include "files_fixture.h"
#include "layout/mind_map_painter.h"
#include "model/custom_image_store.h"
#include "model/mind_map_node.h"
#include "platform/string_table.h"
#include "platform/trash_folders.h"
#include "store/document_panels.h"
#include "store/document_services.h"
#include "store/document_url_cache_item.h"
#include "store/document_url_cache.h"
#include "store/documents_provider.h"
#include "store/documents_storage.h"
#include "store/editor_interfaces.h"
#include "store/mind_map_providers.h"
#include "store/mind_map_search_cache.h"
#include "store/mind_map_storage_delegate.h"
#include "store/open_map_thumbnails.h"
#include "store_test_doubles.h"
#include "support/outside_tools.h"
#include "support/test_support.h"

#include <cstdio>

using namespace quorvix;
using namespace quorvix::test;

namespace {

// The names of the environment variables through which a parent test tells its child process which
// files to use; both sides read them from here.
const char *const killedSaveVariable = "QUORVIX_KILLED_SAVE_FILE";
const char *const leftRootVariable = "QUORVIX_LEFT_DATA_ROOT";
const char *const leftMapVariable = "QUORVIX_LEFT_MAP_FILE";

// Counts what the storage reports and does nothing else. It does not reopen the storage, so a test
// using it decides itself when the new version is read.
struct RecordingDelegate : MindMapStorageDelegate {
    void externallyChanged(MindMapStorage *) override { ++reloads; }
    void dropStorage(MindMapStorage *) override { ++drops; }
    int reloads = 0;
    int drops = 0;
};

// Panels that answer what the test chose and remember what they were shown.
struct ScriptedPanels : DocumentPanels {
    QString chooseNewMapFile(const QString &, const QString &directory,
                             const QString &proposedName) override {
        shownDirectory = directory;
        proposed = proposedName;
        // A test that needs one answer sets that alone; newFileAnswer matters where the open panel
        // and the save panel must differ. Both empty means the user cancelled.
        return newFileAnswer.isEmpty() ? answer : newFileAnswer;
    }
    QString chooseFile(const QString &, const QStringList &extensions) override {
        shownExtensions = extensions;
        return answer;
    }
    QString answer;
    QString newFileAnswer; // for the save panel when it differs
    QString shownDirectory;
    QString proposed;
    QStringList shownExtensions;
};

// Reads the map of an open storage, lets the test change it and commits it.
bool editAndCommit(MindMapStorage *storage, const QString &newChild, QuorvixError *error = nullptr) {
    // Builds a map of its own from the working copy on disk, so what is committed is the last
    // version the storage unpacked plus one child of the first central theme.
    MindMap map(nullptr, storage->imageStore());
    if (!map.readFromData(readAll(storage->mindMapFileUrl().toLocalFile()), QString(), MindMapFormatXml))
        return false;
    map.addNode(map.centralThemes().first().get(), QPointF(120, 40))->setText(newChild, TextFormatPlain);
    return storage->commitMindMap(&map, nullptr, error);
}

// Another program replaces the file as sync clients do: a new file renamed
// over it, here with the old file's modification date.
void replaceFromOutside(const QString &path, const QByteArray &data) {
    // Keeping the old date makes the change invisible to a check of the modification date alone.
    const QDateTime date = QFileInfo(path).lastModified();
    const QString next = path + QStringLiteral(".sync-tmp");
    ASSERT_TRUE(writeAll(next, data));
    QFile file(next);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.setFileTime(date, QFileDevice::FileModificationTime));
    file.close();
    // std::rename replaces an existing file in one step on POSIX systems, whereas QFile::rename
    // refuses when the target exists.
    ASSERT_EQ(std::rename(QFile::encodeName(next).constData(), QFile::encodeName(path).constData()), 0);
}

// Lets an outside tool read the entire archive and verify its checksums, so the result does not
// depend on this program's own reader.
bool passesUnzipTest(const QString &path) {
    return runTool(QStringLiteral("unzip"), {QStringLiteral("-tq"), path}).exitCode == 0;
}

class FilesProviderTest : public FilesTest {
protected:
    void SetUp() override {
        // The base class must run first: it makes the paths the services are built from and sets
        // the root of the working folders.
        FilesTest::SetUp();
        services = std::make_unique<DocumentServices>(*paths);
        services->setPanels(&panels);
    }
    // The services hold a pointer to the panels, and the panels, declared later, would be
    // destroyed first. Resetting here ends the services while the panels and the sandbox still
    // exist.
    void TearDown() override { services.reset(); }
    DocumentsProvider *provider() const { return services->provider().get(); }
    // Goes the way of a file opened by the user: openURL gives the id, the provider makes a
    // storage for it, and open unpacks the file. The result may be null or not open, so callers
    // check both.
    std::shared_ptr<DocumentsStorage> openFile(const QString &path) {
        const QString id = services->openURL(QUrl::fromLocalFile(path));
        auto storage = std::dynamic_pointer_cast<DocumentsStorage>(provider()->createStorage(id));
        if (storage)
            storage->open();
        return storage;
    }
    // "Plan.qvrx" open, its storage reporting to a recording delegate while the test runs.
    struct ReportedPlan {
        QString path;
        std::shared_ptr<DocumentsStorage> storage;
        RecordingDelegate delegate;
        // The destructor's body runs before the members go, so the storage lets go of the delegate
        // while it still exists, even if someone else keeps the storage alive.
        ~ReportedPlan() {
            if (storage)
                storage->setDelegate(nullptr);
        }
    };
    // Handed out by pointer because the storage keeps the delegate's address; moving the struct to
    // another place would leave that address behind.
    std::unique_ptr<ReportedPlan> openReportedPlan() {
        auto plan = std::make_unique<ReportedPlan>();
        plan->path = writeMapFile(QStringLiteral("Plan.qvrx"), QStringLiteral("Plan"));
        plan->storage = openFile(plan->path);
        if (plan->storage)
            plan->storage->setDelegate(&plan->delegate);
        return plan;
    }

    std::unique_ptr<DocumentServices> services;
    ScriptedPanels panels;
};

TEST_F(FilesProviderTest, AMapAnywhereIsOpenedEditedAndSavedInPlace) {
    EXPECT_EQ(MindMapProviders::instance().getProviderById(QStringLiteral("Files")).get(), provider());
    EXPECT_EQ(int(provider()->capabilities()), 12);
    const QString path =
        writeMapFile(QStringLiteral("Plan.qvrx"), QStringLiteral("Plan"), {QStringLiteral("a")});
    auto storage = openFile(path);
    ASSERT_TRUE(storage && storage->isOpen());
    EXPECT_EQ(storage->id(), path);
    EXPECT_EQ(storage->title(), QStringLiteral("Plan.qvrx"));
    // The map is edited in a working folder, not in the documents folder; the file itself changes
    // only at a commit.
    EXPECT_TRUE(ExternalProvider::isWorkingFolderPath(storage->cacheDirectory()));

    QuorvixError error;
    ASSERT_TRUE(editAndCommit(storage.get(), QStringLiteral("b"), &error)) << error.description.toStdString();
    QUORVIX_REQUIRE_TOOL(toolAvailable(QStringLiteral("unzip")), "unzip");
    EXPECT_TRUE(passesUnzipTest(path));
    // Nothing else is left beside the file.
    EXPECT_EQ(QDir(docs).entryList(QDir::Files), QStringList{QStringLiteral("Plan.qvrx")});

    // Reading through a fresh openFile shows what was saved to the file, with the new child after
    // the old one.
    auto again = openFile(path);
    EXPECT_EQ(storedTexts(again.get()),
              (QStringList{QStringLiteral("Plan"), QStringLiteral("a"), QStringLiteral("b")}));
    EXPECT_EQ(services->urlCache()->items().first()->mindMapId(), path);
    // Taken before dispose, since the check that follows needs the path of the folder that dispose
    // removes.
    const QString folder = storage->cacheDirectory();
    storage->dispose();
    EXPECT_FALSE(QFileInfo::exists(folder));
}

// The map information box shows the provider's large picture at 64 points: it was the list's
// 16-pixel folder blown up and blurred. It is the same blue folder, drawn at its size.
TEST_F(FilesProviderTest, TheLargePictureIsDrawnLargeAndIsTheListsBlueFolder) {
    const QImage list = provider()->iconImage();
    const QImage large = provider()->largeIcon();
    EXPECT_EQ(list.size(), QSize(16, 16));
    EXPECT_GE(large.width(), 64);
    EXPECT_GE(large.height(), 64);
    for (const QImage &picture : {list, large}) {
        // Samples the middle of the picture two thirds of the way down, inside the folder's body:
        // for the 16-pixel picture that is the point 8, 10.
        const QColor body = picture.pixelColor(picture.width() / 2, picture.height() * 2 / 3);
        EXPECT_EQ(body.alpha(), 255);
        // Comparing blue with red, by a margin of more than 60, accepts any clear blue and so does
        // not tie the test to one exact shade.
        EXPECT_GT(body.blue(), body.red() + 60);
    }
}

TEST_F(FilesProviderTest, APlainMapDocumentIsSavedBackAsAContainer) {
    const QString path = docPath(QStringLiteral("Plain.qvrx"));
    // The file holds bare XML under the map extension, so it opens without being unpacked; the
    // save must still produce a container.
    writeAll(path, mapXml(QStringLiteral("P"), QStringLiteral("Plain")));
    auto storage = openFile(path);
    ASSERT_TRUE(storage && storage->isOpen());
    ASSERT_TRUE(editAndCommit(storage.get(), QStringLiteral("child")));
    // These are the signature bytes that start a ZIP archive, which the bare document did not
    // have.
    EXPECT_TRUE(readAll(path).startsWith("PK\x03\x04"));
    EXPECT_TRUE(documentOfContainer(path).contains("child"));
}

TEST_F(FilesProviderTest, AnUnreadableFileStaysClosedAndAFailedSaveIsReported) {
    // A missing file gets no id at all, so nothing can be opened or listed from it.
    EXPECT_TRUE(services->openURL(QUrl::fromLocalFile(docPath(QStringLiteral("missing.qvrx")))).isNull());
    const QString path = writeMapFile(QStringLiteral("Gone.qvrx"), QStringLiteral("Gone"));
    auto storage = openFile(path);
    ASSERT_TRUE(storage && storage->isOpen());
    // The file's place is taken by a folder: the save fails and says so.
    QFile::remove(path);
    // A folder with something in it now stands at the file's path, and a file cannot be renamed
    // over it, whatever rights the test runs with.
    QDir().mkpath(path + QStringLiteral("/inside"));
    QuorvixError error;
    EXPECT_FALSE(editAndCommit(storage.get(), QStringLiteral("lost?"), &error));
    EXPECT_EQ(error.code, FilesErrorWriteFailed);
    // A flag left set after the failure would make the storage look busy for good.
    EXPECT_FALSE(storage->isSaving());

    auto unreadable = std::dynamic_pointer_cast<DocumentsStorage>(
        provider()->createStorage(docPath(QStringLiteral("none.qvrx"))));
    ASSERT_TRUE(unreadable);
    // Making a storage for a missing path succeeds; it is open that fails, and isOpen is where the
    // caller learns of it.
    unreadable->open();
    EXPECT_FALSE(unreadable->isOpen());
}

// Run in a process of its own by AWriterKilledMidSaveLeavesTheOldFileReadable:
// saves a large map over and over until it is killed.
TEST_F(FilesProviderTest, DISABLED_SavingChild) {
    const QString path = qEnvironmentVariable(killedSaveVariable);
    ASSERT_FALSE(path.isEmpty());
    auto storage = openFile(path);
    ASSERT_TRUE(storage && storage->isOpen());
    MindMap map(nullptr, storage->imageStore());
    // Loads the map once from the working copy. The loop then saves this same object, so almost
    // all the child's time goes into saving.
    ASSERT_TRUE(map.readFromData(readAll(storage->cacheMindMapFileName()), QString(), MindMapFormatXml));
    MindMapNode *theme = map.centralThemes().first().get();
    // Three thousand topics make each save long enough for the kill to land inside one.
    for (int i = 0; i < 3000; ++i)
        map.addNode(theme, QPointF(200, i * 30))->setText(QStringLiteral("topic %1").arg(i), TextFormatPlain);
    // The marker is written after the slow setup and just before the first save, so the parent
    // counts its delay from there.
    writeAll(path + QStringLiteral(".started"), "1");
    // The loop has no end of its own: the process stops when it is killed or when a save fails.
    for (int round = 0;; ++round) {
        // A new text each round makes every save write a different document, recognisable by the
        // word "round".
        theme->setText(QStringLiteral("round %1").arg(round), TextFormatPlain);
        ASSERT_TRUE(storage->commitMindMap(&map, nullptr));
    }
}

TEST_F(FilesProviderTest, AWriterKilledMidSaveLeavesTheOldFileReadable) {
    QUORVIX_REQUIRE_TOOL(toolAvailable(QStringLiteral("unzip")), "unzip");
    const QString path = writeMapFile(QStringLiteral("Big.qvrx"), QStringLiteral("Big"));
    // Three different delays hit the saving loop at different points, as no single moment can be
    // aimed at.
    for (int delayMs : {150, 420, 900}) {
        SCOPED_TRACE(delayMs);
        // A marker from the previous pass would end the wait at once, and the child would be
        // killed before it had saved anything.
        QFile::remove(path + QStringLiteral(".started"));
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // Set for the child alone, so this process's own environment stays as it was.
        environment.insert(QString::fromLatin1(killedSaveVariable), path);
        child.setProcessEnvironment(environment);
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--gtest_filter=FilesProviderTest.DISABLED_SavingChild"),
                     QStringLiteral("--gtest_also_run_disabled_tests")});
        ASSERT_TRUE(child.waitForStarted(10000));
        ASSERT_TRUE(waitFor([&] { return QFileInfo::exists(path + QStringLiteral(".started")); }, 30000))
            << child.readAllStandardOutput().constData();
        QThread::msleep(delayMs);
        // A kill gives the child no chance to clean up or finish, as in a crash.
        child.kill();
        ASSERT_TRUE(child.waitForFinished(120000));
        EXPECT_TRUE(passesUnzipTest(path));
        // Either whole version is right: "Big" if no save was completed, "round" if at least one
        // was. A mixture or a cut file would already have failed the archive test.
        EXPECT_TRUE(documentOfContainer(path).contains("Big") || documentOfContainer(path).contains("round"));
    }
}

// The copy a killed save was writing stays hidden beside the file; opening the map again, in a
// later run, removes it.
TEST_F(FilesProviderTest, TheCopyAKilledSaveLeftBesideTheFileGoesWhenItIsOpenedAgain) {
    const QString path = writeMapFile(QStringLiteral("Plan.qvrx"), QStringLiteral("Plan"));
    // A hidden file whose name is made of the map's name, a marker and a random-looking end;
    // opening Plan.qvrx has to find it by that pattern.
    const QString left = docPath(QStringLiteral(".Plan.qvrx.qvsave-x1Y2z3"));
    QFile file(left);
    // The flush matters: bytes still in the buffer would be written at close and set the date back
    // to now.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write("PK\x03\x04 cut short") > 0 && file.flush());
    // The date lies 3600 seconds back, as it would for a copy left by an earlier run rather than
    // one being written at this moment.
    ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime));
    file.close();
    auto storage = openFile(path);
    ASSERT_TRUE(storage && storage->isOpen());
    EXPECT_FALSE(QFileInfo::exists(left));
    // The cleanup must not take the map itself, whose name is contained in the name of the
    // leftover.
    EXPECT_TRUE(QFileInfo::exists(path));
}

// Run in a process of its own by ATornWorkingCopyLeftByACrashIsNeverTakenForTheMap: a
// new run over the data root an earlier run left, opening the same file again.
TEST(FilesProviderRun, DISABLED_OpenAfterACrashChild) {
    // Uses no fixture, because that would make a fresh sandbox; this run has to start on the data
    // root the parent prepared.
    const QString root = qEnvironmentVariable(leftRootVariable);
    const QString path = qEnvironmentVariable(leftMapVariable);
    ASSERT_FALSE(root.isEmpty() || path.isEmpty());
    const QString storages = root + QStringLiteral("/providers/storages");
    // Set before the services are made, in the same order as in the fixture, so that the working
    // folders come from the parent's root.
    ExternalProvider::setProviderCacheRootDirectory(storages);
    AppPaths paths(root);
    DocumentServices services(paths);
    const QString id = services.openURL(QUrl::fromLocalFile(path));
    auto storage = std::dynamic_pointer_cast<DocumentsStorage>(services.provider()->createStorage(id));
    ASSERT_TRUE(storage);
    storage->open();
    // The parent left qvrx_0 and qvrx_1. If they were still there the new folder would need
    // another number, so finding qvrx_0 alone shows that both were removed first.
    ASSERT_TRUE(storage->isOpen());
    // The only working folder is the one unpacked now, from the file.
    EXPECT_EQ(QDir(storages).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList{QStringLiteral("qvrx_0")});
    // The parent's leftover held half of this document; equality with the container's content
    // proves that the copy was unpacked again.
    EXPECT_EQ(readAll(storage->cacheMindMapFileName()), documentOfContainer(path));
}

// A working copy is not flushed to the disk, so a crash may leave it cut short;
// the next run never reads it and unpacks the file again.
TEST_F(FilesProviderTest, ATornWorkingCopyLeftByACrashIsNeverTakenForTheMap) {
    const QString path =
        writeMapFile(QStringLiteral("Plan.qvrx"), QStringLiteral("Plan"), {QStringLiteral("a")});
    const QByteArray document = documentOfContainer(path);
    ASSERT_FALSE(document.isEmpty());
    // Two leftovers, so that overwriting the first number is not enough to pass: the second has to
    // be removed as well.
    for (const QString &folder : {QStringLiteral("qvrx_0"), QStringLiteral("qvrx_1")}) {
        const QString left = storagesRoot() + QLatin1Char('/') + folder;
        ASSERT_TRUE(QDir().mkpath(left + QStringLiteral("/images")));
        ASSERT_TRUE(writeAll(left + QStringLiteral("/mindmap.xml"), document.left(document.size() / 2)));
    }
    // Put into this process's environment, which the child inherits; the guard below takes the
    // variables out again.
    qputenv(leftRootVariable, QFile::encodeName(root));
    qputenv(leftMapVariable, QFile::encodeName(path));
    const auto unset = qScopeGuard([] {
        qunsetenv(leftRootVariable);
        qunsetenv(leftMapVariable);
    });
    // A separate process has fresh static state, which a second set of services in this process
    // would not have.
    const ChildTestResult child =
        runTestInChildProcess(QStringLiteral("FilesProviderRun.DISABLED_OpenAfterACrashChild"));
    EXPECT_TRUE(child.passed) << child.output.constData();
}

TEST_F(FilesProviderTest, TheChangeCheckReloadsChangedFilesAndForgetsTrashedOnes) {
    const QString changed = writeMapFile(QStringLiteral("Changed.qvrx"), QStringLiteral("Changed"));
    const QString trashed = writeMapFile(QStringLiteral("Trashed.qvrx"), QStringLiteral("Trashed"));
    auto changedStorage = openFile(changed);
    auto trashedStorage = openFile(trashed);
    RecordingDelegate changedDelegate, trashedDelegate;
    changedStorage->setDelegate(&changedDelegate);
    trashedStorage->setDelegate(&trashedDelegate);
    EXPECT_TRUE(services->hasScheduledChangeCheck());

    // Our own save is no outside change.
    ASSERT_TRUE(editAndCommit(changedStorage.get(), QStringLiteral("mine")));
    // Calls the check directly, so the test does not depend on when the timer would fire.
    services->changeDetectionTimerTick();
    EXPECT_EQ(changedDelegate.reloads, 0);

    // Moves the date five seconds ahead and leaves the content alone: the date by itself is enough
    // to count as a change.
    QFile file(changed);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(
        file.setFileTime(QDateTime::currentDateTimeUtc().addSecs(5), QFileDevice::FileModificationTime));
    file.close();
    ASSERT_TRUE(TrashFolders::moveToTrash(trashed, 0, "", nullptr));
    services->changeDetectionTimerTick();
    // Each storage gets its own kind of report: a changed file asks for a reload, a trashed one
    // drops its storage.
    EXPECT_EQ(changedDelegate.reloads, 1);
    EXPECT_EQ(trashedDelegate.drops, 1);
    // Dropping goes through the provider as well: the trashed file is no longer among the open
    // ones, and the recent list has lost it too.
    EXPECT_EQ(provider()->getOpenStorageFileIds(), QStringList{changed});
    EXPECT_EQ(services->urlCache()->indexOfMindMapId(trashed), -1);
    EXPECT_FALSE(services->changeDetectionBusy());
    // The next check is scheduled again after this one, otherwise outside changes would be noticed
    // just once.
    EXPECT_TRUE(services->hasScheduledChangeCheck());
    changedStorage->setDelegate(nullptr);
}

TEST_F(FilesProviderTest, ASaveAfterAnOutsideChangeKeepsBothVersions) {
    const QString path =
        writeMapFile(QStringLiteral("Plan.qvrx"), QStringLiteral("Plan"), {QStringLiteral("a")});
    auto storage = openFile(path);
    ASSERT_TRUE(storage && storage->isOpen());
    // Unlike the counting delegate, this one has the storage show the new version by the time its
    // counter goes up, as the wait below relies on.
    ReloadingDelegate delegate;
    storage->setDelegate(&delegate);
    // The guard is declared after the delegate and therefore runs before it is destroyed, so the
    // storage is not left with a dangling pointer.
    const auto detach = qScopeGuard([&] { storage->setDelegate(nullptr); });
    EditorNotificationRecorder notifications;

    // Without an outside change the file is saved in place and nothing is copied.
    ASSERT_TRUE(editAndCommit(storage.get(), QStringLiteral("mine")));
    EXPECT_EQ(fileNamesIn(docs), QStringList{QStringLiteral("Plan.qvrx")});
    EXPECT_TRUE(notifications.shown.isEmpty());

    // Based on the same map but with another child, so each version holds a word the other lacks
    // and the two files can be told apart.
    const QByteArray theirs = containerData(mapXml(QStringLiteral("G-Plan"), QStringLiteral("Plan"),
                                                   {QStringLiteral("a"), QStringLiteral("theirs")}));
    replaceFromOutside(path, theirs);
    QuorvixError error;
    // The commit counts as successful although the file itself is not written: the user's work is
    // kept, in a copy beside it.
    ASSERT_TRUE(editAndCommit(storage.get(), QStringLiteral("mine again"), &error))
        << error.description.toStdString();
    const QString copy = docPath(QStringLiteral("Plan Conflict Copy.qvrx"));
    EXPECT_EQ(readAll(path), theirs) << "the outside version stays";
    EXPECT_TRUE(documentOfContainer(copy).contains("mine again"));
    EXPECT_EQ(fileNamesIn(docs),
              (QStringList{QStringLiteral("Plan Conflict Copy.qvrx"), QStringLiteral("Plan.qvrx")}));
    // One notice names both files, so the user can see which one holds whose version.
    ASSERT_EQ(notifications.shown.size(), 1);
    EXPECT_TRUE(notifications.shown.first().contains(QStringLiteral("“Plan.qvrx”")) &&
                notifications.shown.first().contains(QStringLiteral("“Plan Conflict Copy.qvrx”")))
        << notifications.shown.first().toStdString();
    EXPECT_GE(services->urlCache()->indexOfMindMapId(copy), 0) << "the copy is in the recent list";
    // The editor is told to show the version on disk.
    ASSERT_TRUE(waitFor([&] { return delegate.reloads == 1; }));
    EXPECT_TRUE(storedTexts(storage.get()).contains(QStringLiteral("theirs")));

    // The next conflict gets a name of its own.
    replaceFromOutside(path, containerData(mapXml(QStringLiteral("G-Plan"), QStringLiteral("Plan"),
                                                  {QStringLiteral("theirs, later")})));
    // The first copy's name is taken, so this one gets the number 1. The checks after it show that
    // neither the earlier copy nor the outside version was overwritten.
    ASSERT_TRUE(editAndCommit(storage.get(), QStringLiteral("mine, later")));
    EXPECT_TRUE(
        documentOfContainer(docPath(QStringLiteral("Plan Conflict Copy (1).qvrx"))).contains("mine, later"));
    EXPECT_TRUE(documentOfContainer(copy).contains("mine again"));
    EXPECT_TRUE(documentOfContainer(path).contains("theirs, later"));
}

// A file another program empties (a copy written over it in place that has only begun, a failed
// download) holds no version: nothing is reloaded from it, and the next save writes the map there
// instead of a conflict copy beside it at every save; filled again, it is reloaded as any change.
TEST_F(FilesProviderTest, AFileEmptiedOutsideIsNoVersionAndTheNextSaveFillsIt) {
    const auto plan = openReportedPlan();
    const QString &path = plan->path;
    const auto &storage = plan->storage;
    const RecordingDelegate &delegate = plan->delegate;
    ASSERT_TRUE(storage && storage->isOpen());
    EditorNotificationRecorder notifications;

    // Done twice, because the save that fills the file must also leave the storage ready to treat
    // the next emptying in the same way.
    for (const char *save : {"mine", "mine again"}) {
        SCOPED_TRACE(save);
        QFile emptied(path);
        // Truncating keeps the same file and leaves zero bytes in it, unlike replaceFromOutside,
        // which puts another file in its place.
        ASSERT_TRUE(emptied.open(QIODevice::WriteOnly | QIODevice::Truncate));
        emptied.close();
        // The check sees a file that differs from the one last read, but its emptiness keeps it
        // from being reported.
        services->changeDetectionTimerTick();
        EXPECT_EQ(delegate.reloads, 0);
        QuorvixError error;
        ASSERT_TRUE(editAndCommit(storage.get(), QString::fromLatin1(save), &error))
            << error.description.toStdString();
        EXPECT_TRUE(documentOfContainer(path).contains(save));
        EXPECT_EQ(fileNamesIn(docs), QStringList{QStringLiteral("Plan.qvrx")}) << "a conflict copy was made";
        EXPECT_TRUE(notifications.shown.isEmpty());
    }
    // Written again in place by the other program: its version comes in.
    const QByteArray theirs = containerData(mapXml(QStringLiteral("G-Plan"), QStringLiteral("Theirs")));
    // Written in place with real content, so the check must now report what it passed over while
    // the file was empty.
    QFile filled(path);
    ASSERT_TRUE(filled.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
                filled.write(theirs) == theirs.size());
    filled.close();
    services->changeDetectionTimerTick();
    EXPECT_EQ(delegate.reloads, 1);
    // The delegate just counts, so the test itself does what an editor would do after the report.
    EXPECT_TRUE(storage->reopen());
    EXPECT_EQ(storedTexts(storage.get()), QStringList{QStringLiteral("Theirs")});
}

// A name near the file system's limit (80 ideographs take 240 of its 255 bytes)
// leaves no room for the copy's words: the copy is named after a shorter part
// of it, where the save once searched for a free name without end.
TEST_F(FilesProviderTest, TheConflictCopyOfAFileWithALongNameIsNamedToFit) {
    // Each ideograph takes three bytes in UTF-8: 240 for the base and 5 for the extension make
    // 245. The 14 bytes of " Conflict Copy" would bring that to 259, over the limit of 255.
    const QString base = QString(80, QChar(0x8A08));
    const QString path = writeMapFile(base + QStringLiteral(".qvrx"), QStringLiteral("Plan"));
    auto storage = openFile(path);
    ASSERT_TRUE(storage && storage->isOpen());
    EditorNotificationRecorder notifications;
    QStringList seen;
    // The second pass needs a free name too, although the shortened name of the first copy is
    // already taken.
    for (const char *mine : {"mine", "mine, later"}) {
        SCOPED_TRACE(mine);
        const QByteArray theirs = containerData(mapXml(QStringLiteral("G-Plan"), QStringLiteral("Theirs")));
        replaceFromOutside(path, theirs);
        QuorvixError error;
        ASSERT_TRUE(editAndCommit(storage.get(), QString::fromLatin1(mine), &error))
            << error.description.toStdString() << error.failureReason.toStdString();
        EXPECT_EQ(readAll(path), theirs);
        // With the map and the copies of earlier passes taken out, exactly one new file must be
        // left, whatever the shortened name turned out to be.
        QStringList copies = fileNamesIn(docs);
        copies.removeOne(QFileInfo(path).fileName());
        for (const QString &earlier : std::as_const(seen))
            copies.removeOne(earlier);
        ASSERT_EQ(copies.size(), 1);
        const QString copy = copies.first();
        seen << copy;
        // Half of the long name has to survive, so that the copy can still be recognised as
        // belonging to this file.
        EXPECT_TRUE(copy.startsWith(base.left(40))) << copy.toStdString();
        // The limit counts bytes in the file system's encoding, not characters; the name's length
        // in characters would pass far too easily.
        EXPECT_LE(QFile::encodeName(copy).size(), 255);
        EXPECT_TRUE(documentOfContainer(docPath(copy)).contains(mine)) << copy.toStdString();
        // Gives work that the save left to the event loop a chance to run before the file is
        // replaced again.
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(notifications.shown.size(), 2);
}

TEST_F(FilesProviderTest, AnOpenFileReplacedOutsideReachesItsEditorWithoutWaitingForTheCheck) {
    const QString path = writeMapFile(QStringLiteral("Watched.qvrx"), QStringLiteral("Watched"));
    auto storage = openFile(path);
    ReloadingDelegate delegate;
    storage->setDelegate(&delegate);
    const auto detach = qScopeGuard([&] { storage->setDelegate(nullptr); });
    replaceFromOutside(path, containerData(mapXml(QStringLiteral("G-W"), QStringLiteral("Changed"))));
    // No check is called here: waiting runs the event loop, through which the notice of the
    // replaced file arrives.
    ASSERT_TRUE(waitFor([&] { return delegate.reloads == 1; }));
    EXPECT_EQ(storedTexts(storage.get()), QStringList{QStringLiteral("Changed")});
    // Our own saves are no outside change, and the new file is watched in turn.
    ASSERT_TRUE(editAndCommit(storage.get(), QStringLiteral("mine")));
    // An own save could be mistaken for a change in two ways, by a pending file event or by the
    // regular check; both get their chance before the counter is read.
    QCoreApplication::processEvents();
    services->changeDetectionTimerTick();
    EXPECT_EQ(delegate.reloads, 1);
    // Saving and replacing put a new file at the path, so a watch that stayed with the old one
    // would miss this second change.
    replaceFromOutside(path, containerData(mapXml(QStringLiteral("G-W"), QStringLiteral("Again"))));
    ASSERT_TRUE(waitFor([&] { return delegate.reloads == 2; }));
    EXPECT_EQ(storedTexts(storage.get()), QStringList{QStringLiteral("Again")});
}

// A container that cannot be unpacked is no version of the map: the reopen
// says so and the working copy stays as it was read before. The change is
// reported once, not again at every check.
TEST_F(FilesProviderTest, AnOutsideContainerThatCannotBeUnpackedLeavesTheWorkingCopyAndIsReportedOnce) {
    const auto plan = openReportedPlan();
    const QString &path = plan->path;
    const auto &storage = plan->storage;
    const RecordingDelegate &delegate = plan->delegate;
    ASSERT_TRUE(storage && storage->isOpen());
    const QByteArray whole = containerData(mapXml(QStringLiteral("G-Plan"), QStringLiteral("Theirs")));
    // A ZIP archive keeps its directory at the end, so the first half of one starts correctly but
    // cannot be unpacked.
    replaceFromOutside(path, whole.left(whole.size() / 2));
    services->changeDetectionTimerTick();
    ASSERT_EQ(delegate.reloads, 1);
    // The failed reopen must not empty the working folder first: the storage stays open and still
    // gives the text "Plan".
    EXPECT_FALSE(storage->reopen());
    EXPECT_TRUE(storage->isOpen());
    EXPECT_EQ(storedTexts(storage.get()), QStringList{QStringLiteral("Plan")});
    // The damaged file is remembered as seen even though it could not be read, so the second check
    // stays silent.
    services->changeDetectionTimerTick();
    EXPECT_EQ(delegate.reloads, 1);

    // The outside replacement keeps the file's date, so the repaired file must be noticed as a
    // change without a newer date to show it.
    replaceFromOutside(path, whole);
    services->changeDetectionTimerTick();
    ASSERT_EQ(delegate.reloads, 2);
    EXPECT_TRUE(storage->reopen());
    EXPECT_EQ(storedTexts(storage.get()), QStringList{QStringLiteral("Theirs")});
}

TEST_F(FilesProviderTest, DeletingAMapMovesItToTheTrash) {
    const QString path = writeMapFile(QStringLiteral("Old.qvrx"), QStringLiteral("Old"));
    auto storage = openFile(path);
    RecordingDelegate delegate;
    storage->setDelegate(&delegate);
    QuorvixError error;
    ASSERT_TRUE(services->deleteMindMap(path, &error)) << error.failureReason.toStdString();
    EXPECT_FALSE(QFileInfo::exists(path));
    // The trash lies under the user's data folder, as desktop systems on Linux have it; the test
    // program has a private one.
    const QString trash = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    EXPECT_TRUE(QFileInfo::exists(trash + QStringLiteral("/Trash/files/Old.qvrx")));
    // A map that is still open is dropped from its editor once, just as when the file is trashed
    // from outside.
    EXPECT_EQ(delegate.drops, 1);
    EXPECT_EQ(services->urlCache()->indexOfMindMapId(path), -1);

    // A file that cannot be trashed is reported and stays listed.
    const QString gone = docPath(QStringLiteral("Vanished.qvrx"));
    // Lists a file that does not exist, which update accepts, to get an entry whose trashing is
    // bound to fail.
    services->urlCache()->update(gone, QUrl::fromLocalFile(gone));
    EXPECT_FALSE(services->deleteMindMap(gone, &error));
    EXPECT_EQ(error.code, FilesErrorTrashFailed);
}

TEST_F(FilesProviderTest, RenamesRefuseUnsafeNamesAndExistingFilesAndSayWhy) {
    const QString path = writeMapFile(QStringLiteral("Plan.qvrx"), QStringLiteral("Plan"));
    writeMapFile(QStringLiteral("Taken.qvrx"), QStringLiteral("Taken"));
    auto storage = openFile(path);
    EditorNotificationRecorder shown;
    const QString invalidReason = localizedString(QStringLiteral("files_invalid_name_reason"));
    // Names that lead out of the folder or into another, with either kind of slash, the two
    // special dot names, control characters and an empty name. QStringLiteral keeps the embedded
    // null character as part of the name, so the check sees all of it.
    for (const QString &name :
         {QStringLiteral("../Escape.qvrx"), QStringLiteral("sub/Plan.qvrx"), QStringLiteral("sub\\Plan.qvrx"),
          QStringLiteral(".."), QStringLiteral("."), QStringLiteral("Bad\nName.qvrx"),
          QStringLiteral("Nul\u0000.qvrx"), QString()}) {
        SCOPED_TRACE(name.toStdString());
        // Cleared for each name, so that the size check below proves one notice for this name and
        // not a sum over several.
        shown.shown.clear();
        QuorvixError error;
        EXPECT_FALSE(services->renameMindMap(path, name, &error));
        EXPECT_EQ(error.code, FilesErrorInvalidName);
        // Every refusal is shown, with its reason.
        ASSERT_EQ(shown.shown.size(), 1);
        EXPECT_TRUE(shown.shown.first().contains(invalidReason)) << shown.shown.first().toStdString();
    }
    shown.shown.clear();
    QuorvixError error;
    EXPECT_FALSE(services->renameMindMap(path, QStringLiteral("Taken.qvrx"), &error));
    // A taken name is valid in itself, so it has another error code and another reason than the
    // names above.
    EXPECT_EQ(error.code, FilesErrorRenameFailed);
    ASSERT_EQ(shown.shown.size(), 1);
    EXPECT_TRUE(shown.shown.first().contains(localizedString(QStringLiteral("files_rename_exists_reason"))))
        << shown.shown.first().toStdString();
    // The existing file must keep its own content; a plain rename on disk would have replaced it
    // without a word.
    EXPECT_TRUE(documentOfContainer(docPath(QStringLiteral("Taken.qvrx"))).contains("Taken"));
    EXPECT_EQ(storage->id(), path);

    // Dots inside a name are an ordinary name.
    ASSERT_TRUE(services->renameMindMap(path, QStringLiteral("notes..old.qvrx"), &error))
        << error.description.toStdString();
    // Renames back to the first name, which the remaining checks start from.
    ASSERT_TRUE(
        services->renameMindMap(docPath(QStringLiteral("notes..old.qvrx")), QStringLiteral("Plan.qvrx")));
    // The open storage followed both renames, there and back, without being opened again.
    EXPECT_EQ(storage->id(), path);

    ASSERT_TRUE(services->renameMindMap(path, QStringLiteral("Renamed.qvrx")));
    const QString renamed = docPath(QStringLiteral("Renamed.qvrx"));
    EXPECT_EQ(storage->id(), renamed);
    // The entry itself is moved to the new id: the new name is in front and the old one is gone,
    // so the list does not show the map twice.
    EXPECT_EQ(services->urlCache()->items().first()->mindMapId(), renamed);
    EXPECT_EQ(services->urlCache()->indexOfMindMapId(path), -1);
    // Saving after the rename must go to the new path; a remembered old path would bring Plan.qvrx
    // back, which the last check rules out.
    ASSERT_TRUE(editAndCommit(storage.get(), QStringLiteral("after rename")));
    EXPECT_TRUE(documentOfContainer(renamed).contains("after rename"));
    EXPECT_FALSE(QFileInfo::exists(path));
}

TEST_F(FilesProviderTest, NewFilesDuplicatesPicturesAndLinks) {
    const QString plan = writeMapFile(QStringLiteral("Plan.qvrx"), QStringLiteral("Plan"));
    // The duplicate goes where the panel's answer says; the proposed name is checked separately,
    // so both halves of the exchange are covered.
    panels.answer = docPath(QStringLiteral("Plan Copy.qvrx"));
    const QString copy = services->duplicateMindMap(plan);
    EXPECT_EQ(panels.proposed, QStringLiteral("Plan Copy.qvrx"));
    EXPECT_EQ(panels.shownDirectory, docs);
    EXPECT_EQ(copy, panels.answer);
    // The copy is byte for byte the same file, not a map read in and written anew.
    EXPECT_EQ(readAll(copy), readAll(plan));
    EXPECT_EQ(services->urlCache()->items().first()->mindMapId(), copy);

    // A picture placed beside the map gets a free name.
    auto storage = openFile(plan);
    writeAll(docPath(QStringLiteral("photo.png")), "1");
    writeAll(docPath(QStringLiteral("photo (1).png")), "2");
    const QString picture = sandbox.filePath(QStringLiteral("new.png"));
    writeAll(picture, "3");
    // Both photo.png and photo (1).png are taken, so the first free number is 2.
    EXPECT_EQ(provider()->uploadMediaFromPath(picture, QStringLiteral("photo.png"), storage.get()),
              docPath(QStringLiteral("photo (2).png")));
    // A name that leads out of the map's folder is refused with a null result, not reduced to its
    // last part.
    EXPECT_TRUE(
        provider()->uploadMediaFromPath(picture, QStringLiteral("../photo.png"), storage.get()).isNull());

    // Links: a map file is recorded only with the exact extension "qvrx".
    const QString upper = docPath(QStringLiteral("Map.QVRX"));
    writeAll(upper, "x");
    panels.answer = upper;
    // The link is returned whether or not the file is recorded; the extension decides just about
    // the recent list.
    EXPECT_EQ(services->selectDocumentHyperLink(), upper);
    EXPECT_EQ(services->urlCache()->indexOfMindMapId(upper), -1);
    const QString lower = writeMapFile(QStringLiteral("Map.qvrx"), QStringLiteral("Map"));
    panels.answer = lower;
    EXPECT_EQ(services->selectDocumentHyperLink(), lower);
    EXPECT_EQ(services->urlCache()->indexOfMindMapId(lower), 0);

    // Cancelled panels make nothing.
    panels.answer.clear();
    // With newFileAnswer empty as well, the save panel gives the empty answer, which counts as
    // cancelled and yields a null id.
    EXPECT_TRUE(
        provider()->createNewMindMapWithReference(storage.get(), QString(), QStringLiteral("x")).isNull());
    // The panel was opened in the folder of the map that would have held the link.
    EXPECT_EQ(panels.shownDirectory, docs);
}

TEST_F(FilesProviderTest, OutlinesOfOtherFormatsBecomeNewMapFiles) {
    const QString opml = docPath(QStringLiteral("Outline.opml"));
    writeAll(opml, "<?xml version=\"1.0\"?><opml version=\"2.0\"><head><title>Outline</title></head>"
                   "<body><outline text=\"Root\"><outline text=\"Leaf\"/></outline></body></opml>");
    // The two panels need different answers here: the first chooses the outline to read, the
    // second the map file to write.
    panels.answer = opml;
    panels.newFileAnswer = docPath(QStringLiteral("Outline.qvrx"));
    const QString id = services->importNonNativeMindMap();
    ASSERT_EQ(id, panels.newFileAnswer);
    EXPECT_EQ(panels.shownExtensions, (QStringList{QStringLiteral("mm"), QStringLiteral("opml"),
                                                   QStringLiteral("txt"), QStringLiteral("pdf")}));
    EXPECT_EQ(panels.proposed, QStringLiteral("Outline.qvrx"));
    // Read from the finished container, so this covers both the import of the outline and the
    // saving of the new map.
    const QByteArray xml = documentOfContainer(id);
    EXPECT_TRUE(xml.contains("Leaf")) << xml.left(400).constData();

    // A file of no known format makes nothing.
    const QString other = docPath(QStringLiteral("notes.doc"));
    writeAll(other, "x");
    // The save panel would still answer with a file name, so the null result comes from the
    // unknown format and not from a cancelled panel.
    panels.answer = other;
    EXPECT_TRUE(services->importNonNativeMindMap().isNull());
}

TEST_F(FilesProviderTest, SearchCacheAndThumbnailsFollowTheList) {
    const QString path = writeMapFile(QStringLiteral("Search.qvrx"), QStringLiteral("Needle"));
    // Opening records the file in the recent list, and the search cache is built from what is
    // listed.
    services->openURL(QUrl::fromLocalFile(path));
    const auto cache = provider()->buildSearchCache();
    ASSERT_TRUE(cache);
    EXPECT_EQ(cache->count(), 1);
    // The word is in the file's name and not in the map, whose theme is "Needle"; the scan data
    // below covers the content.
    EXPECT_EQ(cache->getSearchMatches(QStringLiteral("Search"), false).size(), 1);
    EXPECT_TRUE(provider()->getMindMapXmlScanData(path).contains("Needle"));

    const QImage thumbnail = services->getThumbnailForFileId(path);
    EXPECT_FALSE(thumbnail.isNull());
    // Stored pictures are named by a hash of the map's id, so the path of one can be worked out
    // without the list entry.
    const QString hash = DocumentURLCacheItem::hashForId(path);
    EXPECT_TRUE(QFileInfo::exists(services->thumbnailImages()->customImageFilePath(hash)));
    services->urlCache()->remove(path);
    // With the entry gone, the cleanup finds a stored picture that no listed map owns and deletes
    // it; removing the entry comes first for that reason.
    services->cleanupCache();
    EXPECT_FALSE(QFileInfo::exists(services->thumbnailImages()->customImageFilePath(hash)));
}

// The list's thumbnail of a map an editor shows comes from the map in memory, never from its
// file again: a small map's at once, a large one's drawn away from the main thread and handed
// over later, the empty picture standing in meanwhile. A large map's picture drawn ahead (as the
// application does after its first frame) is the answer once it is ready, and is handed over
// when asked for while it is still being drawn; a map changed since is drawn afresh. Each picture
// is stored for the next list.
TEST_F(FilesProviderTest, TheThumbnailOfAnOpenMapIsDrawnFromMemoryWithoutReadingItsFile) {
    // The state of the picture drawn in advance when the list asks for it: not started, finished,
    // still being drawn, or finished but older than the map.
    enum class Ahead { None, Ready, Drawing, Outdated };
    struct Case {
        const char *name;
        int children;
        Ahead ahead;
        // True where the empty picture is returned first and the real one comes through the
        // callback.
        bool later;
    };
    // Two hundred topics above the limit for drawing at once, so the case stays a large one if
    // that limit is changed.
    const int large = OpenMapThumbnails::PaintedAtOnceTopics + 200;
    for (const Case &c : {Case{"Small", 12, Ahead::None, false}, Case{"Large", large, Ahead::None, true},
                          Case{"Drawn ahead", large, Ahead::Ready, false},
                          Case{"Asked while drawn ahead", large, Ahead::Drawing, true},
                          Case{"Changed after drawn ahead", large, Ahead::Outdated, true}}) {
        SCOPED_TRACE(c.name);
        QStringList children;
        for (int i = 0; i < c.children; ++i)
            children << QStringLiteral("Child %1").arg(i);
        const QString path = writeMapFile(QString::fromLatin1(c.name) + QStringLiteral(".qvrx"),
                                          QStringLiteral("Open"), children);
        const auto storage = openFile(path);
        ASSERT_TRUE(storage && storage->isOpen());
        MindMap map(nullptr, storage->imageStore());
        ASSERT_TRUE(
            map.readFromData(readAll(storage->mindMapFileUrl().toLocalFile()), QString(), MindMapFormatXml));
        RecordingEditor editor(QStringLiteral("editor"));
        editor.storage = storage.get();
        editor.shown = &map;
        // Registering links the storage to the map in memory; this is how the services find out
        // that an editor shows the file.
        EditorInterfaces::registerEditor(&editor);
        // Takes the editor out again if an assertion leaves the loop early, since the editor is a
        // local and the registry would keep its address.
        auto unregister = qScopeGuard([&editor] { EditorInterfaces::unregisterEditor(&editor); });
        map.validateElementStates();
        if (c.ahead != Ahead::None) {
            OpenMapThumbnails::drawAhead(&map);
            // Not before the main thread has taken the picture: it is still being drawn.
            EXPECT_FALSE(OpenMapThumbnails::isDrawnAheadReady(&map));
        }
        if (c.ahead == Ahead::Ready || c.ahead == Ahead::Outdated)
            ASSERT_TRUE(QTest::qWaitFor([&map] { return OpenMapThumbnails::isDrawnAheadReady(&map); }, 20000));
        if (c.ahead == Ahead::Outdated) {
            // The change makes the finished picture too old, so isDrawnAheadReady must go back to
            // false and the request below must draw again.
            map.addNode(map.mainCentralTheme(), QPointF(400, -400))->setText(QStringLiteral("Late"), TextFormatPlain);
            map.validateElementStates();
            EXPECT_FALSE(OpenMapThumbnails::isDrawnAheadReady(&map));
        }

        // The count runs on from earlier cases, so it is compared with this starting value and not
        // with zero.
        const int reads = OpenMapThumbnails::mapFilesReadForThumbnails();
        QObject receiver;
        QImage handedOver;
        const QImage now = services->getThumbnailForFileId(
            path, &receiver, [&handedOver](const QImage &image) { handedOver = image; });
        QImage drawn = now;
        if (c.later) {
            EXPECT_EQ(now, MindMapPainter::emptyMindMapThumbnail());
            // Waiting runs the event loop, which the hand-over from the background drawing needs.
            ASSERT_TRUE(QTest::qWaitFor([&handedOver] { return !handedOver.isNull(); }, 20000));
            drawn = handedOver;
        }
        EXPECT_EQ(OpenMapThumbnails::mapFilesReadForThumbnails(), reads);
        EXPECT_EQ(drawn.size(), QSize(108, 72));
        // Both pictures are brought to one format, because images of different formats do not
        // compare equal even when they look the same.
        EXPECT_NE(drawn.convertToFormat(QImage::Format_RGB32),
                  MindMapPainter::emptyMindMapThumbnail().convertToFormat(QImage::Format_RGB32))
            << "the picture shows no topic";

        // Stored once it is shown: the next list neither asks the editor nor reads the file.
        const QString stored =
            services->thumbnailImages()->customImageFilePath(DocumentURLCacheItem::hashForId(path));
        // The picture may reach the disk after it has been handed over, so the file is waited for.
        ASSERT_TRUE(QTest::qWaitFor([&stored] { return QFileInfo::exists(stored); }, 20000));
        // The guard is called off because the editor is unregistered by hand on the next line,
        // before the case ends.
        unregister.dismiss();
        EditorInterfaces::unregisterEditor(&editor);
        // No editor is registered now and the read count stays the same, so this answer can only
        // come from the stored picture.
        EXPECT_EQ(services->getThumbnailForFileId(path).convertToFormat(QImage::Format_RGB32),
                  drawn.convertToFormat(QImage::Format_RGB32));
        EXPECT_EQ(OpenMapThumbnails::mapFilesReadForThumbnails(), reads);
    }
}

// A map no editor shows is read from its file (and counted so).
TEST_F(FilesProviderTest, TheThumbnailOfAClosedMapIsReadFromItsFile) {
    const QString path =
        writeMapFile(QStringLiteral("Closed.qvrx"), QStringLiteral("Closed"), {QStringLiteral("A")});
    services->openURL(QUrl::fromLocalFile(path));
    const int reads = OpenMapThumbnails::mapFilesReadForThumbnails();
    QObject receiver;
    bool handedOver = false;
    // A closed map gives its picture as the return value; the callback is passed in just to show
    // that it stays unused.
    EXPECT_FALSE(
        services->getThumbnailForFileId(path, &receiver, [&handedOver](const QImage &) { handedOver = true; })
            .isNull());
    EXPECT_EQ(OpenMapThumbnails::mapFilesReadForThumbnails(), reads + 1);
    // Lets a late hand-over arrive, if there were one, before the flag is checked.
    QCoreApplication::processEvents();
    EXPECT_FALSE(handedOver);
}

} // namespace
