// The editor window's menu bar: which items the command chain enables, and
// the document and application commands behind them.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>

#include <functional>
#include <utility>

#include "app/app_fixture.h"
#include "app/menus/application_commands.h"
#include "app/menus/editor_document_actions.h"
#include "app/menus/editor_main_menu.h"
#include "canvas/inplace_editing_view.h"
#include "canvas/inplace_editor_text_view.h"
#include "canvas/mind_map_editor.h"
#include "canvas/mind_map_viewer.h"
#include "formats/document/export_formats.h"
#include "formats/ui/export_save_panel.h"
#include "formats/ui/file_type_selector_controller.h"
#include "formats/ui/image_export_options.h"
#include "formats/ui/mail_options_view_controller.h"
#include "formats/ui/modal_panel_controller.h"
#include "formats/ui/share_service.h"
#include "formats/zip_archive.h"
#include "layout/rendering/print_preview.h"
#include "model/feedback_center.h"
#include "model/feedback_item.h"
#include "model/mind_map_node.h"
#include "panels/style/element_styling_menu.h"
#include "platform/string_table.h"
#include "platform/user_defaults.h"
#include "store/app_paths.h"
#include "store/editor_interfaces.h"
#include "store/local_provider.h"
#include "store/mind_map_info_item.h"
#include "store/mind_map_store.h"
#include "store/network_controller.h"
#include "store/object_format.h"
#include "store/store_test_doubles.h"
#include "store/ui/templates_manager_source.h"
#include "window/bars/notification_view_controller.h"
#include "window/kit/menu_action.h"
#include "window/shell/main_editor_window_controller.h"

using namespace quorvix;
using namespace quorvix::test;

