#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMainWindow>
#include <QMenuBar>
#include <QTemporaryDir>
#include <QTest>

#include <utility>

#include "app/app_notifications.h"
#include "app/history_list.h"
#include "app/menus/editor_main_menu.h"
#include "app/qv1_editor_document.h"
#include "app/qvr_document_controller.h"
#include "app_test_support.h"
#include "model/feedback_center.h"
#include "model/mind_map.h"
#include "model/mind_map_node.h"
#include "platform/user_defaults.h"
#include "store/mind_map_providers.h"
#include "window/shell/main_editor_window_controller.h"

namespace quorvix::test {

// A controller over test services (a local test store in a private data
// root), whose editor windows are recording ones and whose quit ends nothing.
struct AppFixture : ::testing::Test {
    QTemporaryDir dir;
    std::shared_ptr<TestShellServices> services = std::make_shared<TestShellServices>(dir.filePath("data"));
    std::unique_ptr<QvrDocumentController> controller;
    QList<RecordingWindowHost *> hosts;
    int terminations = 0;
    QDateTime now = QDateTime(QDate(2024, 5, 1), QTime(9, 0), Qt::UTC);

    QString previousSettings;

    void SetUp() override {
        // Settings of this test's own: what earlier tests stored (counters, the appearance, the
        // maps to reopen) is not what a start finds here.
        previousSettings = UserDefaults::standardUserDefaults().storageFile();
        UserDefaults::standardUserDefaults().setStorageFile(dir.filePath("settings.ini"));
        RecentHistoryList::instance().clear();
        FeedbackCenter::feedbackCenter().clearFeedbackItems();
        controller = std::make_unique<QvrDocumentController>(services);
        controller->setWindowHostFactory([this](QV1EditorDocument *) {
            auto *host = new RecordingWindowHost;
            hosts << host;
            return host;
        });
        controller->setTerminateHandler([this] { ++terminations; });
        controller->init();
    }
    void TearDown() override {
        controller.reset();
        if (services->local)
            MindMapProviders::instance().unregisterProvider(services->local.get());
        if (services->files)
            MindMapProviders::instance().unregisterProvider(services->files.get());
        UserDefaults::standardUserDefaults().setStorageFile(previousSettings);
        // The process runs on after a quit a test made: the next test's quit is announced again.
        postQuitCancelledNotification();
    }

    FileTestProvider *local() const { return services->local.get(); }
    // A new editor (not the main one) with a recording window and the test's clock.
    // The first editor that is not an assistant is the main editor.
    QV1EditorDocument *newEditor(bool assistant = false) {
        QV1EditorDocument *document = nullptr;
        if (!assistant && !controller->singletonDocument()) {
            document = controller->verifySingletonDocumentVisible();
        } else {
            document = new QV1EditorDocument(controller.get());
            document->setIsAssistantEditor(assistant);
            controller->addDocument(document);
            document->makeWindowControllers();
        }
        document->setClock([this] { return now; });
        return document;
    }
    static RecordingWindowHost *hostOf(QV1EditorDocument *document) {
        return static_cast<RecordingWindowHost *>(document->windowHost());
    }
    static MindMapNode *theme(QV1EditorDocument *document) { return document->mindMap()->mainCentralTheme(); }
    // One undoable change of the shown map: its theme gets a new text.
    static void edit(QV1EditorDocument *document, const QString &text) {
        document->mindMap()->prepareUndoableOperation(QStringLiteral("action_edit"));
        theme(document)->setText(text, TextFormatPlain);
    }
    // The local map "A" ("Alpha") shown by the main editor, which writes it, and by an assistant.
    std::pair<QV1EditorDocument *, QV1EditorDocument *> mainAndAssistantOnOneMap() {
        local()->addMap("A", "Alpha");
        QV1EditorDocument *main = newEditor();
        QV1EditorDocument *assistant = newEditor(true);
        main->openStorage(local(), "A", QVariant());
        assistant->openStorage(local(), "A", QVariant());
        return {main, assistant};
    }
    // The main editor showing the local map "A" ("Alpha"), its theme edited to `text` and not saved.
    QV1EditorDocument *mainEditorWithEditedMap(const QString &text) {
        local()->addMap("A", "Alpha");
        QV1EditorDocument *main = newEditor();
        main->openStorage(local(), "A", QVariant());
        edit(main, text);
        return main;
    }
    // Puts a file where the recovery folder goes: no recovery copy can be written until the file
    // (whose path is returned) is removed.
    QString blockRecoveryFolder() const {
        const QString recovery = QDir(services->dataRootDirectory()).filePath("Recovered Maps");
        EXPECT_TRUE(QDir(recovery).removeRecursively());
        QFile blocker(recovery);
        EXPECT_TRUE(blocker.open(QIODevice::WriteOnly));
        return recovery;
    }
    static QStringList idsOf(const HistoryList &list) {
        QStringList out;
        for (const auto &point : list.items())
            out << point->mindMap();
        return out;
    }
};

// The same controller with the real main editor window, shown and active,
// and the map "A" ("Alpha": a theme with two topics) in the local test store.
struct WindowFixture : AppFixture {
    EditorWindowController *window = nullptr;
    QV1EditorDocument *editor = nullptr;

    void SetUp() override {
        AppFixture::SetUp();
        controller->setWindowHostFactory(nullptr); // real windows
        local()->addMap("A", "Alpha", {"one", "two"});
        editor = controller->verifySingletonDocumentVisible();
        window = dynamic_cast<MainEditorWindowController *>(editor->windowHost());
        ASSERT_NE(window, nullptr);
        window->showWindow();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window->window()));
        QApplication::setActiveWindow(window->window());
    }
    EditorMainMenu &menu() const { return *window->window()->menuBar()->findChild<EditorMainMenu *>(); }
    // The menu bar's menus as they show when they open: validated now (the window's passes leave
    // them to be validated when needed).
    void validateMenus() const { menu().router().validateAll(); }
    // The first menu bar item that sends the command (with the tag, when given), as its menu shows it.
    QAction *item(const char *action, qint64 tag = -1000) const {
        validateMenus();
        return menu().actionNamed(QString::fromLatin1(action), tag);
    }
};

} // namespace quorvix::test
