/*
 * Builds real editor windows over documents held in memory, so that window tests run without the
 * application or any stored map. One fake document plays all three roles a window and its map
 * expect, answers most questions with fixed values, and counts or records the requests a test may
 * want to check. A test fills or changes the document first and then opens a window on it, which
 * works on the document by pointer. Windows must therefore go before their documents, and the
 * stored layout is cleared before each test so that one does not shape the next.
 */
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include <memory>

#include "model/map_slides.h"
#include "model/mind_map.h"
#include "model/mind_map_document.h"
#include "model/mind_map_node.h"
#include "platform/undo_manager.h"
#include "platform/user_defaults.h"
#include "store/editor_interface.h"
#include "store/mind_map_provider.h"
#include "store/mind_map_providers.h"
#include "window/shell/editor_window_document.h"
#include "window/shell/main_editor_window_controller.h"

namespace quorvix::test {

// An editor document for the window without the application: a small map
// (a theme with three topics) and its slides, and a record of what the
// window asks of it.
class FakeWindowDocument : public EditorWindowDocument, public EditorInterface, public MindMapDocument {
public:
    // The map is made in the body and not in the initializer list because it receives this
    // document and may call back into it; by then the counters and the undo manager exist.
    explicit FakeWindowDocument(bool assistant = false) : assistant(assistant) {
        map = std::make_unique<MindMap>(this);
        map->newMindMap(QString(), false);
        // A null parent makes the topic a central theme; the three topics then get it as their
        // parent.
        MindMapNode *theme = map->addNode(nullptr, QPointF(0, 0));
        theme->setText(QStringLiteral("Theme"), TextFormatPlain);
        for (int i = 0; i < 3; ++i)
            map->addNode(theme, QPointF(200, 60.0 * i - 60))
                ->setText(QStringLiteral("Topic %1").arg(i), TextFormatPlain);
        map->validateElementStates();
        slideList = std::make_unique<MapSlides>(map.get());
    }
    ~FakeWindowDocument() override {
        // The slides were built on a plain pointer to the map, so they go first.
        slideList.reset();
        map.reset();
    }

    // ---- MindMapDocument ----
    void updateChangeCount(ChangeKind) override { ++changes; }
    // The kind of change is ignored and the count only goes up, so once anything has changed the
    // document stays edited, even after an undo.
    bool isDocumentEdited() const override { return changes > 0; }
    UndoManager *undoManager() override { return &undoSteps; }

    // ---- EditorInterface ----
    QString editorId() const override { return QStringLiteral("fake-editor"); }
    MindMapStorage *currentStorage() const override { return storage; }
    void openStorage(MindMapProvider *provider, const QString &id, const QVariant &) override {
        // Recorded as provider and map id joined by a colon; without a provider the entry starts
        // with the colon. Both ways of opening a map use the same form, so a test can check either
        // in one list.
        opened << (provider ? provider->id() : QString()) + QLatin1Char(':') + id;
    }
    void asyncOpenMindMap(const QString &providerId, const QString &id, const QVariant &) override {
        opened << providerId + QLatin1Char(':') + id;
    }
    bool isEditorModified() const override { return false; }
    bool isAssistantEditor() const override { return assistant; }
    // As the application's document: ending the canvas's modes commits the panels' edits.
    void commitModelessEditors() override {
        ++commitCalls;
        map->cancelEditorModes();
    }
    bool commitEditor() override { return true; }
    void mindMapDeleted(MindMapProvider *, const QString &) override {}
    void mindMapRenamed(MindMapProvider *, const QString &, const QString &) override {}
    void removeProviderEntries(MindMapProvider *) override {}

    // ---- EditorWindowDocument ----
    EditorInterface *editorInterface() override { return this; }
    MindMap *mindMap() const override { return map.get(); }
    MapSlides *slides() const override { return slideList.get(); }
    bool forcedReadOnly() const override { return forced; }
    bool isDocumentTerminated() const override { return false; }
    QMenu *makeHistoryMenu(QWidget *) override { return nullptr; }
    bool canNavigateBackward() const override { return false; }
    void navigateBackward() override {}
    bool canUndo() const override { return undoSteps.canUndo(); }
    bool canRedo() const override { return undoSteps.canRedo(); }
    QString undoActionName() const override { return QString(); }
    QString redoActionName() const override { return QString(); }
    void undo() override { undoSteps.undo(); }
    void redo() override { undoSteps.redo(); }
    QByteArray dataOfType(const QString &, QuorvixError *) override { return QByteArray(); }
    void setUpCanvas(MindMapEditor *) override {}
    void canCloseDocument() override { ++canCloseCalls; }
    void closeDocument() override { ++closeCalls; }

