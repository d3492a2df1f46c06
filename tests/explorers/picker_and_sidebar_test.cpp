// The search field, the picker window and the sidebar's entries and set-up list.
#include <QMenu>
#include <QSignalSpy>
#include <QTest>

#include "explorer_fixture.h"
#include "clouds/dropbox/dropbox.h"
#include "explorers/files/documents_explorer.h"
#include "clouds/onedrive/onedrive.h"
#include "explorers/base/explorer_texts.h"
#include "explorers/browser/explorer_browser_controller.h"
#include "platform/user_defaults.h"
#include "store/document_panels.h"
#include "store/document_services.h"
#include "window/kit/window_titles.h"

namespace quorvix::test {
namespace {

// Drives the search field, the picker windows and the set-up list through their own widgets and
// records what comes back: calls to a search target, strings handed to a picker's callback, or the
// state of a fake provider. Picker windows are top-level widgets that go away by themselves once
// they end, so tests watch them through QPointer and the fixture deletes those still open. After a
// selection made from code, windowDidUpdate is called before the caption or the OK button is read.
// Providers are registered in a shared registry and have to be taken out again.
struct RecordingTarget : MindMapSearchFieldTarget {
    void setSearchBar(MindMapSearchField *) override {}
    void searchModeChanged(MindMapSearchField *) override { ++modeChanges; }
    void searchBarTextChange(MindMapSearchField *field) override { texts << field->text(); }
    int modeChanges = 0;
    QStringList texts;
};

TEST(MindMapSearchField, ModeChangesReachTheTargetOnlyWithText) {
    MindMapSearchField field;
    RecordingTarget target;
    field.setTarget(&target);
    EXPECT_EQ(field.placeholderText(), MindMapSearchField::scopeText(false));
    // Entry 1 of the scope menu turns full text search on. The field and its placeholder follow at
    // once, even though the target hears nothing while there is no text.
    field.setSearchCategoryFrom(field.scopeMenu()->actions().at(1));
    EXPECT_TRUE(field.fullTextSearch());
    EXPECT_EQ(target.modeChanges, 0) << "an empty field runs no search";
    EXPECT_EQ(field.placeholderText(), MindMapSearchField::scopeText(true));
    field.setText(QStringLiteral("x"));
    field.setSearchCategoryFrom(field.scopeMenu()->actions().at(1));
    EXPECT_EQ(target.modeChanges, 0) << "the checked item changes nothing";
    // The first switch that meets both conditions: the field holds text and the entry is not the
    // one already checked. The count goes from 0 to 1.
    field.setSearchCategoryFrom(field.scopeMenu()->actions().at(0));
    EXPECT_EQ(target.modeChanges, 1);
    int checks = 0;
    for (QAction *item : field.scopeMenu()->actions())
        checks += item->isChecked() ? 1 : 0;
    // The entries exclude each other, so one check mark is left after switching back and forth.
    EXPECT_EQ(checks, 1);
}

TEST(MindMapSearchField, TheKeyKeepsTheModeAndAnEmptyKeySavesNothing) {
    UserDefaults &defaults = UserDefaults::standardUserDefaults();
    const QString key = QStringLiteral("ExplorerTestSearchMode");
    {
        // The inner block destroys this field before the next one is made, so the mode can reach
        // the next field through the stored setting alone. The key is set before the mode, because
        // a change is saved under the key the field has at that time.
        MindMapSearchField field;
        field.setSearchModeAutoSaveKey(key);
        field.setFullTextSearch(true);
    }
    MindMapSearchField next;
    // Setting the key also loads the stored mode, and the placeholder and the menu's check mark
    // must follow it.
    next.setSearchModeAutoSaveKey(key);
    EXPECT_TRUE(next.fullTextSearch());
    EXPECT_EQ(next.placeholderText(), MindMapSearchField::scopeText(true));
    EXPECT_TRUE(next.scopeMenu()->actions().at(1)->isChecked());
    MindMapSearchField unsaved;
    unsaved.setSearchModeAutoSaveKey(QString());
    // The state is noted first and compared afterwards, so the check does not depend on what the
    // defaults held before the test.
    const bool before = defaults.hasStoredValue(QString());
    unsaved.setFullTextSearch(true);
    EXPECT_EQ(defaults.hasStoredValue(QString()), before);
    EXPECT_TRUE(unsaved.searchModeAutoSaveKey().isEmpty());
}

TEST(MindMapSearchField, WholeTextOnReturnOrTypingAfterAPause) {
    MindMapSearchField whole;
    whole.setSendsWholeSearchString(true);
    RecordingTarget target;
    whole.setTarget(&target);
    QTest::keyClicks(&whole, QStringLiteral("abc"));
    EXPECT_TRUE(target.texts.isEmpty()) << "no search while typing";
    QTest::keyClick(&whole, Qt::Key_Return);
    EXPECT_EQ(target.texts, QStringList{QStringLiteral("abc")});
    // Clearing reaches the target without Return, even in this mode; otherwise old results would
    // stay with an empty field.
    whole.clear();
    EXPECT_EQ(target.texts.last(), QString()) << "clearing ends the search";

    MindMapSearchField typing;
    RecordingTarget typed;
    typing.setTarget(&typed);
    // Three keystrokes in a row must end in a single search for abc, with no calls for a or ab.
    // The search is still pending right after the last key and arrives once the event loop has run
    // for a while.
    QTest::keyClicks(&typing, QStringLiteral("abc"));
    EXPECT_TRUE(typed.texts.isEmpty()) << "never once per keystroke";
    EXPECT_TRUE(typing.hasPendingSearch());
    EXPECT_TRUE(waitFor([&] { return !typed.texts.isEmpty(); }));
    EXPECT_EQ(typed.texts, QStringList{QStringLiteral("abc")});
}

// Gives each test a local store with one folder that holds a map, and a second map at the root.
class PickerTest : public ExplorerTest {
protected:
    void SetUp() override {
        ExplorerTest::SetUp();
        // The line break and the tags are deliberate: the picker's caption has to turn this title
        // into one line and show the tags as text.
        F = addFolder(QStringLiteral("Projects\n<b>2026</b>"));
        m1 = addMap(QStringLiteral("Plan"), F.get());
        m2 = addMap(QStringLiteral("Root map"));
    }
    void TearDown() override {
        // The windows are gathered first and deleted afterwards. Should deleting one take another
        // with it, its QPointer turns null and the delete does nothing. This comes before the base
        // class takes the store down.
        QList<QPointer<QWidget>> pickers;
        for (QWidget *window : QApplication::topLevelWidgets())
            if (qobject_cast<ExplorerBrowserController *>(window))
                pickers << window;
        for (const QPointer<QWidget> &picker : std::as_const(pickers))
            delete picker.data();
        ExplorerTest::TearDown();
    }
    // Move to… on `item` alone: the picker window it opens.
    static ExplorerBrowserController *openMovePicker(LocalMindMapExplorer *explorer,
                                                     const MindMapStoreItemPtr &item) {
        explorer->adapter()->selectItemAlone(item.get());
        explorer->moveToFolder();
        // moveToFolder does not hand back its window, so it is looked for among the application's
        // top-level windows. The result is null if none opened, and the last one found if there
        // are several.
        ExplorerBrowserController *picker = nullptr;
        for (QWidget *window : QApplication::topLevelWidgets())
            if (auto *candidate = qobject_cast<ExplorerBrowserController *>(window))
                picker = candidate;
        return picker;
    }
    // Null when the picker shows an explorer of another kind; the picker itself must not be null.
    static LocalMindMapExplorer *localExplorer(ExplorerBrowserController *picker) {
        return qobject_cast<LocalMindMapExplorer *>(picker->explorer());
    }
    MindMapStoreFolderPtr F;
    MindMapInfoItemPtr m1, m2;
};

TEST_F(PickerTest, ExplorersComeFromTheFactoriesByType) {
    // Each explorer is destroyed at the end of its pass, so none of them is left when the shared
    // services are released below.
    for (int type = 0; type <= 8; ++type) {
        std::unique_ptr<MindMapExplorerBase> explorer(ExplorerBrowserController::newExplorerForProviderType(
            ProviderType(type), ExplorerModeMoveTarget));
        // The local store's, Dropbox's and OneDrive's explorers exist.
        EXPECT_EQ(explorer != nullptr, type == 0 || ProviderType(type) == ProviderType::Dropbox ||
                                           ProviderType(type) == ProviderType::OneDrive)
            << type;
        if (explorer)
            EXPECT_EQ(explorer->explorerMode(), ExplorerModeMoveTarget);
    }
    // The cloud explorers made their shared services; they go again.
    Dropbox::releaseShared();
    OneDrive::releaseShared();
    int calls = 0;
    EXPECT_EQ(ExplorerBrowserController::selectCopyToCloudTarget(ProviderType::Files,
                                                                 [&](const QString &) { ++calls; }),
              nullptr);
    // Lets a queued callback arrive before the count is read, so 0 does not just mean too early.
    QCoreApplication::processEvents();
    EXPECT_EQ(calls, 0) << "a type without an explorer opens nothing and never calls back";
}

TEST_F(PickerTest, MoveToPickerOkAndCaption) {
    ExplorerBrowserController *picker =
        ExplorerBrowserController::selectMoveToCloudTarget(ProviderType::Local, [](const QString &) {});
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(picker->windowTitle(), explorerText("action_move_to_folder"));
    EXPECT_GE(picker->width(), windowTitleFittingWidth(picker)) << "the title bar shows the whole title";
    EXPECT_TRUE(picker->okButton()->isEnabled()) << "nothing selected: the root folder";
    EXPECT_EQ(picker->targetLabel()->text(), explorerText("explorer_move_to_folder_caption") +
                                                 QLatin1Char(' ') +
                                                 displayTitle(store->rootFolder()->singleLineTitle()));
    // With plain text Qt does not read the tags in a folder's title as formatting.
    EXPECT_EQ(picker->targetLabel()->textFormat(), Qt::PlainText);
    localExplorer(picker)->adapter()->selectItemAlone(m1.get());
    picker->windowDidUpdate();
    // When the target is a folder, a selected map stands for the folder that holds it: m1 lies in
    // F, so the answer is F's id.
    EXPECT_EQ(localExplorer(picker)->selectedBrowserItem(), F->guid());
    EXPECT_EQ(picker->targetLabel()->text(),
              explorerText("explorer_move_to_folder_caption") + QStringLiteral(" Projects <b>2026</b>"))
        << "a title is one plain line";
    EXPECT_NE(picker->searchField(), nullptr) << "the local store's picker searches";
}

TEST_F(PickerTest, MapLinkPickerOpensOnTheCurrentLink) {
    // m1 lies inside F and not at the root, so the picker has to reach into a folder to select it.
    ExplorerBrowserController *picker = ExplorerBrowserController::selectMindMapHyperLink(
        ProviderType::Local, m1->guid(), [](const QString &) {});
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(localExplorer(picker)->selectedBrowserItem(), m1->guid());
    EXPECT_TRUE(picker->okButton()->isEnabled());
    localExplorer(picker)->adapter()->selectItemAlone(F.get());
    picker->windowDidUpdate();
    EXPECT_FALSE(picker->okButton()->isEnabled()) << "a folder is no map";
}

TEST_F(PickerTest, TheCallbackRunsOnceAfterAChoiceOnly) {
    // One way for the picker to end, and whether the callback is due after it.
    struct Ending {
        const char *name;
        std::function<void(ExplorerBrowserController *)> end;
        bool called;
    };
    // Owns a menu that has nothing to do with the picker. Opening it dismisses the picker without
    // a choice, in contrast to the picker's own scope menu in the next test.
    QWidget otherWindow;
    QMenu otherMenu(&otherWindow);
    otherMenu.addAction(QStringLiteral("Other"));
    const Ending endings[] = {
        {"OK", [](ExplorerBrowserController *p) { p->okButton()->click(); }, true},
        {"double click",
         [this](ExplorerBrowserController *p) {
             localExplorer(p)->adapter()->selectItemAlone(F.get());
             localExplorer(p)->outlineDoubleClicked();
         },
         true},
        {"Cancel", [](ExplorerBrowserController *p) { p->cancelButton()->click(); }, false},
        {"close button", [](ExplorerBrowserController *p) { p->close(); }, false},
        {"another window's menu",
         [&otherMenu](ExplorerBrowserController *) {
             // Events are processed while the menu is up, so that the picker can notice it before
             // it is hidden again.
             otherMenu.popup(QPoint(0, 0));
             QCoreApplication::processEvents();
             otherMenu.hide();
         },
         false},
    };
    for (const Ending &ending : endings) {
        SCOPED_TRACE(ending.name);
        QStringList calls;
        // The window is destroyed after its end, so a plain pointer would dangle; the QPointer
        // turns null, which is what waitGone looks for.
        QPointer<QWidget> picker = ExplorerBrowserController::selectMoveToCloudTarget(
            ProviderType::Local, [&calls](const QString &selection) { calls << selection; });
        ASSERT_TRUE(picker);
        ending.end(qobject_cast<ExplorerBrowserController *>(picker.data()));
        EXPECT_TRUE(waitGone(picker)) << "the window goes away";
        // Counted after the window has gone, so a second call made while it closes would be caught
        // too.
        EXPECT_EQ(calls.size(), ending.called ? 1 : 0);
    }
}

TEST_F(PickerTest, ItsOwnSearchScopeMenuLeavesItOpen) {
    QStringList calls;
    QPointer<QWidget> picker = ExplorerBrowserController::selectMoveToCloudTarget(
        ProviderType::Local, [&calls](const QString &selection) { calls << selection; });
    auto *window = qobject_cast<ExplorerBrowserController *>(picker.data());
    ASSERT_TRUE(window && window->searchField());
    QMenu *scope = window->searchField()->scopeMenu();
    scope->popup(QPoint(0, 0));
    QCoreApplication::processEvents();
    scope->hide();
    // Events run once after the menu opens and again after it hides, so a close that was merely
    // queued would have happened before the next check.
    QCoreApplication::processEvents();
    EXPECT_FALSE(picker.isNull());
    window->okButton()->click();
    EXPECT_TRUE(waitGone(picker));
    // Nothing was selected, so OK answers with the root folder's id; the picker still works after
    // its menu was used.
    EXPECT_EQ(calls, QStringList{store->rootFolder()->guid()});
}

TEST_F(PickerTest, FilesLinkPickerCallsBackOnceWithNilWhenCancelled) {
    QStringList calls;
    int count = 0;
    EXPECT_EQ(ExplorerBrowserController::selectMindMapHyperLink(ProviderType::Files, QString(),
                                                                [&](const QString &selection) {
                                                                    ++count;
                                                                    calls << selection;
                                                                }),
              nullptr);
    // No events are processed in between, so the callback has run before the function returned its
    // null window.
    EXPECT_EQ(count, 1);
    // A null string, and not just an empty one, stands for cancelling here. The picker windows
    // differ: they make no call at all when cancelled.
    EXPECT_TRUE(calls.first().isNull());
}

TEST_F(PickerTest, MoveToFolderGoesThroughThePicker) {
    LocalMindMapExplorer *explorer = makeExplorer();
    ExplorerBrowserController *picker = openMovePicker(explorer, m2);
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(picker->windowTitle(), explorerText("action_move_to_folder"));
    EXPECT_GE(picker->width(), windowTitleFittingWidth(picker)) << "the title bar shows the whole title";
    localExplorer(picker)->adapter()->selectItemAlone(F.get());
    // The double click confirms the picker and the move is done within this call, as the parent is
    // checked with no waiting.
    localExplorer(picker)->outlineDoubleClicked();
    EXPECT_EQ(m2->parent(), F.get());
}

// The folder picked goes away (another window deletes it) before the move: nothing moves and the
// user is told, whether the picker answers with its id or a caller hands the folder itself.
TEST_F(PickerTest, AMoveIntoAFolderDeletedMeanwhileMovesNothingAndSaysSo) {
    LocalMindMapExplorer *explorer = makeExplorer();
    ExplorerBrowserController *picker = openMovePicker(explorer, m2);
    ASSERT_NE(picker, nullptr);
    // Has to exist before either move is tried, as it collects the messages of both: one for the
    // picker's answer and one for the direct call, two in total.
    EditorNotificationRecorder shown;
    const QString picked = F->guid();
    // F keeps the folder object alive after the store has dropped it, so it can still be passed to
    // moveItems. The null parent shows that it no longer belongs to the store.
    store->deleteFolder(F.get());
    ASSERT_EQ(F->parent(), nullptr);
    picker->endBrowserWithSelection(picked);
    explorer->moveItems({m2}, F.get());
    EXPECT_EQ(m2->parent(), store->rootFolder().get()) << "the map stays where it was";
    EXPECT_EQ(store->mindMapByGuid(m2->guid()), m2);
    ASSERT_EQ(shown.shown.size(), 2);
    for (const QString &message : std::as_const(shown.shown))
        EXPECT_TRUE(message.contains(explorerText("explorer_move_target_missing"))) << message.toStdString();
}

class SetupListTest : public ExplorerTest {};

TEST_F(SetupListTest, RowsExcludeLocalAndFilesAndFollowEnabled) {
    // A provider the test can switch on and off. Both calls change the state first and then
    // announce it, so whoever reacts to enabledChanged reads the new value.
    struct Switchable : FakeProvider {
        using FakeProvider::FakeProvider;
        bool enabled() const override { return on; }
        void connectToCloud(QObject *) override {
            on = true;
            enabledChanged();
        }
        void disconnectFromCloud(QObject *) override {
            on = false;
            enabledChanged();
        }
        bool on = false;
    };
    auto files = std::make_shared<FakeProvider>(ProviderType::Files, QStringLiteral("Files"));
    auto cloud = std::make_shared<Switchable>(ProviderType::Dropbox, QStringLiteral("Box"));
    // Both are registered before the controller is built, since its list of providers does not
    // grow later. Files is there to prove that it gets no row, which leaves the cloud provider at
    // row 0.
    MindMapProviders::instance().registerProvider(files);
    MindMapProviders::instance().registerProvider(cloud);
    CloudSetupViewController setup;
    QWidget *view = setup.view();
    view->resize(260, 300);
    ASSERT_EQ(setup.providers().size(), 1);
    EXPECT_EQ(setup.providers().first(), cloud);
    EXPECT_EQ(setup.buttonTitle(0), explorerText("action_connect"));
    QListView *list = setup.tableView();
    EXPECT_EQ(list->sizeHintForRow(0), CloudSetupViewController::RowHeight);
    list->selectionModel()->select(list->model()->index(0, 0), QItemSelectionModel::Select);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_FALSE(list->model()->flags(list->model()->index(0, 0)) & Qt::ItemIsSelectable);

    ProviderNavigationItem item(new LocalMindMapExplorer(ExplorerModeBrowsing));
    EXPECT_TRUE(item.enabled());
    setup.providerButtonClicked(0);
    EXPECT_TRUE(cloud->enabled());
    EXPECT_EQ(setup.buttonTitle(0), explorerText("action_disconnect"));
    // Looked up after connecting, so the text is read from the widget that is in the row now.
    auto *button = list->indexWidget(list->model()->index(0, 0))->findChild<QPushButton *>();
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->text(), explorerText("action_disconnect"));
    // Takes the way a user would, through the row's real button, and must have the same effect as
    // providerButtonClicked: the provider goes from on to off.
    button->click();
    EXPECT_FALSE(cloud->enabled());

