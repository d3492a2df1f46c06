// The application's own services: maps anywhere on disk opened, edited and
// saved in place from an editor, and the recent list the File menu shows.
#include <gtest/gtest.h>

#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <utility>

#include "app/application_services.h"
#include "app/menus/application_commands.h"
#include "app/qv1_editor_document.h"
#include "app/qvr_document_controller.h"
#include "app_test_support.h"
#include "canvas/mind_map_viewer.h"
#include "explorers/local/local_explorer_adapter.h"
#include "explorers/local/local_mind_map_explorer.h"
#include "formats/container/qvrx_archive_reader.h"
#include "formats/container/qvrx_archive_writer.h"
#include "model/mind_map.h"
#include "model/mind_map_node.h"
#include "platform/string_table.h"
#include "store/app_paths.h"
#include "store/document_panels.h"
#include "store/document_services.h"
#include "store/local_provider.h"
#include "store/mind_map_providers.h"
#include "store/mind_map_store.h"
#include "store/storage_working_folder.h"
#include "store/storage_write_lock.h"
#include "platform/atomic_file.h"
#include "support/outside_tools.h"
#include "window/shell/editor_window_controller.h"
#include "support/test_support.h"

using namespace quorvix;
using namespace quorvix::test;

namespace {

// Set in the process a test of this suite runs in, to that test's name.
constexpr const char *kOwnProcessVariable = "QUORVIX_TEST_OWN_PROCESS";

struct ApplicationServicesTest : ::testing::Test {
    QTemporaryDir sandbox;
    std::shared_ptr<ApplicationServices> services;
    std::unique_ptr<QvrDocumentController> controller;
    bool ranElsewhere = false;

    static QString testName() {
        const ::testing::TestInfo *info = ::testing::UnitTest::GetInstance()->current_test_info();
        return QString::fromLatin1(info->test_suite_name()) + QLatin1Char('.') +
               QString::fromLatin1(info->name());
    }

    void SetUp() override {
        // The data root, the store and the recent list are the process's, fixed at their first use:
        // each test runs in a process of its own, with the sandbox as its data root, so that no
        // test sees another's maps, files or settings, whatever ran before it.
        if (qEnvironmentVariable(kOwnProcessVariable) != testName()) {
            ranElsewhere = true;
            qputenv(kOwnProcessVariable, testName().toUtf8());
            const ChildTestResult child = runTestInChildProcess(testName());
            qunsetenv(kOwnProcessVariable);
            EXPECT_TRUE(child.passed) << child.output.toStdString();
            return;
        }
        qputenv("QUORVIX_DATA_ROOT", sandbox.filePath(QStringLiteral("data")).toUtf8());
        QDir().mkpath(sandbox.filePath(QStringLiteral("data")));
        services = std::make_shared<ApplicationServices>();
        controller = std::make_unique<QvrDocumentController>(services);
        controller->setWindowHostFactory([](QV1EditorDocument *) { return new RecordingWindowHost; });
        controller->setTerminateHandler([] {});
        controller->init();
    }
    void TearDown() override { controller.reset(); }

    QString writeFile(const QString &name, const QByteArray &data) {
        const QString path = sandbox.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly) && file.write(data) == data.size());
        return path;
    }
    static int storedMapCount() {
        const MindMapStore *store = MindMapStore::sharedStore();
        return store ? int(store->mindMaps().size()) : -1;
    }
    static QString shownTheme(QV1EditorDocument *editor) {
        MindMapNode *theme = editor && editor->mindMap() ? editor->mindMap()->mainCentralTheme() : nullptr;
        return theme ? theme->text() : QString();
    }
    static QString shownProvider(QV1EditorDocument *editor) {
        return editor && editor->currentStorage() ? editor->currentStorage()->providerId() : QString();
    }
    static RecordingWindowHost *hostOf(QV1EditorDocument *editor) {
        return dynamic_cast<RecordingWindowHost *>(editor->windowHost());
    }

    QString mapFile(const QString &name, const QString &theme) {
        const QString path = sandbox.filePath(name);
        QvrxArchiveWriter writer(path);
        writer.addMindMapDocumentData(mapDocumentWithTexts(theme, {QStringLiteral("child")}));
        EXPECT_FALSE(writer.getArchiveData().isEmpty());
        return path;
    }
};

TEST_F(ApplicationServicesTest, AMapOnDiskIsOpenedEditedAndSavedInPlaceFromTheEditor) {
    if (ranElsewhere)
        return;
    EXPECT_EQ(services->dataRootDirectory(), sandbox.filePath(QStringLiteral("data")));
    const auto files = MindMapProviders::instance().getProviderById(QStringLiteral("Files"));
    ASSERT_TRUE(files);
    EXPECT_TRUE(MindMapProviders::instance().getProviderById(QStringLiteral("Local")));

    const QString path = mapFile(QStringLiteral("Plan.qvrx"), QStringLiteral("Plan"));
    QuorvixError error;
    const QString id = services->openFileWithFilesProvider(path, &error);
    ASSERT_EQ(id, path) << error.description.toStdString();

    QV1EditorDocument *editor = controller->verifySingletonDocumentVisible();
    ASSERT_TRUE(editor);
    editor->openStorage(files.get(), id, QVariant());
    ASSERT_TRUE(editor->mindMap()->mainCentralTheme());
    EXPECT_EQ(editor->mindMap()->mainCentralTheme()->text(), QStringLiteral("Plan"));

    editor->mindMap()->prepareUndoableOperation(QStringLiteral("action_edit"));
    editor->mindMap()->mainCentralTheme()->setText(QStringLiteral("Plan, edited"), TextFormatPlain);
    ASSERT_TRUE(editor->commitEditor(&error)) << error.description.toStdString();

    QvrxArchiveReader reader(fileBytes(path));
    EXPECT_TRUE(reader.extractMindMapDocument().contains("Plan, edited"));
    if (toolAvailable(QStringLiteral("unzip"))) {
        EXPECT_EQ(runTool(QStringLiteral("unzip"), {QStringLiteral("-tq"), path}).exitCode, 0);
    }

    // The recent list keeps the file and comes back after a restart of the services.
    EXPECT_EQ(services->recentFiles(), QStringList{path});
    const QString other = mapFile(QStringLiteral("Other.qvrx"), QStringLiteral("Other"));
    services->openFileWithFilesProvider(other, &error);
    EXPECT_EQ(services->recentFiles(), (QStringList{other, path}));
    EXPECT_TRUE(
        QFile::exists(sandbox.filePath(QStringLiteral("data/documentservices-bookmarks/fileInfo.xml"))));
}

