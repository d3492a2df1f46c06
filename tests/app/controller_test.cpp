#include "app_fixture.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QPalette>
#include <QTest>
#include <QTimer>

#include "app/app_notifications.h"
#include "app/map_recovery_files.h"
#include "app/menus/ad_scheduler.h"
#include "app/menus/url_redirector.h"
#include "app/menus/version_info_utils.h"
#include "app/termination_window_controller.h"
#include "formats/container/qvrx_archive_reader.h"
#include "formats/container/qvrx_archive_writer.h"
#include "model/mind_map_format.h"
#include "platform/link_opener.h"
#include "platform/notification_center.h"
#include "store/editor_interfaces.h"
#include "store/termination_process.h"
#include "styles/custom_style_sheet.h"
#include "styles/node_style.h"
#include "styles/style_manager.h"
#include "styles/style_notifications.h"
#include "styles/style_sheet_options.h"
#include "support/test_support.h"
#include "window/kit/segmented_control.h"

using namespace quorvix;
using namespace quorvix::test;

namespace {

using ControllerTest = AppFixture;
using Reply = QvrDocumentController::TerminateReply;

UserDefaults &defaults() {
    return UserDefaults::standardUserDefaults();
}

} // namespace

TEST_F(ControllerTest, QuittingSavesTheMapsAndWritesTheReopenKeys) {
    local()->addMap("A", "Alpha");
    QV1EditorDocument *main = newEditor();
    main->openStorage(local(), "A", QVariant());
    edit(main, "Alpha at quit");
    QV1EditorDocument *assistant = newEditor(true);
    local()->addMap("B", "Beta");
    assistant->openStorage(local(), "B", QVariant());
    edit(assistant, "Beta at quit");

    controller->requestQuit();
    EXPECT_EQ(terminations, 1);
    EXPECT_EQ(local()->storedThemeText("A"), "Alpha at quit");
    EXPECT_EQ(local()->storedThemeText("B"), "Beta at quit");
    EXPECT_EQ(defaults().stringForKey(QvrDocumentController::ReopenProviderIdKey), "Local");
    EXPECT_EQ(defaults().stringForKey(QvrDocumentController::ReopenMindMapIdKey), "A");
    EXPECT_EQ(controller->singletonDocument(), nullptr);
    // Wound down: nothing is written any more.
    edit(assistant, "after the quit");
    EXPECT_TRUE(assistant->commitEditor());
    EXPECT_EQ(local()->storedThemeText("B"), "Beta at quit");
}

TEST_F(ControllerTest, QuittingWithNoMapShownRemovesTheReopenKeys) {
    defaults().setString(QvrDocumentController::ReopenProviderIdKey, "Local");
    defaults().setString(QvrDocumentController::ReopenMindMapIdKey, "old");
    newEditor();
    EXPECT_EQ(controller->applicationShouldTerminate(), Reply::TerminateNow);
    EXPECT_FALSE(defaults().hasStoredValue(QvrDocumentController::ReopenProviderIdKey));
    EXPECT_FALSE(defaults().hasStoredValue(QvrDocumentController::ReopenMindMapIdKey));
}

TEST_F(ControllerTest, AStartAfterACrashReopensTheMapTheMainEditorShowedLast) {
    local()->addMap("A", "Alpha");
    local()->addMap("B", "Beta");
    QV1EditorDocument *main = newEditor();
    main->openStorage(local(), "A", QVariant());
    main->openStorage(local(), "B", QVariant());
    // An assistant's map is not the one reopened.
    newEditor(true)->openStorage(local(), "A", QVariant());

    // The process ends with no quit: the next start shows the main editor's last map.
    controller.reset();
    hosts.clear();
    SetUp();
    controller->applicationDidFinishLaunching();
    ASSERT_NE(controller->singletonDocument(), nullptr);
    EXPECT_EQ(controller->singletonDocument()->title(), "Beta");
}