    // Registered later: not listed.
    auto later = std::make_shared<FakeProvider>(ProviderType::OneDrive, QStringLiteral("Later"));
    MindMapProviders::instance().registerProvider(later);
    // Updates the state of the known rows; the provider registered after construction must not
    // turn up, so the count stays 1.
    setup.updateProvidersState();
    EXPECT_EQ(setup.providers().size(), 1);
    // The registry is shared by the whole process, so providers left in it would show up in later
    // tests. The cast gives the list a single element type, which the loop needs.
    for (const auto &provider : {later, std::shared_ptr<FakeProvider>(cloud), files})
        MindMapProviders::instance().unregisterProvider(provider.get());
}

TEST_F(SetupListTest, SidebarEntriesInOrder) {
    const SidebarEntries entries = SidebarEntryFactory::instance().makeSidebarEntries(nullptr);
    // Entry 0 is the local store, entry 6 the Files explorer and entry 7 the set-up list; what
    // stands at 1 to 5 is counted but not looked at. A new entry changes this total and may shift
    // the fixed position used for Files.
    ASSERT_EQ(entries.size(), 8);
    auto *localEntry = dynamic_cast<ProviderNavigationItem *>(entries.first().get());
    ASSERT_NE(localEntry, nullptr);
    EXPECT_EQ(localEntry->provider(), local());
    EXPECT_TRUE(localEntry->explorer()->isSearchTarget());
    // Maps anywhere on disk: the Files explorer, a search target too.
    auto *filesEntry = dynamic_cast<ProviderNavigationItem *>(entries.at(6).get());
    ASSERT_NE(filesEntry, nullptr);
    EXPECT_NE(dynamic_cast<DocumentsExplorer *>(filesEntry->explorerBase()), nullptr);
    EXPECT_TRUE(filesEntry->explorer()->isSearchTarget());
    EXPECT_NE(dynamic_cast<SetupNavigationItem *>(entries.last().get()), nullptr);
    EXPECT_TRUE(entries.last()->enabled()) << "the set-up entry is always shown";
}

} // namespace
} // namespace quorvix::test