TEST_F(ApplicationServicesTest, AMissingFileIsReportedAndNothingIsRecorded) {
    if (ranElsewhere)
        return;
    QuorvixError error;
    EXPECT_TRUE(
        services->openFileWithFilesProvider(sandbox.filePath(QStringLiteral("none.qvrx")), &error).isEmpty());
    EXPECT_FALSE(error.isNull());
    EXPECT_FALSE(services->recentFiles().contains(sandbox.filePath(QStringLiteral("none.qvrx"))));
    EXPECT_TRUE(services->createCleanupLocalImagesProcess());
}

TEST_F(ApplicationServicesTest, TheFileMenuOpensRecentMaps) {
    if (ranElsewhere)
        return;
    controller->setWindowHostFactory(nullptr); // a real window with its menus
    QV1EditorDocument *editor = controller->verifySingletonDocumentVisible();
    auto *window = dynamic_cast<EditorWindowController *>(editor->windowHost());
    ASSERT_TRUE(window);
    auto *recent = window->window()->findChild<QMenu *>(QStringLiteral("recentFilesMenu"));
    ASSERT_TRUE(recent);
    emit recent->aboutToShow();
    ASSERT_EQ(recent->actions().size(), 1);
    EXPECT_FALSE(recent->actions().first()->isEnabled()); // "No Recent Maps"

    QuorvixError error;
    const QString first = mapFile(QStringLiteral("First.qvrx"), QStringLiteral("First"));
    const QString second = mapFile(QStringLiteral("Second.qvrx"), QStringLiteral("Second"));
    services->openFileWithFilesProvider(first, &error);
    services->openFileWithFilesProvider(second, &error);
    emit recent->aboutToShow();
    ASSERT_EQ(recent->actions().size(), 2);
    EXPECT_EQ(recent->actions().at(0)->text(), QStringLiteral("Second.qvrx"));
    recent->actions().at(1)->trigger();
    ASSERT_TRUE(editor->mindMap()->mainCentralTheme());
    EXPECT_EQ(editor->mindMap()->mainCentralTheme()->text(), QStringLiteral("First"));

    // A recent map deleted since: the window says so and the list lets it go.
    ASSERT_TRUE(QFile::remove(second));
    emit recent->aboutToShow();
    ASSERT_EQ(recent->actions().size(), 2);
    EXPECT_EQ(recent->actions().at(1)->text(), QStringLiteral("Second.qvrx"));
    recent->actions().at(1)->trigger();
    const auto *alert = window->window()->findChild<QMessageBox *>(QStringLiteral("errorAlert"));
    ASSERT_TRUE(alert);
    EXPECT_TRUE(alert->informativeText().contains(second)) << alert->informativeText().toStdString();
    EXPECT_EQ(services->recentFiles(), QStringList{first});
    emit recent->aboutToShow();
    ASSERT_EQ(recent->actions().size(), 1);
    EXPECT_EQ(recent->actions().at(0)->text(), QStringLiteral("First.qvrx"));
    EXPECT_EQ(editor->mindMap()->mainCentralTheme()->text(), QStringLiteral("First"));
}

// ---- files of other formats handed over -------------------------------------------------

const QByteArray FreeMindTrip =
    "<map version=\"0.9.0\"><node TEXT=\"Trip\"><node TEXT=\"Day one\"/></node></map>";
const QByteArray OpmlPlan = "<?xml version=\"1.0\"?><opml version=\"1.0\"><head><title>Plan</title></head>"
                            "<body><outline text=\"Plan\"><outline text=\"Step\"/></outline></body></opml>";

TEST_F(ApplicationServicesTest, OutlinesHandedOverOpenAsNewMapsOfTheStoreWithTheirTexts) {
    if (ranElsewhere)
        return;
    QV1EditorDocument *editor = controller->verifySingletonDocumentVisible();
    struct Case {
        QString fileName;
        QByteArray data;
        QString theme, child;
    };
    const QList<Case> cases = {{"Trip.mm", FreeMindTrip, "Trip", "Day one"},
                               {"Plan.opml", OpmlPlan, "Plan", "Step"},
                               {"List.txt", "List\n\titem\n", "List", "item"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.fileName.toStdString());
        const int before = storedMapCount();
        controller->openDocumentWithContentsOfURL(QUrl::fromLocalFile(writeFile(c.fileName, c.data)));
        EXPECT_TRUE(hostOf(editor)->errors.isEmpty());
        EXPECT_EQ(storedMapCount(), before + 1);
        EXPECT_EQ(shownProvider(editor), QStringLiteral("Local"));
        EXPECT_EQ(shownTheme(editor), c.theme);
        // The store's file holds the converted texts (an outline's once the save
        // that follows the first frame has written it).
        ASSERT_EVENTUALLY(!editor->isDocumentEdited());
        QFile stored(QDir(AppPaths::instance().documentsDirectory())
                         .filePath(editor->currentStorage()->id() + QStringLiteral(".qvrx")));
        ASSERT_TRUE(stored.open(QIODevice::ReadOnly));
        EXPECT_TRUE(stored.readAll().contains(c.child.toUtf8()));
    }
    EXPECT_EQ(controller->editorDocuments().size(), 1);
}