TEST_F(ControllerTest, AMapThatCannotBeSavedAtQuitGoesToARecoveryFileReportedAtTheNextStart) {
    QV1EditorDocument *main = mainEditorWithEditedMap("Alpha unsaved");
    local()->failCommits = true;

    // While no recovery copy can be written either, the quit stops with the
    // failure shown and the map still open and edited.
    const QString blocker = blockRecoveryFolder();
    controller->requestQuit();
    EXPECT_EQ(terminations, 0);
    EXPECT_FALSE(main->isTerminated());
    EXPECT_TRUE(main->isDocumentEdited());
    EXPECT_EQ(controller->singletonDocument(), main);
    EXPECT_EQ(hostOf(main)->errors.size(), 1);
    EXPECT_EQ(theme(main)->text(), "Alpha unsaved");
    ASSERT_TRUE(QFile::remove(blocker));

    controller->requestQuit();
    EXPECT_EQ(terminations, 1);
    EXPECT_EQ(local()->storedThemeText("A"), "Alpha");

    const QStringList pending = defaults().stringListForKey(MapRecoveryFiles::PendingFilesKey);
    ASSERT_EQ(pending.size(), 1);
    QvrxArchiveReader reader(pending.first());
    MindMap map;
    ASSERT_TRUE(map.readFromData(reader.extractMindMapDocument(), QString(), MindMapFormatXml));
    EXPECT_EQ(map.mainCentralTheme()->text(), "Alpha unsaved");
    if (toolAvailable("xmllint")) {
        EXPECT_EQ(runTool("xmllint", {"--noout", "-"}, reader.extractMindMapDocument()).exitCode, 0);
    }

    // The next run reports the copy in its main window, once.
    controller.reset();
    hosts.clear();
    controller = std::make_unique<QvrDocumentController>(services);
    controller->setWindowHostFactory([this](QV1EditorDocument *) {
        auto *host = new RecordingWindowHost;
        hosts << host;
        return host;
    });
    controller->init();
    controller->applicationDidFinishLaunching();
    ASSERT_EQ(hosts.size(), 1);
    ASSERT_EQ(hosts.first()->errors.size(), 1);
    EXPECT_TRUE(hosts.first()->errors.first().failureReason.contains(pending.first()));
    EXPECT_FALSE(defaults().hasStoredValue(MapRecoveryFiles::PendingFilesKey));
}

// Folders of the local store that cannot be written at quit are not dropped unasked: the quit (or
// the main window's close) asks, Cancel keeps the application running with its maps saved, and
// Quit Anyway quits without asking again.
TEST_F(ControllerTest, StoreFoldersThatCannotBeWrittenAtQuitAreAskedAbout) {
    QV1EditorDocument *main = mainEditorWithEditedMap("Alpha at quit");
    services->storeFoldersFailure = "No space left on device";
    RecordingWindowHost *host = hostOf(main);
    host->quitAnywayAnswers = {false, false, true};

    EXPECT_FALSE(controller->mainWindowShouldClose());
    controller->requestQuit();
    EXPECT_EQ(terminations, 0);
    EXPECT_EQ(controller->singletonDocument(), main);
    EXPECT_FALSE(main->isTerminated());
    EXPECT_EQ(local()->storedThemeText("A"), "Alpha at quit");
    ASSERT_EQ(host->errors.size(), 2);
    for (const QuorvixError &error : host->errors) {
        EXPECT_EQ(error.description, localizedString(QStringLiteral("quit_store_folders_not_kept_error")));
        EXPECT_EQ(error.failureReason, "No space left on device");
    }

    controller->requestQuit();
    EXPECT_EQ(terminations, 1);
    EXPECT_EQ(host->errors.size(), 3);
    EXPECT_EQ(controller->applicationShouldTerminate(), Reply::TerminateNow);
    EXPECT_EQ(host->errors.size(), 3) << "asked once";
}

// The start's remaining services (templates, default icons, cloud sessions) never hold up the
// first screen: they start after it.
TEST_F(ControllerTest, TheServicesLeftForAfterTheFirstFrameStartAfterIt) {
    controller->applicationDidFinishLaunching();
    EXPECT_FALSE(controller->isLaunchFinished());
    EXPECT_FALSE(controller->areServicesStarted());
    EXPECT_EQ(services->cloudSessionStarts, 0);
    ASSERT_TRUE(QTest::qWaitFor([this] { return controller->areServicesStarted(); }, 30000));
    EXPECT_TRUE(controller->isLaunchFinished());
    EXPECT_EQ(services->cloudSessionStarts, 1);
}