namespace {

// Works the editor window's menu bar as a user would, by triggering items and typing keys, and
// reads the outcome from the map, the store, the written files or the notifications. The command
// chain decides what is enabled when the window updates, when the menus are validated or when a
// menu is about to open, so a test that changes the state has to cause one of these before it
// reads isEnabled(). Panels are answered by a runner hook that fills in the panel and returns the
// dialog's result. Hooks often capture a test's locals, so they are cleared before those go away.
struct MenuCommandsTest : WindowFixture {
    // The focus is set and its events are delivered before windowDidUpdate(), so the items are
    // validated for a window whose map view already has the focus.
    void open() {
        editor->openStorage(local(), "A", QVariant());
        window->mindMapView()->setFocus();
        QApplication::processEvents();
        window->windowDidUpdate();
    }
    // Every routed item of the bar with the link of the chain that answers it.
    QList<QPair<QAction *, ActionResponder *>> routedItems() {
        QList<QPair<QAction *, ActionResponder *>> out;
        // The lambda calls itself, which needs a named std::function captured by reference; it
        // must not be used after this call returns.
        std::function<void(QMenu *)> walk = [&](QMenu *m) {
            for (QAction *a : m->actions()) {
                // Items without a command name, such as separators, have nothing to route. The
                // target in the pair can be null when no link of the chain answers the name.
                if (!menuActionName(a).isEmpty())
                    out.append({a, menu().router().targetForAction(menuActionName(a))});
                if (a->menu())
                    walk(a->menu());
            }
        };
        for (QAction *top : window->window()->menuBar()->actions())
            if (top->menu())
                walk(top->menu());
        // The checkbox menu's items always stay enabled; its commands are checked when sent.
        out.removeIf([](const auto &entry) {
            // The menu is found through the item's parent object, not through the menu the walk
            // met it in, so an item shown in several menus is judged by the one that is its
            // parent.
            return ActionRouter::isAutoValidationOff(qobject_cast<QMenu *>(entry.first->parent()));
        });
        return out;
    }
};

TEST_F(MenuCommandsTest, WithoutAMapEveryMapAndDocumentCommandIsOff) {
    window->windowDidUpdate();
    validateMenus();
    int documentItems = 0;
    for (const auto &[action, target] : routedItems())
        if (target == &menu().documentActions()) {
            ++documentItems;
            EXPECT_FALSE(action->isEnabled()) << menuActionName(action).toStdString();
        }
    // Guards the loop above: if no item were routed to the document actions, it would check
    // nothing and still pass.
    EXPECT_GT(documentItems, 80);
    // The empty canvas offers the New and Open commands it has, whatever the menus last showed.
    EXPECT_EQ(window->mindMapView()->emptyHint(), localizedString(QStringLiteral("editor_no_mindmap_hint")));
    // The two kinds of command side by side: selecting topics needs a map, the about panel does
    // not.
    EXPECT_FALSE(item("selectAllNodes")->isEnabled());
    EXPECT_TRUE(item("orderFrontStandardAboutPanel")->isEnabled());
    // The window's own view commands stay on without a map.
    EXPECT_EQ(menu().router().targetForAction("toggleStyleToolbar"), window);
    EXPECT_TRUE(item("toggleStyleToolbar")->isEnabled());
}

TEST_F(MenuCommandsTest, MapCommandsFollowTheMapAndSlidesTurnSelectionOff) {
    open();
    MindMap *map = editor->mindMap();
    map->setSelectedElement(map->mainCentralTheme());
    window->windowDidUpdate();
    EXPECT_TRUE(item("addChildNode")->isEnabled());
    EXPECT_TRUE(item("selectAllNodes")->isEnabled());
    EXPECT_FALSE(item("saveDocument")->isEnabled()) << "nothing to save yet";
    EXPECT_FALSE(item("unembedFullSizeImages")->isEnabled()) << "only for map files on disk";
    EXPECT_TRUE(item("addCrossLink")->isEnabled());
    item("addCrossLink")->trigger();
    EXPECT_EQ(window->mindMapView()->crossLinkSource(), map->mainCentralTheme())
        << "the cross-link mode started";
    // The cross-link mode is ended so that the next commands meet the canvas in its normal state.
    window->mindMapView()->cancelCrossLinkMode();
    const qsizetype before = map->nodes().size();
    item("addChildNode")->trigger();
    EXPECT_EQ(map->nodes().size(), before + 1);
    // The item's name holds its own direction, so no tag or sender value is needed to say which
    // way to turn.
    item("rotate90CW")->trigger(); // a fixed argument; must not crash on a single topic
    window->windowDidUpdate();
    // The new topic is an unsaved change, so the save item that was off at the start is on after
    // the update.
    EXPECT_TRUE(item("saveDocument")->isEnabled());

    // Presenting turns off the commands that would change the selection. Those that take the map's
    // content, such as exporting, printing or making a template, stay available.
    window->mindMapView()->setPresentingSlides(true);
    window->windowDidUpdate();
    for (const char *action : {"selectAllNodes", "selectAllRelations", "selectAllCrossLinks",
                               "selectAllTexts", "selectAllImages", "selectSearchMatches"})
        EXPECT_FALSE(item(action)->isEnabled()) << action;
    for (const char *action : {"exportDocument", "printDocument", "exportOutline", "printOutline",
                               "addToTemplates", "exportToIcs"})
        EXPECT_TRUE(item(action)->isEnabled()) << action;
    window->mindMapView()->setPresentingSlides(false);
}

TEST_F(MenuCommandsTest, StylingMenusReachTheMapWithTheNumberTheirItemHolds) {
    open();
    MindMap *map = editor->mindMap();
    MindMapNode *theme = map->mainCentralTheme();
    map->setSelectedElement(theme);
    window->windowDidUpdate();
    // The menu is filled when it is about to open, so the signal has to come before its actions
    // are read. A width such as 0.25 does not fit the whole-number tag that performAction() takes;
    // the item carries it in data(), and the command reads it from the sender.
    StrokeWidthMenu widths(windowMapSource(window), window->window());
    emit widths.aboutToShow();
    ASSERT_EQ(widths.actions().at(1)->data().toDouble(), 0.25);
    widths.actions().at(1)->trigger();
    EXPECT_DOUBLE_EQ(theme->borderWidth(), 0.25);
    // A sender without a number (a plain menu item with a tag) changes nothing.
    QAction plain;
    // The tag 3 must not be taken for a width. Neither a sender without data nor a null sender
    // gives a number, so the border stays at 0.25.
    menu().documentActions().performAction("changeStrokeWidth", 3, &plain);
    menu().documentActions().performAction("changeStrokeWidth", 3, nullptr);
    EXPECT_DOUBLE_EQ(theme->borderWidth(), 0.25);
}

TEST_F(MenuCommandsTest, CtrlSSavesThroughTheMenuItem) {
    open();
    edit(editor, "Saved by the keyboard");
    // A disabled action ignores its shortcut, so the save item has to be validated after the edit
    // and before the key is pressed.
    window->windowDidUpdate();
    ASSERT_TRUE(item("saveDocument")->isEnabled());
    // The key goes to the map view and not to the item, so the shortcut has to find its way to the
    // action.
    QTest::keyClick(window->mindMapView(), Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(local()->storedThemeText("A"), "Saved by the keyboard");
    EXPECT_FALSE(editor->isDocumentEdited());
}

TEST_F(MenuCommandsTest, DuringTheQuitEveryApplicationCommandIsOff) {
    open();
    // An unfinished upload holds up the quit: the controller answers Cancel for now but stays in
    // its shutting-down state, and in that state no routed item may be enabled, whichever link of
    // the chain answers it.
    auto upload = std::make_shared<TerminationProcess>("Uploading", QImage());
    services->cloudProcesses = {upload};
    ASSERT_EQ(controller->applicationShouldTerminate(), QvrDocumentController::TerminateReply::Cancel);
    ASSERT_TRUE(controller->isShuttingDown());
    window->windowDidUpdate();
    validateMenus();
    for (const auto &[action, target] : routedItems())
        EXPECT_FALSE(action->isEnabled()) << menuActionName(action).toStdString();
    // The upload is completed at the end so that no unfinished process is left when the fixture is
    // torn down.
    upload->setCompleted();
}

TEST_F(MenuCommandsTest, WorkOfflineFlipsItsTitleAndTheNetworkState) {
    NetworkController &network = NetworkController::instance();
    // The network controller is one instance for the whole process. The state is set here so the
    // test does not depend on what ran before, and the second trigger below brings it back online.
    network.setUserOffline(false);
    window->windowDidUpdate();
    QAction *offline = item("toggleUserOffline");
    EXPECT_EQ(offline->text(), "Work Offline");
    offline->trigger();
    EXPECT_TRUE(network.userOffline());
    EXPECT_FALSE(network.isOnline());
    // The validation lets the item take on the new state before its title is read.
    validateMenus();
    EXPECT_EQ(offline->text(), "Work Online");
    offline->trigger();
    EXPECT_FALSE(network.userOffline());
}

TEST_F(MenuCommandsTest, PreferencesItemsCallTheHookWithTheirPane) {
    // The shared instance outlives the test while the hook below captures `panes` from the stack,
    // so the hook has to be null again before the function returns.
    ApplicationCommands &commands = ApplicationCommands::shared();
    commands.setPreferencesHook(nullptr);
    window->windowDidUpdate();
    EXPECT_FALSE(item("showPreferencesPanel")->isEnabled()) << "no preferences window yet";
    QStringList panes;
    commands.setPreferencesHook([&](const QString &pane) { panes << pane; });
    window->windowDidUpdate();
    item("showPreferencesPanel")->trigger();
    item("changeGlobalFonts")->trigger();
    commands.performAction("invokeImportMindMapStore", 0, nullptr);
    // The general item passes an empty pane name, the fonts item names its pane, and the store
    // import opens the Maintenance pane instead of importing by itself.
    EXPECT_EQ(panes, QStringList({"", "GlobalFonts", "Maintenance"}));
    commands.setPreferencesHook(nullptr);
}

TEST_F(MenuCommandsTest, ExportPicksTheFormatByTheExtensionInAnyCase) {
    open();
    EditorDocumentActions &actions = menu().documentActions();
    const QString png = dir.filePath("Map.PNG");
    QuorvixError error;
    ASSERT_TRUE(
        actions.exportDocumentToFile(png, MindMapExportOptions::exportOptionsSelectionOnly(false), &error));
    QProcess identify;
    // An outside program names the format from the written file, so a picture in another format
    // under a .PNG name would be noticed. It has to be installed, or waiting for it fails the
    // test.
    identify.start("identify", {"-format", "%m", png});
    ASSERT_TRUE(identify.waitForFinished(120000));
    EXPECT_EQ(identify.readAllStandardOutput(), "PNG");

    // The native format is the storage's own file.
    const QString native = dir.filePath("copy.qvrx");
    ASSERT_TRUE(actions.exportDocumentToFile(native, MindMapExportOptions(), &error));
    QFile file(native);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), editor->currentStorage()->getMindMapExportData());