TEST_F(ApplicationServicesTest, AnOutlineWhoseStoreFileCannotBeWrittenIsShownAndLosesNothing) {
    if (ranElsewhere)
        return;
    QV1EditorDocument *editor = controller->verifySingletonDocumentVisible();
    controller->openDocumentWithContentsOfURL(
        QUrl::fromLocalFile(writeFile(QStringLiteral("Trip.mm"), FreeMindTrip)));
    // Shown and in the store before its file is written.
    ASSERT_EQ(shownTheme(editor), QStringLiteral("Trip"));
    EXPECT_EQ(storedMapCount(), 1);
    const QString stored = QDir(AppPaths::instance().documentsDirectory())
                               .filePath(editor->currentStorage()->id() + QStringLiteral(".qvrx"));
    EXPECT_FALSE(QFile::exists(stored));
    EXPECT_TRUE(editor->isDocumentEdited());

    // A folder in the file's place: the write after the first frame fails.
    ASSERT_TRUE(QDir().mkdir(stored));
    ASSERT_EVENTUALLY(!hostOf(editor)->errors.isEmpty());
    EXPECT_EQ(hostOf(editor)->errors.size(), 1);
    // The map stays open, edited and editable, and its row stays in the store.
    EXPECT_EQ(shownTheme(editor), QStringLiteral("Trip"));
    EXPECT_TRUE(editor->isDocumentEdited());
    EXPECT_EQ(storedMapCount(), 1);
    editor->mindMap()->prepareUndoableOperation(QStringLiteral("action_edit"));
    editor->mindMap()->mainCentralTheme()->setText(QStringLiteral("Trip, edited"), TextFormatPlain);
    EXPECT_EQ(shownTheme(editor), QStringLiteral("Trip, edited"));

    // Once the place is free, the quit's save writes the map with the edit.
    ASSERT_TRUE(QDir().rmdir(stored));
    EXPECT_TRUE(editor->commitForQuit());
    const QByteArray written = fileBytes(stored);
    EXPECT_TRUE(written.contains("Trip, edited") && written.contains("Day one"));
    EXPECT_FALSE(editor->isDocumentEdited());
}

TEST_F(ApplicationServicesTest, AnOutlineOnTheCommandLineIsTheMapTheFirstWindowShows) {
    if (ranElsewhere)
        return;
    // An empty store would otherwise show the getting-started map.
    controller->openDocumentWithContentsOfURL(
        QUrl::fromLocalFile(writeFile(QStringLiteral("Trip.mm"), FreeMindTrip)));
    EXPECT_FALSE(controller->singletonDocument());
    controller->applicationDidFinishLaunching();
    QV1EditorDocument *editor = controller->singletonDocument();
    ASSERT_TRUE(editor);
    EXPECT_TRUE(hostOf(editor)->errors.isEmpty());
    EXPECT_EQ(shownProvider(editor), QStringLiteral("Local"));
    EXPECT_EQ(shownTheme(editor), QStringLiteral("Trip"));
    EXPECT_EQ(storedMapCount(), 1);
    ASSERT_EVENTUALLY(!editor->isDocumentEdited());
    EXPECT_TRUE(fileBytes(QDir(AppPaths::instance().documentsDirectory())
                              .filePath(editor->currentStorage()->id() + QStringLiteral(".qvrx")))
                    .contains("Day one"));
}

TEST_F(ApplicationServicesTest, AFileThatDoesNotConvertShowsItsOwnReasonAndLeavesNoMap) {
    if (ranElsewhere)
        return;
    const QString cut = writeFile(QStringLiteral("cut.mm"), "<map version=\"0.9.0\"><node TEXT=\"a\"><node");
    const QString other = writeFile(QStringLiteral("other.mm"), "<MAP><node TEXT=\"a\"/></MAP>");
    // At launch and while running.
    controller->openDocumentWithContentsOfURL(QUrl::fromLocalFile(cut));
    controller->applicationDidFinishLaunching();
    QV1EditorDocument *editor = controller->singletonDocument();
    ASSERT_TRUE(editor);
    const int maps = storedMapCount();
    const QString shown = editor->currentStorage() ? editor->currentStorage()->id() : QString();
    controller->openDocumentWithContentsOfURL(QUrl::fromLocalFile(other));
    const QList<QuorvixError> errors = hostOf(editor)->errors;
    ASSERT_EQ(errors.size(), 2);
    for (const QuorvixError &error : errors) {
        EXPECT_TRUE(error.description.contains(QStringLiteral(".mm”"))) << error.description.toStdString();
        EXPECT_FALSE(error.failureReason.isEmpty());
        EXPECT_FALSE(
            error.failureReason.contains(localizedString(QStringLiteral("import_file_unavailable_reason"))));
        EXPECT_FALSE(
            error.failureReason.contains(localizedString(QStringLiteral("conversion_error_not_a_map"))));
    }
    EXPECT_TRUE(errors.last().failureReason.contains(QStringLiteral("FreeMind")))
        << errors.last().failureReason.toStdString();
    EXPECT_EQ(storedMapCount(), maps); // only the getting-started map of the first run
    EXPECT_EQ(editor->currentStorage() ? editor->currentStorage()->id() : QString(), shown);
}