TEST_F(ControllerTest, TheNextStartListsTheCustomStyleSheetsSavedBesideTheMaps) {
    // A sheet saved in one run, as the style-sheet editor saves it: a file in
    // the map library's folder.
    StyleManager *manager = StyleManager::styleManager();
    const QString library = QDir(services->dataRootDirectory()).filePath("Mind Maps");
    const QString path = QDir(library).filePath("Audit Sheet.qvrstyle");
    auto saved = CustomStyleSheet::initWithStyle(*manager->styleSheets().first());
    saved->nodeStyle()->setBorderStyle(BorderDiamond);
    ASSERT_TRUE(CustomStyleSheet::registerWithFileName(saved, path));
    // The next run starts with only the system sheets registered.
    manager->unregisterStyle(saved);
    ASSERT_EQ(manager->getStyleOnKey("Audit Sheet", false), nullptr);

    controller.reset();
    controller = std::make_unique<QvrDocumentController>(services);
    controller->setWindowHostFactory([this](QV1EditorDocument *) { return new RecordingWindowHost; });
    controller->init();
    const auto listed = manager->getStyleOnKey("Audit Sheet", false);
    ASSERT_NE(listed, nullptr) << "the sheet is offered again";
    EXPECT_TRUE(listed->isCustomStyle());
    EXPECT_TRUE(manager->orderedStyleSheets().contains(listed));
    EXPECT_EQ(listed->nodeStyle()->borderStyle(), BorderDiamond);
    EXPECT_EQ(QDir(CustomStyleSheet::customStyleDirectory()).canonicalPath(), QDir(library).canonicalPath());
    // Deleting it from the list removes its file.
    CustomStyleSheet::unregister(std::static_pointer_cast<CustomStyleSheet>(listed));
    EXPECT_FALSE(QFile::exists(path));
}

TEST_F(ControllerTest, EveryTenthQuitCleansUpLocalPictures) {
    QList<int> stored;
    int runs = 0;
    for (int quit = 1; quit <= 11; ++quit) {
        runs += services->cleanupProcessRequests;
        services->cleanupProcessRequests = 0;
        controller->createCleanupLocalImagesProcess();
        stored << int(defaults().integerForKey(QvrDocumentController::CleanupCounterKey));
    }
    runs += services->cleanupProcessRequests;
    EXPECT_EQ(stored, QList<int>({1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 1}));
    EXPECT_EQ(runs, 1);

    defaults().setInteger(QvrDocumentController::CleanupCounterKey, 15); // any value past 9 cleans up
    services->cleanupProcessRequests = 0;
    controller->createCleanupLocalImagesProcess();
    EXPECT_EQ(services->cleanupProcessRequests, 1);
    EXPECT_EQ(defaults().integerForKey(QvrDocumentController::CleanupCounterKey), 0);

    defaults().setBool("cleanupLocalImages", false);
    defaults().setInteger(QvrDocumentController::CleanupCounterKey, 9);
    controller->createCleanupLocalImagesProcess();
    EXPECT_EQ(defaults().integerForKey(QvrDocumentController::CleanupCounterKey), 9);
    EXPECT_EQ(services->cleanupProcessRequests, 1);
}

TEST_F(ControllerTest, TheWillTerminateNotificationIsPostedOnce) {
    int posted = 0;
    const auto observer = NotificationCenter::defaultCenter().addObserver(
        WillTerminateNotification, nullptr, [&](const Notification &) { ++posted; });
    QV1EditorDocument *main = newEditor();
    main->canCloseDocument(); // closing the main editor's window starts the shutdown
    controller->mainWindowWillClose();
    QCoreApplication::processEvents(); // the quit that follows the last window
    controller->requestQuit();
    controller->applicationWillTerminate();
    NotificationCenter::defaultCenter().removeObserver(observer); // it counts into this test only
    EXPECT_EQ(posted, 1);
    EXPECT_EQ(terminations, 1);
}