    // An extension without an exporter fails with the general text in `description` and the cause
    // in `failureReason`, and no file may be left under the requested name.
    EXPECT_FALSE(actions.exportDocumentToFile(dir.filePath("map.docx"), MindMapExportOptions(), &error));
    EXPECT_EQ(error.code, 3);
    EXPECT_EQ(error.description, localizedString(QStringLiteral("export_failed_error")));
    EXPECT_EQ(error.failureReason, localizedString(QStringLiteral("share_handler_unsupported_format_error")));
    EXPECT_FALSE(QFile::exists(dir.filePath("map.docx")));
}

// A picture that cannot be made says why, whatever its type, and leaves no file behind.
TEST_F(MenuCommandsTest, AnExportedPictureThatCannotBeMadeSaysWhy) {
    open();
    EditorDocumentActions &actions = menu().documentActions();
    MindMapExportOptions huge;
    // The two ends of the range: a factor of 100000 asks for a picture too large to make, a factor
    // of 0 leaves no picture at all. Each has its own reason, and the size limit holds for PNG and
    // TIFF alike.
    huge.setScaleFactor(100000);
    MindMapExportOptions nothing;
    nothing.setScaleFactor(0);
    struct Case {
        const char *file;
        // A reference to one of the two locals above, so the cases are usable only while those
        // exist.
        const MindMapExportOptions &options;
        const char *reason;
    } cases[] = {
        {"huge.png", huge, "export_image_too_large_error"},
        {"huge.tiff", huge, "export_image_too_large_error"},
        {"nothing.png", nothing, "export_image_empty_error"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        QuorvixError error;
        EXPECT_FALSE(actions.exportDocumentToFile(dir.filePath(c.file), c.options, &error));
        EXPECT_EQ(error.description, localizedString(QStringLiteral("export_failed_error")));
        EXPECT_EQ(error.failureReason, localizedString(QString::fromLatin1(c.reason)));
        EXPECT_FALSE(QFile::exists(dir.filePath(c.file)));
    }
}

TEST_F(MenuCommandsTest, FailedWritesOfTheExportsAreReported) {
    open();
    EditorDocumentActions &actions = menu().documentActions();
    // None of these folders exists and the export does not create them, so the file cannot be
    // opened for writing.
    const QString missing = dir.filePath("no/such/folder/map.pdf");
    QuorvixError error;
    // Every format, the map's own file included, says why the file could not be written.
    for (const char *name : {"no/such/folder/map.pdf", "no/such/folder/map.qvrx"}) {
        SCOPED_TRACE(name);
        // A fresh error for each name, so that a reason left by the former format cannot satisfy
        // the check.
        error = QuorvixError();
        EXPECT_FALSE(actions.exportDocumentToFile(dir.filePath(name), MindMapExportOptions(), &error));
        EXPECT_TRUE(
            error.failureReason.startsWith(localizedString(QStringLiteral("export_file_write_error"))))
            << error.failureReason.toStdString();
    }
    error = QuorvixError();
    EXPECT_FALSE(actions.exportOutlineToFile(missing, false, 43, 0, &error));
    EXPECT_FALSE(error.isNull()) << "the outline export reports its write failure";

    // Through the panel: the failure becomes an error notification in the editor.
    window->notificationViewController()->hideEditorNotification();
    // The panel is not run: the runner picks the file and returns Accepted, as if the user had
    // confirmed a path that cannot be written.
    actions.setPanelRunner([&](QDialog *panel) {
        auto *save = qobject_cast<ExportSavePanel *>(panel);
        EXPECT_NE(save, nullptr);
        if (save)
            save->selectFile(missing);
        return int(QDialog::Accepted);
    });
    item("exportOutline")->trigger();
    EXPECT_TRUE(window->notificationViewController()->isShowing());
    EXPECT_EQ(window->notificationViewController()->notifyLevel(), 2);
    actions.setPanelRunner(nullptr);
}

// The export panels open where the last export went, while that folder exists; before any, beside
// a map that is a file on disk, else in the Documents folder: never in the process's working folder.
TEST_F(MenuCommandsTest, ExportPanelsOpenWhereTheLastExportWentElseBesideTheMap) {
    const QString key = QStringLiteral("LastExportFolder");
    UserDefaults::standardUserDefaults().removeObjectForKey(key);
    // The last folder is kept in the user defaults and outlasts the test. It is removed at the
    // start so that there is no former export, and the guard removes it again even when an ASSERT
    // leaves the function early.
    const auto forget = qScopeGuard([&] { UserDefaults::standardUserDefaults().removeObjectForKey(key); });
    EditorDocumentActions &actions = menu().documentActions();
    // These two steer the runner below. It notes the folder the panel opened in; with `saveAs`
    // empty it then cancels, so looking at a panel does not change the remembered folder, and with
    // a path set it goes on to save there.
    QString openedIn, saveAs;
    actions.setPanelRunner([&](QDialog *dialog) {
        auto *panel = qobject_cast<ExportSavePanel *>(dialog);
        EXPECT_NE(panel, nullptr);
        if (!panel)
            return int(QDialog::Rejected);
        openedIn = panel->directory().absolutePath();
        if (saveAs.isEmpty())
            return int(QDialog::Rejected);
        // Saved as the user saves: a name typed into the panel's field, then Return.
        QTimer::singleShot(0, panel, [panel, &saveAs] {
            auto *name = panel->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
            ASSERT_NE(name, nullptr);
            name->setText(saveAs);
            QTest::keyClick(name, Qt::Key_Return);
        });
        // The dialog really runs here. The timer was set before exec() and fires inside its event
        // loop, where it fills the name field and presses Return, which ends the panel. Started
        // after exec(), it would never get its turn.
        return panel->exec();
    });
    const auto stop = qScopeGuard([&] { actions.setPanelRunner(nullptr); });
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // Follows the rule being checked: a machine without a Documents folder falls back to the home
    // folder, so the test holds there as well.
    const QString fallback = QFileInfo(documents).isDir() ? documents : QDir::homePath();

    open(); // a map the store keeps: no folder of its own
    item("exportDocument")->trigger();
    EXPECT_EQ(openedIn, QDir(fallback).absolutePath());

    auto files = std::make_shared<FileTestProvider>(ProviderType::Files, dir.filePath("files"));
    ScopedProvider registered(files);
    ASSERT_TRUE(QDir().mkpath(dir.filePath("maps")));
    const QString mapFolder = QDir(dir.filePath("maps")).absolutePath();
    // The map's id is a path here, so its folder can be found from the id; the map opened before
    // has the id "A", which names no folder.
    files->addMap(QDir(mapFolder).filePath("Plan"), "Plan");
    editor->openStorage(files.get(), QDir(mapFolder).filePath("Plan"), QVariant());
    window->windowDidUpdate();
    // The mind map and the outline export follow the same folder rule, so both are tried.
    for (const char *command : {"exportDocument", "exportOutline"}) {
        SCOPED_TRACE(command);
        openedIn.clear();
        item(command)->trigger();
        EXPECT_EQ(openedIn, mapFolder);
    }

    ASSERT_TRUE(QDir().mkpath(dir.filePath("exports")));
    const QString exports = QDir(dir.filePath("exports")).absolutePath();
    saveAs = QDir(exports).filePath("Plan.pdf");
    item("exportDocument")->trigger();
    ASSERT_TRUE(QFile::exists(saveAs)) << "the export was saved";
    // Back to looking only: the next panels report their folder and are cancelled.
    saveAs.clear();
    for (const char *command : {"exportDocument", "exportOutline"}) {
        SCOPED_TRACE(command);
        openedIn.clear();
        item(command)->trigger();
        EXPECT_EQ(openedIn, exports) << "where the last export went";
    }

    ASSERT_TRUE(QDir(exports).removeRecursively());
    // The remembered folder is still stored but no longer exists, so the choice moves on to the
    // folder of the map.
    item("exportDocument")->trigger();
    EXPECT_EQ(openedIn, mapFolder) << "a folder that is gone is passed over";
}

// The map's own file is the saved map: edits that cannot be saved fail its export with the save's
// reason, and no older version is written in its place.
TEST_F(MenuCommandsTest, TheMapsOwnFileIsExportedOnlyWithItsEditsSaved) {
    open();
    edit(editor, "Edited since the save");
    local()->failCommits = true;
    EditorDocumentActions &actions = menu().documentActions();
    const QString native = dir.filePath("copy.qvrx");
    QuorvixError error;
    // The export saves the open edits first. The store refuses the commit, and its own reason
    // comes through in `failureReason` in place of a general write error.
    EXPECT_FALSE(actions.exportDocumentToFile(native, MindMapExportOptions(), &error));
    EXPECT_EQ(error.failureReason, "No space left");
    EXPECT_FALSE(QFile::exists(native));

    local()->failCommits = false;
    // The same call now gets its commit through. The test never saves by itself, so the edited
    // text can be in the file only because the export saved it first.
    ASSERT_TRUE(actions.exportDocumentToFile(native, MindMapExportOptions(), &error));
    QFile file(native);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().contains("Edited since the save"));
}