TEST_F(ApplicationServicesTest, FileImportOpensTheConvertedMapAndAlertsTheReasonOfAFailure) {
    if (ranElsewhere)
        return;
    QV1EditorDocument *editor = controller->verifySingletonDocumentVisible();
    ApplicationCommands &commands = ApplicationCommands::shared();
    commands.setController(controller.get());
    QStringList alerts;
    commands.setPanelRunner([&](QDialog *panel) {
        if (auto *box = qobject_cast<QMessageBox *>(panel))
            alerts << box->text() + QLatin1Char('|') + box->informativeText();
        return int(QDialog::Rejected);
    });
    EXPECT_TRUE(commands.importLocalMindMapFiles({writeFile(QStringLiteral("Plan.opml"), OpmlPlan)}));
    EXPECT_EQ(shownTheme(editor), QStringLiteral("Plan"));
    EXPECT_TRUE(alerts.isEmpty());
    const int maps = storedMapCount();
    EXPECT_FALSE(
        commands.importLocalMindMapFiles({writeFile(QStringLiteral("empty.opml"), "<opml><head/></opml>")}));
    ASSERT_EQ(alerts.size(), 1);
    EXPECT_TRUE(alerts.first().contains(QStringLiteral("OPML"))) << alerts.first().toStdString();
    EXPECT_EQ(storedMapCount(), maps);
    commands.setPanelRunner(nullptr);
    commands.setController(nullptr);
}

TEST_F(ApplicationServicesTest, AFileDroppedOnAWindowWithoutAMapOpens) {
    if (ranElsewhere)
        return;
    controller->setWindowHostFactory(nullptr); // a real window
    QV1EditorDocument *editor = controller->verifySingletonDocumentVisible();
    auto *window = dynamic_cast<EditorWindowController *>(editor->windowHost());
    ASSERT_TRUE(window);
    window->showWindow();
    ASSERT_FALSE(editor->currentStorage());
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(writeFile(QStringLiteral("Trip.mm"), FreeMindTrip))});
    // The canvas without a map leaves the drag to its window.
    const QPoint at = window->mindMapView()->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window->mindMapView(), &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window->window(), &drop);
    EXPECT_TRUE(drop.isAccepted());
    ASSERT_EVENTUALLY(shownTheme(editor) == QStringLiteral("Trip"));
    EXPECT_EQ(shownProvider(editor), QStringLiteral("Local"));

    // Anything but local files of the kinds the application reads is left alone.
    QMimeData page;
    page.setUrls({QUrl(QStringLiteral("https://example.com/a.mm"))});
    QDragEnterEvent refused(at, Qt::CopyAction, &page, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window->window(), &refused);
    EXPECT_FALSE(refused.isAccepted());
}

// ---- the save panel of a new map file ----------------------------------------------------

// The name typed without its extension gets it before the panel checks what is
// there: a map of that name is replaced only when the user agreed, never in silence.
TEST_F(ApplicationServicesTest, ANewMapFileNamedWithoutItsExtensionReplacesAMapOnlyWhenTheUserAgrees) {
    if (ranElsewhere)
        return;
    const QString existing = mapFile(QStringLiteral("Plan.qvrx"), QStringLiteral("Precious"));
    DocumentPanels *panels = DocumentServices::instance().panels();
    ASSERT_TRUE(panels);
    for (const bool agree : {false, true}) {
        SCOPED_TRACE(agree ? "replacing agreed" : "replacing refused");
        QStringList questions;
        bool typed = false;
        QObject context;
        QTimer answering;
        answering.setInterval(10);
        QObject::connect(&answering, &QTimer::timeout, &context, [&] {
            QWidget *modal = QApplication::activeModalWidget();
            if (auto *box = qobject_cast<QMessageBox *>(modal)) {
                questions << box->text();
                box->button(agree ? QMessageBox::Yes : QMessageBox::No)->click();
            } else if (auto *panel = qobject_cast<QFileDialog *>(modal)) {
                if (typed) { // asked and refused: the user gives up
                    panel->reject();
                    return;
                }
                typed = true;
                auto *name = panel->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
                ASSERT_TRUE(name);
                name->setText(QStringLiteral("Plan"));
                // Pressed later: the question it may bring waits for this timer's next turn.
                QMetaObject::invokeMethod(
                    name, [name] { QTest::keyClick(name, Qt::Key_Return); }, Qt::QueuedConnection);
            }
        });
        answering.start();
        const QString chosen =
            panels->chooseNewMapFile(QStringLiteral("New Map"), sandbox.path(), QStringLiteral("Untitled.qvrx"));
        answering.stop();
        EXPECT_EQ(questions.size(), 1) << "the user is asked before a map is replaced";
        EXPECT_EQ(chosen, agree ? existing : QString());
        EXPECT_TRUE(readFile(existing).size() > 0);
    }
}

// ---- Save As of a map file that cannot be saved ----------------------------------------