TEST_F(ControllerTest, RunningProcessesHoldTheQuitInTheTerminationWindow) {
    auto upload = std::make_shared<TerminationProcess>("Uploading to Cloud", QImage());
    services->cloudProcesses = {upload, std::make_shared<TerminationProcess>("Done already", QImage())};
    services->cloudProcesses.last()->setCompleted();
    newEditor();

    EXPECT_EQ(controller->applicationShouldTerminate(), Reply::Cancel);
    TerminationWindowController *window = controller->terminationWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(controller->isShuttingDown());
    ASSERT_EQ(window->numberOfRows(), 1);
    EXPECT_EQ(window->textOfRow(0), "Uploading to Cloud");
    upload->setAction("plan.qvrx");
    EXPECT_EQ(window->textOfRow(0), "plan.qvrx");

    // A second quit does not start the processes again.
    controller->requestQuit();
    EXPECT_EQ(controller->terminationProcesses()->size(), 1);
    EXPECT_EQ(terminations, 0);

    upload->setCompleted();
    EXPECT_EQ(window->numberOfRows(), 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(terminations, 1);
}

TEST_F(ControllerTest, AProcessThatNeverEndsOffersQuitAnywayAfter30Seconds) {
    services->cloudProcesses = {std::make_shared<TerminationProcess>("Stuck upload", QImage())};
    newEditor();
    controller->requestQuit();
    TerminationWindowController *window = controller->terminationWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_FALSE(window->isQuitAnywayOffered());
    EXPECT_EQ(window->quitAnywayTimer().interval(), 30000);
    EXPECT_TRUE(window->quitAnywayTimer().isActive());
    window->offerQuitAnyway(); // what the timer calls
    EXPECT_TRUE(window->isQuitAnywayOffered());
    emit window->quitAnywayRequested();
    EXPECT_EQ(terminations, 1);
}

TEST_F(ControllerTest, StartUpReopensTheLastMapOrImportsTheGettingStartedMap) {
    struct Case {
        const char *name;
        QString reopenProvider, reopenMap;
        bool storeHasMaps, gettingStarted;
        QString shownTitle; // empty: nothing shown
        int newDocumentCalls;
    } cases[] = {
        {"reopen keys", "Local", "kept", true, true, "Kept map", 0},
        {"first run", QString(), QString(), false, true, "Getting Started", 0},
        {"first run without the getting-started map", QString(), QString(), false, false, QString(), 1},
        {"maps but no keys", QString(), QString(), true, true, QString(), 0},
        {"keys of an unknown service", "NoSuchService", "kept", true, true, QString(), 0},
        {"keys of an unknown service, first run", "NoSuchService", "kept", false, true, "Getting Started", 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        controller.reset();
        hosts.clear();
        QDir(services->localStoreDirectory()).removeRecursively();
        QDir().mkpath(services->localStoreDirectory());
        if (c.storeHasMaps)
            services->local->addMap("kept", "Kept map");
        services->provideGettingStarted = c.gettingStarted;
        defaults().setString(QvrDocumentController::ReopenProviderIdKey, c.reopenProvider);
        defaults().setString(QvrDocumentController::ReopenMindMapIdKey, c.reopenMap);
        SetUp();
        controller->applicationDidFinishLaunching();
        QV1EditorDocument *main = controller->singletonDocument();
        ASSERT_NE(main, nullptr);
        EXPECT_EQ(main->currentStorage() ? main->title() : QString(), c.shownTitle);
        EXPECT_EQ(hosts.first()->newDocumentCalls, c.newDocumentCalls);
        // A record naming no service of this run is said, as a map gone.
        EXPECT_EQ(hosts.first()->notifications.contains("|" + localizedString(QStringLiteral("map_list_map_not_found"))),
                  c.reopenProvider == "NoSuchService")
            << hosts.first()->notifications.join(',').toStdString();
    }
}

TEST_F(ControllerTest, FilesHandedOverAreRoutedByKind) {
    const QString mapFile = dir.filePath("Trip.qvrx");
    QFile file(mapFile);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(mapDocumentWithTexts("Trip"));
    file.close();

    // While starting: the file becomes the map the main editor reopens.
    controller->openDocumentWithContentsOfURL(QUrl::fromLocalFile(mapFile));
    EXPECT_EQ(defaults().stringForKey(QvrDocumentController::ReopenProviderIdKey), "Files");
    EXPECT_EQ(defaults().stringForKey(QvrDocumentController::ReopenMindMapIdKey), "Trip");
    controller->applicationDidFinishLaunching();
    QV1EditorDocument *main = controller->singletonDocument();
    EXPECT_EQ(main->title(), "Trip");

    // While running: a map file opens in a new assistant editor.
    controller->openDocumentWithContentsOfURL(QUrl::fromLocalFile(mapFile));
    ASSERT_EQ(controller->editorDocuments().size(), 2);
    QV1EditorDocument *assistant = controller->editorDocuments().last();
    EXPECT_TRUE(assistant->isAssistantEditor());
    EXPECT_EQ(assistant->title(), "Trip");
    EXPECT_TRUE(assistant->forcedReadOnly()); // the main editor writes that map

    // Upper-case extension: not taken for a map file, it goes to the importer.
    const QString upper = dir.filePath("OUTLINE.QVRX");
    QFile::copy(mapFile, upper);
    controller->openDocumentWithContentsOfURL(QUrl::fromLocalFile(upper));
    EXPECT_EQ(services->imported, QStringList({upper}));
    EXPECT_EQ(main->title(), "OUTLINE.QVRX");

    // A map file of the store's own folder selects that map; an unknown one is an error.
    local()->addMap("stored", "Stored map");
    const QString storeFile = QDir(services->localStoreDirectory()).filePath("stored.qvrx");
    const QString strangerFile = QDir(services->localStoreDirectory()).filePath("stranger.qvrx");
    QFile::copy(mapFile, storeFile);
    QFile::copy(mapFile, strangerFile);
    controller->openDocumentWithContentsOfURL(QUrl::fromLocalFile(storeFile));
    EXPECT_EQ(main->title(), "Stored map");
    QuorvixError error;
    EXPECT_EQ(controller->handleOpenDocumentWithContentsOfURL(QUrl::fromLocalFile(strangerFile), &error),
              nullptr);
    EXPECT_EQ(error.code, OpenFromDesktopError);

    // A file that is not there, and a folder, which is there but is no map: each says which it is.
    controller->openDocumentWithContentsOfURL(QUrl::fromLocalFile(dir.filePath("missing.qvrx")));
    ASSERT_EQ(hosts.first()->errors.size(), 1);
    EXPECT_TRUE(hosts.first()->errors.last().failureReason.contains("does not exist"));
    controller->openDocumentWithContentsOfURL(QUrl::fromLocalFile(dir.path()));
    ASSERT_EQ(hosts.first()->errors.size(), 2);
    EXPECT_TRUE(hosts.first()->errors.last().failureReason.contains("is a folder"))
        << hosts.first()->errors.last().failureReason.toStdString();
}

// A file handed over by a later start is shown in front: the main editor's window comes up for a
// file read into it as a new window does for a map file, where the main window stayed behind the
// file manager and the file seemed not to open.
TEST_F(ControllerTest, AFileHandedOverBringsTheWindowShowingItToTheFront) {
    local()->addMap("stored", "Stored map");
    controller->applicationDidFinishLaunching();
    QV1EditorDocument *main = controller->singletonDocument();
    ASSERT_NE(main, nullptr);
    const QString storeFile = QDir(services->localStoreDirectory()).filePath("stored.qvrx");
    const struct {
        const char *name;
        QString path;
        const char *shownTitle;
        bool newWindow;
    } cases[] = {
        {"another format, imported", dir.filePath("Plan.mm"), "Plan.mm", false},
        {"the store's own map file", storeFile, "Stored map", false},
        {"a map file", dir.filePath("Trip.qvrx"), "Trip", true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QFile file(c.path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(mapDocumentWithTexts("Trip"));
        file.close();
        const int mainShown = hostOf(main)->showCalls;
        controller->openDocumentWithContentsOfURL(QUrl::fromLocalFile(c.path));
        QV1EditorDocument *shown = controller->editorDocuments().last();
        EXPECT_EQ(shown != main, c.newWindow);
        EXPECT_EQ(shown->title(), QLatin1String(c.shownTitle));
        EXPECT_GT(hostOf(shown)->showCalls, shown == main ? mainShown : 0);
        EXPECT_TRUE(hostOf(main)->errors.isEmpty());
    }
}

// A file handed over while a dialog of the window is open (Delete's "all topics of the map are
// selected" among them) waits for it: the map the dialog was asked on is still the one its answer
// acts on, where the file's map replaced it under the dialog and took the deletion.
TEST_F(ControllerTest, AFileHandedOverWhileADialogIsOpenWaitsForItsAnswer) {
    local()->addMap("A", "Alpha");
    controller->applicationDidFinishLaunching();
    QV1EditorDocument *main = controller->singletonDocument();
    ASSERT_NE(main, nullptr);
    main->openStorage(local(), "A", QVariant());
    const QString plan = dir.filePath("Plan.mm");
    QFile file(plan);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("<map version=\"1.0.1\"><node TEXT=\"Plan\"/></map>");
    file.close();

    QDialog dialog;
    dialog.setModal(true);
    QString shownUnderTheDialog;
    QTimer::singleShot(0, &dialog, [&] {
        controller->openHandedOver({QUrl::fromLocalFile(plan)}, {});
        // The dialog's loop runs on: the file still waits.
        QCoreApplication::processEvents();
        shownUnderTheDialog = main->title();
        dialog.accept();
    });
    dialog.exec();
    EXPECT_EQ(shownUnderTheDialog, "Alpha");
    EXPECT_TRUE(QTest::qWaitFor([&] { return main->title() == "Plan.mm"; }, 5000))
        << main->title().toStdString();
    EXPECT_EQ(services->imported, QStringList{plan});
}

// Several files on the command line of a first start: the first one that opens is the main
// editor's map and each file after it opens in a window of its own, as files handed over later do,
// where only the last one opened and the others were dropped without a word.
TEST_F(ControllerTest, EveryFileOfTheCommandLineOpens) {
    QStringList files;
    for (const char *name : {"Trip", "Budget", "Garden"}) {
        files << dir.filePath(QStringLiteral("%1.qvrx").arg(QLatin1String(name)));
        QFile file(files.last());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(mapDocumentWithTexts(QLatin1String(name)));
    }
    // One that is not there comes first: it is reported and the next file takes the main editor.
    controller->openDocumentWithContentsOfURL(QUrl::fromLocalFile(dir.filePath("missing.qvrx")));
    for (const QString &file : files)
        controller->openDocumentWithContentsOfURL(QUrl::fromLocalFile(file));
    controller->applicationDidFinishLaunching();

    QStringList shown;
    for (QV1EditorDocument *document : controller->editorDocuments()) {
        shown << document->title();
        EXPECT_EQ(document->isAssistantEditor(), document != controller->singletonDocument());
        EXPECT_FALSE(document->forcedReadOnly());
    }
    EXPECT_EQ(shown, QStringList({"Trip", "Budget", "Garden"}));
    EXPECT_EQ(hosts.first()->errors.size(), 1);
}

// A map file handed over that holds no map, or a map gone from its provider, opens no window: the
// reason shows on the window the user has, and no empty editor stays behind it.
TEST_F(ControllerTest, AMapThatCannotBeShownInANewWindowLeavesNoWindow) {
    local()->addMap("A", "Alpha");
    controller->applicationDidFinishLaunching();
    QV1EditorDocument *main = controller->singletonDocument();
    ASSERT_NE(main, nullptr);
    RecordingWindowHost *mainHost = hostOf(main);
    QvrxArchiveWriter archive;
    archive.addMindMapDocumentData(mapDocumentWithTexts("Trip", {"Day one"}));
    QByteArray zip = archive.getArchiveData();
    ASSERT_GT(zip.size(), 100);
    zip.truncate(zip.size() / 2);
    const struct {
        const char *name;
        QByteArray content; // empty: not a file, a map the local store has lost
    } cases[] = {
        {"text renamed", "Shopping list\nmilk\n"},
        {"truncated zip", zip},
        {"gone from the store", {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const qsizetype windows = hosts.size();
        const qsizetype errors = mainHost->errors.size();
        const QString path = dir.filePath(QStringLiteral("%1.qvrx").arg(QString::fromLatin1(c.name)));
        if (c.content.isEmpty()) {
            EXPECT_EQ(controller->openInAssistantEditor(local(), "lost"), nullptr);
        } else {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(c.content);
            file.close();
            controller->openDocumentWithContentsOfURL(QUrl::fromLocalFile(path));
        }
        EXPECT_EQ(controller->editorDocuments(), QList<QV1EditorDocument *>({main}));
        ASSERT_EQ(hosts.size(), windows + 1);
        EXPECT_EQ(hosts.last()->showCalls, 0) << "an empty window was shown";
        EXPECT_TRUE(hosts.last()->errors.isEmpty());
        ASSERT_EQ(mainHost->errors.size(), errors + 1) << "the failure was not shown";
        // Among several files handed over at once, the alert says which one it is about.
        const QuorvixError &shown = mainHost->errors.last();
        if (!c.content.isEmpty())
            EXPECT_TRUE(shown.description.contains(QDir::toNativeSeparators(path)))
                << shown.description.toStdString() << " / " << shown.failureReason.toStdString();
    }
    // A map that reads opens its window.
    QV1EditorDocument *assistant = controller->openInAssistantEditor(local(), "A");
    ASSERT_NE(assistant, nullptr);
    EXPECT_EQ(hostOf(assistant)->showCalls, 1);
    EXPECT_EQ(assistant->title(), "Alpha");
}

namespace {

// A cloud whose maps come into its cache when an editor asks for them.
class FetchingCloud : public FileTestProvider {
public:
    using FileTestProvider::FileTestProvider;
    bool isAsynchrone() const override { return true; }
    void asyncOpenStorage(const QString &storageId, const OpenInfo &, const QString &editorId) override {
        fetches << qMakePair(storageId, editorId);
    }
    QList<QPair<QString, QString>> fetches; // map, editor
};

} // namespace

// A cloud's map not in its cache yet opens its window while the cloud fetches it, as the main
// window does, and shows there once fetched.
TEST_F(ControllerTest, ANewWindowOnACloudMapNotFetchedYetWaitsForIt) {
    controller->applicationDidFinishLaunching();
    auto cloud = std::make_shared<FetchingCloud>(ProviderType::Dropbox, dir.filePath("cloud"));
    ScopedProvider registered(cloud);
    QV1EditorDocument *assistant = controller->openInAssistantEditor(cloud.get(), "C");
    ASSERT_NE(assistant, nullptr);
    EXPECT_EQ(hostOf(assistant)->showCalls, 1);
    EXPECT_TRUE(hostOf(controller->singletonDocument())->errors.isEmpty());
    ASSERT_EQ(cloud->fetches.size(), 1);
    EXPECT_EQ(cloud->fetches.first(), qMakePair(QStringLiteral("C"), assistant->editorId()));

    cloud->addMap("C", "Fetched");
    EditorInterface *editor = EditorInterfaces::getEditorInterfaceOnId(assistant->editorId());
    ASSERT_NE(editor, nullptr);
    editor->openStorage(cloud.get(), "C", QVariant());
    EXPECT_EQ(assistant->title(), "Fetched");
}

TEST_F(ControllerTest, OnlyTheRegisteredRedirectReachesTheSignIn) {
    services->redirects = {QUrl("quorvix-signin://oauth/callback")};
    const struct {
        const char *url;
        bool accepted;
    } cases[] = {
        {"quorvix-signin://oauth/callback?code=secret", true},
        {"quorvix-signin://oauth/callback/../evil?code=x", false},
        {"quorvix-signin://evil/callback?code=x", false},
        {"quorvix-signin://user@oauth/callback?code=x", false},
        {"https://oauth/callback?code=x", false},
        {"file:///etc/passwd", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.url);
        services->authorizations.clear();
        controller->handleUrlEvent(QUrl(QString::fromLatin1(c.url)));
        EXPECT_EQ(services->authorizations.size(), c.accepted ? 1 : 0);
    }
}

TEST_F(ControllerTest, AppearanceValuesAreClampedAndSetThePalette) {
    const QColor platformWindow = QApplication::palette().color(QPalette::Window);
    const struct { qint64 stored, applied; } cases[] = {{5, 2}, {1, 1}, {-1, 0}, {2, 2}, {0, 0}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.stored);
        defaults().setInteger("appAppearance", c.stored);
        EXPECT_EQ(controller->appAppearance(), c.applied);
        const QColor window = QApplication::palette().color(QPalette::Window);
        if (c.applied == 2)
            EXPECT_LT(window.lightness(), 100);
        else if (c.applied == 1)
            EXPECT_GT(window.lightness(), 200);
        else
            EXPECT_EQ(window, platformWindow);
    }
}

// Under either fixed appearance the segment that is on (the explorer or outline mode chosen)
// shows a fill that stands out from the others', as it does under the platform's palette.
TEST_F(ControllerTest, UnderEachAppearanceTheCheckedSegmentStandsOutFromTheOthers) {
    for (const qint64 appearance : {0, 1, 2}) {
        SCOPED_TRACE(appearance);
        defaults().setInteger("appAppearance", appearance);
        ASSERT_EQ(controller->appAppearance(), appearance);
        SegmentedControl control;
        control.setSegmentCount(3);
        control.setTrackingMode(SegmentedControl::TrackingSelectOne);
        control.setSelectedSegment(1);
        control.setFixedSize(120, 28);
        control.show();
        QApplication::processEvents();
        const QImage shown = control.grab().toImage();
        const auto fill = [&](int segment) {
            const QRect r = control.segmentButton(segment)->geometry();
            return shown.pixelColor(r.center() * shown.devicePixelRatio());
        };
        const int checked = fill(1).lightness();
        for (const int other : {0, 2})
            EXPECT_GE(std::abs(checked - fill(other).lightness()), 25)
                << fill(1).name().toStdString() << " beside " << fill(other).name().toStdString();
    }
}

// A look change redraws an open map in the sheet's other colours but is no edit of it: nothing
// marks it changed, so nothing saves it (its file, and the list thumbnails drawn from the file,
// stay as they were).
TEST_F(ControllerTest, AnAppearanceChangeLeavesTheOpenMapsUnmodified) {
    StyleSheetOptions *options = StyleManager::styleManager()->options();
    const quint64 colorMode = options->colorMode();
    options->setColorMode(StyleColorModeAuto);
    defaults().setInteger("appAppearance", 1);
    local()->addMap("A", "Alpha");
    QV1EditorDocument *main = newEditor();
    main->openStorage(local(), "A", QVariant());
    ASSERT_FALSE(main->isDocumentEdited());
    const QByteArray stored = readFile(local()->filePath("A"));
    const bool couldUndo = main->mindMap()->undoManager()->canUndo();
    int repaints = 0;
    const auto observer = NotificationCenter::defaultCenter().addObserver(
        styleSheetChangedNotification, nullptr, [&](const Notification &) { ++repaints; });

    for (const qint64 appearance : {2, 1, 0}) {
        SCOPED_TRACE(appearance);
        defaults().setInteger("appAppearance", appearance);
        QCoreApplication::processEvents();
        EXPECT_FALSE(main->isDocumentEdited());
        EXPECT_EQ(main->mindMap()->undoManager()->canUndo(), couldUndo);
    }
    EXPECT_GT(repaints, 0); // the sheets did take the other colours
    controller->requestQuit();
    EXPECT_TRUE(local()->commitLog.isEmpty());
    EXPECT_EQ(readFile(local()->filePath("A")), stored);
    NotificationCenter::defaultCenter().removeObserver(observer);
    options->setColorMode(colorMode);
}

TEST_F(ControllerTest, TheNewFeaturesAlertShowsOncePerBuildBeforeAnyTip) {
    QStringList opened;
    LinkOpener::instance().setBackend([&](const QUrl &url) {
        opened << url.toString();
        return true;
    });
    // The help-link map as built in: no fetch of the web host's copy.
    UrlRedirector::instance().setNextSyncTime(QDateTime::currentDateTimeUtc().addYears(1));
    int prompts = 0;
    bool chooseMoreInfo = true;
    QvrDocumentController::setNewFeaturesPrompt([&] {
        ++prompts;
        // Stored before the alert shows.
        EXPECT_TRUE(defaults().boolForKey(QvrDocumentController::newFeaturesKey()));
        return chooseMoreInfo;
    });
    defaults().removeObjectForKey(AdScheduler::ScheduledDateKey);
    for (const QString &key : defaults().storedKeysWithPrefix(QStringLiteral("new-features-v")))
        defaults().removeObjectForKey(key);

    // The very first start: nothing is new to this user; the version is remembered.
    VersionInfoUtils::setInfoEntry(QStringLiteral("CFBundleVersion"), QStringLiteral("7.3.0"));
    EXPECT_FALSE(controller->checkNewFeaturesMessage());
    EXPECT_EQ(prompts, 0);
    EXPECT_TRUE(defaults().boolForKey(QStringLiteral("new-features-v7.3.0")));
    EXPECT_FALSE(controller->checkNewFeaturesMessage());
    EXPECT_EQ(prompts, 0);

    // The user of 7.3.0 starts 7.3.1.
    VersionInfoUtils::setInfoEntry(QStringLiteral("CFBundleVersion"), QStringLiteral("7.3.1"));
    EXPECT_EQ(QvrDocumentController::newFeaturesKey(), "new-features-v7.3.1");
    defaults().removeObjectForKey(AdScheduler::ScheduledDateKey);
    controller->checkScheduledAds();
    EXPECT_EQ(prompts, 1);
    ASSERT_EQ(opened.size(), 1);
    EXPECT_TRUE(opened.first().contains("whats-new")) << opened.first().toStdString();
    // The tip waits for the next time.
    EXPECT_FALSE(defaults().hasStoredValue(AdScheduler::ScheduledDateKey));

    // Seen: the tips' schedule runs instead.
    controller->checkScheduledAds();
    EXPECT_EQ(prompts, 1);
    EXPECT_TRUE(defaults().hasStoredValue(AdScheduler::ScheduledDateKey));

    // The next build shows it again; Cancel opens nothing.
    VersionInfoUtils::setInfoEntry(QStringLiteral("CFBundleVersion"), QStringLiteral("7.3.2"));
    chooseMoreInfo = false;
    EXPECT_TRUE(controller->checkNewFeaturesMessage());
    EXPECT_FALSE(controller->checkNewFeaturesMessage());
    EXPECT_EQ(prompts, 2);
    EXPECT_EQ(opened.size(), 1);

    VersionInfoUtils::setInfoEntry(QStringLiteral("CFBundleVersion"), QString());
    QvrDocumentController::setNewFeaturesPrompt(nullptr);
    LinkOpener::instance().setBackend(nullptr);
}