// A template is made of the saved map: edits that cannot be saved add none, instead of the older
// version under a notice that it was added.
TEST_F(MenuCommandsTest, AMapBecomesATemplateOnlyWithItsEditsSaved) {
    open();
    // The templates folder of the run's private data root.
    const QDir templates(AppPaths::instance().quorvixStoreSubDirPath(QStringLiteral("templates")));
    ASSERT_TRUE(QDir().mkpath(templates.path()));
    // Reads the folder anew at each call, so lists taken before and after a command can be
    // compared.
    const auto titled = [&] { return templates.entryList(QDir::Files); };
    const QStringList before = titled();

    edit(editor, "Edited since the save");
    local()->failCommits = true;
    menu().documentActions().addToTemplates();
    EXPECT_EQ(titled(), before);
    EXPECT_TRUE(editor->isDocumentEdited());

    local()->failCommits = false;
    menu().documentActions().addToTemplates();
    // The folder may already hold templates, so the new one is found by difference: each earlier
    // name is taken off the list and just one must remain. Its file name is not known beforehand.
    QStringList added = titled();
    for (const QString &name : before)
        added.removeOne(name);
    ASSERT_EQ(added.size(), 1) << titled().join(',').toStdString();
    QFile made(templates.filePath(added.first()));
    ASSERT_TRUE(made.open(QIODevice::ReadOnly));
    EXPECT_TRUE(made.readAll().contains("Edited since the save"));
    // Taken away again so that other tests listing this folder do not meet it.
    made.remove();
}

// A copy or a share of the map's file is of the saved map: edits that cannot be saved make none
// (the save's failure is what is shown), instead of one of the older version.
TEST_F(MenuCommandsTest, CommandsTakingTheMapsFileGoAheadOnlyWithItsEditsSaved) {
    open();
    const QDir shared(dir.filePath("shared"));
    ASSERT_TRUE(QDir().mkpath(shared.path()));
    ShareService &share = ShareService::instance();
    share.setFolderChooser([&] { return shared.path(); });
    share.setFolderRevealer([](const QString &) { return true; });
    window->setPanelRunner([](QDialog *panel) {
        auto *options = panel->findChild<MailOptionsViewController *>();
        if (!options)
            return int(QDialog::Rejected);
        // The service is chosen by its data, "folder", and not by its position or label, which may
        // change with the list or the language.
        options->serviceSelector()->setCurrentIndex(options->serviceSelector()->findData("folder"));
        // The formats are a bit mask with one bit for each format number; this sets the single bit
        // of the map's own format, so a share makes one file.
        options->setExportFormats(quint32(1) << ExportFormatQvrx);
        return int(QDialog::Accepted);
    });
    const auto restore = qScopeGuard([&] {
        window->setPanelRunner(nullptr);
        share.setFolderChooser(nullptr);
        share.setFolderRevealer(nullptr);
    });
    // What each command made since it last ran, taken away.
    const auto takeShared = [&] {
        QList<QByteArray> files;
        for (const QString &name : shared.entryList(QDir::Files)) {
            QFile file(shared.filePath(name));
            if (file.open(QIODevice::ReadOnly))
                files << file.readAll();
            file.remove();
        }
        return files;
    };
    const struct {
        const char *name;
        std::function<void()> run;
        // Returns what was made and empties the place it came from. Without the emptying,
        // something left by the failing run would be counted again after the good one.
        std::function<QList<QByteArray>()> take;
    } commands[] = {
        {"Duplicate", [&] { menu().documentActions().duplicateDocument(); },
         [&] { return std::exchange(local()->duplicated, {}); }},
        {"Share", [&] { item("sendEmailMessage")->trigger(); }, takeShared},
    };
    for (const auto &command : commands) {
        SCOPED_TRACE(command.name);
        // The text carries the command's name, so the second command cannot pass with the text
        // that the first one saved.
        const QByteArray text = QByteArray("Edited before ") + command.name;
        edit(editor, QString::fromLatin1(text));
        local()->failCommits = true;
        command.run();
        EXPECT_TRUE(command.take().isEmpty()) << "an older version went ahead";
        // A failed save must keep the map marked as edited, or the user could close it and lose
        // the change.
        EXPECT_TRUE(editor->isDocumentEdited());

        local()->failCommits = false;
        // Run again with nothing else changed: the command saves the waiting edit and then makes
        // exactly one file that contains it.
        command.run();
        const QList<QByteArray> made = command.take();
        ASSERT_EQ(made.size(), 1);
        EXPECT_TRUE(made.first().contains(text));
    }
}