// The save of a map file that fails (its folder gone, a read-only file or folder) offers Save
// As: the map goes into the file the user chooses, which the editor shows and saves from then
// on, and the file it could not write stays as it was. Cancelled, or onto a file another
// window has open, nothing is written and the edits stay.
TEST_F(ApplicationServicesTest, AMapFileThatCannotBeSavedOffersSaveAsAndTheEditorShowsTheNewFile) {
    if (ranElsewhere)
        return;
    struct AnsweringPanels : DocumentPanels {
        QString chooseNewMapFile(const QString &, const QString &directory, const QString &name) override {
            proposed = QDir(directory).filePath(name);
            return answer;
        }
        QString answer;
        QString proposed;
    } panels;
    DocumentPanels *const ownPanels = DocumentServices::instance().panels();
    DocumentServices::instance().setPanels(&panels);
    const auto files = MindMapProviders::instance().getProviderById(QStringLiteral("Files"));
    ASSERT_TRUE(files);
    QuorvixError error;
    const QString elsewhere = sandbox.filePath(QStringLiteral("elsewhere"));
    ASSERT_TRUE(QDir().mkpath(elsewhere));
    const QString openElsewhere = mapFile(QStringLiteral("elsewhere/Open.qvrx"), QStringLiteral("Open"));
    const QString shownElsewhere = services->openFileWithFilesProvider(openElsewhere, &error);
    const auto editText = [](QV1EditorDocument *editor, const QString &text) {
        editor->mindMap()->prepareUndoableOperation(QStringLiteral("action_edit"));
        editor->mindMap()->mainCentralTheme()->setText(text, TextFormatPlain);
    };
    const auto savedTheme = [](const QString &path) {
        return QString::fromUtf8(QvrxArchiveReader(fileBytes(path)).extractMindMapDocument());
    };

    const struct {
        const char *name;
        const char *answer; // in the folder "elsewhere"; none cancels the panel
        bool saved;
    } cases[] = {
        {"cancelled", nullptr, false},
        {"onto a map another window shows", "Open.qvrx", false},
        {"saved as a new file", "Plan saved.qvrx", true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString folder = sandbox.filePath(QString::fromLatin1(c.name));
        ASSERT_TRUE(QDir().mkpath(folder));
        const QString path =
            mapFile(QString::fromLatin1(c.name) + QStringLiteral("/Plan.qvrx"), QStringLiteral("Plan"));
        const QString id = services->openFileWithFilesProvider(path, &error);
        QV1EditorDocument *editor = controller->verifySingletonDocumentVisible();
        editor->openStorage(files.get(), id, QVariant());
        auto *other = new QV1EditorDocument(controller.get());
        other->setIsAssistantEditor(true);
        controller->addDocument(other);
        other->makeWindowControllers();
        other->openStorage(files.get(), shownElsewhere, QVariant());
        editText(editor, QStringLiteral("Plan, edited"));

        // The folder goes away under the open map (a removed disk, a folder moved).
        const QString moved = folder + QStringLiteral(" moved");
        ASSERT_TRUE(QDir().rename(folder, moved));
        RecordingWindowHost *host = hostOf(editor);
        host->errors.clear();
        editor->saveDocument();
        ASSERT_EQ(host->errors.size(), 1);
        ASSERT_TRUE(host->offeredSaveAs) << "the failed save offers no Save As";
        panels.answer = c.answer ? QDir(elsewhere).filePath(QString::fromLatin1(c.answer)) : QString();
        std::exchange(host->offeredSaveAs, nullptr)();
        EXPECT_EQ(panels.proposed, path) << "the panel proposes the map's own name and folder";

        const QString target = panels.answer;
        EXPECT_EQ(editor->isDocumentEdited(), !c.saved);
        EXPECT_FALSE(
            savedTheme(moved + QStringLiteral("/Plan.qvrx")).contains(QStringLiteral("Plan, edited")))
            << "the file that could not be written changed";
        EXPECT_FALSE(savedTheme(openElsewhere).contains(QStringLiteral("Plan")));
        EXPECT_EQ(shownTheme(editor), QStringLiteral("Plan, edited"));
        if (c.saved) {
            EXPECT_EQ(editor->currentStorage()->id(), target);
            EXPECT_TRUE(savedTheme(target).contains(QStringLiteral("Plan, edited")));
            EXPECT_TRUE(services->recentFiles().contains(target));
            EXPECT_EQ(host->titles.last(), QStringLiteral("Plan saved.qvrx"));
            // The next save goes into the new file.
            editText(editor, QStringLiteral("Plan, edited again"));
            ASSERT_TRUE(editor->commitEditor(&error)) << error.failureReason.toStdString();
            EXPECT_TRUE(savedTheme(target).contains(QStringLiteral("Plan, edited again")));
            if (toolAvailable(QStringLiteral("unzip"))) {
                EXPECT_EQ(runTool(QStringLiteral("unzip"), {QStringLiteral("-tq"), target}).exitCode, 0);
            }
        } else {
            EXPECT_EQ(editor->currentStorage()->id(), path);
            EXPECT_EQ(fileNamesIn(elsewhere), QStringList{QStringLiteral("Open.qvrx")});
            if (c.answer) {
                ASSERT_EQ(host->errors.size(), 2);
                EXPECT_TRUE(host->errors.last().failureReason.contains(QStringLiteral("another window")))
                    << host->errors.last().failureReason.toStdString();
            }
        }
        // The folder back, the edits kept go to the map's own file as the editor leaves it.
        if (!c.saved)
            ASSERT_TRUE(QDir().rename(moved, folder));
        editor->openStorage(nullptr, QString(), QVariant());
        EXPECT_FALSE(editor->currentStorage());
        other->openStorage(nullptr, QString(), QVariant());
        other->close();
    }
    DocumentServices::instance().setPanels(ownPanels);
}

// ---- a map file that is no map ----------------------------------------------------------

// A map file that cannot be unpacked (cut short, damaged, no map inside, empty) is not opened, and
// the alert gives the unpacking's reason, where it named the missing working copy ("No such file
// or directory") of a file the user can see.
TEST_F(ApplicationServicesTest, AMapFileThatCannotBeUnpackedSaysWhyItWasNotOpened) {
    if (ranElsewhere)
        return;
    const auto files = MindMapProviders::instance().getProviderById(QStringLiteral("Files"));
    ASSERT_TRUE(files);
    const QString whole = mapFile(QStringLiteral("Whole.qvrx"), QStringLiteral("Whole"));
    const QByteArray container = fileBytes(whole);
    const struct {
        const char *name;
        QByteArray data;
        const char *reasonKey; // the reason's string, or none for the working folder's own
    } cases[] = {
        {"cut short", container.left(container.size() / 2), nullptr},
        {"damaged", QByteArray("PK\x03\x04", 4) + QByteArray(200, 'x'), nullptr},
        {"empty", QByteArray(), "map_file_empty_error"},
    };
    QV1EditorDocument *editor = controller->verifySingletonDocumentVisible();
    RecordingWindowHost *host = hostOf(editor);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = writeFile(QString::fromLatin1(c.name) + QStringLiteral(".qvrx"), c.data);
        QuorvixError unpacking;
        QTemporaryDir scratch;
        ASSERT_FALSE(StorageWorkingFolder(scratch.path()).open(c.data, &unpacking));
        if (c.reasonKey)
            unpacking.description = localizedString(QString::fromLatin1(c.reasonKey));
        ASSERT_FALSE(unpacking.description.isEmpty());
        host->errors.clear();
        QuorvixError error;
        editor->openStorage(files.get(), services->openFileWithFilesProvider(path, &error), QVariant());
        EXPECT_FALSE(editor->currentStorage());
        ASSERT_EQ(host->errors.size(), 1);
        const QString reason = host->errors.first().failureReason;
        EXPECT_TRUE(reason.contains(unpacking.description)) << reason.toStdString();
        EXPECT_FALSE(reason.contains(systemErrorString(ENOENT))) << reason.toStdString();
    }
}