    bool assistant;
    bool forced = false;
    int changes = 0;
    int canCloseCalls = 0;
    int closeCalls = 0;
    int commitCalls = 0;
    QStringList opened;
    MindMapStorage *storage = nullptr;
    // Declared before the map and the slides, so it is built before them and outlives them.
    UndoManager undoSteps;
    std::unique_ptr<MindMap> map;
    std::unique_ptr<MapSlides> slideList;
};

// Clears the window's layout keys and frames, so that each test starts as a first run.
inline void clearWindowDefaults() {
    // Two window prefixes with seven suffixes each make fourteen keys, such as
    // mainwindow.inspector.width; the keys in the second loop are spelled out whole.
    UserDefaults &defaults = UserDefaults::standardUserDefaults();
    for (const char *prefix : {"mainwindow", "assistantwindow"})
        for (const char *suffix :
             {".inspector.width", ".inspector.closed", ".inspector.activetab", ".styletoolbar.visible1",
              ".sidebar.width", ".activityPane.height", ".explorer.closed"})
            defaults.removeObjectForKey(QString::fromLatin1(prefix) + QString::fromLatin1(suffix));
    for (const char *key : {"Quorvix.MainWindowFrame", "Quorvix.AssistantEditorWindowFrame",
                            "Quorvix.MainWindowFrame.maximized", "Quorvix.AssistantEditorWindowFrame.maximized",
                            "com.FenwrightLabs.QvrWindowController.Toolbar6",
                            "com.fenwrightlabs.AssistantEditorWindow.Toolbar6"})
        defaults.removeObjectForKey(QString::fromLatin1(key));
}

// A provider registered for the length of a test.
class TestProvider : public MindMapProvider {
public:
    explicit TestProvider(ProviderType type, QString title) : MindMapProvider(type), name(std::move(title)) {}
    QString title() const override { return name; }
    bool enabled() const override { return on; }
    void setEnabled(bool enabled) override {
        // The flag is set before the change is announced, so that a listener asking enabled()
        // already gets the new value.
        on = enabled;
        enabledChanged();
    }
    // Only ids the test has put into maps are valid, compared with case, in keeping with
    // hasCaseSensitiveIds.
    bool isValidMapId(const QString &id) const override { return maps.contains(id); }
    bool hasCaseSensitiveIds() const override { return true; }
    QString name;
    bool on = true;
    QStringList maps;
};

// Ties the registration to a scope: the provider is registered on construction and taken out again
// on destruction, also when an assertion leaves the test early. The shared pointer held here keeps
// it alive until after it is unregistered, and the arrow gives the test access to its fields.
class RegisteredProvider {
public:
    explicit RegisteredProvider(ProviderType type, const QString &title)
        : provider(std::make_shared<TestProvider>(type, title)) {
        MindMapProviders::instance().registerProvider(provider);
    }
    ~RegisteredProvider() { MindMapProviders::instance().unregisterProvider(provider.get()); }
    TestProvider *operator->() const { return provider.get(); }
    std::shared_ptr<TestProvider> provider;
};

// A main or an assistant editor window over a fake document, built and shown offscreen.
class WindowTest : public ::testing::Test {
protected:
    void SetUp() override { clearWindowDefaults(); }
    // The windows are closed here and not left to the destructor, so that a derived fixture can
    // clean up after them in its own TearDown.
    void TearDown() override {
        main.reset();
        assistant.reset();
    }
    MainEditorWindowController *openMain() {
        // On a second call the new window is built before the old one is destroyed, so for a
        // moment both work on the same document.
        main = std::make_unique<MainEditorWindowController>(&mainDocument);
        show(main.get());
        return main.get();
    }
    AssistantEditorWindowController *openAssistant() {
        assistant = std::make_unique<AssistantEditorWindowController>(&assistantDocument);
        show(assistant.get());
        return assistant.get();
    }
    static void show(EditorWindowController *controller) {
        controller->showWindow();
        // Waits until the window system has exposed the window, since sizes, focus and grabbed
        // pictures mean little before that. A timeout is recorded as a failure, and the test goes
        // on.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(controller->window()));
    }

    // The documents are declared ahead of the windows that point to them, so they are built first
    // and destroyed last.
    FakeWindowDocument mainDocument{false};
    FakeWindowDocument assistantDocument{true};
    std::unique_ptr<MainEditorWindowController> main;
    std::unique_ptr<AssistantEditorWindowController> assistant;
};

} // namespace quorvix::test