TEST_F(MenuCommandsTest, ShareWritesTheChosenFormatsIntoTheChosenFolder) {
    open();
    const QString target = dir.filePath("shared");
    ASSERT_TRUE(QDir().mkpath(target));
    QString revealed;
    ShareService &share = ShareService::instance();
    share.setFolderChooser([&] { return target; });
    share.setFolderRevealer([&](const QString &folder) {
        revealed = folder;
        return true;
    });
    window->setPanelRunner([&](QDialog *panel) {
        // The options are a child of the panel's dialog, so they are searched for in it. Without
        // them the panel is cancelled and nothing is shared.
        auto *options = panel->findChild<MailOptionsViewController *>();
        EXPECT_NE(options, nullptr);
        if (!options)
            return int(QDialog::Rejected);
        options->serviceSelector()->setCurrentIndex(options->serviceSelector()->findData("folder"));
        // Two bits are set, PDF and the map's own format, which is why two files are expected in
        // the folder.
        options->setExportFormats((quint32(1) << ExportFormatPdf) | (quint32(1) << ExportFormatQvrx));
        return int(QDialog::Accepted);
    });
    ASSERT_TRUE(item("sendEmailMessage")->isEnabled());
    item("sendEmailMessage")->trigger();
    window->setPanelRunner(nullptr);
    share.setFolderChooser(nullptr);
    share.setFolderRevealer(nullptr);

    const QStringList files = QDir(target).entryList(QDir::Files, QDir::Name);
    ASSERT_EQ(files.size(), 2) << files.join(", ").toStdString();
    // The revealer is given the folder itself, not one of the files written into it.
    EXPECT_EQ(revealed, target);
    for (const QString &name : files) {
        QFile file(QDir(target).filePath(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray data = file.readAll();
        if (name.endsWith(".qvrx"))
            EXPECT_EQ(data, editor->currentStorage()->getMindMapExportData())
                << "the map goes as its own file";
        else
            EXPECT_TRUE(name.endsWith(".pdf") && data.startsWith("%PDF")) << name.toStdString();
    }
}

TEST_F(MenuCommandsTest, AddToTemplatesUsesTheFileNameWithoutItsExtension) {
    auto files = std::make_shared<FileTestProvider>(ProviderType::Files, dir.filePath("files"));
    ScopedProvider registered(files);
    files->addMap("P", "Plan");
    // The title is now reported as a file name, so templateTitle() has to cut the extension:
    // "Plan.qvrx" becomes "Plan".
    files->retitled.insert("P", "Plan.qvrx");
    editor->openStorage(files.get(), "P", QVariant());
    EXPECT_EQ(menu().documentActions().templateTitle(), "Plan");
    window->windowDidUpdate();
    EXPECT_TRUE(item("unembedFullSizeImages")->isEnabled()) << "a map file on disk";

    // The templates window's source over a templates folder.
    TemplatesManagerSource source(dir.filePath("templates"));
    QFile plan(dir.filePath("Plan.qvrx"));
    ASSERT_TRUE(plan.open(QIODevice::WriteOnly));
    plan.write(editor->currentStorage()->getMindMapExportData());
    // Closing writes out what is still buffered; an import from the open file could find it empty
    // or cut short.
    plan.close();
    // The file's base name becomes the title of the template, so Plan.qvrx is looked for as "Plan"
    // below.
    source.importTemplates({plan.fileName()});
    QStringList titles;
    for (const TemplateEntry &info : source.getTemplates(false))
        titles << info.title;
    EXPECT_TRUE(titles.contains("Plan")) << titles.join(',').toStdString();
    EXPECT_TRUE(source.getBlankTemplate(false).isSystemTemplate);
    for (const TemplateEntry &info : source.getTemplates(false))
        if (info.title == "Plan")
            source.deleteTemplate(info);
    titles.clear();
    for (const TemplateEntry &info : source.getTemplates(false))
        titles << info.title;
    EXPECT_FALSE(titles.contains("Plan"));
}

TEST_F(MenuCommandsTest, InfoListsTheFileAndCloseLeavesTheMainWindowWithoutAMap) {
    open();
    const QStringList lines = menu().documentActions().mindMapInfoText().split('\n');
    // The number of lines is asserted first because the checks below index into the list.
    ASSERT_EQ(lines.size(), 5) << lines.join('|').toStdString();
    EXPECT_EQ(lines[0], "Mind Map: A.xml");
    EXPECT_TRUE(lines[1].startsWith("Folder: /"));
    // The times depend on the run, so only the labels are compared.
    EXPECT_TRUE(lines[3].startsWith("Created: "));
    EXPECT_TRUE(lines[4].startsWith("Modified: "));

    // A control that is not a menu item is validated like one.
    UIValidator validator(QStringLiteral("closeDocument"));
    EXPECT_TRUE(menu().router().validateItem(validator));
    // Closing takes the map away but keeps the main window open. The same validator, valid a
    // moment ago, is then refused because no document is left to close.
    item("closeDocument")->trigger();
    EXPECT_EQ(editor->currentStorage(), nullptr);
    EXPECT_TRUE(window->window()->isVisible());
    EXPECT_FALSE(menu().router().validateItem(validator));
}

TEST_F(MenuCommandsTest, TheExportPanelWritesAPdfAndAMenuIsValidatedWhenItOpens) {
    open();
    EditorDocumentActions &actions = menu().documentActions();
    const QString pdf = dir.filePath("Alpha.pdf");
    actions.setPanelRunner([&](QDialog *panel) {
        auto *save = qobject_cast<ExportSavePanel *>(panel);
        EXPECT_NE(save, nullptr);
        // Without a panel both sides are null and this check fails as well, so a wrong panel type
        // is not passed over.
        EXPECT_NE(save ? save->accessoryView() : nullptr, nullptr) << "the format selector below the files";
        if (save)
            save->selectFile(pdf);
        return int(QDialog::Accepted);
    });
    item("exportDocument")->trigger();
    actions.setPanelRunner(nullptr);
    QProcess info;
    // An outside reader has to open the PDF; it ends with exit code 0 when it could, which says
    // more than that a file exists.
    info.start("pdfinfo", {pdf});
    ASSERT_TRUE(info.waitForFinished(120000));
    EXPECT_EQ(info.exitCode(), 0) << info.readAllStandardError().toStdString();

    // An edit without a window update: the Mind Map menu catches up as it opens.
    window->windowDidUpdate();
    ASSERT_FALSE(item("saveDocument")->isEnabled());
    edit(editor, "Changed");
    // The menu is found through the objects the action was added to. The first may be another kind
    // of object, in which case the cast gives null and the next line stops the test.
    QMenu *file = item("saveDocument")->associatedObjects().isEmpty()
                      ? nullptr
                      : qobject_cast<QMenu *>(item("saveDocument")->associatedObjects().first());
    ASSERT_NE(file, nullptr);
    // Switched off by hand, so that only the validation on opening can switch it on again.
    item("saveDocument")->setEnabled(false);
    emit file->aboutToShow();
    EXPECT_TRUE(item("saveDocument")->isEnabled());
}

TEST_F(MenuCommandsTest, ThePngExportIsOpaqueByDefaultAndClearOutsideTheMapWithTheTransparencyBox) {
    open();
    EditorDocumentActions &actions = menu().documentActions();
    // Export ▸ PNG as the user does it: the type picked in the panel's
    // accessory, the transparency box left as it opens or ticked.
    auto exportPng = [&](const QString &path, bool tick) {
        // Starts as true, so that a panel whose box was never read fails the check for an unticked
        // box instead of passing it.
        bool openedTicked = true;
        actions.setPanelRunner([&](QDialog *panel) {
            auto *save = qobject_cast<ExportSavePanel *>(panel);
            auto *selector =
                save ? qobject_cast<FileTypeSelectorController *>(save->accessoryView()) : nullptr;
            EXPECT_NE(selector, nullptr);
            if (!selector)
                return int(QDialog::Rejected);
            // The type has to be picked before the box is looked at, because the options shown
            // depend on it.
            selector->typePopup()->setCurrentIndex(
                int(FileTypeSelectorController::fileExtensions().indexOf("png")));
            QCheckBox *box = selector->imageOptions()->transparentCheck();
            // isVisible() would be false, since the panel is not on screen; isVisibleTo() tells
            // whether the box would show along with the selector.
            EXPECT_TRUE(box->isVisibleTo(selector)) << "a bitmap shows the box";
            openedTicked = box->isChecked();
            if (tick)
                box->click();
            save->selectFile(path);
            return int(QDialog::Accepted);
        });
        item("exportDocument")->trigger();
        actions.setPanelRunner(nullptr);
        return openedTicked;
    };
    const QString opaque = dir.filePath("opaque.png");
    EXPECT_FALSE(exportPng(opaque, false)) << "the box starts unticked";
    const QString clear = dir.filePath("clear.png");
    exportPng(clear, true);

    QImage plain(opaque), transparent(clear);
    ASSERT_FALSE(plain.isNull());
    ASSERT_FALSE(transparent.isNull());
    // Equal sizes are needed below, where the two pictures are compared at the same coordinates.
    ASSERT_EQ(plain.size(), transparent.size());
    EXPECT_EQ(qAlpha(plain.pixel(0, 0)), 255) << "filled with the map's background";
    EXPECT_TRUE(transparent.hasAlphaChannel());
    EXPECT_EQ(qAlpha(transparent.pixel(0, 0)), 0) << "nothing drawn: clear";
    // The map is drawn as usual: where the plain picture differs from its
    // background, the transparent one is opaque.
    const QRgb background = plain.pixel(0, 0);
    int drawn = 0, clearWhereDrawn = 0;
    for (int y = 0; y < plain.height(); ++y)
        for (int x = 0; x < plain.width(); ++x)
            if (plain.pixel(x, y) != background) {
                ++drawn;
                // Edges smoothed into the background can be partly transparent, so just a fully
                // clear pixel, alpha 0, is counted as something missing.
                clearWhereDrawn += qAlpha(transparent.pixel(x, y)) == 0 ? 1 : 0;
            }
    // Without enough drawn pixels the count of clear ones would be 0 for an empty picture too.
    EXPECT_GT(drawn, 100);
    EXPECT_EQ(clearWhereDrawn, 0);
    // An outside reader sees the alpha too.
    QProcess identify;
    identify.start("identify", {"-format", "%[channels]", clear});
    ASSERT_TRUE(identify.waitForFinished(20000));
    // The beginning is compared, so text after the channel names, such as a line end, does not
    // matter.
    EXPECT_TRUE(identify.readAllStandardOutput().startsWith("srgba"));
}

TEST_F(MenuCommandsTest, PrintingRunsOnlyWhenThePanelEndsWithOk) {
    open();
    QStringList printed;
    // Takes the place of opening a viewer: it notes the path of the finished PDF and reports that
    // it was opened.
    PrintPreview::setOpener([&](const QString &pdf) {
        printed << pdf;
        return true;
    });
    EditorDocumentActions &actions = menu().documentActions();
    // Captured by reference, so changing it between the rounds changes how the same runner
    // answers.
    int result = QDialog::Rejected;
    QStringList panels;
    actions.setPanelRunner([&](QDialog *panel) {
        panels << panel->objectName();
        EXPECT_NE(qobject_cast<ModalPanelController *>(panel), nullptr);
        return result;
    });
    item("printDocument")->trigger();
    item("printOutline")->trigger();
    EXPECT_TRUE(printed.isEmpty());
    result = QDialog::Accepted;
    item("printDocument")->trigger();
    item("printOutline")->trigger();
    // All four commands showed their panel, but just the two confirmed ones gave a PDF: a
    // cancelled panel is counted here and not in `printed`.
    EXPECT_EQ(panels, QStringList({"printPanel", "printOutlinePanel", "printPanel", "printOutlinePanel"}));
    ASSERT_EQ(printed.size(), 2);
    for (const QString &pdf : printed) {
        QProcess info;
        info.start("pdfinfo", {pdf});
        ASSERT_TRUE(info.waitForFinished(120000));
        EXPECT_EQ(info.exitCode(), 0) << pdf.toStdString();
    }
    actions.setPanelRunner(nullptr);
    PrintPreview::setOpener(nullptr);
}

TEST_F(MenuCommandsTest, PrintingTakesTheTextBeingTyped) {
    open();
    MindMap *map = editor->mindMap();
    MindMapNode *theme = map->mainCentralTheme();
    map->setSelectedElement(theme);
    map->editText();
    MindMapEditor *canvas = window->mindMapView();
    ASSERT_TRUE(canvas->isInplaceEditing());
    // The typed text is in the in-place editor now and not yet in the topic.
    QTest::keyClicks(canvas->editingView()->textView(), "Zebrafinch");
    QString printed;
    PrintPreview::setOpener([&](const QString &pdf) {
        printed = pdf;
        return true;
    });
    EditorDocumentActions &actions = menu().documentActions();
    actions.setPanelRunner([](QDialog *) { return int(QDialog::Accepted); });
    // No Return is pressed before this. The print command has to end the editing itself before it
    // draws, or the PDF would show the text from before.
    item("printDocument")->trigger();
    actions.setPanelRunner(nullptr);
    PrintPreview::setOpener(nullptr);
    EXPECT_FALSE(canvas->isInplaceEditing());
    // The typing may follow the topic's earlier text, so only the end is compared.
    EXPECT_TRUE(theme->text().endsWith("Zebrafinch")) << theme->text().toStdString();
    ASSERT_FALSE(printed.isEmpty());
    QProcess text;
    // The "-" sends the extracted text to standard output. Reading it from the PDF shows that the
    // new text was drawn and not just stored in the map.
    text.start("pdftotext", {printed, "-"});
    ASSERT_TRUE(text.waitForFinished(120000));
    EXPECT_TRUE(text.readAllStandardOutput().contains("Zebrafinch"));
}

TEST_F(MenuCommandsTest, ImportTakesExactlyOneFileAndStoreFailuresShowAlerts) {
    // An instance of its own rather than the shared one, so the runner set on it goes away with
    // the test.
    ApplicationCommands commands(controller.get());
    QStringList alerts;
    commands.setPanelRunner([&](QDialog *panel) {
        if (auto *box = qobject_cast<QMessageBox *>(panel))
            alerts << box->text();
        return int(QDialog::Accepted);
    });
    // Two files are refused as a whole: the first is not imported on its own, and no alert is
    // shown.
    EXPECT_FALSE(commands.importLocalMindMapFiles({dir.filePath("a.opml"), dir.filePath("b.opml")}));
    EXPECT_TRUE(services->imported.isEmpty());
    EXPECT_TRUE(alerts.isEmpty());
    // The services only note the path they are given, so the file need not exist.
    EXPECT_TRUE(commands.importLocalMindMapFiles({dir.filePath("one.opml")}));
    EXPECT_EQ(services->imported, QStringList{dir.filePath("one.opml")});
    EXPECT_FALSE(commands.importMindMapStoreFrom({dir.filePath("missing.qvrstore")}));
    EXPECT_EQ(alerts, QStringList{localizedString(QStringLiteral("store_archive_import_error"))});

    const QUrl mail = ApplicationCommands::feedbackMailUrl();
    EXPECT_EQ(mail.scheme(), "mailto");
    // The query is percent-encoded in the address, so it is decoded in full before it is compared
    // with plain text. The version begins with U+200E, the left-to-right mark, which is invisible
    // but part of the string.
    EXPECT_TRUE(mail.query(QUrl::FullyDecoded)
                    .startsWith("subject=Feedback: Quorvix for Linux - Brindlewerk edition - Version \u200E"))
        << mail.toString().toStdString();
    EXPECT_TRUE(ApplicationCommands::aboutText().startsWith("\u200EVersion: "));

    // The about box: the product's name over the version lines, OK on Return.
    QMessageBox *about = nullptr;
    QString aboutInfo;
    commands.setPanelRunner([&](QDialog *panel) {
        about = qobject_cast<QMessageBox *>(panel);
        // The text is copied while the box exists; the pointer is not used once the command has
        // returned.
        aboutInfo = about ? about->informativeText() : QString();
        EXPECT_NE(about ? about->defaultButton() : nullptr, nullptr);
        return int(QDialog::Accepted);
    });
    commands.orderFrontStandardAboutPanel();
    EXPECT_EQ(aboutInfo, ApplicationCommands::aboutText());
    EXPECT_TRUE(aboutInfo.endsWith("Brindlewerk edition"));
}

// A store archive that fails says why under the general text, and one that
// brings names a store never gives says how many it left out.
TEST_F(MenuCommandsTest, StoreArchiveAlertsSayWhatFailedAndWhatWasLeftOut) {
    MindMapStore store(dir.filePath("store"), dir.filePath("caches"));
    ApplicationCommands commands(controller.get());
    QStringList shown;
    commands.setPanelRunner([&](QDialog *panel) {
        // The general text and the detail are joined with a bar so that one string holds both; the
        // checks below split it again or compare it whole.
        if (auto *box = qobject_cast<QMessageBox *>(panel))
            shown << box->text() + QLatin1Char('|') + box->informativeText();
        return int(QDialog::Accepted);
    });
    // Makes an archive with a single entry under the given name. The content is not a real map:
    // 4000 equal letters and a short tag.
    const auto archive = [&](const QString &name, const QString &entry) {
        const QString path = dir.filePath(name);
        ZipArchive zip;
        EXPECT_TRUE(zip.CreateZipFile2(path) &&
                    zip.addDataToZip(QByteArray(4000, 'x') + "<map/>", QDateTime::currentDateTime(), entry) &&
                    zip.CloseZipFile2());
        return path;
    };

    // Bytes damaged inside the packed map: the reading fails and the reason is said.
    const QString damaged = archive("damaged.qvrstore", "0123456789ABCDEF0123ABCD.qvrx");
    QFile file(damaged);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    QByteArray bytes = file.readAll();
    // The name has 24 + 5 = 29 characters, so with no extra field in the header the packed data
    // begins at byte 59, and the loop inverts the ten bytes 61 to 70. The headers stay whole, so
    // the entry is still found and the failure comes from unpacking it. Another name length means
    // another number here.
    const int data = 30 + 29; // the local header and the entry's name
    for (int i = data + 2; i < data + 12; ++i)
        bytes[i] = char(~bytes[i]);
    // readAll() left the position at the end, where the write would append a second copy. The
    // length is unchanged, so writing from the start replaces the file completely.
    file.seek(0);
    file.write(bytes);
    file.close();
    EXPECT_FALSE(commands.importMindMapStoreFrom({damaged}));
    ASSERT_EQ(shown.size(), 1);
    const QStringList failure = shown.takeFirst().split(QLatin1Char('|'));
    EXPECT_EQ(failure.first(), localizedString(QStringLiteral("store_archive_import_error")));
    EXPECT_TRUE(failure.last().startsWith(localizedString(QStringLiteral("db_unspecified_error")) + '\n'))
        << failure.last().toStdString();
    // The failed import must not leave a half-read map in the store.
    EXPECT_EQ(store.count(), 0);

    // A name the store never gives is left out, and said to be.
    EXPECT_TRUE(commands.importMindMapStoreFrom({archive("odd.qvrstore", "bad name;rm.qvrx")}));
    // The import counts as successful although its one entry was left out; the alert is there to
    // inform, with the number 1 filled into its text.
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown.first().endsWith(
        '\n' +
        stringWithObjectFormat(localizedString(QStringLiteral("store_archive_import_refused")), {"1"})))
        << shown.first().toStdString();
    shown.clear();

    // An archive that cannot be made says why.
    EXPECT_FALSE(commands.exportMindMapStoreTo(dir.filePath("missing/folder/out.qvrstore")));
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown.first().startsWith(localizedString(QStringLiteral("export_error_title")) + '|' +
                                         localizedString(QStringLiteral("local_store_export_error_message")) +
                                         '\n'))
        << shown.first().toStdString();
}