// ---- the edits of a map file that goes away -----------------------------------------------

// A map file deleted by another program while its edits are unsaved, when no recovery copy can
// be written either: the user is asked before the edits go. Save As puts them into a new file
// that the editor then shows; a panel cancelled asks again; only Discard lets them go. A quit
// that can keep them nowhere stops and offers Save As.
TEST_F(ApplicationServicesTest, EditsOfAGoneMapFileThatNoCopyCanKeepGoOnlyWhenTheUserDiscardsThem) {
    if (ranElsewhere)
        return;
    struct AnsweringPanels : DocumentPanels {
        QString chooseNewMapFile(const QString &, const QString &, const QString &) override {
            ++asked;
            return answers.isEmpty() ? QString() : answers.takeFirst();
        }
        QStringList answers;
        int asked = 0;
    } panels;
    DocumentPanels *const ownPanels = DocumentServices::instance().panels();
    DocumentServices::instance().setPanels(&panels);
    const auto files = MindMapProviders::instance().getProviderById(QStringLiteral("Files"));
    ASSERT_TRUE(files);
    // No recovery copy can be written: a file stands where their folder would be.
    const QString recovery = controller->recoveryDirectory();
    ASSERT_TRUE(QDir(recovery).removeRecursively());
    QFile blocker(recovery);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const auto edit = [](QV1EditorDocument *editor, const QString &text) {
        editor->mindMap()->prepareUndoableOperation(QStringLiteral("action_edit"));
        editor->mindMap()->mainCentralTheme()->setText(text, TextFormatPlain);
    };
    QuorvixError error;
    QV1EditorDocument *editor = controller->verifySingletonDocumentVisible();
    RecordingWindowHost *host = hostOf(editor);

    const struct {
        const char *name;
        QList<bool> choices;      // Save As (true) or Discard (false), in turn
        QStringList panelAnswers; // the files chosen in the folder; an empty name cancels the panel
        QStringList left;         // the folder's files afterwards
    } cases[] = {
        {"discarded", {false}, {}, {}},
        {"panel cancelled, then discarded", {true, false}, {QString()}, {}},
        {"saved as a new file", {true}, {QStringLiteral("Kept.qvrx")}, {QStringLiteral("Kept.qvrx")}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString folder = sandbox.filePath(QString::fromLatin1(c.name));
        ASSERT_TRUE(QDir().mkpath(folder));
        const QString path = mapFile(QString::fromLatin1(c.name) + QStringLiteral("/Plan.qvrx"), QStringLiteral("Plan"));
        editor->openStorage(files.get(), services->openFileWithFilesProvider(path, &error), QVariant());
        ASSERT_EQ(shownTheme(editor), QStringLiteral("Plan"));
        edit(editor, QStringLiteral("Plan, edited"));
        host->errors.clear();
        host->saveAsAnswers = c.choices;
        panels.asked = 0;
        panels.answers.clear();
        for (const QString &name : c.panelAnswers)
            panels.answers << (name.isEmpty() ? QString() : QDir(folder).filePath(name));

        ASSERT_TRUE(QFile::remove(path));
        files->validateOpenStorages(); // the next look at the open files finds it gone
        EXPECT_EQ(host->errors.size(), c.choices.size()) << "the edits went without a word";
        EXPECT_EQ(panels.asked, c.panelAnswers.size());
        QCoreApplication::processEvents();
        EXPECT_EQ(fileNamesIn(folder), c.left);
        if (c.left.isEmpty()) {
            EXPECT_FALSE(editor->currentStorage());
            continue;
        }
        const QString kept = QDir(folder).filePath(c.left.first());
        EXPECT_TRUE(QString::fromUtf8(QvrxArchiveReader(fileBytes(kept)).extractMindMapDocument())
                        .contains(QStringLiteral("Plan, edited")));
        ASSERT_TRUE(editor->currentStorage()) << "the new file is not shown";
        EXPECT_EQ(editor->currentStorage()->id(), kept);
        EXPECT_EQ(shownTheme(editor), QStringLiteral("Plan, edited"));
        EXPECT_FALSE(editor->isDocumentEdited());
        editor->openStorage(nullptr, QString(), QVariant());
    }

    // The quit, when the map's folder is gone: it stops, and Save As is offered.
    const QString folder = sandbox.filePath(QStringLiteral("quit"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString path = mapFile(QStringLiteral("quit/Plan.qvrx"), QStringLiteral("Plan"));
    editor->openStorage(files.get(), services->openFileWithFilesProvider(path, &error), QVariant());
    edit(editor, QStringLiteral("Plan, edited"));
    ASSERT_TRUE(QDir().rename(folder, folder + QStringLiteral(" moved")));
    host->errors.clear();
    host->offeredSaveAs = nullptr;
    EXPECT_FALSE(editor->commitForQuit());
    EXPECT_EQ(host->errors.size(), 1);
    EXPECT_TRUE(host->offeredSaveAs) << "the quit offers no Save As";
    EXPECT_TRUE(editor->isDocumentEdited());
    ASSERT_TRUE(QDir().rename(folder + QStringLiteral(" moved"), folder));
    DocumentServices::instance().setPanels(ownPanels);
}

// ---- one map in two editors ----------------------------------------------------------

// A map shown in two windows is written by one of them; the other shows it
// read-only. What the writer saves reaches the other window, so that once the
// lock passes to it, its own save builds on that version instead of putting
// back the one it opened.
TEST_F(ApplicationServicesTest, TheSecondEditorOfAMapShowsWhatTheFirstSavedAndSavesOverNoEdit) {
    if (ranElsewhere)
        return;
    const QString onDisk = mapFile(QStringLiteral("Plan.qvrx"), QStringLiteral("Plan"));
    QuorvixError error;
    const QString fileId = services->openFileWithFilesProvider(onDisk, &error);
    ASSERT_EQ(fileId, onDisk) << error.description.toStdString();
    MindMapInfoItemPtr stored = MindMapStore::sharedStore()->importMindMap(
        mapDocumentWithTexts(QStringLiteral("Plan"), {QStringLiteral("child")}));
    ASSERT_TRUE(stored);

    const auto setText = [](QV1EditorDocument *editor, MindMapNode *node, const QString &text) {
        editor->mindMap()->prepareUndoableOperation(QStringLiteral("action_edit"));
        node->setText(text, TextFormatPlain);
    };
    struct Case {
        const char *provider;
        QString id;
        std::function<QByteArray()> savedMap;
    } cases[] = {
        {"Files", fileId,
         [&] { return QvrxArchiveReader(fileBytes(onDisk)).extractMindMapDocument(); }},
        {"Local", stored->guid(), [&] { return stored->getMindMapData(); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.provider);
        const auto provider = MindMapProviders::instance().getProviderById(QString::fromLatin1(c.provider));
        ASSERT_TRUE(provider);
        QV1EditorDocument *first = controller->verifySingletonDocumentVisible();
        auto *second = new QV1EditorDocument(controller.get());
        second->setIsAssistantEditor(true);
        controller->addDocument(second);
        second->makeWindowControllers();
        first->openStorage(provider.get(), c.id, QVariant());
        second->openStorage(provider.get(), c.id, QVariant());
        ASSERT_TRUE(second->forcedReadOnly());

        setText(first, first->mindMap()->mainCentralTheme(), QStringLiteral("Plan, first"));
        ASSERT_TRUE(first->commitEditor(&error)) << error.description.toStdString();
        EXPECT_TRUE(QTest::qWaitFor([&] { return shownTheme(second) == QStringLiteral("Plan, first"); }))
            << "the read-only window still shows " << shownTheme(second).toStdString();

        first->openStorage(nullptr, QString(), QVariant());
        ASSERT_FALSE(second->forcedReadOnly());
        setText(second, second->mindMap()->mainCentralTheme()->children().first().get(),
                QStringLiteral("child, second"));
        ASSERT_TRUE(second->commitEditor(&error)) << error.description.toStdString();
        const QByteArray saved = c.savedMap();
        EXPECT_TRUE(saved.contains("Plan, first"));
        EXPECT_TRUE(saved.contains("child, second"));
        second->openStorage(nullptr, QString(), QVariant());
        second->close();
    }
}

// ---- an open map renamed --------------------------------------------------------------

// A map renamed in the local explorer while its editor holds edits keeps both: the edits are saved
// first, the editor takes the renamed file in, and what it saves next keeps the new title (no
// conflict copy of a file changed under it).
TEST_F(ApplicationServicesTest, AnOpenMapRenamedInTheExplorerKeepsItsEditsAndItsNewTitle) {
    if (ranElsewhere)
        return;
    MindMapStore *store = MindMapStore::sharedStore();
    ASSERT_TRUE(store);
    const MindMapInfoItemPtr stored =
        store->importMindMap(mapDocumentWithTexts(QStringLiteral("Plan"), {QStringLiteral("child")}));
    ASSERT_TRUE(stored);
    const int maps = storedMapCount();
    QV1EditorDocument *editor = controller->verifySingletonDocumentVisible();
    editor->openStorage(store->localProvider().get(), stored->guid(), QVariant());
    ASSERT_EQ(shownTheme(editor), QStringLiteral("Plan"));
    const auto setText = [&](MindMapNode *node, const QString &text) {
        editor->mindMap()->prepareUndoableOperation(QStringLiteral("action_edit"));
        node->setText(text, TextFormatPlain);
    };
    setText(editor->mindMap()->mainCentralTheme()->children().first().get(), QStringLiteral("child, edited"));

    LocalMindMapExplorer explorer(ExplorerModeBrowsing);
    explorer.view()->resize(320, 640);
    explorer.setActive(true);
    LocalExplorerAdapter *adapter = explorer.adapter();
    ASSERT_TRUE(adapter->cellEndEdit(adapter->indexForItem(stored.get()), QStringLiteral("Renamed plan")));
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return editor->mindMap()->customTitle() == QStringLiteral("Renamed plan"); }))
        << "the editor still shows the title " << editor->mindMap()->customTitle().toStdString();
    setText(editor->mindMap()->mainCentralTheme(), QStringLiteral("Plan, edited after"));
    QuorvixError error;
    ASSERT_TRUE(editor->commitEditor(&error)) << error.description.toStdString();
    editor->openStorage(nullptr, QString(), QVariant());

    const QByteArray saved = stored->getMindMapData();
    for (const char *kept : {"child, edited", "Plan, edited after", "Renamed plan"})
        EXPECT_TRUE(saved.contains(kept)) << kept;
    EXPECT_EQ(stored->title(), QStringLiteral("Renamed plan"));
    EXPECT_EQ(storedMapCount(), maps) << "the edits went into a copy";
}

// ---- a file of the store's own folder --------------------------------------------------

TEST_F(ApplicationServicesTest, OpenOnAFileOfTheStoreShowsTheStoreMapInTheSameEditor) {
    if (ranElsewhere)
        return;
    controller->setWindowHostFactory(nullptr); // a real window with its Open… panel
    const QString guid = services->importGettingStartedMindMap();
    ASSERT_FALSE(guid.isEmpty());
    ASSERT_TRUE(controller->openLocalMindMapOnGuid(guid));
    QV1EditorDocument *editor = controller->singletonDocument();
    auto *window = dynamic_cast<EditorWindowController *>(editor->windowHost());
    ASSERT_TRUE(window);
    const QString file =
        QDir(AppPaths::instance().documentsDirectory()).filePath(guid + QStringLiteral(".qvrx"));
    ASSERT_TRUE(QFile::exists(file));

    // The panel answers the store's file, as when its name is typed.
    ApplicationCommands &commands = ApplicationCommands::shared();
    commands.setPanelRunner([&](QDialog *panel) {
        auto *dialog = qobject_cast<QFileDialog *>(panel);
        if (!dialog)
            return int(QDialog::Rejected);
        dialog->selectFile(file);
        return int(QDialog::Accepted);
    });
    window->router().sendAction(QStringLiteral("openDocument"));
    commands.setPanelRunner(nullptr);

    EXPECT_TRUE(hostOf(editor) == nullptr || hostOf(editor)->errors.isEmpty());
    EXPECT_EQ(shownProvider(editor), QStringLiteral("Local"));
    EXPECT_EQ(editor->currentStorage()->id(), guid);
    EXPECT_EQ(controller->editorDocuments().size(), 1);
    // The same map: no step back to it, and the one writer is the store's.
    EXPECT_EQ(editor->backwardStack().count(), 0);
    ASSERT_TRUE(editor->writeLock());
    EXPECT_EQ(editor->writeLock()->providerId(), QStringLiteral("Local"));
    EXPECT_FALSE(services->recentFiles().contains(file));
}

} // namespace