// The store archive and the published files are the maps' files: while an open map's edits cannot be
// saved, neither is made (it would keep the older version) and the user is told why; once saved, it is.
TEST_F(MenuCommandsTest, TheStoreIsExportedAndPublishedOnlyWithTheOpenMapsEditsSaved) {
    ASSERT_TRUE(QDir().mkpath(dir.filePath("store")));
    MindMapStore store(dir.filePath("store"), dir.filePath("caches"));
    const MindMapInfoItemPtr map = store.createMindMapInfoItemAndAssignGuid(nullptr);
    ASSERT_TRUE(map);
    MindMap plan;
    plan.newMindMap(map->guid(), true, QStringLiteral("Plan"));
    QuorvixError error;
    // The map is committed once so that an older file exists. Without one, a run that must not
    // take the older version would have nothing to take.
    ASSERT_TRUE(map->commitMindMap(&plan, &error)) << error.description.toStdString();
    RecordingEditor shower(QStringLiteral("shower"));
    const MindMapStoragePtr storage = store.localProvider()->createStorage(map->guid());
    // The editor borrows the storage, which `storage` keeps alive for the length of the test.
    shower.storage = storage.get();
    // Registered like this, the editor counts as having the map open. The commands must get its
    // edits saved before they read the store's files, and failCommit makes that saving fail.
    EditorInterfaces::registerEditor(&shower);
    // The registry outlives this function while the editor is on the stack. The guard is declared
    // after the editor and its storage, so it runs before either is destroyed, also when an ASSERT
    // returns early.
    const auto unregister = qScopeGuard([&] { EditorInterfaces::unregisterEditor(&shower); });
    ApplicationCommands commands(controller.get());
    QStringList shown;
    commands.setPanelRunner([&](QDialog *panel) {
        if (auto *box = qobject_cast<QMessageBox *>(panel))
            shown << box->informativeText();
        return int(QDialog::Accepted);
    });
    const QString archive = dir.filePath("out.qvrstore");
    const QString published = dir.filePath("published");
    const auto filesUnder = [](const QString &folder) {
        int count = 0;
        // A folder that does not exist counts as 0, so this can be asked before anything was
        // published.
        for (QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories); it.hasNext(); it.next())
            ++count;
        return count;
    };
    const struct {
        const char *name;
        std::function<bool()> run;
        std::function<bool()> made;
        const char *unsaved;
    } storeCommands[] = {
        {"Export", [&] { return commands.exportMindMapStoreTo(archive); },
         [&] { return QFile::exists(archive); }, "local_store_export_unsaved_message"},
        {"Publish", [&] { return commands.publishMindMapStoreTo(published); },
         [&] { return filesUnder(published) > 0; }, "local_store_publish_unsaved_message"},
    };
    for (const auto &command : storeCommands) {
        SCOPED_TRACE(command.name);
        shown.clear();
        // The failing run has to come first. Nothing has been made yet, so any file found
        // afterwards must be from the older version; after a good run the file would be there
        // anyway.
        shower.failCommit = true;
        EXPECT_FALSE(command.run());
        EXPECT_FALSE(command.made()) << "the older file was taken";
        EXPECT_EQ(shown, QStringList{localizedString(QString::fromLatin1(command.unsaved))});

        shower.failCommit = false;
        EXPECT_TRUE(command.run());
        EXPECT_TRUE(command.made());
        // The one alert is still that of the failed run: success adds none.
        EXPECT_EQ(shown.size(), 1);
    }
}

} // namespace