namespace quorvix::test {
namespace {

// The Open… panel proposes no file name: a folder that does not exist (a
// fresh home without "Documents") gives the home folder, not the name
// "Documents" in the name field.
TEST(OpenPanelTest, ProposesAFolderAndNeverAFileName) {
    QTemporaryDir home;
    const QString missing = QDir(home.path()).filePath(QStringLiteral("Documents"));
    ApplicationCommands &commands = ApplicationCommands::shared();
    for (const QString &directory : {missing, home.path()}) {
        SCOPED_TRACE(directory.toStdString());
        QString proposedName = QStringLiteral("<not shown>");
        QString shownFolder;
        commands.setPanelRunner([&](QDialog *panel) {
            if (auto *dialog = qobject_cast<QFileDialog *>(panel)) {
                if (auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit")))
                    proposedName = name->text();
                shownFolder = dialog->directory().absolutePath();
            }
            return int(QDialog::Rejected);
        });
        EXPECT_TRUE(commands.chooseMapFileToOpen(nullptr, directory).isEmpty());
        commands.setPanelRunner(nullptr);
        EXPECT_EQ(proposedName, QString());
        EXPECT_TRUE(QFileInfo(shownFolder).isDir()) << shownFolder.toStdString();
    }
}

} // namespace
} // namespace quorvix::test