// A failed export or print is told in the window of the map it was made from, also while no
// window of the program is active (the panel just closed, or the user went to another program
// while it ran), where it showed in the main window, behind the one the user exported from.
TEST_F(MenuCommandsTest, AFailedExportIsToldInTheWindowOfItsMap) {
    open();
    local()->addMap("B", "Beta");
    QV1EditorDocument *second = controller->openInAssistantEditor(local(), "B");
    ASSERT_NE(second, nullptr);
    auto *secondWindow = dynamic_cast<EditorWindowController *>(second->windowHost());
    ASSERT_NE(secondWindow, nullptr);
    // Each window has its own menu bar with its own document actions. They are taken from the
    // second window's bar because menu() gives those of the main window.
    EditorDocumentActions &actions =
        secondWindow->window()->menuBar()->findChild<EditorMainMenu *>()->documentActions();
    const QString missing = dir.filePath("no/such/folder/map.pdf");
    actions.setPanelRunner([&](QDialog *panel) {
        if (auto *save = qobject_cast<ExportSavePanel *>(panel))
            save->selectFile(missing);
        return int(QDialog::Accepted);
    });
    // The commands are called directly on these actions, so the items of the main window's bar
    // play no part.
    const struct {
        const char *command;
        std::function<void()> run;
    } cases[] = {
        {"Export Outline", [&] { actions.exportOutline(); }},
        {"Export Mind Map", [&] { actions.exportDocument(); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.command);
        // Both notifications are hidden before each case; one left from the former case would
        // answer for this one.
        window->notificationViewController()->hideEditorNotification();
        secondWindow->notificationViewController()->hideEditorNotification();
        // With no active window the place for the message cannot come from the focus. It has to
        // follow from the document whose actions were called.
        QApplication::setActiveWindow(nullptr);
        c.run();
        EXPECT_TRUE(secondWindow->notificationViewController()->isShowing());
        EXPECT_EQ(secondWindow->notificationViewController()->notifyLevel(), 2);
        EXPECT_FALSE(window->notificationViewController()->isShowing()) << "told in the main window";
    }
    actions.setPanelRunner(nullptr);
    // The second window is closed and its events are handled while the controller still exists,
    // before the fixture is torn down.
    secondWindow->window()->close();
    QApplication::processEvents();
}
